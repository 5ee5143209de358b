/*
 * Produces the text that merge fields expand to, plus the address lines printed on labels and
 * envelopes. MergeFieldText and MassMailMergeFieldText both go through fieldText, which builds the
 * address block for number 1, formats the current date-time for numbers above 36, and otherwise
 * reads a column of the row named by the field. The two differ only in which address block they
 * build. Column reads go through helpers that turn a missing field, a null value or an exception
 * into "", false or 0. The block and the label lines share personName and addressSet but differ in
 * width, separator and company and alternate-address rules.
 */
#include "correspondence/notes/merge_fields.h"

#include <exception>

#include "platform/db/dataset.h"
#include "platform/db/table.h"
#include "platform/format/format.h"

const QStringList& MergeFieldNames() {
  // The order is significant: a field's number is its index plus one, fieldText treats 1 as the
  // block and anything above 36 as a format, so inserting or moving an entry shifts the meaning of
  // stored numbers.
  static const QStringList names{
      "AutoAddress", "FirstName", "LastName", "MI", "Greeting", "Title", "Company", "Address1",
      "Address2", "City", "State", "ZipCode", "PlusFour", "Aaddress1", "Aaddress2", "Acity",
      "Astate", "AzipCode", "AplusFour", "PreferredPhone", "Home", "Office", "OfficeExt", "Fax",
      "Cellular", "Pager", "DOB", "SSN", "Anniversary", "Occupation", "Sex", "Height", "Weight",
      "Tag", "AgentName", "CustomerNo",
      // 37 on: date and time formats, the name being the format itself.
      "m/d/yyyy", "mm/dd/yyyy", "mmm d, yyyy", "mmmm d, yyyy", "h:nam/pm", "h:na/p\t",
      "h:nnam/pm", "h:nna/p", "hh:nnam/pm", "hh:nna/p", "h:nnampm", "hh:nnampm", "c", "h", "hh",
      "n", "nn", "s", "ss", "t", "tt", "d", "dd", "ddd", "dddd", "ddddd", "dddddd", "m", "mm",
      "mmm", "mmmm", "yy", "yyyy"};
  return names;
}

namespace {

// A column's display text; a missing column or an unreadable value is "".
QString columnText(const TDataSet& row, const QString& name) {
  try {
    const TField* f = row.FindField(name);
    if (!f) return QString();
    // Dates go through DateToStr and integer types are read as 64-bit numbers; a null date or
    // integer gives "", and any other type uses the field's display text.
    switch (f->DataType()) {
      case ftDate:
        return f->IsNull() ? QString() : DateToStr(f->AsDate());
      case ftSmallint:
      case ftInteger:
      case ftWord:
      case ftLargeint:
      case ftAutoInc:
        return f->IsNull() ? QString() : QString::number(f->AsLargeInt());
      default:
        return f->DisplayText();
    }
  } catch (...) {
    return QString();
  }
}
QString str(const TDataSet& row, const char* name) { return columnText(row, QLatin1String(name)); }
bool flag(const TDataSet& row, const char* name) {
  try {
    const TField* f = row.FindField(QLatin1String(name));
    // A missing or null flag counts as false.
    return f && !f->IsNull() && f->AsBoolean();
  } catch (...) {
    return false;
  }
}
int integer(const TDataSet& row, const char* name) {
  try {
    const TField* f = row.FindField(QLatin1String(name));
    return f && !f->IsNull() ? f->AsInteger() : 0;
  } catch (...) {
    return 0;
  }
}

// "First Last" or "First MI Last", cut and trimmed; with the title before it
// (the block leaves an empty name out even with a title, the label does not).
QString personName(const TDataSet& row, int cut) {
  const QString mi = str(row, "MI");
  // The cut is applied before trimming; with FirstName "" and LastName "Smith", " Smith" becomes
  // "Smith".
  QString name = mi.isEmpty() ? QStringLiteral("%1 %2").arg(str(row, "FirstName"), str(row, "LastName"))
                              : QStringLiteral("%1 %2 %3").arg(str(row, "FirstName"), mi, str(row, "LastName"));
  return name.left(cut).trimmed();
}

struct AddressSet {
  QString a1, a2, city, state, zip, plus4;
};
AddressSet addressSet(const TDataSet& row, bool alternate) {
  if (alternate)
    return {str(row, "Aaddress1"), str(row, "Aaddress2"), str(row, "Acity"),
            str(row, "Astate"),    str(row, "AzipCode"),  str(row, "AplusFour")};
  return {str(row, "Address1"), str(row, "Address2"), str(row, "City"),
          str(row, "State"),    str(row, "ZipCode"),  str(row, "PlusFour")};
}
bool usesAlternate(const TDataSet& row) {
  // Only a client row (DependentID below 1, where a missing column reads as 0) with
  // PrintAltAddress set uses the alternate address.
  return integer(row, "DependentID") < 1 && flag(row, "PrintAltAddress");
}

void buildBlock(const TDataSet& row, QString& result, bool massMail) {
  // Lines end with CR, except the city line, which is appended last without one.
  const QString CR = QStringLiteral("\r");
  QString name = personName(row, 80);
  if (!name.isEmpty()) {
    const QString title = str(row, "Title");
    // The title is added only to a non-empty name, and the combined text is cut to 80 characters
    // again.
    if (!title.isEmpty()) name = (title + QLatin1Char(' ') + name).left(80);
    result += name + CR;
  }
  const QString company = str(row, "Company");
  // Mailing-list rows always show a non-empty company; other rows only when ReportCompany is set.
  if (!company.isEmpty() && (massMail || flag(row, "ReportCompany"))) result += company + CR;
  // Mailing-list blocks never take the alternate address.
  const AddressSet a = addressSet(row, !massMail && usesAlternate(row));
  if (!a.a1.isEmpty()) result += a.a1 + CR;
  if (!a.a2.isEmpty()) result += a.a2 + CR;
  // The city line is always added, even when its parts are empty; for example "Town, ST
  // 12345-6789", or without PlusFour "Town, ST  12345".
  QString city = a.plus4.isEmpty() ? QStringLiteral("%1, %2  %3").arg(a.city, a.state, a.zip)
                                   : QStringLiteral("%1, %2  %3-%4").arg(a.city, a.state, a.zip, a.plus4);
  result += city.left(80);
}

QString fieldText(const TDataSet* row, int mode, int number, const QString& name, const QDateTime& now,
                  bool massMailBlock) {
  QString result;
  if (number == 1) {
    // Number 1 with a null row gives an empty block.
    if (row) buildBlock(*row, result, massMailBlock);
  } else if (number > 36) {
    // Above 36, the row and mode are ignored: the field's name is the format applied to now.
    result = FormatDateTime(name, now);
  } else if (row && (mode == mmClient || mode == mmMassMail)) {
    QString column = name;
    if (mode == mmMassMail) {
      if (name.compare("Home", Qt::CaseInsensitive) == 0) column = QStringLiteral("PhoneHome");
      else if (name.compare("Office", Qt::CaseInsensitive) == 0) column = QStringLiteral("PhoneOffice");
      else if (name.compare("Fax", Qt::CaseInsensitive) == 0) column = QStringLiteral("PhoneFax");
    }
    result = columnText(*row, column);
  }
  return result;
}

}  // namespace

void BuildAutoAddress(const TDataSet& row, QString& result) { buildBlock(row, result, false); }
void BuildMassMailAutoAddress(const TDataSet& row, QString& result) { buildBlock(row, result, true); }

QString MergeFieldText(const TDataSet* row, int mode, int number, const QString& name, const QDateTime& now) {
  return fieldText(row, mode, number, name, now, false);
}
QString MassMailMergeFieldText(const TDataSet* row, int mode, int number, const QString& name,
                               const QDateTime& now) {
  return fieldText(row, mode, number, name, now, true);
}

QStringList AddressLinesOf(const TDataSet& row) {
  QStringList lines;
  // Label lines are cut at 60 characters, where the block uses 80.
  QString line = personName(row, 60);
  const QString title = str(row, "Title");
  if (!title.isEmpty()) line = (title + QLatin1Char(' ') + line).left(60);
  if (!line.isEmpty()) lines << line;
  const QString company = str(row, "Company");
  // Unlike the mailing-list block, the company appears only when ReportCompany is set.
  if (flag(row, "ReportCompany") && !company.isEmpty()) lines << company;
  const AddressSet a = addressSet(row, usesAlternate(row));
  if (!a.a1.isEmpty()) lines << a.a1;
  if (!a.a2.isEmpty()) lines << a.a2;
  // The city line has no comma after the city, unlike the block: "Town ST  12345".
  lines << (a.plus4.isEmpty() ? QStringLiteral("%1 %2  %3").arg(a.city, a.state, a.zip)
                              : QStringLiteral("%1 %2  %3-%4").arg(a.city, a.state, a.zip, a.plus4));
  return lines;
}

void FillAddressLines(QStringList& lines, TTable& table, qint32 clientId, int dependentId) {
  lines.clear();
  // A client row may carry DependentID 0 or none at all.
  bool found = table.Locate("ClientID;DependentID", {clientId, dependentId});
  // The lookup by ClientID alone is a fallback used only for dependentId 0.
  if (!found && dependentId == 0) found = table.Locate("ClientID", {clientId});
  if (!found) return;
  // AddressLinesOf reads the table's current row, which the successful Locate has just moved to.
  lines = AddressLinesOf(table);
}

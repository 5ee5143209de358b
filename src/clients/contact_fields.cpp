/*
 * Holds the field rules shared by a person's row in CLIENT or DEPEND, plus the small boxes built
 * on them. SetFormat and CheckPattern attach masks, display formats and validation handlers to an
 * open table's fields once, so the table then refuses badly typed values. As the user edits, the
 * windows call CopyFirstNameToGreeting, CopyPreferredPhone and ApplyPickedItem, which write
 * derived values back into the same row. PreferredPhoneNames drives both the phone masks and the
 * column that CopyPreferredPhone copies.
 */
#include "clients/contact_fields.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>

#include "core/helpers/date_helpers.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/ui/data_controls.h"

const QStringList& PreferredPhoneNames() {
  static const QStringList l = {"Home", "Office", "Fax", "Cellular", "Pager", "Extra1", "Extra2"};
  return l;
}

const QStringList& BestCallTimeItems() {
  static const QStringList l = {"Nights",  "Days",    "Weekends", "Monday",  "Tuesday",
                                "Wednesday", "Thursday", "Friday", "Saturday", "Sunday",
                                "AM",      "PM",      "Morning",  "Early Morning", "Late Morning",
                                "Just Before Lunch", "After Lunch", "End Of Work Day", "Supper Time"};
  return l;
}

const QStringList& SmokerTexts() {
  static const QStringList l = {"Non-Smoker", "Smoker", "Unknown"};
  return l;
}

const QStringList& SmokerValues() {
  static const QStringList l = {"0", "1", "2"};
  return l;
}

void LimitCustomerNumber(QLineEdit* box) { box->setMaxLength(10); }

namespace {

// The boxes' masks let blanks through; a value must fill its pattern.
struct TPatternRule {
  const char* pattern;
  const char* what;
  const char* form;
};

// A field the table lacks is skipped, so one rule set serves both CLIENT and DEPEND. The value is
// trimmed before matching and an empty value passes, so only a partly filled mask raises the
// EDatabaseError.
void CheckPattern(TDataSet& row, const QString& field, const TPatternRule& r) {
  TField* f = row.FindField(field);
  if (!f) return;
  const QRegularExpression re(QString::fromLatin1(r.pattern));
  const QString what = QString::fromLatin1(r.what), form = QString::fromLatin1(r.form);
  f->OnValidate = [re, what, form](TField& field) {
    const QString v = field.AsString().trimmed();
    if (!v.isEmpty() && !re.match(v).hasMatch())
      throw EDatabaseError(QStringLiteral("Invalid %1 \"%2\": enter %3.").arg(what, v, form));
  };
}

// An empty mask or display leaves that property as it was; Weight and the dates get only a display
// format this way.
void SetFormat(TDataSet& row, const QString& name, const char* mask, const char* display = "") {
  if (TField* f = row.FindField(name)) {
    if (*mask) f->setEditMask(QString::fromLatin1(mask));
    if (*display) f->setDisplayFormat(QString::fromLatin1(display));
  }
}

}  // namespace

void SetSocialSecurityFormat(TDataSet& row) {
  static const TPatternRule ssn = {"^\\d{3}-\\d{2}-\\d{4}$", "social security number", "999-99-9999"};
  SetFormat(row, QStringLiteral("SSN"), "999-99-9999;1;_");
  CheckPattern(row, QStringLiteral("SSN"), ssn);
}

void SetContactFieldFormats(TDataSet& row) {
  auto fmt = [&](const QString& name, const char* mask, const char* display = "") { SetFormat(row, name, mask, display); };
  for (const QString& p : PreferredPhoneNames()) fmt(p, "!999-999-9999;1;_");
  fmt(QStringLiteral("ZipCode"), "99999;1;_");
  fmt(QStringLiteral("AzipCode"), "99999;1;_");
  fmt(QStringLiteral("PlusFour"), "9999;1;_");
  fmt(QStringLiteral("AplusFour"), "9999;1;_");
  // This mask ends in ;0 where the others use ;1, which keeps the hyphen out of the stored value,
  // so the tax id check below asks for nine bare digits.
  fmt(QStringLiteral("TaxId"), "99-9999999;0;_");
  fmt(QStringLiteral("Height"), "9'99\";1;_");
  fmt(QStringLiteral("State"), ">LL;1;_");
  fmt(QStringLiteral("Astate"), ">LL;1;_");
  fmt(QStringLiteral("MI"), ">L;1;_");
  fmt(QStringLiteral("Weight"), "", "### lbs.");
  fmt(QStringLiteral("DOB"), "", "mmm d, yyyy");
  fmt(QStringLiteral("Anniversary"), "", "mmm d, yyyy");
  fmt(QStringLiteral("LastChanged"), "", "mm/dd/yyyy");
  // Ages in "##.##", which writes nothing for 0; the age box shows 0 then
  // (a new row, a person without a birth date).
  fmt(QStringLiteral("Calc_aged"), "", "##.##;;0");

  using Rule = TPatternRule;
  static const Rule phone = {"^\\d{3}-\\d{3}-\\d{4}$", "telephone number", "999-999-9999"};
  static const Rule zip = {"^\\d{5}$", "ZIP code", "five digits"};
  static const Rule plusFour = {"^\\d{4}$", "ZIP+4 extension", "four digits"};
  const std::pair<QString, const Rule*> rules[] = {
      {QStringLiteral("Home"), &phone},       {QStringLiteral("Office"), &phone},
      {QStringLiteral("Fax"), &phone},        {QStringLiteral("Cellular"), &phone},
      {QStringLiteral("Pager"), &phone},      {QStringLiteral("Extra1"), &phone},
      {QStringLiteral("Extra2"), &phone},     {QStringLiteral("ZipCode"), &zip},
      {QStringLiteral("AzipCode"), &zip},     {QStringLiteral("PlusFour"), &plusFour},
      {QStringLiteral("AplusFour"), &plusFour}};
  static const Rule taxId = {"^\\d{9}$", "tax id", "nine digits, 99-9999999"};
  // Each phone, ZIP and plus-four column gets its pattern from this table, and the SSN and tax id
  // follow after it.
  for (const auto& [field, rule] : rules) CheckPattern(row, field, *rule);
  SetSocialSecurityFormat(row);
  CheckPattern(row, QStringLiteral("TaxId"), taxId);
}

// Only a row being inserted gets the greeting, so editing the first name of a stored person leaves
// their greeting alone.
void CopyFirstNameToGreeting(TDataSet& row) {
  if (row.State() == dsInsert)
    row.FieldByName(QStringLiteral("Greeting"))->setAsString(row.FieldByName(QStringLiteral("FirstName"))->AsString());
}

void CopyPreferredPhone(TDataSet& row, bool defaultHome) {
  TField* name = row.FieldByName(QStringLiteral("PreferredPhoneName"));
  if (defaultHome && name->AsString().isEmpty()) name->setAsString(QStringLiteral("Home"));
  // The choice list only ever names a column, so any other text gives an empty PreferredPhone
  // rather than a lookup. For example, "Office" copies the Office column's number, "Home" is
  // written first when the name is empty and defaultHome is set, and "Work" clears the value.
  const QString column = name->AsString().left(10);
  TField* named = PreferredPhoneNames().contains(column) ? row.FindField(column) : nullptr;
  row.FieldByName(QStringLiteral("PreferredPhone"))->setAsString(named ? named->AsString() : QString());
}

void ShowPreferredPhoneLabel(QLabel* label, QWidget* extension, const QString& phoneName) {
  if (!label) return;
  // Only the office number has an extension, so its label turns into the extension's caption.
  // Either widget may be null; a null label ends the call before the extension is touched.
  const bool office = phoneName == QLatin1String("Office");
  label->setText(office ? QStringLiteral("ext.") : phoneName);
  label->setStyleSheet(office ? QStringLiteral("color: black") : QStringLiteral("color: blue"));
  if (extension) extension->setVisible(office);
}

void ApplyPickedItem(TDataSet& row, int tag, const QString& item) {
  // The row is put into edit even for a tag that writes nothing. Edit() is skipped when the row is
  // already being edited or inserted.
  if (row.State() != dsEdit && row.State() != dsInsert) row.Edit();
  if (tag == 1) {
    row.FieldByName(QStringLiteral("Company"))->setAsString(item);
  } else if (tag == 3) {
    row.FieldByName(QStringLiteral("AgentName"))->setAsString(item);
  } else if (tag == 9) {
    TField* t = row.FieldByName(QStringLiteral("Tag"));
    // For example, the tags "VIP" plus the picked "GOLF" become "VIP,GOLF".
    t->setAsString(t->AsString().isEmpty() ? item : t->AsString() + QLatin1Char(',') + item);
  }
}

double ContactAge(const TDataSet& row) {
  TField* dob = row.FieldByName(QStringLiteral("DOB"));
  // A missing birth date gives 0, which the "##.##;;0" display format of Calc_aged shows as 0.
  return dob->IsNull() ? 0.0 : AgeInYears(Date(), QDateToDateTime(dob->AsDate()));
}

namespace {

void KeepCase(QLineEdit* box, QString (QString::*cased)() const&) {
  // Only typing emits textEdited, and setText does not, so rewriting the text does not call this
  // again. The unchanged case returns early, and the cursor is put back so that typing in the
  // middle stays in place instead of jumping to the end.
  QObject::connect(box, &QLineEdit::textEdited, box, [box, cased](const QString& text) {
    const QString want = (text.*cased)();
    if (want == text) return;
    const int at = box->cursorPosition();
    box->setText(want);
    box->setCursorPosition(at);
  });
}

}  // namespace

void KeepUpperCase(QLineEdit* box) { KeepCase(box, &QString::toUpper); }

void KeepLowerCase(QLineEdit* box) { KeepCase(box, &QString::toLower); }

QWidget* MakePreferredPhoneBox(QWidget* parent, TDataSource* row) {
  auto* box = new QWidget(parent);
  auto* h = new QHBoxLayout(box);
  h->setContentsMargins(0, 0, 0, 0);
  auto bound = [&](const char* name, const char* caption, const char* field) {
    auto* e = new TDBEdit(box);
    e->setObjectName(QLatin1String(name));
    e->setAccessibleName(QLatin1String(caption));
    e->setDataSource(row);
    e->setDataField(QLatin1String(field));
    h->addWidget(e);
    return e;
  };
  // The number is read-only because CopyPreferredPhone overwrites it from the named column.
  bound("DBPreferredPhone", "Preferred Telephone", "PreferredPhone")->setReadOnly(true);
  bound("DBOfficeExtGeneral", "ext.", "OfficeExt")->setMaximumWidth(60);
  return box;
}

TDBLookupComboBox* MakeAgentCombo(QWidget* parent, TDataSource* agents, TDataSource* row) {
  auto* c = new TDBLookupComboBox(parent);
  c->setObjectName(QStringLiteral("DBAgentName"));
  c->setAccessibleName(QStringLiteral("Agent"));
  c->setListSource(agents);
  // Both the key and the displayed field are the agent's Name, so AgentName stores the name
  // itself.
  c->setKeyField(QStringLiteral("Name"));
  c->setListField(QStringLiteral("Name"));
  c->setDisplayEmpty(QStringLiteral("<unassigned>"));
  c->setDataSource(row);
  c->setDataField(QStringLiteral("AgentName"));
  return c;
}

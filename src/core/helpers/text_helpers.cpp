/*
 * Trims, splits and compares plain text, and builds person names from dataset rows. The comma-list
 * tests get their items from SplitCommaList through CommaItems and compare them regardless of
 * letter case. The name builders read columns by name from the dataset's current row, so the
 * caller positions the row first.
 */
#include "core/helpers/text_helpers.h"

#include "platform/db/dataset.h"
#include "platform/db/field.h"

namespace {

// Covers the blank and every ASCII control character, so tabs, line breaks and NUL are trimmed
// too.
bool IsBlankOrControl(QChar c) { return c.unicode() <= 32; }

QStringList CommaItems(const QString& text) {
  QStringList items;
  SplitCommaList(items, text);
  return items;
}

bool ContainsItem(const QStringList& items, const QString& item) {
  return items.contains(item, Qt::CaseInsensitive);
}

}  // namespace

QString StrTrimRight(const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && IsBlankOrControl(text.at(end - 1))) --end;
  return text.left(end);
}

QString StrTrim(const QString& text) {
  qsizetype begin = 0;
  const qsizetype size = text.size();
  while (begin < size && IsBlankOrControl(text.at(begin))) ++begin;
  qsizetype end = size;
  while (end > begin && IsBlankOrControl(text.at(end - 1))) --end;
  return text.mid(begin, end - begin);
}

void SplitPath(const QString& path, QString& folder, QString& name, QString& extension) {
  // Taking the later of the two separators lets mixed paths split at the last one. With neither,
  // sep is -1 and mid(0) keeps the whole path as the last part.
  const qsizetype sep = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
  folder = sep >= 0 ? path.left(sep) : QString();
  const QString last = path.mid(sep + 1);
  // Splits at the first dot, so "C:\data\report.tar.gz" gives folder "C:\data", name "report" and
  // extension "tar.gz".
  const qsizetype dot = last.indexOf(QLatin1Char('.'));
  if (dot >= 0) {
    name = last.left(dot);
    extension = last.mid(dot + 1);
  } else {
    name = last;
  }
}

void SplitCommaList(QStringList& list, const QString& text) {
  for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) list.append(piece);
}

bool AllItemsIn(const QString& a, const QString& b) {
  const QStringList as = CommaItems(a);
  // An empty a sets no requirement, so it passes even against an empty b.
  if (as.isEmpty()) return true;
  const QStringList bs = CommaItems(b);
  if (bs.isEmpty()) return false;
  return std::all_of(as.begin(), as.end(), [&](const QString& item) { return ContainsItem(bs, item); });
}

bool AnyItemIn(const QString& a, const QString& b) {
  const QStringList as = CommaItems(a);
  if (as.isEmpty()) return true;
  const QStringList bs = CommaItems(b);
  if (bs.isEmpty()) return false;
  return std::any_of(as.begin(), as.end(), [&](const QString& item) { return ContainsItem(bs, item); });
}

QString ClientDisplayName(const QString& lastName, const QString& firstName, const QString& mi,
                          const QString& company) {
  // A middle initial alone does not count as a name, so an MI with empty first and last names
  // still yields the company.
  if (lastName.isEmpty() && firstName.isEmpty()) return company;
  QStringList parts;
  for (const QString* part : {&firstName, &mi, &lastName})
    if (!part->isEmpty()) parts.append(*part);
  return parts.join(QLatin1Char(' '));
}

QString ClientDisplayName(const TDataSet& row) {
  const auto text = [&row](const char* field) { return row.FieldByName(QLatin1String(field))->AsString(); };
  return ClientDisplayName(text("LastName"), text("FirstName"), text("MI"), text("Company"));
}

QString ReportingName(const TDataSet& row) {
  const auto text = [&row](const char* field) { return row.FieldByName(QLatin1String(field))->AsString(); };
  if (row.FieldByName(QStringLiteral("ReportCompany"))->AsBoolean()) return text("Company");
  if (text("MI").isEmpty()) return text("FirstName") + QLatin1Char(' ') + text("LastName");
  return text("FirstName") + QLatin1Char(' ') + text("MI") + QLatin1Char(' ') + text("LastName");
}

void FillUserListFrom(QStringList& list, const QStringList& logins) {
  list = logins;
  for (qsizetype i = 0; i < list.size(); ++i) {
    if (list.at(i).compare(QLatin1String("Administrator"), Qt::CaseInsensitive) == 0) {
      list.removeAt(i);
      // Stopping here removes only the first match and avoids skipping the element that removeAt
      // shifts into slot i.
      break;
    }
  }
}

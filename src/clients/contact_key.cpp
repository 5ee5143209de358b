/*
 * Derives a person's search values and new keys. SearchName comes from the group flag, company and
 * name, and the name and company codes come from Soundex. A new client number comes from the first
 * row of the counter table, incremented under its record lock, so workstations sharing the table
 * take numbers in turn. A dependent number is one past the highest DependentID that DEPEND already
 * has for that client.
 */
#include "clients/contact_key.h"

#include <QRandomGenerator>
#include <QThread>
#include <algorithm>

#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/ui/busy_cursor.h"

namespace {

QChar soundexDigit(QChar c) {
  switch (c.unicode()) {
    case 'B': case 'F': case 'P': case 'V': return QLatin1Char('1');
    case 'C': case 'G': case 'J': case 'K': case 'Q': case 'S': case 'X': case 'Z':
      return QLatin1Char('2');
    case 'D': case 'T': return QLatin1Char('3');
    case 'L': return QLatin1Char('4');
    case 'M': case 'N': return QLatin1Char('5');
    case 'R': return QLatin1Char('6');
    default: return QChar();
  }
}

QChar asciiUpper(QChar c) {
  ushort u = c.unicode();
  if (u >= 'a' && u <= 'z') return QChar(u - 32);
  return c;
}

QString joinedName(const QString& lastName, const QString& firstName, const QString& mi) {
  return lastName + QLatin1Char(' ') + firstName + QLatin1Char(' ') + mi;
}

QString fieldText(TDataSet& row, const char* name) {
  TField* f = row.FindField(QLatin1String(name));
  return f ? f->AsString() : QString();
}

}  // namespace

// The first character is kept as an upper-cased letter, and later letters become digits while
// vowels and other characters drop out. Equal neighbours are then merged, even across a dropped
// vowel, and the result is padded or cut to four characters. For example, "Tymczak" gives
// T,5,2,2,2, which collapses to "T52" and becomes "T520".
QString Soundex(const QString& name) {
  QString first;
  for (int i = 0; i < name.size(); ++i) {
    QChar c = asciiUpper(name[i]);
    if (i == 0) {
      first += c;
      continue;
    }
    QChar d = soundexDigit(c);
    if (!d.isNull()) first += d;
  }
  // Collapse equal neighbours of the first pass; the first character stays.
  QString code;
  for (int i = 0; i < first.size(); ++i)
    if (i == 0 || first[i] != first[i - 1]) code += first[i];
  return (code + QStringLiteral("000")).left(4);
}

QString ClientSearchName(bool enableGroup, const QString& company, const QString& lastName,
                         const QString& firstName, const QString& mi) {
  // With the group flag set, a company name takes precedence. Without a last name the company is
  // used in any case, even when it is empty.
  if (enableGroup && !company.isEmpty()) return company;
  if (lastName.isEmpty()) return company;
  return joinedName(lastName, firstName, mi);
}

QString DependSearchName(const QString& company, const QString& lastName,
                         const QString& firstName, const QString& mi) {
  if (lastName.isEmpty()) return company;
  return joinedName(lastName, firstName, mi);
}

void ApplyContactNameRules(TDataSet& row, bool isClient) {
  const QString last = fieldText(row, "LastName");
  const QString first = fieldText(row, "FirstName");
  const QString mi = fieldText(row, "MI");
  const QString company = fieldText(row, "Company");
  QString search;
  if (isClient) {
    TField* g = row.FindField(QStringLiteral("EnableGroup"));
    search = ClientSearchName(g && g->AsBoolean(), company, last, first, mi);
  } else {
    search = DependSearchName(company, last, first, mi);
  }
  row.FieldByName(QStringLiteral("SearchName"))->setAsString(search);
  // Codes are taken from the last name and company alone, not from the search name.
  row.FieldByName(QStringLiteral("NameMetaCode"))->setAsString(Soundex(last));
  row.FieldByName(QStringLiteral("CompanyMetaCode"))->setAsString(Soundex(company));
}

int32_t NextClientID(TTable& clientIdTable) {
  TBusyCursor busy;
  // The counter row's record lock makes workstations sharing the folder take
  // numbers one at a time: while another user holds the row (or its table is
  // momentarily busy) the attempt is repeated. Any other error is reported.
  for (int attempt = 0;; ++attempt) {
    try {
      // Refresh is needed to pick up numbers taken by other workstations since the last read.
      clientIdTable.Refresh();
      clientIdTable.First();
      clientIdTable.Edit();
      TField* last = clientIdTable.FieldByName(QStringLiteral("LastClientID"));
      const int32_t next = last->AsInteger() + 1;
      last->setAsInteger(next);
      clientIdTable.Post();
      clientIdTable.FlushBuffers();
      return next;
    } catch (const EDatabaseError& e) {
      // The failed edit is cancelled so that the next attempt starts from browse.
      if (clientIdTable.State() == dsEdit || clientIdTable.State() == dsInsert) clientIdTable.Cancel();
      const int code = e.ErrorCode();
      if (code != DBIERR_LOCKED && code != DBIERR_RECCHANGED && code != DBIERR_FILEBUSY) throw;
      // The holder posts within milliseconds: look again soon, at a
      // slightly random moment so that waiting workstations take turns.
      QThread::usleep(unsigned(500 + QRandomGenerator::global()->bounded(2000 + 100 * std::min(attempt, 50))));
    }
  }
}

int16_t NextDependentID(const QString& databaseName, int32_t clientId) {
  TQuery q;
  q.setDatabaseName(databaseName);
  q.SQL() << QStringLiteral("select max(DependentID) as MaxID from DEPEND where ClientID = :id");
  q.ParamByName(QStringLiteral("id"))->setAsInteger(clientId);
  q.Open();
  // A client without dependents, where max gives null, starts at 1. The value is cast to 16 bits.
  int16_t next = 1;
  if (!q.IsEmpty() && !q.FieldByName(QStringLiteral("MaxID"))->IsNull())
    next = int16_t(q.FieldByName(QStringLiteral("MaxID"))->AsInteger() + 1);
  q.Close();
  return next;
}

#include "clients/client_purge_rows.h"

#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/dialogs.h"

namespace {

// Plain per-person tables of a household in purge order; "*" marks the two
// variable contract groups.
const QStringList kHousehold = {"DEPEND",   "CNOTE",    "PCOMM",    "PPAY",     "POLICY",  "ACOMM",
                                "ADEPOSIT", "ANNUITY",  "SCOMM",    "SDEPOSIT", "STOCK",   "PCRD",
                                "OASSETS",  "UNDERW",   "AGENTAPP", "AIXALLOC", "FMEMBERS", "LETTERQ",
                                "LABELQ",   "ENVELOPQ", "PRBALHST", "CLIENT",   "LCLIENT", "*VANN",
                                "*VLIFE",   "ACTIVITY", "CIMAGE"};
const QStringList kDependent = {"CNOTE",    "PCOMM",  "PPAY",     "POLICY",   "ACOMM",   "ADEPOSIT",
                                "ANNUITY",  "SCOMM",  "SDEPOSIT", "STOCK",    "PCRD",    "OASSETS",
                                "UNDERW",   "AGENTAPP", "AIXALLOC", "FMEMBERS", "LETTERQ", "LABELQ",
                                "ENVELOPQ", "PRBALHST", "DEPEND",  "LCLIENT",  "*VANN",   "*VLIFE",
                                "ACTIVITY", "CIMAGE"};

QString databaseOf(const QString& table) {
  if (table == QLatin1String("ACTIVITY")) return QStringLiteral("dbCONTACT");
  if (table == QLatin1String("CIMAGE")) return QStringLiteral("dbIMAGING");
  return QStringLiteral("dbKLDS");
}

bool tableExists(const QString& database, const QString& table) {
  try {
    TTable t;
    t.setDatabaseName(database);
    t.setTableName(table);
    return t.Exists();
  } catch (const std::exception&) {
    return false;
  }
}

// The rows of the person in one table; the comparison of the household is
// ">=" (every member), of one dependent "=".
void whereKey(TQuery& q, int32_t clientId, int16_t dependentId) {
  q.SQL() << (dependentId == 0 ? QStringLiteral("WHERE ClientID = :cid AND DependentID >= :did")
                               : QStringLiteral("WHERE ClientID = :cid AND DependentID = :did"));
  q.ParamByName(QStringLiteral("cid"))->setAsInteger(clientId);
  q.ParamByName(QStringLiteral("did"))->setAsInteger(dependentId);
}

bool runDelete(const QString& table, const std::function<void()>& statement) {
  try {
    statement();
    return true;
  } catch (const std::exception& e) {
    const QString msg = dynamic_cast<const EDatabaseError*>(&e) ? static_cast<const EDatabaseError&>(e).Message()
                                                                 : QString::fromUtf8(e.what());
    MessageDlg(QString::fromLatin1(kErrorDeletingData).arg(table, msg), mtError, mbOK);
    return false;
  }
}

}  // namespace

int PurgeContactData(int32_t clientId, int16_t dependentId, const TPurgeStep& step) {
  TBusyCursor busy;
  int failed = 0;
  const QStringList& tables = dependentId == 0 ? kHousehold : kDependent;
  for (const QString& entry : tables) {
    const bool variable = entry.startsWith(QLatin1Char('*'));
    const QString table = variable ? entry.mid(1) : entry;
    const QString db = databaseOf(table);
    if (!tableExists(db, table)) continue;
    if (!variable) {
      if (step) step(QStringLiteral("Purging Data From ") + table);
      ProcessMessages();
      TQuery q;
      q.setDatabaseName(db);
      q.SQL() << QStringLiteral("DELETE FROM \"%1.DB\"").arg(table);
      whereKey(q, clientId, dependentId);
      if (!runDelete(table, [&] { q.ExecSQL(); })) ++failed;
      continue;
    }
    const QString sa = table + QStringLiteral("SA"), tx = table + QStringLiteral("TX");
    if (step) step(QStringLiteral("Purging Data From ") + table + QLatin1Char(',') + sa + QLatin1Char(',') + tx);
    ProcessMessages();
    TQuery contracts;
    contracts.setDatabaseName(db);
    contracts.SQL() << QStringLiteral("SELECT Number FROM \"%1.DB\"").arg(table);
    whereKey(contracts, clientId, dependentId);
    contracts.Open();
    for (contracts.First(); !contracts.Eof(); contracts.Next()) {
      const QString number = contracts.FieldByName(QStringLiteral("Number"))->AsString();
      for (const QString& detail : {sa, tx}) {
        if (!tableExists(db, detail)) continue;
        TQuery d;
        d.setDatabaseName(db);
        d.SQL() << QStringLiteral("DELETE FROM \"%1.DB\" WHERE Number = :num").arg(detail);
        d.ParamByName(QStringLiteral("num"))->setAsString(number);
        if (!runDelete(detail, [&] { d.ExecSQL(); })) ++failed;
      }
      ProcessMessages();
    }
    contracts.Close();
    TQuery q;
    q.setDatabaseName(db);
    q.SQL() << QStringLiteral("DELETE FROM \"%1.DB\"").arg(table);
    whereKey(q, clientId, dependentId);
    if (!runDelete(table, [&] { q.ExecSQL(); })) ++failed;
  }
  return failed;
}

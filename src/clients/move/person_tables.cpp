/*
 * Builds the list of per-person tables once, pairing each table with its database, and checks
 * whether a table is present. PersonTables fills its list on the first call using
 * PersonTableDatabase. That function maps ACTIVITY and CIMAGE to their own databases and every
 * other name to dbKLDS.
 */
#include "clients/move/person_tables.h"

#include "platform/db/table.h"

const std::vector<TPersonTable>& PersonTables() {
  // The lambda runs only on the first call; every later call returns the same vector.
  static const std::vector<TPersonTable> tables = [] {
    std::vector<TPersonTable> out;
    for (const char* t : {"ACOMM", "ACTIVITY", "ADEPOSIT", "AGENTAPP", "AIXALLOC", "ANNUITY", "CIMAGE", "CNOTE",
                          "ENVELOPQ", "FMEMBERS", "LABELQ", "LETTERQ", "OASSETS", "PCOMM", "PCRD", "POLICY", "PPAY",
                          "PRBALHST", "SCOMM", "SDEPOSIT", "STOCK", "UNDERW", "VANN", "VLIFE"}) {
      const QString name = QLatin1String(t);
      out.push_back({PersonTableDatabase(name), name});
    }
    return out;
  }();
  return tables;
}

QString PersonTableDatabase(const QString& table) {
  // The comparison ignores case, so "activity" also maps to dbCONTACT.
  if (table.compare(QLatin1String("ACTIVITY"), Qt::CaseInsensitive) == 0) return QStringLiteral("dbCONTACT");
  if (table.compare(QLatin1String("CIMAGE"), Qt::CaseInsensitive) == 0) return QStringLiteral("dbIMAGING");
  return QStringLiteral("dbKLDS");
}

bool PersonTableExists(const TPersonTable& table) {
  // Any std::exception from declaring or checking the table is reported as the table being absent
  // and does not reach the caller.
  try {
    TTable t;
    DeclareTables({{t, table.database, table.table}});
    return t.Exists();
  } catch (const std::exception&) {
    return false;
  }
}

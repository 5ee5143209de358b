/*
 * Brings an older data folder's tables to the current layout at start-up. UpgradeStartupSchema
 * checks which table files exist in the folder that dbKLDS resolves to, and runs an upgrade only
 * for a table that is there. The annuity upgrade runs first, then UpgradeTrackingTypes.
 */
#include "core/schema/startup_upgrade.h"

#include <QFileInfo>

#include "core/schema/annuity_upgrade.h"
#include "core/schema/catalogue.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/db/table_tools.h"
#include "platform/ui/dialogs.h"

namespace schema {

bool UpgradeTrackingTypes(const QString& databaseName) {
  TTable probe;
  probe.setDatabaseName(databaseName);
  probe.setTableName(QStringLiteral("UWTYPES"));
  // Loads the live column list so that the loop below adds only the columns the file lacks. A
  // table that already has all three columns sends no statement and gives false.
  probe.UpdateFieldDefs();
  const TableDef* def = FindTableDef(QStringLiteral("UWTYPES"));
  QStringList adds;
  for (const char* name : kTrackingTypeContactColumns) {
    // Skips columns already present. For example, a table with only CompanyURL gets "ADD
    // ContactPerson …, ADD ContactPhone1 …", with each type taken from the catalogue's UWTYPES
    // definition.
    if (probe.FieldDefs().IndexOf(QLatin1String(name)) >= 0) continue;
    adds << QStringLiteral("ADD %1 %2").arg(QLatin1String(name), def->column(QLatin1String(name))->type);
  }
  if (adds.isEmpty()) return false;
  // One statement: the layer runs its column additions as one transaction.
  TQuery q;
  q.setDatabaseName(databaseName);
  q.setSQL(QStringLiteral("ALTER TABLE UWTYPES ") + adds.join(QStringLiteral(", ")));
  q.ExecSQL();
  return true;
}

}  // namespace schema

bool UpgradeStartupSchema(TAppState& st) {
  const QString folder = Session.ResolveDirectory(QStringLiteral("dbKLDS"));
  auto has = [&folder](const char* table) { return QFileInfo::exists(TableFilePath(folder, QLatin1String(table))); };
  // A failed annuity upgrade stops the step before UWTYPES is touched.
  if (has("ANNUITY") && !UpgradeAnnuitySchema(st)) return false;
  if (has("UWTYPES")) {
    try {
      schema::UpgradeTrackingTypes(QStringLiteral("dbKLDS"));
    } catch (const EDatabaseError& e) {
      MessageDlg(e.Message(), mtError, mbOK);
      return false;
    }
  }
  return true;
}

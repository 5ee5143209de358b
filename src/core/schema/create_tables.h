// Making the tables of the catalogue in a folder.
//
// A run is idempotent by table and by index: a table file that exists is
// never recreated or altered, a missing primary index is added back to an
// existing table (its rows stay), and each missing secondary index is made
// under its own number. Seed rows go only into a table this run created. The
// first statement the engine refuses ends the run with the engine's error
// (EDatabaseError); what was made before it stays.
//
//   schema::CreateTables(folder, schema::Database::KLDS,
//                        [&](const schema::TableDef& t) { gauge += t.gaugeStep; });
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "core/schema/catalogue.h"

namespace schema {

// What a run did: the tables it created and the indexes it (re)built, as
// "NAME" and "NAME.PX" / "NAME.XGn".
struct CreateResult {
  QStringList tablesMade;
  QStringList indexesMade;
  int statements = 0;  // statements and index calls sent to the engine
  bool changedAnything() const { return statements > 0; }
};

// Called after each table's step, made or not.
using TableDoneFn = std::function<void(const TableDef&)>;

// Makes what is missing of one table in a database (an alias or a folder
// path). tableName overrides the catalogue's name (mass-mailing lists).
void EnsureTable(const QString& databaseName, const TableDef& table, CreateResult& result,
                 const QString& tableName = QString());

// Makes what is missing of the given tables, in order.
CreateResult CreateTables(const QString& databaseName, const std::vector<const TableDef*>& tables,
                          const TableDoneFn& afterTable = {});
// Makes what is missing of the tables the Create Tables tool makes for a
// database (dbKLDS, dbCONTACT, dbIMAGING, dbSHARED), in creation order.
CreateResult CreateTables(const QString& databaseName, Database db,
                          const TableDoneFn& afterTable = {});

}  // namespace schema

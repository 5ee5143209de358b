#include "core/schema/create_tables.h"

#include "platform/db/query.h"
#include "platform/db/table.h"

namespace schema {

namespace {

void execute(const QString& databaseName, const QString& sql, CreateResult& result) {
  TQuery q;
  q.setDatabaseName(databaseName);
  q.SQL().clear();
  q.setSQL(sql);
  ++result.statements;
  q.ExecSQL();
}

// Seed rows through one prepared INSERT with a parameter per column; the
// values are bound, never written into the statement.
void seed(const QString& databaseName, const TableDef& t, const QString& tableName,
          CreateResult& result) {
  if (t.seedRows.empty()) return;
  QStringList params;
  for (int i = 0; i < t.seedColumns.size(); ++i) params << QStringLiteral(":p%1").arg(i + 1);
  TQuery q;
  q.setDatabaseName(databaseName);
  q.setSQL(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
               .arg(tableName, t.seedColumns.join(QLatin1Char(',')), params.join(QLatin1Char(','))));
  for (const QVariantList& row : t.seedRows) {
    for (int i = 0; i < t.seedColumns.size(); ++i)
      q.ParamByName(QStringLiteral("p%1").arg(i + 1))->setValue(row.value(i));
    ++result.statements;
    q.ExecSQL();
  }
}

}  // namespace

void EnsureTable(const QString& databaseName, const TableDef& t, CreateResult& result,
                 const QString& tableName) {
  const QString name = tableName.isEmpty() ? t.name : tableName;
  TTable file;
  file.setDatabaseName(databaseName);
  file.setTableName(name);

  if (!file.Exists()) {
    execute(databaseName, t.createTableSql(name), result);
    result.tablesMade << name;
    // Only a table made now gets its seed rows: an emptied one stays empty.
    seed(databaseName, t, name, result);
  }

  // A table whose primary index was lost gets it back, rows and all; the
  // engine needs the table to itself for that.
  if (!t.primaryKey.isEmpty() && !file.hasPrimaryIndex()) {
    TTable table;
    table.setDatabaseName(databaseName);
    table.setTableName(name);
    table.setExclusive(true);
    ++result.statements;
    table.Open();
    table.AddIndex(QString(), t.primaryKeyText(), ixPrimary);
    table.Close();
    result.indexesMade << name + QStringLiteral(".PX");
  }

  for (int n = 0; n < int(t.indexes.size()); ++n) {
    if (file.hasIndex(n)) continue;
    execute(databaseName, t.createIndexSql(n, name), result);
    result.indexesMade << name + QStringLiteral(".XG%1").arg(n);
  }
}

CreateResult CreateTables(const QString& databaseName, const std::vector<const TableDef*>& tables,
                          const TableDoneFn& afterTable) {
  CreateResult result;
  for (const TableDef* t : tables) {
    EnsureTable(databaseName, *t, result);
    if (afterTable) afterTable(*t);
  }
  return result;
}

CreateResult CreateTables(const QString& databaseName, Database db, const TableDoneFn& afterTable) {
  return CreateTables(databaseName, TablesOf(db, Maker::CreateTool), afterTable);
}

}  // namespace schema

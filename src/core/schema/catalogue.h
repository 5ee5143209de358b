// The table catalogue: every table the program knows, held as data.
//
// One entry per table gives its database, its columns in layout order with
// the type text the creating statement declares, its primary key, its
// secondary indexes in creation order and the rows it is seeded with. The
// Create Tables tool, the installer, the windows that make their own tables,
// the table tools and the data dictionary all read this one definition.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace schema {

// The seven databases, in the order of the main window's connections.
enum class Database { KLDS, CONTACT, IMAGING, SHARED, SYS, MM, DST };

// "dbKLDS", "dbCONTACT", ... for a database.
QString DatabaseAlias(Database db);
// The database of an alias ("dbklds" matches too); false when unknown.
bool DatabaseFromAlias(const QString& alias, Database& db);
// The key of ZOZUV.INI [Directories] that names the database's folder
// ("Data", "Contact", "Imaging", "Shared", "System", "MassMail"); empty for dbDST,
// whose folder comes from DSTSETUP.INI [Directories] "Database".
QString DatabaseFolderKey(Database db);

// Who makes a table.
enum class Maker {
  CreateTool,  // the Create Tables tool (the four data databases)
  Installer,   // laid out with the program in the system folder
  OwnWindow,   // created by the window that uses it, when missing
  Outside,     // kept by a program or person outside this one; never created here
};

struct Column {
  QString name;
  QString type;  // declared type text: "CHAR(25)", "NUMERIC(3,4)", "BLOB(20)", ...
};

struct Index {
  QString name;        // "ByName"
  QStringList fields;  // in key order
  // Secondary indexes are neither unique nor descending; the flags exist for
  // the engine calls that take them.
  bool unique = false;
  bool descending = false;
};

struct TableDef {
  QString name;  // upper case, at most eight characters (template: its layout name)
  Database database = Database::KLDS;
  Maker maker = Maker::CreateTool;
  // A layout without a fixed table name (the mass-mailing lists): one table of
  // this layout per user-chosen name.
  bool isTemplate = false;
  std::vector<Column> columns;
  QStringList primaryKey;        // empty: the table has no primary index
  std::vector<Index> indexes;    // secondary indexes in creation order (file XG0, XG1, ...)
  QStringList seedColumns;       // columns the seed rows fill
  std::vector<QVariantList> seedRows;  // inserted right after the table is made
  // Percent the Create Tables tool adds to its gauge after making this table.
  int gaugeStep = 0;

  int columnCount() const { return int(columns.size()); }
  // Position (0-based) of a column, matched without regard to case; -1 if absent.
  int columnIndex(const QString& field) const;
  const Column* column(const QString& field) const;
  // Position (0-based) of a secondary index by name; -1 if absent.
  int indexNumber(const QString& indexName) const;
  const Index* index(const QString& indexName) const;
  // "ClientID;DependentID;SequenceNo": the key as the engine's add-index call takes it.
  QString primaryKeyText() const { return primaryKey.join(';'); }

  // The creating statements in the system's SQL dialect, with the table name in
  // double quotes (for a template, the name given).
  QString createTableSql(const QString& tableName = QString()) const;
  QString createIndexSql(int n, const QString& tableName = QString()) const;
};

// Every table of the catalogue, the four data databases first in the order
// the Create Tables tool makes them.
const std::vector<TableDef>& AllTables();
// The table of a name, without regard to case; nullptr when unknown.
// Templates are found by their layout name ("MassMailTable").
const TableDef* FindTableDef(const QString& name);
// The tables of a database in creation order (templates excluded).
std::vector<const TableDef*> TablesOf(Database db);
// The tables of a database that a given maker creates, in creation order.
std::vector<const TableDef*> TablesOf(Database db, Maker maker);
// The layout of every mass-mailing list.
const TableDef& MassMailTableDef();

}  // namespace schema

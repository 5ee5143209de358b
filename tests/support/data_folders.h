// Data folders for window tests: the seven database aliases point at
// sub-folders of a temporary folder, and the catalogue's tables are made
// there on demand. Header-only: it needs the core library's schema, which
// only the tests of core and the subsystems after it link.
//
//   TempDir tmp;
//   TDataFolders data(tmp);
//   data.make({"COMPANY", "POLICY"});
//   AddRow("dbKLDS", "POLICY", {{"Company", "Acme Life"}, {"ClientID", 1}});
//   EXPECT_EQ(ColumnValues("dbKLDS", "POLICY", "Company"), QStringList{"Acme Life"});
#pragma once

#include <QDir>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QVariant>
#include <initializer_list>

#include "core/schema/catalogue.h"
#include "core/schema/create_tables.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/temp_dir.h"

class TDataFolders {
 public:
  explicit TDataFolders(const TempDir& dir) {
    using schema::Database;
    for (Database db : {Database::KLDS, Database::CONTACT, Database::IMAGING, Database::SHARED, Database::SYS,
                        Database::MM, Database::DST}) {
      const QString alias = schema::DatabaseAlias(db);
      const QString folder = dir.mkdir(alias.mid(2).toLower());
      Session.AddAlias(alias, folder);
      aliases_ << alias;
    }
  }
  ~TDataFolders() {
    for (const QString& a : aliases_) Session.DeleteAlias(a);
  }
  TDataFolders(const TDataFolders&) = delete;
  TDataFolders& operator=(const TDataFolders&) = delete;

  // Makes the named catalogue tables in their databases' folders.
  void make(std::initializer_list<const char*> tables) {
    for (const char* name : tables) {
      const schema::TableDef* def = schema::FindTableDef(QLatin1String(name));
      if (!def) throw std::invalid_argument(std::string("no table ") + name);
      schema::CreateResult r;
      schema::EnsureTable(schema::DatabaseAlias(def->database), *def, r);
    }
  }
  // Folder of an alias.
  static QString folder(const QString& alias) { return Session.AliasPath(alias); }

 private:
  QStringList aliases_;
};

// Appends one row with the given field values.
inline void AddRow(const QString& db, const QString& table, const QList<QPair<QString, QVariant>>& values) {
  TTable t;
  t.setDatabaseName(db);
  t.setTableName(table);
  t.Open();
  t.Append();
  for (const auto& [field, value] : values) t.FieldByName(field)->setValue(value);
  t.Post();
  t.Close();
}

// The values of one column, in the table's primary order.
inline QStringList ColumnValues(const QString& db, const QString& table, const QString& column) {
  TTable t;
  t.setDatabaseName(db);
  t.setTableName(table);
  t.Open();
  QStringList out;
  for (t.First(); !t.Eof(); t.Next()) out << t.FieldByName(column)->AsString();
  t.Close();
  return out;
}

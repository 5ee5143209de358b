// A data set of three databases (dbKLDS, dbCONTACT, dbIMAGING) with every
// table the Create Tables tool makes, and helpers that fill a household's
// per-person rows and read them back.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QMap>

#include "clients/contact_key.h"
#include "clients/linear_client.h"
#include "core/schema/catalogue.h"
#include "core/schema/create_tables.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/db/transaction.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace household_test {

using schema::Database;

inline QString aliasOf(Database db) { return schema::DatabaseAlias(db); }

// Tables of the catalogue whose rows carry a contact key.
inline std::vector<const schema::TableDef*> keyedTables() {
  std::vector<const schema::TableDef*> out;
  for (Database db : {Database::KLDS, Database::CONTACT, Database::IMAGING})
    for (const schema::TableDef* t : schema::TablesOf(db, schema::Maker::CreateTool))
      if (t->column("ClientID") && t->column("DependentID")) out.push_back(t);
  return out;
}

class HouseholdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (Database db : {Database::KLDS, Database::CONTACT, Database::IMAGING, Database::SHARED}) {
      const QString folder = dir.mkdir(aliasOf(db));
      schema::CreateTables(folder, db);
      Session.AddAlias(aliasOf(db), folder);
      folders[db] = folder;
    }
  }

  // Inserts one row (column -> value) through a transaction of its own.
  void put(const QString& table, const QVariantMap& values) {
    const schema::TableDef* def = schema::FindTableDef(table);
    ASSERT_NE(def, nullptr) << table.toStdString();
    TTransaction tr;
    tr.AddTable(aliasOf(def->database), table);
    tr.Start();
    QStringList cols, marks;
    std::vector<QVariant> args;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
      cols << it.key();
      marks << "?";
      args.push_back(it.value());
    }
    tr.Exec(table, QString("INSERT INTO %t (%1) VALUES (%2)").arg(cols.join(','), marks.join(',')), args);
    tr.Commit();
  }

  // A contact written as the client window would, with its LCLIENT row.
  void person(int id, int dep, const QString& last, const QString& first, const QString& tag = QString()) {
    TTable src, l;
    src.setDatabaseName("dbKLDS");
    l.setDatabaseName("dbKLDS");
    src.setTableName(dep == 0 ? "CLIENT" : "DEPEND");
    l.setTableName("LCLIENT");
    src.Open();
    src.Append();
    src.FieldByName("ClientID")->setAsInteger(id);
    src.FieldByName("DependentID")->setAsInteger(dep);
    src.FieldByName("LastName")->setAsString(last);
    src.FieldByName("FirstName")->setAsString(first);
    src.FieldByName("Status")->setAsString("A");
    src.FieldByName("Tag")->setAsString(tag);
    src.FieldByName("Address1")->setAsString(QString("%1 Main St").arg(id));
    if (dep > 0) src.FieldByName("Relationship")->setAsString(dep == 1 ? "Spouse" : "Child");
    ApplyContactNameRules(src, dep == 0);
    src.Post();
    UpdateLClient(src, l, ulInsert);
  }

  // One row of the person in every keyed table besides the contact tables,
  // with the variable contracts' sub-accounts and transactions.
  void personRows(int id, int dep) {
    for (const schema::TableDef* t : keyedTables()) {
      if (t->name == "CLIENT" || t->name == "DEPEND" || t->name == "LCLIENT") continue;
      QVariantMap v{{"ClientID", id}, {"DependentID", dep}};
      for (const QString& k : t->primaryKey) {
        if (v.contains(k)) continue;
        const QString type = t->column(k)->type.toUpper();
        if (type == "AUTOINC") continue;
        if (type.startsWith("CHAR")) v[k] = QString("K%1-%2").arg(id).arg(dep);
        else if (type == "DATE") v[k] = "2020-01-02";
        else if (type == "TIMESTAMP") v[k] = "2020-01-02 10:00:00.000";
        else v[k] = 1;
      }
      if (t->column("Number")) v["Number"] = numberOf(t->name, id, dep);
      put(t->name, v);
    }
    for (const char* contract : {"VANN", "VLIFE"}) {
      const QString number = numberOf(contract, id, dep);
      for (const char* fund : {"F1", "F2"})
        put(QString(contract) + "SA", {{"Number", number}, {"CUSIP", "C"}, {"FundCode", fund}});
      put(QString(contract) + "TX", {{"Number", number}, {"CUSIP", "C"}, {"FundCode", "F1"}, {"TxDate", "2021-01-01"}});
    }
  }
  static QString numberOf(const QString& table, int id, int dep) {
    return QString("%1-%2-%3").arg(table).arg(id).arg(dep);
  }

  // Rows of a table matching a condition.
  int count(const QString& table, const QString& where, const std::vector<QVariant>& args = {}) {
    const schema::TableDef* def = schema::FindTableDef(table);
    TTransaction tr;
    tr.AddTable(aliasOf(def->database), table);
    tr.Start();
    const auto rows = tr.Select(table, "SELECT count(*) FROM %t WHERE " + where, args);
    return rows.front().value(0).toInt();
  }
  int countOf(const QString& table, int id, int dep) {
    return count(table, "ClientID = ? AND DependentID = ?", {id, dep});
  }

  // Every table file's bytes, by path.
  QMap<QString, QByteArray> snapshot() const {
    QMap<QString, QByteArray> out;
    for (const QString& folder : folders)
      for (const QFileInfo& f : QDir(folder).entryInfoList({"*.DB"}, QDir::Files)) out[f.fileName()] = readFileBytes(f.filePath());
    return out;
  }

  TempDir dir;
  QMap<Database, QString> folders;
  ScriptedDialogs dlg;
};

}  // namespace household_test

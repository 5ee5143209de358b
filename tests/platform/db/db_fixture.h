// Shared helpers of the table-layer tests: a temporary database folder with
// an alias, and small table builders.
#pragma once

#include <gtest/gtest.h>

#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "support/temp_dir.h"

class DbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = tmp.mkdir(QStringLiteral("data"));
    Session.AddAlias(QStringLiteral("dbTEST"), dir);
    Session.setBusyTimeout(200);
  }
  void TearDown() override { Session.DeleteAlias(QStringLiteral("dbTEST")); }

  // Runs one statement on the test database.
  void exec(const QString& sql, const QString& db = QStringLiteral("dbTEST")) {
    TQuery q;
    q.setDatabaseName(db);
    q.setSQL(sql);
    q.ExecSQL();
  }

  // CLIENT-like table: ClientID, DependentID (key), LastName, FirstName,
  // BirthDate, Premium, Active, Notes; secondary index ByName(LastName).
  void makeClients(const QString& db = QStringLiteral("dbTEST")) {
    exec(QStringLiteral("CREATE TABLE \"CLIENT\" (ClientID INTEGER, DependentID SMALLINT, LastName CHAR(20), "
                        "FirstName CHAR(15), BirthDate DATE, Premium MONEY, Active BOOLEAN, Notes BLOB(10), "
                        "PRIMARY KEY (ClientID, DependentID))"),
         db);
    exec(QStringLiteral("CREATE INDEX ByName ON \"CLIENT\" (LastName)"), db);
  }

  void addClient(TTable& t, int id, int dep, const QString& last, const QString& first = QString()) {
    t.Append();
    t.FieldByName(QStringLiteral("ClientID"))->setAsInteger(id);
    t.FieldByName(QStringLiteral("DependentID"))->setAsInteger(dep);
    t.FieldByName(QStringLiteral("LastName"))->setAsString(last);
    if (!first.isEmpty()) t.FieldByName(QStringLiteral("FirstName"))->setAsString(first);
    t.Post();
  }

  void openClients(TTable& t) {
    t.setDatabaseName(QStringLiteral("dbTEST"));
    t.setTableName(QStringLiteral("CLIENT"));
    t.Open();
  }

  // Values of one field over the whole dataset, first to last.
  static QStringList column(TDataSet& ds, const QString& field) {
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next()) out << ds.FieldByName(field)->AsString();
    return out;
  }

  TempDir tmp;
  QString dir;
};

// Data folders for the maintenance tools: the four data databases as
// aliases of temporary folders, and small keyed tables to work on.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileInfo>
#include <QProcess>

#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/db/table_tools.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

// A keyed table: ID (primary), Name (index ByName), Amount.
inline void MakePeople(const QString& folder, const QString& name, int rows) {
  TTable t;
  t.setDatabaseName(folder);
  t.setTableName(name);
  t.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
  t.FieldDefs().Add(QStringLiteral("Name"), ftString, 30);
  t.FieldDefs().Add(QStringLiteral("Amount"), ftCurrency);
  t.IndexDefs().Add(QString(), QStringLiteral("ID"), ixPrimary);
  t.IndexDefs().Add(QStringLiteral("ByName"), QStringLiteral("Name"), 0);
  t.CreateTable();
  t.Open();
  t.StartBatch();
  for (int i = 1; i <= rows; ++i) {
    t.Append();
    t.FieldByName(QStringLiteral("ID"))->setAsInteger(i);
    t.FieldByName(QStringLiteral("Name"))->setAsString(QStringLiteral("Name %1").arg(rows - i, 6, 10, QLatin1Char('0')));
    t.FieldByName(QStringLiteral("Amount"))->setAsCurrency(i * 1.5);
    t.Post();
  }
  t.CommitBatch();
  t.Close();
}

// Deletes the rows whose ID is not a multiple of `keepEvery`; returns the
// rows left.
inline int ThinOut(const QString& folder, const QString& name, int keepEvery) {
  TTable t;
  t.setDatabaseName(folder);
  t.setTableName(name);
  t.Open();
  t.StartBatch();
  t.First();
  while (!t.Eof()) {
    if (t.FieldByName(QStringLiteral("ID"))->AsInteger() % keepEvery)
      t.Delete();
    else
      t.Next();
  }
  t.CommitBatch();
  return t.RecordCount();
}

inline int RowCount(const QString& folder, const QString& name) {
  TTable t;
  t.setDatabaseName(folder);
  t.setTableName(name);
  t.Open();
  return t.RecordCount();
}

inline qint64 FileSize(const QString& folder, const QString& name) {
  return QFileInfo(TableFilePath(folder, name)).size();
}

// Runs the sqlite3 command line on a file; returns its output.
inline QString Sqlite3(const QString& file, const QString& sql) {
  QProcess p;
  p.start(QStringLiteral("sqlite3"), {file});
  p.waitForStarted();
  p.write(sql.toUtf8());
  p.closeWriteChannel();
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

class ToolFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* aliases[] = {"dbKLDS", "dbCONTACT", "dbIMAGING", "dbSHARED", "dbMM"};
    for (const char* a : aliases) {
      folders[QLatin1String(a)] = tmp.mkdir(QLatin1String(a));
      Session.AddAlias(QLatin1String(a), folders[QLatin1String(a)]);
    }
  }
  void TearDown() override {
    for (auto it = folders.begin(); it != folders.end(); ++it) Session.DeleteAlias(it.key());
  }
  QString klds() const { return folders.value(QStringLiteral("dbKLDS")); }
  // Picks entry `i` of a list as the user does.
  static void choose(QComboBox* combo, int i) {
    combo->setCurrentIndex(i);
    emit combo->activated(i);
  }
  static QStringList itemsOf(const QComboBox* c) {
    QStringList s;
    for (int i = 0; i < c->count(); ++i) s << c->itemText(i);
    return s;
  }

  TempDir tmp;
  QMap<QString, QString> folders;
  ScriptedDialogs dialogs;
};

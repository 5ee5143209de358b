// A program folder with its system tables, a users table, a user folder
// whose folder keys point at made folders, and a workstation that has chosen
// its deployment method: what the login and configuration tests start from.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/login/password_store.h"
#include "core/schema/catalogue.h"
#include "core/schema/create_tables.h"
#include "core/startup/app_state.h"
#include "core/startup/install_layout.h"
#include "platform/db/table.h"
#include "platform/ui/form.h"
#include "platform/win/ini_file.h"
#include "platform/win/registry.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "../startup/private_home.h"

class LoginFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDeploymentMethod(0);
    login::SetHashIterations(500);  // the stored form keeps its own count
  }
  void TearDown() override { login::SetHashIterations(120000); }

  // The user folder <tmp>/<name> with every folder key set; its data folders
  // are made below it. The system folder is the program folder unless given.
  QString makeUserFolder(const QString& name, const QString& systemDir = QString()) {
    const QString user = MakeUserFolderWithKeys(tmp, name);
    if (!systemDir.isEmpty())
      TIniFile(QDir(user).filePath(QStringLiteral("ZOZUV.INI")))
          .WriteString(QStringLiteral("Directories"), QStringLiteral("System"), systemDir);
    return user;
  }
  void setStartup(const QString& section, const QString& key, const QString& value) {
    TIniFile ini(QDir(home).filePath(QStringLiteral("STARTUP.INI")));
    ini.WriteString(section, key, value);
  }
  // The program folder's system tables and a users table with these rows
  // (login, name, level, password) as the outside tool writes them.
  void makeSystemTables(const std::vector<QVariantList>& users) {
    InstallSystemTables(home);
    schema::CreateResult made;
    schema::EnsureTable(home, *schema::FindTableDef(QStringLiteral("SYSTEMA")), made);
    TTable t;
    t.setDatabaseName(home);
    t.setTableName(QStringLiteral("SYSTEMA"));
    t.Open();
    for (const QVariantList& row : users) t.AppendRecord(row);
    t.Close();
  }
  // A field of a users-table row as it stands in the file.
  QString usersField(const QString& table, const QString& login, const QString& field) {
    TTable t;
    t.setDatabaseName(home);
    t.setTableName(table);
    if (!t.Exists()) return QStringLiteral("<no table>");
    t.Open();
    const QString v = t.FindKey({login}) ? t.FieldByName(field)->AsString() : QStringLiteral("<no row>");
    t.Close();
    return v;
  }
  // Start-up as far as the login: the main configuration at <tmp>/user.
  void startUp(TAppState& st) {
    setStartup(QStringLiteral("Directories"), QStringLiteral("User"), makeUserFolder(QStringLiteral("user")));
    ASSERT_TRUE(FirstHalf(st, nullptr));
  }

  TempDir tmp;
  TPrivateHome privateHome{tmp};
  QString home = privateHome.path;
  ScriptedDialogs dialogs;
  TModalScript modal;
};

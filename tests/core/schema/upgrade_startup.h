// Start-up on a data folder a test fills, through the main window's start-up
// halves with a schema upgrade plugged in: a program folder of its own and a
// user configuration whose data folder is `data`.
#pragma once

#include <gtest/gtest.h>

#include <QDir>

#include "../startup/private_home.h"
#include "core/startup/app_state.h"
#include "core/startup/install_layout.h"
#include "platform/win/ini_file.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

class UpgradeStartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDeploymentMethod(0);
    const QString user = MakeUserFolderWithKeys(tmp, QStringLiteral("user"));
    TIniFile(QDir(home).filePath(QStringLiteral("STARTUP.INI")))
        .WriteString(QStringLiteral("Directories"), QStringLiteral("User"), user);
    TIniFile(QDir(user).filePath(QStringLiteral("DSTSETUP.INI")))
        .WriteString(QStringLiteral("Directories"), QStringLiteral("Database"), tmp.mkdir(QStringLiteral("user/dst")));
    InstallSystemTables(home);
    data = tmp.file(QStringLiteral("user/Data"));
  }
  // Both halves of start-up; false when start-up ends the program.
  bool StartWith(const TUpgradeFn& upgrade) {
    TAppState st;
    if (!FirstHalf(st, nullptr)) return false;
    const bool ok = SecondHalf(st, {}, upgrade);
    CloseAllTables(st);
    return ok;
  }

  TempDir tmp;
  TPrivateHome privateHome{tmp};
  QString home = privateHome.path, data;
  ScriptedDialogs dialogs;
};

// The main window with the backup commands, as the tests of the backup
// windows start it: a program folder (CORVANTA_HOME) and the data folders a
// user's settings name, each new, and the backup window's stored state
// cleared, so that every test starts from the window's defaults.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMap>
#include <QString>
#include <memory>

#include "backup/backup_commands.h"
#include "backup/windows/backup_wizard.h"
#include "backup_test_util.h"
#include "core/main/main_window.h"
#include "platform/ui/form_storage.h"
#include "platform/win/ini_file.h"
#include "platform/win/registry.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

class BackupMainWindowTest : public ::testing::Test {
 protected:
  // `backupFolder`: also a folder for backups, the settings' DataBackup
  // (where the ZIP tool writes).
  explicit BackupMainWindowTest(bool backupFolder = false) : backupFolder_(backupFolder) {}

  void SetUp() override {
    makeFolders();
    startMain();
  }
  void TearDown() override {
    if (fmDataBackup) {
      fmDataBackup->Close();
      QApplication::processEvents();
    }
    clearStoredState();
    qunsetenv("CORVANTA_HOME");
  }

  // The program folder and the data folders, empty.
  void makeFolders() {
    app = tmp.mkdir("app");
    qputenv("CORVANTA_HOME", app.toLocal8Bit());
    for (const char* f : {"data", "contact", "imaging", "massmail", "document", "shared", "user"})
      folders[f] = tmp.mkdir(f);
    if (backupFolder_) folders["backup"] = tmp.mkdir("backup");
  }
  // The user's settings naming the folders, and the main window on them.
  void startMain() {
    ASSERT_TRUE(WriteTestFile(folders["user"] + "/ZOZUV.INI", "[Defaults]\r\nx=1\r\n"));
    ASSERT_TRUE(WriteTestFile(app + "/STARTUP.INI", "[Directories]\r\nUser=" + folders["user"].toUtf8() + "\r\n"));
    main.State.UserIni = std::make_unique<TIniFile>(folders["user"] + "/ZOZUV.INI");
    main.State.StartupIni = std::make_unique<TIniFile>(app + "/STARTUP.INI");
    const char* keys[][2] = {{"Data", "data"},         {"Contact", "contact"},   {"Imaging", "imaging"},
                             {"MassMail", "massmail"}, {"Document", "document"}, {"Shared", "shared"}};
    for (auto& k : keys) main.UserIni()->WriteString("Directories", k[0], folders[k[1]]);
    if (backupFolder_) main.UserIni()->WriteString("Directories", "DataBackup", folders["backup"]);
    clearStoredState();
    RegisterBackupCommands(main);
    main.show();
    main.SystemInitializationTimer->SetEnabled(false);
  }

  // The backup window, opened from the main window's command.
  TfmDataBackup& open() {
    main.Click("BackupData1");
    EXPECT_NE(fmDataBackup, nullptr);
    return *fmDataBackup;
  }

  TempDir tmp;
  QString app;
  QMap<QString, QString> folders;
  ScriptedDialogs dialogs;
  TfmMain main;

 private:
  static void clearStoredState() {
    TRegistry().DeleteKey(QStringLiteral("\\") + kFormStorageRoot + QStringLiteral("\\DataBackupWindow"));
  }
  bool backupFolder_;
};

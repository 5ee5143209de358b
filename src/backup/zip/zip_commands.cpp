#include "backup/zip/zip_commands.h"

#include "backup/zip/zip_backup_window.h"
#include "core/main/main_window.h"
#include "platform/win/paths.h"

void RegisterBackupMediaCommands(TfmMain& main) {
  TfmMain* frame = &main;
  // The frame runs the "close all open windows first" guard before this.
  main.RegisterModal(QStringLiteral("ZIPBackupTool1"), [frame](QWidget* owner) {
    fmZipBackup = CreateForm<TfmZipBackup>(owner, frame->StartupIni(), frame->UserIni(), AppDir());
    return fmZipBackup;
  });
}

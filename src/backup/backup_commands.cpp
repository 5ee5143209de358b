/*
 * Registers the data backup window with the main window under "BackupData1", with a factory that
 * creates the form framed by that main window.
 */
#include "backup/backup_commands.h"

#include "backup/windows/backup_wizard.h"
#include "core/main/main_window.h"

void RegisterBackupCommands(TfmMain& main) {
  // File > Data Backup/Restore and its tool button.
  main.RegisterChildWindow<TfmDataBackup>(QStringLiteral("BackupData1"), fmDataBackup,
                                          [frame = &main] { return CreateForm<TfmDataBackup>(frame); });
}

/*
 * Reads one key of section "Directories" from the main window's user settings file, giving "" when
 * any link is missing.
 */
#include "core/main/user_folders.h"

#include "core/main/main_window.h"
#include "platform/win/ini_file.h"

QString UserDirectory(const QString& key) {
  TIniFile* ini = fmMain ? fmMain->UserIni() : nullptr;
  return ini ? ini->ReadString(QStringLiteral("Directories"), key, QString()) : QString();
}

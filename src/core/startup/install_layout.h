// Lays out a program folder that works on the first start:
//
//   <home>/                 AGENT (one row), LABELS, ENVELOPE, REPORT, REPORT1,
//                           STARTUP.INI ([Directories] User=C:\TARVICO)
//   <home>/drive_c/TARVICO/ ZOZUV.INI, DSTSETUP.INI and the data folders
//                           DATA, CONTACT, IMAGING, SHARED, MASSMAIL, PRIVATE,
//                           DST, DOCUMENT, BACKUP with every table made
//
// ("C:" is the drive map's default.) Running it again keeps every existing
// file, table, row and setting; it only adds what is missing.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

struct TInstallResult {
  bool ok = false;
  QString error;       // why it stopped, when !ok
  QStringList made;    // files, folders and tables made by this run
};

// The program folder must be the one AppDir() names (the installer sets
// CORVANTA_HOME to it before calling), so that the drive map resolves below it.
TInstallResult InstallProgramFolder(const QString& home, const std::function<void(const QString&)>& log = {});

// Makes the system tables that come with the program in a folder, seeded
// with their rows when this call made them. Returns the tables made; an
// engine error is thrown as EDatabaseError.
QStringList InstallSystemTables(const QString& folder);

// The rows the installed system tables start with (by table name), in the
// order of their seed columns.
QStringList InstalledSeedColumns(const QString& table);
std::vector<QVariantList> InstalledSeedRows(const QString& table);

// Registers the program with the user's desktop: its picture as the icon
// "corvanta" of the user's hicolor theme (<dataHome>/icons/hicolor/<n>x<n>/
// apps/corvanta.png, one per size) and the desktop entry
// <dataHome>/applications/corvanta.desktop, which starts `program` on the
// program folder `home`. `dataHome` is the user's data folder
// ($XDG_DATA_HOME, else ~/.local/share). Files already there are replaced.
TInstallResult InstallDesktopEntry(const QString& dataHome, const QString& program, const QString& home);
// The Exec line's quoting of one argument (desktop entry rules).
QString DesktopExecArgument(const QString& argument);

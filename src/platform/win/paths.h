// The program folder, Windows-form paths and small file helpers.
//
// Paths in the settings are written the Windows way ("C:\TARVICO\ZOZUV.INI",
// "\\server\share\data"). PathMap turns them into Linux paths through the
// platform settings file PLATFORM.INI in the program folder:
//
//   [Drives]
//   C=drive_c            ; relative entries are below the program folder
//   S=/srv/corvanta
//   [UNC]
//   \\server\share=/mnt/share
//
// A drive letter without an entry maps to <AppDir>/drive_<letter>, a UNC root
// without one to <AppDir>/unc/<server>/<share>. Native Linux paths are taken
// as they are. Every existing file or folder name is matched regardless of
// letter case; "%username%" becomes the logon name.
#pragma once

#include <QString>
#include <QStringList>

// The program folder without a trailing separator: $CORVANTA_HOME when set,
// else the executable's folder. It must be writable.
QString AppDir();

// The name of the platform settings file in the program folder.
inline constexpr const char* kPlatformIniName = "PLATFORM.INI";
// AppDir() + "/PLATFORM.INI".
QString PlatformIniPath();

class PathMap {
 public:
  // The Linux path for a Windows or Linux path (see above). An empty path
  // stays empty; a relative path stays relative (separators converted).
  static QString toLocal(const QString& path);
  // The same, with "%username%" kept as it stands when expandUser is false
  // (a file whose folder is named with the token literally).
  static QString toLocal(const QString& path, bool expandUser);
  // Where a drive letter ("C") or a UNC root ("\\server\share") maps.
  static QString driveRoot(QChar letter);
  static QString uncRoot(const QString& server, const QString& share);
  // Finds an existing path component by component regardless of case;
  // components that do not exist are kept as given.
  static QString matchCase(const QString& linuxPath);
  // Whether the text is a Windows-form path (drive letter, UNC root or
  // backslashes).
  static bool isWindowsPath(const QString& path);
  // Replaces every "%username%" (any letter case) by the logon name.
  static QString expandUserName(const QString& path);
};

// The logon name of the user running the program.
QString LogonUserName();
// The scratch folder: $TMP, then $TEMP, then /tmp.
QString TempFolder();

// File helpers with the Windows file functions' names and results; paths go
// through PathMap.
bool FileExists(const QString& path);
bool DirectoryExists(const QString& path);
// Makes the folder and its parents; true when it exists afterwards.
bool ForceDirectories(const QString& path);
bool DeleteFile(const QString& path);
bool RenameFile(const QString& oldName, const QString& newName);
// Text helpers that split at the last "\" or "/" (or a drive colon).
QString ExtractFilePath(const QString& path);  // with the trailing separator
QString ExtractFileDir(const QString& path);   // without it
QString ExtractFileName(const QString& path);
QString ExtractFileExt(const QString& path);   // with the dot, "" when none
QString ChangeFileExt(const QString& path, const QString& ext);
QString IncludeTrailingPathDelimiter(const QString& path);
QString ExcludeTrailingPathDelimiter(const QString& path);

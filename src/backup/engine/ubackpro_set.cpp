// Set files: every engine setting in the [UBACKPro] section of an INI file.
#include <stdexcept>

#include "backup/engine/ubackpro.h"
#include "backup/ui_ini_file.h"

namespace {
// SaveSet writes every key into this one section and LoadSet reads every key from it, so both must
// use the same name or a saved set no longer loads.
const QString kSection = QStringLiteral("UBACKPro");
// SaveSet writes this value under Magicnumber, and LoadSet throws unless it reads back exactly
// this value. A file without the key reads as -1 and is refused before any setting changes.
constexpr int kSetMagic = 2059128029;
// LoadSet gives this FTP password when the set file has no FTP_password key. Every file SaveSet
// writes is like that, because SaveSet deletes that key.
const QString kAnonymousPassword = QStringLiteral("guest@unknown.com");
}  // namespace

// Passwords are not written: a set file is a plain text file that others can
// read. Set files that still hold them load them.
void TUBackPro::SaveSet(const QString& fileName) {
  // LoadSet matches keys by name, not by the order they are written here. Renaming a key here
  // therefore needs the same change in LoadSet.
  TUIniFile ini(fileName);
  ini.WriteInteger(kSection, QStringLiteral("Magicnumber"), kSetMagic);
  // Created records when the set was saved; LoadSet never reads it back.
  ini.WriteStamp(kSection, QStringLiteral("Created"), QDateTime::currentDateTime());
  ini.WriteInteger(kSection, QStringLiteral("LogFileMode"), LogFileMode);
  ini.WriteEscaped(kSection, QStringLiteral("LogFileName"), LogFileName);
  ini.WriteBool(kSection, QStringLiteral("EncryptData"), EncryptData);
  ini.WriteInteger(kSection, QStringLiteral("CompressData"), CompressData);
  ini.WriteEscaped(kSection, QStringLiteral("Comment"), Comment);
  // The key is spelled RuninBackground, unlike the member, and LoadSet reads the same spelling, so
  // the two must change together.
  ini.WriteBool(kSection, QStringLiteral("RuninBackground"), RunInBackground);
  ini.WriteList(kSection, QStringLiteral("Messages"), Messages);
  ini.WriteList(kSection, QStringLiteral("IncludeNames"), IncludeNames);
  ini.WriteList(kSection, QStringLiteral("ExcludeNames"), ExcludeNames);
  ini.WriteBool(kSection, QStringLiteral("RecurseSubDir"), RecurseSubDir);
  ini.WriteBool(kSection, QStringLiteral("BackupHiddenSysFiles"), BackupHiddenSysFiles);
  ini.WriteBool(kSection, QStringLiteral("BackupOpenFiles"), BackupOpenFiles);
  ini.WriteInteger(kSection, QStringLiteral("BackupMode"), BackupMode);
  ini.WriteStamp(kSection, QStringLiteral("SpecialBackupDate"), SpecialBackupDate);
  ini.WriteBool(kSection, QStringLiteral("VerifyDuringBackup"), VerifyDuringBackup);
  // The key name HandleOpenErrors differs from the member HandleOpenError; LoadSet reads this
  // exact spelling.
  ini.WriteInteger(kSection, QStringLiteral("HandleOpenErrors"), HandleOpenError);
  ini.WriteInteger(kSection, QStringLiteral("HandleFileReadError"), HandleFileReadError);
  ini.WriteEscaped(kSection, QStringLiteral("BackupDestination"), BackupDestination);
  ini.WriteEscaped(kSection, QStringLiteral("ArchiveBaseName"), ArchiveBaseName);
  ini.WriteBool(kSection, QStringLiteral("BackupToTape"), BackupToTape);
  ini.WriteBool(kSection, QStringLiteral("BackupToFTP"), BackupToFTP);
  // Host, user and port are saved but the password is not. On load, FTPConnection.Password becomes
  // kAnonymousPassword unless the file still holds an FTP_password key.
  ini.WriteEscaped(kSection, QStringLiteral("FTP_Hostname"), FTPConnection.Host);
  ini.WriteEscaped(kSection, QStringLiteral("FTP_username"), FTPConnection.User);
  ini.WriteInteger(kSection, QStringLiteral("FTP_port"), FTPConnection.Port);
  ini.WriteBool(kSection, QStringLiteral("EraseTargetDir"), EraseTargetDir);
  ini.WriteBool(kSection, QStringLiteral("SpanDisks"), SpanDisks);
  ini.WriteBool(kSection, QStringLiteral("KeepArchiveFlags"), KeepArchiveFlags);
  ini.WriteBool(kSection, QStringLiteral("AskForFirstDisk"), AskForFirstDisk);
  ini.WriteBool(kSection, QStringLiteral("TapeFileMarks"), TapeFileMarks);
  ini.WriteBool(kSection, QStringLiteral("EjectTape"), EjectTape);
  ini.WriteBool(kSection, QStringLiteral("RedirectRestore"), RedirectRestore);
  ini.WriteEscaped(kSection, QStringLiteral("RestoreTo"), RestoreTo);
  ini.WriteBool(kSection, QStringLiteral("FlatRestore"), FlatRestore);
  ini.WriteInteger(kSection, QStringLiteral("RestoreMode"), RestoreMode);
  ini.WriteBool(kSection, QStringLiteral("RestoreAttributes"), RestoreAttributes);
  // A password an older version wrote does not stay behind in the file.
  ini.DeleteKey(kSection, QStringLiteral("EncryptKey"));
  ini.DeleteKey(kSection, QStringLiteral("FTP_password"));
}

// Throws std::runtime_error on a wrong magic number before anything else is read. Settings go into
// the local engine n and are copied onto this engine only after the last read.
void TUBackPro::LoadSet(const QString& fileName) {
  const TUIniFile ini(fileName);
  if (ini.ReadInteger(kSection, QStringLiteral("Magicnumber"), -1) != kSetMagic)
    throw std::runtime_error("Magic number is not correct");
  // Read everything first, so that a time stamp that does not parse leaves
  // every property as it was.
  TUBackPro n;
  const auto I = [&](const char* key, int def) { return ini.ReadInteger(kSection, QLatin1String(key), def); };
  const auto B = [&](const char* key) { return ini.ReadBool(kSection, QLatin1String(key), false); };
  const auto S = [&](const char* key, const QString& def = QString()) {
    return ini.ReadEscaped(kSection, QLatin1String(key), def);
  };
  // Maps a stored error-handling code onto the three answers: AW_IGNORE and AW_ABORT stay, and
  // every other value, including one out of range, becomes AW_RETRY.
  const auto R = [](int v) { return v == AW_IGNORE ? AW_IGNORE : v == AW_ABORT ? AW_ABORT : AW_RETRY; };
  // Enumerated settings are clamped before the cast. A stored 5 becomes 2 and -1 becomes 0, and an
  // absent key gives 0.
  n.LogFileMode = TLogFileMode(std::clamp(I("LogFileMode", 0), 0, 2));
  n.LogFileName = S("LogFileName");
  n.EncryptData = B("EncryptData");
  // A key left by an older version is still loaded; without one the encryption key is empty.
  n.EncryptKey = S("EncryptKey");
  n.CompressData = TCompressData(std::clamp(I("CompressData", 0), 0, 2));
  n.Comment = S("Comment");
  n.RunInBackground = B("RuninBackground");
  ini.ReadList(kSection, QStringLiteral("Messages"), n.Messages);
  ini.ReadList(kSection, QStringLiteral("IncludeNames"), n.IncludeNames);
  ini.ReadList(kSection, QStringLiteral("ExcludeNames"), n.ExcludeNames);
  n.RecurseSubDir = B("RecurseSubDir");
  n.BackupHiddenSysFiles = B("BackupHiddenSysFiles");
  n.BackupOpenFiles = B("BackupOpenFiles");
  // BackupMode allows 0..3, one value more than the other clamped settings.
  n.BackupMode = TBackupMode(std::clamp(I("BackupMode", 0), 0, 3));
  // A missing SpecialBackupDate becomes the current time.
  n.SpecialBackupDate = ini.ReadStamp(kSection, QStringLiteral("SpecialBackupDate"), QDateTime::currentDateTime());
  n.VerifyDuringBackup = B("VerifyDuringBackup");
  n.HandleOpenError = R(I("HandleOpenErrors", 0));
  n.HandleFileReadError = R(I("HandleFileReadError", 0));
  n.BackupDestination = S("BackupDestination");
  n.ArchiveBaseName = S("ArchiveBaseName");
  n.BackupToTape = B("BackupToTape");
  n.BackupToFTP = B("BackupToFTP");
  n.FTPConnection.Host = S("FTP_Hostname");
  // Without stored credentials the connection logs in as "anonymous" with kAnonymousPassword.
  n.FTPConnection.User = S("FTP_username", QStringLiteral("anonymous"));
  n.FTPConnection.Password = S("FTP_password", kAnonymousPassword);
  // Port 21, the standard FTP control port, is used when the file gives none.
  n.FTPConnection.Port = I("FTP_port", 21);
  n.EraseTargetDir = B("EraseTargetDir");
  n.SpanDisks = B("SpanDisks");
  n.KeepArchiveFlags = B("KeepArchiveFlags");
  n.AskForFirstDisk = B("AskForFirstDisk");
  n.TapeFileMarks = B("TapeFileMarks");
  n.EjectTape = B("EjectTape");
  n.RedirectRestore = B("RedirectRestore");
  n.RestoreTo = S("RestoreTo");
  n.FlatRestore = B("FlatRestore");
  n.RestoreMode = TRestoreMode(std::clamp(I("RestoreMode", 0), 0, 2));
  n.RestoreAttributes = B("RestoreAttributes");

  // Only the settings listed here change. Other members of this engine, such as MediumFactory and
  // OnNextDisk, keep their values.
  LogFileMode = n.LogFileMode;
  LogFileName = n.LogFileName;
  EncryptData = n.EncryptData;
  EncryptKey = n.EncryptKey;
  CompressData = n.CompressData;
  Comment = n.Comment;
  RunInBackground = n.RunInBackground;
  Messages = n.Messages;
  IncludeNames = n.IncludeNames;
  ExcludeNames = n.ExcludeNames;
  RecurseSubDir = n.RecurseSubDir;
  BackupHiddenSysFiles = n.BackupHiddenSysFiles;
  BackupOpenFiles = n.BackupOpenFiles;
  BackupMode = n.BackupMode;
  SpecialBackupDate = n.SpecialBackupDate;
  VerifyDuringBackup = n.VerifyDuringBackup;
  HandleOpenError = n.HandleOpenError;
  HandleFileReadError = n.HandleFileReadError;
  BackupDestination = n.BackupDestination;
  ArchiveBaseName = n.ArchiveBaseName;
  BackupToTape = n.BackupToTape;
  BackupToFTP = n.BackupToFTP;
  // The whole connection is copied, including the password read above.
  FTPConnection = n.FTPConnection;
  EraseTargetDir = n.EraseTargetDir;
  SpanDisks = n.SpanDisks;
  KeepArchiveFlags = n.KeepArchiveFlags;
  AskForFirstDisk = n.AskForFirstDisk;
  TapeFileMarks = n.TapeFileMarks;
  EjectTape = n.EjectTape;
  RedirectRestore = n.RedirectRestore;
  RestoreTo = n.RestoreTo;
  FlatRestore = n.FlatRestore;
  RestoreMode = n.RestoreMode;
  RestoreAttributes = n.RestoreAttributes;
}

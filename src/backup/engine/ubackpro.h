// The backup engine: selects files by include and exclude entries and backup
// mode, writes them into an archive, and reads archives back (restore,
// verify, catalogue, comment, deleting files). Every operation returns a
// result code (0 success, 1..15 by the kind of error, 98 failed
// verification, 99 any other error) and keeps a run log when asked.
//
// Runs are synchronous on the caller's thread; with RunInBackground the
// message loop runs once per folder, block and file, and a caller can stop a
// run through the Cancel flag of a statistic event or through Abort().
#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>

#include "backup/archive_format.h"
#include "backup/archive_stream.h"
#include "backup/engine/table_read_lock.h"

class TLogFile;
class TBlowFish;
class TFileSyncs;
class TStagedVolumes;

enum TLogFileMode { LFM_NoLog = 0, LFM_CreateNew = 1, LFM_Append = 2 };
enum TCompressData { CDM_NoCompression = 0, CDM_QuickCompression = 1, CDM_MaxCompression = 2 };
enum TBackupMode { BM_Full = 0, BM_Incremental = 1, BM_Differential = 2, BM_Special = 3 };
enum TRestoreMode { RM_All = 0, RM_Newer = 1, RM_NewerAndNew = 2 };
enum TWarningType { WT_FileNotFound = 0 };

struct TFTPConnection {
  QString Host;
  int Port = 21;
  QString User = QStringLiteral("anonymous");
  QString Password;
  // The user's leave to log in readable when this server offers no TLS.
  bool AllowPlainLogin = false;
};

struct TExtBackupStatistic {
  int Percent = 0;
  qint64 TotalBytes = 0;
  qint64 BytesRead = 0;
  qint64 BytesWritten = 0;
  qint64 BytesVerified = 0;
  int FilesDone = 0;
  QString CurrentFile;
  qint64 CurrentFileSize = 0;
};

struct TBackupStatistic {
  int Percent = 0;
  int32_t TotalBytes = 0;
  int32_t BytesRead = 0;
  int32_t BytesWritten = 0;
  int32_t BytesVerified = 0;
  int FilesDone = 0;
  QString CurrentFile;
  int32_t CurrentFileSize = 0;
};
// The 32-bit copy: counters of 2,147,483,647 or more read 0.
TBackupStatistic ToShortStatistic(const TExtBackupStatistic& s);

using TStatisticEvent = std::function<void(const TBackupStatistic&, bool& cancel)>;
using TExtStatisticEvent = std::function<void(const TExtBackupStatistic&, bool& cancel)>;
using TBlockStatEvent = std::function<void(const QString& name, qint64 done, qint64 total)>;
using TNextDiskEvent = std::function<void(int diskNo, int& reaction)>;
using TAskFileReaction = std::function<void(const QString& fileName, TReaction& reaction)>;
using TScanEvent = std::function<void(const QString& dirName, TReaction& reaction)>;
using TWarningEvent = std::function<void(TWarningType type, const QString& atFile, TReaction& reaction)>;
// Makes the tape or FTP medium of a run; without one those media give
// their errors (10, 15).
using TMediumFactory = std::function<std::unique_ptr<TArchiveMedium>(TArchiveMode mode, const QString& name)>;

// CompareFiles results.
enum { CF_Equal = 0, CF_FirstMissing = 1, CF_SecondMissing = 2, CF_Differ = 3, CF_ReadMismatch = 4 };
int CompareFiles(const QString& first, const QString& second);

// The engine's own wording of a result code in its run log.
QString UBackErrorText(int code);

class TUBackPro {
 public:
  TUBackPro();
  ~TUBackPro();
  TUBackPro(const TUBackPro&) = delete;
  TUBackPro& operator=(const TUBackPro&) = delete;

  // ---- properties
  bool DebugAttrib = false;
  TLogFileMode LogFileMode = LFM_NoLog;
  QString LogFileName;
  bool EncryptData = false;
  QString EncryptKey;
  TCompressData CompressData = CDM_NoCompression;
  int ExtendedErrorCode() const { return 0; }
  QString Comment;
  bool RunInBackground = false;
  QStringList Messages;
  QStringList IncludeNames;
  QStringList ExcludeNames;
  bool RecurseSubDir = false;
  bool BackupHiddenSysFiles = false;
  bool BackupOpenFiles = false;
  TBackupMode BackupMode = BM_Full;
  QDateTime SpecialBackupDate;
  bool VerifyDuringBackup = false;
  TReaction HandleOpenError = AW_RETRY;
  TReaction HandleFileReadError = AW_RETRY;
  QString BackupDestination;
  QString ArchiveBaseName;
  bool BackupToTape = false;
  bool BackupToFTP = false;
  bool EraseTargetDir = false;
  bool SpanDisks = false;
  bool AskForNextDisk = true;
  qint64 MaxSplitSize = 0;
  bool KeepArchiveFlags = false;
  bool AskForFirstDisk = false;
  bool NoFileCRCs = false;
  bool TapeFileMarks = false;
  bool EjectTape = false;
  TFTPConnection FTPConnection;
  bool UseExtStatistic = false;
  bool RedirectRestore = false;
  QString RestoreTo;
  bool FlatRestore = false;
  TRestoreMode RestoreMode = RM_All;
  bool RestoreAttributes = false;
  // Threads that compress and encrypt a backup, and decode the archive a
  // restore or verification reads: 0 one per core.
  int Threads = 0;
  // How long a table file that another workstation is changing is waited
  // for before it is left out (never copied half-changed).
  int TableWaitMs = kTableReadWaitMs;

  // ---- events
  TWarningEvent OnWarning;
  TStatisticEvent OnStatistic;
  TExtStatisticEvent OnExtStatistic;
  TBlockStatEvent OnNextBlock;
  TNextDiskEvent OnNextDisk;
  TExtStatisticEvent OnResetAttributes;
  TAskFileReaction OnCantOpenFile;
  TAskFileReaction OnCantReadFromFile;
  TScanEvent OnStartFileScan;
  TScanEvent OnScanNextDir;
  TAskFileReaction OnScanNextFile;
  TScanEvent OnEndFileScan;
  TMediumFactory MediumFactory;
  // Disk volumes for tests that simulate media; null is the file system.
  TVolumeFiles* VolumeFiles = nullptr;

  // ---- operations
  int Backup();
  int Restore();
  int Verify();
  int Catalog();
  int RetrieveComment(QString& comment);
  int DeleteFiles();
  void SaveSet(const QString& fileName);
  // Throws std::runtime_error "Magic number is not correct" (changing
  // nothing) for a file that is no set file.
  void LoadSet(const QString& fileName);
  void WriteLog(const QString& line);
  void ClearIncludes() { IncludeNames.clear(); }
  void AddToIncludes(const QString& entry) { IncludeNames << entry; }
  void ClearExcludes() { ExcludeNames.clear(); }
  void AddToExcludes(const QString& entry) { ExcludeNames << entry; }

  // Stops the run in progress at its next block or file (result 12). Safe
  // to call from another thread or from an event.
  void Abort() { abort_ = true; }

  // ---- state after a run
  QList<TCatalogEntry> FileList;
  const TExtBackupStatistic& Statistic() const { return stat_; }
  int Errors() const { return errors_; }
  int Warnings() const { return warnings_; }
  // Why the first file of the last restore or verification that could not
  // be read failed (a damaged block, a missing volume); empty when none.
  const QString& FirstFileError() const { return firstFileError_; }
  // The message of the error that ended the last operation (why an archive
  // could not be read, a parameter refused, ...); empty when none ended it.
  const QString& RunError() const { return runError_; }

 private:
  struct Run;
  struct ScanItem;
  friend struct Run;

  // Backup pieces.
  int ScanDirectory(const QString& path, bool recurse, std::vector<ScanItem>& items);
  void ScanFolder(const QByteArray& folderBytes, const QString& folderName, const QString& mask,
                  const QString& subMask, bool recurse, std::vector<ScanItem>& items, int& added);
  // Brings the catalogue up to date with the bytes written; false when it
  // could not be written (its volume did not come back).
  bool UpdateCatalogue(Run& run, TStagedVolumes& staged);
  // Names the files that changed between the scan and their copy.
  void LogChangedFiles(Run& run, bool catalogueCorrected);
  qint64 FirstVolumeRoom(qint64 entries);
  void ReadBack(Run& run, const QString& archiveName, TStagedVolumes* staged);

  // Shared.
  TStreamSettings StreamSettings();
  std::unique_ptr<TArchiveStream> OpenRead(const QString& archiveName);
  QString ArchiveName() const;
  void PrepareLog(int& insertAt);
  void CloseLog();
  void ProcessMessages();
  void CheckAbort(const QString& message);
  void FireStatistic(const QString& cancelMessage);
  void ClearStatistic();
  void CheckKeyText();
  // Location, password and spanning checks of the operations that read an
  // archive; `keyLength` adds the password's length and characters.
  void CheckArchiveLocation(bool keyLength);
  // Statistics after one catalogue entry of a restore or verify.
  void EntryDone(const TCatalogEntry& entry, const QString& cancelMessage);
  // Inside a catch: the result code of the error in flight; errors without
  // a code of their own are kept in `rethrow` for the caller. The error's
  // message becomes the run's error (RunError).
  int ResultOfCurrentError(std::exception_ptr& rethrow, bool backup);
  // The log line of a result other than 0, and for an archive that could not
  // be read, the cause.
  void LogResultError(int result);
  // Asks for the first volume until `files` (null: the engine's) has it.
  void FindFirstMedium(TVolumeFiles* files = nullptr);
  int ReadArchiveHead(std::unique_ptr<TArchiveStream>& stream, TArchiveHeader& header);
  QString RestoreTarget(const TCatalogEntry& entry, const QString& restoreTo) const;
  // Whether the bytes read for `entry` (`total` of them, checksum `crc`) are
  // its copy: false when they are the file as the catalogue describes it,
  // true when they are the copy of a file that changed after the scan;
  // throws EUB_CRCError when they are neither.
  bool CheckRestoredCopy(const TBlockReader& reader, const TCatalogEntry& entry, qint64 total, uint32_t crc) const;
  bool RestoreEntry(TArchiveStream& stream, TBlockReader& reader, const TCatalogEntry& entry,
                    const QString& target);

  std::unique_ptr<TLogFile> log_;
  TExtBackupStatistic stat_;
  int errors_ = 0;
  int warnings_ = 0;
  int unchanged_ = 0;
  std::atomic<bool> abort_{false};
  class DiskPrompter;
  std::unique_ptr<DiskPrompter> prompter_;
  TStreamCounters counters_;
  QSet<QByteArray> syncFolders_;
  QByteArray restoreRoot_;  // resolved target folder of a redirected restore
  // Restored files checked and waiting, in the order they were read, for
  // their data to reach the disk before they are put in place.
  // A line of the log with no file (fd -1) keeps its place among them, so
  // that the log names the files in archive order.
  struct PendingFile {
    int fd;
    uint64_t sync;  // ticket of its sync (0: synced when placed)
    qint64 size;
    QByteArray temp, target, folder;
    QString name, targetName;
    double date;
    uint32_t attributes;
    bool changed = false;  // restored as copied, unlike the catalogue's checksum
    QString line;          // fd -1: the line
  };
  std::deque<PendingFile> pending_;
  qint64 pendingBytes_ = 0;
  int restoreFileError_ = 0;
  QString firstFileError_;
  QString runError_;
  // An encrypted archive until a file decodes right: nothing is put in
  // place yet, since with a wrong password nothing is to be written.
  bool holdPlacement_ = false;
  // Drops the waiting files (their temporary files go), keeping the log
  // lines among them.
  void DiscardPending();
  std::unique_ptr<TFileSyncs> syncs_;  // during a restore
  // Puts the waiting files in place whose data is on the disk: every one
  // when `all`, else those synced already and, while more than a batch
  // waits, the oldest ones as their syncs end.
  void PlacePending(bool all);
  void FlushPending() { PlacePending(true); }
  // A restore's line about one entry, after the lines of the files before it.
  void LogInOrder(const QString& line);
};

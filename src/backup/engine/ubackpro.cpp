#include "backup/engine/ubackpro.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <optional>

#include "backup/backup_errors.h"
#include "backup/backup_support.h"
#include "backup/blowfish.h"
#include "backup/engine/file_attributes.h"
#include "backup/engine/file_syncs.h"
#include "backup/engine/file_names.h"
#include "backup/engine/staged_volumes.h"
#include "backup/engine/table_read_lock.h"
#include "backup/log_file.h"
#include "platform/db/db_error.h"
#include "platform/format/format.h"
#include "platform/win/paths.h"

// ---------------------------------------------------------------------------
// Small shared pieces.

TBackupStatistic ToShortStatistic(const TExtBackupStatistic& s) {
  const auto cut = [](qint64 v) { return v >= 2147483647 ? 0 : int32_t(v); };
  TBackupStatistic out;
  out.Percent = s.Percent;
  out.TotalBytes = cut(s.TotalBytes);
  out.BytesRead = cut(s.BytesRead);
  out.BytesWritten = cut(s.BytesWritten);
  out.BytesVerified = cut(s.BytesVerified);
  out.FilesDone = s.FilesDone;
  out.CurrentFile = s.CurrentFile;
  out.CurrentFileSize = cut(s.CurrentFileSize);
  return out;
}

QString UBackErrorText(int code) {
  switch (code) {
    case 1: return QStringLiteral("Error due to illegal values of parameters");
    case 2: return QStringLiteral("Error due to a full disk");
    case 3: return QStringLiteral("Internal error compressing the data");
    case 4: return QStringLiteral("Error due to a file which was held open by another process");
    case 5: return QStringLiteral("Error during read of a file");
    case 6: return QStringLiteral("Error during writing data to the backup archive");
    case 7: return QStringLiteral("Error creating the backup archive");
    case 8:
      return QStringLiteral(
          "Error because backup archive contained no valid header and is probably no or a damaged archive");
    case 9: return QStringLiteral("Error during read of a backup archive");
    case 10: return QStringLiteral("Error using the tape device");
    case 11: return QStringLiteral("Error during creation of a temporary file");
    case 12: return QStringLiteral("Abortion by the calling application / user");
    case 13: return QStringLiteral("Failed to detect first medium");
    case 14: return QStringLiteral("Password provided incorrect or too short");
    case 15: return QStringLiteral("Error during FTP communication occured");
    case 98: return QStringLiteral("Error during verification of files");
    case 99: return QStringLiteral("Other error with no specific reason");
    default: return QStringLiteral("Other error (Error code %1)").arg(code);
  }
}

int CompareFiles(const QString& first, const QString& second) {
  QFile a(first), b(second);
  if (!a.open(QIODevice::ReadOnly)) return CF_FirstMissing;
  if (!b.open(QIODevice::ReadOnly)) return CF_SecondMissing;
  if (a.size() != b.size()) return CF_Differ;
  QByteArray ba(32768, Qt::Uninitialized), bb(32768, Qt::Uninitialized);
  for (;;) {
    const qint64 na = a.read(ba.data(), ba.size());
    const qint64 nb = b.read(bb.data(), bb.size());
    if (na != nb) return CF_ReadMismatch;
    if (na <= 0) return CF_Equal;
    if (std::memcmp(ba.constData(), bb.constData(), size_t(na)) != 0) return CF_Differ;
  }
}

QString Moment() { return FormatDateTime(QStringLiteral("c"), QDateTime::currentDateTime()); }

int TUBackPro::ResultOfCurrentError(std::exception_ptr& rethrow, bool backup) {
  try {
    throw;
  } catch (const EUB_Exception& e) {
    runError_ = e.Message();
    // A backup has no code of its own for a restore's errors: they count as
    // other errors and go on to the caller.
    if (dynamic_cast<const EUB_CRCError*>(&e) || (backup && e.Code() == 11)) {
      rethrow = std::current_exception();
      return 99;
    }
    return e.Code();
  } catch (const std::exception& e) {
    runError_ = QString::fromStdString(e.what());
    rethrow = std::current_exception();
    return 99;
  } catch (...) {
    rethrow = std::current_exception();
    return 99;
  }
}

void TUBackPro::LogResultError(int result) {
  WriteLog(UBackErrorText(result));
  // An archive that could not be read says why: where it ends, what in it
  // does not fit.
  if (result == 9 && !runError_.isEmpty()) WriteLog(runError_);
}

// ---------------------------------------------------------------------------

class TUBackPro::DiskPrompter : public TDiskPrompter {
 public:
  explicit DiskPrompter(TUBackPro& e) : e_(e) {}
  int NextDisk(int diskNo) override {
    int reaction = 1;
    e_.OnNextDisk(diskNo, reaction);
    return reaction;
  }

 private:
  TUBackPro& e_;
};

TUBackPro::TUBackPro() : prompter_(std::make_unique<DiskPrompter>(*this)) {
  Messages << DefaultDiskPrompt();
  SpecialBackupDate = QDateTime::currentDateTime();
}

TUBackPro::~TUBackPro() = default;

void TUBackPro::WriteLog(const QString& line) {
  if (LogFileMode != LFM_NoLog && log_ && log_->state() != TLogFile::Closed) log_->WriteLine(line);
}

void TUBackPro::PrepareLog(int& insertAt) {
  insertAt = 1;
  log_.reset();
  if (LogFileMode == LFM_NoLog) return;
  log_ = std::make_unique<TLogFile>(PathMap::toLocal(LogFileName));
  if (LogFileMode == LFM_CreateNew) {
    log_->Rewrite();
  } else {
    insertAt = CountLines(log_->FileName()) + 1;
    log_->Append();
  }
}

void TUBackPro::CloseLog() {
  if (!log_) return;
  try {
    log_->Close();
  } catch (...) {
  }
  log_.reset();
}

void TUBackPro::ProcessMessages() {
  if (RunInBackground && QCoreApplication::instance()) QCoreApplication::processEvents();
}

void TUBackPro::CheckAbort(const QString& message) {
  if (abort_) throw EUB_UserAbortion(message);
}

void TUBackPro::ClearStatistic() {
  stat_ = TExtBackupStatistic();
  counters_ = TStreamCounters();
}

void TUBackPro::FireStatistic(const QString& cancelMessage) {
  bool cancel = false;
  if (UseExtStatistic) {
    if (OnExtStatistic) OnExtStatistic(stat_, cancel);
  } else if (OnStatistic) {
    OnStatistic(ToShortStatistic(stat_), cancel);
  }
  if (cancel) abort_ = true;
  CheckAbort(cancelMessage);
}

void TUBackPro::CheckKeyText() {
  if (EncryptData && !FitsArchiveText(EncryptKey))
    throw EUB_WrongPassword(QStringLiteral(
        "The password holds characters that the archive cannot store; use letters, digits and "
        "the usual punctuation"));
}

TStreamSettings TUBackPro::StreamSettings() {
  TStreamSettings s;
  s.SpanDisks = SpanDisks;
  s.EraseTargetDir = EraseTargetDir;
  s.AskForNextDisk = AskForNextDisk;
  s.HandleFileReadError = HandleFileReadError;
  s.Messages = Messages;
  s.BackupDestination = BackupDestination;
  s.OnNextDisk = OnNextDisk ? prompter_.get() : nullptr;
  s.Volumes = VolumeFiles;
  s.Counters = &counters_;
  return s;
}

QString TUBackPro::ArchiveName() const {
  QString base = ArchiveBaseName;
  base.replace(QLatin1Char('\\'), QLatin1Char('/'));
  QString folder = PathMap::toLocal(BackupDestination);
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder + base;
}

void TUBackPro::FindFirstMedium(TVolumeFiles* files) {
  if (!SpanDisks || BackupToTape || BackupToFTP) return;
  const QString first = VolumeFileName(ArchiveName(), 1);
  TVolumeFiles fs;
  if (!files) files = VolumeFiles ? VolumeFiles : &fs;
  while (!files->Exists(first)) {
    // Without anyone to put the medium in, asking again would never end.
    if (!AskForNextDisk || AskForDisk(StreamSettings(), 1) != 1)
      throw EUB_WrongMedium(QStringLiteral("Couldn\u00B4t detect first medium"));
  }
}

std::unique_ptr<TArchiveStream> TUBackPro::OpenRead(const QString& archiveName) {
  FindFirstMedium();
  std::unique_ptr<TArchiveMedium> medium;
  if (BackupToTape || BackupToFTP) {
    if (!MediumFactory) {
      if (BackupToTape) throw EUB_TapeError(QStringLiteral("No SCSI tape drive found"));
      throw EUB_FTPError(QStringLiteral("Cannot create a FTP connection"));
    }
    medium = MediumFactory(amRead, archiveName);
  }
  return std::make_unique<TArchiveStream>(StreamSettings(), archiveName, amRead, 0, std::move(medium));
}

// ---------------------------------------------------------------------------
// File selection.

struct TUBackPro::ScanItem {
  QByteArray path;  // bytes for the system calls
  TCatalogEntry entry;
};

namespace {

// Windows directory-search matching: "?" one character, "*" any run, "*.*"
// every file, without regard to case.
bool SearchMatch(const QString& mask, const QString& name) {
  if (mask == QLatin1String("*.*") || mask == QLatin1String("*")) return true;
  const QString m = mask.toLower(), n = name.toLower();
  // Iterative glob with one back-tracking point.
  int i = 0, j = 0, star = -1, mark = 0;
  while (j < n.size()) {
    if (i < m.size() && (m[i] == QLatin1Char('?') || m[i] == n[j])) {
      ++i;
      ++j;
    } else if (i < m.size() && m[i] == QLatin1Char('*')) {
      star = i++;
      mark = j;
    } else if (star >= 0) {
      i = star + 1;
      j = ++mark;
    } else {
      return false;
    }
  }
  while (i < m.size() && (m[i] == QLatin1Char('*') || (m[i] == QLatin1Char('.') && i == m.size() - 1))) ++i;
  // "name.*" also finds "name" without extension, as a directory search does.
  if (i < m.size() && m.mid(i) == QLatin1String(".*")) return true;
  return i == m.size();
}

}  // namespace

void TUBackPro::ScanFolder(const QByteArray& folderBytes, const QString& folderName, const QString& mask,
                           const QString& subMask, bool recurse, std::vector<ScanItem>& items, int& added) {
  ProcessMessages();
  CheckAbort(QStringLiteral("Terminated by user during file scan"));
  {
    TReaction r = AW_IGNORE;
    if (OnScanNextDir) OnScanNextDir(folderName, r);
    if (r == AW_ABORT) throw EUB_UserAbortion(QStringLiteral("Terminated by user during file scan"));
  }
  DIR* dir = ::opendir(folderBytes.constData());
  if (!dir) return;
  std::vector<QByteArray> names;
  while (dirent* de = ::readdir(dir)) names.emplace_back(de->d_name);
  ::closedir(dir);
  std::vector<std::pair<QByteArray, QString>> subFolders;
  for (const QByteArray& raw : names) {
    if (raw == "." || raw == "..") continue;
    const QByteArray path = folderBytes + raw;
    const QString name = NameFromDiskBytes(raw);
    const TDiskFileInfo info = DiskFileInfo(path);
    if (info.isDir) {
      struct stat st;
      if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode)) subFolders.emplace_back(raw, name);
      continue;
    }
    if (!info.isFile || !SearchMatch(mask, name)) continue;
    if (OnScanNextFile) {
      TReaction r = AW_IGNORE;
      OnScanNextFile(name, r);
      if (r == AW_ABORT) throw EUB_UserAbortion(QStringLiteral("Terminated by user during file scan"));
      ProcessMessages();
    }
    // The folder's lock registry describes the sessions of this moment: a
    // copy of it is worth nothing later and would differ at once.
    if (IsDataFolderLockFile(raw)) continue;
    // The rollback journal of a table being written belongs to the writer:
    // restored beside the table it would undo changes the copy never held.
    if (IsJournalOfTable(path)) continue;
    bool taken = false;
    switch (BackupMode) {
      case BM_Full: taken = true; break;
      case BM_Incremental:
      case BM_Differential: taken = (info.attributes & faArchive) != 0; break;
      case BM_Special: taken = DaysOfMtime(info.mtimeNs) >= DateTimeToDays(SpecialBackupDate); break;
    }
    if (!taken) {
      ++unchanged_;
      continue;
    }
    if ((info.attributes & (faHidden | faSysFile)) && !BackupHiddenSysFiles) continue;
    ScanItem item;
    item.path = path;
    item.entry.Name = BackslashForm(folderName) + name;
    item.entry.Size = int32_t(std::min<qint64>(info.size, 0x7FFFFFFF));
    item.entry.Attributes = info.attributes;
    item.entry.Date = DaysOfMtime(info.mtimeNs);
    items.push_back(std::move(item));
    ++added;
  }
  if (!recurse) return;
  for (const auto& [raw, name] : subFolders)
    ScanFolder(folderBytes + raw + '/', folderName + name + QLatin1Char('/'), subMask, subMask, recurse,
               items, added);
}

int TUBackPro::ScanDirectory(const QString& pathIn, bool recurse, std::vector<ScanItem>& items) {
  QString path = pathIn.trimmed();
  if (path.size() >= 2 && ((path[1] == QLatin1Char(':') && path[0].isLetter()) ||
                           path.startsWith(QLatin1String("\\\\"))))
    path = PathMap::toLocal(path);
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  const int cut = path.lastIndexOf(QLatin1Char('/'));
  QString folder = path.left(cut + 1);
  if (folder.isEmpty()) folder = QDir::currentPath() + QLatin1Char('/');
  const QString mask = path.mid(cut + 1);
  QString subMask = mask;
  if (!subMask.contains(QLatin1Char('.'))) subMask += QLatin1String(".*");
  const QByteArray folderBytes = LocalPathBytes(folder.chopped(1)) + '/';
  struct stat st;
  if (::stat(folderBytes.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
  int added = 0;
  ScanFolder(folderBytes, folder, mask.isEmpty() ? QStringLiteral("*.*") : mask, subMask, recurse, items,
             added);
  return added;
}

// ---------------------------------------------------------------------------
// Reading a file for the backup.

namespace {

// Reads the whole block or up to the end; -1 on an error.
qint64 ReadBlock(int fd, TTableReadLock* table, char* data, qint64 max) {
  if (table) return table->Read(data, max);
  qint64 done = 0;
  while (done < max) {
    const ssize_t n = ::read(fd, data + done, size_t(max - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

// The most archive bytes a file of `size` bytes can take: its blocks stored
// as they are (a compressed block is kept only when it is smaller), each
// with its header and encryption fill, and its end block.
qint64 ArchiveBytesAtMost(qint64 size) {
  const qint64 blocks = (size + kMaxBlockSource - 1) / kMaxBlockSource;
  return size + blocks * (kBlockHeaderSize + 7) + kBlockHeaderSize;
}

}  // namespace

// Room for the first volume: the size limit, or what the destination's medium
// has free, less the header, a catalogue of `entries` and the last unit's
// fill; -1 when unknown.
qint64 TUBackPro::FirstVolumeRoom(qint64 entries) {
  qint64 room = MaxSplitSize;
  if (room <= 0) {
    TVolumeFiles fs;
    room = (VolumeFiles ? VolumeFiles : &fs)->FreeSpace(QFileInfo(ArchiveName()).path());
    if (room < 0) return -1;
  }
  return room - kArchiveHeaderSize - 4 - entries * kCatalogEntrySize - kArchiveUnit;
}

// What the copy phase learnt about one file: the bytes really written.
struct TUBackPro::Run {
  struct Written {
    int32_t size = 0;   // as the catalogue holds it
    qint64 bytes = 0;
    uint32_t crc = kFileCRCStart;  // of the bytes written, NoFileCRCs or not
    bool leftOut = false;          // not in the archive (open or read error)
    bool stale = false;            // the catalogue still describes it as scanned
    bool changed = false;          // changed between the scan and the end of its copy
  };
  std::vector<Written> written;
  bool verifyFailed = false;
};

int TUBackPro::Backup() {
  int result = 0;
  std::exception_ptr rethrow;
  errors_ = warnings_ = unchanged_ = 0;
  abort_ = false;
  runError_.clear();
  int insertAt = 1;
  QDateTime startMoment;
  QElapsedTimer tick;
  std::unique_ptr<TStagedVolumes> staged;
  std::unique_ptr<TArchiveStream> stream;
  Run run;
  const auto reaction = [](const TAskFileReaction& event, TReaction preset, const QString& name) {
    TReaction r = preset;
    if (event) event(name, r);
    return r;
  };
  try {
    PrepareLog(insertAt);
    if (EncryptData && EncryptKey.isEmpty()) throw EUB_ParameterError(QStringLiteral("No encryption key given"));
    bool anyInclude = false;
    for (const QString& e : IncludeNames) anyInclude = anyInclude || !e.trimmed().isEmpty();
    if (!anyInclude) throw EUB_ParameterError(QStringLiteral("No files to backup"));
    if (!BackupToTape && !BackupToFTP && SpanDisks && ArchiveBaseName.contains(QLatin1Char('.')))
      throw EUB_ParameterError(QStringLiteral("In multi disk spanning mode no extension must be given"));
    if (VerifyDuringBackup && BackupToTape)
      throw EUB_ParameterError(QStringLiteral("Can\u00B4t verify tape backups during tape writes"));
    if (!BackupToTape && (BackupDestination.isEmpty() || ArchiveBaseName.isEmpty()))
      throw EUB_ParameterError(QStringLiteral("Provide location of backup data"));
    if (EncryptData && EncryptKey.size() < 8) throw EUB_WrongPassword(QStringLiteral("Password too short"));
    // The cipher takes at most 65 characters: refused here, before any
    // medium is opened or an FTP server is logged in to.
    if (EncryptData && !TBlowFish::KeyLengthUsed(int(EncryptKey.size())))
      throw EUB_WrongPassword(QStringLiteral("Password too long (more than 65 characters)"));
    CheckKeyText();

    ClearStatistic();
    if (!SpanDisks) MaxSplitSize = 0;
    {
      TReaction r = AW_IGNORE;
      if (OnStartFileScan) OnStartFileScan(QString(), r);
      if (r == AW_ABORT) throw EUB_UserAbortion(QStringLiteral("Terminated by user during file scan"));
    }
    FileList.clear();
    std::vector<ScanItem> items;
    for (const QString& raw : IncludeNames) {
      QString entry = raw.trimmed();
      if (entry.isEmpty()) continue;
      bool recurse = RecurseSubDir;
      if (entry.right(2).compare(QLatin1String("/S"), Qt::CaseInsensitive) == 0) {
        entry.chop(2);
        entry = entry.trimmed();
        recurse = true;
      }
      const int n = ScanDirectory(entry, recurse, items);
      if (n == 0 && BackupMode == BM_Full && LogFileMode != LFM_NoLog) {
        ++warnings_;
        TReaction r = AW_IGNORE;
        if (OnWarning) OnWarning(WT_FileNotFound, entry, r);
        if (r == AW_ABORT) throw EUB_UserAbortion(QStringLiteral("Terminated by user during file scan"));
        WriteLog(QStringLiteral("WARNING :") + entry + QStringLiteral(" was not found"));
      }
    }
    for (const QString& raw : ExcludeNames) {
      QString entry = raw.trimmed();
      if (entry.isEmpty()) continue;
      // "/S" counts only at the end: inside a Linux path ("/srv/...") it is
      // a folder, not the recursion flag.
      bool recurse = RecurseSubDir;
      if (entry.right(2).compare(QLatin1String("/S"), Qt::CaseInsensitive) == 0) {
        entry = entry.chopped(2).trimmed();
        recurse = true;
      }
      const QString spec = CatalogFormOfPath(entry);
      items.erase(std::remove_if(items.begin(), items.end(),
                                 [&](const ScanItem& it) { return MatchFileSpec(spec, it.entry.Name, recurse); }),
                  items.end());
    }
    // The temporary volumes this run writes (left over from a run that was
    // stopped) would be read while being overwritten.
    {
      QString base = ArchiveName();
      if (SpanDisks) {
        const int dot = base.lastIndexOf(QLatin1Char('.'));
        if (dot > base.lastIndexOf(QLatin1Char('/'))) base.truncate(dot);
      }
      const QRegularExpression own(QLatin1Char('^') + QRegularExpression::escape(QFileInfo(base).absoluteFilePath()) +
                                   QStringLiteral("(\\.\\d{3,})?\\.part$"));
      items.erase(std::remove_if(items.begin(), items.end(),
                                 [&](const ScanItem& it) {
                                   return own.match(QFileInfo(QFile::decodeName(it.path)).absoluteFilePath()).hasMatch();
                                 }),
                  items.end());
    }
    // A name the archive's single-byte text cannot hold would come back as
    // another name (and two such names as one): such a file is left out.
    {
      std::vector<ScanItem> kept;
      kept.reserve(items.size());
      for (ScanItem& it : items) {
        if (!FitsArchiveText(it.entry.Name) || it.entry.Name.size() > 255) {
          ++errors_;
          WriteLog(QStringLiteral("ERROR #%1: File ").arg(errors_) + it.entry.Name +
                   (it.entry.Name.size() > 255
                        ? QStringLiteral(" not backed up: its full name is longer than 255 characters")
                        : QStringLiteral(" not backed up: its name holds characters that the archive cannot store")));
          continue;
        }
        kept.push_back(std::move(it));
      }
      items.swap(kept);
    }
    // Volumes that stay at hand let the catalogue be brought up to date with
    // the bytes really written once the archive is complete, so the scan
    // need not read every file for its checksum. On tape, on a server, and on
    // media that may be changed during the run the catalogue written first
    // must already hold every checksum.
    bool catalogueAtHand = !BackupToTape && !BackupToFTP;
    if (catalogueAtHand && SpanDisks && AskForNextDisk) {
      qint64 bound = 0;
      for (const ScanItem& it : items) bound += ArchiveBytesAtMost(it.entry.Size);
      catalogueAtHand = bound <= FirstVolumeRoom(qint64(items.size()));
    }
    for (ScanItem& it : items) {
      if (!catalogueAtHand && !NoFileCRCs) it.entry.CRC = FileCRC32(QFile::decodeName(it.path));
      FileList.append(it.entry);
      stat_.TotalBytes += it.entry.Size;
    }
    {
      TReaction r = AW_IGNORE;
      if (OnEndFileScan) OnEndFileScan(QString(), r);
      if (r == AW_ABORT) throw EUB_UserAbortion(QStringLiteral("Terminated by user by end of file scan"));
    }

    if (!FileList.isEmpty()) {
      if (SpanDisks && AskForFirstDisk && AskForDisk(StreamSettings(), 1) == 2)
        throw EUB_UserAbortion(QStringLiteral("Terminated by user during disk change"));
      const QString name = ArchiveName();
      std::unique_ptr<TArchiveMedium> medium;
      TStreamSettings settings = StreamSettings();
      if (BackupToTape || BackupToFTP) {
        if (!MediumFactory) {
          if (BackupToTape) throw EUB_TapeError(QStringLiteral("No SCSI tape drive found"));
          throw EUB_FTPError(QStringLiteral("Cannot create a FTP connection"));
        }
        medium = MediumFactory(amWrite, name);
      } else {
        QSet<QString> sources;
        for (const ScanItem& it : items) sources << QFileInfo(QFile::decodeName(it.path)).absoluteFilePath();
        QString base = name;
        if (SpanDisks) {
          const int dot = base.lastIndexOf(QLatin1Char('.'));
          if (dot > base.lastIndexOf(QLatin1Char('/'))) base.truncate(dot);
        }
        staged = std::make_unique<TStagedVolumes>(VolumeFiles, base, SpanDisks, sources);
        settings.Volumes = staged.get();
      }
      stream = std::make_unique<TArchiveStream>(settings, name, amWrite, MaxSplitSize, std::move(medium));
      TArchiveHeader header;
      header.Compressed = CompressData != CDM_NoCompression;
      header.Encrypted = EncryptData;
      header.Spanned = SpanDisks;
      header.Comment = Comment;
      WriteArchiveHeader(*stream, header);
      startMoment = QDateTime::currentDateTime();
      tick.start();
      if (VerifyDuringBackup) stat_.BytesVerified += kArchiveHeaderSize;
      WriteCatalog(*stream, FileList);

      TBlockOptions options;
      options.Compress = header.Compressed;
      options.Encrypt = EncryptData;
      options.Key = EncryptKey;
      options.Threads = Threads;
      TBlockWriter writer(*stream, options);
      QByteArray buf(kMaxBlockSource, Qt::Uninitialized);
      run.written.resize(size_t(items.size()));
      for (size_t i = 0; i < items.size(); ++i) {
        const ScanItem& it = items[i];
        const QString& fname = it.entry.Name;
        Run::Written& w = run.written[i];
        // Open, with retries as the reaction says.
        int fd = -1;
        int retries = 0;
        for (;;) {
          fd = ::open(it.path.constData(), O_RDONLY | O_CLOEXEC);
          if (fd >= 0) break;
          TReaction r = reaction(OnCantOpenFile, HandleOpenError, fname);
          // A retry without anyone to ask would never end: after a few
          // tries the file is left out.
          if (r == AW_RETRY && !OnCantOpenFile && ++retries > 3) r = AW_IGNORE;
          if (r == AW_RETRY) {
            ProcessMessages();
            CheckAbort(QStringLiteral("User aborted backup operation"));
            if (!OnCantOpenFile) QThread::msleep(200);
            continue;
          }
          ++errors_;
          if (r == AW_IGNORE) {
            WriteLog(QStringLiteral("ERROR #%1: File ").arg(errors_) + fname +
                     QStringLiteral(" not backed up due to open error"));
            break;
          }
          WriteLog(QStringLiteral("ERROR #%1: Backup aborted due to open error of ").arg(errors_) + fname);
          throw EUB_FileOpenError(QStringLiteral("Could not open file ") + fname);
        }
        if (fd < 0) {
          // The catalogue names it: it keeps its (empty) block sequence,
          // marked as holding no copy.
          writer.EndFile(TFileEnd::LeftOut);
          w.leftOut = true;
        } else {
          // A table is copied as last committed; one that stays locked by
          // another workstation's change is not copied at all.
          std::unique_ptr<TTableReadLock> table;
          QString lockFailure;
          try {
            table = TTableReadLock::Take(it.path, TableWaitMs);
          } catch (const EDatabaseError& e) {
            lockFailure = e.Message();
          }
          uint32_t reg = kFileCRCStart;
          qint64 done = 0;
          bool readFailed = !lockFailure.isEmpty();
          while (!readFailed) {
            const qint64 n = ReadBlock(fd, table.get(), buf.data(), kMaxBlockSource);
            if (n < 0) {
              readFailed = true;
              break;
            }
            if (n == 0) break;
            reg = UpdateFileCRC(reg, buf.constData(), n);
            writer.WriteBlock(buf.constData(), int(n));
            done += n;
            ProcessMessages();
            if (OnNextBlock) OnNextBlock(fname, done, it.entry.Size);
            CheckAbort(QStringLiteral("User aborted backup operation"));
            if (n < kMaxBlockSource) break;
          }
          table.reset();
          // A file that changed since the scan (its bytes, or its size or
          // time now) is kept as copied, with the checksum of that copy in
          // its end block: the catalogue, written before, may describe it
          // otherwise.
          const TDiskFileInfo now = DiskFileInfo(it.path);
          w.changed = !readFailed && (std::min<qint64>(done, 0x7FFFFFFF) != it.entry.Size || (it.entry.CRC != 0 && reg != it.entry.CRC) ||
                                      !now.isFile || std::min<qint64>(now.size, 0x7FFFFFFF) != it.entry.Size ||
                                      DaysOfMtime(now.mtimeNs) != it.entry.Date);
          ::close(fd);
          writer.EndFile(readFailed ? TFileEnd::LeftOut : w.changed ? TFileEnd::Changed : TFileEnd::Whole, reg);
          w.size = int32_t(std::min<qint64>(done, 0x7FFFFFFF));
          w.bytes = done;
          w.crc = reg;
          if (readFailed) {
            w.leftOut = true;
            const TReaction r = reaction(OnCantReadFromFile, HandleFileReadError, fname);
            if (r == AW_IGNORE) {
              // A file not backed up is an error of the run, whatever the
              // reason: the summary must not say there were none.
              ++errors_;
              WriteLog(QStringLiteral("ERROR #%1: File ").arg(errors_) + fname +
                       QStringLiteral(" not backed up due to read errors"));
              if (!lockFailure.isEmpty()) WriteLog(lockFailure);
            } else {
              ++errors_;
              WriteLog(QStringLiteral("ERROR #%1: Backup aborted due to read errors at file ").arg(errors_) + fname);
              if (!lockFailure.isEmpty()) WriteLog(lockFailure);
              throw EUB_FileReadError(QStringLiteral("Cannot read from file ") + fname);
            }
          }
        }
        if (BackupToTape) {
          writer.Flush();
          stream->AlignToUnit();
          stream->FinishTapeFile();
        }
        stat_.BytesRead += it.entry.Size;
        stat_.BytesWritten = counters_.BytesWritten;
        stat_.BytesVerified = VerifyDuringBackup ? stat_.BytesWritten : 0;
        stat_.Percent = stat_.TotalBytes > 0 ? int(std::lround(stat_.BytesRead * 100.0 / stat_.TotalBytes))
                                             : int(std::lround(stat_.FilesDone * 100.0 / items.size()));
        if (!VerifyDuringBackup && !w.leftOut && !w.changed)
          WriteLog(QStringLiteral("File ") + fname + QStringLiteral(" backed up successfully"));
        ++stat_.FilesDone;
        stat_.CurrentFile = fname;
        stat_.CurrentFileSize = it.entry.Size;
        ProcessMessages();
        FireStatistic(QStringLiteral("User aborted backup operation"));
      }
      writer.Flush();
      stream->Close();
      stream.reset();
      stat_.BytesWritten = counters_.BytesWritten;
      // Volumes went onto media that were changed: the last one takes its
      // name while its medium is still in the drive, before anything asks for
      // another medium.
      if (staged && staged->AnyReleased()) staged->Commit();
      const bool catalogueCorrected = staged && UpdateCatalogue(run, *staged);
      LogChangedFiles(run, catalogueCorrected);
      if (VerifyDuringBackup) ReadBack(run, name, staged.get());
      if (run.verifyFailed) throw EUB_VerificationFailed(QStringLiteral("The archive did not read back as written"));
      if (staged) staged->Commit();

      if (!KeepArchiveFlags && (BackupMode == BM_Full || BackupMode == BM_Incremental)) {
        std::unique_ptr<QFile> debug;
        if (DebugAttrib) {
          debug = std::make_unique<QFile>(QStringLiteral("UABIT.TXT"));
          debug->open(QIODevice::WriteOnly | QIODevice::Truncate);
        }
        const int count = int(items.size());
        for (int i = 0; i < count; ++i) {
          if (OnResetAttributes && i % 500 == 0) {
            stat_.Percent = int(std::lround((i + 1) * 100.0 / count));
            stat_.FilesDone = i;
            stat_.CurrentFile = items[size_t(i)].entry.Name;
            bool cancel = false;
            OnResetAttributes(stat_, cancel);
            if (cancel) throw EUB_UserAbortion(QStringLiteral("User cancelled during resetting files attributes"));
            ProcessMessages();
          }
          // Not in the archive, not restorable from it, or changed since it
          // was found: still to be saved.
          const Run::Written& w = run.written[size_t(i)];
          if (w.leftOut || w.stale || w.changed) continue;
          if (debug) debug->write(items[size_t(i)].entry.Name.toUtf8() + "\r\n");
          if (DiskFileInfo(items[size_t(i)].path).attributes & faArchive) ClearArchiveBit(items[size_t(i)].path);
        }
        stat_.FilesDone = count;
      }
    }
  } catch (...) {
    result = ResultOfCurrentError(rethrow, true);
  }
  if (result != 0) {
    try {
      if (stream) stream->Close();
    } catch (...) {
    }
    stream.reset();
    if (staged) staged->Discard();
  }
  staged.reset();

  if (log_) {
    try {
      log_->InsertAt(insertAt);
      const QString start = startMoment.isValid()
                                ? FormatDateTime(QStringLiteral("c"), startMoment)
                                : Moment();
      if (BackupToTape)
        WriteLog(QStringLiteral("Start backup to tape at ") + start);
      else
        WriteLog(QStringLiteral("Start backup to ") + AddBackslash(BackupDestination) + ArchiveBaseName +
                 QStringLiteral(" at ") + start);
      switch (BackupMode) {
        case BM_Full: WriteLog(QStringLiteral("Full backup performed")); break;
        case BM_Incremental: WriteLog(QStringLiteral("Incremental backup performed")); break;
        case BM_Differential: WriteLog(QStringLiteral("Differential backup performed")); break;
        case BM_Special:
          WriteLog(QStringLiteral("Special backup (files newer than ") +
                   FormatDateTime(QStringLiteral("c"), SpecialBackupDate) + QStringLiteral(")"));
          break;
      }
      if (VerifyDuringBackup) WriteLog(QStringLiteral("Verifying files during backup"));
      WriteLog(QStringLiteral("Backup ended at ") + Moment());
      // A run that ended early had at least that error.
      if (errors_ > 0)
        WriteLog(QStringLiteral("Errors during backup: %1").arg(errors_));
      else if (result == 0)
        WriteLog(QStringLiteral("No Errors during backup"));
      if (warnings_ > 0) WriteLog(QStringLiteral("Warnings during backup: %1").arg(warnings_));
      if (BackupMode == BM_Full)
        WriteLog(QStringLiteral("Backed up %1 files").arg(stat_.FilesDone));
      else
        WriteLog(QStringLiteral("Found %1 files for backup. %2 files were unchanged and remained unsaved")
                     .arg(stat_.FilesDone + unchanged_)
                     .arg(unchanged_));
      WriteLog(SizeText64(stat_.BytesRead) + QStringLiteral(" read"));
      WriteLog(SizeText64(stat_.BytesWritten) + QStringLiteral(" written"));
      if (CompressData != CDM_NoCompression && stat_.BytesRead > 0 && stat_.BytesWritten > 0) {
        if (stat_.BytesRead > stat_.BytesWritten)
          WriteLog(QStringLiteral("Compression : 1:") +
                   QString::asprintf("%4.1f", double(stat_.BytesRead) / double(stat_.BytesWritten)));
        else
          WriteLog(QStringLiteral("Compression : 1:1 (no compression)"));
      } else {
        WriteLog(QStringLiteral("No compression"));
      }
      const qint64 ms = tick.isValid() ? std::max<qint64>(1, tick.elapsed()) : 1;
      WriteLog(QStringLiteral("Backed up at ") +
               SizeText32(int32_t(std::min<double>(2147483647.0, std::round(stat_.BytesRead * 60000.0 / ms)))) +
               QStringLiteral(" per Minute"));
      // The code's text says "incorrect or too short"; a key the cipher
      // cannot take for its length is named as such.
      if (result != 0)
        WriteLog(QStringLiteral("Backup aborted due to ") +
                 (result == 14 && EncryptKey.size() > TBlowFish::kMaxKeyLength
                      ? QStringLiteral("Password too long (more than 65 characters)")
                      : UBackErrorText(result)));
    } catch (...) {
    }
    CloseLog();
  }
  if (rethrow) std::rethrow_exception(rethrow);
  return result;
}

void TUBackPro::LogChangedFiles(Run& run, bool catalogueCorrected) {
  for (size_t i = 0; i < run.written.size(); ++i) {
    if (!run.written[i].changed) continue;
    const QString& name = FileList[int(i)].Name;
    const QString rest = QStringLiteral(" changed while it was being backed up: the backup holds it as it was copied");
    const QString bit = QStringLiteral("; its archive bit stays set for the next backup");
    if (catalogueCorrected) {
      ++warnings_;
      WriteLog(QStringLiteral("WARNING :") + name + rest + bit);
    } else {
      ++errors_;
      WriteLog(QStringLiteral("ERROR #%1: File ").arg(errors_) + name + rest +
               QStringLiteral(", unlike its entry in the backup's file list (a restore writes the copy and logs the "
                              "CRC difference)") +
               bit);
    }
  }
}

bool TUBackPro::UpdateCatalogue(Run& run, TStagedVolumes& staged) {
  // The catalogue was written before any data, as the scan found the files;
  // now it takes the bytes really written. A file left out is also marked in
  // its entry (its end block says so already).
  QByteArray catalogue;
  catalogue.reserve(FileList.size() * kCatalogEntrySize);
  QList<TCatalogEntry> updated = FileList;
  QList<int> changed;  // copies that differ from what the catalogue says
  for (int i = 0; i < updated.size(); ++i) {
    const Run::Written& w = run.written[size_t(i)];
    TCatalogEntry& e = updated[i];
    // What a restore checks: the size, and the checksum, which the catalogue
    // lacks when the scan expected to record it now.
    if (!w.leftOut && (e.Size != w.size || (e.CRC != 0 && e.CRC != w.crc) || (!NoFileCRCs && e.CRC == 0)))
      changed << i;
    e.Size = w.size;
    e.CRC = NoFileCRCs ? 0 : w.crc;
    QByteArray bytes = EncodeCatalogEntry(e);
    bytes[276] = w.leftOut ? 1 : 0;
    catalogue += bytes;
  }
  // The first medium is asked for only when a file changed between the scan
  // and its copy: a restore would refuse that copy against the old values.
  const auto ask = [this](int volume) { return AskForNextDisk ? AskForDisk(StreamSettings(), volume) : 2; };
  if (staged.Patch(kArchiveHeaderSize + 4, catalogue, changed.isEmpty() ? std::function<int(int)>() : ask)) {
    FileList = updated;
    return true;
  }
  for (const int i : changed) {
    // Its end block vouches for its copy (LogChangedFiles names it).
    if (run.written[size_t(i)].changed) continue;
    // Without its checksum a copy still restores (unchecked); with another
    // file's values it would be refused.
    if (FileList[i].CRC == 0 && FileList[i].Size == run.written[size_t(i)].size) continue;
    run.written[size_t(i)].stale = true;
    ++errors_;
    WriteLog(QStringLiteral("ERROR #%1: File ").arg(errors_) + FileList[i].Name +
             QStringLiteral(" changed while it was being backed up and the first disk did not come back to record "
                            "it: a restore will refuse its copy"));
  }
  return false;
}

void TUBackPro::ReadBack(Run& run, const QString& archiveName, TStagedVolumes* staged) {
  // Reads the archive just written where it lies (the volumes on their
  // media, asked for in turn as a restore asks for them; the file on the
  // server) and checks that every file comes back with the bytes that went
  // in, and every file left out as left out.
  TStreamSettings settings = StreamSettings();
  TStreamCounters scratch;
  settings.Counters = &scratch;
  std::unique_ptr<TArchiveMedium> medium;
  if (BackupToFTP) {
    medium = MediumFactory(amRead, archiveName);
  } else {
    settings.Volumes = staged;
    FindFirstMedium(staged);
  }
  TArchiveStream in(settings, archiveName, amRead, 0, std::move(medium));
  const TArchiveHeader header = ReadArchiveHeader(in);
  const QList<TCatalogEntry> entries = ReadCatalog(in);
  TBlockReader reader(in, header.Encrypted, EncryptKey, Threads);
  for (int i = 0; i < entries.size(); ++i) {
    const Run::Written& w = run.written[size_t(i)];
    uint32_t reg = kFileCRCStart;
    qint64 n = 0;
    bool ok = true;
    try {
      n = reader.ReadFile([&](const char* d, int c) { reg = UpdateFileCRC(reg, d, c); });
    } catch (const EUB_Exception&) {
      ok = false;
    }
    if (ok) ok = w.leftOut ? reader.LastFileLeftOut() : !reader.LastFileLeftOut() && n == w.bytes && reg == w.crc;
    if (!ok) {
      run.verifyFailed = true;
      ++errors_;
      WriteLog(QStringLiteral("ERROR #%1: File ").arg(errors_) + entries[i].Name +
               QStringLiteral(" did not read back from the archive as it was written"));
    } else if (!w.leftOut && !w.changed) {
      WriteLog(QStringLiteral("File ") + entries[i].Name + QStringLiteral(" backed up and verified successfully"));
    }
    ProcessMessages();
    CheckAbort(QStringLiteral("User aborted backup operation"));
  }
  in.Close();
}

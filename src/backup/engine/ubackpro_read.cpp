// The operations that read an archive: restore, verify, catalogue, comment,
// deleting files from an archive.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "backup/backup_errors.h"
#include "backup/backup_support.h"
#include "backup/engine/file_attributes.h"
#include "backup/engine/file_syncs.h"
#include "backup/engine/file_names.h"
#include "backup/engine/restored_files.h"
#include "backup/engine/staged_volumes.h"
#include "backup/engine/ubackpro.h"
#include "backup/log_file.h"
#include "platform/db/db_error.h"
#include "platform/db/table_tools.h"
#include "platform/format/format.h"
#include "platform/win/paths.h"

namespace {

QString Moment() { return FormatDateTime(QStringLiteral("c"), QDateTime::currentDateTime()); }

QByteArray RealFolder(const QByteArray& path) {
  char* real = ::realpath(path.constData(), nullptr);
  if (!real) return QByteArray();
  QByteArray out(real);
  ::free(real);
  return out;
}

// Whether `folder` (resolved, links followed) lies inside `root` (resolved).
bool InsideRoot(const QByteArray& folder, const QByteArray& root) {
  if (root.isEmpty()) return true;
  const QByteArray real = RealFolder(folder);
  if (real.isEmpty()) return false;
  if (root == "/") return true;
  return real == root || real.startsWith(root + '/');
}

// Creates a missing folder one part at a time, each part only once the
// part above it has proved to lie inside the root (links followed): no
// folder is ever made outside the restore folder through a link. Without a
// root (files go back to the folders they were saved from) every folder may
// be made.
bool MakeFolderInside(const QByteArray& folder, const QByteArray& root) {
  if (root.isEmpty()) return QDir().mkpath(QFile::decodeName(folder));
  QByteArray existing = folder;
  QList<QByteArray> missing;
  struct stat st;
  while (::stat(existing.constData(), &st) != 0) {
    const int cut = existing.lastIndexOf('/');
    if (cut <= 0) return false;
    missing.prepend(existing.mid(cut + 1));
    existing.truncate(cut);
  }
  if (!S_ISDIR(st.st_mode) || !InsideRoot(existing, root)) return false;
  for (const QByteArray& part : std::as_const(missing)) {
    existing += '/' + part;
    if (::mkdir(existing.constData(), 0777) != 0 && errno != EEXIST) return false;
    if (!InsideRoot(existing, root)) return false;
  }
  return true;
}

// Syncs of restored files under way at once: enough for the file system to
// commit several together while the restore decodes the next files.
constexpr int kSyncThreads = 4;

// What the log says of a file restored as its backup copied it after it had
// changed since the scan.
QString ChangedCopyNote() {
  return QStringLiteral(
      " as the backup copied it: the file changed while it was being backed up, and its CRC checksum differs "
      "from the one the backup's file list holds");
}

// The line that tells why no file of an encrypted archive decoded.
QString WrongPasswordLine() {
  return QStringLiteral("No file of the backup decoded with the password given: the password is wrong");
}

// With a wrong password no file of an encrypted archive decodes, though its
// block headers (which are not encrypted) stay sound; a damaged archive
// still gives the files its damage missed, or shows damaged headers.
bool WrongPassword(bool encrypted, int readRight, int undecoded, int otherDamage) {
  return encrypted && readRight == 0 && undecoded > 0 && otherDamage == 0;
}

// An error of a file's bytes that decoded wrong (a block that does not
// inflate, bytes unlike their checksum): all a wrong password shows as.
bool Undecodable(const EUB_Exception& e) {
  return dynamic_cast<const EUB_CRCError*>(&e) || dynamic_cast<const EUB_ZipError*>(&e);
}

// The log line for an entry whose file the backup could not copy.
QString LeftOutLine(const QString& name) {
  return name + QStringLiteral(" was left out by the backup (it could not be read then): nothing to restore or compare");
}

void SyncFolder(const QByteArray& folder) {
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

bool TUBackPro::CheckRestoredCopy(const TBlockReader& reader, const TCatalogEntry& entry, qint64 total,
                                  uint32_t crc) const {
  const QString damaged = QStringLiteral("CRC checksum is different from original file and data most likely damaged");
  // A file that changed between the scan and its copy carries the checksum
  // of the bytes copied in its end block: those bytes are its copy, though
  // the catalogue still describes the file as scanned.
  if (reader.LastFileEnd() == TFileEnd::Changed) {
    if (crc != reader.LastFileCopiedCRC()) throw EUB_CRCError(damaged);
    const bool asScanned = total == entry.Size && (entry.CRC == 0 || entry.CRC == crc);
    return !asScanned;
  }
  const bool checkCrc = !NoFileCRCs && entry.CRC != 0;
  // The catalogue's size is a signed 32-bit number: a file of 2 GB or more is
  // stored with the largest such number.
  const bool sizeOk = total == entry.Size || (entry.Size == INT32_MAX && total >= INT32_MAX);
  if (!sizeOk || (checkCrc && crc != entry.CRC)) throw EUB_CRCError(damaged);
  return false;
}

QString TUBackPro::RestoreTarget(const TCatalogEntry& entry, const QString& restoreTo) const {
  if (RedirectRestore) return RedirectedRestoreTarget(entry.Name, restoreTo, FlatRestore);
  const QString place = OriginalPlaceOfEntry(entry.Name);
  if (place.isEmpty())
    throw EUB_BackupReadError(QStringLiteral("File name leaves the restore folder: ") + entry.Name);
  return place;
}

// Writes one entry's data into a temporary file beside the target and puts
// it in place only when its length and checksum are right: a damaged block
// or a wrong password never costs the file already there. False when the
// entry holds no copy of its file (the backup left it out): nothing is
// written.
bool TUBackPro::RestoreEntry(TArchiveStream&, TBlockReader& reader, const TCatalogEntry& entry,
                             const QString& target) {
  const QByteArray targetBytes = RedirectRestore ? QFile::encodeName(target) : LocalPathBytes(target);
  const int cut = targetBytes.lastIndexOf('/');
  const QByteArray folder = targetBytes.left(cut);
  const QByteArray fileName = targetBytes.mid(cut + 1);
  const QByteArray& root = restoreRoot_;
  const auto writeError = [&](const QString& what) {
    return EUB_FileWriteError(QStringLiteral("File I/O error (#%1) during ").arg(errno) + what);
  };
  // Read and pass over the data when the target cannot be written, so that
  // the next entry still reads.
  const auto skipData = [&] {
    try {
      reader.ReadFile({});
    } catch (...) {
    }
  };
  if (!folder.isEmpty() && !MakeFolderInside(folder, root)) {
    skipData();
    if (!root.isEmpty()) throw EUB_FileWriteError(QStringLiteral("File name leaves the restore folder: ") + entry.Name);
    throw writeError(QStringLiteral("creation of temporary file"));
  }
  if (!InsideRoot(folder.isEmpty() ? QByteArray("/") : folder, root)) {
    skipData();
    throw EUB_FileWriteError(QStringLiteral("File name leaves the restore folder: ") + entry.Name);
  }
  QByteArray temp;
  const int fd = CreateRestoreTemp(folder, fileName, temp);
  if (fd < 0) {
    skipData();
    throw writeError(QStringLiteral("creation of temporary file"));
  }
  bool writeFailed = false;
  int writeErrno = 0;
  uint32_t reg = kFileCRCStart;
  qint64 total = 0;
  try {
    total = reader.ReadFile([&](const char* data, int count) {
      reg = UpdateFileCRC(reg, data, count);
      if (writeFailed) return;
      qint64 done = 0;
      while (done < count) {
        const ssize_t n = ::write(fd, data + done, size_t(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          writeFailed = true;
          writeErrno = errno;
          return;
        }
        done += n;
      }
    });
  } catch (...) {
    ::close(fd);
    ::unlink(temp.constData());
    throw;
  }
  const auto drop = [&] {
    ::close(fd);
    ::unlink(temp.constData());
  };
  if (reader.LastFileLeftOut()) {
    drop();
    return false;
  }
  if (writeFailed) {
    drop();
    errno = writeErrno;
    throw EUB_FileWriteError(QStringLiteral("Error writing data file couldn\u00B4\u00B4t write all bytes"));
  }
  bool changed = false;
  try {
    changed = CheckRestoredCopy(reader, entry, total, reg);
  } catch (...) {
    drop();
    throw;
  }
  GiveRestoredMode(fd, targetBytes);
  // Checked files are synced on threads of their own while the next files
  // are decoded (the kernel starts writing each one at once); each file is
  // on the disk before its rename makes it the target.
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  const uint64_t sync = syncs_ ? syncs_->Begin(fd) : 0;
  pending_.push_back({fd, sync, total, temp, targetBytes, folder.isEmpty() ? QByteArray("/") : folder, entry.Name,
                      target, entry.Date, entry.Attributes, changed, QString()});
  pendingBytes_ += total;
  PlacePending(false);
  return true;
}

namespace {
// At most this much waits for its sync: the open files (each holds a
// descriptor) and the unwritten data the kernel holds stay bounded.
constexpr size_t kPendingFiles = 64;
constexpr qint64 kPendingBytes = qint64(64) << 20;
}  // namespace

void TUBackPro::DiscardPending() {
  while (!pending_.empty()) {
    const PendingFile& p = pending_.front();
    if (p.fd < 0) {
      WriteLog(p.line);
    } else {
      if (p.sync) syncs_->Wait(p.sync);
      ::close(p.fd);
      ::unlink(p.temp.constData());
    }
    pendingBytes_ -= p.size;
    pending_.pop_front();
  }
}

void TUBackPro::LogInOrder(const QString& line) {
  if (pending_.empty()) {
    WriteLog(line);
    return;
  }
  PendingFile p{};
  p.fd = -1;
  p.line = line;
  pending_.push_back(std::move(p));
}

void TUBackPro::PlacePending(bool all) {
  while (!pending_.empty()) {
    const PendingFile& p = pending_.front();
    if (p.fd < 0) {
      WriteLog(p.line);
      pending_.pop_front();
      continue;
    }
    const bool full = pending_.size() > kPendingFiles || pendingBytes_ > kPendingBytes;
    if (!all && !full && (holdPlacement_ || (p.sync && !syncs_->Done(p.sync)))) break;
    const int syncError = p.sync ? syncs_->Wait(p.sync) : (::fdatasync(p.fd) == 0 ? 0 : errno);
    // The descriptor (and with it the lock that tells a later run the file
    // is in use) stays open until the file has its name.
    const bool synced = syncError == 0;
    if (synced) {
      SetFileDays(p.temp, p.date);
      if (RestoreAttributes) ApplyAttributes(p.temp, p.attributes);
    }
    const int error = synced ? PlaceRestoredFile(p.temp, p.target) : syncError;
    ::close(p.fd);
    if (error != 0) {
      ::unlink(p.temp.constData());
      if (!restoreFileError_) restoreFileError_ = 11;
      WriteLog(QStringLiteral("Error (File I/O error (#%1) during writing of the restored file) occured during restore of ")
                   .arg(error) +
               p.name);
    } else {
      // The folders' entries are written through once, at the end of the run.
      syncFolders_.insert(p.folder);
      if (p.changed)
        WriteLog(p.name + QStringLiteral(" restored to ") + p.targetName + ChangedCopyNote());
      else
        WriteLog(p.name + QStringLiteral(" successfully restored to ") + p.targetName);
    }
    pendingBytes_ -= p.size;
    pending_.pop_front();
  }
}

// ---------------------------------------------------------------------------

void TUBackPro::CheckArchiveLocation(bool keyLength) {
  if (!BackupToTape && (BackupDestination.isEmpty() || ArchiveBaseName.isEmpty()))
    throw EUB_ParameterError(QStringLiteral("Provide location of backup data"));
  if (EncryptData && EncryptKey.isEmpty())
    throw EUB_ParameterError(QStringLiteral("Provide password to decrypt data"));
  if (SpanDisks && ArchiveBaseName.contains(QLatin1Char('.')))
    throw EUB_ParameterError(QStringLiteral("In multi disk spanning mode no extension must be given"));
  if (!keyLength) return;
  if (EncryptData && EncryptKey.size() < 8)
    throw EUB_WrongPassword(QStringLiteral("Password provided too short (<8 chars)"));
  CheckKeyText();
}

void TUBackPro::EntryDone(const TCatalogEntry& e, const QString& cancelMessage) {
  stat_.BytesRead = counters_.BytesRead;
  stat_.BytesWritten += e.Size;
  ++stat_.FilesDone;
  stat_.Percent = stat_.TotalBytes > 0 ? int(std::lround(stat_.BytesWritten * 100.0 / stat_.TotalBytes)) : 100;
  stat_.CurrentFile = e.Name;
  stat_.CurrentFileSize = e.Size;
  ProcessMessages();
  FireStatistic(cancelMessage);
}

namespace {
// Which per-file error a run reports at its end.
int FileErrorCode(const EUB_Exception& e) {
  // A block that does not inflate is damage of the archive, like a block
  // header or a checksum that is wrong.
  if (Undecodable(e)) return 9;
  return e.Code();
}
}  // namespace

int TUBackPro::Restore() {
  int result = 0;
  std::exception_ptr rethrow;
  errors_ = warnings_ = 0;
  abort_ = false;
  runError_.clear();
  int insertAt = 1;
  std::unique_ptr<TArchiveStream> stream;
  TRestoreTableLocks tableLocks;
  restoreFileError_ = 0;
  firstFileError_.clear();
  syncs_ = std::make_unique<TFileSyncs>(kSyncThreads);
  try {
    PrepareLog(insertAt);
    if (BackupToTape)
      WriteLog(QStringLiteral("Start restore from tape at ") + Moment());
    else
      WriteLog(QStringLiteral("Start restore from ") + BackupDestination + QStringLiteral(" at ") + Moment());
    if (RedirectRestore)
      WriteLog(QStringLiteral("Restore to ") + RestoreTo + QStringLiteral(" instead of original locations"));
    else
      WriteLog(QStringLiteral("Restore to original locations"));
    WriteLog(QString());
    if (RedirectRestore && RestoreTo.isEmpty())
      throw EUB_ParameterError(QStringLiteral("Needs location to restore to"));
    CheckArchiveLocation(true);

    stream = OpenRead(ArchiveName());
    const TArchiveHeader header = ReadArchiveHeader(*stream);
    FileList = ReadCatalog(*stream);
    Comment = header.Comment;
    // Patterns are matched against names as stored; a file the backup left
    // out (marked in its stored entry) is never selected, only named.
    QStringList patterns;
    for (const QString& p : IncludeNames)
      if (!p.trimmed().isEmpty()) patterns << BackslashForm(p.trimmed());
    QList<bool> leftOut, leftOutAsked;
    for (TCatalogEntry& e : FileList) {
      leftOut << (e.SelectFlag == 1);
      bool selected = false;
      for (const QString& p : patterns)
        if (MatchFileSpec(p, e.Name, RecurseSubDir)) selected = true;
      leftOutAsked << (selected && leftOut.last());
      if (leftOut.last()) selected = false;
      e.SelectFlag = selected ? 0 : 1;
    }
    ClearStatistic();
    for (const TCatalogEntry& e : FileList)
      if (e.SelectFlag == 0) stat_.TotalBytes += e.Size;
    const QString restoreTo = PathMap::toLocal(RestoreTo);
    // Every file of a redirected restore must end up inside this folder,
    // links followed.
    restoreRoot_.clear();
    if (RedirectRestore) {
      QDir().mkpath(restoreTo);
      restoreRoot_ = RealFolder(QFile::encodeName(restoreTo));
      if (restoreRoot_.isEmpty()) throw EUB_FileWriteError(QStringLiteral("The restore folder cannot be created: ") + RestoreTo);
    }
    // Where each selected entry goes and whether it is written, decided
    // before anything is written.
    struct Planned {
      bool write = false;
      QString target;
      QString error;  // the entry's target is refused
      int errorCode = 0;
    };
    std::vector<Planned> plan(size_t(FileList.size()));
    for (int i = 0; i < FileList.size(); ++i) {
      const TCatalogEntry& e = FileList[i];
      Planned& p = plan[size_t(i)];
      if (e.SelectFlag != 0) continue;
      try {
        p.target = RestoreTarget(e, restoreTo);
        p.write = true;
      } catch (const EUB_Exception& ex) {
        p.error = ex.Message();
        p.errorCode = FileErrorCode(ex);
        continue;
      }
      const QByteArray bytes = RedirectRestore ? QFile::encodeName(p.target) : LocalPathBytes(p.target);
      if (NeverRestored(bytes)) p.write = false;
      if (p.write && RestoreMode != RM_All) {
        const TDiskFileInfo info = DiskFileInfo(bytes);
        const double oneMs = 1.0 / 86400000.0;
        if (info.isFile && DaysOfMtime(info.mtimeNs) >= e.Date - oneMs) p.write = false;
        if (!info.isFile && RestoreMode == RM_Newer) p.write = false;
      }
    }
    // Tables to be replaced are taken away from every workstation (and every
    // window of this program) for the run; one that someone has open stops
    // the run before anything is written. Temporary files a killed run left
    // in the target folders go.
    QSet<QByteArray> folders;
    for (int i = 0; i < FileList.size(); ++i) {
      const Planned& p = plan[size_t(i)];
      if (!p.write) continue;
      const QByteArray bytes = RedirectRestore ? QFile::encodeName(p.target) : LocalPathBytes(p.target);
      const QByteArray folder = bytes.left(bytes.lastIndexOf('/'));
      // A folder outside the restore folder is refused file by file later.
      if (!InsideRoot(folder.isEmpty() ? QByteArray("/") : folder, restoreRoot_)) continue;
      folders.insert(folder);
      try {
        tableLocks.Hold(bytes);
      } catch (const EDatabaseError& ex) {
        WriteLog(QStringLiteral("Error (") + QString(ex.Message()).replace(QLatin1Char('\r'), QLatin1Char(' ')) +
                 QStringLiteral(") occured during restore of ") + FileList[i].Name);
        throw EUB_FileOpenError(ex.Message());
      }
    }
    for (const QByteArray& folder : std::as_const(folders)) RemoveLeftRestoreTemps(folder.isEmpty() ? QByteArray("/") : folder);

    holdPlacement_ = header.Encrypted;
    TBlockReader reader(*stream, header.Encrypted, EncryptKey, Threads);
    // On tape every file starts after its file mark; elsewhere a reader that
    // lost its place after damage looks for the files again.
    if (!BackupToTape) reader.FollowCatalogue(FileList);
    int skipCount = 0;
    // Files read to be written: how many came out right, and how many did
    // not decode (a block that does not inflate, bytes unlike their
    // checksum), which is all a wrong password shows as.
    int readRight = 0, undecoded = 0, otherDamage = 0;
    for (int i = 0; i < FileList.size(); ++i) {
      const TCatalogEntry& e = FileList[i];
      const Planned& p = plan[size_t(i)];
      const bool write = p.write;
      const QString& target = p.target;
      if (leftOutAsked[i]) LogInOrder(LeftOutLine(e.Name));
      reader.NextEntry(i);
      if (!p.error.isEmpty()) {
        LogInOrder(QStringLiteral("Error (") + p.error + QStringLiteral(") occured during restore of ") + e.Name);
        if (!restoreFileError_) restoreFileError_ = p.errorCode;
      }
      if (!write) {
        if (BackupToTape) {
          ++skipCount;
        } else {
          try {
            reader.ReadFile({});
          } catch (const EUB_Exception&) {
            // The files to restore report their own errors.
          }
        }
      } else {
        // On tape the files passed over are spaced over by their file marks
        // (with the mark of the file read last), wherever in its data the
        // stream stands.
        if (BackupToTape && skipCount > 0) stream->SkipTapeFiles(skipCount);
        skipCount = 1;
        bool readFailed = false;
        try {
          if (RestoreEntry(*stream, reader, e, target)) {
            if (e.Size > 0) {
              ++readRight;
              holdPlacement_ = false;
            }
          } else
            LogInOrder(LeftOutLine(e.Name));
        } catch (const EUB_Exception& ex) {
          // A damaged block costs its own file: the reader has gone on to
          // the file's end block, where the next file starts.
          const bool undecodable = Undecodable(ex);
          const bool perFile = undecodable || dynamic_cast<const EUB_FileWriteError*>(&ex) ||
                               dynamic_cast<const EUB_BackupReadError*>(&ex);
          if (!perFile) throw;
          if (undecodable) ++undecoded;
          if (dynamic_cast<const EUB_BackupReadError*>(&ex)) ++otherDamage;
          readFailed = true;
          if (!restoreFileError_) restoreFileError_ = FileErrorCode(ex);
          if (firstFileError_.isEmpty()) firstFileError_ = ex.Message();
          LogInOrder(QStringLiteral("Error (") + ex.Message() + QStringLiteral(") occured during restore of ") + e.Name);
        }
        // On tape each file ends its last unit and a file mark follows (after
        // a failure the next file's skip passes that mark).
        if (BackupToTape && !readFailed) stream->AlignToUnit();
      }
      if (e.SelectFlag == 0) EntryDone(e, QStringLiteral("Aborted by application/user"));
      CheckAbort(QStringLiteral("Aborted by application/user"));
    }
    for (int i = 0; i < FileList.size(); ++i)
      if (leftOut[i]) FileList[i].SelectFlag = 1;
    const bool wrongPassword = WrongPassword(header.Encrypted, readRight, undecoded, otherDamage);
    holdPlacement_ = false;
    if (wrongPassword)
      DiscardPending();
    else
      FlushPending();
    stream->Close();
    result = restoreFileError_;
    if (wrongPassword) {
      WriteLog(WrongPasswordLine());
      result = 14;
    }
  } catch (...) {
    result = ResultOfCurrentError(rethrow, false);
  }
  stream.reset();
  holdPlacement_ = false;
  FlushPending();  // files checked before an error are put in place
  syncs_.reset();
  for (const QByteArray& folder : std::as_const(syncFolders_)) SyncFolder(folder);
  syncFolders_.clear();
  if (result != 0)
    LogResultError(result);
  else {
    WriteLog(QString());
    WriteLog(QStringLiteral("Restore ended at ") + Moment());
  }
  CloseLog();
  if (rethrow) std::rethrow_exception(rethrow);
  return result;
}

int TUBackPro::Verify() {
  int result = 0;
  std::exception_ptr rethrow;
  errors_ = warnings_ = 0;
  abort_ = false;
  runError_.clear();
  int insertAt = 1;
  int verified = 0, missing = 0, differing = 0, other = 0, readErrors = 0, leftOut = 0;
  firstFileError_.clear();
  bool failed = false;
  std::unique_ptr<TArchiveStream> stream;
  try {
    PrepareLog(insertAt);
    CheckArchiveLocation(true);
    if (BackupToTape)
      WriteLog(QStringLiteral("Start verification from tape at ") + Moment());
    else
      WriteLog(QStringLiteral("Start verification from ") + BackupDestination + QStringLiteral(" at ") + Moment());
    WriteLog(QString());
    stream = OpenRead(ArchiveName());
    const TArchiveHeader header = ReadArchiveHeader(*stream);
    FileList = ReadCatalog(*stream);
    ClearStatistic();
    for (const TCatalogEntry& e : FileList) stat_.TotalBytes += e.Size;
    TBlockReader reader(*stream, header.Encrypted, EncryptKey, Threads);
    if (!BackupToTape) reader.FollowCatalogue(FileList);
    QByteArray disk(kMaxBlockSource, Qt::Uninitialized);
    int readRight = 0, undecoded = 0, otherDamage = 0;
    for (int index = 0; index < FileList.size(); ++index) {
      const TCatalogEntry& e = FileList[index];
      reader.NextEntry(index);
      bool readFailed = false;
      uint32_t crc = kFileCRCStart;
      // Compared piece by piece against the file on disk as the blocks come.
      const QString place = OriginalPlaceOfEntry(e.Name);
      const int fd = place.isEmpty() ? -1 : ::open(LocalPathBytes(place).constData(), O_RDONLY | O_CLOEXEC);
      bool differ = false;
      try {
        qint64 total = 0;
        try {
          total = reader.ReadFile([&](const char* data, int count) {
          crc = UpdateFileCRC(crc, data, count);
          if (fd < 0 || differ) return;
          qint64 done = 0;
          while (done < count) {
            const ssize_t n = ::read(fd, disk.data() + done, size_t(count - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += n;
          }
          if (done != count || std::memcmp(disk.constData(), data, size_t(count)) != 0) differ = true;
          });
        } catch (const EUB_Exception&) {
          // The catalogue says there is no copy: whatever stands there is no
          // damage of one.
          if (e.SelectFlag != 1) throw;
        }
        char extra;
        if (fd >= 0 && !differ && ::read(fd, &extra, 1) > 0) differ = true;
        // What a restore would refuse, verification refuses too.
        const bool noCopy = e.SelectFlag == 1 || reader.LastFileLeftOut();
        if (!noCopy) {
          CheckRestoredCopy(reader, e, total, crc);
          if (total > 0) ++readRight;
        }
        if (noCopy) {
          // No copy to compare: the backup said so when it was made.
          WriteLog(LeftOutLine(e.Name));
          ++leftOut;
        } else if (fd < 0) {
          WriteLog(e.Name + QStringLiteral(" file missing or locked during verification"));
          ++missing;
          failed = true;
        } else if (differ) {
          WriteLog(e.Name + QStringLiteral(" differs from file on backup"));
          ++differing;
          failed = true;
        } else {
          WriteLog(e.Name + QStringLiteral(" verified ok"));
          ++verified;
        }
      } catch (const EUB_FileWriteError& ex) {
        WriteLog(QStringLiteral("Error (") + ex.Message() + QStringLiteral(") occured during verifcation of ") + e.Name);
        if (firstFileError_.isEmpty()) firstFileError_ = ex.Message();
        ++readErrors;
        readFailed = true;
      } catch (const EUB_Exception& ex) {
        const bool undecodable = Undecodable(ex);
        if (!undecodable && !dynamic_cast<const EUB_BackupReadError*>(&ex)) {
          if (fd >= 0) ::close(fd);
          throw;
        }
        if (undecodable) ++undecoded;
        if (dynamic_cast<const EUB_BackupReadError*>(&ex)) ++otherDamage;
        WriteLog(QStringLiteral("Error (") + ex.Message() + QStringLiteral(") occured during verification of ") + e.Name);
        if (firstFileError_.isEmpty()) firstFileError_ = ex.Message();
        ++readErrors;
        readFailed = true;
      }
      if (fd >= 0) ::close(fd);
      // On tape each file ends its last unit and a file mark follows: the
      // next file starts at the next unit, or, after a file whose reading
      // stopped half-way, past its mark.
      if (BackupToTape) {
        if (readFailed)
          stream->SkipTapeFiles(1);
        else
          stream->AlignToUnit();
      }
      EntryDone(e, QStringLiteral("Aborted by user/application"));
    }
    stream->Close();
    result = failed ? 98 : (readErrors > 0 ? 9 : 0);
    if (WrongPassword(header.Encrypted, readRight, undecoded, otherDamage)) {
      WriteLog(WrongPasswordLine());
      result = 14;
    }
  } catch (...) {
    result = ResultOfCurrentError(rethrow, false);
  }
  stream.reset();
  if (log_) {
    if (result != 0 && result != 98 && !((result == 9 || result == 14) && readErrors > 0)) {
      LogResultError(result);
    } else {
      try {
        log_->InsertAt(insertAt);
        WriteLog(QStringLiteral("Verify ended at ") + Moment());
        WriteLog(QStringLiteral("%1 File(s) did verify successfully").arg(verified));
        if (leftOut) WriteLog(QStringLiteral("%1 File(s) were left out by the backup and are not in it").arg(leftOut));
        const int bad = missing + differing + other + readErrors;
        if (bad > 0) {
          WriteLog(QStringLiteral("%1 file(s) did *not* verify successfully due to following reason(s):").arg(bad));
          if (missing) WriteLog(QStringLiteral("   %1 File(s) were missing on harddisk").arg(missing));
          if (differing) WriteLog(QStringLiteral("   %1 File(s) differed from original files").arg(differing));
          if (other) WriteLog(QStringLiteral("   %1 File(s) had other errors or were locked while being compared").arg(other));
          if (readErrors) WriteLog(QStringLiteral("   %1 File(s) could not be read from the backup").arg(readErrors));
        }
        WriteLog(QString());
      } catch (...) {
      }
    }
  }
  CloseLog();
  if (rethrow) std::rethrow_exception(rethrow);
  return result;
}

namespace {
// Catalog maps codes 1..10 and 15, RetrieveComment 1..13 and 15; anything
// else is 99.
int MappedCode(const EUB_Exception& e, int highest) {
  const int c = e.Code();
  if ((c >= 1 && c <= highest) || c == 15) return c;
  return 99;
}
}  // namespace

int TUBackPro::Catalog() {
  abort_ = false;
  runError_.clear();
  try {
    if (!BackupToTape && (BackupDestination.isEmpty() || ArchiveBaseName.isEmpty()))
      throw EUB_ParameterError(QStringLiteral("Needs backup source to take backup stream from"));
    if (!BackupToTape && !BackupToFTP && SpanDisks && ArchiveBaseName.contains(QLatin1Char('.')))
      throw EUB_ParameterError(QStringLiteral("In multi disk spanning mode no extension must be given"));
    auto stream = OpenRead(ArchiveName());
    ReadArchiveHeader(*stream);
    FileList = ReadCatalog(*stream);
    stream->Close();
    return 0;
  } catch (const EUB_Exception& e) {
    runError_ = e.Message();
    return MappedCode(e, 10);
  } catch (const std::exception& e) {
    runError_ = QString::fromStdString(e.what());
    return 99;
  }
}

int TUBackPro::RetrieveComment(QString& comment) {
  abort_ = false;
  runError_.clear();
  try {
    CheckArchiveLocation(false);
    auto stream = OpenRead(ArchiveName());
    comment = ReadArchiveHeader(*stream).Comment;
    stream->Close();
    return 0;
  } catch (const EUB_Exception& e) {
    runError_ = e.Message();
    return MappedCode(e, 13);
  } catch (const std::exception& e) {
    runError_ = QString::fromStdString(e.what());
    return 99;
  }
}

int TUBackPro::DeleteFiles() {
  int result = 0;
  std::exception_ptr rethrow;
  errors_ = warnings_ = 0;
  abort_ = false;
  runError_.clear();
  int insertAt = 1;
  std::unique_ptr<TArchiveStream> in, out;
  std::unique_ptr<TStagedVolumes> staged;
  try {
    PrepareLog(insertAt);
    QStringList keep, drop;
    for (const QString& p : IncludeNames)
      if (!p.trimmed().isEmpty()) keep << BackslashForm(p.trimmed());
    for (const QString& p : ExcludeNames)
      if (!p.trimmed().isEmpty()) drop << BackslashForm(p.trimmed());
    if (keep.isEmpty() == drop.isEmpty())
      throw EUB_ParameterError(QStringLiteral("Specify either files to keep or files to delete"));
    if (!BackupToTape && (BackupDestination.isEmpty() || ArchiveBaseName.isEmpty()))
      throw EUB_ParameterError(QStringLiteral("Provide location of backup data"));
    if (BackupToTape || BackupToFTP)
      throw EUB_ParameterError(QStringLiteral("Files can only be deleted from archives on disk"));
    const QString name = ArchiveName();
    in = OpenRead(name);
    const TArchiveHeader header = ReadArchiveHeader(*in);
    // The shortened archive is written under temporary names beside the old
    // one and replaces it once complete; nothing else in the folder is erased.
    TStreamSettings settings = StreamSettings();
    settings.EraseTargetDir = false;
    TStreamCounters scratch;
    settings.Counters = &scratch;
    QString base = name;
    if (SpanDisks) {
      const int dot = base.lastIndexOf(QLatin1Char('.'));
      if (dot > base.lastIndexOf(QLatin1Char('/'))) base.truncate(dot);
    }
    // The old volumes are still being read: none is replaced before the end.
    staged = std::make_unique<TStagedVolumes>(VolumeFiles, base, SpanDisks, QSet<QString>(), false);
    settings.Volumes = staged.get();
    out = std::make_unique<TArchiveStream>(settings, name, amWrite, SpanDisks ? MaxSplitSize : 0);
    WriteArchiveHeader(*out, header);
    const QList<TCatalogEntry> all = ReadCatalog(*in);
    WriteLog(QStringLiteral("Archive contained %1 Files:").arg(all.size()));
    WriteLog(QString());
    QList<bool> kept;
    FileList.clear();
    for (const TCatalogEntry& e : all) {
      bool k;
      if (!keep.isEmpty()) {
        k = false;
        for (const QString& p : keep) k = k || MatchFileSpec(p, e.Name, RecurseSubDir);
      } else {
        k = true;
        for (const QString& p : drop) k = k && !MatchFileSpec(p, e.Name, RecurseSubDir);
      }
      kept << k;
      if (k) FileList << e;
    }
    // Stored flags (a file the backup left out) travel with their entries.
    {
      char count[4];
      qToLittleEndian<quint32>(quint32(FileList.size()), count);
      out->Write(count, 4);
      for (const TCatalogEntry& e : FileList) {
        QByteArray bytes = EncodeCatalogEntry(e);
        bytes[276] = char(e.SelectFlag);
        out->Write(bytes.constData(), bytes.size());
      }
    }
    QByteArray payload((kMaxBlockSource + 7) & ~7, Qt::Uninitialized);
    for (int i = 0; i < all.size(); ++i) {
      WriteLog(all[i].Name + (kept[i] ? QStringLiteral(" kept") : QStringLiteral(" deleted")));
      for (;;) {
        char head[kBlockHeaderSize];
        try {
          in->Read(head, kBlockHeaderSize);
        } catch (const EUB_BackupReadError&) {
          throw EUB_BackupReadError(
              QStringLiteral("Read error (premature end of file) during copying to temporary archive"));
        }
        const int32_t source = qFromLittleEndian<qint32>(head);
        const int32_t stored = qFromLittleEndian<qint32>(head + 4);
        // An end block may carry a checksum where data blocks have their length.
        const bool bad = stored == 0 ? !IsKnownEndBlock(head)
                                     : source < 0 || source > kMaxBlockSource || stored < 0 || stored > kMaxBlockSource;
        if (bad) throw EUB_BackupReadError(QStringLiteral("Blockheader damaged"));
        if (kept[i]) out->Write(head, kBlockHeaderSize);
        if (stored == 0) break;
        const int length = header.Encrypted ? ((stored + 7) & ~7) : stored;
        in->Read(payload.data(), length);
        if (kept[i]) out->Write(payload.constData(), length);
      }
      ProcessMessages();
      CheckAbort(QStringLiteral("Aborted by application/user"));
    }
    in->Close();
    in.reset();
    out->Close();
    out.reset();
    staged->Commit();
  } catch (...) {
    result = ResultOfCurrentError(rethrow, false);
  }
  in.reset();
  out.reset();
  staged.reset();  // an uncommitted temporary archive is removed
  if (result != 0) {
    LogResultError(result);
  } else {
    WriteLog(QString());
    WriteLog(QStringLiteral("Delete files ended at ") + Moment());
  }
  CloseLog();
  if (rethrow) std::rethrow_exception(rethrow);
  return result;
}

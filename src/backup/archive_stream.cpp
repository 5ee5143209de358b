#include "backup/archive_stream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>

#include <sys/statvfs.h>
#include <unistd.h>

#include "backup/backup_errors.h"
#include "backup/backup_support.h"
#include "platform/ui/dialogs.h"

namespace {

const QString kCantCreate = QStringLiteral("Can\u00B4t create/access archive file");
const QString kNotCreated = QStringLiteral("Backup file could not be created/accessed");
const QString kDiskFull = QStringLiteral("Disk full during write of archive");
const QString kEarlyEnd = QStringLiteral("Early end of file detected");
const QString kDiskChange = QStringLiteral("Terminated by user during disk change");

int LastSeparator(const QString& path) {
  return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

// Folder part with its trailing separator ("" when there is none).
QString FolderPart(const QString& path) { return path.left(LastSeparator(path) + 1); }

// The prompt text with %d taking the disk number and %s the destination, in
// the order they appear.
QString FormatPrompt(const QString& pattern, int diskNo, const QString& destination) {
  QString out;
  for (int i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == QLatin1Char('%') && i + 1 < pattern.size()) {
      const QChar c = pattern[i + 1];
      if (c == QLatin1Char('d')) {
        out += QString::number(diskNo);
        ++i;
        continue;
      }
      if (c == QLatin1Char('s')) {
        out += destination;
        ++i;
        continue;
      }
      if (c == QLatin1Char('%')) {
        out += QLatin1Char('%');
        ++i;
        continue;
      }
    }
    out += pattern[i];
  }
  return out;
}

// Reads until `count` bytes came or the device has no more; -1 on an error
// before any byte.
qint64 ReadFully(QIODevice* dev, char* data, qint64 count) {
  qint64 done = 0;
  while (done < count) {
    const qint64 n = dev->read(data + done, count - done);
    if (n < 0) return done > 0 ? done : -1;
    if (n == 0) break;
    done += n;
  }
  return done;
}

}  // namespace

// ---------------------------------------------------------------------------

bool TVolumeFiles::Exists(const QString& fileName) { return QFileInfo::exists(fileName); }

std::unique_ptr<QIODevice> TVolumeFiles::Create(const QString& fileName) {
  auto f = std::make_unique<QFile>(fileName);
  if (!f->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) return nullptr;
  return f;
}

std::unique_ptr<QIODevice> TVolumeFiles::Open(const QString& fileName) {
  auto f = std::make_unique<QFile>(fileName);
  if (!f->open(QIODevice::ReadOnly)) return nullptr;
  return f;
}

bool TVolumeFiles::MakeFolder(const QString& folder) {
  return folder.isEmpty() || QDir().mkpath(folder);
}

int TVolumeFiles::EraseFolder(const QString& folder, const QStringList& keep) {
  QDir dir(folder);
  if (!dir.exists()) return 0;
  int count = 0;
  const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
  for (const QString& name : names) {
    if (keep.contains(name, Qt::CaseInsensitive)) continue;
    const QString path = dir.filePath(name);
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    if (QFile::remove(path)) ++count;
  }
  return count;
}

qint64 TVolumeFiles::FreeSpace(const QString& folder) {
  // The folder may not exist yet: its nearest existing parent is on the same
  // medium.
  QString at = folder.isEmpty() ? QStringLiteral(".") : folder;
  while (!QFileInfo(at).isDir()) {
    const QString up = QFileInfo(at).path();
    if (up == at) return -1;
    at = up;
  }
  struct statvfs st;
  if (::statvfs(QFile::encodeName(at).constData(), &st) != 0) return -1;
  return qint64(st.f_bavail) * qint64(st.f_frsize);
}

void TVolumeFiles::Finish(QIODevice* device) {
  if (auto* f = qobject_cast<QFileDevice*>(device)) {
    f->flush();
    if (f->handle() >= 0) ::fsync(f->handle());
  }
}

QString DefaultDiskPrompt() {
  return QStringLiteral(
      "Please insert the Disk No. %d into drive %s and press OK or ABORT to stop processing");
}

int AskForDisk(const TStreamSettings& settings, int diskNo) {
  if (!settings.AskForNextDisk) return 1;
  if (settings.OnNextDisk) return settings.OnNextDisk->NextDisk(diskNo);
  const QString pattern = settings.Messages.isEmpty() ? DefaultDiskPrompt() : settings.Messages.first();
  const int answer = MessageDlg(FormatPrompt(pattern, diskNo, settings.BackupDestination),
                                mtInformation, mbOK | mbAbort);
  return answer == mrOk ? 1 : 2;
}

QString VolumeFileName(const QString& baseName, int number) {
  return baseName + QLatin1Char('.') + PadLeftText(number, 3, QLatin1Char('0'));
}

// ---------------------------------------------------------------------------
// Disk file or numbered volumes.

class TArchiveStream::DiskVolumes : public TArchiveMedium {
 public:
  DiskVolumes(const TStreamSettings& s, const QString& base, TArchiveMode mode, qint64 maxSplit)
      : s_(s), base_(base), mode_(mode), maxSplit_(maxSplit) {
    files_ = s.Volumes ? s.Volumes : &ownFiles_;
    if (!files_->MakeFolder(FolderPart(base_))) throw EUB_CreateStreamError(kCantCreate);
    const QString first = s_.SpanDisks ? VolumeFileName(base_, 1) : base_;
    if (mode_ == amWrite) {
      EraseTarget();
      dev_ = files_->Create(first);
    } else {
      dev_ = files_->Open(first);
    }
    if (!dev_) throw EUB_CreateStreamError(kCantCreate);
  }

  bool WriteUnit(const char* unit) override {
    if (!dev_) throw EUB_CreateStreamError(kNotCreated);
    for (;;) {
      bool ok = false;
      if (!(maxSplit_ > 0 && volBytes_ >= maxSplit_))
        ok = dev_->write(unit, kArchiveUnit) == kArchiveUnit;
      if (ok) {
        volBytes_ += kArchiveUnit;
        return true;
      }
      if (!s_.SpanDisks) return false;
      NextWriteVolume();
    }
  }

  bool ReadUnit(char* unit) override {
    if (!dev_ && !missing_.isEmpty()) throw EUB_BackupReadError(MissingVolume());
    if (!dev_) throw EUB_CreateStreamError(kNotCreated);
    short_ = 0;
    for (;;) {
      const qint64 n = ReadFully(dev_.get(), unit, kArchiveUnit);
      if (n < 0)
        throw EUB_BackupReadError(QStringLiteral("File I/O error during read of backup archive"));
      if (n == kArchiveUnit) return true;
      // A volume of a spanned archive may end in part of a unit that went
      // whole onto the next volume: those bytes are never data.
      if (!s_.SpanDisks) {
        short_ = int(n);
        return false;
      }
      NextReadVolume();
    }
  }

  int ShortUnitBytes() const override { return short_; }

  void Close(TArchiveMode mode) override {
    if (!dev_) return;
    if (mode == amWrite) files_->Finish(dev_.get());
    dev_->close();
    dev_.reset();
  }

  int volume() const { return volume_; }

 private:
  // Empties the archive's folder before a volume is written, except the
  // volumes this run already wrote there (a size-limited archive keeps all
  // its volumes in one folder) and the root of a drive.
  void EraseTarget() {
    if (!s_.EraseTargetDir || mode_ != amWrite) return;
    const QString folder = FolderPart(base_);
    if (folder.isEmpty()) return;
    if (folder.toUpper() == QLatin1String("C:\\") || QDir(folder).isRoot()) return;
    QStringList keep;
    const QString stem = base_.mid(LastSeparator(base_) + 1);
    for (int n = 1; n < volume_; ++n) keep << VolumeFileName(stem, n);
    files_->EraseFolder(folder, keep);
  }

  void NextWriteVolume() {
    ++volume_;
    Close(amWrite);
    // Whoever answers the prompt may take the medium out: the volume on it
    // must be complete under its own name first.
    if (s_.AskForNextDisk) files_->Release(VolumeFileName(base_, volume_ - 1));
    int sameMediumAnswers = 0;
    for (;;) {
      const int answer = AskForDisk(s_, volume_);
      if (answer == 2) throw EUB_UserAbortion(kDiskChange);
      if (answer != 1) continue;
      if (maxSplit_ == 0 && files_->Exists(VolumeFileName(base_, volume_ - 1))) {
        // The full medium is still in the drive. Without anyone to change it,
        // asking again would never end; nor when the answer keeps coming
        // without the medium ever being changed (a full folder on a fixed
        // disk): the disk is full.
        if (!s_.AskForNextDisk || ++sameMediumAnswers > 2) throw EUB_DiskFullError(kDiskFull);
        continue;
      }
      EraseTarget();
      dev_ = files_->Create(VolumeFileName(base_, volume_));
      if (!dev_) {
        if (s_.HandleFileReadError == AW_ABORT || !s_.AskForNextDisk)
          throw EUB_CreateStreamError(kNotCreated);
        continue;
      }
      volBytes_ = 0;
      return;
    }
  }

  void NextReadVolume() {
    ++volume_;
    Close(amRead);
    for (;;) {
      const QString next = VolumeFileName(base_, volume_);
      if (!files_->Exists(next)) {
        // Nobody to put the next medium in.
        if (!s_.AskForNextDisk) VolumeMissing(next);
        const int answer = AskForDisk(s_, volume_);
        if (answer == 2) throw EUB_UserAbortion(kDiskChange);
        if (answer != 1) continue;
        if (!files_->Exists(next) && files_->Exists(VolumeFileName(base_, volume_ - 1))) continue;
      }
      dev_ = files_->Open(next);
      if (!dev_) {
        if (s_.HandleFileReadError == AW_ABORT) VolumeMissing(next);
        continue;
      }
      return;
    }
  }

  const TStreamSettings& s_;
  QString base_;
  TArchiveMode mode_;
  qint64 maxSplit_;
  TVolumeFiles ownFiles_;
  TVolumeFiles* files_;
  std::unique_ptr<QIODevice> dev_;
  // Reading: the volume that could not be had. When the one after it is at
  // hand reading goes on there (a reader finds its files again), otherwise
  // the archive ends and every later read fails naming it. Throws for the
  // read that needed it.
  [[noreturn]] void VolumeMissing(const QString& name) {
    missing_ = name;
    missingNo_ = volume_;
    const QString after = VolumeFileName(base_, volume_ + 1);
    if (files_->Exists(after)) {
      dev_ = files_->Open(after);
      if (dev_) {
        ++volume_;
        missing_.clear();
      }
    }
    throw EUB_BackupReadError(MissingVolumeText(name));
  }
  QString MissingVolume() const { return MissingVolumeText(missing_); }
  QString MissingVolumeText(const QString& name) const {
    return QStringLiteral("Volume %1 of the backup set is missing: ").arg(missingNo_) + name;
  }
  int missingNo_ = 0;

  int volume_ = 1;
  qint64 volBytes_ = 0;
  int short_ = 0;
  QString missing_;
};

// ---------------------------------------------------------------------------

TArchiveStream::TArchiveStream(const TStreamSettings& settings, const QString& name,
                               TArchiveMode mode, qint64 maxSplitSize,
                               std::unique_ptr<TArchiveMedium> medium)
    : settings_(settings), mode_(mode), baseName_(name) {
  counters_ = settings_.Counters ? settings_.Counters : &ownCounters_;
  if (settings_.SpanDisks) {
    const int dot = baseName_.lastIndexOf(QLatin1Char('.'));
    if (dot > LastSeparator(baseName_)) baseName_.truncate(dot);
  }
  if (medium) {
    medium_ = std::move(medium);
  } else {
    try {
      auto disk = std::make_unique<DiskVolumes>(settings_, baseName_, mode_, maxSplitSize);
      disk_ = disk.get();
      medium_ = std::move(disk);
    } catch (const EUB_Exception&) {
      throw;
    } catch (const std::exception&) {
      throw EUB_CreateStreamError(kNotCreated);
    }
  }
  buffer_ = QByteArray(kArchiveUnit, medium_->FillByte());
  pos_ = mode_ == amRead ? kArchiveUnit : 0;
}

TArchiveStream::~TArchiveStream() {
  try {
    Close();
  } catch (...) {
  }
}

int TArchiveStream::Volume() const { return disk_ ? disk_->volume() : 1; }

void TArchiveStream::Write(const void* data, qint64 count) {
  counters_->BytesWritten += count;
  const char* p = static_cast<const char*>(data);
  while (count > 0) {
    const qint64 n = std::min<qint64>(count, kArchiveUnit - pos_);
    std::memcpy(buffer_.data() + pos_, p, size_t(n));
    pos_ += int(n);
    p += n;
    count -= n;
    if (pos_ == kArchiveUnit) FlushBuffer();
  }
}

void TArchiveStream::Unread(const QByteArray& bytes) {
  if (bytes.isEmpty()) return;
  unread_ = bytes + unread_.mid(unreadPos_);
  unreadPos_ = 0;
  counters_->BytesRead -= bytes.size();
}

qint64 TArchiveStream::Read(void* data, qint64 count) {
  char* p = static_cast<char*>(data);
  qint64 left = count;
  while (left > 0 && unreadPos_ < unread_.size()) {
    const qint64 n = std::min<qint64>(left, unread_.size() - unreadPos_);
    std::memcpy(p, unread_.constData() + unreadPos_, size_t(n));
    unreadPos_ += int(n);
    p += n;
    left -= n;
    if (unreadPos_ == unread_.size()) {
      unread_.clear();
      unreadPos_ = 0;
    }
  }
  while (left > 0) {
    if (pos_ >= end_) {
      try {
        FillBuffer();
      } catch (...) {
        // A read that fails takes nothing: what it copied is read again.
        const qint64 got = count - left;
        if (got > 0) {
          unread_ = QByteArray(static_cast<const char*>(data), got) + unread_.mid(unreadPos_);
          unreadPos_ = 0;
        }
        throw;
      }
    }
    const qint64 n = std::min<qint64>(left, end_ - pos_);
    std::memcpy(p, buffer_.constData() + pos_, size_t(n));
    pos_ += int(n);
    p += n;
    left -= n;
  }
  counters_->BytesRead += count;
  return count;
}

void TArchiveStream::FlushBuffer() {
  // After the medium failed (full, volume change stopped) nothing more is
  // written: closing must not ask for yet another volume.
  if (failed_) throw EUB_DiskFullError(kDiskFull);
  bool written = false;
  try {
    written = medium_->WriteUnit(buffer_.constData());
  } catch (...) {
    failed_ = true;
    throw;
  }
  if (!written) {
    failed_ = true;
    throw EUB_DiskFullError(kDiskFull);
  }
  buffer_.fill(medium_->FillByte());
  pos_ = 0;
}

void TArchiveStream::FillBuffer() {
  if (lastUnit_) throw EUB_BackupReadError(kEarlyEnd);
  if (!medium_->ReadUnit(buffer_.data())) {
    // Cut short inside its last unit: what did come is still read, and
    // whatever needs more ends early.
    const int got = std::clamp(medium_->ShortUnitBytes(), 0, kArchiveUnit);
    if (got == 0) throw EUB_BackupReadError(kEarlyEnd);
    lastUnit_ = true;
    end_ = got;
  }
  pos_ = 0;
}

void TArchiveStream::AlignToUnit() {
  if (mode_ == amWrite) {
    if (pos_ > 0) {
      counters_->BytesWritten += kArchiveUnit - pos_;
      FlushBuffer();
    }
  } else {
    pos_ = kArchiveUnit;
    unread_.clear();
    unreadPos_ = 0;
  }
}

void TArchiveStream::FinishTapeFile() {
  if (mode_ == amWrite) medium_->FinishFile();
}

void TArchiveStream::SkipTapeFiles(int count) {
  if (mode_ != amRead || count <= 0) return;
  pos_ = kArchiveUnit;
  unread_.clear();
  unreadPos_ = 0;
  medium_->SkipFiles(count);
}

void TArchiveStream::Close() {
  if (closed_) return;
  closed_ = true;
  if (mode_ == amWrite && pos_ > 0 && !failed_) {
    counters_->BytesWritten += kArchiveUnit - pos_;
    try {
      FlushBuffer();
    } catch (...) {
      medium_->Close(mode_);
      throw;
    }
  }
  medium_->Close(mode_);
}

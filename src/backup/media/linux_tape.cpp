/*
 * Drives a SCSI tape through the st driver's file descriptor, its MTIOCTOP and MTIOCGET ioctls and
 * plain read and write, turning errno into sense codes. Init must open a device first; until it
 * does, fd_ stays -1 and each operation reports TS_UnitAttention. Most operations hand their
 * result to CheckTapeResult before returning it.
 */
#include "backup/media/linux_tape.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mtio.h>
#include <unistd.h>

namespace {

// The sense key an errno of the st driver stands for.
int SenseOf(int err) {
  // Example: ENOSPC, a full tape, gives TS_VolumeOverflow; any errno not listed reads as a
  // hardware error.
  switch (err) {
    case 0: return TS_Ok;
    case ENOSPC: return TS_VolumeOverflow;
    case EROFS:
    case EACCES: return TS_DataProtect;
    case ENOMEDIUM:
    case EAGAIN:
    case ENXIO: return TS_UnitAttention;
    case EIO: return TS_MediumError;
    default: return TS_HardwareError;
  }
}

}  // namespace

QStringList LinuxTapeDevices() {
  QStringList found;
  const QString chosen = qEnvironmentVariable("CORVANTA_TAPE");
  // A named device is returned unchecked; if it cannot be opened, Init gives -3.
  if (!chosen.isEmpty()) return {chosen};
  const QStringList names =
      QDir(QStringLiteral("/sys/class/scsi_tape")).entryList({QStringLiteral("nst*")}, QDir::AllEntries | QDir::System, QDir::Name);
  for (const QString& n : names) {
    // nst0, nst0a, nst0l, nst0m: the plain mode is the one without a letter.
    if (!n.back().isDigit()) continue;
    found << QStringLiteral("/dev/") + n;
  }
  return found;
}

TLinuxTape::~TLinuxTape() {
  if (fd_ >= 0) ::close(fd_);
}

int TLinuxTape::Init() {
  const QStringList devices = LinuxTapeDevices();
  if (devices.isEmpty()) {
    // -1 only when no device was named and the st class is absent from sysfs; a loaded driver with
    // no drive gives -3.
    if (qEnvironmentVariableIsEmpty("CORVANTA_TAPE") && !QDir(QStringLiteral("/sys/class/scsi_tape")).exists())
      return -1;  // no st driver
    return -3;
  }
  for (const QString& d : devices) {
    const QByteArray path = QFile::encodeName(d);
    int fd = ::open(path.constData(), O_RDWR);
    // A write-protected tape refuses O_RDWR with EROFS or EACCES, so it is opened read-only, which
    // still allows reading.
    if (fd < 0 && (errno == EROFS || errno == EACCES)) fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0) continue;
    fd_ = fd;
    device_ = d;
    // The recorded block size starts at 8192 until SetBlockSize succeeds.
    blockSize_ = 8192;
    return 0;
  }
  return -3;
}

int TLinuxTape::Op(short op, int count) {
  if (fd_ < 0) return TS_UnitAttention;
  struct mtop m {};
  m.mt_op = op;
  m.mt_count = count;
  return ::ioctl(fd_, MTIOCTOP, &m) == 0 ? TS_Ok : SenseOf(errno);
}

bool TLinuxTape::AtEndOfData() {
  struct mtget g {};
  // A failed status query counts as the end of data, so a reader stops instead of reading on.
  if (fd_ < 0 || ::ioctl(fd_, MTIOCGET, &g) != 0) return true;
  return GMT_EOD(g.mt_gstat) || GMT_EOT(g.mt_gstat);
}

int TLinuxTape::Rewind(bool) {
  const int r = Op(MTREW, 1);
  CheckTapeResult(r, QStringLiteral("during tape rewind"));
  return r;
}

int TLinuxTape::SetBlockSize(int size) {
  const int r = Op(MTSETBLK, size);
  CheckTapeResult(r, QStringLiteral("during set block size"));
  if (r == TS_Ok) blockSize_ = size;
  return r;
}

int TLinuxTape::WriteBlock(const char* buffer, int size) {
  int r = TS_UnitAttention;
  if (fd_ >= 0) {
    const ssize_t n = ::write(fd_, buffer, size_t(size));
    // A short write without an error is taken as a full tape, so the caller can write the whole
    // block again on the next tape.
    r = n == size ? TS_Ok : n >= 0 ? TS_VolumeOverflow : SenseOf(errno);
  }
  CheckTapeResult(r, QStringLiteral("during write block"));
  return r;
}

int TLinuxTape::ReadBlock(char* buffer, int size, int& got) {
  got = 0;
  int r = fd_ >= 0 ? TS_Ok : TS_UnitAttention;
  while (r == TS_Ok) {
    const ssize_t n = ::read(fd_, buffer, size_t(size));
    if (n > 0) {
      got = int(n);
      break;
    }
    if (n == 0) {
      // A file mark is passed over; two in a row, or the recorded end, end
      // the data.
      if (AtEndOfData()) break;
      // The first zero-byte read passed one file mark; a second zero read means a second mark
      // follows directly.
      const ssize_t again = ::read(fd_, buffer, size_t(size));
      if (again > 0) {
        got = int(again);
        break;
      }
      if (again == 0) break;
      // EIO past the recorded end is the end of the data, not a failure: TS_Ok with got 0.
      r = errno == EIO && AtEndOfData() ? TS_Ok : SenseOf(errno);
      break;
    }
    r = errno == EIO && AtEndOfData() ? TS_Ok : SenseOf(errno);
    break;
  }
  CheckTapeResult(r, QStringLiteral("during read block"));
  return r;
}

int TLinuxTape::WriteFileMark() { return Op(MTWEOF, 1); }

int TLinuxTape::FlushWrites() {
  // MTWEOF with a count of 0 writes no mark but makes the driver write out buffered blocks.
  const int r = Op(MTWEOF, 0);
  CheckTapeResult(r, QStringLiteral("during flush write"));
  return r;
}

int TLinuxTape::SkipFileMarks(int count, int& skipped) {
  skipped = 0;
  int r = Op(MTFSF, count);
  if (r == TS_Ok) {
    skipped = count;
  } else if (AtEndOfData()) {
    // The recorded data ended first: the drive tells how many marks were
    // still to pass.
    struct mtget g {};
    // Example: count 3 with mt_resid 1 gives skipped 2.
    if (::ioctl(fd_, MTIOCGET, &g) == 0) skipped = std::max(0, count - int(g.mt_resid));
    r = TS_Ok;
  }
  CheckTapeResult(r, QStringLiteral("during skip blocks"));
  return r;
}

int TLinuxTape::Unload() {
  const int r = Op(MTOFFL, 1);
  CheckTapeResult(r, QStringLiteral("during unloading a new medium"));
  return r;
}

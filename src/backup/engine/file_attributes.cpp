/*
 * Maps Linux file state to Windows-style attribute bits and back. The archive bit lives in an
 * extended attribute holding the "mtime-nanoseconds:size" stamp taken when the bit was cleared.
 * Any difference between that stamp and the current stat reads as set. The file also converts
 * modification times to and from the day-count form of DateTimeToDays.
 */
#include "backup/engine/file_attributes.h"

#include <QDateTime>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cmath>

#include "backup/backup_support.h"

namespace {

const char kArchiveAttr[] = "user.corvanta.archived";

qint64 MtimeNs(const struct stat& st) {
  return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// A modification time of 1.5 s and a size of 42 give "1500000000:42".
QByteArray Stamp(const struct stat& st) {
  return QByteArray::number(MtimeNs(st)) + ':' + QByteArray::number(qint64(st.st_size));
}

bool ArchiveBitSet(const QByteArray& path, const struct stat& st) {
  char buf[64];
  const ssize_t n = ::getxattr(path.constData(), kArchiveAttr, buf, sizeof buf);
  // No attribute, an unsupported file system or a value longer than 64 bytes all read as set.
  if (n <= 0) return true;
  return QByteArray(buf, int(n)) != Stamp(st);
}

QByteArray LastComponent(const QByteArray& path) {
  const int cut = path.lastIndexOf('/');
  return cut >= 0 ? path.mid(cut + 1) : path;
}

}  // namespace

TDiskFileInfo DiskFileInfo(const QByteArray& path) {
  TDiskFileInfo info;
  struct stat st;
  // When lstat fails, the result reports that nothing exists.
  if (::lstat(path.constData(), &st) != 0) return info;
  if (S_ISLNK(st.st_mode)) {
    struct stat target;
    if (::stat(path.constData(), &target) != 0 || !S_ISREG(target.st_mode)) {
      info.exists = true;  // a dangling link or a link to a folder: not a file
      return info;
    }
    // A link to a regular file is described by its target, but the hidden test still uses the
    // link's own name.
    st = target;
  }
  info.exists = true;
  info.isFile = S_ISREG(st.st_mode);
  info.isDir = S_ISDIR(st.st_mode);
  info.size = st.st_size;
  info.mtimeNs = MtimeNs(st);
  uint32_t a = 0;
  // Only the owner's write permission counts.
  if (!(st.st_mode & S_IWUSR)) a |= faReadOnly;
  if (LastComponent(path).startsWith('.')) a |= faHidden;
  if (info.isFile && ArchiveBitSet(path, st)) a |= faArchive;
  info.attributes = a;
  return info;
}

bool ClearArchiveBit(const QByteArray& path) {
  struct stat st;
  if (::stat(path.constData(), &st) != 0) return false;
  const QByteArray stamp = Stamp(st);
  return ::setxattr(path.constData(), kArchiveAttr, stamp.constData(), size_t(stamp.size()), 0) == 0;
}

void SetArchiveBit(const QByteArray& path) { ::removexattr(path.constData(), kArchiveAttr); }

void ApplyAttributes(const QByteArray& path, uint32_t attributes) {
  struct stat st;
  if (::stat(path.constData(), &st) != 0) return;
  // Read-only removes every write bit; otherwise only the owner's write bit is added, and other
  // bits are kept.
  mode_t mode = st.st_mode & 07777;
  if (attributes & faReadOnly)
    mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
  else
    mode |= S_IWUSR;
  ::chmod(path.constData(), mode);
  if (attributes & faArchive)
    SetArchiveBit(path);
  else
    ClearArchiveBit(path);
}

double DaysOfMtime(qint64 mtimeNs) {
  return DateTimeToDays(QDateTime::fromMSecsSinceEpoch(mtimeNs / 1000000));
}

void SetFileDays(const QByteArray& path, double days) {
  const QDateTime when = DaysToDateTime(days);
  if (!when.isValid()) return;
  const qint64 ms = when.toMSecsSinceEpoch();
  struct timespec times[2];
  // The floor keeps nanoseconds non-negative before 1970: -1500 ms gives -2 s plus 500000000 ns.
  times[0].tv_sec = time_t(std::floor(ms / 1000.0));
  times[0].tv_nsec = long((ms - qint64(times[0].tv_sec) * 1000) * 1000000);
  times[1] = times[0];
  ::utimensat(AT_FDCWD, path.constData(), times, 0);
}

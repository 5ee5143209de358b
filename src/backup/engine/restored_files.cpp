#include "backup/engine/restored_files.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "backup/engine/file_names.h"
#include "platform/db/db_error.h"
#include "platform/db/table_tools.h"

namespace {

// ".~" + name + "." + six characters of mkstemp.
constexpr char kTempPrefix[] = ".~";

bool LockTempFile(int fd) {
  // One byte far past any data, away from the bytes the table engine and
  // the table layer lock: the file is a table once it is in place.
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0x60000000;
  fl.l_len = 1;
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// A table file (or one about to become one) is held exclusively and put in
// place through the table layer. Names the layer cannot spell are left to
// the plain rename.
bool TableLayerNames(const QByteArray& path) { return QFile::encodeName(QFile::decodeName(path)) == path; }

}  // namespace

bool NeverRestored(const QByteArray& target) {
  const QByteArray name = target.mid(target.lastIndexOf('/') + 1);
  if (IsDataFolderLockFile(name)) return true;
  for (const char* tail : {".db-journal", ".db-wal", ".db-shm"})
    if (EndsWithCI(name, tail)) return true;
  return false;
}

TRestoreTableLocks::TRestoreTableLocks() = default;
TRestoreTableLocks::~TRestoreTableLocks() = default;

void TRestoreTableLocks::Hold(const QByteArray& target) {
  if (!IsTableFile(target) || !TableLayerNames(target)) return;
  struct stat st;
  if (::stat(target.constData(), &st) == 0 && !held_.insert({st.st_dev, st.st_ino}).second) return;
  locks_.push_back(std::make_unique<TTableFileLock>(QFile::decodeName(target)));
}

int CreateRestoreTemp(const QByteArray& folder, const QByteArray& fileName, QByteArray& temp) {
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 10; ++attempt) {
    temp = folder + '/' + kTempPrefix + fileName.left(200) + ".XXXXXX";
    fd = ::mkstemp(temp.data());
    if (fd < 0) return -1;
    // Locked at once; a run that cleared the folder between mkstemp and the
    // lock took the name away: another name then.
    struct stat mine, named;
    if (!LockTempFile(fd) || ::fstat(fd, &mine) != 0 || ::stat(temp.constData(), &named) != 0 ||
        mine.st_ino != named.st_ino || mine.st_dev != named.st_dev) {
      ::close(fd);
      fd = -1;
    }
  }
  if (fd < 0) errno = EEXIST;
  return fd;
}

void GiveRestoredMode(int fd, const QByteArray& target) {
  struct stat old;
  mode_t mode;
  if (::stat(target.constData(), &old) == 0) {
    mode = (old.st_mode & 07777) | S_IWUSR;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd, mode);
}

void RemoveLeftRestoreTemps(const QByteArray& folder) {
  DIR* dir = ::opendir(folder.constData());
  if (!dir) return;
  while (const dirent* e = ::readdir(dir)) {
    const QByteArray name(e->d_name);
    if (!name.startsWith(kTempPrefix) || name.size() < 10 || name[name.size() - 7] != '.') continue;
    const QByteArray path = folder + '/' + name;
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && LockTempFile(fd)) ::unlink(path.constData());
    ::close(fd);
  }
  ::closedir(dir);
}

int PlaceRestoredFile(const QByteArray& temp, const QByteArray& target) {
  if (EndsWithCI(target, ".db") && (IsSqliteFile(target) || IsSqliteFile(temp)) && TableLayerNames(target)) {
    try {
      ReplaceTableFile(QFile::decodeName(temp), QFile::decodeName(target));
      return 0;
    } catch (const EDatabaseError&) {
      return EIO;
    }
  }
  return ::rename(temp.constData(), target.constData()) == 0 ? 0 : errno;
}

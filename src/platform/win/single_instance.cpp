#include "platform/win/single_instance.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QRegularExpression>
#include <memory>

#include "platform/win/paths.h"

namespace {

QString safePart(const QString& s) {
  static const QRegularExpression bad(QStringLiteral("[^A-Za-z0-9._-]"));
  QString out = s;
  out.replace(bad, QStringLiteral("_"));
  return out.isEmpty() ? QStringLiteral("_") : out;
}

}  // namespace

QString SingleInstance::lockFileFor(const QString& name) {
  QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (dir.isEmpty() || !QDir(dir).exists()) dir = QStringLiteral("/tmp");
  // The session id separates logons of one user (terminal server); without
  // one every start of the user counts as the same logon.
  QString session = qEnvironmentVariable("XDG_SESSION_ID");
  if (session.isEmpty()) session = QStringLiteral("0");
  return QStringLiteral("%1/corvanta-%2-%3-%4-%5.lock")
      .arg(dir, safePart(name), safePart(LogonUserName()), QString::number(getuid()), safePart(session));
}

SingleInstance::SingleInstance(const QString& name) : path_(lockFileFor(name)) {}

SingleInstance::~SingleInstance() { release(); }

bool SingleInstance::acquire() {
  if (fd_ >= 0) return true;
  error_.clear();
  const QByteArray p = QFile::encodeName(path_);
  // O_NOFOLLOW: /tmp is shared, so a planted symbolic link is refused.
  int fd = ::open(p.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error_ = QStringLiteral("Cannot create the lock file %1: %2").arg(path_, QString::fromLocal8Bit(strerror(errno)));
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_uid != getuid()) {
    ::close(fd);
    error_ = QStringLiteral("The lock file %1 belongs to another user").arg(path_);
    return false;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    error_ = QStringLiteral("Already running");
    return false;
  }
  // The holder's process id, for people looking at the file.
  if (ftruncate(fd, 0) == 0) {
    const QByteArray pid = QByteArray::number(qint64(getpid())) + '\n';
    [[maybe_unused]] ssize_t n = ::write(fd, pid.constData(), size_t(pid.size()));
  }
  fd_ = fd;
  return true;
}

void SingleInstance::release() {
  if (fd_ < 0) return;
  flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

bool SingleInstance::tryAcquire(const QString& name) {
  // Kept until the process ends, so the instance stays single while it runs.
  static std::unique_ptr<SingleInstance> held;
  if (held && held->isHeld() && held->path_ == lockFileFor(name)) return true;
  auto lock = std::make_unique<SingleInstance>(name);
  if (!lock->acquire()) return false;
  held = std::move(lock);
  return true;
}

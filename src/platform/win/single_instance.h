// One running instance per logon: a lock file in $XDG_RUNTIME_DIR (or /tmp)
// named for the lock, the user and the login session, held with an
// exclusive advisory lock. The kernel drops the lock when the holder ends, so
// a lock file left by a dead process never blocks a new start.
#pragma once

#include <QString>

class SingleInstance {
 public:
  explicit SingleInstance(const QString& name);
  ~SingleInstance();  // releases the lock
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when this object now holds the lock (or already held it); false
  // when another holder has it or the lock file cannot be made.
  bool acquire();
  void release();
  bool isHeld() const { return fd_ >= 0; }
  QString lockFilePath() const { return path_; }
  // Why the last acquire() failed ("already running" or the file error).
  QString lastError() const { return error_; }

  // The program's own check: takes the lock named `name` for the rest of the
  // process's life. False when another instance of this logon holds it.
  static bool tryAcquire(const QString& name);
  // The lock file for a name under the current user and session.
  static QString lockFileFor(const QString& name);

 private:
  QString path_;
  QString error_;
  int fd_ = -1;
};

/*
 * Take opens a table file through SQLite, begins a transaction and runs one query so that the
 * file's shared lock is held, then takes SQLite's own file handle and the file's size under that
 * lock. Read serves bytes from that handle at a moving position, so it works only after Take has
 * returned. The destructor commits and closes, which releases the lock: the copy stays consistent
 * only while the object lives.
 */
#include "backup/engine/table_read_lock.h"

#include <QFile>
#include <QString>

#include <sqlite3.h>

#include "backup/engine/file_names.h"
#include "platform/db/db_error.h"

std::unique_ptr<TTableReadLock> TTableReadLock::Take(const QByteArray& path, int waitMs) {
  if (!IsTableFile(path)) return nullptr;
  const QString name = QFile::decodeName(path.mid(path.lastIndexOf('/') + 1));
  auto lock = std::unique_ptr<TTableReadLock>(new TTableReadLock);
  const auto cannotRead = [&] {
    const QString detail = lock->db_ ? QString::fromUtf8(sqlite3_errmsg(lock->db_)) : QString();
    return EDBEngineError(DBIERR_CANTOPEN, QLatin1String(kMsgCannotOpen) + QLatin1Char(' ') + name, detail);
  };
  // Read-write where it may, so that a hot journal of a writer that died is
  // rolled back first: the file alone is not the committed state then.
  if (sqlite3_open_v2(path.constData(), &lock->db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    // The handle is closed even when opening failed, before the read-only attempt reuses the
    // pointer.
    sqlite3_close(lock->db_);
    lock->db_ = nullptr;
    if (sqlite3_open_v2(path.constData(), &lock->db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) throw cannotRead();
  }
  sqlite3_busy_timeout(lock->db_, waitMs);
  // BEGIN alone takes no lock; the query below is what makes SQLite take the shared lock and wait
  // on a busy file.
  if (sqlite3_exec(lock->db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) throw cannotRead();
  lock->inTx_ = true;
  const int rc = sqlite3_exec(lock->db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  // Extended result codes are cut to their primary code, so any busy variant counts as busy.
  if ((rc & 0xFF) == SQLITE_BUSY)
    throw EDBEngineError(DBIERR_FILEBUSY, QLatin1String(kMsgTableBusy) +
                                              QStringLiteral(" Another workstation's change to %1 did not end within %2 seconds.")
                                                  .arg(name, QString::number(waitMs / 1000.0)));
  if (rc != SQLITE_OK) throw cannotRead();
  if (sqlite3_file_control(lock->db_, "main", SQLITE_FCNTL_FILE_POINTER, &lock->file_) != SQLITE_OK || !lock->file_ ||
      !lock->file_->pMethods)
    throw cannotRead();
  sqlite3_int64 size = 0;
  if (lock->file_->pMethods->xFileSize(lock->file_, &size) != SQLITE_OK) throw cannotRead();
  lock->size_ = size;
  return lock;
}

TTableReadLock::~TTableReadLock() {
  if (inTx_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (db_) sqlite3_close(db_);
}

qint64 TTableReadLock::Read(char* data, qint64 max) {
  // The cap keeps the int cast for xRead in range. With size 100, position 90 and max 64, n is 10.
  const qint64 n = std::min<qint64>({max, size_ - pos_, qint64(1) << 30});
  if (n <= 0) return 0;
  if (file_->pMethods->xRead(file_, data, int(n), pos_) != SQLITE_OK) return -1;
  pos_ += n;
  return n;
}

// A table file's last committed state, for everything that copies table
// files into an archive (the backup engine, ZIP archives). The file is read
// through SQLite's own handle while a read transaction holds its shared
// lock, so another workstation's change is either wholly in the copy or
// wholly out of it, never half. A change whose pages already lie in the
// file (its cache spilled) holds the file's exclusive lock: the reader waits
// for it to end, and a file that stays locked past the wait is not read at
// all rather than read torn.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <memory>

struct sqlite3;
struct sqlite3_file;

// How long a table that another workstation is changing is waited for.
inline constexpr int kTableReadWaitMs = 30000;

class TTableReadLock {
 public:
  // Null when `path` is no table file (it is read as it lies). Throws
  // EDBEngineError when it is one that cannot be had: "Table is busy."
  // (DBIERR_FILEBUSY) when another workstation's change still holds it
  // after `waitMs`, "Cannot open file." (DBIERR_CANTOPEN) when SQLite
  // cannot open or read it.
  static std::unique_ptr<TTableReadLock> Take(const QByteArray& path, int waitMs = kTableReadWaitMs);
  ~TTableReadLock();
  TTableReadLock(const TTableReadLock&) = delete;
  TTableReadLock& operator=(const TTableReadLock&) = delete;

  // The size of the committed file.
  qint64 Size() const { return size_; }
  // The next bytes from the current position; -1 on an error.
  qint64 Read(char* data, qint64 max);
  // Reads from the start again.
  void Rewind() { pos_ = 0; }

 private:
  TTableReadLock() = default;
  sqlite3* db_ = nullptr;
  sqlite3_file* file_ = nullptr;
  qint64 size_ = 0;
  qint64 pos_ = 0;
  bool inTx_ = false;
};

// A row held in edit by another workstation, as the folder's lock registry
// records it: a session of user `user` on another host that has the table
// open and the STOCK-style key (values joined by the unit separator) locked.
// The table must have been opened once, so that the registry exists.
#pragma once

#include <sqlite3.h>

#include <QString>
#include <QStringList>

// Runs `sql` on the folder's lock registry; false when it fails.
inline bool ExecOnLockRegistry(const QString& folder, const QString& sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open((folder + QStringLiteral("/.corvanta.lck")).toUtf8().constData(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    return false;
  }
  const bool ok = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

inline bool HoldRowElsewhere(const QString& folder, const QString& table, const QStringList& keyValues, qint64 rowid,
                             const QString& user = QStringLiteral("carol")) {
  const QString key = keyValues.join(QChar(31));
  const QString sql =
      QStringLiteral("INSERT OR IGNORE INTO sessions (id, user, host, pid, beat) VALUES (9999, '%1', 'elsewhere.invalid', 1, 0);"
                     "INSERT OR IGNORE INTO table_use VALUES (9999, '%2', 0);"
                     "INSERT INTO record_locks VALUES ('%2', '%3', %4, 9999);")
          .arg(QString(user).replace('\'', "''"), table, QString(key).replace('\'', "''"))
          .arg(rowid);
  return ExecOnLockRegistry(folder, sql);
}

// Ends the other workstation's session of HoldRowElsewhere with its locks.
inline bool ReleaseRowsHeldElsewhere(const QString& folder) {
  return ExecOnLockRegistry(folder, QStringLiteral("DELETE FROM record_locks WHERE session = 9999;"
                                                   "DELETE FROM table_use WHERE session = 9999;"
                                                   "DELETE FROM sessions WHERE id = 9999;"));
}

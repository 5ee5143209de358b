// An activity that one live session at a time may run on a data folder (the
// rebuild of a shared table, say). It is recorded in the folder's lock
// registry beside the table locks, so it ends with the session that holds
// it: a process that dies holding one blocks nobody afterwards, and others
// can tell a running activity from a flag that a dead one left behind.
//
//   TActivityLock rebuild("dbKLDS", "LCLIENT rebuild");
//   QString user;
//   if (!rebuild.TryAcquire(&user)) { ... another live session (user) runs it }
//   ...                                   // Release, or the destructor
//
//   TActivityLock::HeldElsewhere("dbKLDS", "LCLIENT rebuild", &user);
#pragma once

#include <QString>
#include <memory>

class TActivityLock {
 public:
  // databaseName: a database, alias or folder (Session.ResolveDirectory).
  TActivityLock(const QString& databaseName, const QString& activity);
  ~TActivityLock();  // releases
  TActivityLock(const TActivityLock&) = delete;
  TActivityLock& operator=(const TActivityLock&) = delete;

  // Takes the activity for this session; false, with the holder's user name,
  // while another live session holds it. A folder without a lock registry
  // (read-only media) knows no other sessions: always true there. A
  // registry that stays busy throws EDBEngineError "Table is busy.".
  bool TryAcquire(QString* holder = nullptr);
  void Release();
  bool Held() const { return held_; }

  // Whether another live session holds the activity (its user in *user).
  static bool HeldElsewhere(const QString& databaseName, const QString& activity, QString* user = nullptr);

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
  bool held_ = false;
};

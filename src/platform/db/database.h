// Databases: names that stand for folders of table files.
//
//   Session.AddAlias("dbKLDS", "/data/klds");        // at start-up
//   Session.setPrivateDir(userPrivateFolder);
//   TTable t; t.setDatabaseName("dbKLDS"); ...        // alias
//   TTable u; u.setDatabaseName("/some/folder"); ...  // a folder works as well
//
//   TDatabase DB1;                                   // application-local database
//   DB1.setDatabaseName("dbKLDS");
//   DB1.setDirectory(folderFromSettings);
//   DB1.Open();                                      // "Path not found." if missing
//   ...
//   DB1.Close();                                     // closes its datasets too
//
// A dataset's DatabaseName is resolved, in this order, to an open or
// registered TDatabase of that name, an alias of the session, or a folder path.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <atomic>
#include <vector>

class TDataSet;
class TDatabase;

class TSession {
 public:
  TSession();
  ~TSession();

  // Aliases (names compared without regard to case).
  void AddAlias(const QString& name, const QString& path);
  void AddStandardAlias(const QString& name, const QString& path, const QString& driver = QString()) {
    Q_UNUSED(driver);
    AddAlias(name, path);
  }
  void SetAliasPath(const QString& name, const QString& path) { AddAlias(name, path); }
  void ModifyAlias(const QString& name, const QString& path) { AddAlias(name, path); }
  void DeleteAlias(const QString& name);
  bool IsAlias(const QString& name) const;
  QString AliasPath(const QString& name) const;  // empty when unknown
  // "STANDARD" for every alias (local tables); empty when unknown.
  QString GetAliasDriverName(const QString& name) const;
  void GetAliasNames(QStringList& list) const;
  // Aliases plus the names of registered TDatabase objects, sorted.
  void GetDatabaseNames(QStringList& list) const;

  // Folder of a database name (TDatabase, alias or folder path). Throws
  // EDBEngineError "Unknown database." for a name that is none of these.
  QString ResolveDirectory(const QString& databaseName) const;

  // Table names of a database matching a wildcard pattern ("*.*", "*"),
  // sorted, with ".DB" when `extensions` is true. System tables (none here)
  // are never listed.
  void GetTableNames(const QString& databaseName, const QString& pattern, bool extensions,
                     bool systemTables, QStringList& list) const;

  // The session's private folder (scratch tables) and network control folder.
  QString PrivateDir() const { return privateDir_; }
  void setPrivateDir(const QString& dir) { privateDir_ = dir; }
  QString NetFileDir() const { return netFileDir_; }
  void setNetFileDir(const QString& dir) { netFileDir_ = dir; }

  // Table passwords are kept for the API's sake; tables carry no passwords.
  void AddPassword(const QString& password);
  void RemovePassword(const QString& password);
  void RemoveAllPasswords();

  // How long a statement waits for another workstation's lock (ms).
  int BusyTimeout() const { return busyTimeout_; }
  void setBusyTimeout(int ms) { busyTimeout_ = ms; }

  // Record locks and table use between workstations (the lock registry of
  // each data folder). UserName is the name other users see in "Record
  // locked by another user." (default: the logon name). LockLapse is how
  // long a session's heartbeat may stand still before its locks are
  // cleared (ms); the heartbeat beats four times per lapse.
  QString UserName() const;
  void setUserName(const QString& name) { userName_ = name; }
  int LockLapse() const { return lockLapse_.load(); }
  void setLockLapse(int ms) { lockLapse_.store(ms < 200 ? 200 : ms); }

  // Registered databases.
  TDatabase* FindDatabase(const QString& name) const;
  const std::vector<TDatabase*>& Databases() const { return databases_; }
  // Closes every registered database (and thereby their datasets).
  void CloseAll();

 private:
  friend class TDatabase;
  void registerDatabase(TDatabase* db);
  void unregisterDatabase(TDatabase* db);

  QMap<QString, QString> aliases_;  // upper-case name -> path
  QMap<QString, QString> aliasNames_;
  QString privateDir_, netFileDir_;
  QStringList passwords_;
  int busyTimeout_ = 3000;
  QString userName_;
  std::atomic<int> lockLapse_{30000};
  std::vector<TDatabase*> databases_;
};

extern TSession Session;

// An application-local database: a name for a folder, with the datasets that
// use it. Registered with the session while it has a DatabaseName.
class TDatabase {
 public:
  TDatabase();
  ~TDatabase();
  TDatabase(const TDatabase&) = delete;
  TDatabase& operator=(const TDatabase&) = delete;

  QString DatabaseName() const { return name_; }
  void setDatabaseName(const QString& name);
  // An alias this database stands on (used when Directory is empty).
  QString AliasName() const { return aliasName_; }
  void setAliasName(const QString& alias) { aliasName_ = alias; }
  // Folder of the tables; overrides the alias.
  QString Directory() const;
  void setDirectory(const QString& dir) { directory_ = dir; }

  // Opening checks that the folder exists (EDBEngineError "Path not found.").
  void Open();
  void Close();  // closes every dataset of this database first
  bool Connected() const { return connected_; }
  void setConnected(bool on) { on ? Open() : Close(); }
  bool Exclusive() const { return exclusive_; }
  void setExclusive(bool on) { exclusive_ = on; }
  bool KeepConnection() const { return keepConnection_; }
  void setKeepConnection(bool on) { keepConnection_ = on; }

  // Datasets currently open on this database (by name).
  std::vector<TDataSet*> DataSets() const;
  void CloseDataSets();

 private:
  QString name_, aliasName_, directory_;
  bool connected_ = false, exclusive_ = false, keepConnection_ = true;
};

// Maintenance of table files: pack, reindex, verify, rebuild, properties.
//
//   PackTableFile("dbKLDS", "CLIENT");      // exclusive; rewrites the file compactly
//   ReindexTableFile("dbKLDS", "CLIENT");
//   TVerifyResult v = VerifyTableFile(path); // v.Level 0 = no errors
//   TRebuildResult r = RebuildTableFile(path); // key breakers go to r.KeyViolTable
//   TTableProps p = GetTableProps(path);
//
// Every tool needs the table free on every workstation (exclusive access) and
// raises EDBEngineError otherwise, leaving the file as it was.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The lock registry of a data folder (sessions, table use and record locks
// of every workstation working there): never a table, never replaced.
inline constexpr const char* kLockRegistryFileName = ".corvanta.lck";
// Whether a file name (or path) in a data folder belongs to its lock
// registry: the registry, its journal, and each session's heartbeat file
// (".corvanta.lck" and every ".corvanta.lck-*"). None of them is data:
// backups leave them out and restores never write them.
bool IsLockRegistryFileName(const QString& fileName);

// Database name (alias/folder) plus table name -> path of NAME.DB.
QString TableFilePath(const QString& databaseName, const QString& tableName);

void PackTableFile(const QString& databaseName, const QString& tableName);
void ReindexTableFile(const QString& databaseName, const QString& tableName);

struct TVerifyResult {
  // 0 no errors; 1 errors found that a rebuild repairs; 3 must be rebuilt by
  // hand; 4 cannot be rebuilt (not a table file).
  int Level = 0;
  QStringList Problems;
};
// Phases reported through progress: 0 header, 1 indexes, 2 data, 8 rebuild.
using TTableToolProgress = std::function<void(int phase, int percent)>;
TVerifyResult VerifyTableFile(const QString& path, const TTableToolProgress& progress = {});

struct TRebuildResult {
  bool Ok = false;
  int Rows = 0;          // rows kept
  int KeyViolations = 0; // rows moved to the key-violation table
  QString KeyViolTable;  // its path when rows were moved
};
// Rewrites the table from its rows: rows that break the primary key go,
// whole, to a key-violation table beside it, committed before the table is
// replaced: KEYVIOL.DB, or KEYVIOL1.DB, KEYVIOL2.DB, ... when that one holds
// a table of other fields or is in use (the first that is new, or free and
// of the same fields, which rows of an earlier rebuild then share). The new file is written beside the table under a
// hidden name and takes the table's name in one atomic rename; the table as
// it was stays beside it as the hidden file RebuildBackupPath(path) (a name
// no table can have) until its next rebuild. A process killed at any moment
// leaves the table readable with all its rows. A table file that is a link
// (inside its folder) is rebuilt in the file it leads to, beside which the
// new and the old file then lie; a link leading out of its folder is
// refused.
TRebuildResult RebuildTableFile(const QString& path, const TTableToolProgress& progress = {});
// ".NAME.DB.old" beside NAME.DB: the table as it was before its last rebuild.
QString RebuildBackupPath(const QString& path);

// Clears what killed runs left in a folder of tables, where that is safe,
// and returns the names of the files removed:
//   - super-journals ("NAME.DB-mj..."), which a commit over several table
//     files writes first and deletes as its last step: one is removed when
//     no journal of the files it lists names it any more (none needs it to
//     decide whether to roll back) and NAME.DB, whose transaction wrote it,
//     is free on every workstation (no commit of it can be running);
//   - the new file of a killed rebuild (".NAME.DB.rebuild", its journal, a
//     half-made ".NAME.DB.old.part"), removed while NAME.DB is held
//     exclusively, so that no rebuild of it can be running.
// Anything busy or unreadable stays for a later run. Opening a database
// (TDatabase::Open) clears its folder, so every start of the program does.
QStringList ClearCrashLeftovers(const QString& folder);

// Holds a table file exclusively on this and every other workstation (as the
// tools do) while it lives; EDBEngineError "Table is busy." naming the user
// who has it open otherwise. A missing file is not held (nobody can have it
// open).
class TTableFileLock {
 public:
  explicit TTableFileLock(const QString& path);
  ~TTableFileLock();
  TTableFileLock(const TTableFileLock&) = delete;
  TTableFileLock& operator=(const TTableFileLock&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

// Puts the complete table file `newFile` (in the same folder) in the place of
// the table file `path` with one atomic rename, so that whatever moment the
// process is killed at, the table is the old file or the new one. A hot
// journal of the old file (its writer crashed) is rolled back into the old
// file first, and no journal is left that the new file could meet and have
// rolled into it. The caller holds the table exclusively (TTableFileLock).
// When `path` is a link inside its folder, the file it leads to is replaced
// and the link stays; a link leading out of its folder, or nowhere, is
// refused (EDatabaseError) and nothing changes.
// EDBEngineError when the old file is busy or the rename fails.
void ReplaceTableFile(const QString& newFile, const QString& path);

struct TTableProps {
  int Fields = 0;
  int RecordSize = 0;     // bytes of the declared fixed-size fields
  int Indexes = 0;        // primary + secondary
  int Validities = 0;
  int References = 0;
  int RestructureVersion = 0;
  int AuxPasswords = 0;
  int CodePage = 1252;
  int BlockSize = 0;      // file page size
  int TableLevel = 7;
  qint64 Rows = 0;
};
// False when the file is not a readable table.
bool GetTableProps(const QString& path, TTableProps& props);

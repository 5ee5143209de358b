// The layout of a table file NAME.DB: one SQLite table, its primary index
// ("PRIMARY", UNIQUE), secondary indexes under their own names, and a small
// catalogue table recording each index's number, fields and options.
#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/db/db_error.h"
#include "platform/db/field.h"
#include "platform/db/internal/sqlite_util.h"

namespace dbi {

inline constexpr const char* kIndexCatalog = "__corvanta_index";
inline constexpr const char* kSeqTable = "__corvanta_seq";
inline constexpr const char* kPrimaryIndexName = "PRIMARY";

struct TableSchema {
  QString table;        // SQLite table name inside the file
  TFieldDefs fields;
  TIndexDefs indexes;   // primary (when present) then secondary by slot
  QStringList primaryFields;
  bool hasPrimary = false;
  // Every index the catalogue records, present in the file or not (what a
  // rebuild restores).
  TIndexDefs catalog;
};

// "CLIENT", "client.db" -> "CLIENT" (upper case, no extension): the table's
// identity, the same whatever the case it is written in.
QString tableBaseName(const QString& name);
// "Leads 2024.db" -> "Leads 2024": the file name a new table gets, as written.
QString tableFileStem(const QString& name);
// Folder + table name -> full path of the table file: an existing file whose
// name matches regardless of case, else the name as written plus ".DB".
QString tableFilePath(const QString& folder, const QString& tableName);

// The file a table file's path reaches: the path itself (made absolute), or
// for a link the file it leads to, which must lie in the link's own folder
// or below it; a link leading elsewhere, or nowhere, is refused
// (kMsgTableLinkOutside). What replaces a table's file replaces this one, so
// that a link and its target never part.
QString tableFileTarget(const QString& path);

TableSchema readSchema(Connection& c);
// Creates the file; throws (and removes a half-made file) on failure. A
// scratch file is made as writeAsScratch writes.
void createTableFile(const QString& path, const QString& tableName, const TFieldDefs& fields,
                     const TIndexDefs& indexes, bool scratch = false);
void addIndex(Connection& c, TableSchema& schema, const QString& name, const QString& fields,
              TIndexOptions options);
void dropIndex(Connection& c, TableSchema& schema, const QString& name);
bool hasSecondaryIndex(Connection& c, int slot);
bool hasPrimaryIndex(Connection& c);
// Adds a column (ALTER TABLE ... ADD) with its declared type.
void addColumn(Connection& c, const TableSchema& schema, const QString& name, const QString& declared);
void installAutoInc(Connection& c, const QString& table, const QString& column);
// Replaces the numbering trigger of files made by earlier versions (which
// scanned the whole table on every insert); nothing happens on current files.
void upgradeAutoInc(Connection& c, const TableSchema& schema);
// A row counter kept by triggers, so a table's size is known without
// counting (grids over large tables open at once).
void installRowCounter(Connection& c, const QString& table);
// The SQL that reads the counter, or empty when the file has none.
QString rowCounterSql(Connection& c);

// Advisory open locks on table files: shared for every open, exclusive for
// exclusive opens. They work between processes and within this one.
// Exclusive opens, and shared ones that announce themselves (tables kept
// open), are also entered in the folder's lock registry, so workstations
// whose file locks do not reach each other still see them.
class LockRegistry;
struct LockEntry;
struct ResolvedFile;
// What shared opens of one table file through the same path keep between
// opens (a query reopened row after row): the path as the system takes it,
// the file it reached and the entry of its descriptor, so that an open
// finding the path still reaching that file (one look) looks nothing up.
struct FileLockHint {
  QByteArray encoded;
  QString key;
  dev_t dev{};
  ino_t ino{};
  std::shared_ptr<LockEntry> entry;
};
class FileLockRef {
 public:
  // Throws EDBEngineError "Table is busy." when the lock cannot be had.
  FileLockRef(const QString& path, bool exclusive, const QString& context, bool announce = false);
  // A shared open, not announced, through a hint kept by the caller.
  FileLockRef(const QString& path, const QString& context, FileLockHint& hint);
  ~FileLockRef();
  FileLockRef(const FileLockRef&) = delete;
  // The folder's registry when this use is entered there (else nullptr) and
  // the table's name in it.
  std::shared_ptr<LockRegistry> registry() const;
  QString registryTable() const;
  // The file the path reached when the lock was taken (fileIdentity), 0
  // when unknown: a caller that checks whether a file was replaced since it
  // last saw it needs no second look at the path.
  quint64 fileId() const { return fileId_; }

 private:
  ResolvedFile take(const QString& path, bool exclusive, const QString& context, bool announce);
  QString key_;
  std::shared_ptr<LockEntry> entry_;
  bool announced_ = false;
  quint64 fileId_ = 0;
};
// The identity (device and inode) of the file a path reaches now, 0 when
// none: a file made anew under the same name has another.
quint64 fileIdentity(const QString& path);
// The name a table file goes by in its folder's lock registry.
QString registryTableName(const QString& path);
// True when the file can be locked exclusively right now.
bool fileIsFree(const QString& path);
// Raises an engine error of a statement on table files again under
// `context` (the table's name). "Table is busy." because another process
// holds SQLite's lock on one of the connection's files names that process's
// session when it has not been heard from for a while (a workstation
// stopped in the middle of a write keeps the lock until it runs on):
// "Table: NAME, held by USER on HOST, not heard from since hh:mm".
[[noreturn]] void rethrowTableError(const EDBEngineError& e, Connection& c, const QString& context);

// The key-violation table a rebuild or a batch move fills, opened by the
// caller at the first row that needs it: NAME.DB in the folder, or, when
// that holds a table of other fields or is in use, NAME1.DB, NAME2.DB, ...:
// the first that is new (made with the rows' fields and no key) or free and
// of exactly these fields, so that every moved row keeps all its values and
// rows moved earlier share it. The table is held exclusively while open.
// Each row is added in one transaction, begun with the first row, that
// commit() keeps. Rows not committed are rolled back by rollback(), close()
// or the sink's end; close() then closes the table and only then releases
// its lock.
class KeyViolSink {
 public:
  KeyViolSink() = default;
  KeyViolSink(const KeyViolSink&) = delete;
  KeyViolSink& operator=(const KeyViolSink&) = delete;

  bool isOpen() const { return conn_ != nullptr; }
  // Opens the table `name` (or NAME1, ...) in `folder` for rows of
  // `fields`, whose values add() takes in that order. Returns its path.
  QString open(const QString& folder, const QString& name, const TFieldDefs& fields);
  void add(const std::vector<QVariant>& values);
  // Keeps the rows added; nothing when none were.
  void commit();
  void rollback() { tx_.reset(); }
  void close();

 private:
  // Declared in the order they are taken, so that they end in reverse:
  // transaction, connection, lock.
  std::unique_ptr<FileLockRef> lock_;
  std::shared_ptr<Connection> conn_;
  std::optional<Transaction> tx_;
  QString insert_;
};

// Closes the connections that dropped queries keep for reuse (query.cpp)
// whose table files were deleted or replaced since, so that none holds a
// removed file's disk space. Code that removes or replaces table files
// calls it; others are found within seconds anyway.
void closeStaleKeptQueries();
// The same for descriptors kept of closed tables (called by the above).
void closeStaleIdleDescriptors();

}  // namespace dbi

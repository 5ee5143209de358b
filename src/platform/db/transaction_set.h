// A transaction over more table files than one TTransaction can join (a
// client move or purge touches some thirty): the files are split into groups
// of TTransaction::kMaxTables, each group one TTransaction, all started
// before the first statement and committed together at the end.
//
//   TTransactionSet tr;
//   for (const QString& t : tables) tr.AddTable("dbKLDS", t);
//   tr.AddTable("dbCONTACT", "ACTIVITY");
//   tr.Start();
//   tr.Exec("ACTIVITY", "UPDATE %t SET ClientID = ? WHERE ClientID = ?", {newId, oldId});
//   ...
//   tr.Commit();                  // or leave scope: every group rolled back
//
// Any failure of a statement (a row locked by another session, a key
// already present, a missing column) leaves every file as it was once the
// set is rolled back. Commit commits the groups one after another; since
// every group holds its files' write locks from Start on and every
// statement has already run, a commit can then fail only on an I/O error
// of the disk; the groups not yet committed are rolled back and the error
// reaches the caller. Statements of one call reach only tables of one group
// (%{NAME} of another group is refused), so a statement that joins tables
// should name them in one AddTable run of at most kMaxTables.
#pragma once

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

class TTransaction;

class TTransactionSet {
 public:
  TTransactionSet();
  ~TTransactionSet();  // rolls back what is started and not committed
  TTransactionSet(const TTransactionSet&) = delete;
  TTransactionSet& operator=(const TTransactionSet&) = delete;

  // Joins a table file; only before Start. "Table does not exist." when the
  // file is missing. Joining a table twice is harmless.
  void AddTable(const QString& databaseName, const QString& tableName);
  bool HasTable(const QString& tableName) const;
  int TableCount() const;
  // Begins every group, in the order the tables were joined.
  void Start();
  bool Active() const;
  int Exec(const QString& tableName, const QString& sql, const std::vector<QVariant>& args = {});
  std::vector<QVariantList> Select(const QString& tableName, const QString& sql,
                                   const std::vector<QVariant>& args = {});
  void Commit();
  void Rollback();

 private:
  TTransaction& groupOf(const QString& tableName);
  std::vector<std::unique_ptr<TTransaction>> groups_;
  std::vector<int> counts_;  // tables per group
  bool started_ = false, ended_ = false;
};

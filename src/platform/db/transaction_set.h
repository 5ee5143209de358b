// A transaction over the table files of a change that touches many tables
// (a client move or purge touches some thirty): one TTransaction, so one
// connection with every file attached and one COMMIT, atomic over all of
// them however many they are (up to TTransaction::kMaxTables).
//
//   TTransactionSet tr;
//   for (const QString& t : tables) tr.AddTable("dbKLDS", t);
//   tr.AddTable("dbCONTACT", "ACTIVITY");
//   tr.Start();
//   tr.Exec("ACTIVITY", "UPDATE %t SET ClientID = ? WHERE ClientID = ?", {newId, oldId});
//   ...
//   tr.Commit();                  // or leave scope: rolled back
//
// Any failure of a statement (a row locked by another session, a key
// already present, a missing column) leaves every file as it was once the
// set is rolled back, and so does a process killed or a machine failing at
// any moment, the commit included. Statements may join any of the tables
// (%{NAME}).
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
  // Begins the transaction, waiting for other writers of the files.
  void Start();
  bool Active() const;
  int Exec(const QString& tableName, const QString& sql, const std::vector<QVariant>& args = {});
  std::vector<QVariantList> Select(const QString& tableName, const QString& sql,
                                   const std::vector<QVariant>& args = {});
  void Commit();
  void Rollback();

 private:
  std::unique_ptr<TTransaction> tr_;
  int count_ = 0;
};

// Changes over several table files as one transaction: all of them or none.
//
//   TTransaction tr;
//   tr.AddTable("dbKLDS", "POLICY");
//   tr.AddTable("dbKLDS", "ANNUITY");
//   tr.AddTable("dbKLDS", "COMPANY");
//   tr.Start();                                   // waits for other writers
//   tr.Exec("POLICY", "UPDATE %t SET Company = ? WHERE Company = ?", {newName, oldName});
//   ...
//   tr.Commit();                                  // or leave scope: rolled back
//
// The first table file joined is the main file of the transaction, the others
// are attached to it, so the one COMMIT is atomic over all of them: the
// rollback journal of each file names a super-journal, and a process killed
// (or a machine failing) at any moment of the commit leaves every file as it
// was before or every file as it is after. That holds only for files in a
// rollback journal mode with syncing on, which AddTable sees to. Up to
// kMaxTables files take part (the project's SQLite is built to attach that
// many: scripts/build-sqlite.sh).
// Each file is held open (shared) from AddTable until the transaction ends,
// so an exclusive open by the table tools waits for it. Values reach SQL only
// as bound parameters; %t stands for the statement's table and %{NAME} for
// another joined table (subqueries, INSERT ... SELECT).
#pragma once

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

class TTransaction {
 public:
  // The most table files one transaction can join: the main file and 125
  // attached ones.
  static constexpr int kMaxTables = 126;

  TTransaction();
  ~TTransaction();  // rolls back a started, uncommitted transaction
  TTransaction(const TTransaction&) = delete;
  TTransaction& operator=(const TTransaction&) = delete;

  // Joins a table file (database name or folder, table name). Only before
  // Start. "Table does not exist." when the file is missing.
  void AddTable(const QString& databaseName, const QString& tableName);
  bool HasTable(const QString& tableName) const;
  // Begins the transaction (BEGIN IMMEDIATE).
  void Start();
  bool Active() const { return started_ && !ended_; }
  // Runs one statement on a joined table; %t is replaced by its qualified
  // name. Returns the number of rows changed. An engine error names the
  // table and leaves the transaction to be rolled back.
  int Exec(const QString& tableName, const QString& sql, const std::vector<QVariant>& args = {});
  // Runs a query on the joined tables and returns its rows (values as
  // stored: integers, reals, ISO text for dates, null).
  std::vector<QVariantList> Select(const QString& tableName, const QString& sql,
                                   const std::vector<QVariant>& args = {});
  void Commit();
  void Rollback();

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
  bool started_ = false, ended_ = false;
};

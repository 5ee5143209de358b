/*
 * Forwards every call to one owned TTransaction and adds only a count of the distinct tables
 * joined.
 */
#include "platform/db/transaction_set.h"

#include "platform/db/transaction.h"

TTransactionSet::TTransactionSet() : tr_(std::make_unique<TTransaction>()) {}

TTransactionSet::~TTransactionSet() = default;  // the transaction rolls itself back

void TTransactionSet::AddTable(const QString& databaseName, const QString& tableName) {
  // This check keeps count_ at distinct tables, because a repeated join returns quietly without
  // saying so.
  if (tr_->HasTable(tableName)) return;
  tr_->AddTable(databaseName, tableName);
  // The table is counted only after the join returns, so a join that fails is not counted.
  ++count_;
}

bool TTransactionSet::HasTable(const QString& tableName) const { return tr_->HasTable(tableName); }

int TTransactionSet::TableCount() const { return count_; }

void TTransactionSet::Start() { tr_->Start(); }

bool TTransactionSet::Active() const { return tr_->Active(); }

int TTransactionSet::Exec(const QString& tableName, const QString& sql, const std::vector<QVariant>& args) {
  return tr_->Exec(tableName, sql, args);
}

std::vector<QVariantList> TTransactionSet::Select(const QString& tableName, const QString& sql,
                                                  const std::vector<QVariant>& args) {
  return tr_->Select(tableName, sql, args);
}

void TTransactionSet::Commit() { tr_->Commit(); }

void TTransactionSet::Rollback() { tr_->Rollback(); }

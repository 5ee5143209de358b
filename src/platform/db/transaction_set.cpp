#include "platform/db/transaction_set.h"

#include "platform/db/db_error.h"
#include "platform/db/transaction.h"

TTransactionSet::TTransactionSet() = default;

TTransactionSet::~TTransactionSet() {
  if (Active()) {
    try {
      Rollback();
    } catch (...) {
    }
  }
}

void TTransactionSet::AddTable(const QString& databaseName, const QString& tableName) {
  if (started_) DatabaseError(QStringLiteral("Tables join a transaction before it starts"));
  if (HasTable(tableName)) return;
  if (groups_.empty() || counts_.back() >= TTransaction::kMaxTables) {
    groups_.push_back(std::make_unique<TTransaction>());
    counts_.push_back(0);
  }
  groups_.back()->AddTable(databaseName, tableName);
  ++counts_.back();
}

bool TTransactionSet::HasTable(const QString& tableName) const {
  for (const auto& g : groups_)
    if (g->HasTable(tableName)) return true;
  return false;
}

int TTransactionSet::TableCount() const {
  int n = 0;
  for (int c : counts_) n += c;
  return n;
}

void TTransactionSet::Start() {
  if (started_) DatabaseError(QStringLiteral("The transaction has already started"));
  if (groups_.empty()) DatabaseError(QStringLiteral("No table joins the transaction"));
  started_ = true;
  try {
    for (auto& g : groups_) g->Start();
  } catch (...) {
    Rollback();
    throw;
  }
}

bool TTransactionSet::Active() const { return started_ && !ended_; }

TTransaction& TTransactionSet::groupOf(const QString& tableName) {
  if (!Active()) DatabaseError(QStringLiteral("No transaction is active"));
  for (auto& g : groups_)
    if (g->HasTable(tableName)) return *g;
  EngineError(DBIERR_NOSUCHTABLE, tableName);
}

int TTransactionSet::Exec(const QString& tableName, const QString& sql, const std::vector<QVariant>& args) {
  return groupOf(tableName).Exec(tableName, sql, args);
}

std::vector<QVariantList> TTransactionSet::Select(const QString& tableName, const QString& sql,
                                                  const std::vector<QVariant>& args) {
  return groupOf(tableName).Select(tableName, sql, args);
}

void TTransactionSet::Commit() {
  if (!Active()) DatabaseError(QStringLiteral("No transaction is active"));
  ended_ = true;
  size_t i = 0;
  try {
    for (; i < groups_.size(); ++i) groups_[i]->Commit();
  } catch (...) {
    for (size_t k = i + 1; k < groups_.size(); ++k) groups_[k]->Rollback();
    throw;
  }
}

void TTransactionSet::Rollback() {
  if (!Active()) return;
  ended_ = true;
  for (auto& g : groups_) g->Rollback();
}

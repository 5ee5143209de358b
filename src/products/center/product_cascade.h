// Deleting and moving one product with every row that hangs on it. Each is
// one transaction over all the table files involved: a failure leaves every
// table as it was and raises the engine's error (EDatabaseError).
#pragma once

#include <QString>
#include <cstdint>

struct TProductKey {
  int32_t ClientID = 0;
  int16_t DependentID = 0;
  int16_t SequenceNo = 0;
};

// Deletes the product (kind, key) from its table with its commission
// splits, payments, deposits, allocations, sub-accounts and transactions (by
// `number` for variable contracts), balance history, receipts, tracking
// items and image containers. Returns false when the kind has no table.
bool DeleteProductRows(int kind, const TProductKey& key, const QString& number);

// The number the next product of a person gets in a product table: one more
// than the person's highest SequenceNo, 1 when the person has none.
int16_t NextProductNumber(const QString& tableName, int32_t clientId, int16_t dependentId);

// Gives the product (kind, key) and its rows to the person (targetClient,
// targetDependent) under `newSequenceNo`. Returns false when the product row
// is not there (nothing changes).
bool MoveProductRows(int kind, const TProductKey& key, int32_t targetClient, int16_t targetDependent,
                     int16_t newSequenceNo);

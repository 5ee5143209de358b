// Share and unit arithmetic of the market-linked holdings.
//
// Every figure is kept to the decimals its column declares: shares and
// transaction units four (NUMERIC(6,4)), sub-account unit balances and unit
// values six (NUMERIC(10,6), NUMERIC(6,6)), money four (the currency type's
// own precision). Sums are taken in whole steps of the last decimal so that,
// for example, buying 10.1 shares and selling 10.1 leaves exactly zero.
//
// The totals of one holding or sub-account are read with one aggregate query
// over its rows, never one read per row.
#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>

inline constexpr int kShareDecimals = 4;
inline constexpr int kUnitBalanceDecimals = 6;
inline constexpr int kUnitValueDecimals = 6;
inline constexpr int kMoneyDecimals = 4;

// Rounds half away from zero to `decimals` places.
double RoundTo(double value, int decimals);

// Shares bought for an amount at a price; nullopt when the price is 0.
std::optional<double> SharesFor(double amount, double price);
// Shares a distribution buys: amount per share x share balance / price;
// 0 when that cannot be computed (a price of 0).
double DistributionShares(double amountPerShare, double shareBalance, double price);
// Money value of a number of shares or units at a price.
double ValueOf(double units, double price);

// The key of a stock or fund holding.
struct THoldingKey {
  int32_t clientId = 0;
  int16_t dependentId = 0;
  int16_t sequenceNo = 0;
};

// Share total and invested amount of a holding's SDEPOSIT rows. A declared
// distribution counts only when it was reinvested (RID or RICG).
struct THoldingTotals {
  double shares = 0;
  double invested = 0;
  int rows = 0;  // every row of the holding, counted or not
  QDate first;   // date of the earliest row (invalid without rows)
};
// All rows (before: invalid), or only those dated before `before`
// (inclusive: on or before it).
THoldingTotals HoldingTotals(const THoldingKey& key, const QDate& before = QDate(), bool inclusive = false);

// Units and amount of one sub-account's transactions (table VANNTX or
// VLIFETX).
struct TSubAccountTxTotals {
  double units = 0;
  double amount = 0;
  int rows = 0;
};
// All transactions, or (upTo valid) those dated on or before upTo.
TSubAccountTxTotals SubAccountTxTotals(const QString& txTable, const QString& number, const QString& cusip,
                                       const QString& fundCode, const QDate& upTo = QDate());
// The totals of every sub-account of a contract, keyed "CUSIP|FundCode"
// (upper case), in one grouped query.
std::map<QString, TSubAccountTxTotals> ContractTxTotals(const QString& txTable, const QString& number);

// A sub-account's balance fields as a transaction moves them.
struct TSubAccountState {
  bool fixed = false;
  double unitBalance = 0;
  double unitValue = 0;
  double currentValue = 0;
  QDate asOf, uvAsOf;
};
// A saved transaction: a later date takes the transaction's price as unit
// value and its date as both as-of dates; then a fixed account adds units
// and amount, a variable one adds units and values them at the unit value.
void ApplySubAccountTx(TSubAccountState& sa, const QDate& txDate, double units, double unitPrice, double amount);
// A deleted transaction: a fixed account gives back units and amount, a
// variable one units and units x the transaction's price.
void RemoveSubAccountTx(TSubAccountState& sa, double units, double unitPrice, double amount);

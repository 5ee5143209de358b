/*
 * Provides the rounding, share and value arithmetic of holdings, and the SQL totals over SDEPOSIT,
 * VANNTX and VLIFETX. Sums run in the database as integers counting steps of the last kept decimal
 * and are turned back into doubles here, so totals pick up no float drift row by row.
 * ApplySubAccountTx and RemoveSubAccountTx update a sub-account's state in place as transactions
 * are added or taken away.
 */
#include "products/holdings/holding_math.h"

#include <cmath>

#include <memory>

#include "platform/db/database.h"
#include "platform/db/query.h"

namespace {

double scaleOf(int decimals) { return std::pow(10.0, decimals); }

// A column summed in whole steps of its last decimal (exact in SQLite's
// 64-bit integers), as SQL text.
QString stepSum(const QString& expr, int decimals, const QString& condition = QString()) {
  // With 2 decimals, a column x becomes CAST(ROUND(COALESCE(x,0)*100) AS INTEGER), so 0.10 and
  // 0.20 sum as 10 + 20 = 30 steps and read back as 0.30. A NULL value counts as 0, and with a
  // condition the rows that fail it add 0.
  const QString steps = QStringLiteral("CAST(ROUND(COALESCE(%1,0)*%2) AS INTEGER)")
                            .arg(expr, QString::number(qint64(scaleOf(decimals))));
  if (condition.isEmpty()) return QStringLiteral("SUM(%1)").arg(steps);
  return QStringLiteral("SUM(CASE WHEN %1 THEN %2 ELSE 0 END)").arg(condition, steps);
}

// A SUM over no rows is NULL, which reads here as 0 steps.
double fromSteps(const QVariant& v, int decimals) { return double(v.toLongLong()) / scaleOf(decimals); }

}  // namespace

double RoundTo(double value, int decimals) {
  const double s = scaleOf(decimals);
  // Nudged by the double's own error so that 1.00005 rounds up as written.
  const double scaled = value * s;
  // For example, 1.00005 to 4 decimals may scale to just under 10000.5; the nudge makes it round
  // to 10001, giving 1.0001.
  const double r = std::round(scaled + (scaled >= 0 ? 1e-9 : -1e-9));
  return r / s + 0.0;  // no negative zero
}

std::optional<double> SharesFor(double amount, double price) {
  // A zero price gives nullopt and leaves the fallback to the caller.
  if (price == 0) return std::nullopt;
  return RoundTo(amount / price, kShareDecimals);
}

double DistributionShares(double amountPerShare, double shareBalance, double price) {
  // Returns 0 rather than infinity or NaN when the price is zero or not finite, or when the
  // product is not finite.
  if (price == 0 || !std::isfinite(price)) return 0;
  const double v = amountPerShare * shareBalance / price;
  return std::isfinite(v) ? RoundTo(v, kShareDecimals) : 0;
}

double ValueOf(double units, double price) { return RoundTo(units * price, kMoneyDecimals); }

THoldingTotals HoldingTotals(const THoldingKey& key, const QDate& before, bool inclusive) {
  // A declared distribution counts only when reinvested.
  const QString counts = QStringLiteral("NOT (COALESCE(Declared,0) <> 0 AND COALESCE(RID,0) = 0 AND COALESCE(RICG,0) = 0)");
  QStringList sql;
  // The condition applies only to the two sums. N counts, and F takes the first date of, every row
  // that passes the WHERE, whether counted or not.
  sql << QStringLiteral("SELECT %1 AS S, %2 AS I, COUNT(*) AS N, MIN(DepositDate) AS F FROM SDEPOSIT")
             .arg(stepSum(QStringLiteral("Shares"), kShareDecimals, counts),
                  stepSum(QStringLiteral("InitialContribution"), kMoneyDecimals, counts))
      << QStringLiteral("WHERE ClientID = :cid AND DependentID = :did AND SequenceNo = :seq");
  // An invalid before date sums every row of the holding; otherwise inclusive decides whether rows
  // dated on that day count.
  if (before.isValid())
    sql << (inclusive ? QStringLiteral("AND DepositDate <= :before") : QStringLiteral("AND DepositDate < :before"));
  // Made again on every call: the table layer keeps the prepared statement
  // of a query it has seen for the next query of the same text.
  TQuery q;
  q.setDatabaseName(QStringLiteral("dbKLDS"));
  q.SQL() = sql;
  q.ParamByName(QStringLiteral("cid"))->setAsInteger(key.clientId);
  q.ParamByName(QStringLiteral("did"))->setAsSmallInt(key.dependentId);
  q.ParamByName(QStringLiteral("seq"))->setAsSmallInt(key.sequenceNo);
  if (before.isValid()) q.ParamByName(QStringLiteral("before"))->setAsDate(before);
  q.Open();
  THoldingTotals out;
  out.shares = fromSteps(q.FieldByName(QStringLiteral("S"))->Value(), kShareDecimals);
  out.invested = fromSteps(q.FieldByName(QStringLiteral("I"))->Value(), kMoneyDecimals);
  out.rows = q.FieldByName(QStringLiteral("N"))->AsInteger();
  const QVariant first = q.FieldByName(QStringLiteral("F"))->Value();
  // Only the first ten characters are parsed as an ISO date, so a stored date with a time part
  // still reads. With no rows, first stays an invalid date.
  if (first.isValid() && !first.isNull()) out.first = QDate::fromString(first.toString().left(10), Qt::ISODate);
  q.Close();
  return out;
}

namespace {

// The table name is one of two fixed names, never outside input.
QString txTableName(const QString& txTable) {
  // Any name other than VLIFETX, in any letter case, falls back to VANNTX.
  return txTable.compare(QLatin1String("VLIFETX"), Qt::CaseInsensitive) == 0 ? QStringLiteral("VLIFETX")
                                                                              : QStringLiteral("VANNTX");
}

QString txSums() {
  return QStringLiteral("%1 AS U, %2 AS A, COUNT(*) AS N")
      .arg(stepSum(QStringLiteral("Units"), kShareDecimals), stepSum(QStringLiteral("Amount"), kMoneyDecimals));
}

TSubAccountTxTotals readTxSums(const TQuery& q) {
  TSubAccountTxTotals out;
  out.units = fromSteps(q.FieldByName(QStringLiteral("U"))->Value(), kShareDecimals);
  out.amount = fromSteps(q.FieldByName(QStringLiteral("A"))->Value(), kMoneyDecimals);
  out.rows = q.FieldByName(QStringLiteral("N"))->AsInteger();
  return out;
}

}  // namespace

TSubAccountTxTotals SubAccountTxTotals(const QString& txTable, const QString& number, const QString& cusip,
                                       const QString& fundCode, const QDate& upTo) {
  TQuery q;
  q.setDatabaseName(QStringLiteral("dbKLDS"));
  // Number, CUSIP and FundCode must match exactly. A valid upTo keeps transactions dated on or
  // before it; an invalid one keeps them all.
  q.SQL() << QStringLiteral("SELECT %1 FROM %2").arg(txSums(), txTableName(txTable))
          << QStringLiteral("WHERE Number = :pNumber AND CUSIP = :pCusip AND FundCode = :pFund");
  if (upTo.isValid()) q.SQL() << QStringLiteral("AND TxDate <= :upto");
  q.ParamByName(QStringLiteral("pNumber"))->setAsString(number);
  q.ParamByName(QStringLiteral("pCusip"))->setAsString(cusip);
  q.ParamByName(QStringLiteral("pFund"))->setAsString(fundCode);
  if (upTo.isValid()) q.ParamByName(QStringLiteral("upto"))->setAsDate(upTo);
  q.Open();
  const TSubAccountTxTotals out = readTxSums(q);
  q.Close();
  return out;
}

std::map<QString, TSubAccountTxTotals> ContractTxTotals(const QString& txTable, const QString& number) {
  TQuery q;
  q.setDatabaseName(QStringLiteral("dbKLDS"));
  // Groups case-insensitively by sub-account and fund. Each map key is the upper-cased CUSIP, then
  // "|", then the upper-cased FundCode, so lookups must use that form.
  q.SQL() << QStringLiteral("SELECT UPPER(CUSIP) AS C, UPPER(FundCode) AS F, %1 FROM %2").arg(txSums(), txTableName(txTable))
          << QStringLiteral("WHERE Number = :pNumber GROUP BY UPPER(CUSIP), UPPER(FundCode)");
  q.ParamByName(QStringLiteral("pNumber"))->setAsString(number);
  q.Open();
  std::map<QString, TSubAccountTxTotals> out;
  for (q.First(); !q.Eof(); q.Next())
    out[q.FieldByName(QStringLiteral("C"))->AsString() + QLatin1Char('|') + q.FieldByName(QStringLiteral("F"))->AsString()] =
        readTxSums(q);
  q.Close();
  return out;
}

void ApplySubAccountTx(TSubAccountState& sa, const QDate& txDate, double units, double unitPrice, double amount) {
  // An empty as-of date counts as earlier than any date.
  if (txDate.isValid() && (!sa.asOf.isValid() || txDate > sa.asOf)) {
    sa.asOf = txDate;
    sa.uvAsOf = txDate;
    sa.unitValue = RoundTo(unitPrice, kUnitValueDecimals);
  }
  sa.unitBalance = RoundTo(sa.unitBalance + units, kUnitBalanceDecimals);
  // A fixed sub-account's value follows the amounts. Any other is revalued at balance × unit
  // value; for example, 10 units plus 5 at 12.00 gives 15 units worth 180.00.
  if (sa.fixed)
    sa.currentValue = RoundTo(sa.currentValue + amount, kMoneyDecimals);
  else
    sa.currentValue = ValueOf(sa.unitBalance, sa.unitValue);
}

// Leaves the as-of dates and unit value alone. A non-fixed value drops by the transaction's own
// units × price (5 × 12.00 = 60.00), not by a revaluation.
void RemoveSubAccountTx(TSubAccountState& sa, double units, double unitPrice, double amount) {
  sa.unitBalance = RoundTo(sa.unitBalance - units, kUnitBalanceDecimals);
  if (sa.fixed)
    sa.currentValue = RoundTo(sa.currentValue - amount, kMoneyDecimals);
  else
    sa.currentValue = RoundTo(sa.currentValue - ValueOf(units, unitPrice), kMoneyDecimals);
}

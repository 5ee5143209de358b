#include "reports/updates/global_update.h"

#include <QTime>
#include <vector>

#include "platform/db/db_error.h"
#include "platform/db/transaction.h"

namespace {

QString Iso(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
QString Now() { return QTime::currentTime().toString(QStringLiteral("HH:mm:ss")); }

// The key of a holding's transactions, against the STOCK row named `s`.
const char* const kHoldingKey =
    "d.ClientID = %t.ClientID AND d.DependentID = %t.DependentID AND d.SequenceNo = %t.SequenceNo";

// Revalues the matching holdings that have transactions: value = price x
// shares held; the as-of date moves forward only.
void Revalue(TTransaction& tr, const QString& where, const std::vector<QVariant>& whereArgs, const QDate& date) {
  std::vector<QVariant> args = {Iso(date), Iso(date)};
  args.insert(args.end(), whereArgs.begin(), whereArgs.end());
  tr.Exec(QStringLiteral("STOCK"),
          QStringLiteral("UPDATE %t SET CurrentValue = CurrentPrice * (SELECT sum(d.Shares) FROM %{SDEPOSIT} d WHERE %1), "
                         "AsOf = CASE WHEN AsOf IS NULL OR AsOf < ? THEN ? ELSE AsOf END "
                         "WHERE %2 AND EXISTS (SELECT 1 FROM %{SDEPOSIT} d WHERE %1)")
              .arg(QLatin1String(kHoldingKey), where),
          args);
}

}  // namespace

int RunGlobalUpdate(const TGlobalUpdateRequest& r, const std::function<bool(int, int)>& progress, bool* cancelled) {
  if (cancelled) *cancelled = false;
  const QString company = r.company.left(40);
  const QString ptype = r.productType.left(25);
  TTransaction tr;
  int changed = 0;
  if (r.mode == guInterestRate) {
    tr.AddTable(r.database, QStringLiteral("ANNUITY"));
    tr.AddTable(r.database, QStringLiteral("ARHIST"));
    tr.Start();
    changed = tr.Exec(QStringLiteral("ANNUITY"),
                      QStringLiteral("UPDATE %t SET CurrentRate = ? WHERE Company = ? AND ProductType = ?"),
                      {r.value, company, ptype});
    tr.Exec(QStringLiteral("ARHIST"),
            QStringLiteral("INSERT INTO %t (PriceChangeDate, PriceChangeTime, ProductType, Company, Rate) "
                           "VALUES (?, ?, ?, ?, ?)"),
            {Iso(r.date), Now(), ptype, company, r.value});
    tr.Commit();
    return changed;
  }

  tr.AddTable(r.database, QStringLiteral("STOCK"));
  tr.AddTable(r.database, QStringLiteral("SDEPOSIT"));
  tr.AddTable(r.database, QStringLiteral("SPHIST"));
  tr.Start();
  if (r.mode == guPricePerShare) {
    // Price, price date and the revaluation in one pass over the holdings.
    changed = tr.Exec(
        QStringLiteral("STOCK"),
        QStringLiteral("UPDATE %t SET CurrentPrice = ?1, CPAsOf = ?2, "
                       "CurrentValue = coalesce(?1 * (SELECT sum(d.Shares) FROM %{SDEPOSIT} d WHERE %1), CurrentValue), "
                       "AsOf = CASE WHEN (AsOf IS NULL OR AsOf < ?2) AND EXISTS (SELECT 1 FROM %{SDEPOSIT} d WHERE %1) "
                       "THEN ?2 ELSE AsOf END "
                       "WHERE Company = ?3 AND ProductType = ?4")
            .arg(QLatin1String(kHoldingKey)),
        {r.value, Iso(r.date), company, ptype});
    tr.Exec(QStringLiteral("SPHIST"),
            QStringLiteral("INSERT INTO %t (PriceChangeDate, PriceChangeTime, ProductType, StockName, Company, Price) "
                           "VALUES (?, ?, ?, NULL, ?, ?)"),
            {Iso(r.date), Now(), ptype, company, r.value});
    if (progress && !progress(changed, changed)) {
      tr.Rollback();
      if (cancelled) *cancelled = true;
      return 0;
    }
    tr.Commit();
    return changed;
  }

  // Distributions: the holdings taking part, with their shares on the date.
  const auto holdings = tr.Select(
      QStringLiteral("STOCK"),
      QStringLiteral("SELECT ClientID, DependentID, SequenceNo, CurrentPrice, DDO, CGDO, "
                     "(SELECT sum(d.Shares) FROM %{SDEPOSIT} d WHERE %1 AND d.DepositDate <= ?), "
                     "(SELECT count(*) FROM %{SDEPOSIT} d WHERE %1) "
                     "FROM %t WHERE Company = ? AND ProductType = ? AND CurrentPrice > 0 AND coalesce(IsDST, 0) = 0 "
                     "ORDER BY ClientID, DependentID, SequenceNo")
          .arg(QLatin1String(kHoldingKey)),
      {Iso(r.date), company, ptype});
  const bool dividend = r.kind == dkDividend;
  int done = 0;
  for (const QVariantList& h : holdings) {
    ++done;
    if (progress && !progress(done, int(holdings.size()))) {
      tr.Rollback();
      if (cancelled) *cancelled = true;
      return 0;
    }
    if (h[7].toLongLong() == 0) continue;  // no transactions
    const double price = h[3].toDouble();
    const double s = h[6].toDouble() * r.value;
    if (s == 0) continue;
    const bool reinvested = (dividend ? h[4] : h[5]).toString() != QLatin1String("1");
    QString txType, description;
    if (dividend) {
      txType = reinvested ? (s >= 0 ? "064" : "065") : "098";
      description = reinvested ? "Global Update Dividend" : "Global Update Dividend not reinvested";
    } else {
      txType = reinvested ? (s >= 0 ? "069" : "068") : "098";
      description = reinvested ? "Global Update Capital Gain" : "Global Update CG not reinvested";
    }
    tr.Exec(QStringLiteral("SDEPOSIT"),
            QStringLiteral("INSERT INTO %t (ClientID, DependentID, SequenceNo, DepositDate, InitialContribution, "
                           "InitialSharePrice, Shares, CostBasis, TxType, Description, RID, RICG, Declared, "
                           "DividendAmt, DividendCGAmt) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1, 1, ?, ?)"),
            {h[0], h[1], h[2], Iso(r.date), s, price, reinvested ? s / price : 0.0,
             reinvested ? QVariant(s) : QVariant(), txType, description, dividend ? r.value : 0.0,
             dividend ? 0.0 : r.value});
    Revalue(tr, QStringLiteral("ClientID = ? AND DependentID = ? AND SequenceNo = ?"), {h[0], h[1], h[2]}, r.date);
    ++changed;
  }
  tr.Commit();
  return changed;
}

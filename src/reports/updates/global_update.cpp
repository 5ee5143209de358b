/*
 * Applies bulk changes to every holding of one company and product type: a new annuity rate, a new
 * stock price, or a dividend or capital gain per share; it also sets fund unit values and
 * investment classes. Each public entry point registers its tables with one TTransaction, calls
 * Start, runs its statements and commits. A progress callback returning false rolls the run back.
 * RunGlobalUpdate wraps RunGlobalUpdateIn, and when the engine reports a locked row it searches
 * the same rows again so the error can name the holding and the user holding it.
 */
#include "reports/updates/global_update.h"

#include <QTime>
#include <vector>

#include "platform/db/db_error.h"
#include "platform/db/table.h"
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
  // The first two placeholders belong to the AsOf CASE in the SET clause, so the caller's `where`
  // arguments must follow them in that order.
  std::vector<QVariant> args = {Iso(date), Iso(date)};
  args.insert(args.end(), whereArgs.begin(), whereArgs.end());
  // The EXISTS test leaves holdings with no transactions untouched, because their share sum would
  // be NULL. AsOf only moves forward: a stored date later than `date` is kept.
  tr.Exec(QStringLiteral("STOCK"),
          QStringLiteral("UPDATE %t SET CurrentValue = CurrentPrice * (SELECT sum(d.Shares) FROM %{SDEPOSIT} d WHERE %1), "
                         "AsOf = CASE WHEN AsOf IS NULL OR AsOf < ? THEN ? ELSE AsOf END "
                         "WHERE %2 AND EXISTS (SELECT 1 FROM %{SDEPOSIT} d WHERE %1)")
              .arg(QLatin1String(kHoldingKey), where),
          args);
}

// New price and price date of the matching holdings, revalued in the same
// statement: value = price x all shares when the holding has transactions,
// and the as-of date moves forward only. ?1 price, ?2 date; `where` may use
// ?3 and up.
QString PriceUpdateSql(const QString& where) {
  // The coalesce keeps the old CurrentValue when the holding has no transactions and the sum is
  // NULL. For example, a price of 12.5 and 40 shares give 500.
  return QStringLiteral("UPDATE %t SET CurrentPrice = ?1, CPAsOf = ?2, "
                        "CurrentValue = coalesce(?1 * (SELECT sum(d.Shares) FROM %{SDEPOSIT} d WHERE %1), CurrentValue), "
                        "AsOf = CASE WHEN (AsOf IS NULL OR AsOf < ?2) AND EXISTS (SELECT 1 FROM %{SDEPOSIT} d WHERE %1) "
                        "THEN ?2 ELSE AsOf END "
                        "WHERE %2")
      .arg(QLatin1String(kHoldingKey), where);
}

// The run stopped at a row another workstation holds in edit. Finds that
// row among the rows the run changes (each is touched by a statement that
// changes nothing, so the table layer's lock check names the held one) and
// says which holding it is and who holds it, so that the user can ask them
// to close it. Empty when no candidate is held any more.
QString HeldRowText(TTransaction& tr, const QString& table, const QString& where,
                    const std::vector<QVariant>& args, QString& user) {
  // This reads the same rows that the failed run was changing, in a fixed key order, so the first
  // held row found is the one reported.
  const auto rows = tr.Select(table,
                              QStringLiteral("SELECT rowid, ClientID, DependentID, SequenceNo, Number, Owner FROM %t "
                                             "WHERE %1 ORDER BY ClientID, DependentID, SequenceNo")
                                  .arg(where),
                              args);
  for (const QVariantList& row : rows) {
    try {
      // This assignment leaves the row as it was, but it still goes through the lock check, which
      // throws DBIERR_LOCKED on a row held elsewhere.
      tr.Exec(table, QStringLiteral("UPDATE %t SET ClientID = ClientID WHERE rowid = ?"), {row[0]});
    } catch (const EDBEngineError& e) {
      // Only a lock error identifies the row. Any other error propagates to the caller.
      if (e.ErrorCode() != DBIERR_LOCKED) throw;
      // The lock error on this row names its holder, which overrides the holder from the original
      // error.
      user = e.Detail();
      QString what = QStringLiteral("client %1, dependent %2, sequence %3")
                         .arg(row[1].toString(), row[2].toString(), row[3].toString());
      // Number and Owner are appended only when they are non-empty.
      if (!row[4].toString().isEmpty()) what += QStringLiteral(", number ") + row[4].toString();
      if (!row[5].toString().isEmpty()) what += QStringLiteral(", owner ") + row[5].toString();
      return what;
    }
  }
  // Every candidate could be touched, so the lock was released in the meantime.
  return QString();
}

}  // namespace

QStringList ReferenceNames(const QString& database, const QString& table) {
  TTable t;
  t.setDatabaseName(database);
  t.setTableName(table);
  t.setReadOnly(true);
  t.Open();
  QStringList names;
  // Every row's Name is read. The sort then ignores case, so the order does not depend on how the
  // table is stored.
  for (t.First(); !t.Eof(); t.Next()) names << t.FieldByName(QStringLiteral("Name"))->AsString();
  names.sort(Qt::CaseInsensitive);
  return names;
}

namespace {
int RunGlobalUpdateIn(TTransaction& tr, const TGlobalUpdateRequest& r, const std::function<bool(int, int)>& progress,
                      bool* cancelled);
}  // namespace

// The transaction is declared outside the try so that the catch can reuse it to find the held row
// and then roll back.
int RunGlobalUpdate(const TGlobalUpdateRequest& r, const std::function<bool(int, int)>& progress, bool* cancelled) {
  if (cancelled) *cancelled = false;
  TTransaction tr;
  try {
    return RunGlobalUpdateIn(tr, r, progress, cancelled);
  } catch (const EDBEngineError& e) {
    // A non-lock error, or a lock raised while no transaction is active, is rethrown unchanged.
    if (e.ErrorCode() != DBIERR_LOCKED || !tr.Active()) throw;
    // Nothing is kept; the message names the held row and its holder.
    const bool annuity = r.mode == guInterestRate;
    // This rebuilds the row filter the failed run used. Distribution runs touch only priced
    // holdings that are not downloaded, matching the holdings query in RunGlobalUpdateIn.
    QString where = QStringLiteral("Company = ? AND ProductType = ?");
    if (r.mode == guDistribution) where += QStringLiteral(" AND CurrentPrice > 0 AND coalesce(IsDST, 0) = 0");
    QString user = e.Detail();
    QString held;
    // An error during the search is swallowed, so the original lock error is still the one
    // reported.
    try {
      held = HeldRowText(tr, annuity ? QStringLiteral("ANNUITY") : QStringLiteral("STOCK"), where,
                         {r.company.left(40), r.productType.left(25)}, user);
    } catch (const EDatabaseError&) {
    }
    // Rolling back before either throw ensures none of the run's changes are kept.
    tr.Rollback();
    // With no held row to name, the original exception is rethrown as it was.
    if (held.isEmpty()) throw;
    const QString who = user.isEmpty() ? QStringLiteral("another user") : user;
    // The new error keeps the DBIERR_LOCKED code and carries the holder as its detail.
    throw EDBEngineError(
        DBIERR_LOCKED,
        e.Message() + QStringLiteral("\r\rThe %1 of %2 is open on another workstation by %3. Nothing was changed: "
                                     "ask %3 to close it, then run the update again.")
                          .arg(annuity ? QStringLiteral("annuity") : QStringLiteral("holding"), held, who),
        user);
  }
}

namespace {

int RunGlobalUpdateIn(TTransaction& tr, const TGlobalUpdateRequest& r, const std::function<bool(int, int)>& progress,
                      bool* cancelled) {
  // The request values are cut to the stored field widths (40 and 25) so that exact comparison
  // with Company and ProductType can match.
  const QString company = r.company.left(40);
  const QString ptype = r.productType.left(25);
  int changed = 0;
  // Interest-rate runs never call `progress`. One ARHIST row is written per run, even when no
  // annuity matched.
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

  // Every table a statement uses must be added before Start.
  tr.AddTable(r.database, QStringLiteral("STOCK"));
  tr.AddTable(r.database, QStringLiteral("SDEPOSIT"));
  tr.AddTable(r.database, QStringLiteral("SPHIST"));
  tr.Start();
  if (r.mode == guPricePerShare) {
    // Price, price date and the revaluation in one pass over the holdings.
    changed = tr.Exec(QStringLiteral("STOCK"), PriceUpdateSql(QStringLiteral("Company = ?3 AND ProductType = ?4")),
                      {r.value, Iso(r.date), company, ptype});
    tr.Exec(QStringLiteral("SPHIST"),
            QStringLiteral("INSERT INTO %t (PriceChangeDate, PriceChangeTime, ProductType, StockName, Company, Price) "
                           "VALUES (?, ?, ?, NULL, ?, ?)"),
            {Iso(r.date), Now(), ptype, company, r.value});
    // Progress is reported once, after both statements, so a cancel here undoes the price change
    // and its SPHIST row.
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
    // The check runs before each holding, so a cancel rolls back every deposit already inserted.
    if (progress && !progress(done, int(holdings.size()))) {
      tr.Rollback();
      if (cancelled) *cancelled = true;
      return 0;
    }
    // A holding with no transactions at all is skipped and not counted.
    if (h[7].toLongLong() == 0) continue;  // no transactions
    const double price = h[3].toDouble();
    // The amount is shares on the date times the per-share value. For example, 120 shares at 0.35
    // give s = 42. A NULL share sum converts to 0.
    const double s = h[6].toDouble() * r.value;
    if (s == 0) continue;
    // The flag for the kind is DDO for dividends and CGDO for capital gains. Only the value "1"
    // means not reinvested.
    const bool reinvested = (dividend ? h[4] : h[5]).toString() != QLatin1String("1");
    QString txType, description;
    if (dividend) {
      // A reinvested distribution picks its code by the sign of s. A distribution that is not
      // reinvested uses one code whatever the sign.
      txType = reinvested ? (s >= 0 ? "064" : "065") : "098";
      description = reinvested ? "Global Update Dividend" : "Global Update Dividend not reinvested";
    } else {
      txType = reinvested ? (s >= 0 ? "069" : "068") : "098";
      description = reinvested ? "Global Update Capital Gain" : "Global Update CG not reinvested";
    }
    // A reinvested distribution buys s / price shares, for example 42 / 12 = 3.5, with cost basis
    // s. One that is not reinvested adds no shares and leaves the cost basis NULL. The per-share
    // value goes to DividendAmt or DividendCGAmt according to the kind.
    tr.Exec(QStringLiteral("SDEPOSIT"),
            QStringLiteral("INSERT INTO %t (ClientID, DependentID, SequenceNo, DepositDate, InitialContribution, "
                           "InitialSharePrice, Shares, CostBasis, TxType, Description, RID, RICG, Declared, "
                           "DividendAmt, DividendCGAmt) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1, 1, ?, ?)"),
            {h[0], h[1], h[2], Iso(r.date), s, price, reinvested ? s / price : 0.0,
             reinvested ? QVariant(s) : QVariant(), txType, description, dividend ? r.value : 0.0,
             dividend ? 0.0 : r.value});
    // The revaluation runs after the insert so that CurrentValue includes the new shares. It sums
    // all transactions, not only those up to the date.
    Revalue(tr, QStringLiteral("ClientID = ? AND DependentID = ? AND SequenceNo = ?"), {h[0], h[1], h[2]}, r.date);
    ++changed;
  }
  tr.Commit();
  return changed;
}

}  // namespace

// --- Unit values ------------------------------------------------------------------

QString UnitValueTable(int category) {
  // Any category other than the two variable kinds maps to STOCK.
  switch (category) {
    case uvVAnnuity: return QStringLiteral("VANNSA");
    case uvVLife: return QStringLiteral("VLIFESA");
    default: return QStringLiteral("STOCK");
  }
}

namespace {

// The fund's rows: by CUSIP and fund number, or by quote symbol (variable
// life sub-accounts have none).
QString FundWhere(const TUnitValueRequest& r, const QString& alias = QString()) {
  // The alias prefix is needed when the outer table is aliased and a subquery also names columns.
  const QString p = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
  // Variable life ignores bySymbol and always matches by CUSIP and fund number.
  if (r.bySymbol && r.category != uvVLife) return p + QStringLiteral("QSymbol = ?");
  return p + QStringLiteral("CUSIP = ? AND ") + p + QStringLiteral("FundCode = ?");
}

// The arguments must follow the placeholder order produced by FundWhere for the same request.
std::vector<QVariant> FundArgs(const TUnitValueRequest& r) {
  if (r.bySymbol && r.category != uvVLife) return {r.symbol};
  return {r.cusip, r.fundCode};
}

}  // namespace

QString UnitValuePreviewSql(const TUnitValueRequest& r, QStringList* paramNames) {
  QString columns;
  switch (r.category) {
    case uvVAnnuity:
      columns = QStringLiteral("Number, CUSIP, FundCode, QSymbol, UnitValue, UVAsOf, UnitBalance, CurrentValue, AsOf");
      break;
    case uvVLife:
      columns = QStringLiteral("Number, CUSIP, FundCode, UnitValue, UVAsOf, UnitBalance, CurrentValue, AsOf");
      break;
    default:
      columns = QStringLiteral(
          "Number, CUSIP, FundCode, QSymbol, CurrentPrice, CPAsOf, CurrentValue, AsOf, Company, ProductType, Status");
  }
  QString where = FundWhere(r);
  QStringList names;
  // Each positional ? is replaced in turn by a named parameter, so "CUSIP = ? AND FundCode = ?"
  // becomes "CUSIP = :p0 AND FundCode = :p1" with names {p0, p1}.
  for (int i = 0; where.contains(QLatin1Char('?')); ++i) {
    const QString name = QStringLiteral("p%1").arg(i);
    where.replace(where.indexOf(QLatin1Char('?')), 1, QLatin1Char(':') + name);
    names << name;
  }
  if (paramNames) *paramNames = names;
  return QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(columns, UnitValueTable(r.category), where);
}

// These values line up with p0, p1, and so on from UnitValuePreviewSql.
QVariantList UnitValuePreviewArgs(const TUnitValueRequest& r) {
  QVariantList out;
  for (const QVariant& v : FundArgs(r)) out << v;
  return out;
}

TUnitValueResult RunUnitValueUpdate(const TUnitValueRequest& r, const std::function<bool(int, int)>& progress) {
  TUnitValueResult result;
  const QString table = UnitValueTable(r.category);
  TTransaction tr;
  tr.AddTable(r.database, table);
  // Stock updates reuse PriceUpdateSql, which reads SDEPOSIT. Sub-account runs instead need the
  // owning contract table for the eligibility test.
  if (r.category == uvStock) {
    tr.AddTable(r.database, QStringLiteral("SDEPOSIT"));
  } else {
    tr.AddTable(r.database, r.category == uvVAnnuity ? QStringLiteral("VANN") : QStringLiteral("VLIFE"));
  }
  tr.Start();
  // The fund's rows with what decides whether each takes part.
  std::vector<QVariantList> rows;
  if (r.category == uvStock) {
    // Column 1 is true for an active holding that is not downloaded.
    rows = tr.Select(table,
                     QStringLiteral("SELECT rowid, coalesce(IsDST, 0) = 0 AND Status = 'A' FROM %t WHERE %1 ORDER BY rowid")
                         .arg(FundWhere(r)),
                     FundArgs(r));
  } else {
    const QString owner = r.category == uvVAnnuity ? QStringLiteral("VANN") : QStringLiteral("VLIFE");
    // Variable life has no download flag.
    const QString dst = r.category == uvVAnnuity ? QStringLiteral(" AND coalesce(c.IsDST, 0) = 0") : QString();
    // A sub-account takes part only when an active contract with the same Number exists, and for
    // variable annuities that contract must not be downloaded.
    rows = tr.Select(table,
                     QStringLiteral("SELECT sa.rowid, EXISTS (SELECT 1 FROM %{%1} c WHERE c.Number = sa.Number "
                                    "AND c.Status = 'A'%2) FROM %t sa WHERE %3 ORDER BY sa.rowid")
                         .arg(owner, dst, FundWhere(r, QStringLiteral("sa"))),
                     FundArgs(r));
  }
  const QString day = Iso(r.date);
  // Sub-accounts are revalued only when UnitBalance > 0, for example 250.5 units × 10.2 = 2555.1.
  // Otherwise the value and AsOf stay as they were.
  const QString update =
      r.category == uvStock
          ? PriceUpdateSql(QStringLiteral("rowid = ?3"))
          : QStringLiteral("UPDATE %t SET UnitValue = ?1, UVAsOf = ?2, "
                           "CurrentValue = CASE WHEN UnitBalance > 0 THEN UnitBalance * ?1 ELSE CurrentValue END, "
                           "AsOf = CASE WHEN UnitBalance > 0 THEN ?2 ELSE AsOf END WHERE rowid = ?3");
  int done = 0;
  for (const QVariantList& row : rows) {
    ++done;
    if (progress && !progress(done, int(rows.size()))) {
      tr.Rollback();
      return TUnitValueResult{0, 0, true};
    }
    // Rows that do not take part are skipped and counted as neither updated nor failed.
    if (!row[1].toBool()) continue;
    // Each row is one statement: it is written whole or not at all.
    try {
      tr.Exec(table, update, {r.value, day, row[0]});
      ++result.updated;
    } catch (const EDatabaseError&) {
      ++result.failed;
    }
  }
  tr.Commit();
  return result;
}

// --- Investment classes ----------------------------------------------------------------

int RunInvestmentClassUpdate(int category, const QString& iclass, const QString& company, const QString& productType,
                             const QString& database) {
  // The array index is the TIClassCategory value, so the enum order must match these names.
  static const char* tables[] = {"ANNUITY", "STOCK", "VANNSA", "VLIFESA"};
  // An out-of-range category returns 0 before any transaction is opened.
  if (category < icAnnuity || category > icVLife) return 0;
  const QString table = QLatin1String(tables[category]);
  TTransaction tr;
  tr.AddTable(database, table);
  tr.Start();
  // Variable annuity and variable life rows are matched by product type alone, and `company` is
  // ignored.
  const bool byCompany = category == icAnnuity || category == icStock;
  const int changed =
      byCompany ? tr.Exec(table, QStringLiteral("UPDATE %t SET IClass = ? WHERE Company = ? AND ProductType = ?"),
                          {iclass, company, productType})
                : tr.Exec(table, QStringLiteral("UPDATE %t SET IClass = ? WHERE ProductType = ?"), {iclass, productType});
  tr.Commit();
  return changed;
}

/*
 * Deletes or re-keys one product together with every row that hangs on it, all inside one
 * TTransaction. KeyedDetails lists, for a kind, the tables whose rows carry the product's key,
 * each with an optional FileType filter. NumberedDetails lists a variable contract's tables, whose
 * rows are keyed by Number instead. Both DeleteProductRows and MoveProductRows add every table to
 * the transaction, then Start it, run their statements and Commit. Only the delete touches the
 * Number-keyed tables, because a move leaves Number unchanged. NextProductNumber reads the
 * SequenceNo the next product of a person gets.
 */
#include "products/center/product_cascade.h"

#include <QStringList>
#include <vector>

#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "products/center/product_kinds.h"

namespace {

const QString KLDS = QStringLiteral("dbKLDS");
const QString IMAGING = QStringLiteral("dbIMAGING");

// A detail table of a product: rows keyed by the product's key, optionally
// with the kind in FileType (fileType 0: no FileType column condition).
struct TDetail {
  QString database;
  QString table;
  // 0 means no FileType condition; otherwise it is the value FileType must equal, which is kind +
  // 1 for images.
  int fileType;
};

// Tables whose rows carry the product's key. Balance history, receipts,
// tracking items and images are kept per kind in FileType (images as kind
// + 1). Variable contracts' sub-accounts and transactions hang on Number
// and are handled apart.
std::vector<TDetail> KeyedDetails(int kind) {
  std::vector<TDetail> out;
  auto klds = [&out](const char* t, int ft = 0) { out.push_back({KLDS, QLatin1String(t), ft}); };
  switch (kind) {
    case pkPolicy:
      klds("PCOMM");
      klds("PPAY");
      break;
    case pkAnnuity:
      klds("ACOMM");
      klds("AIXALLOC");
      klds("ADEPOSIT");
      break;
    case pkStock:
      klds("SCOMM");
      klds("SDEPOSIT");
      break;
    default:
      break;
  }
  // These three tables and the image table are listed for every kind, including kinds that reach
  // the default branch.
  klds("PRBALHST", kind);
  klds("PCRD", kind);
  klds("UNDERW", kind);
  out.push_back({IMAGING, QStringLiteral("CIMAGE"), kind + 1});
  return out;
}

QStringList NumberedDetails(int kind) {
  if (kind == pkVAnnuity) return {QStringLiteral("VANNSA"), QStringLiteral("VANNTX")};
  if (kind == pkVLife) return {QStringLiteral("VLIFESA"), QStringLiteral("VLIFETX")};
  return {};
}

const QString kKeyWhere = QStringLiteral(" WHERE ClientID = ? AND DependentID = ? AND SequenceNo = ?");

std::vector<QVariant> keyArgs(const TProductKey& k) {
  return {QVariant(k.ClientID), QVariant(int(k.DependentID)), QVariant(int(k.SequenceNo))};
}

}  // namespace

bool DeleteProductRows(int kind, const TProductKey& key, const QString& number) {
  const QString table = ProductTableName(kind);
  if (table.isEmpty()) return false;
  const std::vector<TDetail> details = KeyedDetails(kind);
  // An empty number skips the Number tables, because a delete on Number = '' would remove every
  // row whose Number is empty.
  const QStringList numbered = number.isEmpty() ? QStringList() : NumberedDetails(kind);

  TTransaction tr;
  tr.AddTable(KLDS, table);
  for (const TDetail& d : details) tr.AddTable(d.database, d.table);
  for (const QString& t : numbered) tr.AddTable(KLDS, t);
  // Every table has to be added before Start; the statements below only name tables already added.
  tr.Start();
  for (const QString& t : numbered)
    tr.Exec(t, QStringLiteral("DELETE FROM %t WHERE Number = ?"), {number});
  for (const TDetail& d : details) {
    std::vector<QVariant> args = keyArgs(key);
    QString sql = QStringLiteral("DELETE FROM %t") + kKeyWhere;
    if (d.fileType) {
      sql += QStringLiteral(" AND FileType = ?");
      args.push_back(d.fileType);
    }
    tr.Exec(d.table, sql, args);
  }
  // The product row goes last, after all of its detail rows.
  tr.Exec(table, QStringLiteral("DELETE FROM %t") + kKeyWhere, keyArgs(key));
  // Any Exec that throws skips this Commit, so the error leaves the tables as they were.
  tr.Commit();
  return true;
}

int16_t NextProductNumber(const QString& tableName, int32_t clientId, int16_t dependentId) {
  TQuery q;
  q.setDatabaseName(KLDS);
  q.SQL() << QStringLiteral("SELECT MAX(SequenceNo) AS Seq FROM %1").arg(tableName)
          << QStringLiteral("WHERE ClientID = :cid AND DependentID = :dep");
  q.ParamByName(QStringLiteral("cid"))->setAsInteger(clientId);
  q.ParamByName(QStringLiteral("dep"))->setAsInteger(dependentId);
  q.Open();
  // 0 when the query returns no row. For example, a highest SequenceNo of 7 gives 8. A highest of
  // 32767 wraps to -32768, which callers treat as "no number free" because it is below 1.
  const int highest = q.Eof() ? 0 : q.FieldByName(QStringLiteral("Seq"))->AsInteger();
  q.Close();
  return int16_t(highest + 1);
}

bool MoveProductRows(int kind, const TProductKey& key, int32_t targetClient, int16_t targetDependent,
                     int16_t newSequenceNo) {
  const QString table = ProductTableName(kind);
  if (table.isEmpty()) return false;
  const std::vector<TDetail> details = KeyedDetails(kind);

  TTransaction tr;
  tr.AddTable(KLDS, table);
  for (const TDetail& d : details) tr.AddTable(d.database, d.table);
  tr.Start();
  // The SET takes the three new values and the WHERE the three old ones, so args() puts the
  // target's values first and the old key after them.
  const QString set = QStringLiteral("UPDATE %t SET ClientID = ?, DependentID = ?, SequenceNo = ?") + kKeyWhere;
  auto args = [&] {
    std::vector<QVariant> a = {QVariant(targetClient), QVariant(int(targetDependent)), QVariant(int(newSequenceNo))};
    for (const QVariant& v : keyArgs(key)) a.push_back(v);
    return a;
  };
  // Exec returns the number of rows it changed. 0 means the product row is missing, and returning
  // here without Commit leaves nothing changed.
  if (tr.Exec(table, set, args()) == 0) return false;  // rolled back on leaving
  for (const TDetail& d : details) {
    std::vector<QVariant> a = args();
    QString sql = set;
    if (d.fileType) {
      sql += QStringLiteral(" AND FileType = ?");
      a.push_back(d.fileType);
    }
    tr.Exec(d.table, sql, a);
  }
  tr.Commit();
  return true;
}

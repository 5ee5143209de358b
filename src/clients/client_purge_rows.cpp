/*
 * Deletes every row that a household or one dependent owns across the per-person tables, as a
 * single transaction. A first pass adds each table file that exists, including the SA and TX
 * detail files of the starred groups, so the transaction covers all of them before any row is
 * touched. A second pass then deletes in list order. For a starred group it first reads the
 * contract numbers and deletes their detail rows, then deletes the contracts themselves. Any
 * exception rolls back every delete and reports the file recorded in current, so the user sees
 * where it stopped.
 */
#include "clients/client_purge_rows.h"

#include <QStringList>

#include "clients/move/person_tables.h"
#include "platform/db/db_error.h"
#include "platform/db/transaction_set.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/dialogs.h"

namespace {

// Tables of a household and of one dependent in purge order; "*" marks the
// two variable contract groups (contract, sub-accounts, transactions).
const QStringList kHousehold = {"DEPEND",   "CNOTE",    "PCOMM",    "PPAY",     "POLICY",  "ACOMM",
                                "ADEPOSIT", "ANNUITY",  "SCOMM",    "SDEPOSIT", "STOCK",   "PCRD",
                                "OASSETS",  "UNDERW",   "AGENTAPP", "AIXALLOC", "FMEMBERS", "LETTERQ",
                                "LABELQ",   "ENVELOPQ", "PRBALHST", "CLIENT",   "LCLIENT", "*VANN",
                                "*VLIFE",   "ACTIVITY", "CIMAGE"};
// The dependent list has no CLIENT entry, and DEPEND comes after PRBALHST instead of first.
const QStringList kDependent = {"CNOTE",    "PCOMM",  "PPAY",     "POLICY",   "ACOMM",   "ADEPOSIT",
                                "ANNUITY",  "SCOMM",  "SDEPOSIT", "STOCK",    "PCRD",    "OASSETS",
                                "UNDERW",   "AGENTAPP", "AIXALLOC", "FMEMBERS", "LETTERQ", "LABELQ",
                                "ENVELOPQ", "PRBALHST", "DEPEND",  "LCLIENT",  "*VANN",   "*VLIFE",
                                "ACTIVITY", "CIMAGE"};

// Finds the database that the table belongs to and asks whether the table file is there. Tables
// that are missing are never added to the transaction.
bool exists(const QString& table) { return PersonTableExists({PersonTableDatabase(table), table}); }

}  // namespace

int PurgeContactData(int32_t clientId, int16_t dependentId, const TPurgeStep& step) {
  TBusyCursor busy;
  // A dependentId of 0 means the whole household.
  const QStringList& entries = dependentId == 0 ? kHousehold : kDependent;
  // The rows of the person: ">=" takes every member of a household, "=" the
  // one dependent.
  const QString where = dependentId == 0 ? QStringLiteral(" WHERE ClientID = ? AND DependentID >= ?")
                                         : QStringLiteral(" WHERE ClientID = ? AND DependentID = ?");
  // These are the two bound parameters of the where text. For example, clientId 42 and dependentId
  // 0 give ClientID = 42 AND DependentID >= 0, which takes the client row and every dependent row
  // of that household.
  const std::vector<QVariant> key{clientId, int(dependentId)};
  TTransactionSet tr;
  QString current;
  try {
    // First pass: register every existing file before Start, so that all later deletes belong to
    // the one transaction.
    for (const QString& entry : entries) {
      const bool variable = entry.startsWith(QLatin1Char('*'));
      const QString table = variable ? entry.mid(1) : entry;
      QStringList files{table};
      if (variable) files << table + QStringLiteral("SA") << table + QStringLiteral("TX");
      for (const QString& f : files) {
        // Set before the check, so an error raised while a file is being added reports that file's
        // name.
        current = f;
        if (exists(f)) tr.AddTable(PersonTableDatabase(f), f);
      }
    }
    // Cleared so that a failure in Start reports no table name.
    current.clear();
    tr.Start();
    for (const QString& entry : entries) {
      const bool variable = entry.startsWith(QLatin1Char('*'));
      const QString table = variable ? entry.mid(1) : entry;
      // A missing base table skips its whole group here, SA and TX included, even when those files
      // exist.
      if (!tr.HasTable(table)) continue;
      if (!variable) {
        current = table;
        if (step) step(QStringLiteral("Purging Data From ") + table);
        tr.Exec(table, QStringLiteral("DELETE FROM %t") + where, key);
        continue;
      }
      const QString sa = table + QStringLiteral("SA"), tx = table + QStringLiteral("TX");
      if (step) step(QStringLiteral("Purging Data From ") + table + QLatin1Char(',') + sa + QLatin1Char(',') + tx);
      current = table;
      // The contract numbers are read before any delete, because the detail rows can only be
      // matched through Number.
      const auto contracts = tr.Select(table, QStringLiteral("SELECT Number FROM %t") + where, key);
      for (const QVariantList& c : contracts) {
        // A contract with a null Number has no detail rows to match and is passed over.
        if (c.value(0).isNull()) continue;
        for (const QString& detail : {sa, tx}) {
          if (!tr.HasTable(detail)) continue;
          current = detail;
          tr.Exec(detail, QStringLiteral("DELETE FROM %t WHERE Number = ?"), {c.value(0)});
        }
      }
      // The contract rows go only after the detail rows of every contract have been deleted.
      current = table;
      tr.Exec(table, QStringLiteral("DELETE FROM %t") + where, key);
    }
    current.clear();
    // Nothing is committed until every table is done, so a partial purge never stays.
    tr.Commit();
    return 0;
  } catch (const std::exception& e) {
    // Undoes every delete made so far, so every table stays as it was before the purge.
    tr.Rollback();
    // Puts the normal cursor back before the modal error box opens.
    busy.Restore();
    // A database error carries the engine's own message; any other exception falls back to what().
    const auto* dbe = dynamic_cast<const EDatabaseError*>(&e);
    const QString msg = dbe ? dbe->Message() : QString::fromUtf8(e.what());
    // current names the file being worked on when the failure happened, for example VANNSA while
    // deleting the sub-account rows of a contract.
    MessageDlg(QString::fromLatin1(kErrorDeletingData).arg(current, msg), mtError, mbOK);
    return 1;
  }
}

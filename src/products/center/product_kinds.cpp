/*
 * Holds the fixed table of product kinds and the lookups built on it, plus the account-type lists
 * and the defaults of a new row. Lookups by code scan ProductKinds, so an unknown code yields null
 * and an empty table name. The kind table, the IRA strings and the account-type lists are
 * function-local statics, built on first use and returned by reference.
 */
#include "products/center/product_kinds.h"

#include <QDate>

#include "platform/db/dataset.h"
#include "platform/db/field.h"

// Partnership and trust have no table or label and are the only hidden entries, so HasProductTable
// is false for them.
const std::vector<TProductKind>& ProductKinds() {
  static const std::vector<TProductKind> kinds = {
      {pkPolicy, "POLICY", "PO", "Policy1", "&Policy", false, false},
      {pkAnnuity, "ANNUITY", "FA", "FixedAnnuity1", "&Fixed Annuity", false, true},
      {pkVAnnuity, "VANN", "VA", "VariableAnnuity1", "&Variable Annuity", false, true},
      {pkVLife, "VLIFE", "VL", "VariableLife1", "Variable &Life", false, true},
      {pkStock, "STOCK", "SF", "StockFund1", "&Stock/Fund", false, true},
      {pkOtherAsset, "OASSETS", "AL", "OtherAssests1", "&Asset/Liability", false, false},
      {pkAgentApp, "AGENTAPP", "AA", "Agent1", "Agen&t Appointment", false, false},
      {pkPartnership, "", "", "LimitedPartnership1", "Limited Part&nership", true, false},
      {pkTrust, "", "", "Trust1", "Tr&ust", true, false},
  };
  return kinds;
}

// Linear search over the nine entries; returns a pointer into the static vector, valid for the
// program's life.
const TProductKind* FindProductKind(int code) {
  for (const TProductKind& k : ProductKinds())
    if (k.code == code) return &k;
  return nullptr;
}

QString ProductTableName(int code) {
  const TProductKind* k = FindProductKind(code);
  return k ? QString::fromLatin1(k->table) : QString();
}

// False for unknown codes and for the kinds without a table.
bool HasProductTable(int code) { return !ProductTableName(code).isEmpty(); }

const QStringList& IRAStrings() {
  static const QStringList list = {
      "0 Non-Qualified", "1 Traditional", "2 Traditional Jumbo", "3 Traditional Rollover", "4 Roth",
      "5 Roth Conversion", "6 Education", "7 SEP", "8 SARSEP", "9 Simple", "A Other", "B TSA - 403(b)",
      "C 401k Profit Sharing EE", "D 401k Profit Sharing ER", "E 401k Profit Sharing ER Forfeiture",
      "F Profit Sharing", "G Defined Contribution", "H Defined Benefit", "I Severence Benefit", "J Individual",
      "K Joint"};
  return list;
}

// Compares only the first character of the code with each item's leading character and returns the
// text after the code and blank. Example: "4" gives "Roth". "L" gives an empty string, because
// IRAStrings ends at K although AccountTypeCodes has L.
QString IRATypeText(const QString& code) {
  if (code.isEmpty()) return QString();
  for (const QString& item : IRAStrings())
    if (item.at(0) == code.at(0)) return item.mid(2);
  return QString();
}

// FindField skips fields the row lacks, so one list of names serves any table. The name is
// compared in upper case. Every table gets Status "A", and an unknown table gets only that.
void ApplyProductDefaults(const QString& tableName, TDataSet& row) {
  auto set = [&row](const char* field, const QVariant& v) {
    if (TField* f = row.FindField(QLatin1String(field))) f->setValue(v);
  };
  const QString t = tableName.toUpper();
  set("Status", "A");
  if (t == QLatin1String("POLICY")) {
    set("Mode", "Monthly");
    set("Smoker", "N");
    set("Rating", "N");
    set("Commission", true);
    set("Cancelled", false);
  } else if (t == QLatin1String("ANNUITY")) {
    set("IRAType", "0");
    set("IRAQStatus", false);
    set("SubType", "0");
  } else if (t == QLatin1String("STOCK")) {
    set("IRAType", "0");
    set("IRAQStatus", false);
    set("Mode", "Monthly");
    set("IsDST", false);
    set("DDO", "0");
    set("CGDO", "0");
    set("IRA", true);
  } else if (t == QLatin1String("VANN")) {
    set("IRAType", "0");
    set("IRAQStatus", false);
    set("Mode", "Monthly");
    set("IsDST", false);
    set("AcctOpen", QDate::currentDate());
  } else if (t == QLatin1String("VLIFE")) {
    set("Rating", "N");
    set("Mode", "Monthly");
  } else if (t == QLatin1String("OASSETS")) {
    set("Mode", "Monthly");
    set("DateAcquired", QDate::currentDate());
  } else if (t == QLatin1String("AGENTAPP")) {
    set("ContactDate", QDate::currentDate());
  }
}

// Index i here matches index i of AccountTypeCodes, 22 entries each. For example "Roth" is at 4
// with code "4", and "529 Plan" is at 21 with code "L".
const QStringList& AccountTypeItems() {
  static const QStringList items = {"Non-Qualified",
                                    "Traditional",
                                    "Traditional Jumbo",
                                    "Traditional Rollover",
                                    "Roth",
                                    "Roth Conversion",
                                    "Education",
                                    "SEP",
                                    "SARSEP",
                                    "Simple",
                                    "Other",
                                    "TSA - 403(b)",
                                    "401k Profit Sharing EE",
                                    "401k Profit Sharing ER",
                                    "401k Profit Sharing ER Forfeiture",
                                    "Profit Sharing",
                                    "Defined Contribution",
                                    "Defined Benefit",
                                    "Severence Benefit",
                                    "Individual",
                                    "Joint",
                                    "529 Plan"};
  return items;
}

const QStringList& AccountTypeCodes() {
  static const QStringList codes = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A",
                                    "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L"};
  return codes;
}

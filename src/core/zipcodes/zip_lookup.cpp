/*
 * Looks ZIP codes up in a read-only ZIPCODE table and copies city and state into a record being
 * edited. TZipLookup owns its table and opens it lazily in Find. Both ApplyZipLookup overloads
 * hand the shared apply step a finder: one goes through Find, the other searches a caller's
 * already open table.
 */
#include "core/zipcodes/zip_lookup.h"

#include "platform/db/table.h"

#include <functional>

TZipLookup::TZipLookup(const QString& databaseName) : table_(std::make_unique<TTable>()) {
  DeclareTables({{*table_, databaseName, "ZIPCODE", {.readOnly = true}}});
}

TZipLookup::~TZipLookup() = default;

void TZipLookup::Open() {
  // Opens only when the table is inactive, so Find can call this on every lookup.
  if (!table_->Active()) table_->Open();
}

void TZipLookup::Close() { table_->Close(); }

bool TZipLookup::Active() const { return table_->Active(); }

namespace {

bool findIn(TTable& table, const QString& zip, QString& city, QString& state) {
  const QString key = zip.trimmed();
  // FindKey searches the table's current index with the trimmed code, so " 12345 " finds the same
  // record as "12345"; a blank code fails without searching.
  if (key.isEmpty() || !table.FindKey({key})) return false;
  city = table.FieldByName(QStringLiteral("City"))->AsString();
  state = table.FieldByName(QStringLiteral("State"))->AsString();
  return true;
}

bool apply(TDataSet& ds, const QString& zipField, const QString& cityField, const QString& stateField,
           const std::function<bool(const QString&, QString&, QString&)>& find) {
  // Only a record in edit or insert state takes new values; a browsing dataset is left untouched.
  if (ds.State() != dsEdit && ds.State() != dsInsert) return false;
  QString city, state;
  if (!find(ds.FieldByName(zipField)->AsString(), city, state)) return false;
  ds.FieldByName(cityField)->setAsString(city);
  ds.FieldByName(stateField)->setAsString(state);
  return true;
}

}  // namespace

bool TZipLookup::Find(const QString& zip, QString& city, QString& state) {
  // A blank code returns before Open, so it never opens the table.
  if (zip.trimmed().isEmpty()) return false;
  Open();
  return findIn(*table_, zip, city, state);
}

bool ApplyZipLookup(TZipLookup& zips, TDataSet& ds, const QString& zipField, const QString& cityField,
                    const QString& stateField) {
  return apply(ds, zipField, cityField, stateField,
               [&](const QString& zip, QString& city, QString& state) { return zips.Find(zip, city, state); });
}

bool ApplyZipLookup(TTable& zipTable, TDataSet& ds, const QString& zipField, const QString& cityField,
                    const QString& stateField) {
  // This overload never opens the table; a closed one just gives false.
  if (!zipTable.Active()) return false;
  return apply(ds, zipField, cityField, stateField, [&](const QString& zip, QString& city, QString& state) {
    return findIn(zipTable, zip, city, state);
  });
}

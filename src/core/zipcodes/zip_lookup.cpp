#include "core/zipcodes/zip_lookup.h"

#include "platform/db/table.h"

TZipLookup::TZipLookup(const QString& databaseName) : table_(std::make_unique<TTable>()) {
  DeclareTables({{*table_, databaseName, "ZIPCODE", {.readOnly = true}}});
}

TZipLookup::~TZipLookup() = default;

void TZipLookup::Open() {
  if (!table_->Active()) table_->Open();
}

void TZipLookup::Close() { table_->Close(); }

bool TZipLookup::Active() const { return table_->Active(); }

bool TZipLookup::Find(const QString& zip, QString& city, QString& state) {
  const QString key = zip.trimmed();
  if (key.isEmpty()) return false;
  Open();
  if (!table_->FindKey({key})) return false;
  city = table_->FieldByName(QStringLiteral("City"))->AsString();
  state = table_->FieldByName(QStringLiteral("State"))->AsString();
  return true;
}

bool ApplyZipLookup(TZipLookup& zips, TDataSet& ds, const QString& zipField, const QString& cityField,
                    const QString& stateField) {
  if (ds.State() != dsEdit && ds.State() != dsInsert) return false;
  QString city, state;
  if (!zips.Find(ds.FieldByName(zipField)->AsString(), city, state)) return false;
  ds.FieldByName(cityField)->setAsString(city);
  ds.FieldByName(stateField)->setAsString(state);
  return true;
}

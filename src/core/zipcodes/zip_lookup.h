// Looking typed ZIP codes up in the shared ZIPCODE table (dbSHARED), as the
// address boxes of the client window and the directories do: leaving a
// changed zip box fills city and state when the table knows the code, and
// leaves them as typed when it does not.
//
//   TZipLookup zips;                       // ZIPCODE, read-only, ZIP order
//   zips.Open();
//   ApplyZipLookup(zips, DBcompany, "ZipCode", "City", "State");
#pragma once

#include <QString>
#include <memory>

class TDataSet;
class TTable;

class TZipLookup {
 public:
  explicit TZipLookup(const QString& databaseName = QStringLiteral("dbSHARED"));
  ~TZipLookup();
  // Opens the table (an engine error is thrown).
  void Open();
  void Close();
  bool Active() const;
  TTable& Table() { return *table_; }
  // City and state of a ZIP code; false when the table does not hold it.
  bool Find(const QString& zip, QString& city, QString& state);

 private:
  std::unique_ptr<TTable> table_;
};

// Copies the city and state of the ZIP code in zipField into cityField and
// stateField of the dataset's current record (which must be in edit or
// insert state). False when the code is unknown or the dataset is browsing.
bool ApplyZipLookup(TZipLookup& zips, TDataSet& ds, const QString& zipField, const QString& cityField,
                    const QString& stateField);
// The same on a window's own open ZIPCODE table, ordered by ZipCode (the
// client window's and the dependent editor's DBzip).
bool ApplyZipLookup(TTable& zipTable, TDataSet& ds, const QString& zipField, const QString& cityField,
                    const QString& stateField);

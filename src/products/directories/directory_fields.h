// Building blocks of the directory windows: labelled data-aware boxes laid
// out in a grid, and the zip lookup of their address boxes.
#pragma once

#include <QString>

class QGridLayout;
class QWidget;
class TDBCheckBox;
class TDBEdit;
class TDataSet;
class TDataSource;
class TZipLookup;

// Adds "label" and a box bound to field at (row, column pair col*2, col*2+1).
// The box's object name is name (the component name), its accessible name
// the label.
TDBEdit* AddFieldEdit(QGridLayout* grid, int row, int col, TDataSource* source, const QString& field,
                      const QString& label, const char* name);

// The rows of a directory's address: Address, Address 2, City and State,
// Zip and +4, from `row` on; with `alternate` the alternate address
// (Aaddress1, Acity, ...) under "Alternate Address" and "Alternate Address
// 2". Gives the next free row.
int AddAddressRows(QGridLayout* grid, int row, TDataSource* source, bool alternate = false,
                   const char* addressLabel = "Address", const char* cityLabel = "City");
// Phone 1 to 4 with their extensions, Fax with its extension, E-Mail and
// WWW URL, from `row` on. Gives the next free row.
int AddPhoneRows(QGridLayout* grid, int row, TDataSource* source);
// "Print Alternate Address" at (row, 1).
TDBCheckBox* AddPrintAltBox(QGridLayout* grid, int row, TDataSource* source);

// Leaving a changed zip box: when ZIPCODE has the typed code, its city and
// state go into the record's City and State (prefix "A" for the alternate
// address: AzipCode -> Acity, Astate).
void WatchZipField(TDataSet& ds, TZipLookup& zips, const QString& zipField, const QString& cityField,
                   const QString& stateField);

// Both addresses of a directory row (ZipCode and AzipCode) filled from the
// zip table.
void WatchAddressZips(TDataSet& ds, TZipLookup& zips);

class TTable;

// A directory row whose name (its key, which other rows name it by) is
// changed is renamed everywhere it is named: after the rename question of
// the reference list, the referencing rows and the row's key are rewritten
// in one transaction before the row itself is posted. Declining the question
// keeps the row in edit. Installed after the window's own BeforePost, which
// runs first.
void CascadeNameChanges(TTable& table, int refTag, const QString& keyField);

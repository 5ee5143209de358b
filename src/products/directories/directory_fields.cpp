/*
 * Builders for the directory windows. Each builder lays out a labelled, data-aware box in a
 * two-column grid. The row helpers take a start row and return the next free row, so a window can
 * chain them down one grid. WatchZipField and WatchAddressZips attach field change handlers that
 * fill city and state from the zip table. CascadeNameChanges chains onto a table's BeforeEdit and
 * BeforePost handlers. It remembers the key at the start of an edit and, before a changed key is
 * posted, asks the rename question and renames the reference entries.
 */
#include "products/directories/directory_fields.h"

#include <QGridLayout>
#include <QLabel>
#include <memory>

#include "core/reflists/reference_lists.h"
#include "core/zipcodes/zip_lookup.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/db/table.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/dialogs.h"

TDBEdit* AddFieldEdit(QGridLayout* grid, int row, int col, TDataSource* source, const QString& field,
                      const QString& label, const char* name) {
  // The grid must already sit on a widget, either directly or through its parent layout. Otherwise
  // the label and box get no parent.
  QWidget* parent = grid->parentWidget();
  auto* l = new QLabel(label, parent);
  auto* e = Named(new TDBEdit(parent), name, label);
  e->setDataSource(source);
  e->setDataField(field);
  l->setBuddy(e);
  // Example: col 1 puts the label in grid column 2 and the box in column 3.
  grid->addWidget(l, row, col * 2);
  grid->addWidget(e, row, col * 2 + 1);
  return e;
}

int AddAddressRows(QGridLayout* g, int r, TDataSource* src, bool alternate, const char* addressLabel,
                   const char* cityLabel) {
  const QString prefix = alternate ? QStringLiteral("Alternate ") : QString();
  auto box = [&](int row, int col, const char* field, const QString& label) {
    QString name = QLatin1String(field);
    // Example: "City" becomes "Acity", "ZipCode" becomes "AzipCode", and "Address1" becomes
    // "Aaddress1".
    if (alternate) name = QLatin1Char('A') + name.left(1).toLower() + name.mid(1);
    // The object name follows the field, such as DBEditCity or DBEditAcity. Both address blocks
    // can then sit on one form under distinct names.
    AddFieldEdit(g, row, col, src, name, label, QByteArray("DBEdit" + name.toLatin1()).constData());
  };
  // City and State share a row, and so do Zip and +4. Starting at row 0 fills rows 0 to 3 and
  // returns 4.
  box(r++, 0, "Address1", prefix + QLatin1String(addressLabel));
  box(r++, 0, "Address2", prefix + QStringLiteral("Address 2"));
  // Only the two address lines get the "Alternate " prefix. City, State, Zip and +4 keep plain
  // labels.
  box(r, 0, "City", QLatin1String(cityLabel));
  box(r++, 1, "State", QStringLiteral("State"));
  box(r, 0, "ZipCode", QStringLiteral("Zip"));
  box(r++, 1, "PlusFour", QStringLiteral("+4"));
  return r;
}

int AddPhoneRows(QGridLayout* g, int r, TDataSource* src) {
  static const char* phones[] = {"DBEditPhone1", "DBEditPhone2", "DBEditPhone3", "DBEditPhone4"};
  static const char* exts[] = {"DBEditExt1", "DBEditExt2", "DBEditExt3", "DBEditExt4"};
  // Four Phone/Ext rows, then Fax with its Ext, then E-Mail, then URL. Starting at row r, the
  // function returns r + 7.
  for (int i = 1; i <= 4; ++i) {
    AddFieldEdit(g, r, 0, src, QStringLiteral("Phone%1").arg(i), QStringLiteral("Phone %1").arg(i), phones[i - 1]);
    AddFieldEdit(g, r++, 1, src, QStringLiteral("Ext%1").arg(i), QStringLiteral("Ext"), exts[i - 1]);
  }
  AddFieldEdit(g, r, 0, src, "Fax", "Fax", "DBEditFax");
  AddFieldEdit(g, r++, 1, src, "FaxExt", "Ext", "DBEditFaxExt");
  AddFieldEdit(g, r++, 0, src, "Email", "E-Mail", "DBEditEmail");
  AddFieldEdit(g, r++, 0, src, "URL", "WWW URL", "DBEditURL");
  return r;
}

TDBCheckBox* AddPrintAltBox(QGridLayout* g, int row, TDataSource* src) {
  auto* alt = Named(new TDBCheckBox(QStringLiteral("Print Alternate Address"), g->parentWidget()),
                    "DBCheckBoxPrintAlt");
  alt->setDataSource(src);
  alt->setDataField(QStringLiteral("PrintAltAddress"));
  g->addWidget(alt, row, 1);
  return alt;
}

void WatchAddressZips(TDataSet& ds, TZipLookup& zips) {
  // A table without the alternate fields is fine: WatchZipField returns when FindField finds no
  // zip field.
  WatchZipField(ds, zips, QStringLiteral("ZipCode"), QStringLiteral("City"), QStringLiteral("State"));
  WatchZipField(ds, zips, QStringLiteral("AzipCode"), QStringLiteral("Acity"), QStringLiteral("Astate"));
}

void WatchZipField(TDataSet& ds, TZipLookup& zips, const QString& zipField, const QString& cityField,
                   const QString& stateField) {
  TField* f = ds.FindField(zipField);
  if (!f) return;
  // The handler keeps raw pointers, so ds and zips must outlive the field's OnChange.
  TDataSet* set = &ds;
  TZipLookup* z = &zips;
  // Plain assignment replaces any OnChange the field already had. CascadeNameChanges, by contrast,
  // chains to earlier handlers.
  f->OnChange = [set, z, zipField, cityField, stateField](TField&) {
    try {
      // Every exception is swallowed, so a failed lookup never blocks the change to the zip.
      ApplyZipLookup(*z, *set, zipField, cityField, stateField);
    } catch (...) {
      // A missing zip table leaves city and state as typed.
    }
  };
}

void CascadeNameChanges(TTable& table, int refTag, const QString& keyField) {
  // One string is shared by both handlers. It holds the key as it was when the edit began.
  auto oldName = std::make_shared<QString>();
  // Earlier handlers are kept and run before the added step, so handlers installed before this
  // call still apply.
  auto prevEdit = table.BeforeEdit;
  table.BeforeEdit = [prevEdit, oldName, keyField](TDataSet& ds) {
    if (prevEdit) prevEdit(ds);
    *oldName = ds.FieldByName(keyField)->AsString();
  };
  auto prevPost = table.BeforePost;
  table.BeforePost = [prevPost, oldName, keyField, refTag](TDataSet& ds) {
    if (prevPost) prevPost(ds);
    // Inserts are skipped. Only a row in edit can have had its key changed.
    if (ds.State() != dsEdit) return;
    const QString now = ds.FieldByName(keyField)->AsString();
    // Example: "Acme" changed to "Acme Inc" asks the question. An unchanged name, or an empty
    // starting name, posts with no question.
    if (oldName->isEmpty() || now == *oldName) return;
    if (MessageDlg(RenameQuestion(refTag), mtConfirmation, mbYes | mbNo) != mrYes)
      DatabaseError(QStringLiteral("The name was not changed. Cancel the edit or confirm the new name."));
    RenameReferenceEntry(refTag, *oldName, now, /*renameEntry=*/false);
    *oldName = now;
  };
}

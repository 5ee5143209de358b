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
  QWidget* parent = grid->parentWidget();
  auto* l = new QLabel(label, parent);
  auto* e = Named(new TDBEdit(parent), name, label);
  e->setDataSource(source);
  e->setDataField(field);
  l->setBuddy(e);
  grid->addWidget(l, row, col * 2);
  grid->addWidget(e, row, col * 2 + 1);
  return e;
}

void WatchZipField(TDataSet& ds, TZipLookup& zips, const QString& zipField, const QString& cityField,
                   const QString& stateField) {
  TField* f = ds.FindField(zipField);
  if (!f) return;
  TDataSet* set = &ds;
  TZipLookup* z = &zips;
  f->OnChange = [set, z, zipField, cityField, stateField](TField&) {
    try {
      ApplyZipLookup(*z, *set, zipField, cityField, stateField);
    } catch (...) {
      // A missing zip table leaves city and state as typed.
    }
  };
}

void CascadeNameChanges(TTable& table, int refTag, const QString& keyField) {
  auto oldName = std::make_shared<QString>();
  auto prevEdit = table.BeforeEdit;
  table.BeforeEdit = [prevEdit, oldName, keyField](TDataSet& ds) {
    if (prevEdit) prevEdit(ds);
    *oldName = ds.FieldByName(keyField)->AsString();
  };
  auto prevPost = table.BeforePost;
  table.BeforePost = [prevPost, oldName, keyField, refTag](TDataSet& ds) {
    if (prevPost) prevPost(ds);
    if (ds.State() != dsEdit) return;
    const QString now = ds.FieldByName(keyField)->AsString();
    if (oldName->isEmpty() || now == *oldName) return;
    if (MessageDlg(RenameQuestion(refTag), mtConfirmation, mbYes | mbNo) != mrYes)
      DatabaseError(QStringLiteral("The name was not changed. Cancel the edit or confirm the new name."));
    RenameReferenceEntry(refTag, *oldName, now, /*renameEntry=*/false);
    *oldName = now;
  };
}

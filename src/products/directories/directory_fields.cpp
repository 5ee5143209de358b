#include "products/directories/directory_fields.h"

#include <QGridLayout>
#include <QLabel>

#include "core/zipcodes/zip_lookup.h"
#include "platform/db/dataset.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_controls.h"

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

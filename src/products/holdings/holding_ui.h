// Small builders shared by the holding editors: labelled data-bound boxes in
// a grid, named buttons, the fixed lists of the product editors, reference
// lists picked from a button, and the own tables they open.
#pragma once

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <functional>

#include "platform/db/data_source.h"
#include "platform/db/table.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_controls.h"

class QBoxLayout;
class QSplitter;
class QTableView;
class TForm;
class TFormStorage;
class TTimerEvent;
class TRichEditPanel;

namespace holdings {

// "Status" items and codes.
inline const QStringList kStatusItems = {"Active", "Inactive", "Cancelled", "Pending"};
inline const QStringList kStatusCodes = {"A", "I", "C", "P"};

// One labelled data-bound box at (row, col) of a two-column-pair grid.
template <class Box>
Box* AddBox(QWidget* page, QGridLayout* g, TDataSource* src, const char* field, const QString& label, int row,
            int col, const char* objectName = nullptr) {
  auto* e = new Box(page);
  Named(e, objectName ? objectName : (QByteArray("db_") + field).constData(), label);
  e->setDataSource(src);
  e->setDataField(QLatin1String(field));
  auto* l = new QLabel(label, page);
  l->setBuddy(e);
  g->addWidget(l, row, col * 2);
  g->addWidget(e, row, col * 2 + 1);
  return e;
}

TDBComboBox* AddList(QWidget* page, QGridLayout* g, TDataSource* src, const char* field, const QString& label,
                     const QStringList& items, const QStringList& values, int row, int col);

// A lookup list of a reference table's Name column, with its
// "Add/Edit/Delete ..." button beside it; the button opens the reference
// list editor with its Tag and stores the picked entry.
TDBLookupComboBox* AddLookup(QWidget* page, QGridLayout* g, TDataSource* src, const char* field,
                             const QString& label, TDataSource* list, const QString& emptyText, int tag,
                             const QString& buttonHint, int row, int col);

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& hint = QString());

// The transaction type of a trade or transaction: the codes of `types`
// (RECCODE), "<unassigned>" storing "000".
TDBLookupComboBox* AddTxTypeList(QWidget* page, QGridLayout* g, TDataSource* src, TDataSource* types, int row);

// A dialog's OK button (the default) and "&Cancel" (Esc) at the right of a
// row added under its fields.
void AddDialogButtons(TForm* form, QBoxLayout* column, QPushButton*& ok, const char* okName,
                      const QString& okCaption, QPushButton*& cancel);

// An "=" button's copy: the typed text reaches the row, then `to` gets the
// amount in `from`.
void CopyAmount(TDataSet& row, const char* from, const char* to);

// Posts a trade or transaction row: the typed text reaches the row (a value
// a field refuses stops here), a row without its date gets `noDate` and the
// focus goes to `dateBox`, then `allow` may refuse the row with a message
// of its own. Errors are shown; the row stays in edit for the user to
// correct or cancel. True when the row was posted.
bool PostDatedRow(TDataSet& row, const char* dateField, const QString& noDate, QWidget* dateBox,
                  const std::function<bool(TField& date)>& allow);

// Opens one of the editors' own tables; database errors are the caller's.
void SetupTable(TTable& t, const char* db, const char* table, const char* name);

// True while a dataset's row is being edited or inserted.
inline bool Editing(const TDataSet* ds) { return ds && (ds->State() == dsEdit || ds->State() == dsInsert); }

// The service-mode marker file RADAV.INI in the system folder.
bool ServiceMode();

// The window's placement in its registry section, with the scaling values
// of its panels (a double-click on a panel asks for a new one, applied at
// the next opening) and the fonts and colours of its grids, which get the
// shared grid menu ("Change &Font", "Change &Background Color", "Change
// &Title Font").
// With a notes panel, its view (tool panel, ruler, status bar, word wrap,
// zoom) is kept too.
TFormStorage* AttachPlacement(TForm* form, const QString& section, const QList<QWidget*>& panels,
                              const QList<QWidget*>& grids, TRichEditPanel* notes = nullptr);


// The notes page of a holding: its category, the commands its notes leave
// out, and the main window's shared status-bar timer of this editor, whose
// refresh the notes panel takes over (enabled by the editor's activation).
::TTimerEvent* SetupNotesPanel(TRichEditPanel& panel, const QString& category, const char* timerName,
                               QObject* context);

// Shows a database or conversion error as the engine's message.
void ShowError(const std::exception& e);

}  // namespace holdings

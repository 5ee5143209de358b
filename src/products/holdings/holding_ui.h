// Small builders shared by the holding editors: labelled data-bound boxes in
// a grid, named buttons, the fixed lists of the product editors, reference
// lists picked from a button, and the own tables they open.
#pragma once

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include "platform/db/data_source.h"
#include "platform/db/table.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_controls.h"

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

// Gives the first pane of a splitter its stored size, once the splitter has
// its own (a splitter on a page not shown yet gets it when first shown).
void RestoreSplitterFirst(QSplitter* splitter, int size);

// The notes page of a holding: its category, the commands its notes leave
// out, and the main window's shared status-bar timer of this editor, whose
// refresh the notes panel takes over (enabled by the editor's activation).
::TTimerEvent* SetupNotesPanel(TRichEditPanel& panel, const QString& category, const char* timerName,
                               QObject* context);

// Shows a database or conversion error as the engine's message.
void ShowError(const std::exception& e);

}  // namespace holdings

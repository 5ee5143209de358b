/*
 * Builds the widgets and glue that the holding editors share: labelled data-bound lists and
 * lookups placed in a grid's label/box column pairs, named buttons, a dialog's Save/Cancel row,
 * and helpers that push typed text into a row before copying a value or posting it.
 * AttachPlacement ties a form's panels, grids and notes panel to one TFormStorage owned by the
 * form. SetupNotesPanel hands the main window's named timer to a notes panel. No state is kept
 * between calls, and each builder returns the control it made so the caller can adjust it further.
 */
#include "products/holdings/holding_ui.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QTimer>
#include <QAbstractItemView>
#include <QFile>

#include "core/main/main_window.h"
#include "platform/format/format.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/timer_list.h"
#include "core/reflists/lookup_edit_dialog.h"
#include "platform/ui/data_link.h"
#include "platform/ui/control_scaling.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/richtext/notes_view_storage.h"
#include "platform/ui/form_storage.h"
#include "platform/ui/grid_look.h"
#include "products/editors/editor_parts.h"

namespace holdings {


TDBComboBox* AddList(QWidget* page, QGridLayout* g, TDataSource* src, const char* field, const QString& label,
                     const QStringList& items, const QStringList& values, int row, int col) {
  // The box is built by AddBox and then limited to a drop-down list, so only the given items can
  // be chosen; values are applied only when given, as the stored codes matching items by position.
  auto* c = AddBox<TDBComboBox>(page, g, src, field, label, row, col);
  c->setStyle(csDropDownList);
  c->setItems(items);
  if (!values.isEmpty()) c->setValues(values);
  return c;
}

TDBLookupComboBox* AddLookup(QWidget* page, QGridLayout* g, TDataSource* src, const char* field,
                             const QString& label, TDataSource* list, const QString& emptyText, int tag,
                             const QString& buttonHint, int row, int col) {
  // The lookup and its button share one widget so together they fill the box column (col*2+1)
  // while the label takes col*2; for example col 1 puts the label in grid column 2 and the pair in
  // column 3.
  auto* box = new QWidget(page);
  auto* h = new QHBoxLayout(box);
  h->setContentsMargins(0, 0, 0, 0);
  auto* c = Named(new TDBLookupComboBox(box), (QByteArray("db_") + field).constData(), label);
  c->setListSource(list);
  // Key and list field are both Name, so the value stored in the holding is the displayed name
  // itself.
  c->setKeyField(QStringLiteral("Name"));
  c->setListField(QStringLiteral("Name"));
  c->setDisplayEmpty(emptyText);
  c->setDataSource(src);
  c->setDataField(QLatin1String(field));
  h->addWidget(c, 1);
  auto* b = Button(box, (QByteArray("LookupBtn_") + field).constData(), QStringLiteral("..."), buttonHint);
  b->setAccessibleName(buttonHint);
  h->addWidget(b);
  auto* l = new QLabel(label, page);
  l->setBuddy(c);
  g->addWidget(l, row, col * 2);
  g->addWidget(box, row, col * 2 + 1);
  const QString fieldName = QLatin1String(field);
  QObject::connect(b, &QPushButton::clicked, c, [c, src, list, tag, fieldName, page] {
    auto* f = CreateForm<TfmLookupEditFromBtn>(page->window());
    f->Tag = tag;
    // The picked item and ListChanged are both read before Free, because the form is gone
    // afterwards.
    const int r = f->ShowModal();
    const QString picked = f->SelectedItem();
    const bool changed = f->ListChanged;
    f->Free();
    // The list is refreshed before the early return, so names added or renamed in the editor
    // appear even when the editor was cancelled.
    if (changed && list->DataSet()) list->DataSet()->Refresh();
    if (changed) c->ReloadList();
    if (r != mrOk || picked.isEmpty() || !src->DataSet()) return;
    DataGuard([&] {
      // Edit is called only when the row is not already in edit or insert, so a pending insert
      // keeps its state.
      if (!Editing(src->DataSet())) src->DataSet()->Edit();
      src->DataSet()->FieldByName(fieldName)->setAsString(picked);
    });
  });
  return c;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
  auto* b = Named(new QPushButton(caption, parent), name);
  if (!hint.isEmpty()) b->setToolTip(hint);
  return b;
}

TDBLookupComboBox* AddTxTypeList(QWidget* page, QGridLayout* g, TDataSource* src, TDataSource* types, int row) {
  auto* list = AddBox<TDBLookupComboBox>(page, g, src, "TxType", QStringLiteral("Transaction Type"), row, 0);
  list->setListSource(types);
  list->setKeyField(QStringLiteral("RecordCode"));
  list->setListField(QStringLiteral("Description;RecordCode"));
  list->setDisplayEmpty(QStringLiteral("<unassigned>"));
  // The empty choice stores "000", the same code a new trade row starts with.
  list->setEmptyValue(QStringLiteral("000"));
  return list;
}

void AddDialogButtons(TForm* form, QBoxLayout* column, QPushButton*& ok, const char* okName,
                      const QString& okCaption, QPushButton*& cancel) {
  auto* bar = new QHBoxLayout;
  bar->addStretch(1);
  ok = Button(form, okName, okCaption);
  cancel = Button(form, "CancelBtn", QStringLiteral("&Cancel"));
  ok->setDefault(true);
  bar->addWidget(ok);
  bar->addWidget(cancel);
  column->addLayout(bar);
  // Registers Cancel as the form's cancel button, which the header describes as Esc.
  form->SetCancelButton(cancel);
}

void CopyAmount(TDataSet& row, const char* from, const char* to) {
  DataGuard([&] {
    // deUpdateRecord moves the focused control's typed text into its field first, so the copy
    // takes what is on screen: typing 1500 into the source box and clicking "=" without leaving it
    // still copies 1500.
    row.DataEvent(deUpdateRecord);
    row.FieldByName(QLatin1String(to))->setAsFloat(row.FieldByName(QLatin1String(from))->AsFloat());
  });
}

bool PostDatedRow(TDataSet& row, const char* dateField, const QString& noDate, QWidget* dateBox,
                  const std::function<bool(TField& date)>& allow) {
  try {
    // Flushing first means a value the field refuses throws here and is shown by the catch, before
    // the date test runs.
    row.DataEvent(deUpdateRecord);
    TField* date = row.FieldByName(QLatin1String(dateField));
    if (date->IsNull()) {
      MessageDlg(noDate, mtError, mbOK);
      dateBox->setFocus();
      return false;
    }
    // allow runs only for a row that has a date, so it may read date.AsDate() without a null test;
    // its false skips Post and leaves the row in edit.
    if (allow && !allow(*date)) return false;
    row.Post();
  } catch (const std::exception& e) {
    ShowError(e);
    return false;
  }
  return true;
}

void SetupTable(TTable& t, const char* db, const char* table, const char* name) {
  DeclareTables({{t, QLatin1String(db), QLatin1String(table), {.name = QLatin1String(name)}}});
}

bool ServiceMode() {
  // Without the main window there is no system folder to look in, so service mode is off;
  // otherwise only the file's existence counts, not its content.
  if (!fmMain) return false;
  return QFile::exists(QDir(fmMain->SystemDir()).filePath(QStringLiteral("RADAV.INI")));
}

namespace {

// Asks for a panel's scaling value when the panel is double-clicked.
class TScalingOnDblClick : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonDblClick)
      if (auto* w = qobject_cast<QWidget*>(watched)) AskPanelScaling(w);
    // The base result is returned, so the double-click is not consumed and still reaches the
    // panel.
    return QObject::eventFilter(watched, e);
  }
};

}  // namespace

TFormStorage* AttachPlacement(TForm* form, const QString& section, const QList<QWidget*>& panels,
                              const QList<QWidget*>& grids, TRichEditPanel* notes) {
  // Both objects are parented to the form, so they live and die with it; one filter object serves
  // every panel.
  auto* storage = new TFormStorage(form, section);
  auto* scaling = new TScalingOnDblClick(form);
  for (QWidget* p : panels) {
    p->installEventFilter(scaling);
    storage->KeepScaling(p);
  }
  // A grid's look is kept as "<grid>_Font", "<grid>_Color" and "<grid>_TitleFont".
  for (QWidget* g : grids) {
    // Only item views get the grid menu, but every listed widget still has its look kept under
    // objectName + "_", e.g. "DepositGrid_" for the stock editor's grid.
    if (auto* view = qobject_cast<QAbstractItemView*>(g)) AddGridLookMenu(view, g->objectName());
    storage->KeepLook(g, g->objectName() + QLatin1Char('_'));
  }
  if (notes) KeepNotesView(*storage, notes);
  // Activated only after every panel, grid and the notes view have been registered with the
  // storage.
  storage->SetActive(true);
  return storage;
}

::TTimerEvent* SetupNotesPanel(TRichEditPanel& panel, const QString& category, const char* timerName,
                               QObject* context) {
  panel.Category = category;
  panel.statusPanel(12)->setText(QStringLiteral(" Page 1"));
  panel.statusPanel(5)->setText(QStringLiteral("Ins"));
  // What the holdings' notes leave out: merge printing, the tab dialog,
  // bullets and the layout modes.
  panel.mergePrintAvailable = false;
  for (const char* item : {"FormatTabs1", "Bullets1", "Style1"}) panel.Command(QLatin1String(item))->setVisible(false);
  panel.Command(QStringLiteral("FormatTabs1"))->setEnabled(false);
  // Without the main window or its timer list no timer is taken over and null is returned; callers
  // test the result before enabling it.
  if (!fmMain || !fmMain->RxTimerList1) return nullptr;
  ::TTimerEvent* timer = fmMain->RxTimerList1->Find(QLatin1String(timerName));
  panel.takeOverTimer(timer, context, false);
  return timer;
}

void ShowError(const std::exception& e) { ShowDataError(e); }

}  // namespace holdings

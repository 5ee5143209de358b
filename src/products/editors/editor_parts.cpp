/*
 * Shared building blocks of the product editors. Factory functions create data-bound boxes,
 * buttons and check boxes and place them in a grid that uses three grid columns per logical
 * column: label, box and button. Edit and combo subclasses call OnEnter and OnExit hooks. Other
 * helpers act on a data-set row: the payment-mode rule, the reference-list pick and the discard
 * confirmation. TFieldNotes ties a rich-text panel to one memo field: Load copies the field into
 * the panel whenever the source changes or scrolls, typing puts a browsing row into edit, and
 * Store writes the panel back only when it was modified.
 */
#include "products/editors/editor_parts.h"

#include <QFocusEvent>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "clients/notes/notes_pane.h"
#include "core/helpers/product_helpers.h"
#include "core/main/main_window.h"
#include "core/reflists/lookup_edit_dialog.h"
#include "platform/db/dataset.h"
#include "platform/format/format.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/data_link.h"
#include "platform/ui/form_storage.h"
#include "platform/ui/timer_list.h"
#include "platform/win/ini_file.h"
#include "products/dialog_rows.h"

namespace editors {

const QStringList& ModeItems() {
  // Function-local static, filled from PaymentModeItems on the first call only; every later call
  // returns that same list.
  static const QStringList items = PaymentModeItems();
  return items;
}

const QStringList& PolicyStatusItems() {
  // Entries line up by index with PolicyStatusCodes because FixedList is given both lists, so a
  // new status must be added to both at the same position.
  static const QStringList items = {"Active",   "Inactive",  "Cancelled",  "Pending",     "Declined",
                                    "Not Taken", "Lapsed",   "Underwrite", "Surrendered", "1035 Exchange"};
  return items;
}

const QStringList& PolicyStatusCodes() {
  // Same order as PolicyStatusItems: index 0 "Active" is stored as "A", and index 9 "1035
  // Exchange" is stored as "X".
  static const QStringList codes = {"A", "I", "C", "P", "D", "N", "L", "U", "S", "X"};
  return codes;
}

void TExitDBEdit::focusInEvent(QFocusEvent* e) {
  // Editing() is read before the base handler runs, so OnEnter fires only when the box was not
  // already editing when focus arrived.
  const bool entering = !Editing();
  TDBEdit::focusInEvent(e);
  if (entering && OnEnter) OnEnter();
}

void TExitDBEdit::focusOutEvent(QFocusEvent* e) {
  // Captured before the base handler, which may end the edit, so OnExit fires only when the box
  // had been editing; a focus pass without an edit stays silent.
  const bool leaving = Editing();
  TDBEdit::focusOutEvent(e);
  if (leaving && OnExit) OnExit();
}

void TExitDBComboBox::focusOutEvent(QFocusEvent* e) {
  TDBComboBox::focusOutEvent(e);
  // Unlike the edit, the combo does not track an edit state: after the base handler, LeavesBox(e)
  // alone decides whether OnExit runs.
  if (OnExit && LeavesBox(e)) OnExit();
}

TDBCheckBox* CheckBoxField(QWidget* page, QGridLayout* g, TDataSource* src, const QString& name, const QString& field,
                           const QString& caption, int row, int gridColumn) {
  auto* box = new TDBCheckBox(caption, page);
  box->setObjectName(name);
  box->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
  box->setDataSource(src);
  box->setDataField(field);
  // The raw grid column is used as given, unlike FieldBox, which maps a logical column c to grid
  // columns 3c and 3c+1.
  g->addWidget(box, row, gridColumn);
  return box;
}

TDBLookupComboBox* NameList(QWidget* page, QGridLayout* g, TDataSource* src, const QString& name,
                            const QString& field, const QString& label, TDataSource* list,
                            const QString& listFields, int row, int col) {
  auto* c = FieldBox<TDBLookupComboBox>(page, g, src, name, field, label, row, col);
  // The key is the first ';'-separated name: for "Name;Code" the key is "Name", while the whole
  // string is the list field. With no ';' one name serves as both.
  c->setKeyField(listFields.section(QLatin1Char(';'), 0, 0));
  c->setListField(listFields);
  c->setListSource(list);
  return c;
}

QPushButton* ListButton(QWidget* page, QGridLayout* g, const QString& name, const QString& hint, int tag, int row,
                        int col) {
  auto* b = new QPushButton(QStringLiteral("..."), page);
  b->setObjectName(name);
  b->setAccessibleName(hint);
  b->setToolTip(hint);
  b->setMaximumWidth(28);
  SetObjectTag(b, tag);
  // Grid column col*3+2 is right of FieldBox's box at col*3+1: for col 1, the label is at 3, the
  // box at 4 and the button at 5.
  g->addWidget(b, row, col * 3 + 2);
  return b;
}

void PickReferenceInto(QWidget* owner, int tag, TDataSet& row, const QString& field, TDBLookupComboBox* list) {
  QString entry;
  const bool picked = PickReferenceEntry(owner, tag, entry);
  // ReloadList runs before the picked check, so the list is refreshed even when the dialog was
  // cancelled.
  if (list) list->ReloadList();
  if (!picked || !row.Active()) return;
  DataGuard([&] {
    // Only a browsing row is switched to edit; a row already in edit or insert state takes the
    // value as it is.
    if (row.State() == dsBrowse) row.Edit();
    row.FieldByName(field)->setAsString(entry);
  });
}

bool ApplyModeRule(TDataSet& row, const QString& modalField, const QString& modeField, const QString& annualField,
                   const QString& addlField) {
  // Browse state or an inactive set returns false without touching any field.
  if (!row.Active() || (row.State() != dsEdit && row.State() != dsInsert)) return false;
  const double modal = row.FieldByName(modalField)->AsFloat();
  // An empty addlField counts the additional sum as 0 without any field lookup.
  const double addl = addlField.isEmpty() ? 0.0 : row.FieldByName(addlField)->AsFloat();
  const std::optional<double> annual = AnnualFromModal(modal, row.FieldByName(modeField)->AsString(), addl);
  // An empty optional means no rule applies; the annual field keeps its value.
  if (!annual) return false;
  row.FieldByName(annualField)->setAsFloat(*annual);
  return true;
}

void ApplyModeRuleOnLeaving(TDataSet& row, const QString& modalField, const QString& modeField,
                            const QString& annualField, const QString& addlField) {
  if (!row.Active() || (row.State() != dsEdit && row.State() != dsInsert)) return;
  try {
    // deUpdateRecord makes the bound boxes write their pending text into the row before the rule
    // reads it. Any std::exception from that write ends the call with no change and no message.
    row.DataEvent(deUpdateRecord);
  } catch (const std::exception&) {
    return;
  }
  DataGuard([&] { ApplyModeRule(row, modalField, modeField, annualField, addlField); });
}

bool Editing(const TDataSource& source) {
  const TDataSet* ds = source.DataSet();
  // A source with no data set, or with an inactive one, counts as not editing.
  return ds && ds->Active() && (ds->State() == dsEdit || ds->State() == dsInsert);
}

QPushButton* EditorButton(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QLatin1String(name));
  b->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
  if (!hint.isEmpty()) b->setToolTip(hint);
  return b;
}

bool ConfirmDiscard(TDataSource& source) {
  if (MessageDlg(QString::fromLatin1(kDiscardChanges), mtConfirmation, mbYesNo) != mrYes) return false;
  // Cancel is tried only on an editing row; on a browsing row a Yes just returns true.
  if (Editing(source)) DataGuard([&] { source.DataSet()->Cancel(); });
  return true;
}

QString DocumentFolder() {
  // Returns empty when there is no main window or user ini, or when the key is absent.
  if (fmMain && fmMain->UserIni())
    return fmMain->UserIni()->ReadString(QStringLiteral("Directories"), QStringLiteral("Document"), QString());
  return QString();
}

// ------------------------------------------------------------------ notes in a memo field

TFieldNotes::TFieldNotes(TDataSource& source, const QString& field, const QString& category, const QString& name,
                         QWidget* parent)
    : QObject(parent), Category(category), source_(source), field_(field) {
  // The layout is installed on parent, so parent should have no layout yet; the panel fills it
  // with zero margins.
  auto* v = new QVBoxLayout(parent);
  v->setContentsMargins(0, 0, 0, 0);
  Panel = new TRichEditPanel(parent);
  Panel->setObjectName(name);
  Panel->setAccessibleName(field);
  v->addWidget(Panel);
  // The folder is read once, at construction.
  Panel->documentFolder = DocumentFolder();
  Panel->Category = category;
  // A product's notes have no merge-text of their own to print with.
  Panel->mergePrintAvailable = false;
  Panel->statusPanel(12)->setText(QStringLiteral(" Page 1"));
  Panel->statusPanel(5)->setText(QStringLiteral("Ins"));
  // Both a data-set swap and a move to another record reload the panel, so it follows the current
  // row.
  connect(&source, &TDataSource::dataSetChanged, this, [this] { Load(); });
  connect(&source, &TDataSource::scrolled, this, [this] { Load(); });
  // Typing is a change of the row, as in a bound memo.
  connect(Panel->WPT, &QTextEdit::textChanged, this, [this] {
    // Changes made under loading_ (Load, ApplyDefaults) and changes that leave the panel
    // unmodified are not treated as typing.
    if (loading_ || !Panel->isModified()) return;
    TDataSet* ds = source_.DataSet();
    // Only a non-empty browsing row is put into edit; an empty set has no record, and an editing
    // row needs nothing.
    if (ds && ds->Active() && ds->State() == dsBrowse && !ds->IsEmpty()) DataGuard([ds] { ds->Edit(); });
  });
}

void TFieldNotes::Load() {
  TDataSet* ds = source_.DataSet();
  // Set before loadRtf so that the textChanged handler ignores the load.
  loading_ = true;
  // RTF is 7-bit text; the memo keeps it as such.
  const QByteArray rtf =
      ds && ds->Active() && !ds->IsEmpty() ? ds->FieldByName(field_)->AsString().toLatin1() : QByteArray();
  Panel->loadRtf(rtf);
  // Cleared so that Store does not write the freshly loaded text back.
  Panel->setModified(false);
  loading_ = false;
}

void TFieldNotes::Store() {
  TDataSet* ds = source_.DataSet();
  // An unmodified panel writes nothing, so calling Store never forces a row into edit by itself.
  if (!Panel->isModified() || !ds || !ds->Active()) return;
  if (ds->State() == dsBrowse) ds->Edit();
  ds->FieldByName(field_)->setAsString(QString::fromLatin1(Panel->rtf()));
  Panel->setModified(false);
}

void TFieldNotes::ApplyDefaults() {
  // Guarded like Load: the defaults change the document but do not count as a user edit.
  loading_ = true;
  Panel->ApplyDefaults();
  loading_ = false;
}

void TFieldNotes::AttachTimer(const QString& timerName, QObject* owner) {
  // timer_ stays null without a main window or timer list; the panel is still handed that null
  // timer.
  if (fmMain && fmMain->RxTimerList1) timer_ = fmMain->RxTimerList1->Find(timerName);
  Panel->takeOverTimer(timer_, owner);
}

void TFieldNotes::EnableTimer(bool on) {
  // Does nothing when no timer was found.
  if (timer_) timer_->SetEnabled(on);
}

}  // namespace editors

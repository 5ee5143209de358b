// Pieces the product editors share: labelled data-bound boxes, the fixed
// lists of modes and statuses, the payment-mode rule on a row, the
// reference-list buttons, a rich-text notes page kept in a memo field of the
// product row, and the page guard for products not saved yet.
#pragma once

#include "core/helpers/common_texts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/db/data_source.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/form.h"

class QTabWidget;
class TDataSet;
class TFormStorage;
class TRichEditPanel;
class TTimerEvent;

namespace editors {

inline constexpr const char* kSaveChangesClose = "Save Changes & Close";
inline constexpr const char* kCancelChangesClose = "Cancel Changes & Close";
inline constexpr const char* kFeatureNotAvailable = "Feature Not Available Yet";

// The eleven Mode items of the product editors, in list order.
const QStringList& ModeItems();
// The ten policy statuses: shown texts and stored codes.
const QStringList& PolicyStatusItems();
const QStringList& PolicyStatusCodes();

// An edit that tells when the user leaves it (after its text reached the
// field), for the rules that run "on exit".
class TExitDBEdit : public TDBEdit {
 public:
  using TDBEdit::TDBEdit;
  std::function<void()> OnEnter;
  std::function<void()> OnExit;

 protected:
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
};

class TExitDBComboBox : public TDBComboBox {
 public:
  using TDBComboBox::TDBComboBox;
  std::function<void()> OnExit;

 protected:
  void focusOutEvent(QFocusEvent* e) override;
};

// A labelled box bound to a field in a two-column grid (col 0 or 1).
template <class Box>
Box* FieldBox(QWidget* page, QGridLayout* g, TDataSource* src, const QString& name, const QString& field,
              const QString& label, int row, int col) {
  auto* e = new Box(page);
  e->setObjectName(name);
  e->setAccessibleName(QString(label).remove(QLatin1Char('&')));
  e->setDataSource(src);
  e->setDataField(field);
  auto* l = new QLabel(label, page);
  l->setBuddy(e);
  g->addWidget(l, row, col * 3);
  g->addWidget(e, row, col * 3 + 1);
  return e;
}

// A check box bound to a field, its caption (without the accelerator) its
// accessible name, in the grid's cell (row, gridColumn).
TDBCheckBox* CheckBoxField(QWidget* page, QGridLayout* g, TDataSource* src, const QString& name, const QString& field,
                           const QString& caption, int row, int gridColumn);

template <class Combo = TDBComboBox>
Combo* FixedList(QWidget* page, QGridLayout* g, TDataSource* src, const QString& name, const QString& field,
                 const QString& label, const QStringList& items, const QStringList& values, int row, int col) {
  auto* c = FieldBox<Combo>(page, g, src, name, field, label, row, col);
  c->setStyle(csDropDownList);
  c->setItems(items);
  if (!values.isEmpty()) c->setValues(values);
  return c;
}

// A lookup list of a reference table's names, storing the name itself; a
// list button (Tag of the reference list, hint) sits beside it.
TDBLookupComboBox* NameList(QWidget* page, QGridLayout* g, TDataSource* src, const QString& name,
                            const QString& field, const QString& label, TDataSource* list,
                            const QString& listFields, int row, int col);
QPushButton* ListButton(QWidget* page, QGridLayout* g, const QString& name, const QString& hint, int tag, int row,
                        int col);

// Opens the reference-list editor of the button's Tag; on OK with an entry
// chosen, the entry goes into the row's field (the row put into edit state
// when it browses) and the lookup list is read again.
void PickReferenceInto(QWidget* owner, int tag, TDataSet& row, const QString& field, TDBLookupComboBox* list);

// The payment-mode rule on a row: annual := modal by mode (plus the
// additional sum when addlField is given); nothing changes when the modal
// amount is not above 0 or the mode has no rule. True when it wrote.
bool ApplyModeRule(TDataSet& row, const QString& modalField, const QString& modeField, const QString& annualField,
                   const QString& addlField = QString());
// The rule run as a box is being left, before the box writes its own text
// into the row: the row first takes every box's text. A text its field
// cannot take leaves the row alone here; the box tells it once, as the
// focus leaves it (or Save does).
void ApplyModeRuleOnLeaving(TDataSet& row, const QString& modalField, const QString& modeField,
                            const QString& annualField, const QString& addlField = QString());

// A rich-text notes page kept in a memo field (RTF) of the product row.
class TFieldNotes : public QObject {
  Q_OBJECT
 public:
  TFieldNotes(TDataSource& source, const QString& field, const QString& category, const QString& name,
              QWidget* parent);
  TRichEditPanel* Panel = nullptr;
  QString Category;
  // Shows the field's text (on show and whenever the row changes).
  void Load();
  // Writes the text back when it was changed.
  void Store();
  // Applies the category's font and margins (the correspondence defaults).
  void ApplyDefaults();
  // The main window's shared timer that refreshes the status bar.
  void AttachTimer(const QString& timerName, QObject* owner);
  void EnableTimer(bool on);

 private:
  TDataSource& source_;
  QString field_;
  TTimerEvent* timer_ = nullptr;
  bool loading_ = false;
};


// True while the row is in edit or insert state.
bool Editing(const TDataSource& source);

// Caption, Save (OK) and Cancel buttons of a product editor.
QPushButton* EditorButton(QWidget* parent, const char* name, const QString& caption, const QString& hint = QString());

// "Discard Changes?" for a Cancel: Yes cancels the row's changes and gives
// true; No gives false (the window stays open).
bool ConfirmDiscard(TDataSource& source);

// The database's usual file folder for notes ([Directories] Document).
QString DocumentFolder();

}  // namespace editors

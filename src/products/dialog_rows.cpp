/*
 * Lays out dialog rows and attaches behaviour to boxes. The row builders add named widgets to a
 * grid or box layout. AttachCalculator and PressOnKey install event filters whose parent is the
 * box, so each filter is deleted along with its box. The filters reach their targets through
 * QPointer, which turns null once a target is destroyed. LeavesBox tells focus-out events apart
 * for code that runs rules when the user leaves a box.
 */
#include "products/dialog_rows.h"

#include <QBoxLayout>
#include <QAbstractButton>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>

#include "core/main/calculator_dialog.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_link.h"
#include "platform/ui/form.h"

QLabel* AddLabelledRow(QGridLayout* grid, int& row, QWidget* control, const char* objectName, const char* caption) {
  Named(control, objectName, QString::fromLatin1(caption));
  auto* label = new QLabel(QString::fromLatin1(caption), control->parentWidget());
  label->setBuddy(control);
  grid->addWidget(label, row, 0);
  // row is advanced so that the caller's next call lands on the following grid row.
  grid->addWidget(control, row++, 1);
  return label;
}

QPushButton* AddOkCancelRow(TForm* form, QBoxLayout* layout, const char* okCaption, const char* okName,
                            QPushButton** cancel) {
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* ok = Named(new QPushButton(QString::fromLatin1(okCaption), form), okName);
  ok->setDefault(true);
  QPushButton* c = Named(MakeModalButton(form, QStringLiteral("&Cancel"), mrCancel, false, true), "CancelBtn");
  buttons->addWidget(ok);
  buttons->addWidget(c);
  layout->addLayout(buttons);
  // cancel is optional; pass null when the caller does not need the Cancel button.
  if (cancel) *cancel = c;
  return ok;
}

namespace {

// Opens the calculator when the box it watches is double-clicked.
class TCalculatorOnDblClick : public QObject {
 public:
  TCalculatorOnDblClick(QLineEdit* box, QWidget* panel) : QObject(box), box_(box), panel_(panel) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    // Only double-clicks on an enabled, editable box (or on its panel) are consumed; every other
    // event passes through.
    if ((watched == box_ || (panel_ && watched == panel_)) && e->type() == QEvent::MouseButtonDblClick &&
        box_->isEnabled() && !box_->isReadOnly()) {
      run();
      return true;
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  void run() {
    // The amount as shown ("$1,234.50", "(12.00)") or as typed.
    QString text = box_->text().trimmed();
    // A leading parenthesis or minus marks the amount as negative; then every character except
    // digits and dots is stripped, so "(1,234.50)" becomes 1234.5 and then -1234.5. Text that does
    // not parse starts the calculator at 0.
    const bool negative = text.startsWith(QLatin1Char('(')) || text.startsWith(QLatin1Char('-'));
    text.remove(QRegularExpression(QStringLiteral("[^0-9.]")));
    bool ok = false;
    double start = text.toDouble(&ok);
    if (!ok) start = 0;
    if (negative) start = -start;
    TfmCalculator* calc = CreateForm<TfmCalculator>(box_->window());
    calc->Display->setText(QString::number(start, 'g', 15));
    const int result = calc->ShowModal();
    const double value = calc->Value();
    calc->Free();
    // The box can be destroyed while the modal calculator is open; the QPointer then turns null
    // and the result is dropped.
    if (result != mrOk || !box_) return;
    // The value is written with six decimals, then trailing zeros and a bare point are trimmed:
    // 12.5 gives "12.500000" and then "12.5"; 100 stays "100"; 3 gives "3".
    const QString typed = QString::number(value, 'f', 6).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
    box_->setFocus();
    box_->setText(typed);
    // textEdited is emitted by hand because setText does not emit it, so listeners for user edits
    // react; a data-bound box then writes the value to its field.
    emit box_->textEdited(typed);
    if (auto* control = dynamic_cast<TDataControl*>(box_.data())) control->UpdateData();
  }

  QPointer<QLineEdit> box_;
  QPointer<QWidget> panel_;
};

}  // namespace

void AttachCalculator(QLineEdit* box, QWidget* panel) {
  auto* filter = new TCalculatorOnDblClick(box, panel);
  box->installEventFilter(filter);
  if (panel) panel->installEventFilter(filter);
}

namespace {

// Presses the button on its key in the box it watches.
class TKeyPress : public QObject {
 public:
  TKeyPress(QWidget* box, QKeyCombination key, QAbstractButton* button) : QObject(box), key_(key), button_(button) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      // The keypad modifier is masked off so that a keypad key matches the same combination; all
      // other modifiers must match exactly.
      if (k->key() == key_.key() && (k->modifiers() & ~Qt::KeypadModifier) == key_.keyboardModifiers() && button_ &&
          button_->isEnabled()) {
        button_->click();
        return true;
      }
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  QKeyCombination key_;
  QPointer<QAbstractButton> button_;
};

}  // namespace

void PressOnKey(QWidget* box, QKeyCombination key, QAbstractButton* button) {
  box->installEventFilter(new TKeyPress(box, key, button));
}

bool LeavesBox(const QEvent* e) {
  // Focus that goes to a popup, such as a drop-down list, does not count as leaving the box.
  return e->type() == QEvent::FocusOut && static_cast<const QFocusEvent*>(e)->reason() != Qt::PopupFocusReason;
}

// Pieces the product windows share: a captioned control in the next row of
// a two-column grid, the button row at the bottom right, and the keys and
// focus moves their boxes answer to.
#pragma once

#include <QKeyCombination>

class QAbstractButton;
class QBoxLayout;
class QEvent;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TForm;

// Names the control (object name, accessible caption) and puts its label,
// which gives it the focus on the caption's accelerator, beside it.
QLabel* AddLabelledRow(QGridLayout* grid, int& row, QWidget* control, const char* objectName, const char* caption);
// A default button `okName` and "&Cancel" (CancelBtn, closes with Cancel)
// at the bottom right of the form's layout; returns the first.
QPushButton* AddOkCancelRow(TForm* form, QBoxLayout* layout, const char* okCaption, const char* okName,
                            QPushButton** cancel);

// A double-click on an amount box (or on the dialog's field panel, when one
// is given) opens the calculator on the box's amount; with OK the result goes
// into the box as if typed (and into its field when the box is bound to one).
void AttachCalculator(QLineEdit* box, QWidget* panel = nullptr);

// A key in a box that presses the button beside it, as the box's hint
// tells the user: Alt+Down for a pick or search button, Insert for a
// button that works out the box's value. A disabled button stays unpressed.
void PressOnKey(QWidget* box, QKeyCombination key, QAbstractButton* button);
inline void PressOnAltDown(QWidget* box, QAbstractButton* button) {
  PressOnKey(box, QKeyCombination(Qt::AltModifier, Qt::Key_Down), button);
}

// Whether a focus event is the user leaving a box (a rule that runs "on
// exit" runs now): not a box's own drop-down list taking the focus.
bool LeavesBox(const QEvent* e);

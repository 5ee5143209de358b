// Layout pieces the small product dialogs share: a captioned control in the
// next row of a two-column grid, and the button row at the bottom right.
#pragma once

class QBoxLayout;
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

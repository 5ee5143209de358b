// The OK and Cancel row of a small modal dialog.
#pragma once

class QBoxLayout;
class QPushButton;
class TForm;

// "&OK" (OKBtn: the default button, closes the form with OK) and "&Cancel"
// (CancelBtn: Escape, closes it with Cancel) at the right end of a row
// added to `layout`.
void AddOkCancelButtons(TForm* form, QBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel);

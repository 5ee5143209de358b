// The OK and Cancel buttons of the small dialogs, made alike.
#pragma once

class QHBoxLayout;
class QPushButton;
class TForm;

// OK (OKBtn, the default button) and Cancel (CancelBtn: closes with mrCancel
// and answers Escape) in a right-aligned row. What OK does is the caller's.
QHBoxLayout* OkCancelRow(TForm* form, QPushButton*& ok, QPushButton*& cancel);

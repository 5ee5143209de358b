// Setup > Printer Setup: chooses the program's printer, the one every later
// printout uses (reports, labels, notes), and its page set-up.
#pragma once

#include "platform/ui/form.h"

class QComboBox;
class QLabel;
class QPushButton;

inline constexpr int kPrinterSetupHelpContext = 1060;

class TfmPrinterSetup : public TForm {
  Q_OBJECT

 public:
  explicit TfmPrinterSetup(QWidget* owner = nullptr);

  QComboBox* PrinterCombo = nullptr;  // "(Default printer)" and the installed printers
  QLabel* StatusLabel = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

 protected:
  void FormCreate() override;

 private:
  void OKBtnClick();
};

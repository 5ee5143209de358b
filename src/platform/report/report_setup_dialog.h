// The setup dialog of a report run: printer, destination (printer, preview or
// a PDF file), copies, collation and duplex. What it offers follows the run's
// SystemSetups; OK writes the choices back into the run.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TReportSystem;

class TReportSetupDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TReportSetupDialog(TReportSystem& system, QWidget* parent = nullptr);

  // Copies the dialog's choices into the run (OK does this; a "File" choice
  // without a file name is refused with a message and the dialog stays).
  bool Apply();

  QComboBox* PrinterCombo = nullptr;
  QPushButton* PrinterSetupBtn = nullptr;
  QRadioButton* PrinterRadio = nullptr;
  QRadioButton* PreviewRadio = nullptr;
  QRadioButton* FileRadio = nullptr;
  QLineEdit* FileNameEdit = nullptr;
  QPushButton* BrowseBtn = nullptr;
  QSpinBox* CopiesSpin = nullptr;
  QCheckBox* CollateCheck = nullptr;
  QComboBox* DuplexCombo = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

 protected:
  void accept() override;

 private:
  void updateState();
  TReportSystem& system_;
};

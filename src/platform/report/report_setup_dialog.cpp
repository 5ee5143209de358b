/*
 * Builds the report run's setup dialog from a TReportSystem and writes the choices back to it. The
 * constructor reads the printer name, destination, file name, copies, collation and duplex from
 * the system, and the SystemSetups bit mask decides which controls are shown or enabled.
 * updateState runs again on every destination change, so copies, collation and duplex can be
 * edited only when printing is allowed by those bits and the printer destination is chosen. Apply
 * checks and stores the choices; accept calls it and keeps the dialog open when it fails; the
 * Setup button also calls Apply first, so the printer dialog starts from what is on screen.
 */
#include "platform/report/report_setup_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/report/report_system.h"
#include "platform/ui/dialogs.h"

TReportSetupDialog::TReportSetupDialog(TReportSystem& system, QWidget* parent)
    : QDialog(parent), system_(system) {
  setObjectName(QStringLiteral("ReportSetupDialog"));
  setWindowTitle(system.TitleSetup);
  const unsigned ss = system.SystemSetups;
  auto* col = new QVBoxLayout(this);

  auto* printerBox = new QGroupBox(QStringLiteral("Printer"), this);
  auto* printerRow = new QHBoxLayout(printerBox);
  PrinterCombo = new QComboBox(printerBox);
  PrinterCombo->setObjectName(QStringLiteral("PrinterCombo"));
  // The first entry holds an empty name, which stands for the default printer; a saved name that
  // is not among the available printers also selects this entry.
  PrinterCombo->addItem(QStringLiteral("(Default printer)"), QString());
  for (const QString& name : QPrinterInfo::availablePrinterNames()) PrinterCombo->addItem(name, name);
  const int at = PrinterCombo->findData(system.PrinterName);
  PrinterCombo->setCurrentIndex(at < 0 ? 0 : at);
  printerRow->addWidget(PrinterCombo, 1);
  PrinterSetupBtn = new QPushButton(QStringLiteral("&Setup..."), printerBox);
  // Options missing from SystemSetups are handled two ways: printer setup and file output are
  // hidden, while the printer and preview radios below are disabled.
  PrinterSetupBtn->setVisible(ss & ssAllowPrinterSetup);
  printerRow->addWidget(PrinterSetupBtn);
  col->addWidget(printerBox);

  auto* destBox = new QGroupBox(QStringLiteral("Report Destination"), this);
  auto* destCol = new QVBoxLayout(destBox);
  PrinterRadio = new QRadioButton(QStringLiteral("&Printer"), destBox);
  PreviewRadio = new QRadioButton(QStringLiteral("Pre&view"), destBox);
  FileRadio = new QRadioButton(QStringLiteral("&File (PDF)"), destBox);
  PrinterRadio->setEnabled(ss & ssAllowDestPrinter);
  PreviewRadio->setEnabled(ss & ssAllowDestPreview);
  FileRadio->setVisible(ss & ssAllowDestFile);
  destCol->addWidget(PrinterRadio);
  destCol->addWidget(PreviewRadio);
  destCol->addWidget(FileRadio);
  auto* fileRow = new QHBoxLayout;
  FileNameEdit = new QLineEdit(system.OutputFileName, destBox);
  FileNameEdit->setObjectName(QStringLiteral("FileNameEdit"));
  BrowseBtn = new QPushButton(QStringLiteral("..."), destBox);
  FileNameEdit->setVisible(ss & ssAllowDestFile);
  BrowseBtn->setVisible(ss & ssAllowDestFile);
  fileRow->addWidget(FileNameEdit, 1);
  fileRow->addWidget(BrowseBtn);
  destCol->addLayout(fileRow);
  col->addWidget(destBox);
  // DefaultDest decides which radio starts checked. A value outside these three leaves none
  // checked, and Apply then stores rdPreview.
  switch (system.DefaultDest) {
    case rdPrinter: PrinterRadio->setChecked(true); break;
    case rdPreview: PreviewRadio->setChecked(true); break;
    case rdFile: FileRadio->setChecked(true); break;
  }

  auto* form = new QFormLayout;
  CopiesSpin = new QSpinBox(this);
  CopiesSpin->setRange(1, 999);
  // A stored count below 1, such as 0, is shown as 1.
  CopiesSpin->setValue(std::max(1, system.Copies));
  // These enabled states are recomputed by updateState at the end of the constructor, which also
  // requires the printer destination.
  CopiesSpin->setEnabled(ss & ssAllowCopies);
  form->addRow(QStringLiteral("&Copies:"), CopiesSpin);
  CollateCheck = new QCheckBox(QStringLiteral("C&ollate"), this);
  CollateCheck->setChecked(system.Collate);
  CollateCheck->setEnabled(ss & ssAllowCollate);
  form->addRow(QString(), CollateCheck);
  DuplexCombo = new QComboBox(this);
  DuplexCombo->addItems({QStringLiteral("None"), QStringLiteral("Long edge"), QStringLiteral("Short edge")});
  // The combo index is the TReportDuplex value, and Apply converts it back the same way, so the
  // item order must follow the enum.
  DuplexCombo->setCurrentIndex(int(system.Duplex));
  DuplexCombo->setEnabled(ss & ssAllowDuplex);
  form->addRow(QStringLiteral("&Duplex:"), DuplexCombo);
  col->addLayout(form);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  col->addLayout(buttons);

  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  // toggled fires for the radio being cleared as well as the one being checked, so updateState
  // runs twice per switch; both runs give the same result.
  for (QRadioButton* r : {PrinterRadio, PreviewRadio, FileRadio})
    connect(r, &QRadioButton::toggled, this, [this] { updateState(); });
  connect(BrowseBtn, &QPushButton::clicked, this, [this] {
    const QString f = QFileDialog::getSaveFileName(this, QStringLiteral("Save As"), FileNameEdit->text(),
                                                   QStringLiteral("Adobe Acrobat (PDF) (*.pdf)"));
    // ".pdf" is added unless the name already ends with it in any case: "out.PDF" is kept, and
    // "out" becomes "out.pdf".
    if (!f.isEmpty()) FileNameEdit->setText(f.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? f : f + QStringLiteral(".pdf"));
  });
  connect(PrinterSetupBtn, &QPushButton::clicked, this, [this] {
    QPrinter printer(QPrinter::HighResolution);
    // Apply stores the on-screen choices so ConfigurePrinter prepares the printer from them. Its
    // result is not checked, so the printer dialog opens either way.
    Apply();
    system_.ConfigurePrinter(printer);
    QPrintDialog dlg(&printer, this);
    if (ExecReportDialog(dlg) == QDialog::Accepted) {
      // The printer chosen in the print dialog is selected only if it is in the list; the copy
      // count is kept at 1 or more.
      const int i = PrinterCombo->findData(printer.printerName());
      if (i >= 0) PrinterCombo->setCurrentIndex(i);
      CopiesSpin->setValue(std::max(1, printer.copyCount()));
      CollateCheck->setChecked(printer.collateCopies());
    }
  });
  updateState();
}

void TReportSetupDialog::updateState() {
  const bool file = FileRadio->isChecked();
  FileNameEdit->setEnabled(file);
  BrowseBtn->setEnabled(file);
  const bool printer = PrinterRadio->isChecked();
  // Each print option needs both the printer destination and its SystemSetups bit.
  CopiesSpin->setEnabled(printer && (system_.SystemSetups & ssAllowCopies));
  CollateCheck->setEnabled(printer && (system_.SystemSetups & ssAllowCollate));
  DuplexCombo->setEnabled(printer && (system_.SystemSetups & ssAllowDuplex));
}

bool TReportSetupDialog::Apply() {
  // A name of only spaces counts as empty. A refused Apply stores nothing, so the run keeps its
  // earlier settings.
  if (FileRadio->isChecked() && FileNameEdit->text().trimmed().isEmpty()) {
    MessageDlg(QStringLiteral("Please enter the name of the file to write."), mtWarning, mbOK);
    return false;
  }
  system_.PrinterName = PrinterCombo->currentData().toString();
  // Preview is the fallback when neither the file radio nor the printer radio is checked.
  system_.DefaultDest = FileRadio->isChecked() ? rdFile : (PrinterRadio->isChecked() ? rdPrinter : rdPreview);
  system_.OutputFileName = FileNameEdit->text().trimmed();
  system_.Copies = CopiesSpin->value();
  system_.Collate = CollateCheck->isChecked();
  system_.Duplex = TReportDuplex(DuplexCombo->currentIndex());
  return true;
}

void TReportSetupDialog::accept() {
  if (!Apply()) {
    // Focus goes to the file name, the only field Apply can refuse.
    FileNameEdit->setFocus();
    return;
  }
  QDialog::accept();
}

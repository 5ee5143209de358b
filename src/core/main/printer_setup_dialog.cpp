/*
 * Builds the Setup > Printer Setup dialog, a printer combo with a status line and OK/Cancel
 * buttons. FormCreate fills the combo and selects the program's current printer. Each entry
 * carries the printer name as its item data, and the default entry carries an empty string.
 * OKBtnClick writes the chosen entry's data back with SetProgramPrinterName and ends the dialog
 * with mrOk.
 */
#include "core/main/printer_setup_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/dialogs/dialog_buttons.h"
#include "platform/win/printer.h"

TfmPrinterSetup::TfmPrinterSetup(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmPrinterSetup"));
  SetCaption(QStringLiteral("Printer Setup"));
  HelpContext = kPrinterSetupHelpContext;
  PrinterCombo = new QComboBox(this);
  PrinterCombo->setObjectName(QStringLiteral("PrinterCombo"));
  PrinterCombo->setAccessibleName(QStringLiteral("Printer"));
  StatusLabel = new QLabel(this);
  StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
  StatusLabel->setWordWrap(true);
  QHBoxLayout* buttons = OkCancelRow(this, OKBtn, CancelBtn);
  connect(OKBtn, &QPushButton::clicked, this, &TfmPrinterSetup::OKBtnClick);

  auto* fields = new QFormLayout;
  auto* label = new QLabel(QStringLiteral("&Printer:"), this);
  label->setBuddy(PrinterCombo);
  fields->addRow(label, PrinterCombo);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addWidget(StatusLabel);
  layout->addLayout(buttons);
  resize(380, 130);
}

void TfmPrinterSetup::FormCreate() {
  // The default entry's data is an empty string, and that is what OKBtnClick stores when it is
  // chosen.
  PrinterCombo->addItem(QStringLiteral("(Default printer)"), QString());
  for (const QString& name : InstalledPrinterNames()) PrinterCombo->addItem(name, name);
  // A chosen printer that is no longer installed still shows, so that the
  // choice is not lost unseen.
  const QString current = ProgramPrinterName();
  if (!current.isEmpty() && PrinterCombo->findData(current) < 0) PrinterCombo->addItem(current, current);
  // With no match, qMax turns findData's -1 into 0, the default entry.
  PrinterCombo->setCurrentIndex(qMax(0, PrinterCombo->findData(current)));
  // A count of 1 means the combo holds only the default entry: no installed printers and no stored
  // printer name.
  StatusLabel->setText(PrinterCombo->count() == 1 ? QStringLiteral("No printer is installed; printouts can be "
                                                                   "previewed and saved as PDF.")
                                                  : QString());
}

void TfmPrinterSetup::OKBtnClick() {
  SetProgramPrinterName(PrinterCombo->currentData().toString());
  SetModalResult(mrOk);
}

/*
 * Builds the output buttons the report windows share and routes Labels and Transfer to the listrep
 * helpers over the result dataset, which the form holds by reference. A subclass supplies the
 * label lines, the colour choice and the transfer text through the virtual hooks.
 * MakeOutputButtons must run before OutputColumn, DisableOutputs or EnableOutputs, because those
 * use the button pointers, which are null until then. Process, View and Print get no connections
 * here.
 */
#include "reports/lists/result_report_form.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "platform/db/dataset.h"
#include "reports/lists/list_output.h"
#include "reports/report_controls.h"

// Only a reference is stored, so the dataset must outlive the form.
TResultReportForm::TResultReportForm(TDataSet& result, QWidget* owner) : TForm(owner), result_(result) {}

void TResultReportForm::MakeOutputButtons() {
  ProcessBtn = ReportButton(this, QStringLiteral("ProcessBtn"), QStringLiteral("Pr&ocess"), QStringLiteral("Process Query"));
  ProcessBtn->setDefault(true);
  ViewBtn = ReportButton(this, QStringLiteral("ViewBtn"), QStringLiteral("&View"));
  PrintBtn = ReportButton(this, QStringLiteral("PrintBtn"), QStringLiteral("&Print"));
  LabelsBtn = ReportButton(this, QStringLiteral("LabelsBtn"), QStringLiteral("&Labels"),
                           QStringLiteral("Output Results As Labels To The Printer"));
  TransferBtn = ReportButton(this, QStringLiteral("TransferBtn"), QStringLiteral("&Transfer"));
  SetupBtn = ReportButton(this, QStringLiteral("SetupBtn"), QStringLiteral("&Setup"), QStringLiteral("Printer Setup"));
  HelpBtn = ReportButton(this, QStringLiteral("HelpBtn"), QStringLiteral("&Help"));
  CloseBtn = ReportButton(this, QStringLiteral("CloseBtn"), QStringLiteral("&Close"));
  SetCancelButton(CloseBtn);
  connect(LabelsBtn, &QPushButton::clicked, this, [this] { LabelsBtnClick(); });
  connect(TransferBtn, &QPushButton::clicked, this, [this] { TransferBtnClick(); });
  connect(SetupBtn, &QPushButton::clicked, this, [this] { ChooseReportPrinter(this, ReportSystem1); });
  connect(HelpBtn, &QPushButton::clicked, this, [this] { InvokeHelp(HelpContext); });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { Close(); });
}

QVBoxLayout* TResultReportForm::OutputColumn() {
  auto* column = new QVBoxLayout;
  for (QPushButton* b : {ProcessBtn, ViewBtn, PrintBtn, LabelsBtn, TransferBtn, SetupBtn, HelpBtn, CloseBtn})
    column->addWidget(b);
  column->addStretch(1);
  return column;
}

// Process, Setup, Help and Close are not in this list, so they stay enabled whatever state the
// result is in.
QList<QPushButton*> TResultReportForm::outputs() const { return {ViewBtn, PrintBtn, LabelsBtn, TransferBtn}; }

void TResultReportForm::DisableOutputs() {
  for (QPushButton* b : outputs()) b->setEnabled(false);
}

void TResultReportForm::EnableOutputs() {
  for (QPushButton* b : outputs()) b->setEnabled(true);
}

bool TResultReportForm::RunResultReport(bool preview, const QString& title) {
  // The destination is set on every run, so a preview followed by Print goes to the printer.
  ReportSystem1.DefaultDest = preview ? rdPreview : rdPrinter;
  ReportSystem1.Title = title;
  result_.DisableControls();
  const bool ok = ReportSystem1.Execute();
  result_.EnableControls();
  return ok;
}

bool TResultReportForm::LabelsBtnClick() {
  return listrep::PrintResultLabels(this, result_, [this] { return ResultLabelLines(); }, ResultLabelsInFontColor());
}

QString TResultReportForm::TransferBtnClick() {
  // The transfer loop calls processEvents, so the button is switched off to stop a second click
  // from starting another transfer meanwhile.
  TransferBtn->setEnabled(false);
  const QString name = listrep::TransferResultToMassMail(this, result_, TransferText(), TransferSecondCompany());
  TransferBtn->setEnabled(true);
  return name;
}

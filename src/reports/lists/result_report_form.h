// The frame the client-list and product reports share: the output column
// (Process, View, Print, Labels, Transfer, Setup, Help, Close) and the report
// system over the window's result. View, Print, Labels and Transfer work on a
// processed result: they stay off until a Process finds rows, and go off
// again when a choice changes.
#pragma once

#include <QStringList>

#include "platform/report/report_system.h"
#include "platform/ui/form.h"

class QPushButton;
class QVBoxLayout;
class TDataSet;

class TResultReportForm : public TForm {
  Q_OBJECT
 public:
  QPushButton* ProcessBtn = nullptr;
  QPushButton* ViewBtn = nullptr;
  QPushButton* PrintBtn = nullptr;
  QPushButton* LabelsBtn = nullptr;
  QPushButton* TransferBtn = nullptr;
  QPushButton* SetupBtn = nullptr;
  QPushButton* HelpBtn = nullptr;
  QPushButton* CloseBtn = nullptr;

  TReportSystem ReportSystem1;

  // "Tarvico Labels" over the result (ResultLabelLines); false when cancelled.
  bool LabelsBtnClick();
  // Copies the result into a new mass-mailing list; its name, "" when none
  // was made.
  QString TransferBtnClick();

 protected:
  // `result` is the window's query; it is only kept here, not used, until
  // the window is built.
  TResultReportForm(TDataSet& result, QWidget* owner);

  // Makes the output buttons, at this point of the window's focus order,
  // and wires all but Process, View and Print (the window's own).
  void MakeOutputButtons();
  // The buttons from top to bottom with the free space under them.
  QVBoxLayout* OutputColumn();
  void DisableOutputs();
  void EnableOutputs();
  // Runs the report to the preview or the printer under `title`, with the
  // result's controls off meanwhile; false when cancelled.
  bool RunResultReport(bool preview, const QString& title);

  // The lines of one label for the result's current row.
  virtual QStringList ResultLabelLines() const = 0;
  // Whether the labels print in the [Labels] FontColor (else in black).
  virtual bool ResultLabelsInFontColor() const { return true; }
  // The text of the "Mass Mailing Transfer" window, and whether the second
  // company column (Company_1) is the list's company.
  virtual QString TransferText() const = 0;
  virtual bool TransferSecondCompany() const = 0;

 private:
  QList<QPushButton*> outputs() const;
  TDataSet& result_;
};

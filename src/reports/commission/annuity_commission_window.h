// "Fixed Annuity Commission Report": for one agent and commission date, the
// deposits to active fixed annuities on which the agent has a split, with
// the commission (or override) percent of the deposit's contract year, the
// split and the commission, printed through the report engine with totals.
#pragma once

#include "platform/report/report_system.h"
#include "reports/commission/commission_form.h"

class TReportWriter;

class TfmACommRpt : public TCommissionReportForm {
  Q_OBJECT
 public:
  explicit TfmACommRpt(QWidget* owner = nullptr);

  void ViewBtnClick() override;
  void PrintBtnClick() override;

  bool BuildAnnuityCommissionQuery();
  void FilterDepositsByYearAndMode();
  bool DepositModeDue(const QString& mode, const QDate& depositDate) const;
  // Runs the report to the preview (true) or to the printer; the setup
  // dialog lets the printer run go to a file instead.
  bool RunAnnuityReport(bool preview);

  // The report run of the last View or Print (its display list stays).
  TReportSystem ReportSystem1;
  double TotalAmount = 0;
  int DepositCount = 0;

 protected:
  bool BuildQuery() override { return BuildAnnuityCommissionQuery(); }
  void FilterRows() override { FilterDepositsByYearAndMode(); }
  TfmCommRptSelect* CreateSelect(const QString& label) override;
  QString OrderField() const override { return QStringLiteral("depositdate"); }
  bool EmptyEndsProcess() const override { return true; }

 private:
  void ReportSystem1PrintHeader(TReportWriter& w);
  void ReportSystem1Print(TReportWriter& w);
  void CommissionDetailShellBodyHeader(TReportWriter& w);
  void CommissionDetailShellRowPrint(TReportWriter& w);
  void CommissionDetailShellBodyFooter(TReportWriter& w);
};

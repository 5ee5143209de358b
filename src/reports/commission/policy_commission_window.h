// "Policy Commission Report": for one agent and commission date, the
// commission (or override) the agent earns on each commission-paying policy
// whose payment falls due in the month, by policy year, chosen row by row,
// viewed in the definition grid or printed by the column printer (report ids
// "CRPC" and "CRPO").
#pragma once

#include <QHash>
#include <memory>

#include "platform/report/display_list.h"
#include "reports/commission/commission_calc.h"
#include "reports/commission/commission_form.h"

class TfmRptView;
class TfmCommRptSelect;

class TfmCommRpt : public TCommissionReportForm {
  Q_OBJECT
 public:
  explicit TfmCommRpt(QWidget* owner = nullptr);

  TRadioGroup* QueryDates = nullptr;
  TTable DBlclient;

  // "AppDate" or "IssueDate" (from QueryDates).
  QString QueryDateField() const;
  QString CurrentReportId() const;
  // "<type> - <query date> - <year range> - <agent>".
  QString ReportTitleText() const;

  void ViewBtnClick() override;
  void PrintBtnClick() override;

  // The query Process runs (its parameters bound), for tests and support.
  bool BuildCommissionQuery();
  // The insured's name for a scratch row's ClientID and DependentID.
  QString NameOf(int clientId, int dependentId);
  // Reads the names of every scratch row in one pass (NameOf then needs no
  // look-up of its own).
  void LoadNames();

  // Calls back once per policy of the ordered query with its lines; the
  // callback returns false to stop. Returns the number of policies.
  int ForEachPolicy(commission::TPolicyCommissionLines& lines,
                    const std::function<bool(const std::vector<QStringList>&)>& each);
  void FillViewGrid(TfmRptView& view);

  // The pages of the last printout (also when it went to a printer).
  TDisplayList LastPrintout;

 protected:
  bool BuildQuery() override { return BuildCommissionQuery(); }
  // The query itself keeps only the rows of the report.
  void FilterRows() override {}
  TfmCommRptSelect* CreateSelect(const QString& label) override;
  QString OrderField() const override { return QueryDateField(); }
  void BeforeSelect() override;
  void FormShow() override;
  void FormClose(TCloseAction& action) override;

 private:
  QHash<qint64, QString> names_;
};

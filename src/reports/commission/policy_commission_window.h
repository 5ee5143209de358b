// "Policy Commission Report": for one agent and commission date, the
// commission (or override) the agent earns on each commission-paying policy
// whose payment falls due in the month, by policy year, chosen row by row,
// viewed in the definition grid or printed by the column printer (report ids
// "CRPC" and "CRPO").
#pragma once

#include <memory>

#include "platform/report/display_list.h"
#include "reports/commission/commission_calc.h"
#include "reports/commission/commission_form.h"

class TDataSet;
class TField;
class TfmRptView;
class TfmCommRptSelect;

class TfmCommRpt : public TCommissionReportForm {
  Q_OBJECT
 public:
  explicit TfmCommRpt(QWidget* owner = nullptr);

  TRadioGroup* QueryDates = nullptr;

  // "AppDate" or "IssueDate" (from QueryDates).
  QString QueryDateField() const;
  QString CurrentReportId() const;
  // "<type> - <query date> - <year range> - <agent>".
  QString ReportTitleText() const;

  void ViewBtnClick() override;
  void PrintBtnClick() override;

  // The query Process runs (its parameters bound), for tests and support.
  bool BuildCommissionQuery();
  // The insured's name of the current row of the scratch table or of a
  // query over it ("Invalid: <ClientID>-<DependentID>" without a client
  // row); the fields are looked up once.
  class TInsuredFields {
   public:
    explicit TInsuredFields(const TDataSet& rows);
    QString Name() const;

   private:
    TField *clientId, *dependentId, *insured, *first, *mi, *last, *company, *group;
  };

  // Calls back once per policy of the ordered query with its lines; the
  // callback returns false to stop. Returns the number of policies. The
  // rows stream from the query, each with its insured's name.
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
};

// "Product Dates": the holdings of one product category with their owners,
// chosen by product type, company, agent, a product date, status, account
// type, tags and the owner's age, printed as a Product Dates, Company or
// Insurance Plans listing or as agent production (grouped by agent with
// subtotals), as labels of the owners, or copied into a new mass-mailing list.
#pragma once

#include <QDate>
#include <QStringList>

#include "platform/db/query.h"
#include "reports/lists/result_report_form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TRadioGroup;
class TReportWriter;

class TfmProductDates : public TResultReportForm {
  Q_OBJECT
 public:
  explicit TfmProductDates(QWidget* owner = nullptr);
  ~TfmProductDates() override;

  enum TCategory { pcPolicy = 0, pcAnnuity = 1, pcStock = 2, pcVann = 3, pcVlife = 4 };
  enum TType { rtProductDates = 0, rtAgentProduction = 1, rtCompany = 2, rtInsurancePlans = 3 };

  QComboBox* FileType = nullptr;
  TRadioGroup* ReportType = nullptr;
  QListWidget* ProductList = nullptr;
  QListWidget* CompanyList = nullptr;
  QLabel* AgentLabel = nullptr;
  QListWidget* AgentList = nullptr;
  QPushButton* AllBtn3 = nullptr;
  QCheckBox* CheckBoxUseComAgent = nullptr;
  QComboBox* QueryDates = nullptr;
  QComboBox* DateRange = nullptr;
  QComboBox* StatusList = nullptr;
  QComboBox* IraTypeList = nullptr;
  QLineEdit* IncludeTag = nullptr;
  QLineEdit* ExcludeTag = nullptr;
  QCheckBox* CumulativeTags = nullptr;
  QLineEdit* ageFrom = nullptr;
  QLineEdit* ageThru = nullptr;
  QListWidget* FieldList = nullptr;
  QListWidget* SortFieldList = nullptr;
  QPushButton* AddBtn = nullptr;
  QPushButton* RemoveBtn = nullptr;

  TQuery pResultSet;

  QString ProductTable, DetailTable, DateColumn, AgentColumn;
  QDate FromDate, ThruDate;
  QStringList StatusCodes, IraCodes;

  // Grand totals (also the listings' totals) and the current agent's.
  struct TTotals {
    int count = 0;
    double premium = 0, contribution = 0, shares = 0, deathBenefit = 0, value = 0;
    void add(const TTotals& row);
  };
  TTotals Totals, AgentTotals;
  QString CurrentAgent;

  int Category() const;
  int Type() const;
  bool UseCommission() const;

  // Builds and opens the query of the report type; true when the filtered
  // result has rows.
  bool BuildQuery();
  bool FilterProductRecord(TDataSet& row);
  void ProcessBtnClick();
  bool RunProductReport(bool preview);
  QStringList ResultLabelLines() const override;
  // Product labels print in black whatever the label colour setting says.
  bool ResultLabelsInFontColor() const override { return false; }
  // The owner cell: the company of a group owner, else the person's name.
  QString ProductRowName() const;
  double SumHoldingColumn(const QString& column, const QString& table);
  double SumSubAccounts(const QString& column, const QString& table);

  void FileTypeChange();
  void ReportTypeClick();
  void UseComAgentClick();
  void DateRangeClick();

 protected:
  void FormShow() override;
  void FormClose(TCloseAction& action) override;
  QString TransferText() const override;
  bool TransferSecondCompany() const override { return true; }

 private:
  void SetupProductCategory();
  void FillSortFields();
  void FillStatusList();
  void SetAgentControls();
  QString ProductColumns() const;
  QString Prefix() const;
  void BuildProductWhere(QStringList& sql);
  void BindWhere();
  QStringList SortFields() const;
  void PrintHeader(TReportWriter& w);
  void PrintListing(TReportWriter& w);
  void PrintAgentProduction(TReportWriter& w);
  TTotals RowFigures(bool agentProduction);
  QString CategoryText() const;
  QStringList agents_, companies_, types_;
};

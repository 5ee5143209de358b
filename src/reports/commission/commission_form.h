// The common frame of the policy and annuity commission reports: the
// commission date, report type, company and agent choices, year range,
// "Include All", the Process / View / Print / Setup / Close buttons, the
// scratch table in the user's private folder and the ordered query over it.
#pragma once

#include <QDate>
#include <QPrinter>
#include <QStringList>

#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/ui/form.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QListWidget;
class QPushButton;
class TRadioGroup;
class TfmCommRptSelect;

class TCommissionReportForm : public TForm {
  Q_OBJECT
 public:
  QDateEdit* CommissionDateEdit = nullptr;
  TRadioGroup* ReportType = nullptr;
  QListWidget* CompanyList = nullptr;
  QPushButton* AllBtn = nullptr;
  QComboBox* AgentList = nullptr;
  TRadioGroup* YearRange = nullptr;
  QCheckBox* IncludeAll = nullptr;
  QPushButton* ProcessBtn = nullptr;
  QPushButton* ViewBtn = nullptr;
  QPushButton* PrintBtn = nullptr;
  QPushButton* SetupBtn = nullptr;
  QPushButton* CloseBtn = nullptr;
  QPushButton* HelpBtn = nullptr;

  TTable DBcomagent;
  TTable DBcompany;
  // The scratch table and the ordered query over it (private folder).
  TTable DBscratch;
  TQuery Query1;
  TQuery QueryRpt;
  QPrinter Printer{QPrinter::HighResolution};

  int CommYear = 0, CommMonth = 0, CommDay = 0;
  double TotalCommission = 0;

  QDate CommissionDate() const;
  // month/day/four-digit year, as the date edit shows it.
  QString CommissionDateText() const;
  bool OverrideReport() const;
  QString AgentName() const;
  // Selected company names in list order.
  QStringList SelectedCompanies() const;
  // "Select All Companies".
  void AllBtnClick();
  // Builds the query, copies the rows the report keeps into the scratch
  // table, lets the user deselect rows and opens the ordered query.
  void ProcessBtnClick();
  virtual void ViewBtnClick() = 0;
  virtual void PrintBtnClick() = 0;
  void SetupBtnClick();

  // The folder of the scratch tables: the session's private folder.
  static QString PrivateFolder();
  // The Name of the main window's agent record (heads the printouts).
  static QString AgentRecordName();

 protected:
  TCommissionReportForm(const QString& scratchName, const QString& includeAllCaption, QWidget* owner);
  // Adds a control into the choice column (the policy report's query date).
  void AddChoice(QWidget* w);
  void FormShow() override;
  void FormClose(TCloseAction& action) override;
  // View and Print need a new Process after any change of a choice.
  void DisableOutputs();
  void EnableOutputs();
  // Copies Query1's rows into a new scratch table. False (after the
  // message) on a database error.
  bool CopyToScratch();
  void DropScratch();
  // Opens the ordered query over the scratch table.
  void OpenReportQuery(const QString& orderField);
  void splitCommissionDate();
  // The steps of Process that differ between the reports.
  virtual bool BuildQuery() = 0;
  // Sets Query1's filter to the rows the report keeps.
  virtual void FilterRows() = 0;
  virtual TfmCommRptSelect* CreateSelect(const QString& label) = 0;
  virtual QString OrderField() const = 0;
  // Whether a scratch table left empty by the filter ends Process.
  virtual bool EmptyEndsProcess() const { return false; }
  // Runs before the selection dialog, while the scratch table is closed.
  virtual void BeforeSelect() {}

  QString scratchName_;
  QGridLayout* choices_ = nullptr;
  int nextChoiceRow_ = 0;
};

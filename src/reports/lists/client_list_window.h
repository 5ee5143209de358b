// "Client List Reports": contacts of LCLIENT chosen by status, tags, groups,
// agents, free per-column criteria and (for birthdates and anniversaries) a
// month and an age range, shown in a grid and printed as a single-line,
// double-line, birthdate or anniversary list, as labels, or copied into a new
// mass-mailing list.
#pragma once

#include <QPair>
#include <QSet>
#include <QStringList>
#include <vector>

#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/ui/data_grid.h"
#include "reports/lists/result_report_form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QWidget;
class TDBGrid;
class TCriteriaGrid;
class TRadioGroup;
class TReportWriter;

class TfmListRpt : public TResultReportForm {
  Q_OBJECT
 public:
  explicit TfmListRpt(QWidget* owner = nullptr);
  ~TfmListRpt() override;

  enum TStyle { rsSingleLine = 0, rsDoubleLine = 1, rsBirthdate = 2, rsAnniversary = 3 };

  QTabWidget* PageControl1 = nullptr;
  TRadioGroup* ReportStyle = nullptr;
  QComboBox* StatusList = nullptr;
  QLineEdit* IncludeTag = nullptr;
  QLineEdit* ExcludeTag = nullptr;
  QCheckBox* CumulativeTags = nullptr;
  QCheckBox* InsuredOnly = nullptr;
  QCheckBox* GroupOnly = nullptr;
  QCheckBox* ExcludeDependents = nullptr;
  QCheckBox* CompaniesOnly = nullptr;
  QCheckBox* UseTitles = nullptr;
  QListWidget* FieldList = nullptr;
  QListWidget* SortFieldList = nullptr;
  QListWidget* AdHocLookupGrid1 = nullptr;  // the agent picker
  QWidget* PanelDates = nullptr;
  QLabel* DateRangeLabel = nullptr;
  QComboBox* DateRange = nullptr;
  QLineEdit* ageFrom = nullptr;
  QLineEdit* ageThru = nullptr;
  // Criteria grid: one row per condition (join, brackets, column,
  // comparison, value).
  TCriteriaGrid* AdHocGrid1 = nullptr;
  TDBGrid* RxDBGrid1 = nullptr;
  QLabel* TotalLabel = nullptr;

  TQuery qResultSet;
  TDataSource DSResultSet;
  QString DateField;
  int RowCount = 0;

  // The persistent columns of the result, in grid order (the sort choices).
  static const QStringList& ResultColumns();
  // The result grid's columns: their headings, shown state and alignment.
  static std::vector<TDBGridColumn> ResultGridColumns();
  // Adds a criteria row; join ("And" or "Or") links it to the rows above,
  // open and close are the brackets around its condition.
  void AddCriterion(const QString& column, const QString& op, const QString& value,
                    const QString& join = QStringLiteral("And"), int open = 0, int close = 0);

  bool BuildClientListQuery();
  bool FilterClientRecord(TDataSet& row);
  bool HasActiveProduct(int clientId, int dependentId);
  void ProcessBtnClick();
  // View (true) or Print; false when the run was cancelled.
  bool RunListReport(bool preview);
  void ReportStyleClick();
  // The name lines of one label for the current row.
  QStringList ResultLabelLines() const override;

 protected:
  void FormShow() override;
  void FormClose(TCloseAction& action) override;
  QString TransferText() const override { return QStringLiteral("Client List"); }
  bool TransferSecondCompany() const override { return false; }

 private:
  void PrintHeader(TReportWriter& w);
  void PrintBody(TReportWriter& w);
  void BodyHeader(TReportWriter& w);
  void RowPrint(TReportWriter& w);
  QString ReportTitle() const;
  bool AddCriteriaLines(QStringList& sql, QList<QPair<QString, QVariant>>& params);
  int linesPerRow() const;
  QSet<QPair<int, int>> activeOwners_;
  bool activeKnown_ = false;
  bool criteriaRefused_ = false;
  int style() const;
};

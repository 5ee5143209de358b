// "Client Summary": the printed statement of one household: the members
// the user picks, then their holdings kind by kind with values, transaction
// lists, section totals and a grand total, printed, previewed or saved as
// PDF. Opened from the client window for its current client.
#pragma once

#include <QHash>
#include <QVariant>
#include <array>
#include <vector>

#include "platform/report/report_system.h"
#include "platform/ui/form.h"

class QButtonGroup;
class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QWidget;
class TFormStorage;
class TReportWriter;
class TfmClient;

inline constexpr int kClientSummaryHelpContext = 1140;
inline constexpr const char* kSelectMembersFirst = "Select one or more members first";

// Section codes of the statement (not product kinds).
enum TSummarySection { ssHousehold = 0, ssMembers = 1, ssPolicies = 2, ssStocks = 3, ssAnnuities = 4,
                       ssVannuities = 5, ssVlife = 6, ssOtherAssets = 10 };

// The table of a section code ("" for an unknown one).
QString SummaryTableName(int section);

// One row read from a query: the typed value and the field's own text by
// field name (case does not matter).
struct TSummaryRow {
  QHash<QString, QVariant> value;
  QHash<QString, QString> text;
  QString s(const QString& name) const { return text.value(name.toLower()); }
  double n(const QString& name) const { return value.value(name.toLower()).toDouble(); }
  int i(const QString& name) const { return value.value(name.toLower()).toInt(); }
  bool b(const QString& name) const { return value.value(name.toLower()).toBool(); }
};

class TfmClientSummary : public TForm {
  Q_OBJECT

 public:
  TfmClientSummary(QWidget* owner, int32_t clientId, int16_t dependentId);
  ~TfmClientSummary() override;

  QListWidget* MemberList = nullptr;
  QButtonGroup* RGProductSort = nullptr;
  QCheckBox *IncludeDependents = nullptr, *IncludePolicy = nullptr, *IncludeAnnuity = nullptr,
            *IncludeStock = nullptr, *IncludeVanns = nullptr, *IncludeVlifes = nullptr,
            *IncludeOAssets = nullptr, *PrintAcctPlusFund = nullptr, *IncludeDeposits = nullptr,
            *PrintNotice = nullptr;
  QWidget* PanelFromThru = nullptr;
  QLineEdit* DateEditFrom = nullptr;
  QLineEdit* DateEditThru = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QDoubleSpinBox* SELeftMargin = nullptr;
  QSpinBox* FooterFontSize = nullptr;
  QPushButton *PrintBtn = nullptr, *CloseBtn = nullptr, *SelectAllBtn = nullptr, *DeselectAllBtn = nullptr;
  TReportSystem RvSystem1;

  // Running values of a statement.
  double LeftShift = 0;
  std::array<double, 4> SectionTotals{};
  double GrandTotal = 0;

  void PrintBtnClick();
  void SelectAll(bool on);
  // The rows of a section, in the statement's order (BuildSummaryQuery).
  std::vector<TSummaryRow> BuildSummaryQuery(int section);
  bool IsMemberSelected(const TSummaryRow& row) const;
  // The statement's body (the report's print event).
  void PrintStatement(TReportWriter& w);

 protected:
  void FormClose(TCloseAction& action) override;

 private:
  void restoreOptions();
  void saveOptions();
  QString personName(const TSummaryRow& row) const;
  std::vector<TSummaryRow> detailRows(const QString& sql, const QVariantList& args, const QString& dateColumn,
                                      const QString& order);
  // The deposits (SDEPOSIT, ADEPOSIT) of the product row `r`, by date.
  std::vector<TSummaryRow> depositRows(const QString& table, const TSummaryRow& r);
  bool hasDateRange() const;
  void heading(TReportWriter& w, int lines, const QString& title, const std::function<void()>& columns);
  void printHousehold(TReportWriter& w);
  void printMembers(TReportWriter& w);
  void printPolicies(TReportWriter& w);
  void printStocks(TReportWriter& w);
  void printAnnuities(TReportWriter& w);
  void printVariable(TReportWriter& w, bool life);
  void printOtherAssets(TReportWriter& w);
  void printGrandTotal(TReportWriter& w);
  void endSection(TReportWriter& w);

  int32_t clientId_;
  int16_t dependentId_;
  bool employer_ = false;
  QHash<QString, TSummaryRow> people_;  // LCLIENT rows by "id-dep"
  QHash<QString, QString> txTypes_;     // RECCODE descriptions
  TFormStorage* storage_ = nullptr;
};

void ShowClientSummary(TfmClient& window);

// "Commission Audit Report": for a chosen month and companies, every
// in-force policy whose premium falls due in the month but for which the
// premium payments hold no payment, or more than one, received in that
// month. The rows go into a scratch table in the main database, print grouped
// by company, and the scratch table is deleted again.
#pragma once

#include <QStringList>

#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/report/report_system.h"
#include "platform/ui/form.h"

class QCheckBox;
class QListWidget;
class QPushButton;
class QSpinBox;
class TReportWriter;

class TfmRptPmts : public TForm {
  Q_OBJECT
 public:
  explicit TfmRptPmts(QWidget* owner = nullptr);

  QSpinBox* MonthSpin = nullptr;
  QSpinBox* YearSpin = nullptr;
  QCheckBox* PageBreakCheck = nullptr;
  QListWidget* CompanyList = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CloseBtn = nullptr;
  QPushButton* HelpBtn = nullptr;

  TTable DBclient;
  TTable DBdepend;
  TTable AuditTable;
  TQuery PolicyQuery;
  TQuery PaymentQuery;
  TReportSystem ReportSystem1;

  void OKBtnClick();
  void FillAuditCompanyList();
  // Creates the scratch table "PCA1<hour><minute>" (another name when that
  // one is taken). False when it could not be made.
  bool CreateAuditTable();
  // True when the filling ran to its end.
  bool FillAuditTable();
  bool CompanySelected(const QString& company) const;
  bool PolicyAuditDue(const QString& mode, const QDate& issueDate);
  bool PaymentCountNotOne(const QString& number);
  void DropAuditTable();
  QString AuditTableName() const { return AuditTable.TableName(); }
  // Called with each report run before it executes (tests choose the
  // destination here); by default the setup dialog chooses.
  std::function<void(TReportSystem&)> OnBeforeRun;

 protected:
  void FormShow() override;

 private:
  void AddAuditRow(bool withPayment, int rid);
  QString InsuredOf(int clientId, int dependentId);
  void ReportSystem1PrintHeader(TReportWriter& w);
  void ReportSystem1Print(TReportWriter& w);
  void DetailShell1BodyHeader(TReportWriter& w);
  void DetailShell1RowPrint(TReportWriter& w);
  void updateOK();
  QString lastCompany_;
};

// "Agent Appointments Report": the appointment and licence records of the
// chosen persons, narrowed by company, product type and status, with a
// heading per person, a count per person and a running report count.
#pragma once

#include <QList>
#include <QPair>
#include <QStringList>

#include "platform/db/query.h"
#include "platform/report/report_system.h"
#include "platform/ui/form.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class TReportWriter;

class TfmReportAapt : public TForm {
  Q_OBJECT
 public:
  explicit TfmReportAapt(QWidget* owner = nullptr);

  QLineEdit* EditSearch = nullptr;
  QTableWidget* ClientList = nullptr;
  QPushButton* BitBtn3 = nullptr;  // Select All
  QPushButton* BitBtn4 = nullptr;  // Deselect All
  QListWidget* CompanyListBox = nullptr;
  QListWidget* ProductListBox = nullptr;
  QComboBox* StatusList = nullptr;
  QPushButton* BitBtn1 = nullptr;  // Print Report
  QPushButton* BitBtn2 = nullptr;  // Close

  TQuery qryClientList;
  TQuery ResultSet;
  TReportSystem RvSystem1;
  QStringList StatusCodes;
  int ReportCount = 0;

  // Selects the persons of the given keys in the grid (as Ctrl-click does).
  void SelectPersons(const QList<QPair<int, int>>& keys);
  // The selected persons' keys, in the grid's order.
  QList<QPair<int, int>> SelectedPersons() const;
  bool BuildApptQuery(int clientId, int dependentId);
  // Runs the report; false when nothing was selected or the run was cancelled.
  bool BitBtn1Click();
  void EditSearchChange(const QString& text);

 protected:
  void FormShow() override;
  void FormClose(TCloseAction& action) override;

 private:
  void PrintHeader(TReportWriter& w);
  void PrintFooter(TReportWriter& w);
  void PrintBody(TReportWriter& w);
  QList<QPair<int, int>> persons_;
};

extern TfmReportAapt* fmReportAapt;

// "Agent Book of Business Report": for each chosen agent the holdings of one
// product category written under the agent's name, with the client, the
// mailing address and the current value; printed grouped by agent with a
// count and a total, or written to a comma-separated file.
#pragma once

#include <QStringList>

#include "platform/db/query.h"
#include "platform/report/report_system.h"
#include "platform/ui/form.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class TRadioGroup;
class TReportWriter;

class TfmReportBob : public TForm {
  Q_OBJECT
 public:
  explicit TfmReportBob(QWidget* owner = nullptr);

  QListWidget* AgentList = nullptr;
  QPushButton* BitBtn3 = nullptr;  // Select All
  QPushButton* BitBtn4 = nullptr;  // Deselect All
  QListWidget* CompanyListBox = nullptr;
  QListWidget* ProductListBox = nullptr;
  TRadioGroup* FileType = nullptr;
  QComboBox* StatusList = nullptr;
  QComboBox* IraTypeList = nullptr;
  QCheckBox* CBSaveToCSV = nullptr;
  QPushButton* PrintBtn = nullptr;
  QPushButton* CloseBtn = nullptr;

  TQuery ResultSet;
  TReportSystem RvSystem1;
  QStringList StatusCodes;

  // The run of the Print button; csvFile names the file instead of the
  // save dialog when the file output is chosen.
  void PrintBtnClick(const QString& csvFile = QString());
  bool BuildResultsQuery(const QString& agent);
  // The value of the current result row.
  double RowValue();
  // False (after a message) when the file could not be written.
  bool WriteCsv(const QString& fileName);
  // The report through the report engine; false when cancelled.
  bool RunReport();

 protected:
  void FormShow() override;
  void FormClose(TCloseAction& action) override;

 private:
  void FillStatusList();
  void SetAccountTypeState();
  void PrintHeader(TReportWriter& w);
  void PrintBody(TReportWriter& w);
  QStringList agents_;
};

extern TfmReportBob* fmReportBob;

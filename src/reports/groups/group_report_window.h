// "Group Reports": the members of one client household or business group
// from LCLIENT, as names and addresses (landscape) or as a census (portrait).
#pragma once

#include "platform/db/query.h"
#include "platform/report/report_system.h"
#include "platform/ui/form.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class TRadioGroup;
class TReportWriter;

class TfmRptGroup : public TForm {
  Q_OBJECT
 public:
  explicit TfmRptGroup(QWidget* owner = nullptr);

  // The group's ClientID; the opener sets it before showing the dialog.
  qint32 GroupClientID = 0;

  TRadioGroup* ReportType = nullptr;
  QLineEdit* IncludeTags = nullptr;
  QCheckBox* ExcludeInactive1 = nullptr;
  QPushButton* PrintBtn = nullptr;
  QPushButton* ViewBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  TQuery ResultSet;
  TReportSystem ReportSystem1;
  QString GroupName;
  int RowCount = 0;

  void BuildGroupQuery();
  // To the preview (true) or the printer; false when cancelled.
  bool RunGroupReport(bool preview);

 private:
  bool census() const;
  void PrintHeader(TReportWriter& w);
  void PrintBody(TReportWriter& w);
  void ColumnHeading(TReportWriter& w);
};

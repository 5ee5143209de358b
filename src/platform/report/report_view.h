// "Report View": shows a definition-driven report (REPORT / REPORT1) in a
// grid laid out by the same definitions as the column printer. The caller
// loads the layout, sets the row count, adds rows from row 2 on (rows 0 and 1
// are the two heading rows) and shows the window modally.
#pragma once

#include <QDialog>
#include <QStringList>

#include "platform/db/table.h"

class QLabel;
class QPushButton;
class QTableWidget;
class QFrame;

class TfmRptView : public QDialog {
  Q_OBJECT
 public:
  explicit TfmRptView(QWidget* parent = nullptr);
  ~TfmRptView() override;

  // Lays the grid out for a report id; false (after an error message, with the
  // window closed) when the tables are not open or the id has no REPORT row.
  bool LoadLayout(const QString& reportId);
  // Writes values[i] into cell (column i, row). A value outside the grid
  // shows an error and ends the row there (the row stays partly filled).
  void AddRow(const QStringList& values, int row);
  void SetRowCount(int rows);

  QString ReportId() const { return reportId_; }
  // One alignment code per column ("L", "C", "R"; anything else: not drawn).
  QStringList JustifyList;
  int CharWidth = 0;

  QFrame* HeaderPanel = nullptr;
  QLabel* ReportTitle = nullptr;
  QLabel* ReportDate = nullptr;
  QTableWidget* Grid = nullptr;
  QPushButton* CloseBtn = nullptr;

  TTable DBreport;
  TTable DBreport1;

 protected:
  void done(int r) override;

 private:
  void ApplyHeading();
  QString designCaption_;
  QString reportId_;
  bool tablesOpen_ = false;
};

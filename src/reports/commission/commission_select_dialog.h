// "Select Commissions": the rows a commission report found, one grid row per
// scratch-table row, each marked "*" (included) until the user toggles it.
// Closing the dialog deletes the scratch rows whose grid row is unmarked
// (grid row i + 2 stands for the i-th table row; rows 0 and 1 are headings).
#pragma once

#include <QStringList>
#include <functional>
#include <vector>

#include "platform/ui/form.h"

class QLabel;
class QPushButton;
class QTableView;
class TDataSet;
class TCommSelectModel;

class TfmCommRptSelect : public TForm {
  Q_OBJECT
 public:
  // One grid column after the mark: two heading lines, the text of the
  // current row and whether it is right-aligned.
  struct Column {
    QString Heading0, Heading1;
    std::function<QString(const TDataSet&)> Text;
    bool Right = false;
  };

  // rows: the open scratch table; label: "<date> - <agent>".
  TfmCommRptSelect(TDataSet& rows, const QString& label, QWidget* owner = nullptr);

  // Sizes the grid to the scratch table (call once the columns are set); the
  // texts of a row are read from the table when it is shown.
  void LoadRows();
  void ToggleBtnClick();
  void SelectAll(bool on);
  // Data rows whose mark is "*".
  int MarkedCount() const;
  bool Marked(int dataRow) const;
  void SetMarked(int dataRow, bool on);
  // Grid rows, the two heading rows included; the current grid row.
  int RowCount() const;
  void SetCurrentRow(int gridRow);
  // The text of a grid cell (column 0 is the mark).
  QString CellText(int gridRow, int column) const;

  QLabel* AgentSelected = nullptr;
  QTableView* SelectList = nullptr;
  QPushButton* ToggleBtn = nullptr;
  QPushButton* SelectAllBtn = nullptr;
  QPushButton* DeselectAllBtn = nullptr;
  QPushButton* CloseBtn = nullptr;

  std::vector<Column> Columns;

 protected:
  void FormClose(TCloseAction& action) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void layoutColumns();
  TDataSet& rows_;
  TCommSelectModel* model_ = nullptr;
  bool applied_ = false;
};

// The policy commission report's selection: name, policy number, modal and
// annual premium, mode and the date commission was paid.
TfmCommRptSelect* CreatePolicyCommissionSelect(TDataSet& rows, const QString& label,
                                               std::function<QString(const TDataSet&)> name,
                                               QWidget* owner);
// The annuity commission report's selection: name, account number, deposit
// date and amount, mode and the date commission was paid.
TfmCommRptSelect* CreateAnnuityCommissionSelect(TDataSet& rows, const QString& label, QWidget* owner);

// "Client Activity List": every activity of one person, with New, Edit,
// Status, Notes and the printed "Client Activity History". Modal; the
// opener sets ClientID and DependentID.
#pragma once

#include <cstdint>

#include "platform/db/data_source.h"
#include "platform/db/table.h"
#include "platform/ui/form.h"

class QLabel;
class QMenu;
class QPushButton;
class TDBGrid;
class TFormStorage;
class TDataSet;
class TReportWriter;

class TfmClientActivity : public TForm {
  Q_OBJECT

 public:
  explicit TfmClientActivity(QWidget* owner = nullptr);
  ~TfmClientActivity() override;

  int32_t ClientID = 0;
  int16_t DependentID = 0;
  int16_t GroupID = 0;
  bool CalendarRefreshPending = false;

  TTable DBactivity;  // ACTIVITY by ByClientID, restricted to the person
  TDataSource DSactivity;
  TDBGrid* DBGrid1 = nullptr;
  QLabel* PanelContactName = nullptr;
  QPushButton* NewBtn = nullptr;
  QMenu* NewMenu = nullptr;
  QPushButton* EditBtn = nullptr;
  QPushButton* StatusBtn = nullptr;
  QMenu* StatusMenu = nullptr;
  QPushButton* NotesBtn = nullptr;
  QPushButton* CloseBtn = nullptr;
  QPushButton* ExplorerButtonPrint = nullptr;
  QPushButton* ExplorerButtonHelp = nullptr;

  void NewActivity(int type);
  void EditBtnClick();
  void StatusChangeClick(int tag);
  void NotesBtnClick();
  void CloseBtnClick();
  void ExplorerButtonPrintClick();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(TCloseAction& action) override;

 private:
  void updateButtons();
  bool haveRows() const;
  TFormStorage* storage_ = nullptr;
};

// The "Client Activity History" body: headings and one line per row of the
// dataset (TypeStr, ADate, ATime, DurationStr, PriorityStr, StatusStr,
// Description) in boxed cells.
void PrintClientActivityHistory(TReportWriter& w, TDataSet& rows);

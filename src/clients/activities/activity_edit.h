// The activity editor: every new or changed activity passes through it.
// It writes the row into the opener's own ACTIVITY table and never
// refreshes the opener.
//
//   auto* e = CreateForm<TfmActivityEdit>(owner);
//   e->SetCaption("New Activity");
//   e->TypeListTag = 1;                 // preselect Meeting
//   e->Tag = 0;                         // 0 new, 1 edit the current row
//   e->ClientID = id; e->DependentID = dep;
//   e->DateEdit->SetDate(day);
//   e->DSactivitye.setDataSet(&DBactivity);
//   if (e->ShowModal() == mrOk) refresh();
//   e->Free();
#pragma once

#include <QDateTime>
#include <cstdint>
#include <vector>

#include "core/dialogs/date_box.h"
#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/ui/form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TDBGrid;
class TFormStorage;

// One timed activity of a day as the conflict test sees it.
struct TActivitySlot {
  QDateTime start;
  int duration = 0;  // minutes
};
// The conflict test over the day's timed activities in start order: two
// activities conflict when their closed intervals meet (one that starts
// exactly when another ends conflicts with it).
bool SlotConflicts(const QDateTime& newStart, int newDuration, const std::vector<TActivitySlot>& ordered);

// The next quarter hour after a time of day (10:07 -> 10:15, 10:50 ->
// 11:00, 23:50 -> 0:15).
QTime NextQuarterHour(const QTime& now);

class TfmActivityEdit : public TForm {
  Q_OBJECT

 public:
  explicit TfmActivityEdit(QWidget* owner = nullptr);
  ~TfmActivityEdit() override;

  int32_t ClientID = 0;
  int16_t DependentID = 0;
  int16_t GroupID = 0;
  // The type to preselect for a new activity (the Tag of the type list).
  int TypeListTag = 0;
  TDataSource DSactivitye;

  QLabel* LabelContactName = nullptr;
  QPushButton* ExplorerButton1 = nullptr;  // "C&ontact"
  TDateBox* DateEdit = nullptr;
  QPushButton* TimeEdit = nullptr;  // caption: the start time
  QCheckBox* TimeLess = nullptr;
  QLineEdit* DurationEdit = nullptr;
  QLabel* LabelEndTime = nullptr;
  QComboBox* LeadTimeList = nullptr;
  QCheckBox* RemindMe = nullptr;
  QComboBox* DescriptionList = nullptr;
  QToolButton* BitBtnDescriptionEdit = nullptr;
  QComboBox* TypeList = nullptr;
  QComboBox* PriorityList = nullptr;
  QComboBox* UserList = nullptr;
  QLabel* LabelUserList = nullptr;
  QPushButton* BitBtnSave = nullptr;
  QPushButton* BitBtnCancel = nullptr;
  TDBGrid* DBGrid1 = nullptr;  // the day's schedule
  TQuery qResult;
  TDataSource DSresult;

  // Appends "Support" to the type list (callers that offer support cases).
  void AddSupportType();
  // The start time the time button shows (invalid when timeless).
  QTime StartTime() const { return startTime_; }
  void SetStartTime(const QTime& t);
  int DurationValue() const;

  void BitBtnSaveClick();
  // True (after the warning) when the chosen slot meets another activity
  // of the same user.
  bool CheckActivityConflict();
  void SaveActivity();
  void RefreshDaySchedule();
  void ShowEndTime();
  void TimeLessClick();
  void DurationEditExit();
  void LeadTimeListChange();
  void TimeEditClick();
  void ExplorerButton1Click();
  void BitBtnDescriptionEditClick();
  void DateEditExit();
  // The reminder moment of the controls.
  QDateTime RemindMomentOf() const;

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(TCloseAction& action) override;

 private:
  void SetNewDefaults();
  void LoadFromRow();
  void LoadDescriptions();
  bool SlotChanged() const;
  QString chosenUser() const;
  TDataSet* table() const { return DSactivitye.DataSet(); }

  QTime startTime_;
  // The edited row's identity and slot when Save was pressed.
  int editedUniqueId_ = -1;
  QDate oldDate_;
  QTime oldTime_;
  int oldDuration_ = 0;
  TFormStorage* storage_ = nullptr;
  bool shareWidths_ = true;
};

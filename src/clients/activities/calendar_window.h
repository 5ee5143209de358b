// "Activity Calendar" (Agent > Activity Calendar): the agent's calendar.
// A month calendar, filters by type, priority, status and user, and the
// activities of the chosen range (all, day, week, month, year, future,
// past) with New, Edit, Notes, Status, Move to new day, Search, Dial and
// the printed "Activity Report". Single-instance child window fmCalendar;
// other activity windows call RefreshCalendar after they change rows.
#pragma once

#include <QDate>

#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/ui/form.h"

class QAction;
class QActionGroup;
class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class TDBGrid;
class TFormStorage;
class TReportWriter;
class TTimerEvent;

inline constexpr const char* kMoveToNewDayQuestion =
    "You are about to move the displayed records records to a new day.\rAll records will be recorded as "
    "timeless to avoid duplicate event times.\r\rAre you sure?";

// The first and last day of a view (ViewMode 1 day .. 6 past) around a day;
// for 0 (all) both are invalid.
struct TCalendarRange {
  QDate from;
  QDate to;
};
TCalendarRange CalendarRange(int viewMode, const QDate& day);

// What a calendar query selects besides the range.
struct TCalendarFilter {
  int viewMode = 1;
  QDate day;
  QString user;               // only this user's rows when not empty
  bool incompleteOnly = true;
  bool types[4] = {true, true, true, true};       // Calls, Meetings, To-Dos, Support
  bool priorities[4] = {true, true, true, true};  // Low, Medium, High, Urgent
};
// Builds the WHERE conditions (without "WHERE") of a filter into a query's
// parameters; prefix is "A." for the joined list, "" for the move.
QString CalendarConditions(const TCalendarFilter& filter, const QString& prefix, TQuery& q);

class TfmCalendar : public TForm {
  Q_OBJECT

 public:
  explicit TfmCalendar(QWidget* owner = nullptr);
  ~TfmCalendar() override;

  QDate CurrentDate;
  QDate RangeFrom, RangeTo;
  int ViewMode = 1;

  QCalendarWidget* Calendar = nullptr;
  QLabel* LabelCurrentDate = nullptr;
  QToolButton* SpeedButtonYearPrev = nullptr;
  QToolButton* SpeedButtonYearNext = nullptr;
  QToolButton* SpeedButtonMonthPrev = nullptr;
  QToolButton* SpeedButtonMonthNext = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QCheckBox* CBCalls = nullptr;
  QCheckBox* CBMeetings = nullptr;
  QCheckBox* CBTodos = nullptr;
  QCheckBox* CBSupport = nullptr;
  QCheckBox* CBLow = nullptr;
  QCheckBox* CBMedium = nullptr;
  QCheckBox* CBHigh = nullptr;
  QCheckBox* CBUrgent = nullptr;
  QComboBox* CBUserList = nullptr;
  QWidget* PanelUserListCombo = nullptr;
  QPushButton* ExplorerButtonNew = nullptr;
  QPushButton* ExplorerButtonEdit = nullptr;
  QPushButton* ExplorerButtonNotes = nullptr;
  QPushButton* ExplorerButtonStatus = nullptr;
  QPushButton* ExplorerButtonView = nullptr;
  QPushButton* ExplorerButtonSearch = nullptr;
  QPushButton* ExplorerButtonPrint = nullptr;
  QPushButton* CloseBtn = nullptr;
  QMenu* NewMenu = nullptr;
  QMenu* StatusMenu = nullptr;
  QMenu* ViewMenu = nullptr;
  QAction* ViewItems[7] = {};
  QActionGroup* ViewGroup = nullptr;
  QWidget* PanelCalendar = nullptr;  // the calendar side
  QAction* IncompleteOnly1 = nullptr;
  QAction* TechSupport1 = nullptr;
  TDBGrid* ActCalViewGrid = nullptr;

  TQuery Query1;  // ACTIVITY joined with LCLIENT
  TDataSource DSactivity;
  TTable DBactivity;  // what the editors write

  TCalendarFilter Filter() const;
  void RefreshCalendar();
  void LocateCurrentDate();
  void ShowCurrentDate();
  void SetCalendarDate(const QDate& d);
  void ViewMenuClick(int tag);
  void NewButtonMenuClick(int type);
  void ExplorerButtonEditClick();
  void ExplorerButtonNotesClick();
  void StatusChangeClick(int tag);
  void Movetonewday1Click();
  void ExplorerButtonSearchClick();
  void ExplorerButtonPrintClick();
  void ActCalViewGridDblClick();
  void Call2Click();
  void ChangeRefreshTime1Click();
  void TimerCalendarRefreshTimer();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormActivate() override;
  void FormClose(TCloseAction& action) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void filterChanged();
  bool positionOnUniqueId(int uid);
  TTimerEvent* refreshTimer() const;
  TFormStorage* storage_ = nullptr;
  bool refreshing_ = false;
};

extern TfmCalendar* fmCalendar;

// The "Activity Report" body of a calendar list (rows in list order).
void PrintCalendarActivities(TReportWriter& w, TDataSet& rows);
// The dialler of the calendar's "&Dial" (set by the correspondence layer);
// without one the item does nothing.
void SetCalendarDialer(std::function<void(QWidget* owner, const QString& number)> dialer);

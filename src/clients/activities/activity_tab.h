// The client window's "&5 Activity History" page: the client's own
// activities (newest first unless the grid's menu says otherwise) with the
// notes of the current one below, and New, Edit, Notes, Status, Print and
// Help. The window's "Activit&y" menu and "View Activity" button schedule
// activities for the client or the selected dependent and open the
// person's activity list.
#pragma once

#include <QWidget>
#include <cstdint>

#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/db/table.h"

class QAction;
class QMenu;
class QPushButton;
class QTextEdit;
class TDBGrid;
class TfmClient;

class TActivityTab : public QWidget {
  Q_OBJECT

 public:
  TActivityTab(TfmClient& window, QWidget* parent);
  ~TActivityTab() override;

  TQuery QueryActivity;
  TDataSource DSactivity;
  TDBGrid* ActivityGrid = nullptr;
  QTextEdit* DBWPRichText1 = nullptr;  // the notes of the current activity, read-only
  QPushButton* NewBtn = nullptr;
  QMenu* NewMenu = nullptr;
  QPushButton* EditBtn = nullptr;
  QPushButton* NotesBtn = nullptr;
  QPushButton* StatusBtn = nullptr;
  QMenu* StatusMenu = nullptr;
  QPushButton* PrintBtn = nullptr;
  QPushButton* HelpBtn = nullptr;
  QAction* SortAscending = nullptr;   // "Sort Order Ascending"
  QAction* SortDescending = nullptr;  // "Sort Order Descending"

  void RefreshHistory();
  void EditActivity();
  void NotesClick();
  void StatusClick(int tag);
  void PrintClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  int32_t clientId() const;
  void showNotes();
  void updateButtons();
  TfmClient& window_;
};

// The tab of an open client window (nullptr when it has none).
TActivityTab* ActivityTabOf(TfmClient& window);
// The client window's schedule commands: a new activity of a type (0 call,
// 1 meeting, 2 to-do, 3 support) for the client, or for the selected
// dependent while the dependents page shows.
void ScheduleClientActivity(TfmClient& window, int type);
// "&History" / "&View History": the person's activity list.
void ShowClientActivityHistory(TfmClient& window);
// The person the commands are for: false (after "No Dependent Selected")
// when the dependents page shows without a readable dependent.
bool ClientWindowPerson(TfmClient& window, int32_t& clientId, int16_t& dependentId);

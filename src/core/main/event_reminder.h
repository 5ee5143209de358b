// The event reminder of the main window: every ReminderInterval it looks
// for activities whose reminder is due (from an hour before to an hour
// after now, of the logged-in user when someone is logged in) and shows the
// first in the status bar; clicking the status bar steps through them.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTime>
#include <functional>

#include "platform/db/query.h"

class TfmMain;

// The part of the reminder window a poll at `now` asks for: one day and a
// time range within it. A window that crosses midnight is cut to its part
// after midnight. The half-width of the window is an hour unless given
// (the reminder window lets the user choose it).
struct TReminderRange {
  QDate date;
  QTime from;
  QTime to;
};
TReminderRange ReminderRange(const QDateTime& now, int minutes = 60);

class TEventReminder : public QObject {
  Q_OBJECT

 public:
  explicit TEventReminder(TfmMain& main);

  // One poll: stops the reminder timer, queries, shows the first due event
  // (or hides the status bar) and starts the timer again. A database error
  // is not caught here; the timer has been restarted before it goes on.
  void RefreshEventReminder();
  // Shows the current row of the query in the status bar.
  void ShowReminderRecord();
  // The next due event, the first after the last.
  void StatusBar1Click();

  // activities due, joined with LCLIENT (dbCONTACT)
  TQuery QueryReminder;
  // The clock of the polls (tests set it).
  std::function<QDateTime()> Now;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TfmMain& main_;
  // The bar the filter watches, kept here: the filter still sees events
  // while the main window's children are destroyed, after the main window
  // itself is gone.
  QPointer<QWidget> statusBar_;
};

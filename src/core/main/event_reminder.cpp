/*
 * Polls the contact database for activities whose reminder falls in a window around the current
 * time, and shows them one row at a time in the main window's status bar. ReminderRange turns a
 * clock reading into a date and a time span. RefreshEventReminder rebuilds and opens QueryReminder
 * with that span, and ShowReminderRecord copies the current row into the five status panels. The
 * event filter installed by the constructor sends left clicks on the bar to StatusBar1Click, which
 * moves the query cursor and shows the new row.
 */
#include "core/main/event_reminder.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>

#include "core/helpers/activity_text.h"
#include "core/main/main_window.h"
#include "platform/format/format.h"
#include "platform/ui/busy_cursor.h"

TReminderRange ReminderRange(const QDateTime& now, int minutes) {
  // Whole seconds, as the times are stored.
  const QDateTime moment(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
  // Minutes are widened to qint64 before multiplying, so a large count cannot overflow int.
  const QDateTime start = moment.addSecs(-60 * qint64(minutes));
  const QDateTime end = moment.addSecs(60 * qint64(minutes));
  TReminderRange r{start.date(), start.time(), end.time()};
  // Across midnight only the part after midnight is asked for.
  if (start.time() > end.time() && start.date() < end.date()) {
    // At 23:30 with 60 minutes the window is 22:30 to 00:30 the next day, so the poll asks for the
    // next day from 00:00 to 00:30. At 00:30 it asks for today from 00:00 to 01:30.
    r.date = end.date();
    r.from = QTime(0, 0);
  }
  return r;
}

// As a child of the main window, the reminder is destroyed with it.
TEventReminder::TEventReminder(TfmMain& main) : QObject(&main), main_(main) {
  setObjectName(QStringLiteral("EventReminder"));
  QueryReminder.setDatabaseName(QStringLiteral("dbCONTACT"));
  Now = [] { return QDateTime::currentDateTime(); };
  // Clicks on the panels reach the bar too (the panels pass them on).
  statusBar_ = main_.StatusBar1;
  statusBar_->installEventFilter(this);
}

void TEventReminder::RefreshEventReminder() {
  TTimerEvent* timer = main_.EventReminderTimer;
  timer->SetEnabled(false);
  // The timer runs again after the poll, however it ends, while the
  // reminder is switched on (a manual Refresh does not switch it on).
  struct Restart {
    TfmMain& main;
    ~Restart() {
      const QAction* enabled = main.Item(QStringLiteral("EnableEventReminder1"));
      // The timer restarts only when start-up has finished and the Enabled item exists and is
      // checked.
      main.EventReminderTimer->SetEnabled(main.StartupComplete() && enabled && enabled->isChecked());
    }
  } restart{main_};

  TBusyCursor busy;
  QueryReminder.DisableControls();
  struct Resume {
    TQuery& q;
    // Declared after restart, so it is destroyed first: the controls come back before the timer is
    // re-enabled.
    ~Resume() { q.EnableControls(); }
  } resume{QueryReminder};

  // Uses the default half-width of 60 minutes.
  const TReminderRange range = ReminderRange(Now());
  QueryReminder.Close();
  QStringList& sql = QueryReminder.SQL();
  sql.clear();
  sql << QStringLiteral("SELECT a.*,b.clientid,b.dependentid,b.searchname,b.preferredphone")
      << QStringLiteral("FROM \":dbCONTACT:ACTIVITY\" AS a")
      << QStringLiteral("JOIN \":dbKLDS:LCLIENT\" AS b")
      << QStringLiteral("ON a.clientid = b.clientid and a.dependentid = b.dependentid")
      << QStringLiteral("WHERE a.Remind = \"True\" AND a.Status = 0 AND")
      << QStringLiteral("a.RemindDate = :RemindDate AND (a.RemindTime >= :FromTime AND a.RemindTime <= :ToTime)");
  const QString& user = main_.State.UserLogin;
  // With no login, activities of every user count as due.
  if (!user.isEmpty()) {
    sql << QStringLiteral("and a.UserName = :UserName")
        << QStringLiteral(" ORDER BY a.UserName,a.Remind,a.Status,a.RemindDate,a.RemindTime");
  } else {
    sql << QStringLiteral(" ORDER BY a.Remind,a.Status,a.RemindDate,a.RemindTime");
  }
  // Parameters are bound once the SQL text is complete, and UserName only when its clause was
  // added.
  QueryReminder.ParamByName(QStringLiteral("RemindDate"))->setAsDate(range.date);
  QueryReminder.ParamByName(QStringLiteral("FromTime"))->setAsTime(range.from);
  QueryReminder.ParamByName(QStringLiteral("ToTime"))->setAsTime(range.to);
  if (!user.isEmpty()) QueryReminder.ParamByName(QStringLiteral("UserName"))->setAsString(user);
  QueryReminder.Open();

  // The beep sounds only when rows were found and AudibleReminder is non-zero.
  if (!QueryReminder.IsEmpty()) {
    if (main_.State.AudibleReminder) QApplication::beep();
    main_.StatusBar1->setVisible(true);
    // ShowReminderRecord reads the current row, so the cursor is placed on the first row before it
    // is called.
    QueryReminder.First();
    ShowReminderRecord();
  } else {
    main_.StatusBar1->setVisible(false);
  }
}

void TEventReminder::ShowReminderRecord() {
  if (!QueryReminder.Active() || QueryReminder.IsEmpty()) return;
  // Panels 0 to 4 are indexed directly, so the list needs the five labels that buildStatusBar
  // creates.
  const QList<QLabel*>& p = main_.StatusPanels;
  const QTime at = QueryReminder.FieldByName(QStringLiteral("ATime"))->AsTime();
  p[0]->setText(ActivityTypeText(QueryReminder.FieldByName(QStringLiteral("AType"))->AsInteger()));
  p[1]->setText(at.isValid() ? FormatDateTime(QStringLiteral("h:nn am/pm"), EncodeTime(at.hour(), at.minute(), at.second(), 0))
                             : QString());
  p[2]->setText(QueryReminder.FieldByName(QStringLiteral("searchname"))->AsString());
  p[3]->setText(QueryReminder.FieldByName(QStringLiteral("preferredphone"))->AsString());
  p[4]->setText(QueryReminder.FieldByName(QStringLiteral("Description"))->AsString());
  for (QLabel* panel : p) panel->setAccessibleName(panel->text());
  // RecordCount is the total number of due rows, not the position of the row shown.
  const QString hint = QString::number(QueryReminder.RecordCount()) + QStringLiteral(" Events Pending");
  main_.StatusBar1->setToolTip(hint);
  main_.StatusBar1->setAccessibleName(hint);
}

void TEventReminder::StatusBar1Click() {
  if (!QueryReminder.Active() || QueryReminder.IsEmpty()) return;
  QueryReminder.Next();
  // With three rows, clicks show rows 2 and 3; the next click passes the last row, and the cursor
  // wraps back to row 1.
  if (QueryReminder.Eof()) QueryReminder.First();
  ShowReminderRecord();
}

bool TEventReminder::eventFilter(QObject* watched, QEvent* event) {
  // Only a left-button release on the bar counts. The base filter's result is returned, so the
  // event is not consumed and the bar still gets it.
  if (watched == statusBar_ && event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
    StatusBar1Click();
  return QObject::eventFilter(watched, event);
}

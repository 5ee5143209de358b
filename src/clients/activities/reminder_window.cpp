/*
 * Lists the activities whose reminder falls within plus or minus MinutesWindow minutes of now, for
 * the logged-in user when there is one. The list is re-read on the main window's shared
 * ActivityReminderTimer event. FormShow attaches that timer, RefreshReminderList pauses it while
 * the query reopens, and FormClose switches it off. The Disable check box decides whether the
 * timer and the Refresh button work. The minutes in SpinEdit1 are copied into MinutesWindow, and
 * that value shapes each query. Every refresh also puts the first due row into the main status
 * bar, or hides the bar when nothing is due.
 */
#include "clients/activities/reminder_window.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "clients/activities/activity_common.h"
#include "clients/activities/activity_notes.h"
#include "core/main/event_reminder.h"
#include "core/main/main_window.h"
#include "platform/db/db_error.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/form_storage.h"
#include "platform/ui/timer_list.h"

// This is the single-instance pointer; the destructor clears it only when it still points at this
// window.
TfmReminder* fmReminder = nullptr;

TfmReminder::TfmReminder(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmReminder"));
  SetCaption(QStringLiteral("Activity Reminder"));
  HelpContext = kActivityHelpContext;
  // Closing destroys the window; FormClose also sets caFree, and destruction clears fmReminder.
  SetDefaultCloseAction(caFree);
  Query1.Name = QStringLiteral("Query1");
  Query1.setDatabaseName(QStringLiteral("dbCONTACT"));
  DSquery.setDataSet(&Query1);
  // ContactName and Phone are calculated fields, filled for each row by the callback below from
  // ActivityContact, looked up by the row's ClientID and DependentID.
  Query1.AddCalcField(QStringLiteral("ContactName"), ftString, 40);
  Query1.AddCalcField(QStringLiteral("Phone"), ftString, 12);
  AddActivityTexts(Query1, {"TypeStr", "LTStr", "PriorityStr", "DurationStr"}, [](TDataSet& row) {
    const TActivityContact c = ActivityContact(row.FieldByName(QStringLiteral("ClientID"))->AsInteger(),
                                               qint16(row.FieldByName(QStringLiteral("DependentID"))->AsInteger()));
    row.FieldByName(QStringLiteral("ContactName"))->setAsString(c.name);
    row.FieldByName(QStringLiteral("Phone"))->setAsString(c.phone);
  });

  auto* top = new QHBoxLayout;
  SpinEdit1 = Named(new QSpinBox(this), "SpinEdit1", QStringLiteral("+/- Minutes"));
  // The range is 1 to 500 minutes in steps of 15. The default of 60 matches MinutesWindow's
  // initial value.
  SpinEdit1->setRange(1, 500);
  SpinEdit1->setSingleStep(15);
  SpinEdit1->setValue(60);
  auto* spinLabel = new QLabel(QStringLiteral("+/- Minutes"), this);
  spinLabel->setBuddy(SpinEdit1);
  CheckBox1 = Named(new QCheckBox(QStringLiteral(" &Disable"), this), "CheckBox1");
  CheckBox1->setToolTip(QStringLiteral("Enable/Disable Reminder"));
  auto tb = [&](const char* name, const char* caption) {
    auto* b = Named(new QToolButton(this), name, QString::fromLatin1(caption));
    b->setText(QString::fromLatin1(caption));
    b->setToolTip(QString::fromLatin1(caption));
    return b;
  };
  SpeedButton1 = tb("SpeedButton1", "View Notes");
  SpeedButton2 = tb("SpeedButton2", "Refresh");
  SpeedButtonClose = tb("SpeedButtonClose", "Close");
  top->addWidget(spinLabel);
  top->addWidget(SpinEdit1);
  top->addWidget(CheckBox1);
  top->addStretch(1);
  top->addWidget(SpeedButton1);
  top->addWidget(SpeedButton2);
  top->addWidget(SpeedButtonClose);
  DBGrid1 = Named(new TDBGrid(this), "DBGrid1", QStringLiteral("Activity events which are due or coming due."));
  DBGrid1->setToolTip(QStringLiteral("Activity events which are due or coming due."));
  DBGrid1->setReadOnly(true);
  // Set once: a refresh keeps the order, widths and hidden columns the user gave them.
  DBGrid1->setColumns(WithActivityTexts({{QStringLiteral("TypeStr"), QStringLiteral("Type")},
                                         {QStringLiteral("ContactName"), QStringLiteral("Contact")},
                                         {QStringLiteral("Phone"), QStringLiteral("Phone")},
                                         {QStringLiteral("ADate"), QStringLiteral("Date")},
                                         {QStringLiteral("ATime"), QStringLiteral("Time")},
                                         {QStringLiteral("LTStr"), QStringLiteral("Lead Time")},
                                         {QStringLiteral("PriorityStr"), QStringLiteral("Priority")},
                                         {QStringLiteral("DurationStr"), QStringLiteral("Duration")}}));
  Description = Named(new QLabel(this), "Description", QStringLiteral("Description"));
  auto* v = new QVBoxLayout(this);
  v->addLayout(top);
  v->addWidget(DBGrid1, 1);
  v->addWidget(Description);
  connect(SpinEdit1, qOverload<int>(&QSpinBox::valueChanged), this, [this] { SpinEdit1Change(); });
  connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
  connect(SpeedButtonClose, &QToolButton::clicked, this, [this] { Close(); });
  // The label under the grid follows the current row's Description and is cleared when the query
  // is closed or empty.
  DSquery.OnDataChange = [this](TField*) {
    Description->setText(Query1.Active() && !Query1.IsEmpty() ? Query1.FieldByName(QStringLiteral("Description"))->AsString()
                                                              : QString());
  };
  resize(720, 320);
}

TfmReminder::~TfmReminder() {
  if (fmReminder == this) fmReminder = nullptr;
}

TTimerEvent* TfmReminder::timer() const {
  // Finds the shared timer event by name. It returns null when the main window or its timer list
  // is absent, and every caller checks for null.
  return fmMain && fmMain->RxTimerList1 ? fmMain->RxTimerList1->Find(QStringLiteral("ActivityReminderTimer")) : nullptr;
}

void TfmReminder::FormCreate() {
  storage_ = new TFormStorage(this, QStringLiteral("ActivityReminderWindow"));
  storage_->KeepCheck(CheckBox1);
  // The minutes take effect at once; the list is read when the window shows.
  storage_->Keep(
      TKept::Text, QStringLiteral("SpinEdit1_Value"), SpinEdit1,
      [this](TFormStorage& s) { s.WriteInteger(QStringLiteral("SpinEdit1_Value"), SpinEdit1->value()); },
      [this](TFormStorage& s) {
        // restoring_ stops the valueChanged from setValue from running a query during FormCreate.
        // SpinEdit1Change still copies the value.
        restoring_ = true;
        SpinEdit1->setValue(s.ReadInteger(QStringLiteral("SpinEdit1_Value"), SpinEdit1->value()));
        // This is assigned directly because setValue emits no valueChanged when the stored value
        // equals the current one.
        MinutesWindow = SpinEdit1->value();
        restoring_ = false;
      });
  AddGridLookItems(DBGrid1);
  storage_->KeepLook(DBGrid1, QStringLiteral("DBGrid1_"));
  storage_->KeepColumns(DBGrid1);
  storage_->SetActive(true);
}

void TfmReminder::FormShow() {
  TTimerEvent* t = timer();
  if (t) {
    // The shared timer is pointed at this window's refresh on every show. It runs only while
    // Disable is unchecked, and the Refresh button follows the same rule.
    t->SetOnTimer([this] { RefreshReminderList(); }, this);
    t->SetEnabled(!CheckBox1->isChecked());
  }
  SpeedButton2->setEnabled(!CheckBox1->isChecked());
  // Signals are blocked so putting MinutesWindow back into the spin box starts no query;
  // FormActivate does the read.
  QSignalBlocker block(SpinEdit1);
  SpinEdit1->setValue(MinutesWindow);
}

// Every activation re-reads the list, so returning to the window shows current reminders.
void TfmReminder::FormActivate() { RefreshReminderList(); }

void TfmReminder::SpinEdit1Change() {
  MinutesWindow = SpinEdit1->value();
  // While stored settings are being restored, only MinutesWindow changes; otherwise a new value
  // re-queries at once.
  if (!restoring_) RefreshReminderList();
}

void TfmReminder::CheckBox1Click() {
  if (TTimerEvent* t = timer()) t->SetEnabled(!CheckBox1->isChecked());
  SpeedButton2->setEnabled(!CheckBox1->isChecked());
}

void TfmReminder::SpeedButton2Click() {
  // The Refresh button does nothing while the reminder is disabled.
  if (!CheckBox1->isChecked()) RefreshReminderList();
}

void TfmReminder::SpeedButton1Click() {
  if (!Query1.Active() || Query1.IsEmpty()) return;
  auto* n = CreateForm<TfmActivityNotes>(this);
  // Notes are shown read-only on the query's current row, because the query is not the table the
  // notes belong to.
  n->ReadOnly = true;
  n->DSactivitynotes.setDataSet(&Query1);
  n->ShowModal();
  n->Free();
}

void TfmReminder::RefreshReminderList() {
  TTimerEvent* t = timer();
  // The timer is paused during the refresh so no tick fires while the query is closed and
  // reopened. Both exit paths restore it to match the check box.
  if (t) t->SetEnabled(false);
  {
    TBusyCursor busy;
    Query1.DisableControls();
    // ReminderRange yields one date and a from and to time around now. The query matches
    // RemindDate against that date and keeps RemindTime between the two times.
    const TReminderRange range = ReminderRange(ActivityNow(), MinutesWindow);
    const QString user = LoggedInUser();
    Query1.Close();
    Query1.SQL().clear();
    Query1.SQL() << QStringLiteral("SELECT * FROM ACTIVITY ") << QStringLiteral("WHERE Remind = \"True\" AND Status = 0 AND")
                 << QStringLiteral("RemindDate = :RemindDate AND (RemindTime >= :FromTime AND RemindTime <= :ToTime)");
    // With no logged-in user name, reminders of all users are listed.
    if (!user.isEmpty()) Query1.SQL() << QStringLiteral("and UserName = :UserName");
    Query1.SQL() << QStringLiteral(" ORDER BY Remind,Status,RemindDate,RemindTime");
    Query1.ParamByName(QStringLiteral("RemindDate"))->setAsDate(range.date);
    // Seconds are dropped, so both bounds are compared to the minute.
    Query1.ParamByName(QStringLiteral("FromTime"))->setAsTime(QTime(range.from.hour(), range.from.minute()));
    Query1.ParamByName(QStringLiteral("ToTime"))->setAsTime(QTime(range.to.hour(), range.to.minute()));
    if (!user.isEmpty()) Query1.ParamByName(QStringLiteral("UserName"))->setAsString(user);
    try {
      Query1.Open();
    } catch (const EDatabaseError& e) {
      // The error path undoes DisableControls, re-enables the timer and restores the cursor before
      // the message, then returns with the list closed.
      Query1.EnableControls();
      if (t) t->SetEnabled(!CheckBox1->isChecked());
      busy.Restore();
      MessageDlg(e.Message(), mtError, mbOK);
      return;
    }
    // The data source and display formats are set once, after the first successful Open, because
    // the fields are looked up on the open query.
    if (!DBGrid1->DataSource()) {
      DBGrid1->setDataSource(&DSquery);
      if (TField* f = Query1.FindField(QStringLiteral("ADate"))) f->setDisplayFormat(QStringLiteral("mmm d, yyyy"));
      if (TField* f = Query1.FindField(QStringLiteral("ATime"))) f->setDisplayFormat(QStringLiteral("hh:mm AM/PM"));
    }
    if (fmMain && fmMain->StatusBar1) {
      if (!Query1.IsEmpty()) {
        fmMain->StatusBar1->setVisible(true);
        // With Remind, Status and RemindDate fixed by the WHERE clause, the ORDER BY reduces to
        // RemindTime. The first row is therefore the earliest reminder in the window.
        Query1.First();
        const QString text = Query1.FieldByName(QStringLiteral("TypeStr"))->AsString() + QStringLiteral(" - ") +
                             Query1.FieldByName(QStringLiteral("ContactName"))->AsString() + QStringLiteral(" - ") +
                             Query1.FieldByName(QStringLiteral("Description"))->AsString();
        if (!fmMain->StatusPanels.isEmpty()) {
          // Panel 0 gets the same text as its accessible name, so it is announced as well as
          // shown.
          fmMain->StatusPanels[0]->setText(text);
          fmMain->StatusPanels[0]->setAccessibleName(text);
        }
      } else {
        // The main status bar is shown only while at least one reminder is due.
        fmMain->StatusBar1->setVisible(false);
      }
    }
    Query1.EnableControls();
  }
  // The busy cursor has already been restored when its scope ended, before the timer is
  // re-enabled.
  if (t) t->SetEnabled(!CheckBox1->isChecked());
}

void TfmReminder::FormClose(TCloseAction& action) {
  // On close, the query is closed, the shared timer is switched off and the status bar is hidden.
  // The timer event stays in the list until the next FormShow re-attaches it.
  Query1.Close();
  if (TTimerEvent* t = timer()) t->SetEnabled(false);
  if (fmMain && fmMain->StatusBar1) fmMain->StatusBar1->setVisible(false);
  action = caFree;
}

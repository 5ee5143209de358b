/*
 * A modal editor for one activity row. On show it fills its controls either from the current row
 * of table() (Tag 1) or with defaults for a new activity, and it lists the chosen day's activities
 * for the chosen user in a read-only grid. startTime_ holds the start at minute precision and is
 * invalid while the activity is timeless; the end-time label, the reminder tooltip, the conflict
 * check and the write all derive from it. Save rounds the duration, refuses an overlap with
 * another timed activity and then writes the row through table().
 */
#include "clients/activities/activity_edit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "clients/activities/activity_common.h"
#include "clients/lookup/client_lookup.h"
#include "core/dialogs/time_get_dialog.h"
#include "core/helpers/activity_text.h"
#include "core/reflists/lookup_edit_dialog.h"
#include "platform/db/db_error.h"
#include "platform/format/format.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/form_storage.h"

namespace {

// Rounding can carry into the next day: 23:59:59.700 gives 86400000 ms, which addMSecs turns into
// midnight of the following date. 10:14:59.600 gives (36899600 + 500) / 1000 * 1000 = 36900000 ms,
// which is 10:15:00.
QDateTime toMinute(TDateTime moment) {
  // Day numbers carry binary fractions: round to the second.
  QDateTime dt = DateTimeToQDateTime(moment);
  const qint64 ms = dt.time().msecsSinceStartOfDay();
  const qint64 rounded = (ms + 500) / 1000 * 1000;
  return QDateTime(dt.date(), QTime(0, 0)).addMSecs(rounded);
}

}  // namespace

// Expects the rows sorted by start, and an empty list never conflicts. Touching counts as a
// conflict. For a row 10:00 lasting 30 minutes (end 10:30), a new 10:30 start conflicts and 10:31
// does not. A new 9:30 activity of 30 minutes ends at 10:00 and conflicts.
bool SlotConflicts(const QDateTime& newStart, int newDuration, const std::vector<TActivitySlot>& ordered) {
  const QDateTime newEnd = newStart.addSecs(qint64(newDuration) * 60);
  for (const TActivitySlot& row : ordered) {
    const QDateTime end = row.start.addSecs(qint64(row.duration) * 60);
    if (newStart < row.start) return !(newEnd < row.start);  // later rows start later still
    if (newStart == row.start) return true;
    // The new start is after this row's start here, so it conflicts while it is no later than this
    // row's end.
    if (!(newStart > end)) return true;
  }
  return false;
}

// Gives the next quarter strictly after now: 10:07 becomes 10:15, 10:15 becomes 10:30 and 10:50
// becomes 11:00. From 23:45 on the hour reaches 24 and the result is 0:15. Seconds and
// milliseconds are carried over from now.
QTime NextQuarterHour(const QTime& now) {
  int h = now.hour();
  int m = (now.minute() / 15 + 1) * 15;
  if (m >= 60) {
    ++h;
    m = 0;
  }
  if (h >= 24) {
    h = 0;
    m = 15;
  }
  return QTime(h, m, now.second(), now.msec());
}

TfmActivityEdit::TfmActivityEdit(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmActivityEdit"));
  SetCaption(QStringLiteral("Activity"));
  HelpContext = kActivityHelpContext;
  qResult.Name = QStringLiteral("qResult");
  qResult.setDatabaseName(QStringLiteral("dbCONTACT"));
  DSresult.setDataSet(&qResult);

  // Each form row is placed at row, and row is incremented with the last widget of that line.
  auto* grid = new QGridLayout;
  int row = 0;
  auto label = [&](const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, this);
    l->setBuddy(buddy);
    return l;
  };
  LabelContactName = Named(new QLabel(this), "LabelContactName", QStringLiteral("Contact"));
  ExplorerButton1 = Named(new QPushButton(QStringLiteral("C&ontact"), this), "ExplorerButton1");
  ExplorerButton1->setToolTip(QStringLiteral("Click to change contact name"));
  grid->addWidget(ExplorerButton1, row, 0);
  grid->addWidget(LabelContactName, row++, 1, 1, 3);

  DateEdit = Named(new TDateBox(this), "DateEdit", QStringLiteral("Date"));
  grid->addWidget(label(QStringLiteral("&Date"), DateEdit->Edit), row, 0);
  grid->addWidget(DateEdit, row, 1);
  TimeLess = Named(new QCheckBox(QStringLiteral("&Timeless"), this), "TimeLess");
  grid->addWidget(TimeLess, row++, 2);

  TimeEdit = Named(new QPushButton(this), "TimeEdit", QStringLiteral("Time"));
  TimeEdit->setToolTip(QStringLiteral("Click to choose time and duration"));
  grid->addWidget(label(QStringLiteral("Time"), TimeEdit), row, 0);
  grid->addWidget(TimeEdit, row, 1);
  DurationEdit = Named(new QLineEdit(this), "DurationEdit", QStringLiteral("Duration"));
  DurationEdit->setMaxLength(3);
  // Up to three digits, none of them required: a duration of one or two
  // digits is left as readily as one of three (and rounded then).
  DurationEdit->setInputMask(ParseEditMask(QStringLiteral("999;_")).qtMask);
  grid->addWidget(label(QStringLiteral("D&uration"), DurationEdit), row, 2);
  grid->addWidget(DurationEdit, row, 3);
  LabelEndTime = Named(new QLabel(this), "LabelEndTime", QStringLiteral("End Time"));
  grid->addWidget(LabelEndTime, row++, 4);

  // The chosen index is what is stored as LeadTime and passed to RemindMoment.
  LeadTimeList = Named(new QComboBox(this), "LeadTimeList", QStringLiteral("Lead Time"));
  LeadTimeList->addItems(LeadTimeTexts());
  RemindMe = Named(new QCheckBox(QStringLiteral("&Remind"), this), "RemindMe");
  RemindMe->setChecked(true);
  grid->addWidget(label(QStringLiteral("&Lead Time"), LeadTimeList), row, 0);
  grid->addWidget(LeadTimeList, row, 1);
  grid->addWidget(RemindMe, row++, 2);

  DescriptionList = Named(new QComboBox(this), "DescriptionList", QStringLiteral("Description"));
  DescriptionList->setEditable(true);
  // Typed text is not added to the list; the list is only filled from the ADESCR table.
  DescriptionList->setInsertPolicy(QComboBox::NoInsert);
  DescriptionList->lineEdit()->setMaxLength(64);
  BitBtnDescriptionEdit = Named(new QToolButton(this), "BitBtnDescriptionEdit", QStringLiteral("Maintain Description List"));
  BitBtnDescriptionEdit->setText(QStringLiteral("..."));
  BitBtnDescriptionEdit->setToolTip(QStringLiteral("Maintain Description List"));
  grid->addWidget(label(QStringLiteral("De&scription"), DescriptionList), row, 0);
  grid->addWidget(DescriptionList, row, 1, 1, 3);
  grid->addWidget(BitBtnDescriptionEdit, row++, 4);

  TypeList = Named(new QComboBox(this), "TypeList", QStringLiteral("Type"));
  TypeList->addItems({QStringLiteral("Call"), QStringLiteral("Meeting"), QStringLiteral("To-Do")});
  PriorityList = Named(new QComboBox(this), "PriorityList", QStringLiteral("Priority"));
  PriorityList->addItems({QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("High"), QStringLiteral("Urgent")});
  grid->addWidget(label(QStringLiteral("T&ype"), TypeList), row, 0);
  grid->addWidget(TypeList, row, 1);
  grid->addWidget(label(QStringLiteral("&Priority"), PriorityList), row, 2);
  grid->addWidget(PriorityList, row++, 3);

  UserList = Named(new QComboBox(this), "UserList", QStringLiteral("User"));
  UserList->setToolTip(QStringLiteral("The User's Account To Add To"));
  LabelUserList = Named(new QLabel(QStringLiteral("Us&er"), this), "LabelUserList");
  LabelUserList->setBuddy(UserList);
  grid->addWidget(LabelUserList, row, 0);
  grid->addWidget(UserList, row++, 1);
  // The user choice stays hidden until FormShow learns from FillUserChoice that logins exist.
  UserList->hide();
  LabelUserList->hide();

  DBGrid1 = Named(new TDBGrid(this), "DBGrid1", QStringLiteral("Current days scheduled activities"));
  DBGrid1->setToolTip(QStringLiteral("Current days scheduled activities"));
  DBGrid1->setReadOnly(true);
  DBGrid1->OnGetCellParams = TDBGrid::ActivityCellParams();
  // Set once: a refresh keeps the order, widths and hidden columns the user gave them.
  DBGrid1->setColumns(WithActivityTexts({{QStringLiteral("TypeStr"), QStringLiteral("Type")},
                                         {QStringLiteral("TimeStr"), QStringLiteral("Time")},
                                         {QStringLiteral("Contact"), QStringLiteral("Contact - Description")}}));

  BitBtnSave = Named(new QPushButton(QStringLiteral("&Save"), this), "BitBtnSave");
  BitBtnSave->setDefault(true);
  BitBtnCancel = Named(new QPushButton(QStringLiteral("&Cancel"), this), "BitBtnCancel");
  SetCancelButton(BitBtnCancel);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BitBtnSave);
  buttons->addWidget(BitBtnCancel);
  buttons->setContentsMargins(0, 0, 8, 0);  // 8 pixels from the right edge

  auto* v = new QVBoxLayout(this);
  v->addLayout(grid);
  v->addWidget(DBGrid1, 1);
  v->addLayout(buttons);

  connect(BitBtnSave, &QPushButton::clicked, this, [this] { BitBtnSaveClick(); });
  connect(BitBtnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(TimeEdit, &QPushButton::clicked, this, [this] { TimeEditClick(); });
  connect(TimeLess, &QCheckBox::clicked, this, [this] { TimeLessClick(); });
  connect(ExplorerButton1, &QPushButton::clicked, this, [this] { ExplorerButton1Click(); });
  connect(BitBtnDescriptionEdit, &QToolButton::clicked, this, [this] { BitBtnDescriptionEditClick(); });
  // Both the lead time and the Remind box change the reminder shown in the tooltip.
  connect(LeadTimeList, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { LeadTimeListChange(); });
  connect(RemindMe, &QCheckBox::toggled, this, [this] { LeadTimeListChange(); });
  // The end time follows each keystroke, while rounding to five minutes waits until editing
  // finishes.
  connect(DurationEdit, &QLineEdit::textChanged, this, [this] { ShowEndTime(); });
  connect(DurationEdit, &QLineEdit::editingFinished, this, [this] { DurationEditExit(); });
  connect(DateEdit->Edit, &QLineEdit::editingFinished, this, [this] { DateEditExit(); });
  // A change made while the text field has focus waits for editingFinished, so the schedule is not
  // queried again for each partial date.
  connect(DateEdit, &TDateBox::changed, this, [this] {
    if (!DateEdit->Edit->hasFocus()) DateEditExit();
  });
  // Without the visibility test, changes made before the window is shown would run the day query
  // early.
  connect(UserList, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
    if (isVisible()) RefreshDaySchedule();
  });
}

TfmActivityEdit::~TfmActivityEdit() = default;

// KeepColumns comes before SetActive so that a stored grid layout is applied to DBGrid1.
void TfmActivityEdit::FormCreate() {
  storage_ = new TFormStorage(this, QStringLiteral("ActivityEditWindow"));
  storage_->KeepColumns(DBGrid1);
  // Until the user arranges the schedule, its columns share the list's width.
  shareWidths_ = !storage_->ValueExists(QStringLiteral("DBGrid1_Layout"));
  storage_->SetActive(true);
}

void TfmActivityEdit::FormClose(TCloseAction&) { qResult.Close(); }

// Adds "Support" only once; it becomes index 3 after the three fixed types.
void TfmActivityEdit::AddSupportType() {
  if (TypeList->findText(QStringLiteral("Support")) < 0) TypeList->addItem(QStringLiteral("Support"));
}

// Descriptions load first so that the loaded row's text can be set over them. The user list fills
// with its signals blocked, and the form values are set before the reminder and schedule refresh,
// because both read the date, time and user.
void TfmActivityEdit::FormShow() {
  LoadDescriptions();
  {
    QSignalBlocker block(UserList);
    if (FillUserChoice(UserList, true)) {
      UserList->show();
      LabelUserList->show();
    }
  }
  // A ClientID below 1 shows "unknown client" instead of looking up a contact.
  LabelContactName->setText(ClientID < 1 ? QStringLiteral("unknown client")
                                         : ActivityContact(ClientID, DependentID).searchName);
  if (Tag == 1) LoadFromRow();
  else SetNewDefaults();
  LeadTimeListChange();
  RefreshDaySchedule();
  DateEdit->Edit->setFocus();
}

// A date already set in DateEdit is kept, and only an invalid one becomes today. TypeListTag is
// clamped to a valid index.
void TfmActivityEdit::SetNewDefaults() {
  TimeLess->setChecked(false);
  SetStartTime(NextQuarterHour(ActivityNow().time()));
  DurationEdit->setText(QStringLiteral("0"));
  LeadTimeList->setCurrentIndex(0);
  RemindMe->setChecked(true);
  DescriptionList->setEditText(QString());
  TypeList->setCurrentIndex(qBound(0, TypeListTag, TypeList->count() - 1));
  PriorityList->setCurrentIndex(0);
  if (!DateEdit->Date().isValid()) DateEdit->SetDate(ActivityNow().date());
  ShowEndTime();
}

void TfmActivityEdit::LoadFromRow() {
  TDataSet* t = table();
  if (!t) return;
  auto f = [t](const char* n) { return t->FieldByName(QLatin1String(n)); };
  DateEdit->SetDate(f("ADate")->AsDate());
  // NotUsed1 marks a timeless activity; TimeLessClick then clears the time and disables the time
  // controls.
  if (f("NotUsed1")->AsBoolean()) {
    TimeLess->setChecked(true);
    TimeLessClick();
  } else {
    TimeLess->setChecked(false);
    SetStartTime(f("ATime")->AsDateTime().time());
  }
  DurationEdit->setText(QString::number(f("Duration")->AsInteger()));
  LeadTimeList->setCurrentIndex(qBound(0, f("LeadTime")->AsInteger(), LeadTimeList->count() - 1));
  // A timeless row never shows Remind checked, whatever was stored.
  RemindMe->setChecked(f("Remind")->AsBoolean() && !TimeLess->isChecked());
  DescriptionList->setEditText(f("Description")->AsString());
  const int type = f("AType")->AsInteger();
  // Type 3 needs the Support entry before the index can be set to it.
  if (type == 3) AddSupportType();
  TypeList->setCurrentIndex(qBound(0, type, TypeList->count() - 1));
  PriorityList->setCurrentIndex(qBound(0, f("Priority")->AsInteger(), 3));
  if (!LoggedInUser().isEmpty()) {
    // The match ignores case. A user not in the list gives -1 and leaves no selection, so
    // chosenUser falls back to the logged-in user.
    const int i = UserList->findText(f("UserName")->AsString().trimmed(), Qt::MatchFixedString);
    UserList->setCurrentIndex(i);
  }
  // Remembered so that the conflict query can exclude this row.
  editedUniqueId_ = f("UniqueID")->AsInteger();
  ShowEndTime();
}

// Keeps the typed description across the reload. On a database error the list holds only the
// entries read before the error.
void TfmActivityEdit::LoadDescriptions() {
  TBusyCursor busy;
  const QString text = DescriptionList->currentText();
  DescriptionList->clear();
  TTable adescr;
  DeclareTables({{adescr, "dbCONTACT", "ADESCR"}});
  try {
    adescr.Open();
    for (adescr.First(); !adescr.Eof(); adescr.Next())
      DescriptionList->addItem(adescr.FieldByName(QStringLiteral("Description"))->AsString());
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
  DescriptionList->setEditText(text);
}

void TfmActivityEdit::SetStartTime(const QTime& t) {
  // Seconds are dropped, and an invalid time stays invalid, which makes the button text empty.
  startTime_ = t.isValid() ? QTime(t.hour(), t.minute()) : QTime();
  TimeEdit->setText(ActivityTimeText(startTime_));
  ShowEndTime();
}

// Empty or unreadable text counts as 0 minutes.
int TfmActivityEdit::DurationValue() const {
  bool ok = false;
  const int v = DurationEdit->text().trimmed().toInt(&ok);
  return ok ? v : 0;
}

void TfmActivityEdit::ShowEndTime() {
  if (TimeEdit->text().isEmpty() || !startTime_.isValid()) {
    LabelEndTime->clear();
    return;
  }
  // QTime::addSecs wraps past midnight: 11:30 PM plus 60 minutes shows 12:30 AM.
  LabelEndTime->setText(ActivityTimeText(startTime_.addSecs(DurationValue() * 60)));
}

// Rounds down to a multiple of five: 17 becomes 15 and 4 becomes 0.
void TfmActivityEdit::DurationEditExit() { DurationEdit->setText(QString::number(DurationValue() / 5 * 5)); }

void TfmActivityEdit::DateEditExit() {
  RefreshDaySchedule();
  ShowEndTime();
}

// A date that cannot be read throws and is treated as no date. Without a date or a start time
// there is no reminder moment.
QDateTime TfmActivityEdit::RemindMomentOf() const {
  QDate day;
  try {
    day = DateEdit->Date();
  } catch (const std::exception&) {
  }
  if (!day.isValid() || !startTime_.isValid()) return QDateTime();
  const TDateTime start = QDateTimeToDateTime(QDateTime(day, startTime_));
  return toMinute(RemindMoment(start, LeadTimeList->currentIndex()));
}

// Shows the reminder moment, for example a date, " - " and then the time, and only while reminding
// a timed activity.
void TfmActivityEdit::LeadTimeListChange() {
  if (!RemindMe->isChecked() || TimeLess->isChecked()) {
    LeadTimeList->setToolTip(QString());
    return;
  }
  const QDateTime m = RemindMomentOf();
  LeadTimeList->setToolTip(m.isValid() ? FormatDateTime(QStringLiteral("mmm d,yyyy"), m.date()) + QStringLiteral(" - ") +
                                             ActivityTimeText(m.time())
                                       : QString());
}

// Unticking does not bring back the earlier time; a fresh next quarter hour is chosen, and Remind
// stays unchecked.
void TfmActivityEdit::TimeLessClick() {
  const bool timeless = TimeLess->isChecked();
  if (timeless) {
    RemindMe->setChecked(false);
    startTime_ = QTime();
    TimeEdit->setText(QString());
    LabelEndTime->clear();
  } else {
    SetStartTime(NextQuarterHour(ActivityNow().time()));
  }
  RemindMe->setEnabled(!timeless);
  TimeEdit->setEnabled(!timeless);
  DurationEdit->setEnabled(!timeless);
}

void TfmActivityEdit::TimeEditClick() {
  auto* dlg = CreateForm<TfmTimeGet>(this);
  QDate day;
  try {
    day = DateEdit->Date();
  } catch (const std::exception&) {
  }
  dlg->ActivityDate = QDateToDateTime(day);
  // Timeless (no start) is passed to the dialog as 0.
  dlg->StartTime = startTime_.isValid() ? EncodeTime(startTime_.hour(), startTime_.minute(), 0, 0) : 0;
  dlg->DurationMinutes = qint16(DurationValue());
  if (dlg->ShowModal() == mrOk) {
    DurationEdit->setText(QString::number(dlg->DurationMinutes));
    // toMinute rounds off fractional noise of the day number, and SetStartTime then drops the
    // seconds.
    SetStartTime(toMinute(dlg->StartTime).time());
    LeadTimeListChange();
  }
  // The dialog is freed whether or not it was accepted.
  dlg->Free();
}

void TfmActivityEdit::ExplorerButton1Click() {
  auto* dlg = CreateForm<TfmClientLookup>(this);
  dlg->Edit1->setText(LabelContactName->text());
  if (dlg->ShowModal() == mrOk) {
    ClientID = dlg->ClientID;
    DependentID = dlg->DependentID;
    LabelContactName->setText(ActivityContact(ClientID, DependentID).searchName);
  }
  dlg->Free();
}

void TfmActivityEdit::BitBtnDescriptionEditClick() {
  QString entry;
  bool changed = false;
  // The description list is re-read only when the reference list was changed, and a picked entry
  // is applied only when it is not empty.
  const bool picked = PickReferenceEntry(this, 10, entry, &changed);
  if (changed) LoadDescriptions();
  if (picked && !entry.isEmpty()) DescriptionList->setEditText(entry);
}

// Uses the selected user when the list is visible or logins exist and something is selected;
// otherwise it uses the logged-in user, which is "" without logins.
QString TfmActivityEdit::chosenUser() const {
  if (UserList->isVisibleTo(this) || !LoggedInUser().isEmpty())
    if (UserList->currentIndex() >= 0) return UserList->currentText().trimmed();
  return LoggedInUser();
}

void TfmActivityEdit::RefreshDaySchedule() {
  // The SQL is rebuilt on each refresh because the user clause depends on whether logins exist.
  qResult.DisableControls();
  qResult.Close();
  qResult.SQL().clear();
  qResult.SQL() << QStringLiteral("SELECT AType,ADate,ATime,Duration,Description,Priority,")
                << QStringLiteral("ClientID,DependentID,Status,NotUsed1,Notes FROM ACTIVITY ")
                << QStringLiteral("WHERE ADate = :day");
  const bool logins = !LoggedInUser().isEmpty();
  if (logins) qResult.SQL() << QStringLiteral("and UserName = :user");
  qResult.SQL() << QStringLiteral("ORDER BY ADate,ATime");
  QDate day;
  try {
    day = DateEdit->Date();
  } catch (const std::exception&) {
  }
  qResult.ParamByName(QStringLiteral("day"))->setAsDate(day.isValid() ? day : QDate(1899, 12, 30));
  if (logins) qResult.ParamByName(QStringLiteral("user"))->setAsString(chosenUser());
  // The calculated fields persist on the query between refreshes and are added only the first
  // time.
  if (!qResult.FindField(QStringLiteral("TimeStr"))) {
    qResult.AddCalcField(QStringLiteral("TimeStr"), ftString, 20);
    qResult.AddCalcField(QStringLiteral("Contact"), ftString, 80);
  }
  // qResult is closed here, as AddActivityTexts requires. TimeStr reads "Timeless", the start
  // alone when the duration is under one minute, or a range such as "9:00am - 9:30am".
  AddActivityTexts(qResult, {QStringLiteral("TypeStr")}, [](TDataSet& row) {
    const QTime start = row.FieldByName(QStringLiteral("ATime"))->AsDateTime().time();
    const int duration = row.FieldByName(QStringLiteral("Duration"))->AsInteger();
    const QString fmt = QStringLiteral("h:mmam/pm");
    QString time;
    if (row.FieldByName(QStringLiteral("NotUsed1"))->AsBoolean()) time = QStringLiteral("Timeless");
    else if (duration < 1) time = ActivityTimeText(start, fmt);
    else time = ActivityTimeText(start, fmt) + QStringLiteral(" - ") + ActivityTimeText(start.addSecs(duration * 60), fmt);
    row.FieldByName(QStringLiteral("TimeStr"))->setAsString(time);
    QString contact = ActivityContact(row.FieldByName(QStringLiteral("ClientID"))->AsInteger(),
                                      qint16(row.FieldByName(QStringLiteral("DependentID"))->AsInteger()))
                          .name.left(80);
    const QString description = row.FieldByName(QStringLiteral("Description"))->AsString();
    // Both cuts to 80 characters keep the text within the size of the Contact field.
    if (!description.isEmpty()) contact = (contact + QStringLiteral(" - ") + description).left(80);
    row.FieldByName(QStringLiteral("Contact"))->setAsString(contact);
  });
  try {
    qResult.Open();
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
  qResult.EnableControls();
  // The data source is attached only once, on the first refresh.
  if (DBGrid1->DataSource() != &DSresult) DBGrid1->setDataSource(&DSresult);
  // Runs once, and only while visible so the viewport has its real width: 600 pixels give 72, 150
  // and 378.
  if (shareWidths_ && isVisible()) {
    shareWidths_ = false;
    const int w = DBGrid1->viewport()->width();
    DBGrid1->setColumnWidthOf(QStringLiteral("TypeStr"), w * 12 / 100);
    DBGrid1->setColumnWidthOf(QStringLiteral("TimeStr"), w * 25 / 100);
    DBGrid1->setColumnWidthOf(QStringLiteral("Contact"), w * 63 / 100);
  }
}

// Compares against the stored values read in BitBtnSaveClick. Times compare at minute precision,
// and a timeless activity ignores the time.
bool TfmActivityEdit::SlotChanged() const {
  QDate day;
  try {
    day = DateEdit->Date();
  } catch (const std::exception&) {
  }
  if (day != oldDate_) return true;
  if (!TimeLess->isChecked() && startTime_ != QTime(oldTime_.hour(), oldTime_.minute())) return true;
  return oldDuration_ != DurationValue();
}

// True means do not save: either an overlap was found or the query failed. Timeless rows and rows
// without a time are not read, and when editing, the row itself is excluded.
bool TfmActivityEdit::CheckActivityConflict() {
  TBusyCursor busy;
  QDate day;
  try {
    day = DateEdit->Date();
  } catch (const std::exception&) {
  }
  if (!day.isValid() || !startTime_.isValid()) return false;
  // The day before and after count too: an activity that runs past
  // midnight meets the next day's first ones.
  TQuery q;
  q.setDatabaseName(QStringLiteral("dbCONTACT"));
  q.SQL() << QStringLiteral("select ADate,ATime,UserName,Duration,UniqueID from activity ")
          << QStringLiteral("where ADate >= :first and ADate <= :last")
          << QStringLiteral("and NotUsed1 = \"False\" and ATime IS NOT NULL");
  const bool logins = !LoggedInUser().isEmpty();
  if (logins) q.SQL() << QStringLiteral("and UserName = :user");
  if (Tag == 1 && editedUniqueId_ >= 0) q.SQL() << QStringLiteral("and UniqueID <> :self");
  q.SQL() << QStringLiteral("order by ADate,ATime");
  q.ParamByName(QStringLiteral("first"))->setAsDate(day.addDays(-1));
  q.ParamByName(QStringLiteral("last"))->setAsDate(day.addDays(1));
  if (logins) q.ParamByName(QStringLiteral("user"))->setAsString(chosenUser());
  if (Tag == 1 && editedUniqueId_ >= 0) q.ParamByName(QStringLiteral("self"))->setAsInteger(editedUniqueId_);
  std::vector<TActivitySlot> rows;
  try {
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
      const QTime t = q.FieldByName(QStringLiteral("ATime"))->AsDateTime().time();
      // Seconds are dropped to match startTime_.
      rows.push_back({QDateTime(q.FieldByName(QStringLiteral("ADate"))->AsDate(), QTime(t.hour(), t.minute())),
                      q.FieldByName(QStringLiteral("Duration"))->AsInteger()});
    }
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    // A query failure blocks the save, the same as a conflict.
    return true;
  }
  if (!SlotConflicts(QDateTime(day, startTime_), DurationValue(), rows)) return false;
  busy.Restore();
  MessageDlg(QString::fromLatin1(kEventAlreadyScheduled), mtWarning, mbOK);
  // Keeps the dialog open so the user can pick another time.
  SetModalResult(mrNone);
  return true;
}

void TfmActivityEdit::BitBtnSaveClick() {
  TBusyCursor busy;
  // A date that cannot be read is refused before anything is written.
  QDate day;
  try {
    day = DateEdit->Date();
  } catch (const std::exception& e) {
    busy.Restore();
    MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
    return;
  }
  if (!day.isValid()) {
    busy.Restore();
    MessageDlg(QStringLiteral("Please enter the date of the activity"), mtError, mbOK);
    return;
  }
  // Rounds the duration first, so that the conflict check and the write both use the rounded
  // value.
  DurationEditExit();
  bool save = true;
  // When editing, the overlap check runs only if the date, time or duration differ from the stored
  // row. A timeless activity is never checked.
  if (Tag == 1 && table()) {
    TDataSet* t = table();
    oldDate_ = t->FieldByName(QStringLiteral("ADate"))->AsDate();
    oldTime_ = t->FieldByName(QStringLiteral("ATime"))->AsDateTime().time();
    oldDuration_ = t->FieldByName(QStringLiteral("Duration"))->AsInteger();
    editedUniqueId_ = t->FieldByName(QStringLiteral("UniqueID"))->AsInteger();
    if (SlotChanged()) save = TimeLess->isChecked() || !CheckActivityConflict();
  } else {
    save = TimeLess->isChecked() || !CheckActivityConflict();
  }
  if (!save) return;
  SaveActivity();
  SetModalResult(mrOk);
}

// Edit changes the current row and Append adds one. Status is set only for a new activity, so
// editing keeps the existing status.
void TfmActivityEdit::SaveActivity() {
  TDataSet* t = table();
  if (!t) return;
  try {
    if (Tag == 1) t->Edit();
    else t->Append();
    auto f = [t](const char* n) { return t->FieldByName(QLatin1String(n)); };
    f("ADate")->setAsDate(DateEdit->Date());
    if (!TimeLess->isChecked()) {
      f("ATime")->setValue(QTime(startTime_.hour(), startTime_.minute()));
      f("NotUsed1")->setAsBoolean(false);
    } else {
      f("ATime")->Clear();
      f("NotUsed1")->setAsBoolean(true);
    }
    f("ClientID")->setAsInteger(ClientID);
    f("DependentID")->setAsInteger(DependentID);
    f("GroupID")->setAsInteger(GroupID);
    f("AType")->setAsInteger(TypeList->currentIndex());
    f("Description")->setAsString(DescriptionList->currentText());
    f("Duration")->setAsInteger(DurationValue());
    f("LeadTime")->setAsInteger(LeadTimeList->currentIndex());
    f("Priority")->setAsInteger(PriorityList->currentIndex());
    const bool remind = RemindMe->isChecked() && !TimeLess->isChecked();
    f("Remind")->setAsBoolean(remind);
    if (Tag != 1) f("Status")->setAsInteger(0);
    f("LastChanged")->setAsDateTime(ActivityNow());
    // Without a reminder the reminder date and time are cleared, not left from an earlier save.
    const QDateTime moment = remind ? RemindMomentOf() : QDateTime();
    if (moment.isValid()) {
      f("RemindDate")->setAsDate(moment.date());
      f("RemindTime")->setValue(moment.time());
    } else {
      f("RemindDate")->Clear();
      f("RemindTime")->Clear();
    }
    f("UserName")->setAsString(chosenUser());
    t->Post();
  } catch (const EDatabaseError& e) {
    // A failed write cancels the pending edit or insert so the table is not left in an editing
    // state.
    if (t->State() == dsEdit || t->State() == dsInsert) t->Cancel();
    MessageDlg(e.Message(), mtError, mbOK);
  }
}

/*
 * Builds the activity calendar. The left side holds a month calendar with type and priority
 * filters and an optional user choice. The right side lists the matching activities joined to
 * their contacts, with commands to add, edit, annotate, change status, move to a new day, search,
 * print and dial. Every change of date, view range or filter ends in RefreshCalendar, which
 * rebuilds Query1 from Filter, CalendarRange and CalendarConditions and keeps the current activity
 * by UniqueID. A timer in the main window's timer list repeats the refresh. Changes go through
 * DBactivity, the ACTIVITY table positioned by UniqueID, while Query1 only lists. fmCalendar is
 * cleared when the window it points at is destroyed.
 */
#include "clients/activities/calendar_window.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDialog>
#include <QGridLayout>
#include <QSplitter>
#include <QStringBuilder>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>
#include <memory>

#include "clients/activities/activity_common.h"
#include "clients/activities/activity_edit.h"
#include "clients/activities/activity_notes.h"
#include "clients/activities/activity_search.h"
#include "clients/client_window.h"
#include "clients/lookup/client_lookup.h"
#include "core/dialogs/date_get_dialog.h"
#include "core/helpers/activity_text.h"
#include "core/main/main_window.h"
#include "platform/db/db_error.h"
#include "platform/format/format.h"
#include "platform/report/report_system.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/form_storage.h"
#include "platform/ui/grid_look.h"
#include "platform/ui/timer_list.h"
#include "platform/win/ini_file.h"
#include "platform/ui/split_panes.h"

TfmCalendar* fmCalendar = nullptr;

namespace {
std::function<void(QWidget*, const QString&)>& dialer() {
  // The dialer is a function-local static, so it exists before any caller sets it. It stays empty
  // until SetCalendarDialer is called, and Dial does nothing while it is empty.
  static std::function<void(QWidget*, const QString&)> d;
  return d;
}
// The default refresh interval is five minutes in milliseconds. It is also the default in the
// refresh dialog, shown there as 300 seconds.
constexpr int kDefaultRefreshInterval = 300000;
}  // namespace

void SetCalendarDialer(std::function<void(QWidget* owner, const QString& number)> d) { dialer() = std::move(d); }

TCalendarRange CalendarRange(int viewMode, const QDate& day) {
  // The view modes follow the View menu: 0 all, 1 day, 2 week, 3 month, 4 year, 5 future, 6 past.
  // Mode 0 and any unknown value give an invalid range, which means no date limit.
  switch (viewMode) {
    case 1:
      return {day, day};
    case 2: {
      // dayOfWeek runs from 1 (Monday) to 7 (Sunday), so % 7 counts the days since Sunday. A
      // Wednesday (3) steps back three days, and a Sunday (7 gives 0) stays put, which makes the
      // week Sunday to Saturday.
      const QDate from = day.addDays(-(day.dayOfWeek() % 7));  // Sunday starts the week
      return {from, from.addDays(6)};
    }
    case 3:
      return {QDate(day.year(), day.month(), 1), QDate(day.year(), day.month(), day.daysInMonth())};
    case 4:
      return {QDate(day.year(), 1, 1), QDate(day.year(), 12, 31)};
    case 5:
      // Future runs from the day itself, included, to the end of the year a hundred years ahead.
      return {day, QDate(day.year() + 100, 12, 31)};
    case 6:
      // Past runs from January 1 twenty years back up to the day before the selected day, so the
      // selected day itself is left out.
      return {QDate(day.year() - 20, 1, 1), day.addDays(-1)};
    default:
      return {};
  }
}

QString CalendarConditions(const TCalendarFilter& f, const QString& p, TQuery& q) {
  // Each condition is bracketed and joined with AND. The prefix p goes before every column, so the
  // same text serves the joined list query ("A.") and the unprefixed UPDATE of Move to new day.
  QStringList parts;
  const TCalendarRange r = CalendarRange(f.viewMode, f.day);
  if (!r.from.isValid()) {
    // Without a range the test still requires a date, so undated rows never appear in the All
    // view.
    parts << QStringLiteral("(%1ADate IS NOT NULL)").arg(p);
  } else {
    parts << QStringLiteral("(%1ADate >= :RangeFrom AND %1ADate <= :RangeTo)").arg(p);
  }
  if (!f.user.isEmpty()) parts << QStringLiteral("(%1UserName = :UserName)").arg(p);
  if (f.incompleteOnly) parts << QStringLiteral("(%1Status = 0)").arg(p);
  auto codes = [&](const bool (&on)[4], const char* field) {
    // With every code ticked the condition drops only rows of codes the
    // calendar has no box for; its terms are then kept out of index choice
    // (unary +), or SQLite would seek each code in the type index and sort
    // the whole range instead of reading it in date order.
    const bool all = on[0] && on[1] && on[2] && on[3];
    const QString column = (all ? QStringLiteral("+") : QString()) + p + QLatin1String(field);
    QStringList any;
    for (int i = 0; i < 4; ++i)
      if (on[i]) any << QStringLiteral("%1 = %2").arg(column).arg(i);
    // With no box ticked the condition is left out entirely, so clearing every box shows all codes
    // rather than none.
    if (!any.isEmpty()) parts << QStringLiteral(" (") + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
  };
  codes(f.types, "AType");
  codes(f.priorities, "Priority");
  const QString where = parts.join(QStringLiteral(" AND "));
  // The text goes into the SQL before any parameter is bound, because the parameters exist only
  // once the text naming them is in place.
  q.SQL() << where;
  // The range and user parameters are bound only when the text above named them, and asking for
  // one that is not there would fail.
  if (r.from.isValid()) {
    q.ParamByName(QStringLiteral("RangeFrom"))->setAsDate(r.from);
    q.ParamByName(QStringLiteral("RangeTo"))->setAsDate(r.to);
  }
  if (!f.user.isEmpty()) q.ParamByName(QStringLiteral("UserName"))->setAsString(f.user);
  return where;
}

TfmCalendar::TfmCalendar(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmCalendar"));
  SetCaption(QStringLiteral("Activity Calendar"));
  HelpContext = kActivityHelpContext;
  SetDefaultCloseAction(caFree);
  Query1.Name = QStringLiteral("Query1");
  Query1.setDatabaseName(QStringLiteral("dbCONTACT"));
  DSactivity.setDataSet(&Query1);
  DeclareTables({{DBactivity, "dbCONTACT", "ACTIVITY", {.name = "DBactivity"}}});
  // Field positions are cached across rows in a shared array, where -1 means not yet looked up.
  // The callback holds a share, so the array outlives the constructor.
  auto positions = std::make_shared<std::array<int, 8>>();
  positions->fill(-1);
  // The callback runs for each row and fills the calculated Phone and Phone2 from the contact's
  // preferred phone, its name and the office and home numbers.
  AddActivityTexts(Query1, {"TypeStr", "LTStr", "PriorityStr", "DurationStr"}, [positions](TDataSet& row) {
    auto s = [&](int k, const QString& n) {
      TField* f = CachedField(row, (*positions)[size_t(k)], n);
      return f ? f->AsString() : QString();
    };
    // Each text made in one piece (QStringBuilder's %): this runs for every row.
    const QString name = s(0, QStringLiteral("PreferredPhoneName"));
    auto is = [&name](QLatin1String word) {
      // The sizes are compared first, so the case-insensitive compare runs only on a name that
      // could match.
      return name.size() == word.size() && name.compare(word, Qt::CaseInsensitive) == 0;
    };
    QString phone, phone2;
    // For an Office preference with number 555-0100 and extension 12, Phone is "O:555-0100  12"
    // and Phone2 is "H:" followed by the home number.
    if (is(QLatin1String("Office"))) {
      phone = QLatin1String("O:") % s(1, QStringLiteral("PreferredPhone")) % QLatin1String("  ") %
              s(2, QStringLiteral("OfficeExt"));
      phone2 = QLatin1String("H:") % s(3, QStringLiteral("Home"));
    } else if (is(QLatin1String("Home"))) {
      phone = QLatin1String("H:") % s(1, QStringLiteral("PreferredPhone"));
      phone2 = QLatin1String("O:") % s(4, QStringLiteral("Office")) % QLatin1String("  ") %
               s(2, QStringLiteral("OfficeExt"));
    } else {
      phone = s(1, QStringLiteral("PreferredPhone"));
      phone2 = QLatin1String("H:") % s(3, QStringLiteral("Home"));
    }
    if (TField* f = CachedField(row, (*positions)[6], QStringLiteral("Phone"))) f->setAsString(phone);
    if (TField* f = CachedField(row, (*positions)[7], QStringLiteral("Phone2"))) f->setAsString(phone2);
  });
  // The two calculated fields are declared after the callback is set up. The callback finds them
  // by name through its cached positions when rows are read.
  Query1.AddCalcField(QStringLiteral("Phone"), ftString, 21);
  Query1.AddCalcField(QStringLiteral("Phone2"), ftString, 14);

  // ---- calendar side
  auto* left = new QVBoxLayout;
  Calendar = Named(new QCalendarWidget(this), "Calendar", QStringLiteral("Calendar"));
  Calendar->setFirstDayOfWeek(Qt::Sunday);
  LabelCurrentDate = Named(new QLabel(this), "LabelCurrentDate", QStringLiteral("Current Date"));
  LabelCurrentDate->installEventFilter(this);  // a double-click goes to today
  auto* speed = new QHBoxLayout;
  auto sb = [&](const char* name, const char* hint, const char* text) {
    auto* b = Named(new QToolButton(this), name, QString::fromLatin1(hint));
    b->setText(QString::fromLatin1(text));
    b->setToolTip(QString::fromLatin1(hint));
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    speed->addWidget(b, 1);  // fifths of the panel
    return b;
  };
  SpeedButtonYearPrev = sb("SpeedButtonYearPrev", "Prior Year", "<<");
  SpeedButtonMonthPrev = sb("SpeedButtonMonthPrev", "Prior Month", "<");
  SpeedButton1 = sb("SpeedButton1", "Change To Today's Date", "Today");
  SpeedButtonMonthNext = sb("SpeedButtonMonthNext", "Next Month", ">");
  SpeedButtonYearNext = sb("SpeedButtonYearNext", "Next Year", ">>");
  left->addWidget(LabelCurrentDate);
  left->addWidget(Calendar);
  left->addLayout(speed);
  auto* filters = new QGridLayout;
  auto cb = [&](const char* name, const char* caption, int r, int c) {
    auto* b = Named(new QCheckBox(QString::fromLatin1(caption), this), name);
    // Every filter box starts ticked, and each click reloads the list.
    b->setChecked(true);
    filters->addWidget(b, r, c);
    connect(b, &QCheckBox::clicked, this, [this] { filterChanged(); });
    return b;
  };
  CBCalls = cb("CBCalls", "&Calls", 0, 0);
  CBMeetings = cb("CBMeetings", "&Meetings", 1, 0);
  CBTodos = cb("CBTodos", "To-&Dos", 2, 0);
  CBSupport = cb("CBSupport", "&Support", 3, 0);
  CBLow = cb("CBLow", "&Low", 0, 1);
  CBMedium = cb("CBMedium", "Med&ium", 1, 1);
  CBHigh = cb("CBHigh", "&High", 2, 1);
  CBUrgent = cb("CBUrgent", "&Urgent", 3, 1);
  left->addLayout(filters);
  PanelUserListCombo = Named(new QWidget(this), "PanelUserListCombo", QStringLiteral("Select User"));
  auto* ul = new QHBoxLayout(PanelUserListCombo);
  ul->setContentsMargins(0, 0, 0, 0);
  CBUserList = Named(new QComboBox(PanelUserListCombo), "CBUserList", QStringLiteral("Select User"));
  ul->addWidget(CBUserList);
  // The user choice stays hidden unless someone is logged in, which FormCreate checks.
  PanelUserListCombo->hide();
  left->addWidget(PanelUserListCombo);
  left->addStretch(1);
  // activated fires only on a choice made by the user, so filling the list in FormShow does not
  // trigger a reload.
  connect(CBUserList, qOverload<int>(&QComboBox::activated), this, [this] { filterChanged(); });

  // ---- list side
  ActCalViewGrid = Named(new TDBGrid(this), "ActCalViewGrid", QStringLiteral("Activities"));
  ActCalViewGrid->setReadOnly(true);
  ActCalViewGrid->OnGetCellParams = TDBGrid::ActivityCellParams();
  ActCalViewGrid->OnDblClick = [this] { ActCalViewGridDblClick(); };
  ActCalViewGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto popup = [&](const char* name, const char* caption, std::function<void()> fn) {
    auto* a = new QAction(QString::fromLatin1(caption), ActCalViewGrid);
    a->setObjectName(QLatin1String(name));
    connect(a, &QAction::triggered, this, std::move(fn));
    ActCalViewGrid->addAction(a);
  };
  popup("Call2", "&Dial", [this] { Call2Click(); });
  // "Change &Font": the list's or the calendar's font.
  auto* fontMenu = new QMenu(QStringLiteral("Change &Font"), this);
  fontMenu->setObjectName(QStringLiteral("ChangeFont1"));
  AddFontItem(fontMenu, ActCalViewGrid, QStringLiteral("&Activity List"), QStringLiteral("ActivityList1"));
  AddFontItem(fontMenu, Calendar, QStringLiteral("&Calendar"), QStringLiteral("Calendar1"));
  ActCalViewGrid->addAction(fontMenu->menuAction());
  popup("Refresh1", "&Refresh", [this] { RefreshCalendar(); });
  popup("ChangeRefreshTime1", "Change Refresh Interval", [this] { ChangeRefreshTime1Click(); });

  auto* buttons = new QHBoxLayout;
  auto button = [&](const char* name, const char* caption) {
    auto* b = Named(new QPushButton(QString::fromLatin1(caption), this), name);
    buttons->addWidget(b, 1);  // eighths of the panel
    return b;
  };
  ExplorerButtonNew = button("ExplorerButtonNew", "&New");
  ExplorerButtonEdit = button("ExplorerButtonEdit", "&Edit");
  ExplorerButtonNotes = button("ExplorerButtonNotes", "No&tes");
  ExplorerButtonStatus = button("ExplorerButtonStatus", "&Status");
  ExplorerButtonView = button("ExplorerButtonView", "&View");
  ExplorerButtonSearch = button("ExplorerButtonSearch", "Se&arch");
  ExplorerButtonPrint = button("ExplorerButtonPrint", "&Print");
  CloseBtn = button("CloseBtn", "Cl&ose");

  NewMenu = new QMenu(ExplorerButtonNew);
  const char* types[] = {"&Call", "&Meeting", "&To-Do", "&Support"};
  const char* typeNames[] = {"NewCall1", "NewMeeting1", "NewToDo1", "TechSupport1"};
  for (int i = 0; i < 4; ++i) {
    QAction* a = NewMenu->addAction(QString::fromLatin1(types[i]));
    a->setObjectName(QLatin1String(typeNames[i]));
    connect(a, &QAction::triggered, this, [this, i] { NewButtonMenuClick(i); });
  }
  // The Support entry is kept so that FormCreate can hide it outside maintainer mode.
  TechSupport1 = NewMenu->actions().at(3);
  ExplorerButtonNew->setMenu(NewMenu);
  StatusMenu = new QMenu(ExplorerButtonStatus);
  const char* states[] = {"&Incomplete", "&Completed", "I&gnore", "&Delete"};
  const char* stateNames[] = {"Incomplete1", "Completed1", "Ignore1", "Delete1"};
  for (int i = 0; i < 4; ++i) {
    QAction* a = StatusMenu->addAction(QString::fromLatin1(states[i]));
    a->setObjectName(QLatin1String(stateNames[i]));
    connect(a, &QAction::triggered, this, [this, i] { StatusChangeClick(i); });
  }
  // Move to new day comes after the four status entries. It moves every row the current view
  // selects, not just the current one.
  QAction* move = StatusMenu->addAction(QStringLiteral("&Move to new day"));
  move->setObjectName(QStringLiteral("Movetonewday1"));
  connect(move, &QAction::triggered, this, [this] { Movetonewday1Click(); });
  ExplorerButtonStatus->setMenu(StatusMenu);
  ViewMenu = new QMenu(ExplorerButtonView);
  ViewGroup = new QActionGroup(this);
  const char* views[] = {"&All", "&Day", "&Week", "&Month", "&Year", "&Future", "&Past"};
  const char* viewNames[] = {"ViewAll1", "ViewDay1", "ViewWeek1", "ViewMonth1", "ViewYear1", "ViewFuture1", "ViewPast1"};
  // The item's index is its view mode, so ViewItems[i], ViewMode and CalendarRange all use the
  // same numbers.
  for (int i = 0; i < 7; ++i) {
    QAction* a = ViewMenu->addAction(QString::fromLatin1(views[i]));
    a->setObjectName(QLatin1String(viewNames[i]));
    a->setCheckable(true);
    ViewItems[i] = a;
    ViewGroup->addAction(a);
    connect(a, &QAction::triggered, this, [this, i] { ViewMenuClick(i); });
  }
  ViewMenu->addSeparator();
  IncompleteOnly1 = ViewMenu->addAction(QStringLiteral("&Incomplete Only"));
  IncompleteOnly1->setObjectName(QStringLiteral("IncompleteOnly1"));
  IncompleteOnly1->setCheckable(true);
  // Incomplete Only starts checked, so completed activities are hidden until it is unchecked or
  // restored unchecked.
  IncompleteOnly1->setChecked(true);
  connect(IncompleteOnly1, &QAction::triggered, this, [this] { filterChanged(); });
  QAction* refresh = ViewMenu->addAction(QStringLiteral("&Refresh Display"));
  refresh->setObjectName(QStringLiteral("RefreshDisplay1"));
  connect(refresh, &QAction::triggered, this, [this] { RefreshCalendar(); });
  ExplorerButtonView->setMenu(ViewMenu);

  // The calendar side's width is the user's to change; the list takes the rest.
  auto* split = NamedSplitter(Qt::Horizontal, this, "Splitter1");
  PanelCalendar = new QWidget(split);
  PanelCalendar->setObjectName(QStringLiteral("PanelCalendar"));
  left->setContentsMargins(0, 0, 0, 0);
  PanelCalendar->setLayout(left);
  auto* listSide = new QWidget(split);
  auto* right = new QVBoxLayout(listSide);
  right->setContentsMargins(0, 0, 0, 0);
  right->addWidget(ActCalViewGrid, 1);
  right->addLayout(buttons);
  auto* h = new QHBoxLayout(this);
  h->addWidget(split);
  // Set once: a refresh keeps the order, widths and hidden columns the user gave them.
  ActCalViewGrid->setColumns(WithActivityTexts({{QStringLiteral("TypeStr"), QStringLiteral("Type")},
                                                {QStringLiteral("ADate"), QStringLiteral("Date")},
                                                {QStringLiteral("ATime"), QStringLiteral("Time")},
                                                {QStringLiteral("SearchName"), QStringLiteral("Name")},
                                                {QStringLiteral("Phone"), QStringLiteral("Telephone")},
                                                {QStringLiteral("DurationStr"), QStringLiteral("Duration")},
                                                {QStringLiteral("PriorityStr"), QStringLiteral("Priority")},
                                                {QStringLiteral("LTStr"), QStringLiteral("Lead Time")}}));

  connect(Calendar, &QCalendarWidget::selectionChanged, this, [this] {
    // Any selection change, by the user or through SetCalendarDate, reloads the list and moves to
    // the first row on the new date.
    CurrentDate = Calendar->selectedDate();
    RefreshCalendar();
    LocateCurrentDate();
    ShowCurrentDate();
  });
  // The navigation buttons only select a date, and the calendar's selection handler does the
  // reload. Qt clamps a month step from the 31st to the last day of a shorter month.
  connect(SpeedButtonYearPrev, &QToolButton::clicked, this, [this] { SetCalendarDate(Calendar->selectedDate().addYears(-1)); });
  connect(SpeedButtonYearNext, &QToolButton::clicked, this, [this] { SetCalendarDate(Calendar->selectedDate().addYears(1)); });
  connect(SpeedButtonMonthPrev, &QToolButton::clicked, this, [this] { SetCalendarDate(Calendar->selectedDate().addMonths(-1)); });
  connect(SpeedButtonMonthNext, &QToolButton::clicked, this, [this] { SetCalendarDate(Calendar->selectedDate().addMonths(1)); });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { SetCalendarDate(ActivityNow().date()); });
  connect(ExplorerButtonEdit, &QPushButton::clicked, this, [this] { ExplorerButtonEditClick(); });
  connect(ExplorerButtonNotes, &QPushButton::clicked, this, [this] { ExplorerButtonNotesClick(); });
  connect(ExplorerButtonSearch, &QPushButton::clicked, this, [this] { ExplorerButtonSearchClick(); });
  connect(ExplorerButtonPrint, &QPushButton::clicked, this, [this] { ExplorerButtonPrintClick(); });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { Close(); });
  DSactivity.OnDataChange = [this](TField* f) {
    // Only row changes, signalled by a null field, update Edit and Notes. Field edits leave them
    // alone.
    if (f) return;
    const bool rows = Query1.Active() && !Query1.IsEmpty();
    ExplorerButtonEdit->setEnabled(rows);
    ExplorerButtonNotes->setEnabled(rows);
  };
  resize(900, 560);
}

TfmCalendar::~TfmCalendar() {
  if (fmCalendar == this) fmCalendar = nullptr;
}

TTimerEvent* TfmCalendar::refreshTimer() const {
  // The refresh timer belongs to the main window's timer list. The result is nullptr when the main
  // window, the list or the named timer is missing, and every caller checks for that.
  return fmMain && fmMain->RxTimerList1 ? fmMain->RxTimerList1->Find(QStringLiteral("ActCalendarRefreshTimer")) : nullptr;
}

void TfmCalendar::FormCreate() {
  CurrentDate = ActivityNow().date();
  ViewMode = 1;
  try {
    // A failed open is reported and the form still opens. positionOnUniqueId opens the table again
    // when a command needs it.
    DBactivity.Open();
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
  const QString login = LoggedInUser();
  // With a logged-in user the user choice is shown and the caption names the login. Filter also
  // applies the user only in that case.
  if (!login.isEmpty()) {
    PanelUserListCombo->show();
    SetCaption(Caption() + QStringLiteral(" - (") + login + QLatin1Char(')'));
  }
  const bool maintainer = MaintainerMode();
  TechSupport1->setVisible(maintainer);
  CBSupport->setVisible(maintainer);
  storage_ = new TFormStorage(this, QStringLiteral("ContactManagerWindow"));
  // The view range (the checked View item), shown from FormShow.
  storage_->Keep(
      TKept::Choice, QStringLiteral("CurrentRangeIndex"), ViewGroup,
      [this](TFormStorage& s) { s.WriteInteger(QStringLiteral("CurrentRangeIndex"), ViewMode); },
      // A user without a stored range starts with all activities.
      [this](TFormStorage& s) { ViewMode = qBound(0, s.ReadInteger(QStringLiteral("CurrentRangeIndex"), 0), 6); });
  for (QCheckBox* b : {CBCalls, CBMeetings, CBTodos, CBSupport, CBLow, CBMedium, CBHigh, CBUrgent}) storage_->KeepCheck(b);
  storage_->KeepCheck(IncompleteOnly1);
  storage_->KeepSize(PanelCalendar, Qt::Horizontal);
  storage_->KeepLook(Calendar, QStringLiteral("Calendar_"));
  storage_->KeepLook(ActCalViewGrid, QStringLiteral("ActCalViewGrid_"));
  storage_->KeepColumns(ActCalViewGrid);
  storage_->SetActive(true);
  // The interval comes from the user's settings when there are any, and from the five-minute
  // default otherwise.
  if (TTimerEvent* t = refreshTimer()) {
    int interval = kDefaultRefreshInterval;
    if (fmMain->UserIni())
      interval = fmMain->UserIni()->ReadInteger(QStringLiteral("Defaults"), QStringLiteral("ActivityCalendarRefreshInterval"),
                                                kDefaultRefreshInterval);
    // One that never fires (left by an older version's overflow) would
    // keep the calendar from refreshing for good.
    if (interval <= 0) interval = kDefaultRefreshInterval;
    t->SetInterval(interval);
    // Passing this as the context lets the timer callback be tied to the window's lifetime.
    t->SetOnTimer([this] { TimerCalendarRefreshTimer(); }, this);
  }
}

void TfmCalendar::FormShow() {
  FillUserChoice(CBUserList, false);
  // The View marks are set from ViewMode, which may have been restored from storage in the
  // meantime.
  for (int i = 0; i < 7; ++i) ViewItems[i]->setChecked(i == ViewMode);
  {
    // Signals are blocked so that setting the date does not run the selection handler. The single
    // refresh below follows instead.
    QSignalBlocker block(Calendar);
    Calendar->setSelectedDate(CurrentDate);
  }
  RefreshCalendar();
  LocateCurrentDate();
  ShowCurrentDate();
  // The timer runs only while the window is shown. FormClose stops it before the tables close.
  if (TTimerEvent* t = refreshTimer()) t->SetEnabled(true);
}

void TfmCalendar::FormActivate() {
  // Activation before the first show (query not yet open) and activation during a refresh are
  // ignored.
  if (!Query1.Active() || refreshing_) return;
  TBusyCursor busy;
  RefreshCalendar();
}

void TfmCalendar::FormClose(TCloseAction& action) {
  // The timer stops first so that no tick runs RefreshCalendar on the tables being closed.
  if (TTimerEvent* t = refreshTimer()) t->SetEnabled(false);
  DBactivity.Close();
  Query1.Close();
  action = caFree;
}

TCalendarFilter TfmCalendar::Filter() const {
  TCalendarFilter f;
  f.viewMode = ViewMode;
  f.day = CurrentDate;
  // The user filter applies only with a logged-in user. Otherwise every user's rows show.
  if (!LoggedInUser().isEmpty()) f.user = CBUserList->currentText().trimmed();
  f.incompleteOnly = IncompleteOnly1->isChecked();
  const QCheckBox* types[] = {CBCalls, CBMeetings, CBTodos, CBSupport};
  const QCheckBox* prios[] = {CBLow, CBMedium, CBHigh, CBUrgent};
  for (int i = 0; i < 4; ++i) {
    f.types[i] = types[i]->isChecked();
    f.priorities[i] = prios[i]->isChecked();
  }
  return f;
}

void TfmCalendar::RefreshCalendar() {
  // refreshing_ blocks re-entry, such as a timer tick or an activation arriving while a refresh is
  // still running.
  if (refreshing_) return;
  // Whatever happens inside, the list is usable and refreshable afterwards.
  struct Guard {
    TfmCalendar& w;
    bool disabled = false;
    ~Guard() {
      w.refreshing_ = false;
      if (disabled) w.Query1.EnableControls();
    }
  } guard{*this};
  refreshing_ = true;
  TBusyCursor busy;
  Query1.DisableControls();
  // disabled is set only after DisableControls has run, so the guard never enables controls it did
  // not disable.
  guard.disabled = true;
  // The current UniqueID is taken before the query closes so that the same activity stays current
  // after the reload.
  const int uid = Query1.Active() && !Query1.IsEmpty() ? Query1.FieldByName(QStringLiteral("UniqueID"))->AsInteger() : -1;
  const TCalendarFilter f = Filter();
  const TCalendarRange r = CalendarRange(f.viewMode, f.day);
  // The range is kept in RangeFrom and RangeTo for the printed report header.
  RangeFrom = r.from;
  RangeTo = r.to;
  Query1.Close();
  Query1.SQL().clear();
  // The fields the list shows, colours and prints, and those its commands
  // read (UniqueID, the contact key); the rest of both tables' sixty-odd
  // columns would be copied with every row for nothing.
  Query1.SQL() << QStringLiteral("SELECT A.UniqueID,A.ClientID,A.DependentID,A.ADate,A.ATime,A.AType,A.Duration,"
                                 "A.LeadTime,A.Priority,A.Status,A.Description,A.Notes,A.NotUsed1,")
               << QStringLiteral("B.SearchName,B.PreferredPhoneName,B.PreferredPhone,B.OfficeExt,B.Home,B.Office,"
                                 "B.Address1,B.Address2")
               << QStringLiteral("FROM \":dbCONTACT:ACTIVITY\" AS A JOIN \":dbKLDS:LCLIENT\" AS B")
               << QStringLiteral("ON A.CLIENTID = B.CLIENTID and A.DEPENDENTID = B.DependentID") << QStringLiteral("WHERE ");
  // The conditions follow the WHERE word already in the SQL. Their parameters are bound inside
  // CalendarConditions.
  CalendarConditions(f, QStringLiteral("A."), Query1);
  // With a user set, the order starts with UserName. Otherwise it is by date, time, status, type
  // and priority.
  Query1.SQL() << (f.user.isEmpty() ? QStringLiteral("ORDER BY A.ADate,A.ATime,A.Status,A.AType,A.Priority")
                                    : QStringLiteral("ORDER BY A.UserName,A.ADate,A.ATime,A.Status,A.AType,A.Priority"));
  try {
    Query1.Open();
    // Locate is inside the try, so a failed reposition is reported like a failed open.
    if (uid >= 0) Query1.Locate(QStringLiteral("UniqueID"), {uid});
  } catch (const EDatabaseError& e) {
    busy.Restore();
    MessageDlg(e.Message(), mtError, mbOK);
  }
  // The first refresh attaches the grid and sets the date and time display formats, once the
  // fields exist.
  if (!ActCalViewGrid->DataSource()) {
    ActCalViewGrid->setDataSource(&DSactivity);
    if (TField* d = Query1.FindField(QStringLiteral("ADate"))) d->setDisplayFormat(QStringLiteral("m/dd/yyyy"));
    if (TField* t = Query1.FindField(QStringLiteral("ATime"))) t->setDisplayFormat(QStringLiteral("hh:nnam/pm"));
  }
  // Controls are enabled on the normal path, and the guard is told not to enable them a second
  // time.
  Query1.EnableControls();
  guard.disabled = false;
  const bool rows = Query1.Active() && !Query1.IsEmpty();
  ExplorerButtonEdit->setEnabled(rows);
  ExplorerButtonNotes->setEnabled(rows);
}

void TfmCalendar::LocateCurrentDate() {
  // The cursor moves to the first row on the current date if one is listed. Otherwise it stays
  // where it was.
  if (Query1.Active() && !Query1.IsEmpty()) Query1.Locate(QStringLiteral("ADate"), {CurrentDate});
}

void TfmCalendar::ShowCurrentDate() { LabelCurrentDate->setText(FormatDateTime(QStringLiteral("mmmm d,yyyy"), CurrentDate)); }

void TfmCalendar::SetCalendarDate(const QDate& d) {
  // The calendar's selection handler does all reloading, so selecting the date already shown
  // changes nothing.
  if (Calendar->selectedDate() == d) return;
  Calendar->setSelectedDate(d);  // runs the calendar's change
}

bool TfmCalendar::eventFilter(QObject* watched, QEvent* e) {
  if (watched == LabelCurrentDate && e->type() == QEvent::MouseButtonDblClick) SetCalendarDate(ActivityNow().date());
  return TForm::eventFilter(watched, e);
}

void TfmCalendar::filterChanged() {
  RefreshCalendar();
  LocateCurrentDate();
}

void TfmCalendar::ViewMenuClick(int tag) {
  // The marks are set by hand as well as by the group, so ViewItems agree with ViewMode before the
  // refresh reads it.
  for (int i = 0; i < 7; ++i) ViewItems[i]->setChecked(i == tag);
  ViewMode = tag;
  RefreshCalendar();
  LocateCurrentDate();
}

bool TfmCalendar::positionOnUniqueId(int uid) {
  // The table is opened on demand because FormCreate's open may have failed. The empty index name
  // makes FindKey search UniqueID on the primary index.
  if (!DBactivity.Active()) DBactivity.Open();
  DBactivity.setIndexName(QString());
  if (DBactivity.FindKey({uid})) return true;
  MessageDlg(QString::fromLatin1(kInvalidUniqueID), mtError, mbOK);
  return false;
}

void TfmCalendar::NewButtonMenuClick(int type) {
  auto* lookup = CreateForm<TfmClientLookup>(this);
  // The chosen IDs are read before the lookup form is freed. Cancelling the lookup ends the
  // command.
  const bool picked = lookup->ShowModal() == mrOk;
  const int32_t cid = lookup->ClientID;
  const int16_t dep = lookup->DependentID;
  lookup->Free();
  if (!picked) return;
  auto* e = CreateForm<TfmActivityEdit>(this);
  e->SetCaption(QStringLiteral("New Activity"));
  // Support is offered when the Support filter box is visible, which FormCreate ties to maintainer
  // mode.
  if (CBSupport->isVisible()) e->AddSupportType();
  e->TypeListTag = type;
  e->Tag = 0;
  e->ClientID = cid;
  e->DependentID = dep;
  e->GroupID = 0;
  // A new activity is dated on the calendar's current date, not on today.
  e->DateEdit->SetDate(CurrentDate);
  e->DSactivitye.setDataSet(&DBactivity);
  if (e->ShowModal() == mrOk) RefreshCalendar();
  e->Free();
}

void TfmCalendar::ExplorerButtonEditClick() {
  if (!Query1.Active() || Query1.IsEmpty()) return;
  try {
    if (!positionOnUniqueId(Query1.FieldByName(QStringLiteral("UniqueID"))->AsInteger())) return;
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    return;
  }
  auto* e = CreateForm<TfmActivityEdit>(this);
  e->SetCaption(QStringLiteral("Edit Activity"));
  if (CBSupport->isVisible()) e->AddSupportType();
  e->Tag = 1;
  // The client, dependent and group come from the DBactivity row found by UniqueID, not from the
  // list's row.
  e->ClientID = DBactivity.FieldByName(QStringLiteral("ClientID"))->AsInteger();
  e->DependentID = qint16(DBactivity.FieldByName(QStringLiteral("DependentID"))->AsInteger());
  e->GroupID = qint16(DBactivity.FieldByName(QStringLiteral("GroupID"))->AsInteger());
  e->DSactivitye.setDataSet(&DBactivity);
  if (e->ShowModal() == mrOk) RefreshCalendar();
  e->Free();
}

void TfmCalendar::ExplorerButtonNotesClick() {
  if (!Query1.Active() || Query1.IsEmpty()) return;
  // The timer is stopped while the notes are open, so no refresh runs under the editor. Every path
  // after this point, including errors and a missing row, restarts it.
  TTimerEvent* t = refreshTimer();
  if (t) t->SetEnabled(false);
  try {
    if (positionOnUniqueId(Query1.FieldByName(QStringLiteral("UniqueID"))->AsInteger())) {
      auto* n = CreateForm<TfmActivityNotes>(this);
      n->DSactivitynotes.setDataSet(&DBactivity);
      const QTime at = Query1.FieldByName(QStringLiteral("ATime"))->AsDateTime().time();
      // The caption adds the contact, the date, the time and the description, each after " - ", so
      // the note can be told apart from others.
      n->SetCaption(n->Caption() + QStringLiteral(" - ") + Query1.FieldByName(QStringLiteral("SearchName"))->AsString() +
                    QStringLiteral(" - ") + DateToStr(Query1.FieldByName(QStringLiteral("ADate"))->AsDate()) + QLatin1Char(' ') +
                    ActivityTimeText(at, QStringLiteral("h:mma/p")) + QStringLiteral(" - ") +
                    Query1.FieldByName(QStringLiteral("Description"))->AsString());
      const int r = n->ShowModal();
      n->Free();
      // An edit the notes form left open is cancelled, which discards it.
      if (DBactivity.State() == dsEdit) DBactivity.Cancel();
      // OK, or Yes through the close prompt, means the note was saved or cleared, so the list
      // reloads.
      if (r == mrOk || r == mrYes) RefreshCalendar();
    }
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
  if (t) t->SetEnabled(true);
}

void TfmCalendar::StatusChangeClick(int tag) {
  if (!Query1.Active() || Query1.IsEmpty()) return;
  // Rows whose ClientID is not positive are left unchanged.
  if (Query1.FieldByName(QStringLiteral("ClientID"))->AsInteger() <= 0) return;
  const int uid = Query1.FieldByName(QStringLiteral("UniqueID"))->AsInteger();
  if (tag == 3) {
    if (MessageDlg(QString::fromLatin1(kDeleteSelectedSure), mtConfirmation, mbYesNo) != mrYes) return;
    DeleteActivityRow(uid);
  } else {
    SetActivityStatus(uid, tag);
  }
  RefreshCalendar();
}

void TfmCalendar::Movetonewday1Click() {
  auto* dlg = CreateForm<TfmDateGet>(this);
  // The dialog proposes tomorrow as the new date.
  dlg->DateEdit->SetDate(ActivityNow().date().addDays(1));
  QDate day;
  const bool ok = dlg->ShowModal() == mrOk;
  if (ok) {
    try {
      // A date the dialog cannot read leaves day invalid, and then nothing moves.
      day = dlg->DateEdit->Date();
    } catch (const std::exception&) {
    }
  }
  dlg->Free();
  if (!ok || !day.isValid()) return;
  Query1.DisableControls();
  try {
    // One statement: every row of the view moves, or none does.
    TQuery qByDay;
    qByDay.setDatabaseName(QStringLiteral("dbCONTACT"));
    // Each moved row gets the new date and the change time, and NotUsed1 is set to "True". The
    // printout leaves the time blank for rows marked this way.
    qByDay.SQL() << QStringLiteral("UPDATE activity Set ") << QStringLiteral("ADate = :NewDay")
                 << QStringLiteral(",LastChanged = :Changed") << QStringLiteral(",NotUsed1 = \"True\"") << QStringLiteral("WHERE ");
    // The WHERE clause is the list's current filter without prefixes, so the move follows the same
    // range, user, status, type and priority conditions.
    CalendarConditions(Filter(), QString(), qByDay);
    qByDay.ParamByName(QStringLiteral("NewDay"))->setAsDate(day);
    qByDay.ParamByName(QStringLiteral("Changed"))->setAsDateTime(ActivityNow());
    // The question comes after the statement is built. Answering No leaves the table untouched and
    // the list as it was.
    if (MessageDlg(QString::fromLatin1(kMoveToNewDayQuestion), mtConfirmation, mbYesNo) == mrYes) {
      qByDay.ExecSQL();
      // Controls are enabled before RefreshCalendar, which disables and enables them again itself.
      Query1.EnableControls();
      RefreshCalendar();
      return;
    }
  } catch (const EDatabaseError&) {
    // A failed move leaves the rows as they were; the list stays.
  }
  Query1.EnableControls();
}

void TfmCalendar::ExplorerButtonSearchClick() {
  QString text;
  if (!InputQuery(QStringLiteral("Description Search"), QStringLiteral("Search Value"), text)) return;
  auto* s = CreateForm<TfmActivitySearch>(this);
  // The text is wrapped in % so it matches anywhere in a description. For example, "lunch" becomes
  // "%lunch%".
  s->SearchPattern = QLatin1Char('%') + text + QLatin1Char('%');
  if (!LoggedInUser().isEmpty()) s->UserName = CBUserList->currentText().trimmed();
  // The search goes on only for OK with a positive ID, so an empty result or Cancel ends the
  // command.
  const bool go = s->ShowModal() == mrOk && s->FoundUniqueID > 0;
  const int uid = s->FoundUniqueID;
  s->Free();
  if (!go) return;
  TQuery q;
  q.setDatabaseName(QStringLiteral("dbCONTACT"));
  q.SQL() << QStringLiteral("select ADate,Status from activity where UniqueID = :puid");
  q.ParamByName(QStringLiteral("puid"))->setAsInteger(uid);
  q.Open();
  if (q.IsEmpty()) return;
  // A completed activity (status 1) would be hidden by Incomplete Only, so that filter is
  // unchecked first. setChecked does not fire triggered, so the single refresh below still does
  // the reload.
  if (q.FieldByName(QStringLiteral("Status"))->AsInteger() == 1 && IncompleteOnly1->isChecked()) IncompleteOnly1->setChecked(false);
  const QDate d = q.FieldByName(QStringLiteral("ADate"))->AsDate();
  // The calendar jumps to the found row's date with its signals blocked, and the one refresh below
  // follows.
  CurrentDate = d;
  {
    QSignalBlocker block(Calendar);
    Calendar->setSelectedDate(d);
  }
  ShowCurrentDate();
  RefreshCalendar();
  // Locate finds the row unless another filter, such as type, priority, user or the view range,
  // still hides it.
  Query1.Locate(QStringLiteral("UniqueID"), {uid});
}

void TfmCalendar::ActCalViewGridDblClick() {
  if (!Query1.Active() || Query1.IsEmpty()) return;
  // A double click opens the row's contact by its client and dependent IDs.
  GotoContact(Query1.FieldByName(QStringLiteral("ClientID"))->AsInteger(),
              qint16(Query1.FieldByName(QStringLiteral("DependentID"))->AsInteger()));
}

void TfmCalendar::Call2Click() {
  if (!Query1.Active() || Query1.IsEmpty() || !dialer()) return;
  QString phone = Query1.FieldByName(QStringLiteral("Phone"))->AsString();
  // The O: or H: label that the calculated Phone carries is removed. "O:555-0100  12" dials
  // "555-0100  12", extension included.
  if (phone.startsWith(QStringLiteral("O:")) || phone.startsWith(QStringLiteral("H:"))) phone = phone.mid(2);
  dialer()(this, phone.trimmed());
}

void TfmCalendar::ChangeRefreshTime1Click() {
  TTimerEvent* t = refreshTimer();
  // At least a second and no more than the timer's milliseconds hold.
  const TIntegerInput in = InputInteger(QStringLiteral("Set Calendar Refresh Interval"), QStringLiteral("Delay in seconds:"),
                                        (t ? t->Interval() : kDefaultRefreshInterval) / 1000,
                                        kDefaultRefreshInterval / 1000, 1, kMaxTimerSeconds);
  if (in.cancelled()) return;
  // The interval is saved to the user's settings only when a value was entered. The timer takes
  // the dialog's value whenever the dialog was not cancelled.
  if (in.entered() && fmMain && fmMain->UserIni())
    fmMain->UserIni()->WriteInteger(QStringLiteral("Defaults"), QStringLiteral("ActivityCalendarRefreshInterval"),
                                    in.value * 1000);
  if (t) t->SetInterval(in.value * 1000);
}

void TfmCalendar::TimerCalendarRefreshTimer() {
  // Ticks are skipped while DBactivity is being edited or inserted, so a reload does not disturb
  // an open edit.
  if (DBactivity.State() == dsEdit || DBactivity.State() == dsInsert) return;
  RefreshCalendar();
}

void PrintCalendarActivities(TReportWriter& w, TDataSet& rows) {
  w.SetFont(QStringLiteral("Arial"), 9);
  // The first line's widths add up to 9.7. The second line's 5.4 equals the first five columns, so
  // the description spans Type through Contact Name, and Phone2 and Address2 sit under Telephone
  // and Address.
  const double first[] = {0.7, 1.0, 0.9, 0.8, 2.0, 1.6, 2.7};
  const double second[] = {5.4, 1.6, 2.7};
  // Each cell gets a 0.05 margin inside its borders.
  const double m = 5 / 100.0;
  // The tabs are laid side by side from the left margin. Shade 25 is used for the headings and 0
  // for activity rows.
  auto tabs = [&](const double* widths, int n, int shade) {
    w.ClearTabs();
    double x = w.MarginLeft();
    for (int i = 0; i < n; ++i) {
      w.SetTab(x, pjLeft, widths[i], m, blAll, shade);
      x += widths[i];
    }
  };
  auto headings = [&] {
    tabs(first, 7, 25);
    w.SetBold(true);
    for (const char* h : {"Type", "Date", "Time", "Duration", "Contact Name", "Telephone", "Address"}) w.PrintTab(QString::fromLatin1(h));
    w.SetBold(false);
    w.NewLine();
  };
  headings();
  for (rows.First(); !rows.Eof(); rows.Next()) {
    // Each activity takes three lines: two of text and a blank one. When EnsureLines returns true,
    // the headings are printed again.
    if (w.EnsureLines(3)) headings();
    auto s = [&rows](const char* n) {
      TField* f = rows.FindField(QLatin1String(n));
      return f ? f->AsString() : QString();
    };
    const QDate d = rows.FieldByName(QStringLiteral("ADate"))->AsDate();
    const QTime t = rows.FieldByName(QStringLiteral("ATime"))->AsDateTime().time();
    tabs(first, 7, 0);
    w.PrintTab(ActivityTypeText(rows.FieldByName(QStringLiteral("AType"))->AsInteger()));
    w.PrintTab(d.isValid() ? FormatDateTime(QStringLiteral("mmm d, yyyy"), d) : QString());
    // Rows that Move to new day marked (NotUsed1 true) print no time.
    w.PrintTab(rows.FieldByName(QStringLiteral("NotUsed1"))->AsBoolean() ? QString() : ActivityTimeText(t));
    w.PrintTab(s("Duration"));
    w.PrintTab(s("SearchName"));
    w.PrintTab(s("Phone"));
    w.PrintTab(s("Address1"));
    w.NewLine();
    tabs(second, 3, 0);
    w.SetItalic(true);
    w.PrintTab(s("Description"));
    w.SetItalic(false);
    const QString phone2 = s("Phone2");
    // Phone2 prints only when it has more than five characters after trimming, so a bare "H:" with
    // no number is skipped.
    w.PrintTab(phone2.trimmed().length() > 5 ? phone2 : QString());
    w.PrintTab(s("Address2"));
    w.NewLine();
    w.NewLine();
  }
}

void TfmCalendar::ExplorerButtonPrintClick() {
  TReportSystem rs;
  rs.Title = QStringLiteral("Activity Report");
  rs.Orientation = poLandscape;  // the seven columns take 9.7 inches
  const auto longDate = [](const QDate& d) { return FormatDateTime(QStringLiteral("mmmm, d yyyy"), d); };
  QString range;
  // The range line follows the view. Day shows one date, week to year show from and to, and all
  // shows "All".
  switch (ViewMode) {
    case 1: range = longDate(RangeFrom); break;
    case 2:
    case 3:
    case 4: range = longDate(RangeFrom) + QStringLiteral(" - ") + longDate(RangeTo); break;
    case 5: range = QStringLiteral("Future - From ") + longDate(RangeFrom); break;
    // The past view shows CurrentDate, which is the first day it leaves out.
    case 6: range = QStringLiteral("Past - Prior to ") + longDate(CurrentDate); break;
    default: range = QStringLiteral("All"); break;
  }
  rs.OnPrintHeader = [range](TReportWriter& w) {
    w.SetFont(QStringLiteral("Arial"), 12);
    w.SetBold(true);
    w.Home();
    w.PrintLeft(FormatDateTime(QStringLiteral("mmmm d, yyyy"), ActivityNow().date()), w.MarginLeft());
    w.PrintCenter(QStringLiteral("Activity Report"), w.PageWidth() / 2);
    w.PrintRight(QStringLiteral("Page ") + QString::number(w.CurrentPage()), w.PageWidth() - w.MarginRight());
    w.NewLine();
    w.PrintCenter(range, w.PageWidth() / 2);
    w.NewLines(2);
    w.SetBold(false);
  };
  // The grid is disabled and its controls detached while the report walks Query1. Afterwards the
  // cursor goes back to the first row.
  Query1.DisableControls();
  ActCalViewGrid->setEnabled(false);
  rs.OnPrint = [this](TReportWriter& w) { PrintCalendarActivities(w, Query1); };
  RunActivityReport(rs);
  Query1.First();
  ActCalViewGrid->setEnabled(true);
  Query1.EnableControls();
}

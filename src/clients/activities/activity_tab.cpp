/*
 * Builds the client window's activity page. A grid lists the current client's own activities
 * (dependent 0), and a read-only view below it shows the selected row's notes. Buttons add, edit,
 * annotate, change status, print and open help, and the file also holds the window-level schedule
 * and history commands. RefreshHistory rebuilds the read-only QueryActivity in several cases: when
 * the page is entered, when the client changes or the window is activated while the page shows,
 * and after every change made from the page. Edits and notes never go through that query. They use
 * a short-lived ACTIVITY table found by the row's UniqueID.
 */
#include "clients/activities/activity_tab.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "clients/activities/activity_common.h"
#include "clients/activities/activity_edit.h"
#include "clients/activities/activity_notes.h"
#include "clients/activities/client_activity.h"
#include "clients/client_window.h"
#include "platform/db/db_error.h"
#include "platform/format/format.h"
#include "platform/report/report_system.h"
#include "platform/report/table_printer.h"
#include "platform/richtext/rich_document.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/form_storage.h"
#include "platform/win/help.h"
#include "platform/ui/split_panes.h"

TActivityTab::TActivityTab(TfmClient& window, QWidget* parent) : QWidget(parent), window_(window) {
  setObjectName(QStringLiteral("ActivityTab"));
  QueryActivity.Name = QStringLiteral("QueryActivity");
  QueryActivity.setDatabaseName(QStringLiteral("dbCONTACT"));
  DSactivity.setDataSet(&QueryActivity);
  // The calculated text columns are added to the query before the grid's column list below names
  // them.
  AddActivityTexts(QueryActivity, {"TypeStr", "PriorityStr", "DurationStr", "StatusStr"});

  ActivityGrid = Named(new TDBGrid(this), "ActivityGrid", QStringLiteral("Activity History"));
  ActivityGrid->setReadOnly(true);
  ActivityGrid->OnGetCellParams = TDBGrid::ActivityCellParams();
  ActivityGrid->OnDblClick = [this] { EditActivity(); };
  ActivityGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
  SortAscending = new QAction(QStringLiteral("Sort Order Ascending"), ActivityGrid);
  SortAscending->setObjectName(QStringLiteral("SortOrderAscending1"));
  SortDescending = new QAction(QStringLiteral("Sort Order Descending"), ActivityGrid);
  SortDescending->setObjectName(QStringLiteral("SortOrderDescending1"));
  for (QAction* a : {SortAscending, SortDescending}) {
    a->setCheckable(true);
    ActivityGrid->addAction(a);
  }
  // Descending starts checked. This matches RefreshHistory, which sorts newest first unless
  // Ascending alone is checked.
  SortDescending->setChecked(true);
  // The group makes the two marks exclusive. The handlers below still set both marks themselves
  // before refreshing.
  auto* order = new QActionGroup(this);
  order->addAction(SortAscending);
  order->addAction(SortDescending);
  AddGridLookItems(ActivityGrid);
  // Set once: a refresh keeps the order, widths and hidden columns the user gave them.
  ActivityGrid->setColumns(WithActivityTexts({{QStringLiteral("TypeStr"), QStringLiteral("Type")},
                                              {QStringLiteral("ADate"), QStringLiteral("Date")},
                                              {QStringLiteral("ATime"), QStringLiteral("Time")},
                                              {QStringLiteral("Description"), QStringLiteral("Description")},
                                              {QStringLiteral("PriorityStr"), QStringLiteral("Priority")},
                                              {QStringLiteral("DurationStr"), QStringLiteral("Duration")},
                                              {QStringLiteral("StatusStr"), QStringLiteral("Status")}}));
  // Each handler sets both marks before RefreshHistory reads them, so the new query always uses
  // the order just chosen.
  connect(SortAscending, &QAction::triggered, this, [this] {
    SortDescending->setChecked(false);
    SortAscending->setChecked(true);
    RefreshHistory();
  });
  connect(SortDescending, &QAction::triggered, this, [this] {
    SortAscending->setChecked(false);
    SortDescending->setChecked(true);
    RefreshHistory();
  });

  DBWPRichText1 = Named(new QTextEdit(this), "DBWPRichText1", QStringLiteral("Activity Notes"));
  DBWPRichText1->setReadOnly(true);
  // A double click in the notes opens them for editing, as Notes does.
  DBWPRichText1->viewport()->installEventFilter(this);

  auto* buttons = new QHBoxLayout;
  auto button = [&](const char* name, const char* caption) {
    auto* b = Named(new QPushButton(QString::fromLatin1(caption), this), name);
    buttons->addWidget(b, 1);  // six equal widths
    return b;
  };
  NewBtn = button("ActNewBtn", "New");
  EditBtn = button("ActEditBtn", "Edit");
  NotesBtn = button("ActNotesBtn", "Notes");
  StatusBtn = button("ActStatusBtn", "Status");
  PrintBtn = button("ActPrintBtn", "Print");
  HelpBtn = button("ActHelpBtn", "Help");
  NewMenu = new QMenu(NewBtn);
  // The position of each entry is the type code passed on: 0 call, 1 meeting, 2 to-do, 3 support.
  const char* types[] = {"&Call", "&Meeting", "&To-Do", "&Support"};
  for (int i = 0; i < 4; ++i) {
    QAction* a = NewMenu->addAction(QString::fromLatin1(types[i]));
    a->setObjectName(QStringLiteral("ActNew%1").arg(i));
    connect(a, &QAction::triggered, this, [this, i] { ScheduleClientActivity(window_, i); });
  }
  // The Support entry always exists so that the indices stay equal to the type codes. It is only
  // shown in maintainer mode.
  NewMenu->actions().at(3)->setVisible(MaintainerMode());
  NewBtn->setMenu(NewMenu);
  StatusMenu = new QMenu(StatusBtn);
  // Positions 0 to 2 are status codes for SetActivityStatus. Position 3 is Delete, which
  // StatusClick handles apart from the others.
  const char* states[] = {"&Incomplete", "&Completed", "I&gnore", "&Delete"};
  for (int i = 0; i < 4; ++i) {
    QAction* a = StatusMenu->addAction(QString::fromLatin1(states[i]));
    a->setObjectName(QStringLiteral("ActStatus%1").arg(i));
    connect(a, &QAction::triggered, this, [this, i] { StatusClick(i); });
  }
  StatusBtn->setMenu(StatusMenu);

  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  // The list's height is the user's to change, the notes take the rest.
  auto* split = NamedSplitter(Qt::Vertical, this, "ActivitySplitter");
  split->addWidget(ActivityGrid);
  split->addWidget(DBWPRichText1);
  // These start sizes give the list about three quarters of the height until a stored size
  // replaces them.
  split->setSizes({300, 100});
  v->addWidget(split, 1);
  v->addLayout(buttons);

  // Kept with the client window's state: the list's columns, look, height
  // and sort order.
  if (TFormStorage* storage = window_.Storage()) {
    storage->KeepColumns(ActivityGrid);
    storage->KeepLook(ActivityGrid, QStringLiteral("ActivityGrid_"));
    storage->KeepSize(ActivityGrid, Qt::Vertical);
    // Restored as the marks only: the page reads the history when it is shown.
    storage->Keep(
        TKept::Choice, QStringLiteral("ActivitySortOrder"), order,
        [this](TFormStorage& st) { st.WriteInteger(QStringLiteral("ActivitySortOrder"), SortAscending->isChecked() ? 0 : 1); },
        [this](TFormStorage& st) {
          // A missing key reads as 1, so descending is the default. Only a stored 0 restores
          // ascending.
          const bool ascending = st.ReadInteger(QStringLiteral("ActivitySortOrder"), 1) == 0;
          (ascending ? SortAscending : SortDescending)->setChecked(true);
        });
  }
  connect(EditBtn, &QPushButton::clicked, this, [this] { EditActivity(); });
  connect(NotesBtn, &QPushButton::clicked, this, [this] { NotesClick(); });
  connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintClick(); });
  connect(HelpBtn, &QPushButton::clicked, this, [] { ShowHelpContext(kActivityHelpContext); });
  // A null field means the current row changed (a scroll or a reopen) rather than a field value,
  // and only then are the notes redrawn.
  DSactivity.OnDataChange = [this](TField* f) {
    if (!f) showNotes();
  };
  connect(&window_, &TfmClient::pageEntered, this, [this](int p) {
    // The page is reloaded each time it is entered, so it always shows the client the window is
    // on.
    if (p == cpActivity) RefreshHistory();
  });
  connect(&window_, &TfmClient::currentClientChanged, this, [this] {
    // While another page shows, a client change or window activation does nothing here. The reload
    // waits until the page is entered.
    if (window_.TNclient && window_.TNclient->currentIndex() == cpActivity) RefreshHistory();
  });
  connect(&window_, &TForm::activated, this, [this] {
    if (window_.TNclient && window_.TNclient->currentIndex() == cpActivity) RefreshHistory();
  });
  // The query is not open yet, so Edit and Notes start disabled.
  updateButtons();
}

TActivityTab::~TActivityTab() = default;

bool TActivityTab::eventFilter(QObject* watched, QEvent* e) {
  // A double click lands on the viewport, not on the QTextEdit, which is why the filter watches
  // the viewport. When Notes is disabled (no rows), the click is passed on unchanged.
  if (watched == DBWPRichText1->viewport() && e->type() == QEvent::MouseButtonDblClick && NotesBtn->isEnabled()) {
    NotesClick();
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

// The tab is found by its object name among the window's descendants. The result is nullptr when
// the window has none.
TActivityTab* ActivityTabOf(TfmClient& window) { return window.findChild<TActivityTab*>(QStringLiteral("ActivityTab")); }

int32_t TActivityTab::clientId() const {
  // The ID is 0 when the client table is closed or empty, and the history query then looks for
  // client 0.
  return window_.DBclient.Active() && !window_.DBclient.IsEmpty()
             ? window_.DBclient.FieldByName(QStringLiteral("ClientID"))->AsInteger()
             : 0;
}

void TActivityTab::RefreshHistory() {
  TBusyCursor busy;
  // The current UniqueID is read before the query closes so that the cursor can return to the same
  // activity afterwards. -1 means there was none.
  const int uid = QueryActivity.Active() && !QueryActivity.IsEmpty()
                      ? QueryActivity.FieldByName(QStringLiteral("UniqueID"))->AsInteger()
                      : -1;
  QueryActivity.Close();
  QStringList& sql = QueryActivity.SQL();
  sql.clear();
  sql << QStringLiteral("select ClientID,DependentID,ADate,ATime,AType,")
      << QStringLiteral("Description,Priority,Duration,Status,UniqueID,UserName,")
      << QStringLiteral("Notes from activity ") << QStringLiteral("where clientid = :cid and dependentid = 0");
  // Only ADate is reversed for newest first. Within one day the times stay ascending, so
  // activities at 9:00 and 14:00 on the same day list 9:00 first in either order.
  sql << (SortAscending->isChecked() && !SortDescending->isChecked() ? QStringLiteral("order by ADate,ATime")
                                                                      : QStringLiteral("order by ADate Desc,ATime"));
  QueryActivity.ParamByName(QStringLiteral("cid"))->setAsInteger(clientId());
  try {
    QueryActivity.Open();
  } catch (const EDatabaseError& e) {
    // The busy cursor is restored before the dialog. The method then goes on with the closed
    // query, so the notes clear and Edit and Notes disable.
    busy.Restore();
    MessageDlg(e.Message(), mtError, mbOK);
  }
  // The grid is attached on the first refresh only, after the query has been opened once.
  if (!ActivityGrid->DataSource()) ActivityGrid->setDataSource(&DSactivity);
  // When the remembered activity is still listed, the cursor returns to it. Otherwise it stays
  // where opening the query left it.
  if (uid >= 0 && QueryActivity.Active()) QueryActivity.Locate(QStringLiteral("UniqueID"), {uid});
  showNotes();
  updateButtons();
}

void TActivityTab::showNotes() {
  if (!QueryActivity.Active() || QueryActivity.IsEmpty()) {
    DBWPRichText1->clear();
    return;
  }
  const QString notes = QueryActivity.FieldByName(QStringLiteral("Notes"))->AsString();
  if (notes.isEmpty()) {
    DBWPRichText1->clear();
    return;
  }
  RichDocument doc;
  // Notes are stored as RTF text. QTextEdit cannot show RTF, so the text is converted to HTML
  // through RichDocument.
  doc.loadRtf(notes.toUtf8());
  DBWPRichText1->setHtml(doc.toHtml());
}

void TActivityTab::updateButtons() {
  // Only Edit and Notes depend on rows. Print and Status check for an empty list themselves.
  const bool rows = QueryActivity.Active() && !QueryActivity.IsEmpty();
  EditBtn->setEnabled(rows);
  NotesBtn->setEnabled(rows);
}

namespace {
// ACTIVITY on its primary index, positioned on a row; false after the
// message when the row is gone.
bool openOnRow(TTable& t, int uid) {
  t.setDatabaseName(QStringLiteral("dbCONTACT"));
  t.setTableName(QStringLiteral("ACTIVITY"));
  t.setIndexName(QString());
  t.Open();
  // FindKey uses the primary index chosen by the empty index name. A miss leaves the table open
  // but unpositioned, and the caller then does nothing.
  if (t.FindKey({uid})) return true;
  MessageDlg(QString::fromLatin1(kInvalidUniqueID), mtError, mbOK);
  return false;
}

// ACTIVITY positioned on the list's current activity; false (after the
// message) when the list is empty, the row is gone or cannot be read.
bool openOnListRow(TTable& t, TDataSet& list) {
  // An empty list returns without a message, so the button simply does nothing.
  if (!list.Active() || list.IsEmpty()) return false;
  // Errors from opening the table or reading the ID are shown here, so callers only need to test
  // the result.
  try {
    return openOnRow(t, list.FieldByName(QStringLiteral("UniqueID"))->AsInteger());
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    return false;
  }
}
}  // namespace

void TActivityTab::EditActivity() {
  // The table lives on the stack for the whole modal edit. The editor writes into it, and the
  // table goes away when this method returns.
  TTable DBactivity;
  if (!openOnListRow(DBactivity, QueryActivity)) return;
  auto* e = CreateForm<TfmActivityEdit>(&window_);
  if (MaintainerMode()) e->AddSupportType();
  e->SetCaption(QStringLiteral("Edit Activity"));
  // Tag 1 makes the editor load and change the table's current row, which is the one openOnListRow
  // found.
  e->Tag = 1;
  // The IDs come from the list row, which is the same activity the table is positioned on.
  e->ClientID = QueryActivity.FieldByName(QStringLiteral("ClientID"))->AsInteger();
  e->DependentID = qint16(QueryActivity.FieldByName(QStringLiteral("DependentID"))->AsInteger());
  e->DSactivitye.setDataSet(&DBactivity);
  // Only OK reloads. The calendar reloads if it is open, and this list reloads and keeps the
  // edited row current through its UniqueID.
  if (e->ShowModal() == mrOk) {
    RefreshCalendarIfOpen();
    RefreshHistory();
  }
  e->Free();
}

void TActivityTab::NotesClick() {
  TTable DBactivity;
  if (!openOnListRow(DBactivity, QueryActivity)) return;
  auto* n = CreateForm<TfmActivityNotes>(&window_);
  n->DSactivitynotes.setDataSet(&DBactivity);
  // The result is read before the form is freed. The table outlives the form, so it can still be
  // checked below.
  const int r = n->ShowModal();
  n->Free();
  // An edit the notes form left open is cancelled, which discards it, before the table goes out of
  // scope.
  if (DBactivity.State() == dsEdit) DBactivity.Cancel();
  // OK, or Yes through the close prompt, means the note was saved or cleared. The list is reloaded
  // so the notes pane shows the change.
  if (r == mrOk || r == mrYes) RefreshHistory();
}

void TActivityTab::StatusClick(int tag) {
  if (!QueryActivity.Active() || QueryActivity.IsEmpty()) return;
  const int uid = QueryActivity.FieldByName(QStringLiteral("UniqueID"))->AsInteger();
  // Tag 3 deletes the row and asks first. Tags 0 to 2 set that status code directly.
  if (tag == 3) {
    if (MessageDlg(QString::fromLatin1(kDeleteSelectedSure), mtConfirmation, mbYesNo) != mrYes) return;
    DeleteActivityRow(uid);
  } else {
    SetActivityStatus(uid, tag);
  }
  // After any change, the calendar (when open) and this list are both reloaded so they show the
  // new state.
  RefreshCalendarIfOpen();
  RefreshHistory();
}

void TActivityTab::PrintClick() {
  if (!QueryActivity.Active() || QueryActivity.IsEmpty()) {
    MessageDlg(QString::fromLatin1(kNoActivitiesToPrint), mtWarning, mbOK);
    return;
  }
  TDataSet& c = window_.DBclient;
  auto s = [&c](const char* n) {
    // A missing column reads as an empty string, so a client table without the alternate-address
    // fields still prints.
    TField* f = c.FindField(QLatin1String(n));
    return f ? f->AsString().trimmed() : QString();
  };
  QStringList head{s("SearchName")};
  // The alternate address is used only when the client has a PrintAltAddress column and its value
  // is true.
  const bool alt = c.FindField(QStringLiteral("PrintAltAddress")) && c.FieldByName(QStringLiteral("PrintAltAddress"))->AsBoolean();
  auto field = [&](const char* main, const char* alternate) { return s(alt ? alternate : main); };
  // Empty address lines are left out, so the header has no blank gaps.
  for (const QString& line : {field("Address1", "Aaddress1"), field("Address2", "Aaddress2")})
    if (!line.isEmpty()) head << line;
  // The city line appears only when there is a city. For example, Springfield, IL, 62701 and 1234
  // print as "Springfield  IL 62701-1234".
  if (!field("City", "Acity").isEmpty())
    head << QStringLiteral("%1  %2 %3-%4").arg(field("City", "Acity"), field("State", "Astate"), field("ZipCode", "AzipCode"),
                                               field("PlusFour", "AplusFour"));
  TReportSystem rs;
  rs.Title = QStringLiteral("Activity Report");
  // The header lines are captured by value because the lambda runs while printing, after this
  // scope's locals would be needed.
  rs.OnPrintHeader = [head](TReportWriter& w) {
    w.SetFont(QStringLiteral("Arial"), 12);
    w.SetBold(true);
    w.Home();
    w.PrintLeft(FormatDateTime(QStringLiteral("mmmm d, yyyy"), ActivityNow().date()), w.MarginLeft());
    w.PrintRight(QStringLiteral("Page ") + QString::number(w.CurrentPage()), w.PageWidth() - w.MarginRight());
    w.NewLine();
    w.SetBold(false);
    for (const QString& line : head) {
      w.PrintLeft(line, w.MarginLeft());
      w.NewLine();
    }
    w.NewLine();
  };
  // Controls are disabled while the print walks the query, so the grid does not follow every row.
  // They are enabled again after the cursor is put back on the first row.
  QueryActivity.DisableControls();
  rs.OnPrint = [this](TReportWriter& w) {
    w.SetFont(QStringLiteral("Arial"), 10);
    TTablePrinter tp;
    tp.Left = w.MarginLeft();
    tp.WrapText = false;
    tp.HeadingShade = 0;
    const struct {
      const char* heading;
      double width;
    } cols[] = {{"Type", 0.8}, {"Date", 1.4}, {"Time", 1.1}, {"Priority", 0.9}, {"Status", 1.2}, {"Description", 4.1}};
    for (const auto& col : cols) tp.AddColumn(QString::fromLatin1(col.heading), col.width);
    TQuery& q = QueryActivity;
    // The printer pulls rows through NextRow. Each call fills one row from the current record and
    // moves on, and returning false at Eof ends the table.
    q.First();
    tp.NextRow = [&q](QVariantList& row) {
      if (q.Eof()) return false;
      auto v = [&q](const char* n) { return q.FieldByName(QLatin1String(n))->AsString(); };
      const QDate d = q.FieldByName(QStringLiteral("ADate"))->AsDate();
      // A row without a valid date prints an empty Date cell instead of a formatted invalid date.
      row = {v("TypeStr"), d.isValid() ? FormatDateTime(QStringLiteral("mmm d, yyyy"), d) : QString(),
             ActivityTimeText(q.FieldByName(QStringLiteral("ATime"))->AsDateTime().time(), QStringLiteral("h:mm ampm")),
             v("PriorityStr"), v("StatusStr"), v("Description")};
      q.Next();
      return true;
    };
    tp.Execute(w);
  };
  RunActivityReport(rs);
  // After printing, the list is on its first row, not the row the user had selected.
  QueryActivity.First();
  QueryActivity.EnableControls();
}

bool ClientWindowPerson(TfmClient& window, int32_t& clientId, int16_t& dependentId) {
  // The client is 0 when the client table is closed or empty.
  clientId = window.DBclient.Active() && !window.DBclient.IsEmpty()
                 ? window.DBclient.FieldByName(QStringLiteral("ClientID"))->AsInteger()
                 : 0;
  dependentId = 0;
  // A dependent is looked for only while the dependents page shows. On every other page the person
  // is the client itself, with dependent 0.
  if (window.TNclient && window.TNclient->currentIndex() == cpDependents) {
    QTableWidget* list = window.DependentList;
    const int row = list ? list->currentRow() : -1;
    bool ok = false;
    // The dependent ID is the trimmed text of column 0 in the current row, so " 3 " gives 3. No
    // row, no item, or text that is not an integer leaves ok false.
    const int dep = row >= 0 && list->item(row, 0) ? list->item(row, 0)->text().trimmed().toInt(&ok) : 0;
    if (!ok) {
      MessageDlg(QString::fromLatin1(kNoDependentSelected), mtInformation, mbOK);
      return false;
    }
    // The ID is narrowed to the 16 bits that DependentID holds.
    dependentId = qint16(dep);
  }
  return true;
}

void ScheduleClientActivity(TfmClient& window, int type) {
  int32_t cid = 0;
  int16_t dep = 0;
  if (!ClientWindowPerson(window, cid, dep)) return;
  TTable DBactivity;
  // The table opens on the ByDateTime index. A new row needs no positioning, unlike the edit paths
  // that look up UniqueID on the primary index.
  DeclareTables({{DBactivity, "dbCONTACT", "ACTIVITY", {.indexName = "ByDateTime"}}});
  try {
    DBactivity.Open();
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    return;
  }
  auto* e = CreateForm<TfmActivityEdit>(&window);
  if (MaintainerMode()) e->AddSupportType();
  // Tag 0 starts a new activity. TypeListTag preselects the chosen type, and the date starts at
  // today.
  e->TypeListTag = type;
  e->Tag = 0;
  e->ClientID = cid;
  e->DependentID = dep;
  e->GroupID = 0;
  e->DateEdit->SetDate(ActivityNow().date());
  e->DSactivitye.setDataSet(&DBactivity);
  if (e->ShowModal() == mrOk) {
    RefreshCalendarIfOpen();
    // The tab is reloaded only while it is the page showing. Otherwise it reloads when it is next
    // entered.
    if (TActivityTab* tab = ActivityTabOf(window))
      if (window.TNclient && window.TNclient->currentIndex() == cpActivity) tab->RefreshHistory();
  }
  e->Free();
}

void ShowClientActivityHistory(TfmClient& window) {
  int32_t cid = 0;
  int16_t dep = 0;
  if (!ClientWindowPerson(window, cid, dep)) return;
  // The dependent whose list is shown becomes the current one.
  if (dep != 0 && window.DBdepend.Active()) {
    try {
      window.DBdepend.Locate(QStringLiteral("DependentID"), {int(dep)});
    } catch (const EDatabaseError&) {
    }
  }
  auto* list = CreateForm<TfmClientActivity>(&window);
  list->ClientID = cid;
  list->DependentID = dep;
  // The list's result is ignored. The tab is reloaded afterwards in case activities changed while
  // the list was open.
  list->ShowModal();
  list->Free();
  if (TActivityTab* tab = ActivityTabOf(window))
    if (window.TNclient && window.TNclient->currentIndex() == cpActivity) tab->RefreshHistory();
}

/*
 * Shows every activity of one person in a modal list, with New, Edit, Status, Notes and a printed
 * history. DBactivity reads the ACTIVITY table by its ByClientID index. FormShow limits it to the
 * ClientID, DependentID and GroupID set by the opener, so those must be set before the window
 * shows. The editor and notes windows are given DBactivity and write through it. After an accepted
 * change, and only while the calendar is open, CalendarRefreshPending is set. CloseBtnClick then
 * refreshes the calendar once. updateButtons runs after each action so Edit and Notes are enabled
 * only when a row exists.
 */
#include "clients/activities/client_activity.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "clients/activities/activity_common.h"
#include "clients/activities/activity_edit.h"
#include "clients/activities/activity_notes.h"
#include "platform/db/db_error.h"
#include "platform/format/format.h"
#include "platform/report/report_system.h"
#include "platform/report/table_printer.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/form_storage.h"
#include "platform/win/help.h"

TfmClientActivity::TfmClientActivity(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmClientActivity"));
  SetCaption(QStringLiteral("Client Activity List"));
  HelpContext = kActivityHelpContext;
  // DBactivity lives on dbCONTACT and is ordered by ByClientID; the grid reaches it only through
  // DSactivity.
  DeclareTables({
      {DBactivity, "dbCONTACT", "ACTIVITY", {.name = "DBactivity", .source = &DSactivity, .indexName = "ByClientID"}},
  });
  // The grid and the printed history show these text columns, computed for each row, not the raw
  // codes.
  AddActivityTexts(DBactivity, {"TypeStr", "LTStr", "PriorityStr", "DurationStr", "StatusStr"});

  PanelContactName = Named(new QLabel(this), "PanelContactName", QStringLiteral("Contact"));
  PanelContactName->setAlignment(Qt::AlignCenter);
  DBGrid1 = Named(new TDBGrid(this), "DBGrid1", QStringLiteral("Activities"));
  DBGrid1->setReadOnly(true);
  DBGrid1->OnGetCellParams = TDBGrid::ActivityCellParams();
  // Double-click does the same as Edit; EditBtnClick returns at once when there are no rows.
  DBGrid1->OnDblClick = [this] { EditBtnClick(); };

  auto* buttons = new QHBoxLayout;
  auto button = [&](const char* name, const char* caption) {
    auto* b = Named(new QPushButton(QString::fromLatin1(caption), this), name);
    // A stretch factor of 1 on each button splits the row evenly among them.
    buttons->addWidget(b, 1);  // seven equal widths
    return b;
  };
  NewBtn = button("NewBtn", "&New");
  EditBtn = button("EditBtn", "&Edit");
  StatusBtn = button("StatusBtn", "&Status");
  NotesBtn = button("NotesBtn", "No&tes");
  ExplorerButtonPrint = button("ExplorerButtonPrint", "&Print");
  ExplorerButtonHelp = button("ExplorerButtonHelp", "&Help");
  CloseBtn = button("CloseBtn", "&Close");

  // The action index is passed to NewActivity as the activity type. Index 3 is Support; FormCreate
  // hides it unless maintainer mode is on.
  NewMenu = new QMenu(NewBtn);
  const char* types[] = {"&Call", "&Meeting", "&To-Do", "&Support"};
  const char* typeNames[] = {"NewCall", "NewMeeting", "NewToDo", "NewSupport"};
  for (int i = 0; i < 4; ++i) {
    QAction* a = NewMenu->addAction(QString::fromLatin1(types[i]));
    a->setObjectName(QLatin1String(typeNames[i]));
    connect(a, &QAction::triggered, this, [this, i] { NewActivity(i); });
  }
  NewBtn->setMenu(NewMenu);
  // The index of a Status action is the tag for StatusChangeClick: 0 to 2 are written as the
  // Status value and 3 deletes the row.
  StatusMenu = new QMenu(StatusBtn);
  const char* states[] = {"&Incomplete", "&Completed", "&Ignore", "&Delete"};
  const char* stateNames[] = {"StatusIncomplete", "StatusCompleted", "StatusIgnore", "StatusDelete"};
  for (int i = 0; i < 4; ++i) {
    QAction* a = StatusMenu->addAction(QString::fromLatin1(states[i]));
    a->setObjectName(QLatin1String(stateNames[i]));
    connect(a, &QAction::triggered, this, [this, i] { StatusChangeClick(i); });
  }
  StatusBtn->setMenu(StatusMenu);

  auto* v = new QVBoxLayout(this);
  v->addWidget(PanelContactName);
  v->addWidget(DBGrid1, 1);
  v->addLayout(buttons);
  connect(EditBtn, &QPushButton::clicked, this, [this] { EditBtnClick(); });
  connect(NotesBtn, &QPushButton::clicked, this, [this] { NotesBtnClick(); });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
  connect(ExplorerButtonPrint, &QPushButton::clicked, this, [this] { ExplorerButtonPrintClick(); });
  connect(ExplorerButtonHelp, &QPushButton::clicked, this, [this] { ShowHelpContext(HelpContext); });
  resize(760, 420);
}

TfmClientActivity::~TfmClientActivity() = default;

void TfmClientActivity::FormCreate() {
  storage_ = new TFormStorage(this, QStringLiteral("ClientActivityWindow"));
  storage_->SetActive(true);
  // The visibility of the Support item is the single switch that NewActivity and EditBtnClick read
  // to decide whether the editor offers the Support type.
  NewMenu->actions().at(3)->setVisible(MaintainerMode());
  try {
    // A failed open is reported but does not stop the window. haveRows then stays false, so Edit
    // and Notes stay disabled and their handlers return early.
    DBactivity.Open();
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
}

// True only when the table is open and at least one row is in the current range.
bool TfmClientActivity::haveRows() const { return DBactivity.Active() && !DBactivity.IsEmpty(); }

void TfmClientActivity::updateButtons() {
  EditBtn->setEnabled(haveRows());
  // Notes follows Edit because both need a current row.
  NotesBtn->setEnabled(EditBtn->isEnabled());
}

void TfmClientActivity::FormShow() {
  if (DBactivity.Active()) {
    // Giving the range equal start and end keys keeps only the rows whose three leading index
    // fields equal this person's IDs.
    DBactivity.SetRange({ClientID, DependentID, GroupID}, {ClientID, DependentID, GroupID});
    const QDateTime now = ActivityNow();
    // The search key is the person's IDs followed by the current date and time, so the cursor
    // lands on the nearest activity at or after now.
    DBactivity.FindNearest({ClientID, DependentID, GroupID, now.date(), now.time()});
    // When every activity is in the past, the search runs off the end. If the row found then
    // belongs to another client, Last moves to the person's most recent activity instead.
    if (DBactivity.Eof() && !DBactivity.IsEmpty() && DBactivity.FieldByName(QStringLiteral("ClientID"))->AsInteger() != ClientID)
      DBactivity.Last();
  }
  const TActivityContact c = ActivityContact(ClientID, DependentID);
  PanelContactName->setText(c.reportingName + QStringLiteral(" - ") + c.phone);
  // The grid is wired and given its columns only on the first show; later shows leave the columns
  // as they are.
  if (!DBGrid1->DataSource()) {
    DBGrid1->setDataSource(&DSactivity);
    DBGrid1->setColumns(WithActivityTexts({{QStringLiteral("TypeStr"), QStringLiteral("Type")},
                                           {QStringLiteral("ADate"), QStringLiteral("Date")},
                                           {QStringLiteral("ATime"), QStringLiteral("Time")},
                                           {QStringLiteral("Description"), QStringLiteral("Description")},
                                           {QStringLiteral("PriorityStr"), QStringLiteral("Priority")},
                                           {QStringLiteral("DurationStr"), QStringLiteral("Duration")},
                                           {QStringLiteral("LTStr"), QStringLiteral("Lead Time")},
                                           {QStringLiteral("StatusStr"), QStringLiteral("Status")}}));
  }
  updateButtons();
}

void TfmClientActivity::FormClose(TCloseAction&) { DBactivity.Close(); }

void TfmClientActivity::NewActivity(int type) {
  auto* e = CreateForm<TfmActivityEdit>(this);
  e->SetCaption(QStringLiteral("New Activity"));
  if (NewMenu->actions().at(3)->isVisible()) e->AddSupportType();
  e->TypeListTag = type;
  // Tag is 0 here and 1 in EditBtnClick, which tells the shared editor whether it is adding or
  // changing a row.
  e->Tag = 0;
  e->ClientID = ClientID;
  e->DependentID = DependentID;
  // A new activity made here always gets GroupID 0, whatever this form's GroupID holds.
  e->GroupID = 0;
  e->DateEdit->SetDate(ActivityNow().date());
  e->DSactivitye.setDataSet(&DBactivity);
  // The calendar is not refreshed now. The flag defers this to CloseBtnClick, so several changes
  // cost one refresh.
  if (e->ShowModal() == mrOk && CalendarOpen()) CalendarRefreshPending = true;
  e->Free();
  // A first row may now exist, so Edit and Notes are re-evaluated.
  updateButtons();
}

void TfmClientActivity::EditBtnClick() {
  if (!haveRows()) return;
  auto* e = CreateForm<TfmActivityEdit>(this);
  e->SetCaption(QStringLiteral("Edit Activity"));
  if (NewMenu->actions().at(3)->isVisible()) e->AddSupportType();
  e->Tag = 1;
  // The editor's IDs come from the current row, not from the IDs this form was opened with.
  e->ClientID = DBactivity.FieldByName(QStringLiteral("ClientID"))->AsInteger();
  e->DependentID = qint16(DBactivity.FieldByName(QStringLiteral("DependentID"))->AsInteger());
  e->GroupID = qint16(DBactivity.FieldByName(QStringLiteral("GroupID"))->AsInteger());
  e->DSactivitye.setDataSet(&DBactivity);
  if (e->ShowModal() == mrOk && CalendarOpen()) CalendarRefreshPending = true;
  e->Free();
  updateButtons();
}

void TfmClientActivity::StatusChangeClick(int tag) {
  if (!haveRows()) return;
  try {
    if (tag == 3) {
      // Answering No returns before updateButtons runs and before the calendar is marked.
      if (MessageDlg(QString::fromLatin1(kDeleteSelectedSure), mtConfirmation, mbYesNo) != mrYes) return;
      DBactivity.Delete();
    } else {
      DBactivity.Edit();
      // Status is stored as the menu index: 0 Incomplete, 1 Completed, 2 Ignore.
      DBactivity.FieldByName(QStringLiteral("Status"))->setAsInteger(tag);
      DBactivity.Post();
    }
  } catch (const EDatabaseError& e) {
    // A failed Post leaves the row in edit state; Cancel drops the change so the table is not left
    // half-edited.
    if (DBactivity.State() == dsEdit) DBactivity.Cancel();
    MessageDlg(e.Message(), mtError, mbOK);
  }
  updateButtons();
  // This runs after any status action that got past the confirmation, even one that raised an
  // error.
  if (CalendarOpen()) CalendarRefreshPending = true;
}

void TfmClientActivity::NotesBtnClick() {
  if (!haveRows()) return;
  auto* n = CreateForm<TfmActivityNotes>(this);
  n->DSactivitynotes.setDataSet(&DBactivity);
  n->ShowModal();
  n->Free();
  // If the notes window left the current row in edit state, the unposted change is dropped here.
  if (DBactivity.State() == dsEdit) DBactivity.Cancel();
}

void TfmClientActivity::CloseBtnClick() {
  if (CalendarRefreshPending) RefreshCalendarIfOpen();
  CalendarRefreshPending = false;
  Close();
}

// Prints seven boxed columns whose widths add up to 10.2, in the same units as Left (0.5). Text is
// not wrapped, so a long Description is cut at its 5.0 width.
void PrintClientActivityHistory(TReportWriter& w, TDataSet& rows) {
  w.SetFont(QStringLiteral("Arial"), 10);
  w.SetBold(false);
  TTablePrinter tp;
  tp.Left = 0.5;
  tp.HeadingLines = blAll;
  tp.RowLines = blAll;
  tp.HeadingShade = 25;
  tp.HeadingBold = false;
  tp.WrapText = false;
  const struct {
    const char* heading;
    double width;
  } cols[] = {{"Type", 0.7}, {"Date", 1.0}, {"Time", 0.9}, {"Duration", 0.8}, {"Priority", 0.8}, {"Status", 1.0}, {"Description", 5.0}};
  for (const auto& c : cols) tp.AddColumn(QString::fromLatin1(c.heading), c.width);
  // Printing always starts from the first row in the range, whatever the grid shows; the caller
  // restores the position afterwards.
  rows.First();
  // Each call fills one printed row and advances the dataset; returning false at Eof ends the
  // table.
  tp.NextRow = [&rows](QVariantList& row) {
    if (rows.Eof()) return false;
    auto s = [&rows](const char* n) { return rows.FieldByName(QLatin1String(n))->AsString(); };
    const QDate d = rows.FieldByName(QStringLiteral("ADate"))->AsDate();
    const QTime t = rows.FieldByName(QStringLiteral("ATime"))->AsDateTime().time();
    // A row with an invalid date prints an empty Date cell instead of a formatted one.
    row = {s("TypeStr"), d.isValid() ? FormatDateTime(QStringLiteral("mmm d, yyyy"), d) : QString(),
           ActivityTimeText(t), s("DurationStr"), s("PriorityStr"), s("StatusStr"), s("Description")};
    rows.Next();
    return true;
  };
  tp.Execute(w);
}

void TfmClientActivity::ExplorerButtonPrintClick() {
  TReportSystem rs;
  rs.Title = QStringLiteral("Client Activity History");
  rs.Orientation = poLandscape;
  rs.MarginLeft = rs.MarginTop = rs.MarginRight = rs.MarginBottom = 0.5;
  const QString contact = PanelContactName->text();
  const QString title = rs.Title;
  // The title and contact are captured by value. Each page header then shows today's date on the
  // left, the title in the centre, the page number on the right, and the contact line centred
  // below.
  rs.OnPrintHeader = [title, contact](TReportWriter& w) {
    w.SetFont(QStringLiteral("Arial"), 14);
    w.SetBold(true);
    w.Home();
    w.PrintLeft(FormatDateTime(QStringLiteral("mmmm d, yyyy"), ActivityNow().date()), w.MarginLeft());
    w.PrintCenter(title, w.PageWidth() / 2);
    w.PrintRight(QStringLiteral("Page ") + QString::number(w.CurrentPage()), w.PageWidth() - w.MarginRight());
    w.NewLine();
    w.PrintCenter(contact, w.PageWidth() / 2);
    w.NewLines(2);
    w.SetBold(false);
  };
  // Controls are disabled so the grid does not follow the report as it walks every row. The
  // bookmark saves the current row so it can be restored.
  DBactivity.DisableControls();
  const TBookmark b = DBactivity.GetBookmark();
  rs.OnPrint = [this](TReportWriter& w) { PrintClientActivityHistory(w, DBactivity); };
  RunActivityReport(rs);
  try {
    // An empty bookmark is skipped and a failed restore is ignored, so EnableControls always runs.
    if (b) DBactivity.GotoBookmark(b);
  } catch (const EDatabaseError&) {
  }
  DBactivity.EnableControls();
}

// The client window's field table checked against the live window: the
// notebook's tab captions whose letters bring their pages up, the button
// bar's captions and which buttons a browsing row offers, the sort item
// checked in both sort menus and kept for the next opening, and what the
// commands menu shows without the maintainer marker or a forms program;
// the notes tab's list, buttons and hints, and the description a new note
// gets; the dependents tab, the dependent and family-member editors; the
// phone-number picker.
#include <QAction>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include "client_fixture.h"
#include "clients/dependents/depend_edit.h"
#include "clients/lookup/client_lookup.h"
#include "clients/next_client_id_dialog.h"
#include "clients/notes/notes_pane.h"
#include "platform/richtext/rich_edit_panel.h"
#include "support/window_fields.h"

using namespace clients_test;
using namespace window_fields;

namespace {

class ClientWindowFields : public ClientWindowTest {};

TEST_F(ClientWindowFields, TheTabsButtonsAndCommands) {
  addClient(1, "Adams", "Al");
  addClient(2, "Baker", "Bo", "Baker Supply");
  TfmClient* w = open();
  ASSERT_NE(w, nullptr);
  const TFieldRule rules[] = {
      {.box = "PanelGeneral", .caption = "&1 General"},
      {.box = "PanelMore", .caption = "&2 More"},
      {.box = "NotesPage", .caption = "&3 Notes"},
      {.box = "DependentsPage", .caption = "&4 Dependents", .rule = "\"&4 Employees\" while the client is a group"},
      {.box = "ActivityPage", .caption = "&5 Activity History"},
      {.box = "ImagesPage", .caption = "&6 Image Containers"},
      {.box = "AddBtn", .caption = "&Add", .state = "enabled"},
      {.box = "DeleteBtn", .caption = "&Delete", .state = "enabled"},
      {.box = "NextBtn", .caption = "&Next", .state = "enabled"},
      {.box = "PriorBtn", .caption = "&Prior", .state = "enabled"},
      {.box = "TopBtn", .caption = "&Top", .state = "enabled"},
      {.box = "BottomBtn", .caption = "&Bottom", .state = "enabled"},
      {.box = "ListBtn", .caption = "&List", .state = "enabled"},
      {.box = "SaveBtn", .caption = "&Save", .state = "disabled", .rule = "only while the row is edited"},
      {.box = "CancelBtn", .caption = "&Cancel", .state = "disabled"},
      {.box = "ExitBtn", .caption = "Cl&ose", .state = "enabled", .rule = "C is Cancel's letter"},
      {.box = "SortBy3", .caption = "&3 Name", .opens = "[x]", .kept = "[ ]", .rule = "the name order at first"},
      {.box = "ToolSortBy3", .caption = "&3 Name", .opens = "[x]", .kept = "[ ]"},
      {.box = "SortBy4", .caption = "&4 Company", .opens = "[ ]", .kept = "[x]",
       .rule = "the order chosen, checked in both menus and kept"},
      {.box = "ToolSortBy4", .caption = "&4 Company", .opens = "[ ]", .kept = "[x]"},
      {.box = "ActivitySupport1", .caption = "&Support", .state = "hidden",
       .rule = "support activities only in maintainer mode"},
      {.box = "ExportToLaserApp1", .caption = "Exp&ort To Laser App", .state = "disabled",
       .rule = "only where the forms program is found"},
      {.box = "SetAsDefaultClient1", .caption = "Set &As Default Client", .state = "enabled"},
  };
  for (const TFieldRule& r : rules) ExpectOpens(*w, r);
  for (const TFieldRule& r : rules) ExpectState(*w, r);
  for (const TFieldRule& r : rules) ExpectCaption(*w, r);
  // The sort order chosen from the tool panel's menu.
  w->findChild<QAction*>("ToolSortBy4")->trigger();
  settle();
  EXPECT_EQ(w->DBclient.IndexName(), "ByCompany");
  for (QMdiSubWindow* s : main->MdiArea()->subWindowList()) s->close();
  settle();
  w = open();
  ASSERT_NE(w, nullptr);
  for (const TFieldRule& r : rules) {
    if (!*r.kept) continue;
    SCOPED_TRACE(testing::PrintToString(r));
    EXPECT_EQ(Shows(Item(*w, r.box)), QString::fromUtf8(r.kept));
  }
}

// A new client's row: only the first two pages can be chosen, and the
// button bar offers Save and Cancel alone.
TEST_F(ClientWindowFields, TheTabsOfANewClient) {
  addClient(1, "Adams", "Al");
  TfmClient* w = open();
  ClickButton(w->AddBtn);
  settle();
  const TFieldRule rules[] = {
      {.box = "SaveBtn", .state = "enabled"},
      {.box = "CancelBtn", .state = "enabled"},
      {.box = "AddBtn", .state = "disabled"},
      {.box = "ListBtn", .state = "disabled"},
      {.box = "ExitBtn", .state = "disabled"},
  };
  for (const TFieldRule& r : rules) ExpectState(*w, r);
  for (int p = 0; p < w->TNclient->count(); ++p)
    EXPECT_EQ(w->TNclient->isTabEnabled(p), p <= 1) << w->TNclient->tabText(p).toStdString();
  ClickButton(w->CancelBtn);
}

// The commands of the client window: each menu item's caption and key and
// each tool button's hint; while the row is edited the commands that work on
// the client and every tool button (with its drop-down) are off, the
// others stay as they were. (The subsystems behind the commands are stood in
// for by handlers that do nothing: a command without one stays off.)
TEST_F(ClientWindowFields, TheCommandsWhileBrowsingAndEditing) {
  struct TCommandRow {
    const char* name;     // a menu item or a tool button
    const char* caption;  // the item's caption or the button's hint
    const char* key;
    bool offWhileEdited;
  };
  const TCommandRow rows[] = {
      {"ProductControlCenter1", "&Product Control Center...", "Ctrl+P", true},
      {"SendMail1", "Send Mail...", "Ctrl+Alt+M", false},
      {"Find1", "&Find...", "Ctrl+F", true},
      {"PhoneticSearch1", "Phonetic &Search...", "Ctrl+S", true},
      {"DialPreferredPhone1", "&Dial Preferred Phone...", "Ctrl+D", true},
      {"QuickWrite1", "&Quick Write...", "Ctrl+Q", true},
      {"ClientSummary1", "&Client Summary...", "Shift+F1", true},
      {"GroupReports1", "G&roup Reports...", "", true},
      {"ClientLabels1", "&Labels...", "Shift+F2", true},
      {"ClientEnvelopes1", "&Envelopes...", "Shift+F3", true},
      {"GlobalUpdateTags1", "&Global Update - Tags...", "", true},
      {"SetAsDefaultClient1", "Set &As Default Client", "", false},
      {"ImportUtility1", "Import &Utility...", "Shift+F4", false},
      {"Import1", "&Import ...", "Shift+F5", false},
      {"Export1", "E&xport...", "", false},
      {"ActivityCall1", "&Call", "", true},
      {"ActivityMeeting1", "&Meeting", "", true},
      {"ActivityToDo1", "&To-Do", "", true},
      {"ActivityHistory1", "&History", "", true},
      {"ViewHistory1", "&View History", "", true},
      {"NewCall1", "New &Call", "", true},
      {"NewMeeting1", "New &Meeting", "", true},
      {"NewToDo1", "New &To-Do", "", true},
      {"UseTarvicoMail1", "Use &Tarvico Mail", "", true},
      {"UseDefaultMail1", "Use &Default Mail Client", "", true},
      {"RouteMap1", "&Route Map (Agent Setup to Client)", "", true},
      {"AreaMap1", "&Area Map (location of client)", "", true},
      {"ReverseLookup1", "Reverse &Lookup By Telephone Number", "", true},
      {"ProductsSBtn", "Products", "", true},
      {"FindSBtn", "Find", "", true},
      {"SoundsLikeSBtn", "Sounds-like Search", "", true},
      {"ViewActivitySBtn", "View Activity", "", true},
      {"DialSBtn", "Dial Preferred Phone", "", true},
      {"ClientSummarySBtn", "Client Summary", "", true},
      {"QuickWriteSBtn", "Quick Write", "", true},
      {"LabelsSBtn", "Labels", "", true},
      {"EnvelopesSBtn", "Envelopes", "", true},
      {"SendEmailSBtn", "Send Email", "", true},
      {"MapsSBtn", "Maps", "", true},
      {"GroupReportsSBtn", "Group Reports", "", true},
      {"TagUpdateSBtn", "Tag Query/Update", "", true},
      {"SortBySBtn", "Sort By", "", true},
  };
  struct TStandIns {
    QStringList names;
    ~TStandIns() {
      for (const QString& n : names) SetClientWindowCommand(n, {});
    }
  } stood;
  for (const TCommandRow& r : rows)
    if (QLatin1String(r.name).endsWith('1') && !HasClientWindowCommand(QLatin1String(r.name))) {
      SetClientWindowCommand(QLatin1String(r.name), [](TfmClient&) {});
      stood.names << QLatin1String(r.name);
    }
  addClient(1, "Adams", "Al");
  TfmClient* w = open();
  w->GotoContact(1, 0);
  const auto check = [&](bool edited) {
    for (const TCommandRow& r : rows) {
      SCOPED_TRACE(r.name);
      const char* state = edited && r.offWhileEdited ? "disabled" : "enabled";
      if (QAction* a = Item(*w, r.name)) {
        EXPECT_EQ(a->text(), QString::fromUtf8(r.caption));
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromUtf8(r.key)));
        EXPECT_EQ(a->isEnabled(), std::string(state) == "enabled");
      } else {
        ExpectState(*w, {.box = r.name, .hint = r.caption, .state = state});
      }
    }
  };
  check(false);
  TypeOver(w->Edit("FirstName"), "Alan");
  ASSERT_EQ(w->DBclient.State(), dsEdit);
  check(true);
  ClickButton(w->SaveBtn);
  settle();
  check(false);
}

// The notes tab: the list of descriptions and the note buttons with their
// hints, enabled by whether a note is being edited; a new note's
// description is the moment it was made, "yyyy-mm-dd hh:mma/p", at most 40
// characters when typed.
TEST_F(ClientWindowFields, TheNotesTab) {
  addClient(1, "Adams", "Al");
  TfmClient* w = open();
  w->GotoContact(1, 0);
  ShowPageOf(w->NotesPane);
  TNotesPane* pane = w->NotesPane;
  pane->Panel->clock = [] { return QDateTime(QDate(2026, 3, 4), QTime(14, 5, 6)); };
  const TFieldRule browsing[] = {
      {.box = "NoteList", .field = "NoteDesc", .caption = "Description"},
      {.box = "AddNoteBtn", .caption = "Add", .state = "enabled"},
      {.box = "DeleteNoteBtn", .caption = "Delete", .state = "disabled", .rule = "no note yet"},
      {.box = "SaveNoteBtn", .caption = "Save", .hint = "Save Changes", .state = "disabled"},
      {.box = "CancelNoteBtn", .caption = "Cancel", .hint = "Cancel Changes", .state = "disabled"},
      {.box = "NoteLockSBtn", .hint = "Note Lock", .state = "disabled"},
      {.box = "SendAsEmailSBtn", .hint = "Send Note As E-Mail", .state = "disabled"},
  };
  for (const TFieldRule& r : browsing) ExpectState(*w, r);
  for (const TFieldRule& r : browsing) *r.field ? ExpectCell(*w, r) : ExpectCaption(*w, r);
  ClickButton(pane->AddNoteBtn);
  settle();
  const TFieldRule adding[] = {
      {.box = "NoteList", .field = "NoteDesc", .shows = "2026-03-04 02:05p", .rule = "yyyy-mm-dd hh:mma/p"},
      {.box = "AddNoteBtn", .state = "disabled"},
      {.box = "SaveNoteBtn", .state = "enabled"},
      {.box = "CancelNoteBtn", .state = "enabled"},
      {.box = "NoteLockSBtn", .state = "disabled"},
  };
  for (const TFieldRule& r : adding) ExpectState(*w, r);
  ExpectCell(*w, adding[0]);
  ClickButton(pane->SaveNoteBtn);
  settle();
  EXPECT_EQ(rows("CNOTE", "ClientID, DependentID, NoteDesc"), QStringList{"1|0|2026-03-04 02:05p"});
  const TFieldRule saved[] = {
      {.box = "NoteList", .hint = "2026-03-04 02:05p", .rule = "the list's hint is the current note's description"},
      {.box = "AddNoteBtn", .state = "enabled"},
      {.box = "DeleteNoteBtn", .state = "enabled"},
      {.box = "NoteLockSBtn", .state = "enabled"},
      {.box = "SaveNoteBtn", .state = "disabled"},
  };
  for (const TFieldRule& r : saved) ExpectState(*w, r);
}

// The dependents tab: the grid's titles, the buttons' hints, Edit and
// Delete only with a dependent listed. A new dependent of a private client
// opens with the client's last name, "M", "Active", "None" and "Home", only
// the first two pages to choose, and no dialling; the family-member editor's
// buttons and hints.
TEST_F(ClientWindowFields, TheDependentsTabAndEditors) {
  addClient(1, "Adams", "Al");
  TfmClient* w = open();
  w->GotoContact(1, 0);
  ShowPageOf(w->DependentList);
  QStringList titles;
  for (int c = 0; c < w->DependentList->columnCount(); ++c) titles << w->DependentList->horizontalHeaderItem(c)->text();
  EXPECT_EQ(titles, (QStringList{"ID", "Name", "Telephone", "Relationship", "DOB", "SSN"}));
  const TFieldRule none[] = {
      {.box = "DependAddBtn", .caption = "Add", .hint = "Add New Dependent", .state = "enabled"},
      {.box = "DependEditBtn", .caption = "Edit", .hint = "Edit Selected Dependent", .state = "disabled",
       .rule = "no dependent listed"},
      {.box = "DependDeleteBtn", .caption = "Delete", .hint = "Delete Selected Dependent", .state = "disabled"},
      {.box = "DependMoveBtn", .caption = "Move", .hint = "Move Dependent To Client"},
  };
  for (const TFieldRule& r : none) ExpectState(*w, r);
  for (const TFieldRule& r : none) ExpectCaption(*w, r);

  const TFieldRule adding[] = {
      {.box = "PanelGeneral", .caption = "&1 General"},
      {.box = "PanelMore", .caption = "&2 More"},
      {.box = "NotesPage", .caption = "&3 Notes"},
      {.box = "FamilyPage", .caption = "&4 Family Members"},
      {.box = "ImagesPage", .caption = "&5 Image Containers"},
      {.box = "DBLastName", .field = "LastName", .opens = "Adams", .rule = "a dependent takes the client's last name"},
      {.box = "DBSex", .field = "Sex", .opens = "M"},
      {.box = "DBStatus", .field = "Status", .opens = "Active"},
      {.box = "DBProfile", .field = "Profile", .opens = "None"},
      {.box = "DBPreferredPhoneName", .field = "PreferredPhoneName", .opens = "Home"},
      {.box = "DBReportCompany", .field = "ReportCompany", .opens = "[ ]"},
      {.box = "DialBtn", .caption = "&Dial", .hint = "Dial Preferred Phone", .state = "disabled",
       .rule = "no dialling while the row is new"},
      {.box = "SaveBtn", .caption = "&Save", .state = "enabled"},
      {.box = "CancelBtn", .caption = "&Cancel", .state = "enabled"},
  };
  TModalScript script;
  script.expect<TfmDependEdit>([&](TfmDependEdit& f) {
    EXPECT_EQ(f.Caption(), "Dependent Information");
    for (const TFieldRule& r : adding) ExpectOpens(f, r);
    for (const TFieldRule& r : adding) ExpectState(f, r);
    for (const TFieldRule& r : adding) ExpectCaption(f, r);
    for (int p = 0; p < f.PageControl->count(); ++p)
      EXPECT_EQ(f.PageControl->isTabEnabled(p), p <= 1) << f.PageControl->tabText(p).toStdString();
    TypeOver(f.Edit("FirstName"), "Beth");
    ClickButton(f.SaveBtn);
    return f.ModalResult();
  });
  ClickButton(w->findChild<QPushButton*>("DependAddBtn"));
  settle();
  EXPECT_EQ(script.pending(), 0);
  EXPECT_EQ(rows("DEPEND", "ClientID, DependentID, LastName, FirstName, Sex, Status, Profile, PreferredPhoneName"),
            QStringList{"1|1|Adams|Beth|M|A|None|Home"});
  for (const TFieldRule& r : {TFieldRule{.box = "DependEditBtn", .state = "enabled"},
                              TFieldRule{.box = "DependDeleteBtn", .state = "enabled"}})
    ExpectState(*w, r);

  const TFieldRule family[] = {
      {.box = "SaveBtn", .caption = "&Save", .hint = "Post Changes & Close", .state = "enabled"},
      {.box = "CancelBtn", .caption = "&Cancel", .hint = "Cancel Changes & Close", .state = "enabled"},
  };
  script.expect<TfmDependEdit>([&](TfmDependEdit& f) {
    ShowPageOf(f.findChild<QWidget*>("FamilyPage"));
    TModalScript members;
    members.expect<TfmFamilyEdit>([&](TfmFamilyEdit& e) {
      EXPECT_EQ(e.Caption(), "Family Members");
      for (const TFieldRule& r : family) ExpectState(e, r);
      for (const TFieldRule& r : family) ExpectCaption(e, r);
      return int(mrCancel);
    });
    ClickButton(f.findChild<QPushButton*>("FamilyAddBtn"));
    settle();
    EXPECT_EQ(members.pending(), 0);
    ClickButton(f.SaveBtn);
    return f.ModalResult();
  });
  ClickButton(w->findChild<QPushButton*>("DependEditBtn"));
  settle();
  EXPECT_EQ(script.pending(), 0);
  EXPECT_TRUE(rows("FMEMBERS", "LastName").isEmpty());
}

// The dependent editor's notes: Save and Cancel on the panel's tool bar
// with their hints, enabled while a note is edited; a new note's
// description is the moment it was made, "yyyy-mmm-dd hh:mma/p".
TEST_F(ClientWindowFields, TheDependentsNotes) {
  addClient(1, "Adams", "Al");
  addDependent(1, 1, "Adams", "Beth");
  TfmClient* w = open();
  w->GotoContact(1, 1);
  settle();
  const TFieldRule browsing[] = {
      {.box = "AddNoteBtn", .caption = "Add", .state = "enabled"},
      {.box = "DeleteNoteBtn", .caption = "Delete", .state = "disabled", .rule = "no note yet"},
      {.box = "SaveWPToolButton", .hint = "Save Changes", .state = "disabled"},
      {.box = "CancelWPToolButton", .hint = "Cancel Changes", .state = "disabled"},
      {.box = "NoteLockSBtn", .hint = "Note Lock", .state = "disabled"},
  };
  const TFieldRule adding[] = {
      {.box = "NoteList", .field = "NoteDesc", .caption = "Description", .shows = "2026-Mar-04 02:05p",
       .rule = "yyyy-mmm-dd hh:mma/p"},
      {.box = "AddNoteBtn", .state = "disabled"},
      {.box = "SaveWPToolButton", .state = "enabled"},
      {.box = "CancelWPToolButton", .state = "enabled"},
  };
  TModalScript script;
  script.expect<TfmDependEdit>([&](TfmDependEdit& f) {
    ShowPageOf(f.NotesPane);
    f.NotesPane->Panel->clock = [] { return QDateTime(QDate(2026, 3, 4), QTime(14, 5, 6)); };
    for (const TFieldRule& r : browsing) ExpectState(f, r);
    for (const TFieldRule& r : browsing) ExpectCaption(f, r);
    ClickButton(f.NotesPane->AddNoteBtn);
    Settle();
    for (const TFieldRule& r : adding) ExpectState(f, r);
    ExpectCell(f, adding[0]);
    ClickButton(f.findChild<QToolButton*>("SaveWPToolButton"));
    Settle();
    ClickButton(f.SaveBtn);
    return f.ModalResult();
  });
  ClickButton(w->findChild<QPushButton*>("DependEditBtn"));
  settle();
  EXPECT_EQ(script.pending(), 0);
  EXPECT_EQ(rows("CNOTE", "ClientID, DependentID, NoteDesc"), QStringList{"1|1|2026-Mar-04 02:05p"});
}

// The "Client ID" dialog: the counter typed in its box is what OK stores.
TEST_F(ClientWindowFields, TheClientIdDialog) {
  const QString before = rows("CLIENTID", "LastClientID").value(0);
  const TFieldRule rules[] = {
      {.box = "db_lastclientid", .field = "LastClientID", .caption = "Last Client ID", .typed = "41",
       .after = "41", .saved = "41"},
      {.box = "OKBtn", .caption = "OK", .state = "enabled"},
      {.box = "CancelBtn", .caption = "Cancel", .state = "enabled"},
  };
  TfmNextClientID box(klds);
  box.DoCreate();
  box.show();
  Settle();
  EXPECT_EQ(Shows(box.db_lastclientid), before) << "the counter as stored";
  for (const TFieldRule& r : rules) ExpectState(box, r);
  for (const TFieldRule& r : rules) ExpectCaption(box, r);
  for (const TFieldRule& r : rules) TypeAndExpect(box, r);
  ClickButton(box.OKBtn);
  EXPECT_EQ(box.ModalResult(), mrOk);
  EXPECT_EQ(rows("CLIENTID", "LastClientID"), QStringList{rules[0].saved});
}

// The phone-number picker: each phone's name and number in full, the
// first row current, OK and Cancel.
TEST_F(ClientWindowFields, ThePhoneNumberPicker) {
  auto* f = CreateForm<TfmClientPhoneList>();
  for (const auto& [type, number] : {std::pair{"Pref. Phone", "555-123-4567"}, std::pair{"Extra 2", "555-765-4321"}})
    f->tblPhoneList.AppendRecord({type, number});
  f->tblPhoneList.First();
  f->show();
  settle();
  EXPECT_EQ(f->Caption(), "Select Phone Number ");
  const TFieldRule rules[] = {
      {.box = "Grid", .field = "PhoneType", .shows = "Pref. Phone", .rule = "the longest name whole"},
      {.box = "Grid", .field = "PhoneNumber", .shows = "555-123-4567", .rule = "999-999-9999"},
      {.box = "OKBtn", .caption = "&OK", .state = "enabled"},
      {.box = "CancelBtn", .caption = "&Cancel", .state = "enabled"},
  };
  ExpectCell(*f, rules[0]);
  ExpectCell(*f, rules[1]);
  for (const TFieldRule& r : rules) ExpectState(*f, r);
  for (const TFieldRule& r : rules) ExpectCaption(*f, r);
  f->Free();
}

}  // namespace

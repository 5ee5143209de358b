// Every notes editor of the program, opened headless as a user opens it:
// its pop-up menu and tool panel against the notes panel's list and the
// editor's own differences, the commands that change the document driven
// through their dialogs, and the RTF the editor stores. Then what only some
// editors do: Quick Merge and Merge Print of client notes, the notes
// defaults of a policy, and the list row a mailing list's notes merge with.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>

#include "clients/activities/activity_notes.h"
#include "clients/client_commands.h"
#include "clients/client_window.h"
#include "clients/dependents/depend_edit.h"
#include "clients/notes/agent_notes.h"
#include "clients/notes/notes_pane.h"
#include "core/dialogs/select_dt_format_dialog.h"
#include "core/main/main_window.h"
#include "correspondence/correspondence_commands.h"
#include "correspondence/dialer/quick_dial_window.h"
#include "correspondence/email/email_windows.h"
#include "correspondence/letters/quick_write_window.h"
#include "correspondence/letters/qw_edit_window.h"
#include "correspondence/mailing/lead_edit_window.h"
#include "correspondence/mailing/mass_mail_table.h"
#include "correspondence/notes/notes_dialogs.h"
#include "correspondence/notes/notes_services.h"
#include "correspondence/wordproc/wordproc_window.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_storage.h"
#include "platform/ui/toolbar_rows.h"
#include "platform/win/ini_file.h"
#include "products/center/product_center_window.h"
#include "products/center/product_editor.h"
#include "products/center/product_kinds.h"
#include "products/directories/agent_rep_window.h"
#include "products/editors/register_editors.h"
#include "products/holdings/holding_editors.h"
#include "products/product_commands.h"
#include "products/tracking/underwriting_notes_dialog.h"
#include "support/data_folders.h"
#include "support/temp_dir.h"

namespace {

// Deferred deletions are delivered explicitly so that closed windows are really destroyed. A
// second pass then handles events those deletions posted.
void settle() {
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
}

// Runs the external pdftotext tool with "-" so the text comes out on standard output. It waits up
// to 20 seconds and returns what was read, which is empty if the tool is missing or fails.
QString pdfText(const QString& file) {
  QProcess p;
  p.start("pdftotext", {file, "-"});
  p.waitForFinished(20000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Answers the windows' questions the way a user leaving without saving does
// ("Discard Changes?" Yes, anything else No) and keeps what was said.
class StandingAnswers : public DialogService {
 public:
  // Installed as the global dialog service for its lifetime and removed again by the destructor.
  StandingAnswers() { setDialogService(this); }
  ~StandingAnswers() override { setDialogService(nullptr); }
  // Every message is appended to `said`, so tests read the last one. The comparison with mbOK is
  // exact: a button set holding OK along with other buttons falls through to the Yes/No rule.
  int messageDlg(const QString&, const QString& msg, TMsgDlgType, TMsgDlgButtons buttons, int) override {
    said << msg;
    if (buttons == mbOK) return mrOk;
    return msg == QLatin1String("Discard Changes?") ? mrYes : mrNo;
  }
  // Every input prompt counts as cancelled, and the value is left untouched.
  bool inputQuery(const QString&, const QString&, QString&) override { return false; }
  QStringList said;
};

// ---- the notes panel's lists

struct MenuItem {
  const char* name;
  const char* caption;
  const char* key;
};
// The pop-up menu of the notes panel, in menu order.
const MenuItem kPopup[] = {
    {"Cut1", "Cu&t", "Ctrl+X"},
    {"Copy1", "&Copy", "Ctrl+C"},
    {"Paste1", "&Paste", "Ctrl+V"},
    {"SelectAll1", "Select &All", "Ctrl+A"},
    {"Font1", "&Font...", ""},
    {"FormatParagraph1", "&Paragraph...", ""},
    {"FormatTabs1", "&Tabs...", ""},
    {"Bullets1", "&Bullets", ""},
    {"Borders1", "Paragraph &Borders...", ""},
    {"BordersEnd1", "Borders E&nd", ""},
    {"InsertPageBreak1", "Page &Break", ""},
    {"DateAndTime1", "&Date And Time...", ""},
    {"Table1", "&Table", ""},
    {"InsertSymbol1", "&Symbol...", ""},
    {"InsertFile1", "&File...", ""},
    {"Linktofile1", "&Link to file...", ""},
    {"InsertPicture1", "&Embedded in text...", ""},
    {"Bookmark1", "Book&mark", ""},
    {"MailMergeField1", "&Mail Merge Field...", ""},
    {"PageSetup1", "&Page Setup...", ""},
    {"MergePrint1", "&Merge Print...", ""},
    {"SaveAs1", "Save &As", ""},
    {"Defaults1", "&Defaults...", ""},
    {"WordWrap1", "&Word Wrap", ""},
    {"RulerShow", "&Show", ""},
    {"RulerHide", "&Hide", ""},
    {"ShowNumbers1", "&Numbers", ""},
    {"Inches1", "&Inches", ""},
    {"Centimeters1", "&Centimeters", ""},
    {"StatusBarShow1", "&Show", ""},
    {"StatusBarHide1", "&Hide", ""},
    {"ToolbarShow1", "&Show", ""},
    {"ToolbarHide1", "&Hide", ""},
    {"Normal1", "&Normal", ""},
    {"PageGap1", "&Page Gap", ""},
    {"Layout1", "&Layout", ""},
    {"FullLayout1", "&Full Layout", ""},
    {"ManualPageBreak1", "&Manual Page Break", ""},
};

// The notes panel's full tool panel, as captions in the order tools() reads them. expectedTools()
// drops Quick Merge for editors without quickMerge and inserts editors' own buttons before the
// named entry.
const QStringList kTools = {
    "Print", "Printer Setup", "Find", "Replace", "Spell Check", "Normal", "Bold", "Italic", "Underline",
    "Superscript", "Subscript", "Strikeout", "Hidden", "Align Left", "Align Center", "Align Full", "Align Right",
    "Select All", "Deselect All", "Cut", "Copy", "Paste", "Undo", "Insert Current Date And Time", "Quick Merge",
    "Page Setup", "Insert Table", "Select Row", "Insert Row", "Delete Row", "Select Column", "Zoom In", "Zoom Out",
    "Font Name", "Font Size", "Text Color", "Background Color", "Paragraph Color"};
// Off outside a table (a new note has none).
const QStringList kTableTools = {"Select Row", "Insert Row", "Delete Row", "Select Column"};

// The visible items of a menu and its submenus: "name|caption|key".
void collect(QMenu* menu, QStringList& out, QStringList& disabled) {
  // Submenus are flattened: their items replace the submenu entry, except Bookmark1, which stays a
  // single item. Hidden entries are skipped together with their children. A disabled entry is
  // still listed and is also named in `disabled`; this includes a disabled submenu before its
  // items are read.
  for (QAction* a : menu->actions()) {
    if (a->isSeparator() || !a->isVisible()) continue;
    if (!a->isEnabled()) disabled << a->objectName();
    if (a->menu() && a->objectName() != QLatin1String("Bookmark1")) {
      collect(a->menu(), out, disabled);
      continue;
    }
    out << QStringLiteral("%1|%2|%3").arg(a->objectName(), a->text(), a->shortcut().toString());
  }
}

// Brings the tab a widget stands on to the front, in every notebook around it.
void showPageOf(QWidget* w) {
  // Walks from the widget to the top. Wherever an ancestor is a QStackedWidget, the child on the
  // path is made current; when the stack belongs to a QTabWidget, that is done through the tab
  // widget so its tab bar follows.
  for (QWidget* child = w; child->parentWidget(); child = child->parentWidget()) {
    auto* stack = qobject_cast<QStackedWidget*>(child->parentWidget());
    if (!stack) continue;
    if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) tabs->setCurrentWidget(child);
    else stack->setCurrentWidget(child);
  }
}

// The visible tool panel: each button's or control's caption, in order.
QStringList tools(TRichEditPanel& p, QStringList* disabled = nullptr) {
  QStringList out;
  // A narrow window breaks the tool panel into rows below it: read them in order.
  for (QToolBar* bar : ToolBarRows(p.WPToolPanel1)) {
    for (QAction* a : bar->actions()) {
      if (a->isSeparator() || !a->isVisible()) continue;
      QWidget* w = bar->widgetForAction(a);
      // A control with an accessible name, such as a list, is reported by that name; any other
      // tool is reported by its action's text. With `disabled` given, a caption is also added
      // there when either the action or its widget is disabled.
      const QString caption = w && !w->accessibleName().isEmpty() ? w->accessibleName() : a->text();
      out << caption;
      if (disabled && (!a->isEnabled() || (w && !w->isEnabled()))) *disabled << caption;
    }
  }
  return out;
}

// One notes editor and where it differs from the panel.
struct Editor {
  // Key for open() and the basis of the test name.
  const char* name;
  // Expected value of the panel's Category.
  QString category;
  // Items of the pop-up menu it does not have, and items of its own there
  // (after "Page Break").
  QStringList hidden = {};
  QStringList ownPopup = {};
  // Its own tool buttons, each list placed before the named tool ("": at
  // the end), and the tools disabled while a new note is being written.
  QList<std::pair<QString, QStringList>> ownTools = {};
  QStringList offTools = {};
  // Whether the Quick Merge tool is expected in the tool panel.
  bool quickMerge = false;
  // Expected value of the panel's mergePrintAvailable. When false, the test triggers Merge Print
  // and expects the not-available message.
  bool mergePrintAvailable = true;
  // The inserted field is stored as the text "[[FirstName]]" instead of a MERGEFIELD field.
  bool mergeFieldAsText = false;
};

void PrintTo(const Editor& e, std::ostream* os) { *os << e.name; }

// A full main window over temporary tables, with the program's commands registered. Each helper
// below reaches one notes editor as a user would.
class NotesEditorsTest : public ::testing::Test {
 protected:
  // Client 7 and its dependent 1 are each written to their own table and to LCLIENT. Underwriting
  // and activity rows belong to client 7. The "Welcome" letter holds FirstName and City fields, so
  // merging it for client 7 gives "Dear " + first name + " of " + city.
  void SetUp() override {
    saved_ = RichEditServices();
    data.make({"CLIENTID", "CLIENT", "DEPEND", "LCLIENT", "FMEMBERS", "CNOTE", "TAGS", "COMAGENT", "COMPANY",
               "ZIPCODE", "CIMAGE", "ACTIVITY", "ANOTE", "QWRITE", "QDIAL", "POLICY", "ANNUITY", "ADEPOSIT",
               "AIXALLOC", "AIXDESC", "STOCK", "SDEPOSIT", "VANN", "VANNSA", "VANNTX", "VLIFE", "VLIFESA", "VLIFETX",
               "OASSETS", "AGENTAPP", "PCRD", "PCOMM", "PPAY", "ACOMM", "SCOMM", "PRBALHST", "UNDERW", "UWTYPES",
               "PTYPE", "RECCODE", "CUSIP", "ICLASS"});
    for (const char* table : {"CLIENT", "LCLIENT"})
      AddRow("dbKLDS", table,
             {{"ClientID", 7}, {"DependentID", 0}, {"LastName", "Okafor"}, {"FirstName", "Chidi"},
              {"City", "Boston"}, {"Address1", "12 Elm St"}, {"State", "MA"}, {"ZipCode", "02110"},
              {"SearchName", "Okafor Chidi"}, {"PreferredPhoneName", "Home"}});
    for (const char* table : {"DEPEND", "LCLIENT"})
      AddRow("dbKLDS", table,
             {{"ClientID", 7}, {"DependentID", 1}, {"LastName", "Okafor"}, {"FirstName", "Ada"},
              {"City", "Salem"}, {"SearchName", "Okafor Ada"}, {"Relationship", "Spouse"}});
    AddRow("dbKLDS", "CLIENTID", {{"LastClientID", 7}});
    AddRow("dbKLDS", "ANOTE", {{"NoteID", "Carriers"}});
    AddRow("dbKLDS", "COMAGENT", {{"Name", "Pat Smith"}});
    AddRow("dbKLDS", "QDIAL", {{"Name", "Office"}, {"Number", "555-0100"}});
    AddRow("dbKLDS", "UNDERW", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"FileType", 1},
                                {"UWType", "MED"}, {"Description", "Medical exam"}});
    AddRow("dbCONTACT", "ACTIVITY", {{"ClientID", 7}, {"DependentID", 0}, {"Description", "Review call"}});
    RichDocument letter;
    QTextCursor c(letter.textDocument());
    c.insertText("Dear ");
    InsertMergeField(c, 2, "FirstName");
    c.insertText(" of ");
    InsertMergeField(c, 10, "City");
    AddRow("dbKLDS", "QWRITE", {{"Name", "Welcome"}, {"Comments", letter.toRtf()}});

    // main lives on the heap so TearDown can close its children, settle, and delete it before
    // restoring the services. The Document directory is the temporary folder, which the
    // file-dialog check later compares against.
    main = new TfmMain;
    main->FormStorage1->SetActive(false);
    main->State.UserIni = std::make_unique<TIniFile>(tmp.file("ZOZUV.INI"));
    main->State.UserIni->WriteString("Directories", "Document", tmp.path());
    main->State.DB1.setDirectory(TDataFolders::folder("dbKLDS"));
    main->State.DBIMG.setDirectory(TDataFolders::folder("dbIMAGING"));
    main->State.SHDB.setDirectory(TDataFolders::folder("dbSHARED"));
    main->State.CMDB.setDirectory(TDataFolders::folder("dbCONTACT"));
    RegisterClientCommands(*main);
    RegisterCorrespondenceCommands(*main);
    RegisterWordProcessorCommands(*main);
    RegisterProductCommands(*main);
    RegisterProductEditors(*main);
    RegisterHoldingEditors(*main);
    main->EnableMainMenus(true);
    main->show();
    // The start-up timer is disabled right after show() so it does not fire during the test.
    main->SystemInitializationTimer->SetEnabled(false);
    settle();

    InstallNotesServices();
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    picture = tmp.file("seal.png");
    img.save(picture);
    // Each file dialog records the folder it starts in and returns the green picture.
    RichEditServices().fileName = [this](QWidget*, const QString&, const QString& folder, const QString&, bool) {
      foldersAsked << folder;
      return picture;
    };
    // Printing goes to the PDF file with the test's copy count; returning true takes the place of
    // the user confirming the print dialog.
    RichEditServices().printDialog = [this](QPrinter* p, QWidget*) {
      p->setOutputFormat(QPrinter::PdfFormat);
      p->setOutputFileName(pdf);
      p->setCopyCount(copies);
      return true;
    };
  }
  void TearDown() override {
    // MDI children are closed and their deletions settled before main is deleted. The product
    // editors registered in SetUp are then cleared for every kind.
    for (QMdiSubWindow* s : main->MdiArea()->subWindowList()) s->close();
    settle();
    delete main;
    settle();
    for (const TProductKind& k : ProductKinds()) SetProductEditor(k.code, {});
    RichEditServices() = saved_;
  }

  // ---- opening the editors: `use` runs while the editor is open with its
  // notes ready for typing; the editor is left without saving.

  TfmClient* clientWindow() {
    // Opens the client window through its menu command and moves it to client 7's main record
    // (dependent 0); the global fmClient is returned.
    main->Click("ClientsEdit");
    settle();
    fmClient->GotoContact(7, 0);
    return fmClient;
  }
  void clientNotes(const std::function<void(TRichEditPanel&)>& use) {
    TfmClient* w = clientWindow();
    w->TNclient->setCurrentIndex(cpNotes);
    settle();
    // Adding a note makes the panel editable. Cancelling afterwards leaves the note unsaved.
    w->NotesPane->AddNoteBtnClick();
    use(*w->NotesPane->Panel);
    w->NotesPane->CancelNoteBtnClick();
  }
  void dependentNotes(const std::function<void(TRichEditPanel&)>& use) {
    TfmClient* w = clientWindow();
    w->TNclient->setCurrentIndex(cpDependents);
    settle();
    // The dependent editor is modal, so its work runs inside the script, which must be queued
    // before the click that shows the dialog; it returns Cancel.
    script.expect<TfmDependEdit>([&](TfmDependEdit& f) {
      f.PageControl->setCurrentIndex(2);
      f.NotesPane->AddNoteBtnClick();
      use(*f.NotesPane->Panel);
      f.NotesPane->CancelNoteBtnClick();
      return int(mrCancel);
    });
    w->findChild<QPushButton*>("DependEditBtn")->click();
    settle();
  }
  void activityNotes(const std::function<void(TRichEditPanel&)>& use) {
    // The notes form is bound to the ACTIVITY table opened here, and the form is freed before the
    // table goes out of scope.
    TTable activity;
    activity.setDatabaseName("dbCONTACT");
    activity.setTableName("ACTIVITY");
    activity.Open();
    auto* f = CreateForm<TfmActivityNotes>(main);
    f->DSactivitynotes.setDataSet(&activity);
    script.expect<TfmActivityNotes>([&](TfmActivityNotes& n) {
      use(*n.WPT);
      return int(mrCancel);
    });
    f->ShowModal();
    f->Free();
  }
  void agentNotes(const std::function<void(TRichEditPanel&)>& use) {
    main->Click("Notes1");
    settle();
    fmANoteList->NewSBtnClick();
    use(*fmANoteList->Panel);
    fmANoteList->CancelWPToolButtonClick();
  }
  void underwritingNotes(const std::function<void(TRichEditPanel&)>& use) {
    auto* f = CreateForm<TfmUnderwritingNotes>(main);
    // The underwriting row added in SetUp must be found before the dialog opens.
    ASSERT_TRUE(f->Locate({7, 0, 1, 1, "MED"}));
    script.expect<TfmUnderwritingNotes>([&](TfmUnderwritingNotes& n) {
      use(*n.WPT);
      return int(mrCancel);
    });
    f->ShowModal();
    f->Free();
  }
  void agentDirectory(const std::function<void(TRichEditPanel&)>& use) {
    auto* f = CreateForm<TfmComAgentEdit>(main);
    script.expect<TfmComAgentEdit>([&](TfmComAgentEdit& e) {
      e.PageControl1->setCurrentIndex(1);
      use(*e.WPT);
      return int(mrCancel);
    });
    f->ShowModal();
    f->Free();
  }
  void mailingList(const std::function<void(TRichEditPanel&)>& use) {
    // The "Prospects" list is created and opened only on the first call in a test, because
    // fmLeadEdit then stays open. Each call adds a row and cancels it.
    if (!fmLeadEdit) {
      EXPECT_FALSE(CreateMassMailTable("Prospects", nullptr));
      main->Click("MassMailing2");
      settle();
      EXPECT_TRUE(fmLeadEdit->OpenList("Prospects"));
    }
    fmLeadEdit->AddBtnClick();
    fmLeadEdit->PageControl1->setCurrentIndex(1);
    use(*fmLeadEdit->NotesPanel);
    fmLeadEdit->CancelBtnClick();
  }
  // The three editors with menu bars of their own.
  void wordProcessor(const std::function<void(TRichEditPanel&)>& use) {
    main->Click("WordProcessing1");
    settle();
    ASSERT_NE(fmWordp, nullptr);
    use(*fmWordp->wpMemo1);
    // The modified flag is cleared so the word processor is left without changes.
    fmWordp->wpMemo1->setModified(false);
  }
  // A modal editor of the main window, used and left unchanged.
  template <class Form>
  void modalEditor(Form* f, TRichEditPanel* Form::*panel, const std::function<void(TRichEditPanel&)>& use) {
    script.expect<Form>([&](Form& e) {
      use(*(e.*panel));
      (e.*panel)->setModified(false);
      return int(mrCancel);
    });
    f->ShowModal();
    f->Free();
  }
  void quickWriteEditor(const std::function<void(TRichEditPanel&)>& use) {
    auto* f = CreateForm<TfmQWEdit>(main);
    f->Ini = main->UserIni();
    modalEditor(f, &TfmQWEdit::qwMemo1, use);
  }
  void emailEditor(const std::function<void(TRichEditPanel&)>& use) {
    // The e-mail form sees the user INI only while it is open.
    SetEmailIni(main->UserIni());
    modalEditor(CreateForm<TfmEmail2Cnote>(main), &TfmEmail2Cnote::wpMemo, use);
    SetEmailIni(nullptr);
  }
  void quickDial(const std::function<void(TRichEditPanel&)>& use) {
    main->Click("QuickDial1");
    settle();
    use(*fmQuickDial->NotesPanel);
    // An edit that `use` left open on the phone-book table is cancelled.
    if (fmQuickDial->DBqdial.State() != dsBrowse) fmQuickDial->DBqdial.Cancel();
  }
  // A new product of a kind from the Product Control Center, on its notes.
  void product(int kind, const char* panelName, const std::function<void(TRichEditPanel&)>& use) {
    // The Product Control Center opens once per test, for client 7. script.next runs on whichever
    // form the New entry shows, finds the notes panel by object name, and cancels. Every
    // PopupMenuNew action whose data equals `kind` is triggered.
    if (!fmProductE1) {
      TProductCenterRequest r;
      r.person = {7, 0};
      ShowProductCenter(r);
      settle();
    }
    ASSERT_NE(fmProductE1, nullptr);
    script.next([&](TForm& e) {
      auto* p = e.findChild<TRichEditPanel*>(QLatin1String(panelName));
      EXPECT_NE(p, nullptr) << panelName;
      if (p) use(*p);
      return int(mrCancel);
    });
    for (QAction* a : fmProductE1->PopupMenuNew->actions())
      if (a->data().toInt() == kind) a->trigger();
    settle();
  }

  void open(const QString& editor, const std::function<void(TRichEditPanel&)>& use) {
    // Each editor name maps to its opener. An unknown name fails through ASSERT instead of doing
    // nothing.
    const std::map<QString, std::function<void()>> openers = {
        {"client", [&] { clientNotes(use); }},
        {"dependent", [&] { dependentNotes(use); }},
        {"activity", [&] { activityNotes(use); }},
        {"agent", [&] { agentNotes(use); }},
        {"underwriting", [&] { underwritingNotes(use); }},
        {"policy", [&] { product(pkPolicy, "WPTComments", use); }},
        {"policy coverage", [&] { product(pkPolicy, "WPTRiders", use); }},
        {"annuity", [&] { product(pkAnnuity, "WPT", use); }},
        {"stock", [&] { product(pkStock, "WPT", use); }},
        {"variable annuity", [&] { product(pkVAnnuity, "WPT", use); }},
        {"variable life", [&] { product(pkVLife, "WPT", use); }},
        {"other assets", [&] { product(pkOtherAsset, "WPTNotes", use); }},
        {"agent appointment", [&] { product(pkAgentApp, "WPT", use); }},
        {"agent directory", [&] { agentDirectory(use); }},
        {"mailing list", [&] { mailingList(use); }},
        {"quick dial", [&] { quickDial(use); }},
        {"word processor", [&] { wordProcessor(use); }},
        {"quick write editor", [&] { quickWriteEditor(use); }},
        {"e-mail", [&] { emailEditor(use); }},
    };
    const auto it = openers.find(editor);
    ASSERT_NE(it, openers.end()) << editor.toStdString();
    it->second();
  }

  TempDir tmp;
  TDataFolders data{tmp};
  StandingAnswers answers;
  TModalScript script;
  TfmMain* main = nullptr;
  QString picture;
  QStringList foldersAsked;  // where each file dialog started
  // Declared after tmp, because its initializer needs tmp.
  QString pdf = tmp.file("print.pdf");
  // Copy count set by the print hook; tests change it before Merge Print.
  int copies = 1;

 private:
  TRichEditServices saved_;
};

// The fixed time returned by panels whose `clock` is replaced, so inserted stamps are predictable.
const QDateTime kNow(QDate(2024, 3, 7), QTime(15, 5, 9));

// Pop-up items missing from the stock, variable annuity and variable life editors.
const QStringList kHoldingsHidden = {"FormatTabs1", "Bullets1", "Normal1", "PageGap1", "Layout1", "FullLayout1",
                                     "ManualPageBreak1"};

// One entry for each editor without a menu bar of its own. Fields left out keep the Editor
// defaults: nothing hidden, merge print available, and no Quick Merge.
const Editor kEditors[] = {
    {.name = "client",
     .category = "ClientNotes",
     .ownTools = {{"Font Name", {"Note Lock", "Send Note As E-Mail"}}},
     .offTools = {"Quick Merge", "Note Lock", "Send Note As E-Mail"},
     .quickMerge = true},
    {.name = "dependent",
     .category = "DependentNotes",
     .ownTools = {{"Zoom In", {"Save Changes", "Cancel Changes"}}, {"Font Name", {"Note Lock", "Send Note As E-Mail"}}},
     .offTools = {"Quick Merge", "Note Lock", "Send Note As E-Mail"},
     .quickMerge = true},
    {.name = "activity", .category = "ActivityNotes", .ownPopup = {"DateTime1|&Date And Time|"}},
    {.name = "agent",
     .category = "AgentNotes",
     .hidden = {"FormatTabs1"},
     .ownTools = {{"", {"Add Note", "Delete Note", "Save Changes", "Cancel Changes", "Exit Agent Notes"}}},
     .offTools = {"Add Note", "Delete Note", "Exit Agent Notes"}},
    {.name = "underwriting", .category = "UnderwritingNotes"},
    {.name = "policy", .category = "PolicyCommentsNotes", .hidden = {"FormatTabs1"}, .mergePrintAvailable = false},
    {.name = "annuity", .category = "AnnuityNotes", .mergePrintAvailable = false},
    {.name = "stock",
     .category = "StockCommentsNotes",
     .hidden = kHoldingsHidden,
     .mergePrintAvailable = false,
     .mergeFieldAsText = true},
    {.name = "variable annuity", .category = "VariableAnnuityNotes", .hidden = kHoldingsHidden, .mergePrintAvailable = false},
    {.name = "variable life", .category = "VariableLifeNotes", .hidden = kHoldingsHidden, .mergePrintAvailable = false},
    {.name = "other assets",
     .category = "OtherAssetsNotes",
     .hidden = {"FormatTabs1", "MailMergeField1", "MergePrint1"},
     .mergePrintAvailable = false},
    {.name = "agent appointment", .category = "AgentAppointmentNotes", .mergePrintAvailable = false},
    {.name = "agent directory", .category = "CommissionAgentNotes"},
    {.name = "mailing list",
     .category = "MassMailingNotes",
     .hidden = {"FormatTabs1"},
     .ownTools = {{"Undo", {"Save Changes", "Cancel Changes"}}}},
};

// Builds strings in collect()'s "name|caption|key" format: kPopup minus the hidden items, with the
// editor's own items right after InsertPageBreak1. For activity this gives "…InsertPageBreak1|Page
// &Break|", then "DateTime1|&Date And Time|", then "DateAndTime1|…".
QStringList expectedPopup(const Editor& e) {
  QStringList out;
  for (const MenuItem& i : kPopup) {
    if (e.hidden.contains(QLatin1String(i.name))) continue;
    out << QStringLiteral("%1|%2|%3").arg(QLatin1String(i.name), QString::fromUtf8(i.caption), QLatin1String(i.key));
    if (QLatin1String(i.name) == QLatin1String("InsertPageBreak1")) out += e.ownPopup;
  }
  return out;
}

// For the dependent editor, "Save Changes" and "Cancel Changes" come before "Zoom In", and "Note
// Lock" and "Send Note As E-Mail" before "Font Name". The agent's entry has an empty key, so its
// five buttons follow the last tool.
QStringList expectedTools(const Editor& e) {
  QStringList out;
  for (const QString& t : kTools) {
    if (t == QLatin1String("Quick Merge") && !e.quickMerge) continue;
    for (const auto& [before, own] : e.ownTools)
      if (before == t) out += own;
    out << t;
  }
  for (const auto& [before, own] : e.ownTools)
    if (before.isEmpty()) out += own;
  return out;
}

// Types, formats and inserts through the panel's commands as a user does,
// answering each command's dialog.
QString driveCommands(TRichEditPanel& p, TModalScript& script, const Editor& e) {
  // Receives the text of the date format chosen in the dialog; checkStoredRtf looks for it.
  QString stamp;
  // Each command must be visible and enabled in this editor. A missing one is reported and
  // skipped, so the later steps still run.
  auto cmd = [&](const char* name) {
    QAction* a = p.Command(QLatin1String(name));
    EXPECT_TRUE(a && a->isVisible() && a->isEnabled()) << e.name << ": " << name;
    if (a) a->trigger();
  };
  auto type = [&](const QString& s) { p.WPT->insertPlainText(s); };
  p.clock = [] { return kNow; };
  // Starts at the document's end, so typed text follows anything already there.
  QTextCursor end = p.WPT->textCursor();
  end.movePosition(QTextCursor::End);
  p.WPT->setTextCursor(end);

  type("Boxed");
  // Each dialog is scripted before the command that opens it. Box checks all four sides.
  script.expect<TParagraphBorderDlg>([](TParagraphBorderDlg& d) {
    d.BoxBtnClick();
    return int(mrOk);
  });
  cmd("Borders1");
  cmd("BordersEnd1");
  type("Fields: ");
  // Editors that hide the field command skip the field step; checkStoredRtf then expects no fields
  // at all.
  if (!e.hidden.contains("MailMergeField1")) {
    script.expect<TfmMergeFields>([](TfmMergeFields& f) {
      f.ListBox1->setCurrentItem(f.ListBox1->findItems("FirstName", Qt::MatchExactly).value(0));
      f.OKBtnClick();
      return f.ModalResult();
    });
    cmd("MailMergeField1");
  }
  type(" on ");
  // Takes the first format offered and keeps its text for the stored check.
  script.expect<TfmSelectDTFormat>([&](TfmSelectDTFormat& f) {
    f.TextListBox1->setCurrentRow(0);
    stamp = f.SelectedText();
    return int(mrOk);
  });
  cmd("DateAndTime1");
  type(" at ");
  // The tool-panel date button inserts without a dialog, using the fixed clock.
  p.InsertDateTimeAction->trigger();
  script.expect<TSymbolDlg>([](TSymbolDlg& d) {
    d.choose(QChar(0x00A9));
    return int(mrNone);
  });
  cmd("InsertSymbol1");
  cmd("InsertPageBreak1");
  type("Pictures: ");
  // Both picture commands receive the same file from the hook. The link leaves an INCLUDEPICTURE
  // field and the embed leaves one PNG picture.
  cmd("Linktofile1");
  cmd("InsertPicture1");
  // Tab stops of two kinds set with the ruler.
  cmd("RightTab1");
  p.WPRuler1->addTab(144);
  cmd("DecimalTab1");
  p.WPRuler1->addTab(72);
  type(" Styled");
  // Selects the last word, "Styled", so the font dialog's bold and size 14 apply to it alone.
  QTextCursor word = p.WPT->textCursor();
  word.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
  p.WPT->setTextCursor(word);
  script.expect<TFontDlg>([](TFontDlg& d) {
    d.Bold->setChecked(true);
    d.FontSize->setCurrentText("14");
    return int(mrOk);
  });
  cmd("Font1");
  return stamp;
}

// What the commands above leave in the stored document.
void checkStoredRtf(const QByteArray& rtf, const Editor& e, const QString& picture, const QString& stamp) {
  // The "Boxed" paragraph is found wherever earlier text placed it. The next block must be the
  // fields line, and the one after it the pictures line.
  RichDocument d;
  d.loadRtf(rtf);
  const QString text = d.toPlainText();
  QTextBlock b = d.textDocument()->begin();
  while (b.isValid() && b.text() != QLatin1String("Boxed")) b = b.next();
  ASSERT_TRUE(b.isValid()) << e.name << ": " << text.toStdString();
  EXPECT_EQ(b.blockFormat().property(RichProp::Borders).toInt(), BorderTop | BorderBottom | BorderLeft | BorderRight)
      << e.name;
  const QTextBlock fields = b.next();
  EXPECT_EQ(fields.blockFormat().property(RichProp::Borders).toInt(), 0) << e.name << ": Borders End";
  EXPECT_FALSE(stamp.isEmpty());
  if (e.hidden.contains("MailMergeField1"))
    EXPECT_EQ(d.mergeFields().size(), 0) << e.name;
  else if (e.mergeFieldAsText)
    EXPECT_TRUE(fields.text().startsWith("Fields: [[FirstName]] on ")) << e.name << ": " << fields.text().toStdString();
  else
    EXPECT_TRUE(rtf.contains("MERGEFIELD \"FirstName\"")) << e.name;
  // The whole inserted run must appear in order: " on ", the chosen format's text, " at ", the
  // fixed clock in the quick date format, and the chosen symbol.
  EXPECT_TRUE(fields.text().contains(" on " + stamp + " at 3/7/2024 3:05pm" + QChar(0x00A9)))
      << e.name << ": " << fields.text().toStdString();
  const QTextBlock pictures = fields.next();
  // The page-break command makes the pictures paragraph start a new page.
  EXPECT_TRUE(pictures.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) << e.name;
  EXPECT_TRUE(rtf.contains(QByteArray("INCLUDEPICTURE \"") + picture.toUtf8())) << e.name;
  EXPECT_EQ(rtf.count("\\pngblip"), 1) << e.name;
  QStringList kinds;
  // Tab kinds are read in stored order. The decimal stop, added at 72, must come before the right
  // stop at 144, giving D then R.
  for (const QTextOption::Tab& t : pictures.blockFormat().tabPositions())
    kinds << (t.type == QTextOption::RightTab ? "R" : t.type == QTextOption::DelimiterTab ? "D" : "?");
  EXPECT_EQ(kinds, QStringList({"D", "R"})) << e.name;
  // The end of the pictures block lies inside "Styled", so its character format carries the font
  // dialog's bold and size.
  QTextCursor styled(pictures);
  styled.movePosition(QTextCursor::EndOfBlock);
  EXPECT_GE(styled.charFormat().fontWeight(), QFont::Bold) << e.name;
  EXPECT_EQ(styled.charFormat().fontPointSize(), 14) << e.name;
}

class EveryNotesEditor : public NotesEditorsTest, public ::testing::WithParamInterface<Editor> {};

TEST_P(EveryNotesEditor, OffersThePanelsCommandsAndStoresWhatTheyDo) {
  const Editor& e = GetParam();
  bool opened = false;
  // Everything runs inside `use`, while the editor is open. The checks cover the category, the
  // pop-up menu with Bookmark1 as its only disabled item, the tool rows, the tool captions, the
  // disabled tools, merge-print availability and the ruler menu; then the commands are driven and
  // the stored RTF is checked.
  open(e.name, [&](TRichEditPanel& p) {
    opened = true;
    EXPECT_EQ(p.Category, e.category);
    QStringList items, disabled;
    collect(p.PopupMenu1, items, disabled);
    EXPECT_EQ(items, expectedPopup(e)) << e.name;
    EXPECT_EQ(disabled, QStringList{"Bookmark1"}) << e.name;
    // At the window's size every button shows: the tool panel breaks into
    // rows rather than hide buttons behind its overflow arrow.
    showPageOf(&p);
    settle();
    for (QToolBar* bar : ToolBarRows(p.WPToolPanel1)) {
      auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
      EXPECT_FALSE(more && more->isVisible()) << e.name << ": " << bar->objectName().toStdString();
      for (QAction* a : bar->actions()) {
        if (a->isSeparator() || !a->isVisible()) continue;
        QWidget* tool = bar->widgetForAction(a);
        EXPECT_TRUE(tool && tool->isVisible()) << e.name << ": " << a->text().toStdString();
      }
    }
    QStringList offTools;
    EXPECT_EQ(tools(p, &offTools), expectedTools(e)) << e.name;
    // The table tools are off in every editor because a new note has no table. Both lists are
    // sorted, so order does not matter.
    QStringList expectedOff = kTableTools + e.offTools;
    expectedOff.sort();
    offTools.sort();
    EXPECT_EQ(offTools, expectedOff) << e.name;
    EXPECT_EQ(p.mergePrintAvailable, e.mergePrintAvailable) << e.name;
    // The ruler's menu is the same everywhere.
    QStringList ruler;
    for (QAction* a : p.RulerPopupMenu->actions())
      if (!a->isSeparator()) ruler << a->text();
    EXPECT_EQ(ruler, QStringList({"Left", "Right", "Decimal", "Center", "Cycle", "Clear All Tabs"}));

    const QString stamp = driveCommands(p, script, e);
    // pending() is zero only when every scripted dialog was consumed.
    EXPECT_EQ(script.pending(), 0) << e.name << ": every dialog was shown";
    EXPECT_TRUE(script.unexpected().isEmpty()) << e.name << ": " << script.unexpected().join(',').toStdString();
    checkStoredRtf(p.rtf(), e, picture, stamp);
    // For editors without merge print, the last message shown must be the not-available notice.
    if (!e.mergePrintAvailable) {
      p.Command("MergePrint1")->trigger();
      EXPECT_EQ(answers.said.value(answers.said.size() - 1), kFeatureNotAvailableYet) << e.name;
    }
    // Save As (answered No at "No File Extension") and the picture commands
    // above start in the Document folder.
    p.Command("SaveAs1")->trigger();
    EXPECT_EQ(answers.said.value(answers.said.size() - 1), kNoFileExtensionContinue) << e.name;
    // Exactly three file dialogs have run by now (link, embed and Save As), each starting in the
    // Document folder set in SetUp.
    EXPECT_EQ(foldersAsked, QStringList(3, tmp.path())) << e.name;
  });
  // Fails when the opener never reached the editor, since the expectations inside `use` would then
  // not run at all.
  EXPECT_TRUE(opened) << e.name;
}

INSTANTIATE_TEST_SUITE_P(NotesEditors, EveryNotesEditor, ::testing::ValuesIn(kEditors),
                         [](const ::testing::TestParamInfo<Editor>& info) {
                           QString n = QString::fromLatin1(info.param.name);
                           n.remove(' ');
                           return n.toStdString();
                         });

// The width a list needs to show `text` whole (with an item's picture).
int listWidth(QComboBox* box, const QString& text, bool picture) {
  // Asks the style for the combo-box size around the text's width. When the item has a picture,
  // the icon width plus 4 pixels is added.
  QStyleOptionComboBox opt;
  opt.initFrom(box);
  opt.editable = box->isEditable();
  const QFontMetrics fm = box->fontMetrics();
  const QSize contents(fm.horizontalAdvance(text) + (picture ? box->iconSize().width() + 4 : 0), fm.height());
  return box->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, contents, box).width();
}

// The widest of a list's items, each cut to `longest` characters.
int widestItem(QComboBox* box, int longest = INT_MAX) {
  // With `longest` given, each item is cut first: widestItem(list, 16) measures at most 16
  // characters of each name.
  int widest = 0;
  for (int i = 0; i < box->count(); ++i)
    widest = std::max(widest, listWidth(box, box->itemText(i).left(longest), !box->itemIcon(i).isNull()));
  return widest;
}

// Every notes editor at its window's opening size leaves the text the larger
// part of its page: every tool shows (as a picture; the lists as wide as
// their items need, the font list not as wide as the longest family the
// machine has), none behind an overflow arrow or past the window's edge; on
// a 1280x1024 screen in at most three rows. ctest runs this on a 1280x1024
// and an 800x600 screen, with the project's own fonts and with a desktop's
// usual fonts as well.
class EveryNotesWindow : public NotesEditorsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EveryNotesWindow, LeavesTheTextTheLargerPartAtItsOpeningSize) {
  const QString name = QLatin1String(GetParam());
  const QSize screen = QGuiApplication::primaryScreen()->size();
  // Only screens of at least 1280x1024 get the row limit and the text-share check.
  const bool large = screen.width() >= 1280 && screen.height() >= 1024;
  bool opened = false;
  open(name, [&](TRichEditPanel& p) {
    opened = true;
    showPageOf(&p);
    settle();
    QWidget* window = p.window();
    QList<QToolBar*> rows = ToolBarRows(p.WPToolPanel1);
    // The word processor's second tool panel stands above the notes panel.
    int outside = 0;
    if (auto* second = window->findChild<QToolBar*>("WPToolPanel2")) {
      rows = ToolBarRows(second) + rows;
      for (QToolBar* r : ToolBarRows(second)) outside += r->isVisible() ? r->height() : 0;
    }
    int shown = 0;
    for (QToolBar* bar : rows) {
      if (!bar->isVisible()) continue;
      ++shown;
      auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
      EXPECT_FALSE(more && more->isVisible()) << name.toStdString() << ": " << bar->objectName().toStdString();
      for (QAction* a : bar->actions()) {
        if (a->isSeparator() || !a->isVisible()) continue;
        QWidget* tool = bar->widgetForAction(a);
        const std::string what = name.toStdString() + ": " + (tool ? tool->accessibleName() : a->text()).toStdString();
        ASSERT_TRUE(tool && tool->isVisible()) << what;
        // The tool's rectangle in window coordinates; it must lie inside the window's rect.
        const QRect at(tool->mapTo(window, QPoint(0, 0)), tool->size());
        EXPECT_TRUE(window->rect().contains(at)) << what << " lies past the window's edge";
        if (auto* button = qobject_cast<QToolButton*>(tool)) {
          EXPECT_FALSE(button->icon().pixmap(16).isNull()) << what << " has no picture";
          EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly) << what << " shows its caption";
        }
        if (auto* list = qobject_cast<QComboBox*>(tool)) {
          if (qobject_cast<QFontComboBox*>(list)) {
            // The font list may be at most as wide as its widest name cut to 16 characters, plus 8
            // pixels. When the full widest name needs more than that, the list must also be
            // narrower than that name.
            EXPECT_LE(list->width(), widestItem(list, 16) + 8) << what;
            if (widestItem(list) > widestItem(list, 16) + 8) EXPECT_LT(list->width(), widestItem(list)) << what;
          } else {
            EXPECT_LE(list->width(), widestItem(list) + 8) << what;
          }
        }
      }
    }
    EXPECT_GE(shown, 1) << name.toStdString();
    if (large) {
      EXPECT_LE(shown, 3) << name.toStdString() << ": the panel " << p.width() << "x" << p.height() << " in "
                          << window->width() << "x" << window->height();
      // Twice the text height must reach the panel height plus the outside rows. For example, a
      // 400-pixel panel with 60 pixels of outside rows needs at least 230 pixels of text.
      EXPECT_GE(2 * p.WPT->height(), p.height() + outside)
          << name.toStdString() << ": the text " << p.WPT->height() << " px of " << p.height() + outside;
    }
  });
  EXPECT_TRUE(opened) << name.toStdString();
}

// The editors in kEditors plus policy coverage, quick dial and the three menu-bar windows, so
// every opener in open() is measured.
const char* const kNotesWindows[] = {"client",       "dependent",        "activity",      "agent",
                                     "underwriting", "policy",           "policy coverage", "annuity",
                                     "stock",        "variable annuity", "variable life", "other assets",
                                     "agent appointment", "agent directory", "mailing list", "quick dial",
                                     "word processor", "quick write editor", "e-mail"};

INSTANTIATE_TEST_SUITE_P(NotesWindows, EveryNotesWindow, ::testing::ValuesIn(kNotesWindows),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           QString n = QString::fromLatin1(info.param);
                           n.remove(' ').remove('-');
                           return n.toStdString();
                         });

// The phone book's note has a short tool bar and a pop-up menu of two items.
TEST_F(NotesEditorsTest, QuickDialNotesCarryTheirShortToolBarAndMenu) {
  bool opened = false;
  // Selecting all before the font command makes italic apply to the whole text; the end of the
  // stored document is read back to check it. Fit Width must move the zoom away from 100.
  quickDial([&](TRichEditPanel& p) {
    opened = true;
    QStringList items, disabled;
    collect(p.PopupMenu1, items, disabled);
    EXPECT_EQ(items, QStringList({"Font1|Change &Font|", "PageSetup1|Page &Setup|"}));
    EXPECT_EQ(tools(p), QStringList({"Print", "Printer Setup", "Bold", "Italic", "Underline", "Align Left",
                                     "Align Center", "Align Full", "Align Right", "Select All", "Cut", "Copy", "Paste",
                                     "Zoom In", "Zoom Out", "Fit Width", "Fit Height"}));
    p.WPT->insertPlainText("Ask for Lee");
    p.SelectAll1Click();
    script.expect<TFontDlg>([](TFontDlg& d) {
      d.Italic->setChecked(true);
      return int(mrOk);
    });
    // The first pop-up item is Change Font, as the list checked above shows.
    p.PopupMenu1->actions()[0]->trigger();
    RichDocument back;
    back.loadRtf(p.rtf());
    QTextCursor c(back.textDocument());
    c.movePosition(QTextCursor::End);
    EXPECT_TRUE(c.charFormat().fontItalic());
    p.Command("FitWidthSBtn")->trigger();
    EXPECT_NE(p.zoom(), 100);
  });
  EXPECT_TRUE(opened);
}

TEST_F(NotesEditorsTest, QuickMergeStartsAClientNoteFromTheLibraryLetterMergedForTheClient) {
  TfmClient* w = clientWindow();
  w->TNclient->setCurrentIndex(cpNotes);
  settle();
  TNotesPane* pane = w->NotesPane;
  // The fixed clock makes the new note's description predictable.
  pane->Panel->clock = [] { return kNow; };
  ASSERT_TRUE(pane->Panel->QuickMergeAction->isVisible());
  ASSERT_TRUE(pane->Panel->QuickMergeAction->isEnabled());
  // Cancel starts nothing.
  script.expect<TfmQWSelect>([](TfmQWSelect&) { return int(mrCancel); });
  pane->Panel->QuickMergeAction->trigger();
  EXPECT_EQ(ColumnValues("dbKLDS", "CNOTE", "NoteDesc"), QStringList());
  // Picking "Welcome" turns Automatic Merge on. OK then stores a new note whose description is the
  // clock's time and whose text is the letter merged for client 7.
  script.expect<TfmQWSelect>([](TfmQWSelect& s) {
    s.DocumentList->setCurrentItem(s.DocumentList->findItems("Welcome", Qt::MatchExactly).value(0));
    s.DocumentListClick();
    EXPECT_TRUE(s.AutoMerge->isChecked());
    s.OKBtnClick();
    return s.ModalResult();
  });
  pane->Panel->QuickMergeAction->trigger();
  EXPECT_TRUE(script.unexpected().isEmpty());
  EXPECT_EQ(ColumnValues("dbKLDS", "CNOTE", "NoteDesc"), QStringList{"2024-Mar-07 03:05p"});
  RichDocument note;
  note.loadRtf(ColumnValues("dbKLDS", "CNOTE", "NoteText").value(0).toLatin1());
  EXPECT_EQ(note.toPlainText(), "Dear Chidi of Boston");
  // After Quick Merge the pane is not editing, because the note was saved rather than left open.
  EXPECT_FALSE(pane->Editing());
  EXPECT_EQ(pane->Panel->document().toPlainText(), "Dear Chidi of Boston");

  // Without Automatic Merge the letter keeps its fields.
  pane->Panel->clock = [] { return kNow.addSecs(120); };
  script.expect<TfmQWSelect>([](TfmQWSelect& s) {
    s.DocumentList->setCurrentRow(0);
    s.DocumentListClick();
    s.AutoMerge->setChecked(false);
    s.OKBtnClick();
    return s.ModalResult();
  });
  pane->Panel->QuickMergeAction->trigger();
  // Both of the letter's fields remain fields.
  EXPECT_EQ(pane->Panel->document().mergeFields().size(), 2);
}

TEST_F(NotesEditorsTest, MergePrintOfAClientNotePrintsTheClientsValues) {
  TfmClient* w = clientWindow();
  w->TNclient->setCurrentIndex(cpNotes);
  settle();
  TNotesPane* pane = w->NotesPane;
  // Builds a note with two fields and saves it, then merge-prints two copies. The PDF must hold
  // the merged line twice, while the stored RTF still holds the fields.
  pane->AddNoteBtnClick();
  TRichEditPanel* p = pane->Panel;
  p->WPT->insertPlainText("Call ");
  script.expect<TfmMergeFields>([](TfmMergeFields& f) {
    f.ListBox1->setCurrentItem(f.ListBox1->findItems("FirstName", Qt::MatchExactly).value(0));
    f.OKBtnClick();
    return f.ModalResult();
  });
  p->Command("MailMergeField1")->trigger();
  p->WPT->insertPlainText(" in ");
  script.expect<TfmMergeFields>([](TfmMergeFields& f) {
    f.ListBox1->setCurrentItem(f.ListBox1->findItems("City", Qt::MatchExactly).value(0));
    f.OKBtnClick();
    return f.ModalResult();
  });
  p->Command("MailMergeField1")->trigger();
  pane->SaveNoteBtnClick();
  const QString stored = ColumnValues("dbKLDS", "CNOTE", "NoteText").value(0);
  copies = 2;
  p->Command("MergePrint1")->trigger();
  EXPECT_EQ(pdfText(pdf).count("Call Chidi in Boston"), 2) << pdfText(pdf).toStdString();
  EXPECT_EQ(ColumnValues("dbKLDS", "CNOTE", "NoteText").value(0), stored) << "the stored note keeps its fields";
  EXPECT_FALSE(pane->Editing());
}

TEST_F(NotesEditorsTest, PolicyDefaultsOpenOnThePolicyCategoryAndApplyToTheNextNewPolicy) {
  // Saving Defaults writes "2.000" under the policy category and leaves the open note's margin at
  // 1440. The next new policy note starts at 2.000 × 1440 = 2880 with 14-point text, and its RTF
  // keeps that margin.
  product(pkPolicy, "WPTComments", [&](TRichEditPanel& p) {
    EXPECT_EQ(p.document().page.LeftMargin, 1440) << "no defaults stored yet";
    script.expect<TfmWPSetup>([](TfmWPSetup& s) {
      EXPECT_EQ(s.Category, "PolicyCommentsNotes");
      EXPECT_EQ(s.CategoryList->currentText(), "PolicyCommentsNotes");
      s.FontSize->setText("14");
      s.LM->setText("2.000");
      s.BitBtnOkClick();
      return s.ModalResult();
    });
    p.Command("Defaults1")->trigger();
    EXPECT_EQ(p.document().page.LeftMargin, 1440) << "an open note keeps its page";
  });
  EXPECT_EQ(main->UserIni()->ReadString("PolicyCommentsNotes", "LeftMargin", ""), "2.000");
  product(pkPolicy, "WPTComments", [&](TRichEditPanel& p) {
    EXPECT_EQ(p.document().page.LeftMargin, 2880);
    EXPECT_EQ(p.document().defaultFont().pointSize(), 14);
    p.WPT->insertPlainText("Rider review");
    RichDocument back;
    back.loadRtf(p.rtf());
    EXPECT_EQ(back.page.LeftMargin, 2880);
  });
  // The coverage notes have their own category, and no merge print there.
  product(pkPolicy, "WPTRiders", [&](TRichEditPanel& p) {
    EXPECT_EQ(p.Category, "PolicyCoverageNotes");
    EXPECT_EQ(p.document().page.LeftMargin, 1440);
    EXPECT_FALSE(p.Command("MergePrint1")->isEnabled());
  });
}

// A mailing list's Add starts the notes with the list's defaults, and their
// merge fields take the list row's values (Home from PhoneHome).
TEST_F(NotesEditorsTest, MailingListNotesTakeTheListDefaultsAndMergeWithTheListRow) {
  // 1.5 in the INI becomes 1.5 × 1440 = 2160 as the new note's left margin.
  main->UserIni()->WriteString("MassMailingNotes", "FontSize", "11");
  main->UserIni()->WriteString("MassMailingNotes", "LeftMargin", "1.5");
  mailingList([&](TRichEditPanel& p) {
    EXPECT_EQ(p.document().page.LeftMargin, 2160);
    EXPECT_EQ(p.document().defaultFont().pointSize(), 11);
    // Values are written into the list row directly and saved; Merge Print then fills the fields
    // from that row, while the note itself keeps its three fields.
    TTable& row = fmLeadEdit->DBlead;
    row.FieldByName("LastName")->setAsString("Lee");
    row.FieldByName("FirstName")->setAsString("Ann");
    row.FieldByName("PhoneHome")->setAsString("555-123-4567");
    row.FieldByName("Company")->setAsString("Lee Farms");
    row.FieldByName("City")->setAsString("Dover");
    p.WPT->insertPlainText("Ring ");
    QTextCursor c = p.WPT->textCursor();
    InsertMergeField(c, 2, "FirstName");
    c.insertText(" at ");
    InsertMergeField(c, 21, "Home");
    c.insertText(" / ");
    InsertMergeField(c, 1, "AutoAddress");
    fmLeadEdit->SaveBtnClick();
    copies = 1;
    p.Command("MergePrint1")->trigger();
    const QString out = pdfText(pdf);
    EXPECT_TRUE(out.contains("Ring Ann at 555-123-4567")) << out.toStdString();
    EXPECT_TRUE(out.contains("Lee Farms")) << "the list row's address block names its company";
    EXPECT_EQ(p.document().mergeFields().size(), 3);
  });
}

// Closing a window whose notes listen to its own tables frees the panel
// after the tables: nothing may reach them then (AddressSanitizer saw it).
TEST_F(NotesEditorsTest, ClosingAnAgentWindowWithTypedNotesTouchesNothingFreed) {
  // Shown rather than modal, so typing puts the agent table into edit before the close. Nothing
  // was saved, so the stored comments stay empty.
  auto* f = CreateForm<TfmComAgentEdit>(main);
  f->show();
  settle();
  f->WPT->WPT->insertPlainText("Prefers e-mail");
  EXPECT_EQ(f->DBcomagent->State(), dsEdit);
  f->Close();
  f->Free();
  settle();
  EXPECT_EQ(ColumnValues("dbKLDS", "COMAGENT", "Comments"), QStringList{""});
}

}  // namespace

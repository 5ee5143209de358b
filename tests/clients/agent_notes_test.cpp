// Agent Notes: the agent's named notes in ANOTE, opened from Agent > Notes.
#include <QSplitter>
#include <QTextCursor>
#include <QToolBar>

#include "client_fixture.h"
#include "clients/notes/agent_notes.h"
#include "clients/notes/notes_pane.h"
#include "platform/richtext/rich_edit_panel.h"

using namespace clients_test;

namespace {

class AgentNotesTest : public ClientWindowTest {
 protected:
  void SetUp() override {
    ClientWindowTest::SetUp();
    schema::CreateTables(klds, {schema::FindTableDef("ANOTE")});
  }
  // Returns the global window pointer after the menu click. The pointer is null if the window did
  // not open.
  TfmANoteList* openNotes() {
    main->Click("Notes1");
    settle();
    return fmANoteList;
  }
  // Inserts text at the end of the rich text document, as if typed. settle lets the window react,
  // which for a stored note starts its edit.
  void type(TfmANoteList* w, const QString& text) {
    QTextCursor c(w->Panel->document().textDocument());
    c.movePosition(QTextCursor::End);
    c.insertText(text);
    settle();
  }
  // Starts a new record, puts the description into NoteID, adds the text, then saves. A successful
  // save leaves the window out of edit.
  void addNote(TfmANoteList* w, const QString& id, const QString& text) {
    w->NewSBtnClick();
    w->DBanote.FieldByName("NoteID")->setAsString(id);
    type(w, text);
    w->SaveWPToolButtonClick();
  }
  QString storedText(const QString& id) {
    TQuery q;
    q.setDatabaseName(klds);
    q.SQL() << "select NoteText from \"ANOTE.DB\" where NoteID = :i";
    q.ParamByName("i")->setAsString(id);
    q.Open();
    RichDocument d;
    if (!q.Eof()) d.loadRtf(q.Fields(0)->AsBlob());
    return q.Eof() ? QStringLiteral("<none>") : d.toPlainText();
  }
};

TEST_F(AgentNotesTest, NotesAreAddedEditedAndKeyedByDescription) {
  TfmANoteList* w = openNotes();
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(main->Item("Notes1")->isEnabled()) << "single instance";
  addNote(w, "Carriers", "Call Acme on Monday.");
  EXPECT_FALSE(w->Editing());
  EXPECT_EQ(storedText("Carriers"), "Call Acme on Monday.");

  // While a note is pending, New, Delete and Exit are disabled.
  w->NewSBtnClick();
  EXPECT_FALSE(w->NewSBtn->isEnabled());
  EXPECT_FALSE(w->DeleteSBtn->isEnabled());
  EXPECT_FALSE(w->FileExitSBtn->isEnabled());
  EXPECT_TRUE(w->SaveWPToolButton->isEnabled());
  // The same description again: the engine's key message, still pending.
  w->DBanote.FieldByName("NoteID")->setAsString("Carriers");
  type(w, "Second");
  dlg.clear();
  w->SaveWPToolButtonClick();
  // The failed save shows exactly one message, an error, and the new note stays in edit with its
  // typed text.
  EXPECT_EQ(dlg.messages().size(), 1u);
  EXPECT_EQ(dlg.messages().back().type, mtError);
  EXPECT_TRUE(w->Editing());
  // A new description lets the same pending note post.
  w->DBanote.FieldByName("NoteID")->setAsString("Renewals");
  w->SaveWPToolButtonClick();
  EXPECT_FALSE(w->Editing());
  EXPECT_EQ(rows("ANOTE", "NoteID"), (QStringList{"Carriers", "Renewals"}));

  // Typing into a stored note starts its edit; closing asks and No drops it.
  w->DBanote.First();
  settle();
  type(w, " Changed.");
  EXPECT_TRUE(w->Editing());
  // The No answer is queued before Close asks whether to save the changes.
  dlg.answer(mrNo);
  w->Close();
  settle();
  EXPECT_EQ(dlg.last(), kSaveChanges);
  // Closing clears the global pointer and leaves the stored note unchanged.
  EXPECT_EQ(fmANoteList, nullptr);
  EXPECT_EQ(storedText("Carriers"), "Call Acme on Monday.");
  EXPECT_TRUE(main->Item("Notes1")->isEnabled());

  // Delete asks first.
  w = openNotes();
  // Yes is queued before Delete asks. After reopening, the current record is Carriers, and that is
  // the one removed.
  dlg.answer(mrYes);
  w->DeleteSBtnClick();
  EXPECT_EQ(rows("ANOTE", "NoteID"), QStringList{"Renewals"});
}

}  // namespace

namespace {

TEST_F(AgentNotesTest, HelpPagesOfTheNotesWindowsExist) {
  // Both help pages must exist in the help folder of the source tree.
  for (const char* page : {"agent_notes.html", "dependent_editor.html"})
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1/") + page)) << page;
  QFile map(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1/CONTEXT.MAP"));
  ASSERT_TRUE(map.open(QIODevice::ReadOnly));
  const QString text = QString::fromLatin1(map.readAll());
  // The context map ties each help context number to its page, written as number=page.
  EXPECT_TRUE(text.contains(QStringLiteral("%1=agent_notes.html").arg(kAgentNotesHelpContext)));
  EXPECT_TRUE(text.contains(QStringLiteral("1100=dependent_editor.html")));
}

TEST_F(AgentNotesTest, WindowKeepsItsPlacementAndTheDescriptionListsWidth) {
  TfmANoteList* w = openNotes();
  ASSERT_NE(w->MdiChild(), nullptr);
  const QRect at(10, 20, 700, 450);
  w->MdiChild()->setGeometry(at);
  // Resizes the splitter so the description panel's width is set by the test before it is
  // measured.
  w->findChild<QSplitter*>("Splitter")->setSizes({170, 500});
  settle();
  const int listWidth = w->findChild<QWidget*>("DescriptionPanel")->width();
  w->Close();
  settle();
  w = openNotes();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->MdiChild()->geometry(), at);
  EXPECT_EQ(w->findChild<QWidget*>("DescriptionPanel")->width(), listWidth);
  w->Close();
  settle();
  // Removes the stored width so later tests open with the default panel.
  TFormStorage(nullptr, "AgentNotesWindow").DeleteValue("DescriptionPanel_Width");
}

}  // namespace

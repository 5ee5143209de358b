// Agent Notes' field table checked against the live window: the list's
// caption letter reaches the list of descriptions, and a description typed
// into a new note's cell keeps at most 64 characters; the tool buttons'
// hints, and which of them a note being read or edited offers.
#include <QTextEdit>
#include <QToolButton>

#include "client_fixture.h"
#include "clients/notes/agent_notes.h"
#include "platform/richtext/rich_edit_panel.h"
#include "support/data_folders.h"
#include "support/user_actions.h"
#include "support/window_fields.h"

using namespace clients_test;
using namespace window_fields;

namespace {

class NotesFieldsTest : public ClientWindowTest {
 protected:
  void SetUp() override {
    ClientWindowTest::SetUp();
    schema::CreateTables(klds, {schema::FindTableDef("ANOTE")});
  }
};

TEST_F(NotesFieldsTest, TheAgentNotesDescriptions) {
  main->Click("Notes1");
  settle();
  TfmANoteList* w = fmANoteList;
  ASSERT_NE(w, nullptr);
  static const std::string long70 = "Renewal calls " + std::string(56, 'x');
  const TFieldRule rule = {.box = "db_note_desc", .field = "NoteID", .caption = "&Note Descriptions",
                           .typed = long70.c_str(), .rule = "a note's description: at most 64 characters"};
  ExpectCaption(*w, rule);
  // New puts the focus into the descriptions, where the user types.
  w->NewSBtnClick();
  settle();
  ASSERT_EQ(QApplication::focusWidget(), w->db_note_desc);
  for (const QChar c : QString::fromStdString(long70)) TypeKeys(QApplication::focusWidget(), QString(c));
  PressKey(QApplication::focusWidget(), Qt::Key_Return);
  settle();
  w->SaveWPToolButtonClick();
  EXPECT_EQ(rows("ANOTE", "NoteID"), QStringList{QString::fromStdString(long70.substr(0, 64))});
}

TEST_F(NotesFieldsTest, TheAgentNotesToolButtons) {
  AddRow(klds, "ANOTE", {{"NoteID", "Renewals"}, {"NoteText", "Call in May"}});
  main->Click("Notes1");
  settle();
  TfmANoteList* w = fmANoteList;
  ASSERT_NE(w, nullptr);
  const TFieldRule reading[] = {
      {.box = "NewSBtn", .hint = "Add Note", .state = "enabled"},
      {.box = "DeleteSBtn", .hint = "Delete Note", .state = "enabled"},
      {.box = "SaveWPToolButton", .hint = "Save Changes", .state = "disabled", .rule = "nothing to save"},
      {.box = "CancelWPToolButton", .hint = "Cancel Changes", .state = "disabled"},
      {.box = "FileExitSBtn", .hint = "Exit Agent Notes", .state = "enabled"},
  };
  const TFieldRule editing[] = {
      {.box = "NewSBtn", .state = "disabled", .rule = "while a note is edited"},
      {.box = "DeleteSBtn", .state = "disabled"},
      {.box = "SaveWPToolButton", .state = "enabled"},
      {.box = "CancelWPToolButton", .state = "enabled"},
      {.box = "FileExitSBtn", .state = "disabled"},
  };
  for (const TFieldRule& r : reading) ExpectState(*w, r);
  EXPECT_EQ(w->db_note_desc->ColumnOf("NoteText"), -1) << "the note itself is in the editor, not the list";
  // The first change of the note's text puts it into edit.
  QTextEdit* text = w->Panel->WPT;
  Enter(text);
  QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(text, " and June");
  settle();
  for (const TFieldRule& r : editing) ExpectState(*w, r);
  ClickButton(w->SaveWPToolButton);
  settle();
  for (const TFieldRule& r : reading) ExpectState(*w, r);
  EXPECT_EQ(rows("ANOTE", "NoteID"), QStringList{"Renewals"});
}

}  // namespace

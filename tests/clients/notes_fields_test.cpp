// Agent Notes' field table checked against the live window: the list's
// caption letter reaches the list of descriptions, and a description typed
// into a new note's cell keeps at most 64 characters.
#include "client_fixture.h"
#include "clients/notes/agent_notes.h"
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

}  // namespace

#include <gtest/gtest.h>

#include "platform/ui/dialogs.h"
#include "support/scripted_dialogs.h"

TEST(Dialogs, ScriptedServiceRecordsAndAnswers) {
  ScriptedDialogs dlg;
  EXPECT_EQ(MessageDlg("Invalid Client ID", mtError, mbOK), mrOk);
  dlg.answer(mrYes);
  EXPECT_EQ(MessageDlg("Discard Changes?", mtConfirmation, mbYesNo), mrYes);
  ASSERT_EQ(dlg.messages().size(), 2u);
  EXPECT_EQ(dlg.messages()[0].caption, "Error");
  EXPECT_EQ(dlg.messages()[1].caption, "Confirm");
  dlg.type("45");
  QString v = "30";
  EXPECT_TRUE(InputQuery("Change Control Scaling", "Enter New Value", v));
  EXPECT_EQ(v, "45");
  dlg.cancelInput();
  EXPECT_EQ(InputBox("c", "p", "def"), "def");
}

TEST(Dialogs, IntegerPromptFallsBackWithMessage) {
  struct Case {
    const char* typed;  // nullptr: Cancel
    TIntegerInput::Outcome outcome;
    int value;
    bool warned;
  };
  const Case cases[] = {
      {"45", TIntegerInput::Entered, 45, false},
      {" -5 ", TIntegerInput::Entered, -5, false},
      {"abc", TIntegerInput::Defaulted, 30, true},
      {"", TIntegerInput::Defaulted, 30, true},
      {"12.5", TIntegerInput::Defaulted, 30, true},
      {"99999999999", TIntegerInput::Defaulted, 30, true},
      {nullptr, TIntegerInput::Cancelled, 60, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed ? c.typed : "(cancel)");
    ScriptedDialogs dlg;
    if (c.typed)
      dlg.type(c.typed);
    else
      dlg.cancelInput();
    const TIntegerInput r =
        InputInteger("Set Reminder Refresh Interval", "Interval in seconds:", 60, 30);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.entered(), c.outcome == TIntegerInput::Entered);
    ASSERT_EQ(dlg.prompts, QStringList({"Set Reminder Refresh Interval|Interval in seconds:"}));
    if (c.warned) {
      ASSERT_EQ(dlg.messages().size(), 1u);
      EXPECT_EQ(dlg.last(), "Invalid Value, default value used");
      EXPECT_EQ(dlg.messages()[0].type, mtWarning);
      EXPECT_EQ(dlg.messages()[0].buttons, TMsgDlgButtons(mbOK));
    } else {
      EXPECT_TRUE(dlg.messages().empty());
    }
  }
}

/*
 * Tests the message and input dialog calls while a ScriptedDialogs object is alive; it records
 * every message shown and supplies queued answers, typed text or a cancel in place of a user. The
 * first test checks the answer given when none is queued, the captions chosen from the message
 * type and how typed or cancelled input reaches InputQuery and InputBox. The second drives
 * InputInteger through a table of typed values and checks its four outcomes, the value it returns
 * and the single message a bad entry brings.
 */
#include <gtest/gtest.h>

#include "platform/ui/dialogs.h"
#include "support/scripted_dialogs.h"

TEST(Dialogs, ScriptedServiceRecordsAndAnswers) {
  ScriptedDialogs dlg;
  // No answer has been queued yet, and the call is expected to return mrOk.
  EXPECT_EQ(MessageDlg("Invalid Client ID", mtError, mbOK), mrOk);
  dlg.answer(mrYes);
  EXPECT_EQ(MessageDlg("Discard Changes?", mtConfirmation, mbYesNo), mrYes);
  ASSERT_EQ(dlg.messages().size(), 2u);
  // The caption follows the message type: mtError gives "Error" and mtConfirmation gives
  // "Confirm".
  EXPECT_EQ(dlg.messages()[0].caption, "Error");
  EXPECT_EQ(dlg.messages()[1].caption, "Confirm");
  dlg.type("45");
  QString v = "30";
  // InputQuery returns true and overwrites v's earlier "30" with the typed text.
  EXPECT_TRUE(InputQuery("Change Control Scaling", "Enter New Value", v));
  EXPECT_EQ(v, "45");
  dlg.cancelInput();
  // After a cancelled input, InputBox returns its default argument unchanged.
  EXPECT_EQ(InputBox("c", "p", "def"), "def");
}

TEST(Dialogs, IntegerPromptFallsBackOrRefusesWithMessage) {
  // One row per typed entry: the expected outcome, the value InputInteger returns and the one
  // message expected, or none.
  struct Case {
    const char* typed;  // nullptr: Cancel
    TIntegerInput::Outcome outcome;
    int value;
    const char* message;  // nullptr: none
  };
  const char* kDefaulted = "Invalid Value, default value used";
  const char* kRefused = "Value out of range: enter a whole number from -10 to 2147483.";
  const Case cases[] = {
      {"45", TIntegerInput::Entered, 45, nullptr},
      {" -5 ", TIntegerInput::Entered, -5, nullptr},
      {"2147483", TIntegerInput::Entered, 2147483, nullptr},
      {"-10", TIntegerInput::Entered, -10, nullptr},
      {"abc", TIntegerInput::Defaulted, 30, kDefaulted},
      {"", TIntegerInput::Defaulted, 30, kDefaulted},
      {"12.5", TIntegerInput::Defaulted, 30, kDefaulted},
      {"-", TIntegerInput::Defaulted, 30, kDefaulted},
      // Whole numbers the use cannot hold, however many digits.
      {"2147484", TIntegerInput::Refused, 60, kRefused},
      {"3000000", TIntegerInput::Refused, 60, kRefused},
      {"-11", TIntegerInput::Refused, 60, kRefused},
      {"99999999999", TIntegerInput::Refused, 60, kRefused},
      {"-99999999999999999999999", TIntegerInput::Refused, 60, kRefused},
      {nullptr, TIntegerInput::Cancelled, 60, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed ? c.typed : "(cancel)");
    ScriptedDialogs dlg;
    if (c.typed)
      dlg.type(c.typed);
    else
      dlg.cancelInput();
    // Traced through the table, 60 is what Cancel and an out-of-range whole number return, and 30
    // is what text that is not a whole number returns; the accepted range is -10 to 2147483, ends
    // included.
    const TIntegerInput r = InputInteger("Set Reminder Refresh Interval", "Interval in seconds:", 60, 30, -10, 2147483);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.entered(), c.outcome == TIntegerInput::Entered);
    // Refused also counts as cancelled, so a caller that checks only cancelled() treats an
    // out-of-range entry like Cancel.
    EXPECT_EQ(r.cancelled(), c.outcome == TIntegerInput::Cancelled || c.outcome == TIntegerInput::Refused);
    ASSERT_EQ(dlg.prompts, QStringList({"Set Reminder Refresh Interval|Interval in seconds:"}));
    if (c.message) {
      ASSERT_EQ(dlg.messages().size(), 1u);
      EXPECT_EQ(dlg.last(), c.message);
      // Refusal is shown as an error and defaulting as a warning, each with only an OK button.
      EXPECT_EQ(dlg.messages()[0].type, c.outcome == TIntegerInput::Refused ? mtError : mtWarning);
      EXPECT_EQ(dlg.messages()[0].buttons, TMsgDlgButtons(mbOK));
    } else {
      EXPECT_TRUE(dlg.messages().empty());
    }
  }
  // Without a range every whole number an int holds is taken.
  ScriptedDialogs dlg;
  // With only default and fallback given, no range applies: INT_MIN is taken, and one past INT_MAX
  // is refused.
  dlg.type("-2147483648");
  EXPECT_EQ(InputInteger("c", "p", 1, 2).value, std::numeric_limits<int>::min());
  dlg.type("2147483648");
  EXPECT_EQ(InputInteger("c", "p", 1, 2).outcome, TIntegerInput::Refused);
}

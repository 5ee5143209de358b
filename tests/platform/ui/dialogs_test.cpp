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

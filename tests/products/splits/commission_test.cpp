// Commission splits of one product, their editors and the commission
// library: templates applied and saved, the range of a split, the key of one
// agent per product, and lists that never mix products or kinds.
#include <QListWidget>
#include <QPushButton>

#include "platform/ui/data_grid.h"
#include "platform/win/help.h"
#include "products/center/product_links.h"
#include "products/splits/commission_editors.h"
#include "products/splits/commission_library.h"
#include "products/splits/commission_list_window.h"
#include "products/splits/splits_commands.h"
#include "core/main/main_window.h"
#include "splits_fixture.h"

namespace {

// Columns read back by rows() in the order the expected "a|b|c" strings use; a leading 7|0|1 is
// ClientID, DependentID and SequenceNo.
const QStringList kSplitFields = {"ClientID", "DependentID", "SequenceNo", "Agent", "AgentNo", "Split",
                                  "C_y1",     "C_y10plus",   "Ls_y3",      "OrLs_y10plus", "Override", "OverrideMethod"};

class CommissionTest : public SplitsFixture {
 protected:
  void SetUp() override {
    SplitsFixture::SetUp();
    // OpenCommissionList goes through the opener set here. TearDown clears it again, so the
    // registration test below can check that starting the main window sets it by itself.
    SetCommissionListOpener(&OpenCommissionListWindow);
  }
  void TearDown() override { SetCommissionListOpener({}); }

  // Adds one policy template to PCOMML whose only varying rate is C_y1, so a test can tell which
  // template a split was copied from.
  static void addTemplate(const QString& name, double c1) {
    AddRow(KLDS, "PCOMML", {{"Description", name}, {"Agent", "Jones, Bo"}, {"AgentNo", "B2"}, {"Split", 60},
                            {"C_y1", c1}, {"C_y10plus", 2.5}, {"Ls_y3", 7}, {"OrLs_y10plus", 1.25},
                            {"Override", true}, {"OverrideMethod", "C"}});
  }
  // Opens the policy list of (7, 0, seq); `inList` runs inside it.
  void onList(int kind, int seq, std::function<void(TfmCommList&)> inList) {
    // The handler runs on the list while it is open modally, and returning mrCancel closes it once
    // inList is done. A window that opens with no expectation for it is reported by unexpected(),
    // which must stay empty.
    TModalScript script;
    script.expect<TfmCommList>([&](TfmCommList& l) {
      inList(l);
      return int(mrCancel);
    });
    OpenCommissionList(nullptr, kind, 7, 0, int16_t(seq));
    settle();
    EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join(",").toStdString();
  }
  // Adds (or edits) a split through the list's button; the editor step
  // does what `inEditor` says and returns its result.
  static void runEditor(QPushButton* button, std::function<int(TfmCommEdit&)> inEditor) {
    // A pending() of 0 shows that the click really opened an editor and that its handler ran.
    TModalScript script;
    script.expect<TfmCommEdit>(inEditor);
    ClickButton(button);
    EXPECT_EQ(script.pending(), 0);
  }
  static void chooseTemplate(TfmCommEdit& e, int row) {
    // Picks row `row` of the library list opened by the editor's library button and presses OK.
    // Returning mrNone leaves the closing of the list to that OK click.
    TModalScript lib;
    lib.expect<TfmCommLibList>([row](TfmCommLibList& l) {
      l.TemplateList->setCurrentRow(row);
      ClickButton(l.OKBtn);
      return int(mrNone);
    });
    ClickButton(e.CommLibBtn);
  }
};

TEST_F(CommissionTest, TemplateAppliedToPolicyCopiesRatesAndLaterTemplateChangesLeaveTheSplitAlone) {
  addTemplate("Standard", 55);
  onList(1, 1, [&](TfmCommList& l) {
    EXPECT_EQ(l.Caption(), "Policy Commission List");
    runEditor(l.AddBtn, [&](TfmCommEdit& e) {
      EXPECT_EQ(e.Caption(), "Policy Commission Information");
      TDataSet& s = *e.DScomm.DataSet();
      EXPECT_EQ(s.FieldByName("Agent")->AsString(), "");
      // A new policy split starts with an empty agent and the whole 100 percent split.
      EXPECT_EQ(s.FieldByName("Split")->AsFloat(), 100);
      chooseTemplate(e, 0);
      EXPECT_EQ(s.FieldByName("Agent")->AsString(), "Jones, Bo");
      dialogs.answer(mrNo);  // "Save To Library?"
      ClickButton(e.SaveBtn);
      return int(mrNone);
    });
    // Saving posts the split into the list's table, which now holds one row.
    EXPECT_EQ(l.Table().RecordCount(), 1);
  });
  EXPECT_EQ(dialogs.last(), kSaveToLibrary);
  // Every value of the Standard template lands in the split of client 7, dependent 0, sequence 1:
  // C_y1 55, C_y10plus 2.5, Ls_y3 7, OrLs_y10plus 1.25, and override on with method C.
  const QStringList expected = {"7|0|1|Jones, Bo|B2|60|55|2.5|7|1.25|True|C"};
  EXPECT_EQ(rows("PCOMM", kSplitFields), expected);

  // The template changes afterwards; the policy's split keeps its rates.
  TTable lib;
  lib.setDatabaseName(KLDS);
  lib.setTableName("PCOMML");
  lib.Open();
  // PCOMML holds only the Standard row, so editing at its first row changes that template's C_y1
  // from 55 to 99.
  lib.Edit();
  lib.FieldByName("C_y1")->setAsFloat(99);
  lib.Post();
  lib.Close();
  // The split still reads 55, so applying a template copies its values into the split rather than
  // linking to the template.
  EXPECT_EQ(rows("PCOMM", kSplitFields), expected);
}

TEST_F(CommissionTest, SplitSavedToLibraryReproducesEveryRateOnAnotherPolicy) {
  onList(1, 1, [&](TfmCommList& l) {
    runEditor(l.AddBtn, [&](TfmCommEdit& e) {
      TDataSet& s = *e.DScomm.DataSet();
      s.FieldByName("Agent")->setAsString("Smith, Al");
      typeInto(static_cast<QLineEdit*>(e.Control("Split")), "40");
      s.FieldByName("Ls_y3")->setAsFloat(3.5);
      s.FieldByName("OrLs_y10plus")->setAsFloat(0.75);
      // Yes to "Save To Library?" brings up a name prompt. The typed text answers that prompt and
      // becomes the template's Description.
      dialogs.answer(mrYes);
      dialogs.type("Smith forty");
      ClickButton(e.SaveBtn);
      return int(mrNone);
    });
  });
  EXPECT_EQ(dialogs.prompts, QStringList{"Commission Library|Enter Name"});
  EXPECT_EQ(rows("PCOMML", {"Description", "Agent", "Split", "Ls_y3", "OrLs_y10plus"}),
            QStringList{"Smith forty|Smith, Al|40|3.5|0.75"});
  onList(1, 2, [&](TfmCommList& l) {
    EXPECT_EQ(l.Table().RecordCount(), 0);  // the other policy's split is not listed here
    runEditor(l.AddBtn, [&](TfmCommEdit& e) {
      // Row 0 is the only template: the one just saved from policy 1.
      chooseTemplate(e, 0);
      dialogs.answer(mrNo);
      ClickButton(e.SaveBtn);
      return int(mrNone);
    });
  });
  // The split on sequence 2 repeats the agent, split and both rates of the one on sequence 1.
  EXPECT_EQ(rows("PCOMM", {"SequenceNo", "Agent", "Split", "Ls_y3", "OrLs_y10plus"}),
            (QStringList{"1|Smith, Al|40|3.5|0.75", "2|Smith, Al|40|3.5|0.75"}));
}

TEST_F(CommissionTest, SplitOutsideZeroToHundredIsRefusedAndNothingIsSaved) {
  onList(1, 1, [&](TfmCommList& l) {
    runEditor(l.AddBtn, [&](TfmCommEdit& e) {
      typeInto(static_cast<QLineEdit*>(e.Control("Split")), "150");
      ClickButton(e.SaveBtn);
      // Save checks Split against 0 to 100 and names both the refused value and the range.
      EXPECT_EQ(dialogs.last(), "150 is not a valid value for field 'Split'. The allowed range is 0 to 100");
      EXPECT_EQ(e.ModalResult(), mrNone);  // the editor stays open
      typeInto(static_cast<QLineEdit*>(e.Control("Split")), "25");
      // Split has been corrected to 25 first, so this message can only come from C_y2. The rates
      // are held to the same 0 to 100 range.
      typeInto(static_cast<QLineEdit*>(e.Control("C_y2")), "-1");
      ClickButton(e.SaveBtn);
      EXPECT_EQ(dialogs.last(), "-1 is not a valid value for field 'C_y2'. The allowed range is 0 to 100");
      // The user gives up: No keeps the editor open, Yes discards.
      dialogs.answer(mrNo);
      ClickButton(e.CancelBtn);
      EXPECT_TRUE(e.isVisible());
      dialogs.answer(mrYes);
      ClickButton(e.CancelBtn);
      return int(mrNone);
    });
  });
  EXPECT_EQ(dialogs.last(), kDiscardChanges);
  // Neither Save attempt wrote a row.
  EXPECT_TRUE(rows("PCOMM", {"Agent"}).isEmpty());
}

TEST_F(CommissionTest, SecondSplitOfTheSameAgentIsRefusedByTheKey) {
  // Smith, Al already has a split on sequence 1. A second split for the same agent on the same
  // product breaks the table's key.
  AddRow(KLDS, "PCOMM", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"Agent", "Smith, Al"}, {"Split", 50}});
  onList(1, 1, [&](TfmCommList& l) {
    runEditor(l.AddBtn, [&](TfmCommEdit& e) {
      e.DScomm.DataSet()->FieldByName("Agent")->setAsString("Smith, Al");
      dialogs.answer(mrNo);
      ClickButton(e.SaveBtn);
      return int(mrNone);
    });
    EXPECT_EQ(dialogs.last(), "Key violation.");
    // After the key violation the list's table is back in browse and holds only the stored split.
    EXPECT_EQ(l.Table().State(), dsBrowse);
    EXPECT_EQ(l.Table().RecordCount(), 1);
  });
  EXPECT_EQ(rows("PCOMM", {"Agent", "Split"}), QStringList{"Smith, Al|50"});
}

TEST_F(CommissionTest, EditDeleteAndCancelWithoutChanges) {
  // The stored split is on sequence 2, so the list for sequence 1 starts empty.
  AddRow(KLDS, "PCOMM", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 2}, {"Agent", "Smith, Al"}, {"Split", 50}});
  onList(1, 1, [&](TfmCommList& l) {
    // Empty list: Edit opens nothing and Delete asks nothing.
    TModalScript none;
    ClickButton(l.EditBtn);
    ClickButton(l.DeleteBtn);
    EXPECT_TRUE(none.shown().isEmpty());
    EXPECT_TRUE(dialogs.messages().empty());
  });
  onList(1, 2, [&](TfmCommList& l) {
    runEditor(l.EditBtn, [&](TfmCommEdit& e) {
      ClickButton(e.CancelBtn);  // unchanged: closes without a question
      return int(mrNone);
    });
    EXPECT_TRUE(dialogs.messages().empty());
    // A changed Split makes Save ask "Save To Library?", and No saves only the split.
    runEditor(l.EditBtn, [&](TfmCommEdit& e) {
      typeInto(static_cast<QLineEdit*>(e.Control("Split")), "45");
      dialogs.answer(mrNo);
      ClickButton(e.SaveBtn);
      return int(mrNone);
    });
    // Yes confirms the delete question, which leaves sequence 2 with no split.
    dialogs.answer(mrYes);
    ClickButton(l.DeleteBtn);
    EXPECT_EQ(dialogs.last(), kDeleteSelectedSplit);
  });
  EXPECT_TRUE(rows("PCOMM", {"Agent"}).isEmpty());
}

TEST_F(CommissionTest, LibraryListShowsOnlyItsKindAndDeletes) {
  addTemplate("Policy one", 1);
  // Two annuity templates go into ACOMML, beside the one policy template in PCOMML. The annuity
  // list (kind 2) must show only these two.
  AddRow(KLDS, "ACOMML", {{"Description", "Annuity one"}, {"Agent", "Smith, Al"}, {"Bonus", 2}});
  AddRow(KLDS, "ACOMML", {{"Description", "Annuity two"}, {"Agent", "Jones, Bo"}, {"Bonus", 3}});
  onList(2, 2, [&](TfmCommList& l) {
    EXPECT_EQ(l.Caption(), "Annuity Commission List");
    runEditor(l.AddBtn, [&](TfmCommEdit& e) {
      EXPECT_EQ(e.Caption(), "Annuity Commission Information");
      TModalScript lib;
      lib.expect<TfmCommLibList>([&](TfmCommLibList& list) {
        EXPECT_EQ(list.TemplateList->count(), 2);
        EXPECT_EQ(list.TemplateList->item(0)->text(), "Annuity one");
        dialogs.answer(mrYes);
        // Yes confirms the delete of the current template, Annuity one, which leaves one entry.
        ClickButton(list.DeleteBtn);
        EXPECT_EQ(list.TemplateList->count(), 1);
        ClickButton(list.OKBtn);  // nothing selected after the delete: no choice
        return int(mrNone);
      });
      ClickButton(e.CommLibBtn);
      // OK with no row chosen applied nothing, so the agent is still empty.
      EXPECT_EQ(e.DScomm.DataSet()->FieldByName("Agent")->AsString(), "");
      // Row 0 is now Annuity two, and the split takes its Bonus of 3 and its agent, Jones, Bo.
      chooseTemplate(e, 0);
      EXPECT_EQ(e.DScomm.DataSet()->FieldByName("Bonus")->AsFloat(), 3);
      dialogs.answer(mrNo);
      ClickButton(e.SaveBtn);
      return int(mrNone);
    });
  });
  EXPECT_EQ(rows("ACOMML", {"Description"}), QStringList{"Annuity two"});
  EXPECT_EQ(rows("ACOMM", {"SequenceNo", "Agent", "Bonus"}), QStringList{"2|Jones, Bo|3"});
  // The policy library is untouched by the delete made in the annuity library.
  EXPECT_EQ(rows("PCOMML", {"Description"}), QStringList{"Policy one"});
}

TEST_F(CommissionTest, RegistrationSetsTheOpenerAndEditorsHaveHelpPages) {
  // The opener is cleared first, so only the registration done by startMain can set it again.
  SetCommissionListOpener({});
  startMain();
  EXPECT_TRUE(HasCommissionListOpener());
  stopMain();
  SetHelpFile(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1.HLP"));
  // Each help context must resolve to the commission_splits.html page of the help file set above:
  // the three bare numbers as well as the list and library constants. The file is unset afterwards
  // so that no later test sees it.
  for (int ctx : {3000, 3001, 3002, kCommListHelpContext, kCommLibListHelpContext})
    EXPECT_TRUE(HelpPageFor(ctx).toLocalFile().endsWith("commission_splits.html")) << ctx;
  SetHelpFile(QString());
}

}  // namespace

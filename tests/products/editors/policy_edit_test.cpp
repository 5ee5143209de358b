// The policy editor driven through the Product Control Center: create, edit,
// save, cancel and delete; the payment-mode rule; refused input; the policy
// number change that carries the payments and policy receipts along.
#include <QMouseEvent>
#include <QToolButton>

#include "core/reflists/lookup_edit_dialog.h"
#include "editor_fixture.h"
#include "platform/win/help.h"
#include "products/center/product_links.h"
#include "products/editors/policy_edit.h"

namespace {

class PolicyEditTest : public EditorTest {
 protected:
  // Creates a policy through New > Policy; fill runs inside the editor.
  int create(std::function<int(TfmPolicyEdit&)> fill) {
    TModalScript script;
    script.expect<TfmPolicyEdit>(fill);
    newProduct(pkPolicy);
    EXPECT_EQ(script.pending(), 0);
    return RowCount(QStringLiteral("POLICY"));
  }
  int edit(std::function<int(TfmPolicyEdit&)> fill) {
    TModalScript script;
    script.expect<TfmPolicyEdit>(fill);
    openProduct();
    EXPECT_EQ(script.pending(), 0);
    return script.pending();
  }
  static int save(TfmPolicyEdit& e) {
    ClickButton(e.OKBtn);
    return e.ModalResult();
  }
};

// A new policy is typed in, checked on screen, saved, reopened and cancelled, then deleted
// together with its payments.
TEST_F(PolicyEditTest, NewPolicyIsSavedWithItsFieldsAndTheAnnualPremium) {
  create([](TfmPolicyEdit& e) {
    EXPECT_EQ(e.Caption(), QStringLiteral("Policy Information - Zimmer, Zoe"));
    // EditMode is 3 for a new record and 2 for a saved one (see the reopen below); the commission
    // button and tab 4 follow that difference.
    EXPECT_EQ(e.EditMode, 3);
    EXPECT_FALSE(e.CommissionEditButton->isEnabled());
    EXPECT_FALSE(e.TNpolicy->isTabEnabled(4));
    EXPECT_TRUE(child<QWidget>(e, "DBNumber")->isEnabled());
    EXPECT_TRUE(e.OKBtn->isEnabled());
    type(child<QWidget>(e, "DBNumber"), "P-100");
    type(child<QWidget>(e, "DBModalPremium"), "100");
    type(child<QWidget>(e, "DBAddlSum"), "10");
    // The annual premium is recomputed while typing, with the new row's Monthly mode: (100 + 10) ×
    // 12 = 1320.
    EXPECT_EQ(child<QLineEdit>(e, "DBAnnualPremium")->text(), QStringLiteral("$1,320.00"));
    type(child<QWidget>(e, "DBAppDate"), "3/15/2024");
    pick(child<QWidget>(e, "DBStatus"), "Pending");
    pick(child<QWidget>(e, "DBSmoker"), "Yes");
    return save(e);
  });
  ASSERT_EQ(RowCount("POLICY"), 1);
  EXPECT_EQ(Value("POLICY", "Number").toString(), "P-100");
  EXPECT_DOUBLE_EQ(Value("POLICY", "AnnualPremium").toDouble(), 1320.0);
  EXPECT_EQ(Value("POLICY", "AppDate").toDate(), QDate(2024, 3, 15));
  // The status and smoker lists show words but store one-letter codes: "Pending" becomes "P" and
  // "Yes" becomes "Y".
  EXPECT_EQ(Value("POLICY", "Status").toString(), "P");
  EXPECT_EQ(Value("POLICY", "Smoker").toString(), "Y");
  EXPECT_EQ(Value("POLICY", "Mode").toString(), "Monthly");  // the new row's default

  // Reopened: the number is fixed, Cancel asks and No keeps the window open,
  // Yes discards what was typed.
  dialogs.answer(mrNo);
  // The answers are used in order: the first Cancel gets No, the second gets Yes.
  dialogs.answer(mrYes);
  edit([](TfmPolicyEdit& e) {
    EXPECT_EQ(e.EditMode, 2);
    EXPECT_FALSE(child<QWidget>(e, "DBNumber")->isEnabled());
    EXPECT_TRUE(e.TNpolicy->isTabEnabled(4));
    pick(child<QWidget>(e, "DBMode"), "Annual");
    // In Annual mode the annual premium is just modal plus additional, 100 + 10 = 110. It only
    // shows on screen, because the edit is cancelled below.
    EXPECT_EQ(child<QLineEdit>(e, "DBAnnualPremium")->text(), QStringLiteral("$110.00"));
    ClickButton(e.CancelBtn);
    EXPECT_EQ(e.ModalResult(), mrNone);
    ClickButton(e.CancelBtn);
    EXPECT_EQ(e.ModalResult(), mrCancel);
    return e.ModalResult();
  });
  // Both Cancel clicks ask the same question. The stored values below show that the Yes discarded
  // the Annual mode and its premium.
  EXPECT_EQ(dialogs.texts().count("Discard Changes?"), 2);
  EXPECT_DOUBLE_EQ(Value("POLICY", "AnnualPremium").toDouble(), 1320.0);
  EXPECT_EQ(Value("POLICY", "Mode").toString(), "Monthly");

  // Deleted from the centre with its payments.
  AddRow(KLDS(), "PPAY", {{"Number", "P-100"}, {"DateRecv", QDate(2024, 4, 1)}, {"Amount", 100.0},
                          {"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}});
  // Yes answers the delete confirmation. The PPAY row goes because its Number matches the
  // policy's.
  dialogs.answer(mrYes);
  fmProductE1->DeleteBtnClick();
  EXPECT_EQ(RowCount("POLICY"), 0);
  EXPECT_EQ(RowCount("PPAY"), 0);
}

TEST_F(PolicyEditTest, CancellingANewPolicyLeavesNoRow) {
  // Yes answers the "Discard Changes?" question from Cancel, so the new row is dropped rather than
  // posted.
  dialogs.answer(mrYes);
  create([](TfmPolicyEdit& e) {
    type(child<QWidget>(e, "DBNumber"), "X-1");
    ClickButton(e.CancelBtn);
    return e.ModalResult();
  });
  EXPECT_EQ(RowCount("POLICY"), 0);
}

// Modal premium, additional sum, stored mode -> annual premium (-1: the
// annual premium keeps the 55 it held).
struct ModeCase {
  // A modal premium, an additional sum and a mode, with the annual premium each should give.
  double modal, addl;
  const char* mode;
  double annual;
};
// The mode names are matched exactly ("monthly" in lowercase and "" leave the 55 alone), and a
// zero or negative modal premium also leaves it alone. Additional is added to modal, then the sum
// is multiplied per year: Quarterly 250 × 4 = 1000, Bi-Weekly 11 × 26 = 286, Bi-Monthly 11 × 6 =
// 66, Bank Draft and Payroll Deduct. 11 × 12 = 132, Lump Sum adds nothing.
const ModeCase kModeCases[] = {
    {100, 10, "Monthly", 1320},   {100, 10, "Annual", 110},     {100, 10, "Lump Sum", 100},
    {100, 10, "Other", -1},       {0, 10, "Monthly", -1},       {-5, 0, "Monthly", -1},
    {100, 10, "monthly", -1},     {100, 0, "", -1},             {250, 0, "Quarterly", 1000},
    {250, 0, "Weekly", 13000},    {10, 1, "Bi-Weekly", 286},    {10, 1, "Bi-Monthly", 66},
    {10, 1, "Semi-Annual", 22},   {10, 1, "Bank Draft", 132},   {10, 1, "Payroll Deduct.", 132},
    {0.10, 0, "Weekly", 5.2},
};

TEST_F(PolicyEditTest, AnnualPremiumByModeWhenModalPremiumIsLeft) {
  create([](TfmPolicyEdit& e) {
    TDataSet& row = *e.DSpolicy.DataSet();
    for (const ModeCase& c : kModeCases) {
      // Setting 55 before each case is what lets a case show that no recompute happened.
      row.FieldByName("AnnualPremium")->setAsFloat(55);
      // AddlSum and Mode are written straight into the dataset, so only the typed modal premium
      // triggers the recompute.
      row.FieldByName("AddlSum")->setAsFloat(c.addl);
      row.FieldByName("Mode")->setAsString(QLatin1String(c.mode));
      type(child<QWidget>(e, "DBModalPremium"), QString::number(c.modal));
      const double want = c.annual < 0 ? 55 : c.annual;
      EXPECT_NEAR(row.FieldByName("AnnualPremium")->AsFloat(), want, 1e-9) << c.mode << " " << c.modal;
    }
    // Returning without clicking a button closes the new policy unsaved.
    return mrCancel;
  });
}

TEST_F(PolicyEditTest, RefusedInputKeepsTheWindowOpenAndPostsNothing) {
  dialogs.answer(mrYes);
  create([this](TfmPolicyEdit& e) {
    type(child<QWidget>(e, "DBModalPremium"), "abc");
    // The bad number is refused as soon as it is typed, before OK is ever pressed.
    EXPECT_FALSE(dialogs.texts().isEmpty());
    const int shown = int(dialogs.messages().size());
    ClickButton(e.OKBtn);
    EXPECT_EQ(e.ModalResult(), mrNone);
    // OK adds another message and stays open, so nothing is posted.
    EXPECT_GT(int(dialogs.messages().size()), shown);
    type(child<QWidget>(e, "DBModalPremium"), "12");
    // Month 13 makes the date refused on entry, with the "not a valid date" message.
    type(child<QWidget>(e, "DBAppDate"), "13/45/2024");
    EXPECT_TRUE(dialogs.last().contains("not a valid date")) << dialogs.last().toStdString();
    ClickButton(e.OKBtn);
    EXPECT_EQ(e.ModalResult(), mrNone);
    // The Yes queued at the start answers the discard question, and no POLICY row is left.
    ClickButton(e.CancelBtn);
    return e.ModalResult();
  });
  EXPECT_EQ(RowCount("POLICY"), 0);
}

TEST_F(PolicyEditTest, ChangingTheNumberCarriesPaymentsAndPolicyReceiptsAndPostsTheRow) {
  create([](TfmPolicyEdit& e) {
    type(child<QWidget>(e, "DBNumber"), "A");
    return save(e);
  });
  // Only a Number that equals "A" exactly may follow the change. The second payment's Number
  // contains "A" and quotes, and must keep its text.
  AddRow(KLDS(), "PPAY", {{"Number", "A"}, {"DateRecv", QDate(2024, 1, 2)}, {"Amount", 5.0}});
  AddRow(KLDS(), "PPAY", {{"Number", "A\" OR \"1\"=\"1"}, {"DateRecv", QDate(2024, 1, 3)}, {"Amount", 6.0}});
  AddRow(KLDS(), "PCRD", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"FileType", 1}, {"Number", "A"}});
  AddRow(KLDS(), "PCRD", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"FileType", 2}, {"Number", "A"}});
  // "B" answers the new-number prompt, and the two Yes answers go to the next two questions in
  // order.
  dialogs.type("B");
  dialogs.answer(mrYes);
  dialogs.answer(mrYes);  // Discard Changes? after the number change
  edit([](TfmPolicyEdit& e) {
    type(child<QWidget>(e, "DBModalPremium"), "42");
    // SpeedButton1 starts the number change. Afterwards the row is back in edit mode, not closed.
    ClickButton(e.SpeedButton1);
    EXPECT_EQ(e.DSpolicy.DataSet()->State(), dsEdit);
    ClickButton(e.CancelBtn);
    return e.ModalResult();
  });
  EXPECT_EQ(dialogs.prompts, QStringList{"Enter New Policy #|POlicy #"});
  EXPECT_EQ(Value("POLICY", "Number").toString(), "B");
  // The 42 typed before the change was stored even though the window was then cancelled, so the
  // change posts the row.
  EXPECT_DOUBLE_EQ(Value("POLICY", "ModalPremium").toDouble(), 42.0);
  EXPECT_EQ(ColumnValues(KLDS(), "PPAY", "Number"), (QStringList{"A\" OR \"1\"=\"1", "B"}));
  // Only one of the two receipt rows takes the new number. Sorting makes the check independent of
  // row order.
  QStringList receipts = ColumnValues(KLDS(), "PCRD", "Number");
  receipts.sort();
  EXPECT_EQ(receipts, (QStringList{"A", "B"}));
}

TEST_F(PolicyEditTest, ListButtonStoresThePickedCompanyAndF1ShowsThePage) {
  AddRow(KLDS(), "COMPANY", {{"Name", "Acme Life"}});
  // The expectations run in order: the editor first, then the list it opens from CompanyBtn while
  // it is still open.
  TModalScript script;
  script.expect<TfmPolicyEdit>([](TfmPolicyEdit& e) {
    ClickButton(child<QPushButton>(e, "CompanyBtn"));
    EXPECT_EQ(child<QComboBox>(e, "DBCompany")->currentText(), "Acme Life");
    return save(e);
  });
  script.expect<TfmLookupEditFromBtn>([](TfmLookupEditFromBtn& list) {
    // Picking the item and returning OK is what puts "Acme Life" into the company box checked
    // above.
    EXPECT_TRUE(list.SelectItem("Acme Life"));
    return mrOk;
  });
  newProduct(pkPolicy);
  EXPECT_EQ(script.pending(), 0);
  EXPECT_EQ(Value("POLICY", "Company").toString(), "Acme Life");
  SetHelpFile(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1.HLP"));
  // The editor's help context resolves to a page inside the help folder set just before.
  EXPECT_TRUE(HelpPageFor(kPolicyEditHelpContext).toLocalFile().endsWith("policy_editor.html"));
}


TEST_F(PolicyEditTest, CommissionButtonOpensTheSplitsOfASavedPolicyOnly) {
  struct Call {
    int kind;
    int32_t id;
    int16_t dep, seq;
  };
  std::vector<Call> calls;
  // The opener is replaced so the button's call can be recorded instead of opening a window.
  SetCommissionListOpener([&](QWidget*, int kind, int32_t id, int16_t dep, int16_t seq) {
    calls.push_back({kind, id, dep, seq});
  });
  create([](TfmPolicyEdit& e) {
    EXPECT_FALSE(e.CommissionEditButton->isEnabled());
    return save(e);
  });
  edit([](TfmPolicyEdit& e) {
    EXPECT_TRUE(e.CommissionEditButton->isEnabled());
    ClickButton(e.CommissionEditButton);
    return mrCancel;
  });
  SetCommissionListOpener({});
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, ckPolicy);
  // 7, 0 and 1 are the client, dependent and sequence of the policy created here, the same client
  // whose name appears in the editor caption.
  EXPECT_EQ(calls[0].id, 7);
  EXPECT_EQ(calls[0].dep, 0);
  EXPECT_EQ(calls[0].seq, 1);
  edit([](TfmPolicyEdit& e) {
    // With the opener cleared the button stays disabled, even on a saved policy.
    EXPECT_FALSE(e.CommissionEditButton->isEnabled());  // no splits window in this program
    return mrCancel;
  });
}

TEST_F(PolicyEditTest, DoubleClickOnAPanelAsksForItsScaling) {
  // The typed answers are used in order: "abc" for the first panel and "20" for the second.
  dialogs.type("abc");
  dialogs.type("20");
  create([this](TfmPolicyEdit& e) {
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(e.PanelGeneral, &dbl);
    EXPECT_EQ(dialogs.last(), "Invalid Scaling Value");
    // An invalid value leaves the panel's tag at 0. A valid one is stored as the tag (20 below).
    EXPECT_EQ(ObjectTag(e.PanelGeneral), 0);
    QMouseEvent dbl2(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(e.PanelMore, &dbl2);
    EXPECT_EQ(dialogs.last(), "You must close this window for new scaling to take effect");
    EXPECT_EQ(ObjectTag(e.PanelMore), 20);
    return mrCancel;
  });
  // The prompt text gives the caption and the label separated by '|'.
  EXPECT_EQ(dialogs.prompts.value(0), "Change Control Scaling|Enter New Value");
}

}  // namespace

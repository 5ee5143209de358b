// The premium update: finding policies by number, posting and changing
// payments with the premium settings, refused input, the insured's name.
#include <QCheckBox>
#include <QLineEdit>

#include "editor_fixture.h"
#include "platform/ui/data_grid.h"
#include "products/editors/policy_update.h"

namespace {

class PolicyUpdateTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // Client 7/0 supplies the insured name "Zimmer, Zoe Q" for the policies of dependent 0.
    AddRow(KLDS(), "CLIENT", {{"ClientID", 7}, {"DependentID", 0}, {"LastName", "Zimmer"}, {"FirstName", "Zoe"},
                              {"MI", "Q"}});
    policy(7, 0, 1, "10-500", 250, 0, "Monthly");
    policy(7, 0, 2, "12-100", 100, 10, "Monthly");
    // A policy with no name behind it makes the window show "Unknown" as the insured.
    policy(7, 3, 1, "20-000", 50, 0, "Annual");  // a dependent without a DEPEND row
  }
  // Every policy starts with AnnualPremium 0, so any premium found later was written by the update
  // dialog.
  static void policy(int id, int dep, int seq, const char* number, double modal, double addl, const char* mode) {
    AddRow(KLDS(), "POLICY", {{"ClientID", id}, {"DependentID", dep}, {"SequenceNo", seq}, {"Number", number},
                              {"ModalPremium", modal}, {"AddlSum", addl}, {"Mode", mode}, {"AnnualPremium", 0.0}});
  }
  // Opens the window from its menu item; the script drives it.
  void open() {
    main->Click(QStringLiteral("CommissionPremium1"));
    settle();
  }
  // The number of the policy the window is currently on.
  static QString current(TfmPolicyUpdate& w) { return w.DBpolicy.FieldByName("Number")->AsString(); }
};

TEST_F(PolicyUpdateTest, PaymentsArePostedOnThePolicyFoundByNumber) {
  TModalScript script;
  script.expect<TfmPolicyUpdate>([](TfmPolicyUpdate& w) {
    EXPECT_EQ(w.Caption(), kPolicyUpdateCaption);
    EXPECT_EQ(current(w), "10-500");
    // A prefix is enough to move to the first policy that starts with it. "12" finds 12-100.
    w.EditNumber->setText("12");
    EXPECT_EQ(current(w), "12-100");
    EXPECT_EQ(w.DBpolicy.FieldByName("Insured")->AsString(), "Zimmer, Zoe Q");
    // OK opens the payment dialog for the found policy, and clears the number box once that dialog
    // closes.
    ClickButton(w.OkBtn);
    EXPECT_TRUE(w.EditNumber->text().isEmpty());
    // Each OK here opens the next scripted payment dialog, in the order they are listed.
    for (int refund = 0; refund < 3; ++refund) {
      w.EditNumber->setText("12-1");
      ClickButton(w.OkBtn);
    }
    // "2" finds 20-000, whose dependent has no name.
    w.EditNumber->setText("2");
    EXPECT_EQ(w.DBpolicy.FieldByName("Insured")->AsString(), "Unknown");
    w.EditNumber->clear();
    // Clearing the box keeps the window on the policy it last found.
    EXPECT_EQ(current(w), "20-000");
    return mrCancel;
  });
  script.expect<TfmPolicyUpdateEdit>([](TfmPolicyUpdateEdit& d) {
    EXPECT_EQ(d.Heading->text(), "12-100 - Zimmer, Zoe Q");
    EXPECT_EQ(d.DateReceived->Date(), QDate::currentDate());
    // A new payment's amount starts at the modal premium.
    EXPECT_DOUBLE_EQ(d.PaymentAmount->Value(), 100);
    type(d.DateReceived, "3/1/2024");
    pick(child<QWidget>(d, "Mode"), "Quarterly");
    // Quarterly gives (100 + 10) × 4 = 440, which is written back to the policy (see the end of
    // the test).
    EXPECT_DOUBLE_EQ(d.DSpolicy.DataSet()->FieldByName("AnnualPremium")->AsFloat(), 440);
    ClickButton(d.OkBtn);
    return d.ModalResult();
  });
  script.expect<TfmPolicyUpdateEdit>([](TfmPolicyUpdateEdit& d) {
    EXPECT_EQ(d.DateReceived->Date(), QDate(2024, 3, 1));  // the last payment's date
    type(d.PaymentAmount, "99.5");
    ClickButton(d.OkBtn);
    return d.ModalResult();
  });
  // A refund is a negative payment, shown as typed or in parentheses.
  script.expect<TfmPolicyUpdateEdit>([](TfmPolicyUpdateEdit& d) {
    type(d.PaymentAmount, "-40.25");
    ClickButton(d.OkBtn);
    return d.ModalResult();
  });
  script.expect<TfmPolicyUpdateEdit>([](TfmPolicyUpdateEdit& d) {
    type(d.PaymentAmount, "($12.00)");
    ClickButton(d.OkBtn);
    return d.ModalResult();
  });
  open();
  EXPECT_EQ(script.pending(), 0);
  EXPECT_TRUE(script.unexpected().isEmpty());
  // Amounts are stored as signed numbers: "($12.00)" in parentheses becomes -12.
  EXPECT_EQ(ColumnValues(KLDS(), "PPAY", "Amount"), (QStringList{"100", "99.5", "-40.25", "-12"}));
  EXPECT_EQ(ColumnValues(KLDS(), "PPAY", "Number"), (QStringList{"12-100", "12-100", "12-100", "12-100"}));
  // Each payment takes the sequence number of the policy it was posted on, here 2.
  EXPECT_EQ(ColumnValues(KLDS(), "PPAY", "SequenceNo"), (QStringList{"2", "2", "2", "2"}));
  EXPECT_EQ(Value("POLICY", "Mode", 1).toString(), "Quarterly");
  EXPECT_DOUBLE_EQ(Value("POLICY", "AnnualPremium", 1).toDouble(), 440);
}

TEST_F(PolicyUpdateTest, UnknownNumbersAndBadPaymentsPostNothing) {
  TModalScript script;
  script.expect<TfmPolicyUpdate>([this](TfmPolicyUpdate& w) {
    w.EditNumber->setText("99");
    ClickButton(w.OkBtn);
    // The not-found message ends with the text that was typed.
    EXPECT_EQ(dialogs.last(), QString(kPolicyNotFound) + "99");
    // "10" finds 10-500 and opens its payment dialog.
    w.EditNumber->setText("10");
    ClickButton(w.OkBtn);
    return mrCancel;
  });
  script.expect<TfmPolicyUpdateEdit>([this](TfmPolicyUpdateEdit& d) {
    // The Weekly mode chosen here is dropped with the cancelled dialog, so the policy keeps
    // Monthly and 0.
    pick(child<QWidget>(d, "Mode"), "Weekly");
    type(d.PaymentAmount, "abc");
    ClickButton(d.OkBtn);
    EXPECT_EQ(d.ModalResult(), mrNone);
    type(d.PaymentAmount, "5");
    // February 30 is refused with its own message, and nothing is posted.
    type(d.DateReceived, "2/30/2024");
    ClickButton(d.OkBtn);
    EXPECT_EQ(dialogs.last(), kInvalidDateReceived);
    ClickButton(d.CancelBtn);
    return d.ModalResult();
  });
  open();
  EXPECT_EQ(script.pending(), 0);
  EXPECT_TRUE(script.unexpected().isEmpty());
  EXPECT_EQ(RowCount("PPAY"), 0);
  EXPECT_EQ(Value("POLICY", "Mode", 0).toString(), "Monthly");
  EXPECT_DOUBLE_EQ(Value("POLICY", "AnnualPremium", 0).toDouble(), 0);
}

TEST_F(PolicyUpdateTest, PaymentsAreChangedAndDeletedFromThePaymentsPanel) {
  AddRow(KLDS(), "PPAY", {{"Number", "10-500"}, {"DateRecv", QDate(2024, 1, 5)}, {"Amount", 250.0},
                          {"DateEntered", QDateTime(QDate(2024, 1, 6), QTime(9, 0))}});
  // Yes answers the delete confirmation.
  dialogs.answer(mrYes);
  TModalScript script;
  script.expect<TfmPolicyUpdate>([this](TfmPolicyUpdate& w) {
    // The payments panel and its Edit button appear only once ShowDeposits is checked.
    EXPECT_FALSE(w.PanelPayments->isVisibleTo(&w));
    EXPECT_FALSE(w.EditBtn->isEnabled());
    w.ShowDeposits->setChecked(true);
    EXPECT_TRUE(w.PanelPayments->isVisibleTo(&w));
    EXPECT_TRUE(w.EditBtn->isEnabled());
    ClickButton(w.EditBtn);
    EXPECT_EQ(w.DBppay.RecordCount(), 1);
    EXPECT_FALSE(w.DeleteBtn->isEnabled());  // the focus went back to Account Number
    // The window has to be active before setFocus on the grid takes effect. The grid's focus is
    // what enables Delete.
    w.activateWindow();
    QApplication::processEvents();
    w.DBGridPayments->setFocus();
    ClickButton(w.DeleteBtn);
    EXPECT_EQ(dialogs.last(), kDeletePaymentSure);
    // With no payment left, Edit opens no dialog, so nothing unexpected is reported.
    ClickButton(w.EditBtn);  // no payment: nothing happens
    return mrCancel;
  });
  script.expect<TfmPolicyUpdateEdit>([](TfmPolicyUpdateEdit& d) {
    EXPECT_EQ(d.DateReceived->Date(), QDate(2024, 1, 5));
    EXPECT_DOUBLE_EQ(d.PaymentAmount->Value(), 250);
    type(d.PaymentAmount, "260");
    ClickButton(d.OkBtn);
    // The changed amount is already in the table while the dialog is still open.
    EXPECT_EQ(ColumnValues(KLDS(), "PPAY", "Amount"), QStringList{"260"});
    return d.ModalResult();
  });
  open();
  EXPECT_EQ(script.pending(), 0);
  EXPECT_TRUE(script.unexpected().isEmpty());
  EXPECT_EQ(RowCount("PPAY"), 0);
}

TEST(InsuredNameTest, NameOrCompany) {
  // The name is written as "Last, First MI". With no name parts, the company is used instead.
  EXPECT_EQ(InsuredName("Doe", "Jane", "A", "Acme"), "Doe, Jane A");
  EXPECT_EQ(InsuredName("", "", "", "Acme"), "Acme");
}

}  // namespace

// The variable annuity and variable life editors as a user drives them:
// sub-accounts checked against the fund table, transactions moving units,
// unit values and values, refused input leaving the tables unchanged, the
// contract-number and fund cascades, Refresh, and the balance history of
// each sub-account.
#include <QComboBox>
#include <QMouseEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QTabWidget>

#include "clients/images/image_container_tab.h"
#include "core/main/calculator_dialog.h"
#include "holdings_fixture.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/data_grid.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/win/help.h"
#include "products/holdings/balance_history.h"
#include "products/holdings/contract_tx_edit.h"
#include "products/holdings/subaccount_edit.h"
#include "products/holdings/vann_edit.h"
#include "products/holdings/vlife_edit.h"

namespace {

// Shared fixture for the variable annuity and variable life editor tests. Each test builds its
// rows in the fund table and the contract tables, then drives the editors through scripted
// dialogs.
class VContractTest : public HoldingsTest {
 protected:
  // Registers two funds, C1/F1 and C2/F2. Sub-accounts are accepted only with a CUSIP and fund
  // code pair that exists in this table, so any other pair is refused.
  void SetUp() override {
    HoldingsTest::SetUp();
    for (auto [c, f, name] : {std::tuple{"C1", "F1", "Growth"}, std::tuple{"C2", "F2", "Bond"}})
      AddRow("dbSHARED", "CUSIP", {{"CUSIP", c}, {"FundCode", f}, {"FundName", name}});
  }
  // A saved variable annuity V1 with a variable sub-account C1/F1 holding
  // 100 units at 11.00 as of 3/1/2024, and a fixed account C2/F2 worth 1000.
  void makeContract() {
    create<TfmVAnnuityEdit>(pkVAnnuity, [&](TfmVAnnuityEdit& e) {
      EXPECT_FALSE(e.AddSubAccountBtn->isEnabled());  // only after the first save
      typeInto(e.db_number, "V1");
      e.OKBtn->click();
      return mrOk;
    });
    // The current value is set to match the unit balance times the unit value: 100 × 11.00 = 1100.
    // The transaction tests below start their arithmetic from these numbers.
    AddRow(KLDS, "VANNSA", {{"Number", "V1"}, {"CUSIP", "C1"}, {"FundCode", "F1"}, {"UnitBalance", 100.0},
                            {"UnitValue", 11.0}, {"CurrentValue", 1100.0}, {"AsOf", QDate(2024, 3, 1)},
                            {"UVAsOf", QDate(2024, 3, 1)}, {"FixedAcct", false}});
    // A fixed account holds no units and no unit value. Its worth is kept directly in
    // CurrentValue, which is why fixed-account transactions change only that field.
    AddRow(KLDS, "VANNSA", {{"Number", "V1"}, {"CUSIP", "C2"}, {"FundCode", "F2"}, {"UnitBalance", 0.0},
                            {"CurrentValue", 1000.0}, {"FixedAcct", true}});
  }
  // Queues a handler for the next transaction dialog, which fills the four boxes and saves. When
  // the save is refused, the modal result is still mrNone, so the handler returns mrCancel to
  // close the dialog.
  void queueTx(const QString& date, const QString& units, const QString& price, const QString& amount) {
    script.expect<TfmVannTxEdit>([=](TfmVannTxEdit& d) {
      typeInto(d.db_txdate, date);
      typeInto(d.db_units, units);
      typeInto(d.db_unitprice, price);
      typeInto(d.db_amount, amount);
      d.SaveBtn->click();
      return d.ModalResult() ? d.ModalResult() : mrCancel;
    });
  }
  // The filter uses only the CUSIP, so this helper expects one contract per CUSIP in VANNSA.
  double sa(const char* field, const char* cusip = "C1") {
    return valueOf("VANNSA", field, QStringLiteral("CUSIP = '%1'").arg(cusip)).toDouble();
  }
};

}  // namespace

TEST_F(VContractTest, SubAccountsAreCheckedAgainstTheFundTable) {
  // Gives another client a contract numbered V9, so the new contract below collides with it on its
  // first save.
  AddRow(KLDS, "VANN", {{"ClientID", 9}, {"DependentID", 0}, {"SequenceNo", 1}, {"Number", "V9"}});
  create<TfmVAnnuityEdit>(pkVAnnuity, [&](TfmVAnnuityEdit& e) {
    typeInto(e.db_number, "V9");
    e.OKBtn->click();
    // The refused save leaves the editor open, so the same dialog can take a second number.
    EXPECT_EQ(dialogs.last(), kAccountNumberInUse);
    typeInto(e.db_number, "V1");
    e.OKBtn->click();
    return mrOk;
  });
  open<TfmVAnnuityEdit>("V1", [&](TfmVAnnuityEdit& e) {
    // Sub-accounts can be added only to a saved contract, and V1 was saved by the create above.
    EXPECT_TRUE(e.AddSubAccountBtn->isEnabled());
    e.TNcontract->setCurrentIndex(3);
    // The editor refuses the transaction page while the contract has no sub-account, so the tab
    // stays on page 0.
    EXPECT_EQ(e.TNcontract->currentIndex(), 0);  // no sub-account yet
    script.expect<TfmVannEditSA>([&](TfmVannEditSA& d) {
      // The CUSIP is written straight into the dataset, so F9 is checked against C1. The pair
      // C1/F9 is not in the fund table, so it is refused and the dialog stays open.
      d.DSvannsa.DataSet()->FieldByName("CUSIP")->setAsString("C1");
      typeInto(d.db_fundcode, "F9");
      d.OkBtn->click();
      EXPECT_EQ(dialogs.last(), kInvalidCusipFund);
      EXPECT_EQ(d.ModalResult(), mrNone);
      typeInto(d.db_fundcode, "F1");
      d.OkBtn->click();
      return d.ModalResult();
    });
    // The handler must be queued before the click, because the click opens the modal dialog and
    // runs it at once.
    e.AddSubAccountBtn->click();
    EXPECT_EQ(e.DBsa.RecordCount(), 1);
    e.TNcontract->setCurrentIndex(3);
    EXPECT_EQ(e.TNcontract->currentIndex(), 3);
    e.OKBtn->click();
    return mrOk;
  });
  // Any dialog that opened without a queued handler would be listed here, so an empty list means
  // every dialog in the test was expected.
  EXPECT_TRUE(script.unexpected().isEmpty());
  EXPECT_EQ(valueOf("VANNSA", "FundCode", "Number = 'V1'").toString(), "F1");
  SetHelpFile(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1.HLP"));
  // With the help file set, the editor's help context should resolve to the variable contract
  // editor page.
  EXPECT_TRUE(HelpPageFor(kVContractHelpContext).toString().endsWith("variable_contract_editor.html"));
}

TEST_F(VContractTest, TransactionsMoveUnitsUnitValueAndValue) {
  makeContract();
  open<TfmVAnnuityEdit>("V1", [&](TfmVAnnuityEdit& e) {
    e.TNcontract->setCurrentIndex(3);
    EXPECT_TRUE(e.DBsa.Locate("CUSIP", {"C1"}));
    // Later than the as-of date: 10 units at 12.00 revalue all units.
    queueTx("4/1/2024", "10", "12", "120");
    // Answers Yes to the editor's question about updating the sub-account after the transaction is
    // saved.
    dialogs.answer(mrYes);
    e.AddTxBtn->click();
    EXPECT_DOUBLE_EQ(sa("UnitBalance"), 110);
    EXPECT_DOUBLE_EQ(sa("UnitValue"), 12);
    EXPECT_DOUBLE_EQ(sa("CurrentValue"), 1320);
    EXPECT_EQ(valueOf("VANNSA", "AsOf", "CUSIP = 'C1'").toString().left(10), "2024-04-01");
    // The detail change is written at once, so Cancel is disabled because there is nothing left to
    // undo.
    EXPECT_FALSE(e.CancelBtn->isEnabled());
    // Back-dated: the unit value stays; deleting it gives back its value.
    queueTx("2/1/2024", "10", "9", "90");
    dialogs.answer(mrYes);
    e.AddTxBtn->click();
    EXPECT_DOUBLE_EQ(sa("UnitBalance"), 120);
    EXPECT_DOUBLE_EQ(sa("CurrentValue"), 1440);
    EXPECT_TRUE(e.DBtx.Locate("UnitPrice", {9.0}));
    dialogs.answer(mrYes);  // delete
    dialogs.answer(mrYes);  // update the sub-account
    e.DeleteTxBtn->click();
    EXPECT_DOUBLE_EQ(sa("UnitBalance"), 110);
    // Deleting takes back the transaction's amount, not its units at the current unit value: 1440
    // − 90 = 1350 (120 units at 12 would give 1320).
    EXPECT_DOUBLE_EQ(sa("CurrentValue"), 1350);
    // A fixed account adds the amount.
    EXPECT_TRUE(e.DBsa.Locate("CUSIP", {"C2"}));
    queueTx("4/2/2024", "0", "0", "500");
    dialogs.answer(mrYes);
    e.AddTxBtn->click();
    EXPECT_DOUBLE_EQ(sa("CurrentValue", "C2"), 1500);
    // The label sums the current values of both sub-accounts: 1350 + 1500 = 2850.
    EXPECT_EQ(e.AccountBalanceLabel->text(), "$2,850.00");
    // Refresh: units from the transactions, value at the unit value.
    dialogs.answer(mrYes);
    // Refresh rebuilds each sub-account from its transactions alone. The 100 opening units had no
    // transaction, so only the 4/1 transaction's 10 units remain, worth 10 × 12 = 120. C2 keeps
    // only its transaction amount of 500.
    e.RefreshBtn->click();
    EXPECT_DOUBLE_EQ(sa("UnitBalance"), 10);
    EXPECT_DOUBLE_EQ(sa("CurrentValue"), 120);
    EXPECT_DOUBLE_EQ(sa("CurrentValue", "C2"), 500);
    EXPECT_TRUE(e.DetailChanged);
    // With DetailChanged set, the test expects Close() to return false, so the editor is left with
    // OK below.
    EXPECT_FALSE(e.Close());
    e.OKBtn->click();
    return mrOk;
  });
  EXPECT_TRUE(script.unexpected().isEmpty());
  // Every queued handler must have been used, so no transaction dialog failed to open.
  EXPECT_EQ(script.pending(), 0);
  // The contract list shows the refreshed unit total, formatted to two decimals.
  EXPECT_EQ(listed("TotalUnits"), "10.00");
}

// A transaction's unit price shows in dollars with up to six decimals; a
// price typed into the box is stored as the number typed.
TEST_F(VContractTest, TheUnitPriceShowsDollarsAndStoresTheTypedPrice) {
  makeContract();
  AddRow(KLDS, "VANNTX", {{"Number", "V1"}, {"CUSIP", "C1"}, {"FundCode", "F1"}, {"TxDate", QDate(2024, 3, 1)},
                          {"Units", 10.0}, {"UnitPrice", 12.123456}, {"Amount", 121.23}});
  open<TfmVAnnuityEdit>("V1", [&](TfmVAnnuityEdit& e) {
    e.TNcontract->setCurrentIndex(3);
    EXPECT_TRUE(e.DBsa.Locate("CUSIP", {"C1"}));
    script.expect<TfmVannTxEdit>([&](TfmVannTxEdit& d) {
      // The stored 12.123456 shows with all six of its decimals.
      EXPECT_EQ(d.db_unitprice->text(), "$12.123456");
      d.CancelBtn->click();
      return mrCancel;
    });
    // Edits the C1 transaction that is current after the Locate. The dialog is cancelled, so
    // nothing changes.
    e.EditTxBtn->click();
    script.expect<TfmVannTxEdit>([&](TfmVannTxEdit& d) {
      // A new transaction starts at the sub-account's unit value of 11.00, which shows as "$11".
      EXPECT_EQ(d.db_unitprice->text(), "$11");  // the sub-account's unit value
      typeInto(d.db_txdate, "4/1/2024");
      // Leaving the box reformats the typed price with a thousands separator. The stored number
      // stays 1234.5, and 2 units × 1234.5 gives the amount of 2469.
      tabTypeAndLeave(d.db_unitprice, "1234.5");
      EXPECT_EQ(d.db_unitprice->text(), "$1,234.5");
      typeInto(d.db_units, "2");
      typeInto(d.db_amount, "2469");
      d.SaveBtn->click();
      return d.ModalResult();
    });
    // Answering No keeps the unit value at 11, which is checked after the editor closes.
    dialogs.answer(mrNo);  // leave the sub-account as it is
    e.AddTxBtn->click();
    EXPECT_EQ(dialogs.last(), kUpdateSubaccountValue);
    e.OKBtn->click();
    return mrOk;
  });
  EXPECT_TRUE(script.unexpected().isEmpty());
  EXPECT_DOUBLE_EQ(valueOf("VANNTX", "UnitPrice", "Units = 2").toDouble(), 1234.5);
  EXPECT_DOUBLE_EQ(sa("UnitValue"), 11.0);
}

TEST_F(VContractTest, RefusedTransactionsAndDeletesLeaveTheTablesUnchanged) {
  makeContract();
  AddRow(KLDS, "VANNTX", {{"Number", "V1"}, {"CUSIP", "C1"}, {"FundCode", "F1"}, {"TxDate", QDate(2024, 3, 1)},
                          {"Units", 100.0}, {"UnitPrice", 11.0}, {"Amount", 1100.0}});
  // Snapshots both tables as text rows, so the end of the test can compare every row byte for
  // byte.
  const QStringList sas = dump("VANNSA"), txs = dump("VANNTX");
  open<TfmVAnnuityEdit>("V1", [&](TfmVAnnuityEdit& e) {
    e.TNcontract->setCurrentIndex(3);
    EXPECT_TRUE(e.DBsa.Locate("CUSIP", {"C1"}));
    script.expect<TfmVannTxEdit>([&](TfmVannTxEdit& d) {
      typeInto(d.db_unitprice, "twelve");
      d.SaveBtn->click();
      // A price that is not a number is refused with a message that quotes the typed text, and the
      // dialog stays open.
      EXPECT_TRUE(dialogs.last().contains("twelve")) << dialogs.last().toStdString();
      EXPECT_EQ(d.ModalResult(), mrNone);
      typeInto(d.db_unitprice, "12");
      typeInto(d.db_txdate, "4/1/2024");
      typeInto(d.db_units, "-100.5");
      d.SaveBtn->click();
      // On 4/1 the transactions hold the 100 units bought on 3/1, so withdrawing 100.50 units is
      // refused.
      EXPECT_EQ(dialogs.last(), "Cannot withdraw 100.50 units: only 100.00 units are held on 4/1/2024.");
      // Before the first transaction nothing was held.
      typeInto(d.db_txdate, "2/1/2024");
      typeInto(d.db_units, "-1");
      d.SaveBtn->click();
      EXPECT_EQ(dialogs.last(), "Cannot withdraw 1.00 units: only 0.00 units are held on 2/1/2024.");
      d.CancelBtn->click();
      return mrCancel;
    });
    e.AddTxBtn->click();
    // Answers Yes to the delete confirmation. The delete is then refused because C1 still has its
    // 3/1 transaction.
    dialogs.answer(mrYes);
    e.DeleteSubAccountBtn->click();
    EXPECT_EQ(dialogs.last(), kTransactionsStillExist);
    // Cancel stays enabled because none of the refused steps wrote anything. Returning mrCancel
    // then leaves both tables exactly as dumped.
    EXPECT_TRUE(e.CancelBtn->isEnabled());
    return mrCancel;
  });
  EXPECT_TRUE(script.unexpected().isEmpty());
  EXPECT_EQ(dump("VANNSA"), sas);
  EXPECT_EQ(dump("VANNTX"), txs);
}

// After "No" to the sub-account update its stored unit balance lags the
// transactions: a withdrawal is measured against what the transactions hold
// on its date. The amount comes from the calculator (a double-click).
TEST_F(VContractTest, AWithdrawalIsMeasuredByTheTransactionsNotTheStoredBalance) {
  makeContract();
  AddRow(KLDS, "VANNTX", {{"Number", "V1"}, {"CUSIP", "C1"}, {"FundCode", "F1"}, {"TxDate", QDate(2024, 3, 1)},
                          {"Units", 100.0}, {"UnitPrice", 11.0}, {"Amount", 1100.0}});
  open<TfmVAnnuityEdit>("V1", [&](TfmVAnnuityEdit& e) {
    e.TNcontract->setCurrentIndex(3);
    EXPECT_TRUE(e.DBsa.Locate("CUSIP", {"C1"}));
    queueTx("3/10/2024", "50", "11", "550");
    // Declining the update leaves the stored balance at 100, while the transactions now hold 100 +
    // 50 = 150 units.
    dialogs.answer(mrNo);  // Update subaccount value?
    e.AddTxBtn->click();
    EXPECT_DOUBLE_EQ(sa("UnitBalance"), 100);  // as stored before
    script.expect<TfmVannTxEdit>([&](TfmVannTxEdit& d) {
      typeInto(d.db_txdate, "3/20/2024");
      typeInto(d.db_unitprice, "11");
      QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
      // A double-click on the amount box opens the calculator. Its handler is queued below, before
      // AddTxBtn is clicked, because the calculator opens from inside this dialog's handler.
      QApplication::sendEvent(d.db_amount, &twice);
      // Computes units as amount divided by price: −1320 / 11 = −120.
      d.db_unitsButtonClick();
      EXPECT_DOUBLE_EQ(d.DSvanntx.DataSet()->FieldByName("Units")->AsFloat(), -120);
      d.SaveBtn->click();
      return d.ModalResult() ? d.ModalResult() : mrCancel;
    });
    script.expect<TfmCalculator>([](TfmCalculator& c) {
      // Key presses 1320, then ± and =, which gives −1320 as the calculator's result for the
      // amount box.
      for (const char* k : {"1", "3", "2", "0", "±", "="}) c.Press(QString::fromUtf8(k));
      return mrOk;
    });
    dialogs.answer(mrNo);
    e.AddTxBtn->click();
    // Withdrawing 120 units is allowed because the transactions hold 150 units on 3/20. The stored
    // balance of 100 would have refused it.
    EXPECT_FALSE(dialogs.texts().join('\n').contains("Cannot withdraw")) << dialogs.texts().join('\n').toStdString();
    e.OKBtn->click();
    return mrOk;
  });
  EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join(",").toStdString();
  EXPECT_EQ(script.pending(), 0);
  EXPECT_DOUBLE_EQ(valueOf("VANNTX", "Amount", "TxDate = '2024-03-20'").toDouble(), -1320);
  // The transaction units sum to 100 + 50 − 120 = 30.
  EXPECT_DOUBLE_EQ(valueOf("VANNTX", "SUM(Units)", "CUSIP = 'C1'").toDouble(), 30);
}

// The transaction page's split between sub-accounts and transactions and
// the notes view are kept with the editor's placement.
TEST_F(VContractTest, TransactionPageSplitAndNotesViewComeBack) {
  makeContract();
  int left = 0;
  open<TfmVAnnuityEdit>("V1", [&](TfmVAnnuityEdit& e) {
    e.TNcontract->setCurrentIndex(3);
    // The splitter may adjust the requested sizes, so the size it actually applied is read back as
    // the value to compare.
    e.TxSplitter->setSizes({130, 500});
    left = e.TxSplitter->sizes().value(0);
    // Turns word wrap off, which the reopened editor should show as NoWrap.
    e.WPT->WordWrap1Click();
    e.WPT->ToolbarShowClick(false);
    // Cancelling still keeps the placement, because the second open reads it back.
    return mrCancel;
  });
  open<TfmVAnnuityEdit>("V1", [&](TfmVAnnuityEdit& e) {
    e.TNcontract->setCurrentIndex(3);
    // Lets the restored placement take effect before the splitter sizes are read. A tolerance of 2
    // pixels is allowed.
    QApplication::processEvents();
    EXPECT_NEAR(e.TxSplitter->sizes().value(0), left, 2);
    EXPECT_EQ(e.WPT->WPT->lineWrapMode(), QTextEdit::NoWrap);
    EXPECT_FALSE(e.WPT->WPToolPanel1->isVisibleTo(e.WPT));
    return mrCancel;
  });
  EXPECT_GT(left, 0);
  EXPECT_TRUE(script.unexpected().isEmpty());
}

// Page 2 heads the fifteen surrender charge rates with one caption; each
// page hands the focus to its main control when shown.
TEST_F(VContractTest, SurrenderRatesHaveTheirCaptionAndEveryPageFocusesItsMainControl) {
  makeContract();
  open<TfmVAnnuityEdit>("V1", [&](TfmVAnnuityEdit& e) {
    // Looks the fifteenth rate up by object name.
    auto* year15 = e.findChild<TDBEdit*>("db_Sc15");
    if (!e.ScCaption || !year15) {
      ADD_FAILURE() << "no surrender charge rates on page 2";
      // Both branches return int, so the lambda has one return type. The early return avoids
      // dereferencing a missing control.
      return int(mrCancel);
    }
    EXPECT_EQ(e.ScCaption->text(), "Surrender Charge Rates Years 1 to 15");
    // Index 1 is the second page of the tab control.
    EXPECT_TRUE(e.TNcontract->widget(1)->isAncestorOf(e.ScCaption));
    EXPECT_EQ(year15->accessibleName(), "Surrender Charge Rate Year 15");
    ExpectPagesFocusTheirMainControl(
        &e, e.TNcontract, {e.db_number, e.db_modalamount, e.WPT->WPT, e.TxSAGrid, e.ContainerTab->ContainerGrid});
    return int(mrCancel);
  });
  EXPECT_TRUE(script.unexpected().isEmpty());
}

TEST_F(VContractTest, NumberAndFundChangesCarryTheDetailRows) {
  makeContract();
  AddRow(KLDS, "VANNTX", {{"Number", "V1"}, {"CUSIP", "C1"}, {"FundCode", "F1"}, {"TxDate", QDate(2024, 3, 1)},
                          {"Units", 5.0}});
  auto snapshot = [](int seq, const char* cusip) {
    // The fund code follows the CUSIP's digit, so "C1" gives F1 and "C2" gives F2.
    AddRow(KLDS, "PRBALHST", {{"FileType", 4}, {"Number", "V1"}, {"CUSIP", cusip}, {"FundCode", cusip[1] == '1' ? "F1" : "F2"},
                              {"YearNo", 2024}, {"MonthNo", 1}, {"DayNo", 31}, {"ClientID", 7}, {"DependentID", 0},
                              {"SequenceNo", seq}});
  };
  snapshot(1, "C1");
  snapshot(2, "C2");  // another contract's history under the same number
  AddRow("dbSHARED", "CUSIP", {{"CUSIP", "C3"}, {"FundCode", "F3"}, {"FundName", "Index"}});
  open<TfmVAnnuityEdit>("V1", [&](TfmVAnnuityEdit& e) {
    e.db_number->setFocus();
    QFocusEvent in(QEvent::FocusIn);
    // The focus-in event records the number before the edit. The focus-out event then compares
    // against it and runs the cascade.
    QApplication::sendEvent(e.db_number, &in);
    typeInto(e.db_number, "V2");
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(e.db_number, &out);
    // The number change and its carried rows are written at once, so Cancel is disabled.
    EXPECT_FALSE(e.CancelBtn->isEnabled());
    EXPECT_EQ(e.DBsa.RecordCount(), 2);
    // The fund of C1 becomes C3/F3 through the search.
    EXPECT_TRUE(e.DBsa.Locate("CUSIP", {"C1"}));
    script.expect<TfmVannEditSA>([&](TfmVannEditSA& d) {
      // The fixed-account box cannot be changed while an existing sub-account is edited.
      EXPECT_FALSE(d.db_fixedaccount->isEnabled());
      // Sets the pair directly, as the fund search would. C3/F3 was added to the fund table above,
      // so the pair is accepted.
      d.DSvannsa.DataSet()->FieldByName("CUSIP")->setAsString("C3");
      d.DSvannsa.DataSet()->FieldByName("FundCode")->setAsString("F3");
      d.OkBtn->click();
      return d.ModalResult();
    });
    e.EditSubAccountBtn->click();
    e.OKBtn->click();
    return mrOk;
  });
  EXPECT_EQ(valueOf("VANNSA", "COUNT(*)", "Number = 'V2'").toInt(), 2);
  EXPECT_EQ(valueOf("VANNTX", "CUSIP", "Number = 'V2'").toString(), "C3");
  // The C1 history row follows both the new number and the new fund. The C2 row, treated as
  // another contract's, keeps V1.
  EXPECT_EQ(valueOf("PRBALHST", "Number || CUSIP", "SequenceNo = 1").toString(), "V2C3");
  EXPECT_EQ(valueOf("PRBALHST", "Number", "SequenceNo = 2").toString(), "V1");
}

// A contract cannot take another contract's number, new or existing: the
// two would share sub-accounts and transactions. The refused number goes
// back to the contract's own and nothing is carried.
TEST_F(VContractTest, AnotherContractsNumberIsRefused) {
  makeContract();
  create<TfmVAnnuityEdit>(pkVAnnuity, [&](TfmVAnnuityEdit& e) {
    typeInto(e.db_number, "V1");
    e.OKBtn->click();
    // A new contract is refused the existing number V1, and the editor stays open for another
    // number.
    EXPECT_EQ(dialogs.last(), kAccountNumberInUse);
    EXPECT_EQ(e.ModalResult(), mrNone);
    typeInto(e.db_number, "V2");
    e.OKBtn->click();
    return e.ModalResult();
  });
  const QStringList contracts = dump("VANN"), subAccounts = dump("VANNSA");
  open<TfmVAnnuityEdit>("V2", [&](TfmVAnnuityEdit& e) {
    // Clears earlier messages so that dialogs.last() can only come from the focus-out below.
    dialogs.clear();
    e.db_number->setFocus();
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(e.db_number, &in);
    typeInto(e.db_number, "V1");
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(e.db_number, &out);
    EXPECT_EQ(dialogs.last(), kAccountNumberInUse);
    // The refused number is put back to the contract's own, V2.
    EXPECT_EQ(e.db_number->text(), "V2");
    EXPECT_TRUE(e.CancelBtn->isEnabled());
    // No rows are pulled in from V1, and Cancel stays enabled because nothing was written.
    EXPECT_EQ(e.DBsa.RecordCount(), 0);
    e.OKBtn->click();
    return e.ModalResult();
  });
  EXPECT_EQ(dump("VANN"), contracts);
  EXPECT_EQ(dump("VANNSA"), subAccounts);
  EXPECT_TRUE(script.unexpected().isEmpty());
}

TEST_F(VContractTest, BalanceHistoryFollowsTheSelectedSubAccount) {
  makeContract();
  open<TfmVAnnuityEdit>("V1", [&](TfmVAnnuityEdit& e) {
    script.expect<TfmBalanceHistoryList>([&](TfmBalanceHistoryList& l) {
      // The list opens on the editor's first sub-account, which has no history yet.
      EXPECT_EQ(l.CUSIP, "C1");  // the first sub-account
      EXPECT_TRUE(l.DBprbalhst.IsEmpty());
      // Moving the list's sub-account query makes the list follow the next sub-account, C2.
      l.saQuery.Next();
      EXPECT_EQ(l.CUSIP, "C2");
      // The second 1/31 entry duplicates the first date. Its save is refused with kSnapshotExists,
      // and the handler then returns mrCancel.
      for (const char* date : {"2/28/2024", "1/31/2024", "1/31/2024"}) {
        script.expect<TfmBalanceHistoryEdit>([&, date](TfmBalanceHistoryEdit& d) {
          EXPECT_EQ(d.Caption(), "Balance History - Add");
          d.BalanceDate->setText(date);
          typeInto(d.db_units, "12.5");
          typeInto(d.db_unitvalue, "10");
          // Computes the balance from units and unit value: 12.5 × 10 = 125.
          d.BalanceBtn->click();
          d.SaveBtn->click();
          return d.ModalResult() ? d.ModalResult() : mrCancel;
        });
        l.AddBtn->click();
      }
      EXPECT_TRUE(dialogs.last().startsWith(kSnapshotExists)) << dialogs.last().toStdString();
      QStringList dates;
      for (l.DBprbalhst.First(); !l.DBprbalhst.Eof(); l.DBprbalhst.Next())
        dates << l.DBprbalhst.FieldByName("BalanceDate")->AsDate().toString(Qt::ISODate);
      // The list orders the history by date ascending, whatever the order of entry.
      EXPECT_EQ(dates, QStringList({"2024-01-31", "2024-02-28"}));
      const QString pdf = tmp.path() + "/history.pdf";
      l.PrintReport(pdf);
      EXPECT_TRUE(QFile::exists(pdf));
      return mrCancel;
    });
    e.BalanceHistoryBtn->click();
    return mrCancel;
  });
  EXPECT_TRUE(script.unexpected().isEmpty());
  // Only the two accepted dates were stored, under C2/F2 and FileType 4.
  EXPECT_EQ(valueOf("PRBALHST", "COUNT(*)", "CUSIP = 'C2' AND FundCode = 'F2' AND FileType = 4").toInt(), 2);
  // Every history row stored in this test has the same balance, so reading it without a filter is
  // enough.
  EXPECT_DOUBLE_EQ(valueOf("PRBALHST", "Balance").toDouble(), 125.0);
}

TEST_F(VContractTest, VariableLifeAddsTheAdditionalSumAndKeepsItsOwnTables) {
  create<TfmVLifeEdit>(pkVLife, [&](TfmVLifeEdit& e) {
    e.TNcontract->setCurrentIndex(1);
    typeInto(e.db_modalamount, "100");
    auto* addl = e.findChild<TDBCurrencyEdit*>("db_AddlSum");
    typeInto(addl, "10");
    for (auto [mode, annual] : {std::pair{6, 220.0}, std::pair{10, 100.0}}) {
      e.db_mode->setCurrentIndex(mode);
      // setCurrentIndex does not emit activated, so the signal is emitted here the way a user's
      // choice would send it.
      emit e.db_mode->activated(mode);
      // Index 6 gives 220, twice the sum of 100 and 10. Index 10 gives 100, where the additional
      // sum is not added.
      EXPECT_DOUBLE_EQ(e.Contract().FieldByName("AnnualAmount")->AsFloat(), annual);
    }
    typeInto(e.db_number, "L1");
    e.OKBtn->click();
    return mrOk;
  });
  // A unit value of 5 lets the units be derived from the amount in the transaction below.
  AddRow(KLDS, "VLIFESA", {{"Number", "L1"}, {"CUSIP", "C1"}, {"FundCode", "F1"}, {"UnitValue", 5.0}});
  open<TfmVLifeEdit>("L1", [&](TfmVLifeEdit& e) {
    EXPECT_NE(e.findChild<QPushButton*>("AddAccountBtn"), nullptr);
    e.TNcontract->setCurrentIndex(3);
    script.expect<TfmVannTxEdit>([&](TfmVannTxEdit& d) {
      // The life editor opens its own subclass of the transaction dialog, which has no cost basis
      // box.
      EXPECT_NE(dynamic_cast<TfmVlifeTxEdit*>(&d), nullptr);
      EXPECT_EQ(d.db_costbasis, nullptr);
      typeInto(d.db_amount, "50");
      // Derives the units from the amount and the sub-account's unit value: 50 / 5 = 10.
      d.UnitsBtn->click();
      d.SaveBtn->click();
      return d.ModalResult();
    });
    dialogs.answer(mrYes);
    e.AddTxBtn->click();
    // Any dialog opened here would appear in script.unexpected(), which is checked to be empty
    // below.
    e.TxGrid->OnDblClick();  // no service mode: nothing opens
    e.OKBtn->click();
    return mrOk;
  });
  EXPECT_TRUE(script.unexpected().isEmpty());
  EXPECT_DOUBLE_EQ(valueOf("VLIFETX", "Units").toDouble(), 10.0);
  EXPECT_DOUBLE_EQ(valueOf("VLIFESA", "UnitBalance").toDouble(), 10.0);
  // The value is the 10 units at 5, which is 50.
  EXPECT_DOUBLE_EQ(valueOf("VLIFESA", "CurrentValue").toDouble(), 50.0);
  // The life editor writes to VLIFETX and VLIFESA, so the annuity transaction table stays empty.
  EXPECT_TRUE(dump("VANNTX").isEmpty());
}

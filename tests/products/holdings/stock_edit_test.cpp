// The stock and fund editor as a user drives it: creating holdings with the
// account-key check, trades and distributions moving shares, price, value
// and dates, refused input leaving the tables as they were, the key cascade
// into the balance history, and the closing guard.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include "holdings_fixture.h"
#include "clients/images/image_container_tab.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/data_grid.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/win/help.h"
#include <QMouseEvent>
#include "core/main/calculator_dialog.h"
#include "platform/db/db_error.h"
#include "products/directories/cusip_edit_window.h"
#include "products/holdings/balance_history.h"
#include "products/holdings/distribution_edit.h"
#include "products/holdings/stock_deposit_edit.h"
#include "products/holdings/stock_edit.h"

namespace {

// Adds helpers to the household fixture: they save a holding through the editor, queue the trade
// and distribution dialogs that a later click opens, and read the holding back. A queued step runs
// only when the editor shows that dialog, so each queue call must come before the button or action
// that opens it.
class StockEditTest : public HoldingsTest {
 protected:
  // A saved holding A1/C1/F1 of the person (SequenceNo 1).
  void makeHolding(const QString& number = "A1", const QString& cusip = "C1", const QString& fund = "F1") {
    // Goes through New > stock so the row gets the editor's own keys; the first holding of person
    // 7 is SequenceNo 1, the next is 2.
    create<TfmStock>(pkStock, [&](TfmStock& e) {
      typeInto(e.db_number, number);
      // The CUSIP is set on the holding's field rather than typed, so no CUSIP box or search is
      // involved.
      e.Holding().FieldByName("CUSIP")->setAsString(cusip);
      typeInto(e.db_fundcode, fund);
      e.OKBtn->click();
      return mrOk;
    });
  }
  // Queues one trade dialog: date, amount, price, shares (empty: by the
  // Shares button).
  void queueTrade(const QString& date, const QString& amount, const QString& price, const QString& shares) {
    // Captures by value because the step runs later, inside the trade button's modal loop, after
    // this helper has returned and its parameters are gone.
    script.expect<TfmSdepositEdit>([=](TfmSdepositEdit& d) {
      typeInto(d.db_depositdate, date);
      typeInto(d.db_initialcontribution, amount);
      typeInto(d.db_initialshareprice, price);
      // With no shares given, the Shares button works them out from amount and price; 1000 at 10
      // gives the 100 shares the trade test expects.
      if (shares.isEmpty()) d.SharesBtn->click();
      else typeInto(d.db_shares, shares);
      d.OKBtn->click();
      // A refused OK leaves the result at zero; the step then reports Cancel so the scripted
      // dialog still closes.
      return d.ModalResult() ? d.ModalResult() : mrCancel;
    });
  }
  void queueDistribution(const QString& date, const QString& amount, bool reinvest) {
    // Fields are set with setText, not typed, so the dialog reads them without textEdited signals.
    script.expect<TfmDistributionEdit>([=](TfmDistributionEdit& d) {
      d.DistributionDate->setText(date);
      d.AmountPerShare->setText(amount);
      d.Reinvest->setChecked(reinvest);
      d.OKBtn->click();
      return d.ModalResult() ? d.ModalResult() : mrCancel;
    });
  }
  // Reads the saved STOCK row, not the open editor, so it sees only what OK wrote.
  double stockValue(const char* field) { return valueOf("STOCK", field, "Number = 'A1'").toDouble(); }
  // Shares of person 7, dependent 0, holding 1: the sum of SDEPOSIT rows as HoldingTotals counts
  // them.
  double shares() { return HoldingTotals({7, 0, 1}).shares; }
};

}  // namespace

// The only A1/C1/F1 row belongs to client 9, so the duplicate refusal below shows that the key
// check looks past the person's own holdings.
TEST_F(StockEditTest, NewHoldingChecksTheAccountKey) {
  AddRow(KLDS, "STOCK", {{"ClientID", 9}, {"DependentID", 0}, {"SequenceNo", 1}, {"Number", "A1"}, {"CUSIP", "C1"},
                         {"FundCode", "F1"}});
  // No account number.
  create<TfmStock>(pkStock, [&](TfmStock& e) {
    // With no number, OK shows a message and leaves the result at mrNone, so the same editor stays
    // open for the next tries.
    e.OKBtn->click();
    EXPECT_EQ(dialogs.last(), kAccountNumberRequired);
    EXPECT_EQ(e.ModalResult(), mrNone);
    // The same key as another holding.
    typeInto(e.db_number, "A1");
    e.Holding().FieldByName("CUSIP")->setAsString("C1");
    typeInto(e.db_fundcode, "F1");
    // Number, CUSIP and fund code all match client 9's row, so the key is refused.
    e.OKBtn->click();
    EXPECT_EQ(dialogs.last(), kDuplicateAccountKey);
    EXPECT_EQ(e.ModalResult(), mrNone);
    // Another fund number passes and marks a mutual fund.
    typeInto(e.db_fundcode, "F2");
    e.OKBtn->click();
    EXPECT_EQ(e.ModalResult(), mrOk);
    return mrOk;
  });
  EXPECT_EQ(valueOf("STOCK", "IRA", "ClientID = 7").toBool(), true);
  EXPECT_EQ(valueOf("STOCK", "FundCode", "ClientID = 7").toString(), "F2");
  // With a symbol but no CUSIP: no check, neither DST nor mutual fund.
  create<TfmStock>(pkStock, [&](TfmStock& e) {
    typeInto(e.db_number, "A1");
    typeInto(e.db_qsymbol, "ABC");
    e.Holding().FieldByName("IsDST")->setAsBoolean(true);
    e.OKBtn->click();
    return mrOk;
  });
  EXPECT_FALSE(valueOf("STOCK", "IRA", "ClientID = 7 AND SequenceNo = 2").toBool());
  EXPECT_FALSE(valueOf("STOCK", "IsDST", "ClientID = 7 AND SequenceNo = 2").toBool());
  // Each dialog that opened had a queued step; anything else would be listed as unexpected.
  EXPECT_TRUE(script.unexpected().isEmpty());
}

// The numbers here follow the hand computation in the comment below, step by step, with the share
// count checked after each move.
TEST_F(StockEditTest, TradesAndDistributionsMoveSharesPriceValueAndDates) {
  makeHolding();
  // Hand-computed: buy 1000 at 10 = 100 shares (3/1); reinvested dividend
  // 0.50 a share at 10 on 3/15 = 5 shares, 50 reinvested; a capital gain of
  // 0.20 on 4/1 not reinvested = 2.1 shares shown, none counted; a back-dated
  // buy of 10 shares; then a sale of all 115 on 5/1 at 12.5 leaves exactly zero.
  open<TfmStock>("A1", [&](TfmStock& e) {
    // Index 3 is the transactions page; an existing holding keeps it, unlike the new holding in
    // the page-rules test.
    e.TNstock->setCurrentIndex(3);
    EXPECT_EQ(e.TNstock->currentIndex(), 3);
    // 1000 at 10 by the Shares button gives 100 shares; the Yes queued next answers the update
    // question that OK raises.
    queueTrade("3/1/2024", "1000", "10", "");
    dialogs.answer(mrYes);  // update value, price and dates
    e.AddDepositBtn->click();
    EXPECT_EQ(e.TotalSharesLabel->text(), "100.00");
    EXPECT_DOUBLE_EQ(e.Holding().FieldByName("CurrentPrice")->AsFloat(), 10.0);
    EXPECT_EQ(e.Holding().FieldByName("CPAsOf")->AsDate(), QDate(2024, 3, 1));
    EXPECT_EQ(e.Holding().FieldByName("AsOf")->AsDate(), QDate(2024, 3, 1));
    EXPECT_DOUBLE_EQ(e.Holding().FieldByName("CurrentValue")->AsFloat(), 1000.0);
    // Once a trade is stored, Cancel is disabled.
    EXPECT_FALSE(e.CancelBtn->isEnabled());

    // Dividend 0.50 × 100 shares = 50, reinvested at 10 = 5 shares. The capital gain 0.20 × 105 =
    // 21 makes 2.1 shares that are shown but not counted, so the total is 105 and the value is 105
    // × 10 = 1050.
    queueDistribution("3/15/2024", "0.50", true);
    e.Dividend1->trigger();
    queueDistribution("4/1/2024", "0.20", false);
    e.CapitalGain1->trigger();
    EXPECT_EQ(e.TotalSharesLabel->text(), "105.00");
    EXPECT_DOUBLE_EQ(e.Holding().FieldByName("CurrentValue")->AsFloat(), 1050.0);
    // As-of follows the latest distribution date even when it is not reinvested.
    EXPECT_EQ(e.Holding().FieldByName("AsOf")->AsDate(), QDate(2024, 4, 1));

    // A back-dated trade moves neither price nor its date; answering No
    // leaves the value as it was.
    queueTrade("2/1/2024", "90", "9", "");
    dialogs.answer(mrNo);
    e.DepositRedemption1->trigger();
    EXPECT_DOUBLE_EQ(e.Holding().FieldByName("CurrentValue")->AsFloat(), 1050.0);
    // A zero amount with -115 shares sells the 100 bought, the 5 reinvested and the 10 back-dated,
    // so the count reaches 0 and the value 0 at the new price of 12.5.
    queueTrade("5/1/2024", "0", "12.5", "-115");
    dialogs.answer(mrYes);
    e.AddDepositBtn->click();
    EXPECT_DOUBLE_EQ(e.Holding().FieldByName("CurrentPrice")->AsFloat(), 12.5);
    EXPECT_DOUBLE_EQ(e.Holding().FieldByName("CurrentValue")->AsFloat(), 0.0);
    EXPECT_EQ(e.TotalSharesLabel->text(), "0.00");
    // Only Save closes the window now.
    EXPECT_FALSE(e.Close());
    e.OKBtn->click();
    return mrOk;
  });
  EXPECT_TRUE(script.unexpected().isEmpty());
  EXPECT_EQ(script.pending(), 0);
  // EXPECT_EQ, not DOUBLE_EQ: the sum must be exactly zero, with no residue.
  EXPECT_EQ(shares(), 0.0);  // exactly
  const QStringList rows = dump("SDEPOSIT");
  // Five rows: the buy, the dividend, the capital gain, the back-dated buy and the sale.
  ASSERT_EQ(rows.size(), 5);
  EXPECT_EQ(valueOf("SDEPOSIT", "Shares", "DividendAmt = 0.5").toDouble(), 5.0);
  EXPECT_EQ(valueOf("SDEPOSIT", "InitialContribution", "DividendAmt = 0.5").toDouble(), 50.0);
  // The capital-gain row keeps its 2.1 shares with a zero contribution, which is how HoldingTotals
  // leaves it out.
  EXPECT_EQ(valueOf("SDEPOSIT", "Shares", "DividendCGAmt = 0.2").toDouble(), 2.1);
  EXPECT_EQ(valueOf("SDEPOSIT", "InitialContribution", "DividendCGAmt = 0.2").toDouble(), 0.0);
  EXPECT_DOUBLE_EQ(stockValue("CurrentPrice"), 12.5);
  // As-of comes back as text, and its first ten characters are the ISO date.
  EXPECT_EQ(valueOf("STOCK", "AsOf").toString().left(10), "2024-05-01");
  // The product list formats the zero units as ".00", with no leading digit.
  EXPECT_EQ(listed("TotalUnits"), ".00");
}

// Each refused dialog is cancelled in the end, so the tables must match the dumps taken before the
// editor opened.
TEST_F(StockEditTest, RefusedInputGetsAMessageAndLeavesTheTablesUnchanged) {
  makeHolding();
  AddRow(KLDS, "SDEPOSIT", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"DepositDate", QDate(2024, 3, 1)},
                            {"Shares", 100.0}, {"InitialContribution", 1000.0}, {"InitialSharePrice", 10.0}});
  // Snapshots taken before opening, to compare against once the editor is cancelled.
  const QStringList deposits = dump("SDEPOSIT"), stocks = dump("STOCK");
  open<TfmStock>("A1", [&](TfmStock& e) {
    e.TNstock->setCurrentIndex(3);
    // A price that is no number.
    script.expect<TfmSdepositEdit>([&](TfmSdepositEdit& d) {
      // The refusal message quotes the text that was typed.
      typeInto(d.db_initialshareprice, "abc");
      d.OKBtn->click();
      EXPECT_EQ(d.ModalResult(), mrNone);
      EXPECT_TRUE(dialogs.last().contains("abc")) << dialogs.last().toStdString();
      d.CancelBtn->click();
      return mrCancel;
    });
    e.AddDepositBtn->click();
    // Selling more than is held on the sale's date.
    script.expect<TfmSdepositEdit>([&](TfmSdepositEdit& d) {
      typeInto(d.db_depositdate, "3/2/2024");
      // 100 shares are held on 3/2; asking for 100.0001 is refused. The message gives the request
      // with four decimals and the balance with two.
      typeInto(d.db_shares, "-100.0001");
      d.OKBtn->click();
      EXPECT_EQ(d.ModalResult(), mrNone);
      EXPECT_TRUE(dialogs.last().startsWith("Cannot redeem 100.0001 shares: only 100.00 shares")) << dialogs.last().toStdString();
      // Dated before the holding's first trade nothing is held at all.
      typeInto(d.db_depositdate, "2/1/2024");
      typeInto(d.db_shares, "-1");
      d.OKBtn->click();
      EXPECT_TRUE(dialogs.last().contains("only 0.00 shares")) << dialogs.last().toStdString();
      d.CancelBtn->click();
      return mrCancel;
    });
    e.AddDepositBtn->click();
    // A distribution dated before the first trade, and one with a price
    // that is no number.
    script.expect<TfmDistributionEdit>([&](TfmDistributionEdit& d) {
      // The dialog's balance follows the date, and the refusal names the first trade's date.
      d.DistributionDate->setText("2/1/2024");
      EXPECT_EQ(d.ShareBalance->text(), "0.00");
      d.AmountPerShare->setText("0.5");
      d.OKBtn->click();
      EXPECT_EQ(d.ModalResult(), mrNone);
      EXPECT_TRUE(dialogs.last().contains("first transaction (3/1/2024)")) << dialogs.last().toStdString();
      // With a price that is no number, the shares box shows 0.00 and OK names the field and the
      // text.
      d.DistributionDate->setText("3/2/2024");
      d.PricePerShare->setText("ten");
      EXPECT_EQ(d.Shares->text(), "0.00");
      d.OKBtn->click();
      EXPECT_EQ(dialogs.last(), "Price Per Share: 'ten' is not a valid number.");
      return mrCancel;
    });
    e.Dividend1->trigger();
    // Only refused and cancelled dialogs: Cancel stays enabled and the detail is unchanged, unlike
    // after the stored trade in the previous test.
    EXPECT_TRUE(e.CancelBtn->isEnabled());
    EXPECT_FALSE(e.DetailChanged);
    return mrCancel;
  });
  EXPECT_TRUE(script.unexpected().isEmpty());
  // Refused input wrote nothing to either table.
  EXPECT_EQ(dump("SDEPOSIT"), deposits);
  EXPECT_EQ(dump("STOCK"), stocks);
}

// Trades of 100 on 3/1 and 7 on 3/15; a distribution dated 3/15 counts only trades strictly before
// its date.
TEST_F(StockEditTest, DistributionDialogTakesBalanceBeforeItsDateAndTheHoldingsReinvestChoice) {
  makeHolding();
  AddRow(KLDS, "SDEPOSIT", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"DepositDate", QDate(2024, 3, 1)},
                            {"Shares", 100.0}});
  AddRow(KLDS, "SDEPOSIT", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"DepositDate", QDate(2024, 3, 15)},
                            {"Shares", 7.0}});
  open<TfmStock>("A1", [&](TfmStock& e) {
    // DDO "1" leaves the dividend's Reinvest box unchecked; CGDO left at "0" checks it for capital
    // gains.
    e.Holding().FieldByName("DDO")->setAsString("1");
    e.Holding().FieldByName("CurrentPrice")->setAsFloat(10.0);
    script.expect<TfmDistributionEdit>([&](TfmDistributionEdit& d) {
      EXPECT_EQ(d.Caption(), kAddDividend);
      EXPECT_FALSE(d.Reinvest->isChecked());
      d.DistributionDate->setText("3/15/2024");  // the trade of that day does not count
      // 0.50 × 100 shares = 50, at the price of 10 = 5.00 shares.
      EXPECT_EQ(d.ShareBalance->text(), "100.00");
      d.AmountPerShare->setText("0.50");
      EXPECT_EQ(d.Shares->text(), "5.00");
      return mrCancel;
    });
    e.Dividend1->trigger();
    script.expect<TfmDistributionEdit>([&](TfmDistributionEdit& d) {
      EXPECT_EQ(d.Caption(), kAddCapitalGain);
      EXPECT_TRUE(d.Reinvest->isChecked());  // CGDO "0" by default
      return mrCancel;
    });
    e.CapitalGain1->trigger();
    return mrCancel;
  });
  EXPECT_TRUE(script.unexpected().isEmpty());
}

TEST_F(StockEditTest, EditingATradeChangesOnlyItsDescriptiveFieldsAndDeleteRecalculates) {
  makeHolding();
  AddRow(KLDS, "SDEPOSIT", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"DepositDate", QDate(2024, 3, 1)},
                            {"Shares", 100.0}, {"InitialContribution", 1000.0}});
  AddRow(KLDS, "SDEPOSIT", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"DepositDate", QDate(2024, 4, 1)},
                            {"Shares", 20.0}});
  fmProductE1->DBstock.First();
  open<TfmStock>("A1", [&](TfmStock& e) {
    e.Holding().FieldByName("CurrentPrice")->setAsFloat(2.0);
    e.TNstock->setCurrentIndex(3);
    // When an existing trade is edited, shares and price are locked; only descriptive fields such
    // as the description can change.
    script.expect<TfmSdepositEdit>([&](TfmSdepositEdit& d) {
      EXPECT_EQ(d.Caption(), kEditDeposit);
      EXPECT_FALSE(d.db_shares->isEnabled());
      EXPECT_FALSE(d.db_initialshareprice->isEnabled());
      typeInto(d.db_description, "moved");
      d.OKBtn->click();
      return mrOk;
    });
    // The grid's current row is the last trade, the 4/1 one of 20 shares, which the next check
    // confirms by its description.
    e.EditDepositBtn->click();  // the last row: no update question follows
    EXPECT_EQ(valueOf("SDEPOSIT", "Description", "Shares = 20").toString(), "moved");
    // Two answers are queued in order: first confirm the delete, then agree to update the value.
    dialogs.answer(mrYes);  // delete
    dialogs.answer(mrYes);  // update the value
    e.DeleteDepositBtn->click();
    // After the 20-share trade is deleted, 100 shares remain at price 2.0, so the value is 200.
    EXPECT_DOUBLE_EQ(e.Holding().FieldByName("CurrentValue")->AsFloat(), 200.0);
    e.OKBtn->click();
    return mrOk;
  });
  // Only the 3/1 trade is left.
  EXPECT_EQ(dump("SDEPOSIT").size(), 1);
  EXPECT_DOUBLE_EQ(stockValue("CurrentValue"), 200.0);
}

// Two history rows carry the old key A1/C1/F1, but for different holdings; only the edited
// holding's row may follow the key change.
TEST_F(StockEditTest, ChangedAccountKeyCarriesTheHoldingsBalanceHistory) {
  makeHolding();
  auto snapshot = [](int seq, int day) {
    AddRow(KLDS, "PRBALHST", {{"FileType", 3}, {"Number", "A1"}, {"CUSIP", "C1"}, {"FundCode", "F1"}, {"YearNo", 2024},
                              {"MonthNo", 1}, {"DayNo", day}, {"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", seq}});
  };
  snapshot(1, 31);
  snapshot(2, 15);  // another holding with the same old key
  // Opened and saved without touching the key: nothing changes.
  open<TfmStock>("A1", [&](TfmStock& e) {
    // With the key untouched, the history button stays enabled and saving changes nothing.
    EXPECT_TRUE(e.BalanceHistoryBtn->isEnabled());
    e.OKBtn->click();
    return mrOk;
  });
  open<TfmStock>("A1", [&](TfmStock& e) {
    typeInto(e.db_number, "A2");
    // Once the number is edited, the history button is disabled until the holding is saved under
    // the new key.
    EXPECT_FALSE(e.BalanceHistoryBtn->isEnabled());
    e.OKBtn->click();
    return mrOk;
  });
  // The cascade matched on the holding's sequence number as well as on the key: holding 2's row
  // still says A1.
  EXPECT_EQ(valueOf("PRBALHST", "Number", "SequenceNo = 1").toString(), "A2");
  EXPECT_EQ(valueOf("PRBALHST", "Number", "SequenceNo = 2").toString(), "A1");
  EXPECT_EQ(valueOf("STOCK", "Number").toString(), "A2");
}

// An existing holding cannot take another holding's account key (both
// would share one balance history): the check counts only the other
// holdings. Keeping its own key, or taking a free one, still saves.
TEST_F(StockEditTest, AnotherHoldingsKeyIsRefusedAndTheHoldingsOwnKeyIsKept) {
  // The two holdings differ only in number and are SequenceNo 1 and 2; each has one history row
  // under its own key.
  makeHolding("A1");
  makeHolding("A2");
  for (const auto& [seq, number] : {std::pair{1, "A1"}, std::pair{2, "A2"}})
    AddRow(KLDS, "PRBALHST", {{"FileType", 3}, {"Number", number}, {"CUSIP", "C1"}, {"FundCode", "F1"},
                              {"YearNo", 2024}, {"MonthNo", 1}, {"DayNo", 31}, {"ClientID", 7}, {"DependentID", 0},
                              {"SequenceNo", seq}});
  // Dumps used to check that a refusal followed by a return to the holding's own key writes
  // nothing.
  const QStringList stocks = dump("STOCK"), history = dump("PRBALHST");
  open<TfmStock>("A2", [&](TfmStock& e) {
    // A1 belongs to holding 1, so it is refused and the editor stays open with Cancel still
    // enabled.
    typeInto(e.db_number, "A1");
    e.OKBtn->click();
    EXPECT_EQ(dialogs.last(), kDuplicateAccountKey);
    EXPECT_EQ(e.ModalResult(), mrNone);
    EXPECT_TRUE(e.CancelBtn->isEnabled());
    // Back to its own key: touched, checked, and saved.
    dialogs.clear();
    typeInto(e.db_number, "A2");
    e.OKBtn->click();
    EXPECT_TRUE(dialogs.messages().empty()) << dialogs.texts().join("\n").toStdString();
    EXPECT_EQ(e.ModalResult(), mrOk);
    return mrOk;
  });
  // Returning to its own key passes the check, since the holding is not counted against itself,
  // and the tables come out identical.
  EXPECT_EQ(dump("STOCK"), stocks);
  EXPECT_EQ(dump("PRBALHST"), history);
  // A free key is taken, with the holding's own history.
  open<TfmStock>("A2", [&](TfmStock& e) {
    typeInto(e.db_number, "A3");
    e.OKBtn->click();
    EXPECT_EQ(e.ModalResult(), mrOk);
    return mrOk;
  });
  EXPECT_EQ(valueOf("STOCK", "Number", "SequenceNo = 2").toString(), "A3");
  EXPECT_EQ(valueOf("PRBALHST", "Number", "SequenceNo = 2").toString(), "A3");
  EXPECT_EQ(valueOf("PRBALHST", "Number", "SequenceNo = 1").toString(), "A1");
  EXPECT_TRUE(script.unexpected().isEmpty());
}

// The trade and distribution dialogs show prices in dollars (four decimals
// at most); a price typed into the box is stored as the number typed.
TEST_F(StockEditTest, PriceBoxesShowDollarsAndStoreTheTypedPrice) {
  // One 3/1 trade of 100 shares at 12.5, used both as a stored trade and as the base for the
  // distribution.
  makeHolding();
  AddRow(KLDS, "SDEPOSIT", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"DepositDate", QDate(2024, 3, 1)},
                            {"Shares", 100.0}, {"InitialContribution", 1250.0}, {"InitialSharePrice", 12.5}});
  open<TfmStock>("A1", [&](TfmStock& e) {
    e.Holding().FieldByName("CurrentPrice")->setAsFloat(12.5);
    e.TNstock->setCurrentIndex(3);
    script.expect<TfmSdepositEdit>([&](TfmSdepositEdit& d) {
      // The stored price shows as "$12.5", without padding to two decimals.
      EXPECT_EQ(d.db_initialshareprice->text(), "$12.5");  // the stored trade
      d.CancelBtn->click();
      return mrCancel;
    });
    e.EditDepositBtn->click();
    script.expect<TfmSdepositEdit>([&](TfmSdepositEdit& d) {
      // A new trade starts at the holding's current price.
      EXPECT_EQ(d.db_initialshareprice->text(), "$12.5");  // the holding's price
      typeInto(d.db_depositdate, "4/1/2024");
      // On leaving, the box shows a thousands separator and all four decimals; the row stores
      // 1234.5678 as typed.
      tabTypeAndLeave(d.db_initialshareprice, "1234.5678");
      EXPECT_EQ(d.db_initialshareprice->text(), "$1,234.5678");
      typeInto(d.db_shares, "2");
      d.OKBtn->click();
      return d.ModalResult();
    });
    // No to the update question, so the 4/1 trade's price does not become the holding's price.
    dialogs.answer(mrNo);
    e.AddDepositBtn->click();
    script.expect<TfmDistributionEdit>([&](TfmDistributionEdit& d) {
      EXPECT_EQ(d.PricePerShare->text(), "$12.50");
      d.DistributionDate->setText("3/15/2024");
      // The balance before 3/15 is 100, since the 4/1 trade does not count; 0.5 × 100 = 50, and 50
      // / 12.5 = 4.00 shares.
      tabTypeAndLeave(d.AmountPerShare, "0.5");
      EXPECT_EQ(d.AmountPerShare->text(), "$0.50");
      EXPECT_EQ(d.Shares->text(), "4.00");
      d.OKBtn->click();
      return d.ModalResult();
    });
    e.Dividend1->trigger();
    e.OKBtn->click();
    return mrOk;
  });
  EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join(",").toStdString();
  EXPECT_DOUBLE_EQ(valueOf("SDEPOSIT", "InitialSharePrice", "Shares = 2").toDouble(), 1234.5678);
  EXPECT_DOUBLE_EQ(valueOf("SDEPOSIT", "DividendAmt", "Declared = 1").toDouble(), 0.5);
  // The distribution row keeps the holding's price of 12.5 as its share price.
  EXPECT_DOUBLE_EQ(valueOf("SDEPOSIT", "InitialSharePrice", "Declared = 1").toDouble(), 12.5);
}

TEST_F(StockEditTest, PageRulesPaymentModeAndHelp) {
  create<TfmStock>(pkStock, [&](TfmStock& e) {
    e.TNstock->setCurrentIndex(3);
    // A new holding has no transactions page, so asking for index 3 falls back to page 0.
    EXPECT_EQ(e.TNstock->currentIndex(), 0);  // a new holding has no transactions page
    EXPECT_FALSE(e.CommissionEditButton->isEnabled());
    EXPECT_FALSE(e.BalanceHistoryBtn->isEnabled());
    e.TNstock->setCurrentIndex(1);
    struct Case {
      const char* amount;
      int mode;
      double annual;
    };
    // Quarterly 400; Other leaves it; a zero amount leaves it.
    for (const Case& c : {Case{"100", 5, 400.0}, Case{"100", 9, 400.0}, Case{"0", 7, 400.0}, Case{"50", 10, 50.0}}) {
      typeInto(e.db_modalamount, c.amount);
      e.db_mode->setCurrentIndex(c.mode);
      // setCurrentIndex does not emit activated, which is the signal the editor reacts to, so it
      // is emitted by hand as a user pick would.
      emit e.db_mode->activated(c.mode);
      EXPECT_DOUBLE_EQ(e.Holding().FieldByName("AnnualAmount")->AsFloat(), c.annual) << c.mode;
    }
    // Yes is queued for the discard question; setting Other makes the holding changed, so Cancel
    // asks it.
    dialogs.answer(mrYes);  // discard
    e.Holding().FieldByName("Other")->setAsString("x");
    e.CancelBtn->click();
    return mrCancel;
  });
  // Discarding a new holding leaves STOCK empty.
  EXPECT_TRUE(dump("STOCK").isEmpty());
  SetHelpFile(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1.HLP"));
  // The editor's help context leads to the stock and fund page of the help set.
  EXPECT_TRUE(HelpPageFor(kStockEditHelpContext).toString().endsWith("stock_fund_editor.html"));
}

TEST_F(StockEditTest, BalanceHistoryListsTheHoldingsOwnSeriesInDateOrder) {
  makeHolding();
  auto snapshot = [](const char* fund, int month, int day) {
    AddRow(KLDS, "PRBALHST", {{"FileType", 3}, {"Number", "A1"}, {"CUSIP", "C1"}, {"FundCode", fund}, {"YearNo", 2024},
                              {"MonthNo", month}, {"DayNo", day}, {"ClientID", 7}, {"DependentID", 0},
                              {"SequenceNo", 1}, {"Units", 3.0}});
  };
  // Rows are added out of date order, and the F2 row shares the account number but not the fund
  // code.
  snapshot("F1", 2, 28);
  snapshot("F1", 1, 31);
  snapshot("F2", 1, 15);  // another holding with the same account number
  open<TfmStock>("A1", [&](TfmStock& e) {
    script.expect<TfmBalanceHistoryList>([&](TfmBalanceHistoryList& l) {
      EXPECT_EQ(l.Caption(), "Balance History - A1/C1/F1");
      // The left panel is hidden.
      EXPECT_FALSE(l.LeftPanel->isVisible());
      QStringList dates;
      for (l.DBprbalhst.First(); !l.DBprbalhst.Eof(); l.DBprbalhst.Next())
        dates << l.DBprbalhst.FieldByName("BalanceDate")->AsDate().toString(Qt::ISODate);
      // Only the holding's own series is listed, oldest first.
      EXPECT_EQ(dates, QStringList({"2024-01-31", "2024-02-28"}));
      l.DBprbalhst.First();
      script.expect<TfmBalanceHistoryEdit>([&](TfmBalanceHistoryEdit& d) {
        EXPECT_EQ(d.BalanceDate->Date(), QDate(2024, 1, 31));
        // A unit value of 2 times the 3 units gives the balance of 6 that the Balance button fills
        // in and that is saved.
        typeInto(d.db_unitvalue, "2");
        d.BalanceBtn->click();
        d.SaveBtn->click();
        return d.ModalResult();
      });
      l.EditBtn->click();
      // Yes confirms deleting the last row (2/28), leaving one row in the list.
      dialogs.answer(mrYes);
      l.DBprbalhst.Last();
      l.DeleteBtn->click();
      EXPECT_EQ(l.DBprbalhst.RecordCount(), 1);
      return mrCancel;
    });
    e.BalanceHistoryBtn->click();
    return mrCancel;
  });
  EXPECT_TRUE(script.unexpected().isEmpty());
  EXPECT_DOUBLE_EQ(valueOf("PRBALHST", "Balance", "MonthNo = 1 AND DayNo = 31").toDouble(), 6.0);
  // Two rows remain in the table: the edited 1/31 row and the F2 holding's row, which the list
  // never showed.
  EXPECT_EQ(valueOf("PRBALHST", "COUNT(*)").toInt(), 2);
}

TEST_F(StockEditTest, NotesAreSavedWithTheHoldingAndPanelsTakeAScalingValue) {
  makeHolding();
  open<TfmStock>("A1", [&](TfmStock& e) {
    e.TNstock->setCurrentIndex(2);
    e.WPT->WPT->insertPlainText("Rebalance yearly");
    e.WPT->setModified(true);
    // The 15 is queued as the reply to the prompt that the double-click on page 0's panel raises;
    // the panel's tag takes that value.
    dialogs.type("15");
    QWidget* panel = e.TNstock->widget(0);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(panel, &dbl);
    EXPECT_EQ(ObjectTag(panel), 15);
    e.OKBtn->click();
    return mrOk;
  });
  // Contains rather than equality, since the stored comment may carry formatting around the text.
  EXPECT_TRUE(valueOf("STOCK", "Comments").toString().contains("Rebalance yearly"));
}

TEST_F(StockEditTest, FundSearchFillsCompanyAndProductTypeAndTheOwnerButtonTakesThePerson) {
  AddRow("dbSHARED", "CUSIP", {{"CUSIP", "C7"}, {"FundCode", "F7"}, {"FundName", "Growth Fund"}, {"MgmtName", "Acme Funds"}});
  create<TfmStock>(pkStock, [&](TfmStock& e) {
    script.expect<TfmCusipEdit>([](TfmCusipEdit& f) {
      // The pick is set directly on the search window, which then returns OK.
      f.SelCUSIP = "C7";
      f.SelFundCode = "F7";
      return mrOk;
    });
    // Yes lets the pick overwrite the holding's company and product type with the fund's
    // management name and fund name.
    dialogs.answer(mrYes);
    e.CusipBtn->click();
    EXPECT_EQ(e.db_cusip->text(), "C7");
    EXPECT_EQ(e.Holding().FieldByName("Company")->AsString(), "Acme Funds");
    EXPECT_EQ(e.Holding().FieldByName("ProductType")->AsString(), "Growth Fund");
    e.OwnerBtn->click();
    // The owner button copies the person's search name from LCLIENT.
    EXPECT_EQ(e.Holding().FieldByName("Owner")->AsString(), "Zimmer, Zoe");
    typeInto(e.db_number, "A7");
    e.OKBtn->click();
    return mrOk;
  });
  EXPECT_TRUE(script.unexpected().isEmpty());
  EXPECT_EQ(valueOf("STOCK", "FundCode").toString(), "F7");
  // The company and product-type tables each hold one row after the save.
  EXPECT_EQ(dump("COMPANY").size(), 1);
  EXPECT_EQ(dump("PTYPE").size(), 1);
}

namespace {

// Sends a synthetic double-click straight to the widget; on the amount boxes this opens the
// calculator.
void doubleClick(QWidget* w) {
  QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(w, &twice);
}

}  // namespace

// The calculator serves the trade amount and the distribution's amount per
// share (a double-click on the box or on the dialog's fields); its result
// lands in the box and is what is saved.
TEST_F(StockEditTest, AmountBoxesTakeTheCalculatorsResultAndPageTwoHasItsCaption) {
  makeHolding();
  open<TfmStock>("A1", [&](TfmStock& e) {
    // The caption label sits on page 1, the second tab.
    EXPECT_EQ(e.SChargeCaption->text(), "Sales Charges Years 1 to 15");
    EXPECT_EQ(e.SChargeCaption->parentWidget(), e.TNstock->widget(1));
    e.TNstock->setCurrentIndex(3);
    script.expect<TfmSdepositEdit>([&](TfmSdepositEdit& d) {
      typeInto(d.db_depositdate, "3/1/2024");
      typeInto(d.db_initialshareprice, "10");
      // The double-click runs the calculator step queued below: 1000 + 250 = 1250 lands in the
      // amount, and the Shares button then gives 1250 / 10 = 125.
      doubleClick(d.db_initialcontribution);
      EXPECT_EQ(d.db_initialcontribution->Field()->AsFloat(), 1250.0);
      d.SharesBtn->click();
      d.OKBtn->click();
      return d.ModalResult();
    });
    script.expect<TfmCalculator>([](TfmCalculator& c) {
      for (const char* k : {"1", "0", "0", "0", "+", "2", "5", "0", "="}) c.Press(QLatin1String(k));
      return mrOk;
    });
    // No to the update question that the trade raises.
    dialogs.answer(mrNo);
    e.AddDepositBtn->click();
    script.expect<TfmDistributionEdit>([&](TfmDistributionEdit& d) {
      d.DistributionDate->setText("3/15/2024");
      // The calculator opens at "0", not at the box's value; 3 / 4 = 0.75 fills the amount per
      // share.
      doubleClick(d.AmountPerShare);
      EXPECT_EQ(d.AmountPerShare->text(), "0.75");
      d.PricePerShare->setText("10");
      d.Reinvest->setChecked(true);
      d.OKBtn->click();
      return d.ModalResult();
    });
    script.expect<TfmCalculator>([](TfmCalculator& c) {
      EXPECT_EQ(c.Display->text(), "0");
      for (const char* k : {"3", "/", "4", "="}) c.Press(QLatin1String(k));
      return mrOk;
    });
    e.Dividend1->trigger();
    e.OKBtn->click();
    return mrOk;
  });
  EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join(",").toStdString();
  EXPECT_EQ(script.pending(), 0);
  // The amount and shares saved are the calculator's result and the shares derived from it.
  EXPECT_DOUBLE_EQ(valueOf("SDEPOSIT", "InitialContribution", "Declared = 0").toDouble(), 1250.0);
  EXPECT_DOUBLE_EQ(valueOf("SDEPOSIT", "Shares", "Declared = 0").toDouble(), 125.0);
  EXPECT_DOUBLE_EQ(valueOf("SDEPOSIT", "DividendAmt", "Declared = 1").toDouble(), 0.75);
}

// Page 2's three amounts take the calculator's result (a double-click on the
// box), and each page hands the focus to its main control when shown.
TEST_F(StockEditTest, PageTwoAmountsUseTheCalculatorAndEveryPageFocusesItsMainControl) {
  makeHolding();
  open<TfmStock>("A1", [&](TfmStock& e) {
    e.TNstock->setCurrentIndex(1);
    struct Case {
      TDBCurrencyEdit* box;
      const char* field;
      std::vector<const char*> keys;
      double result;
    };
    // 120 × 3 = 360, 1440 / 2 = 720 and 999 − 0.5 = 998.5, each written to its own field.
    const Case cases[] = {{e.db_modalamount, "ModalAmount", {"1", "2", "0", "*", "3", "="}, 360},
                          {e.db_annualamount, "AnnualAmount", {"1", "4", "4", "0", "/", "2", "="}, 720},
                          {e.db_surrendervalue, "SurrenderValue", {"9", "9", "9", "-", "0", ".", "5", "="}, 998.5}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.field);
      // Capturing c by reference holds because the step runs within this iteration's double-click.
      script.expect<TfmCalculator>([&c](TfmCalculator& calc) {
        for (const char* k : c.keys) calc.Press(QLatin1String(k));
        return mrOk;
      });
      doubleClick(c.box);
      // No pending steps means the double-click really opened the calculator.
      EXPECT_EQ(script.pending(), 0);
      EXPECT_DOUBLE_EQ(e.Holding().FieldByName(QLatin1String(c.field))->AsFloat(), c.result);
    }
    // Cancel on the calculator leaves the amount.
    script.expect<TfmCalculator>([](TfmCalculator& calc) {
      calc.Press(QStringLiteral("5"));
      return mrCancel;
    });
    doubleClick(e.db_surrendervalue);
    EXPECT_DOUBLE_EQ(e.Holding().FieldByName("SurrenderValue")->AsFloat(), 998.5);

    // Page order is general, page 1, notes, transactions and images; each page must give focus to
    // its listed control or to a child of it.
    ExpectPagesFocusTheirMainControl(&e, e.TNstock,
                                     {e.db_number, e.db_iclass, e.WPT->WPT, e.DepositGrid, e.ContainerTab->ContainerGrid});
    e.OKBtn->click();
    return mrOk;
  });
  EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join(",").toStdString();
  EXPECT_DOUBLE_EQ(stockValue("ModalAmount"), 360);
  EXPECT_DOUBLE_EQ(stockValue("AnnualAmount"), 720);
  EXPECT_DOUBLE_EQ(stockValue("SurrenderValue"), 998.5);
}

// A fund typed into the CUSIP editor's grid is saved before it is picked;
// one the fund table refuses is not picked and leaves the holding's company
// and product type as they were.
TEST_F(StockEditTest, AFundNotYetSavedIsSavedBeforeItIsPickedOrNotPickedAtAll) {
  // Fund C7/F7 already exists in the shared table.
  AddRow("dbSHARED", "CUSIP", {{"CUSIP", "C7"}, {"FundCode", "F7"}, {"FundName", "Growth Fund"}, {"MgmtName", "Acme"}});
  create<TfmStock>(pkStock, [&](TfmStock& e) {
    e.Holding().FieldByName("Company")->setAsString("Old Co");
    e.Holding().FieldByName("ProductType")->setAsString("Old Type");
    // A new fund whose key another fund has: refused, the editor stays open.
    script.expect<TfmCusipEdit>([&](TfmCusipEdit& f) {
      // The appended row repeats C7/F7, so saving it breaks the key. The message starts with the
      // key-violation text, and the window stays open until Close.
      f.DBcusip->Append();
      f.DBcusip->FieldByName("CUSIP")->setAsString("C7");
      f.DBcusip->FieldByName("FundCode")->setAsString("F7");
      f.DBcusip->FieldByName("FundName")->setAsString("Copy Fund");
      f.SelectBtn->click();
      EXPECT_EQ(f.ModalResult(), mrNone);
      EXPECT_TRUE(dialogs.last().startsWith(QString::fromUtf8(kMsgKeyViol))) << dialogs.last().toStdString();
      f.CloseBtn->click();
      return f.ModalResult();
    });
    e.CusipBtn->click();
    // Nothing was picked: the CUSIP stays empty, and company and product type keep the values set
    // above.
    EXPECT_EQ(e.Holding().FieldByName("CUSIP")->AsString(), "");
    EXPECT_EQ(e.Holding().FieldByName("Company")->AsString(), "Old Co");
    EXPECT_EQ(e.Holding().FieldByName("ProductType")->AsString(), "Old Type");
    // A new fund with a key of its own: saved, then picked with its names.
    script.expect<TfmCusipEdit>([&](TfmCusipEdit& f) {
      // C8/F8 is a new key, so the row is saved and then picked with its names.
      f.DBcusip->Append();
      f.DBcusip->FieldByName("CUSIP")->setAsString("C8");
      f.DBcusip->FieldByName("FundCode")->setAsString("F8");
      f.DBcusip->FieldByName("FundName")->setAsString("Value Fund");
      f.DBcusip->FieldByName("MgmtName")->setAsString("Beta Funds");
      f.SelectBtn->click();
      return f.ModalResult();
    });
    dialogs.answer(mrYes);  // update company and product type
    e.CusipBtn->click();
    EXPECT_EQ(e.Holding().FieldByName("CUSIP")->AsString(), "C8");
    EXPECT_EQ(e.Holding().FieldByName("Company")->AsString(), "Beta Funds");
    EXPECT_EQ(e.Holding().FieldByName("ProductType")->AsString(), "Value Fund");
    typeInto(e.db_number, "A8");
    e.OKBtn->click();
    return mrOk;
  });
  EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join(",").toStdString();
  // Only the original fund and C8 are in the fund table; the refused copy was not kept.
  EXPECT_EQ(dump("CUSIP", "dbSHARED").size(), 2);
  EXPECT_EQ(valueOf("STOCK", "Company").toString(), "Beta Funds");
  EXPECT_EQ(valueOf("STOCK", "ProductType").toString(), "Value Fund");
}

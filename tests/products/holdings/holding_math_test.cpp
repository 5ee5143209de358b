// Share and unit arithmetic: rounding to the declared decimals, the share
// and distribution formulas, the aggregate totals of a holding and the
// sub-account moves of a transaction.
#include <gtest/gtest.h>

#include "platform/db/table.h"
#include "products/holdings/holding_math.h"
#include "support/data_folders.h"
#include "support/temp_dir.h"

TEST(HoldingMath, RoundingAndFormulas) {
  struct Case {
    double got, want;
  };
  const Case cases[] = {
      {RoundTo(1.00005, 4), 1.0001},       {RoundTo(-1.00005, 4), -1.0001},
      {RoundTo(2.675, 2), 2.68},           {RoundTo(-0.00001, 4), 0.0},
      {*SharesFor(1000, 10), 100.0},       {*SharesFor(100, 3), 33.3333},
      {DistributionShares(0.5, 100, 10), 5.0}, {DistributionShares(0.5, 100, 0), 0.0},
      {DistributionShares(0.2, 105, 10), 2.1}, {ValueOf(110, 12), 1320.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.got, c.want);
  EXPECT_FALSE(SharesFor(100, 0).has_value());
}

TEST(HoldingMath, HoldingTotalsCountReinvestedDistributionsAndSumExactly) {
  TempDir tmp;
  TDataFolders data(tmp);
  data.make({"SDEPOSIT", "VANNTX"});
  auto row = [](int seq, QDate d, double shares, double amount, bool declared, bool rid, bool ricg) {
    AddRow("dbKLDS", "SDEPOSIT", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", seq}, {"DepositDate", d},
                                  {"Shares", shares}, {"InitialContribution", amount}, {"Declared", declared},
                                  {"RID", rid}, {"RICG", ricg}});
  };
  // Buy 10.1 three times, a reinvested dividend, one not reinvested, then
  // sell everything: exactly zero, not a rounding residue.
  for (int i = 1; i <= 3; ++i) row(1, QDate(2024, 1, i), 10.1, 101, false, false, false);
  row(1, QDate(2024, 2, 1), 0.3, 3, true, true, false);
  row(1, QDate(2024, 2, 2), 0.7, 0, true, false, false);
  row(1, QDate(2024, 3, 1), -30.6, 0, false, false, false);
  row(2, QDate(2024, 1, 1), 99, 990, false, false, false);  // another holding
  const THoldingTotals all = HoldingTotals({7, 0, 1});
  EXPECT_EQ(all.shares, 0.0);
  EXPECT_DOUBLE_EQ(all.invested, 306.0);
  EXPECT_EQ(all.rows, 6);
  EXPECT_EQ(all.first, QDate(2024, 1, 1));
  EXPECT_DOUBLE_EQ(HoldingTotals({7, 0, 1}, QDate(2024, 2, 1)).shares, 30.3);        // before the date
  EXPECT_DOUBLE_EQ(HoldingTotals({7, 0, 1}, QDate(2024, 2, 1), true).shares, 30.6);  // on or before
  EXPECT_EQ(HoldingTotals({7, 0, 9}).rows, 0);

  AddRow("dbKLDS", "VANNTX", {{"Number", "V1"}, {"CUSIP", "C1"}, {"FundCode", "F1"}, {"TxDate", QDate(2024, 1, 1)},
                              {"Units", 10.1}, {"Amount", 121.2}});
  AddRow("dbKLDS", "VANNTX", {{"Number", "V1"}, {"CUSIP", "C1"}, {"FundCode", "F1"}, {"TxDate", QDate(2024, 1, 2)},
                              {"Units", 0.2}, {"Amount", 2.4}});
  AddRow("dbKLDS", "VANNTX", {{"Number", "V1"}, {"CUSIP", "C2"}, {"FundCode", "F1"}, {"TxDate", QDate(2024, 1, 2)},
                              {"Units", 5}, {"Amount", 50}});
  const TSubAccountTxTotals tx = SubAccountTxTotals("VANNTX", "V1", "C1", "F1");
  EXPECT_DOUBLE_EQ(tx.units, 10.3);
  EXPECT_DOUBLE_EQ(tx.amount, 123.6);
}

TEST(HoldingMath, SubAccountFollowsTransactions) {
  // 100 units at 11.00 as of 3/1: a later buy of 10 at 12.00 revalues all
  // units; a back-dated one keeps the unit value; deleting it gives back its
  // own value; a fixed account adds the amount.
  TSubAccountState later{false, 100, 11, 1100, QDate(2024, 3, 1), QDate(2024, 3, 1)};
  ApplySubAccountTx(later, QDate(2024, 4, 1), 10, 12, 120);
  EXPECT_DOUBLE_EQ(later.unitBalance, 110);
  EXPECT_DOUBLE_EQ(later.unitValue, 12);
  EXPECT_DOUBLE_EQ(later.currentValue, 1320);
  EXPECT_EQ(later.asOf, QDate(2024, 4, 1));
  EXPECT_EQ(later.uvAsOf, QDate(2024, 4, 1));

  TSubAccountState back{false, 100, 11, 1100, QDate(2024, 3, 1), QDate(2024, 3, 1)};
  ApplySubAccountTx(back, QDate(2024, 2, 1), 10, 12, 120);
  EXPECT_DOUBLE_EQ(back.unitValue, 11);
  EXPECT_DOUBLE_EQ(back.currentValue, 1210);
  RemoveSubAccountTx(back, 10, 12, 120);
  EXPECT_DOUBLE_EQ(back.unitBalance, 100);
  EXPECT_DOUBLE_EQ(back.currentValue, 1090);

  TSubAccountState fixed{true, 3, 0, 1000, QDate(), QDate()};
  ApplySubAccountTx(fixed, QDate(2024, 1, 1), 2, 0, 500);
  EXPECT_DOUBLE_EQ(fixed.currentValue, 1500);
  EXPECT_DOUBLE_EQ(fixed.unitBalance, 5);
  EXPECT_EQ(fixed.asOf, QDate(2024, 1, 1));  // an empty as-of date counts as earlier
}

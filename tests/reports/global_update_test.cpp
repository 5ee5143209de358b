// Global updates of rates, prices and distributions: what lands in the
// product, transaction and history tables, driven through the dialog.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "core/main/main_window.h"
#include "core/schema/create_tables.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/db/transaction.h"
#include "platform/ui/data_controls.h"
#include "platform/win/help.h"
#include "reports/updates/global_update.h"
#include "reports/updates/global_update_dialog.h"
#include "reports/updates/update_commands.h"
#include "reports/update_test_data.h"
#include "support/foreign_lock.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

// Tests RunGlobalUpdate's rate, price and distribution modes and the dialog that starts them. Each
// test gets a fresh folder with eight tables, two companies and one product type. holding() and
// deposit() build STOCK and SDEPOSIT rows by string formatting, and rows() reads results back as
// pipe-joined columns. Each test runs an update and compares the product, transaction and history
// tables row by row.
class GlobalUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data = dir.mkdir("DATA");
    std::vector<const schema::TableDef*> defs;
    for (const char* n : {"ANNUITY", "ARHIST", "STOCK", "SDEPOSIT", "SPHIST", "COMPANY", "PTYPE", "ADEPOSIT"})
      defs.push_back(schema::FindTableDef(n));
    schema::CreateTables(data, defs);
    Session.AddAlias("dbKLDS", data);
    // The two companies are the two entries the dialog test expects in its company list.
    exec("INSERT INTO COMPANY (Name) VALUES ('Acme Life')");
    exec("INSERT INTO COMPANY (Name) VALUES ('Zeta Funds')");
    exec("INSERT INTO PTYPE (Name) VALUES ('Growth')");
  }
  void TearDown() override { Session.DeleteAlias("dbKLDS"); }
  void exec(const QString& sql) { ExecIn(data, sql); }
  QStringList rows(const QString& sql) { return RowsIn(data, sql); }
  // DDO is written to both DDO and CGDO; AsOf is added as column and value only when given, so
  // otherwise it stays NULL.
  void holding(int id, const QString& company, double price, const char* ddo = "0", bool dst = false,
               const QString& asOf = QString()) {
    exec(QStringLiteral("INSERT INTO STOCK (ClientID, DependentID, SequenceNo, Company, ProductType, CurrentPrice, "
                        "DDO, CGDO, IsDST%1) VALUES (%2, 0, 1, '%3', 'Growth', %4, '%5', '%5', %6%7)")
             .arg(asOf.isEmpty() ? "" : ", AsOf")
             .arg(id)
             .arg(company)
             .arg(price)
             .arg(ddo)
             .arg(dst ? "True" : "False")
             .arg(asOf.isEmpty() ? "" : ", '" + asOf + "'"));
  }
  // Dates go in as given in ISO form, while the update writes its own rows as M/D/YYYY, which the
  // distribution test selects on.
  void deposit(int id, const QString& date, double shares) {
    exec(QStringLiteral("INSERT INTO SDEPOSIT (ClientID, DependentID, SequenceNo, DepositDate, Shares) "
                        "VALUES (%1, 0, 1, '%2', %3)")
             .arg(id)
             .arg(date)
             .arg(shares));
  }

  TempDir dir;
  QString data;
  // Holds scripted answers to message boxes; the dialog test queues No and Yes and reads the last
  // prompt shown.
  ScriptedDialogs dialogs;
};

TEST_F(GlobalUpdateTest, RatesChangeOnlyExactMatchesAndWriteOneHistoryRow) {
  exec("INSERT INTO ANNUITY (ClientID, DependentID, SequenceNo, Company, ProductType, CurrentRate) "
       "VALUES (1, 0, 1, 'Acme Life', 'Growth', 3)");
  exec("INSERT INTO ANNUITY (ClientID, DependentID, SequenceNo, Company, ProductType, CurrentRate) "
       "VALUES (2, 0, 1, 'ACME LIFE', 'Growth', 3)");
  exec("INSERT INTO ANNUITY (ClientID, DependentID, SequenceNo, Company, ProductType, CurrentRate) "
       "VALUES (3, 0, 1, 'Acme Life Inc', 'Growth', 3)");
  TGlobalUpdateRequest r = AcmeGrowthUpdate(guInterestRate, 4.25, QDate(2026, 1, 15));
  // Only client 1 matches: 'ACME LIFE' differs in case and 'Acme Life Inc' is longer, so matching
  // is neither case-blind nor by prefix.
  EXPECT_EQ(RunGlobalUpdate(r), 1);
  EXPECT_EQ(rows("SELECT ClientID, CurrentRate FROM ANNUITY ORDER BY ClientID"),
            (QStringList{"1|4.25", "2|3", "3|3"}));
  EXPECT_EQ(rows("SELECT PriceChangeDate, Company, ProductType, Rate FROM ARHIST"),
            QStringList{"1/15/2026|Acme Life|Growth|4.25"});
  // No match still records the change.
  r.company = "Zeta Funds";
  r.date = QDate(2026, 1, 16);
  EXPECT_EQ(RunGlobalUpdate(r), 0);
  EXPECT_EQ(rows("SELECT Company FROM ARHIST").size(), 2);
}

TEST_F(GlobalUpdateTest, PricesRevalueHoldingsAndAsOfNeverMovesBack) {
  holding(1, "Acme Life", 10);
  deposit(1, "2025-01-01", 10);
  deposit(1, "2027-01-01", 5);  // counted whatever its date
  holding(2, "Acme Life", 10, "0", false, "2030-01-01");
  deposit(2, "2025-01-01", 2);
  holding(3, "Acme Life", 10);  // no transactions: value and date stay
  TGlobalUpdateRequest r = AcmeGrowthUpdate(guPricePerShare, 12.5, QDate(2026, 3, 1));
  // All three holdings count, client 3 included, even though it has no deposits.
  EXPECT_EQ(RunGlobalUpdate(r), 3);
  // Client 1 holds 10+5=15 shares, so 15×12.5=187.5, and AsOf moves to the price date. Client 2's
  // 2 shares give 25, but its later AsOf of 2030 is kept. Client 3 gets the price and CPAsOf but
  // no value or AsOf.
  EXPECT_EQ(rows("SELECT ClientID, CurrentPrice, CPAsOf, CurrentValue, AsOf FROM STOCK ORDER BY ClientID"),
            (QStringList{"1|12.5|3/1/2026|187.5|3/1/2026", "2|12.5|3/1/2026|25|1/1/2030",
                         "3|12.5|3/1/2026||"}));
  // One SPHIST row records the price for the company, however many holdings changed.
  EXPECT_EQ(rows("SELECT Company, Price FROM SPHIST"), QStringList{"Acme Life|12.5"});
}

TEST_F(GlobalUpdateTest, DistributionsFollowEachHoldingsReinvestmentChoice) {
  holding(1, "Acme Life", 10, "0");  // reinvests
  deposit(1, "2026-01-01", 100);
  deposit(1, "2026-12-31", 50);  // after the distribution date: not counted
  holding(2, "Acme Life", 10, "1");  // paid out
  deposit(2, "2026-01-01", 100);
  holding(3, "Acme Life", 0, "0");  // no price: skipped
  deposit(3, "2026-01-01", 100);
  holding(4, "Acme Life", 10, "0", true);  // downloaded prices: skipped
  deposit(4, "2026-01-01", 100);
  holding(5, "Acme Life", 10, "0");  // negative shares on the date
  deposit(5, "2026-01-01", -10);
  TGlobalUpdateRequest r = AcmeGrowthUpdate(guDistribution, 0.5, QDate(2026, 6, 30));
  // Three of the five holdings get a transaction: client 3 has no price and client 4 is flagged
  // IsDST.
  EXPECT_EQ(RunGlobalUpdate(r), 3);
  // Client 1 has 100 shares on the date (the December deposit is excluded), so 100×0.5=50 buys 5
  // shares at 10, type 064. Client 2 is paid 50 with no shares or cost basis, type 098. Client 5's
  // -10 shares give -5 and -0.5 shares, type 065.
  EXPECT_EQ(rows("SELECT ClientID, InitialContribution, InitialSharePrice, Shares, CostBasis, TxType, Description, "
                 "DividendAmt, DividendCGAmt FROM SDEPOSIT WHERE DepositDate = '6/30/2026' ORDER BY ClientID"),
            (QStringList{"1|50|10|5|50|064|Global Update Dividend|0.5|0",
                         "2|50|10|0||098|Global Update Dividend not reinvested|0.5|0",
                         "5|-5|10|-0.5|-5|065|Global Update Dividend|0.5|0"}));
  // The value is 155 shares (100+50+5) at 10; it counts the December deposit that the dividend
  // ignored.
  EXPECT_EQ(rows("SELECT CurrentValue FROM STOCK WHERE ClientID = 1"), QStringList{"1550"});

  // A capital-gain rerun on the same data adds one row per holding with DividendCGAmt set. Clients
  // 1 and 5 get 069 and 068, and client 2 stays 098.
  r.kind = dkCapitalGain;
  EXPECT_EQ(RunGlobalUpdate(r), 3);
  EXPECT_EQ(rows("SELECT TxType FROM SDEPOSIT WHERE DividendCGAmt = 0.5 ORDER BY ClientID"),
            (QStringList{"069", "098", "068"}));
}

TEST_F(GlobalUpdateTest, ACancelledOrFailedRunChangesNothing) {
  {
    // 300 holdings give the progress callback enough rows to cancel in the middle of the run.
    TTransaction fill;
    fill.AddTable(data, "STOCK");
    fill.AddTable(data, "SDEPOSIT");
    fill.Start();
    for (int i = 1; i <= 300; ++i) {
      fill.Exec("STOCK", "INSERT INTO %t (ClientID, DependentID, SequenceNo, Company, ProductType, CurrentPrice, DDO) "
                "VALUES (?, 0, 1, 'Acme Life', 'Growth', 10, '0')", {i});
      fill.Exec("SDEPOSIT", "INSERT INTO %t (ClientID, DependentID, SequenceNo, DepositDate, Shares) "
                "VALUES (?, 0, 1, '2026-01-01', 1)", {i});
    }
    fill.Commit();
  }
  TGlobalUpdateRequest r = AcmeGrowthUpdate(guDistribution, 1, QDate(2026, 6, 30));
  bool cancelled = false;
  // The callback returns false once 150 are done, which stops the run, returns 0 and sets
  // cancelled.
  EXPECT_EQ(RunGlobalUpdate(r, [](int done, int) { return done < 150; }, &cancelled), 0);
  EXPECT_TRUE(cancelled);
  // The counts still match the fill: no distribution rows and no holding valued, so work done
  // before the cancel is not kept.
  EXPECT_EQ(rows("SELECT count(*) FROM SDEPOSIT"), QStringList{"300"});
  EXPECT_EQ(rows("SELECT count(*) FROM STOCK WHERE CurrentValue IS NOT NULL"), QStringList{"0"});

  // A table that is gone: the run fails whole.
  r.mode = guPricePerShare;
  TGlobalUpdateRequest again = r;
  // With SPHIST gone the price run throws EDatabaseError, and no holding is left with a CPAsOf.
  exec("DROP TABLE SPHIST");
  EXPECT_THROW(RunGlobalUpdate(again), EDatabaseError);
  EXPECT_EQ(rows("SELECT count(*) FROM STOCK WHERE CPAsOf IS NOT NULL"), QStringList{"0"});
}

TEST_F(GlobalUpdateTest, TheDialogOpensFromEachCommandInItsMode) {
  holding(1, "Acme Life", 10);
  TfmMain main;
  // Registering the commands gives main the PriceShare1 and Dividends1 items clicked below.
  RegisterUpdateCommands(main);
  TModalScript script;
  // The script takes over the modal dialog when it opens; the lambda's return value closes it with
  // that result.
  script.expect<TfmGlobalUpdate>([&](TfmGlobalUpdate& f) {
    EXPECT_EQ(f.Caption(), "Global Update - Price Per Share");
    EXPECT_FALSE(f.UpdateType->isVisible());
    EXPECT_EQ(f.CompanyList->count(), 2);
    EXPECT_EQ(f.CompanyList->currentItem()->text(), "Acme Life");
    EXPECT_EQ(f.DividendDate->Date(), QDate::currentDate());
    f.Rate->setText("11.25");
    // Answering No to the confirmation leaves the price at 10; Yes on the second click applies it,
    // with LastCount 1 for the single holding.
    dialogs.answer(mrNo);
    ClickButton(f.OKBtn);
    EXPECT_EQ(rows("SELECT CurrentPrice FROM STOCK"), QStringList{"10"}) << "No asks nothing more";
    dialogs.answer(mrYes);
    ClickButton(f.OKBtn);
    EXPECT_EQ(f.LastCount, 1);
    // Cancelling after applying keeps the change, as checked once the dialog has closed.
    return int(mrCancel);
  });
  main.Click("PriceShare1");
  EXPECT_EQ(rows("SELECT CurrentPrice FROM STOCK"), QStringList{"11.25"});
  EXPECT_EQ(dialogs.last(), "Continue ?");

  script.expect<TfmGlobalUpdate>([](TfmGlobalUpdate& f) {
    EXPECT_EQ(f.Caption(), "Global Update - Dividends/Capital Gains");
    EXPECT_FALSE(f.UpdateType->isHidden());
    EXPECT_EQ(f.HelpContext, 2004);
    return int(mrCancel);
  });
  main.Click("Dividends1");
  // The help file maps context 2004 to its page; clearing the path afterwards keeps it out of
  // later tests.
  SetHelpFile(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1.HLP"));
  EXPECT_TRUE(HelpPageFor(2004).toLocalFile().endsWith("global_updates.html"));
  SetHelpFile(QString());
}

}  // namespace

namespace {

// A row another workstation holds in edit stops the whole run: nothing is
// changed and the lock's message names the table and the user.
TEST_F(GlobalUpdateTest, ARowHeldByAnotherWorkstationStopsTheRunUnchangedAndNamesRowAndHolder) {
  // Rates change annuities, prices and distributions change stock holdings;
  // client 2's row is held in edit on another workstation in each case.
  struct Case {
    // mode is one of the gu modes given to AcmeGrowthUpdate; kind is the word the lock message
    // uses for the row's table.
    int mode;
    const char* table;
    const char* kind;
  };
  for (const Case& c : {Case{guInterestRate, "ANNUITY", "annuity"}, Case{guPricePerShare, "STOCK", "holding"},
                        Case{guDistribution, "STOCK", "holding"}}) {
    SCOPED_TRACE(c.mode);
    // Each case starts from empty tables, then adds three holdings, deposits and annuities.
    exec("DELETE FROM STOCK");
    exec("DELETE FROM ANNUITY");
    exec("DELETE FROM SDEPOSIT");
    for (int id : {1, 2, 3}) {
      holding(id, "Acme Life", 10);
      deposit(id, "2026-01-02", 4);
      exec(QStringLiteral("INSERT INTO ANNUITY (ClientID, DependentID, SequenceNo, Company, ProductType, CurrentRate) "
                          "VALUES (%1, 0, 1, 'Acme Life', 'Growth', 0.03)")
               .arg(id));
    }
    // Number and Owner appear in the lock message, so they are set on the row that will be held.
    exec(QStringLiteral("UPDATE %1 SET Number = 'A-77', Owner = 'Ann Baker' WHERE ClientID = 2").arg(c.table));
    qint64 rid = 0;
    {
      TTable t;  // opening a table makes the folder's lock registry
      t.setDatabaseName(data);
      t.setTableName(c.table);
      t.Open();
      ASSERT_TRUE(t.FindKey({2, 0, 1}));
      // The row id found by key is the one HoldRowElsewhere marks as held elsewhere.
      rid = t.GetBookmark().rowid;
    }
    ASSERT_TRUE(HoldRowElsewhere(data, c.table, {"2", "0", "1"}, rid));

    TGlobalUpdateRequest r = AcmeGrowthUpdate(c.mode, 15, QDate(2026, 5, 1));
    try {
      RunGlobalUpdate(r);
      // Reaching this line means the run finished despite the held row.
      ADD_FAILURE() << "a locked row was changed";
    } catch (const EDatabaseError& e) {
      const QString m = e.Message();
      EXPECT_TRUE(m.startsWith("Record locked by another user.")) << m.toStdString();
      EXPECT_TRUE(m.contains(QStringLiteral("The %1 of client 2, dependent 0, sequence 1, number A-77, owner Ann Baker "
                                            "is open on another workstation by carol.")
                                 .arg(c.kind)))
          << m.toStdString();
      EXPECT_TRUE(m.contains("ask carol to close it, then run the update again")) << m.toStdString();
    }
    // Clients 1 and 3 are checked too, so nothing is partly applied to the rows that were not
    // held.
    EXPECT_EQ(rows("SELECT CurrentPrice FROM STOCK ORDER BY ClientID"), (QStringList{"10", "10", "10"}));
    EXPECT_EQ(rows("SELECT CurrentRate FROM ANNUITY ORDER BY ClientID"), (QStringList{"0.03", "0.03", "0.03"}));
    EXPECT_EQ(rows("SELECT count(*) FROM SDEPOSIT"), QStringList{"3"});
    // Neither history table has a row: the history write is held back with the rest of the run.
    EXPECT_EQ(rows("SELECT (SELECT count(*) FROM SPHIST) + (SELECT count(*) FROM ARHIST)"), QStringList{"0"});
    // Releasing the hold lets the next case hold client 2's row afresh.
    ReleaseRowsHeldElsewhere(data);
  }
}

}  // namespace

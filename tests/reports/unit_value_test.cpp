// Unit values of one fund and investment classes in bulk, driven through
// their dialogs from the main menu: what lands in the holdings and what the
// user is told.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "core/main/main_window.h"
#include "core/schema/create_tables.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/data_grid.h"
#include "platform/win/help.h"
#include "reports/updates/global_update.h"
#include "reports/updates/iclass_update_dialog.h"
#include "reports/updates/unit_value_dialog.h"
#include "reports/updates/update_commands.h"
#include "reports/update_test_data.h"
#include "support/foreign_lock.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

// Creates the holding tables in a DATA folder and CUSIP and ICLASS in SHARED, then registers both
// under the aliases the update code opens. One CUSIP is seeded with two fund codes, F1 and F2, so
// the dialog has a fund to pick and another fund it must skip. RegisterUpdateCommands wires menu
// items into main, and the tests start the dialogs with main.Click.
class UnitValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data = dir.mkdir("DATA");
    shared = dir.mkdir("SHARED");
    std::vector<const schema::TableDef*> defs;
    for (const char* n : {"STOCK", "SDEPOSIT", "VANN", "VANNSA", "VLIFE", "VLIFESA", "ANNUITY", "COMPANY", "PTYPE"})
      defs.push_back(schema::FindTableDef(n));
    schema::CreateTables(data, defs);
    schema::CreateTables(shared, {schema::FindTableDef("CUSIP"), schema::FindTableDef("ICLASS")});
    Session.AddAlias("dbKLDS", data);
    Session.AddAlias("dbSHARED", shared);
    exec(shared, "INSERT INTO CUSIP (CUSIP, FundCode, FundName, MgmtName) VALUES ('123456789', 'F1', 'Growth Fund', 'Acme Mgmt')");
    exec(shared, "INSERT INTO CUSIP (CUSIP, FundCode, FundName, MgmtName) VALUES ('123456789', 'F2', 'Other Class', 'Acme Mgmt')");
    RegisterUpdateCommands(main);
  }
  void TearDown() override {
    // Session outlives the fixture, so the aliases added in SetUp are removed here.
    Session.DeleteAlias("dbKLDS");
    Session.DeleteAlias("dbSHARED");
  }
  static void exec(const QString& folder, const QString& sql) { ExecIn(folder, sql); }
  QStringList rows(const QString& sql) { return RowsIn(data, sql); }
  // A stock holding of fund 123456789/F1 (or another) with its status.
  void holding(int id, const char* status, bool dst = false, const char* fund = "F1", const char* asOf = nullptr) {
    exec(data, QStringLiteral("INSERT INTO STOCK (ClientID, DependentID, SequenceNo, Number, CUSIP, FundCode, QSymbol, "
                              "CurrentPrice, CurrentValue, AsOf, Status, IsDST) VALUES (%1, 0, 1, 'S%1', '123456789', "
                              "'%2', 'GRWX', 10, 100, %3, '%4', %5)")
                   .arg(id)
                   .arg(fund)
                   .arg(asOf ? QStringLiteral("'%1'").arg(asOf) : QStringLiteral("NULL"))
                   .arg(status)
                   .arg(dst ? 1 : 0));
  }
  // Adds one SDEPOSIT row of n shares under the same (id, 0, 1) key; the updated value is computed
  // from this share count.
  void shares(int id, double n) {
    exec(data, QStringLiteral("INSERT INTO SDEPOSIT (ClientID, DependentID, SequenceNo, DepositDate, Shares) "
                              "VALUES (%1, 0, 1, '2020-01-01', %2)")
                   .arg(id)
                   .arg(n));
  }
  // Another workstation holds the STOCK row of a client in edit.
  void lockedElsewhere(int id) {
    // Looks up the row id of the holding through a bookmark. The table sits in its own block so it
    // is closed before the row is held on behalf of another workstation.
    qint64 rid = 0;
    {
      TTable t;  // opening a table makes the folder's lock registry
      t.setDatabaseName(data);
      t.setTableName("STOCK");
      t.Open();
      ASSERT_TRUE(t.FindKey({id, 0, 1}));
      rid = t.GetBookmark().rowid;
    }
    // The key goes as text parts together with the row id found above; the update should then fail
    // on this row and count it as failed.
    ASSERT_TRUE(HoldRowElsewhere(data, "STOCK", {QString::number(id), "0", "1"}, rid));
  }

  TempDir dir;
  QString data, shared;
  TfmMain main;
  ScriptedDialogs dialogs;
  // One queue of expected modal forms. Lambdas add the next expectation from inside the current
  // one, so the preview is expected only after the first dialog is up.
  TModalScript script;
};

// Of the seven holdings, six are in fund F1 and are listed in the preview. Only 1, 2 and 6 are
// updated: 3 is priced by the download, 4 is inactive, 5 is in F2 and 7 is locked and counts as
// failed.
TEST_F(UnitValueTest, StockPricesOfOneFundAfterThePreview) {
  holding(1, "A", false, "F1", "2030-01-01");  // AsOf later than the run: stays
  shares(1, 10);
  holding(2, "A");                            // no transactions: value and AsOf stay
  holding(3, "A", true);                      // priced by the download
  holding(4, "I");                            // not active
  holding(5, "A", false, "F2");               // another fund
  holding(6, "A");
  shares(6, 4);
  holding(7, "A");
  shares(7, 1);
  lockedElsewhere(7);

  int previewRows = -1;
  script.expect<TfmGlobalUpdateCFQ>([&](TfmGlobalUpdateCFQ& f) {
    EXPECT_FALSE(f.OkBtn->isEnabled());
    EXPECT_EQ(f.FundNameLabel->text(), "None Selected");
    EXPECT_EQ(f.AsofEdit->Date(), QDate::currentDate());
    f.CusipEdit->setEditText("999999999");
    // A CUSIP with no CUSIP row shows kInvalidCusip and keeps OK disabled; clearing the field
    // shows a different message.
    EXPECT_EQ(f.FundNameLabel->text(), kInvalidCusip);
    EXPECT_FALSE(f.OkBtn->isEnabled());
    f.CusipEdit->setEditText("");
    EXPECT_EQ(f.FundNameLabel->text(), kNoCusipEntered);
    f.CusipEdit->setEditText("123456789");
    EXPECT_EQ(f.FundEdit->text(), "F1") << "the first fund number of the CUSIP";
    EXPECT_EQ(f.FundNameLabel->text(), "Growth Fund\rAcme Mgmt");
    EXPECT_TRUE(f.OkBtn->isEnabled());
    EXPECT_EQ(f.UnitValueEdit->DecimalPlaces(), 4);

    // OK with the unit value still zero shows the zero message and opens no preview, so the script
    // has nothing pending.
    ClickButton(f.OkBtn);
    EXPECT_EQ(dialogs.last(), kUnitValueCannotBeZero);
    EXPECT_EQ(script.pending(), 0) << "no preview for a zero value";

    f.UnitValueEdit->setValue(12.5);
    f.AsofEdit->setDate(QDate(2026, 5, 1));
    // The preview expectation is queued just before OK, so it is the next modal the script meets.
    script.expect<TfmGlobalUpdateViewData>([&](TfmGlobalUpdateViewData& p) {
      previewRows = p.DataSource1.DataSet()->RecordCount();
      EXPECT_EQ(p.RxDBGrid1->FieldNames().first(), "Number");
      return int(mrOk);
    });
    ClickButton(f.OkBtn);
    // LastResult counts the updated rows and the row that failed on its lock.
    EXPECT_EQ(f.LastResult.updated, 3);
    EXPECT_EQ(f.LastResult.failed, 1);
    return int(mrCancel);
  });
  main.Click("GlobalUpdateByCusip");
  EXPECT_TRUE(script.unexpected().isEmpty());
  EXPECT_EQ(previewRows, 6) << "every row of the fund is listed, also those left alone";
  EXPECT_EQ(dialogs.last(), "3 Update\r1 Failed");
  // Worked values: holding 1 has 10 shares times 12.5, giving 125, and keeps its later AsOf;
  // holding 6 has 4 times 12.5, giving 50, with the new AsOf; holding 2 has no deposits, so its
  // value of 100 and its empty AsOf stay.
  EXPECT_EQ(rows("SELECT ClientID, CurrentPrice, CPAsOf, CurrentValue, AsOf FROM STOCK ORDER BY ClientID"),
            (QStringList{"1|12.5|5/1/2026|125|1/1/2030", "2|12.5|5/1/2026|100|", "3|10||100|", "4|10||100|",
                         "5|10||100|", "6|12.5|5/1/2026|50|5/1/2026", "7|10||100|"}));
}

// Contracts V1 (active), V2 (downloaded) and V3 (status S) each have an F1 sub-account of 2 units
// at 1. V1 also has an F2 sub-account with 0 units and a value of 7.
TEST_F(UnitValueTest, SubAccountsFollowTheirContractAndUnits) {
  exec(data, "INSERT INTO VANN (ClientID, DependentID, SequenceNo, Number, Status, IsDST) VALUES (1, 0, 1, 'V1', 'A', 0)");
  exec(data, "INSERT INTO VANN (ClientID, DependentID, SequenceNo, Number, Status, IsDST) VALUES (2, 0, 1, 'V2', 'A', 1)");
  exec(data, "INSERT INTO VANN (ClientID, DependentID, SequenceNo, Number, Status, IsDST) VALUES (3, 0, 1, 'V3', 'S', 0)");
  for (const char* n : {"V1", "V2", "V3"})
    exec(data, QStringLiteral("INSERT INTO VANNSA (Number, CUSIP, FundCode, QSymbol, UnitBalance, UnitValue, "
                              "CurrentValue) VALUES ('%1', '123456789', 'F1', 'GRWX', 2, 1, 2)")
                   .arg(n));
  exec(data, "INSERT INTO VANNSA (Number, CUSIP, FundCode, QSymbol, UnitBalance, UnitValue, CurrentValue) "
             "VALUES ('V1', '123456789', 'F2', 'GRWX', 0, 1, 7)");

  script.expect<TfmGlobalUpdateCFQ>([&](TfmGlobalUpdateCFQ& f) {
    // Variable life has no quote symbol: the two choices exclude each other.
    f.CategoryButtons[uvVLife]->click();
    // Choosing the quote symbol while variable life is chosen moves the category back to stock;
    // choosing variable life again sets the choice back to the first one.
    f.UsingButtons[1]->click();
    EXPECT_TRUE(f.CategoryButtons[uvStock]->isChecked());
    f.UsingButtons[1]->click();
    f.CategoryButtons[uvVLife]->click();
    EXPECT_TRUE(f.UsingButtons[0]->isChecked());
    EXPECT_FALSE(f.QuotronEdit->isEnabled());

    f.CategoryButtons[uvVAnnuity]->click();
    // Variable annuity values take 6 decimals, where stock took 4.
    EXPECT_EQ(f.UnitValueEdit->DecimalPlaces(), 6);
    f.UsingButtons[1]->click();
    // With the symbol choice, OK stays disabled until a symbol is typed.
    EXPECT_FALSE(f.OkBtn->isEnabled());
    f.QuotronEdit->setText("GRWX");
    EXPECT_TRUE(f.OkBtn->isEnabled());
    f.UnitValueEdit->setValue(1.234567);
    f.AsofEdit->setDate(QDate(2026, 6, 30));
    // Cancel in the preview: nothing changes, no count.
    script.answer(mrCancel);
    ClickButton(f.OkBtn);
    EXPECT_TRUE(dialogs.texts().isEmpty());
    EXPECT_EQ(rows("SELECT count(*) FROM VANNSA WHERE UnitValue = 1"), QStringList{"4"});
    script.answer(mrOk);
    ClickButton(f.OkBtn);
    return int(mrCancel);
  });
  main.Click("GlobalUpdateByCusip");
  // Matched by the symbol, both of V1's sub-accounts are updated, F2 included, giving 2 updates.
  EXPECT_EQ(dialogs.last(), "2 Update\r0 Failed");
  // V2 is downloaded and V3 not active; the F2 sub-account has no units and
  // keeps its value.
  EXPECT_EQ(rows("SELECT Number, FundCode, UnitValue, UVAsOf, CurrentValue, AsOf FROM VANNSA ORDER BY Number, FundCode"),
            (QStringList{"V1|F1|1.234567|6/30/2026|2.469134|6/30/2026", "V1|F2|1.234567|6/30/2026|7|", "V2|F1|1||2|",
                         "V3|F1|1||2|"}));
}

TEST_F(UnitValueTest, ACancelledRunChangesNothing) {
  for (int id = 1; id <= 5; ++id) {
    holding(id, "A");
    shares(id, 1);
  }
  TUnitValueRequest r;
  r.cusip = "123456789";
  r.fundCode = "F1";
  r.value = 20;
  r.date = QDate(2026, 1, 2);
  // The callback gets the count done so far and returns false once it reaches 4, which cancels the
  // run. The single DISTINCT row shows that all five holdings still have price 10 and value 100.
  const TUnitValueResult res = RunUnitValueUpdate(r, [](int done, int) { return done < 4; });
  EXPECT_TRUE(res.cancelled);
  EXPECT_EQ(rows("SELECT DISTINCT CurrentPrice, CurrentValue FROM STOCK"), QStringList{"10|100"});
}

TEST_F(UnitValueTest, InvestmentClassesChangeEveryMatchingHolding) {
  // The double quotes in the name check that the text reaches the IClass field unchanged.
  exec(shared, "INSERT INTO ICLASS (Name) VALUES ('Large \"Cap\"')");
  exec(shared, "INSERT INTO ICLASS (Name) VALUES ('Bonds')");
  exec(data, "INSERT INTO COMPANY (Name) VALUES ('Acme')");
  exec(data, "INSERT INTO COMPANY (Name) VALUES ('Zeta')");
  exec(data, "INSERT INTO PTYPE (Name) VALUES ('Growth')");
  exec(data, "INSERT INTO VANNSA (Number, CUSIP, FundCode, ProductType) VALUES ('V1', 'C', 'F', 'Growth')");
  exec(data, "INSERT INTO VANNSA (Number, CUSIP, FundCode, ProductType) VALUES ('V2', 'C', 'F', 'Income')");
  exec(data, "INSERT INTO STOCK (ClientID, DependentID, SequenceNo, Company, ProductType) VALUES (1, 0, 1, 'Acme', 'Growth')");
  exec(data, "INSERT INTO STOCK (ClientID, DependentID, SequenceNo, Company, ProductType) VALUES (2, 0, 1, 'Zeta', 'Growth')");

  script.expect<TfmIClassUpdate>([&](TfmIClassUpdate& f) {
    EXPECT_EQ(f.IClassList->count(), 2);
    // No to the confirmation stops the run. Yes without a category, and then Yes without clicks in
    // the lists, each stop with their own message.
    dialogs.answer(mrNo);
    ClickButton(f.GoBtn);
    EXPECT_EQ(dialogs.last(), kIClassConfirm);
    dialogs.answer(mrYes);
    ClickButton(f.GoBtn);
    EXPECT_EQ(dialogs.last(), kNoProductCategory);
    f.CategoryButtons[icVAnnuity]->click();
    dialogs.answer(mrYes);
    ClickButton(f.GoBtn);
    EXPECT_EQ(dialogs.last(), kSelectAllThree) << "the lists must be clicked first";
    // Sets the current item and emits itemClicked as a user click would, since a selection alone
    // still gets the kSelectAllThree refusal.
    auto click = [](QListWidget* l, const QString& text) {
      QListWidgetItem* it = l->findItems(text, Qt::MatchExactly).first();
      l->setCurrentItem(it);
      emit l->itemClicked(it);
    };
    click(f.IClassList, "Large \"Cap\"");
    click(f.ProductTypeList, "Growth");
    click(f.CompanyList, "Zeta");
    dialogs.answer(mrYes);
    ClickButton(f.GoBtn);
    // VANNSA has no company column, so the Growth sub-account V1 changes while Zeta is chosen and
    // Income stays empty.
    EXPECT_EQ(f.LastCount, 1) << "sub-accounts of the product type, whatever the company";
    // The product type and company stay selected; only the class changes to Bonds, which reaches
    // STOCK row 2, the Zeta and Growth holding.
    f.CategoryButtons[icStock]->click();
    click(f.IClassList, "Bonds");
    dialogs.answer(mrYes);
    ClickButton(f.GoBtn);
    EXPECT_EQ(f.LastCount, 1);
    return int(mrCancel);
  });
  main.Click("InvestmentClasses1");
  EXPECT_EQ(rows("SELECT Number, IClass FROM VANNSA ORDER BY Number"), (QStringList{"V1|Large \"Cap\"", "V2|"}));
  EXPECT_EQ(rows("SELECT ClientID, IClass FROM STOCK ORDER BY ClientID"), (QStringList{"1|", "2|Bonds"}));

  // The help file maps context numbers to pages. It is cleared afterwards so later tests start
  // without one.
  SetHelpFile(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1.HLP"));
  EXPECT_TRUE(HelpPageFor(kUnitValueHelpContext).toLocalFile().endsWith("unit_values.html"));
  EXPECT_TRUE(HelpPageFor(kIClassHelpContext).toLocalFile().endsWith("investment_classes.html"));
  SetHelpFile(QString());
}

}  // namespace

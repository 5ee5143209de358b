// The field tables of the Product Control Center and its two dialogs, held
// to the live windows: the product list's columns and what each shows for a
// product of each kind (dates, units, prices, values and their formats),
// the client list's columns, the buttons' captions and hints, the find
// dialog's boxes (caption, length, the category it opens on) and the deposit
// move's columns.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>

#include "../field_rows.h"
#include "../product_test_main.h"
#include "platform/db/mem_table.h"
#include "products/center/product_find_dialog.h"
#include "products/center/product_kinds.h"
#include "support/data_folders.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

// Database name under which every fixture row is added.
const QString KLDS = QStringLiteral("dbKLDS");

// The product list's columns: titles, and which are shown.
const TColumnRow kListColumns[] = {
    {"TfmProductE1", "ProductGrid", "LMLabel", "Type", "", nullptr},
    {"TfmProductE1", "ProductGrid", "Number", "Account #", "", nullptr},
    {"TfmProductE1", "ProductGrid", "SDate", "Acct. Open", "", nullptr},
    {"TfmProductE1", "ProductGrid", "TotalUnits", "Total Units", "", nullptr},
    {"TfmProductE1", "ProductGrid", "Company", "Company", "", nullptr},
    {"TfmProductE1", "ProductGrid", "ProductType", "Product Type", "", nullptr},
    {"TfmProductE1", "ProductGrid", "CurrentValue", "Value", "", nullptr},
    {"TfmProductE1", "ProductGrid", "AsOf", "As of", "", nullptr},
    {"TfmProductE1", "ProductGrid", "Status", "Status", "", nullptr},
    {"TfmProductE1", "ClientList", "SearchName", "Client Name", "", nullptr},
    {"TfmProductE1", "ClientList", "Home", "Home", "", nullptr},
    {"TfmProductE1", "ClientList", "Office", "Office", "", nullptr},
    {"TfmProductE1", "ClientList", "OfficeExt", "Ext.", "", nullptr},
    {"TfmProductE1", "ClientList", "Fax", "Fax", "", nullptr},
    {"TfmProductE1", "ClientList", "Cellular", "Cellular", "", nullptr},
    {"TfmProductE1", "ClientList", "Email", "Email", "", nullptr},
    {"TfmProductE1", "ClientList", "DOB", "DOB", "", nullptr},
    {"TfmProductE1", "ClientList", "AgentName", "Agent Name", "", nullptr},
};

// What the list shows for the products written below, one row per kind
// and column (the last four columns are not shown in the grid: the hover
// text and the printed list read them).
struct TListCell {
  // Found by scanning MTProduct for a row whose LMLabel equals it.
  const char* label;  // the product's list label
  // A column of the grid's table; when the grid does not show it, the field's DisplayText is
  // compared instead.
  const char* field;
  // Expected text, compared exactly, including the "*" and empty results some kinds give for a
  // column.
  const char* shown;
};
// Worked from the fixture rows: SF units are SDEPOSIT's 1234.5 shares; SFBalance is 12.3456 times
// 1234.5 = 15240.6432, shown "$15,240.64"; ICBalance is the 10000 initial contribution. VA units
// and value come from VANNTX and VANNSA, and its ICBalance from the 500 transaction. IA shows
// CurrentRate 4.25 as both units and price, and ADEPOSIT's 2500 as ICBalance. AA joins Number
// "123" and LicenseState "TX", and takes its date from LicenseDate. AL takes Ownership and
// AssetType.
const TListCell kListCells[] = {
    {"SF", "Number", "S-1"},
    {"SF", "SDate", "03/05/2024"},          // mm/dd/yyyy
    {"SF", "TotalUnits", "1,234.50"},       // #,###,###,###.00##
    {"SF", "CurrentValue", "$15,241.23"},   // "$"#,###,###,###.00
    {"SF", "AsOf", "3/6/2024"},             // the date as text
    {"SF", "Status", "Active"},
    {"SF", "UnitPrice", "$12.3456"},        // "$"#,###,###.00##
    {"SF", "SFBalance", "$15,240.64"},      // "$"##,###,###,###.00
    {"SF", "ICBalance", "$10,000.00"},
    {"SF", "IRAType", "Traditional"},
    {"VA", "SDate", "01/02/2024"},
    {"VA", "TotalUnits", "10.123456"},      // #,###,###,###.00####
    {"VA", "CurrentValue", "$750.50"},      // the sub-accounts' value
    {"VA", "AsOf", "2/3/2024"},             // the latest sub-account date, short
    {"VA", "Status", "Inactive"},
    {"VA", "UnitPrice", ""},
    {"VA", "SFBalance", "*"},
    {"VA", "ICBalance", "$500.00"},
    {"VL", "AsOf", ""},                     // no sub-accounts
    {"VL", "CurrentValue", "$.00"},
    {"IA", "SDate", "12/31/2023"},
    {"IA", "TotalUnits", "4.25%"},          // ###.####"%"
    {"IA", "UnitPrice", "4.25%"},
    {"IA", "ICBalance", "$2,500.00"},
    {"PO", "SDate", ""},                    // no issue date
    {"PO", "TotalUnits", "*"},
    {"PO", "CurrentValue", "$1,234,567.50"},
    {"PO", "AsOf", "5/6/2024"},
    {"PO", "ICBalance", "*"},
    {"AL", "Company", "Joint"},             // ownership
    {"AL", "ProductType", "House"},         // asset type
    {"AA", "Number", "123-TX"},
    {"AA", "SDate", "07/04/2020"},
    {"AA", "AsOf", "*"},
    {"AA", "CurrentValue", "$.00"},
};

// The top bar's buttons: caption and hint.
struct TButtonRow {
  // Object name looked up with findChild on the Center window.
  const char* control;
  // Expected button text, where '&' marks the mnemonic letter; an empty caption is not checked.
  const char* caption;
  // Expected tooltip; an empty hint is not checked, so some rows test only a caption and
  // GotoClientBtn only a hint.
  const char* hint;
};
const TButtonRow kButtons[] = {
    {"NewEBtn", "&New", "Create A New Product"},
    {"FindEBtn", "&Find", "Find by Policy #/Account #"},
    {"OpenBtn", "&Open", "Edit/View Selected Product"},
    {"DeleteBtn", "&Delete", "Delete Selected Product"},
    {"MoveBtn", "&Move", "Move Product To Different Client"},
    {"PrintBtn", "&Print", "Print Product List"},
    {"TrackingBtn", "&Track", "Product Tracking"},
    {"CRDBtn", "Chec&ks", "Checks Receipts/Disbursements"},
    {"HelpBtn", "&Help", ""},
    {"CloseBtn", "&Close", ""},
    {"GotoClientBtn", "", "Go To Client"},
};

// The find dialog opens on "Variable Annuity" until a category was used;
// its search value takes at most 20 characters.
const TFieldRow kFindFields[] = {
    {"TfmProductFind", "CategoryList", "", "&Product Category", "", "Variable Annuity", nullptr, "", nullptr},
    {"TfmProductFind", "Edit1", "", "&Search Value", "", "ABCDEFGHIJKLMNOPQRST", nullptr,
     "ABCDEFGHIJKLMNOPQRSTUVWXY", nullptr},
    {"TfmDepositMove", "SearchText", "", "&Search", "", nullptr, nullptr, "", nullptr},
};

// The last item is the cell text for the moved holding; the same date shows unpadded here as
// "3/5/2024" but as "03/05/2024" in the product list.
const TColumnRow kMoveColumns[] = {
    {"TfmDepositMove", "RxDBGrid1", "Number", "Number", "", "S-1"},
    {"TfmDepositMove", "RxDBGrid1", "TxDate", "Acct. Open", "", "3/5/2024"},
    {"TfmDepositMove", "RxDBGrid1", "CUSIP", "CUSIP", "", "C1"},
    {"TfmDepositMove", "RxDBGrid1", "FundCode", "Fund #", "", "F1"},
    {"TfmDepositMove", "RxDBGrid1", "QSymbol", "QSymbol", "", "VFIAX"},
    {"TfmDepositMove", "RxDBGrid1", "ProductType", "ProductType", "", "Growth"},
    {"TfmDepositMove", "RxDBGrid1", "Company", "Company", "", "Vanguard"},
    {"TfmDepositMove", "RxDBGrid1", "ClientID", "Client ID", "", "7"},
    {"TfmDepositMove", "RxDBGrid1", "DependentID", "Dep. ID", "", "0"},
    {"TfmDepositMove", "RxDBGrid1", "SequenceNo", "Seq #", "", "1"},
};

class CenterFieldRulesTest : public ::testing::Test {
 protected:
  // Every table the Center reads is created empty first, so each kind below gets exactly one row,
  // all owned by client 7, dependent 0.
  void SetUp() override {
    data.make({"LCLIENT", "CLIENT", "DEPEND", "POLICY", "ADEPOSIT", "ANNUITY", "SDEPOSIT", "STOCK", "VANNTX",
               "VANNSA", "VANN", "VLIFETX", "VLIFESA", "VLIFE", "OASSETS", "AGENTAPP", "PCRD", "PCOMM", "PPAY",
               "ACOMM", "AIXALLOC", "SCOMM", "PRBALHST", "UNDERW", "CIMAGE"});
    AddRow(KLDS, "LCLIENT", {{"ClientID", 7}, {"DependentID", 0}, {"SearchName", "Zimmer, Zoe"}});
    // Appends the client, dependent and sequence key fields, making every product below belong to
    // client 7, dependent 0, with sequence 1.
    auto keyed = [&](QList<QPair<QString, QVariant>> v) {
      v << QPair<QString, QVariant>{"ClientID", 7} << QPair<QString, QVariant>{"DependentID", 0}
        << QPair<QString, QVariant>{"SequenceNo", 1};
      return v;
    };
    AddRow(KLDS, "STOCK",
           keyed({{"Number", "S-1"}, {"TxDate", QDate(2024, 3, 5)}, {"CurrentPrice", 12.3456}, {"Company", "Vanguard"},
                  {"ProductType", "Growth"}, {"CurrentValue", 15241.23}, {"AsOf", QDate(2024, 3, 6)}, {"Status", "A"},
                  {"IRAType", "1"}, {"CUSIP", "C1"}, {"FundCode", "F1"}, {"QSymbol", "VFIAX"},
                  {"CPAsOf", QDate(2024, 3, 7)}}));
    AddRow(KLDS, "SDEPOSIT", keyed({{"DepositDate", QDate(2024, 3, 5)}, {"Shares", 1234.5},
                                    {"InitialContribution", 10000.0}, {"Declared", false}}));
    AddRow(KLDS, "VANN", keyed({{"Number", "V-1"}, {"AcctOpen", QDate(2024, 1, 2)}, {"Status", "I"}}));
    // Transaction and sub-account rows carry no client keys; they are tied to the annuity through
    // Number "V-1" together with CUSIP and FundCode.
    AddRow(KLDS, "VANNTX", {{"Number", "V-1"}, {"CUSIP", "C1"}, {"FundCode", "F1"}, {"TxDate", QDate(2024, 1, 3)},
                            {"Units", 10.123456}, {"Amount", 500.0}});
    AddRow(KLDS, "VANNSA", {{"Number", "V-1"}, {"CUSIP", "C1"}, {"FundCode", "F1"}, {"CurrentValue", 750.5},
                            {"AsOf", QDate(2024, 2, 3)}});
    AddRow(KLDS, "VLIFE", keyed({{"Number", "L-1"}, {"Status", "A"}}));
    // IndexPartRate and Year1Bonus feed only the hover lines in kHints; CurrentRate fills both
    // TotalUnits and UnitPrice in the list.
    AddRow(KLDS, "ANNUITY", keyed({{"Number", "A-1"}, {"TxDate", QDate(2023, 12, 31)}, {"CurrentRate", 4.25},
                                   {"SubType", "1"}, {"Status", "A"}, {"IndexPartRate", 80.5},
                                   {"Year1Bonus", 5.0}}));
    AddRow(KLDS, "ADEPOSIT", keyed({{"DepositDate", QDate(2024, 1, 1)}, {"Amount", 2500.0}}));
    AddRow(KLDS, "POLICY", keyed({{"Number", "P-1"}, {"CurrentValue", 1234567.5}, {"AsOf", QDate(2024, 5, 6)},
                                  {"Status", "A"}}));
    AddRow(KLDS, "OASSETS", keyed({{"Number", "O-1"}, {"Ownership", "Joint"}, {"AssetType", "House"}, {"Status", "A"},
                                   {"ModalAmount", 250.0}, {"Mode", "Monthly"}, {"AnnualAmount", 3000.0},
                                   {"TermLength", 360}, {"InterestRate", 4.125}}));
    AddRow(KLDS, "AGENTAPP", keyed({{"Number", "123"}, {"LicenseState", "TX"}, {"LicenseDate", QDate(2020, 7, 4)},
                                    {"Status", "A"}}));
    // The main window is opened and pending events handled before the Center opens, and the ASSERT
    // stops the test when the Center cannot be opened for client 7.
    main = OpenProductMain();
    SettleEvents();
    ASSERT_NE(OpenCenterOn(7, 0), nullptr);
  }
  void TearDown() override { CloseTestMain(main); }
  // Shortcut to the global Center window, which only exists after OpenCenterOn has succeeded in
  // SetUp.
  static TfmProductE1& c() { return *fmProductE1; }

  TempDir tmp;
  TDataFolders data{tmp};
  ScriptedDialogs dialogs;
  TfmMain* main = nullptr;
};

TEST_F(CenterFieldRulesTest, ProductListColumnsShowEachKindsValues) {
  TfmProductE1& c = *fmProductE1;
  CheckColumns(c, kListColumns, "TfmProductE1");
  // Only these nine columns are visible; the client list columns and the others in kListCells are
  // read from the table.
  EXPECT_EQ(ShownFields(c.ProductGrid).join(' ').toStdString(),
            "LMLabel Number SDate TotalUnits Company ProductType CurrentValue AsOf Status");
  // Each kind's row: the grid's cell where the column is shown, the list's
  // text where it is not.
  TMemTable& m = c.MTProduct;
  const QStringList shownFields = ShownFields(c.ProductGrid);
  for (const TListCell& cell : kListCells) {
    SCOPED_TRACE(std::string(cell.label) + " " + cell.field);
    int row = 0;
    // Counts records up to the match, relying on the grid listing rows in MTProduct's order so the
    // count is also the grid row.
    for (m.First(); !m.Eof() && m.FieldByName("LMLabel")->AsString() != QLatin1String(cell.label); m.Next()) ++row;
    ASSERT_FALSE(m.Eof()) << "no row";
    const QString text = shownFields.contains(QLatin1String(cell.field))
                             ? c.ProductGrid->model()->index(row, c.ProductGrid->ColumnOf(QLatin1String(cell.field))).data().toString()
                             : m.FieldByName(QLatin1String(cell.field))->DisplayText();
    EXPECT_EQ(text.toStdString(), std::string(cell.shown));
  }
}

TEST_F(CenterFieldRulesTest, ButtonsCaptionsAndHints) {
  TfmProductE1& c = *fmProductE1;
  for (const TButtonRow& b : kButtons) {
    SCOPED_TRACE(b.control);
    // QAbstractButton covers push buttons and tool buttons alike.
    auto* w = c.findChild<QAbstractButton*>(QLatin1String(b.control));
    ASSERT_NE(w, nullptr);
    if (*b.caption) EXPECT_EQ(w->text().toStdString(), std::string(b.caption));
    if (*b.hint) EXPECT_EQ(w->toolTip().toStdString(), std::string(b.hint));
  }
  EXPECT_EQ(c.SearchEdit->toolTip().toStdString(), "Search, Last First...");
  EXPECT_EQ(c.ProductGrid->toolTip().toStdString(), "Click And Hold For More Info");
  EXPECT_EQ(c.ClientList->toolTip().toStdString(), "Double click to view client screen");
}

TEST_F(CenterFieldRulesTest, FindDialogAndDepositMoveFields) {
  TModalScript script;
  // The lambda answers the next TfmProductFind that opens modally; returning mrCancel closes it
  // without a search.
  script.expect<TfmProductFind>([&](TfmProductFind& d) {
    CheckFields(d, kFindFields, "TfmProductFind");
    // The table types 25 letters into this box, and only the first 20 remain.
    EXPECT_EQ(d.Edit1->text().toStdString(), "ABCDEFGHIJKLMNOPQRST");
    return int(mrCancel);
  });
  c().ByAccountNumber1Click();
  // No expectation is left, which proves the dialog really opened.
  EXPECT_EQ(script.pending(), 0);
  script.expect<TfmDepositMove>([&](TfmDepositMove& d) {
    // The same table is checked for the move dialog's own row, its search box.
    CheckFields(d, kFindFields, "TfmDepositMove");
    CheckColumns(d, kMoveColumns, "TfmDepositMove");
    return int(mrCancel);
  });
  // The first row is the stock holding, whose deposit row S-1 the move dialog lists.
  c().MTProduct.First();  // the holding
  c().MoveDeposits1Click();
  EXPECT_EQ(script.pending(), 0);
}

// The details shown while the left button is held on a product: each
// kind's lines with their formats.
struct THintRow {
  // A product-kind constant passed to SelectProduct together with sequence number 1.
  int kind;
  // Expected text with each '\r' line break written as '|'.
  const char* text;  // lines separated by "|"
};
// The stock's NAV * Shares, 12.3456 times 1234.5 shares, gives the same $15,240.64 as its
// SFBalance in the list; the annuity's 80.5 and 5.0 rates print without trailing zeros.
const THintRow kHints[] = {
    // NAV "$"#,###,###.00##, NAV * Shares "$"##,###,###,###.00
    {pkStock, "Active|Traditional|CUSIP: C1|Fund # F1|Q. Symbol: VFIAX|NAV/As of: $12.3456 - 3/7/2024|"
              "NAV * Shares: $15,240.64"},
    // Rates ###.####%; a rate of 0 is left out.
    {pkAnnuity, "Active|Participation Rate: 80.5%|First Year Bonus: 5%"},
    {pkVAnnuity, "Inactive|Tx Total: $500.00"},
    // Amounts "$"##,###,###,###.00, the rate ###.####"%".
    {pkOtherAsset, "Active|Modal Amount: $250.00|Mode: Monthly|Annual Amount: $3,000.00|Term Length: 360|"
                   "Interest Rate : 4.125%"},
    {pkAgentApp, "Active"},
};

TEST_F(CenterFieldRulesTest, HoverDetailsShowEachKindsLinesInTheirFormats) {
  for (const THintRow& h : kHints) {
    // The kind number tags any failure with the product kind being checked.
    SCOPED_TRACE(h.kind);
    c().SelectProduct(1, h.kind);
    // ProductHintText separates its lines with '\r'; swapping them for '|' lets each row hold the
    // expected text on one line.
    EXPECT_EQ(c().ProductHintText().replace(QLatin1Char('\r'), QLatin1Char('|')).toStdString(), h.text);
  }
}

}  // namespace

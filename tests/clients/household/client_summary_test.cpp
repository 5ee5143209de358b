// The client summary statement: the household's chosen members, their
// active products section by section with hand-computed totals, printed to
// PDF.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QProcess>
#include <QPushButton>

#include "clients/summary/client_summary.h"
#include "household_fixture.h"
#include "platform/win/help.h"
#include "support/user_actions.h"

namespace household_test {
namespace {

// Builds one household: client 10 with four active members and a fifth whose LCLIENT row is made
// inactive, plus products across every section the statement prints, sized so each section total
// and the grand total can be worked out by hand. open() creates the summary window for client 10
// and sends its report to the file pdf instead of asking for a printer. choose() selects list
// members by first name, and pdfText() turns that file back into laid-out text. Each test prints,
// reads the text and matches totals with regular expressions; tests that close, free and reopen
// the window check which options it keeps.
class ClientSummaryTest : public HouseholdTest {
 protected:
  void SetUp() override {
    HouseholdTest::SetUp();
    person(10, 0, "Abbott", "Ann");
    person(10, 1, "Abbott", "Bill");
    person(10, 2, "Abbott", "Cid");
    person(10, 3, "Abbott", "Dee");
    person(10, 4, "Abbott", "Old");
    {
      TTransaction tr;
      tr.AddTable("dbKLDS", "LCLIENT");
      tr.Start();
      // Only Old's LCLIENT row becomes inactive (client 10 is the only client here); the first
      // test expects Old to be missing from the members section while Dee, active but never
      // chosen, still appears.
      tr.Exec("LCLIENT", "UPDATE %t SET Status = 'I' WHERE DependentID = 4");
      tr.Commit();
    }
    // Notes, activities, images and placeholder products (no status) of every member.
    for (int dep : {0, 1, 2, 3}) personRows(10, dep);
    // Adds one product row for client 10 and the given member; Status defaults to A, so only a
    // case that passes its own status, as P-LAPSED does, is inactive.
    auto product = [this](const char* table, int dep, int seq, QVariantMap v) {
      v["ClientID"] = 10;
      v["DependentID"] = dep;
      v["SequenceNo"] = seq;
      if (!v.contains("Status")) v["Status"] = "A";
      put(table, v);
    };
    product("POLICY", 0, 2, {{"Number", "P-ANN"}, {"Company", "Acme Life"}, {"ModalPremium", 1000.0}, {"AddlSum", 250.0},
                             {"CurrentValue", 5000.0}, {"ProjectedValue65", 20000.0}, {"FaceAmount", 100000}});
    product("POLICY", 1, 2, {{"Number", "P-BILL"}, {"ModalPremium", 500.0}, {"CurrentValue", 3000.0}, {"FaceAmount", 50000}});
    // A large value on an inactive policy: were inactive rows summed, the grand total would be off
    // by 99,999.
    product("POLICY", 0, 3, {{"Number", "P-LAPSED"}, {"CurrentValue", 99999.0}, {"Status", "I"}});
    product("POLICY", 3, 2, {{"Number", "P-DEE"}, {"CurrentValue", 7777.0}});  // Dee is not chosen
    product("STOCK", 0, 2, {{"Number", "S-ANN"}, {"CurrentValue", 1200.0}, {"CurrentPrice", 7.0}});
    // Every deposit goes to Ann's stock S-ANN (member 0, sequence 2); the ones marked Declared
    // carry a dividend amount.
    auto deposit = [this](QVariantMap v) {
      v["ClientID"] = 10;
      v["DependentID"] = 0;
      v["SequenceNo"] = 2;
      put("SDEPOSIT", v);
    };
    // The expected share total of 12 and cost basis of 62 come from the first two deposits only:
    // shares 10 + 2, cost 50 + 12.
    deposit({{"DepositDate", "2020-01-01"}, {"Shares", 10.0}, {"InitialContribution", 50.0}, {"CostBasis", 50.0}});
    deposit({{"DepositDate", "2020-02-01"}, {"Shares", 2.0}, {"Declared", 1}, {"RID", 1}, {"InitialSharePrice", 6.0},
             {"DividendAmt", 12.0}, {"CostBasis", 12.0}});
    deposit({{"DepositDate", "2020-03-01"}, {"Shares", 1.0}, {"Declared", 1}, {"DividendAmt", 5.0}});
    // Cid's fixed annuity: the annuity total line expects its value of 4,000 followed by the
    // deposits 1,000 + 500 = 1,500.
    product("ANNUITY", 2, 2, {{"Number", "A-CID"}, {"CurrentValue", 4000.0}});
    for (double amount : {1000.0, 500.0})
      put("ADEPOSIT", {{"ClientID", 10}, {"DependentID", 2}, {"SequenceNo", 2}, {"DepositDate", "2021-01-01"},
                       {"Amount", amount}, {"Mode", "Check"}});
    // Bill's variable annuity row has no value of its own; its sub-accounts F600 and F400 give the
    // VA total of 600 + 400 = 1,000.
    product("VANN", 1, 2, {{"Number", "VA-BILL"}});
    for (double v : {600.0, 400.0})
      put("VANNSA", {{"Number", "VA-BILL"}, {"CUSIP", "CUS"}, {"FundCode", QString("F%1").arg(v)}, {"CurrentValue", v}});
    // One purchase on fund F600, which the statement prints as PUR-Premium.
    put("VANNTX", {{"Number", "VA-BILL"}, {"CUSIP", "CUS"}, {"FundCode", "F600"}, {"TxDate", "2021-05-01"},
                   {"Amount", 300.0}, {"TxType", "PUR"}, {"Description", "Premium"}});
    product("VLIFE", 0, 2, {{"Number", "VL-ANN"}});
    put("VLIFESA", {{"Number", "VL-ANN"}, {"CUSIP", "CUS"}, {"FundCode", "G1"}, {"CurrentValue", 2500.0}});
    // Other assets: the value 10,000 enters the grand total, and the amounts owed 3,000 + 500 make
    // the 3,500 on the A/L totals line.
    product("OASSETS", 0, 2, {{"AssetType", "Home"}, {"CurrentValue", 10000.0}, {"AmountOwed", 3000.0}});
    product("OASSETS", 1, 2, {{"AssetType", "Car Loan"}, {"CurrentValue", 0.0}, {"AmountOwed", 500.0}});
  }
  TfmClientSummary* open() {
    auto* w = CreateForm<TfmClientSummary>(nullptr, 10, 0);
    // Clears the setup options and makes the destination a file, so each click on PrintBtn writes
    // pdf and the tests can read it back.
    w->RvSystem1.SystemSetups = 0;
    w->RvSystem1.DefaultDest = rdFile;
    w->RvSystem1.OutputFileName = pdf;
    return w;
  }
  void choose(TfmClientSummary* w, const QStringList& firstNames) {
    // Selects exactly the named members and deselects every other one, comparing the part of each
    // item's text after ", " with the first names.
    for (int i = 0; i < w->MemberList->count(); ++i)
      w->MemberList->item(i)->setSelected(firstNames.contains(w->MemberList->item(i)->text().section(", ", 1).trimmed()));
  }
  QString pdfText() {
    QProcess p;
    // The -layout option keeps each printed row on one text line, so the regexes can match a row's
    // amounts separated only by whitespace.
    p.start("pdftotext", {"-layout", pdf, "-"});
    // Waits up to 30 seconds; if pdftotext fails, the text is empty and the later matches fail.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
  }
  // Every print overwrites this one file in the fixture's temporary folder.
  QString pdf = dir.file("summary.pdf");
};

TEST_F(ClientSummaryTest, StatementTotalsMatchTheHandComputedTable) {
  auto* w = open();
  w->PrintBtn->click();
  // Printing with nobody selected shows the select-members message instead of a statement.
  EXPECT_EQ(dlg.last(), kSelectMembersFirst) << "nothing is selected at first";
  choose(w, {"Ann", "Bill", "Cid"});
  w->PrintBtn->click();
  // Policies 5,000 + 3,000; stocks 1,200; annuities 4,000; variable
  // annuity sub-accounts 600 + 400; variable life 2,500; other assets 10,000.
  EXPECT_DOUBLE_EQ(w->GrandTotal, 26700.0);
  const QString text = pdfText();
  for (const char* s : {"Client Summary", "CLIENT NAME:", "Ann Abbott", "Family Members", "Policies",
                        "Stocks/Mutual Funds", "Fixed Annuity", "Variable Annuity", "Variable Life",
                        "Other Assets/Liabilities", "GRAND TOTAL:", "$26,700.00", "Management Company"})
    EXPECT_TRUE(text.contains(s)) << s;
  // Policy totals: premiums 1,250 + 500, values 8,000, age 65 20,000, face 150,000.
  QRegularExpression policyTotals("TOTALS:\\s+\\$1,750\\.00\\s+\\$8,000\\.00\\s+\\$20,000\\s+\\$150,000");
  EXPECT_TRUE(policyTotals.match(text).hasMatch()) << text.toStdString();
  EXPECT_TRUE(QRegularExpression("S/F TOTAL:\\s+\\$1,200\\.00").match(text).hasMatch());
  // Total shares 10 + 2 (reinvested) = 12; cost basis 62.
  EXPECT_TRUE(QRegularExpression("12\\.00\\s+7\\.00\\s+\\$62\\.00\\s+\\$1,200\\.00").match(text).hasMatch())
      << text.toStdString();
  EXPECT_TRUE(text.contains("Purchase"));
  // Fixed annuity total: Cid's value 4,000, then his deposits 1,000 + 500.
  EXPECT_TRUE(QRegularExpression("TOTAL:\\s+\\$4,000\\.00\\s+\\$1,500\\.00").match(text).hasMatch());
  EXPECT_TRUE(QRegularExpression("VA TOTAL:\\s+\\$1,000\\.00").match(text).hasMatch());
  EXPECT_TRUE(QRegularExpression("VL TOTAL:\\s+\\$2,500\\.00").match(text).hasMatch());
  EXPECT_TRUE(QRegularExpression("A/L TOTALS:\\s+\\$3,500\\.00\\s+\\$10,000\\.00").match(text).hasMatch());
  // Unchosen members' and inactive products stay out; the members section
  // lists every active dependent, chosen or not.
  EXPECT_FALSE(text.contains("P-DEE"));
  EXPECT_FALSE(text.contains("P-LAPSED"));
  EXPECT_TRUE(text.contains("Dee Abbott"));
  EXPECT_FALSE(text.contains("Old Abbott"));
  EXPECT_TRUE(text.contains("PUR-Premium"));

  // With the date range shown and only "From" typed, earlier deposits are
  // neither listed nor summed.
  w->IncludeDeposits->setChecked(false);
  w->IncludeDeposits->setChecked(true);
  ASSERT_TRUE(w->PanelFromThru->isVisibleTo(w));
  w->DateEditFrom->setText("01/15/2020");
  w->PrintBtn->click();
  const QString ranged = pdfText();
  EXPECT_TRUE(QRegularExpression("Ann Abbott\\s+2\\.00\\s+7\\.00\\s+\\$12\\.00").match(ranged).hasMatch())
      << ranged.toStdString();
  EXPECT_TRUE(QRegularExpression("TOTAL:\\s+\\$4,000\\.00\\s+\\$1,500\\.00").match(ranged).hasMatch());
  // Cleared so the later prints in this test are not limited to a date range.
  w->DateEditFrom->clear();

  // Without transactions and with only Cid the statement shrinks to his annuity.
  w->IncludeDeposits->setChecked(false);
  choose(w, {"Cid"});
  w->PrintBtn->click();
  EXPECT_DOUBLE_EQ(w->GrandTotal, 4000.0);
  const QString cid = pdfText();
  EXPECT_TRUE(cid.contains("CLIENT NAME:")) << "the one chosen dependent heads the statement";
  EXPECT_TRUE(QRegularExpression("CLIENT NAME:\\s+Cid Abbott").match(cid).hasMatch()) << cid.toStdString();
  // The totals line also prints when its amount is zero, as $.00.
  EXPECT_TRUE(QRegularExpression("TOTALS:\\s+\\$\\.00").match(cid).hasMatch());
  w->Free();
}

// The boxes another box rules come back as the user left them, agreeing
// with it: "Print Account # + Fund #" ticked can be unticked, and the date
// range shown with its From date applies that date to what prints.
TEST_F(ClientSummaryTest, RuledBoxesComeBackAsLeftAndTheKeptRangeApplies) {
  auto* w = open();
  // On a first opening both ruled boxes start off: the account box disabled, the date panel
  // hidden.
  EXPECT_FALSE(w->PrintAcctPlusFund->isEnabled());
  EXPECT_FALSE(w->PanelFromThru->isVisibleTo(w));
  // Each ruling box is clicked twice so that it ends ticked, which enables Print Account # + Fund
  // # and shows the date panel.
  for (QCheckBox* ruling : {w->IncludeStock, w->IncludeDeposits}) {
    ruling->click();  // off
    ruling->click();  // on again
  }
  ASSERT_TRUE(w->PrintAcctPlusFund->isEnabled());
  w->PrintAcctPlusFund->click();
  ASSERT_TRUE(w->PanelFromThru->isVisibleTo(w));
  w->DateEditFrom->setFocus(Qt::TabFocusReason);
  // Eight digits typed key by key take the mask's slashes, as the next line checks.
  TypeKeys(w->DateEditFrom, "01152020");
  EXPECT_EQ(w->DateEditFrom->text(), "01/15/2020");
  // Closing before freeing lets the reopened window show what this one kept.
  w->Close();
  w->Free();

  w = open();
  EXPECT_TRUE(w->PrintAcctPlusFund->isChecked());
  EXPECT_TRUE(w->PrintAcctPlusFund->isEnabled());
  EXPECT_TRUE(w->PanelFromThru->isVisibleTo(w));
  EXPECT_EQ(w->DateEditFrom->text(), "01/15/2020");
  choose(w, {"Ann"});
  w->PrintBtn->click();
  const QString ranged = pdfText();
  // Only the two deposits from 01/15/2020 on: 2 reinvested shares, $12 cost.
  EXPECT_TRUE(QRegularExpression("Ann Abbott\\s+2\\.00\\s+7\\.00\\s+\\$12\\.00").match(ranged).hasMatch())
      << ranged.toStdString();
  // The January deposit falls before the From date, so its date is not printed.
  EXPECT_FALSE(ranged.contains("01/01/2020"));
  EXPECT_TRUE(ranged.contains("S-ANN - ")) << "account and fund on one line";
  // Untick both ruling boxes: the ruled ones follow and stay so.
  w->PrintAcctPlusFund->click();
  EXPECT_FALSE(w->PrintAcctPlusFund->isChecked());
  // Ticked again so that the next step shows that unticking the ruling boxes, not this box, is
  // what leaves it unticked and disabled on reopening.
  w->PrintAcctPlusFund->click();
  w->IncludeStock->click();
  w->IncludeDeposits->click();
  w->Close();
  w->Free();

  w = open();
  EXPECT_FALSE(w->PrintAcctPlusFund->isChecked());
  EXPECT_FALSE(w->PrintAcctPlusFund->isEnabled());
  EXPECT_FALSE(w->PanelFromThru->isVisibleTo(w));
  w->Close();
  w->Free();
}

// The printed headings are whole, a whole amount or a rate of zero reads
// "$0" or "0%" (not the sign alone) and an empty tax number prints nothing.
TEST_F(ClientSummaryTest, HeadingsAreWholeAndEmptyValuesPrintNoStrayMarks) {
  auto* w = open();
  choose(w, {"Ann", "Cid"});
  w->PrintBtn->click();
  const QString text = pdfText();
  // Every text narrower than its cell prints whole inside it ("Transaction"
  // over the annuities' date column is as wide as the column).
  const TDisplayList& list = w->RvSystem1.DisplayList();
  // A text counts as cut when it is no wider than its clip yet starts left of it or ends right of
  // it, with 1e-6 of slack for rounding; a text wider than its cell is not checked.
  QStringList cut;
  for (int p = 1; p <= list.pageCount(); ++p)
    for (const TDisplayItem& it : list.page(p).items)
      if (it.kind == TDisplayItemKind::Text && !it.clip.isNull() && it.x2 - it.x <= it.clip.width() &&
          (it.x < it.clip.left() - 1e-6 || it.x2 > it.clip.right() + 1e-6))
        cut << it.text;
  EXPECT_TRUE(cut.isEmpty()) << cut.join(", ").toStdString();
  QString values = text;
  values.remove("Modal $").remove("Annual $").remove("% Int.");  // headings
  // Once the headings that end in $ or % are removed, a lone $ or % between whitespace would be a
  // value that printed only its sign.
  EXPECT_FALSE(QRegularExpression("(^|\\s)[$%](\\s|$)").match(values).hasMatch()) << text.toStdString();
  EXPECT_TRUE(QRegularExpression("Cid Abbott\\s+0%\\s+0%\\s+\\$4,000\\.00").match(text).hasMatch());
  // P-ANN has no deductible.
  EXPECT_TRUE(QRegularExpression("P-ANN.*\\$0\\s").match(text).hasMatch()) << text.toStdString();
  // With an empty TaxId the line ends right after the label.
  EXPECT_TRUE(QRegularExpression("TAX ID:\\s*\\n").match(text).hasMatch()) << text.toStdString();
  w->Free();

  TTransaction tr;
  tr.AddTable("dbKLDS", "LCLIENT");
  tr.Start();
  // A plain nine-digit TaxId prints with a dash after its second digit, as 12-3456789.
  tr.Exec("LCLIENT", "UPDATE %t SET TaxId = '123456789' WHERE ClientID = 10 AND DependentID = 0");
  tr.Commit();
  w = open();
  choose(w, {"Ann"});
  w->PrintBtn->click();
  EXPECT_TRUE(QRegularExpression("TAX ID:\\s+12-3456789").match(pdfText()).hasMatch());
  w->Free();
}

TEST_F(ClientSummaryTest, OptionsAreKeptAndF1FindsThePage) {
  auto* w = open();
  w->SelectAllBtn->click();
  EXPECT_TRUE(w->IncludeDeposits->isChecked());
  w->DeselectAllBtn->click();
  EXPECT_FALSE(w->IncludePolicy->isChecked());
  // Deselect All also disables Memo1 and hides the date panel.
  EXPECT_FALSE(w->Memo1->isEnabled());
  EXPECT_FALSE(w->PanelFromThru->isVisibleTo(w));
  w->IncludePolicy->setChecked(true);
  w->Close();
  w->Free();
  auto* again = open();
  // Only IncludePolicy, ticked after Deselect All, comes back ticked.
  EXPECT_TRUE(again->IncludePolicy->isChecked());
  EXPECT_FALSE(again->IncludeStock->isChecked());
  // Select All before closing leaves every option ticked for the next opening.
  again->SelectAllBtn->click();
  again->Close();
  again->Free();
  SetHelpFile(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1.HLP"));
  // Each help context must lead to its page in the help file's folder; the first is the summary
  // window's own context.
  for (const auto& [ctx, page] : std::vector<std::pair<int, const char*>>{
           {kClientSummaryHelpContext, "client_summary.html"}, {1142, "client_move.html"},
           {1143, "client_purge.html"}, {1144, "tag_update.html"}, {1145, "member_labels.html"}})
    EXPECT_TRUE(HelpPageFor(ctx).toLocalFile().endsWith(page)) << page;
  // Clears the help file so it does not carry over into other tests.
  SetHelpFile(QString());
}

}  // namespace
}  // namespace household_test

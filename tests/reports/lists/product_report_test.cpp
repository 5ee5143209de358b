/*
 * Tests the product report window against the fixture's agency data. Each test opens a fresh form
 * with a Tag, adjusts its filters, and clicks Process. It then compares the "cid/did" keys of the
 * result set in report order, or prints the result to PDF and searches the text for totals. One
 * test renders label PDFs to pixels to compare ink colours between product labels and the client
 * list's labels. Another copies the result into a table and reads one column back.
 */
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "core/dialogs/date_range_dialog.h"
#include "correspondence/labels/label_style.h"
#include "list_fixture.h"
#include "platform/db/field.h"
#include "platform/win/ini_file.h"
#include "reports/lists/client_list_window.h"
#include "reports/products/product_report_window.h"
#include "reports/report_controls.h"

namespace {

// The fixture holds at most one form; each open, and the teardown, closes and frees it before the
// data folders are removed.
struct ProductReportTest : ListFixture {
  TfmProductDates* form = nullptr;
  void TearDown() override {
    if (form) form->Close(), form->Free();
    ListFixture::TearDown();
  }
  // Every case starts from a new form, so filter choices from an earlier case never carry over.
  void open(int tag) {
    if (form) form->Close(), form->Free();
    form = CreateForm<TfmProductDates>(nullptr);
    form->Tag = tag;
    form->show();
  }
  void category(int c) {
    form->FileType->setCurrentIndex(c);
    // The change handler is called directly after the index is set, not left to a signal.
    form->FileTypeChange();
  }
  // Each name is matched exactly and added to the current selection; a name that is not in the
  // list is ignored.
  static void select(QListWidget* list, const QStringList& names) {
    for (const QString& n : names)
      for (auto* it : list->findItems(n, Qt::MatchExactly)) it->setSelected(true);
  }
  QStringList run() {
    // Clearing first means shown() reports only this run's messages.
    dialogs.clear();
    ClickButton(form->ProcessBtn);
    // A run that finds nothing, or is refused, leaves View disabled; this is reported as an empty
    // list.
    if (!form->ViewBtn->isEnabled()) return {};
    return Keys(form->pResultSet);
  }
  QString print() {
    // The false run goes through the fixture's modal handler and writes to `pdf`. Simplifying the
    // text collapses the layout spacing so that checks like "Jones TOTALS: 1 $400.00" match.
    if (!form->RunProductReport(false)) return QString();
    return PdfText(pdf).simplified();
  }
};

TEST_F(ProductReportTest, ChoicesSelectTheHoldingsWithBoundValues) {
  struct Case {
    const char* what;
    int tag;
    std::function<void(ProductReportTest&)> choose;
    QStringList expected;  // in report order
  };
  // Each case lists the keys in the order the report produces them. For example, the March issues
  // are P200 (2003-03-01) and P100 (2004-03-15), which gives "1/0" then "2/0" newest first.
  const std::vector<Case> cases = {
      {"issued in March, newest first", 0, [](ProductReportTest& t) { t.form->DateRange->setCurrentIndex(3); },
       {"1/0", "2/0"}},
      {"lapsed", 0, [](ProductReportTest& t) { t.form->StatusList->setCurrentText("Lapsed"); }, {"2/1"}},
      {"company with a quote", 0,
       [](ProductReportTest& t) { select(t.form->CompanyList, {"Beta's Insurance"}); }, {"2/0"}},
      {"two companies and active", 0,
       [](ProductReportTest& t) {
         // Active Acme and Beta policies are P100, P200 and P400; P300 is left out because it is
         // lapsed.
         select(t.form->CompanyList, {"Acme Life", "Beta's Insurance"});
         t.form->StatusList->setCurrentText("Active");
       },
       {"1/0", "2/0", "4/0"}},
      {"one day from/thru", 0,
       [](ProductReportTest& t) {
         t.form->DateRange->setCurrentIndex(13);
         // When From and Thru are the same day, only P100 (issued 2004-03-15) matches.
         t.form->FromDate = t.form->ThruDate = QDate(2004, 3, 15);
       },
       {"1/0"}},
      {"owner aged 65 to 70", 0,
       [](ProductReportTest& t) {
         // 1/0 is 70 on the run date and 4/0 is 64, so only 1/0 of the two passes.
         t.form->ageFrom->setText("65");
         t.form->ageThru->setText("70");
       },
       {"2/1", "1/0"}},
      {"annuity of one account type", 4, [](ProductReportTest& t) { t.form->IraTypeList->setCurrentText("Roth"); },
       {"1/0"}},
      {"product agent with quote and percent", 1,
       [](ProductReportTest& t) {
         // The category switch refills the agent list from annuities, and only A500 carries that
         // agent.
         t.category(TfmProductDates::pcAnnuity);
         select(t.form->AgentList, {"D'Angelo 100%"});
       },
       {"5/0"}},
      {"agent production by product agent", 1, [](ProductReportTest&) {}, {"4/0", "2/0", "1/0", "2/1"}},
      {"agent production by commission split", 1,
       [](ProductReportTest& t) {
         // With commission agents, each PCOMM row becomes a result row: 2/0 under Jones and under
         // Smith, and 1/0 under Smith.
         t.form->CheckBoxUseComAgent->setChecked(true);
         t.form->UseComAgentClick();
       },
       {"2/0", "2/0", "1/0"}},
      {"tag both included and excluded", 0,
       [](ProductReportTest& t) {
         // A tag that is required and excluded at once can match nothing.
         t.form->IncludeTag->setText("VIP");
         t.form->ExcludeTag->setText("VIP");
       },
       {}},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE names the failing case in every message raised inside this iteration.
    SCOPED_TRACE(c.what);
    open(c.tag);
    c.choose(*this);
    EXPECT_EQ(run(), c.expected) << shown();
  }
  // From/Thru asks for the two dates; Cancel leaves both at the zero date,
  // which no holding matches.
  open(0);
  // This is the same index as the one-day case; here the dates come from the scripted dialog
  // instead.
  form->DateRange->setCurrentIndex(13);
  {
    TModalScript script;
    // The script answers the next two date-range dialogs in order: first OK with March 2004, then
    // Cancel.
    script.expect<TfmDateRange>([](TfmDateRange& d) {
      d.DateFrom->SetText("3/1/2004");
      d.DateThru->SetText("3/31/2004");
      return int(mrOk);
    });
    script.expect<TfmDateRange>([](TfmDateRange&) { return int(mrCancel); });
    form->DateRangeClick();
    EXPECT_EQ(form->FromDate, QDate(2004, 3, 1));
    // Only P100 was issued in March 2004; P200 was issued in 2003.
    EXPECT_EQ(run(), QStringList{"1/0"});
    form->DateRangeClick();
    EXPECT_FALSE(form->FromDate.isValid());
    EXPECT_TRUE(run().isEmpty());
  }
  open(3);
  category(TfmProductDates::pcAnnuity);
  // An annuity category combined with the Insurance Plans type is refused with a message and no
  // result.
  form->ReportType->SetItemIndex(TfmProductDates::rtInsurancePlans);
  EXPECT_TRUE(run().isEmpty());
  EXPECT_EQ(dialogs.last(), "Only POLICY can be used with Insurance Plans Report");
}

TEST_F(ProductReportTest, AgentProductionSubtotalsAddUpToTheGrandTotals) {
  open(1);
  form->CheckBoxUseComAgent->setChecked(true);
  form->UseComAgentClick();
  ASSERT_EQ(run().size(), 3);
  const QString text = print();
  // Jones: 40 % of 1,000; Smith: 60 % of 1,000 plus 1,200; values in full under both.
  EXPECT_TRUE(text.contains("Jones TOTALS: 1 $400.00 $2,000.00")) << text.toStdString();
  EXPECT_TRUE(text.contains("Smith TOTALS: 2 $1,800.00 $2,500.00"));
  EXPECT_TRUE(text.contains("TOTALS: 3 $2,200.00 $4,500.00"));
  EXPECT_TRUE(text.contains("Split %"));
  EXPECT_TRUE(text.contains("100% Mutual"));  // a group owner shows its company
  // The same result printed again gives the same totals.
  EXPECT_TRUE(print().contains("TOTALS: 3 $2,200.00 $4,500.00"));

  // Without the commission tables each policy prints once, under its own agent.
  form->CheckBoxUseComAgent->setChecked(false);
  // Each policy now counts once under its own agent. Jones gets 300 + 1000 = 1300 in premium and
  // 2000 in value; Smith gets 1200 + 600 = 1800 in premium and 500 in value.
  form->UseComAgentClick();
  ASSERT_EQ(run().size(), 4);
  const QString own = print();
  EXPECT_TRUE(own.contains("Jones TOTALS: 2 $1,300.00 $2,000.00")) << own.toStdString();
  EXPECT_TRUE(own.contains("Smith TOTALS: 2 $1,800.00 $500.00"));
  EXPECT_TRUE(own.contains("TOTALS: 4 $3,100.00 $2,500.00"));
}

TEST_F(ProductReportTest, AgentGroupsBreakPagesRepeatingOnlyTheHeadings) {
  // Sixty added Jones policies at 100 each, for n from 10 to 69.
  for (int n = 10; n < 70; ++n)
    AddRow("dbKLDS", "POLICY", {{"ClientID", 4}, {"DependentID", 0}, {"SequenceNo", n}, {"Company", "Acme Life"},
                                {"ProductType", "Term"}, {"Number", QStringLiteral("Q%1").arg(n)},
                                {"AnnualPremium", 100}, {"Status", "A"}, {"AgentName", "Jones"}});
  open(1);
  // The 4 fixture policies plus the 60 added ones give 64 rows, 62 of them under Jones.
  ASSERT_EQ(run().size(), 64);
  // The true run keeps the pages in the report system's display list, where they are read below.
  ASSERT_TRUE(form->RunProductReport(true));
  const TDisplayList& pages = form->ReportSystem1.DisplayList();
  ASSERT_GT(pages.pageCount(), 1);
  // The column headings, which include "Premium", must appear on every page.
  for (int p = 1; p <= pages.pageCount(); ++p) EXPECT_TRUE(pages.texts(p).contains("Premium")) << "page " << p;
  // The agent's name heads its group once and ends it in the subtotal line.
  EXPECT_EQ(pages.find("Jones").size(), 2u);
  // The Jones subtotal (62) and the grand total (64) each print exactly once, however many pages
  // the group spans.
  EXPECT_EQ(pages.find("TOTALS: 62").size(), 1u);
  EXPECT_EQ(pages.find("TOTALS: 64").size(), 1u);
  EXPECT_EQ(pages.find("$7,300.00").size(), 1u);  // Jones: 1,000 + 300 + 60 x 100
}

TEST_F(ProductReportTest, ListingsShowTheirFiguresAndTotals) {
  // Fixed annuities: the deposits make the contribution; none make zero.
  open(4);
  // 1/0's A100 contributes 1000 + 500, and 5/0's A500 has no deposits.
  ASSERT_EQ(run().size(), 2);
  QString text = print();
  EXPECT_TRUE(text.contains("Fixed Annuity Report")) << text.toStdString();
  EXPECT_TRUE(text.contains("TOTALS: 2 $1,500.00"));
  // Stocks: Company values the shares at the price, Product Dates shows the value.
  open(5);
  form->ReportType->SetItemIndex(TfmProductDates::rtCompany);
  ASSERT_EQ(run().size(), 1);
  text = print();
  // The Company report values the stock as 12.5 + 7.5 = 20 shares × price 10 = 200.
  EXPECT_TRUE(text.contains("TOTALS: 1 20.00 $200.00")) << text.toStdString();
  form->ReportType->SetItemIndex(TfmProductDates::rtProductDates);
  ASSERT_EQ(run().size(), 1);
  // Product Dates prints the stored 999 for the same 20 shares.
  EXPECT_TRUE(print().contains("TOTALS: 1 20.00 $999.00"));
  // Variable annuities: units and value from the sub-accounts.
  open(6);
  ASSERT_EQ(run().size(), 1);
  text = print();
  // The figures are VANNSA units 10 + 5 and values 1100 + 400.
  EXPECT_TRUE(text.contains("TOTALS: 1 15.00 $1,500.00")) << text.toStdString();
  // Variable life: annual amount, death benefit and value.
  open(7);
  ASSERT_EQ(run().size(), 1);
  text = print();
  // The annual amount 1200 and death benefit 100,000 come from VLIFE, and the value 750 comes from
  // its sub-account.
  EXPECT_TRUE(text.contains("TOTALS: 1 $1,200.00 $100,000.00 $750.00")) << text.toStdString();
  // Policies by issue date: the smoker column.
  open(0);
  ASSERT_EQ(run().size(), 4);
  text = print();
  EXPECT_TRUE(text.contains("Smo")) << text.toStdString();
  // Four policies with premiums 1200 + 1000 + 600 + 300.
  EXPECT_TRUE(text.contains("TOTALS: 4 $3,100.00"));
}

namespace {

// The reddish and the dark pixels of a PDF's first page as pdftoppm draws it.
struct TInk {
  int red = 0;
  int dark = 0;
};
TInk InkOf(const QString& pdf) {
  const QString base = pdf + "-page";
  // -singlefile writes exactly base + ".png" with no page suffix. If rendering fails, the image is
  // null and both counts stay 0.
  QProcess::execute("pdftoppm", {"-r", "50", "-png", "-singlefile", "-f", "1", "-l", "1", pdf, base});
  const QImage page(base + ".png");
  TInk ink;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QColor c = page.pixelColor(x, y);
      // A red pixel can count in both tallies: pure red (255, 0, 0) has qGray = 255×11/32 = 87,
      // which is also below 90.
      if (c.red() > 150 && c.green() < 90 && c.blue() < 90) ++ink.red;
      if (qGray(c.rgb()) < 90) ++ink.dark;
    }
  return ink;
}

}  // namespace

// The label colour of the settings ([Labels] FontColor) colours the client
// list's labels; product labels print in black whatever it says.
TEST_F(ProductReportTest, ProductLabelsPrintInBlackAndClientListLabelsInTheLabelColour) {
  // Without a main window the labels read their settings from the scratch
  // folder: this test's own.
  const QByteArray tmpdir = qgetenv("TMPDIR");
  // QDir::tempPath follows TMPDIR, so the settings file below is written inside this test's
  // scratch folder.
  qputenv("TMPDIR", dir.path().toLocal8Bit());
  TIniFile(QDir(QDir::tempPath()).filePath("corvanta-no-settings.ini")).WriteInteger("Labels", "FontColor", 0x0000FF);
  TModalScript script;
  // Each labels run shows one position dialog; cancelling both still lets the runs print, and
  // pending() checks that both appeared.
  script.expect<TfmLabelPosition>([](TfmLabelPosition&) { return int(mrCancel); });
  script.expect<TfmLabelPosition>([](TfmLabelPosition&) { return int(mrCancel); });

  open(0);
  ASSERT_FALSE(run().isEmpty());
  ASSERT_TRUE(form->LabelsBtnClick());
  const TInk product = InkOf(pdf);

  auto* list = CreateForm<TfmListRpt>(nullptr);
  list->Tag = 0;
  list->show();
  ClickButton(list->ProcessBtn);
  ASSERT_TRUE(list->LabelsBtn->isEnabled());
  const QString listPdf = dir.file("list-labels.pdf");
  // The setup handler reads `pdf` on each run, so reassigning it sends the client list's labels to
  // a separate file.
  pdf = listPdf;
  EXPECT_TRUE(list->LabelsBtnClick());
  list->Close();
  list->Free();
  const TInk client = InkOf(listPdf);
  // TMPDIR is restored to its earlier state, unset if it was unset before, so later tests see the
  // usual temp folder.
  if (tmpdir.isNull()) qunsetenv("TMPDIR");
  else qputenv("TMPDIR", tmpdir);

  EXPECT_EQ(script.pending(), 0);
  // The product labels have plenty of dark ink but no red, while the client list labels show red
  // ink.
  EXPECT_GT(product.dark, 50);
  EXPECT_EQ(product.red, 0);
  EXPECT_GT(client.red, 50);
}

TEST_F(ProductReportTest, TransferCopiesOneRowPerHolding) {
  open(1);
  form->CheckBoxUseComAgent->setChecked(true);
  form->UseComAgentClick();
  ASSERT_EQ(run().size(), 3);
  // The queued text answers the name prompt, and TransferBtnClick returns the table name it used.
  dialogs.type("Production");
  ASSERT_EQ(form->TransferBtnClick(), "Production") << shown();
  QStringList companies = ColumnValues("dbMM", "Production", "Company");
  // Sorting makes the check independent of row order; the person's empty company sorts first.
  companies.sort();
  // The group owner twice (two splits) with its own company, the person once.
  EXPECT_EQ(companies, (QStringList{"", "100% Mutual", "100% Mutual"}));
}

}  // namespace

/*
 * Drives the annuity commission form over the fixture agency with commission date 6/15/2004 and
 * agent Smith. A report modal handler set in SetUp answers the setup dialog by sending output to a
 * PDF file, and it records the preview's page count. process answers the selection dialog with OK
 * while the report is built. The tests compare the preview page's texts with commissions worked
 * out by hand.
 */
#include <QComboBox>
#include <QDateEdit>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include "agency_fixture.h"
#include "platform/report/report_preview.h"
#include "platform/report/report_setup_dialog.h"
#include "reports/commission/annuity_commission_window.h"
#include "reports/commission/commission_select_dialog.h"
#include "reports/report_controls.h"

namespace {

struct AnnuityCommissionTest : AgencyFixture {
  TfmACommRpt* form = nullptr;
  // The handler in place before SetUp, which TearDown restores.
  TReportModalHandler previous;
  QString pdf;
  int previewPages = -1;

  void SetUp() override {
    AgencyFixture::SetUp();
    pdf = dir.file("annuity.pdf");
    // The setup dialog is accepted only when Apply succeeds; a preview is accepted after its page
    // count is stored in previewPages.
    previous = setReportModalHandler([this](QDialog& d) {
      if (auto* s = qobject_cast<TReportSetupDialog*>(&d)) {
        s->FileRadio->setChecked(true);
        s->FileNameEdit->setText(pdf);
        return s->Apply() ? int(QDialog::Accepted) : int(QDialog::Rejected);
      }
      if (auto* p = qobject_cast<TReportPreview*>(&d)) previewPages = p->PageCount();
      return int(QDialog::Accepted);
    });
    form = CreateForm<TfmACommRpt>(nullptr);
    form->show();
    form->CommissionDateEdit->setDate(QDate(2004, 6, 15));
    form->AgentList->setCurrentText("Smith");
  }
  void TearDown() override {
    if (form) form->Close(), form->Free();
    setReportModalHandler(previous);
    AgencyFixture::TearDown();
  }
  void process() {
    TModalScript script;
    // The selection dialog is expected during the Process click and is closed with OK.
    script.expect<TfmCommRptSelect>([](TfmCommRptSelect&) { return int(mrOk); });
    ClickButton(form->ProcessBtn);
  }
  // The texts of page p from the first deposit row on (after the headings).
  QStringList bodyTexts(int page = 1) const {
    const QStringList t = form->ReportSystem1.DisplayList().texts(page);
    // "Amount" is the last column heading, so the body starts after its last occurrence; without
    // it the whole page is returned.
    const int i = t.lastIndexOf("Amount");
    return i < 0 ? t : t.mid(i + 1);
  }
};

}  // namespace

TEST_F(AnnuityCommissionTest, RowsAndTotalsEqualTheHandTable) {
  process();
  ASSERT_TRUE(form->PrintBtn->isEnabled());
  ClickButton(form->ViewBtn);
  // Each commission is amount × split × rate: 2000 × 100% × 1% = 20, 1000 × 4% = 40, 5000 × 4% =
  // 200 and 300 × 40% × 5% = 6. These total 266 on 8,300 of deposits. The withdrawal, the inactive
  // Y2 deposit and the client 9 deposit without an annuity are absent.
  const QStringList expected = {
      "6/15/2003", "Public, John", "X1", "Acme Life", "$2,000.00", "100% - 1%", "Annual", "$20.00",
      "3/15/2004", "Public, John", "X1", "Acme Life", "$1,000.00", "100% - 4%", "Quarterly", "$40.00",
      "6/1/2004", "Public, John", "X1", "Acme Life", "$5,000.00", "100% - 4%", "Single Deposit", "$200.00",
      "6/10/2004", "Carter, Bob", "Z3", "Zeta Mutual", "$300.00", "40% - 5%", "Monthly", "$6.00",
      "TOTALS: 4", "8,300.00", "$266.00"};
  EXPECT_EQ(bodyTexts(), expected);
  const QStringList page = form->ReportSystem1.DisplayList().texts(1);
  EXPECT_TRUE(page.contains("Pat Agency"));
  EXPECT_TRUE(page.contains("Annuity Commission Report"));
  EXPECT_TRUE(page.contains("Comm. Date: 06/15/2004  Type:  Commission  Agent: Smith"));
  EXPECT_EQ(previewPages, 1);
}

TEST_F(AnnuityCommissionTest, YearRangeOverrideAndCompanies) {
  // First year drops the 2000 deposit (6,300 and 246). Override pays 300 × 40% × 1% = 1.20.
  // Including all adds the −500 withdrawal at 4%, giving 7,800 and 266 − 20 = 246.
  struct Case {
    const char* what;
    std::function<void(TfmACommRpt&)> setup;
    QStringList totals;
  } cases[] = {
      {"first year", [](TfmACommRpt& f) { f.YearRange->SetItemIndex(0); }, {"TOTALS: 3", "6,300.00", "$246.00"}},
      {"renewal: the deposit 366 days old", [](TfmACommRpt& f) { f.YearRange->SetItemIndex(1); },
       {"TOTALS: 1", "2,000.00", "$20.00"}},
      {"override", [](TfmACommRpt& f) { f.ReportType->SetItemIndex(1); }, {"TOTALS: 1", "300.00", "$1.20"}},
      {"one company", [](TfmACommRpt& f) { f.CompanyList->item(2)->setSelected(true); },
       {"TOTALS: 1", "300.00", "$6.00"}},
      {"include all lists the withdrawal", [](TfmACommRpt& f) { f.IncludeAll->setChecked(true); },
       {"TOTALS: 5", "7,800.00", "$246.00"}},
  };
  // Each case starts from all years, the commission type, no company and no IncludeAll, so one
  // case's choice does not carry into the next.
  for (const Case& c : cases) {
    form->YearRange->SetItemIndex(2);
    form->ReportType->SetItemIndex(0);
    form->CompanyList->clearSelection();
    form->IncludeAll->setChecked(false);
    c.setup(*form);
    process();
    ASSERT_TRUE(form->ViewBtn->isEnabled()) << c.what;
    ClickButton(form->ViewBtn);
    // The last three texts are the count, amount and commission totals.
    EXPECT_EQ(bodyTexts().mid(bodyTexts().size() - 3), c.totals) << c.what;
  }
}

TEST_F(AnnuityCommissionTest, NoDepositsGiveTheMessageAndNoReport) {
  // No deposit is due at a 1990 commission date, so processing shows the message and leaves View
  // disabled.
  form->CommissionDateEdit->setDate(QDate(1990, 1, 1));
  ClickButton(form->ProcessBtn);
  EXPECT_EQ(dialogs.last(), "No Commissions Found");
  EXPECT_FALSE(form->ViewBtn->isEnabled());
  // Rows found by the query but none due this month.
  dialogs.clear();
  form->CommissionDateEdit->setDate(QDate(2004, 7, 15));
  form->CompanyList->item(0)->setSelected(true);
  form->YearRange->SetItemIndex(0);
  ClickButton(form->ProcessBtn);
  EXPECT_EQ(dialogs.last(), "No Commissions Found");
  EXPECT_FALSE(form->PrintBtn->isEnabled());
}

TEST_F(AnnuityCommissionTest, LongReportPaginatesAlikeInPreviewAndPdf) {
  // Adds 90 deposits of 10 to X1, spread over June 1 to 14; with the four original rows the report
  // has 94.
  for (int i = 0; i < 90; ++i)
    add("ADEPOSIT", {{"ClientID", 1}, {"DependentID", 0}, {"SequenceNo", 5}, {"DepositDate", QDate(2004, 6, 1).addDays(i % 14)},
                     {"Mode", "Monthly"}, {"Amount", 10}});
  process();
  ClickButton(form->ViewBtn);
  ASSERT_GE(previewPages, 2);
  // Every page repeats the page header and the column headings.
  for (int p = 1; p <= previewPages; ++p) {
    const QStringList t = form->ReportSystem1.DisplayList().texts(p);
    EXPECT_TRUE(t.contains(QStringLiteral("Page %1").arg(p)));
    EXPECT_TRUE(t.contains("Account #")) << p;
  }
  ClickButton(form->PrintBtn);
  // The PDF goes through the same handler, so its page count must equal the preview's.
  EXPECT_EQ(pdfPages(pdf), previewPages);
  const QString text = pdfText(pdf);
  EXPECT_TRUE(text.contains("TOTALS: 94"));
  EXPECT_LT(text.indexOf("Public, John"), text.indexOf("Carter, Bob"));
  EXPECT_LT(text.indexOf("Carter, Bob"), text.indexOf("TOTALS: 94"));
}

/*
 * Drives the commission statement audit form for June 2004 over the fixture agency. OnBeforeRun
 * sends each run to a PDF file, hides the status and removes the setup option, so clicking OK
 * builds the report without a dialog. The tests read the display list and the PDF to check which
 * policies each company lists, with page breaks, and over the months of a quarterly cycle.
 */
#include <QCheckBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include "agency_fixture.h"
#include "reports/audit/commission_audit_window.h"

namespace {

struct AuditTest : AgencyFixture {
  TfmRptPmts* form = nullptr;
  QString pdf;
  void SetUp() override {
    AgencyFixture::SetUp();
    pdf = dir.file("audit.pdf");
    form = CreateForm<TfmRptPmts>(nullptr);
    form->show();
    form->OnBeforeRun = [this](TReportSystem& r) {
      // Keeps every system setup except the setup option.
      r.SystemSetups = ssAllowAll & ~unsigned(ssAllowSetup);
      r.DefaultDest = rdFile;
      r.OutputFileName = pdf;
      r.ShowStatus = false;
    };
    form->YearSpin->setValue(2004);
    form->MonthSpin->setValue(6);
  }
  void TearDown() override {
    if (form) form->Close(), form->Free();
    AgencyFixture::TearDown();
  }
  QStringList page(int p) const { return form->ReportSystem1.DisplayList().texts(p); }
};

}  // namespace

TEST_F(AuditTest, ListsPoliciesWithoutOneJunePaymentByCompany) {
  // OK stays disabled until a company is selected.
  EXPECT_FALSE(form->OKBtn->isEnabled());
  EXPECT_EQ(form->CompanyList->count(), 3);
  form->CompanyList->selectAll();
  ASSERT_TRUE(form->OKBtn->isEnabled());
  ClickButton(form->OKBtn);
  ASSERT_EQ(form->ReportSystem1.PageCount(), 1);
  const QStringList t = page(1);
  const int start = t.indexOf("Amount") + 1;
  // A100 has exactly one June payment and is left out, while A300 is listed once for each of its
  // two June payments. A500 (cancelled), A700 (issued in July) and Z400 are absent. A600, Z800 and
  // the client 9 policy have no payment at all.
  const QStringList expected = {
      "Acme Life",
      "A300", "Bob Carter", "$500.00", "Annual", "$6,000.00", "6/1/1993", "6/2/2004", "$250.00",
      "A300", "Bob Carter", "$500.00", "Annual", "$6,000.00", "6/1/1993", "6/20/2004", "$250.00",
      "A600", "Alice B Carter", "$70.00", "Monthly", "$840.00", "3/1/2002",
      "Beta Insurance",
      "B200", "Alice B Carter", "$250.00", "Quarterly", "$3,000.00", "12/10/2003",
      "NO POL # 4", "ERROR: Insured Not Found", "$30.00", "Monthly", "$360.00", "1/1/2002",
      "Zeta Mutual",
      "Z800", "Widget Works", "$40.00", "Monthly", "$480.00", "5/1/2002"};
  EXPECT_EQ(t.mid(start), expected);
  EXPECT_TRUE(t.contains("Commission Statement Audit Report"));
  EXPECT_TRUE(t.contains("June 2004"));
  // The scratch table is gone and the buttons are back.
  EXPECT_TRUE(QDir(dataDir).entryList({"PCA*"}).isEmpty());
  EXPECT_TRUE(form->OKBtn->isEnabled());
  EXPECT_TRUE(form->CloseBtn->isEnabled());
  const QString text = pdfText(pdf);
  EXPECT_LT(text.indexOf("A300"), text.indexOf("A600"));
  EXPECT_LT(text.indexOf("A600"), text.indexOf("B200"));
  EXPECT_LT(text.indexOf("B200"), text.indexOf("NO POL # 4"));
  EXPECT_LT(text.indexOf("NO POL # 4"), text.indexOf("Z800"));
  EXPECT_EQ(pdfPages(pdf), 1);
}

TEST_F(AuditTest, PageBreakBetweenCompaniesAndChosenCompaniesOnly) {
  form->CompanyList->selectAll();
  form->PageBreakCheck->setChecked(true);
  ClickButton(form->OKBtn);
  // With page breaks, each of the three companies starts its own page.
  ASSERT_EQ(form->ReportSystem1.PageCount(), 3);
  EXPECT_TRUE(page(2).contains("Beta Insurance"));
  EXPECT_TRUE(page(2).contains("Received"));  // headings repeat
  EXPECT_TRUE(page(3).contains("Z800"));
  EXPECT_EQ(pdfPages(pdf), 3);

  form->PageBreakCheck->setChecked(false);
  form->CompanyList->clearSelection();
  form->CompanyList->item(2)->setSelected(true);
  ClickButton(form->OKBtn);
  EXPECT_FALSE(form->ReportSystem1.DisplayList().texts(1).contains("A300"));
  EXPECT_TRUE(form->ReportSystem1.DisplayList().texts(1).contains("Z800"));
}

TEST_F(AuditTest, QuarterlyCyclesAndMonthsBeforeIssue) {
  form->CompanyList->item(1)->setSelected(true);  // Beta: B200 quarterly from December
  // B200 was issued quarterly on 12/10/2003, so March, June, September and December are its
  // months. March's payment leaves June, September and December listed.
  for (int m = 1; m <= 12; ++m) {
    form->MonthSpin->setValue(m);
    ClickButton(form->OKBtn);
    const bool listed = page(1).contains("B200");
    EXPECT_EQ(listed, m == 6 || m == 9 || m == 12) << m;  // March has its payment
  }
  // Before the policies were issued nothing is listed: an empty report.
  form->YearSpin->setValue(1990);
  form->MonthSpin->setValue(1);
  ClickButton(form->OKBtn);
  // A run in 1990 still gives one page with the headings and no policies.
  EXPECT_EQ(form->ReportSystem1.PageCount(), 1);
  EXPECT_FALSE(page(1).contains("B200"));
  EXPECT_TRUE(page(1).contains("Received"));
}

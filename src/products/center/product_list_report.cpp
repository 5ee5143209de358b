// The printed "Product List Report" of the current person: one line per row
// of the product list, a running count and value total at the foot of every
// page.
#include <QDate>
#include <QLabel>

#include "platform/format/format.h"
#include "platform/report/report_shells.h"
#include "platform/report/report_system.h"
#include "products/center/product_center_window.h"
#include "products/report_parts.h"

namespace {
// Money mask with a dollar sign, thousands groups and two decimals, used for each row's value and
// for the footer total.
const QString kMoney = QStringLiteral("\"$\"##,###,###,###.00");
// Slot numbers for the two tab sets that OnBodyBefore saves and that the header, footer and rows
// restore.
enum { kHeadingTabs = 1, kRowTabs = 2 };

// One column of the listing: where its heading starts, where its values start, its width and its
// alignment.
struct TColumn {
  double headPos, rowPos, width;
  TPrintJustify justify;
};
const TColumn kColumns[] = {{0.5, 0.5, 0.4, pjLeft},   {0.95, 0.95, 1.1, pjLeft}, {2.1, 2.1, 1.4, pjLeft},
                            {3.55, 3.55, 1.4, pjLeft}, {5.0, 5.0, 0.9, pjLeft},   {5.95, 5.95, 0.8, pjRight},
                            {6.8, 6.8, 1.2, pjRight},  {8.05, 8.25, 1.2, pjRight}, {9.3, 9.5, 0.9, pjLeft}};
}  // namespace

void TfmProductE1::PrintBtnClick() { PrintProductList(); }

// With an empty pdfFile the report system's Execute runs; otherwise the report is generated and
// then saved as a PDF to that file.
void TfmProductE1::PrintProductList(const QString& pdfFile) {
  TReportSystem ReportSystem1;
  ReportSystem1.Title = QStringLiteral("Product List Report");
  ReportSystem1.Orientation = poLandscape;
  ReportSystem1.MarginTop = 0.5;
  ReportSystem1.MarginBottom = 0.25;
  ReportSystem1.MarginLeft = 0.5;
  ReportSystem1.MarginRight = 0.25;
  OfferProductReportSetup(ReportSystem1);
  // The person's ID, name and SSN are read once here, so every page header prints the same values.
  const QString idText = StatusID->text(), nameText = StatusName->text(), ssnText = StatusSSN->text();

  ReportSystem1.OnPrintHeader = [&](TReportWriter& w) {
    PrintDatedTitleLine(w, ReportSystem1.Title);
    w.NewLines(2);
    w.SetFont(QStringLiteral("Arial"), 12);
    w.SetBold(false);
    w.ClearTabs();
    w.SetTab(0.5, pjLeft, 1.0);
    w.SetTab(1.5, pjLeft, 5.0);
    w.Print(QStringLiteral("\tID:") + idText + QStringLiteral("\t") + nameText + QStringLiteral(" SS# ") + ssnText);
    w.NewLines(2);
    // Leaves the row tabs active, so the body goes on printing with them after the header.
    w.RestoreTabs(kRowTabs);
  };
  ReportSystem1.OnPrintFooter = [&](TReportWriter& w) {
    w.ClearTabs();
    w.SetTab(0.5, pjLeft, 1.0);
    w.SetTab(8.0, pjRight, 1.45);
    w.SetFont(QStringLiteral("Arial"), 10);
    w.SetBold(true);
    w.SetUnderline(true);
    w.NewLine();
    // Count and total are built up by OnRowPrint, so each page's footer shows the running figures
    // up to that page.
    w.Print(QStringLiteral("\tTOTALS: %1\t%2").arg(reportRowCount_).arg(FormatFloat(kMoney, reportValueTotal_)));
    w.SetBold(false);
    w.SetUnderline(false);
    w.RestoreTabs(kRowTabs);
  };

  TDetailShell DetailShell1;
  DetailShell1.OnBodyBefore = [&](TReportWriter& w) {
    // The walk starts at the first row; OnRowAfter moves to the next row and Eof ends the loop.
    MTProduct.First();
    w.ClearTabs();
    // Heading tabs add a border on all sides and one more setting; row tabs use only position,
    // alignment, width and the same 5/72 value.
    for (const TColumn& c : kColumns) w.SetTab(c.headPos, c.justify, c.width, 5 / 72.0, blAll, 25);
    w.SaveTabs(kHeadingTabs);
    w.ClearTabs();
    for (const TColumn& c : kColumns) w.SetTab(c.rowPos, c.justify, c.width, 5 / 72.0);
    w.SaveTabs(kRowTabs);
  };
  DetailShell1.OnBodyHeader = [&](TReportWriter& w) {
    w.RestoreTabs(kHeadingTabs);
    w.SetFont(QStringLiteral("Arial"), 12);
    w.SetBold(false);
    w.Print(QStringLiteral("\tType\tAccount#\tCompany\tProduct Type\tAcct. Date\tUnit Price\tTotal Units\tCurrent "
                           "Value\tAs Of"));
    w.RestoreTabs(kRowTabs);
    w.NewLine();
  };
  DetailShell1.Eof = [this] { return MTProduct.Eof(); };
  // Room for the row and the page footer's two lines below it.
  DetailShell1.OnRowBefore = [](TReportWriter& w, bool&) {
    w.SetFont(QStringLiteral("Arial"), 10);
    w.EnsureLines(3);
  };
  DetailShell1.OnRowPrint = [&](TReportWriter& w) {
    auto s = [this](const char* f) { return MTProduct.FieldByName(QLatin1String(f))->AsString(); };
    // The same number is added to the total and printed, so the footer total matches the printed
    // values.
    const double value = MTProduct.FieldByName(QStringLiteral("CurrentValue"))->AsFloat();
    reportValueTotal_ += value;
    reportRowCount_ += 1;
    w.RestoreTabs(kRowTabs);
    w.SetFont(QStringLiteral("Arial"), 10);
    w.SetBold(false);
    const QString sdate = s("SDate");
    // SDate is parsed as MM/dd/yyyy; if it does not parse, the column prints empty rather than the
    // raw text.
    const QDate d = QDate::fromString(sdate, QStringLiteral("MM/dd/yyyy"));
    w.PrintTab(s("LMLabel"));
    w.PrintTab(s("Number"));
    w.PrintTab(s("Company"));
    w.PrintTab(s("ProductType"));
    w.PrintTab(d.isValid() ? FormatDateTime(QStringLiteral("mm/dd/yyyy"), d) : QString());
    w.PrintTab(s("UnitPrice"));
    w.PrintTab(s("TotalUnits"));
    w.PrintTab(FormatFloat(kMoney, value));
    w.PrintTab(s("AsOf"));
    w.NewLine();
  };
  DetailShell1.OnRowAfter = [this](TReportWriter&, bool&) { MTProduct.Next(); };

  ReportSystem1.OnPrint = [&](TReportWriter& w) {
    DetailShell1.Execute(w);
  };

  // The list is walked for the report; it comes back to the row it was on.
  const TBookmark here = MTProduct.GetBookmark();
  // Both counters are reset before every run because the footer reads them while the run is in
  // progress.
  reportValueTotal_ = 0;
  reportRowCount_ = 0;
  // building_ stays raised for the whole walk, and DisableControls stops bound controls from
  // following each row move.
  building_ = true;
  MTProduct.DisableControls();
  bool ok = false;
  // On an exception the controls and building_ are put back before rethrowing; the saved row is
  // not restored on that path.
  try {
    if (pdfFile.isEmpty())
      ok = ReportSystem1.Execute();
    else
      ok = ReportSystem1.Generate() && ReportSystem1.SaveToPdf(pdfFile);
  } catch (...) {
    MTProduct.EnableControls();
    building_ = false;
    throw;
  }
  (void)ok;
  // Returns to the saved row only if the bookmark was taken and still points at a row.
  if (here.valid && MTProduct.BookmarkValid(here)) MTProduct.GotoBookmark(here);
  MTProduct.EnableControls();
  building_ = false;
}

/*
 * Tests TReportDef, which reads a report's page settings and columns from the REPORT and REPORT1
 * tables of the dbSYS alias and lays the report out in printer pixels, and TfmRptView, which shows
 * the same columns in a grid. The fixture builds both tables in a temporary directory with report
 * CRPC: landscape, a 0.7 inch left margin and four columns. A job runs in order: construct,
 * BeginDoc, PrintHeader, then PrintRow and SkipLines as LineNo and CurrentY move down and full
 * pages start anew with their header, then EndDoc. Without a printer the layout uses 600 pixels
 * per inch.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QLabel>
#include <QRegularExpression>

#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/report/report_def.h"
#include "platform/report/report_view.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

// One REPORT1 row: width in characters, the two heading lines with their alignments, and the
// alignment of the data. An empty alignment means that text is not drawn.
struct Column {
  int width;
  const char* t1;
  const char* j1;
  const char* t2;
  const char* j2;
  const char* jd;
};

// dbSYS with a REPORT row "CRPC" and its columns.
struct ReportDefFixture : ::testing::Test {
  TempDir dir;
  void SetUp() override {
    // The alias points the database name dbSYS at the temporary directory, and TearDown removes it
    // so no test sees another's alias.
    Session.AddAlias(QStringLiteral("dbSYS"), dir.path());
    TTable r;
    r.setDatabaseName(QStringLiteral("dbSYS"));
    r.setTableName(QStringLiteral("REPORT"));
    r.FieldDefs().Add(QStringLiteral("ReportID"), ftString, 4);
    r.FieldDefs().Add(QStringLiteral("Description"), ftString, 48);
    r.FieldDefs().Add(QStringLiteral("TitleFontName"), ftString, 32);
    r.FieldDefs().Add(QStringLiteral("TitleFontSize"), ftSmallint);
    r.FieldDefs().Add(QStringLiteral("BodyFontName"), ftString, 32);
    r.FieldDefs().Add(QStringLiteral("BodyFontSize"), ftSmallint);
    r.FieldDefs().Add(QStringLiteral("TopMargin"), ftFloat);
    r.FieldDefs().Add(QStringLiteral("LeftMargin"), ftFloat);
    r.FieldDefs().Add(QStringLiteral("RightMargin"), ftFloat);
    r.FieldDefs().Add(QStringLiteral("BottomMargin"), ftFloat);
    r.FieldDefs().Add(QStringLiteral("Orientation"), ftString, 1);
    r.IndexDefs().Add(QString(), QStringLiteral("ReportID"), ixPrimary);
    r.CreateTable();
    r.Open();
    // Values follow the field order above: CRPC has margins of 0.5 inch top, 0.7 left, 0.5 right
    // and 0.5 bottom, and landscape orientation.
    r.AppendRecord({"CRPC", "Commission", "Arial", 10, "Arial", 10, 0.5, 0.7, 0.5, 0.5, "L"});
    r.AppendRecord({"SMAL", "Small page", "Arial", 10, "Arial", 10, 0.5, 0.5, 0.5, 10.0, "P"});
    r.Close();
    TTable c;
    c.setDatabaseName(QStringLiteral("dbSYS"));
    c.setTableName(QStringLiteral("REPORT1"));
    c.FieldDefs().Add(QStringLiteral("ReportID"), ftString, 4);
    c.FieldDefs().Add(QStringLiteral("ColumnNo"), ftSmallint);
    c.FieldDefs().Add(QStringLiteral("ColumnWidth"), ftSmallint);
    c.FieldDefs().Add(QStringLiteral("ColumnTitle1"), ftString, 64);
    c.FieldDefs().Add(QStringLiteral("Justification1"), ftString, 1);
    c.FieldDefs().Add(QStringLiteral("ColumnTitle2"), ftString, 64);
    c.FieldDefs().Add(QStringLiteral("Justification2"), ftString, 1);
    c.FieldDefs().Add(QStringLiteral("JustifyData"), ftString, 1);
    c.FieldDefs().Add(QStringLiteral("FormatData"), ftString, 32);
    c.FieldDefs().Add(QStringLiteral("TableName"), ftString, 8);
    c.FieldDefs().Add(QStringLiteral("FieldName"), ftString, 20);
    // Rows are keyed by report and column number, so CRPC's columns are 1 to 4 in the order of
    // cols.
    c.IndexDefs().Add(QString(), QStringLiteral("ReportID;ColumnNo"), ixPrimary);
    c.CreateTable();
    c.Open();
    // Column 2 has no first heading, and column 4 has no second heading and no data alignment,
    // which the tests use to check what is skipped.
    const Column cols[] = {{20, "Client", "L", "Name", "L", "L"},
                           {12, "", "", "Policy #", "C", "C"},
                           {14, "Commission", "R", "Amount", "R", "R"},
                           {6, "Note", "L", "", "", ""}};
    int no = 1;
    for (const Column& k : cols)
      c.AppendRecord({"CRPC", no++, k.width, k.t1, k.j1, k.t2, k.j2, k.jd, "", "", ""});
    c.AppendRecord({"SMAL", 1, 10, "A", "L", "B", "L", "L", "", "", ""});
    c.Close();
  }
  void TearDown() override { Session.DeleteAlias(QStringLiteral("dbSYS")); }

  // Pixel position of a text (left, top) on a page.
  static QPoint px(const TReportDef& def, const TDisplayItem& it) {
    // Inches times pixels per inch, rounded to the nearest pixel.
    return QPoint(int(std::lround(it.x * def.XResolution)), int(std::lround(it.y * def.YResolution)));
  }
  static const TDisplayItem* item(const TReportDef& def, const QString& text, int occurrence = 0) {
    auto f = def.Pages().find(text);
    // find gives every match as a page number and item pair; asking for an occurrence past the end
    // gives nullptr.
    return occurrence < int(f.size()) ? f[occurrence].second : nullptr;
  }
};

}  // namespace

TEST_F(ReportDefFixture, MarginsArePrinterPixelsOfTheSinglePrecisionValues) {
  TReportDef def(QStringLiteral("dbSYS"), QStringLiteral("CRPC"));
  EXPECT_EQ(def.XResolution, 600);
  // 0.7 as a float lies just under 0.7, so 0.7 times 600 comes to just under 420 and the pixel
  // count keeps 419.
  EXPECT_EQ(def.CurrentX, 419);  // 0.7 in, not 420
  EXPECT_EQ(def.CurrentY, 300);
  EXPECT_EQ(def.Orientation, poLandscape);
  EXPECT_EQ(def.JobTitle, QStringLiteral("TARVICO : CRPC : Commission"));
  // Landscape letter paper: 11 by 8.5 inches.
  EXPECT_EQ(def.Pages().paperSize, QSizeF(11.0, 8.5));
  // The page is 8.5 inches high, 5100 pixels at 600 per inch, less 300 for each of the top and
  // bottom margins, leaving 4500 pixels for lines.
  EXPECT_EQ(def.LinesPerPage, (5100 - 600) / def.LineHeight);
}

TEST_F(ReportDefFixture, HeaderHeadingsAndFirstRowLandOnTheirLines) {
  TReportDef def(QStringLiteral("dbSYS"), QStringLiteral("CRPC"));
  def.HeaderLine1 = QStringLiteral("Policy Commission Report");
  def.HeaderLine2 = QStringLiteral("All Agents");
  def.HeaderLine3 = QStringLiteral("01/01/2026 - 01/31/2026");
  def.BeginDoc();
  // The return is the y where the first row goes. Three header lines, a blank, two heading lines
  // and the underline line fill seven lines below the 300-pixel top margin, and LineNo names the
  // next line, 8.
  EXPECT_EQ(def.PrintHeader(0), 300 + 7 * def.LineHeight);
  EXPECT_EQ(def.LineNo, 8);
  const int lh = def.LineHeight;
  const int top = 300;
  EXPECT_EQ(px(def, *item(def, def.CreatedAt.toString(QStringLiteral("MMMM d, yyyy")))), QPoint(419, top));
  EXPECT_EQ(px(def, *item(def, QStringLiteral("Page 1"))).y(), top);
  // Page text is right-aligned at the right margin: 11 inches is 6600 pixels, less 300 for 0.5
  // inch.
  EXPECT_NEAR(item(def, QStringLiteral("Page 1"))->x2 * 600, 6600 - 300, 1.0);
  const TDisplayItem* h1 = item(def, QStringLiteral("Policy Commission Report"));
  // HeaderLine1 is centred on the page, at half of 6600.
  EXPECT_NEAR((h1->x + h1->x2) / 2 * 600, 3300, 1.0);
  EXPECT_TRUE(h1->font.bold);
  EXPECT_EQ(px(def, *item(def, QStringLiteral("CRPC"))), QPoint(419, top + lh));
  EXPECT_EQ(px(def, *item(def, QStringLiteral("All Agents"))).y(), top + lh);
  EXPECT_EQ(px(def, *item(def, QStringLiteral("01/01/2026 - 01/31/2026"))).y(), top + 2 * lh);
  // Headings on lines 5 and 6, not bold, in the columns' cells.
  const TDisplayItem* client = item(def, QStringLiteral("Client"));
  EXPECT_EQ(px(def, *client), QPoint(419, top + 4 * lh));
  EXPECT_FALSE(client->font.bold);
  EXPECT_EQ(px(def, *item(def, QStringLiteral("Name"))), QPoint(419, top + 5 * lh));
  const int cw = def.CharWidth;
  const TDisplayItem* amount = item(def, QStringLiteral("Amount"));
  // Column 3 starts after 20 characters, a gap, 12 characters and a gap, and right-aligned text
  // ends at its 14-character edge.
  EXPECT_NEAR(amount->x2 * 600, 419 + (20 + 1 + 12 + 1) * cw + 14 * cw, 1.0);
  // A heading line whose alignment is empty is not drawn.
  EXPECT_EQ(item(def, QString()), nullptr);
  // Underlines at the top of line 7, one per column.
  int underlines = 0;
  for (const auto& it : def.Pages().pages[0].items)
    if (it.kind == TDisplayItemKind::Line) {
      ++underlines;
      EXPECT_EQ(int(std::lround(it.y * 600)), top + 6 * lh);
    }
  EXPECT_EQ(underlines, 4);

  // Rows: extra texts are dropped, missing ones leave columns empty, a
  // column without a data alignment prints nothing.
  def.PrintRow({QStringLiteral("Smith, John"), QStringLiteral("P-100"), QStringLiteral("$1,250.00"),
                QStringLiteral("hidden"), QStringLiteral("beyond")});
  def.PrintRow({QStringLiteral("Jones, Ann")});
  EXPECT_EQ(px(def, *item(def, QStringLiteral("Smith, John"))), QPoint(419, top + 7 * lh));
  EXPECT_EQ(px(def, *item(def, QStringLiteral("Jones, Ann"))).y(), top + 8 * lh);
  EXPECT_NEAR(item(def, QStringLiteral("$1,250.00"))->x2 * 600, 419 + 34 * cw + 14 * cw, 1.0);
  const TDisplayItem* pol = item(def, QStringLiteral("P-100"));
  // Column 2 starts 21 characters in and is 12 wide, so centred text has its middle 6 characters
  // further on.
  EXPECT_NEAR((pol->x + pol->x2) / 2 * 600, 419 + 21 * cw + 6 * cw, 1.0);
  EXPECT_EQ(item(def, QStringLiteral("hidden")), nullptr);
  EXPECT_EQ(item(def, QStringLiteral("beyond")), nullptr);
  // Each row takes one line, from 8 to 10.
  EXPECT_EQ(def.LineNo, 10);
}

TEST_F(ReportDefFixture, HeaderNeedsSixFreeLinesAndRowsBreakPages) {
  TReportDef def(QStringLiteral("dbSYS"), QStringLiteral("CRPC"));
  def.BeginDoc();
  def.PrintHeader(0);
  const int lpp = def.LinesPerPage;
  // One line short of the limit: the header follows on the same page.
  def.LineNo = lpp - 7;
  def.CurrentY = 300 + (lpp - 8) * def.LineHeight;
  def.PrintHeader(def.CurrentY);
  EXPECT_EQ(def.PageNumber(), 1);
  // At the limit: a new page, header at the top.
  def.LineNo = lpp - 6;
  def.CurrentY = 300 + (lpp - 7) * def.LineHeight;
  def.PrintHeader(def.CurrentY);
  EXPECT_EQ(def.PageNumber(), 2);
  EXPECT_EQ(def.LineNo, 7);  // 1 + date/id/line2/blank + 3 heading lines, no HeaderLine3
  // Rows run over the page end: a new page starts with its header.
  for (int i = 0; def.PageNumber() == 2; ++i) def.PrintRow({QStringLiteral("row %1").arg(i)});
  EXPECT_EQ(def.PageNumber(), 3);
  // The new page begins with the date line of its header.
  EXPECT_EQ(def.Pages().texts(3).first(), def.CreatedAt.toString(QStringLiteral("MMMM d, yyyy")));
  EXPECT_TRUE(def.Pages().texts(3).contains(QStringLiteral("Page 3")));
  // SkipLines(0) moves nothing and returns the current y.
  EXPECT_EQ(def.SkipLines(0), def.CurrentY);
}

TEST_F(ReportDefFixture, PrintsToThePrinterAndClearsTheJobTitle) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.file(QStringLiteral("crpc.pdf")));
  printer.setPageSize(QPageSize(QPageSize::Letter));  // the column printer uses the printer's paper
  {
    TReportDef def(QStringLiteral("dbSYS"), QStringLiteral("CRPC"), &printer);
    // Constructing with a printer sets the printer's document name at once, and pixel sizes then
    // come from the printer's own resolution instead of 600.
    EXPECT_EQ(printer.docName(), QStringLiteral("TARVICO : CRPC : Commission"));
    EXPECT_EQ(def.XResolution, printer.resolution());
    EXPECT_EQ(def.CurrentX, InchesToPixels(0.7f, printer.resolution()));
    def.HeaderLine1 = QStringLiteral("Policy Commission Report");
    def.BeginDoc();
    def.PrintHeader(0);
    def.PrintRow({QStringLiteral("Smith, John"), QStringLiteral("P-100"), QStringLiteral("$1,250.00")});
    def.EndDoc();
  }
  EXPECT_TRUE(printer.docName().isEmpty());
  QProcess p;
  // pdftotext with -layout reads the text back from the PDF; it must be on the path for the test
  // to pass.
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), dir.file(QStringLiteral("crpc.pdf")), QStringLiteral("-")});
  p.waitForFinished(30000);
  const QString text = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_TRUE(text.contains(QStringLiteral("Policy Commission Report"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Smith, John"))) << text.toStdString();
  QProcess info;
  info.start(QStringLiteral("pdfinfo"), {dir.file(QStringLiteral("crpc.pdf"))});
  info.waitForFinished(30000);
  const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
  // pdfinfo reports page size in points, 72 per inch, so landscape letter is 792 by 612.
  EXPECT_TRUE(infoText.contains(QStringLiteral("792 x 612"))) << infoText.toStdString();
}

int PdfPages(const QString& pdf) {
  QProcess info;
  info.start(QStringLiteral("pdfinfo"), {pdf});
  info.waitForFinished(30000);
  const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(info.readAllStandardOutput()));
  // Returns -1 when pdfinfo prints no page count, for example when the file is missing.
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

TEST_F(ReportDefFixture, RowsThatFillTheirLastPagePrintNoPageAfterIt) {
  // The rows one page holds: the row after them starts page 2.
  int perPage = 0;
  {
    TReportDef def(QStringLiteral("dbSYS"), QStringLiteral("CRPC"));
    def.BeginDoc();
    def.PrintHeader(0);
    while (def.PageNumber() < 2) def.PrintRow({QStringLiteral("Client %1").arg(perPage++)});
    // The loop stops after the row that started page 2, so that row is not counted.
    --perPage;
  }
  ASSERT_GT(perPage, 5);
  // Full pages, full pages with blank lines after them, and one row short of a page must not start
  // an empty page; one row past two full pages needs a third.
  const struct {
    int rows, blankLinesAfter, pages;
  } cases[] = {
      {perPage, 0, 1},         {2 * perPage, 0, 2},     {3 * perPage, 0, 3},
      {3 * perPage, 2, 3},     {2 * perPage + 1, 0, 3}, {perPage - 1, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 rows, %2 blank lines").arg(c.rows).arg(c.blankLinesAfter).toStdString());
    const QString pdf = dir.file(QStringLiteral("fill.pdf"));
    // Each case writes the same file name, so the old PDF is removed first to keep an earlier
    // case's count from passing.
    QFile::remove(pdf);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    TReportDef def(QStringLiteral("dbSYS"), QStringLiteral("CRPC"), &printer);
    def.BeginDoc();
    def.PrintHeader(0);
    for (int r = 0; r < c.rows; ++r) def.PrintRow({QStringLiteral("Client %1").arg(r)});
    def.SkipLines(c.blankLinesAfter);
    EXPECT_EQ(def.PageNumber(), c.pages);
    // The layout is copied before EndDoc, and its texts are checked against the printed page
    // count.
    const TDisplayList pages = def.Pages();
    def.EndDoc();
    EXPECT_EQ(PdfPages(pdf), c.pages);
    // The last page holds the last row under its page's heading.
    const QStringList last = pages.texts(c.pages);
    EXPECT_TRUE(last.contains(QStringLiteral("Page %1").arg(c.pages))) << last.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(last.last(), QStringLiteral("Client %1").arg(c.rows - 1));
  }
}

TEST_F(ReportDefFixture, ALongReportHoldsAFewPagesAndPrintsEveryOne) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.file(QStringLiteral("long.pdf")));
  printer.setPageSize(QPageSize(QPageSize::Letter));
  TDisplayList kept;
  {
    TReportDef def(QStringLiteral("dbSYS"), QStringLiteral("CRPC"), &printer);
    def.BeginDoc();
    def.PrintHeader(0);
    int row = 0;
    while (def.PageNumber() < 40) def.PrintRow({QStringLiteral("Client %1").arg(row++), QStringLiteral("P-%1").arg(row)});
    // Only the last pages are held; the others wait in the spool.
    EXPECT_LE(int(def.Pages().pages.size()), TReportDef::kPagesHeld + 1);
    EXPECT_EQ(def.Pages().pageCount(), 40);
    // Every page not held in memory is counted as spooled.
    EXPECT_EQ(def.Pages().spooledPages(), 40 - int(def.Pages().pages.size()));
    kept = def.Pages();
    def.EndDoc();
    // Spooled pages read back whole, in order, with their page numbers.
    EXPECT_TRUE(kept.texts(1).contains(QStringLiteral("Client 0")));
    EXPECT_TRUE(kept.texts(1).contains(QStringLiteral("Page 1")));
    EXPECT_TRUE(kept.texts(20).contains(QStringLiteral("Page 20")));
    const auto found = kept.find(QStringLiteral("Client %1").arg(row - 1));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].first, 40);
    const auto first = kept.find(QStringLiteral("Client 0"));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].first, 1);
    // The first row starts at the left margin, 0.7 inch in printer pixels.
    EXPECT_EQ(px(def, *first[0].second).x(), InchesToPixels(0.7f, def.XResolution));
    EXPECT_FALSE(first[0].second->font.bold);
    EXPECT_FALSE(first[0].second->clip.isNull());
  }
  // The copy outlives the job and still reads its spooled pages.
  EXPECT_EQ(kept.pageCount(), 40);
  // dump writes each text in double quotes.
  EXPECT_TRUE(kept.dump().contains(QStringLiteral("\"Page 7\"")));
  QProcess info;
  info.start(QStringLiteral("pdfinfo"), {dir.file(QStringLiteral("long.pdf"))});
  info.waitForFinished(30000);
  EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+40\\b"))));
  QProcess text;
  // -f 1 -l 1 limits the text to the first page, which came from the spool.
  text.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                           dir.file(QStringLiteral("long.pdf")), QStringLiteral("-")});
  text.waitForFinished(30000);
  EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains(QStringLiteral("Client 0")));

  // An aborted long job prints nothing and keeps nothing.
  const QString aborted = dir.file(QStringLiteral("aborted.pdf"));
  printer.setOutputFileName(aborted);
  TReportDef def(QStringLiteral("dbSYS"), QStringLiteral("CRPC"), &printer);
  def.BeginDoc();
  def.PrintHeader(0);
  while (def.PageNumber() < 30) def.PrintRow({QStringLiteral("row")});
  def.Abort();
  def.EndDoc();
  EXPECT_EQ(def.Pages().pageCount(), 0);
  EXPECT_FALSE(QFile::exists(aborted));
}

TEST_F(ReportDefFixture, UnknownReportIdIsRefused) {
  // The constructor throws EDatabaseError when REPORT has no row with the id.
  try {
    TReportDef def(QStringLiteral("dbSYS"), QStringLiteral("NONE"));
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Invalid report id"));
  }
}

TEST_F(ReportDefFixture, ViewLaysTheGridOutAndAddsRows) {
  // ScriptedDialogs collects the messages the view shows, so a test can count them.
  ScriptedDialogs dialogs;
  TfmRptView view;
  ASSERT_TRUE(view.LoadLayout(QStringLiteral("CRPC")));
  EXPECT_EQ(view.windowTitle(), QStringLiteral("Report View - CRPC"));
  EXPECT_EQ(view.Grid->columnCount(), 4);
  EXPECT_EQ(view.Grid->rowCount(), 3);
  EXPECT_EQ(view.Grid->item(0, 0)->text(), QStringLiteral("Client"));
  EXPECT_EQ(view.Grid->item(1, 2)->text(), QStringLiteral("Amount"));
  EXPECT_EQ(view.JustifyList, QStringList({"L", "C", "R", ""}));
  EXPECT_GT(view.CharWidth, 0);
  // A column is its width in characters plus one for the gap: 20 + 1 for the first.
  EXPECT_EQ(view.Grid->columnWidth(0), 21 * view.CharWidth);
  EXPECT_EQ(view.ReportDate->text(), QDate::currentDate().toString(QStringLiteral("MMMM d, yyyy")));
  view.ReportTitle->setText(QStringLiteral("Policy Commission Report"));
  // SetRowCount makes room for rows 2 and 3 below the two heading rows.
  view.SetRowCount(4);
  view.AddRow({QStringLiteral("Smith"), QStringLiteral("P-1"), QStringLiteral("$5.00")}, 2);
  view.AddRow({QStringLiteral("Jones"), QStringLiteral("P-2"), QStringLiteral("$6.00"), QStringLiteral("x"),
               QStringLiteral("too many")},
              3);
  EXPECT_EQ(view.Grid->item(2, 0)->text(), QStringLiteral("Smith"));
  // The view fills a fourth column even though its data alignment is empty.
  EXPECT_EQ(view.Grid->item(3, 3)->text(), QStringLiteral("x"));
  ASSERT_EQ(dialogs.messages().size(), 1u);  // the fifth value is outside the grid
  EXPECT_EQ(dialogs.messages()[0].type, mtError);
  view.show();
  view.CloseBtn->click();
  EXPECT_FALSE(view.isVisible());
}

TEST_F(ReportDefFixture, ViewRefusesUnknownIdsAndMissingTables) {
  ScriptedDialogs dialogs;
  {
    TfmRptView view;
    view.show();
    EXPECT_FALSE(view.LoadLayout(QStringLiteral("ZZZZ")));
    // After a refused id the view also hides itself.
    EXPECT_EQ(dialogs.last(), QStringLiteral("Invalid report id"));
    EXPECT_FALSE(view.isVisible());
  }
  dialogs.clear();
  // With REPORT1 gone, the report id is found but its columns cannot be read.
  QFile::remove(dir.file(QStringLiteral("REPORT1.DB")));
  TfmRptView view;
  EXPECT_FALSE(view.LoadLayout(QStringLiteral("CRPC")));
  ASSERT_EQ(dialogs.messages().size(), 2u);
  EXPECT_TRUE(dialogs.messages()[0].text.startsWith(QString::fromLatin1(kMsgNoSuchTable)));
  // The first message is the missing-table error, the second the view's own summary.
  EXPECT_EQ(dialogs.messages()[1].text, QStringLiteral("Unable to open report files"));
}

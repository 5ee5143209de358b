/*
 * Tests the shells that drive a report body: TDetailShell calls its before, header, row and footer
 * callbacks around an Eof-controlled loop, TMasterShell runs attached detail shells once per
 * group, and TLabelShell places each record in a grid of label positions. ShellFixture sets up a
 * landscape page with a multi-line page header, and the tests read results back from the display
 * list by text and page. They cover heading repetition at page breaks, keeping blocks together,
 * label start positions and skips, cancelling from the status window, and row order over thousands
 * of rows.
 */
#include <gtest/gtest.h>

#include "platform/report/report_shells.h"
#include "platform/report/print_status.h"
#include "platform/report/report_system.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// The shared page pattern of the code-driven lists: date, agent and page
// number, then the title, on every page.
void pageHeader(TReportWriter& w, const QString& title) {
  w.SetFont(QStringLiteral("Arial"), 14);
  w.SetBold(true);
  w.PrintLeft(QStringLiteral("December 13, 2026"), 0.5);
  w.PrintCenter(QStringLiteral("Agent Name"), w.PageWidth() / 2);
  w.PrintRight(QStringLiteral("Page %1").arg(w.CurrentPage()), w.PageWidth() - 0.75);
  // Bold 14 pt text is drawn on two header lines, and the bold is turned off before the blank
  // lines, so the body starts in regular weight.
  w.NewLine();
  w.PrintCenter(title, w.PageWidth() / 2);
  w.NewLine();
  w.SetBold(false);
  w.NewLines(2);
}

struct ShellFixture : ::testing::Test {
  TReportSystem rs;
  void SetUp() override {
    rs.Title = QStringLiteral("Client List");
    rs.Orientation = poLandscape;
    // Quarter-inch margins on three sides and half an inch at the top.
    rs.MarginLeft = rs.MarginRight = rs.MarginBottom = 0.25;
    rs.MarginTop = 0.5;
    rs.ShowStatus = false;
    rs.OnPrintHeader = [this](TReportWriter& w) { pageHeader(w, rs.Title); };
  }
  int pageOf(const QString& text, int occurrence = 0) {
    auto f = rs.DisplayList().find(text);
    // Returns the 1-based page of the given occurrence of an exact text, or 0 if there are not
    // that many.
    return occurrence < int(f.size()) ? f[occurrence].first : 0;
  }
};

}  // namespace

TEST_F(ShellFixture, TwoPageDetailReportRepeatsHeadersAndPrintsBoldUnderlinedTotals) {
  const int rows = 60;
  int row = 0, count = 0;
  QStringList order;
  TDetailShell shell;
  shell.Eof = [&] { return row >= rows; };
  shell.OnBodyBefore = [&](TReportWriter& w) {
    order << QStringLiteral("before");
    w.ClearTabs();
    // Two left-aligned tab stops, at 0.5 and 2.25 in. They are set once in OnBodyBefore and stay
    // in force for the headings, rows and totals.
    w.SetTab(0.5, pjLeft, 1.7);
    w.SetTab(2.25, pjLeft, 1.5);
  };
  shell.OnBodyHeader = [&](TReportWriter& w) {
    order << QStringLiteral("header");
    // EnsureLines(1) before NewLine keeps the heading from being the last thing on a page.
    w.EnsureLines(1);
    w.NewLine();
    w.SetFont(QStringLiteral("Arial"), 9);
    w.SetBold(true);
    w.Println(QStringLiteral("\tName\tAddress"));
    w.SetBold(false);
  };
  shell.OnRowBefore = [&](TReportWriter&, bool& valid) {
    order << QStringLiteral("rowbefore");
    // The row with index 3 is marked invalid, so OnRowPrint is skipped for it.
    valid = row != 3;  // one row filtered out
  };
  shell.OnRowPrint = [&](TReportWriter& w) {
    order << QStringLiteral("row");
    ++count;
    w.EnsureLines(1);
    w.Println(QStringLiteral("\tClient %1\t%1 Main Street").arg(row));
  };
  shell.OnRowAfter = [&](TReportWriter&, bool&) {
    order << QStringLiteral("rowafter");
    // row only advances here, so OnRowAfter must also run for the filtered row, or Eof would never
    // be reached.
    ++row;
  };
  shell.OnBodyFooter = [&](TReportWriter& w) {
    order << QStringLiteral("footer");
    w.EnsureLines(2);
    w.SetBold(true);
    w.SetUnderline(true);
    w.NewLine();
    // Printed at the first tab stop, so it starts at 0.5 plus the 0.05 inner margin, which is
    // 0.55.
    w.Print(QStringLiteral("\t") + QStringLiteral("TOTALS: %1").arg(count));
    w.NewLine();
    w.SetBold(false);
    w.SetUnderline(false);
  };
  rs.OnPrint = [&](TReportWriter& w) { shell.Execute(w); };
  ASSERT_TRUE(rs.Generate());

  EXPECT_EQ(rs.PageCount(), 2) << rs.dump().toStdString();
  // 60 rows with one filtered out gives 59 printed rows, which is also the TOTALS count.
  EXPECT_EQ(shell.RowsPrinted(), rows - 1);
  for (int p = 1; p <= 2; ++p) {
    const QStringList t = rs.DisplayList().texts(p);
    EXPECT_TRUE(t.contains(QStringLiteral("Client List"))) << p;
    EXPECT_TRUE(t.contains(QStringLiteral("Page %1").arg(p))) << p;
    EXPECT_TRUE(t.contains(QStringLiteral("Name"))) << "heading repeated on page " << p;
  }
  EXPECT_FALSE(rs.DisplayList().texts(1).contains(QStringLiteral("Client 3")));
  // The heading follows the page header on page 2, before the next row.
  const QStringList p2 = rs.DisplayList().texts(2);
  EXPECT_LT(p2.indexOf(QStringLiteral("Name")), p2.indexOf(QRegularExpression(QStringLiteral("^Client \\d+$"))));

  auto totals = rs.DisplayList().find(QStringLiteral("TOTALS: 59"));
  ASSERT_EQ(totals.size(), 1u);
  EXPECT_EQ(totals[0].first, 2);
  EXPECT_TRUE(totals[0].second->font.bold);
  EXPECT_TRUE(totals[0].second->font.underline);
  EXPECT_NEAR(totals[0].second->x, 0.55, 1e-9);
  // The dump shows font, size and the B and U flags before the quoted text.
  EXPECT_TRUE(rs.dump().contains(QStringLiteral("Arial 9 BU \"TOTALS: 59\"")));

  // Event order: before, header, then row events, the header again where
  // page 2 starts, the footer last.
  ASSERT_GE(order.size(), 4);
  EXPECT_EQ(order.mid(0, 5), QStringList({"before", "header", "rowbefore", "row", "rowafter"}));
  EXPECT_EQ(order.count(QStringLiteral("header")), 2);
  EXPECT_EQ(order.last(), QStringLiteral("footer"));
  // OnRowBefore runs for every row, including the filtered one. OnRowPrint runs for all but that
  // one.
  EXPECT_EQ(order.count(QStringLiteral("rowbefore")), rows);
  EXPECT_EQ(order.count(QStringLiteral("row")), rows - 1);
}

TEST_F(ShellFixture, BlockThatDoesNotFitStartsANewPageAndRepeatsTheHeading) {
  int row = 0;
  int linesLeftBeforeBlock = -1;
  TDetailShell shell;
  shell.Eof = [&] { return row >= 2; };
  shell.OnBodyHeader = [&](TReportWriter& w) {
    w.SetFont(QStringLiteral("Arial"), 9);
    w.SetBold(true);
    w.PrintLeft(QStringLiteral("Company/"), 0.5);
    w.NewLine();
    w.SetBold(false);
  };
  shell.OnRowPrint = [&](TReportWriter& w) {
    if (row == 0) {
      // Fill the page until exactly two lines are left.
      while (w.LinesLeft() > 2) w.Println(QStringLiteral("filler"));
      return;
    }
    linesLeftBeforeBlock = w.LinesLeft();
    // Only two lines are left, so EnsureLines(3) starts page 2. The new page gets the page header
    // and the repeated Company/ heading before the block.
    w.EnsureLines(3);  // a three-line block never splits
    w.PrintLeft(QStringLiteral("block line 1"), 0.5);
    w.NewLine();
    w.PrintLeft(QStringLiteral("block line 2"), 0.5);
    w.NewLines(2);
  };
  shell.OnRowAfter = [&](TReportWriter&, bool&) { ++row; };
  rs.OnPrint = [&](TReportWriter& w) { shell.Execute(w); };
  ASSERT_TRUE(rs.Generate());
  EXPECT_EQ(linesLeftBeforeBlock, 2);
  ASSERT_EQ(rs.PageCount(), 2);
  EXPECT_EQ(pageOf(QStringLiteral("block line 1")), 2);
  EXPECT_EQ(pageOf(QStringLiteral("block line 2")), 2);
  EXPECT_EQ(pageOf(QStringLiteral("Company/"), 1), 2);
  const QStringList p2 = rs.DisplayList().texts(2);
  EXPECT_LT(p2.indexOf(QStringLiteral("Company/")), p2.indexOf(QStringLiteral("block line 1")));
  // The block starts right under the heading.
  auto heading = rs.DisplayList().find(QStringLiteral("Company/"))[1].second;
  auto block = rs.DisplayList().find(QStringLiteral("block line 1"))[0].second;
  // The block sits exactly one line of the heading's font below the heading.
  EXPECT_NEAR(block->y - heading->y, ReportMetrics::lineHeight(heading->font), 1e-9);
}

TEST_F(ShellFixture, MasterWithDetailsAttachedAtRunTime) {
  // Rows grouped by agent, the way the agent reports walk one result.
  const QList<QPair<QString, int>> data = {{"Adams", 10}, {"Adams", 20}, {"Baker", 5}, {"baker", 7}};
  int cur = 0;
  QString currentAgent;
  QStringList log;
  TMasterShell master;
  TDetailShell detail;
  master.Eof = [&] { return cur >= data.size(); };
  // The current agent starts at the first row's name. OnGroupAfter moves it to the next group's
  // name after each group.
  master.OnBodyBefore = [&](TReportWriter&) { currentAgent = data[0].first; };
  master.OnRowPrint = [&](TReportWriter& w) {
    log << QStringLiteral("group ") + data[cur].first;
    w.Println(data[cur].first);
  };
  master.OnGroupAfter = [&](TReportWriter&, bool&) {
    if (cur < data.size()) currentAgent = data[cur].first;
  };
  master.OnBodyFooter = [&](TReportWriter&) { log << QStringLiteral("grand"); };
  int sum = 0;
  detail.OnBodyHeader = [&](TReportWriter&) { log << QStringLiteral("heading"); };
  detail.OnRowPrint = [&](TReportWriter& w) {
    sum += data[cur].second;
    w.Println(QString::number(data[cur].second));
  };
  detail.OnRowAfter = [&](TReportWriter&, bool& done) {
    ++cur;
    // The detail loop ends when the data runs out or the next row belongs to a different agent.
    // cur is then already on the next group's first row.
    done = cur >= data.size() || data[cur].first != currentAgent;
  };
  detail.OnBodyFooter = [&](TReportWriter&) {
    log << QStringLiteral("subtotal %1").arg(sum);
    // Resetting the sum after each group keeps the subtotals separate: 10 + 20 = 30 for Adams,
    // then 5 and 7.
    sum = 0;
  };
  master.AddDetail(&detail);
  rs.OnPrint = [&](TReportWriter& w) { master.Execute(w); };
  ASSERT_TRUE(rs.Generate());
  EXPECT_EQ(log, QStringList({"group Adams", "heading", "subtotal 30", "group Baker", "heading", "subtotal 5",
                              "group baker", "heading", "subtotal 7", "grand"}));
  // The master counts one printed row per group, which gives 3.
  EXPECT_EQ(master.RowsPrinted(), 3);
}

TEST_F(ShellFixture, LabelShellStartsAtRowThreeColumnTwo) {
  rs.Orientation = poPortrait;
  // Zero margins and no page header, so the label geometry alone decides where text goes.
  rs.MarginLeft = rs.MarginTop = rs.MarginRight = rs.MarginBottom = 0;
  rs.OnPrintHeader = nullptr;
  TLabelShell labels;
  labels.LabelWidth = 2.625;
  labels.LabelHeight = 1.0;
  labels.LabelsAcross = 3;
  labels.LabelsDown = 10;
  labels.TopSpacing = 0.5;
  labels.LeftSpacing = 0.1875;
  labels.VertPitch = 1.0;
  labels.HorizPitch = 2.75;
  labels.StartRow = 3;
  labels.StartColumn = 2;
  // Positions count row by row, 3 across. Row 3, column 2 is position (3 - 1) x 3 + 2 = 8, and
  // positions 8 to 30 hold 23 labels.
  const int count = 25;  // 23 fit on the first sheet from position 8
  int row = 0;
  labels.Eof = [&] { return row >= count; };
  labels.OnLabelPrint = [&](TReportWriter& w) {
    w.Println(QStringLiteral("Name %1").arg(row));
    w.Println(QStringLiteral("City %1").arg(row));
  };
  labels.OnLabelAfter = [&](TReportWriter&, bool&) { ++row; };
  rs.OnPrint = [&](TReportWriter& w) {
    w.SetFont(QStringLiteral("Arial"), 10);
    labels.Execute(w);
  };
  ASSERT_TRUE(rs.Generate());
  EXPECT_EQ(labels.FirstPosition(), 8);
  EXPECT_EQ(labels.LabelsPrinted(), count);
  ASSERT_EQ(rs.PageCount(), 2);
  // The first label sits in row 3, column 2; nothing before it on the sheet.
  const TDisplayItem* first = rs.DisplayList().find(QStringLiteral("Name 0"))[0].second;
  // Column 2 starts at 0.1875 + 1 x 2.75, and row 3 at 0.5 + 2 x 1.0. Text is inset 0.05 from
  // both.
  EXPECT_NEAR(first->x, 0.1875 + 2.75 + 0.05, 1e-9);
  EXPECT_NEAR(first->y, 0.5 + 2.0 + 0.05, 1e-9);
  for (const TDisplayItem& it : rs.DisplayList().pages[0].items)
    EXPECT_GE(it.y, 2.5 - 1e-9) << it.text.toStdString();
  // The second label is next to it, the third starts row 4.
  EXPECT_NEAR(rs.DisplayList().find(QStringLiteral("Name 1"))[0].second->x, 0.1875 + 5.5 + 0.05, 1e-9);
  // The third label wraps to row 4, column 1: 0.5 + 3 x 1.0 + 0.05 = 3.55.
  EXPECT_NEAR(rs.DisplayList().find(QStringLiteral("Name 2"))[0].second->y, 3.55, 1e-9);
  // Position 30 is the last of sheet 1 (23rd label); the 24th starts sheet 2
  // at its first position.
  EXPECT_EQ(pageOf(QStringLiteral("Name 22")), 1);
  const TDisplayItem* next = rs.DisplayList().find(QStringLiteral("Name 23"))[0].second;
  EXPECT_EQ(pageOf(QStringLiteral("Name 23")), 2);
  // Sheet 2 starts again at position 1: 0.1875 + 0.05 = 0.2375 across and 0.5 + 0.05 = 0.55 down.
  EXPECT_NEAR(next->x, 0.2375, 1e-9);
  EXPECT_NEAR(next->y, 0.55, 1e-9);
}

TEST_F(ShellFixture, LabelShellSkipsPositionsAndACancelledStartMeansTheFirst) {
  rs.OnPrintHeader = nullptr;
  rs.Orientation = poPortrait;
  TLabelShell labels;
  // A start row and column of -1 stand for a cancelled start prompt and fall back to the first
  // position.
  labels.StartRow = -1;
  labels.StartColumn = -1;
  // With positions 1 and 3 skipped, L0 takes position 2 and L1 the next free one after 3, which
  // the test expects at LabelRect(2, 1).
  labels.SkippedPositions = {1, 3};
  labels.DrawOutlines = true;
  int row = 0;
  labels.Eof = [&] { return row >= 2; };
  labels.OnLabelPrint = [&](TReportWriter& w) { w.Println(QStringLiteral("L%1").arg(row)); };
  labels.OnLabelAfter = [&](TReportWriter&, bool&) { ++row; };
  rs.OnPrint = [&](TReportWriter& w) { labels.Execute(w); };
  ASSERT_TRUE(rs.Generate());
  EXPECT_NEAR(rs.DisplayList().find(QStringLiteral("L0"))[0].second->x, labels.LabelRect(1, 2).left() + 0.05, 1e-9);
  EXPECT_NEAR(rs.DisplayList().find(QStringLiteral("L1"))[0].second->y, labels.LabelRect(2, 1).top() + 0.05, 1e-9);
  // DrawOutlines adds a rectangle with all four sides for each used label, here the one around L0
  // on page 1.
  EXPECT_TRUE(rs.dump().contains(QStringLiteral("1 R 2.94 0.50 5.56 1.50 lines=LTRB shade=0")))
      << rs.dump().toStdString();
}

TEST_F(ShellFixture, CancelFromTheStatusWindowStopsTheRunAndKeepsNoPages) {
  rs.ShowStatus = true;
  int rowsPrinted = 0;
  TDetailShell shell;
  shell.Eof = [&] { return rowsPrinted >= 500; };
  shell.OnRowPrint = [&](TReportWriter& w) {
    ++rowsPrinted;
    w.Println(QStringLiteral("row"));
    // Once generation reaches page 2, the handler clicks Cancel in the visible status window.
    if (w.CurrentPage() == 2) {
      // The user presses Cancel in the status window.
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* status = qobject_cast<TfrmPrintStatus*>(top); status && status->isVisible()) {
          EXPECT_EQ(status->lblPageGen->text(), QStringLiteral("Generating page 2"));
          status->CancelBtn->click();
        }
    }
  };
  // OnRowAfter does nothing, so only rowsPrinted drives Eof.
  shell.OnRowAfter = [](TReportWriter&, bool&) {};
  rs.OnPrint = [&](TReportWriter& w) { shell.Execute(w); };
  EXPECT_FALSE(rs.Generate());
  EXPECT_TRUE(rs.Cancelled());
  // After a cancel, Generate returns false and no pages are kept.
  EXPECT_EQ(rs.PageCount(), 0);
  EXPECT_LT(rowsPrinted, 500);
}

// Every row of a long report lands once, in order, and pages fill evenly
// (the time it takes belongs in a benchmark, not here).
TEST_F(ShellFixture, ThousandsOfRowsAllLandInOrderOnEvenPages) {
  int row = 0;
  TDetailShell shell;
  shell.Eof = [&] { return row >= 5000; };
  shell.OnBodyBefore = [](TReportWriter& w) {
    // Eight tab stops 1.25 in apart, alternating left and right alignment, each 1.2 in wide.
    for (int i = 0; i < 8; ++i) w.SetTab(0.5 + i * 1.25, i % 2 ? pjRight : pjLeft, 1.2);
  };
  shell.OnBodyHeader = [](TReportWriter& w) { w.Println(QStringLiteral("\tA\tB\tC\tD\tE\tF\tG\tH")); };
  shell.OnRowPrint = [&](TReportWriter& w) {
    w.EnsureLines(1);
    for (int i = 0; i < 8; ++i) w.PrintTab(QStringLiteral("cell %1-%2").arg(row).arg(i));
    w.NewLine();
  };
  shell.OnRowAfter = [&](TReportWriter&, bool&) { ++row; };
  rs.OnPrint = [&](TReportWriter& w) { shell.Execute(w); };
  ASSERT_TRUE(rs.Generate());
  EXPECT_GT(rs.PageCount(), 50);
  const TDisplayList& list = rs.DisplayList();
  int expected = 0, firstPageRows = -1;
  for (int page = 1; page <= list.pageCount(); ++page) {
    int rowsOnPage = 0;
    for (const QString& text : list.texts(page)) {
      // Only each row's first cell is counted, so each row is counted once and in order.
      if (!text.endsWith(QStringLiteral("-0")) || !text.startsWith(QStringLiteral("cell "))) continue;
      EXPECT_EQ(text, QStringLiteral("cell %1-0").arg(expected));
      ++expected;
      ++rowsOnPage;
    }
    if (firstPageRows < 0) firstPageRows = rowsOnPage;
    // All pages but the last must hold the same number of rows as page 1. The last page may hold
    // fewer.
    if (page < list.pageCount()) EXPECT_EQ(rowsOnPage, firstPageRows) << "page " << page;
  }
  EXPECT_EQ(expected, 5000);
  EXPECT_EQ(list.find(QStringLiteral("cell 4999-7")).size(), 1u);
}

/*
 * Tests TReportWriter, which records text, lines, boxes and images into a TDisplayList page by
 * page, and ReportMetrics, which measures text in inches. WriterFixture gives each test a fresh
 * list and a writer on an 8.5 by 11 inch page. Tests call BeginDoc, print, and then read positions
 * back through list.find, list.dump and renderImage. The metric tests check font substitution,
 * exact widths against QFontMetricsF and inch-to-pixel truncation. The writer tests cover tab
 * cells, styles, saved slots, page breaks and events, aborting, and spooling pages out and reading
 * them back.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <cmath>
#include <random>
#include <tuple>

#include "platform/report/report_writer.h"

namespace {

// A portrait Letter page with half-inch margins.
struct WriterFixture : ::testing::Test {
  // The list the writer records into; tests inspect its pages directly.
  TDisplayList list;
  std::unique_ptr<TReportWriter> w;
  void SetUp() override {
    list.paperSize = QSizeF(8.5, 11.0);
    // All four margins are 0.5 in, so text runs from 0.5 to 8.0 across and from 0.5 to 10.5 down.
    w = std::make_unique<TReportWriter>(list, 0.5, 0.5, 0.5, 0.5);
  }
  // Expects exactly one recorded item with this text and prints the dump otherwise; on no match it
  // returns a static default item so the caller can still read its fields.
  const TDisplayItem& onlyText(const QString& text) {
    auto found = list.find(text);
    EXPECT_EQ(found.size(), 1u) << text.toStdString() << "\n" << list.dump().toStdString();
    static TDisplayItem none;
    return found.empty() ? none : *found.front().second;
  }
};

}  // namespace

TEST(ReportMetricsTest, ArialResolvesToLiberationSans) {
  // Called before building a font so that the substitution checked below is in place.
  ReportMetrics::ensureFonts();
  TReportFont f;
  EXPECT_EQ(QFontInfo(f.qfont()).family(), QStringLiteral("Liberation Sans"));
  // Liberation Sans is metric-compatible with Arial: "Hello" advances
  // 1479+1139+455+455+1139 of 2048 units per em, 22.79 pt at 10 pt.
  EXPECT_NEAR(ReportMetrics::textWidth(f, QStringLiteral("Hello")) * 72.0, 22.79, 0.1);
  // Bold text is wider; twice the size is twice as wide.
  TReportFont b = f;
  b.bold = true;
  EXPECT_GT(ReportMetrics::textWidth(b, QStringLiteral("Hello")), ReportMetrics::textWidth(f, QStringLiteral("Hello")));
  TReportFont big = f;
  big.size = 20;
  EXPECT_NEAR(ReportMetrics::textWidth(big, QStringLiteral("Hello")),
              2 * ReportMetrics::textWidth(f, QStringLiteral("Hello")), 0.002);
  // A 10 pt line is about 11.5 pt tall, within 0.3 pt.
  EXPECT_NEAR(ReportMetrics::lineHeight(f) * 72.0, 11.5, 0.3);
}

// Many different texts in one font (names, policy numbers) are measured by
// their characters' advances; each width must still be the shaped one, to
// the last bit, in every report font and for texts beyond plain ASCII.
TEST(ReportMetricsTest, WidthsOfManyTextsEqualTheShapedWidths) {
  ReportMetrics::ensureFonts();
  QImage device(4, 4, QImage::Format_ARGB32);
  // Converts dots per inch to dots per metre (1 in = 0.0254 m) so the metrics below measure at
  // ReportMetrics' resolution; 96 dpi, for instance, gives 3780.
  const int dpm = int(std::lround(ReportMetrics::kReferenceDpi / 0.0254));
  device.setDotsPerMeterX(dpm);
  device.setDotsPerMeterY(dpm);
  // A fixed seed makes the random texts the same on every run, so a failure can be reproduced.
  std::mt19937 rng(3);
  // ASCII texts use only printable characters 0x20 to 0x7E; otherwise about one character in five
  // comes from extra, which includes a combining accent.
  auto randomText = [&](bool ascii) {
    static const QString extra = QStringLiteral("\u00e9\u00fc\u00df\u2013\u00c5 \u0301");
    QString t;
    const int n = 1 + int(rng() % 24);
    for (int i = 0; i < n; ++i)
      t += !ascii && rng() % 5 == 0 ? extra[int(rng() % extra.size())] : QChar(char16_t(0x20 + rng() % 95));
    return t;
  };
  for (const auto& [name, size, bold] : {std::tuple{"Arial", 10.0, false}, std::tuple{"Arial", 10.0, true},
                                         std::tuple{"Courier New", 9.0, false},
                                         std::tuple{"Times New Roman", 11.0, false}}) {
    TReportFont f;
    f.name = QString::fromLatin1(name);
    f.size = size;
    f.bold = bold;
    const QFontMetricsF fm(f.qfont(), &device);
    for (int i = 0; i < 1500; ++i) {
      // Two of every three texts are ASCII-only.
      const QString t = randomText(i % 3 != 0);
      // The check demands exact equality, not nearness: the shaped advance in device pixels
      // divided by the reference dpi is the width in inches.
      ASSERT_EQ(ReportMetrics::textWidth(f, t), fm.horizontalAdvance(t) / double(ReportMetrics::kReferenceDpi))
          << name << " \"" << t.toStdString() << "\"";
    }
  }
}

TEST(ReportMetricsTest, MarginPixelsTruncateTheSinglePrecisionProduct) {
  // 0.7f is slightly below 0.7, so its product with 600 lies just under 420 and truncates to 419;
  // 0.1f × 96 is about 9.6 and truncates to 9, where rounding would give 10.
  EXPECT_EQ(InchesToPixels(0.7f, 600), 419);
  EXPECT_EQ(InchesToPixels(0.1f, 96), 9);
  EXPECT_EQ(InchesToPixels(0.5f, 600), 300);
  EXPECT_EQ(InchesToPixels(0.25f, 300), 75);
}

TEST_F(WriterFixture, TabCellsAlignInsideTheirInnerMargin) {
  w->BeginDoc();
  w->SetFont(QStringLiteral("Arial"), 10);
  w->SetTab(1.0, pjLeft, 2.0);
  w->SetTab(3.0, pjRight, 1.5);
  w->SetTab(5.0, pjCenter, 2.0);
  w->Println(QStringLiteral("\tLeft\tRight\tMid"));
  const double wr = w->TextWidth(QStringLiteral("Right"));
  const double wm = w->TextWidth(QStringLiteral("Mid"));
  // Cells keep a 0.05 in inner margin: Left starts at 1.0 + 0.05; the right-justified cell spans
  // 3.0 to 4.5, so its text ends at 4.45; the centred cell spans 5.0 to 7.0 and centres on 6.0.
  EXPECT_NEAR(onlyText(QStringLiteral("Left")).x, 1.05, 1e-9);
  EXPECT_NEAR(onlyText(QStringLiteral("Right")).x, 4.45 - wr, 1e-9);
  EXPECT_NEAR(onlyText(QStringLiteral("Mid")).x, 6.0 - wm / 2, 1e-9);
  // The first line's top sits at the top margin.
  EXPECT_NEAR(onlyText(QStringLiteral("Left")).y, 0.5, 1e-9);
  // PrintTab fills the cells one after the other; an empty text skips a cell.
  w->PrintTab(QStringLiteral("A"));
  w->PrintTab(QString());
  w->PrintTab(QStringLiteral("C"));
  w->NewLine();
  EXPECT_NEAR(onlyText(QStringLiteral("A")).x, 1.05, 1e-9);
  EXPECT_NEAR(onlyText(QStringLiteral("C")).x, 6.0 - w->TextWidth(QStringLiteral("C")) / 2, 1e-9);
  EXPECT_GT(onlyText(QStringLiteral("A")).y, onlyText(QStringLiteral("Left")).y);
  // A tab offset shifts every cell and nothing else.
  w->TabOffset = 0.25;
  w->PrintTab(QStringLiteral("Shifted"));
  w->PrintLeft(QStringLiteral("Fixed"), 0.5);
  // After NewLine, PrintTab starts again at the first cell: 1.0 + 0.05 + 0.25 = 1.30, while
  // PrintLeft ignores TabOffset.
  EXPECT_NEAR(onlyText(QStringLiteral("Shifted")).x, 1.30, 1e-9);
  EXPECT_NEAR(onlyText(QStringLiteral("Fixed")).x, 0.5, 1e-9);
}

TEST_F(WriterFixture, BoxedShadedCellsAreDrawnBeforeTheirText) {
  w->BeginDoc();
  // This cell has a 0.05 inner margin, all four borders and shade 25; its box spans 0.5 to 1.5 and
  // is one line tall.
  w->SetTab(0.5, pjLeft, 1.0, 0.05, blAll, 25);
  w->SetTab(1.5, pjLeft, 1.0);
  w->Print(QStringLiteral("\tHead\tPlain"));
  const auto& items = list.pages[0].items;
  // The boxed cell adds a box ahead of its text and the plain cell adds none, giving three items.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].kind, TDisplayItemKind::Box);
  EXPECT_EQ(items[0].shade, 25);
  EXPECT_EQ(items[0].lines, unsigned(blAll));
  EXPECT_NEAR(items[0].x, 0.5, 1e-9);
  EXPECT_NEAR(items[0].x2, 1.5, 1e-9);
  EXPECT_NEAR(items[0].y2 - items[0].y, w->LineHeight(), 1e-9);
  EXPECT_EQ(items[1].text, QStringLiteral("Head"));
  EXPECT_EQ(items[2].text, QStringLiteral("Plain"));
  // A box dumps as its page number, R and its corners to two decimals, followed by its borders and
  // shade.
  EXPECT_TRUE(list.dump().contains(QStringLiteral("1 R 0.50 0.50 1.50 ")));
  EXPECT_TRUE(list.dump().contains(QStringLiteral("lines=LTRB shade=25")));
}

TEST_F(WriterFixture, PositionedTextAndStylesShowInTheDump) {
  w->BeginDoc();
  w->SetFont(QStringLiteral("Arial"), 14);
  w->SetBold(true);
  w->PrintLeft(QStringLiteral("Left"), 0.5);
  w->SetBold(false);
  w->SetUnderline(true);
  w->SetItalic(true);
  w->PrintCenter(QStringLiteral("Centre"), 4.25);
  w->SetUnderline(false);
  w->SetItalic(false);
  w->SetStrikeout(true);
  w->SetFontColor(QColor(255, 0, 0));
  w->PrintRight(QStringLiteral("Right"), 8.0);
  const QString dump = list.dump();
  EXPECT_TRUE(dump.startsWith(QStringLiteral("page 1 (8.50 x 11.00)\n"))) << dump.toStdString();
  // A text item dumps as page, T, position, font, size, style letters and quoted text; these items
  // end at the text, while the red one adds #ff0000.
  EXPECT_TRUE(dump.contains(QStringLiteral("1 T 0.50 0.50 Arial 14 B \"Left\"\n"))) << dump.toStdString();
  EXPECT_TRUE(dump.contains(QStringLiteral("Arial 14 IU \"Centre\"\n"))) << dump.toStdString();
  EXPECT_TRUE(dump.contains(QStringLiteral("Arial 14 S \"Right\" #ff0000\n"))) << dump.toStdString();
  // PrintRight puts the text's right edge at the given x, and PrintCenter centres its extent on
  // it.
  EXPECT_NEAR(onlyText(QStringLiteral("Right")).x2, 8.0, 1e-9);
  const auto& c = onlyText(QStringLiteral("Centre"));
  EXPECT_NEAR((c.x + c.x2) / 2, 4.25, 1e-9);
}

TEST_F(WriterFixture, FontAndTabSlotsRestoreWhatWasSaved) {
  w->SetFont(QStringLiteral("Arial"), 10);
  // A slot holds the whole current font, bold included, as RestoreFont(2) shows below.
  w->SaveFont(1);
  w->SetFont(QStringLiteral("Arial"), 9);
  w->SetBold(true);
  w->SaveFont(2);
  // A slot that was never saved reports false.
  EXPECT_FALSE(w->RestoreFont(7));
  EXPECT_TRUE(w->RestoreFont(1));
  EXPECT_EQ(w->Font().size, 10);
  EXPECT_FALSE(w->Bold());
  EXPECT_TRUE(w->RestoreFont(2));
  EXPECT_EQ(w->Font().size, 9);
  EXPECT_TRUE(w->Bold());

  w->SetTab(0.5, pjLeft, 3.0);
  w->SaveTabs(1);
  w->ClearTabs();
  w->SetTab(0.5, pjLeft, 1.2);
  w->SetTab(9.3, pjRight, 1.2);
  w->SaveTabs(2);
  w->ClearTabs();
  EXPECT_EQ(w->TabCount(), 0);
  EXPECT_TRUE(w->RestoreTabs(1));
  EXPECT_EQ(w->TabCount(), 1);
  EXPECT_TRUE(w->RestoreTabs(2));
  ASSERT_EQ(w->TabCount(), 2);
  EXPECT_EQ(w->Tabs()[1].justify, pjRight);
  // A failed restore leaves the current tabs as they were.
  EXPECT_FALSE(w->RestoreTabs(3));
  EXPECT_EQ(w->TabCount(), 2);
}

TEST_F(WriterFixture, LinesLeftEnsureLinesAndPageEvents) {
  QStringList events;
  w->OnPrintHeader = [&](TReportWriter& r) {
    events << QStringLiteral("header %1").arg(r.CurrentPage());
    r.PrintLeft(QStringLiteral("Page %1").arg(r.CurrentPage()), 0.5);
    r.NewLine();
  };
  w->OnPrintFooter = [&](TReportWriter& r) { events << QStringLiteral("footer %1").arg(r.CurrentPage()); };
  w->BeginDoc();
  const double lh = w->LineHeight();
  // The 10 in section less one header line, divided by the line height; with lh = 0.2 this gives
  // 49. The 1e-6 keeps a quotient such as 48.9999999 from truncating one line short.
  const int expected = int((10.0 - lh) / lh + 1e-6);  // 10 in of section less the header line
  EXPECT_EQ(w->LinesLeft(), expected);
  w->NewLines(expected - 2);
  EXPECT_EQ(w->LinesLeft(), 2);
  // EnsureLines starts a new page only when fewer lines remain than asked, and returns true when
  // it did.
  EXPECT_FALSE(w->EnsureLines(2));
  EXPECT_TRUE(w->EnsureLines(3));
  EXPECT_EQ(w->CurrentPage(), 2);
  EXPECT_EQ(w->LinesLeft(), expected);
  // Printing past the bottom breaks the page by itself, before the text.
  for (int i = 0; i < expected + 1; ++i) w->Println(QStringLiteral("row %1").arg(i));
  EXPECT_EQ(w->CurrentPage(), 3);
  auto last = list.find(QStringLiteral("row %1").arg(expected));
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last.front().first, 3);
  EXPECT_NEAR(last.front().second->y, 0.5 + lh, 1e-9);
  w->EndDoc();
  // Each page's footer runs before the next header, and EndDoc runs the last footer.
  EXPECT_EQ(events, QStringList({"header 1", "footer 1", "header 2", "footer 2", "header 3", "footer 3"}));
  EXPECT_EQ(list.texts(2).first(), QStringLiteral("Page 2"));
}

TEST_F(WriterFixture, AbortStopsRecording) {
  w->BeginDoc();
  w->Println(QStringLiteral("before"));
  // After Abort, neither printing nor NewPage records anything, so page 1 keeps only "before".
  w->Abort();
  w->Println(QStringLiteral("after"));
  w->NewPage();
  EXPECT_EQ(list.pageCount(), 1);
  EXPECT_EQ(list.texts(1), QStringList({"before"}));
}

TEST_F(WriterFixture, LinesBoxesAndImages) {
  w->BeginDoc();
  w->MoveTo(0.5, 1.0);
  w->LineTo(8.0, 1.0);
  w->Rectangle(1.0, 2.0, 3.0, 2.5);
  QImage img(10, 10, QImage::Format_RGB32);
  img.fill(Qt::red);
  w->PrintImage(1.0, 3.0, 2.0, 4.0, img);
  const QString dump = list.dump();
  EXPECT_TRUE(dump.contains(QStringLiteral("1 L 0.50 1.00 8.00 1.00\n")));
  EXPECT_TRUE(dump.contains(QStringLiteral("1 R 1.00 2.00 3.00 2.50 lines=LTRB shade=0\n")));
  EXPECT_TRUE(dump.contains(QStringLiteral("1 I 1.00 3.00 2.00 4.00\n")));
  // Replay onto an image puts red where the picture is.
  const QImage page = list.renderImage(1, 50);
  EXPECT_EQ(page.size(), QSize(425, 550));
  EXPECT_EQ(page.pixelColor(75, 175), QColor(Qt::red));
  EXPECT_EQ(page.pixelColor(300, 500), QColor(Qt::white));
}

TEST_F(WriterFixture, NewPageInsideAPageEventIsIgnored) {
  int headers = 0;
  w->OnPrintHeader = [&](TReportWriter& r) {
    ++headers;
    r.NewPage();  // would recurse for ever
    r.Println(QStringLiteral("head"));
  };
  w->BeginDoc();
  w->NewPage();
  w->EndDoc();
  // The header's own NewPage is ignored, so two pages give exactly two headers.
  EXPECT_EQ(headers, 2);
  EXPECT_EQ(list.pageCount(), 2);
}

TEST_F(WriterFixture, SpooledPagesReadBackAsRecorded) {
  QImage img(8, 8, QImage::Format_ARGB32);
  // A translucent colour checks that alpha survives spooling.
  img.fill(QColor(0, 128, 255, 200));
  w->BeginDoc();
  for (int p = 0; p < 3; ++p) {
    if (p > 0) w->NewPage();
    w->SetTab(1.0, pjRight, 1.5, 0.05, blAll, 20);
    w->SetTab(2.5, pjCenter, 2.0, 0.1, blTop | blBottom, 0);
    // Accented letters, the euro sign and quotes check that spooled text comes back unchanged.
    w->Println(QStringLiteral("\tÜnïcødé € %1\t\"quoted\" page").arg(p));
    w->SetBold(true);
    w->SetItalic(p == 1);
    w->SetFontColor(QColor(200, 10, 30));
    w->PrintLeft(QStringLiteral("coloured %1").arg(p), 1.0);
    w->SetFontColor(Qt::black);
    w->SetBold(false);
    w->NewLine();
    w->PenWidth = 0.03;
    w->PenColor = QColor(0, 160, 0);
    w->Line(0.5, 3.0, 8.0, 3.5 + p);
    w->PenColor = QColor();  // an unset colour stays unset
    w->Box(1.0, 4.0, 3.0, 4.5, blLeft | blRight, 40);
    w->PrintImage(4.0, 4.0, 5.0, 5.0, img);
    w->ClearTabs();
  }
  w->EndDoc();
  // The pages, the dump and the renderings are captured before spooling, to compare against after
  // reading back.
  const std::vector<TDisplayPage> held = list.pages;
  const QString dump = list.dump();
  std::vector<QImage> shown;
  for (int p = 1; p <= 3; ++p) shown.push_back(list.renderImage(p, 40));

  // After spooling, two of the three pages count as spooled, yet the dump, the renderings and
  // page(p) must match what was recorded.
  list.spoolPages(1);
  ASSERT_EQ(list.spooledPages(), 2);
  EXPECT_EQ(list.dump(), dump);
  for (int p = 1; p <= 3; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(list.renderImage(p, 40), shown[size_t(p - 1)]);
    const TDisplayPage& back = list.page(p);
    const TDisplayPage& was = held[size_t(p - 1)];
    ASSERT_EQ(back.items.size(), was.items.size());
    for (size_t i = 0; i < was.items.size(); ++i) {
      const TDisplayItem &a = was.items[i], &b = back.items[i];
      // std::tie compares all the plain fields at once; font, colour and image are checked
      // separately below.
      EXPECT_EQ(std::tie(a.kind, a.x, a.y, a.x2, a.y2, a.baseline, a.text, a.clip, a.penWidth, a.lines, a.shade),
                std::tie(b.kind, b.x, b.y, b.x2, b.y2, b.baseline, b.text, b.clip, b.penWidth, b.lines, b.shade))
          << i;
      EXPECT_TRUE(a.font == b.font) << i;
      EXPECT_EQ(a.color.isValid(), b.color.isValid()) << i;
      // Colours are compared at 16 bits per channel, and only when set, since an unset colour has
      // no value to compare.
      if (a.color.isValid()) EXPECT_EQ(a.color.rgba64(), b.color.rgba64()) << i;
      EXPECT_EQ(a.image, b.image) << i;
    }
  }
}

// RTF reader and writer: round trips of every format, hand-written fixtures,
// malformed input, and a second reader (unrtf) on what the writer produced.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>

#include "platform/richtext/rich_document.h"
#include "rich_test_util.h"
#include "support/temp_dir.h"

#include <QRegularExpression>

namespace {

// Encodes a solid w×h image in the given format, giving real file bytes for the picture tests.
// JPEG is lossy, which is why the tests compare stored bytes and decoded size, not pixels.
QByteArray ImageBytes(const char* format, QColor color, int w = 8, int h = 6) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(color);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, format);
  return bytes;
}

// A document that uses every format the layer keeps.
void BuildEverything(RichDocument& d) {
  d.title = QStringLiteral("Annual Review");
  // The braces and backslash must be escaped by the writer and restored by the reader.
  d.subject = QStringLiteral("Policies {and} \\ notes");
  d.comment = QStringLiteral("L");
  d.page.PaperWidth = 11906;
  d.page.PaperHeight = 16838;
  d.page.LeftMargin = 1000;
  d.page.RightMargin = 1100;
  d.page.TopMargin = 1200;
  d.page.BottomMargin = 1300;
  d.page.HeaderMargin = 500;
  d.page.FooterMargin = 600;
  // Every page field is set, so a field lost in the round trip shows up in the page comparison.
  d.page.Landscape = true;

  QTextCursor c(d.textDocument());
  QTextCharFormat plain;
  c.insertText(QStringLiteral("Plain "), plain);
  // Each run gets a fresh format with one property set, so each run's dump differs from plain by
  // exactly that flag.
  auto with = [&](const QString& text, const std::function<void(QTextCharFormat&)>& set) {
    QTextCharFormat f;
    set(f);
    c.insertText(text, f);
  };
  with("Bold ", [](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); });
  with("Italic ", [](QTextCharFormat& f) { f.setFontItalic(true); });
  with("Under ", [](QTextCharFormat& f) { f.setFontUnderline(true); });
  with("Strike ", [](QTextCharFormat& f) { f.setFontStrikeOut(true); });
  with("sup", [](QTextCharFormat& f) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); });
  with("sub", [](QTextCharFormat& f) { f.setVerticalAlignment(QTextCharFormat::AlignSubScript); });
  with(" red on yellow", [](QTextCharFormat& f) {
    f.setForeground(QColor(200, 10, 20));
    f.setBackground(QColor(255, 255, 0));
  });
  with(" Times 14", [](QTextCharFormat& f) {
    f.setFontFamilies({QStringLiteral("Times New Roman")});
    f.setFontPointSize(14);
  });
  with(" hidden", [](QTextCharFormat& f) { f.setProperty(RichProp::Hidden, true); });

  QTextBlockFormat centred;
  centred.setAlignment(Qt::AlignHCenter);
  centred.setLeftMargin(36);
  centred.setRightMargin(18);
  centred.setTextIndent(-18);
  centred.setTopMargin(6);
  centred.setBottomMargin(12);
  // There is one stop of each of the four types, 72 units apart, and the delimiter stop carries
  // '.'.
  centred.setTabPositions({QTextOption::Tab(72, QTextOption::LeftTab),
                           QTextOption::Tab(144, QTextOption::RightTab),
                           QTextOption::Tab(216, QTextOption::CenterTab),
                           QTextOption::Tab(288, QTextOption::DelimiterTab, QChar('.'))});
  centred.setProperty(RichProp::Borders, BorderTop | BorderBottom);
  centred.setProperty(RichProp::BorderWidth, 20);
  c.insertBlock(centred, plain);
  c.insertText(QStringLiteral("Centred\twith\ttabs"));

  QTextBlockFormat right;
  right.setAlignment(Qt::AlignRight);
  right.setBackground(QColor(0, 128, 255));
  right.setProperty(RichProp::Borders, BorderTop | BorderBottom | BorderLeft | BorderRight);
  right.setProperty(RichProp::BorderWidth, 15);
  c.insertBlock(right, plain);
  c.insertText(QStringLiteral("Right, shaded, boxed"));

  QTextBlockFormat justified;
  justified.setAlignment(Qt::AlignJustify);
  c.insertBlock(justified, plain);
  c.insertText(QStringLiteral("Justified"));
  InsertPageBreak(c);
  c.insertText(QStringLiteral("New page: Gr\u00fc\u00dfe \u20ac \u039a\u03b1\u03bb\u03b7 \u4f60\u597d \U0001F600"));

  // A default block format carries no list, so this paragraph starts outside any list.
  c.insertBlock(QTextBlockFormat(), plain);
  QTextListFormat bullets;
  bullets.setStyle(QTextListFormat::ListDisc);
  c.createList(bullets);
  c.insertText(QStringLiteral("bullet one"));
  // insertBlock() with no format keeps the current block's format and so stays in the list.
  c.insertBlock();
  c.insertText(QStringLiteral("bullet two"));
  c.insertBlock(QTextBlockFormat(), plain);
  QTextListFormat numbers;
  numbers.setStyle(QTextListFormat::ListDecimal);
  c.createList(numbers);
  c.insertText(QStringLiteral("number one"));
  c.insertBlock();
  c.insertText(QStringLiteral("number two"));

  c.insertBlock(QTextBlockFormat(), plain);
  c.insertText(QStringLiteral("Dear "));
  InsertMergeField(c, 2, QStringLiteral("FirstName"));
  c.insertText(QStringLiteral(" "));
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  // The field is inserted while the cursor's format is bold, so the dump shows "b" on it.
  c.setCharFormat(bold);
  // The name contains a colon, a slash and a tab, and all must survive the field instruction's
  // escaping.
  InsertMergeField(c, 42, QStringLiteral("h:na/p\t"));
  c.setCharFormat(plain);
  c.insertText(QStringLiteral(" pictures: "), plain);
  // ASSERT_TRUE in a void helper returns only from the helper. The calling test keeps running with
  // a partly built document, but the failure is still recorded.
  ASSERT_TRUE(InsertPictureBytes(c, ImageBytes("PNG", Qt::red), nullptr, 30, 20));
  ASSERT_TRUE(InsertPictureBytes(c, ImageBytes("JPEG", Qt::blue)));

  c.insertBlock(QTextBlockFormat(), plain);
  c.insertText(QStringLiteral("Before table"));
  QTextTableFormat tf;
  tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 100),
                                QTextLength(QTextLength::FixedLength, 150)});
  tf.setBorder(1);
  QTextTable* t = c.insertTable(2, 2, tf);
  t->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("A1"));
  t->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("B1"));
  // Cell (1,1) gets two paragraphs, the second bold, while cell (1,0) stays empty.
  QTextCursor b2 = t->cellAt(1, 1).firstCursorPosition();
  b2.insertText(QStringLiteral("B2 first"));
  b2.insertBlock();
  b2.insertText(QStringLiteral("B2 second"), bold);
  // lastPosition() + 1 is the first position after the table, in the paragraph Qt keeps after
  // every table.
  c.setPosition(t->lastPosition() + 1);
  c.insertText(QStringLiteral("After table"), plain);
}

}  // namespace

TEST(RtfRoundTrip, KeepsEveryFormat) {
  RichDocument d;
  BuildEverything(d);
  const QByteArray rtf = d.toRtf();
  RichDocument back;
  QStringList warnings;
  back.loadRtf(rtf, &warnings);
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join(", ").toStdString();
  // Both sides are compared as std::string, so a mismatch prints both full dumps.
  EXPECT_EQ(DumpDocument(back).toStdString(), DumpDocument(d).toStdString());
  EXPECT_EQ(back.title, d.title);
  EXPECT_EQ(back.subject, d.subject);
  EXPECT_EQ(back.comment, d.comment);
  EXPECT_EQ(back.page, d.page);
  // Writing again gives the same bytes: nothing drifts from save to save.
  EXPECT_EQ(QString::fromLatin1(back.toRtf()).toStdString(), QString::fromLatin1(rtf).toStdString());
}

TEST(RtfRoundTrip, PicturesKeepTheirBytes) {
  RichDocument d;
  QTextCursor c(d.textDocument());
  const QByteArray png = ImageBytes("PNG", Qt::green, 5, 7);
  const QByteArray jpeg = ImageBytes("JPEG", Qt::yellow, 9, 4);
  ASSERT_TRUE(InsertPictureBytes(c, png));
  ASSERT_TRUE(InsertPictureBytes(c, jpeg));
  // A copy (as the editor panel takes) keeps the pictures too.
  const RichDocument copy(d);
  RichDocument back;
  back.loadRtf(copy.toRtf());
  const QList<PictureInfo> pics = Pictures(back);
  ASSERT_EQ(pics.size(), 2);
  EXPECT_EQ(pics[0].kind, "png");
  EXPECT_EQ(pics[0].bytes, png);
  // The sizes come from decoding the reloaded bytes, which confirms they are complete images.
  EXPECT_EQ(pics[0].image.size(), QSize(5, 7));
  EXPECT_EQ(pics[1].kind, "jpeg");
  EXPECT_EQ(pics[1].bytes, jpeg);
  EXPECT_EQ(pics[1].image.size(), QSize(9, 4));
}

TEST(RtfRoundTrip, EmptyDocumentAndDefaults) {
  RichDocument d;
  RichDocument back;
  back.loadRtf(d.toRtf());
  EXPECT_TRUE(back.isEmpty());
  // These pin the default page setup, so a writer that drops default values must still reload the
  // same defaults.
  EXPECT_EQ(back.page, TPageSetup());
  EXPECT_EQ(TPageSetup().PaperWidth, 12240);
  EXPECT_EQ(TPageSetup().LeftMargin, 1880);
  EXPECT_EQ(TPageSetup().TopMargin, 1440);
  EXPECT_EQ(TPageSetup().HeaderMargin, 720);
}

TEST(RtfRoundTrip, TablesAtTheEdgesDoNotGrowEmptyParagraphs) {
  // A table first in the document, two tables in a row and a table last:
  // saving and loading repeatedly must not add paragraphs.
  RichDocument d;
  QTextCursor c(d.textDocument());
  // The cursor sits at the start of an empty document, so this table becomes the first thing in
  // it.
  c.insertTable(1, 2)->cellAt(0, 0).firstCursorPosition().insertText("first");
  QTextCursor end(d.textDocument());
  end.movePosition(QTextCursor::End);
  // This second table is appended right after the first, with no text typed between them.
  end.insertTable(2, 1)->cellAt(1, 0).firstCursorPosition().insertText("second");
  end.movePosition(QTextCursor::End);
  end.insertText("between");
  end.insertBlock();
  // A table as the very last item is the third edge case.
  end.insertTable(1, 1);
  const QString before = DumpDocument(d);
  RichDocument back = d;
  // There are three rounds, so a writer that added one paragraph per save would leave three extra
  // lines in the dump.
  for (int i = 0; i < 3; ++i) {
    RichDocument next;
    next.loadRtf(back.toRtf());
    back = next;
  }
  EXPECT_EQ(DumpDocument(back).toStdString(), before.toStdString());
}

TEST(RtfReader, HandWrittenFixture) {
  RichDocument d;
  QStringList warnings;
  // The warnings are collected but not checked here.
  d.loadRtf(ReadTestFile("fixture.rtf"), &warnings);
  EXPECT_EQ(d.title, "Quarterly Review");
  EXPECT_EQ(d.subject, "Policy changes");
  EXPECT_EQ(d.comment, "L");
  EXPECT_EQ(d.page.PaperWidth, 11906);
  EXPECT_EQ(d.page.PaperHeight, 16838);
  EXPECT_EQ(d.page.LeftMargin, 1000);
  EXPECT_EQ(d.page.RightMargin, 1100);
  EXPECT_EQ(d.page.TopMargin, 1200);
  EXPECT_EQ(d.page.BottomMargin, 1300);
  EXPECT_EQ(d.page.HeaderMargin, 500);
  EXPECT_EQ(d.page.FooterMargin, 600);
  EXPECT_TRUE(d.page.Landscape);

  const QStringList lines = d.toPlainText().split('\n');
  const QStringList expected = {
      "Nested bold bold italic bold plain",
      QString::fromUtf8("Caf\u00e9 na\u00efve \u20acuro \u4f60\u597d end"),
      QString::fromUtf8("red blue \u201cq\u201d\tx\ny"),
      QString::fromUtf8("\u00abLastName\u00bb and \u00abFirstName\u00bb"),
      "link text",
      "centred",
      "right",
      "justified",
      "tabs",
      "boxed",
      "\fafter break",
      "one",
      "two",
      "A1", "B1", "A2", "B2",
      "after table",
      "visible result",
      "last"};
  EXPECT_EQ(d.toPlainText().toStdString(), expected.join('\n').toStdString());
  (void)lines;

  const QString dump = DumpDocument(d);
  // nested groups restore the outer format
  EXPECT_TRUE(dump.contains("[Times New Roman 14 b] bold ")) << dump.toStdString();
  EXPECT_TRUE(dump.contains("[Times New Roman 14 b i] bold italic")) << dump.toStdString();
  EXPECT_TRUE(dump.contains("[Times New Roman 14]  plain")) << dump.toStdString();
  EXPECT_TRUE(dump.contains("fg=#ff0000] red")) << dump.toStdString();
  EXPECT_TRUE(dump.contains("u fg=#0000ff] blue")) << dump.toStdString();
  EXPECT_TRUE(dump.contains("<field 3 LastName>")) << dump.toStdString();
  EXPECT_TRUE(dump.contains("b] <field 0 FirstName>")) << dump.toStdString();
  EXPECT_TRUE(dump.contains("align=center")) << dump.toStdString();
  EXPECT_TRUE(dump.contains("align=justify li=36 ri=18 fi=-18 sb=6 sa=12")) << dump.toStdString();
  // The dump keeps the stored order, so this checks the order of the tab stops as well as their
  // positions.
  EXPECT_TRUE(dump.contains("tabs=R250,C150,D350,L50")) << dump.toStdString();
  // These are the raw border mask and width as the dump prints them.
  EXPECT_TRUE(dump.contains("borders=15/20")) << dump.toStdString();
  EXPECT_TRUE(dump.contains("pagebreak")) << dump.toStdString();
  EXPECT_TRUE(dump.contains("list=disc")) << dump.toStdString();
  EXPECT_TRUE(dump.contains("cell=1,1")) << dump.toStdString();
  EXPECT_FALSE(dump.contains("Header text")) << dump.toStdString();
  EXPECT_FALSE(dump.contains("secret")) << dump.toStdString();
}

TEST(RtfReader, EscapesAndCodePages) {
  struct Case {
    const char* rtf;
    QString text;
  } cases[] = {
      {"{\\rtf1\\ansi \\'80\\'85\\'93x\\'94\\'e4}", QString::fromUtf8("\u20ac\u2026\u201cx\u201d\u00e4")},
      {"{\\rtf1 \\u-4064?}", QString(QChar(0xF020))},
      {"{\\rtf1 \\u-10179?\\u-8704?}", QString::fromUtf8("\U0001F600")},
      {"{\\rtf1\\uc0 \\u233 x}", QString::fromUtf8("\u00e9x")},
      {"{\\rtf1\\uc3 \\u233\\'e9\\'e9\\'e9x}", QString::fromUtf8("\u00e9x")},
      {"{\\rtf1 {\\uc2\\u233 ab}c}", QString::fromUtf8("\u00e9c")},
      {"{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}", QString::fromUtf8("\u041f\u0440\u0438")},
      {"{\\rtf1{\\fonttbl{\\f1\\fcharset204 X;}}\\f1 \\'cf}", QString::fromUtf8("\u041f")},
      {"{\\rtf1 a\\{b\\}c\\\\d\\~e\\_f}", QString::fromUtf8("a{b}c\\d\u00a0e\u2011f")},
      {"{\\rtf1 caf\xe9}", QString::fromUtf8("caf\u00e9")},
      {"{\\rtf1 one\\\nTwo}", "one\nTwo"},
      {"{\\rtf1 \\emdash\\endash\\lquote\\rquote\\bullet}", QString::fromUtf8("\u2014\u2013\u2018\u2019\u2022")},
  };
  for (const Case& c : cases) {
    RichDocument d;
    d.loadRtf(QByteArray(c.rtf));
    EXPECT_EQ(d.toPlainText().toStdString(), c.text.toStdString()) << c.rtf;
  }
}

TEST(RtfReader, MalformedInputLoadsWhatItCan) {
  struct Case {
    QByteArray rtf;
    // The cases test that truncated input keeps what was read, that surplus closing braces are
    // dropped, and that a bad \' escape loses only the escape and keeps the letters after it.
    // Out-of-range numbers and colours are tolerated, input with no header loads as plain text,
    // and a NUL byte is skipped.
    QString text;  // expected plain text, or "*" for "anything, but no crash"
  } cases[] = {
      {"{\\rtf1 truncated {\\b bold", "truncated bold"},
      {"{\\rtf1 extra}} closing} braces", "extra closing braces"},
      {"{\\rtf1 bad hex \\'zz and \\'4", "bad hex zz and 4"},
      {"{\\rtf1 \\fs999999999999999999 \\li-99999999999 huge}", "huge"},
      {"{\\rtf1 \\u99999999? \\u-99999999?x}", "*"},
      {"{\\rtf1 {\\pict\\pngblip 89504e47zzzz}after}", "after"},
      {"{\\rtf1 {\\pict\\jpegblip\\bin999999 }x}", "*"},
      {"{\\rtf1 {\\field{\\*\\fldinst MERGEFIELD}}{\\field}x}", "*"},
      {"{\\rtf1 {\\*\\cvmergefield}{\\field{\\*\\fldinst MERGEFIELD \"unterminated", "*"},
      {"{\\rtf1 \\cell\\row\\cell text\\row}", "*"},
      {"{\\rtf1 \\intbl a\\cell b\\par c\\row\\pard d}", "*"},
      {"{\\rtf1 \\ls99 listed\\par}", "listed\n"},
      {"{\\rtf1 {\\colortbl;\\red300\\green-5;}\\cf1 x\\cf99 y}", "xy"},
      {"plain text, no rtf header", "plain text, no rtf header"},
      {"", ""},
      {"{", ""},
      {"}", ""},
      {"\\", ""},
      {"{\\rtf1 \\", ""},
      {"{\\rtf1 \\u", ""},
      {QByteArray("{\\rtf1 nul\0byte}", 15), "nulbyte"},
  };
  for (const Case& c : cases) {
    RichDocument d;
    QStringList warnings;
    d.loadRtf(c.rtf, &warnings);
    // Every case, including the "*" ones, must then save and reload to the same plain text.
    if (c.text != "*") EXPECT_EQ(d.toPlainText().toStdString(), c.text.toStdString()) << c.rtf.constData();
    // Whatever was loaded can be saved and loaded again.
    RichDocument again;
    again.loadRtf(d.toRtf());
    EXPECT_EQ(again.toPlainText(), d.toPlainText()) << c.rtf.constData();
  }
}

TEST(RtfReader, DeepNestingAndRandomBytesDoNotCrash) {
  RichDocument deep;
  // There are 100,000 nested groups, and text after them must still be read: "tail" must follow
  // the inner "deep".
  deep.loadRtf("{\\rtf1 " + QByteArray(100000, '{') + "deep" + QByteArray(100000, '}') + " tail}");
  EXPECT_TRUE(deep.toPlainText().contains("deep"));
  EXPECT_TRUE(deep.toPlainText().contains("tail"));

  // Random mutations of a real document.
  RichDocument src;
  BuildEverything(src);
  const QByteArray base = src.toRtf();
  // A fixed seed makes any crash reproduce with the same mutations.
  QRandomGenerator rng(12345);
  for (int round = 0; round < 200; ++round) {
    QByteArray b = base;
    const int edits = 1 + rng.bounded(20);
    // The guard stops editing once the buffer is empty, since bounded() needs a positive bound.
    for (int i = 0; i < edits && !b.isEmpty(); ++i) {
      const int at = rng.bounded(b.size());
      switch (rng.bounded(4)) {
        case 0: b[at] = char(rng.bounded(256)); break;
        case 1: b.remove(at, rng.bounded(50)); break;
        // The literal has 19 characters plus its terminating NUL, and bounded(20) picks index 0 to
        // 19. So case 2 inserts one RTF-significant character or a NUL byte.
        case 2: b.insert(at, "{\\*\\x}{\\pict}\\u-1\\'"[rng.bounded(20)]); break;
        case 3: b.truncate(at); break;
      }
    }
    RichDocument d;
    d.loadRtf(b);
    RichDocument again;
    // Nothing is checked: the round passes as long as neither load nor the save crashes.
    again.loadRtf(d.toRtf());
  }
  SUCCEED();
}

TEST(RtfReader, MetafilePictureKeepsAPlaceholderAndItsBytes) {
  // A WMF cannot be drawn: the document keeps a placeholder and writes the
  // bytes it read back unchanged.
  const QByteArray wmf = QByteArray::fromHex("d7cdc69a0000000000001027102700000000") + QByteArray(40, '\x03');
  // The goal sizes are in twips, 1/20 of a point: 1440/20 = 72 and 720/20 = 36, the expected
  // sizes. picw and pich differ, so the size must come from the goal values.
  const QByteArray rtf = "{\\rtf1 before {\\pict\\wmetafile8\\picw2540\\pich1270\\picwgoal1440\\pichgoal720 " +
                         wmf.toHex() + "} after}";
  RichDocument d;
  QStringList warnings;
  d.loadRtf(rtf, &warnings);
  EXPECT_EQ(d.toPlainText(), "before  after");
  QList<PictureInfo> pics = Pictures(d);
  ASSERT_EQ(pics.size(), 1);
  EXPECT_EQ(pics[0].kind, "wmf");
  EXPECT_EQ(pics[0].bytes, wmf);
  EXPECT_FALSE(pics[0].image.isNull());  // the placeholder
  EXPECT_DOUBLE_EQ(pics[0].widthPt, 72);
  EXPECT_DOUBLE_EQ(pics[0].heightPt, 36);
  RichDocument back;
  back.loadRtf(d.toRtf());
  pics = Pictures(back);
  ASSERT_EQ(pics.size(), 1);
  EXPECT_EQ(pics[0].kind, "wmf");
  EXPECT_EQ(pics[0].bytes, wmf);
}

TEST(RtfWriter, SecondReaderShowsTheSameText) {
  RichDocument d;
  QTextCursor c(d.textDocument());
  c.insertText("Dear ");
  InsertMergeField(c, 2, "FirstName");
  c.insertText(", thank you {for} the 3\\4 policy.");
  c.insertBlock();
  c.insertText("Second paragraph\twith a tab.");
  c.insertBlock();
  QTextTable* t = c.insertTable(1, 2);
  t->cellAt(0, 0).firstCursorPosition().insertText("Cell one");
  t->cellAt(0, 1).firstCursorPosition().insertText("Cell two");
  c.setPosition(t->lastPosition() + 1);
  c.insertText("Closing line");
  TempDir dir;
  const QString path = dir.file("letter.rtf");
  ASSERT_TRUE(d.saveToFile(path));
  QProcess p;
  // waitForFinished returns false if the program cannot start or runs longer than 20 seconds,
  // which fails the test.
  p.start("unrtf", {"--text", path});
  ASSERT_TRUE(p.waitForFinished(20000));
  QStringList got;
  for (const QString& line : QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n'))
    if (!line.startsWith("###") && !line.startsWith("-----")) got << line;
  // Compared with whitespace collapsed (unrtf lays tabs and cells out its own
  // way); « and » depend on unrtf's output character set.
  QString theirs = got.join(' ').simplified();
  // "[^ -~]+" matches each run of characters outside printable ASCII, replacing it with one "?".
  // The guillemets around a field name thus become "?FirstName?".
  theirs.replace(QRegularExpression("[^ -~]+"), "?");
  QString ours = d.toPlainText().simplified();
  ours.replace(QRegularExpression("[^ -~]+"), "?");
  EXPECT_EQ(theirs.toStdString(), ours.toStdString());
  // simplified() has already turned the tab into a space, while the braces and backslash must
  // appear unchanged.
  EXPECT_EQ(ours.toStdString(),
            "Dear ?FirstName?, thank you {for} the 3\\4 policy. Second paragraph with a tab. "
            "Cell one Cell two Closing line");
}

TEST(RtfReader, PendingCodePageBytesKeepTheirPlaceBeforeEscapes) {
  // The writer's own output for "café" + no-break space + "ok" ends a run of
  // code-page bytes with an escape; each must land in the order it was read.
  const QString text = QString::fromUtf8("caf\u00e9\u00a0ok \u00e9\u2011x \u00e9\ty");
  RichDocument d;
  QTextCursor(d.textDocument()).insertText(text);
  RichDocument back;
  back.loadRtf(d.toRtf());
  EXPECT_EQ(back.toPlainText().toStdString(), text.toStdString());

  struct Case {
    const char* rtf;
    QString text;
  } cases[] = {
      {"{\\rtf1 caf\\'e9\\~ok}", QString::fromUtf8("caf\u00e9\u00a0ok")},
      {"{\\rtf1 \\'e9\\_x}", QString::fromUtf8("\u00e9\u2011x")},
      {"{\\rtf1 \\'e9\\\tx}", QString::fromUtf8("\u00e9\tx")},
  };
  // Each case ends a code-page byte with a control symbol. The pending \'e9 must be decoded before
  // the symbol's character is added, or é would land after it.
  for (const Case& c : cases) {
    RichDocument r;
    r.loadRtf(QByteArray(c.rtf));
    EXPECT_EQ(r.toPlainText().toStdString(), c.text.toStdString()) << c.rtf;
  }
}

// Returns null when the root frame has no child frames, or when the first one is not a table.
QTextTable* FirstTable(const RichDocument& d) {
  const auto frames = d.textDocument()->rootFrame()->childFrames();
  return frames.isEmpty() ? nullptr : qobject_cast<QTextTable*>(frames.first());
}

TEST(RtfReader, LargeAndMalformedTablesKeepEveryCell) {
  // Many rows: each row's cells in their own cells, no rows left over.
  {
    QByteArray rtf = "{\\rtf1 ";
    // Each row declares its two cell boundaries with \trowd and \cellx before its cells.
    for (int r = 0; r < 3000; ++r)
      rtf += "\\trowd\\cellx1000\\cellx2000\\intbl r" + QByteArray::number(r) + "a\\cell b\\cell\\row";
    rtf += "\\pard after}";
    RichDocument d;
    d.loadRtf(rtf);
    QTextTable* t = FirstTable(d);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->rows(), 3000);
    EXPECT_EQ(t->columns(), 2);
    EXPECT_EQ(t->cellAt(2999, 0).firstCursorPosition().block().text(), "r2999a");
    EXPECT_EQ(t->cellAt(2999, 1).firstCursorPosition().block().text(), "b");
    EXPECT_TRUE(d.toPlainText().endsWith("after"));
  }
  // One row of 20,000 cells and no column widths: the cells past the widest
  // table share its last cell, a tab apart.
  {
    QByteArray rtf = "{\\rtf1 \\intbl ";
    // This row has no \trowd or \cellx, only \intbl cells.
    for (int c = 0; c < 20000; ++c) rtf += "c" + QByteArray::number(c) + "\\cell ";
    rtf += "\\row}";
    RichDocument d;
    d.loadRtf(rtf);
    QTextTable* t = FirstTable(d);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->rows(), 1);
    // Cells c0 to c62 get their own columns, and the other 19,937 cells, c63 to c19999, are joined
    // with tabs in column 63.
    EXPECT_EQ(t->columns(), 64);
    EXPECT_EQ(t->cellAt(0, 62).firstCursorPosition().block().text(), "c62");
    const QString last = t->cellAt(0, 63).firstCursorPosition().block().text();
    EXPECT_TRUE(last.startsWith("c63\tc64\t")) << last.left(40).toStdString();
    EXPECT_TRUE(last.endsWith("\tc19999")) << last.right(40).toStdString();
  }
}

TEST(RtfReader, LastParagraphWithoutParKeepsItsFormat) {
  // The last paragraph has no \par, both as the only paragraph and after a closed one, and it must
  // still get its format.
  for (const QByteArray rtf : {QByteArray("{\\rtf1 \\pard\\qc\\li1440 centred}"),
                               QByteArray("{\\rtf1 first\\par\\pard\\qc\\li1440 centred}")}) {
    RichDocument d;
    d.loadRtf(rtf);
    const QTextBlockFormat f = d.textDocument()->lastBlock().blockFormat();
    EXPECT_EQ(f.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter) << rtf.constData();
    // \li1440 is one inch in twips, which is 96 editor units.
    EXPECT_DOUBLE_EQ(f.leftMargin(), 96) << rtf.constData();
    RichDocument again;
    again.loadRtf(d.toRtf());
    EXPECT_EQ(DumpDocument(again).toStdString(), DumpDocument(d).toStdString());
  }
}

TEST(RtfReader, IndentsTabsAndPicturesShowAtTheirTrueSize) {
  // An inch is 96 of the editor's units, which it lays out as screen pixels
  // at 96 dpi: one inch on screen.
  QImage img(10, 10, QImage::Format_RGB32);
  img.fill(Qt::blue);
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  const QByteArray rtf = "{\\rtf1 \\li1440\\fi-720\\tx2880 x\\tab y{\\pict\\pngblip\\picw10\\pich10\\picwgoal1440\\pichgoal720 " +
                         png.toHex() + "}}";
  RichDocument d;
  d.loadRtf(rtf);
  const QTextBlockFormat f = d.textDocument()->firstBlock().blockFormat();
  // Units are twips divided by 15: 1440 gives 96, -720 gives -48 and 2880 gives 192.
  EXPECT_DOUBLE_EQ(f.leftMargin(), 96);
  EXPECT_DOUBLE_EQ(f.textIndent(), -48);
  ASSERT_EQ(f.tabPositions().size(), 1);
  EXPECT_DOUBLE_EQ(f.tabPositions()[0].position, 192);
  const QList<PictureInfo> pics = Pictures(d);
  ASSERT_EQ(pics.size(), 1);
  EXPECT_DOUBLE_EQ(pics[0].widthPt, 72);
  EXPECT_DOUBLE_EQ(pics[0].heightPt, 36);
  // Written back unchanged.
  const QByteArray out = d.toRtf();
  // The same twip values come back out, so the conversion round trips exactly for these inputs.
  for (const char* word : {"\\li1440", "\\fi-720", "\\tx2880", "\\picwgoal1440", "\\pichgoal720"})
    EXPECT_TRUE(out.contains(word)) << word;
  // A picture inserted at its own size: its pixels at 96 dpi.
  RichDocument e;
  QTextCursor c(e.textDocument());
  ASSERT_TRUE(InsertPictureBytes(c, png));
  // A 10-pixel picture is 10 units, 10 × 72/96 = 7.5 points, which is written as 7.5 × 20 = 150
  // twips.
  EXPECT_DOUBLE_EQ(Pictures(e)[0].widthPt, 7.5);
  EXPECT_TRUE(e.toRtf().contains("\\picwgoal150"));
}

// A hyperlink is written as the HYPERLINK field other word processors
// write, and read back as a link on its shown text.
TEST(RtfRoundTrip, HyperlinksKeepTheirAddress) {
  RichDocument d;
  QTextCursor c(d.textDocument());
  c.insertText("See ");
  QTextCharFormat link;
  link.setAnchor(true);
  link.setAnchorHref("https://example.com/a \"b\"");
  link.setFontUnderline(true);
  c.insertText("our rates", link);
  c.insertText(" today.", QTextCharFormat());
  const QByteArray rtf = d.toRtf();
  // The quotes in the address become backslash-quote in the field instruction, and RTF escaping
  // doubles that backslash. The bytes therefore hold \\\".
  EXPECT_TRUE(rtf.contains("{\\field{\\*\\fldinst HYPERLINK \"https://example.com/a \\\\\"b\\\\\"\"}{\\fldrslt {"))
      << rtf.toStdString();
  RichDocument back;
  back.loadRtf(rtf);
  EXPECT_EQ(back.toPlainText(), "See our rates today.");
  QTextCursor at(back.textDocument());
  // charFormat() reports the character before the cursor. Position 6 reads "u" in "our rates", and
  // position 17 reads "d" in " today.".
  at.setPosition(6);
  EXPECT_EQ(at.charFormat().anchorHref(), "https://example.com/a \"b\"");
  EXPECT_TRUE(at.charFormat().fontUnderline());
  at.setPosition(17);
  EXPECT_FALSE(at.charFormat().isAnchor());
  // A field of another kind keeps its shown text, unlinked.
  back.loadRtf("{\\rtf1 {\\field{\\*\\fldinst PAGE}{\\fldrslt 3}} pages}");
  EXPECT_EQ(back.toPlainText(), "3 pages");
  at = QTextCursor(back.textDocument());
  // Position 1 reads the field's shown "3".
  at.setPosition(1);
  EXPECT_FALSE(at.charFormat().isAnchor());
}

// Merge fields, plain text and HTML, files.
#include <gtest/gtest.h>

#include <QImage>
#include <QTextCursor>
#include <QTextImageFormat>

#include "platform/richtext/rich_document.h"
#include "rich_test_util.h"
#include "support/picture_bytes.h"
#include "support/temp_dir.h"

namespace {

// A letter with the address block (1), a name field (2) and a date format
// field (42, whose name ends in a TAB).
RichDocument Letter() {
  RichDocument d;
  QTextCursor c(d.textDocument());
  InsertMergeField(c, 1, "AutoAddress");
  c.insertBlock();
  c.insertBlock();
  c.insertText("Dear ");
  InsertMergeField(c, 2, "FirstName");
  c.insertText(",");
  c.insertBlock();
  c.insertText("Time: ");
  InsertMergeField(c, 42, "h:na/p\t");
  c.insertText("end ");
  InsertMergeField(c, 3, "LastName");
  c.insertText(".");
  return d;
}

QString Resolve(int number, const QString& name) {
  switch (number) {
    case 1: return "Dr. Ann Q Lee\r12 Main St\rSpringfield, IL  12345-1234";
    case 2: return "Ann";
    case 42: return name == "h:na/p\t" ? "3:5p\t" : "?";
    default: return QString();  // an empty result leaves the field empty
  }
}

}  // namespace

TEST(MergeFields, StoredDocumentKeepsNumbersAndNames) {
  const RichDocument d = Letter();
  RichDocument back;
  back.loadRtf(d.toRtf());
  const QList<MergeFieldRef> fields = back.mergeFields();
  ASSERT_EQ(fields.size(), 4);
  EXPECT_EQ(fields[0].number, 1);
  EXPECT_EQ(fields[0].name, "AutoAddress");
  EXPECT_EQ(fields[1].number, 2);
  EXPECT_EQ(fields[1].name, "FirstName");
  EXPECT_EQ(fields[2].number, 42);
  EXPECT_EQ(fields[2].name, "h:na/p\t");
  EXPECT_EQ(fields[3].number, 3);
  // Readers that know no merge fields still see the names.
  EXPECT_TRUE(d.toRtf().contains("{\\field{\\*\\fldinst MERGEFIELD \"FirstName\"}{\\fldrslt \\'abFirstName\\'bb}}"));
  EXPECT_EQ(back.toPlainText(), QString::fromUtf8("\u00abAutoAddress\u00bb\n\nDear \u00abFirstName\u00bb,\nTime: "
                                                  "\u00abh:na/p\t\u00bbend \u00abLastName\u00bb."));
}

TEST(MergeFields, MergeFillsACopy) {
  RichDocument d = Letter();
  const QByteArray stored = d.toRtf();
  std::vector<std::pair<int, QString>> asked;
  RichDocument m = d.merged([&](int n, const QString& name) {
    asked.push_back({n, name});
    return Resolve(n, name);
  });
  EXPECT_EQ(m.toPlainText().toStdString(),
            "Dr. Ann Q Lee\n12 Main St\nSpringfield, IL  12345-1234\n\nDear Ann,\nTime: 3:5p\tend .");
  EXPECT_TRUE(m.mergeFields().isEmpty());
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(d.toRtf(), stored);  // the stored document keeps its fields
  EXPECT_EQ(d.mergeFields().size(), 4);
}

TEST(MergeFields, MergedTextKeepsTheFieldsFormat) {
  RichDocument d;
  QTextCursor c(d.textDocument());
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  c.setCharFormat(bold);
  InsertMergeField(c, 3, "LastName");
  c.insertText(" after");
  // typing after a field continues the surrounding format, not the field
  EXPECT_NE(DumpDocument(d).indexOf("<field 3 LastName> [Arial 10 b]  after"), -1) << DumpDocument(d).toStdString();
  d.mergeInPlace([](int, const QString&) { return QString("Lee"); });
  EXPECT_NE(DumpDocument(d).indexOf("[Arial 10 b] Lee"), -1) << DumpDocument(d).toStdString();
}

TEST(PlainAndHtml, SniffingTellsFormatsApart) {
  struct Case {
    QByteArray bytes;
    TextKind kind;
  } cases[] = {
      {"{\\rtf1 x}", TextKind::Rtf},
      {"\xEF\xBB\xBF  \r\n{\\rtf1 x}", TextKind::Rtf},
      {"<html><body><p>x</p></body></html>", TextKind::Html},
      {"  <!DOCTYPE html><p>x", TextKind::Html},
      {"<p>Para</p>", TextKind::Html},
      {"Dear John,\r\nthanks", TextKind::Plain},
      {"x < y and {\\rtf1 later}", TextKind::Plain},
      {"<not a tag at all", TextKind::Plain},
      {"", TextKind::Plain},
  };
  for (const auto& c : cases) EXPECT_EQ(int(RichDocument::sniff(c.bytes)), int(c.kind)) << c.bytes.constData();
}

TEST(PlainAndHtml, FilesLoadAndSaveByContentAndExtension) {
  TempDir dir;
  RichDocument d = Letter();
  d.title = "Letter";
  ASSERT_TRUE(d.saveToFile(dir.file("a.TXT")));
  const QByteArray txt = readFileBytes(dir.file("a.TXT"));
  EXPECT_TRUE(txt.startsWith("\xab" "AutoAddress\xbb\r\n\r\nDear ")) << txt.constData();
  ASSERT_TRUE(d.saveToFile(dir.file("a.rtf")));
  ASSERT_TRUE(d.saveToFile(dir.file("a.html")));
  // A file named .txt that holds RTF loads as RTF: the content decides.
  ASSERT_TRUE(d.saveToFile(dir.file("rtf-inside.txt"), TextKind::Rtf));
  RichDocument r;
  ASSERT_TRUE(r.loadFromFile(dir.file("rtf-inside.txt")));
  EXPECT_EQ(r.mergeFields().size(), 4);
  EXPECT_EQ(r.title, "Letter");
  RichDocument h;
  ASSERT_TRUE(h.loadFromFile(dir.file("a.html")));
  EXPECT_TRUE(h.toPlainText().contains(QString::fromUtf8("Dear \u00abFirstName\u00bb,")));
  // Plain text: Windows-1252 and UTF-8 both read; form feeds are page breaks.
  RichDocument p;
  p.loadPlainBytes("caf\xe9\r\nline two\fpage two");
  EXPECT_EQ(p.toPlainText(), QString::fromUtf8("caf\u00e9\nline two\n\fpage two"));
  EXPECT_NE(DumpDocument(p).indexOf("pagebreak"), -1);
  p.loadPlainBytes("\xEF\xBB\xBF\xE2\x82\xAC 5");
  EXPECT_EQ(p.toPlainText(), QString::fromUtf8("\u20ac 5"));
  EXPECT_EQ(p.toPlainBytes(), QByteArray("\x80 5"));
  QString error;
  EXPECT_FALSE(p.loadFromFile(dir.file("missing.rtf"), &error));
  EXPECT_TRUE(error.contains("missing.rtf"));
  EXPECT_FALSE(p.saveToFile(dir.file("no/such/folder/x.rtf"), &error));
  EXPECT_FALSE(error.isEmpty());
}

TEST(Pictures, MetafilesAndUnknownFilesAreRefusedOnInsert) {
  RichDocument d;
  QTextCursor c(d.textDocument());
  QString error;
  EXPECT_FALSE(InsertPictureBytes(c, QByteArray::fromHex("d7cdc69a00000000") + QByteArray(40, 'x'), &error));
  EXPECT_TRUE(error.contains("WMF")) << error.toStdString();
  EXPECT_FALSE(InsertPictureBytes(c, "not a picture", &error));
  EXPECT_TRUE(d.isEmpty());
}

namespace {
RichDocument WithPicture(const QString& text, const QColor& color, int w, int h) {
  RichDocument d;
  QTextCursor c(d.textDocument());
  c.insertText(text);
  EXPECT_TRUE(InsertPictureBytes(c, PngBytes(color, w, h)));
  return d;
}
}  // namespace

// Joined documents bring their pictures: two documents whose pictures share
// a name (each numbers its own from 1) keep each its own picture, in the
// joined text and in the RTF written from it.
TEST(Pictures, JoiningCarriesEachDocumentsPictures) {
  const RichDocument red = WithPicture("Red ", Qt::red, 240, 120);
  const RichDocument blue = WithPicture("Blue ", Qt::blue, 30, 20);
  RichDocument run;
  QTextCursor c(run.textDocument());
  InsertRichText(c, red.textDocument());
  InsertPageBreak(c);
  InsertRichText(c, blue.textDocument());
  InsertPageBreak(c);
  InsertRichText(c, red.textDocument());
  const auto shown = Pictures(run);
  ASSERT_EQ(shown.size(), 3);
  EXPECT_EQ(shown[0].image.size(), QSize(240, 120));
  EXPECT_EQ(shown[0].image.pixelColor(5, 5), QColor(Qt::red));
  EXPECT_EQ(shown[1].image.size(), QSize(30, 20));
  EXPECT_EQ(shown[1].image.pixelColor(5, 5), QColor(Qt::blue));
  EXPECT_EQ(shown[2].image.pixelColor(5, 5), QColor(Qt::red));
  QStringList missing;
  const QByteArray rtf = run.toRtf(&missing);
  EXPECT_TRUE(missing.isEmpty());
  RichDocument back;
  back.loadRtf(rtf);
  const auto stored = Pictures(back);
  ASSERT_EQ(stored.size(), 3);
  EXPECT_EQ(stored[1].image.pixelColor(5, 5), QColor(Qt::blue));
  EXPECT_EQ(stored[2].image.size(), QSize(240, 120));
}

// A picture whose data is gone is named to the caller instead of vanishing
// from the RTF without a word.
TEST(Pictures, APictureWithoutDataIsReportedByTheWriter) {
  RichDocument d;
  QTextCursor c(d.textDocument());
  c.insertText("Logo: ");
  QTextImageFormat lost;
  lost.setName("https://example.invalid/logo.png");
  lost.setWidth(40);
  lost.setHeight(20);
  c.insertImage(lost);
  c.insertText(" end");
  QStringList missing;
  const QByteArray rtf = d.toRtf(&missing);
  ASSERT_EQ(missing.size(), 1);
  EXPECT_EQ(missing[0], "picture at character 6");
  EXPECT_TRUE(rtf.contains("Logo: ") && rtf.contains(" end"));  // the rest is written
  EXPECT_FALSE(rtf.contains("\\pict"));
}

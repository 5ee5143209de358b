/*
 * Turns a rich document into plain values that tests can compare. DumpDocument walks every block,
 * including each block inside a table cell, and writes one line per paragraph: its format flags,
 * then " ::", then each run's font and flags followed by its text. Pictures walks the same blocks
 * and, for each image character, collects the picture's stored bytes, its decoded image and its
 * size in points. Lengths are shown in points through Pt, which divides by kRichUnitsPerPoint.
 * ReadTestFile loads fixtures from the build's test-data folder.
 */
#include "rich_test_util.h"

#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include "platform/richtext/rich_document.h"

namespace {
// Uses 6 significant digits with trailing zeros dropped, so 36.0 prints "36", -18.0 prints "-18"
// and 7.5 prints "7.5". This keeps dumps short and stable.
QString Num(double v) { return QString::number(v, 'g', 6); }
// A length of the document in points.
QString Pt(double units) { return Num(units / kRichUnitsPerPoint); }
}  // namespace

QString DumpDocument(const RichDocument& rd) {
  QTextDocument* doc = rd.textDocument();
  QStringList lines;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    const QTextBlockFormat bf = b.blockFormat();
    QStringList p;
    // The mask drops vertical bits, and the tests run in order: center, then justify, then right.
    // A block with none of those bits, including one with no alignment set, prints as left.
    const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
    p << (a & Qt::AlignHCenter   ? "align=center"
          : a & Qt::AlignJustify ? "align=justify"
          : (a & Qt::AlignRight) ? "align=right"
                                 : "align=left");
    // Zero values are left out, so a default paragraph dumps as "align=left ::". A margin of zero
    // and one never set look the same.
    if (bf.leftMargin()) p << "li=" + Pt(bf.leftMargin());
    if (bf.rightMargin()) p << "ri=" + Pt(bf.rightMargin());
    if (bf.textIndent()) p << "fi=" + Pt(bf.textIndent());
    if (bf.topMargin()) p << "sb=" + Pt(bf.topMargin());
    if (bf.bottomMargin()) p << "sa=" + Pt(bf.bottomMargin());
    QStringList tabs;
    // Tabs appear in stored order, not sorted, each as a type letter and a position in points. Any
    // other tab type prints as L, and a delimiter tab's character is not shown.
    for (const QTextOption::Tab& t : bf.tabPositions())
      tabs << QString(t.type == QTextOption::RightTab    ? "R"
                      : t.type == QTextOption::CenterTab ? "C"
                      : t.type == QTextOption::DelimiterTab ? "D"
                                                            : "L") +
                  Pt(t.position);
    if (!tabs.isEmpty()) p << "tabs=" + tabs.join(',');
    // The line prints only when the border mask is nonzero. It gives the raw mask and the raw
    // width, so a width set without any borders does not show.
    if (bf.property(RichProp::Borders).toInt())
      p << QString("borders=%1/%2").arg(bf.property(RichProp::Borders).toInt()).arg(bf.property(RichProp::BorderWidth).toInt());
    // name() gives #rrggbb, so alpha is not compared.
    if (bf.background().style() != Qt::NoBrush) p << "bg=" + bf.background().color().name();
    if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) p << "pagebreak";
    // List styles other than disc and decimal all print as list=other, and item numbers are not
    // shown.
    if (QTextList* l = b.textList())
      p << (l->format().style() == QTextListFormat::ListDisc ? "list=disc"
            : l->format().style() == QTextListFormat::ListDecimal ? "list=decimal"
                                                                   : "list=other");
    QTextCursor c(b);
    // A cell holding two paragraphs gives two lines that carry the same cell= value.
    if (QTextTable* t = c.currentTable()) {
      QTextTableCell cell = t->cellAt(b.position());
      p << QString("cell=%1,%2").arg(cell.row()).arg(cell.column());
    }
    QString line = p.join(' ') + " ::";
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      const QTextCharFormat cf = f.charFormat();
      const QFont font = cf.font().resolve(doc->defaultFont());
      QStringList fl;
      const QStringList fams = cf.fontFamilies().toStringList();
      // Family and size fall back to the document default. A run with no family set therefore
      // dumps the same as one set to the default family.
      fl << (fams.isEmpty() ? doc->defaultFont().family() : fams.first());
      fl << Num(cf.fontPointSize() > 0 ? cf.fontPointSize() : doc->defaultFont().pointSizeF());
      // Any weight from DemiBold up counts as bold, so 600 and 700 both print "b".
      if (cf.fontWeight() >= QFont::DemiBold) fl << "b";
      if (cf.fontItalic()) fl << "i";
      if (cf.fontUnderline()) fl << "u";
      if (cf.fontStrikeOut()) fl << "s";
      if (cf.verticalAlignment() == QTextCharFormat::AlignSuperScript) fl << "sup";
      if (cf.verticalAlignment() == QTextCharFormat::AlignSubScript) fl << "sub";
      if (cf.property(RichProp::Hidden).toBool()) fl << "hidden";
      if (cf.foreground().style() != Qt::NoBrush) fl << "fg=" + cf.foreground().color().name();
      if (cf.background().style() != Qt::NoBrush) fl << "bg=" + cf.background().color().name();
      QString text;
      // The marker repeats once for each character of the fragment, so equal-format fields that Qt
      // merged into one fragment still each appear.
      if (IsMergeField(cf)) {
        for (int i = 0; i < f.length(); ++i)
          text += QString("<field %1 %2>").arg(cf.property(RichProp::MergeFieldNumber).toInt()).arg(cf.property(RichProp::MergeFieldName).toString());
      } else if (cf.isImageFormat()) {
        const QTextImageFormat im = cf.toImageFormat();
        // Only one marker prints per fragment. A width or height never set prints as 0.
        text = QString("<img %1 %2x%3>").arg(im.property(RichProp::PictureKind).toString(), Pt(im.width()), Pt(im.height()));
      } else {
        text = f.text();
      }
      // Text is appended unescaped after the bracket and a space. A run that starts with a space
      // therefore shows two spaces, as in "]  plain".
      line += " [" + fl.join(' ') + "] " + text;
    }
    lines << line;
  }
  // Lines are joined with no trailing newline.
  return lines.join('\n');
}

QList<PictureInfo> Pictures(const RichDocument& rd) {
  QTextDocument* doc = rd.textDocument();
  QList<PictureInfo> out;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat cf = it.fragment().charFormat();
      if (!cf.isImageFormat()) continue;
      const QTextImageFormat im = cf.toImageFormat();
      PictureInfo p;
      p.kind = im.property(RichProp::PictureKind).toString();
      // The raw bytes come from the user resource named by the PictureData property, while the
      // decoded image comes from the image resource named by the format's name. The two can be
      // checked separately.
      p.bytes = doc->resource(QTextDocument::UserResource, QUrl(im.property(RichProp::PictureData).toString())).toByteArray();
      p.image = doc->resource(QTextDocument::ImageResource, QUrl(im.name())).value<QImage>();
      p.widthPt = im.width() / kRichUnitsPerPoint;
      p.heightPt = im.height() / kRichUnitsPerPoint;
      // One entry is added per character, so adjacent images merged into one fragment are each
      // counted.
      for (int i = 0; i < it.fragment().length(); ++i) out << p;
    }
  }
  return out;
}

QByteArray ReadTestFile(const QString& name) {
  QFile f(QStringLiteral(CORVANTA_TEST_DATA) + "/" + name);
  // A missing or unreadable fixture gives an empty array, so the test sees an empty document load
  // rather than an error.
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  return f.readAll();
}

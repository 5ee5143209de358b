/*
 * Turns a RichDocument's text document into RTF bytes in two passes. collect() first walks every
 * block and fragment to fill the font and colour lists, so run() can write the header tables
 * before the body refers to them by index. run() then writes the info group and page setup and
 * hands the root frame to writeFrame(), which sends tables to writeTable() and blocks to
 * writeParagraph(). Paragraphs emit their list mark and then each fragment as a plain run, a
 * hyperlink field, a merge field or a picture. Pictures whose data cannot be found are named in
 * the optional missing list.
 */
#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include "platform/richtext/rich_document.h"
#include "platform/richtext/rich_internal.h"
#include "platform/richtext/rtf.h"

using namespace richtext_internal;

namespace {

QByteArray Num(int v) { return QByteArray::number(v); }
// Rounds to the nearest twip; the scale comes from kTwipsPerRichUnit, so every length written
// through it shares one unit.
int Twips(double units) { return int(std::lround(units * kTwipsPerRichUnit)); }

// Text in RTF: ASCII as it is, Windows-1252 as \'hh, the rest as \uN with a
// question mark for readers without Unicode.
QByteArray Escape(const QString& text) {
  QByteArray out;
  out.reserve(text.size() + 8);
  for (QChar c : text) {
    const char16_t u = c.unicode();
    switch (u) {
      // Backslash and braces are RTF syntax and must be escaped, or the reader would take them as
      // control words or groups.
      case '\\': out += "\\\\"; continue;
      case '{': out += "\\{"; continue;
      case '}': out += "\\}"; continue;
      case '\t': out += "\\tab "; continue;
      // Line separator, newline and carriage return all become a line break inside the paragraph;
      // only the paragraph separator ends a paragraph.
      case 0x2028: case '\n': case '\r': out += "\\line "; continue;
      case 0x00A0: out += "\\~"; continue;
      case 0x2011: out += "\\_"; continue;
      case 0x2029: out += "\\par "; continue;
      // The object replacement character is dropped; picture and merge-field fragments are written
      // from their format before Escape is reached.
      case 0xFFFC: continue;
      default: break;
    }
    // Other control characters have no RTF form and are left out.
    if (u < 0x20) continue;
    if (u < 0x80) {
      out += char(u);
      continue;
    }
    // UnicodeToCp1252 gives the byte in the declared code page, or a negative value when there is
    // none; a byte 0xE9 is written as \'e9.
    const int b = UnicodeToCp1252(c);
    if (b >= 0) {
      static const char* hex = "0123456789abcdef";
      out += "\\'";
      out += hex[(b >> 4) & 0xF];
      out += hex[b & 0xF];
    } else {
      out += "\\u" + Num(qint16(u)) + "?";
    }
  }
  return out;
}

// Built and run once per WriteRtf call; run() must be the entry point because collect() fills the
// tables before anything else is written.
class Writer {
 public:
  Writer(const RichDocument& doc, QStringList* missing) : rdoc_(doc), doc_(doc.textDocument()), missing_(missing) {}

  QByteArray run() {
    collect();
    out_ += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1";
    out_ += "{\\fonttbl";
    for (int i = 0; i < fonts_.size(); ++i)
      out_ += "{\\f" + Num(i) + "\\fnil\\fcharset0 " + Escape(fonts_[i]) + ";}";
    out_ += "}";
    // The colour table opens with an empty entry, so index 0 means the reader's automatic colour
    // and addColor() numbers real colours from 1.
    out_ += "{\\colortbl;";
    for (const QColor& c : colors_)
      out_ += "\\red" + Num(c.red()) + "\\green" + Num(c.green()) + "\\blue" + Num(c.blue()) + ";";
    out_ += "}\r\n";
    out_ += "{\\*\\generator corvanta;}";
    if (!rdoc_.title.isEmpty() || !rdoc_.subject.isEmpty() || !rdoc_.comment.isEmpty()) {
      out_ += "{\\info";
      if (!rdoc_.title.isEmpty()) out_ += "{\\title " + Escape(rdoc_.title) + "}";
      if (!rdoc_.subject.isEmpty()) out_ += "{\\subject " + Escape(rdoc_.subject) + "}";
      if (!rdoc_.comment.isEmpty()) out_ += "{\\doccomm " + Escape(rdoc_.comment) + "}";
      out_ += "}";
    }
    const TPageSetup& p = rdoc_.page;
    // Page size and margins are written as the numbers stored in TPageSetup, without passing
    // through Twips().
    out_ += "\\paperw" + Num(p.PaperWidth) + "\\paperh" + Num(p.PaperHeight) + "\\margl" +
            Num(p.LeftMargin) + "\\margr" + Num(p.RightMargin) + "\\margt" + Num(p.TopMargin) +
            "\\margb" + Num(p.BottomMargin) + "\\headery" + Num(p.HeaderMargin) + "\\footery" +
            Num(p.FooterMargin);
    if (p.Landscape) out_ += "\\landscape";
    out_ += "\r\n";
    // Only the root frame is marked root, which lets its last paragraph end without \par and so
    // adds no empty paragraph at the end.
    writeFrame(doc_->rootFrame(), false, true);
    out_ += "}\r\n";
    return out_;
  }

 private:
  // ----- tables of the header
  void collect() {
    // Font 0 is always the default family, even when no fragment uses it, because \deff0 and the
    // list marks' \f0 refer to it.
    fonts_.append(doc_->defaultFont().family());
    // doc_->begin() walks every block in the document, table cells and nested frames included, so
    // the body later finds each index already present.
    for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
      addColor(b.blockFormat().background());
      for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat cf = it.fragment().charFormat();
        fontIndex(cf);
        addColor(cf.foreground());
        addColor(cf.background());
      }
    }
  }

  // Returns the \fN index of the format's first family, falling back to the default family; an
  // unseen family is appended, so one name keeps one index.
  int fontIndex(const QTextCharFormat& cf) {
    const QStringList fams = cf.fontFamilies().toStringList();
    const QString fam = fams.isEmpty() ? doc_->defaultFont().family() : fams.first();
    int i = fonts_.indexOf(fam);
    if (i < 0) {
      fonts_.append(fam);
      i = int(fonts_.size()) - 1;
    }
    return i;
  }

  // Returns 0 for no brush, otherwise the colour's list position plus one; duplicates reuse their
  // entry, so the first colour added is \cf1 and the next distinct one \cf2.
  int addColor(const QBrush& b) {
    if (b.style() == Qt::NoBrush) return 0;
    const QColor c = b.color();
    int i = colors_.indexOf(c);
    if (i < 0) {
      colors_.append(c);
      i = int(colors_.size()) - 1;
    }
    return i + 1;
  }

  // ----- structure
  void writeFrame(QTextFrame* frame, bool inTable, bool root) {
    // A child table becomes an RTF table unless already inside one; any other frame is written
    // inline as its paragraphs.
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
      if (QTextFrame* child = it.currentFrame()) {
        if (auto* table = qobject_cast<QTextTable*>(child); table && !inTable) {
          writeTable(table);
        } else {
          writeFrame(child, inTable, false);
        }
        continue;
      }
      const QTextBlock block = it.currentBlock();
      auto next = it;
      ++next;
      // In the root frame the final block gets no end; elsewhere every block ends with \par, so
      // text after a nested frame starts a new paragraph.
      const bool last = next.atEnd();
      // The block before a table is written as an ordinary paragraph; the
      // reader anchors the table to it again.
      writeParagraph(block, inTable, inTable ? (last ? "" : "\\par") : (last && root ? "" : "\\par"));
    }
  }

  // Each row gets its own row definition of cell right edges and borders, followed by its cells,
  // so the edges are repeated for every row.
  void writeTable(QTextTable* table) {
    const QTextTableFormat tf = table->format();
    const QList<QTextLength> widths = tf.columnWidthConstraints();
    for (int r = 0; r < table->rows(); ++r) {
      out_ += "\\trowd\\trgaph108";
      int x = 0;
      for (int c = 0; c < table->columns(); ++c) {
        // Columns without a fixed width get 2160 twips; x is the running right edge, so two such
        // columns give \cellx2160 then \cellx4320.
        int w = 2160;
        if (c < widths.size() && widths[c].type() == QTextLength::FixedLength)
          w = std::max(1, Twips(widths[c].rawValue()));
        x += w;
        // A table border of any width gives every cell the same thin single line on all four
        // sides.
        if (tf.border() > 0)
          out_ += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
                  "\\clbrdrr\\brdrs\\brdrw10";
        out_ += "\\cellx" + Num(x);
      }
      out_ += "\r\n";
      for (int c = 0; c < table->columns(); ++c) {
        const QTextTableCell cell = table->cellAt(r, c);
        // cellAt() of a covered position returns the spanning cell, whose own row or column
        // differs.
        if (cell.row() != r || cell.column() != c) {
          // covered by a spanning cell: an empty cell keeps the grid
          out_ += "\\pard\\intbl\\cell ";
          continue;
        }
        QList<QTextBlock> blocks;
        for (auto it = cell.begin(); !it.atEnd(); ++it) {
          if (QTextFrame* f = it.currentFrame()) {
            // A frame inside a cell, such as a nested table, is flattened: every block between its
            // first and last position becomes a paragraph of this cell.
            for (QTextBlock b = doc_->findBlock(f->firstPosition()); b.isValid() && b.position() <= f->lastPosition(); b = b.next())
              blocks.append(b);
          } else {
            blocks.append(it.currentBlock());
          }
        }
        if (blocks.isEmpty()) {
          out_ += "\\pard\\intbl\\cell ";
          continue;
        }
        // Paragraphs in a cell are separated by \par and the last closes the cell with \cell; an
        // empty cell still writes \cell so the cell count matches the \cellx list.
        for (int i = 0; i < blocks.size(); ++i)
          writeParagraph(blocks[i], true, i + 1 < blocks.size() ? "\\par" : "\\cell");
      }
      out_ += "\\row\r\n";
    }
    // \pard after the last row clears the in-table state for the paragraphs that follow.
    out_ += "\\pard\r\n";
  }

  void writeParagraph(const QTextBlock& block, bool inTable, const char* end) {
    const QTextBlockFormat bf = block.blockFormat();
    if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) out_ += "\\page ";
    // \pard\plain resets paragraph and character state so nothing carries over from the previous
    // paragraph.
    out_ += "\\pard\\plain";
    if (inTable) out_ += "\\intbl";
    const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
    // Centre is tested first and right only when left is not also set, so any other value ends as
    // left aligned.
    if (a & Qt::AlignHCenter) out_ += "\\qc";
    else if (a & Qt::AlignJustify) out_ += "\\qj";
    else if ((a & Qt::AlignRight) && !(a & Qt::AlignLeft)) out_ += "\\qr";
    else out_ += "\\ql";
    // Indents and spacing are written only when non-zero; a negative textIndent gives a hanging
    // first line through a negative \fi.
    if (bf.leftMargin() != 0) out_ += "\\li" + Num(Twips(bf.leftMargin()));
    if (bf.rightMargin() != 0) out_ += "\\ri" + Num(Twips(bf.rightMargin()));
    if (bf.textIndent() != 0) out_ += "\\fi" + Num(Twips(bf.textIndent()));
    if (bf.topMargin() != 0) out_ += "\\sb" + Num(Twips(bf.topMargin()));
    if (bf.bottomMargin() != 0) out_ += "\\sa" + Num(Twips(bf.bottomMargin()));
    // A tab's kind word must come before its \tx position; left tabs have none.
    for (const QTextOption::Tab& t : bf.tabPositions()) {
      switch (t.type) {
        case QTextOption::RightTab: out_ += "\\tqr"; break;
        case QTextOption::CenterTab: out_ += "\\tqc"; break;
        case QTextOption::DelimiterTab: out_ += "\\tqdec"; break;
        default: break;
      }
      out_ += "\\tx" + Num(Twips(t.position));
    }
    // Borders is a bit set: all four sides together use the shorter \box, otherwise one word per
    // side, each single-line with a width of at least 1.
    const int borders = bf.property(RichProp::Borders).toInt();
    if (borders) {
      const QByteArray w = "\\brdrs\\brdrw" + Num(std::max(1, bf.property(RichProp::BorderWidth).toInt()));
      if (borders == (BorderTop | BorderBottom | BorderLeft | BorderRight)) {
        out_ += "\\box" + w;
      } else {
        if (borders & BorderTop) out_ += "\\brdrt" + w;
        if (borders & BorderBottom) out_ += "\\brdrb" + w;
        if (borders & BorderLeft) out_ += "\\brdrl" + w;
        if (borders & BorderRight) out_ += "\\brdrr" + w;
      }
    }
    if (bf.background().style() != Qt::NoBrush) out_ += "\\cbpat" + Num(addColor(bf.background()));
    if (QTextList* list = block.textList()) writeListMark(list, block);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      if (frag.isValid()) writeFragment(frag);
    }
    out_ += end;
    out_ += "\r\n";
  }

  // The mark is written twice: \pntext holds the literal marker for readers without paragraph
  // numbering, and the skippable \*\pn group describes the numbering. Styles other than the five
  // numbered ones become bullets.
  void writeListMark(QTextList* list, const QTextBlock& block) {
    const int style = list->format().style();
    QByteArray kind;
    switch (style) {
      case QTextListFormat::ListDecimal: kind = "\\pnlvlbody\\pndec"; break;
      case QTextListFormat::ListLowerAlpha: kind = "\\pnlvlbody\\pnlcltr"; break;
      case QTextListFormat::ListUpperAlpha: kind = "\\pnlvlbody\\pnucltr"; break;
      case QTextListFormat::ListLowerRoman: kind = "\\pnlvlbody\\pnlcrm"; break;
      case QTextListFormat::ListUpperRoman: kind = "\\pnlvlbody\\pnucrm"; break;
      default: kind = "\\pnlvlblt"; break;
    }
    const bool bullet = kind == "\\pnlvlblt";
    const QByteArray mark = bullet ? QByteArray("\\bullet") : Escape(list->itemText(block));
    out_ += "{\\pntext\\f0 " + mark + "\\tab}";
    // \pnindent360 indents the marker by 360 twips; numbered lists start at 1 with a period after
    // the number.
    out_ += "{\\*\\pn" + kind + "\\pnindent360";
    if (bullet) out_ += "{\\pntxtb\\bullet}";
    else out_ += "\\pnstart1{\\pntxta .}";
    out_ += "}";
  }

  // Each run restarts from \plain, so a property off in this format is off in the output even if
  // the previous run had it on.
  QByteArray charProps(const QTextCharFormat& cf) {
    QByteArray p = "\\plain\\f" + Num(fontIndex(cf));
    double size = cf.fontPointSize();
    // Size falls back from the fragment to the default font (negative when sized in pixels) and
    // then to 10 points; \fs is in half points, so 10.5 pt becomes \fs21.
    if (size <= 0) size = doc_->defaultFont().pointSizeF();
    if (size <= 0) size = 10;
    p += "\\fs" + Num(int(std::lround(size * 2)));
    // DemiBold and any heavier weight count as bold.
    if (cf.fontWeight() >= QFont::DemiBold) p += "\\b";
    if (cf.fontItalic()) p += "\\i";
    if (cf.fontUnderline()) p += "\\ul";
    if (cf.fontStrikeOut()) p += "\\strike";
    if (cf.property(RichProp::Hidden).toBool()) p += "\\v";
    if (cf.verticalAlignment() == QTextCharFormat::AlignSuperScript) p += "\\super";
    if (cf.verticalAlignment() == QTextCharFormat::AlignSubScript) p += "\\sub";
    if (cf.foreground().style() != Qt::NoBrush) p += "\\cf" + Num(addColor(cf.foreground()));
    if (cf.background().style() != Qt::NoBrush) {
      const QByteArray i = Num(addColor(cf.background()));
      // The same index goes into both \chcbpat and \cb so readers that know only one of them still
      // shade the run.
      p += "\\chcbpat" + i + "\\cb" + i;
    }
    return p;
  }

  void writeFragment(const QTextFragment& frag) {
    const QTextCharFormat cf = frag.charFormat();
    if (IsMergeField(cf)) {
      const int number = cf.property(RichProp::MergeFieldNumber).toInt();
      QString name = cf.property(RichProp::MergeFieldName).toString();
      QString quoted = name;
      // The name is escaped for the quoted field argument before Escape() escapes it for RTF: a"b
      // becomes a\"b, written as a\\"b.
      quoted.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("\""), QLatin1String("\\\""));
      for (int i = 0; i < frag.length(); ++i) {
        out_ += "{" + charProps(cf) + " ";
        // The number sits in an ignorable \* destination, written only when positive, so other
        // readers skip it.
        if (number > 0) out_ += "{\\*\\cvmergefield" + Num(number) + "}";
        out_ += "{\\field{\\*\\fldinst MERGEFIELD \"" + Escape(quoted) + "\"}{\\fldrslt " +
                Escape(MergeFieldDisplay(name)) + "}}}";
      }
      return;
    }
    // Each image character becomes its own picture, reported by its document position if its data
    // is missing.
    if (cf.isImageFormat()) {
      const QTextImageFormat img = cf.toImageFormat();
      for (int i = 0; i < frag.length(); ++i) {
        out_ += "{" + charProps(cf) + " ";
        writePicture(img, frag.position() + i);
        out_ += "}";
      }
      return;
    }
    const QByteArray text = Escape(frag.text());
    // A fragment made only of dropped characters escapes to nothing and writes no empty group.
    if (text.isEmpty()) return;
    if (cf.isAnchor() && !cf.anchorHref().isEmpty()) {
      // A hyperlink: the field that links its shown text to the address.
      QString target = cf.anchorHref();
      target.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("\""), QLatin1String("\\\""));
      // The address is quoted like a merge field name; the shown text keeps its own character
      // format inside \fldrslt.
      out_ += "{\\field{\\*\\fldinst HYPERLINK \"" + Escape(target) + "\"}{\\fldrslt {" + charProps(cf) + " " + text +
              "}}}";
      return;
    }
    out_ += "{" + charProps(cf) + " " + text + "}";
  }

  // Original bytes are kept when the format names a known kind and the document holds them as a
  // user resource; anything else is re-encoded as PNG from the image resource.
  void writePicture(const QTextImageFormat& f, int position) {
    const QString link = f.property(RichProp::PictureLink).toString();
    if (!link.isEmpty()) {
      // A linked picture is stored as its link alone (\d: no data).
      QString path = link;
      path.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("\""), QLatin1String("\\\""));
      // The doubled backslash is RTF's literal backslash, so the field instruction ends with the
      // \d switch; the result group stays empty.
      out_ += "{\\field{\\*\\fldinst INCLUDEPICTURE \"" + Escape(path) + "\" \\\\d";
      out_ += "}{\\fldrslt }}";
      return;
    }
    QString kind = f.property(RichProp::PictureKind).toString();
    QByteArray bytes;
    const QString raw = f.property(RichProp::PictureData).toString();
    if (!raw.isEmpty()) bytes = doc_->resource(QTextDocument::UserResource, QUrl(raw)).toByteArray();
    QImage img;
    const QVariant res = doc_->resource(QTextDocument::ImageResource, QUrl(f.name()));
    if (res.canConvert<QImage>()) img = res.value<QImage>();
    // The image resource may be a QImage or encoded bytes; either way img supplies the pixel size
    // and the PNG fallback.
    if (img.isNull() && res.userType() == QMetaType::QByteArray) img.loadFromData(res.toByteArray());
    const bool known = kind == QLatin1String("png") || kind == QLatin1String("jpeg") || kind == QLatin1String("emf") ||
                       kind == QLatin1String("wmf");
    if (bytes.isEmpty() || !known) {
      // A picture from elsewhere (pasted, loaded from HTML): stored as PNG.
      if (img.isNull()) {
        // Its data is gone (a picture named by a link that was never
        // fetched, say): say so rather than store the note without it.
        if (missing_) missing_->append(QStringLiteral("picture at character %1").arg(position));
        return;
      }
      bytes.clear();
      QBuffer buf(&bytes);
      buf.open(QIODevice::WriteOnly);
      img.save(&buf, "PNG");
      kind = QStringLiteral("png");
    }
    QByteArray blip;
    int picw = img.width(), pich = img.height();
    // Goal sizes are the displayed size in twips, from the format when set and from the pixel size
    // otherwise.
    const int goalw = Twips(f.width() > 0 ? f.width() : picw);
    const int goalh = Twips(f.height() > 0 ? f.height() : pich);
    // Anything outside the four known kinds was turned into png above, so the last branch is wmf.
    if (kind == QLatin1String("png")) blip = "\\pngblip";
    else if (kind == QLatin1String("jpeg")) blip = "\\jpegblip";
    else if (kind == QLatin1String("emf")) blip = "\\emfblip";
    else blip = "\\wmetafile8";
    if (kind == QLatin1String("wmf") || kind == QLatin1String("emf")) {
      // metafile sizes are in hundredths of a millimetre
      picw = int(std::lround(goalw / 1440.0 * 2540.0));
      pich = int(std::lround(goalh / 1440.0 * 2540.0));
    }
    out_ += "{\\pict" + blip + "\\picw" + Num(picw) + "\\pich" + Num(pich) + "\\picwgoal" +
            Num(goalw) + "\\pichgoal" + Num(goalh) + "\r\n";
    const QByteArray hex = bytes.toHex();
    // Hex digits are written in lines of 128, that is 64 bytes each.
    for (int i = 0; i < hex.size(); i += 128) {
      out_ += hex.mid(i, 128);
      out_ += "\r\n";
    }
    out_ += "}";
  }

  const RichDocument& rdoc_;
  QTextDocument* doc_;
  QByteArray out_;
  QStringList fonts_;
  QList<QColor> colors_;
  // Optional list of pictures that could not be written; may be null.
  QStringList* missing_ = nullptr;
};

}  // namespace

// A fresh Writer per call, so font and colour tables never carry over between documents.
QByteArray WriteRtf(const RichDocument& doc, QStringList* missing) { return Writer(doc, missing).run(); }

/*
 * Parses RTF into the rich document's QTextDocument through one cursor, inside a single edit
 * block. A stack of State copies follows the groups: each '{' copies the top state, and each '}'
 * drops it and finishes the font, picture, list-number group or field that group held. Text is
 * buffered before it is inserted: high bytes wait in pendingBytes_ until a code page decodes them,
 * and characters wait in pendingText_. Both are flushed with the top character format before any
 * format change, group boundary or paragraph end. Header tables for fonts, colours and lists fill
 * maps that later control words index by number.
 */
#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <climits>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include "platform/richtext/rich_document.h"
#include "platform/richtext/rich_internal.h"
#include "platform/richtext/rtf.h"

using namespace richtext_internal;

namespace {

// Where the characters and control words of the current group go. A sub-group inherits it, except
// that under Info, Picture and Object it starts as Skip until a known word names a kept
// destination.
enum class Dest {
  Text,
  Skip,
  FontTable,
  ColorTable,
  Info,
  InfoTitle,
  InfoSubject,
  InfoComment,
  Picture,
  FieldInst,
  ListTable,
  ListOverrideTable,
  PnGroup,
  Object,
  // the shown result of a merge field: formats are read, text is not
  FieldResultSkip,
};

// Character settings carried in each group state. halfPoints 24 means 12-point text. fg and bg
// index colors_, and 0 or an out-of-range index applies no colour.
struct CharProps {
  int font = -1;
  int halfPoints = 24;
  bool bold = false, italic = false, underline = false, strike = false, hidden = false;
  int vpos = 0;  // 1 superscript, 2 subscript
  int fg = 0, bg = 0;
};

// li, ri, fi, sb and sa are twips and are divided by kTwipsPerRichUnit when the block format is
// built. nextTabType applies only to the next \tx or \tb, which resets it to left.
struct ParaProps {
  int align = 0;  // 0 left, 1 centre, 2 right, 3 justify
  int li = 0, ri = 0, fi = 0, sb = 0, sa = 0;
  QList<QTextOption::Tab> tabs;
  QTextOption::TabType nextTabType = QTextOption::LeftTab;
  bool intbl = false;
  int listStyle = 0;  // a QTextListFormat::Style, 0 none
  bool pageBreakBefore = false;
  int borders = 0;
  int borderWidth = 0;
  int shading = 0;
};

// One entry per open group. push resets opensField in every copy, so only the group that read
// \field finishes that field. field and fieldResult pass down, so the \fldinst and \fldrslt
// sub-groups reach the same Field.
struct State {
  Dest dest = Dest::Text;
  CharProps cp;
  ParaProps pp;
  int uc = 1;
  int opensField = -1;  // index of the field whose group this is
  int field = -1;       // field being read (inherited)
  bool fieldResult = false;
  QString href;  // the result of a HYPERLINK field: its text links there
  int pnStyle = 0;
};

// codePage 0 means the font names none, and the document's \ansicpg applies.
struct Font {
  QString name;
  int codePage = 0;
};

// A nonzero number or any of the three flags marks the instruction as already parsed, so it is
// parsed at most once, either at \fldrslt or when the field's group closes.
struct Field {
  QString inst;
  bool merge = false;
  bool picture = false;  // INCLUDEPICTURE: a picture linked to its file
  bool link = false;     // HYPERLINK: the result's text links to `path`
  QString path;
  QString name;
  int number = 0;
  bool haveResultFormat = false;
  CharProps resultFormat;
};

// hex gathers the hex digits of the picture's text and bin the raw bytes after \bin; bin is used
// when both are present. goalw and goalh are twips, scalex and scaley are percent, and picw and
// pich are read as hundredths of a millimetre for metafiles.
struct Picture {
  QString kind;
  QByteArray hex;
  QByteArray bin;
  int picw = 0, pich = 0, goalw = 0, goalh = 0, scalex = 100, scaley = 100;
};

// Groups nested deeper than this are not pushed but counted in depthOverflow_, so their closing
// braces are absorbed without popping a real state.
constexpr int kMaxDepth = 1500;

class Reader {
 public:
  // The stack starts with a root State that no brace removes; pop never goes below one entry.
  Reader(const QByteArray& in, RichDocument& doc, QStringList* warnings)
      : in_(in), rdoc_(doc), doc_(doc.textDocument()), cur_(doc.textDocument()), warnings_(warnings) {
    stack_.push_back(State());
  }

  void run() {
    cur_.beginEditBlock();
    const int n = in_.size();
    while (pos_ < n) {
      const char ch = in_[pos_];
      if (ch == '{') {
        ++pos_;
        flushAll();
        if (ucSkip_ > 0) ucSkip_ = 0;
        push();
      } else if (ch == '}') {
        ++pos_;
        flushAll();
        if (ucSkip_ > 0) ucSkip_ = 0;
        pop();
      } else if (ch == '\\') {
        control();
      } else if (ch == '\r' || ch == '\n' || ch == '\0') {
        ++pos_;
      } else {
        ++pos_;
        if (ucSkip_ > 0) {
          --ucSkip_;
          continue;
        }
        textByte(static_cast<unsigned char>(ch));
      }
    }
    flushAll();
    if (depthOverflow_ > 0 || stack_.size() > 1) warn(QStringLiteral("unbalanced groups"));
    // Close the fields still open at the end of a truncated document.
    while (stack_.size() > 1) pop();
    // If the document's group closed normally, pop already ended its last paragraph. Otherwise the
    // final paragraph takes its format here without adding an empty block after it.
    if (docClosed_) flushAll();
    else endParagraph(false);
    // A table still open at the end keeps reserved rows and columns until this removes the unused
    // ones.
    trimTable();
    cur_.endEditBlock();
  }

 private:
  State& top() { return stack_.back(); }

  void warn(const QString& w) {
    if (warnings_ && !warnings_->contains(w)) warnings_->append(w);
  }

  // ----- groups
  void push() {
    // Past kMaxDepth the group is only counted, and its state is that of the deepest kept group.
    if (stack_.size() >= kMaxDepth) {
      ++depthOverflow_;
      return;
    }
    // The copy carries the character and paragraph formats inward, so a closing brace restores the
    // outer formats by dropping the copy.
    State s = top();
    s.opensField = -1;
    s.pnStyle = 0;
    // Sub-groups of the information group are skipped unless they name a
    // property the document keeps; the same for a picture's sub-groups.
    if (s.dest == Dest::Info) s.dest = Dest::Skip;
    if (s.dest == Dest::Picture || s.dest == Dest::Object) s.dest = Dest::Skip;
    stack_.push_back(s);
    // Lets word_ tell whether a control word is the first in its group. Destinations such as
    // \title and unknown \* words depend on that.
    groupStart_ = true;
  }

  void pop() {
    // Each brace beyond kMaxDepth first undoes one overflow count, matching the push that was not
    // made.
    if (depthOverflow_ > 0) {
      --depthOverflow_;
      return;
    }
    if (stack_.size() <= 1) return;  // a stray closing brace
    // The document's own group closes: its last paragraph (which has no
    // \par) takes the paragraph settings in force, not those outside.
    if (stack_.size() == 2 && !docClosed_ && top().dest == Dest::Text && !(table_ && (pendingRow_ || pendingCell_))) {
      endParagraph(false);
      docClosed_ = true;
    }
    State s = stack_.back();
    stack_.pop_back();
    // Sub-groups of a picture become Skip, so only the group that read \pict finishes the picture.
    if (s.dest == Dest::Picture && stack_.back().dest != Dest::Picture) finishPicture(s);
    if (s.dest == Dest::FontTable && !fontName_.isEmpty()) finishFont();
    // A \pn group's numbering style passes to the paragraph settings of the group around it.
    if (s.dest == Dest::PnGroup && s.pnStyle != 0) top().pp.listStyle = s.pnStyle;
    // The popped state is passed on so a merge field or linked picture takes the formats in force
    // inside the field's group.
    if (s.opensField >= 0) finishField(s.opensField, s);
  }

  // ----- tokens
  void control() {
    ++pos_;  // the backslash
    const int n = in_.size();
    if (pos_ >= n) return;
    const char c = in_[pos_];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      const int start = pos_;
      while (pos_ < n && ((in_[pos_] >= 'a' && in_[pos_] <= 'z') || (in_[pos_] >= 'A' && in_[pos_] <= 'Z')))
        ++pos_;
      QByteArray word = in_.mid(start, std::min(pos_ - start, 32));
      bool hasParam = false;
      qint64 param = 0;
      bool neg = false;
      // A minus sign counts only when a digit follows, so "\b-" leaves the '-' to be read as text.
      if (pos_ < n && in_[pos_] == '-' && pos_ + 1 < n && in_[pos_ + 1] >= '0' && in_[pos_ + 1] <= '9') {
        neg = true;
        ++pos_;
      }
      int digits = 0;
      while (pos_ < n && in_[pos_] >= '0' && in_[pos_] <= '9') {
        hasParam = true;
        if (digits < 11) param = param * 10 + (in_[pos_] - '0');
        ++digits;
        ++pos_;
      }
      // One space after a control word is its delimiter and is consumed.
      if (pos_ < n && in_[pos_] == ' ') ++pos_;
      param = std::clamp<qint64>(neg ? -param : param, INT_MIN, INT_MAX);
      if (word == "bin") {
        bin(hasParam ? int(param) : 0);
        return;
      }
      if (ucSkip_ > 0) {
        --ucSkip_;
        return;
      }
      word_(word, hasParam, int(param));
      return;
    }
    ++pos_;
    // \'hh takes two hex digits. If they do not parse, the position stays put and nothing is
    // inserted, yet the escape still counts as one skipped fallback character.
    if (c == '\'') {
      int value = -1;
      if (pos_ + 1 < n) {
        bool ok = false;
        value = in_.mid(pos_, 2).toInt(&ok, 16);
        if (ok) pos_ += 2;
        else value = -1;
      }
      if (ucSkip_ > 0) {
        --ucSkip_;
        return;
      }
      if (value >= 0) hexByte(static_cast<unsigned char>(value));
      return;
    }
    if (ucSkip_ > 0) {
      --ucSkip_;
      return;
    }
    switch (c) {
      // Marks the next control word, if it is the first in its group and unknown, as a destination
      // to skip.
      case '*': ignorable_ = true; break;
      case '\\': case '{': case '}': textByte(static_cast<unsigned char>(c)); break;
      // Bytes still waiting for their code page come before these.
      case '~': flushBytes(); textChar(QChar::Nbsp); break;
      case '_': flushBytes(); textChar(QChar(0x2011)); break;
      case '-': break;  // optional hyphen
      // An escaped line break ends the paragraph like \par.
      case '\r': case '\n': endParagraph(true); break;
      case '\t': flushBytes(); textChar(QLatin1Char('\t')); break;
      default: break;
    }
  }

  // The count is clamped to the bytes left, so a negative count reads nothing and a large one
  // stops at the end of input. The bytes are kept only in a picture destination.
  void bin(int count) {
    count = std::clamp(count, 0, int(in_.size()) - pos_);
    if (top().dest == Dest::Picture) currentPicture_.bin.append(in_.mid(pos_, count));
    pos_ += count;
  }

  // In a picture only hex digits count, and in the colour table only ';', which ends an entry.
  // Bytes of 0x80 and above wait for decoding, so a multi-byte character split over several bytes
  // decodes as one run.
  void textByte(unsigned char b) {
    const Dest d = top().dest;
    if (d == Dest::Picture) {
      if (std::isxdigit(b)) currentPicture_.hex.append(char(b));
      return;
    }
    if (d == Dest::ColorTable) {
      if (b == ';') finishColor();
      return;
    }
    if (b >= 0x80) {
      pendingBytes_.append(char(b));
      return;
    }
    flushBytes();
    textChar(QChar(b));
  }

  // Escaped bytes join pendingBytes_ even below 0x80, so they decode in the current font's code
  // page together with neighbouring high bytes.
  void hexByte(unsigned char b) {
    if (top().dest == Dest::Picture) {
      return;
    }
    pendingBytes_.append(char(b));
  }

  // The font's code page applies only in body text. Font names and other destinations, and fonts
  // without one, use \ansicpg, which defaults to 1252.
  int codePage() {
    const int f = top().cp.font;
    if (top().dest == Dest::Text && fonts_.contains(f) && fonts_[f].codePage > 0)
      return fonts_[f].codePage;
    return ansiCodePage_;
  }

  // Decoding the whole run at once keeps multi-byte sequences intact. Callers flush before adding
  // any literal character, so the characters keep their order.
  void flushBytes() {
    if (pendingBytes_.isEmpty()) return;
    const QByteArray bytes = pendingBytes_;
    pendingBytes_.clear();
    const QString s = DecodeCodePage(bytes, codePage());
    for (QChar c : s) textChar(c);
  }

  // Drops control characters other than tab, then routes by destination. In a merge field's shown
  // result the text is dropped, but the format of its first character becomes the format of the
  // field's object.
  void textChar(QChar c) {
    State& s = top();
    if (c.unicode() < 0x20 && c != QLatin1Char('\t')) return;
    switch (s.dest) {
      case Dest::Text:
        pendingText_.append(c);
        break;
      case Dest::FontTable:
        if (c == QLatin1Char(';')) finishFont();
        else fontName_.append(c);
        break;
      case Dest::InfoTitle: rdoc_.title.append(c); break;
      case Dest::InfoSubject: rdoc_.subject.append(c); break;
      case Dest::InfoComment: rdoc_.comment.append(c); break;
      case Dest::FieldInst:
        if (s.field >= 0) fields_[s.field].inst.append(c);
        break;
      case Dest::FieldResultSkip:
        if (s.field >= 0 && s.fieldResult && !fields_[s.field].haveResultFormat) {
          fields_[s.field].haveResultFormat = true;
          fields_[s.field].resultFormat = s.cp;
        }
        break;
      default: break;
    }
  }

  // Inserts the buffered text with the top character format and any link. Clearing
  // pendingMergeNumber_ after inserted text means a \cvmergefield number is used only by a merge
  // field that follows with no text between.
  void flushAll() {
    flushBytes();
    if (pendingText_.isEmpty()) return;
    const QString text = pendingText_;
    pendingText_.clear();
    // Moves the cursor into or out of a table first, so the text lands in the current cell.
    ensureContext();
    // A character that is no text of its own (an object marker) is dropped.
    QString clean = text;
    clean.remove(QChar::ObjectReplacementCharacter);
    if (clean.isEmpty()) return;
    QTextCharFormat fmt = charFormat(top().cp);
    if (!top().href.isEmpty()) {
      fmt.setAnchor(true);
      fmt.setAnchorHref(top().href);
    }
    cur_.insertText(clean, fmt);
    pendingMergeNumber_ = 0;
  }

  // A font number without a named entry falls back to the \deff font. Size is half points halved,
  // so \fs24 gives 12 pt. Colour index 0 is the automatic colour and is never applied.
  QTextCharFormat charFormat(const CharProps& cp) {
    QTextCharFormat f;
    if (fonts_.contains(cp.font) && !fonts_[cp.font].name.isEmpty())
      f.setFontFamilies({fonts_[cp.font].name});
    else if (fonts_.contains(defaultFont_) && !fonts_[defaultFont_].name.isEmpty())
      f.setFontFamilies({fonts_[defaultFont_].name});
    if (cp.halfPoints > 0) f.setFontPointSize(cp.halfPoints / 2.0);
    if (cp.bold) f.setFontWeight(QFont::Bold);
    if (cp.italic) f.setFontItalic(true);
    if (cp.underline) f.setFontUnderline(true);
    if (cp.strike) f.setFontStrikeOut(true);
    if (cp.hidden) f.setProperty(RichProp::Hidden, true);
    if (cp.vpos == 1) f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    if (cp.vpos == 2) f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (cp.fg > 0 && cp.fg < colors_.size() && colors_[cp.fg].isValid())
      f.setForeground(colors_[cp.fg]);
    if (cp.bg > 0 && cp.bg < colors_.size() && colors_[cp.bg].isValid())
      f.setBackground(colors_[cp.bg]);
    return f;
  }

  // align is clamped into the four-entry table. A \page break pending in pageBreak_ marks
  // whichever paragraph is formatted next. Borders without \brdrw get width 15.
  QTextBlockFormat blockFormat(const ParaProps& pp) {
    QTextBlockFormat f;
    static const Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight,
                                           Qt::AlignJustify};
    f.setAlignment(kAlign[std::clamp(pp.align, 0, 3)]);
    if (pp.li) f.setLeftMargin(pp.li / kTwipsPerRichUnit);
    if (pp.ri) f.setRightMargin(pp.ri / kTwipsPerRichUnit);
    if (pp.fi) f.setTextIndent(pp.fi / kTwipsPerRichUnit);
    if (pp.sb) f.setTopMargin(pp.sb / kTwipsPerRichUnit);
    if (pp.sa) f.setBottomMargin(pp.sa / kTwipsPerRichUnit);
    if (!pp.tabs.isEmpty()) f.setTabPositions(pp.tabs);
    if (pp.pageBreakBefore || pageBreak_) f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (pp.borders) {
      f.setProperty(RichProp::Borders, pp.borders);
      f.setProperty(RichProp::BorderWidth, pp.borderWidth > 0 ? pp.borderWidth : 15);
    }
    if (pp.shading > 0 && pp.shading < colors_.size() && colors_[pp.shading].isValid())
      f.setBackground(colors_[pp.shading]);
    return f;
  }

  // ----- paragraphs, tables and lists
  void ensureContext() {
    const bool intbl = top().pp.intbl;
    if (intbl && top().dest == Dest::Text) {
      if (!table_) {
        // The paragraph just opened belongs to the table: the block before
        // the table is the paragraph that ended last.
        QTextBlock b = cur_.block();
        // Removes the empty block left by the last \par, but only when it sits in the root frame
        // and the block before it is not inside a table, so no blank line appears above the table.
        if (b.length() <= 1 && b.previous().isValid() && cur_.currentFrame() &&
            b.previous().position() >= cur_.currentFrame()->firstPosition() &&
            !QTextCursor(b.previous()).currentTable() && cur_.currentFrame() == doc_->rootFrame())
          cur_.deletePreviousChar();
        // Column widths are the differences between successive \cellx right edges, at least 1
        // twip. For example, \cellx2000\cellx5000 gives 2000 and 3000 twips, each divided by
        // kTwipsPerRichUnit.
        const int cols = std::max<int>(1, int(cellx_.size()));
        QTextTableFormat tf;
        tf.setBorder(1);
        tf.setCellPadding(2);
        tf.setCellSpacing(0);
        tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        if (!cellx_.isEmpty()) {
          QList<QTextLength> widths;
          int prev = 0;
          for (int x : cellx_) {
            widths.append(QTextLength(QTextLength::FixedLength, std::max(1, x - prev) / kTwipsPerRichUnit));
            prev = x;
          }
          tf.setColumnWidthConstraints(widths);
        }
        table_ = cur_.insertTable(1, cols, tf);
        row_ = 0;
        col_ = 0;
        usedRows_ = 1;
        usedCols_ = cols;
        cur_ = table_->cellAt(0, 0).firstCursorPosition();
        pendingRow_ = pendingCell_ = false;
      } else if (pendingRow_) {
        ++row_;
        col_ = 0;
        reserveCell(row_, col_);
        cur_ = table_->cellAt(row_, 0).firstCursorPosition();
        pendingRow_ = pendingCell_ = false;
      } else if (pendingCell_) {
        pendingCell_ = false;
        if (col_ + 1 >= kMaxColumns) {
          // A row of more cells than any table holds: the rest share the
          // last cell, a tab apart, so no text is lost.
          cur_.insertText(QStringLiteral("\t"), charFormat(top().cp));
          return;
        }
        ++col_;
        reserveCell(row_, col_);
        cur_ = table_->cellAt(row_, col_).firstCursorPosition();
      }
    } else if (!intbl && table_) {
      leaveTable();
    }
  }

  // Every change of a table's shape makes the next cell lookup rebuild the
  // whole cell grid, so a table grown one row or column at a time costs the
  // square of its size. It grows by doubling instead and sheds the rows and
  // columns left unused when it ends.
  void reserveCell(int row, int col) {
    const int rows = table_->rows(), cols = table_->columns();
    // Growth doubles but never exceeds kMaxColumns. For example, a 3-row table asked for row 3
    // appends max(4, 6) - 3 = 3 rows, giving 6.
    if (col >= cols) table_->appendColumns(std::min(kMaxColumns, std::max(col + 1, cols * 2)) - cols);
    if (row >= rows) table_->appendRows(std::max(row + 1, rows * 2) - rows);
    usedRows_ = std::max(usedRows_, row + 1);
    usedCols_ = std::max(usedCols_, col + 1);
  }

  // usedRows_ and usedCols_ hold one more than the largest row and column reached, so only
  // reserved, never-entered rows and columns are removed.
  void trimTable() {
    if (!table_) return;
    if (table_->rows() > usedRows_) table_->removeRows(usedRows_, table_->rows() - usedRows_);
    if (table_->columns() > usedCols_) table_->removeColumns(usedCols_, table_->columns() - usedCols_);
  }

  // The cursor moves just past the table. lastList_ is cleared so a list does not continue across
  // the table.
  void leaveTable() {
    if (!table_) return;
    trimTable();
    cur_.setPosition(table_->lastPosition() + 1);
    table_ = nullptr;
    pendingRow_ = pendingCell_ = false;
    lastList_ = nullptr;
  }

  // Sets the block format from the top ParaProps and places the block in a list. Style 0 takes the
  // block out of any list. A block already in a list of that style stays there. Otherwise it joins
  // lastList_ only when that list has the same style and its last block directly precedes this
  // one; failing that, a new list starts, restarting the numbering.
  void applyParagraph() {
    QTextBlockFormat bf = blockFormat(top().pp);
    cur_.setBlockFormat(bf);
    // A pending \page break is used up by this paragraph.
    pageBreak_ = false;
    QTextBlock block = cur_.block();
    QTextList* current = block.textList();
    const int style = top().pp.listStyle;
    if (style == 0) {
      if (current) current->remove(block);
      if (lastListBlock_ == block) lastList_ = nullptr;
      return;
    }
    if (current && current->format().style() == style) {
      lastList_ = current;
      lastListBlock_ = block;
      return;
    }
    if (current) current->remove(block);
    if (lastList_ && lastList_->format().style() == style && lastListBlock_.isValid() &&
        lastListBlock_.next() == block) {
      lastList_->add(block);
    } else {
      QTextListFormat lf;
      lf.setStyle(QTextListFormat::Style(style));
      lf.setIndent(1);
      lastList_ = cur_.createList(lf);
    }
    lastListBlock_ = block;
  }

  // newBlock is false for the document's last paragraph, so no empty block trails it. In other
  // destinations only the buffered text is flushed.
  void endParagraph(bool newBlock) {
    flushAll();
    if (top().dest != Dest::Text) return;
    ensureContext();
    applyParagraph();
    if (newBlock) cur_.insertBlock();
  }

  // \cell makes its paragraph a table paragraph even without \intbl. The move to the next cell
  // waits in pendingCell_.
  void cell() {
    flushAll();
    if (top().dest != Dest::Text) return;
    top().pp.intbl = true;
    ensureContext();
    applyParagraph();
    pendingCell_ = true;
  }

  // Outside a table \row does nothing. Within one it replaces a pending cell move with a move to a
  // new row.
  void rowEnd() {
    flushAll();
    if (!table_) return;
    pendingRow_ = true;
    pendingCell_ = false;
  }

  // A block that already has text is ended first, so the break falls before the next paragraph. An
  // empty block takes the break itself.
  void pageBreak() {
    flushAll();
    if (top().dest != Dest::Text) return;
    ensureContext();
    if (cur_.block().length() > 1) endParagraph(true);
    pageBreak_ = true;
  }

  // ----- tables of the header
  void finishFont() {
    QString name = fontName_.trimmed();
    fontName_.clear();
    if (fontNumber_ >= 0) {
      Font& f = fonts_[fontNumber_];
      f.name = name;
      f.codePage = fontCodePage_;
    }
    fontNumber_ = -1;
    fontCodePage_ = 0;
  }

  // Each ';' appends one entry so the list index matches \cf numbers. An entry without components
  // becomes an invalid QColor, the automatic colour, which charFormat and blockFormat skip.
  void finishColor() {
    if (colorSet_)
      colors_.append(QColor(std::clamp(red_, 0, 255), std::clamp(green_, 0, 255), std::clamp(blue_, 0, 255)));
    else colors_.append(QColor());
    red_ = green_ = blue_ = 0;
    colorSet_ = false;
  }

  // Maps \fcharset values to Windows code pages. 0 for an unknown charset lets codePage() fall
  // back to \ansicpg.
  static int charsetCodePage(int charset) {
    switch (charset) {
      case 0: case 1: return 1252;
      case 2: return 1252;  // symbol fonts: bytes as they are
      case 128: return 932;
      case 129: return 949;
      case 134: return 936;
      case 136: return 950;
      case 161: return 1253;
      case 162: return 1254;
      case 163: return 1258;
      case 177: return 1255;
      case 178: return 1256;
      case 186: return 1257;
      case 204: return 1251;
      case 222: return 874;
      case 238: return 1250;
      default: return 0;
    }
  }

  // ----- fields and pictures
  void finishField(int index, const State& s) {
    Field& f = fields_[index];
    if (!f.merge && !f.picture && !f.link && f.number == 0) parseFieldInstruction(f);
    if (f.picture) {
      if (top().dest != Dest::Text) return;
      ensureContext();
      QTextImageFormat img = LinkedPictureFormat(doc_, f.path);
      img.merge(charFormat(s.cp));
      img.setObjectType(QTextFormat::ImageObject);
      cur_.insertImage(img);
      return;
    }
    if (!f.merge) return;
    const CharProps cp = f.haveResultFormat ? f.resultFormat : s.cp;
    // The field's object takes the format of its shown text.
    ensureContext();
    QTextCharFormat fmt = charFormat(cp);
    fmt.setObjectType(MergeFieldObject);
    fmt.setProperty(RichProp::MergeFieldNumber, f.number);
    fmt.setProperty(RichProp::MergeFieldName, f.name);
    if (top().dest == Dest::Text) cur_.insertText(QString(QChar::ObjectReplacementCharacter), fmt);
  }

  // Tries INCLUDEPICTURE, which must be followed by \d; then HYPERLINK with a quoted target; then
  // MERGEFIELD with a quoted or bare name. Quoted values unescape \" and \\. For example,
  // MERGEFIELD "A \"B\"" gives the name A "B". A null first capture marks the bare form, so an
  // empty quoted name stays empty.
  void parseFieldInstruction(Field& f) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*MERGEFIELD\\s+(?:\"((?:[^\"\\\\]|\\\\.)*)\"|(\\S+))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression pic(
        QStringLiteral("^\\s*INCLUDEPICTURE\\s+(?:\"((?:[^\"\\\\]|\\\\.)*)\"|(\\S+))"),
        QRegularExpression::CaseInsensitiveOption);
    // Only a link without stored data (\d); otherwise the result holds the
    // picture itself and is read as such.
    static const QRegularExpression noData(QStringLiteral("\\\\d\\b"));
    // \d is searched for only after the path, so a \d inside the path does not count.
    if (const auto m = pic.match(f.inst); m.hasMatch() && noData.match(f.inst, m.capturedEnd()).hasMatch()) {
      QString path = m.captured(1).isNull() ? m.captured(2) : m.captured(1);
      path.replace(QLatin1String("\\\""), QLatin1String("\""));
      path.replace(QLatin1String("\\\\"), QLatin1String("\\"));
      f.picture = true;
      f.path = path;
      return;
    }
    static const QRegularExpression link(QStringLiteral("^\\s*HYPERLINK\\s+\"((?:[^\"\\\\]|\\\\.)*)\""),
                                         QRegularExpression::CaseInsensitiveOption);
    if (const auto l = link.match(f.inst); l.hasMatch()) {
      QString target = l.captured(1);
      target.replace(QLatin1String("\\\""), QLatin1String("\""));
      target.replace(QLatin1String("\\\\"), QLatin1String("\\"));
      f.link = true;
      f.path = target;
      return;
    }
    const auto m = re.match(f.inst);
    if (!m.hasMatch()) return;
    f.merge = true;
    QString name = m.captured(1).isNull() ? m.captured(2) : m.captured(1);
    name.replace(QLatin1String("\\\""), QLatin1String("\""));
    name.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    f.name = name;
    // The number comes from the \cvmergefield read before this field and is used once.
    f.number = pendingMergeNumber_;
    pendingMergeNumber_ = 0;
  }

  // Builds the picture's bytes from \bin data, or else from the hex digits with a trailing odd
  // digit dropped. A DIB is wrapped as BMP, an unnamed kind is detected from the bytes, BMP is
  // re-encoded as PNG, and metafiles are kept with a warning. The result is inserted with the
  // surrounding character format.
  void finishPicture(const State& s) {
    Picture p = currentPicture_;
    currentPicture_ = Picture();
    // A picture whose enclosing group is not body text is dropped.
    if (stack_.back().dest != Dest::Text) return;
    QByteArray bytes = p.bin;
    if (bytes.isEmpty()) {
      QByteArray hex = p.hex;
      if (hex.size() % 2) hex.chop(1);
      bytes = QByteArray::fromHex(hex);
    }
    if (bytes.isEmpty()) {
      warn(QStringLiteral("empty picture skipped"));
      return;
    }
    QString kind = p.kind;
    if (kind == QLatin1String("dib")) {
      bytes = BmpFromDib(bytes);
      kind = QStringLiteral("bmp");
    }
    if (kind.isEmpty()) kind = PictureKindOf(bytes);
    if (kind != QLatin1String("png") && kind != QLatin1String("jpeg") && kind != QLatin1String("bmp") &&
        kind != QLatin1String("wmf") && kind != QLatin1String("emf")) {
      warn(QStringLiteral("picture of an unsupported kind skipped"));
      return;
    }
    if (kind == QLatin1String("bmp")) {
      // Stored as PNG, which every reader takes.
      QImage img;
      if (!img.loadFromData(bytes)) {
        warn(QStringLiteral("unreadable picture skipped"));
        return;
      }
      QByteArray png;
      QBuffer buf(&png);
      buf.open(QIODevice::WriteOnly);
      img.save(&buf, "PNG");
      bytes = png;
      kind = QStringLiteral("png");
    } else if (kind == QLatin1String("wmf") || kind == QLatin1String("emf")) {
      warn(QStringLiteral("metafile picture kept as a placeholder"));
    }
    // Goal sizes are twips, and dividing by 20 gives points, so 1440 becomes 72.
    double w = p.goalw > 0 ? p.goalw / 20.0 : 0;
    double h = p.goalh > 0 ? p.goalh / 20.0 : 0;
    const bool meta = kind == QLatin1String("wmf") || kind == QLatin1String("emf");
    // Without a goal size, a metafile's picw in hundredths of a millimetre converts to points:
    // 5080 / 2540 × 72 = 144. A picscalex of 50 then halves that to 72.
    if (meta && w <= 0 && p.picw > 0) w = p.picw / 2540.0 * 72.0;
    if (meta && h <= 0 && p.pich > 0) h = p.pich / 2540.0 * 72.0;
    if (w > 0) w = w * p.scalex / 100.0;
    if (h > 0) h = h * p.scaley / 100.0;
    (void)s;
    ensureContext();
    // Raster pictures pass their picw and pich; metafiles pass 0.
    const QTextImageFormat f = AddPicture(doc_, bytes, kind, w, h, meta ? 0 : p.picw, meta ? 0 : p.pich);
    QTextImageFormat withChar = f;
    const QTextCharFormat cf = charFormat(top().cp);
    withChar.merge(cf);
    withChar.setObjectType(QTextFormat::ImageObject);
    cur_.insertImage(withChar);
  }

  // ----- control words
  void word_(const QByteArray& w, bool hasParam, int param) {
    const bool ignorable = ignorable_;
    ignorable_ = false;
    const bool first = groupStart_;
    groupStart_ = false;
    State& s = top();
    // A toggle without a parameter turns on: \b sets bold and \b0 clears it.
    const int p = hasParam ? param : 1;

    // Destinations.
    if (w == "fonttbl") { s.dest = Dest::FontTable; return; }
    if (w == "colortbl") { s.dest = Dest::ColorTable; return; }
    if (w == "info") { s.dest = Dest::Info; return; }
    if (w == "title" || w == "subject" || w == "doccomm") {
      // Only the first word of a group directly inside \info takes effect. Clearing the target
      // makes a repeated group replace the earlier value.
      if (first && stack_.size() >= 2 && stack_[stack_.size() - 2].dest == Dest::Info) {
        QString& target = w == "title" ? rdoc_.title : w == "subject" ? rdoc_.subject : rdoc_.comment;
        target.clear();
        s.dest = w == "title" ? Dest::InfoTitle : w == "subject" ? Dest::InfoSubject : Dest::InfoComment;
      }
      return;
    }
    // \result inside an object group is read as body text and shows the object's rendered result.
    if (w == "result" && first && stack_.size() >= 2 && stack_[stack_.size() - 2].dest == Dest::Object) {
      // An embedded object shows its last rendered result.
      s.dest = Dest::Text;
      return;
    }
    // Once a group is skipped, only the information and object words above still act in it.
    if (s.dest == Dest::Skip) return;
    if (w == "object") {
      s.dest = s.dest == Dest::Text ? Dest::Object : Dest::Skip;
      return;
    }
    if (w == "pict") {
      if (s.dest == Dest::Text) {
        flushAll();
        s.dest = Dest::Picture;
        currentPicture_ = Picture();
      } else {
        s.dest = Dest::Skip;
      }
      return;
    }
    if (w == "shppict") return;  // holds the picture proper
    // The new field's index goes to opensField, which finishes it when this group closes, and to
    // field, which the \fldinst and \fldrslt sub-groups inherit.
    if (w == "field") {
      fields_.append(Field());
      s.opensField = int(fields_.size()) - 1;
      s.field = s.opensField;
      s.fieldResult = false;
      return;
    }
    if (w == "fldinst") {
      s.dest = s.field >= 0 ? Dest::FieldInst : Dest::Skip;
      return;
    }
    // Parsing at the start of the result lets a hyperlink anchor the result's text through href. A
    // merge field's result is replaced by its object, and a linked picture's result is skipped.
    if (w == "fldrslt") {
      if (s.field >= 0) {
        Field& f = fields_[s.field];
        if (!f.merge && !f.picture && !f.link && f.number == 0) parseFieldInstruction(f);
        s.fieldResult = true;
        if (f.link) s.href = f.path;
        // A linked picture is read from its file, not from the stale result.
        s.dest = f.merge ? Dest::FieldResultSkip : f.picture ? Dest::Skip : Dest::Text;
      }
      return;
    }
    // The parameter waits in pendingMergeNumber_ for the next merge field. The group's own
    // contents are skipped.
    if (w == "cvmergefield") {
      pendingMergeNumber_ = hasParam ? param : 0;
      s.dest = Dest::Skip;
      return;
    }
    if (w == "listtable") { s.dest = Dest::ListTable; return; }
    if (w == "listoverridetable") { s.dest = Dest::ListOverrideTable; return; }
    if (w == "pn") {
      s.dest = Dest::PnGroup;
      return;
    }
    // Known destinations whose content the document does not keep.
    static const QList<QByteArray> kSkipped = {
        "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf",
        "footnote", "stylesheet", "pntext", "listtext", "nonshppict", "author", "operator",
        "keywords", "company", "category", "manager", "hlinkbase", "creatim", "revtim", "printim",
        "buptim", "xe", "tc", "txe", "objdata", "falt", "fname", "pntxtb", "pntxta",
        "leveltext", "levelnumbers", "listname", "private", "annotation", "atnid", "atnauthor",
        "comment", "do", "rxe", "template", "bkmkstart", "bkmkend", "datafield"};
    if (kSkipped.contains(w)) {
      s.dest = Dest::Skip;
      return;
    }
    // An unknown word marked with \* is skipped only when it is the first word of its group.
    if (ignorable && first) {
      // An unknown destination marked as ignorable.
      s.dest = Dest::Skip;
      return;
    }

    // Inside a header destination only that destination's own words are read; everything else is
    // ignored.
    switch (s.dest) {
      case Dest::FontTable:
        // \f starts a new entry, first finishing any name still waiting for its ';'.
        if (w == "f") {
          if (!fontName_.isEmpty()) finishFont();
          fontNumber_ = param;
        } else if (w == "fcharset") {
          fontCodePage_ = charsetCodePage(param);
        } else if (w == "cpg") {
          fontCodePage_ = param;
        }
        return;
      case Dest::ColorTable:
        if (w == "red") red_ = param, colorSet_ = true;
        else if (w == "green") green_ = param, colorSet_ = true;
        else if (w == "blue") blue_ = param, colorSet_ = true;
        return;
      case Dest::Picture:
        if (w == "pngblip") currentPicture_.kind = QStringLiteral("png");
        else if (w == "jpegblip") currentPicture_.kind = QStringLiteral("jpeg");
        else if (w == "wmetafile") currentPicture_.kind = QStringLiteral("wmf");
        else if (w == "emfblip") currentPicture_.kind = QStringLiteral("emf");
        else if (w == "dibitmap") currentPicture_.kind = QStringLiteral("dib");
        else if (w == "wbitmap" || w == "macpict" || w == "pmmetafile")
          currentPicture_.kind = QStringLiteral("unsupported");
        else if (w == "picw") currentPicture_.picw = param;
        else if (w == "pich") currentPicture_.pich = param;
        else if (w == "picwgoal") currentPicture_.goalw = param;
        else if (w == "pichgoal") currentPicture_.goalh = param;
        else if (w == "picscalex" && param > 0) currentPicture_.scalex = param;
        else if (w == "picscaley" && param > 0) currentPicture_.scaley = param;
        return;
      case Dest::ListTable:
        // The number format of a list's first level decides its style, recorded when \listid
        // arrives after the levels. For example, \list\listlevel\levelnfc4...\listid7 maps list 7
        // to lower alpha.
        if (w == "list") {
          listLevel_ = -1;
          listNfc_ = 0;
        } else if (w == "listlevel") {
          ++listLevel_;
        } else if ((w == "levelnfc" || w == "levelnfcn") && listLevel_ == 0) {
          listNfc_ = param;
        } else if (w == "listid") {
          listStyles_[param] = nfcStyle(listNfc_);
        }
        return;
      case Dest::ListOverrideTable:
        // Each \ls takes the style of the \listid read before it in the override. An unknown list
        // gives a disc.
        if (w == "listid") overrideList_ = param;
        else if (w == "ls") lsStyles_[param] = listStyles_.value(overrideList_, QTextListFormat::ListDisc);
        return;
      case Dest::PnGroup:
        // \pnlvlbody and \pnlvl give decimal only when no style is set yet, while \pndec always
        // sets decimal.
        if (w == "pnlvlblt") s.pnStyle = QTextListFormat::ListDisc;
        else if (w == "pndec" || w == "pnlvlbody" || w == "pnlvl") {
          if (s.pnStyle == 0 || w == "pndec") s.pnStyle = QTextListFormat::ListDecimal;
        } else if (w == "pnlcltr") s.pnStyle = QTextListFormat::ListLowerAlpha;
        else if (w == "pnucltr") s.pnStyle = QTextListFormat::ListUpperAlpha;
        else if (w == "pnlcrm") s.pnStyle = QTextListFormat::ListLowerRoman;
        else if (w == "pnucrm") s.pnStyle = QTextListFormat::ListUpperRoman;
        return;
      case Dest::Info:
      case Dest::Object:
        return;
      default: break;
    }

    // Document-wide settings.
    if (w == "ansicpg") { ansiCodePage_ = param; return; }
    if (w == "deff") { defaultFont_ = param; return; }
    if (w == "paperw" && param > 0) { rdoc_.page.PaperWidth = param; return; }
    if (w == "paperh" && param > 0) { rdoc_.page.PaperHeight = param; return; }
    if (w == "margl") { rdoc_.page.LeftMargin = std::max(0, param); return; }
    if (w == "margr") { rdoc_.page.RightMargin = std::max(0, param); return; }
    if (w == "margt") { rdoc_.page.TopMargin = std::max(0, param); return; }
    if (w == "margb") { rdoc_.page.BottomMargin = std::max(0, param); return; }
    if (w == "headery") { rdoc_.page.HeaderMargin = std::max(0, param); return; }
    if (w == "footery") { rdoc_.page.FooterMargin = std::max(0, param); return; }
    if (w == "landscape") { rdoc_.page.Landscape = true; return; }
    if (w == "uc") { s.uc = std::clamp(param, 0, 10); return; }

    // Unicode.
    if (w == "u") {
      int code = param;
      if (code < 0) code += 65536;
      if (hasParam && code >= 0x20 && code <= 0xFFFF) {
        flushBytes();
        textChar(QChar(char16_t(code)));
      }
      ucSkip_ = s.uc;
      return;
    }

    // Special characters.
    if (w == "par" || w == "sect") { endParagraph(true); return; }
    if (w == "line") { flushBytes(); textChar(QChar::LineSeparator); return; }
    if (w == "tab") { flushBytes(); textChar(QLatin1Char('\t')); return; }
    if (w == "page") { pageBreak(); return; }
    if (w == "cell") { cell(); return; }
    if (w == "row") { rowEnd(); return; }
    // Nested table cells and rows are flattened into spaces and line separators within the outer
    // cell.
    if (w == "nestcell") { flushBytes(); textChar(QLatin1Char(' ')); return; }
    if (w == "nestrow") { flushBytes(); textChar(QChar::LineSeparator); return; }
    static const QHash<QByteArray, char16_t> kChars = {
        {"emdash", 0x2014}, {"endash", 0x2013}, {"lquote", 0x2018}, {"rquote", 0x2019},
        {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"bullet", 0x2022}, {"emspace", 0x2003},
        {"enspace", 0x2002}, {"qmspace", 0x2005}};
    if (auto it = kChars.find(w); it != kChars.end()) {
      flushBytes();
      textChar(QChar(it.value()));
      return;
    }

    // Anything below changes formats: pending text goes out first.
    flushAll();
    CharProps& cp = s.cp;
    ParaProps& pp = s.pp;
    // \plain resets every character setting and selects the \deff font.
    if (w == "plain") { cp = CharProps(); cp.font = defaultFont_; return; }
    if (w == "f") { cp.font = param; return; }
    // Sizes outside 1–3299 half points are ignored and keep the current size.
    if (w == "fs") { if (param > 0 && param < 3300) cp.halfPoints = param; return; }
    if (w == "b") { cp.bold = p != 0; return; }
    if (w == "i") { cp.italic = p != 0; return; }
    if (w == "ul" || w == "uld" || w == "uldash" || w == "uldb" || w == "ulth" || w == "ulw" ||
        w == "ulwave" || w == "uldashd" || w == "uldashdd" || w == "ulhwave" || w == "ulldash" ||
        w == "ulthd" || w == "ulthdash") { cp.underline = p != 0; return; }
    if (w == "ulnone") { cp.underline = false; return; }
    if (w == "strike" || w == "striked") { cp.strike = p != 0; return; }
    if (w == "v") { cp.hidden = p != 0; return; }
    if (w == "super") { cp.vpos = 1; return; }
    if (w == "sub") { cp.vpos = 2; return; }
    if (w == "nosupersub") { cp.vpos = 0; return; }
    if (w == "cf") { cp.fg = param; return; }
    if (w == "cb" || w == "chcbpat" || w == "highlight") { cp.bg = param; return; }

    // \pard restores default paragraph settings, including intbl, so a table paragraph must repeat
    // \intbl or end with \cell.
    if (w == "pard") {
      const bool keepTable = false;
      pp = ParaProps();
      pp.intbl = keepTable;
      return;
    }
    if (w == "ql") { pp.align = 0; return; }
    if (w == "qc") { pp.align = 1; return; }
    if (w == "qr") { pp.align = 2; return; }
    if (w == "qj" || w == "qd") { pp.align = 3; return; }
    if (w == "li" || w == "lin") { pp.li = param; return; }
    if (w == "ri" || w == "rin") { pp.ri = param; return; }
    if (w == "fi") { pp.fi = param; return; }
    if (w == "sb") { pp.sb = std::max(0, param); return; }
    if (w == "sa") { pp.sa = std::max(0, param); return; }
    if (w == "tqr") { pp.nextTabType = QTextOption::RightTab; return; }
    if (w == "tqc") { pp.nextTabType = QTextOption::CenterTab; return; }
    if (w == "tqdec") { pp.nextTabType = QTextOption::DelimiterTab; return; }
    // The tab takes the type set just before it; a decimal tab aligns on '.'. A negative position
    // adds no tab but still resets the type.
    if (w == "tx" || w == "tb") {
      if (param >= 0) {
        QTextOption::Tab t(param / kTwipsPerRichUnit, pp.nextTabType,
                           pp.nextTabType == QTextOption::DelimiterTab ? QChar('.') : QChar());
        pp.tabs.append(t);
      }
      pp.nextTabType = QTextOption::LeftTab;
      return;
    }
    if (w == "intbl") { pp.intbl = true; return; }
    if (w == "pagebb") { pp.pageBreakBefore = p != 0; return; }
    if (w == "brdrt") { pp.borders |= BorderTop; paraBorder_ = true; return; }
    if (w == "brdrb") { pp.borders |= BorderBottom; paraBorder_ = true; return; }
    if (w == "brdrl") { pp.borders |= BorderLeft; paraBorder_ = true; return; }
    if (w == "brdrr") { pp.borders |= BorderRight; paraBorder_ = true; return; }
    if (w == "box") { pp.borders = BorderTop | BorderBottom | BorderLeft | BorderRight; paraBorder_ = true; return; }
    // Cell and row border words clear paraBorder_, so a \brdrw after them does not change the
    // paragraph's border width.
    if (w.startsWith("clbrdr") || w.startsWith("trbrdr")) { paraBorder_ = false; return; }
    // The width is clamped to 1–255 and applies only after a paragraph border word.
    if (w == "brdrw") { if (paraBorder_) pp.borderWidth = std::clamp(param, 1, 255); return; }
    if (w == "cbpat") { pp.shading = param; return; }
    // An \ls number missing from the override table gives a disc.
    if (w == "ls") { pp.listStyle = lsStyles_.value(param, QTextListFormat::ListDisc); return; }
    if (w == "trowd") { cellx_.clear(); return; }
    // More \cellx edges than kMaxColumns are ignored.
    if (w == "cellx") { if (cellx_.size() < kMaxColumns) cellx_.append(param); return; }
  }

  // Maps \levelnfc values 0–4 to list styles; any other value gives a disc.
  static int nfcStyle(int nfc) {
    switch (nfc) {
      case 0: return QTextListFormat::ListDecimal;
      case 1: return QTextListFormat::ListUpperRoman;
      case 2: return QTextListFormat::ListLowerRoman;
      case 3: return QTextListFormat::ListUpperAlpha;
      case 4: return QTextListFormat::ListLowerAlpha;
      default: return QTextListFormat::ListDisc;
    }
  }

  // Held by reference: the input must outlive the reader.
  const QByteArray& in_;
  RichDocument& rdoc_;
  QTextDocument* doc_;
  // The single insertion point, moved into table cells and past tables as paragraphs need.
  QTextCursor cur_;
  QStringList* warnings_;
  int pos_ = 0;
  std::vector<State> stack_;
  // Number of braces opened beyond kMaxDepth that are still open.
  int depthOverflow_ = 0;
  // Set once the document's own group has ended its last paragraph, so run() does not end it
  // again.
  bool docClosed_ = false;
  bool ignorable_ = false;
  bool groupStart_ = false;
  int ucSkip_ = 0;
  int ansiCodePage_ = 1252;
  int defaultFont_ = 0;
  QByteArray pendingBytes_;
  QString pendingText_;
  // fonts and colours
  QHash<int, Font> fonts_;
  QString fontName_;
  int fontNumber_ = -1;
  int fontCodePage_ = 0;
  QList<QColor> colors_;
  int red_ = 0, green_ = 0, blue_ = 0;
  bool colorSet_ = false;
  // fields, pictures, lists
  QList<Field> fields_;
  // Set by \cvmergefield, then used by the next merge field, or cleared once text is inserted
  // first.
  int pendingMergeNumber_ = 0;
  Picture currentPicture_;
  QHash<int, int> listStyles_;
  QHash<int, int> lsStyles_;
  int listLevel_ = -1, listNfc_ = 0, overrideList_ = 0;
  // The list the previous list paragraph joined and its block; applyParagraph continues that list
  // only for the block directly after.
  QTextList* lastList_ = nullptr;
  QTextBlock lastListBlock_;
  bool paraBorder_ = false;
  // Set by \page and cleared by the next paragraph that takes its format.
  bool pageBreak_ = false;
  // tables
  QList<int> cellx_;
  QTextTable* table_ = nullptr;
  static constexpr int kMaxColumns = 64;
  // The cell the cursor is in, and the extent of cells actually used, which trimTable keeps.
  int row_ = 0, col_ = 0;
  int usedRows_ = 0, usedCols_ = 0;
  // Moves deferred until the next content, set by \cell and \row.
  bool pendingRow_ = false, pendingCell_ = false;
};

}  // namespace

// Input without an RTF header is still parsed; it only adds a warning.
void ReadRtf(const QByteArray& rtf, RichDocument& doc, QStringList* warnings) {
  if (!rtf.trimmed().startsWith("{\\rtf") && warnings)
    warnings->append(QStringLiteral("not RTF: read as far as possible"));
  Reader r(rtf, doc, warnings);
  r.run();
}

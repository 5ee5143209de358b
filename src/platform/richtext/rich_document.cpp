/*
 * Keeps a rich-text document in a QTextDocument together with its page setup, title, subject and
 * comment, and moves it between RTF, HTML and plain text through loadAny, the file functions and
 * the to... writers. Merge fields are single object-replacement characters whose format carries a
 * number and a name; a handler registered by PrepareRichTextDocument draws them, and mergeInPlace
 * replaces them with text. Pictures are kept as two document resources, a drawable image and the
 * raw bytes, named from a per-document counter held as a property so that names stay unique across
 * inserts, copies and pastes.
 */
#include "platform/richtext/rich_document.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextObjectInterface>

#include "platform/richtext/rich_internal.h"
#include "platform/richtext/rtf.h"

using namespace richtext_internal;

namespace {

// Set on the layout once the field handler is registered, so that a second PrepareRichTextDocument
// call on the same layout registers nothing again.
const char* kPreparedProperty = "corvantaRichPrepared";
// The last number used in picture resource names; AddPicture and InsertRichText raise it by one
// per new picture, so a document whose counter is 4 names its next pair with 5.
const char* kPictureSeqProperty = "corvantaPictureSeq";

// Draws a merge field as «name» in its own character format on a light
// background so that fields stand out from typed text.
class MergeFieldHandler : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)
 public:
  explicit MergeFieldHandler(QObject* parent) : QObject(parent) {}

  // The width is that of the «name» text in the field's own font resolved against the document
  // default, so a field takes as much room as its displayed name.
  QSizeF intrinsicSize(QTextDocument* doc, int, const QTextFormat& format) override {
    const QTextCharFormat cf = format.toCharFormat();
    QFontMetricsF fm(fontOf(doc, cf));
    const QString text = MergeFieldDisplay(cf.property(RichProp::MergeFieldName).toString());
    // The object sits on the baseline; its height is the ascent so that the
    // line keeps its height.
    return QSizeF(fm.horizontalAdvance(text), fm.ascent());
  }

  // Fills the whole rect grey, then writes the text at the rect's bottom, which is the baseline
  // because intrinsicSize gives the ascent as height; a field with no foreground brush is drawn
  // black, and save/restore leaves the painter's font and pen as they were for the text that
  // follows.
  void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int,
                  const QTextFormat& format) override {
    const QTextCharFormat cf = format.toCharFormat();
    const QString text = MergeFieldDisplay(cf.property(RichProp::MergeFieldName).toString());
    painter->save();
    painter->fillRect(rect, QColor(230, 230, 230));
    painter->setFont(fontOf(doc, cf));
    QBrush fg = cf.foreground();
    painter->setPen(fg.style() == Qt::NoBrush ? QColor(Qt::black) : fg.color());
    painter->drawText(QPointF(rect.left(), rect.bottom()), text);
    painter->restore();
  }

 private:
  // Properties the field's format does not set fall back to the document's default font.
  static QFont fontOf(QTextDocument* doc, const QTextCharFormat& cf) {
    QFont f = doc->defaultFont();
    return cf.font().resolve(f);
  }
};

// A byte-order mark means UTF-8 without further checks; otherwise bytes are tried as UTF-8 and, on
// any decoding error, passed to DecodeCp1252 instead.
QString DecodeTextFile(const QByteArray& raw) {
  QByteArray bytes = raw;
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString s = utf8.decode(bytes);
  if (!utf8.hasError()) return s;
  return DecodeCp1252(bytes);
}

// Plain text of one block: fields as «name», pictures left out.
QString BlockPlainText(const QTextBlock& block) {
  QString out;
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment frag = it.fragment();
    if (!frag.isValid()) continue;
    const QTextCharFormat cf = frag.charFormat();
    const QString t = frag.text();
    // A field fragment holds one replacement character per field sharing that format, so each
    // character yields its own «name»: two adjacent identical fields give «name»«name».
    if (IsMergeField(cf)) {
      for (int i = 0; i < t.size(); ++i)
        out += MergeFieldDisplay(cf.property(RichProp::MergeFieldName).toString());
    } else if (cf.isImageFormat()) {
      continue;
    } else {
      for (QChar c : t) {
        // Replacement characters outside field formats are dropped; line and paragraph separators
        // inside a block become newlines.
        if (c == QChar::ObjectReplacementCharacter) continue;
        if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
          out += QLatin1Char('\n');
        else
          out += c;
      }
    }
  }
  return out;
}

// Drawn in place of a picture whose bytes cannot be decoded: a grey 48×48 square with a border and
// both diagonals.
QImage PlaceholderImage() {
  QImage img(48, 48, QImage::Format_RGB32);
  img.fill(QColor(220, 220, 220));
  QPainter p(&img);
  p.setPen(QColor(120, 120, 120));
  p.drawRect(0, 0, 47, 47);
  p.drawLine(0, 0, 47, 47);
  p.drawLine(0, 47, 47, 0);
  return img;
}

}  // namespace

// ---------------------------------------------------------------------------
// Inline objects

QString MergeFieldDisplay(const QString& name) {
  return QChar(0x00AB) + name + QChar(0x00BB);
}

bool IsMergeField(const QTextCharFormat& f) { return f.objectType() == MergeFieldObject; }

// Clears only the object type and the two field properties, keeping font and colour, so the result
// formats ordinary text the way the field looked.
QTextCharFormat WithoutMergeField(QTextCharFormat f) {
  f.clearProperty(QTextFormat::ObjectType);
  f.clearProperty(RichProp::MergeFieldNumber);
  f.clearProperty(RichProp::MergeFieldName);
  return f;
}

// Registers the field handler once per layout; the handler is parented to the document, and a null
// document does nothing.
void PrepareRichTextDocument(QTextDocument* doc) {
  if (!doc) return;
  QAbstractTextDocumentLayout* layout = doc->documentLayout();
  if (layout->property(kPreparedProperty).toBool()) return;
  layout->registerHandler(MergeFieldObject, new MergeFieldHandler(doc));
  layout->setProperty(kPreparedProperty, true);
}

// The base is the caret's format minus any field properties, so inserting right after another
// field does not copy that field's number or name into the new one or into text typed next.
void InsertMergeField(QTextCursor& cursor, int number, const QString& name) {
  const QTextCharFormat base = WithoutMergeField(cursor.charFormat());
  QTextCharFormat fmt = base;
  fmt.setObjectType(MergeFieldObject);
  fmt.setProperty(RichProp::MergeFieldNumber, number);
  fmt.setProperty(RichProp::MergeFieldName, name);
  cursor.insertText(QString(QChar::ObjectReplacementCharacter), fmt);
  // Text typed after the field must not continue the field's format.
  cursor.setCharFormat(base);
}

// A page break is a new block with the current block's format plus a break-before policy;
// toPlainText writes it as a form feed and setPlainText reads a form feed back the same way.
void InsertPageBreak(QTextCursor& cursor) {
  QTextBlockFormat bf = cursor.blockFormat();
  bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  const QTextCharFormat cf = cursor.charFormat();
  cursor.insertBlock(bf, cf);
}

// Picture resources live in the source document, so each picture is copied into the target under
// fresh names from the target's counter, and the clone's image formats are renamed before its
// fragment is inserted; `from` itself is not edited.
void InsertRichText(QTextCursor& cursor, const QTextDocument* from) {
  QTextDocument* to = cursor.document();
  if (!from || !to) return;
  std::unique_ptr<QTextDocument> copy(from->clone());
  struct Renamed {
    int position, length;
    QTextImageFormat format;
  };
  QList<Renamed> renames;
  QHash<QString, std::pair<QString, QString>> names;  // picture name -> its new picture and data names
  for (QTextBlock b = copy->begin(); b.isValid(); b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      if (!frag.isValid() || !frag.charFormat().isImageFormat()) continue;
      QTextImageFormat im = frag.charFormat().toImageFormat();
      const QVariant image = from->resource(QTextDocument::ImageResource, QUrl(im.name()));
      if (!image.isValid()) continue;  // nothing to carry: the writer will say so
      // A picture used several times in the source is copied once; later uses reuse the names
      // chosen for the first.
      auto known = names.find(im.name());
      if (known == names.end()) {
        const int seq = to->property(kPictureSeqProperty).toInt() + 1;
        to->setProperty(kPictureSeqProperty, seq);
        const std::pair<QString, QString> fresh{QStringLiteral("corvanta-pic:%1").arg(seq),
                                                QStringLiteral("corvanta-raw:%1").arg(seq)};
        to->addResource(QTextDocument::ImageResource, QUrl(fresh.first), image);
        const QString raw = im.property(RichProp::PictureData).toString();
        // Raw bytes are carried only when the picture names them and the source holds them;
        // otherwise only the drawable image comes across.
        const QVariant bytes = raw.isEmpty() ? QVariant() : from->resource(QTextDocument::UserResource, QUrl(raw));
        if (bytes.isValid()) to->addResource(QTextDocument::UserResource, QUrl(fresh.second), bytes);
        known = names.insert(im.name(), fresh);
      }
      im.setName(known->first);
      const QString raw = im.property(RichProp::PictureData).toString();
      // The data name is replaced only where the picture had one.
      if (!raw.isEmpty()) im.setProperty(RichProp::PictureData, known->second);
      // Positions are collected in this pass and formats set in a second one; setting a char
      // format changes only formatting, so the recorded positions stay valid.
      renames.append({frag.position(), frag.length(), im});
    }
  }
  QTextCursor edit(copy.get());
  for (const Renamed& r : renames) {
    edit.setPosition(r.position);
    edit.setPosition(r.position + r.length, QTextCursor::KeepAnchor);
    edit.setCharFormat(r.format);
  }
  cursor.insertFragment(QTextDocumentFragment(copy.get()));
}

QString MissingPicturesMessage(int count) {
  return QStringLiteral("%1 picture(s) of this document cannot be stored: the picture data is missing "
                        "(a picture pasted as a link, for example).\r\rThe rest of the document is stored; "
                        "insert the picture(s) again from a file.")
      .arg(count);
}

// Recognises a kind from the leading bytes only and returns an empty string for anything unknown,
// empty input included; BMP also needs more than 26 bytes and EMF more than 44, since its marker
// is read at offset 40.
QString PictureKindOf(const QByteArray& b) {
  if (b.startsWith("\x89PNG\r\n\x1a\n")) return QStringLiteral("png");
  if (b.startsWith("\xFF\xD8\xFF")) return QStringLiteral("jpeg");
  if (b.startsWith("BM") && b.size() > 26) return QStringLiteral("bmp");
  if (b.startsWith("GIF8")) return QStringLiteral("gif");
  if (b.startsWith(QByteArray("\xD7\xCD\xC6\x9A", 4))) return QStringLiteral("wmf");
  if (b.size() >= 4 && (b.startsWith(QByteArray("\x01\x00\x09\x00", 4)) ||
                        b.startsWith(QByteArray("\x02\x00\x09\x00", 4))))
    return QStringLiteral("wmf");
  if (b.size() > 44 && b.startsWith(QByteArray("\x01\x00\x00\x00", 4)) && b.mid(40, 4) == " EMF")
    return QStringLiteral("emf");
  return QString();
}

// Metafiles get their own message; GIF, unknown kinds and bytes Qt cannot decode are refused; PNG
// and JPEG are stored as given. A width or height of zero or less is filled in from the picture by
// AddPicture.
bool InsertPictureBytes(QTextCursor& cursor, const QByteArray& bytes, QString* error,
                        double widthPt, double heightPt) {
  const QString kind = PictureKindOf(bytes);
  if (kind == QLatin1String("wmf") || kind == QLatin1String("emf")) {
    if (error)
      *error = QStringLiteral("Windows metafile pictures (WMF, EMF) cannot be inserted.\r"
                              "Please convert the picture to PNG, JPEG or BMP first.");
    return false;
  }
  QImage img;
  if (kind.isEmpty() || kind == QLatin1String("gif") || !img.loadFromData(bytes)) {
    if (error) *error = QStringLiteral("The file is not a picture that can be inserted (PNG, JPEG or BMP).");
    return false;
  }
  QByteArray stored = bytes;
  QString storedKind = kind;
  if (kind == QLatin1String("bmp")) {
    // RTF readers take PNG everywhere; a BMP is stored as PNG.
    QBuffer buf(&stored);
    // The buffer writes into `stored`, so clearing it first makes the PNG encoding replace the
    // original BMP bytes.
    stored.clear();
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    storedKind = QStringLiteral("png");
  }
  const QTextImageFormat f =
      AddPicture(cursor.document(), stored, storedKind, widthPt, heightPt);
  cursor.insertImage(f);
  return true;
}

// Unlike InsertPictureBytes this never fails: an unreadable, oversized or unknown file still
// yields a format, drawn with the placeholder by AddPicture, with the path kept as the link.
QTextImageFormat LinkedPictureFormat(QTextDocument* doc, const QString& path, double widthPt, double heightPt) {
  // A link read from a document names any path: only an ordinary file of a
  // picture's size is read (never a device or a pipe).
  constexpr qint64 kMaxLinkedPicture = 64 * 1024 * 1024;
  QByteArray bytes;
  const QFileInfo info(path);
  QFile f(path);
  // The size is checked before opening, so a 100 MB file is never read and leaves the bytes empty.
  if (info.isFile() && info.size() <= kMaxLinkedPicture && f.open(QIODevice::ReadOnly)) bytes = f.readAll();
  QString kind = PictureKindOf(bytes);
  if (kind == QLatin1String("bmp")) {
    QImage img;
    if (img.loadFromData(bytes)) {
      bytes.clear();
      QBuffer buf(&bytes);
      buf.open(QIODevice::WriteOnly);
      img.save(&buf, "PNG");
      kind = QStringLiteral("png");
    }
  }
  QTextImageFormat img = AddPicture(doc, bytes, kind, widthPt, heightPt);
  img.setProperty(RichProp::PictureLink, path);
  return img;
}

// The file is read twice: once here to check it through a throwaway document, then again by
// LinkedPictureFormat, which keeps the absolute path.
bool InsertLinkedPicture(QTextCursor& cursor, const QString& path, QString* error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("Cannot open file %1").arg(QDir::toNativeSeparators(path));
    return false;
  }
  // The same pictures as embedding, so that a link never holds what could
  // not be shown.
  QTextDocument probe;
  QTextCursor pc(&probe);
  if (!InsertPictureBytes(pc, f.readAll(), error)) return false;
  cursor.insertImage(LinkedPictureFormat(cursor.document(), QFileInfo(path).absoluteFilePath()));
  return true;
}

namespace richtext_internal {

// Both resources are added even for undrawable kinds: the raw bytes always go under the data name,
// and the image is the decoded picture or the placeholder.
QTextImageFormat AddPicture(QTextDocument* doc, const QByteArray& bytes, const QString& kind,
                            double widthPt, double heightPt, int pixelWidth, int pixelHeight) {
  const int seq = doc->property(kPictureSeqProperty).toInt() + 1;
  doc->setProperty(kPictureSeqProperty, seq);
  const QString name = QStringLiteral("corvanta-pic:%1").arg(seq);
  const QString raw = QStringLiteral("corvanta-raw:%1").arg(seq);
  QImage img;
  // Only these kinds are decoded; wmf, emf and empty kinds get the placeholder.
  if (kind == QLatin1String("png") || kind == QLatin1String("jpeg") || kind == QLatin1String("bmp"))
    img.loadFromData(bytes);
  const bool drawable = !img.isNull();
  if (!drawable) img = PlaceholderImage();
  doc->addResource(QTextDocument::ImageResource, QUrl(name), img);
  doc->addResource(QTextDocument::UserResource, QUrl(raw), bytes);
  QTextImageFormat f;
  f.setName(name);
  f.setProperty(RichProp::PictureKind, kind);
  f.setProperty(RichProp::PictureData, raw);
  // Sizes given in points are scaled to document units; a missing side is taken from the pixel
  // size, which for an undrawable picture is the caller's pixelWidth/pixelHeight when positive,
  // else 48.
  double w = widthPt * kRichUnitsPerPoint, h = heightPt * kRichUnitsPerPoint;
  if (w <= 0 || h <= 0) {
    const int pw = drawable ? img.width() : (pixelWidth > 0 ? pixelWidth : 48);
    const int ph = drawable ? img.height() : (pixelHeight > 0 ? pixelHeight : 48);
    // Neither side given: the pixel size is used directly. One given: the other keeps the aspect
    // ratio, e.g. w given and a 200×100 px picture gives h = w·100/200 = w/2; max(1, …) avoids
    // dividing by zero.
    if (w <= 0 && h <= 0) {
      w = pw;
      h = ph;
    } else if (w <= 0) {
      w = h * pw / std::max(1, ph);
    } else {
      h = w * ph / std::max(1, pw);
    }
  }
  f.setWidth(w);
  f.setHeight(h);
  return f;
}

// Prepends a 14-byte BMP file header to a bare DIB so that image loaders accept it; input under 40
// bytes gives an empty array, which also keeps every read below within range.
QByteArray BmpFromDib(const QByteArray& dib) {
  if (dib.size() < 40) return QByteArray();
  const auto u32 = [&](int at) {
    return quint32(quint8(dib[at])) | quint32(quint8(dib[at + 1])) << 8 |
           quint32(quint8(dib[at + 2])) << 16 | quint32(quint8(dib[at + 3])) << 24;
  };
  const auto u16 = [&](int at) { return quint32(quint8(dib[at])) | quint32(quint8(dib[at + 1])) << 8; };
  const quint32 headerSize = u32(0);
  const quint32 bitCount = u16(14);
  // The palette count is read only from a header of at least 36 bytes; a zero count at 8 bits or
  // fewer means the full 2^bits palette.
  quint32 colors = headerSize >= 36 ? u32(32) : 0;
  if (colors == 0 && bitCount <= 8) colors = 1u << bitCount;
  const quint32 compression = u32(16);
  // Compression 3 with a 40-byte header means three 4-byte colour masks follow the header.
  quint32 masks = (compression == 3 && headerSize == 40) ? 12 : 0;
  // Offset of the pixel data, e.g. 8 bits, 40-byte header, zero palette count: 14 + 40 + 0 + 256·4
  // = 1078.
  const quint32 offset = 14 + headerSize + masks + colors * 4;
  QByteArray out;
  out.reserve(dib.size() + 14);
  const quint32 total = quint32(dib.size()) + 14;
  out.append("BM");
  // File size, four reserved zero bytes and the pixel offset, each written as four little-endian
  // bytes.
  for (quint32 v : {total, quint32(0), offset})
    for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xFF));
  out.append(dib);
  return out;
}

}  // namespace richtext_internal

// ---------------------------------------------------------------------------
// RichDocument

RichDocument::RichDocument() : doc_(std::make_unique<QTextDocument>()) {
  // New documents default to Arial 10, keep undo history and are ready to draw fields.
  doc_->setDefaultFont(QFont(QStringLiteral("Arial"), 10));
  doc_->setUndoRedoEnabled(true);
  PrepareRichTextDocument(doc_.get());
}

RichDocument::RichDocument(const RichDocument& other)
    : page(other.page), title(other.title), subject(other.subject), comment(other.comment) {
  doc_.reset(other.doc_->clone());
  // The picture counter is copied explicitly so that new pictures in the copy continue after the
  // source's names instead of reusing them.
  doc_->setProperty(kPictureSeqProperty, other.doc_->property(kPictureSeqProperty));
  // The clone has its own layout, so the field handler is registered on it.
  PrepareRichTextDocument(doc_.get());
}

RichDocument& RichDocument::operator=(const RichDocument& other) {
  if (this != &other) {
    // The full copy is built first; this object changes only once the clone exists.
    RichDocument copy(other);
    std::swap(doc_, copy.doc_);
    page = other.page;
    title = other.title;
    subject = other.subject;
    comment = other.comment;
  }
  return *this;
}

RichDocument::~RichDocument() = default;

// The default font survives clearing while page setup and metadata go back to their defaults; the
// picture counter is left as is, so names keep counting up.
void RichDocument::clear() {
  const QFont f = doc_->defaultFont();
  doc_->clear();
  doc_->setDefaultFont(f);
  page = TPageSetup();
  title.clear();
  subject.clear();
  comment.clear();
}

bool RichDocument::isEmpty() const { return doc_->isEmpty(); }

// Clearing first keeps page setup and metadata of an earlier document from surviving a file that
// lacks them.
void RichDocument::loadRtf(const QByteArray& rtf, QStringList* warnings) {
  clear();
  ReadRtf(rtf, *this, warnings);
}

QByteArray RichDocument::toRtf(QStringList* missing) const { return WriteRtf(*this, missing); }

// Line breaks in any of the three styles become blocks and each form feed within a line starts a
// block with a page break, e.g. "a\fb\nc" gives blocks a, b (break before) and c.
void RichDocument::setPlainText(const QString& text) {
  clear();
  QString t = text;
  t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QTextCursor c(doc_.get());
  // One edit block so that a single undo removes the whole load.
  c.beginEditBlock();
  const QStringList lines = t.split(QLatin1Char('\n'));
  bool first = true;
  for (const QString& line : lines) {
    const QStringList pages = line.split(QLatin1Char('\f'));
    for (int i = 0; i < pages.size(); ++i) {
      if (i > 0) {
        InsertPageBreak(c);
      } else if (!first) {
        c.insertBlock();
      }
      first = false;
      QString part = pages[i];
      part.replace(QLatin1Char('\t'), QLatin1Char('\t'));
      c.insertText(part);
    }
  }
  c.endEditBlock();
}

// Blocks are joined by newlines and a break-before block adds a form feed after its newline, the
// inverse of setPlainText; a break on the first block is not written.
QString RichDocument::toPlainText() const {
  QStringList lines;
  QString out;
  bool first = true;
  for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
    if (!first) out += QLatin1Char('\n');
    if (!first && b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
      out += QLatin1Char('\f');
    first = false;
    out += BlockPlainText(b);
  }
  return out;
}

void RichDocument::loadPlainBytes(const QByteArray& bytes) { setPlainText(DecodeTextFile(bytes)); }

QByteArray RichDocument::toPlainBytes() const {
  QString text = toPlainText();
  text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  // Windows-1252 when every character has a byte there (what other programs
  // of the office expect); UTF-8 with a BOM otherwise so nothing is lost.
  QByteArray out;
  out.reserve(text.size());
  for (QChar c : text) {
    const int b = UnicodeToCp1252(c);
    // The first character without a code-page byte switches the whole file to UTF-8 with a BOM.
    if (b < 0) return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    out.append(char(b));
  }
  return out;
}

// Page setup, subject and comment stay at their cleared defaults; only the title is taken from the
// HTML.
void RichDocument::setHtml(const QString& html) {
  clear();
  doc_->setHtml(html);
  PrepareRichTextDocument(doc_.get());
  title = doc_->metaInformation(QTextDocument::DocumentTitle);
}

QString RichDocument::toHtml() const {
  // Exports a merged copy in which fields become visible «name» text; the document itself is not
  // changed.
  RichDocument shown = merged([](int, const QString& name) { return MergeFieldDisplay(name); });
  shown.doc_->setMetaInformation(QTextDocument::DocumentTitle, title);
  // The page margins an editor's page view gives the text are the view's,
  // not the document's: HTML would keep them as the body's margins.
  QTextFrameFormat root = shown.doc_->rootFrame()->frameFormat();
  root.setMargin(shown.doc_->documentMargin());
  shown.doc_->rootFrame()->setFrameFormat(root);
  return shown.doc_->toHtml();
}

// Skips a BOM and leading blanks, line ends and NULs; then "{\rtf" means RTF, a '<' whose first
// 2048 bytes contain one of the listed tags in any case means HTML, and anything else, empty input
// included, is plain text.
TextKind RichDocument::sniff(const QByteArray& bytes) {
  int i = 0;
  if (bytes.startsWith("\xEF\xBB\xBF")) i = 3;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' ||
                              bytes[i] == '\n' || bytes[i] == '\0'))
    ++i;
  if (bytes.mid(i, 5) == "{\\rtf") return TextKind::Rtf;
  if (i < bytes.size() && bytes[i] == '<') {
    const QByteArray head = bytes.mid(i, 2048).toLower();
    for (const char* tag : {"<!doctype html", "<html", "<head", "<body", "<meta", "<title", "<p>",
                            "<p ", "<div", "<table", "<br", "<span", "<b>", "<i>", "<h1", "<h2",
                            "<ul", "<ol", "<font", "<!--"})
      if (head.contains(tag)) return TextKind::Html;
  }
  return TextKind::Plain;
}

TextKind RichDocument::loadAny(const QByteArray& bytes) {
  const TextKind kind = sniff(bytes);
  switch (kind) {
    case TextKind::Rtf: {
      // Only a BOM and blanks precede the marker sniff found, so its first occurrence is that
      // marker and the skipped bytes are dropped.
      int start = bytes.indexOf("{\\rtf");
      loadRtf(bytes.mid(start));
      break;
    }
    // HTML is decoded by the text-file rules: BOM, UTF-8, then the fallback.
    case TextKind::Html: setHtml(DecodeTextFile(bytes)); break;
    case TextKind::Plain: loadPlainBytes(bytes); break;
  }
  return kind;
}

// Only opening can fail; any content loads as whatever sniff decides, and RTF reading warnings are
// not collected.
bool RichDocument::loadFromFile(const QString& path, QString* error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("Cannot open file %1").arg(QDir::toNativeSeparators(path));
    return false;
  }
  const QByteArray bytes = f.readAll();
  loadAny(bytes);
  return true;
}

// The kind follows the extension: txt is plain, htm or html is HTML, any other or none is RTF.
bool RichDocument::saveToFile(const QString& path, QString* error) const {
  const QString ext = QFileInfo(path).suffix().toLower();
  TextKind kind = TextKind::Rtf;
  if (ext == QLatin1String("txt")) kind = TextKind::Plain;
  else if (ext == QLatin1String("htm") || ext == QLatin1String("html")) kind = TextKind::Html;
  return saveToFile(path, kind, error);
}

bool RichDocument::saveToFile(const QString& path, TextKind kind, QString* error) const {
  QByteArray bytes;
  switch (kind) {
    case TextKind::Rtf: bytes = toRtf(); break;
    case TextKind::Plain: bytes = toPlainBytes(); break;
    case TextKind::Html: bytes = toHtml().toUtf8(); break;
  }
  // QSaveFile replaces the target only on commit, so a failed write leaves an existing file
  // untouched.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
    if (error)
      *error = QStringLiteral("Cannot write file %1: %2")
                   .arg(QDir::toNativeSeparators(path), f.errorString());
    return false;
  }
  return true;
}

// One entry per field character in document order, so positions rise and mergeInPlace can walk
// them backwards.
QList<MergeFieldRef> RichDocument::mergeFields() const {
  QList<MergeFieldRef> out;
  for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      if (!frag.isValid()) continue;
      const QTextCharFormat cf = frag.charFormat();
      if (!IsMergeField(cf)) continue;
      for (int i = 0; i < frag.length(); ++i)
        out.append({frag.position() + i, cf.property(RichProp::MergeFieldNumber).toInt(),
                    cf.property(RichProp::MergeFieldName).toString()});
    }
  }
  return out;
}

RichDocument RichDocument::merged(const MergeTextFn& text) const {
  RichDocument copy(*this);
  copy.mergeInPlace(text);
  return copy;
}

// Each field becomes the text `text` returns, in the field's format without field properties; a
// null function just removes the fields. Newlines in a value start new blocks, e.g. "a\r\nb" gives
// two paragraphs.
void RichDocument::mergeInPlace(const MergeTextFn& text) {
  const QList<MergeFieldRef> fields = mergeFields();
  if (fields.isEmpty()) return;
  QTextCursor c(doc_.get());
  c.beginEditBlock();
  // From the end so that earlier positions stay valid.
  for (auto it = fields.crbegin(); it != fields.crend(); ++it) {
    c.setPosition(it->position);
    c.setPosition(it->position + 1, QTextCursor::KeepAnchor);
    const QTextCharFormat fmt = WithoutMergeField(c.charFormat());
    QString value = text ? text(it->number, it->name) : QString();
    c.removeSelectedText();
    value.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList parts = value.split(QLatin1Char('\n'));
    for (int i = 0; i < parts.size(); ++i) {
      // New blocks copy the current block's format; empty parts insert nothing, so "a\n\nb" still
      // leaves an empty paragraph between a and b.
      if (i > 0) c.insertBlock(c.blockFormat(), fmt);
      if (!parts[i].isEmpty()) c.insertText(parts[i], fmt);
    }
  }
  c.endEditBlock();
}

#include "rich_document.moc"

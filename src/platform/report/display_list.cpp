#include "platform/report/display_list.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPen>
#include <QTemporaryFile>
#include <QDataStream>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

QImage& referenceDevice() {
  static QImage device = [] {
    QImage img(4, 4, QImage::Format_ARGB32);
    const int dpm = int(std::lround(ReportMetrics::kReferenceDpi / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    return img;
  }();
  return device;
}

// The advances of the printable ASCII characters in one font. A text made
// only of them is as wide as the sum of its characters' advances when the
// font's shaping of such texts neither substitutes nor moves glyphs by their
// neighbours (kerning is off for report fonts): the advances are multiples of
// 1/64 pixel, so the sum is exactly the one the shaper makes. Whether that
// holds is checked once per font, on one text holding every pair of these
// characters, and only for fonts that measure many different texts (names,
// policy numbers), where shaping each one costs most of a printout.
struct AsciiAdvances {
  enum State { Unchecked, Usable, Unusable };
  State state = Unchecked;
  double advance[128] = {};  // pixels at the reference resolution
};

constexpr int kFirstAscii = 0x20, kLastAscii = 0x7e;
// Distinct texts measured by shaping before the check is made.
constexpr int kShapedBeforeCheck = 256;

void checkAsciiAdvances(const QFontMetricsF& fm, AsciiAdvances& a) {
  a.state = AsciiAdvances::Unusable;
  for (int c = kFirstAscii; c <= kLastAscii; ++c) a.advance[c] = fm.horizontalAdvance(QString(QChar(c)));
  // Every ordered pair once: each character followed by each one.
  constexpr int n = kLastAscii - kFirstAscii + 1;
  QString pairs;
  pairs.reserve(n * n * 2);
  double sum = 0;
  for (int x = kFirstAscii; x <= kLastAscii; ++x)
    for (int y = kFirstAscii; y <= kLastAscii; ++y) {
      pairs += QChar(x);
      pairs += QChar(y);
      sum += a.advance[x] + a.advance[y];
    }
  // Repeated pairs meet their neighbours too: "ab" + "ac" holds "ba".
  if (fm.horizontalAdvance(pairs) == sum) a.state = AsciiAdvances::Usable;
}

// The width (reference pixels) of a text of printable ASCII characters by
// their advances; false when the text holds another character.
bool asciiWidth(const AsciiAdvances& a, const QString& text, double& width) {
  double sum = 0;
  for (QChar ch : text) {
    const char16_t c = ch.unicode();
    if (c < kFirstAscii || c > kLastAscii) return false;
    sum += a.advance[c];
  }
  width = sum;
  return true;
}

struct Metrics {
  double ascent = 0, descent = 0, lineHeight = 0, avgChar = 0;
  std::shared_ptr<QFontMetricsF> fm;  // for widths
  // Widths (inches) of the texts measured so far: a report prints the same
  // texts (names, dates, amounts, captions) again and again.
  std::shared_ptr<QHash<QString, double>> widths = std::make_shared<QHash<QString, double>>();
  std::shared_ptr<AsciiAdvances> ascii = std::make_shared<AsciiAdvances>();
};

QString metricsKey(const TReportFont& f) {
  return f.name.toLower() + QLatin1Char('|') + QString::number(f.size, 'f', 3) +
         (f.bold ? QLatin1Char('b') : QLatin1Char('-')) + (f.italic ? QLatin1Char('i') : QLatin1Char('-'));
}

const Metrics& metricsFor(const TReportFont& font) {
  static QHash<QString, Metrics> cache;
  // Text after text comes in the same font: the last one answers without a key.
  static TReportFont lastFont;
  static const Metrics* last = nullptr;
  if (last && font.size == lastFont.size && font.bold == lastFont.bold && font.italic == lastFont.italic &&
      font.name == lastFont.name)
    return *last;
  const QString key = metricsKey(font);
  auto it = cache.find(key);
  if (it != cache.end()) {
    lastFont = font;
    last = &it.value();
    return *last;
  }
  ReportMetrics::ensureFonts();
  QFontMetricsF fm(font.qfont(), &referenceDevice());
  const double dpi = ReportMetrics::kReferenceDpi;
  Metrics m;
  m.ascent = fm.ascent() / dpi;
  m.descent = fm.descent() / dpi;
  m.lineHeight = fm.lineSpacing() / dpi;
  m.avgChar = fm.averageCharWidth() / dpi;
  m.fm = std::make_shared<QFontMetricsF>(fm);
  // Inserting may move the entries: the last one is looked up again.
  last = nullptr;
  return cache.insert(key, m).value();
}

QString num(double v) { return QString::number(v + 0.0, 'f', 2).replace(QLatin1String("-0.00"), QLatin1String("0.00")); }

QString linesText(unsigned lines) {
  QString s;
  if (lines & blLeft) s += QLatin1Char('L');
  if (lines & blTop) s += QLatin1Char('T');
  if (lines & blRight) s += QLatin1Char('R');
  if (lines & blBottom) s += QLatin1Char('B');
  return s.isEmpty() ? QStringLiteral("-") : s;
}

}  // namespace

QFont TReportFont::qfont() const {
  QFont f(name);
  f.setPointSizeF(size > 0 ? size : 10.0);
  f.setBold(bold);
  f.setItalic(italic);
  f.setUnderline(underline);
  f.setStrikeOut(strikeout);
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setKerning(false);
  return f;
}

QString TReportFont::styleLetters() const {
  QString s;
  if (bold) s += QLatin1Char('B');
  if (italic) s += QLatin1Char('I');
  if (underline) s += QLatin1Char('U');
  if (strikeout) s += QLatin1Char('S');
  return s.isEmpty() ? QStringLiteral("-") : s;
}

void ReportMetrics::ensureFonts() {
  static bool done = false;
  if (done) return;
  done = true;
  // fontconfig normally maps these already; the substitutions make the result
  // the same where it does not (or where Qt's own font database is in use).
  const struct {
    const char* from;
    const char* to;
  } subs[] = {{"Arial", "Liberation Sans"},
              {"Helvetica", "Liberation Sans"},
              {"MS Sans Serif", "Liberation Sans"},
              {"Times New Roman", "Liberation Serif"},
              {"Courier New", "Liberation Mono"}};
  for (const auto& s : subs) {
    const QString from = QString::fromLatin1(s.from);
    if (!QFontDatabase::hasFamily(from) || QFontDatabase::isPrivateFamily(from))
      QFont::insertSubstitution(from, QString::fromLatin1(s.to));
  }
}

double ReportMetrics::textWidth(const TReportFont& font, const QString& text) {
  if (text.isEmpty()) return 0.0;
  const Metrics& m = metricsFor(font);
  double pixels = 0;
  if (m.ascii->state == AsciiAdvances::Usable && asciiWidth(*m.ascii, text, pixels))
    return pixels / double(kReferenceDpi);
  QHash<QString, double>& widths = *m.widths;
  auto it = widths.constFind(text);
  if (it != widths.constEnd()) return *it;
  if (m.ascii->state == AsciiAdvances::Unchecked && widths.size() >= kShapedBeforeCheck) {
    checkAsciiAdvances(*m.fm, *m.ascii);
    if (m.ascii->state == AsciiAdvances::Usable && asciiWidth(*m.ascii, text, pixels))
      return pixels / double(kReferenceDpi);
  }
  if (widths.size() > 50000) widths.clear();
  const double w = m.fm->horizontalAdvance(text) / double(kReferenceDpi);
  widths.insert(text, w);
  return w;
}

double ReportMetrics::ascent(const TReportFont& font) { return metricsFor(font).ascent; }
double ReportMetrics::descent(const TReportFont& font) { return metricsFor(font).descent; }
double ReportMetrics::lineHeight(const TReportFont& font) { return metricsFor(font).lineHeight; }
double ReportMetrics::averageCharWidth(const TReportFont& font) { return metricsFor(font).avgChar; }

int InchesToPixels(float inches, int dpi) { return int(double(inches) * double(dpi)); }

// ---------------------------------------------------------------- spool

// Pages written one after another into an unnamed temporary file and read
// back one at a time. Each item is written as its plain bytes (numbers as
// they are held, texts as their UTF-16 units): a page is one copy into a
// buffer kept for the next page and one write. Fonts are written once, as
// numbers into a table kept here.
class TPageSpool {
 public:
  TPageSpool() { ok_ = file_.open(); }
  bool ok() const { return ok_; }
  int count() const { return int(offsets_.size()); }

  bool append(const TDisplayPage& page) {
    buf_.clear();
    put(quint32(page.items.size()));
    for (const TDisplayItem& it : page.items) write(it);
    const qint64 at = end_;
    if (!file_.seek(at) || file_.write(buf_.data(), qint64(buf_.size())) != qint64(buf_.size())) return false;
    offsets_.push_back(at);
    end_ = at + qint64(buf_.size());
    return true;
  }

  const TDisplayPage& read(int index) const {
    if (index == cached_) return page_;
    page_.items.clear();
    cached_ = index;
    const qint64 at = offsets_[size_t(index)];
    const qint64 next = size_t(index) + 1 < offsets_.size() ? offsets_[size_t(index) + 1] : end_;
    if (!file_.seek(at)) return page_;
    const QByteArray bytes = file_.read(next - at);
    Reader in{bytes.constData(), bytes.constData() + bytes.size()};
    quint32 n = 0;
    in.get(n);
    page_.items.reserve(std::min<quint32>(n, quint32(bytes.size())));
    for (quint32 i = 0; i < n && in.ok; ++i) page_.items.push_back(readItem(in));
    return page_;
  }

 private:
  enum : quint8 { kClip = 1, kImage = 2, kInvalidColor = 4 };
  template <class T>
  void put(const T& v) {
    const char* p = reinterpret_cast<const char*>(&v);
    buf_.insert(buf_.end(), p, p + sizeof(T));
  }
  void putText(const QString& s) {
    put(quint32(s.size()));
    const char* p = reinterpret_cast<const char*>(s.constData());
    buf_.insert(buf_.end(), p, p + s.size() * qsizetype(sizeof(QChar)));
  }
  void putColor(const QColor& c) { put(c.isValid() ? c.rgba64() : QRgba64()); }
  struct Reader {
    const char* p;
    const char* end;
    bool ok = true;
    template <class T>
    void get(T& v) {
      if (end - p < qsizetype(sizeof(T))) {
        ok = false;
        v = T();
        return;
      }
      std::memcpy(&v, p, sizeof(T));
      p += sizeof(T);
    }
    QString text() {
      quint32 n = 0;
      get(n);
      if (!ok || quint64(end - p) < quint64(n) * sizeof(QChar)) {
        ok = false;
        return QString();
      }
      QString s(reinterpret_cast<const QChar*>(p), qsizetype(n));
      p += qsizetype(n) * qsizetype(sizeof(QChar));
      return s;
    }
    QColor color(bool valid) {
      QRgba64 c;
      get(c);
      return valid ? QColor::fromRgba64(c) : QColor();
    }
  };

  quint16 fontNumber(const TReportFont& f) {
    // Item after item comes in the same font.
    if (lastFont_ < fonts_.size() && fonts_[lastFont_] == f) return quint16(lastFont_);
    for (size_t i = 0; i < fonts_.size(); ++i)
      if (fonts_[i] == f) return quint16(lastFont_ = i);
    fonts_.push_back(f);
    lastFont_ = fonts_.size() - 1;
    return quint16(lastFont_);
  }
  void write(const TDisplayItem& it) {
    const quint8 flags =
        (it.clip.isNull() ? 0 : kClip) | (it.image.isNull() ? 0 : kImage) | (it.color.isValid() ? 0 : kInvalidColor);
    put(quint8(it.kind));
    put(flags);
    put(it.x);
    put(it.y);
    put(it.x2);
    put(it.y2);
    put(it.baseline);
    putText(it.text);
    put(fontNumber(it.font));
    put(it.penWidth);
    putColor(it.color);
    put(quint8(it.lines));
    put(qint16(it.shade));
    if (flags & kClip) {
      put(it.clip.x());
      put(it.clip.y());
      put(it.clip.width());
      put(it.clip.height());
    }
    if (flags & kImage) {
      QByteArray image;
      {
        QDataStream out(&image, QIODevice::WriteOnly);
        out << it.image;
      }
      put(quint32(image.size()));
      buf_.insert(buf_.end(), image.constData(), image.constData() + image.size());
    }
  }
  TDisplayItem readItem(Reader& in) const {
    TDisplayItem it;
    quint8 kind = 0, flags = 0, lines = 0;
    quint16 font = 0;
    qint16 shade = 0;
    in.get(kind);
    in.get(flags);
    in.get(it.x);
    in.get(it.y);
    in.get(it.x2);
    in.get(it.y2);
    in.get(it.baseline);
    it.text = in.text();
    in.get(font);
    in.get(it.penWidth);
    it.color = in.color(!(flags & kInvalidColor));
    in.get(lines);
    in.get(shade);
    it.kind = TDisplayItemKind(kind);
    if (font < fonts_.size()) it.font = fonts_[font];
    it.lines = lines;
    it.shade = shade;
    if (flags & kClip) {
      double x = 0, y = 0, w = 0, h = 0;
      in.get(x);
      in.get(y);
      in.get(w);
      in.get(h);
      it.clip = QRectF(x, y, w, h);
    }
    if (flags & kImage) {
      quint32 n = 0;
      in.get(n);
      if (in.ok && quint64(in.end - in.p) >= n) {
        QDataStream image(QByteArray::fromRawData(in.p, qsizetype(n)));
        image >> it.image;
        in.p += n;
      } else {
        in.ok = false;
      }
    }
    return it;
  }

  mutable QTemporaryFile file_;
  bool ok_ = false;
  qint64 end_ = 0;
  std::vector<qint64> offsets_;
  std::vector<TReportFont> fonts_;
  size_t lastFont_ = 0;
  std::vector<char> buf_;  // the page being written
  mutable int cached_ = -1;
  mutable TDisplayPage page_;
};

void TDisplayList::clear() {
  pages.clear();
  spool_.reset();
  spooled_ = 0;
  found_.reset();
}

int TDisplayList::spooledPages() const { return spooled_; }

const TDisplayPage& TDisplayList::page(int page) const {
  static const TDisplayPage none;
  if (page < 1 || page > pageCount()) return none;
  if (page <= spooled_) return spool_->read(page - 1);
  return pages[size_t(page - spooled_ - 1)];
}

void TDisplayList::spoolPages(int keep) {
  keep = std::max(keep, 1);
  if (int(pages.size()) <= keep) return;
  if (!spool_) spool_ = std::make_shared<TPageSpool>();
  // A copy that went on spooling into the shared file: this list's pages
  // stay in memory (never the case for a report's own list).
  if (!spool_->ok() || spool_->count() != spooled_) return;
  size_t moved = 0;
  while (moved < pages.size() - size_t(keep) && spool_->append(pages[moved])) ++moved;
  pages.erase(pages.begin(), pages.begin() + long(moved));
  spooled_ += int(moved);
}

// ---------------------------------------------------------------- output

QString TDisplayList::dump() const {
  QString out;
  for (int p = 0; p < pageCount(); ++p) {
    const int pg = p + 1;
    out += QStringLiteral("page %1 (%2 x %3)\n").arg(pg).arg(num(paperSize.width()), num(paperSize.height()));
    for (const TDisplayItem& it : page(pg).items) {
      QString line = QString::number(pg) + QLatin1Char(' ');
      switch (it.kind) {
        case TDisplayItemKind::Text:
          line += QStringLiteral("T %1 %2 %3 %4 %5 \"%6\"")
                      .arg(num(it.x), num(it.y), it.font.name, QString::number(it.font.size),
                           it.font.styleLetters(), it.text);
          if (it.font.color != QColor(Qt::black)) line += QLatin1Char(' ') + it.font.color.name();
          break;
        case TDisplayItemKind::Line:
          line += QStringLiteral("L %1 %2 %3 %4").arg(num(it.x), num(it.y), num(it.x2), num(it.y2));
          break;
        case TDisplayItemKind::Box:
          line += QStringLiteral("R %1 %2 %3 %4 lines=%5 shade=%6")
                      .arg(num(it.x), num(it.y), num(it.x2), num(it.y2), linesText(it.lines))
                      .arg(it.shade);
          break;
        case TDisplayItemKind::Image:
          line += QStringLiteral("I %1 %2 %3 %4").arg(num(it.x), num(it.y), num(it.x2), num(it.y2));
          break;
      }
      out += line + QLatin1Char('\n');
    }
  }
  return out;
}

QStringList TDisplayList::texts(int pageNo) const {
  QStringList out;
  for (const TDisplayItem& it : page(pageNo).items)
    if (it.kind == TDisplayItemKind::Text) out << it.text;
  return out;
}

std::vector<std::pair<int, const TDisplayItem*>> TDisplayList::find(const QString& text) const {
  std::vector<std::pair<int, const TDisplayItem*>> out;
  if (spooled_ > 0 && (!found_ || int(found_->size()) != spooled_)) {
    found_ = std::make_shared<std::vector<TDisplayPage>>();
    for (int p = 1; p <= spooled_; ++p) found_->push_back(page(p));
  }
  for (int p = 1; p <= pageCount(); ++p) {
    const TDisplayPage& held = p <= spooled_ ? (*found_)[size_t(p - 1)] : page(p);
    for (const TDisplayItem& it : held.items)
      if (it.kind == TDisplayItemKind::Text && it.text == text) out.push_back({p, &it});
  }
  return out;
}

void TDisplayList::render(QPainter& painter, int pageNo, double dpiX, double dpiY) const {
  if (pageNo < 1 || pageNo > pageCount()) return;
  const TDisplayPage& shown = page(pageNo);
  ReportMetrics::ensureFonts();
  auto pt = [&](double x, double y) { return QPointF(x * dpiX, y * dpiY); };
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  for (const TDisplayItem& it : shown.items) {
    switch (it.kind) {
      case TDisplayItemKind::Text: {
        painter.save();
        if (!it.clip.isEmpty())
          painter.setClipRect(QRectF(pt(it.clip.left(), it.clip.top()), pt(it.clip.right(), it.clip.bottom())));
        painter.setFont(it.font.qfont());
        painter.setPen(it.font.color);
        painter.drawText(pt(it.x, it.baseline), it.text);
        painter.restore();
        break;
      }
      case TDisplayItemKind::Line: {
        QPen pen(it.color);
        pen.setWidthF(std::max(1.0, it.penWidth * dpiX));
        painter.setPen(pen);
        painter.drawLine(pt(it.x, it.y), pt(it.x2, it.y2));
        break;
      }
      case TDisplayItemKind::Box: {
        const QRectF r(pt(it.x, it.y), pt(it.x2, it.y2));
        if (it.shade > 0) {
          const int level = std::clamp(255 - it.shade * 255 / 100, 0, 255);
          painter.fillRect(r, QColor(level, level, level));
        }
        QPen pen(it.color);
        pen.setWidthF(std::max(1.0, it.penWidth * dpiX));
        painter.setPen(pen);
        if (it.lines & blLeft) painter.drawLine(r.topLeft(), r.bottomLeft());
        if (it.lines & blTop) painter.drawLine(r.topLeft(), r.topRight());
        if (it.lines & blRight) painter.drawLine(r.topRight(), r.bottomRight());
        if (it.lines & blBottom) painter.drawLine(r.bottomLeft(), r.bottomRight());
        break;
      }
      case TDisplayItemKind::Image:
        if (!it.image.isNull()) painter.drawImage(QRectF(pt(it.x, it.y), pt(it.x2, it.y2)), it.image);
        break;
    }
  }
  painter.restore();
}

QImage TDisplayList::renderImage(int page, double dpi) const {
  const QSize size(std::max(1, int(std::lround(paperSize.width() * dpi))),
                   std::max(1, int(std::lround(paperSize.height() * dpi))));
  QImage img(size, QImage::Format_RGB32);
  const int dpm = int(std::lround(dpi / 0.0254));
  img.setDotsPerMeterX(dpm);
  img.setDotsPerMeterY(dpm);
  img.fill(Qt::white);
  QPainter p(&img);
  render(p, page, dpi, dpi);
  p.end();
  return img;
}

/*
 * Wraps SANE so that Devices and Scan each run inside their own SaneSession, which opens SANE at
 * construction and closes the device and SANE when it goes out of scope, even when an EScanError
 * is thrown. Scan opens a device, pushes the TScanSettings onto its options through Options and
 * applySettings, and reads back the resolution the driver actually accepted. It then reads each
 * page in chunks and turns the bytes into a QImage with toImage. scanner() hands out either a
 * Scanner set through setScanner or a built-in default object.
 */
#include "platform/win/scanner.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <QByteArray>
#include <cstring>
#include <vector>

namespace {

// A function-local static holds the replacement pointer, so it starts as nullptr no matter the
// order in which files are initialised; setScanner writes it and scanner() reads it.
Scanner*& current() {
  static Scanner* s = nullptr;
  return s;
}

constexpr double kMmPerInch = 25.4;
// A page larger than this is refused rather than read into memory (a
// driver that never ends a page would otherwise fill it).
constexpr qint64 kMaxPageBytes = 512LL * 1024 * 1024;

QString statusText(SANE_Status s) { return QString::fromLocal8Bit(sane_strstatus(s)); }

// One SANE session: sane_init on construction, sane_exit when it ends.
class SaneSession {
 public:
  SaneSession() {
    SANE_Int version = 0;
    status_ = sane_init(&version, nullptr);
  }
  ~SaneSession() {
    if (handle_) {
      sane_cancel(handle_);
      sane_close(handle_);
    }
    // sane_exit is paired only with a successful sane_init, so a failed start is never followed by
    // an exit call.
    if (status_ == SANE_STATUS_GOOD) sane_exit();
  }
  SaneSession(const SaneSession&) = delete;
  SaneSession& operator=(const SaneSession&) = delete;

  bool ok() const { return status_ == SANE_STATUS_GOOD; }
  SANE_Status status() const { return status_; }

  QList<TScannerInfo> devices() const {
    QList<TScannerInfo> out;
    const SANE_Device** list = nullptr;
    // A failed session or a failed device query gives an empty list rather than an error.
    if (!ok() || sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list) return out;
    for (int i = 0; list[i]; ++i) {
      TScannerInfo d;
      d.Name = QString::fromLocal8Bit(list[i]->name);
      d.Vendor = QString::fromLocal8Bit(list[i]->vendor);
      d.Model = QString::fromLocal8Bit(list[i]->model);
      d.Type = QString::fromLocal8Bit(list[i]->type);
      out << d;
    }
    return out;
  }

  void open(const QString& name) {
    const QByteArray n = name.toLocal8Bit();
    const SANE_Status s = sane_open(n.constData(), &handle_);
    if (s != SANE_STATUS_GOOD) {
      // Resetting the handle stops the destructor from cancelling or closing a handle that was
      // never opened.
      handle_ = nullptr;
      throw EScanError(QStringLiteral("The scanner %1 could not be opened: %2").arg(name, statusText(s)));
    }
  }
  SANE_Handle handle() const { return handle_; }

 private:
  SANE_Status status_ = SANE_STATUS_INVAL;
  SANE_Handle handle_ = nullptr;
};

// The options of an open device, found by name.
class Options {
 public:
  explicit Options(SANE_Handle h) : h_(h) {}

  int find(const char* name) const {
    SANE_Int count = 0;
    // Option 0 holds the number of options, itself included, so the search runs from 1 to count -
    // 1.
    if (sane_control_option(h_, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return -1;
    for (int i = 1; i < count; ++i) {
      const SANE_Option_Descriptor* d = sane_get_option_descriptor(h_, i);
      // Options that are inactive or read-only are treated as absent, so every setter silently
      // skips them.
      if (d && d->name && std::strcmp(d->name, name) == 0 && SANE_OPTION_IS_SETTABLE(d->cap) &&
          SANE_OPTION_IS_ACTIVE(d->cap))
        return i;
    }
    return -1;
  }
  const SANE_Option_Descriptor* descriptor(int i) const { return sane_get_option_descriptor(h_, i); }

  // Sets a number in the option's own unit (a value out of range is clamped
  // by the driver). Options the device lacks are skipped.
  void setNumber(const char* name, double value) {
    const int i = find(name);
    if (i < 0) return;
    const SANE_Option_Descriptor* d = descriptor(i);
    // A FIXED option takes the value in SANE's fixed-point form, while an INT option takes the
    // value truncated to a whole number.
    SANE_Word w = d->type == SANE_TYPE_FIXED ? SANE_FIX(value) : SANE_Word(value);
    if (d->type != SANE_TYPE_FIXED && d->type != SANE_TYPE_INT) return;
    if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
      w = std::max(d->constraint.range->min, std::min(d->constraint.range->max, w));
    } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
      // The nearest listed value.
      const SANE_Word* l = d->constraint.word_list;
      // In a word list, l[0] is the count and l[1..count] are the values. With a resolution list
      // {150, 300} and a request of 200, the distances are 50 and 100, so 150 is chosen.
      SANE_Word best = l[0] > 0 ? l[1] : w;
      for (int k = 1; k <= l[0]; ++k)
        if (std::abs(double(l[k]) - double(w)) < std::abs(double(best) - double(w))) best = l[k];
      w = best;
    }
    SANE_Int info = 0;
    sane_control_option(h_, i, SANE_ACTION_SET_VALUE, &w, &info);
  }

  // The first of the wanted entries the option's list offers; false when none.
  bool setString(const char* name, const QStringList& wanted) {
    const int i = find(name);
    if (i < 0) return false;
    const SANE_Option_Descriptor* d = descriptor(i);
    if (d->type != SANE_TYPE_STRING || d->constraint_type != SANE_CONSTRAINT_STRING_LIST) return false;
    for (const QString& want : wanted) {
      for (const SANE_String_Const* s = d->constraint.string_list; s && *s; ++s) {
        if (QString::fromLocal8Bit(*s).compare(want, Qt::CaseInsensitive) != 0) continue;
        // The buffer is zero-padded to at least the option's declared size, and never shorter than
        // the entry plus its terminator, so the driver reads a complete string.
        std::vector<char> buf(size_t(std::max<SANE_Int>(d->size, SANE_Int(std::strlen(*s) + 1))), 0);
        std::memcpy(buf.data(), *s, std::strlen(*s));
        SANE_Int info = 0;
        return sane_control_option(h_, i, SANE_ACTION_SET_VALUE, buf.data(), &info) == SANE_STATUS_GOOD;
      }
    }
    return false;
  }

  // Sets a length given in inches, in the option's unit (mm or pixels).
  void setLength(const char* name, double inches, int dpi) {
    const int i = find(name);
    if (i < 0) return;
    const SANE_Option_Descriptor* d = descriptor(i);
    // A length given in inches is converted to the option's unit. 8.49 in at 200 dpi gives 1698
    // pixels, or about 215.6 mm when the option is in millimetres.
    setNumber(name, d->unit == SANE_UNIT_PIXEL ? inches * dpi : inches * kMmPerInch);
  }

 private:
  SANE_Handle h_;
};

void applySettings(SANE_Handle h, const TScanSettings& s) {
  Options o(h);
  // The source (flatbed or feeder) stays as the device's own settings have it.
  switch (s.Mode) {
    case smBlackWhite:
      // Drivers name the one-bit mode in different ways, so each name is tried in turn. When none
      // is offered, grey at depth 1 is requested instead; if the driver ignores that too, Scan
      // converts the grey page to one bit later.
      if (!o.setString(SANE_NAME_SCAN_MODE, {QStringLiteral(SANE_VALUE_SCAN_MODE_LINEART),
                                             QStringLiteral("Binary"), QStringLiteral("Black & White")})) {
        o.setString(SANE_NAME_SCAN_MODE, {QStringLiteral(SANE_VALUE_SCAN_MODE_GRAY)});
        o.setNumber(SANE_NAME_BIT_DEPTH, 1);
      }
      break;
    case smGray:
      o.setString(SANE_NAME_SCAN_MODE, {QStringLiteral(SANE_VALUE_SCAN_MODE_GRAY)});
      o.setNumber(SANE_NAME_BIT_DEPTH, 8);
      break;
    case smColor:
      o.setString(SANE_NAME_SCAN_MODE, {QStringLiteral(SANE_VALUE_SCAN_MODE_COLOR)});
      o.setNumber(SANE_NAME_BIT_DEPTH, 8);
      break;
  }
  // The resolution is set before the scan area because an area given in pixels is computed from
  // s.Resolution.
  o.setNumber(SANE_NAME_SCAN_RESOLUTION, s.Resolution);
  o.setLength(SANE_NAME_SCAN_TL_X, 0, s.Resolution);
  o.setLength(SANE_NAME_SCAN_TL_Y, 0, s.Resolution);
  o.setLength(SANE_NAME_SCAN_BR_X, s.WidthInches, s.Resolution);
  o.setLength(SANE_NAME_SCAN_BR_Y, s.HeightInches, s.Resolution);
  // A value of 0 leaves the driver's own setting alone, and any other value is passed on in the
  // option's own unit.
  if (s.Brightness != 0) o.setNumber(SANE_NAME_BRIGHTNESS, s.Brightness);
  if (s.Contrast != 0) o.setNumber(SANE_NAME_CONTRAST, s.Contrast);
}

// The image of one frame of bytes as SANE delivered them.
QImage toImage(const SANE_Parameters& p, const QByteArray& data, int dpi) {
  const int bpl = p.bytes_per_line;
  if (bpl <= 0 || p.pixels_per_line <= 0) return QImage();
  // A partial last line is dropped by the integer division. For example, 1000 bytes with 300 bytes
  // per line give 3 lines.
  const int lines = int(data.size() / bpl);
  if (lines <= 0) return QImage();
  const int w = p.pixels_per_line;
  QImage img;
  const auto* src = reinterpret_cast<const uchar*>(data.constData());
  if (p.format == SANE_FRAME_GRAY && p.depth == 1) {
    // SANE: bit set = black. Format_Mono with colour 1 = black keeps the bits.
    img = QImage(w, lines, QImage::Format_Mono);
    img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // The copy stops at the shorter of the two line widths, so neither the source line nor the
    // image line is overrun.
    const int n = std::min(bpl, int(img.bytesPerLine()));
    for (int y = 0; y < lines; ++y) std::memcpy(img.scanLine(y), src + qint64(y) * bpl, size_t(n));
  } else if (p.format == SANE_FRAME_GRAY && (p.depth == 8 || p.depth == 16)) {
    img = QImage(w, lines, QImage::Format_Grayscale8);
    // At depth 16 each sample takes two bytes and only the first byte of each is kept. The bounds
    // check keeps reads inside the SANE line.
    const int step = p.depth / 8;
    for (int y = 0; y < lines; ++y) {
      uchar* out = img.scanLine(y);
      const uchar* in = src + qint64(y) * bpl;
      for (int x = 0; x < w && (x + 1) * step <= bpl; ++x) out[x] = in[x * step];  // high byte first
    }
  } else if (p.format == SANE_FRAME_RGB && (p.depth == 8 || p.depth == 16)) {
    img = QImage(w, lines, QImage::Format_RGB888);
    const int step = p.depth / 8;
    for (int y = 0; y < lines; ++y) {
      uchar* out = img.scanLine(y);
      const uchar* in = src + qint64(y) * bpl;
      // Each byte of the RGB888 line, three per pixel, is taken from every step-th source byte, so
      // 16-bit colour is reduced to 8 bits the same way as grey.
      for (int x = 0; x < w * 3 && (x + 1) * step <= bpl; ++x) out[x] = in[x * step];
    }
  } else {
    throw EScanError(QStringLiteral("The scanner delivered an image format this program cannot read "
                                    "(frame %1, %2 bits).  Choose black and white, grey or colour.")
                         .arg(int(p.format))
                         .arg(p.depth));
  }
  // The resolution is converted from dots per inch to dots per metre, rounded. For 200 dpi, 200 /
  // 0.0254 is about 7874.0, which gives 7874.
  const int dpm = int(dpi / 0.0254 + 0.5);
  img.setDotsPerMeterX(dpm);
  img.setDotsPerMeterY(dpm);
  return img;
}

// Reads back the resolution after the driver has clamped or snapped it, so the images carry the
// resolution actually scanned. If the option is missing or cannot be read, the requested value is
// used.
int currentResolution(SANE_Handle h, int fallback) {
  Options o(h);
  const int i = o.find(SANE_NAME_SCAN_RESOLUTION);
  if (i < 0) return fallback;
  const SANE_Option_Descriptor* d = o.descriptor(i);
  SANE_Word w = 0;
  if (sane_control_option(h, i, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD) return fallback;
  return d->type == SANE_TYPE_FIXED ? int(SANE_UNFIX(w) + 0.5) : int(w);
}

}  // namespace

QString TScannerInfo::Caption() const {
  QString c = (Vendor + QLatin1Char(' ') + Model).trimmed();
  // When vendor and model are both empty, the caption is the device name alone.
  return c.isEmpty() ? Name : c + QStringLiteral(" (") + Name + QLatin1Char(')');
}

QList<TScannerInfo> Scanner::Devices() {
  SaneSession session;
  return session.devices();
}

QList<QImage> Scanner::Scan(const QString& device, const TScanSettings& settings, int pages,
                            const std::function<bool(int, int)>& progress) {
  SaneSession session;
  if (!session.ok())
    throw EScanError(QStringLiteral("Scanning is not available: %1").arg(statusText(session.status())));
  QString name = device;
  if (name.isEmpty()) {
    const QList<TScannerInfo> list = session.devices();
    // An empty device name takes the first scanner SANE lists, and an empty list fails with the
    // standard message.
    if (list.isEmpty()) throw EScanError(QString::fromLatin1(kNoScannerFound));
    name = list.first().Name;
  }
  session.open(name);
  SANE_Handle h = session.handle();
  applySettings(h, settings);
  const int dpi = currentResolution(h, settings.Resolution);

  QList<QImage> out;
  std::vector<SANE_Byte> buf(64 * 1024);
  // A page count of zero or less still scans one page.
  for (int page = 1; page <= std::max(1, pages); ++page) {
    SANE_Status s = sane_start(h);
    // An empty feeder ends the loop only after at least one page. On the first page the same
    // status falls through to the throw below.
    if (s == SANE_STATUS_NO_DOCS && !out.isEmpty()) break;  // the feeder ran empty
    if (s != SANE_STATUS_GOOD) throw EScanError(QStringLiteral("The scan failed: %1").arg(statusText(s)));
    SANE_Parameters p{};
    s = sane_get_parameters(h, &p);
    if (s != SANE_STATUS_GOOD) throw EScanError(QStringLiteral("The scan failed: %1").arg(statusText(s)));
    // SANE reports lines as -1 when the page length is not known in advance. In that case expected
    // is 0, nothing is reserved and progress stays at 0%.
    const qint64 expected = p.lines > 0 ? qint64(p.lines) * p.bytes_per_line : 0;
    QByteArray data;
    // A page whose declared size is too big is refused before any data is read. The check inside
    // the loop catches pages that only turn out too big while reading.
    if (expected > kMaxPageBytes) throw EScanError(QStringLiteral("The scanned page is too large."));
    if (expected > 0) data.reserve(qsizetype(expected));
    for (;;) {
      SANE_Int len = 0;
      s = sane_read(h, buf.data(), SANE_Int(buf.size()), &len);
      if (s == SANE_STATUS_EOF) break;
      if (s != SANE_STATUS_GOOD) throw EScanError(QStringLiteral("The scan failed: %1").arg(statusText(s)));
      data.append(reinterpret_cast<const char*>(buf.data()), len);
      if (data.size() > kMaxPageBytes) throw EScanError(QStringLiteral("The scanned page is too large."));
      if (progress) {
        // The percentage is capped at 100. For example, 250,000 bytes read of 1,000,000 expected
        // gives 25.
        const int pct = expected > 0 ? int(std::min<qint64>(100, data.size() * 100 / expected)) : 0;
        if (!progress(page, pct)) throw EScanError(QStringLiteral("Scan cancelled"));
      }
    }
    // A format that sends red, green and blue as separate frames is refused here, after its first
    // frame has been read.
    if (!p.last_frame)
      throw EScanError(QStringLiteral("The scanner delivered an image format this program cannot read "
                                      "(separate colour frames).  Choose black and white, grey or colour."));
    QImage img = toImage(p, data, dpi);
    if (img.isNull()) throw EScanError(QStringLiteral("The scanner delivered an empty page."));
    // Covers the case where the driver ignored the one-bit request and delivered grey, so
    // black-and-white results are always 1-bit.
    if (settings.Mode == smBlackWhite && img.format() != QImage::Format_Mono)
      img = img.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    out << img;
  }
  return out;
}

void setScanner(Scanner* s) { current() = s; }

Scanner& scanner() {
  static Scanner sane;
  // The base Scanner's own methods are the SANE implementation, so the local static serves as the
  // default whenever no replacement is set.
  return current() ? *current() : sane;
}

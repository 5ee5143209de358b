/*
 * Converts between a list of QImage pages and a multi-page TIFF held in a QByteArray, and loads
 * image files from outside. libtiff reads and writes the array through the MemStream callbacks, so
 * nothing touches disk until SaveTiffFile writes the finished bytes. Reading walks the directories
 * one by one through readDirectory, which decodes each page to RGBA and narrows it to mono, grey
 * or RGB by its stored bits and samples. Writing turns each page into one directory through
 * writePage. Both TIFF entry points call installHandlers first, so only libtiff's message for the
 * current call is added to the user-facing error text.
 */
#include "correspondence/imaging/tiff_pages.h"

#include <tiffio.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <cstdarg>
#include <cstring>
#include <vector>

namespace {

// libtiff reports through global handlers; the last error of this thread is
// kept for the message instead of going to the console.
thread_local QString tiffError;

// Formats libtiff's message into a fixed 512-byte buffer, so vsnprintf cuts longer ones short, and
// keeps only the latest message; the module name is dropped.
void onTiffError(const char* module, const char* fmt, va_list ap) {
  char buf[512];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  tiffError = QString::fromLocal8Bit(buf);
  (void)module;
}
// Warnings are discarded, so they reach neither the console nor the error text.
void onTiffWarning(const char*, const char*, va_list) {}

// The static's initialiser installs the handlers once per process. The error text is cleared on
// every call, so withDetail reports only what the current read or write produced.
void installHandlers() {
  static const bool done = [] {
    TIFFSetErrorHandler(onTiffError);
    TIFFSetWarningHandler(onTiffWarning);
    return true;
  }();
  (void)done;
  tiffError.clear();
}

// A TIFF in a QByteArray: libtiff reads and writes it through these.
struct MemStream {
  // Not owned: it points at the caller's array, which must outlive the TIFF handle. After a seek,
  // pos may lie past the end.
  QByteArray* data;
  qint64 pos = 0;
};

// Copies at most what is left after pos; at or past the end it returns 0. E.g. size 100, pos 90, n
// 16: take is 10 and pos becomes 100.
tmsize_t memRead(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<MemStream*>(h);
  const qint64 left = m->data->size() - m->pos;
  const qint64 take = std::max<qint64>(0, std::min<qint64>(n, left));
  if (take > 0) std::memcpy(buf, m->data->constData() + m->pos, size_t(take));
  m->pos += take;
  return tmsize_t(take);
}

// Grows the array when a write reaches past its end, so libtiff can append new data and also
// rewrite earlier bytes after seeking back.
tmsize_t memWrite(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<MemStream*>(h);
  if (n < 0) return 0;
  if (m->pos + n > m->data->size()) m->data->resize(qsizetype(m->pos + n));
  std::memcpy(m->data->data() + m->pos, buf, size_t(n));
  m->pos += n;
  return n;
}

// SEEK_SET counts from 0, SEEK_CUR from pos and SEEK_END from the array's size. A target before 0
// fails with -1 and leaves pos unchanged.
toff_t memSeek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<MemStream*>(h);
  qint64 base = 0;
  if (whence == SEEK_CUR) base = m->pos;
  else if (whence == SEEK_END) base = m->data->size();
  const qint64 p = base + qint64(off);
  if (p < 0) return toff_t(-1);
  m->pos = p;
  return toff_t(p);
}

int memClose(thandle_t) { return 0; }
toff_t memSize(thandle_t h) { return toff_t(static_cast<MemStream*>(h)->data->size()); }
// Returning 0 means the data is not mapped, so every read goes through memRead.
int memMap(thandle_t, void**, toff_t*) { return 0; }
void memUnmap(thandle_t, void*, toff_t) {}

// The name only labels libtiff's messages. The client handle is the MemStream, which must stay
// alive until TIFFClose.
TIFF* openMem(MemStream& m, const char* mode) {
  return TIFFClientOpen("container", mode, &m, memRead, memWrite, memSeek, memClose, memSize, memMap, memUnmap);
}

// Appends libtiff's last message for this call in parentheses after a blank line, or returns the
// text unchanged when there is none.
QString withDetail(const QString& text) {
  return tiffError.isEmpty() ? text : text + QStringLiteral("\r\r(") + tiffError + QLatin1Char(')');
}

// Pages deeper than this many directories are taken for a damaged file.
constexpr int kMaxPages = 10000;
constexpr qint64 kMaxFileBytes = 512LL * 1024 * 1024;

// Signs of a file cut short that Qt's readers let pass (they fill the
// missing part with grey): a JPEG without its end marker after the last
// scan, an uncompressed BMP shorter than its rows.
bool looksTruncated(const QByteArray& data, const QByteArray& format) {
  // Treated as cut short when there is no end marker at all, or when the last end marker comes
  // before the last start-of-scan marker.
  if (format == "jpeg" || format == "jpg") {
    const qsizetype eoi = data.lastIndexOf(QByteArray("\xFF\xD9", 2));
    return eoi < 0 || eoi < data.lastIndexOf(QByteArray("\xFF\xDA", 2));
  }
  // The 34-byte minimum covers every header field read below, up to the four bytes at offset 30.
  if (format == "bmp" && data.size() >= 34) {
    auto u32 = [&](int at) {
      return quint32(uchar(data[at])) | quint32(uchar(data[at + 1])) << 8 | quint32(uchar(data[at + 2])) << 16 |
             quint32(uchar(data[at + 3])) << 24;
    };
    const quint32 header = u32(14);
    if (header < 40) return false;  // the old OS/2 header: left to Qt
    const qint64 width = qint32(u32(18)), height = std::abs(qint64(qint32(u32(22))));
    const int bpp = uchar(data[28]) | uchar(data[29]) << 8;
    const quint32 compression = u32(30);
    // Only compression codes 0 and 3 get the row-size check; files with any other code are left to
    // Qt.
    if (compression != 0 && compression != 3) return false;
    // Rows are padded to whole 32-bit words: width 100 at 24 bpp gives (2400 + 31) / 32 = 75
    // words, so 300 bytes per row. The sign of the height was already dropped by std::abs.
    const qint64 stride = ((width * bpp + 31) / 32) * 4;
    // Truncated when the pixel-data offset plus all the rows reaches beyond the end of the file.
    return qint64(u32(10)) + stride * height > data.size();
  }
  return false;
}

// Decodes the current directory. On any failure it sets *error and returns a null image, which
// ReadTiffPages treats as a failed read.
QImage readDirectory(TIFF* t, QString* error) {
  uint32_t w = 0, h = 0;
  if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h) || w == 0 || h == 0) {
    *error = withDetail(QStringLiteral("A page of the image has no size; the image is damaged."));
    return QImage();
  }
  // Checked before the raster is allocated, because w * h 32-bit words must exist at once.
  if (qint64(w) * qint64(h) > kMaxPagePixels) {
    *error = QStringLiteral("A page of the image is too large (%1 x %2 pixels).").arg(w).arg(h);
    return QImage();
  }
  uint16_t bps = 1, spp = 1;
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
  std::vector<uint32_t> raster;
  try {
    raster.resize(size_t(w) * h);
  } catch (const std::bad_alloc&) {
    *error = QStringLiteral("Not enough memory to read a page of the image.");
    return QImage();
  }
  // Stop at the first error: a truncated or damaged strip is a damaged
  // page, not a page with a grey band.
  if (!TIFFReadRGBAImageOriented(t, w, h, raster.data(), ORIENTATION_TOPLEFT, 1)) {
    *error = withDetail(QStringLiteral("A page of the image cannot be read; the image is damaged."));
    return QImage();
  }
  // libtiff's ABGR words are R, G, B, A in memory on this byte order.
  QImage rgba(reinterpret_cast<const uchar*>(raster.data()), int(w), int(h), int(w) * 4, QImage::Format_RGBA8888);
  QImage img;
  // rgba only wraps raster without copying; each convertToFormat makes a separate image, so img
  // stays valid after raster is freed. 1-bit single-sample pages become mono, other single-sample
  // pages and two-sample pages up to 16 bits become grey, and all others become RGB with alpha
  // dropped.
  if (bps == 1 && spp == 1)
    img = rgba.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
  else if (spp == 1 || (spp == 2 && bps <= 16))
    img = rgba.convertToFormat(QImage::Format_Grayscale8);
  else
    img = rgba.convertToFormat(QImage::Format_RGB888);
  float xr = 0, yr = 0;
  uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
  // The resolution is kept only when both values are positive and below 100000. E.g. 300 per inch
  // gives 300 * 39.37 + 0.5, so 11811 dots per metre.
  if (TIFFGetField(t, TIFFTAG_XRESOLUTION, &xr) && TIFFGetField(t, TIFFTAG_YRESOLUTION, &yr) && xr > 0 && yr > 0 &&
      xr < 100000 && yr < 100000) {
    const double perMeter = unit == RESUNIT_CENTIMETER ? 100.0 : 1 / 0.0254;
    img.setDotsPerMeterX(int(xr * perMeter + 0.5));
    img.setDotsPerMeterY(int(yr * perMeter + 0.5));
  }
  return img;
}

// Rounds dots per metre to dots per inch, falling back to 200 when the result is 0 or less. E.g.
// 7874 gives 199.9996 + 0.5, so 200.
int dpiOf(int dotsPerMeter) {
  const int dpi = int(dotsPerMeter * 0.0254 + 0.5);
  return dpi > 0 ? dpi : 200;
}

// A page flattened onto white (transparency has no place on paper).
QImage opaque(const QImage& page) {
  // Pages without alpha are returned unchanged. Only pages with alpha are painted onto a white
  // RGB888 canvas that keeps their resolution.
  if (!page.hasAlphaChannel()) return page;
  QImage out(page.size(), QImage::Format_RGB888);
  out.fill(Qt::white);
  QPainter p(&out);
  p.drawImage(0, 0, page);
  p.end();
  out.setDotsPerMeterX(page.dotsPerMeterX());
  out.setDotsPerMeterY(page.dotsPerMeterY());
  return out;
}

// Writes one page as the current directory and closes it with TIFFWriteDirectory, so the next call
// starts a new page. index and count go into the page-number tag.
bool writePage(TIFF* t, const QImage& src, int index, int count, QString* error) {
  const QImage page = opaque(src);
  const uint32_t w = uint32_t(page.width()), h = uint32_t(page.height());
  TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
  TIFFSetField(t, TIFFTAG_PAGENUMBER, uint16_t(index), uint16_t(count));
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(t, TIFFTAG_XRESOLUTION, float(dpiOf(page.dotsPerMeterX())));
  TIFFSetField(t, TIFFTAG_YRESOLUTION, float(dpiOf(page.dotsPerMeterY())));
  // The stored depth picks the layout: 1 bit with group 4 compression in one strip, or 8-bit grey
  // or 24-bit RGB with LZW in libtiff's default strip size.
  const int bits = StoredBitsPerPixel(page);
  QImage rows;
  bool invert = false;
  if (bits == 1) {
    rows = page.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    // Stored with 0 = white; Qt's colour table says which index is black.
    invert = rows.colorCount() > 0 && qGray(rows.color(0)) < 128;
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
  } else {
    rows = page.convertToFormat(bits == 8 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, bits == 8 ? 1 : 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, bits == 8 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
  }
  // Only the pixel bytes of each row are copied into a separate buffer, so the inversion never
  // touches rows. E.g. w 1001 gives 126 bytes at 1 bit and 3003 at 24 bits.
  const size_t lineBytes = bits == 1 ? (w + 7) / 8 : size_t(w) * size_t(bits / 8);
  std::vector<uchar> line(lineBytes);
  for (uint32_t y = 0; y < h; ++y) {
    std::memcpy(line.data(), rows.constScanLine(int(y)), lineBytes);
    if (invert)
      for (uchar& b : line) b = uchar(~b);
    // A failing row ends the page at once with the error; WriteTiffPages still closes the handle.
    if (TIFFWriteScanline(t, line.data(), y, 0) < 0) {
      *error = withDetail(QStringLiteral("The image could not be written."));
      return false;
    }
  }
  if (!TIFFWriteDirectory(t)) {
    *error = withDetail(QStringLiteral("The image could not be written."));
    return false;
  }
  return true;
}

}  // namespace

// Any 1-bit-deep image counts, whatever its bit order.
bool IsBilevel(const QImage& page) {
  return page.depth() == 1 || page.format() == QImage::Format_Mono || page.format() == QImage::Format_MonoLSB;
}

// Indexed8 counts as 8 bits only when its colour table is all grey. 16-bit grey is stored at 8
// bits, and every other format at 24.
int StoredBitsPerPixel(const QImage& page) {
  if (IsBilevel(page)) return 1;
  if (page.format() == QImage::Format_Grayscale8 || page.format() == QImage::Format_Grayscale16 ||
      (page.format() == QImage::Format_Indexed8 && page.isGrayscale()))
    return 8;
  return 24;
}

// pages is cleared first and again on failure, so a caller never receives part of a file.
bool ReadTiffPages(const QByteArray& data, QList<QImage>& pages, QString* error, int maxPages) {
  QString ignored;
  QString& err = error ? *error : ignored;
  pages.clear();
  if (data.isEmpty()) return true;
  installHandlers();
  QByteArray copy = data;  // libtiff may seek anywhere; it only reads
  MemStream m{&copy};
  TIFF* t = openMem(m, "rm");
  if (!t) {
    err = withDetail(QStringLiteral("The image is not a TIFF image or it is damaged."));
    return false;
  }
  bool ok = true;
  int n = 0;
  do {
    // The count is checked before each directory, so at most kMaxPages pages are decoded.
    if (++n > kMaxPages) {
      err = QStringLiteral("The image has too many pages; it is damaged.");
      ok = false;
      break;
    }
    QImage page = readDirectory(t, &err);
    if (page.isNull()) {
      ok = false;
      break;
    }
    pages << page;
    // With maxPages set, reading stops after that many pages and the rest of the file is not
    // checked.
    if (TIFFLastDirectory(t) || (maxPages > 0 && pages.size() >= maxPages)) break;
    // A further page is announced: failing to read it means the file was
    // cut short or damaged.
    if (!TIFFReadDirectory(t)) {
      err = withDetail(QStringLiteral("A page of the image cannot be read; the image is damaged."));
      ok = false;
      break;
    }
  } while (true);
  TIFFClose(t);
  if (!ok) pages.clear();
  return ok;
}

QByteArray WriteTiffPages(const QList<QImage>& pages, QString* error) {
  QString ignored;
  QString& err = error ? *error : ignored;
  QByteArray out;
  // No pages gives an empty blob and leaves the error untouched. SaveTiffFile tells this apart
  // from a failure by the empty message.
  if (pages.isEmpty()) return out;
  installHandlers();
  MemStream m{&out};
  TIFF* t = openMem(m, "w");
  if (!t) {
    err = withDetail(QStringLiteral("The image could not be written."));
    return QByteArray();
  }
  bool ok = true;
  // The loop stops at the first page that fails, and the partly written array is then discarded.
  for (int i = 0; i < pages.size() && ok; ++i) {
    if (pages[i].isNull()) {
      err = QStringLiteral("Page %1 of the image is empty.").arg(i + 1);
      ok = false;
    } else {
      ok = writePage(t, pages[i], i, int(pages.size()), &err);
    }
  }
  TIFFClose(t);
  if (!ok) return QByteArray();
  return out;
}

bool LoadImageFile(const QString& path, QList<QImage>& pages, QString* error) {
  QString ignored;
  QString& err = error ? *error : ignored;
  pages.clear();
  const QString name = QFileInfo(path).fileName();
  auto fail = [&](const QString& why) {
    err = QStringLiteral("The file \"%1\" cannot be opened as an image.\r\r%2").arg(name, why);
    pages.clear();
    return false;
  };
  QFile f(path);
  // Every failure goes through fail, which names the file, puts the reason after a blank line and
  // empties pages.
  if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) return fail(QStringLiteral("The file cannot be read."));
  // The size is checked before readAll, so an oversized file is never loaded into memory.
  if (f.size() > kMaxFileBytes) return fail(QStringLiteral("The file is too large."));
  const QByteArray data = f.readAll();
  if (data.isEmpty()) return fail(QStringLiteral("The file is empty."));
  // Files that start with one of these TIFF signatures go to the TIFF reader and keep all their
  // pages. Here a TIFF without pages is a failure, unlike an empty container blob.
  if (data.startsWith("II*") || data.startsWith("MM\0*") || data.startsWith("II+") || data.startsWith("MM\0+")) {
    QString why;
    if (!ReadTiffPages(data, pages, &why)) return fail(why);
    if (pages.isEmpty()) return fail(QStringLiteral("The image has no pages."));
    return true;
  }
  QBuffer buf;
  buf.setData(data);
  buf.open(QIODevice::ReadOnly);
  QImageReader reader(&buf);
  reader.setDecideFormatFromContent(true);
  // Only plain raster formats: a document format that a plug-in may add
  // (pictures that fetch other files) is not taken from outside.
  static const QByteArrayList kRaster = {"jpeg", "jpg", "png", "bmp", "gif", "pbm", "pgm", "ppm", "webp"};
  if (!reader.canRead() || !kRaster.contains(reader.format().toLower()))
    return fail(QStringLiteral("The file is not an image of a known kind, or it is damaged."));
  // When the reader reports a size from the header, huge images are refused before decoding. The
  // decoded size is checked again below for readers that report none.
  const QSize size = reader.size();
  if (size.isValid() && qint64(size.width()) * size.height() > kMaxPagePixels)
    return fail(QStringLiteral("The image is too large (%1 x %2 pixels).").arg(size.width()).arg(size.height()));
  if (looksTruncated(data, reader.format().toLower()))
    return fail(QStringLiteral("The image is damaged: the file ends too soon."));
  QImage img = reader.read();
  if (img.isNull())
    return fail(QStringLiteral("The image is damaged: %1").arg(reader.errorString()));
  if (qint64(img.width()) * img.height() > kMaxPagePixels)
    return fail(QStringLiteral("The image is too large (%1 x %2 pixels).").arg(img.width()).arg(img.height()));
  // Grey palette images are turned into Grayscale8 pages.
  if (img.format() == QImage::Format_Indexed8 && img.isGrayscale()) img = img.convertToFormat(QImage::Format_Grayscale8);
  pages << img;
  return true;
}

bool SaveTiffFile(const QString& path, const QList<QImage>& pages, QString* error) {
  QString ignored;
  QString& err = error ? *error : ignored;
  const QByteArray data = WriteTiffPages(pages, &err);
  // An empty result with no message means there were no pages.
  if (data.isEmpty()) {
    if (err.isEmpty()) err = QStringLiteral("The container has no pages to save.");
    return false;
  }
  QFile f(path);
  // A short write also counts as a failure, reported with Qt's reason for the file.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size()) {
    err = QStringLiteral("The file \"%1\" could not be written: %2").arg(path, f.errorString());
    return false;
  }
  return true;
}

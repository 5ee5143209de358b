/*
 * Implements the pixel tools of the image editor: a skew search by projection profile, rotation
 * about the centre on a white canvas, and the named effects. Most tools bring the page into a
 * working form first (8-bit grey for black-and-white and grey pages, 32-bit RGB for colour), work
 * on that, and then convert back to the page's own kind with its resolution copied, so a
 * black-and-white page comes back 1 bit deep. The skew search scores each candidate angle by how
 * unevenly the sampled dark pixels fall into rows along that angle, first in coarse steps and then
 * in fine ones.
 */
#include "correspondence/imaging/image_tools.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <vector>

#include "correspondence/imaging/tiff_pages.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Dark pixels looked at by the skew search at most (evenly spread).
constexpr qint64 kMaxSkewSamples = 250000;

// The page in a form the tools work on: grey for black-and-white and grey
// pages, 32-bit RGB for colour.
QImage working(const QImage& page) {
  // Black-and-white and grey pages both become one byte per pixel, so the filters and the painter
  // work on a single channel.
  if (IsBilevel(page) || page.isGrayscale()) return page.convertToFormat(QImage::Format_Grayscale8);
  return page.convertToFormat(QImage::Format_RGB32);
}

// A worked page back in its page's kind.
QImage restored(const QImage& work, const QImage& page) {
  QImage out;
  // Threshold dithering turns each grey pixel into plain black or white rather than a dot pattern;
  // other pages go back to 8-bit grey or to the page's own format.
  if (IsBilevel(page)) out = work.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
  else out = work.convertToFormat(page.isGrayscale() ? QImage::Format_Grayscale8 : page.format());
  // The resolution is copied so the worked page keeps the page's dots per inch.
  out.setDotsPerMeterX(page.dotsPerMeterX());
  out.setDotsPerMeterY(page.dotsPerMeterY());
  return out;
}

// How unevenly the dark pixels fall into rows along the angle: the sum of
// the squared row counts.
double profileScore(const std::vector<QPoint>& dark, double degrees, int width, std::vector<int>& bins) {
  const double a = degrees * kPi / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  std::fill(bins.begin(), bins.end(), 0);
  for (const QPoint& p : dark) {
    // Each dark pixel is projected onto the row axis turned by the angle; adding width keeps the
    // index non-negative, because x*sin(a) is never below -width. At 0 degrees r is y + width, so
    // the bins are the plain pixel rows.
    const int r = int(std::lround(p.y() * c + p.x() * s)) + width;
    // The bins array is sized by the caller; an index outside it is dropped rather than counted.
    if (r >= 0 && r < int(bins.size())) ++bins[size_t(r)];
  }
  double score = 0;
  // Squaring favours bunched rows: 100 pixels in one bin score 10000, while the same 100 spread
  // over 10 bins score 1000.
  for (int n : bins) score += double(n) * n;
  return score;
}

// 3 x 3 filter of a grey or RGB32 image with the given weights (sum divisor).
QImage convolved(const QImage& src, const int k[9], int divisor) {
  // The copy keeps the size and format; every pixel of it is then overwritten.
  QImage out = src;
  const int w = src.width(), h = src.height();
  const bool grey = src.format() == QImage::Format_Grayscale8;
  for (int y = 0; y < h; ++y) {
    // Rows past the top and bottom edges are clamped to the edge row; the column indices below are
    // clamped the same way.
    const uchar* rows[3] = {src.constScanLine(std::max(0, y - 1)), src.constScanLine(y),
                            src.constScanLine(std::min(h - 1, y + 1))};
    uchar* dst = out.scanLine(y);
    for (int x = 0; x < w; ++x) {
      const int xs[3] = {std::max(0, x - 1), x, std::min(w - 1, x + 1)};
      if (grey) {
        int sum = 0;
        for (int j = 0; j < 3; ++j)
          for (int i = 0; i < 3; ++i) sum += k[j * 3 + i] * rows[j][xs[i]];
        // The integer division truncates, and clamping keeps negative or large sums within 0..255.
        // Example with the sharpen weights on a flat area of 100: 5*100 - 4*100 = 100, so it is
        // unchanged.
        dst[x] = uchar(std::clamp(sum / divisor, 0, 255));
      } else {
        int r = 0, g = 0, b = 0;
        for (int j = 0; j < 3; ++j)
          for (int i = 0; i < 3; ++i) {
            // The RGB32 row is read as QRgb values; qRgb writes an opaque pixel back.
            const QRgb px = reinterpret_cast<const QRgb*>(rows[j])[xs[i]];
            r += k[j * 3 + i] * qRed(px);
            g += k[j * 3 + i] * qGreen(px);
            b += k[j * 3 + i] * qBlue(px);
          }
        reinterpret_cast<QRgb*>(dst)[x] = qRgb(std::clamp(r / divisor, 0, 255), std::clamp(g / divisor, 0, 255),
                                               std::clamp(b / divisor, 0, 255));
      }
    }
  }
  return out;
}

// Removes dark groups of at most two touching pixels.
QImage despeckled(const QImage& grey) {
  QImage out = grey;
  const int w = grey.width(), h = grey.height();
  // A pixel below 128 is dark; positions outside the image count as light.
  auto dark = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && grey.constScanLine(y)[x] < 128; };
  std::vector<QPoint> group;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!dark(x, y)) continue;
      // Grow the group from here until it is known to be larger than a speck.
      group.assign(1, QPoint(x, y));
      // The group grows outward through the 8 neighbours and stops once it has three pixels. The
      // search reads the unchanged grey image, so the second pixel of a two-pixel speck is found
      // and cleared when the scan reaches it.
      for (size_t i = 0; i < group.size() && group.size() <= 2; ++i)
        for (int dy = -1; dy <= 1 && group.size() <= 2; ++dy)
          for (int dx = -1; dx <= 1 && group.size() <= 2; ++dx) {
            const QPoint n(group[i].x() + dx, group[i].y() + dy);
            if (dark(n.x(), n.y()) && std::find(group.begin(), group.end(), n) == group.end()) group.push_back(n);
          }
      if (group.size() <= 2) out.scanLine(y)[x] = 255;
    }
  return out;
}

}  // namespace

double FindSkewAngle(const QImage& page, double maxDegrees) {
  if (page.isNull()) return 0;
  const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
  const int w = grey.width(), h = grey.height();
  qint64 darkCount = 0;
  for (int y = 0; y < h; ++y) {
    const uchar* line = grey.constScanLine(y);
    for (int x = 0; x < w; ++x) darkCount += line[x] < 128;
  }
  if (darkCount == 0) return 0;
  // Every step-th dark pixel is sampled, so at most about kMaxSkewSamples are kept; for example,
  // 1,000,000 dark pixels give a step of 4 and 250,000 samples.
  const qint64 step = std::max<qint64>(1, darkCount / kMaxSkewSamples);
  std::vector<QPoint> dark;
  dark.reserve(size_t(darkCount / step + 1));
  qint64 n = 0;
  for (int y = 0; y < h; ++y) {
    const uchar* line = grey.constScanLine(y);
    for (int x = 0; x < w; ++x)
      if (line[x] < 128 && n++ % step == 0) dark.emplace_back(x, y);
  }
  // The size covers the projected index range from 0 up to about 2*width + height.
  std::vector<int> bins(size_t(2 * w + h + 2));
  // Coarse steps over the whole range, then fine steps around the best.
  auto search = [&](double from, double to, double by) {
    // The strict comparison keeps the first angle on a tie, so a tie goes to the smaller angle.
    double best = 0, bestScore = -1;
    // The small tolerance lets the last step reach `to` despite the rounding in the added steps.
    for (double a = from; a <= to + 1e-9; a += by) {
      const double s = profileScore(dark, a, w, bins);
      if (s > bestScore) {
        bestScore = s;
        best = a;
      }
    }
    return best;
  };
  // With the default of 10 degrees, this tests 41 angles 0.5 apart, then 21 angles 0.05 apart
  // within half a degree of the best, and the result is rounded to hundredths.
  const double coarse = search(-maxDegrees, maxDegrees, 0.5);
  const double fine = search(coarse - 0.5, coarse + 0.5, 0.05);
  return std::round(fine * 100.0) / 100.0;
}

QImage RotatedPage(const QImage& page, double degrees) {
  if (page.isNull()) return page;
  // The white canvas fills the corners the turned page no longer covers; the page's own size means
  // its corners are cut off.
  QImage canvas(page.size(), QImage::Format_RGB32);
  canvas.fill(Qt::white);
  {
    // The painter is scoped so that it has finished drawing before the canvas is converted back.
    QPainter p(&canvas);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(page.width() / 2.0, page.height() / 2.0);
    // Qt turns clockwise on the screen for positive angles.
    p.rotate(-degrees);
    p.translate(-page.width() / 2.0, -page.height() / 2.0);
    p.drawImage(0, 0, working(page));
  }
  return restored(canvas, page);
}

QImage DeskewedPage(const QImage& page, double* angle) {
  const double a = FindSkewAngle(page);
  if (angle) *angle = a;
  // A zero angle, whether for a blank or a straight page, returns the page itself without any
  // resampling.
  return a == 0 ? page : RotatedPage(page, -a);
}

const QStringList& ImageEffectNames() {
  // The order must match TImageEffect, because the menu's index picks the effect.
  static const QStringList names{"Despeckle", "Smooth", "Sharpen", "Black and White", "Mirror", "Flip"};
  return names;
}

QImage ApplyImageEffect(const QImage& page, TImageEffect effect) {
  if (page.isNull()) return page;
  switch (effect) {
    case ieMirror: return page.mirrored(true, false);
    case ieFlip: return page.mirrored(false, true);
    case ieBlackWhite: {
      // The result is always black and white, even for colour and grey pages; only the resolution
      // is carried over.
      QImage out = page.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
      out.setDotsPerMeterX(page.dotsPerMeterX());
      out.setDotsPerMeterY(page.dotsPerMeterY());
      return out;
    }
    case ieDespeckle: {
      const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
      if (!IsBilevel(page) && !page.isGrayscale()) {
        // Colour pages: the specks found on the grey copy are painted white.
        const QImage clean = despeckled(grey);
        QImage out = page.convertToFormat(QImage::Format_RGB32);
        // Only the pixels that despeckled() cleared differ between the two grey images, so only
        // those pixels turn white in the colour copy.
        for (int y = 0; y < out.height(); ++y)
          for (int x = 0; x < out.width(); ++x)
            if (clean.constScanLine(y)[x] != grey.constScanLine(y)[x]) reinterpret_cast<QRgb*>(out.scanLine(y))[x] = qRgb(255, 255, 255);
        return restored(out, page);
      }
      return restored(despeckled(grey), page);
    }
    case ieSmooth: {
      static const int box[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
      // On a black-and-white page, the grey average passes through the threshold in restored().
      return restored(convolved(working(page), box, 9), page);
    }
    case ieSharpen: {
      static const int sharpen[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
      // The weights add up to 1, so flat areas keep their value and only the differences at edges
      // grow.
      return restored(convolved(working(page), sharpen, 1), page);
    }
  }
  // Reached only for a value outside the enum's cases.
  return page;
}

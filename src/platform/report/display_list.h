// The display list of a report: what generation recorded, page by page, in
// inches from the paper's top-left corner. Preview, printer and PDF output
// all replay the same list, so a report's code runs once whatever the
// destination.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QPainter;

// One report font: family as the report names it ("Arial"), size in points,
// style flags and colour.
struct TReportFont {
  QString name = QStringLiteral("Arial");
  double size = 10.0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  QColor color = Qt::black;

  // The Qt font for it (no hinting, so that widths scale with resolution).
  QFont qfont() const;
  // "B", "I", "U", "S" in that order for each style that is on; "-" for none.
  QString styleLetters() const;
  bool operator==(const TReportFont&) const = default;
};

// Text measurement on the one reference device (a fixed-resolution image), so
// layout never depends on the printer of the machine. All results in inches.
namespace ReportMetrics {
// Installs the font substitutions that make "Arial" and its usual companions
// resolve to the metric-compatible Liberation faces. Called by every measuring
// function; cheap after the first call.
void ensureFonts();
double textWidth(const TReportFont& font, const QString& text);
double ascent(const TReportFont& font);
double descent(const TReportFont& font);
// The distance from one line to the next in this font.
double lineHeight(const TReportFont& font);
// The average character width of the font.
double averageCharWidth(const TReportFont& font);
// The resolution of the reference device in dots per inch.
constexpr int kReferenceDpi = 1200;
}  // namespace ReportMetrics

// A margin or position in inches turned into device pixels. The value is held
// in single precision (as report definitions store it) and the product taken
// in double precision and truncated: 0.7 in at 600 dpi gives 419, not 420.
int InchesToPixels(float inches, int dpi);

enum class TDisplayItemKind { Text, Line, Box, Image };

// Box edges, combinable with |.
enum TBoxLine : unsigned {
  blNone = 0,
  blLeft = 1u << 0,
  blTop = 1u << 1,
  blRight = 1u << 2,
  blBottom = 1u << 3,
  blAll = blLeft | blTop | blRight | blBottom,
};

struct TDisplayItem {
  TDisplayItemKind kind = TDisplayItemKind::Text;
  // Text: (x, y) is the left of the text and the top of its line; x2 its right
  // end; baseline the baseline. Line: from (x, y) to (x2, y2). Box and image:
  // the rectangle (x, y)-(x2, y2).
  double x = 0, y = 0, x2 = 0, y2 = 0;
  double baseline = 0;
  QString text;
  TReportFont font;
  // Text drawn only inside this rectangle when it is not empty (tab cells).
  QRectF clip;
  // Lines and box edges.
  double penWidth = 0.01;
  QColor color = Qt::black;
  // Boxes: the edges drawn (TBoxLine flags) and the shade in percent of black
  // (0 none, 100 black).
  unsigned lines = blNone;
  int shade = 0;
  QImage image;
};

struct TDisplayPage {
  std::vector<TDisplayItem> items;
};

class TPageSpool;

class TDisplayList {
 public:
  QString title;
  QSizeF paperSize{8.5, 11.0};  // inches, width by height as printed
  // The pages held in memory: the last ones. Pages moved to the spool
  // (spoolPages) come before them.
  std::vector<TDisplayPage> pages;

  int pageCount() const { return spooledPages() + int(pages.size()); }
  void clear();
  // One page (1-based), held or read back from the spool (the reference
  // holds until the next page is read back).
  const TDisplayPage& page(int page) const;
  // Moves every page held but the last `keep` into a temporary file of
  // their own, so that a long report holds a few pages whatever its
  // length. Copies of the list share the file; it goes with the last.
  void spoolPages(int keep);
  int spooledPages() const;

  // The list as text, one item a line, for tests and diagnostics:
  //   page 1 (11.00 x 8.50)
  //   1 T 0.50 0.50 Arial 14 B "Client List"
  //   1 L 0.50 1.20 3.50 1.20
  //   1 R 0.50 1.20 2.00 1.40 lines=LTRB shade=25
  //   1 I 0.50 1.20 2.00 1.40
  // Positions are inches to two decimals; a text's position is its left end
  // and the top of its line; a colour other than black is added as #rrggbb.
  QString dump() const;
  // The texts of one page (1-based) in the order printed.
  QStringList texts(int page) const;
  // Every text item of every page whose text equals the given one (spooled
  // pages are read back and kept for the pointers).
  std::vector<std::pair<int, const TDisplayItem*>> find(const QString& text) const;

  // Draws one page (1-based) on a painter whose device has the given
  // resolution; (0, 0) is the paper's top-left corner.
  void render(QPainter& painter, int page, double dpiX, double dpiY) const;
  // A page as an image at the given resolution (for the preview).
  QImage renderImage(int page, double dpi) const;

 private:
  std::shared_ptr<TPageSpool> spool_;
  int spooled_ = 0;  // the spool's first pages that are this list's
  // Spooled pages read back by find (its pointers stay valid).
  mutable std::shared_ptr<std::vector<TDisplayPage>> found_;
};

/*
 * Gives each tool picture name an icon. Names held in the drawings table are painted by code on a
 * 16 x 16 grid, and every other name goes to CommandIcon. ToolPicture checks its own cache first,
 * then the table, and wraps a found drawing in a TDrawnPicture engine that replays it at whatever
 * pixel size Qt asks for. The drawings share small helpers, all in grid units.
 * ToolPictureOfCaption only maps a caption to a name for ToolPicture.
 */
#include "platform/richtext/tool_pictures.h"

#include <QApplication>
#include <QFont>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <cmath>
#include <functional>

#include "platform/ui/command_icons.h"

namespace {

using TDraw = std::function<void(QPainter&)>;

const QColor kInk(0x2e, 0x34, 0x36);
const QColor kBlue(0x34, 0x65, 0xa4);
const QColor kPaleBlue(0xa8, 0xc4, 0xe8);
const QColor kRed(0xcc, 0x00, 0x00);
const QColor kGreen(0x4e, 0x9a, 0x06);
const QColor kPaper(0xfa, 0xfa, 0xfa);

// A picture painted on a 16 x 16 grid and scaled to the size asked for, so
// that it is sharp at every size and follows the style's disabled look.
class TDrawnPicture : public QIconEngine {
 public:
  explicit TDrawnPicture(TDraw draw) : draw_(std::move(draw)) {}
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    // Asks for a pixmap in device pixels and lets drawPixmap fit it back into rect: at a device
    // pixel ratio of 2, a 16 x 16 rect gets a 32 x 32 pixmap.
    painter->drawPixmap(rect, pixmap(rect.size() * painter->device()->devicePixelRatioF(), mode, state));
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    {
      QPainter p(&pm);
      p.setRenderHint(QPainter::Antialiasing);
      p.setRenderHint(QPainter::TextAntialiasing);
      // Maps the 16-unit grid onto the pixmap: for 24 x 24 the factor is 1.5, so grid point (8, 8)
      // lands on pixel (12, 12); unequal width and height stretch the drawing.
      p.scale(size.width() / 16.0, size.height() / 16.0);
      draw_(p);
    }
    // Only disabled and selected pixmaps go through the style, which derives its look from the
    // drawn one; the other modes get the drawing unchanged.
    if (mode == QIcon::Disabled || mode == QIcon::Selected) {
      QStyleOption opt;
      opt.palette = QApplication::palette();
      return QApplication::style()->generatedIconPixmap(mode, pm, &opt);
    }
    return pm;
  }
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    return {QSize(16, 16), QSize(22, 22), QSize(24, 24), QSize(32, 32), QSize(48, 48)};
  }
  QIconEngine* clone() const override { return new TDrawnPicture(draw_); }
  QString key() const override { return QStringLiteral("TDrawnPicture"); }

 private:
  TDraw draw_;
};

QPen pen(const QColor& c, double w = 1.2) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// Letters in a sans face of `px` grid units, left-aligned on `base`.
void letters(QPainter& p, const QString& text, double x, double base, double px, const QColor& c, bool bold = true) {
  // Glyphs are laid out at 100 pixels and the painter is scaled by px / 100: px 13 gives a factor
  // of 0.13, so the text ends up 13 grid units in size.
  QFont f(QStringLiteral("Sans Serif"));
  f.setPixelSize(100);
  f.setBold(bold);
  p.save();
  p.translate(x, base);
  p.scale(px / 100.0, px / 100.0);
  QPainterPath path;
  // addText puts the baseline at y 0, which the translate moved to base, so base is a baseline and
  // not a top.
  path.addText(0, 0, f, text);
  p.fillPath(path, c);
  p.restore();
}

// A grid of 3 x 3 cells in 14 x 11 units, one row or column of it shaded.
void table(QPainter& p, int shadeRow = -1, int shadeColumn = -1) {
  // The table spans x 1 to 15 and y 2.5 to 13.5, so a cell is 14 / 3 wide and 11 / 3 tall;
  // shadeRow 1 fills y from about 6.17 to 9.83, and a negative index shades nothing.
  const QRectF box(1, 2.5, 14, 11);
  p.fillRect(box, kPaper);
  if (shadeRow >= 0) p.fillRect(QRectF(box.left(), box.top() + shadeRow * box.height() / 3, box.width(), box.height() / 3), kPaleBlue);
  if (shadeColumn >= 0)
    p.fillRect(QRectF(box.left() + shadeColumn * box.width() / 3, box.top(), box.width() / 3, box.height()), kPaleBlue);
  p.setPen(pen(kInk, 1));
  p.drawRect(box);
  for (int i = 1; i < 3; ++i) {
    p.drawLine(QPointF(box.left(), box.top() + i * box.height() / 3), QPointF(box.right(), box.top() + i * box.height() / 3));
    p.drawLine(QPointF(box.left() + i * box.width() / 3, box.top()), QPointF(box.left() + i * box.width() / 3, box.bottom()));
  }
}

// Three lines of text, starting at `x`.
void textLines(QPainter& p, double x, double top = 3, double gap = 5, int count = 3) {
  p.setPen(pen(kInk, 1.4));
  // With the defaults the lines sit at y 3, 8 and 13 and end at x 14.5; the list pictures put
  // their bullets and numbers on these.
  for (int i = 0; i < count; ++i) p.drawLine(QPointF(x, top + i * gap), QPointF(14.5, top + i * gap));
}

// A page outline with a folded corner.
void page(QPainter& p) {
  QPainterPath path;
  path.moveTo(3, 1);
  path.lineTo(10, 1);
  path.lineTo(13, 4);
  path.lineTo(13, 15);
  path.lineTo(3, 15);
  path.closeSubpath();
  p.fillPath(path, kPaper);
  p.setPen(pen(kInk, 1));
  p.drawPath(path);
}

void plus(QPainter& p, const QPointF& at, const QColor& c) {
  p.setPen(pen(c, 1.8));
  p.drawLine(at + QPointF(-2.5, 0), at + QPointF(2.5, 0));
  p.drawLine(at + QPointF(0, -2.5), at + QPointF(0, 2.5));
}

void cross(QPainter& p, const QPointF& at, const QColor& c) {
  p.setPen(pen(c, 1.8));
  p.drawLine(at + QPointF(-2.2, -2.2), at + QPointF(2.2, 2.2));
  p.drawLine(at + QPointF(-2.2, 2.2), at + QPointF(2.2, -2.2));
}

void arrowHeads(QPainter& p, const QPointF& a, const QPointF& b) {
  // Unit vector from a to b; the 1e-6 floor avoids dividing by zero when a equals b, and then d is
  // zero and the barbs collapse onto the tip.
  const QPointF d = (b - a) / std::max(1e-6, std::hypot(b.x() - a.x(), b.y() - a.y()));
  const QPointF n(-d.y(), d.x());
  p.drawLine(a, b);
  // Each head opens back along the shaft: for a = (3.5, 8) and b = (12.5, 8), d is (1, 0) and n is
  // (0, 1), so the barbs at a reach (6, 10) and (6, 6), those at b (10, 10) and (10, 6).
  for (const auto& [tip, dir] : {std::pair{a, d}, std::pair{b, -d}}) {
    p.drawLine(tip, tip + dir * 2.5 + n * 2);
    p.drawLine(tip, tip + dir * 2.5 - n * 2);
  }
}

// A page with arrows across its width or its height.
void fitPicture(QPainter& p, bool height) {
  p.setPen(pen(kInk, 1));
  p.drawRect(height ? QRectF(3.5, 1.5, 9, 13) : QRectF(1.5, 3.5, 13, 9));
  p.setPen(pen(kBlue, 1.3));
  if (height) arrowHeads(p, QPointF(8, 3.5), QPointF(8, 12.5));
  else arrowHeads(p, QPointF(3.5, 8), QPointF(12.5, 8));
}

const QHash<QString, TDraw>& drawings() {
  // Built once, on the first call, and shared by every later lookup.
  static const QHash<QString, TDraw> d = {
      {"format-text-superscript",
       [](QPainter& p) {
         letters(p, QStringLiteral("x"), 1, 14, 13, kInk);
         // The digit's baseline at 7.5 lies above the letter's at 14; the subscript picture
         // reverses this with 11 and 15.5.
         letters(p, QStringLiteral("2"), 9.5, 7.5, 8, kBlue);
       }},
      {"format-text-subscript",
       [](QPainter& p) {
         letters(p, QStringLiteral("x"), 1, 11, 13, kInk);
         letters(p, QStringLiteral("2"), 9.5, 15.5, 8, kBlue);
       }},
      {"format-text-hidden",
       [](QPainter& p) {
         letters(p, QStringLiteral("ab"), 1, 11, 11, QColor(0x88, 0x8a, 0x85));
         p.setPen(QPen(kBlue, 1.4, Qt::DotLine, Qt::FlatCap));
         p.drawLine(QPointF(1, 13.8), QPointF(15, 13.8));
       }},
      {"tools-check-spelling",
       [](QPainter& p) {
         letters(p, QStringLiteral("abc"), 0.5, 8, 8.5, kInk);
         p.setPen(pen(kGreen, 2));
         p.drawPolyline(QPolygonF({QPointF(5, 11.5), QPointF(8, 14.5), QPointF(14.5, 8.5)}));
       }},
      {"edit-select-none",
       [](QPainter& p) {
         p.setPen(QPen(kBlue, 1.2, Qt::DashLine));
         p.drawRect(QRectF(1.5, 2.5, 13, 11));
         cross(p, QPointF(8, 8), kRed);
       }},
      {"document-merge",
       [](QPainter& p) {
         page(p);
         letters(p, QString(QChar(0x00AB)) + QChar(0x00BB), 3.6, 12.2, 9, kBlue);
       }},
      {"insert-table", [](QPainter& p) { table(p); }},
      {"edit-table-select-row", [](QPainter& p) { table(p, 1); }},
      {"edit-table-select-column", [](QPainter& p) { table(p, -1, 1); }},
      {"edit-table-insert-row",
       [](QPainter& p) {
         table(p, 1);
         plus(p, QPointF(12.5, 3.5), kGreen);
       }},
      {"edit-table-delete-row",
       [](QPainter& p) {
         table(p, 1);
         cross(p, QPointF(12.5, 3.5), kRed);
       }},
      {"zoom-fit-width", [](QPainter& p) { fitPicture(p, false); }},
      {"zoom-fit-height", [](QPainter& p) { fitPicture(p, true); }},
      {"format-list-unordered",
       [](QPainter& p) {
         p.setBrush(kBlue);
         p.setPen(Qt::NoPen);
         for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(2.5, 3 + i * 5), 1.4, 1.4);
         textLines(p, 6);
       }},
      {"format-list-ordered",
       [](QPainter& p) {
         for (int i = 0; i < 3; ++i) letters(p, QString::number(i + 1), 0.5, 5.5 + i * 5, 6.5, kBlue);
         textLines(p, 6);
       }},
      {"format-paragraph-borders",
       [](QPainter& p) {
         p.setPen(pen(kBlue, 1.2));
         p.drawRect(QRectF(1, 1, 14, 14));
         p.setPen(pen(kInk, 1.3));
         for (int i = 0; i < 3; ++i) p.drawLine(QPointF(3.5, 4.5 + i * 3.5), QPointF(12.5, 4.5 + i * 3.5));
       }},
  };
  return d;
}

}  // namespace

QIcon ToolPicture(const QString& name) {
  // Every answer is kept, including whatever CommandIcon gave, so each name is resolved at most
  // once.
  static QHash<QString, QIcon> made;
  if (const auto it = made.constFind(name); it != made.constEnd()) return *it;
  const auto drawn = drawings().constFind(name);
  // A name in the table is never looked up in any theme.
  const QIcon icon = drawn != drawings().constEnd() ? QIcon(new TDrawnPicture(*drawn)) : CommandIcon(name);
  made.insert(name, icon);
  return icon;
}

QString ToolPictureOfCaption(const QString& caption) {
  static const QHash<QString, QString> pictures = {
      {"Save Changes", "document-save"},      {"Cancel Changes", "dialog-cancel"},
      {"Add Note", "list-add"},               {"Delete Note", "edit-delete"},
      {"Exit Agent Notes", "application-exit"}, {"Note Lock", "system-lock-screen"},
      {"Send Note As E-Mail", "mail-send"},   {"New Document", "document-new"},
      {"Delete Document", "edit-delete"},     {"Document Properties", "document-properties"},
      {"Insert File", "insert-text"},         {"New", "document-new"},
      {"Open", "document-open"},              {"Save", "document-save"},
      {"Close", "window-close"},              {"Exit", "application-exit"},
  };
  // value gives an empty string for an unknown caption; several captions share a name, as both
  // delete captions map to edit-delete.
  return pictures.value(caption);
}

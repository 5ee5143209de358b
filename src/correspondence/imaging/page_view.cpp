/*
 * Shows one page of a multi-page image at a percentage scale inside a scroll area, and lets the
 * user pan, zoom and magnify it with the mouse. setPages or setCurrentPage copies a stored page
 * into shown_, the edit operations replace shown_ and set edited_, and each change ends in render,
 * which scales shown_ into the label and emits changed(). The mouse tools act through an event
 * filter on that label and are chosen with SetTool. AddMouseTools builds two checkable toolbar
 * actions that keep at most one tool switched on.
 */
#include "correspondence/imaging/page_view.h"

#include <QAction>

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>
#include <QPixmap>
#include <QToolBar>
#include <QTransform>

#include "correspondence/imaging/tiff_pages.h"

namespace {
// Zoom limits in percent; setScale clamps every request, so ZoomOut from 10 gives 5, not 0.
constexpr int kMinScale = 5;
constexpr int kMaxScale = 800;
}  // namespace

// With widgetResizable false the label keeps the size render gives it, so the scroll bars follow
// the zoom. The loupe is a child of the viewport rather than the label, so scrolling does not
// carry it away, and it passes mouse events through so the label's filter still receives them.
TImagePageView::TImagePageView(QWidget* parent) : QScrollArea(parent) {
  label_ = new QLabel(this);
  label_->setObjectName(QStringLiteral("PageWidget"));
  label_->setAlignment(Qt::AlignCenter);
  label_->setBackgroundRole(QPalette::Dark);
  label_->installEventFilter(this);
  setWidget(label_);
  setWidgetResizable(false);
  setAlignment(Qt::AlignCenter);
  setBackgroundRole(QPalette::Dark);
  Magnifier = new QLabel(viewport());
  Magnifier->setObjectName(QStringLiteral("Magnifier"));
  Magnifier->setAccessibleName(QStringLiteral("Magnifier"));
  Magnifier->setFrameShape(QFrame::Box);
  Magnifier->setFixedSize(kMagnifierSize, kMagnifierSize);
  Magnifier->setAttribute(Qt::WA_TransparentForMouseEvents);
  Magnifier->hide();
}

QWidget* TImagePageView::PageWidget() const { return label_; }

// Divides by the scale, so at 200 percent (101, 50) maps to page pixel (50, 25); floor sends a
// point left of or above the page to a negative pixel rather than to column or row 0.
QPoint TImagePageView::PagePointAt(const QPoint& widgetPos) const {
  return QPoint(int(std::floor(widgetPos.x() * 100.0 / scale_)), int(std::floor(widgetPos.y() * 100.0 / scale_)));
}

// Changing tool drops any drag in progress and hides the loupe, so no state from the old tool
// survives.
void TImagePageView::SetTool(TTool tool) {
  tool_ = tool;
  dragging_ = false;
  Magnifier->hide();
  label_->setCursor(tool == ptPanZoom ? Qt::OpenHandCursor : tool == ptMagnifier ? Qt::CrossCursor : Qt::ArrowCursor);
}

bool TImagePageView::eventFilter(QObject* watched, QEvent* event) {
  // With no tool or no page, events go to the base class untouched.
  if (watched != label_ || tool_ == ptNone || shown_.isNull()) return QScrollArea::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(event);
      if (m->button() != Qt::LeftButton) break;
      if (tool_ == ptPanZoom) {
        dragging_ = true;
        // Global coordinates are used because the label itself moves as the scroll bars change, so
        // label positions would shift under the pointer during a drag.
        dragStart_ = m->globalPosition().toPoint();
        scrollStart_ = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
        label_->setCursor(Qt::ClosedHandCursor);
      } else {
        showMagnifier(m->position().toPoint());
      }
      return true;
    }
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(event);
      if (!(m->buttons() & Qt::LeftButton)) break;
      if (tool_ == ptPanZoom && dragging_) {
        const QPoint moved = m->globalPosition().toPoint() - dragStart_;
        // Scrolls against the motion: dragging 30 pixels to the right lowers the horizontal value
        // by 30, so the page follows the hand.
        horizontalScrollBar()->setValue(scrollStart_.x() - moved.x());
        verticalScrollBar()->setValue(scrollStart_.y() - moved.y());
      } else if (tool_ == ptMagnifier) {
        showMagnifier(m->position().toPoint());
      }
      return true;
    }
    case QEvent::MouseButtonRelease:
      dragging_ = false;
      Magnifier->hide();
      if (tool_ == ptPanZoom) label_->setCursor(Qt::OpenHandCursor);
      return true;
    case QEvent::Wheel: {
      if (tool_ != ptPanZoom) break;
      auto* w = static_cast<QWheelEvent*>(event);
      // One wheel notch is 120 units and zooms by 10 points; a smaller delta divides to 0 and is
      // consumed without zooming.
      const int steps = w->angleDelta().y() / 120;
      if (steps != 0) setScaleAt(scale_ + 10 * steps, w->position().toPoint());
      return true;
    }
    default:
      break;
  }
  return QScrollArea::eventFilter(watched, event);
}

void TImagePageView::showMagnifier(const QPoint& widgetPos) {
  // The page's own pixels (not the smoothed display), each drawn as a
  // kMagnification-wide square.
  const int side = kMagnifierSize / kMagnification;
  const QPoint at = PagePointAt(widgetPos);
  // Parts of the square beyond the page edges keep the dark fill, since drawImage only copies the
  // overlap.
  QImage area(side, side, QImage::Format_RGB32);
  area.fill(palette().color(QPalette::Dark));
  {
    QPainter p(&area);
    p.drawImage(QPoint(0, 0), shown_, QRect(at.x() - side / 2, at.y() - side / 2, side, side));
  }
  Magnifier->setPixmap(QPixmap::fromImage(area.scaled(kMagnifierSize, kMagnifierSize, Qt::IgnoreAspectRatio,
                                                      Qt::FastTransformation)));
  // The loupe is centred on the pointer in viewport coordinates.
  const QPoint centre = label_->mapTo(viewport(), widgetPos);
  Magnifier->move(centre - QPoint(kMagnifierSize / 2, kMagnifierSize / 2));
  Magnifier->show();
  Magnifier->raise();
}

void TImagePageView::setScaleAt(int percent, const QPoint& widgetPos) {
  // The page point under the pointer is taken at the old scale. At 100 percent, label point (300,
  // 200) is page (300, 200); after zooming to 110 it lies at (330, 220), and the scroll bars move
  // by how far that shift is seen on the viewport.
  const QPointF page(widgetPos.x() * 100.0 / scale_, widgetPos.y() * 100.0 / scale_);
  const QPoint onViewport = label_->mapTo(viewport(), widgetPos);
  setScale(percent);
  // Scroll so that the same page point lies under the pointer again.
  const QPoint nowAt(int(std::lround(page.x() * scale_ / 100.0)), int(std::lround(page.y() * scale_ / 100.0)));
  const QPoint nowOnViewport = label_->mapTo(viewport(), nowAt);
  horizontalScrollBar()->setValue(horizontalScrollBar()->value() + nowOnViewport.x() - onViewport.x());
  verticalScrollBar()->setValue(verticalScrollBar()->value() + nowOnViewport.y() - onViewport.y());
}

void TImagePageView::setShown(const QImage& page) {
  shown_ = page;
  edited_ = true;
  render();
}

// Returns the angle DeskewedPage found; the page is replaced only when that angle is non-zero, so
// a straight page is not marked edited.
double TImagePageView::Deskew() {
  if (shown_.isNull()) return 0;
  double angle = 0;
  const QImage straight = DeskewedPage(shown_, &angle);
  if (angle != 0) setShown(straight);
  return angle;
}

void TImagePageView::ApplyEffect(TImageEffect effect) {
  if (shown_.isNull()) return;
  setShown(ApplyImageEffect(shown_, effect));
}

// The current index is clamped, so 9 with five pages gives 4. Edits change only shown_, never
// pages_, so choosing a page again shows it unedited and clears edited_.
void TImagePageView::setPages(const QList<QImage>& pages, int current) {
  pages_ = pages;
  current_ = pages_.isEmpty() ? 0 : std::clamp(current, 0, int(pages_.size()) - 1);
  shown_ = pages_.isEmpty() ? QImage() : pages_.at(current_);
  edited_ = false;
  render();
}

void TImagePageView::setCurrentPage(int index) {
  if (pages_.isEmpty()) return;
  current_ = std::clamp(index, 0, int(pages_.size()) - 1);
  shown_ = pages_.at(current_);
  edited_ = false;
  render();
}

void TImagePageView::Rotate(int degrees) {
  if (shown_.isNull()) return;
  shown_ = shown_.transformed(QTransform().rotate(degrees));
  edited_ = true;
  render();
}

void TImagePageView::Invert() {
  if (shown_.isNull()) return;
  shown_.invertPixels();
  edited_ = true;
  render();
}

void TImagePageView::RemoveBorder() {
  if (shown_.isNull()) return;
  const QImage grey = shown_.convertToFormat(QImage::Format_Grayscale8);
  // The bounds start inverted so the first dark pixel (grey below 128) sets all four; a single
  // dark pixel at (10, 20) crops the page to that 1 by 1 square, as QRect's two points are
  // inclusive.
  int top = grey.height(), bottom = -1, left = grey.width(), right = -1;
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* line = grey.constScanLine(y);
    for (int x = 0; x < grey.width(); ++x)
      if (line[x] < 128) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, x);
        right = std::max(right, x);
      }
  }
  if (bottom < 0) return;  // a blank page keeps its size
  shown_ = shown_.copy(QRect(QPoint(left, top), QPoint(right, bottom)));
  edited_ = true;
  render();
}

void TImagePageView::setScale(int percent) {
  scale_ = std::clamp(percent, kMinScale, kMaxScale);
  render();
}

void TImagePageView::ZoomIn() { setScale(scale_ + 10); }
void TImagePageView::ZoomOut() { setScale(scale_ - 10); }

void TImagePageView::BestFit() {
  if (shown_.isNull()) return;
  // Leaves a 4-pixel margin and takes the smaller ratio so the whole page fits: for 800 by 600 of
  // room and a 1600 by 1000 page, 0.5 and 0.6 give 50 percent.
  const QSize room = viewport()->size() - QSize(4, 4);
  const double sx = double(room.width()) / shown_.width(), sy = double(room.height()) / shown_.height();
  setScale(std::max(kMinScale, int(std::min(sx, sy) * 100)));
}

QString TImagePageView::SizeText() const {
  if (shown_.isNull()) return QString();
  return QStringLiteral("%1 x %2 - %3 bit ").arg(shown_.width()).arg(shown_.height()).arg(StoredBitsPerPixel(shown_));
}

void TImagePageView::render() {
  if (shown_.isNull()) {
    // With no page the label fills the viewport, so no scroll bars remain.
    label_->setPixmap(QPixmap());
    label_->resize(viewport()->size());
  } else {
    // The max with 1 keeps a tiny page visible: 10 pixels wide at 5 percent computes to 0 and
    // becomes 1.
    const QSize target(std::max(1, shown_.width() * scale_ / 100), std::max(1, shown_.height() * scale_ / 100));
    // Bi-level pages are smoothed through grey so that text stays legible
    // when scaled down.
    const QImage src = IsBilevel(shown_) ? shown_.convertToFormat(QImage::Format_Grayscale8) : shown_;
    label_->setPixmap(QPixmap::fromImage(src.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    label_->resize(target);
  }
  emit changed();
}

TMouseTools AddMouseTools(QToolBar* bar, TImagePageView* viewer, QAction* before) {
  TMouseTools tools;
  auto add = [&](const char* name, const char* caption) {
    auto* a = new QAction(QString::fromLatin1(caption), bar);
    a->setObjectName(QLatin1String(name));
    a->setCheckable(true);
    bar->insertAction(before, a);
    return a;
  };
  tools.PanZoom = add("PanZoomTool", "Pan and Zoom");
  tools.Magnifier = add("MagnifierTool", "Magnifier");
  const auto follow = [viewer](QAction* self, QAction* other, TImagePageView::TTool which) {
    // setChecked does not emit triggered, so unchecking the other action does not run its handler;
    // unchecking this action sets ptNone.
    QObject::connect(self, &QAction::triggered, viewer, [viewer, other, which](bool on) {
      if (on) other->setChecked(false);
      viewer->SetTool(on ? which : TImagePageView::ptNone);
    });
  };
  follow(tools.PanZoom, tools.Magnifier, TImagePageView::ptPanZoom);
  follow(tools.Magnifier, tools.PanZoom, TImagePageView::ptMagnifier);
  return tools;
}

// Gives each toolbar button the action's object name plus "Btn", so PanZoomTool's button becomes
// PanZoomToolBtn, and the action's text as accessible name; actions without a widget are skipped.
void NameToolButtons(QToolBar* bar) {
  for (QAction* a : bar->actions())
    if (QWidget* w = bar->widgetForAction(a)) {
      w->setObjectName(a->objectName() + QStringLiteral("Btn"));
      w->setAccessibleName(a->text());
    }
}

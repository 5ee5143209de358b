#include "correspondence/imaging/page_view.h"

#include <QLabel>
#include <QPixmap>
#include <QToolBar>
#include <QTransform>

#include "correspondence/imaging/tiff_pages.h"

namespace {
constexpr int kMinScale = 5;
constexpr int kMaxScale = 800;
}  // namespace

TImagePageView::TImagePageView(QWidget* parent) : QScrollArea(parent) {
  label_ = new QLabel(this);
  label_->setAlignment(Qt::AlignCenter);
  label_->setBackgroundRole(QPalette::Dark);
  setWidget(label_);
  setWidgetResizable(false);
  setAlignment(Qt::AlignCenter);
  setBackgroundRole(QPalette::Dark);
}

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
    label_->setPixmap(QPixmap());
    label_->resize(viewport()->size());
  } else {
    const QSize target(std::max(1, shown_.width() * scale_ / 100), std::max(1, shown_.height() * scale_ / 100));
    // Bi-level pages are smoothed through grey so that text stays legible
    // when scaled down.
    const QImage src = IsBilevel(shown_) ? shown_.convertToFormat(QImage::Format_Grayscale8) : shown_;
    label_->setPixmap(QPixmap::fromImage(src.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    label_->resize(target);
  }
  emit changed();
}

void NameToolButtons(QToolBar* bar) {
  for (QAction* a : bar->actions())
    if (QWidget* w = bar->widgetForAction(a)) {
      w->setObjectName(a->objectName() + QStringLiteral("Btn"));
      w->setAccessibleName(a->text());
    }
}

/*
 * Shows a shared display list one page at a time: a toolbar of page and zoom controls sits above a
 * scroll area whose label holds the current page rendered as an image, with an optional inch ruler
 * between them. Every page or zoom change goes through SetPage or SetZoom, which clamp the value,
 * call render to redraw the page at 96 dpi scaled by the zoom, and then call updateControls to
 * bring the spin box, buttons and zoom combo in line with page_ and zoom_. The ruler keeps no
 * state; each time it paints it asks the preview, through its geometry callback, for the zoom and
 * the page's position on screen.
 */
#include "platform/report/report_preview.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

namespace {
// Zoom steps in percent. The + and - buttons move to the nearest step above or below the current
// zoom, so a fitted zoom of 83 goes to 100 or to 75.
const int kZooms[] = {25, 50, 75, 100, 125, 150, 200, 300, 400};
// Screen pixels per inch at 100 %: at that zoom a Letter page 8.5 in wide is 816 pixels wide.
constexpr double kScreenDpi = 96.0;

// The inch ruler: asks the preview where the paper's left edge lies on it
// and how many pixels an inch takes, and draws eighths, halves and
// numbered inches from there.
class TPreviewRuler : public QWidget {
 public:
  explicit TPreviewRuler(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Ruler"));
    setAccessibleName(QStringLiteral("Ruler"));
    setFixedHeight(22);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
  }
  // Left edge of the paper on the ruler, pixels per inch, paper width.
  std::function<void(double&, double&, double&)> geometry;

 protected:
  void paintEvent(QPaintEvent*) override {
    double left = 0, ppi = 0, width = 0;
    if (geometry) geometry(left, ppi, width);
    if (ppi <= 0) return;
    QPainter p(this);
    p.setPen(palette().color(QPalette::Text));
    QFont f = font();
    f.setPixelSize(10);
    p.setFont(f);
    const int h = height();
    // The number of eighth-inch ticks across the paper; the small epsilon keeps an exact width
    // such as 8.5 in (68 eighths) from losing its last tick to floating-point error.
    const int eighths = int(std::floor(width * 8 + 1e-9));
    for (int i = 0; i <= eighths; ++i) {
      const int x = int(std::lround(left + i * ppi / 8.0));
      // Ticks more than an inch outside the widget are skipped, so parts of a wide page that are
      // scrolled away are not drawn.
      if (x < -ppi || x > this->width() + ppi) continue;
      // Ticks are full height at whole inches, half height at half inches, a third at quarters and
      // a fifth at the other eighths; for example, i = 12 (1.5 in) gets h/2.
      const int tick = i % 8 == 0 ? h - 2 : i % 4 == 0 ? h / 2 : i % 2 == 0 ? h / 3 : h / 5;
      p.drawLine(x, h - 1, x, h - 1 - tick);
      // Inch labels start at 1; the 0 at the paper's edge has no number.
      if (i % 8 == 0 && i > 0) p.drawText(QPointF(x - 10, 10), QString::number(i / 8));
    }
    p.drawLine(0, h - 1, this->width(), h - 1);
  }
};

}  // namespace

TReportPreview::TReportPreview(std::shared_ptr<const TDisplayList> list, QWidget* parent)
    : QDialog(parent), list_(std::move(list)) {
  setObjectName(QStringLiteral("ReportPreview"));
  setWindowTitle(QStringLiteral("Report Preview"));
  setWindowFlags(Qt::Window);
  auto* col = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  // Adds each button to the toolbar in call order, which sets their left-to-right order.
  // Auto-default is off so Enter does not press the first button.
  auto button = [&](const QString& text, const char* name) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    bar->addWidget(b);
    return b;
  };
  PrintBtn = button(QStringLiteral("&Print"), "PrintBtn");
  bar->addSpacing(12);
  FirstBtn = button(QStringLiteral("|<"), "FirstBtn");
  PriorBtn = button(QStringLiteral("<"), "PriorBtn");
  PageSpin = new QSpinBox(this);
  PageSpin->setObjectName(QStringLiteral("PageSpin"));
  bar->addWidget(PageSpin);
  PageCountLabel = new QLabel(this);
  bar->addWidget(PageCountLabel);
  NextBtn = button(QStringLiteral(">"), "NextBtn");
  LastBtn = button(QStringLiteral(">|"), "LastBtn");
  bar->addSpacing(12);
  ZoomOutBtn = button(QStringLiteral("-"), "ZoomOutBtn");
  ZoomCombo = new QComboBox(this);
  ZoomCombo->setObjectName(QStringLiteral("ZoomCombo"));
  for (int z : kZooms) ZoomCombo->addItem(QStringLiteral("%1%").arg(z), z);
  // The two fit modes are stored as -1 and -2 so that the activated handler can tell them apart
  // from percentages.
  ZoomCombo->addItem(QStringLiteral("Page Width"), -1);
  ZoomCombo->addItem(QStringLiteral("Whole Page"), -2);
  bar->addWidget(ZoomCombo);
  ZoomInBtn = button(QStringLiteral("+"), "ZoomInBtn");
  bar->addStretch(1);
  CloseBtn = button(QStringLiteral("&Close"), "CloseBtn");
  col->addLayout(bar);

  Scroll = new QScrollArea(this);
  Scroll->setAlignment(Qt::AlignCenter);
  Scroll->setBackgroundRole(QPalette::Dark);
  PageView = new QLabel;
  PageView->setObjectName(QStringLiteral("PageView"));
  Scroll->setWidget(PageView);
  auto* ruler = new TPreviewRuler(this);
  // left is the page label's origin mapped through global coordinates into the ruler's own
  // coordinates, so it changes whenever the scroll area scrolls or centres the page.
  ruler->geometry = [this](double& left, double& ppi, double& width) {
    ppi = kScreenDpi * zoom_ / 100.0;
    width = list_ ? list_->paperSize.width() : 0;
    left = Ruler->mapFromGlobal(PageView->mapToGlobal(QPoint(0, 0))).x();
  };
  Ruler = ruler;
  Ruler->hide();
  col->addWidget(Ruler);
  col->addWidget(Scroll, 1);
  // The ruler moves with the page.
  connect(Scroll->horizontalScrollBar(), &QScrollBar::valueChanged, Ruler, [this] { Ruler->update(); });

  connect(FirstBtn, &QPushButton::clicked, this, [this] { SetPage(1); });
  connect(PriorBtn, &QPushButton::clicked, this, [this] { SetPage(page_ - 1); });
  connect(NextBtn, &QPushButton::clicked, this, [this] { SetPage(page_ + 1); });
  connect(LastBtn, &QPushButton::clicked, this, [this] { SetPage(PageCount()); });
  // updateControls sets the value with signals blocked; this check also skips a render when the
  // user's value already equals page_.
  connect(PageSpin, &QSpinBox::valueChanged, this, [this](int v) {
    if (v != page_) SetPage(v);
  });
  connect(ZoomCombo, &QComboBox::activated, this, [this](int index) {
    const int z = ZoomCombo->itemData(index).toInt();
    if (z == -1) ZoomPageWidth();
    else if (z == -2) ZoomWholePage();
    else SetZoom(z);
  });
  connect(ZoomInBtn, &QPushButton::clicked, this, [this] {
    // Takes the first step above the current zoom; at 400 or above there is none and nothing
    // changes.
    for (int z : kZooms)
      if (z > zoom_) return SetZoom(z);
  });
  connect(ZoomOutBtn, &QPushButton::clicked, this, [this] {
    for (int i = int(std::size(kZooms)) - 1; i >= 0; --i)
      if (kZooms[i] < zoom_) return SetZoom(kZooms[i]);
  });
  connect(PrintBtn, &QPushButton::clicked, this, [this] {
    if (OnPrintRequested) OnPrintRequested();
  });
  connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
  resize(900, 700);
  // Draws the first page at 100 % so the window opens with a page and valid controls.
  render();
  updateControls();
}

void TReportPreview::SetRulerVisible(bool on) { Ruler->setVisible(on); }
bool TReportPreview::RulerVisible() const { return !Ruler->isHidden(); }

// Uses the same geometry as the ruler's paint; for example, at 100 % with the page's left edge at
// x = 40, Letter gives 40, 136, ... 808 for inches 0 to 8.
QList<int> TReportPreview::RulerInchMarks() const {
  QList<int> marks;
  if (!list_) return marks;
  const double ppi = kScreenDpi * zoom_ / 100.0;
  const double left = Ruler->mapFromGlobal(PageView->mapToGlobal(QPoint(0, 0))).x();
  for (int i = 0; i <= int(std::floor(list_->paperSize.width() + 1e-9)); ++i) marks << int(std::lround(left + i * ppi));
  return marks;
}

void TReportPreview::showEvent(QShowEvent* e) {
  // Visibility is decided at show time, so a print callback set after construction but before the
  // window is shown still shows the button.
  PrintBtn->setVisible(bool(OnPrintRequested));
  QDialog::showEvent(e);
}

void TReportPreview::SetPage(int page) {
  const int n = PageCount();
  // With an empty list n is 0, and the page becomes 1.
  page = std::clamp(page, 1, std::max(1, n));
  // When the page is the same and an image is already rendered, only the controls are refreshed; a
  // null image forces a render.
  if (page == page_ && !image_.isNull()) return updateControls();
  page_ = page;
  render();
  updateControls();
}

void TReportPreview::SetZoom(int percent) {
  // The zoom is clamped to 10–800 %, wider than the 25–400 the combo offers, so a fit mode can
  // reach values between steps.
  zoom_ = std::clamp(percent, 10, 800);
  render();
  updateControls();
}

void TReportPreview::ZoomPageWidth() {
  if (!list_ || list_->paperSize.width() <= 0) return;
  // Keeps 20 pixels spare and never less than 100. For example, an 836-pixel viewport leaves 816,
  // and a Letter width of 8.5 × 96 = 816 gives a zoom of 100.
  const double avail = std::max(100, Scroll->viewport()->width() - 20);
  SetZoom(int(avail / (list_->paperSize.width() * kScreenDpi) * 100.0));
}

void TReportPreview::ZoomWholePage() {
  if (!list_ || list_->paperSize.height() <= 0) return;
  const double w = std::max(100, Scroll->viewport()->width() - 20);
  const double h = std::max(100, Scroll->viewport()->height() - 20);
  // Takes the smaller ratio so both sides fit. For example, an 836×700 viewport with Letter paper
  // gives min(816/816, 680/1056) = 0.64, so the zoom is 64 %.
  const double z = std::min(w / (list_->paperSize.width() * kScreenDpi), h / (list_->paperSize.height() * kScreenDpi));
  SetZoom(int(z * 100.0));
}

void TReportPreview::render() {
  if (!list_ || list_->pageCount() == 0) {
    image_ = QImage();
    PageView->clear();
    return;
  }
  image_ = list_->renderImage(page_, kScreenDpi * zoom_ / 100.0);
  PageView->setPixmap(QPixmap::fromImage(image_));
  // Sizing the label to the image lets the scroll area's scroll bars match the page at this zoom.
  PageView->resize(image_.size());
  // When the image size changes, the page's centred position can shift, so the ruler has to
  // repaint.
  Ruler->update();
}

void TReportPreview::updateControls() {
  const int n = PageCount();
  // Signals are blocked so that changing the range and value does not fire valueChanged and call
  // SetPage again.
  PageSpin->blockSignals(true);
  // With no pages the spin box is fixed at 0, and the label reads "of 0".
  PageSpin->setRange(n > 0 ? 1 : 0, std::max(n, 0));
  PageSpin->setValue(n > 0 ? page_ : 0);
  PageSpin->blockSignals(false);
  PageCountLabel->setText(QStringLiteral("of %1").arg(n));
  FirstBtn->setEnabled(page_ > 1);
  PriorBtn->setEnabled(page_ > 1);
  NextBtn->setEnabled(page_ < n);
  LastBtn->setEnabled(page_ < n);
  // A zoom that matches an item selects that item; any other zoom, such as one from a fit mode, is
  // given as text like "64%".
  const int i = ZoomCombo->findData(zoom_);
  if (i >= 0) ZoomCombo->setCurrentIndex(i);
  else ZoomCombo->setEditText(QStringLiteral("%1%").arg(zoom_));
}

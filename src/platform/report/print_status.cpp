/*
 * Builds the report-status window and keeps it current through setters that the report run calls
 * between its steps; nothing here drives the run. While animation runs, a 250 ms timer steps a
 * busy image through four quarter-circle frames. Both the Cancel button and Escape only set
 * CancelRequested, which the caller must poll.
 */
#include "platform/report/print_status.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TfrmPrintStatus* frmPrintStatus = nullptr;

namespace {

// Four frames of a turning quarter circle.
QPixmap busyFrame(int frame) {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(200, 200, 200), 4));
  p.drawEllipse(QRectF(4, 4, 24, 24));
  p.setPen(QPen(QColor(0, 0, 160), 4));
  // Qt arcs take sixteenths of a degree, counter-clockwise from three o'clock. Frame 0 spans 90°
  // to 180°, frame 1 spans 0° to 90° and frame 2 spans −90° to 0°, so each step turns the quarter
  // clockwise.
  p.drawArc(QRectF(4, 4, 24, 24), (90 - frame * 90) * 16, 90 * 16);
  return pm;
}

}  // namespace

TfrmPrintStatus::TfrmPrintStatus(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmPrintStatus"));
  setWindowTitle(QStringLiteral("Report Status"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);
  auto* row = new QHBoxLayout(this);
  Animation = new QLabel(this);
  Animation->setFixedSize(40, 40);
  Animation->setAlignment(Qt::AlignCenter);
  row->addWidget(Animation, 0, Qt::AlignTop);
  auto* col = new QVBoxLayout;
  row->addLayout(col);
  const QString blue = QStringLiteral("color: #0000ff;");
  lblPageGen = new QLabel(this);
  lblPageGen->setObjectName(QStringLiteral("lblPageGen"));
  lblPageGen->setStyleSheet(blue);
  col->addWidget(lblPageGen);
  Gauge = new QProgressBar(this);
  Gauge->setRange(0, 100);
  Gauge->setValue(0);
  col->addWidget(Gauge);
  lblAdditionalInfo = new QLabel(this);
  lblAdditionalInfo->setObjectName(QStringLiteral("lblAdditionalInfo"));
  lblAdditionalInfo->setStyleSheet(blue);
  col->addWidget(lblAdditionalInfo);
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  col->addWidget(CancelBtn, 0, Qt::AlignRight);
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelRequested = true; });
  timer_ = new QTimer(this);
  timer_->setInterval(250);
  connect(timer_, &QTimer::timeout, this, [this] {
    // Wraps after frame 3, so AnimationFrame stays within 0 to 3.
    frame_ = (frame_ + 1) % 4;
    showFrame();
  });
  // Frame 0 is shown at once, so the label has an image before the timer first fires.
  showFrame();
  setMinimumWidth(320);
  PageNumber = 1;
  CancelRequested = false;
  ShowPageNumber(1);
}

void TfrmPrintStatus::showFrame() { Animation->setPixmap(busyFrame(frame_)); }

void TfrmPrintStatus::ShowPageNumber(int n) { lblPageGen->setText(QStringLiteral("Generating Page: ") + QString::number(n)); }

void TfrmPrintStatus::SetPageText(const QString& text) { lblPageGen->setText(text); }

void TfrmPrintStatus::SetStatusText(const QString& text) { lblAdditionalInfo->setText(text); }

void TfrmPrintStatus::SetGaugeMin(int n) { Gauge->setMinimum(n); }

void TfrmPrintStatus::SetGaugeMax(int n) {
  // A maximum of 0 or less is ignored, and the earlier range (0 to 100 at first) is kept.
  if (n > 0) Gauge->setMaximum(n);
}

void TfrmPrintStatus::SetGaugeProgress(int n) {
  Gauge->setValue(n);
  // repaint paints at once instead of waiting for the event loop, which a busy generation loop may
  // not reach between calls.
  Gauge->repaint();
}

void TfrmPrintStatus::StartAnimation() { timer_->start(); }
void TfrmPrintStatus::StopAnimation() { timer_->stop(); }
bool TfrmPrintStatus::AnimationRunning() const { return timer_->isActive(); }

// Escape is the dialog's Cancel key: it asks to cancel, it does not close.
void TfrmPrintStatus::reject() { CancelRequested = true; }

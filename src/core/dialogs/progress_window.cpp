/*
 * A frameless progress window, centred on the primary screen, with a status line, a percentage bar
 * and an optional Cancel button bound to a cancel flag. TRowProgress wraps it for row loops: it
 * opens the window only when a loop is long and reports the flag back to the caller at each step.
 */
#include "core/dialogs/progress_window.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TfmProgress* fmProgress = nullptr;

TfmProgress::TfmProgress(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmProgress"));
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setCursor(Qt::WaitCursor);

  Panel1 = new QFrame(this);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setLineWidth(2);
  StatusLabel = new QLabel(Panel1);
  StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
  StatusLabel->setAlignment(Qt::AlignCenter);
  Gauge1 = new QProgressBar(Panel1);
  Gauge1->setObjectName(QStringLiteral("Gauge1"));
  Gauge1->setRange(0, 100);
  Gauge1->setValue(0);
  Gauge1->setAlignment(Qt::AlignCenter);

  CancelBtn = new QPushButton(QStringLiteral("&Cancel"), Panel1);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  CancelBtn->setAccessibleName(QStringLiteral("Cancel"));
  CancelBtn->hide();

  auto* inner = new QVBoxLayout(Panel1);
  inner->addWidget(StatusLabel);
  inner->addWidget(Gauge1, 1);
  inner->addWidget(CancelBtn, 0, Qt::AlignCenter);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(Panel1);
  resize(360, 90);
}

void TfmProgress::ShowCancel(TCancelFlag& flag) {
  ConnectCancel(CancelBtn, flag);
  SetCancelButton(CancelBtn);
  CancelBtn->show();
  // The whole window shows a wait cursor, so the button is given an arrow cursor of its own.
  CancelBtn->setCursor(Qt::ArrowCursor);
  // Made taller to make room for the button.
  resize(360, 120);
}

void TfmProgress::FormShow() {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
}

TRowProgress::~TRowProgress() = default;

bool TRowProgress::Step(int done, int total) {
  // Loops of 200 rows or fewer never open a window; a longer one opens it at its first step.
  if (!window_ && total > 200) {
    window_.reset(CreateForm<TfmProgress>(owner_));
    window_->StatusLabel->setText(QStringLiteral("Updating"));
    window_->ShowCancel(cancel_);
    window_->show();
  }
  // The bar moves only every 50 rows and on the last one: with 1000 rows, row 350 sets it to 35.
  if (window_ && total > 0 && (done % 50 == 0 || done == total)) {
    window_->Gauge1->setValue(done * 100 / total);
    ProcessMessages();
  }
  return !cancel_.Cancelled();
}

void TRowProgress::Close() { window_.reset(); }

/*
 * Runs what the program does before its main window exists. It takes the single-instance lock and
 * warns when that fails, reads the table password from the platform INI file, and builds and shows
 * the splash window. The splash picture is painted in code, so the window needs no image file.
 */
#include "core/startup/program_entry.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/ui/dialogs.h"
#include "platform/win/ini_file.h"
#include "platform/win/paths.h"
#include "platform/win/single_instance.h"

bool CheckSingleInstance(const QString& name) {
  // When the lock is taken the caller goes on. Otherwise the message is shown and false tells the
  // caller to stop.
  if (SingleInstance::tryAcquire(name)) return true;
  MessageDlg(QStringLiteral("TARVICO Corvanta System Already Running"), mtCustom, mbOK);
  return false;
}

QString ProgramTablePassword() {
  TIniFile ini(PlatformIniPath());
  // A missing key yields the empty default. left(8) cuts a longer value, so "abcdefghij" becomes
  // "abcdefgh".
  return ini.ReadString(QStringLiteral("Database"), QStringLiteral("TablePassword"), QString()).left(8);
}

namespace {

// The splash picture: drawn, so the program needs no image file.
class SplashPicture : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, QColor(0, 32, 96));
    g.setColorAt(1, QColor(0, 96, 160));
    p.fillRect(rect(), g);
    p.setPen(Qt::white);
    QFont big(QStringLiteral("Arial"), 26, QFont::Bold);
    p.setFont(big);
    // The title rectangle loses 30 pixels at the bottom, so its centre sits 15 pixels above the
    // window's. The subtitle rectangle starts 60 pixels down, which centres it 30 pixels below.
    p.drawText(rect().adjusted(0, 0, 0, -30), Qt::AlignCenter, QStringLiteral("Corvanta System-32"));
    QFont small(QStringLiteral("Arial"), 10);
    p.setFont(small);
    p.drawText(rect().adjusted(0, 60, 0, 0), Qt::AlignCenter, QStringLiteral("Client Base Manager"));
  }
};

}  // namespace

TfmSplash::TfmSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setFixedSize(455, 260);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  auto* panel = new QFrame(this);
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Raised);
  panel->setLineWidth(2);
  auto* inner = new QVBoxLayout(panel);
  inner->setContentsMargins(2, 2, 2, 2);
  inner->addWidget(new SplashPicture(panel));
  layout->addWidget(panel, 1);
  auto* caption = new QLabel(QStringLiteral("TARVICO Software"), this);
  caption->setAlignment(Qt::AlignCenter);
  layout->addWidget(caption);
}

void TfmSplash::ShowNow() {
  // The window is centred on the primary screen's available area. With no primary screen it stays
  // where it is.
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect r = s->availableGeometry();
    move(r.center() - QPoint(width() / 2, height() / 2));
  }
  show();
  // repaint and processEvents draw the window now, so it appears even while the caller goes on
  // with work without returning to the event loop.
  repaint();
  QApplication::processEvents();
}

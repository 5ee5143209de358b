#include "platform/ui/hint_timing.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QWidget>
#include <algorithm>

namespace {

int g_pause = 200;
int g_hidePause = 2500;

// Marks a control whose hint duration is ours to set: it had none of its own.
constexpr char kDurationOwned[] = "corvantaHintDuration";

// The application style with the program's delay before a hint shows; Qt
// asks the style for it each time the pointer comes to rest.
class THintStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* ret) const override {
    if (hint == SH_ToolTip_WakeUpDelay) return g_pause;
    return QProxyStyle::styleHint(hint, option, widget, ret);
  }
};

// Gives every control without a hint duration of its own the program's one,
// just before its hint shows.
class THintDuration : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::ToolTip && watched->isWidgetType()) {
      auto* w = static_cast<QWidget*>(watched);
      if (w->toolTipDuration() < 0 || w->property(kDurationOwned).toBool()) {
        w->setProperty(kDurationOwned, true);
        w->setToolTipDuration(g_hidePause);
      }
    }
    return false;
  }
};

void install() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) return;
  static QPointer<THintStyle> style;
  if (!style || QApplication::style() != style) {
    // The current style keeps drawing; the proxy only answers the delay.
    style = new THintStyle(QApplication::style());
    QApplication::setStyle(style);
  }
  static QPointer<THintDuration> filter;
  if (!filter) {
    filter = new THintDuration(app);
    app->installEventFilter(filter);
  }
}

}  // namespace

void SetApplicationHintTiming(int pause, int hidePause) {
  g_pause = std::max(0, pause);
  g_hidePause = std::max(0, hidePause);
  install();
}

int ApplicationHintPause() { return g_pause; }
int ApplicationHintHidePause() { return g_hidePause; }

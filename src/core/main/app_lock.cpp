/*
 * Locks and unlocks the program around its main window. Lock1Click minimises the other visible
 * top-level windows, remembering them, then the main window, and sets State.Locked. An event
 * filter on the main window notices a restore from minimised and, while locked with relogin
 * installed, schedules AppRestoreRelogin, which asks for a login through the main window's
 * LoginDialog(0). Success clears Locked, shows the central widget again and restores the
 * remembered windows; failure minimises again.
 */
#include "core/main/app_lock.h"

#include <QApplication>
#include <QEvent>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include "core/main/main_window.h"

TAppLock::TAppLock(TfmMain& main) : QObject(&main), main_(main) {
  setObjectName(QStringLiteral("AppLock"));
  TarvicoSoftwareTrayIcon = new QSystemTrayIcon(this);
  TarvicoSoftwareTrayIcon->setObjectName(QStringLiteral("TarvicoSoftwareTrayIcon"));
  QIcon icon = QApplication::windowIcon();
  // Without an application icon the style's computer icon is used, so the tray entry always has an
  // image.
  if (icon.isNull()) icon = main.style()->standardIcon(QStyle::SP_ComputerIcon);
  TarvicoSoftwareTrayIcon->setIcon(icon);
  TarvicoSoftwareTrayIcon->setToolTip(QStringLiteral("Corvanta System-32"));
  connect(TarvicoSoftwareTrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
    if (r == QSystemTrayIcon::DoubleClick) RestoreApplication();
  });
  if (QSystemTrayIcon::isSystemTrayAvailable()) TarvicoSoftwareTrayIcon->show();
  main.installEventFilter(this);
}

void TAppLock::showFrame(bool visible) {
  // The frame's windows stay out of sight while locked, also behind the
  // login dialog.
  if (QWidget* c = main_.centralWidget()) c->setVisible(visible);
}

void TAppLock::Lock1Click() {
  // The whole program goes down, not only the frame.
  minimised_.clear();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != &main_ && w->isVisible() && !w->isMinimized() && w->isWindow() && !(w->windowFlags() & Qt::Popup)) {
      w->showMinimized();
      minimised_ << w;
    }
  main_.showMinimized();
  main_.State.Locked = 1;
  if (reloginInstalled_) showFrame(false);
}

void TAppLock::RestoreApplication() {
  main_.showNormal();
  main_.activateWindow();
}

void TAppLock::AppRestoreRelogin() {
  if (!reloginInstalled_ || !main_.State.Locked || relogging_) return;
  // The flag keeps a second restore event during the login from starting another dialog.
  relogging_ = true;
  bool ok = false;
  try {
    ok = main_.LoginDialog && main_.LoginDialog(0);
  } catch (...) {
    // On an exception the flag is cleared and the program minimised again, still locked, before
    // the exception propagates.
    relogging_ = false;
    main_.showMinimized();
    throw;
  }
  relogging_ = false;
  if (!ok) {
    main_.showMinimized();  // still locked
    return;
  }
  main_.State.Locked = 0;
  showFrame(true);
  for (const QPointer<QWidget>& w : minimised_)
    if (w) w->showNormal();
  minimised_.clear();
}

bool TAppLock::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &main_ && event->type() == QEvent::WindowStateChange) {
    const auto* e = static_cast<QWindowStateChangeEvent*>(event);
    const bool restored = (e->oldState() & Qt::WindowMinimized) && !(main_.windowState() & Qt::WindowMinimized);
    // After the restore has been handled, not inside it.
    if (restored && reloginInstalled_ && main_.State.Locked)
      QTimer::singleShot(0, this, [this] { AppRestoreRelogin(); });
  }
  return QObject::eventFilter(watched, event);
}

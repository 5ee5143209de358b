// "Minimize and Lock": the program is minimised and, where users log in,
// restoring it asks for a login first (AppRestoreRelogin). While locked the
// frame shows none of its windows. The notification-area icon restores the
// program on a double-click.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QSystemTrayIcon;
class TfmMain;

class TAppLock : public QObject {
  Q_OBJECT

 public:
  explicit TAppLock(TfmMain& main);

  // Minimises the program and sets Locked.
  void Lock1Click();
  // Makes every restore of the minimised program pass a login while Locked
  // (installed once the start-up login succeeded).
  void InstallRestoreRelogin() { reloginInstalled_ = true; }
  bool RestoreReloginInstalled() const { return reloginInstalled_; }
  // The restore handler: while Locked, the login dialog (Tag 0); Cancel
  // minimises again, OK unlocks.
  void AppRestoreRelogin();
  // What a double-click on the tray icon does: restores the program.
  void RestoreApplication();

  QSystemTrayIcon* TarvicoSoftwareTrayIcon = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showFrame(bool visible);

  TfmMain& main_;
  bool reloginInstalled_ = false;
  bool relogging_ = false;
  QList<QPointer<QWidget>> minimised_;  // other windows minimised by the lock
};

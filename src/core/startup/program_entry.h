// What the program entry does before the main window exists: the
// single-instance check, the table password and the splash window.
#pragma once

#include <QString>
#include <QWidget>

// The lock name of the single-instance check.
inline constexpr const char* kInstanceLockName = "Vuroz32";

// Takes the single-instance lock for the rest of the process. When another
// instance of this logon holds it (or the lock cannot be made), shows
// "TARVICO Corvanta System Already Running" and returns false.
bool CheckSingleInstance(const QString& name = QString::fromLatin1(kInstanceLockName));

// The table password the session is given at start-up (at most 8
// characters): PLATFORM.INI [Database] TablePassword in the program folder,
// empty when not set. Our tables carry no passwords; the value is kept so
// that code that asks the session for it gets the configured one.
QString ProgramTablePassword();

// The splash window: borderless, 455 x 260, centred, a picture in a bevelled
// panel and a caption line under it.
class TfmSplash : public QWidget {
 public:
  explicit TfmSplash(QWidget* parent = nullptr);
  // Shows the window and paints it at once.
  void ShowNow();
};

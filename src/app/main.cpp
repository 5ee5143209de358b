// Program entry: single-instance check, splash, the main window with the
// first half of start-up, the hidden report-status window, the message loop.
#include <QApplication>
#include <QCursor>
#include <exception>
#include <memory>

#include "app/wiring.h"
#include "core/main/main_window.h"
#include "core/startup/app_state.h"
#include "core/startup/program_entry.h"
#include "platform/db/database.h"
#include "platform/format/format.h"
#include "platform/report/print_status.h"
#include "platform/ui/dialogs.h"
#include "platform/win/crash_handler.h"
#include "platform/win/help.h"

int main(int argc, char** argv) {
  NameLocalTimeZone();
  CorvantaApplication app(argc, argv);
  InstallCrashLog();
  // Errors no window catches are shown and the program keeps running.
  SetUncaughtErrorHandler([](const QString& text) { MessageDlg(text, mtError, mbOK); });
  QApplication::setApplicationName(QStringLiteral("Corvanta System-32"));
  // No display name: the platform would add it to every window title, and a
  // window's title is its caption alone.

  if (!CheckSingleInstance()) return 0;

  const QString tablePassword = ProgramTablePassword();
  if (!tablePassword.isEmpty()) Session.AddPassword(tablePassword);

  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool started = false;
  {
    std::unique_ptr<TfmSplash> splash;
    try {
      splash = std::make_unique<TfmSplash>();
      splash->ShowNow();
      SetHelpFile(QStringLiteral("ZOZUV1.HLP"));
      auto* main = new TfmMain;
      fmMain = main;
      started = main->FormCreate();
      // Each subsystem connects the commands whose windows it holds.
      RegisterAllCommands(*main);
      frmPrintStatus = new TfrmPrintStatus(nullptr);  // kept hidden for the report engine
      main->State.TablePassword = tablePassword.left(8);
    } catch (...) {
      ReportUncaughtError(ExceptionText(std::current_exception()));
      started = false;
    }
    if (splash) splash->hide();
  }
  QApplication::restoreOverrideCursor();

  int rc = 0;
  if (started && fmMain) {
    fmMain->show();
    rc = app.exec();
  }

  delete frmPrintStatus;
  frmPrintStatus = nullptr;
  delete fmMain;  // closes the settings files and the databases if still open
  if (!tablePassword.isEmpty()) Session.RemovePassword(tablePassword);
  return rc;
}

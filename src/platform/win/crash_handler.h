// The handler for errors that no window catches: an exception escaping an
// event handler is shown to the user and the program keeps running; a fatal
// signal (or an exception escaping everything) writes a crash log before the
// process ends.
#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

// The program's application object: catches every exception that escapes
// event delivery and hands its text to the uncaught-error handler.
class CorvantaApplication : public QApplication {
 public:
  CorvantaApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

  // Runs one event delivery (or any call) under the handler: an exception
  // is reported and false is returned.
  static bool guarded(const std::function<bool()>& call);
};

// The text shown for an exception: its what() (or the message of our own
// error types); "Unknown error" for anything else.
QString ExceptionText(std::exception_ptr error);

// Shows an uncaught error (by default an error box titled with the
// application name). Tests and the UI layer replace the handler; an empty
// function restores the default.
void SetUncaughtErrorHandler(std::function<void(const QString&)> handler);
void ReportUncaughtError(const QString& text);

// Installs handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT and for
// std::terminate that append a report (time, signal, stack) to the log file
// and then end the process as the signal would. The default log is
// AppDir()/CRASH.LOG.
void InstallCrashLog(const QString& logFile = QString());
QString CrashLogFile();

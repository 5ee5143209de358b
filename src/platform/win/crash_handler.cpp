/*
 * Reports failures in two ways. An exception that escapes an event handler is caught in the
 * application's notify(), turned into text by ExceptionText() and shown through a replaceable
 * handler or a critical message box, one at a time. Fatal signals and std::terminate append a
 * report with the time, the process id and a stack trace to a log file. InstallCrashLog() stores
 * that file's path in a fixed buffer, and the signal path then re-raises so the default action
 * ends the process.
 */
#include "platform/win/crash_handler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <QMessageBox>
#include <QPointer>
#include <cstdlib>

#include "platform/format/format.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"

namespace {

std::function<void(const QString&)> gHandler;
bool gShowing = false;

// Kept as plain bytes so the signal handler needs no allocation.
char gLogPath[4096] = {0};
bool gInstalled = false;

void defaultHandler(const QString& text) {
  QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}

// Loops because write() may take fewer bytes than asked; an error or a zero-byte write ends it
// silently, since nothing more can be done in a crash.
void writeAll(int fd, const char* s, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, s, n);
    if (w <= 0) return;
    s += w;
    n -= size_t(w);
  }
}

void writeStr(int fd, const char* s) { writeAll(fd, s, strlen(s)); }

// Builds the digits backwards from the end of a stack buffer, without printf-style calls; for
// example, -42 fills '2', '4', '-' and writes "-42".
void writeNumber(int fd, long v) {
  char buf[24];
  int i = sizeof buf;
  bool neg = v < 0;
  unsigned long u = neg ? 0UL - unsigned(v) : unsigned(v);
  do {
    buf[--i] = char('0' + u % 10);
    u /= 10;
  } while (u && i > 1);
  if (neg) buf[--i] = '-';
  writeAll(fd, buf + i, sizeof buf - size_t(i));
}

// Only async-signal-safe calls (open, write, backtrace_symbols_fd after a
// warm-up, time) are used here.
void writeReport(const char* what, int signo) {
  // The file is opened anew for each report and appended to, so reports pile up; a new file gets
  // permissions 0600.
  int fd = ::open(gLogPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  writeStr(fd, "==== Corvanta crash, unix time ");
  writeNumber(fd, long(time(nullptr)));
  writeStr(fd, ", process ");
  writeNumber(fd, long(getpid()));
  writeStr(fd, "\n");
  writeStr(fd, what);
  if (signo > 0) {
    writeStr(fd, " (signal ");
    writeNumber(fd, signo);
    writeStr(fd, ")");
  }
  writeStr(fd, "\nStack:\n");
  void* frames[64];
  // At most 64 frames are recorded, and backtrace_symbols_fd writes them straight to the file.
  int n = backtrace(frames, 64);
  backtrace_symbols_fd(frames, n, fd);
  writeStr(fd, "\n");
  ::close(fd);
}

const char* signalName(int signo) {
  switch (signo) {
    case SIGSEGV: return "Segmentation fault";
    case SIGBUS: return "Bus error";
    case SIGILL: return "Illegal instruction";
    case SIGFPE: return "Arithmetic exception";
    case SIGABRT: return "Aborted";
    default: return "Fatal signal";
  }
}

// SA_RESETHAND has already restored the default action, and setting SIG_DFL again before raise
// makes sure the re-raised signal ends the process rather than coming back here.
void onFatalSignal(int signo) {
  writeReport(signalName(signo), signo);
  // Let the default action end the process (and leave a core if enabled).
  signal(signo, SIG_DFL);
  raise(signo);
}

void onTerminate() {
  QString text = QStringLiteral("Unhandled exception");
  // current_exception() is empty when terminate was reached without an active exception, which
  // leaves just "Unhandled exception".
  if (std::exception_ptr e = std::current_exception()) text += QStringLiteral(": ") + ExceptionText(e);
  // Not in a signal handler: a plain copy of the text is fine here.
  const QByteArray bytes = text.toUtf8();
  writeReport(bytes.constData(), 0);
  // Reset first so the SIGABRT that abort() raises is not logged as a second crash.
  signal(SIGABRT, SIG_DFL);
  std::abort();
}

}  // namespace

QString ExceptionText(std::exception_ptr error) {
  // Rethrowing lets the catch clauses pick the exception's type; EConvertError and
  // ERegistryException give their text through message().
  try {
    std::rethrow_exception(error);
  } catch (const EConvertError& e) {
    return e.message();
  } catch (const ERegistryException& e) {
    return e.message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}

void SetUncaughtErrorHandler(std::function<void(const QString&)> handler) { gHandler = std::move(handler); }

void ReportUncaughtError(const QString& text) {
  // An error raised while the message is up is not shown on top of it.
  if (gShowing) return;
  gShowing = true;
  // An exception thrown by the handler or the message box is swallowed, so gShowing is always
  // cleared again.
  try {
    if (gHandler)
      gHandler(text);
    else
      defaultHandler(text);
  } catch (...) {
  }
  gShowing = false;
}

CorvantaApplication::CorvantaApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// An exception from the call is reported and the event counts as not handled, so it does not leave
// Qt's event loop.
bool CorvantaApplication::guarded(const std::function<bool()>& call) {
  try {
    return call();
  } catch (...) {
    ReportUncaughtError(ExceptionText(std::current_exception()));
    return false;
  }
}

bool CorvantaApplication::notify(QObject* receiver, QEvent* event) {
  return guarded([&] { return QApplication::notify(receiver, event); });
}

void InstallCrashLog(const QString& logFile) {
  // An empty argument selects CRASH.LOG in the program's directory.
  const QString path = logFile.isEmpty() ? AppDir() + QStringLiteral("/CRASH.LOG") : logFile;
  const QByteArray bytes = QFile::encodeName(path);
  // Copies into the fixed buffer, truncating paths past 4095 bytes and always ending with a zero.
  // A later call can change the path, but the handlers are installed only once.
  strncpy(gLogPath, bytes.constData(), sizeof gLogPath - 1);
  gLogPath[sizeof gLogPath - 1] = 0;
  if (gInstalled) return;
  gInstalled = true;
  // backtrace() loads its helper library on first use, which must not
  // happen inside a signal handler.
  void* warm[2];
  backtrace(warm, 2);
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = onFatalSignal;
  sigemptyset(&sa.sa_mask);
  // SA_RESETHAND restores the default action on entry, so a fault inside the handler itself ends
  // the process.
  sa.sa_flags = SA_RESETHAND;
  for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) sigaction(s, &sa, nullptr);
  std::set_terminate(onTerminate);
}

QString CrashLogFile() { return QFile::decodeName(gLogPath); }

// The shell service: opens web pages, "mailto:" addresses, documents and
// folders with the desktop's own programs and starts programs.
//
// - "http:", "https:", "ftp:", "file:", "mailto:" and "www." texts go to the
//   desktop (QDesktopServices).
// - A path (Windows form allowed, mapped through PathMap) to an executable
//   Linux file is started directly with the parameters, never through a
//   shell.
// - A Windows program (.exe, .com, .bat, .cmd) is started only through the
//   launcher named in PLATFORM.INI [Shell] WindowsLauncher (for example
//   "wine"); without one the call fails with a clear message.
// - Any other existing file or folder is opened by the desktop.
//
// The opener that does the work is replaceable so tests can watch the calls.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

struct ShellResult {
  bool ok = false;
  QString error;  // the reason, in words a user understands
  explicit operator bool() const { return ok; }
};

class ShellOpener {
 public:
  virtual ~ShellOpener() = default;
  virtual bool openUrl(const QUrl& url);
  virtual bool startProgram(const QString& program, const QStringList& args, const QString& workDir);
};

// The opener in use; nullptr restores the desktop one. The caller keeps
// ownership.
void setShellOpener(ShellOpener* opener);
ShellOpener& shellOpener();

// params: the program's command line arguments (split like a command line,
// quotes group words). dir: the working folder (default: the program's).
ShellResult ShellExecute(const QString& file, const QString& params = QString(), const QString& dir = QString());
// The launcher for Windows programs from the settings; empty when none.
QString WindowsLauncher();

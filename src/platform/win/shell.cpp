/*
 * Routes one "open this" request: URL-like text goes to the opener's openUrl, while Windows
 * program files go through the configured launcher with the file as its first argument after the
 * launcher's own words. Other executable files are started directly and any remaining existing
 * path is opened by the desktop. Every external action goes through shellOpener(), so a
 * replacement set with setShellOpener sees each call, and failures come back as a ShellResult
 * carrying the reason.
 */
#include "platform/win/shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "platform/win/ini_file.h"
#include "platform/win/paths.h"

namespace {

ShellOpener gDefaultOpener;
ShellOpener* gOpener = nullptr;

bool isUrl(const QString& s) {
  for (const char* scheme : {"http:", "https:", "ftp:", "file:", "mailto:"})
    if (s.startsWith(QLatin1String(scheme), Qt::CaseInsensitive)) return true;
  return s.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
}

bool isWindowsProgram(const QString& path) {
  const QString ext = ExtractFileExt(path).toLower();
  return ext == QLatin1String(".exe") || ext == QLatin1String(".com") || ext == QLatin1String(".bat") ||
         ext == QLatin1String(".cmd");
}

ShellResult fail(const QString& text) { return ShellResult{false, text}; }

}  // namespace

bool ShellOpener::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

bool ShellOpener::startProgram(const QString& program, const QStringList& args, const QString& workDir) {
  return QProcess::startDetached(program, args, workDir);
}

void setShellOpener(ShellOpener* opener) { gOpener = opener; }

// The built-in opener is used whenever no replacement is set or after nullptr is passed.
ShellOpener& shellOpener() { return gOpener ? *gOpener : gDefaultOpener; }

QString WindowsLauncher() {
  TIniFile ini(PlatformIniPath());
  return ini.ReadString(QStringLiteral("Shell"), QStringLiteral("WindowsLauncher"), QString()).trimmed();
}

ShellResult ShellExecute(const QString& file, const QString& params, const QString& dir) {
  const QString target = file.trimmed();
  if (target.isEmpty()) return fail(QStringLiteral("Nothing to open"));
  if (isUrl(target)) {
    QUrl url = target.startsWith(QLatin1String("www."), Qt::CaseInsensitive)
                   ? QUrl(QStringLiteral("http://") + target)
                   : QUrl(target);
    if (!url.isValid()) return fail(QStringLiteral("Invalid address: %1").arg(target));
    if (!shellOpener().openUrl(url)) return fail(QStringLiteral("Cannot open %1").arg(target));
    return ShellResult{true, QString()};
  }

  const QString workDir = dir.isEmpty() ? QString() : PathMap::toLocal(dir);
  // Parameters are split like a command line: -a "b c" becomes two arguments, "-a" and "b c".
  const QStringList args = QProcess::splitCommand(params);
  QString local = PathMap::toLocal(target);
  QFileInfo fi(local);
  // A bare program name is looked up on the search path.
  if (!fi.exists() && !target.contains(QLatin1Char('/')) && !target.contains(QLatin1Char('\\')) &&
      !isWindowsProgram(target)) {
    // The search path is consulted only for a name without folder separators that does not exist
    // as given and does not carry a Windows program extension, since such programs go to the
    // launcher instead.
    QString found = QStandardPaths::findExecutable(target);
    if (!found.isEmpty()) {
      local = found;
      fi = QFileInfo(local);
    }
  }
  // A folder whose name ends in ".exe" or a similar extension is not treated as a program.
  const bool windowsProgram = isWindowsProgram(local) && !fi.isDir();
  if (windowsProgram) {
    const QString launcher = WindowsLauncher();
    if (launcher.isEmpty())
      return fail(QStringLiteral("Cannot start the Windows program %1: no launcher is set "
                                 "(PLATFORM.INI [Shell] WindowsLauncher)")
                      .arg(ExtractFileName(target)));
    // The launcher setting may hold a program plus its own arguments; these come before the target
    // file.
    QStringList launcherArgs = QProcess::splitCommand(launcher);
    if (launcherArgs.isEmpty()) return fail(QStringLiteral("Invalid launcher: %1").arg(launcher));
    const QString program = launcherArgs.takeFirst();
    // A bare program name that is not here is left to the launcher to find.
    const bool bare = !target.contains(QLatin1Char('/')) && !target.contains(QLatin1Char('\\'));
    // A missing path with folder parts fails here, but a bare name is passed on as typed.
    if (!fi.exists() && !bare) return fail(QStringLiteral("File not found: %1").arg(target));
    launcherArgs << (fi.exists() ? fi.absoluteFilePath() : target) << args;
    // Without a given folder, the working folder is the target's own folder.
    if (!shellOpener().startProgram(program, launcherArgs, workDir.isEmpty() ? fi.absolutePath() : workDir))
      return fail(QStringLiteral("Cannot start %1 through %2").arg(fi.fileName(), program));
    return ShellResult{true, QString()};
  }
  // Below this point, only existing Linux files and folders are handled.
  if (!fi.exists()) return fail(QStringLiteral("File not found: %1").arg(target));
  if (fi.isFile() && fi.isExecutable()) {
    if (!shellOpener().startProgram(local, args, workDir.isEmpty() ? fi.absolutePath() : workDir))
      return fail(QStringLiteral("Cannot start %1").arg(fi.fileName()));
    return ShellResult{true, QString()};
  }
  // Parameters are not passed when the desktop opens a file or folder.
  if (!shellOpener().openUrl(QUrl::fromLocalFile(fi.absoluteFilePath())))
    return fail(QStringLiteral("No program is set to open %1").arg(fi.fileName()));
  return ShellResult{true, QString()};
}

/*
 * Maps Windows-form paths from the settings to Linux paths and gives file and path-text helpers
 * with Windows-style results. toLocal takes a root from a UNC prefix, a drive letter or a leading
 * backslash, and gets its folder from driveRoot or uncRoot through readPlatformValue.
 * readPlatformValue keeps one parsed settings file per path under a mutex. The remaining
 * components are folded by joinBelowRoot, and matchCase then finds existing names regardless of
 * letter case. Native and relative paths only have backslashes turned into slashes before
 * matchCase, and the Extract and ChangeFileExt helpers work on the text alone.
 */
#include "platform/win/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <map>
#include <memory>
#include <mutex>

#include "platform/win/ini_file.h"

namespace {

// Splits at runs of either slash, so \\srv\share gives srv and share with no empty parts.
QStringList splitComponents(const QString& s) {
  static const QRegularExpression sep(QStringLiteral("[\\\\/]+"));
  return s.split(sep, Qt::SkipEmptyParts);
}

// The platform settings file of the current program folder, kept open so
// that it is read again only when it changes.
std::mutex gIniMutex;

// With matchUncKey, keys are compared by component, ignoring letter case and the kind of slash, so
// an entry written //Server/Share matches \\server\share. Entries in files are only ever added, so
// each settings path gets one TIniFile.
QString readPlatformValue(const QString& section, const QString& key, bool matchUncKey) {
  std::lock_guard<std::mutex> lock(gIniMutex);
  static std::map<QString, std::unique_ptr<TIniFile>> files;
  const QString path = PlatformIniPath();
  auto it = files.find(path);
  if (it == files.end()) it = files.emplace(path, std::make_unique<TIniFile>(path)).first;
  TIniFile& ini = *it->second;
  if (!matchUncKey) return ini.ReadString(section, key, QString());
  const QString wanted = splitComponents(key).join(QLatin1Char('\\'));
  for (const QString& k : ini.ReadSection(section)) {
    if (splitComponents(k).join(QLatin1Char('\\')).compare(wanted, Qt::CaseInsensitive) == 0)
      return ini.ReadString(section, k, QString());
  }
  return QString();
}

QString belowAppDir(const QString& value) {
  QString v = value;
  v.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // Absolute values are used as given and others go below the program folder, so C=drive_c maps to
  // <AppDir>/drive_c.
  if (QDir::isAbsolutePath(v)) return QDir::cleanPath(v);
  return QDir::cleanPath(AppDir() + QLatin1Char('/') + v);
}

QString join(const QString& root, const QStringList& rest) {
  QString out = root;
  for (const QString& c : rest) {
    // A separator is added only when missing, so the root "/" and the component x give "/x", not
    // "//x".
    if (!out.endsWith(QLatin1Char('/'))) out += QLatin1Char('/');
    out += c;
  }
  return out;
}

// Joins the components below a drive or UNC root. As on Windows, ".." at
// the root stays at the root, so a path never leaves the folder its root
// maps to.
QString joinBelowRoot(const QString& root, const QStringList& rest) {
  // Example: root /a with the components x, .., .., y gives /a/y, because the second ".." finds
  // nothing left to remove.
  QStringList kept;
  for (const QString& c : rest) {
    if (c == QLatin1String(".") || c.isEmpty()) continue;
    if (c == QLatin1String("..")) {
      if (!kept.isEmpty()) kept.removeLast();
      continue;
    }
    kept << c;
  }
  return join(root, kept);
}

}  // namespace

// The environment override comes first, then the running application's folder; without an
// application object, the executable's link in /proc gives the folder.
QString AppDir() {
  QString home = qEnvironmentVariable("CORVANTA_HOME");
  if (!home.isEmpty()) return QDir::cleanPath(home);
  if (QCoreApplication::instance()) return QDir::cleanPath(QCoreApplication::applicationDirPath());
  return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

QString PlatformIniPath() { return AppDir() + QLatin1Char('/') + QLatin1String(kPlatformIniName); }

// The password database's account name comes first; USER and then LOGNAME are used when it is
// missing or empty, and an empty string comes back when all of them are unset.
QString LogonUserName() {
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name)
    return QString::fromLocal8Bit(pw->pw_name);
  QString name = qEnvironmentVariable("USER");
  if (name.isEmpty()) name = qEnvironmentVariable("LOGNAME");
  return name;
}

QString TempFolder() {
  for (const char* var : {"TMP", "TEMP"}) {
    QString v = qEnvironmentVariable(var);
    if (!v.isEmpty()) return QDir::cleanPath(v);
  }
  return QStringLiteral("/tmp");
}

QString PathMap::expandUserName(const QString& path) {
  static const QLatin1String token("%username%");
  if (!path.contains(token, Qt::CaseInsensitive)) return path;
  QString out = path;
  const QString name = LogonUserName();
  int at = 0;
  while ((at = out.indexOf(token, at, Qt::CaseInsensitive)) >= 0) {
    out.replace(at, token.size(), name);
    // The search resumes after the inserted name, so a logon name that itself contains the token
    // is not replaced again.
    at += name.size();
  }
  return out;
}

bool PathMap::isWindowsPath(const QString& path) {
  // A letter followed by a colon marks a drive only for ASCII letters; any backslash also makes
  // the text Windows-form.
  if (path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter() && path[0].unicode() < 128) return true;
  return path.contains(QLatin1Char('\\'));
}

QString PathMap::driveRoot(QChar letter) {
  const QChar up = letter.toUpper();
  // An entry can be named with the letter alone or with a colon after it, and the plain letter is
  // tried first.
  QString v = readPlatformValue(QStringLiteral("Drives"), QString(up), false);
  if (v.isEmpty()) v = readPlatformValue(QStringLiteral("Drives"), QString(up) + QLatin1Char(':'), false);
  if (!v.isEmpty()) return belowAppDir(v);
  // Without an entry, drive S maps to <AppDir>/drive_s.
  return AppDir() + QStringLiteral("/drive_") + up.toLower();
}

QString PathMap::uncRoot(const QString& server, const QString& share) {
  const QString key = QStringLiteral("\\\\") + server + QLatin1Char('\\') + share;
  QString v = readPlatformValue(QStringLiteral("UNC"), key, true);
  if (!v.isEmpty()) return belowAppDir(v);
  // Without an entry, \\Srv\Data maps to <AppDir>/unc/srv/Data: only the server is lower-cased.
  QString out = AppDir() + QStringLiteral("/unc/") + server.toLower();
  if (!share.isEmpty()) out += QLatin1Char('/') + share;
  return out;
}

QString PathMap::matchCase(const QString& linuxPath) {
  // A path that exists as spelled comes back unchanged, and no folder is listed.
  if (linuxPath.isEmpty() || QFileInfo::exists(linuxPath)) return linuxPath;
  const bool absolute = linuxPath.startsWith(QLatin1Char('/'));
  const QStringList parts = linuxPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  QString cur = absolute ? QStringLiteral("/") : QString();
  for (int i = 0; i < parts.size(); ++i) {
    const QString& comp = parts[i];
    const QString base = cur.isEmpty() ? QStringLiteral(".") : cur;
    QString candidate = cur.isEmpty() ? comp : (cur.endsWith(QLatin1Char('/')) ? cur + comp : cur + QLatin1Char('/') + comp);
    // A parent folder is listed only for a component that is missing as spelled; "." and ".." are
    // kept as they are.
    if (comp != QLatin1String(".") && comp != QLatin1String("..") && !QFileInfo::exists(candidate)) {
      const QStringList entries =
          QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
      QString found;
      for (const QString& e : entries) {
        if (e.compare(comp, Qt::CaseInsensitive) == 0) {
          // Prefer an exact match; otherwise the first in name order.
          if (found.isEmpty() || e == comp) found = e;
        }
      }
      // When no entry matches, this component and the rest are appended as given.
      if (found.isEmpty()) return join(candidate, parts.mid(i + 1));
      candidate = cur.isEmpty() ? found : (cur.endsWith(QLatin1Char('/')) ? cur + found : cur + QLatin1Char('/') + found);
    }
    cur = candidate;
  }
  return cur;
}

QString PathMap::toLocal(const QString& path) { return toLocal(path, true); }

QString PathMap::toLocal(const QString& path, bool expandUser) {
  if (path.isEmpty()) return path;
  const QString p = expandUser ? expandUserName(path) : path;
  QString root;
  QStringList rest;
  // \\srv\share\a\b gives the server srv, the share share and the components a and b; a bare \\srv
  // has an empty share.
  if (p.startsWith(QLatin1String("\\\\"))) {
    const QStringList parts = splitComponents(p);
    const QString server = parts.value(0);
    const QString share = parts.value(1);
    root = uncRoot(server, share);
    rest = parts.mid(2);
  } else if (p.size() >= 2 && p[1] == QLatin1Char(':') && p[0].isLetter() && p[0].unicode() < 128) {
    root = driveRoot(p[0]);
    rest = splitComponents(p.mid(2));
  } else if (p.startsWith(QLatin1Char('\\'))) {
    // The root of the current drive.
    root = driveRoot(QLatin1Char('C'));
    rest = splitComponents(p);
  } else {
    // A native Linux path, or a relative one; a backslash added by code that
    // builds paths the Windows way is a separator here too.
    QString native = p;
    native.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString cleaned = QDir::cleanPath(native);
    return matchCase(cleaned);
  }
  // ".." was already held at the root by joinBelowRoot; cleaning removes doubled slashes before
  // matching case.
  return matchCase(QDir::cleanPath(joinBelowRoot(root, rest)));
}

bool FileExists(const QString& path) {
  if (path.isEmpty()) return false;
  return QFileInfo(PathMap::toLocal(path)).isFile();
}

bool DirectoryExists(const QString& path) {
  if (path.isEmpty()) return false;
  return QFileInfo(PathMap::toLocal(path)).isDir();
}

bool ForceDirectories(const QString& path) {
  if (path.isEmpty()) return false;
  const QString local = PathMap::toLocal(path);
  // Success needs a folder at the path afterwards, not only a true result from mkpath.
  return QDir().mkpath(local) && QFileInfo(local).isDir();
}

bool DeleteFile(const QString& path) {
  const QString local = PathMap::toLocal(path);
  // Only files are removed; a folder or a missing path gives false, and no removal is tried.
  return QFileInfo(local).isFile() && QFile::remove(local);
}

bool RenameFile(const QString& oldName, const QString& newName) {
  return QFile::rename(PathMap::toLocal(oldName), PathMap::toLocal(newName));
}

namespace {
// Returns the index of the last slash or backslash (or of a colon when withColon is set), or -1
// when there is none, which makes the callers' +1 start at 0.
int lastDelimiter(const QString& path, bool withColon) {
  for (int i = path.size() - 1; i >= 0; --i) {
    QChar c = path[i];
    if (c == QLatin1Char('\\') || c == QLatin1Char('/') || (withColon && c == QLatin1Char(':'))) return i;
  }
  return -1;
}
}  // namespace

QString ExtractFilePath(const QString& path) { return path.left(lastDelimiter(path, true) + 1); }

QString ExtractFileDir(const QString& path) {
  int i = lastDelimiter(path, true);
  // Keep the separator of a root ("C:\", "/").
  if (i > 0 && path[i] != QLatin1Char(':') && path[i - 1] != QLatin1Char(':') && path[i - 1] != QLatin1Char('\\') &&
      path[i - 1] != QLatin1Char('/'))
    return path.left(i);
  return path.left(i + 1);
}

QString ExtractFileName(const QString& path) { return path.mid(lastDelimiter(path, true) + 1); }

QString ExtractFileExt(const QString& path) {
  int dot = path.lastIndexOf(QLatin1Char('.'));
  // A dot before the last separator belongs to a folder name, so C:\a.b\c has no extension.
  if (dot < 0 || dot < lastDelimiter(path, true)) return QString();
  return path.mid(dot);
}

QString ChangeFileExt(const QString& path, const QString& ext) {
  int dot = path.lastIndexOf(QLatin1Char('.'));
  // Without an extension the new one is appended, so "a" with ".txt" gives a.txt.
  if (dot < 0 || dot < lastDelimiter(path, true)) return path + ext;
  return path.left(dot) + ext;
}

QString IncludeTrailingPathDelimiter(const QString& path) {
  if (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))) return path;
  // Windows-form paths keep their own separator.
  return path + (PathMap::isWindowsPath(path) ? QLatin1Char('\\') : QLatin1Char('/'));
}

QString ExcludeTrailingPathDelimiter(const QString& path) {
  QString p = path;
  while (p.size() > 1 && (p.endsWith(QLatin1Char('/')) || p.endsWith(QLatin1Char('\\')))) p.chop(1);
  return p;
}

/*
 * Matches file names against wildcard specs and converts between the archive's backslash form and
 * Linux paths. It also picks the bytes of a disk name and recognises table files and their
 * journals by content and by name. MatchFileSpec builds on MatchWildcard and the folder and file
 * splitters. CatalogFormOfPath and OriginalPlaceOfEntry send Windows-form names through
 * PathMap::toLocal, while Linux names only have their separators swapped.
 */
#include "backup/engine/file_names.h"

#include <QFile>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "backup/backup_support.h"
#include "platform/db/table_tools.h"
#include "platform/win/paths.h"

bool IsDataFolderLockFile(const QByteArray& fileName) {
  // The table layer names its own lock files (the registry, its journal and
  // each session's heartbeat file); asking it keeps one list of them.
  return IsLockRegistryFileName(QFile::decodeName(fileName));
}

bool MatchWildcard(const QString& patternIn, const QString& nameIn) {
  QString pattern = patternIn.toLower();
  QString name = nameIn.toLower();
  // A name without a dot gets one, so "readme" matches "README": the pattern is used up with only
  // the added dot left.
  const bool dotAdded = !name.contains(QLatin1Char('.'));
  if (dotAdded) name += QLatin1Char('.');
  // For a name starting with ".", the pattern is cut to begin at its first dot, so "*.bashrc"
  // becomes ".bashrc" and matches ".bashrc".
  if (name.startsWith(QLatin1Char('.')) && pattern.contains(QLatin1Char('.')))
    pattern.remove(0, pattern.indexOf(QLatin1Char('.')));
  int i = 0, j = 0;
  const int pn = int(pattern.size()), nn = int(name.size());
  while (j < nn && i < pn) {
    const QChar p = pattern[i];
    if (p == QLatin1Char('?') || p == name[j]) {
      ++i;
      ++j;
    } else if (p == QLatin1Char('*')) {
      if (i == pn - 1) return true;  // a final star takes the rest
      ++j;
      // The star eats name characters until the next one equals the pattern character after the
      // star. For "*.db" against "client.db", the star consumes "client" and the match then
      // resumes at ".".
      if (j < nn && name[j] == pattern[i + 1]) ++i;
    } else {
      break;
    }
  }
  if (i < pn) return false;
  // The pattern is used up: the name must be too (only the "." added to a
  // name without extension may be left), so that a name never matches by a
  // prefix ("client.db" must not pick "client.db.bak").
  return j >= nn || (dotAdded && j == nn - 1);
}

namespace {
int LastSep(const QString& path) {
  // Either separator counts; -1 when there is none, so the folder part is "" and the file part is
  // the whole path.
  return std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
}
}  // namespace

QString NameFolderPart(const QString& path) { return path.left(LastSep(path) + 1); }
QString NameFilePart(const QString& path) { return path.mid(LastSep(path) + 1); }

bool MatchFileSpec(const QString& spec, const QString& fileName, bool recurse) {
  if (!MatchWildcard(NameFilePart(spec), NameFilePart(fileName))) return false;
  const QString specFolder = BackslashForm(NameFolderPart(spec)).toLower();
  if (specFolder.isEmpty()) return true;
  const QString nameFolder = BackslashForm(NameFolderPart(fileName)).toLower();
  if (recurse) return nameFolder.contains(specFolder);
  return specFolder == nameFolder;
}

QString BackslashForm(const QString& path) {
  QString out = path;
  out.replace(QLatin1Char('/'), QLatin1Char('\\'));
  return out;
}

namespace {
bool HasDrive(const QString& p) {
  return p.size() >= 2 && p[1] == QLatin1Char(':') && p[0].isLetter();
}
bool HasUncRoot(const QString& p) { return p.startsWith(QLatin1String("\\\\")); }
}  // namespace

QString CatalogFormOfPath(const QString& path) {
  if (HasDrive(path) || HasUncRoot(path)) return BackslashForm(PathMap::toLocal(path));
  return BackslashForm(path);
}

QString OriginalPlaceOfEntry(const QString& entryName) {
  QString local;
  if (HasDrive(entryName) || HasUncRoot(entryName)) {
    local = PathMap::toLocal(entryName);
  } else {
    local = entryName;
    local.replace(QLatin1Char('\\'), QLatin1Char('/'));
  }
  // A trailing "/" means there is no file name.
  if (local.isEmpty() || local.endsWith(QLatin1Char('/'))) return QString();
  const QStringList parts = local.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  for (const QString& part : parts)
    if (part == QLatin1String("..") || part == QLatin1String(".")) return QString();
  // Relative names are taken from the root: "a\b.txt" becomes "/a/b.txt".
  if (!local.startsWith(QLatin1Char('/'))) local.prepend(QLatin1Char('/'));
  return local;
}

bool FitsArchiveText(const QString& text) {
  for (const QChar c : text)
    if (c != QLatin1Char('?') && AnsiCodeOfChar(c) == '?') return false;
  return true;
}

QByteArray LocalPathBytes(const QString& path) {
  const QByteArray utf8 = QFile::encodeName(path);
  struct stat st;
  // The UTF-8 form is tried first and also returned when nothing exists, so new files get UTF-8
  // names.
  if (::lstat(utf8.constData(), &st) == 0) return utf8;
  bool ascii = true;
  for (const QChar c : path)
    if (c.unicode() >= 0x80) ascii = false;
  // ASCII text has the same bytes in both forms, and text that does not fit has no single-byte
  // form, so there is nothing else to try.
  if (ascii || !FitsArchiveText(path)) return utf8;
  const QByteArray single = AnsiFromText(path);
  if (::lstat(single.constData(), &st) == 0) return single;
  return utf8;
}

QString NameFromDiskBytes(const QByteArray& bytes, bool* wasUtf8) {
  QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = dec.decode(bytes);
  const bool ok = !dec.hasError();
  if (wasUtf8) *wasUtf8 = ok;
  return ok ? text : TextFromAnsi(bytes);
}

bool EndsWithCI(const QByteArray& text, const char* tail) {
  const qsizetype n = qsizetype(std::strlen(tail));
  return text.size() >= n && qstrnicmp(text.constData() + text.size() - n, tail, size_t(n)) == 0;
}

// The cheap name test runs first, so only ".db" files are opened.
bool IsTableFile(const QByteArray& path) { return EndsWithCI(path, ".db") && IsSqliteFile(path); }

bool IsJournalOfTable(const QByteArray& path) {
  if (!EndsWithCI(path, "-journal")) return false;
  struct stat st;
  // The 8 characters of "-journal" are cut off and the remaining name must exist: "x.db-journal"
  // needs "x.db".
  return ::stat(path.left(path.size() - 8).constData(), &st) == 0;
}

bool IsSqliteFile(const QByteArray& path) {
  char head[16];
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t n = ::read(fd, head, 16);
  ::close(fd);
  // The 16 bytes compared include the literal's terminating NUL.
  return n == 16 && std::memcmp(head, "SQLite format 3", 16) == 0;
}

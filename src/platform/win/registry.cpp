/*
 * Emulates a registry on settings files: each key is a section named by its backslash-joined path,
 * and each value is a line tagged dword: for integers or sz: for escaped, quoted text. Impl holds
 * the open key and caches one TIniFile per root, making a new one when that root's file path
 * changes. Only the user root is written; the machine root is read-only. OpenKey or
 * OpenKeyReadOnly must succeed before values are read or written, and relative key names resolve
 * below the open key. One fixed shell key under the user root always exists, and its logon-name
 * value comes from the running user when the file has none.
 */
#include "platform/win/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <mutex>

#include "platform/format/format.h"
#include "platform/win/ini_file.h"
#include "platform/win/paths.h"

namespace {

// Guards the two file overrides, which the setters and the file lookups share across threads.
std::mutex gPathMutex;
QString gUserFileOverride;
QString gMachineFileOverride;
// While set, every write, key creation and deletion returns false before any file is touched.
std::atomic<bool> gFailWrites{false};

const QLatin1String kExplorerKey("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer");
const QLatin1String kLogonUserName("Logon User Name");

QString normalizeKey(const QString& key) {
  QStringList parts = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
  for (QString& p : parts) p = p.trimmed();
  parts.removeAll(QString());
  return parts.join(QLatin1Char('\\'));
}

bool sameKey(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The key must continue with a backslash right after the parent, so A\BC is not below A\B and no
// key is below itself.
bool isBelow(const QString& key, const QString& parent) {
  return key.size() > parent.size() + 1 && key.startsWith(parent, Qt::CaseInsensitive) &&
         key[parent.size()] == QLatin1Char('\\');
}

// Line breaks cannot stand in a settings line: CR, LF and "%" are written
// as %0D, %0A and %25. Backslashes stay as they are, so paths written by hand
// read as expected.
QString escapeText(const QString& s) {
  QString out;
  for (QChar c : s) {
    if (c == QLatin1Char('%'))
      out += QLatin1String("%25");
    else if (c == QLatin1Char('\r'))
      out += QLatin1String("%0D");
    else if (c == QLatin1Char('\n'))
      out += QLatin1String("%0A");
    else
      out += c;
  }
  // Enclosing quotes keep blanks at either end (and quotes of the value)
  // through the file's trimming and quote removal.
  return QLatin1Char('"') + out + QLatin1Char('"');
}

QString unescapeText(const QString& in) {
  QString out;
  for (int i = 0; i < in.size(); ++i) {
    // Only %25, %0D and %0A are decoded, in either letter case; other % sequences, and a % without
    // two characters after it, stay as text.
    if (in[i] == QLatin1Char('%') && i + 2 < in.size()) {
      const QString code = in.mid(i + 1, 2).toUpper();
      if (code == QLatin1String("25") || code == QLatin1String("0D") || code == QLatin1String("0A")) {
        out += code == QLatin1String("25") ? QChar(QLatin1Char('%'))
               : code == QLatin1String("0D") ? QChar(QLatin1Char('\r'))
                                              : QChar(QLatin1Char('\n'));
        i += 2;
        continue;
      }
    }
    out += in[i];
  }
  return out;
}

// Missing means there is no such value; Integer and Text follow the dword: and sz: tags.
enum class Kind { Missing, Integer, Text };

// The per-user file is ours alone, so it is kept in UTF-8 (a byte-order mark
// tells the settings-file reader so).
bool ensureUserFile() {
  const QString path = TRegistry::userFile();
  if (QFileInfo::exists(path)) return true;
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write("\xEF\xBB\xBF") == 3;
}

}  // namespace

struct TRegistry::Impl {
  QString currentKey;  // normalized; empty = none open
  bool open = false;
  bool readOnly = false;
  HKEY openRoot = HKEY::CURRENT_USER;
  std::unique_ptr<TIniFile> userIni;
  std::unique_ptr<TIniFile> machineIni;
  QString userPath, machinePath;

  // The file path is looked up on every call, so a changed override or settings entry gets a new
  // TIniFile and the old one is dropped.
  TIniFile& file(HKEY root) {
    if (root == HKEY::CURRENT_USER) {
      QString p = TRegistry::userFile();
      if (!userIni || p != userPath) {
        userIni = std::make_unique<TIniFile>(p);
        userIni->SetRaiseOnWriteError(false);  // a failed registry write is a false result
        userPath = p;
      }
      return *userIni;
    }
    QString p = TRegistry::machineFile();
    if (!machineIni || p != machinePath) {
      machineIni = std::make_unique<TIniFile>(p);
      machineIni->SetRaiseOnWriteError(false);
      machinePath = p;
    }
    return *machineIni;
  }

  bool virtualKey(HKEY root, const QString& key) const {
    return root == HKEY::CURRENT_USER && sameKey(key, kExplorerKey);
  }

  bool exists(HKEY root, const QString& key) {
    // The empty key is the root and counts as existing; a key also exists when only keys below it
    // have sections.
    if (key.isEmpty()) return true;  // the root itself
    if (virtualKey(root, key)) return true;
    for (const QString& s : file(root).ReadSections()) {
      QString n = normalizeKey(s);
      if (sameKey(n, key) || isBelow(n, key)) return true;
    }
    return false;
  }

  QString resolve(const QString& key) const {
    const QString n = normalizeKey(key);
    // A leading backslash makes the key absolute. Otherwise, with Software\App open, Sub resolves
    // to Software\App\Sub and an empty name to Software\App itself.
    if (key.startsWith(QLatin1Char('\\')) || !open || currentKey.isEmpty()) return n;
    return n.isEmpty() ? currentKey : currentKey + QLatin1Char('\\') + n;
  }

  // The section name in the file for a key: its existing spelling if any.
  QString sectionFor(HKEY root, const QString& key) {
    for (const QString& s : file(root).ReadSections())
      if (sameKey(normalizeKey(s), key)) return s;
    return key;
  }

  // Returns the stored text without its tag and sets kind; with no key open, kind is Missing.
  QString raw(const QString& name, Kind& kind) {
    kind = Kind::Missing;
    if (!open) return QString();
    TIniFile& ini = file(openRoot);
    const QString section = sectionFor(openRoot, currentKey);
    if (!ini.ValueExists(section, name)) {
      if (virtualKey(openRoot, currentKey) && sameKey(name, kLogonUserName)) {
        kind = Kind::Text;
        return LogonUserName();
      }
      return QString();
    }
    QString v = ini.ReadString(section, name, QString());
    // For example, dword:12 gives Integer with the text 12.
    if (v.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
      kind = Kind::Integer;
      return v.mid(6);
    }
    kind = Kind::Text;
    if (v.startsWith(QLatin1String("sz:"), Qt::CaseInsensitive)) {
      QString t = v.mid(3);
      // For example, sz:"a b" gives Text with a b, once the quotes are removed and the escapes
      // decoded.
      if (t.size() >= 2 && t.front() == QLatin1Char('"') && t.back() == QLatin1Char('"')) t = t.mid(1, t.size() - 2);
      return unescapeText(t);
    }
    return v;  // an untyped value written by hand is text
  }

  // Only the user root can be written, and only through a key that was not opened read-only.
  bool canWrite() const { return open && !readOnly && openRoot == HKEY::CURRENT_USER && !gFailWrites.load(); }

  bool writeRaw(const QString& name, const QString& value) {
    // The user file is created with its byte-order mark before the first value goes into it.
    if (!canWrite() || name.contains(QLatin1Char('=')) || !ensureUserFile()) return false;
    return file(openRoot).WriteString(sectionFor(openRoot, currentKey), name, value);
  }
};

TRegistry::TRegistry() : d_(new Impl) {}
TRegistry::~TRegistry() { delete d_; }

QString TRegistry::userFile() {
  std::lock_guard<std::mutex> lock(gPathMutex);
  if (!gUserFileOverride.isEmpty()) return gUserFileOverride;
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
  // Without XDG_CONFIG_HOME, the file goes under ~/.config.
  return base + QStringLiteral("/corvanta/registry.ini");
}

QString TRegistry::machineFile() {
  {
    std::lock_guard<std::mutex> lock(gPathMutex);
    if (!gMachineFileOverride.isEmpty()) return gMachineFileOverride;
  }
  // The location comes from the MachineFile entry of [Registry]: a relative entry is below the
  // program folder, and no entry gives machine-registry.ini there.
  TIniFile platform(PlatformIniPath());
  QString p = platform.ReadString(QStringLiteral("Registry"), QStringLiteral("MachineFile"), QString());
  if (p.isEmpty()) return AppDir() + QStringLiteral("/machine-registry.ini");
  return QDir::isAbsolutePath(p) ? p : AppDir() + QLatin1Char('/') + p;
}

void TRegistry::setUserFile(const QString& path) {
  std::lock_guard<std::mutex> lock(gPathMutex);
  gUserFileOverride = path;
}

void TRegistry::setMachineFile(const QString& path) {
  std::lock_guard<std::mutex> lock(gPathMutex);
  gMachineFileOverride = path;
}

void TRegistry::setFailWritesForTesting(bool fail) { gFailWrites.store(fail); }

bool TRegistry::OpenKey(const QString& key, bool canCreate) {
  const QString path = d_->resolve(key);
  const bool exists = d_->exists(RootKey, path);
  if (!exists) {
    // Creating needs the user root, writes allowed and a non-empty path, because the root itself
    // cannot be a section.
    if (!canCreate || RootKey != HKEY::CURRENT_USER || gFailWrites.load() || path.isEmpty()) return false;
    if (!ensureUserFile() || !d_->file(RootKey).AddSection(path)) return false;
  }
  d_->currentKey = path;
  d_->open = true;
  d_->openRoot = RootKey;
  // Keys under the machine root open read-only, even when opened through OpenKey.
  d_->readOnly = RootKey != HKEY::CURRENT_USER;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const QString& key) {
  const QString path = d_->resolve(key);
  if (!d_->exists(RootKey, path)) return false;
  d_->currentKey = path;
  d_->open = true;
  d_->openRoot = RootKey;
  d_->readOnly = true;
  return true;
}

void TRegistry::CloseKey() {
  d_->open = false;
  d_->currentKey.clear();
  d_->readOnly = false;
}

bool TRegistry::CreateKey(const QString& key) {
  const QString path = d_->resolve(key);
  if (RootKey != HKEY::CURRENT_USER || gFailWrites.load() || path.isEmpty()) return false;
  if (d_->exists(RootKey, path)) return true;
  return ensureUserFile() && d_->file(RootKey).AddSection(path);
}

bool TRegistry::KeyExists(const QString& key) const { return d_->exists(RootKey, d_->resolve(key)); }

bool TRegistry::HasOpenKey() const { return d_->open; }

QString TRegistry::CurrentPath() const { return d_->open ? d_->currentKey : QString(); }

bool TRegistry::ValueExists(const QString& name) const {
  Kind k;
  d_->raw(name, k);
  return k != Kind::Missing;
}

QStringList TRegistry::GetValueNames() const {
  if (!d_->open) return {};
  // The file's own spelling of the section is used, because it may differ in letter case from
  // currentKey.
  QStringList names = d_->file(d_->openRoot).ReadSection(d_->sectionFor(d_->openRoot, d_->currentKey));
  if (d_->virtualKey(d_->openRoot, d_->currentKey) && !names.contains(kLogonUserName, Qt::CaseInsensitive))
    names << kLogonUserName;
  return names;
}

QStringList TRegistry::GetKeyNames() const {
  QStringList out;
  if (!d_->open) return out;
  const QString parent = d_->currentKey;
  for (const QString& s : d_->file(d_->openRoot).ReadSections()) {
    const QString n = normalizeKey(s);
    if (!parent.isEmpty() && !isBelow(n, parent)) continue;
    // Example: with Software open, the sections Software\A\X and Software\a\Y give one child, A,
    // because names are compared ignoring case.
    const QString rest = parent.isEmpty() ? n : n.mid(parent.size() + 1);
    const QString child = rest.section(QLatin1Char('\\'), 0, 0);
    if (!child.isEmpty() && !out.contains(child, Qt::CaseInsensitive)) out << child;
  }
  return out;
}

bool TRegistry::DeleteKey(const QString& key) {
  const QString path = d_->resolve(key);
  if (RootKey != HKEY::CURRENT_USER || gFailWrites.load() || path.isEmpty()) return false;
  TIniFile& ini = d_->file(RootKey);
  bool found = false;
  // Removes the key's section and every section below it; the result is false when none matched or
  // at the first section that fails to erase.
  for (const QString& s : ini.ReadSections()) {
    const QString n = normalizeKey(s);
    if (sameKey(n, path) || isBelow(n, path)) {
      found = true;
      if (!ini.EraseSection(s)) return false;
    }
  }
  return found;
}

bool TRegistry::DeleteValue(const QString& name) {
  if (!d_->canWrite()) return false;
  TIniFile& ini = d_->file(d_->openRoot);
  const QString section = d_->sectionFor(d_->openRoot, d_->currentKey);
  // A value that is not there gives false rather than a deletion that did nothing.
  if (!ini.ValueExists(section, name)) return false;
  return ini.DeleteKey(section, name);
}

int TRegistry::ReadInteger(const QString& name) const {
  Kind k;
  QString v = d_->raw(name, k);
  bool ok = false;
  int n = 0;
  // Missing values and text values throw, even text made only of digits; only a dword: value that
  // parses as a number succeeds.
  if (k == Kind::Integer) n = v.trimmed().toInt(&ok);
  if (!ok) throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
  return n;
}

bool TRegistry::ReadBool(const QString& name) const { return ReadInteger(name) != 0; }

double TRegistry::ReadFloat(const QString& name) const {
  Kind k;
  QString v = d_->raw(name, k);
  double x;
  // Floats are stored as text, so a dword: value throws here, as does a missing one.
  if (k != Kind::Text || !TryStrToFloat(v, x))
    throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
  return x;
}

QString TRegistry::ReadString(const QString& name) const {
  Kind k;
  QString v = d_->raw(name, k);
  // A missing value reads as an empty string with no exception; only an integer value throws.
  if (k == Kind::Integer) throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
  return v;
}

bool TRegistry::WriteInteger(const QString& name, int value) {
  return d_->writeRaw(name, QStringLiteral("dword:") + QString::number(value));
}

bool TRegistry::WriteString(const QString& name, const QString& value) {
  return d_->writeRaw(name, QStringLiteral("sz:") + escapeText(value));
}

// Booleans are stored as dword:1 or dword:0, so ReadInteger and ReadBool read them back.
bool TRegistry::WriteBool(const QString& name, bool value) { return WriteInteger(name, value ? 1 : 0); }

bool TRegistry::WriteFloat(const QString& name, double value) {
  // FloatToStr's text is stored as sz:, and ReadFloat parses it back with TryStrToFloat.
  return d_->writeRaw(name, QStringLiteral("sz:") + escapeText(FloatToStr(value)));
}

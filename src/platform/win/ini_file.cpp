#include "platform/win/ini_file.h"

#include <sys/stat.h>
#include <time.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <atomic>

#include "platform/format/format.h"
#include "platform/win/paths.h"

namespace {

// 0x80..0x9F of Windows-1252; 0 marks the five unused codes, which map to
// the C1 control of the same number as Windows itself does.
const char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

std::atomic<bool> gFailWrites{false};

// A line of a file marked UTF-8: its UTF-8 text when the bytes are valid
// UTF-8, else Windows-1252 (files edited by tools that ignore the mark).
QString decodeUtf8Line(const QByteArray& raw) {
  QString text = QString::fromUtf8(raw);
  if (text.contains(QChar::ReplacementCharacter) && !raw.contains("\xEF\xBF\xBD")) return DecodeWindows1252(raw);
  return text;
}

// Identity and change time of a file. File times move in coarse steps, so a
// stamp taken within two seconds of the last change is not trusted: a second
// change in the same step would leave it unchanged.
struct Stamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  timespec ctime{};

  static Stamp of(const QString& path) {
    Stamp s;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    s.ctime = st.st_ctim;
    return s;
  }
  bool operator==(const Stamp& o) const {
    return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
  bool trustworthy() const {
    if (!exists) return true;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec - std::max(mtime.tv_sec, ctime.tv_sec) >= 2;
  }
};

struct Line {
  QString text;
  QByteArray eol;  // "\r\n", "\n", "\r" or empty on a last line without one
  // The line's bytes as read; written back unchanged unless the line was
  // changed (so a write never re-encodes other lines).
  QByteArray raw;
  bool changed = true;
  // Parsed once: the section name of a header line (null otherwise) and the
  // case-folded key of a key line (empty for blank and comment lines).
  QString header;
  QString keyFold;
};

QString stripQuotes(const QString& v) {
  if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
    return v.mid(1, v.size() - 2);
  return v;
}

bool isComment(const QString& trimmed) { return trimmed.startsWith(QLatin1Char(';')); }

// The section name of a header line, or a null string.
QString headerName(const QString& line) {
  QString t = line.trimmed();
  if (!t.startsWith(QLatin1Char('['))) return QString();
  int close = t.indexOf(QLatin1Char(']'));
  if (close < 0) return QString();
  return t.mid(1, close - 1).trimmed();
}

// Splits "key=value" into trimmed parts; a line without "=" is a key with no
// value.
void splitKey(const QString& line, QString& key, QString& value) {
  int eq = line.indexOf(QLatin1Char('='));
  if (eq < 0) {
    key = line.trimmed();
    value.clear();
  } else {
    key = line.left(eq).trimmed();
    value = line.mid(eq + 1).trimmed();
  }
}


void classify(Line& l) {
  l.header = headerName(l.text);
  l.keyFold.clear();
  if (!l.header.isNull()) return;
  const QString t = l.text.trimmed();
  if (t.isEmpty() || isComment(t)) return;
  QString key, value;
  splitKey(l.text, key, value);
  l.keyFold = key.toCaseFolded();
}

QString oneLine(QString v) {
  v.replace(QLatin1String("\r\n"), QLatin1String(" "));
  v.replace(QLatin1Char('\r'), QLatin1Char(' '));
  v.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return v;
}

}  // namespace

QString DecodeWindows1252(const QByteArray& bytes) {
  // One character per byte, written in place (a whole import file goes
  // through here).
  QString out(bytes.size(), Qt::Uninitialized);
  QChar* to = out.data();
  for (char ch : bytes) {
    auto b = static_cast<unsigned char>(ch);
    *to++ = b >= 0x80 && b <= 0x9F && kCp1252High[b - 0x80] != 0 ? QChar(kCp1252High[b - 0x80]) : QChar(b);
  }
  return out;
}

QByteArray EncodeWindows1252(const QString& text) {
  QByteArray out;
  out.reserve(text.size());
  for (QChar c : text) {
    char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
      out += char(u);
      continue;
    }
    int found = -1;
    for (int i = 0; i < 32; ++i) {
      if (kCp1252High[i] == u || (kCp1252High[i] == 0 && u == 0x80 + i)) {
        found = i;
        break;
      }
    }
    out += found >= 0 ? char(0x80 + found) : '?';
  }
  return out;
}

struct TIniFile::Impl {
  QString path;
  std::vector<Line> lines;
  bool utf8 = false;
  // What the cache was read from, to notice changes by others.
  bool loaded = false;
  Stamp stamp;

  QByteArray rawBytes;  // the file as last read or written

  void loadIfChanged() {
    if (loaded) {
      const Stamp now = Stamp::of(path);
      if (now == stamp) {
        if (stamp.trustworthy()) return;
        // Recently changed: compare the content, which is much cheaper than
        // parsing it again.
        if (!now.exists) return;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly) && f.readAll() == rawBytes) return;
      }
    }
    load();
  }

  void load() {
    lines.clear();
    sectionIndex.clear();
    utf8 = false;
    loaded = true;
    rawBytes.clear();
    stamp = Stamp::of(path);
    QFile f(path);
    if (!stamp.exists || !f.open(QIODevice::ReadOnly)) return;
    QByteArray bytes = f.readAll();
    rawBytes = bytes;
    if (bytes.startsWith(kUtf8Bom)) {
      utf8 = true;
      bytes.remove(0, kUtf8Bom.size());
    }
    int start = 0;
    const int n = int(bytes.size());
    while (start < n) {
      int i = start;
      while (i < n && bytes[i] != '\n' && bytes[i] != '\r') ++i;
      Line line;
      QByteArray raw = bytes.mid(start, i - start);
      line.text = utf8 ? decodeUtf8Line(raw) : DecodeWindows1252(raw);
      line.raw = raw;
      line.changed = false;
      if (i < n) {
        if (bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n') {
          line.eol = "\r\n";
          i += 2;
        } else {
          line.eol = QByteArray(1, bytes[i]);
          i += 1;
        }
      }
      classify(line);
      lines.push_back(line);
      start = i;
    }
    reindex();
  }

  // Case-folded section name -> its first header line.
  QHash<QString, int> sectionIndex;

  void reindex() {
    sectionIndex.clear();
    // From the end, so the first header of a repeated section wins.
    for (int i = int(lines.size()) - 1; i >= 0; --i)
      if (!lines[i].header.isNull()) sectionIndex.insert(lines[i].header.toCaseFolded(), i);
  }

  QByteArray newLineStyle() const {
    for (const Line& l : lines)
      if (!l.eol.isEmpty()) return l.eol;
    return "\r\n";
  }

  bool save(QString& error) {
    QByteArray bytes;
    if (utf8) bytes += kUtf8Bom;
    for (const Line& l : lines) {
      if (!l.changed) bytes += l.raw;
      else bytes += utf8 ? l.text.toUtf8() : EncodeWindows1252(l.text);
      bytes += l.eol;
    }
    if (gFailWrites.load()) {
      error = QStringLiteral("Unable to write to %1").arg(path);
      loaded = false;
      return false;
    }
    QSaveFile f(path);
    // A file in a folder we may not create files in is written in place.
    f.setDirectWriteFallback(true);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
      error = QStringLiteral("Unable to write to %1").arg(path);
      loaded = false;  // re-read what is really on disk next time
      return false;
    }
    stamp = Stamp::of(path);
    rawBytes = bytes;
    return true;
  }

  // Index of the first header line of the section, or -1.
  int findSection(const QString& section) const { return sectionIndex.value(section.trimmed().toCaseFolded(), -1); }

  // One past the last line of the section that starts at `header`.
  int sectionEnd(int header) const {
    int i = header + 1;
    while (i < int(lines.size()) && lines[i].header.isNull()) ++i;
    return i;
  }

  int findKey(int header, const QString& ident) const {
    if (header < 0) return -1;
    const QString wanted = ident.trimmed().toCaseFolded();
    if (wanted.isEmpty()) return -1;
    for (int i = header + 1; i < int(lines.size()) && lines[i].header.isNull(); ++i)
      if (lines[i].keyFold == wanted) return i;
    return -1;
  }

  void insertLine(int at, const QString& text) {
    const QByteArray eol = newLineStyle();
    // A last line without a line ending gets one before anything follows it.
    if (at > 0 && at == int(lines.size()) && lines[at - 1].eol.isEmpty()) lines[at - 1].eol = eol;
    Line line;
    line.text = text;
    line.eol = eol;
    classify(line);
    lines.insert(lines.begin() + at, line);
    reindex();
  }

  void setText(int at, const QString& text) {
    lines[at].text = text;
    lines[at].changed = true;
    classify(lines[at]);
  }

  void eraseLines(int from, int to) {
    lines.erase(lines.begin() + from, lines.begin() + to);
    reindex();
  }
};

TIniFile::TIniFile(const QString& fileName) : d_(new Impl), fileName_(fileName) {
  d_->path = PathMap::toLocal(fileName);
}

TIniFile::TIniFile(const QString& fileName, TLiteralName) : d_(new Impl), fileName_(fileName) {
  d_->path = PathMap::toLocal(fileName, false);
}

void TIniFile::setFailWritesForTesting(bool fail) { gFailWrites.store(fail); }

bool TIniFile::finishWrite(bool ok) {
  if (!ok && raise_) throw EIniFileError(lastError_.toStdString());
  return ok;
}

TIniFile::~TIniFile() { delete d_; }

QString TIniFile::LocalFileName() const { return d_->path; }

QString TIniFile::ReadString(const QString& section, const QString& ident, const QString& def) const {
  d_->loadIfChanged();
  int line = d_->findKey(d_->findSection(section), ident);
  if (line < 0) return def;
  QString key, value;
  splitKey(d_->lines[line].text, key, value);
  return stripQuotes(value);
}

int TIniFile::ReadInteger(const QString& section, const QString& ident, int def) const {
  return StrToIntDef(ReadString(section, ident, QString()), def);
}

bool TIniFile::ReadBool(const QString& section, const QString& ident, bool def) const {
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const QString& section, const QString& ident, double def) const {
  return StrToFloatDef(ReadString(section, ident, QString()), def);
}

bool TIniFile::WriteString(const QString& section, const QString& ident, const QString& value) {
  d_->load();  // keep whatever others wrote since we last looked
  const QString v = oneLine(value);
  int header = d_->findSection(section);
  int line = d_->findKey(header, ident);
  if (line >= 0) {
    QString key, old;
    splitKey(d_->lines[line].text, key, old);
    d_->setText(line, key + QLatin1Char('=') + v);
  } else if (header >= 0) {
    // After the section's last non-blank line, before blank lines that
    // separate it from the next section.
    int at = d_->sectionEnd(header);
    while (at > header + 1 && d_->lines[at - 1].text.trimmed().isEmpty()) --at;
    d_->insertLine(at, ident + QLatin1Char('=') + v);
  } else {
    d_->insertLine(int(d_->lines.size()), QLatin1Char('[') + section + QLatin1Char(']'));
    d_->insertLine(int(d_->lines.size()), ident + QLatin1Char('=') + v);
  }
  return finishWrite(d_->save(lastError_));
}

bool TIniFile::WriteInteger(const QString& section, const QString& ident, int value) {
  return WriteString(section, ident, QString::number(value));
}

bool TIniFile::WriteBool(const QString& section, const QString& ident, bool value) {
  return WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::WriteFloat(const QString& section, const QString& ident, double value) {
  return WriteString(section, ident, FloatToStr(value));
}

bool TIniFile::SectionExists(const QString& section) const {
  d_->loadIfChanged();
  return d_->findSection(section) >= 0;
}

bool TIniFile::ValueExists(const QString& section, const QString& ident) const {
  d_->loadIfChanged();
  return d_->findKey(d_->findSection(section), ident) >= 0;
}

QStringList TIniFile::ReadSections() const {
  d_->loadIfChanged();
  QStringList out;
  QSet<QString> seen;
  for (const Line& l : d_->lines) {
    const QString& name = l.header;
    if (name.isNull()) continue;
    const QString folded = name.toCaseFolded();
    if (seen.contains(folded)) continue;
    seen.insert(folded);
    out << name;
  }
  return out;
}

QStringList TIniFile::ReadSection(const QString& section) const {
  d_->loadIfChanged();
  QStringList out;
  int header = d_->findSection(section);
  if (header < 0) return out;
  const int end = d_->sectionEnd(header);
  for (int i = header + 1; i < end; ++i) {
    QString t = d_->lines[i].text.trimmed();
    if (t.isEmpty() || isComment(t)) continue;
    QString key, value;
    splitKey(d_->lines[i].text, key, value);
    if (!key.isEmpty()) out << key;
  }
  return out;
}

QStringList TIniFile::ReadSectionValues(const QString& section) const {
  QStringList out;
  for (const QString& key : ReadSection(section)) out << key + QLatin1Char('=') + ReadString(section, key, QString());
  return out;
}

bool TIniFile::EraseSection(const QString& section) {
  d_->load();
  bool changed = false;
  for (int header = d_->findSection(section); header >= 0; header = d_->findSection(section)) {
    d_->eraseLines(header, d_->sectionEnd(header));
    changed = true;
  }
  if (!changed) return true;
  return finishWrite(d_->save(lastError_));
}

bool TIniFile::DeleteKey(const QString& section, const QString& ident) {
  d_->load();
  int line = d_->findKey(d_->findSection(section), ident);
  if (line < 0) return true;
  d_->eraseLines(line, line + 1);
  return finishWrite(d_->save(lastError_));
}

bool TIniFile::AddSection(const QString& section) {
  d_->load();
  if (d_->findSection(section) >= 0) return true;
  d_->insertLine(int(d_->lines.size()), QLatin1Char('[') + section + QLatin1Char(']'));
  return finishWrite(d_->save(lastError_));
}

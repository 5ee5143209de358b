/*
 * Computes and converts the values the backup catalogue stores: a checksum register continued over
 * pieces of data through zlib, DOS packed time stamps, day-number moments and Windows-1252 text
 * bytes, plus file helpers that count, copy and delete. The functions share no state and each
 * opens its own files, so they can be called in any order.
 */
#include "backup/backup_support.h"

#include "platform/win/paths.h"

#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cmath>

uint32_t UpdateFileCRC(uint32_t reg, const char* data, qint64 count) {
  // zlib's CRC-32 inverts on entry and exit; the register here is kept
  // uninverted, so translate on both sides.
  uLong crc = ~reg & 0xFFFFFFFFu;
  while (count > 0) {
    // crc32 takes a uInt length, so longer data goes through in pieces of at most 2^30 bytes, each
    // continuing from the last.
    const uInt piece = count > (1 << 30) ? (1u << 30) : uInt(count);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data), piece);
    data += piece;
    count -= piece;
  }
  return ~uint32_t(crc);
}

uint32_t FileCRC32(const QString& fileName) {
  QFile f(fileName);
  uint32_t reg = kFileCRCStart;
  if (!f.open(QIODevice::ReadOnly)) return reg;
  char buf[65536];
  for (;;) {
    const qint64 n = f.read(buf, sizeof buf);
    // A read error ends the loop like end of file, so the checksum then covers only the bytes read
    // before it.
    if (n <= 0) break;
    reg = UpdateFileCRC(reg, buf, n);
  }
  return reg;
}

uint32_t DateTimeToDos(const QDateTime& moment) {
  const QDateTime local = moment.toLocalTime();
  const QDate d = local.date();
  const QTime t = local.time();
  // Years before 1980 cannot be packed; they become the earliest packable moment, month 1, day 1
  // of year 0 (1980), at midnight.
  if (d.year() < 1980) return (0u << 25) | (1u << 21) | (1u << 16);
  // Seconds are stored halved, so 59 s packs as 29 and unpacks as 58.
  return (uint32_t(d.year() - 1980) << 25) | (uint32_t(d.month()) << 21) |
         (uint32_t(d.day()) << 16) | (uint32_t(t.hour()) << 11) | (uint32_t(t.minute()) << 5) |
         uint32_t(t.second() / 2);
}

QDateTime DosToDateTime(uint32_t dos) {
  // Fields are taken unchecked; a packed month of 0 or 13 gives an invalid QDate, which
  // SetFileStamp tests for.
  const QDate d(int((dos >> 25) & 0x7F) + 1980, int((dos >> 21) & 0x0F), int((dos >> 16) & 0x1F));
  const QTime t(int((dos >> 11) & 0x1F), int((dos >> 5) & 0x3F), int(dos & 0x1F) * 2);
  return QDateTime(d, t, Qt::LocalTime);
}

uint32_t FileStamp(const QString& fileName) {
  const QFileInfo fi(fileName);
  if (!fi.exists() || !fi.isFile()) return 0;
  return DateTimeToDos(fi.lastModified());
}

void SetFileStamp(const QString& fileName, uint32_t dosDateTime) {
  QFile f(fileName);
  // Qt sets file times only on an open file, hence the open comes before anything else.
  if (!f.open(QIODevice::ReadWrite)) return;
  const QDateTime when = DosToDateTime(dosDateTime);
  if (!when.isValid()) return;
  f.setFileTime(when, QFileDevice::FileAccessTime);
  f.setFileTime(when, QFileDevice::FileModificationTime);
}

qint64 FileSize64(const QString& fileName) {
  const QFileInfo fi(fileName);
  return fi.exists() && fi.isFile() ? fi.size() : 0;
}

int DeleteMatchingFiles(const QString& mask) {
  if (mask.isEmpty()) return 0;
  // The last slash or backslash splits folder from pattern: "C:\Temp\*.tmp" gives folder
  // "C:\Temp\" and pattern "*.tmp"; without either, the current folder is searched.
  const int cut = std::max(mask.lastIndexOf(QLatin1Char('/')), mask.lastIndexOf(QLatin1Char('\\')));
  QString folder = cut >= 0 ? mask.left(cut + 1) : QStringLiteral(".");
  QString pattern = mask.mid(cut + 1);
  // "*.*" stands for every file, those without an extension too.
  if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
  if (pattern.isEmpty()) return 0;
  QDir dir(folder);
  if (!dir.exists()) return 0;
  int count = 0;
  const QStringList names = dir.entryList(QStringList{pattern},
                                          QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
  for (const QString& name : names) {
    const QString path = dir.filePath(name);
    // Adding owner write permission first lets read-only files be removed; a file that still
    // cannot be removed is not counted.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    if (QFile::remove(path)) ++count;
  }
  return count;
}

QString AddBackslash(const QString& text) {
  if (text.isEmpty() || text.endsWith(QLatin1Char('\\'))) return text;
  return text + QLatin1Char('\\');
}

QString PadLeftText(qint64 number, int width, QChar pad) {
  QString s = QString::number(number);
  while (s.size() < width) s.prepend(pad);
  return s;
}

QString SizeText32(int32_t n) {
  // Below 2048 bytes the text is plain, below 2 MiB it is in k, otherwise in M: 1,500,000 gives
  // "1464.8k".
  if (n < 2048) return QString::asprintf("%6.0f", double(n));
  if (n < 2097152) return QString::asprintf("%6.1f", double(n) / 1024.0) + QLatin1Char('k');
  return QString::asprintf("%6.1f", double(n) / 1048576.0) + QLatin1Char('M');
}

QString SizeText64(qint64 n) {
  double x = double(n);
  int i = 1;
  // Each division by 1024 moves one unit up: 3,000,000 is divided twice, i ends at 3 and the text
  // is "   2.9 M"; exactly 2048 is not divided and stays "  2048".
  while (x > 2048.0) {
    x /= 1024.0;
    ++i;
  }
  if (i == 1) return QString::asprintf("%6.0f", x);
  static const char* const units[] = {"", "", "k", "M", "G", "T", "P", "E"};
  // Past E the index is held at 7; entries 0 and 1 are never reached here.
  return QString::asprintf("%6.1f ", x) + QLatin1String(units[std::min(i, 7)]);
}

bool CopyFileBlocks(const QString& source, const QString& destination) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) return false;
  QFile out(destination);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QByteArray buf(32768, Qt::Uninitialized);
  for (;;) {
    const qint64 n = in.read(buf.data(), buf.size());
    // Any failure returns at once and leaves the destination with the blocks written so far.
    if (n < 0) return false;
    if (n == 0) break;
    if (out.write(buf.constData(), n) != n) return false;
  }
  return out.flush();
}

int CountLines(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  int lines = 0;
  bool open = false;  // bytes after the last line end
  char buf[65536];
  for (;;) {
    const qint64 n = f.read(buf, sizeof buf);
    if (n <= 0) break;
    for (qint64 i = 0; i < n; ++i) {
      if (buf[i] == '\n') {
        ++lines;
        open = false;
      } else {
        open = true;
      }
    }
  }
  // A last line without a line end still counts: "a\nb" gives 2, "a\n" gives 1, an empty file 0.
  return lines + (open ? 1 : 0);
}

QString BackupTempFolder() {
  const QString folder = TempFolder();
  QDir().mkpath(folder);
  return folder;
}

// A negative n counts as 0 and gives an empty text.
QString TextLeftPart(const QString& text, int n) { return text.left(std::max(n, 0)); }
QString TextRightPart(const QString& text, int n) { return text.right(std::max(n, 0)); }

QString CutTextAt(QString& text, const QString& separator) {
  // An empty separator counts as not found; "a=b=c" with "=" returns "a" and leaves "b=c".
  const int at = separator.isEmpty() ? -1 : text.indexOf(separator);
  if (at < 0) {
    QString all = text;
    text.clear();
    return all;
  }
  QString before = text.left(at);
  text.remove(0, at + separator.size());
  return before;
}

QString IntToHexText(quint64 value, int width) {
  // rightJustified does not cut a longer text: 255 at width 4 gives "00FF", 0x12345 at width 2
  // gives "12345".
  return QString::number(value, 16).toUpper().rightJustified(width, QLatin1Char('0'));
}

bool HexTextToInt(const QString& text, quint64& value) {
  // At most 16 digits, so the value fits 64 bits; on failure `value` is left as it was.
  if (text.isEmpty() || text.size() > 16) return false;
  quint64 v = 0;
  for (QChar c : text) {
    const int d = QString(c).toInt(nullptr, 16);
    const bool digit = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                       (c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F'));
    if (!digit) return false;
    v = v * 16 + quint64(d);
  }
  value = v;
  return true;
}

namespace {
// Windows-1252 characters at 0x80..0x9F; 0 where the code is unused.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
}  // namespace

QChar CharFromAnsiCode(unsigned char code) {
  // Codes with a table entry map to it; every other code, the unused ones included, becomes the
  // character of the same number.
  if (code >= 0x80 && code <= 0x9F && kCp1252High[code - 0x80] != 0)
    return QChar(kCp1252High[code - 0x80]);
  return QChar(char16_t(code));
}

unsigned char AnsiCodeOfChar(QChar c) {
  const char16_t u = c.unicode();
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<unsigned char>(u);
  // Here a character maps back to its own code only where the table has no entry, so unused codes
  // survive a round trip; the other characters in this range give '?'.
  if (u >= 0x80 && u <= 0x9F) return kCp1252High[u - 0x80] == 0 ? static_cast<unsigned char>(u) : '?';
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == u) return static_cast<unsigned char>(0x80 + i);
  return '?';
}

QByteArray AnsiFromText(const QString& text) {
  // One byte per UTF-16 unit; a character outside the basic plane is two surrogates, each giving
  // '?'.
  QByteArray out(text.size(), Qt::Uninitialized);
  for (int i = 0; i < text.size(); ++i) out[i] = char(AnsiCodeOfChar(text[i]));
  return out;
}

QString TextFromAnsi(const QByteArray& bytes) {
  QString out(bytes.size(), Qt::Uninitialized);
  for (int i = 0; i < bytes.size(); ++i) out[i] = CharFromAnsiCode(static_cast<unsigned char>(bytes[i]));
  return out;
}

double DateTimeToDays(const QDateTime& moment) {
  const QDateTime local = moment.toLocalTime();
  // The epoch day at 06:00 gives 0.25; the day before it at 06:00 gives -1 - 0.25 = -1.25.
  const qint64 days = QDate(1899, 12, 30).daysTo(local.date());
  const double frac = local.time().msecsSinceStartOfDay() / 86400000.0;
  // Before the epoch the fraction still counts forward from the day's start,
  // so the whole part of the number is negative and the fraction positive.
  return days >= 0 ? double(days) + frac : double(days) - frac;
}

QDateTime DaysToDateTime(double days) {
  // Non-finite values and values beyond 3.0e6 days give an invalid QDateTime.
  if (!std::isfinite(days) || std::fabs(days) > 3.0e6) return QDateTime();
  const double whole = std::trunc(days);
  // The fraction is the time of day for either sign, mirroring DateTimeToDays: -1.25 gives day -1
  // at 06:00.
  const double frac = std::fabs(days - whole);
  qint64 ms = qint64(std::llround(frac * 86400000.0));
  qint64 d = qint64(whole);
  // Rounding can reach a full day: 1.9999999999 rounds to 86,400,000 ms and becomes day 2 at
  // 00:00.
  if (ms >= 86400000) {
    ms -= 86400000;
    d += days >= 0 ? 1 : -1;
  }
  return QDateTime(QDate(1899, 12, 30).addDays(d), QTime::fromMSecsSinceStartOfDay(int(ms)),
                   Qt::LocalTime);
}

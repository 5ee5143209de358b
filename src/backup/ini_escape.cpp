/*
 * Converts set-file values to and from their stored text forms. Characters outside 0x20..0x80,
 * plus quote and backslash, become \xHH codes and are turned back. A string list is packed into
 * one tab-terminated value, and time stamps are written and parsed at fixed columns.
 */
#include "backup/ini_escape.h"

#include <stdexcept>

#include "backup/backup_support.h"

QString EscapeSetFileValue(const QString& value) {
  QString out;
  out.reserve(value.size());
  for (QChar c : value) {
    const unsigned char code = AnsiCodeOfChar(c);
    // Quote and backslash are escaped as well, which lets UnescapeSetFileValue treat each
    // backslash as the start of a four-character escape.
    if (code >= 0x20 && code <= 0x80 && code != '\'' && code != '\\') {
      out += CharFromAnsiCode(code);
    } else {
      // The code is written as two upper-case hex digits; code 10 becomes \x0A.
      out += QStringLiteral("\\x") + QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0')).toUpper();
    }
  }
  return out;
}

namespace {
// Reads the digits 0-9 and A-F, the ones EscapeSetFileValue writes.
int HexDigit(QChar c) {
  if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return c.unicode() - '0';
  if (c >= QLatin1Char('A') && c <= QLatin1Char('F')) return c.unicode() - 'A' + 10;
  return 0;
}
}  // namespace

QString UnescapeSetFileValue(const QString& value) {
  QString out;
  out.reserve(value.size());
  int i = 0;
  while (i < value.size()) {
    const QChar c = value[i];
    if (c != QLatin1Char('\\')) {
      out += c;
      ++i;
      continue;
    }
    // An escape that the value cuts short is kept as it stands.
    if (value.size() - i < 4) {
      out += value.mid(i);
      break;
    }
    // The two characters after \x give the code: \x41 gives 4*16+1 = 65.
    const int code = HexDigit(value[i + 2]) * 16 + HexDigit(value[i + 3]);
    out += CharFromAnsiCode(static_cast<unsigned char>(code));
    i += 4;
  }
  return out;
}

QString JoinTabList(const QStringList& items) {
  QString out;
  // Every item, the last included, is followed by a tab, so {a, b} becomes "a\tb\t" and an empty
  // list becomes an empty string.
  for (const QString& item : items) out += item + QLatin1Char('\t');
  return out;
}

QStringList SplitTabList(const QString& joined) {
  QStringList items;
  QString rest = joined;
  // A trailing tab ends the loop with rest empty, so "a\tb\t" splits back into {a, b}. Text after
  // the last tab becomes a final item.
  while (!rest.isEmpty()) {
    const int tab = rest.indexOf(QLatin1Char('\t'));
    if (tab < 0) {
      items << rest;
      break;
    }
    items << rest.left(tab);
    rest.remove(0, tab + 1);
  }
  return items;
}

QString SetFileStampText(const QDateTime& moment) {
  return moment.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

QDateTime ParseSetFileStamp(const QString& text) {
  // Reads digits at the columns SetFileStampText writes: year at 0..3, month at 5, day at 8, then
  // hour, minute and second at 11, 14 and 17. The characters between them are not looked at.
  const auto number = [&](int from, int len) {
    bool ok = false;
    const int v = text.mid(from, len).toInt(&ok);
    if (!ok) throw std::invalid_argument(("'" + text + "' is not a valid date and time").toStdString());
    return v;
  };
  const QDate d(number(0, 4), number(5, 2), number(8, 2));
  const QTime t(number(11, 2), number(14, 2), number(17, 2));
  // Digits that parse but name no real moment, such as month 13, are rejected too.
  if (!d.isValid() || !t.isValid())
    throw std::invalid_argument(("'" + text + "' is not a valid date and time").toStdString());
  return QDateTime(d, t);
}

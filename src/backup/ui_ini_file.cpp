/*
 * Layers escaping over TIniFile's string values. Every typed read and write goes through
 * WriteEscaped or ReadEscaped, and stamps and lists are turned into text before that.
 */
#include "backup/ui_ini_file.h"

#include "backup/ini_escape.h"

bool TUIniFile::WriteEscaped(const QString& section, const QString& ident, const QString& value) {
  return WriteString(section, ident, EscapeSetFileValue(value));
}

QString TUIniFile::ReadEscaped(const QString& section, const QString& ident, const QString& def) const {
  return UnescapeSetFileValue(ReadString(section, ident, def));
}

bool TUIniFile::WriteStamp(const QString& section, const QString& ident, const QDateTime& moment) {
  return WriteEscaped(section, ident, SetFileStampText(moment));
}

QDateTime TUIniFile::ReadStamp(const QString& section, const QString& ident, const QDateTime& def) const {
  // Reading with an empty default makes a missing key and an empty value both return def, without
  // def ever passing through the stamp parser.
  const QString text = ReadEscaped(section, ident, QString());
  if (text.isEmpty()) return def;
  return ParseSetFileStamp(text);
}

bool TUIniFile::WriteList(const QString& section, const QString& ident, const QStringList& lines) {
  return WriteEscaped(section, ident, JoinTabList(lines));
}

void TUIniFile::ReadList(const QString& section, const QString& ident, QStringList& lines) const {
  // Any lines the caller held are dropped first, so the list ends up holding only what was read.
  lines.clear();
  lines << SplitTabList(ReadEscaped(section, ident, QString()));
}

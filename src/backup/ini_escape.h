// The text forms of the engine's set files: escaped values, tab lists and
// time stamps.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Characters 0x20..0x80 other than "'" and "\" stay; every other character
// becomes "\x" and its Windows-1252 code in two upper-case hex digits.
QString EscapeSetFileValue(const QString& value);
QString UnescapeSetFileValue(const QString& value);

// Items each followed by a tab (before escaping).
QString JoinTabList(const QStringList& items);
QStringList SplitTabList(const QString& joined);

// "yyyy/mm/dd hh:nn:ss".
QString SetFileStampText(const QDateTime& moment);
// Throws std::invalid_argument when the digits do not form a moment.
QDateTime ParseSetFileStamp(const QString& text);

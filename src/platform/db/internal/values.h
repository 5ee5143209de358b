// Conversions between field values and their stored form.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

#include "platform/db/field.h"

namespace dbi {

// Short-date text ("7/4/1960", "07/04/60", also ISO "1960-07-04") to a date.
std::optional<QDate> parseShortDate(const QString& text);
// Time of day ("1:05 PM", "13:05:10", "13:05:10.250").
std::optional<QTime> parseTime(const QString& text);
// Date with optional time.
std::optional<QDateTime> parseDateTime(const QString& text);

// Stored value (as read from SQLite) -> field value of the type.
QVariant fromStorage(const QVariant& stored, TFieldType type);
// Field value -> value to bind for storage (QString ISO for dates, 0/1 ...).
QVariant toStorage(const QVariant& value, TFieldType type);

// Text forms used by AsString.
QString shortDateText(const QDate& d);        // m/d/yyyy
QString longTimeText(const QTime& t);         // h:nn:ss AM
QString floatText(double v);                  // 15 significant digits, shortest

}  // namespace dbi

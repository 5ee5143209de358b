/*
 * Turns a stored number into the modem's dial string. The number's area code and three-digit
 * exchange are checked against the user's local-calling lists; a local match drops the "1-" in
 * front, and the dial prefix and suffix are put around the result. Letters can be turned into
 * keypad digits separately.
 */
#include "correspondence/dialer/dial_string.h"

#include "core/main/main_window.h"
#include "platform/win/ini_file.h"

namespace {

const QString kDialer = QStringLiteral("Dialer Settings");

// Whether one of the section's values (its first three characters) is `code`.
bool ListHolds(const TIniFile& ini, const QString& section, const QString& code) {
  for (const QString& key : ini.ReadSection(section))
    if (ini.ReadString(section, key, QString()).left(3) == code) return true;
  return false;
}

}  // namespace

QString BuildDialString(const QString& number, const TIniFile& ini) {
  const QString area = ini.ReadString(kDialer, QStringLiteral("Area Code"), QString()).left(3);
  // Characters 4..6 of "999-999-9999", the exchange after the area code.
  const QString prefix = number.mid(4, 3);
  QString local;
  if (area == number.left(3)) {
    // Same area: for "312-555-0100", an exchange in [Local Prefixes] dials "555-0100" (mid(4, 8)).
    // One in [Local Area Prefixes] dials the whole number, up to 14 characters. Otherwise local
    // stays empty.
    if (ListHolds(ini, QStringLiteral("Local Prefixes"), prefix))
      local = number.mid(4, 8);
    else if (ListHolds(ini, QStringLiteral("Local Area Prefixes"), prefix))
      local = number.left(14);
  } else {
    // Another area is local only when its code is listed in [Local Area Codes] and its exchange is
    // in [Local Area Prefixes].
    for (const QString& key : ini.ReadSection(QStringLiteral("Local Area Codes")))
      if (ini.ReadString(QStringLiteral("Local Area Codes"), key, QString()).left(3) == number.left(3) &&
          ListHolds(ini, QStringLiteral("Local Area Prefixes"), prefix))
        local = number.left(14);
  }
  const QString dialPrefix = ini.ReadString(kDialer, QStringLiteral("Dial Prefix"), QString()).left(64);
  const QString dialSuffix = ini.ReadString(kDialer, QStringLiteral("Dial Suffix"), QString()).left(64);
  // Nothing local gives prefix + "1-312-555-0100" + suffix.
  return local.isEmpty() ? dialPrefix + QStringLiteral("1-") + number + dialSuffix : dialPrefix + local + dialSuffix;
}

QString BuildDialString(const QString& number) {
  if (fmMain && fmMain->UserIni()) return BuildDialString(number, *fmMain->UserIni());
  return QStringLiteral("1-") + number;
}

QString KeypadLettersToDigits(const QString& text) {
  static const char* const kKeys = "2223334445556667 77888999 ";  // A..Z; Q and Z stay
  QString out = text;
  for (QChar& c : out) {
    const QChar u = c.toUpper();
    if (u < QLatin1Char('A') || u > QLatin1Char('Z')) continue;
    // The table is indexed by the letter's offset from 'A'; a space entry leaves the character as
    // typed.
    const char digit = kKeys[u.unicode() - 'A'];
    if (digit != ' ') c = QLatin1Char(digit);
  }
  return out;
}

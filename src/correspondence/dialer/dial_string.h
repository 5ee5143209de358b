// What the modem dials for a stored telephone number, by the local-calling
// rules of the user's settings ([Dialer Settings], [Local Prefixes],
// [Local Area Prefixes], [Local Area Codes]).
#pragma once

#include <QString>

class TIniFile;

// Number as stored ("999-999-9999") -> the dial string.
QString BuildDialString(const QString& number, const TIniFile& userIni);
// The same with the running program's user settings (the number as it is,
// with "1-" in front, when no settings are open).
QString BuildDialString(const QString& number);

// Letters become their keypad digits (ABC 2 ... WXY 9); Q, Z and every other
// character stay as they are.
QString KeypadLettersToDigits(const QString& text);

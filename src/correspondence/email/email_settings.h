// [EmailSetup] of the user settings file and the stored form of the user ID
// and password.
//
// The user ID and password never stand in the settings file as typed: they
// are encrypted with a key of the logged-on user that lives in the user's
// own registry file (not in the settings file, which may sit on a shared
// folder), with a fresh random nonce for every write. A value read back that
// this user's key cannot open reads as empty, so the user types it again.
//
// Values in the older stored form (a keyless character-by-character
// mapping) are still read, and are stored in the protected form on the next
// save.
#pragma once

#include <QString>

class TIniFile;

inline constexpr const char* kEmailSection = "EmailSetup";

// Encrypts a setting for storage; an empty text stays empty. Returns an empty
// text when the user's key cannot be made (the registry cannot be written).
QString ScrambleSetting(const QString& text);
// The stored form back to the text, from the protected form or the older
// mapped one.
QString UnscrambleSetting(const QString& stored);
// The older stored form: printable ASCII characters rotated by 47 places
// within " " .. "}", every other character kept. The mapping is its own
// inverse and keeps the text's length.
QString MapOldSetting(const QString& text);

struct TEmailSettings {
  QString HostName;
  int SMTPPort = 25;
  QString UserID;    // clear text (only in memory)
  QString HostAuth;  // clear text (only in memory)
  QString NameToUse;
  QString Email;
  QString ReplyTo;
  QString SignatureFile;
  QString CAFile;  // extra trusted certificates for STARTTLS (optional)
  // The user's leave to log in to HostName readable when it offers no
  // STARTTLS; stored as the host it was given for ("PlainLoginHost"), so a
  // new host starts without it.
  bool AllowPlainLogin = false;
};

TEmailSettings ReadEmailSettings(const TIniFile& ini);
// Writes the eight keys and PlainLoginHost; false when the password could
// not be stored.
bool WriteEmailSettings(TIniFile& ini, const TEmailSettings& s);

// [EmailSetup] of the user settings file and the stored form of the user ID
// and password.
//
// The user ID and password never stand in the settings file as typed: they
// are encrypted with a key of the logged-on user that lives in the user's
// own registry file (not in the settings file, which may sit on a shared
// folder), with a fresh random nonce for every write. A value read back that
// this user's key cannot open reads as empty, so the user types it again.
#pragma once

#include <QString>

class TIniFile;

inline constexpr const char* kEmailSection = "EmailSetup";

// Encrypts a setting for storage; an empty text stays empty. Returns an empty
// text when the user's key cannot be made (the registry cannot be written).
QString ScrambleSetting(const QString& text);
// The stored form back to the text; a text that is not in stored form is
// returned as it stands (a value typed into the file by hand).
QString UnscrambleSetting(const QString& stored);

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
};

TEmailSettings ReadEmailSettings(const TIniFile& ini);
// Writes the eight keys; false when the password could not be stored.
bool WriteEmailSettings(TIniFile& ini, const TEmailSettings& s);

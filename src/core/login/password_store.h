// Checking a user's password against the users table.
//
// The users table SYSTEMA is kept by a tool outside the program, which
// writes each password in the clear. The program never keeps a password in
// the clear: when a user logs in with a password the table holds in the
// clear, the password is stored salted and hashed in USERPASS (dbSYS, made
// on first use) and blanked in SYSTEMA. From then on the hash is checked.
// A password the outside tool writes again later (a reset) is clear text
// once more and wins over the older hash until its next login.
//
// Stored form: "$pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>"
// (PBKDF2 with HMAC-SHA-256, 16 bytes of salt, 32 bytes of hash).
#pragma once

#include <QByteArray>
#include <QString>

class TTable;

namespace login {

// The stored form of a password, with a fresh salt.
QString HashPassword(const QString& password, int iterations = 0);
// Whether the password matches a stored form (false for any other text).
bool VerifyPassword(const QString& password, const QString& stored);
// Equal bytes, compared in a time that does not depend on where they differ.
bool ConstantTimeEquals(const QByteArray& a, const QByteArray& b);
// Iterations of new hashes (tests lower it to keep fast).
int HashIterations();
void SetHashIterations(int iterations);

// The outcome of a password check.
struct TPasswordCheck {
  bool found = false;     // a row whose UserLogin is exactly the typed name
  bool accepted = false;  // and the password matches
  QString userLevel;      // the row's UserLevel
};

// Looks the typed name up in the open users table (its primary index;
// names match exactly, letter case included) and checks the password. A
// matching clear-text password is moved to its hash; a failure to store
// it leaves the row as it was (the next login tries again).
TPasswordCheck CheckUserPassword(TTable& systema, const QString& userName, const QString& password);

}  // namespace login

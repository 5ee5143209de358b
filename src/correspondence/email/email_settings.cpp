/*
 * Reads and writes the user's mail settings and protects the stored user ID and password.
 * ScrambleSetting encrypts a value with a per-user key kept in the registry, a fresh random nonce
 * and a SHA-256 key stream, and appends a truncated HMAC; UnscrambleSetting checks the tag before
 * decrypting and falls back to the older keyless mapping for values not in the protected form.
 * ReadEmailSettings and WriteEmailSettings pass the two secrets through these functions and store
 * the other fields as plain text. The key is created only on a write, so reading before any save
 * never writes the registry.
 */
#include "correspondence/email/email_settings.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "platform/win/ini_file.h"
#include "platform/win/registry.h"

namespace {

constexpr const char* kKeyPath = "Software\\corvanta\\EmailSetup";
constexpr const char* kKeyValue = "SettingKey";
constexpr QLatin1Char kMark('~');
constexpr int kNonceSize = 16;
constexpr int kTagSize = 8;

// Each byte comes from the system generator, used for both the 32-byte key and the 16-byte nonce.
QByteArray randomBytes(int n) {
  QByteArray b(n, Qt::Uninitialized);
  for (int i = 0; i < n; ++i) b[i] = char(QRandomGenerator::system()->bounded(256));
  return b;
}

// The user's key: 32 random bytes made on first use.
QByteArray userKey(bool create) {
  TRegistry reg;
  reg.RootKey = HKEY_CURRENT_USER;
  // With create false the key is never made: a missing registry key or a stored key that does not
  // decode to 32 bytes gives an empty result.
  if (reg.OpenKey(QLatin1String(kKeyPath), create)) {
    const QByteArray key = QByteArray::fromBase64(reg.ReadString(QLatin1String(kKeyValue)).toLatin1());
    if (key.size() == 32) return key;
    if (create) {
      const QByteArray fresh = randomBytes(32);
      // The fresh key is returned only if it was written, so every value it encrypts can be opened
      // on a later read.
      if (reg.WriteString(QLatin1String(kKeyValue), QString::fromLatin1(fresh.toBase64()))) return fresh;
    }
  }
  return QByteArray();
}

// SHA-256 in counter mode as the key stream, and a tag over nonce and text.
QByteArray keyStream(const QByteArray& key, const QByteArray& nonce, int n) {
  QByteArray out;
  // Each round adds one 32-byte digest of key, nonce and the counter as decimal text; e.g. 40
  // bytes take counters 0 and 1 and the 64 bytes are cut to 40.
  for (quint32 counter = 0; out.size() < n; ++counter) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(key);
    h.addData(nonce);
    h.addData(QByteArray::number(counter));
    out += h.result();
  }
  return out.left(n);
}

QByteArray tagOf(const QByteArray& key, const QByteArray& nonce, const QByteArray& cipher) {
  // An HMAC-SHA256 over nonce and ciphertext, cut to kTagSize bytes; changing either part makes
  // the check in UnscrambleSetting fail.
  return QMessageAuthenticationCode::hash(nonce + cipher, key, QCryptographicHash::Sha256).left(kTagSize);
}

}  // namespace

QString ScrambleSetting(const QString& text) {
  // An empty setting is stored as empty, without making a key.
  if (text.isEmpty()) return QString();
  const QByteArray key = userKey(true);
  if (key.isEmpty()) return QString();
  const QByteArray nonce = randomBytes(kNonceSize);
  QByteArray data = text.toUtf8();
  const QByteArray stream = keyStream(key, nonce, int(data.size()));
  for (int i = 0; i < data.size(); ++i) data[i] = char(data[i] ^ stream[i]);
  // The stored form is "~" followed by Base64 of nonce, ciphertext and tag.
  return kMark + QString::fromLatin1((nonce + data + tagOf(key, nonce, data)).toBase64());
}

QString MapOldSetting(const QString& text) {
  QString out = text;
  for (QChar& c : out)
    if (c.unicode() >= 32 && c.unicode() <= 125) c = QChar(char16_t(32 + (c.unicode() - 32 + 47) % 94));
  return out;
}

QString UnscrambleSetting(const QString& stored) {
  static const QRegularExpression protectedForm(QStringLiteral("^~[A-Za-z0-9+/]+={0,2}$"));
  const QByteArray raw = QByteArray::fromBase64(stored.mid(1).toLatin1());
  // A value is taken as protected only when it is "~" plus valid Base64 of a length divisible by
  // four and holding at least nonce and tag; e.g. 3 bytes of text give 27 raw bytes, 36 Base64
  // characters and 37 in all, 37 % 4 = 1. Anything else goes through the old mapping.
  if (!protectedForm.match(stored).hasMatch() || stored.size() % 4 != 1 || raw.size() < kNonceSize + kTagSize)
    return MapOldSetting(stored);
  const QByteArray key = userKey(false);
  // Without this user's key a protected value reads as empty.
  if (key.isEmpty()) return QString();
  const QByteArray nonce = raw.left(kNonceSize);
  QByteArray data = raw.mid(kNonceSize, raw.size() - kNonceSize - kTagSize);
  // A wrong tag also gives empty, so a value changed in the file or written under another user's
  // key is never decrypted.
  if (tagOf(key, nonce, data) != raw.right(kTagSize)) return QString();
  const QByteArray stream = keyStream(key, nonce, int(data.size()));
  for (int i = 0; i < data.size(); ++i) data[i] = char(data[i] ^ stream[i]);
  return QString::fromUtf8(data);
}

TEmailSettings ReadEmailSettings(const TIniFile& ini) {
  const QString s = QLatin1String(kEmailSection);
  TEmailSettings r;
  r.HostName = ini.ReadString(s, QStringLiteral("HostName"), QString());
  // A port that is not a number or lies outside 1..65535 becomes 25; e.g. "abc" reads as 0 and
  // then 25.
  r.SMTPPort = ini.ReadString(s, QStringLiteral("SMTPPort"), QStringLiteral("25")).trimmed().toInt();
  if (r.SMTPPort <= 0 || r.SMTPPort > 65535) r.SMTPPort = 25;
  r.UserID = UnscrambleSetting(ini.ReadString(s, QStringLiteral("UserID"), QString()));
  r.HostAuth = UnscrambleSetting(ini.ReadString(s, QStringLiteral("HostAuth"), QString()));
  r.NameToUse = ini.ReadString(s, QStringLiteral("NameToUse"), QString());
  r.Email = ini.ReadString(s, QStringLiteral("Email"), QString());
  r.ReplyTo = ini.ReadString(s, QStringLiteral("ReplyTo"), QString());
  // The path is cut to 255 characters, the same cap the settings dialog applies.
  r.SignatureFile = ini.ReadString(s, QStringLiteral("SignatureFile"), QString()).left(255);
  r.CAFile = ini.ReadString(s, QStringLiteral("CAFile"), QString());
  const QString plainHost = ini.ReadString(s, QStringLiteral("PlainLoginHost"), QString()).trimmed();
  // Plain login is allowed only while the stored host equals the current host name, ignoring case;
  // a changed host name turns it off.
  r.AllowPlainLogin = !plainHost.isEmpty() && plainHost.compare(r.HostName.trimmed(), Qt::CaseInsensitive) == 0;
  return r;
}

bool WriteEmailSettings(TIniFile& ini, const TEmailSettings& v) {
  const QString s = QLatin1String(kEmailSection);
  const QString user = ScrambleSetting(v.UserID);
  const QString auth = ScrambleSetting(v.HostAuth);
  // The result is false when a non-empty user ID or password could not be encrypted; the keys are
  // still written, the failed one as empty.
  const bool stored = (v.UserID.isEmpty() || !user.isEmpty()) && (v.HostAuth.isEmpty() || !auth.isEmpty());
  ini.WriteString(s, QStringLiteral("HostName"), v.HostName);
  ini.WriteString(s, QStringLiteral("SMTPPort"), QString::number(v.SMTPPort));
  ini.WriteString(s, QStringLiteral("UserID"), user);
  ini.WriteString(s, QStringLiteral("HostAuth"), auth);
  ini.WriteString(s, QStringLiteral("NameToUse"), v.NameToUse);
  ini.WriteString(s, QStringLiteral("Email"), v.Email);
  ini.WriteString(s, QStringLiteral("ReplyTo"), v.ReplyTo);
  ini.WriteString(s, QStringLiteral("SignatureFile"), v.SignatureFile);
  ini.WriteString(s, QStringLiteral("PlainLoginHost"), v.AllowPlainLogin ? v.HostName.trimmed() : QString());
  return stored;
}

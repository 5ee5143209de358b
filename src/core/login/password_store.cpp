#include "core/login/password_store.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>
#include <QtEndian>
#include <atomic>

#include "core/schema/catalogue.h"
#include "core/schema/create_tables.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/table.h"

namespace login {

namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// What the users table holds in place of a password that has been moved to
// its hash. An empty password stays empty: the outside tool may set one.
const QString kHashedMarker = QStringLiteral("*HASHED*");
const QString kHashTable = QStringLiteral("USERPASS");

std::atomic<int> gIterations{120000};

QByteArray Pbkdf2(const QByteArray& password, const QByteArray& salt, int iterations) {
  QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
  QByteArray out;
  for (quint32 block = 1; out.size() < kHashBytes; ++block) {
    quint32 be = qToBigEndian(block);
    mac.reset();
    mac.addData(salt);
    mac.addData(reinterpret_cast<const char*>(&be), sizeof be);
    QByteArray u = mac.result();
    QByteArray t = u;
    for (int i = 1; i < iterations; ++i) {
      mac.reset();
      mac.addData(u);
      u = mac.result();
      for (int j = 0; j < t.size(); ++j) t[j] = char(t[j] ^ u[j]);
    }
    out += t;
  }
  return out.left(kHashBytes);
}

QString TrimmedField(TTable& t, const char* name) {
  return t.FieldByName(QLatin1String(name))->AsString();
}

// The stored hash of a user, or "" when there is none.
QString StoredHash(const QString& database, const QString& userLogin) {
  TTable t;
  t.setDatabaseName(database);
  t.setTableName(kHashTable);
  if (!t.Exists()) return QString();
  t.setReadOnly(true);
  t.Open();
  QString hash;
  if (t.FindKey({userLogin}) && TrimmedField(t, "UserLogin") == userLogin) hash = TrimmedField(t, "PassHash");
  t.Close();
  return hash;
}

// Moves a clear-text password to its hash: the hash row first, then the
// users table's password is replaced by the marker, so that a failure in
// between leaves a row that still logs in with its clear password.
void MoveToHash(const QString& database, const QString& userLogin, const QString& password) {
  schema::CreateResult made;
  schema::EnsureTable(database, *schema::FindTableDef(kHashTable), made);
  const QString hash = HashPassword(password);
  TTable t;
  t.setDatabaseName(database);
  t.setTableName(kHashTable);
  t.Open();
  if (t.FindKey({userLogin})) {
    t.Edit();
  } else {
    t.Append();
    t.FieldByName(QStringLiteral("UserLogin"))->setAsString(userLogin);
  }
  t.FieldByName(QStringLiteral("PassHash"))->setAsString(hash);
  t.Post();
  t.Close();

  TQuery q;
  q.setDatabaseName(database);
  q.SQL() << QStringLiteral("UPDATE SYSTEMA SET Password = :marker WHERE UserLogin = :login");
  q.ParamByName(QStringLiteral("marker"))->setAsString(kHashedMarker);
  q.ParamByName(QStringLiteral("login"))->setAsString(userLogin);
  q.ExecSQL();
}

}  // namespace

int HashIterations() { return gIterations.load(); }
void SetHashIterations(int iterations) { gIterations.store(qMax(1, iterations)); }

bool ConstantTimeEquals(const QByteArray& a, const QByteArray& b) {
  // Every byte of the longer text is looked at whatever the lengths.
  const qsizetype n = qMax(a.size(), b.size());
  unsigned diff = unsigned(a.size() ^ b.size());
  for (qsizetype i = 0; i < n; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= unsigned(x ^ y);
  }
  return diff == 0;
}

QString HashPassword(const QString& password, int iterations) {
  if (iterations <= 0) iterations = HashIterations();
  QByteArray salt(kSaltBytes, '\0');
  QRandomGenerator::system()->generate(salt.begin(), salt.end());
  const QByteArray hash = Pbkdf2(password.toUtf8(), salt, iterations);
  return QStringLiteral("$%1$%2$%3$%4")
      .arg(kScheme)
      .arg(iterations)
      .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

bool VerifyPassword(const QString& password, const QString& stored) {
  const QStringList parts = stored.split(QLatin1Char('$'));
  // "", scheme, iterations, salt, hash
  if (parts.size() != 5 || !parts[0].isEmpty() || parts[1] != kScheme) return false;
  bool ok = false;
  const int iterations = parts[2].toInt(&ok);
  if (!ok || iterations < 1 || iterations > 10000000) return false;
  const QByteArray salt = QByteArray::fromBase64(parts[3].toLatin1());
  const QByteArray want = QByteArray::fromBase64(parts[4].toLatin1());
  if (salt.isEmpty() || want.size() != kHashBytes) return false;
  return ConstantTimeEquals(Pbkdf2(password.toUtf8(), salt, iterations), want);
}

TPasswordCheck CheckUserPassword(TTable& systema, const QString& userName, const QString& password) {
  TPasswordCheck r;
  // The key search matches names regardless of case; a login name must
  // match exactly.
  if (userName.isEmpty() || !systema.FindKey({userName})) return r;
  const QString stored = TrimmedField(systema, "UserLogin");
  if (stored != userName) return r;
  r.found = true;
  r.userLevel = TrimmedField(systema, "UserLevel");
  const QString clear = TrimmedField(systema, "Password");
  const QString database = systema.DatabaseName();

  if (clear == kHashedMarker) {
    r.accepted = VerifyPassword(password, StoredHash(database, userName));
    return r;
  }
  r.accepted = ConstantTimeEquals(clear.toUtf8(), password.toUtf8());
  if (r.accepted && !clear.isEmpty()) {
    try {
      MoveToHash(database, userName, password);
      systema.Refresh();
      systema.FindKey({userName});
    } catch (const EDatabaseError&) {
      // A users table the program may not write (kept read-only by its
      // owner): the login goes on, the next one tries again.
    }
  }
  return r;
}

}  // namespace login

/*
 * Session is the one global TSession. Its aliases map upper-cased names to folders, and
 * aliasNames_ keeps the spelling last given for listing. Registered TDatabase objects are found by
 * name without regard to case. ResolveDirectory turns a dataset's database name into a folder. A
 * TDatabase registers itself while it has a name and unregisters in its destructor. Open checks
 * the folder and clears leftovers, and Close closes each open dataset whose DatabaseName matches
 * its own.
 */
#include "platform/db/database.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include <pwd.h>
#include <unistd.h>

#include "platform/db/db_error.h"
#include "platform/db/internal/dataset_p.h"
#include "platform/db/table.h"
#include "platform/db/table_tools.h"

TSession Session;

TSession::TSession() = default;

// Order of fallbacks: the name set by setUserName, then $USER, then $LOGNAME, then the password
// entry of the real user id; if all of these are empty the result is empty.
QString TSession::UserName() const {
  if (!userName_.isEmpty()) return userName_;
  QString logon = qEnvironmentVariable("USER");
  if (logon.isEmpty()) logon = qEnvironmentVariable("LOGNAME");
  if (logon.isEmpty()) {
    if (const passwd* pw = ::getpwuid(::getuid())) logon = QString::fromLocal8Bit(pw->pw_name);
  }
  return logon;
}
TSession::~TSession() = default;

void TSession::AddAlias(const QString& name, const QString& path) {
  // Adding "dbklds" after "dbKLDS" replaces both entries, so the path and the listed spelling come
  // from the later call.
  aliases_.insert(name.toUpper(), path);
  aliasNames_.insert(name.toUpper(), name);
}

void TSession::DeleteAlias(const QString& name) {
  aliases_.remove(name.toUpper());
  aliasNames_.remove(name.toUpper());
}

bool TSession::IsAlias(const QString& name) const { return aliases_.contains(name.toUpper()); }

QString TSession::AliasPath(const QString& name) const { return aliases_.value(name.toUpper()); }

QString TSession::GetAliasDriverName(const QString& name) const {
  return IsAlias(name) ? QStringLiteral("STANDARD") : QString();
}

void TSession::GetAliasNames(QStringList& list) const {
  list = aliasNames_.values();
  list.sort(Qt::CaseInsensitive);
}

void TSession::GetDatabaseNames(QStringList& list) const {
  GetAliasNames(list);
  // A registered database is listed only when no alias already has its name in any case, so a name
  // never appears twice.
  for (TDatabase* d : databases_)
    if (!d->DatabaseName().isEmpty() && !list.contains(d->DatabaseName(), Qt::CaseInsensitive))
      list << d->DatabaseName();
  list.sort(Qt::CaseInsensitive);
}

QString TSession::ResolveDirectory(const QString& databaseName) const {
  QString name = databaseName.trimmed();
  // A registered database wins over an alias of the same name; the alias lookup after it costs one
  // map search.
  if (TDatabase* d = FindDatabase(name)) return d->Directory();
  // Asked on every open of a dataset: the alias is looked up once.
  if (auto it = aliases_.constFind(name.toUpper()); it != aliases_.cend()) return *it;
  if (name.isEmpty()) return QDir::currentPath();
  // A name holding either slash is taken as a path even if the folder is missing; a bare name
  // counts only if such a folder exists now.
  if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || QFileInfo(name).isDir())
    return name;
  // Reached only when the name is no database, alias, empty name or folder.
  EngineError(DBIERR_UNKNOWNDB, name);
}

void TSession::GetTableNames(const QString& databaseName, const QString& pattern, bool extensions,
                             bool systemTables, QStringList& list) const {
  Q_UNUSED(systemTables);
  list.clear();
  QString dir = ResolveDirectory(databaseName);
  QDir d(dir);
  if (!d.exists()) EngineError(DBIERR_INVALIDPATH, dir);
  QString pat = pattern.trimmed();
  // Patterns are reduced to a wildcard on the base name. For example "cli*.db" becomes "cli*", and
  // "*.*" or an empty pattern becomes "*". The result is matched without case against CLIENT for
  // CLIENT.DB.
  if (pat.isEmpty() || pat == QLatin1String("*.*")) pat = QStringLiteral("*");
  if (pat.endsWith(QLatin1String(".*"))) pat.chop(2);
  if (pat.endsWith(QLatin1String(".DB"), Qt::CaseInsensitive)) pat.chop(3);
  QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pat),
                        QRegularExpression::CaseInsensitiveOption);
  const QStringList files = d.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
  for (const QString& f : files) {
    // Only files ending in ".DB" in any case are tables; the three characters are stripped for the
    // match.
    if (!f.endsWith(QLatin1String(".DB"), Qt::CaseInsensitive)) continue;
    QString base = f.left(f.size() - 3);
    if (!re.match(base).hasMatch()) continue;
    list << (extensions ? f : base);
  }
  list.sort(Qt::CaseInsensitive);
}

void TSession::AddPassword(const QString& password) {
  if (!passwords_.contains(password)) passwords_ << password;
}
void TSession::RemovePassword(const QString& password) { passwords_.removeAll(password); }
void TSession::RemoveAllPasswords() { passwords_.clear(); }

TDatabase* TSession::FindDatabase(const QString& name) const {
  if (name.isEmpty()) return nullptr;
  for (TDatabase* d : databases_)
    if (d->DatabaseName().compare(name, Qt::CaseInsensitive) == 0) return d;
  return nullptr;
}

void TSession::CloseAll() {
  // A copy is walked, so the loop is not upset if the registered list changes while databases
  // close.
  for (TDatabase* d : std::vector<TDatabase*>(databases_)) d->Close();
}

void TSession::registerDatabase(TDatabase* db) {
  // Registering twice keeps one entry, so renaming a named database leaves it listed once.
  if (std::find(databases_.begin(), databases_.end(), db) == databases_.end()) databases_.push_back(db);
}

void TSession::unregisterDatabase(TDatabase* db) {
  databases_.erase(std::remove(databases_.begin(), databases_.end(), db), databases_.end());
}

// ---------------------------------------------------------------- TDatabase

TDatabase::TDatabase() = default;

TDatabase::~TDatabase() {
  // An error from Close is swallowed so that the destructor never throws and the database is
  // always unregistered.
  try {
    Close();
  } catch (...) {
  }
  Session.unregisterDatabase(this);
}

void TDatabase::setDatabaseName(const QString& name) {
  name_ = name;
  if (name.isEmpty()) Session.unregisterDatabase(this);
  else Session.registerDatabase(this);
}

QString TDatabase::Directory() const {
  if (!directory_.isEmpty()) return directory_;
  if (!aliasName_.isEmpty()) return Session.AliasPath(aliasName_);
  // With neither a directory nor an alias name, the database's own name is tried as an alias.
  if (Session.IsAlias(name_)) return Session.AliasPath(name_);
  return QString();
}

void TDatabase::Open() {
  if (connected_) return;
  QString dir = Directory();
  // An empty directory reports the database name in "Path not found." rather than an empty path.
  if (dir.isEmpty() || !QFileInfo(dir).isDir()) EngineError(DBIERR_INVALIDPATH, dir.isEmpty() ? name_ : dir);
  // What a run killed earlier left in the folder (on this workstation or
  // another) goes before anyone works there; what is busy stays.
  try {
    // Cleanup that fails with a database error does not stop the open.
    ClearCrashLeftovers(dir);
  } catch (const EDatabaseError&) {
  }
  connected_ = true;
}

void TDatabase::Close() {
  CloseDataSets();
  connected_ = false;
}

std::vector<TDataSet*> TDatabase::DataSets() const {
  std::vector<TDataSet*> out;
  for (TDataSet* ds : OpenDataSets()) {
    auto* db = dynamic_cast<TDBDataSet*>(ds);
    // Datasets belong by name, compared without case, and only if they are TDBDataSet. An unnamed
    // database owns no dataset.
    if (db && !name_.isEmpty() && db->DatabaseName().compare(name_, Qt::CaseInsensitive) == 0) out.push_back(ds);
  }
  return out;
}

void TDatabase::CloseDataSets() {
  for (TDataSet* ds : DataSets()) ds->Close();
}

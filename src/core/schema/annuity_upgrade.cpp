#include "core/schema/annuity_upgrade.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "core/schema/catalogue.h"
#include "core/schema/create_tables.h"
#include "core/startup/app_state.h"
#include "platform/db/batch_move.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/db/table_tools.h"
#include "platform/ui/dialogs.h"

namespace schema {

namespace {

std::function<void(const QString&)>& stepHook() {
  static std::function<void(const QString&)> hook;
  return hook;
}

void step(const char* name) {
  if (stepHook()) stepHook()(QLatin1String(name));
}

const char* const kWorkPrefix = "~upgrade-";

// Work folders of runs that were cut off (the program killed mid-way) hold
// nothing anyone needs; a run takes seconds, so one an hour old is stale.
void removeStaleWorkFolders(const QString& folder) {
  const QDateTime limit = QDateTime::currentDateTimeUtc().addSecs(-3600);
  const QFileInfoList list = QDir(folder).entryInfoList({QLatin1String(kWorkPrefix) + QLatin1Char('*')},
                                                         QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QFileInfo& fi : list)
    if (fi.lastModified().toUTC() < limit) QDir(fi.absoluteFilePath()).removeRecursively();
}

// A private folder beside the tables: same file system, so the finished
// table moves into place with one rename.
struct WorkFolder {
  explicit WorkFolder(const QString& folder)
      : dir(QDir(folder).filePath(QLatin1String(kWorkPrefix) + QStringLiteral("XXXXXX"))) {
    if (!dir.isValid()) EngineError(DBIERR_IOERROR, QStringLiteral("ANNUITY"), dir.errorString());
  }
  QString path() const { return dir.path(); }
  QTemporaryDir dir;
};

void syncPath(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Moves a finished table file into the data folder. With replace false an
// existing file of that name is never overwritten (another workstation made
// it first): the move is dropped and false returned.
bool moveIntoPlace(const QString& from, const QString& to, const QString& table, bool replace) {
  syncPath(from);
  const QByteArray a = QFile::encodeName(from), b = QFile::encodeName(to);
  int rc;
  if (replace) {
    rc = std::rename(a.constData(), b.constData());
  } else {
    rc = ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
      // File systems without the no-replace form (some network shares).
      if (QFileInfo::exists(to)) return false;
      rc = std::rename(a.constData(), b.constData());
    }
    if (rc != 0 && errno == EEXIST) return false;
  }
  if (rc != 0) EngineError(DBIERR_IOERROR, table, QString::fromLocal8Bit(strerror(errno)));
  syncPath(QFileInfo(to).absolutePath());
  return true;
}

QString tablePath(const QString& folder, const QString& name) {
  return TableFilePath(folder, name);
}

bool sameValue(const QVariant& a, const QVariant& b) {
  if (a.isNull() || !a.isValid() || b.isNull() || !b.isValid())
    return (a.isNull() || !a.isValid()) == (b.isNull() || !b.isValid());
  return a == b;
}

// The copy must hold every row of the old table with every value, and the new
// columns as an upgraded fixed annuity has them.
void checkCopy(TTable& src, TTable& dst, const QString& dstPath) {
  const TVerifyResult v = VerifyTableFile(dstPath);
  if (v.Level != 0) EngineError(DBIERR_CORRUPT, QStringLiteral("ANNUITY"), v.Problems.join(QLatin1Char('\n')));
  if (src.RecordCount() != dst.RecordCount())
    EngineError(DBIERR_CORRUPT, QStringLiteral("ANNUITY"), QStringLiteral("row count of the copy differs"));
  const int n = src.FieldCount();
  TField* subType = dst.FieldByName(QStringLiteral("SubType"));
  src.First();
  dst.First();
  while (!src.Eof()) {
    if (dst.Eof()) EngineError(DBIERR_CORRUPT, QStringLiteral("ANNUITY"));
    for (int i = 0; i < n; ++i)
      if (!sameValue(src.Fields(i)->Value(), dst.FieldByName(src.Fields(i)->FieldName())->Value()))
        EngineError(DBIERR_CORRUPT, QStringLiteral("ANNUITY"),
                    QStringLiteral("value of %1 differs in the copy").arg(src.Fields(i)->FieldName()));
    if (subType->AsString() != QLatin1String("0"))
      EngineError(DBIERR_CORRUPT, QStringLiteral("ANNUITY"), QStringLiteral("SubType not set in the copy"));
    src.Next();
    dst.Next();
  }
}

bool upgradeAnnuity(const QString& databaseName, const QString& folder) {
  TTable probe;
  probe.setDatabaseName(databaseName);
  probe.setTableName(QStringLiteral("ANNUITY"));
  probe.UpdateFieldDefs();
  if (probe.FieldDefs().Count() != kOldAnnuityColumns) return false;

  // The table must be free on every workstation while it is replaced.
  TTable src;
  src.setDatabaseName(databaseName);
  src.setTableName(QStringLiteral("ANNUITY"));
  src.setExclusive(true);
  src.Open();
  // Another workstation may have upgraded it while we waited.
  if (src.FieldCount() != kOldAnnuityColumns) return false;

  const TableDef* def = FindTableDef(QStringLiteral("ANNUITY"));
  WorkFolder work(folder);
  const QString copyPath = tablePath(work.path(), QStringLiteral("ANNUITY"));
  {
    TTable dst;
    dst.setDatabaseName(work.path());
    dst.setTableName(QStringLiteral("ANNUITY"));
    TFieldDefs defs = src.FieldDefs();
    for (const char* name : {"SubType", "IndexPartRate", "IndexCapRate", "Year1Bonus"}) {
      const Column* c = def->column(QLatin1String(name));
      const TDeclaredType t = ParseDeclaredType(c->type);
      TFieldDef& d = defs.Add(c->name, t.type, t.size);
      d.Precision = t.precision;
      d.Scale = t.scale;
      d.Declared = c->type;
    }
    dst.FieldDefs() = defs;
    dst.IndexDefs() = src.IndexDefs();
    dst.CreateTable();

    TBatchMove bm;
    bm.Source = &src;
    bm.Destination = &dst;
    bm.Mode = batAppend;
    bm.Execute();
    if (dst.Active()) dst.Close();

    TQuery q;
    q.setDatabaseName(work.path());
    q.setSQL(QStringLiteral("update ANNUITY set SubType = \"0\""));
    q.ExecSQL();
    step("annuity-copied");

    dst.Open();
    checkCopy(src, dst, copyPath);
    dst.Close();
  }
  step("annuity-verified");
  moveIntoPlace(copyPath, tablePath(folder, QStringLiteral("ANNUITY")), QStringLiteral("ANNUITY"), true);
  step("annuity-replaced");
  src.Close();
  return true;
}

// Builds a missing table aside (with its rows) and moves it in; false when
// the table was there already.
bool makeMissingTable(const QString& folder, const QString& name, const QStringList& rows,
                      const char* hookName) {
  if (QFileInfo::exists(tablePath(folder, name))) return false;
  WorkFolder work(folder);
  CreateResult made;
  EnsureTable(work.path(), *FindTableDef(name), made);
  if (!rows.isEmpty()) {
    TQuery q;
    q.setDatabaseName(work.path());
    q.setSQL(QStringLiteral("insert into %1 (Description) VALUES (:d)").arg(name.toLower()));
    for (const QString& r : rows) {
      q.ParamByName(QStringLiteral("d"))->setAsString(r);
      q.ExecSQL();
    }
  }
  const QString copyPath = tablePath(work.path(), name);
  const TVerifyResult v = VerifyTableFile(copyPath);
  if (v.Level != 0) EngineError(DBIERR_CORRUPT, name, v.Problems.join(QLatin1Char('\n')));
  step(hookName);
  return moveIntoPlace(copyPath, QDir(folder).filePath(name + QStringLiteral(".DB")), name, false);
}

}  // namespace

void SetUpgradeStepHook(std::function<void(const QString&)> hook) { stepHook() = std::move(hook); }

TUpgradeResult UpgradeAnnuityTables(const QString& databaseName) {
  const QString folder = Session.ResolveDirectory(databaseName);
  TUpgradeResult r;
  removeStaleWorkFolders(folder);
  r.AnnuityUpgraded = upgradeAnnuity(databaseName, folder);
  r.AllocationMade = makeMissingTable(folder, QStringLiteral("AIXALLOC"), {}, "aixalloc-built");
  QStringList names;
  for (const char* s : kIndexStrategies) names << QString::fromLatin1(s);
  r.DescriptionMade = makeMissingTable(folder, QStringLiteral("AIXDESC"), names, "aixdesc-built");
  return r;
}

}  // namespace schema

bool UpgradeAnnuitySchema(TAppState& st) {
  Q_UNUSED(st);
  try {
    schema::UpgradeAnnuityTables(QStringLiteral("dbKLDS"));
    return true;
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    return false;
  }
}

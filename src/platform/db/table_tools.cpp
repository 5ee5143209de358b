#include "platform/db/table_tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/internal/table_file.h"

QString TableFilePath(const QString& databaseName, const QString& tableName) {
  return dbi::tableFilePath(Session.ResolveDirectory(databaseName), tableName);
}

namespace {

void needTable(const QString& path, const QString& name) {
  if (!QFileInfo::exists(path)) EngineError(DBIERR_NOSUCHTABLE, name);
}

}  // namespace

void PackTableFile(const QString& databaseName, const QString& tableName) {
  QString path = TableFilePath(databaseName, tableName);
  QString name = dbi::tableBaseName(tableName);
  needTable(path, name);
  dbi::FileLockRef lock(path, true, name);
  auto c = dbi::Connection::open(path, false, name);
  dbi::readSchema(*c);
  c->exec(QStringLiteral("VACUUM"));
}

void ReindexTableFile(const QString& databaseName, const QString& tableName) {
  QString path = TableFilePath(databaseName, tableName);
  QString name = dbi::tableBaseName(tableName);
  needTable(path, name);
  dbi::FileLockRef lock(path, true, name);
  auto c = dbi::Connection::open(path, false, name);
  dbi::readSchema(*c);
  c->exec(QStringLiteral("REINDEX"));
}

TVerifyResult VerifyTableFile(const QString& path, const TTableToolProgress& progress) {
  TVerifyResult r;
  auto report = [&](int phase, int pct) {
    if (progress) progress(phase, pct);
  };
  if (!QFileInfo::exists(path)) {
    r.Level = 4;
    r.Problems << QString::fromUtf8(kMsgNoSuchTable);
    return r;
  }
  std::shared_ptr<dbi::Connection> c;
  try {
    c = dbi::Connection::open(path, false, QFileInfo(path).baseName());
    report(0, 0);
    dbi::readSchema(*c);
    report(0, 100);
  } catch (const EDatabaseError& e) {
    r.Level = 4;
    r.Problems << e.Message();
    return r;
  }
  try {
    report(1, 0);
    dbi::Stmt& s = c->cached(QStringLiteral("PRAGMA integrity_check"));
    dbi::StmtUse u(s);
    while (s.step()) {
      QString line = s.text(0);
      if (line != QLatin1String("ok")) r.Problems << line;
    }
    report(1, 100);
    report(2, 100);
  } catch (const EDatabaseError& e) {
    r.Problems << e.Message();
    r.Level = 3;
    return r;
  }
  r.Level = r.Problems.isEmpty() ? 0 : 1;
  return r;
}

TRebuildResult RebuildTableFile(const QString& path, const TTableToolProgress& progress) {
  TRebuildResult res;
  QFileInfo fi(path);
  QString name = fi.completeBaseName().toUpper();
  needTable(path, name);
  dbi::FileLockRef lock(path, true, name);
  auto src = dbi::Connection::open(path, false, name);
  dbi::TableSchema s = dbi::readSchema(*src);
  QString tmp = path + QStringLiteral(".rebuild");
  QFile::remove(tmp);
  // The new file gets every index the table should have, also ones lost.
  TIndexDefs indexes;
  for (const TIndexDef& d : s.catalog) indexes.Add(d.Name, d.Fields, d.Options);
  for (const TIndexDef& d : s.indexes)
    if (!indexes.Find(d.Options & ixPrimary ? QString() : d.Name) ||
        (!(d.Options & ixPrimary) && d.Name.isEmpty()))
      indexes.Add(d.Name, d.Fields, d.Options);
  dbi::createTableFile(tmp, s.table, s.fields, indexes);
  QString folder = fi.absolutePath();
  QString kvPath = dbi::tableFilePath(folder, QStringLiteral("KEYVIOL"));
  try {
    auto dst = dbi::Connection::open(tmp, false, name);
    std::shared_ptr<dbi::Connection> kv;
    QStringList cols, qs;
    for (const TFieldDef& f : s.fields) {
      cols << dbi::quoteIdent(f.Name);
      qs << QStringLiteral("?");
    }
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(dbi::quoteIdent(s.table), cols.join(QStringLiteral(", ")), qs.join(QStringLiteral(", ")));
    qint64 total = src->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(dbi::quoteIdent(s.table))).toLongLong();
    dbi::Transaction tx(*dst);
    dbi::Stmt& rd = src->cached(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                                    .arg(cols.join(QStringLiteral(", ")), dbi::quoteIdent(s.table)));
    dbi::StmtUse u(rd);
    qint64 n = 0;
    while (rd.step()) {
      std::vector<QVariant> vals;
      for (int i = 0; i < cols.size(); ++i) vals.push_back(rd.value(i));
      try {
        dst->exec(insert, vals);
        ++res.Rows;
      } catch (const EDBEngineError& e) {
        if (e.ErrorCode() != DBIERR_KEYVIOL) throw;
        if (!kv) {
          if (!QFileInfo::exists(kvPath)) {
            TFieldDefs defs = s.fields;
            dbi::createTableFile(kvPath, QStringLiteral("KEYVIOL"), defs, TIndexDefs());
          }
          kv = dbi::Connection::open(kvPath, false, QStringLiteral("KEYVIOL"));
        }
        dbi::TableSchema ks = dbi::readSchema(*kv);
        QStringList kcols, kq;
        std::vector<QVariant> kvals;
        for (int i = 0; i < s.fields.Count(); ++i) {
          if (ks.fields.IndexOf(s.fields[i].Name) < 0) continue;
          kcols << dbi::quoteIdent(s.fields[i].Name);
          kq << QStringLiteral("?");
          kvals.push_back(vals[size_t(i)]);
        }
        kv->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(dbi::quoteIdent(ks.table), kcols.join(QStringLiteral(", ")), kq.join(QStringLiteral(", "))),
                 kvals);
        ++res.KeyViolations;
        res.KeyViolTable = kvPath;
      }
      ++n;
      if (progress && total > 0 && n % 500 == 0) progress(8, int(n * 100 / total));
    }
    tx.commit();
  } catch (...) {
    QFile::remove(tmp);
    throw;
  }
  src.reset();
  // Swap: the old file is kept as BACKUP.DB until the new one is in place.
  QString backup = QDir(folder).filePath(QStringLiteral("BACKUP.DB"));
  QFile::remove(backup);
  if (!QFile::rename(path, backup)) {
    QFile::remove(tmp);
    EngineError(DBIERR_IOERROR, name);
  }
  if (!QFile::rename(tmp, path)) {
    QFile::rename(backup, path);
    EngineError(DBIERR_IOERROR, name);
  }
  QFile::remove(backup);
  if (progress) progress(8, 100);
  res.Ok = true;
  return res;
}

bool GetTableProps(const QString& path, TTableProps& p) {
  if (!QFileInfo::exists(path)) return false;
  try {
    auto c = dbi::Connection::open(path, false, QFileInfo(path).baseName());
    dbi::TableSchema s = dbi::readSchema(*c);
    p = TTableProps();
    p.Fields = s.fields.Count();
    for (const TFieldDef& f : s.fields) {
      switch (f.DataType) {
        case ftString: p.RecordSize += f.Size; break;
        case ftSmallint: p.RecordSize += 2; break;
        case ftInteger:
        case ftAutoInc:
        case ftDate:
        case ftTime: p.RecordSize += 4; break;
        case ftBoolean: p.RecordSize += 1; break;
        case ftMemo:
        case ftFmtMemo:
        case ftBlob:
        case ftGraphic: p.RecordSize += f.Size + 10; break;
        default: p.RecordSize += 8; break;
      }
    }
    p.Indexes = s.indexes.Count();
    p.BlockSize = c->scalar(QStringLiteral("PRAGMA page_size")).toInt();
    p.Rows = c->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(dbi::quoteIdent(s.table))).toLongLong();
    return true;
  } catch (const EDatabaseError&) {
    return false;
  }
}

#include "platform/db/query.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include "platform/db/data_source.h"
#include "platform/db/database.h"
#include "platform/db/internal/dataset_p.h"
#include "platform/db/internal/lock_registry.h"
#include "platform/db/internal/sql_translate.h"
#include "platform/db/internal/table_file.h"
#include "platform/db/internal/values.h"

using dbi::Token;

// ---------------------------------------------------------------- params

void TParam::setValue(const QVariant& v) {
  value_ = v;
  bound_ = true;
  if (type_ == ftUnknown && v.isValid()) {
    switch (v.typeId()) {
      case QMetaType::Int:
      case QMetaType::LongLong: type_ = ftInteger; break;
      case QMetaType::Double: type_ = ftFloat; break;
      case QMetaType::Bool: type_ = ftBoolean; break;
      case QMetaType::QDate: type_ = ftDate; break;
      case QMetaType::QTime: type_ = ftTime; break;
      case QMetaType::QDateTime: type_ = ftDateTime; break;
      case QMetaType::QByteArray: type_ = ftBlob; break;
      default: type_ = ftString; break;
    }
  }
}

TParam* TParams::FindParam(const QString& name) const {
  for (const auto& p : items_)
    if (p->Name().compare(name, Qt::CaseInsensitive) == 0) return p.get();
  return nullptr;
}

TParam* TParams::ParamByName(const QString& name) const {
  TParam* p = FindParam(name);
  if (!p) DatabaseErrorFmt(kMsgParamNotFound, name);
  return p;
}

void TParams::SetNames(const QStringList& names) {
  std::vector<std::unique_ptr<TParam>> next;
  for (const QString& n : names) {
    std::unique_ptr<TParam> keep;
    for (auto& p : items_)
      if (p && p->Name().compare(n, Qt::CaseInsensitive) == 0) keep = std::move(p);
    next.push_back(keep ? std::move(keep) : std::make_unique<TParam>(n));
  }
  items_ = std::move(next);
}

// ---------------------------------------------------------------- links

class ParamLink : public TDataLink {
 public:
  explicit ParamLink(TQuery* q) : q_(q) {}
  void DataEvent(TDataEvent event, TField*) override {
    switch (event) {
      case deDataSetChange:
      case deDataSetScroll:
      case deRecordChange:
      case deActiveChange:
        q_->ParamsChangedByMaster();
        break;
      default:
        break;
    }
  }

 private:
  TQuery* q_;
};

// ---------------------------------------------------------------- impl

struct TQuery::Impl {
  std::shared_ptr<dbi::Connection> conn;
  struct Attached {
    QString schema, table;
    std::vector<dbi::Column> columns;
    quint64 inode = 0;  // a table made anew under the same name is another file
  };
  QHash<QString, Attached> attached;  // file path -> attachment
  int attachSeq = 0;
  std::vector<std::unique_ptr<dbi::FileLockRef>> locks;
  // Live results.
  bool live = false;
  QString baseTable;          // qualified
  QString basePath;
  QStringList baseColumns;    // per result column
  struct Op {
    int kind;  // 0 insert, 1 update, 2 delete
    qint64 tempRowid;
    qint64 baseRowid;
  };
  std::vector<Op> ops;
  QString firstTableName;
  // Statement kept between ExecSQL calls of the same text (loops).
  QString execText;
  dbi::Translated execTr;
  std::unique_ptr<dbi::Stmt> execStmt;
  std::vector<std::pair<QString, QString>> execFiles;  // path, name (locked per run)
  std::vector<quint64> execInodes;
  // A live result keeps its table open (shared) like a table would.
  std::unique_ptr<dbi::FileLockRef> liveLock;
};

TQuery::TQuery() : q_(std::make_unique<Impl>()) {}

TQuery::~TQuery() {
  try {
    Close();
  } catch (...) {
  }
  if (link_) link_->setDataSource(nullptr);
}

void TQuery::setSQL(const QString& text) {
  sql_ = text.split(QLatin1Char('\n'));
}

TParams& TQuery::Params() {
  QString t = Text();
  if (t != paramsFor_) {
    params_.SetNames(dbi::paramNamesOf(t));
    paramsFor_ = t;
  }
  return params_;
}

TParam* TQuery::ParamByName(const QString& name) { return Params().ParamByName(name); }

TDataSource* TQuery::DataSource() const { return link_ ? link_->DataSource() : nullptr; }

void TQuery::setDataSource(TDataSource* s) {
  if (!s) {
    link_.reset();
    return;
  }
  if (!link_) link_ = std::make_unique<ParamLink>(this);
  link_->setDataSource(s);
}

void TQuery::ParamsChangedByMaster() {
  if (!Active() || state_ != dsBrowse) return;
  Close();
  Open();
}

void TQuery::Open() {
  if (Active() && Text() != openedText_) Close();
  TDataSet::Open();
}

void TQuery::Prepare() {
  Params();
  prepared_ = true;
}

QString TQuery::ContextName() const { return q_->firstTableName.isEmpty() ? Name : q_->firstTableName; }

namespace {

quint64 inodeOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return quint64(st.st_ino) ^ (quint64(st.st_dev) << 40);
}

struct Target {
  QString path, base, display;
};

Target resolveTarget(const QString& name, const QString& folder) {
  Target t;
  QString n = name.trimmed();
  QString dir = folder;
  if (n.startsWith(QLatin1Char(':'))) {
    int second = int(n.indexOf(QLatin1Char(':'), 1));
    if (second < 0) EngineError(DBIERR_NOSUCHTABLE, n);
    dir = Session.ResolveDirectory(n.mid(1, second - 1));
    n = n.mid(second + 1);
  } else if (n.contains(QLatin1Char('/'))) {
    dir = QFileInfo(n).absolutePath();
    n = QFileInfo(n).fileName();
  }
  t.base = dbi::tableBaseName(n);
  t.display = t.base;
  if (!QFileInfo(dir).isDir()) EngineError(DBIERR_INVALIDPATH, dir);
  t.path = dbi::tableFilePath(dir, n);
  return t;
}

std::vector<Token> significant(const std::vector<Token>& toks) {
  std::vector<Token> out;
  for (const Token& t : toks)
    if (t.kind != Token::Space && t.kind != Token::Comment) out.push_back(t);
  return out;
}

QString nameOf(const Token& t) { return t.kind == Token::DQuote || t.kind == Token::SQuote ? t.value() : t.text; }

// Splits tokens[b,e) at depth-0 commas.
std::vector<std::pair<int, int>> splitCommas(const std::vector<Token>& t, int b, int e) {
  std::vector<std::pair<int, int>> parts;
  int depth = 0, start = b;
  for (int i = b; i < e; ++i) {
    if (t[size_t(i)].op("(")) ++depth;
    else if (t[size_t(i)].op(")")) --depth;
    else if (depth == 0 && t[size_t(i)].op(",")) {
      parts.emplace_back(start, i);
      start = i + 1;
    }
  }
  if (start < e) parts.emplace_back(start, e);
  return parts;
}

QString joinText(const std::vector<Token>& t, int b, int e) {
  QString s;
  for (int i = b; i < e; ++i) {
    const Token& x = t[size_t(i)];
    if (!s.isEmpty() && x.kind == Token::Ident && (s.back().isLetterOrNumber())) s += QLatin1Char(' ');
    s += x.text;
  }
  return s;
}

[[noreturn]] void syntaxError(const QString& detail) { EngineError(DBIERR_SQLERROR, QString(), detail); }

}  // namespace

// Runs CREATE/DROP/ALTER on table files. Returns false when not DDL.
static bool runDdl(const std::vector<Token>& all, const QString& folder) {
  std::vector<Token> t = significant(all);
  if (t.size() < 3) return false;
  auto kw = [&](size_t i, const char* w) { return i < t.size() && t[i].is(w); };
  if (kw(0, "CREATE") && kw(1, "TABLE")) {
    Target tg = resolveTarget(nameOf(t[2]), folder);
    size_t open = 3;
    if (open >= t.size() || !t[open].op("(")) syntaxError(QStringLiteral("CREATE TABLE without columns"));
    int close = int(t.size()) - 1;
    while (close > int(open) && !t[size_t(close)].op(")")) --close;
    TFieldDefs defs;
    TIndexDefs idx;
    for (auto [b, e] : splitCommas(t, int(open) + 1, close)) {
      if (b >= e) continue;
      if (t[size_t(b)].is("PRIMARY")) {
        int p = b + 1;
        while (p < e && !t[size_t(p)].op("(")) ++p;
        QStringList fields;
        for (int k = p + 1; k < e; ++k)
          if (t[size_t(k)].kind == Token::Ident || t[size_t(k)].kind == Token::DQuote) fields << nameOf(t[size_t(k)]);
        idx.Add(QString(), fields.join(QLatin1Char(';')), ixPrimary);
        continue;
      }
      QString col = nameOf(t[size_t(b)]);
      int te = b + 1;
      int depth = 0;
      while (te < e) {
        const Token& x = t[size_t(te)];
        if (x.op("(")) ++depth;
        if (x.op(")")) --depth;
        if (depth == 0 && (x.is("NOT") || x.is("NULL") || x.is("DEFAULT") || x.is("PRIMARY") || x.is("UNIQUE") ||
                           x.is("CHECK")))
          break;
        ++te;
      }
      QString decl = joinText(t, b + 1, te).toUpper();
      TDeclaredType d = ParseDeclaredType(decl);
      TFieldDef& f = defs.Add(col, d.type == ftUnknown ? ftString : d.type, d.size);
      f.Precision = d.precision;
      f.Scale = d.scale;
      f.Declared = decl;
    }
    dbi::createTableFile(QFileInfo(tg.path).absoluteDir().filePath(tg.base + QStringLiteral(".DB")), tg.base, defs,
                         idx);
    return true;
  }
  if (kw(0, "CREATE") && (kw(1, "INDEX") || (kw(1, "UNIQUE") && kw(2, "INDEX")))) {
    bool unique = kw(1, "UNIQUE");
    size_t i = unique ? 3 : 2;
    if (i >= t.size()) syntaxError(QStringLiteral("CREATE INDEX without a name"));
    QString name = nameOf(t[i]);
    if (!kw(i + 1, "ON") || i + 2 >= t.size()) syntaxError(QStringLiteral("CREATE INDEX without ON"));
    Target tg = resolveTarget(nameOf(t[i + 2]), folder);
    QStringList fields;
    bool desc = false;
    for (size_t k = i + 3; k < t.size(); ++k) {
      if (t[k].is("DESC")) desc = true;
      else if (t[k].is("ASC")) continue;
      else if (t[k].kind == Token::Ident || t[k].kind == Token::DQuote) fields << nameOf(t[k]);
    }
    if (!QFileInfo::exists(tg.path)) EngineError(DBIERR_NOSUCHTABLE, tg.display);
    dbi::FileLockRef lock(tg.path, false, tg.display);
    auto c = dbi::Connection::open(tg.path, false, tg.display);
    dbi::TableSchema s = dbi::readSchema(*c);
    dbi::Transaction tx(*c);
    dbi::addIndex(*c, s, name, fields.join(QLatin1Char(';')),
                  (unique ? ixUnique : 0u) | (desc ? ixDescending : 0u));
    tx.commit();
    return true;
  }
  if (kw(0, "DROP") && kw(1, "TABLE")) {
    Target tg = resolveTarget(nameOf(t[2]), folder);
    if (!QFileInfo::exists(tg.path)) EngineError(DBIERR_NOSUCHTABLE, tg.display);
    if (!dbi::fileIsFree(tg.path)) EngineError(DBIERR_FILEBUSY, tg.display);
    if (!QFile::remove(tg.path)) EngineError(DBIERR_IOERROR, tg.display);
    QFile::remove(tg.path + QStringLiteral("-journal"));
    return true;
  }
  if (kw(0, "DROP") && kw(1, "INDEX")) {
    // DROP INDEX table.index | DROP INDEX index ON table
    QString table, index;
    if (t.size() >= 5 && t[3].op(".")) {
      table = nameOf(t[2]);
      index = nameOf(t[4]);
    } else if (t.size() >= 5 && t[3].is("ON")) {
      index = nameOf(t[2]);
      table = nameOf(t[4]);
    } else {
      syntaxError(QStringLiteral("DROP INDEX needs table.index"));
    }
    Target tg = resolveTarget(table, folder);
    if (!QFileInfo::exists(tg.path)) EngineError(DBIERR_NOSUCHTABLE, tg.display);
    dbi::FileLockRef lock(tg.path, false, tg.display);
    auto c = dbi::Connection::open(tg.path, false, tg.display);
    dbi::TableSchema s = dbi::readSchema(*c);
    dbi::dropIndex(*c, s, index.compare(QLatin1String("PRIMARY"), Qt::CaseInsensitive) == 0 ? QString() : index);
    return true;
  }
  if (kw(0, "ALTER") && kw(1, "TABLE")) {
    Target tg = resolveTarget(nameOf(t[2]), folder);
    if (!QFileInfo::exists(tg.path)) EngineError(DBIERR_NOSUCHTABLE, tg.display);
    dbi::FileLockRef lock(tg.path, true, tg.display);
    auto c = dbi::Connection::open(tg.path, false, tg.display);
    dbi::TableSchema s = dbi::readSchema(*c);
    dbi::Transaction tx(*c);
    for (auto [b, e] : splitCommas(t, 3, int(t.size()))) {
      if (b >= e) continue;
      int k = b;
      bool add = t[size_t(k)].is("ADD");
      bool drop = t[size_t(k)].is("DROP");
      if (!add && !drop) syntaxError(QStringLiteral("ALTER TABLE expects ADD or DROP"));
      ++k;
      if (k < e && t[size_t(k)].is("COLUMN")) ++k;
      if (k >= e) syntaxError(QStringLiteral("ALTER TABLE without a column"));
      QString col = nameOf(t[size_t(k)]);
      if (add) {
        QString decl = joinText(t, k + 1, e).toUpper();
        dbi::addColumn(*c, s, col, decl);
      } else {
        c->exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(dbi::quoteIdent(s.table), dbi::quoteIdent(col)));
      }
    }
    tx.commit();
    return true;
  }
  return false;
}

namespace {

std::vector<Token> singleStatement(const QString& text) {
  std::vector<Token> toks = dbi::tokenize(text);
  // One statement per query: a ';' may only end the text.
  for (size_t i = 0; i < toks.size(); ++i) {
    if (toks[i].op(";")) {
      for (size_t k = i + 1; k < toks.size(); ++k)
        if (toks[k].kind != Token::Space && toks[k].kind != Token::Comment && !toks[k].op(";"))
          EngineError(DBIERR_SQLERROR, QString(), QStringLiteral("only one statement may be run at a time"));
      toks.resize(i);
      break;
    }
  }
  return toks;
}

}  // namespace

// Prepares the translated statement on the query's connection.
static dbi::Translated translateFor(TQuery& q, TQuery::Impl& d, const std::vector<Token>& toks, const QString& folder) {
  if (!d.conn) d.conn = dbi::Connection::open(QStringLiteral(":memory:"), true, QString());
  d.locks.clear();
  dbi::TranslateContext ctx;
  ctx.attach = [&](const QString& name, std::vector<dbi::Column>& cols) -> QString {
    Target tg = resolveTarget(name, folder);
    if (!QFileInfo::exists(tg.path)) EngineError(DBIERR_NOSUCHTABLE, tg.display);
    QString key = QFileInfo(tg.path).absoluteFilePath();
    auto it = d.attached.find(key);
    quint64 ino = inodeOf(key);
    if (it != d.attached.end() && it->inode != ino) {
      // Dropped and made again since it was attached: attach the new file.
      d.execStmt.reset();
      d.execText.clear();
      d.conn->clearCache();
      sqlite3_exec(d.conn->db(), QStringLiteral("DETACH DATABASE %1").arg(it->schema).toUtf8().constData(), nullptr,
                   nullptr, nullptr);
      d.attached.erase(it);
      it = d.attached.end();
    }
    if (it == d.attached.end()) {
      if (d.attached.size() >= 8) {
        for (const auto& a : d.attached)
          sqlite3_exec(d.conn->db(), QStringLiteral("DETACH DATABASE %1").arg(a.schema).toUtf8().constData(), nullptr,
                       nullptr, nullptr);
        d.attached.clear();
        d.execStmt.reset();
        d.execText.clear();
        d.conn->clearCache();
      }
      TQuery::Impl::Attached a;
      a.schema = QStringLiteral("s%1").arg(++d.attachSeq);
      a.inode = ino;
      d.conn->exec(QStringLiteral("ATTACH DATABASE ? AS %1").arg(a.schema), {key});
      QVariant tn = d.conn->scalar(
          QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' AND substr(name, 1, 10) <> "
                         "'__corvanta' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid LIMIT 1")
              .arg(a.schema));
      if (!tn.isValid()) EngineError(DBIERR_CORRUPT, tg.display);
      a.table = tn.toString();
      dbi::Stmt& st = d.conn->cached(QStringLiteral("SELECT name, type FROM %1.pragma_table_info(?)").arg(a.schema));
      {
        dbi::StmtUse u(st);
        st.bind(1, a.table);
        while (st.step()) a.columns.push_back({st.text(0), ParseDeclaredType(st.text(1)).type});
      }
      it = d.attached.insert(key, a);
    }
    d.locks.push_back(std::make_unique<dbi::FileLockRef>(tg.path, false, tg.display));
    d.execFiles.emplace_back(tg.path, tg.display);
    d.execInodes.push_back(ino);
    cols = it->columns;
    if (d.firstTableName.isEmpty()) d.firstTableName = tg.display;
    return it->schema + QLatin1Char('.') + dbi::quoteIdent(it->table);
  };
  Q_UNUSED(q);
  return dbi::translateStatement(toks, ctx);
}

static void bindArgs(TQuery& q, dbi::Stmt& s, const dbi::Translated& tr) {
  int i = 1;
  for (const dbi::BoundArg& a : tr.args) {
    if (a.param.isEmpty()) {
      s.bind(i++, a.value);
      continue;
    }
    TParam* p = q.Params().FindParam(a.param);
    QVariant v;
    if (p && p->Bound()) {
      v = p->Value();
      if (v.typeId() == QMetaType::Bool) v = v.toBool() ? 1 : 0;
      // A short date given as text compares with stored dates like a literal.
      if (v.typeId() == QMetaType::QString) {
        QVariant lv = dbi::literalValue(v.toString());
        if (lv.typeId() == QMetaType::QString) v = lv;
      }
    } else if (q.DataSource() && q.DataSource()->DataSet() && q.DataSource()->DataSet()->Active()) {
      if (TField* f = q.DataSource()->DataSet()->FindField(a.param)) v = dbi::toStorage(f->Value(), f->DataType());
    }
    s.bind(i++, v);
  }
}

void TQuery::ExecSQL() {
  CheckInactive();
  QString text = Text();
  rowsAffected_ = 0;
  struct Release {
    TQuery::Impl& d;
    ~Release() { d.locks.clear(); }
  } release{*q_};
  bool reuse = q_->execStmt && q_->conn && text == q_->execText;
  for (size_t i = 0; reuse && i < q_->execFiles.size(); ++i)
    if (i >= q_->execInodes.size() || inodeOf(q_->execFiles[i].first) != q_->execInodes[i]) reuse = false;
  if (!reuse) {
    q_->execStmt.reset();
    q_->execText.clear();
    QString folder = Directory();
    std::vector<Token> toks = singleStatement(text);
    if (significant(toks).empty()) DatabaseError(QString::fromUtf8(kMsgNoSql));
    if (runDdl(toks, folder)) {
      q_->attached.clear();
      q_->conn.reset();
      return;
    }
    q_->firstTableName.clear();
    q_->execFiles.clear();
    q_->execInodes.clear();
    q_->execTr = translateFor(*this, *q_, toks, folder);
    q_->execStmt = q_->conn->prepare(q_->execTr.sql);
    if (!q_->execStmt) DatabaseError(QString::fromUtf8(kMsgNoSql));
    q_->execText = text;
  } else {
    // Same statement again: lock its tables for this run.
    for (const auto& [path, name] : q_->execFiles) {
      if (!QFileInfo::exists(path)) EngineError(DBIERR_NOSUCHTABLE, name);
      q_->locks.push_back(std::make_unique<dbi::FileLockRef>(path, false, name));
    }
  }
  dbi::Stmt& st = *q_->execStmt;
  st.reset();
  bindArgs(*this, st, q_->execTr);
  dbi::LockedRowCheck lockedRows(*q_->conn, st.get());  // rows other sessions hold are refused
  try {
    while (st.step()) {
    }
  } catch (EDBEngineError& e) {
    st.reset();
    EngineError(e.ErrorCode(), ContextName(), e.Detail());
  }
  st.reset();
  lockedRows.finish();
  rowsAffected_ = sqlite3_changes(q_->conn->db());
}

QString TQuery::TranslatedSQL() {
  std::vector<Token> toks = singleStatement(Text());
  dbi::Translated tr = translateFor(*this, *q_, toks, Directory());
  q_->locks.clear();
  return tr.sql;
}

void TQuery::InternalOpen() {
  openedText_ = Text();
  QString folder = Directory();
  std::vector<Token> toks = singleStatement(Text());
  if (significant(toks).empty()) DatabaseError(QString::fromUtf8(kMsgNoSql));
  if (runDdl(toks, folder)) DatabaseError(QString::fromUtf8(kMsgNoResultSet));
  q_->firstTableName.clear();
  q_->ops.clear();
  // A fresh connection per result keeps attachments and the result table tidy.
  q_->execStmt.reset();
  q_->execText.clear();
  q_->execFiles.clear();
  q_->execInodes.clear();
  q_->attached.clear();
  q_->conn.reset();
  dbi::Translated tr = translateFor(*this, *q_, toks, folder);
  struct Release {
    TQuery::Impl& d;
    ~Release() { d.locks.clear(); }
  } release{*q_};
  auto& conn = q_->conn;
  auto st = conn->prepare(tr.sql);
  if (!st) DatabaseError(QString::fromUtf8(kMsgNoSql));
  const int n = st->columnCount();
  if (n == 0) {
    bindArgs(*this, *st, tr);
    while (st->step()) {
    }
    rowsAffected_ = sqlite3_changes(conn->db());
    DatabaseError(QString::fromUtf8(kMsgNoResultSet));
  }
  // Output names, duplicates numbered Name_1, Name_2.
  QStringList names, decls, origins;
  QHash<QString, int> seen;
  bool liveOk = requestLive_ && tr.singleTable;
  for (int i = 0; i < n; ++i) {
    QString name = QString::fromUtf8(sqlite3_column_name(st->get(), i));
    QString key = name.toUpper();
    int k = seen.value(key, 0);
    seen[key] = k + 1;
    if (k > 0) {
      QString cand;
      do {
        cand = QStringLiteral("%1_%2").arg(name).arg(k++);
      } while (seen.contains(cand.toUpper()));
      seen[key] = k;
      seen[cand.toUpper()] = 1;
      name = cand;
    }
    names << name;
    const char* dt = sqlite3_column_decltype(st->get(), i);
    decls << (dt ? QString::fromUtf8(dt) : QString());
    const char* origin = sqlite3_column_origin_name(st->get(), i);
    origins << (origin ? QString::fromUtf8(origin) : QString());
    if (!origin) liveOk = false;
  }
  for (int i = 0; i < n && liveOk; ++i)
    for (int j = i + 1; j < n; ++j)
      if (origins[i].compare(origins[j], Qt::CaseInsensitive) == 0) liveOk = false;
  st.reset();
  QString select = tr.sql.trimmed();
  if (liveOk) {
    if (select.left(6).compare(QLatin1String("SELECT"), Qt::CaseInsensitive) != 0) liveOk = false;
    else select = QStringLiteral("SELECT rowid AS __rid, ") + select.mid(6);
  }
  QStringList cols;
  for (int i = 0; i < n; ++i) cols << dbi::quoteIdent(names[i]) + QLatin1Char(' ') + decls[i];
  if (liveOk) cols.prepend(QStringLiteral("__rid INTEGER"));
  conn->exec(QStringLiteral("DROP TABLE IF EXISTS temp._r"));
  conn->exec(QStringLiteral("CREATE TEMP TABLE _r (%1)").arg(cols.join(QStringLiteral(", "))));
  {
    auto ins = conn->prepare(QStringLiteral("INSERT INTO temp._r ") + select);
    bindArgs(*this, *ins, tr);
    try {
      while (ins->step()) {
      }
    } catch (EDBEngineError& e) {
      EngineError(e.ErrorCode(), ContextName(), e.Detail());
    }
  }
  // Field definitions: declared types, else what the values hold.
  TFieldDefs defs;
  for (int i = 0; i < n; ++i) {
    TDeclaredType d = ParseDeclaredType(decls[i]);
    if (d.type == ftUnknown) {
      QString col = dbi::quoteIdent(names[i]);
      QString ty = conn->scalar(QStringLiteral("SELECT typeof(%1) FROM temp._r WHERE %1 IS NOT NULL LIMIT 1").arg(col))
                       .toString();
      if (ty == QLatin1String("integer")) {
        qint64 mx = conn->scalar(QStringLiteral("SELECT max(abs(%1)) FROM temp._r").arg(col)).toLongLong();
        d.type = mx > 2147483647LL ? ftLargeint : ftInteger;
      } else if (ty == QLatin1String("real")) {
        d.type = ftFloat;
      } else if (ty == QLatin1String("blob")) {
        d.type = ftBlob;
      } else {
        d.type = ftString;
        int len = conn->scalar(QStringLiteral("SELECT max(length(%1)) FROM temp._r").arg(col)).toInt();
        d.size = std::max(len, 1);
      }
    }
    TFieldDef& f = defs.Add(names[i], d.type, d.size);
    f.Precision = d.precision;
    f.Scale = d.scale;
    f.Declared = decls[i];
  }
  c_->conn = conn;
  c_->from = QStringLiteral("temp._r");
  c_->table = c_->from;
  c_->columns = names;
  c_->types.clear();
  for (const TFieldDef& f : defs) c_->types.push_back(f.DataType);
  c_->keyColumn.assign(size_t(n), false);
  c_->autoInc.assign(size_t(n), false);
  c_->order.clear();
  c_->readOnly = !liveOk;
  q_->live = liveOk;
  if (liveOk) {
    q_->baseTable = tr.firstTable;
    q_->baseColumns = origins;
    if (!q_->execFiles.empty())
      q_->liveLock = std::make_unique<dbi::FileLockRef>(q_->execFiles.front().first, false,
                                                        q_->execFiles.front().second);
  }
  BindFields(defs, {});
  if (liveOk) {
    // The base table's AUTOINC columns stay read-only in a live result.
    for (int i = 0; i < n; ++i)
      if (defs[i].DataType == ftAutoInc) fields_[size_t(i)]->setReadOnly(true);
  }
}

void TQuery::InternalClose() {
  q_->locks.clear();
  q_->liveLock.reset();
  q_->ops.clear();
  q_->live = false;
}

bool TQuery::CanModify() const { return Active() && q_->live; }

bool TQuery::UpdatesPending() const { return !q_->ops.empty(); }

namespace {

std::vector<QVariant> tempRow(dbi::Connection& c, const QStringList& names, qint64 rowid) {
  QStringList cols;
  for (const QString& n : names) cols << dbi::quoteIdent(n);
  dbi::Stmt& s = c.cached(QStringLiteral("SELECT %1 FROM temp._r WHERE rowid = ?").arg(cols.join(QStringLiteral(", "))));
  dbi::StmtUse u(s);
  s.bind(1, rowid);
  std::vector<QVariant> out;
  if (s.step())
    for (int i = 0; i < names.size(); ++i) out.push_back(s.value(i));
  return out;
}

}  // namespace

static qint64 baseInsert(TQuery::Impl& d, const std::vector<QVariant>& values) {
  QStringList cols, qs;
  std::vector<QVariant> args;
  for (size_t i = 0; i < values.size(); ++i) {
    if (!values[i].isValid() || values[i].isNull()) continue;
    cols << dbi::quoteIdent(d.baseColumns[int(i)]);
    qs << QStringLiteral("?");
    args.push_back(values[i]);
  }
  QString sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(d.baseTable)
                               : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(d.baseTable, cols.join(QStringLiteral(", ")), qs.join(QStringLiteral(", ")));
  d.conn->exec(sql, args);
  return sqlite3_last_insert_rowid(d.conn->db());
}

static void baseUpdate(TQuery::Impl& d, qint64 baseRowid, const std::vector<QVariant>& values,
                       const std::vector<bool>& changed) {
  QStringList sets;
  std::vector<QVariant> args;
  for (size_t i = 0; i < values.size(); ++i) {
    if (!changed[i]) continue;
    sets << dbi::quoteIdent(d.baseColumns[int(i)]) + QStringLiteral(" = ?");
    args.push_back(values[i]);
  }
  if (sets.isEmpty()) return;
  args.push_back(baseRowid);
  d.conn->exec(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(d.baseTable, sets.join(QStringLiteral(", "))),
               args);
  if (sqlite3_changes(d.conn->db()) == 0) EngineError(DBIERR_KEYDELETED, d.firstTableName);
}

static qint64 ridOf(TQuery::Impl& d, qint64 tempRowid) {
  return d.conn->scalar(QStringLiteral("SELECT __rid FROM temp._r WHERE rowid = ?"), {tempRowid}).toLongLong();
}

qint64 TQuery::InternalInsert(const std::vector<QVariant>& values) {
  if (!q_->live) DatabaseError(QString::fromUtf8(kMsgReadOnlyDataSet));
  if (cachedUpdates_) {
    qint64 id = TDataSet::InternalInsert(values);
    q_->ops.push_back({0, id, 0});
    return id;
  }
  qint64 rid;
  try {
    rid = baseInsert(*q_, values);
  } catch (EDBEngineError& e) {
    EngineError(e.ErrorCode(), ContextName(), e.Detail());
  }
  // Read the stored row back (numbered columns) into the result.
  QStringList cols;
  for (const QString& b : q_->baseColumns) cols << dbi::quoteIdent(b);
  std::vector<QVariant> stored;
  {
    dbi::Stmt& s = q_->conn->cached(
        QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(cols.join(QStringLiteral(", ")), q_->baseTable));
    dbi::StmtUse u(s);
    s.bind(1, rid);
    if (s.step())
      for (int i = 0; i < cols.size(); ++i) stored.push_back(s.value(i));
  }
  if (stored.empty()) stored = values;
  qint64 id = TDataSet::InternalInsert(stored);
  q_->conn->exec(QStringLiteral("UPDATE temp._r SET __rid = ? WHERE rowid = ?"), {rid, id});
  return id;
}

void TQuery::InternalUpdate(qint64 rowid, const std::vector<QVariant>& values, const std::vector<bool>& changed) {
  if (!q_->live) DatabaseError(QString::fromUtf8(kMsgReadOnlyDataSet));
  if (!cachedUpdates_) {
    try {
      baseUpdate(*q_, ridOf(*q_, rowid), values, changed);
    } catch (EDBEngineError& e) {
      EngineError(e.ErrorCode(), ContextName(), e.Detail());
    }
  } else {
    bool inserted = false;
    for (const auto& op : q_->ops) inserted = inserted || (op.kind == 0 && op.tempRowid == rowid);
    if (!inserted) q_->ops.push_back({1, rowid, 0});
  }
  TDataSet::InternalUpdate(rowid, values, changed);
}

void TQuery::InternalDelete(qint64 rowid) {
  if (!q_->live) DatabaseError(QString::fromUtf8(kMsgReadOnlyDataSet));
  qint64 rid = ridOf(*q_, rowid);
  if (!cachedUpdates_) {
    q_->conn->exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(q_->baseTable), {rid});
  } else {
    bool inserted = false;
    for (auto it = q_->ops.begin(); it != q_->ops.end();) {
      if (it->tempRowid == rowid) {
        inserted = inserted || it->kind == 0;
        it = q_->ops.erase(it);
      } else {
        ++it;
      }
    }
    if (!inserted) q_->ops.push_back({2, rowid, rid});
  }
  TDataSet::InternalDelete(rowid);
}

void TQuery::ApplyUpdates() {
  CheckActive();
  CheckBrowseMode();
  if (q_->ops.empty()) return;
  dbi::Transaction tx(*q_->conn);
  for (const auto& op : q_->ops) {
    if (op.kind == 2) {
      q_->conn->exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(q_->baseTable), {op.baseRowid});
      continue;
    }
    std::vector<QVariant> vals = tempRow(*q_->conn, c_->columns, op.tempRowid);
    if (vals.empty()) continue;
    if (op.kind == 0) {
      qint64 rid = baseInsert(*q_, vals);
      q_->conn->exec(QStringLiteral("UPDATE temp._r SET __rid = ? WHERE rowid = ?"), {rid, op.tempRowid});
    } else {
      baseUpdate(*q_, ridOf(*q_, op.tempRowid), vals, std::vector<bool>(vals.size(), true));
    }
  }
  tx.commit();
  q_->ops.clear();
}

void TQuery::CommitUpdates() { q_->ops.clear(); }

void TQuery::CancelUpdates() {
  CheckActive();
  if (q_->ops.empty()) return;
  q_->ops.clear();
  // Re-read the result from the tables.
  Close();
  Open();
}

/*
 * Opens a table file as one SQLite table and browses its rows in the order of an index.
 * InternalOpen checks the folder and file, takes the folder's file lock, reads the schema and
 * records the connection, the columns, their types, the key and auto-increment flags, and a record
 * locker. applyOrder then turns the current index into sort columns. Key searches, ranges and the
 * master filter become SQL conditions with bound arguments. FindKey and FindNearest position on a
 * key, while ExtraWhere adds the range and master filter to every fetch. SetKey, SetRangeStart and
 * SetRangeEnd fill key buffers in dsSetKey, which GotoKey, GotoNearest and ApplyRange then read.
 * File tools use the open connection when there is one and otherwise open the file for the one
 * call.
 */
#include "platform/db/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/db/data_source.h"
#include "platform/db/database.h"
#include "platform/db/internal/dataset_p.h"
#include "platform/db/internal/lock_registry.h"
#include "platform/db/internal/table_file.h"
#include "platform/db/internal/values.h"

// ---------------------------------------------------------------- TDBDataSet

void TDBDataSet::setDatabaseName(const QString& name) {
  // Setting the name the dataset already has is allowed even while it is open; only a real change
  // goes through CheckInactive.
  if (name == databaseName_) return;
  CheckInactive();
  databaseName_ = name;
}

QString TDBDataSet::Directory() const { return Session.ResolveDirectory(databaseName_); }

TDatabase* TDBDataSet::Database() const { return Session.FindDatabase(databaseName_); }

// ---------------------------------------------------------------- links

class MasterLink : public TDataLink {
 public:
  // Master events that can change the current master record all lead to MasterChanged, which
  // refetches the detail rows. Other events are ignored.
  explicit MasterLink(TTable* t) : table_(t) {}
  void DataEvent(TDataEvent event, TField*) override {
    switch (event) {
      case deDataSetChange:
      case deDataSetScroll:
      case deActiveChange:
      case deRecordChange:
        table_->MasterChanged();
        break;
      default:
        break;
    }
  }

 private:
  TTable* table_;
};

// An open table is entered in its folder's lock registry, so exclusive
// opens elsewhere see it.
struct TTable::FileLock {
  // The lock's lifetime is the table's open: InternalOpen creates it and InternalClose or a failed
  // open resets it.
  FileLock(const QString& path, bool exclusive, const QString& context) : ref(path, exclusive, context, true) {}
  dbi::FileLockRef ref;
};

// ---------------------------------------------------------------- TTable

TTable::TTable() = default;

// Errors from Close are swallowed because a destructor must not throw. The master link is detached
// afterwards so the data source no longer refers to this table.
TTable::~TTable() {
  try {
    Close();
  } catch (...) {
  }
  if (master_) master_->setDataSource(nullptr);
}

void TTable::setTableName(const QString& name) {
  if (name == tableName_) return;
  CheckInactive();
  tableName_ = name;
  // A new name marks the index definitions stale, so GetIndexNames rereads them from the new file.
  indexDefsRead_ = false;
}

QString TTable::FileName() const { return dbi::tableFilePath(Directory(), tableName_); }

void TTable::setExclusive(bool on) {
  CheckInactive();
  exclusive_ = on;
}

void TTable::setReadOnly(bool on) {
  CheckInactive();
  readOnly_ = on;
}

void TTable::setScratch(bool on) {
  CheckInactive();
  scratch_ = on;
}

// Also false when the open found the folder unable to hold locks, because InternalOpen then sets
// the read-only flag itself.
bool TTable::CanModify() const { return Active() && !readOnly_ && (!c_ || !c_->readOnly); }

void TTable::checkFileOps() const {
  if (tableName_.trimmed().isEmpty()) DatabaseError(QString::fromUtf8(kMsgNoTableName));
}

void TTable::InternalOpen() {
  checkFileOps();
  QString dir = Directory();
  if (!QFileInfo(dir).isDir()) EngineError(DBIERR_INVALIDPATH, dir);
  QString path = dbi::tableFilePath(dir, tableName_);
  QString name = dbi::tableBaseName(tableName_);
  if (!QFileInfo::exists(path)) EngineError(DBIERR_NOSUCHTABLE, name);
  // The lock is taken before the connection opens, so an exclusive open elsewhere is noticed
  // first. The catch below releases the lock if any later step throws.
  lock_ = std::make_unique<FileLock>(path, exclusive_, name);
  try {
    auto conn = dbi::Connection::open(path, false, name);
    if (scratch_) dbi::writeAsScratch(*conn, QStringLiteral("main"));
    dbi::TableSchema s = dbi::readSchema(*conn);
    // The auto-increment upgrade writes to the file, so a read-only table skips it.
    if (!readOnly_) {
      try {
        dbi::upgradeAutoInc(*conn, s);
      } catch (const EDatabaseError&) {
        // A file that cannot be written now keeps its old, slower numbering.
      }
    }
    indexDefs_ = s.indexes;
    indexDefsRead_ = true;
    c_->conn = conn;
    c_->from = dbi::quoteIdent(s.table);
    c_->table = c_->from;
    c_->fastCountSql = dbi::rowCounterSql(*conn);
    c_->readOnly = readOnly_;
    c_->columns.clear();
    c_->types.clear();
    c_->keyColumn.clear();
    c_->autoInc.clear();
    // The column lists are parallel and indexed by column position. A column counts as a key
    // column when its name appears among the primary fields, compared without regard to case.
    for (const TFieldDef& f : s.fields) {
      c_->columns << f.Name;
      c_->types.push_back(f.DataType);
      c_->keyColumn.push_back(s.primaryFields.contains(f.Name, Qt::CaseInsensitive));
      c_->autoInc.push_back(f.DataType == ftAutoInc);
    }
    if (!readOnly_) {
      if (auto reg = lock_->ref.registry()) {
        std::vector<int> keyCols;
        std::vector<bool> keyText;
        // Primary fields with no matching column are skipped. A key column is flagged as text only
        // for ftString or ftMemo.
        for (const QString& k : s.primaryFields) {
          const int col = int(c_->columns.indexOf(k, Qt::CaseInsensitive));
          if (col < 0) continue;
          keyCols.push_back(col);
          keyText.push_back(c_->types[size_t(col)] == ftString || c_->types[size_t(col)] == ftMemo);
        }
        c_->locker = std::make_shared<dbi::RecordLocker>(reg, lock_->ref.registryTable(), keyCols, keyText);
      } else {
        // A folder that cannot hold a lock registry (read-only media): no
        // edit could be locked against other workstations, so none is made.
        c_->readOnly = true;
      }
    }
    BindFields(s.fields, s.primaryFields);
    // Runs after the columns are read, because applyOrder resolves index fields against them.
    applyOrder();
  } catch (...) {
    lock_.reset();
    throw;
  }
}

void TTable::InternalClose() { lock_.reset(); }

// Precedence is IndexFieldNames, then IndexName (an unknown name raises DBIERR_NOSUCHINDEX), then
// the primary index, else no fields. The two setters clear each other, so at most one of the first
// two is set.
QStringList TTable::currentIndexFields() const {
  if (!indexFieldNames_.trimmed().isEmpty()) return SplitFieldNames(indexFieldNames_);
  if (!indexName_.trimmed().isEmpty()) {
    const TIndexDef* d = indexDefs_.Find(indexName_);
    if (!d) EngineError(DBIERR_NOSUCHINDEX, tableName_, indexName_);
    return d->FieldList();
  }
  if (const TIndexDef* p = indexDefs_.Primary()) return p->FieldList();
  return {};
}

// The sort is the current index fields followed by the primary fields as tie-breakers, with
// repeats dropped. Example: ByName on LastName with primary ClientID;DependentID sorts LastName,
// ClientID, DependentID. Only a named index with ixDescending makes the sort descending, and then
// for every column, tie-breakers included.
void TTable::applyOrder() {
  if (!c_) return;
  QStringList fields = currentIndexFields();
  bool desc = false;
  if (indexFieldNames_.trimmed().isEmpty() && !indexName_.trimmed().isEmpty()) {
    const TIndexDef* d = indexDefs_.Find(indexName_);
    desc = d && (d->Options & ixDescending);
  }
  c_->order.clear();
  QStringList used;
  auto add = [&](const QString& f) {
    int col = -1;
    for (int i = 0; i < c_->columns.size(); ++i)
      if (c_->columns[i].compare(f, Qt::CaseInsensitive) == 0) col = i;
    if (col < 0) EngineError(DBIERR_NOSUCHFIELD, tableName_, f);
    // A field named again, for example a primary field already in the index, is added only once.
    if (used.contains(c_->columns[col], Qt::CaseInsensitive)) return;
    used << c_->columns[col];
    dbi::OrderCol o;
    o.col = col;
    TFieldType t = c_->types[size_t(col)];
    // Text and memo columns sort without regard to case, matching how text keys compare.
    o.nocase = t == ftString || t == ftMemo || t == ftFmtMemo;
    o.desc = desc;
    c_->order.push_back(o);
  };
  for (const QString& f : fields) add(f);
  if (const TIndexDef* p = indexDefs_.Primary())
    for (const QString& f : p->FieldList()) add(f);
  c_->orderDesc = desc;
}

void TTable::setIndexName(const QString& name) {
  // An active table validates the name at once. A closed one accepts any name, and an unknown one
  // fails when currentIndexFields runs.
  if (Active()) {
    CheckBrowseMode();
    if (!name.trimmed().isEmpty() && !indexDefs_.Find(name)) EngineError(DBIERR_NOSUCHINDEX, tableName_, name);
  }
  indexName_ = name;
  indexFieldNames_.clear();
  if (Active()) {
    // An active range is dropped because its values belong to the old index's fields.
    rangeActive_ = false;
    applyOrder();
    ResetCursor(true);
  }
}

void TTable::setIndexFieldNames(const QString& fields) {
  if (Active()) CheckBrowseMode();
  indexFieldNames_ = fields;
  indexName_.clear();
  if (Active()) {
    rangeActive_ = false;
    applyOrder();
    ResetCursor(true);
  }
}

TIndexDefs& TTable::IndexDefs() { return indexDefs_; }

void TTable::UpdateIndexDefs() {
  if (Active()) {
    // An open table rereads its definitions through its own connection; a closed one opens the
    // file just for this read.
    indexDefs_ = dbi::readSchema(*c_->conn).indexes;
  } else {
    QString path = FileName();
    if (!QFileInfo::exists(path)) EngineError(DBIERR_NOSUCHTABLE, dbi::tableBaseName(tableName_));
    auto conn = dbi::Connection::open(path, false, dbi::tableBaseName(tableName_));
    indexDefs_ = dbi::readSchema(*conn).indexes;
  }
  indexDefsRead_ = true;
}

void TTable::GetIndexNames(QStringList& list) {
  // The definitions are read lazily. The primary index is left out of the list.
  if (!indexDefsRead_) UpdateIndexDefs();
  list.clear();
  for (const TIndexDef& d : indexDefs_)
    if (!(d.Options & ixPrimary)) list << d.Name;
}

// A closed table reports 0 fields, even when an index is set.
int TTable::IndexFieldCount() const { return Active() ? int(currentIndexFields().size()) : 0; }

TField* TTable::IndexFields(int i) const {
  QStringList f = currentIndexFields();
  if (i < 0 || i >= f.size()) DatabaseErrorFmt(kMsgFieldNotFound, QString::number(i));
  return FieldByName(f[i]);
}

namespace {
template <typename Fn>
auto withFile(const TTable& t, const std::shared_ptr<dbi::Connection>& open, Fn fn) {
  if (open) return fn(*open);
  QString path = t.FileName();
  if (!QFileInfo::exists(path)) EngineError(DBIERR_NOSUCHTABLE, dbi::tableBaseName(t.TableName()));
  auto conn = dbi::Connection::open(path, false, dbi::tableBaseName(t.TableName()));
  return fn(*conn);
}
}  // namespace

bool TTable::hasPrimaryIndex() const {
  // A closed table whose file is missing answers false instead of raising DBIERR_NOSUCHTABLE.
  if (!Active() && !Exists()) return false;
  return withFile(*this, Active() ? c_->conn : nullptr, [](dbi::Connection& c) { return dbi::hasPrimaryIndex(c); });
}

bool TTable::hasIndex(int n) const {
  if (!Active() && !Exists()) return false;
  return withFile(*this, Active() ? c_->conn : nullptr,
                  [n](dbi::Connection& c) { return dbi::hasSecondaryIndex(c, n); });
}

void TTable::AddIndex(const QString& name, const QString& fields, TIndexOptions options) {
  withFile(*this, Active() ? c_->conn : nullptr, [&](dbi::Connection& c) {
    // The schema is read before the transaction starts. After the commit the cache is cleared, so
    // the reread definitions include the new index.
    dbi::TableSchema s = dbi::readSchema(c);
    dbi::Transaction tx(c);
    dbi::addIndex(c, s, name, fields, options);
    tx.commit();
    c.clearCache();
    indexDefs_ = dbi::readSchema(c).indexes;
    indexDefsRead_ = true;
    return 0;
  });
  // An open table re-sorts at once, because the new index may change the primary order or the
  // current index.
  if (Active()) {
    applyOrder();
    ResetCursor(true);
  }
}

void TTable::DeleteIndex(const QString& name) {
  withFile(*this, Active() ? c_->conn : nullptr, [&](dbi::Connection& c) {
    dbi::TableSchema s = dbi::readSchema(c);
    dbi::dropIndex(c, s, name);
    c.clearCache();
    indexDefs_ = dbi::readSchema(c).indexes;
    indexDefsRead_ = true;
    return 0;
  });
  if (Active()) {
    // When the current named index was dropped, the table falls back to primary order instead of
    // failing in applyOrder.
    if (indexDefs_.Find(indexName_) == nullptr) indexName_.clear();
    applyOrder();
    ResetCursor(true);
  }
}

// --- keys

namespace {
struct KeyCond {
  QStringList cols;
  std::vector<QVariant> vals;
};
}  // namespace

// A null or invalid value gives an invalid QVariant, which callers treat as "no value". Text keys
// stay plain strings. Other types are normalized by the field and converted to storage form.
static QVariant keyStorage(TField* f, const QVariant& v) {
  if (!v.isValid() || v.isNull()) return QVariant();
  if (f->DataType() == ftString || f->DataType() == ftMemo) return v.toString();
  return dbi::toStorage(f->Normalize(v), f->DataType());
}

bool TTable::FindKey(const QVariantList& keyValues) {
  CheckActive();
  CheckBrowseMode();
  QStringList fields = currentIndexFields();
  if (fields.isEmpty()) DatabaseError(QString::fromUtf8(kMsgNoIndex));
  QStringList conds;
  std::vector<QVariant> args;
  // Matches only as many values as there are index fields; extra values are ignored and fewer
  // match a leading part of the key. Example: ClientID;DependentID with {12, 0} gives two "= ?"
  // conditions bound to 12 and 0.
  for (int i = 0; i < keyValues.size() && i < fields.size(); ++i) {
    TField* f = FieldByName(fields[i]);
    QVariant v = keyStorage(f, keyValues[i]);
    QString col = dbi::quoteIdent(f->FieldName());
    const bool text = f->DataType() == ftString || f->DataType() == ftMemo;
    // A null value or empty text matches both NULL and '' in that column.
    if (!v.isValid() || (text && v.toString().isEmpty())) {
      conds << QStringLiteral("(%1 IS NULL OR %1 = '')").arg(col);
      continue;
    }
    conds << col + (text ? QStringLiteral(" = ? COLLATE NOCASE") : QStringLiteral(" = ?"));
    args.push_back(v);
  }
  return positionOnKey(conds.join(QStringLiteral(" AND ")), args, false);
}

void TTable::FindNearest(const QVariantList& keyValues) {
  CheckActive();
  CheckBrowseMode();
  QStringList fields = currentIndexFields();
  if (fields.isEmpty()) DatabaseError(QString::fromUtf8(kMsgNoIndex));
  QStringList l, q;
  std::vector<QVariant> args;
  for (int i = 0; i < keyValues.size() && i < fields.size(); ++i) {
    TField* f = FieldByName(fields[i]);
    QVariant v = keyStorage(f, keyValues[i]);
    // Stops at the first null value, so only a leading part of the key takes part in the
    // comparison.
    if (!v.isValid()) break;
    const bool text = f->DataType() == ftString || f->DataType() == ftMemo;
    l << dbi::quoteIdent(f->FieldName()) + (text ? QStringLiteral(" COLLATE NOCASE") : QString());
    q << QStringLiteral("?");
    args.push_back(v);
  }
  // With no usable value every row qualifies, so the cursor simply goes to the first row.
  if (l.isEmpty()) {
    First();
    return;
  }
  QString op = c_->orderDesc ? QStringLiteral("<=") : QStringLiteral(">=");
  QString cond =
      QStringLiteral("(%1) %2 (%3)").arg(l.join(QStringLiteral(", ")), op, q.join(QStringLiteral(", ")));
  // The duplicated first value keeps the arguments in step with the placeholders. Example: {12, 3}
  // gives first >= ? AND (first, second) >= (?, ?), bound to 12, 12, 3.
  if (l.size() > 1) {
    // As for ranges: a plain bound on the first field lets the index seek.
    cond = l.front() + QLatin1Char(' ') + op + QStringLiteral(" ? AND ") + cond;
    args.insert(args.begin(), QVariant(args.front()));
  }
  positionOnKey(cond, args, true);
}

void TTable::SetKey() {
  CheckActive();
  CheckBrowseMode();
  // Every SetKey starts from an empty buffer sized to the fields, unlike the range buffers, which
  // keep their values.
  keyBuf_.assign(fields_.size(), QVariant());
  SetKeyBuffer(&keyBuf_);
  keyTarget_ = 0;
  state_ = dsSetKey;
  DataEvent(deUpdateState);
}

// Collects the buffer's values in index field order and stops at the first unset one. Example:
// fields A;B;C with A and C set yields just {A}.
static QVariantList keyValuesFrom(const TTable& t, const std::vector<QVariant>& buf, const QStringList& fields) {
  QVariantList out;
  for (const QString& f : fields) {
    TField* fld = t.FieldByName(f);
    QVariant v = size_t(fld->Index()) < buf.size() ? buf[size_t(fld->Index())] : QVariant();
    if (!v.isValid() || v.isNull()) break;
    out << v;
  }
  return out;
}

bool TTable::GotoKey() {
  if (state_ != dsSetKey) DatabaseError(QString::fromUtf8(kMsgNotBrowsing));
  QVariantList vals = keyValuesFrom(*this, keyBuf_, currentIndexFields());
  // The state returns to browse before FindKey, because FindKey calls CheckBrowseMode.
  state_ = dsBrowse;
  DataEvent(deUpdateState);
  return FindKey(vals);
}

void TTable::GotoNearest() {
  if (state_ != dsSetKey) DatabaseError(QString::fromUtf8(kMsgNotBrowsing));
  QVariantList vals = keyValuesFrom(*this, keyBuf_, currentIndexFields());
  state_ = dsBrowse;
  DataEvent(deUpdateState);
  FindNearest(vals);
}

void TTable::SetRangeStart() {
  CheckActive();
  CheckBrowseMode();
  // The buffer is kept when its size still fits, so values from an earlier range stay until
  // changed.
  if (rangeStartBuf_.size() != fields_.size()) rangeStartBuf_.assign(fields_.size(), QVariant());
  SetKeyBuffer(&rangeStartBuf_);
  keyTarget_ = 1;
  state_ = dsSetKey;
  DataEvent(deUpdateState);
}

void TTable::SetRangeEnd() {
  CheckActive();
  // SetRangeEnd may follow SetRangeStart while still in dsSetKey, without first returning to
  // browse.
  if (state_ != dsSetKey) CheckBrowseMode();
  if (rangeEndBuf_.size() != fields_.size()) rangeEndBuf_.assign(fields_.size(), QVariant());
  SetKeyBuffer(&rangeEndBuf_);
  keyTarget_ = 2;
  state_ = dsSetKey;
  DataEvent(deUpdateState);
}

void TTable::ApplyRange() {
  CheckActive();
  QStringList fields = currentIndexFields();
  QVariantList s = keyValuesFrom(*this, rangeStartBuf_, fields);
  QVariantList e = keyValuesFrom(*this, rangeEndBuf_, fields);
  // The state leaves dsSetKey before SetRange, which needs browse mode.
  if (state_ == dsSetKey) {
    state_ = dsBrowse;
    DataEvent(deUpdateState);
  }
  SetRange(s, e);
}

void TTable::SetRange(const QVariantList& startValues, const QVariantList& endValues) {
  CheckActive();
  CheckBrowseMode();
  if (currentIndexFields().isEmpty()) DatabaseError(QString::fromUtf8(kMsgNoIndex));
  rangeStart_.assign(startValues.begin(), startValues.end());
  rangeEnd_.assign(endValues.begin(), endValues.end());
  rangeActive_ = true;
  ResetCursor(false);
  NotifyAfterScroll();
}

void TTable::CancelRange() {
  CheckActive();
  CheckBrowseMode();
  if (!rangeActive_) return;
  rangeActive_ = false;
  // Clearing the buffers makes the next SetRangeStart begin empty.
  rangeStartBuf_.clear();
  rangeEndBuf_.clear();
  ResetCursor(true);
}

bool TTable::HasRange() const { return rangeActive_; }

TDataSource* TTable::MasterSource() const { return master_ ? master_->DataSource() : nullptr; }

void TTable::setMasterSource(TDataSource* source) {
  // A null source drops the link. Otherwise one link is created and then reused for later sources.
  if (!source) {
    master_.reset();
  } else {
    if (!master_) master_ = std::make_unique<MasterLink>(this);
    master_->setDataSource(source);
  }
  if (Active()) MasterChanged();
}

void TTable::setMasterFields(const QString& fields) {
  masterFields_ = fields;
  if (Active()) MasterChanged();
}

void TTable::MasterChanged() {
  // Ignored while closed or not browsing, so a master scroll does not move a detail that is being
  // edited or keyed.
  if (!Active() || state_ != dsBrowse) return;
  ResetCursor(false);
  NotifyAfterScroll();
}

// Range bounds and the master filter are joined with AND. Arguments are appended in the same order
// as their placeholders.
QString TTable::ExtraWhere(std::vector<QVariant>& args) const {
  QStringList parts;
  QStringList fields = currentIndexFields();
  auto colOf = [&](const QString& f, bool* text) {
    TField* fld = FieldByName(f);
    *text = fld->DataType() == ftString || fld->DataType() == ftMemo;
    return dbi::quoteIdent(fld->FieldName()) + (*text ? QStringLiteral(" COLLATE NOCASE") : QString());
  };
  auto bound = [&](const std::vector<QVariant>& vals, const char* op) {
    QStringList l, q;
    for (size_t i = 0; i < vals.size() && int(i) < fields.size(); ++i) {
      TField* fld = FieldByName(fields[int(i)]);
      QVariant v = keyStorage(fld, vals[i]);
      if (!v.isValid()) break;
      bool text;
      l << colOf(fields[int(i)], &text);
      q << QStringLiteral("?");
      args.push_back(v);
    }
    if (l.size() > 1) {
      // SQLite does not seek on a row value whose first term carries a
      // collation: a plain bound on the first field lets the index narrow.
      parts << l.front() + QLatin1Char(' ') + QLatin1String(op) + QStringLiteral(" ?");
      // Earlier bounds already added their own arguments, so this bound's values are the last
      // l.size() entries. Example: start {12, 0} on ClientID;DependentID ascending gives ClientID
      // >= ? plus (ClientID, DependentID) >= (?, ?), bound to 12, 12, 0.
      const auto firstArg = args.end() - l.size();
      const QVariant first = *firstArg;
      args.insert(firstArg, first);
    }
    if (!l.isEmpty())
      parts << QStringLiteral("(%1) %2 (%3)").arg(l.join(QStringLiteral(", ")), QLatin1String(op),
                                                 q.join(QStringLiteral(", ")));
  };
  if (rangeActive_) {
    // A descending order swaps the operators, so the start bound is then the upper limit.
    bound(rangeStart_, c_->orderDesc ? "<=" : ">=");
    bound(rangeEnd_, c_->orderDesc ? ">=" : "<=");
  }
  if (master_ && master_->DataSource()) {
    QStringList mfields = SplitFieldNames(masterFields_);
    TDataSet* m = master_->DataSource()->DataSet();
    if (!mfields.isEmpty()) {
      if (!m || !m->Active()) {
        // A closed master yields the condition "0", which matches no rows.
        parts << QStringLiteral("0");
      } else {
        for (int i = 0; i < mfields.size(); ++i) {
          // The i-th master field pairs with the i-th current index field. It falls back to the
          // master field's own name when the index has fewer fields.
          QString detailField = i < fields.size() ? fields[i] : mfields[i];
          TField* mf = m->FieldByName(mfields[i]);
          TField* df = FieldByName(detailField);
          // A null master value binds NULL, and "= NULL" matches no row in SQL.
          QVariant v = keyStorage(df, mf->Value());
          bool text;
          QString col = colOf(detailField, &text);
          parts << col + QStringLiteral(" = ?");
          args.push_back(v);
        }
      }
    }
  }
  return parts.join(QStringLiteral(" AND "));
}

void TTable::InitNewRecord() {
  // A new detail row starts with its master's key.
  if (!master_ || !master_->DataSource()) return;
  TDataSet* m = master_->DataSource()->DataSet();
  if (!m || !m->Active()) return;
  QStringList mfields = SplitFieldNames(masterFields_);
  QStringList fields = currentIndexFields();
  // Pairs fields the same way ExtraWhere does. Fields missing on either side, and read-only detail
  // fields, are skipped instead of raising.
  for (int i = 0; i < mfields.size(); ++i) {
    TField* mf = m->FindField(mfields[i]);
    TField* df = FindField(i < fields.size() ? fields[i] : mfields[i]);
    if (mf && df && !df->ReadOnly()) df->setValue(mf->Value());
  }
}

// --- file operations

bool TTable::Exists() const {
  // An empty name, or an EDatabaseError while resolving the path, counts as "does not exist".
  if (tableName_.trimmed().isEmpty()) return false;
  try {
    return QFileInfo::exists(FileName());
  } catch (const EDatabaseError&) {
    return false;
  }
}

void TTable::CreateTable() {
  CheckInactive();
  checkFileOps();
  QString dir = Directory();
  dbi::createTableFile(dbi::tableFilePath(dir, tableName_), tableName_,
                       fieldDefs_, indexDefs_, scratch_);
  // Marks the definitions stale, so the next GetIndexNames reads what the file really holds.
  indexDefsRead_ = false;
}

void TTable::DeleteTable() {
  CheckInactive();
  checkFileOps();
  QString path = FileName();
  QString name = dbi::tableBaseName(tableName_);
  if (!QFileInfo::exists(path)) EngineError(DBIERR_NOSUCHTABLE, name);
  // Refused while another session has the file open. The rollback journal is removed as well.
  if (!dbi::fileIsFree(path)) EngineError(DBIERR_FILEBUSY, name);
  if (!QFile::remove(path)) EngineError(DBIERR_IOERROR, name);
  QFile::remove(path + QStringLiteral("-journal"));
  dbi::closeStaleKeptQueries();
}

void TTable::EmptyTable() {
  checkFileOps();
  // An open table deletes through its own connection and must be browsing. A closed one takes an
  // exclusive lock, held until this function returns.
  if (Active()) {
    CheckBrowseMode();
    c_->conn->exec(QStringLiteral("DELETE FROM ") + c_->table);
    c_->conn->clearCache();
    ResetCursor(false);
    return;
  }
  QString path = FileName();
  QString name = dbi::tableBaseName(tableName_);
  if (!QFileInfo::exists(path)) EngineError(DBIERR_NOSUCHTABLE, name);
  FileLock lock(path, true, name);
  auto conn = dbi::Connection::open(path, false, name);
  dbi::TableSchema s = dbi::readSchema(*conn);
  conn->exec(QStringLiteral("DELETE FROM ") + dbi::quoteIdent(s.table));
}

void TTable::RenameTable(const QString& newName) {
  CheckInactive();
  checkFileOps();
  QString path = FileName();
  QString name = dbi::tableBaseName(tableName_);
  QString newBase = dbi::tableBaseName(newName);
  if (!QFileInfo::exists(path)) EngineError(DBIERR_NOSUCHTABLE, name);
  QString newPath = dbi::tableFilePath(QFileInfo(path).absolutePath(), newName);
  if (QFileInfo::exists(newPath)) EngineError(DBIERR_TABLEEXISTS, newBase);
  {
    FileLock lock(path, true, name);
    auto conn = dbi::Connection::open(path, false, name);
    dbi::TableSchema s = dbi::readSchema(*conn);
    conn->exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(dbi::quoteIdent(s.table), dbi::quoteIdent(newBase)));
  }
  if (!QFile::rename(path, newPath)) EngineError(DBIERR_IOERROR, name);
  dbi::closeStaleKeptQueries();
  // The stored name becomes the new base name.
  tableName_ = newBase;
}

// Only checks that the table is open; each Post is already written through.
void TTable::FlushBuffers() { CheckActive(); }

void TTable::UpdateFieldDefs() {
  if (Active()) {
    dbi::TableSchema s = dbi::readSchema(*c_->conn);
    fieldDefs_ = s.fields;
    indexDefs_ = s.indexes;
  } else {
    checkFileOps();
    QString path = FileName();
    QString name = dbi::tableBaseName(tableName_);
    if (!QFileInfo::exists(path)) EngineError(DBIERR_NOSUCHTABLE, name);
    auto conn = dbi::Connection::open(path, false, name);
    dbi::TableSchema s = dbi::readSchema(*conn);
    fieldDefs_ = s.fields;
    indexDefs_ = s.indexes;
  }
  indexDefsRead_ = true;
}

void TTable::PackTable() {
  CheckActive();
  // Exclusive access is checked before browse mode, so a shared open always fails with
  // DBIERR_NEEDEXCLACCESS.
  if (!exclusive_) EngineError(DBIERR_NEEDEXCLACCESS, dbi::tableBaseName(tableName_));
  CheckBrowseMode();
  c_->conn->clearCache();
  c_->conn->exec(QStringLiteral("VACUUM"));
  ResetCursor(true);
}

void TTable::ReindexTable() {
  CheckActive();
  if (!exclusive_) EngineError(DBIERR_NEEDEXCLACCESS, dbi::tableBaseName(tableName_));
  CheckBrowseMode();
  c_->conn->clearCache();
  c_->conn->exec(QStringLiteral("REINDEX"));
  ResetCursor(true);
}

void TTable::GotoCurrent(TTable& other) {
  other.CheckActive();
  // The other table must be open; its bookmark is applied to this table.
  GotoBookmark(other.GetBookmark());
}

// ---------------------------------------------------------------- declarations

void DeclareTables(std::initializer_list<TTableDecl> tables) {
  // Database and table names are set before the index name, which is not validated while the table
  // is closed. The master fields are set after their source, and the data source is bound last.
  for (const TTableDecl& d : tables) {
    TTable& t = d.table;
    const TTableOptions& o = d.options;
    if (!o.name.isEmpty()) t.Name = o.name;
    t.setDatabaseName(d.database);
    t.setTableName(d.tableName);
    if (!o.indexName.isEmpty()) t.setIndexName(o.indexName);
    if (o.readOnly) t.setReadOnly(true);
    if (o.scratch) t.setScratch(true);
    if (o.master) {
      t.setMasterSource(o.master);
      t.setMasterFields(o.masterFields);
    }
    if (o.source) o.source->setDataSet(&t);
  }
}

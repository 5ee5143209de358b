#include "platform/db/batch_move.h"

#include <optional>

#include <QDir>
#include <QFileInfo>

#include "platform/db/database.h"
#include "platform/db/internal/dataset_p.h"
#include "platform/db/internal/table_file.h"
#include "platform/db/internal/values.h"
#include "platform/db/table.h"

namespace {

struct Mapping {
  TField* dest;
  TField* source;
};

int columnOf(const TDataSetCursor& c, const QString& name) {
  for (int i = 0; i < c.columns.size(); ++i)
    if (c.columns[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// Detaches the destination file from the source's connection on every way out.
struct Attachment {
  dbi::Connection& conn;
  ~Attachment() { sqlite3_exec(conn.db(), "DETACH DATABASE __bm", nullptr, nullptr, nullptr); }
};

}  // namespace

// A copy of whole rows into a fresh table: one INSERT ... SELECT on the
// source's connection with the destination file attached, in the source's
// order, instead of a row at a time. Taken when nothing needs a row by row
// look: same field types on both sides, no key to violate, no progress
// calls, no caller's transaction on either side. Returns false (nothing
// done) otherwise.
bool TBatchMove::copySetWise(TDataSet& src, TTable& dst, const std::vector<std::pair<TField*, TField*>>& map) {
  if (Mode != batCopy || RecordCount > 0 || OnProgress || dst.InBatch() || src.InBatch() || !src.c_ || !dst.c_)
    return false;
  for (const TIndexDef& d : dst.IndexDefs())
    if (d.Options & (ixPrimary | ixUnique)) return false;
  TDataSetCursor& sc = *src.c_;
  const TDataSetCursor& dc = *dst.c_;
  if (!sc.conn || sc.from.isEmpty() || !sqlite3_get_autocommit(sc.conn->db())) return false;
  QStringList destCols, sourceExprs;
  for (const auto& [dest, source] : map) {
    if (dest->Calculated() || source->Calculated() || dest->DataType() != source->DataType()) return false;
    const int sCol = columnOf(sc, source->FieldName()), dCol = columnOf(dc, dest->FieldName());
    if (sCol < 0 || dCol < 0) return false;
    QString e = sc.quotedColumns()[sCol];
    // Text is cut to the destination's size, as an assignment cuts it.
    if (dest->DataType() == ftString && dest->Size() > 0)
      e = QStringLiteral("substr(%1, 1, %2)").arg(e).arg(dest->Size());
    destCols << dc.quotedColumns()[dCol];
    sourceExprs << e;
  }
  if (destCols.isEmpty()) return false;
  try {
    sc.conn->exec(QStringLiteral("ATTACH DATABASE ? AS __bm"), {dst.FileName()});
  } catch (const EDatabaseError&) {
    return false;  // no room for another attached file: row by row then
  }
  Attachment attached{*sc.conn};
  if (dst.Scratch()) dbi::writeAsScratch(*sc.conn, QStringLiteral("__bm"));
  QString where = sc.where;
  std::vector<QVariant> args = sc.whereArgs;
  if (sc.accept) {
    // The rows the filter callback keeps, by rowid.
    sc.fetchOffset(0, 0);
    sc.conn->exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS _bm_ids (id INTEGER PRIMARY KEY)"));
    sc.conn->exec(QStringLiteral("DELETE FROM temp._bm_ids"));
    dbi::Transaction fill(*sc.conn, false);
    dbi::Stmt& ins = sc.conn->cached(QStringLiteral("INSERT OR IGNORE INTO temp._bm_ids (id) VALUES (?)"));
    for (qint64 id : sc.filteredIds) {
      dbi::StmtUse use(ins);
      ins.bind(1, id);
      ins.step();
    }
    fill.commit();
    where = (where.isEmpty() ? QString() : QLatin1Char('(') + where + QStringLiteral(") AND ")) +
            QStringLiteral("rowid IN (SELECT id FROM temp._bm_ids)");
  }
  // Names the attachment: prepared for this run only.
  const QString sql = QStringLiteral("INSERT INTO __bm.%1 (%2) SELECT %3 FROM %4%5 ORDER BY %6")
                          .arg(dc.table, destCols.join(QStringLiteral(", ")), sourceExprs.join(QStringLiteral(", ")),
                               sc.from, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where,
                               sc.orderBy(true));
  {
    dbi::Transaction tx(*sc.conn, false);
    std::unique_ptr<dbi::Stmt> st = sc.conn->prepare(sql);
    st->bindAll(args);
    try {
      while (st->step()) {
      }
    } catch (EDBEngineError& e) {
      EngineError(e.ErrorCode(), dst.TableName(), e.Detail());
    }
    moved_ = sqlite3_changes(sc.conn->db());
    st.reset();
    tx.commit();
  }
  if (sc.accept) sqlite3_exec(sc.conn->db(), "DELETE FROM temp._bm_ids", nullptr, nullptr, nullptr);
  return true;
}

void TBatchMove::Execute() {
  moved_ = keyViol_ = problems_ = changed_ = 0;
  keyViolPath_.clear();
  if (!Source || !Destination) DatabaseError(QStringLiteral("Source and destination must be set"));
  TDataSet& src = *Source;
  TTable& dst = *Destination;
  if (!src.Active()) src.Open();

  if (Mode == batCopy) {
    // A new destination from the source's fields (declared types kept).
    if (dst.Active()) dst.Close();
    if (dst.Exists()) dst.DeleteTable();
    TFieldDefs defs;
    for (const auto& f : src.FieldList()) {
      if (f->Calculated()) continue;
      TFieldDef& d = defs.Add(f->FieldName(), f->DataType(), f->Size());
      d.Precision = f->Precision();
      if (const TFieldDef* sd = src.FieldDefs().Find(f->FieldName())) {
        d.Declared = sd->Declared;
        d.Scale = sd->Scale;
      }
      if (d.DataType == ftAutoInc) {
        // Copied numbers are values, not a new numbering.
        d.DataType = ftInteger;
        d.Declared.clear();
      }
    }
    dst.FieldDefs() = defs;
    TIndexDefs keep = dst.IndexDefs();
    dst.CreateTable();
    Q_UNUSED(keep);
  }
  bool openedDest = false;
  if (!dst.Active()) {
    dst.Open();
    openedDest = true;
  }
  dst.CheckBrowseMode();

  std::vector<Mapping> map;
  if (Mappings.isEmpty()) {
    for (const auto& f : dst.FieldList()) {
      if (f->Calculated()) continue;
      if (TField* s = src.FindField(f->FieldName())) map.push_back({f.get(), s});
    }
  } else {
    for (const QString& m : Mappings) {
      QString d = m.section(QLatin1Char('='), 0, 0).trimmed();
      QString s = m.contains(QLatin1Char('=')) ? m.section(QLatin1Char('='), 1).trimmed() : d;
      map.push_back({dst.FieldByName(d), src.FieldByName(s)});
    }
  }

  {
    std::vector<std::pair<TField*, TField*>> pairs;
    for (const Mapping& m : map) pairs.emplace_back(m.dest, m.source);
    if (src.State() == dsBrowse && copySetWise(src, dst, pairs)) {
      if (dst.Active()) dst.Refresh();
      return;
    }
  }

  TDataSetCursor& c = *dst.c_;
  const TIndexDef* pk = dst.IndexDefs().Primary();
  if ((Mode == batUpdate || Mode == batAppendUpdate || Mode == batDelete) && !pk)
    EngineError(DBIERR_NOSUCHINDEX, dst.TableName());
  QStringList pkFields = pk ? pk->FieldList() : QStringList();

  // The rows that break the key go, whole, to a key-violation table in the
  // destination's folder: the named one, or the first of NAME1, NAME2, ...
  // that is new or of the destination's own fields (see KeyViolSink).
  dbi::KeyViolSink kv;
  std::vector<int> kvColumns;  // the destination's column of each of its fields
  auto keyViolation = [&](const std::vector<QVariant>& values) {
    ++keyViol_;
    if (KeyViolTableName.isEmpty()) return;
    if (!kv.isOpen()) {
      TFieldDefs defs;
      for (const auto& f : dst.FieldList()) {
        if (f->Calculated() || f->Index() >= int(values.size())) continue;
        const TFieldDef* sd = dst.FieldDefs().Find(f->FieldName());
        // Numbers moved aside are values, not a numbering of their own.
        TFieldDef& d = defs.Add(f->FieldName(), f->DataType() == ftAutoInc ? ftInteger : f->DataType(), f->Size());
        if (sd && f->DataType() != ftAutoInc) {
          d.Declared = sd->Declared;
          d.Precision = sd->Precision;
          d.Scale = sd->Scale;
        }
        kvColumns.push_back(f->Index());
      }
      keyViolPath_ = kv.open(Session.ResolveDirectory(dst.DatabaseName()), KeyViolTableName, defs);
    }
    std::vector<QVariant> row;
    row.reserve(kvColumns.size());
    for (int col : kvColumns) row.push_back(values[size_t(col)]);
    kv.add(row);
  };

  src.DisableControls();
  dst.DisableControls();
  TBookmark mark = src.GetBookmark();
  bool stopped = false;
  std::exception_ptr failure;
  {
    // Inside a batch the caller's transaction covers the move.
    std::optional<dbi::Transaction> tx;
    if (!dst.InBatch()) tx.emplace(*c.conn);
    try {
      int done = 0;
      for (src.First(); !src.Eof(); src.Next()) {
        if (RecordCount > 0 && done >= RecordCount) break;
        ++done;
        std::vector<QVariant> values(size_t(c.columns.size()));
        std::vector<bool> changed(values.size(), false);
        for (const Mapping& m : map) {
          if (m.dest->Calculated() || m.dest->Index() >= int(values.size())) continue;
          QVariant v;
          try {
            v = m.dest->Normalize(m.source->Value());
          } catch (const EDatabaseError&) {
            ++problems_;
            if (AbortOnProblem) throw;
            continue;
          }
          values[size_t(m.dest->Index())] = dbi::toStorage(v, m.dest->DataType());
          changed[size_t(m.dest->Index())] = true;
        }
        if (Mode == batAppend || Mode == batCopy) {
          try {
            // Prepared once: a row costs no parse of these.
            c.conn->exec(QStringLiteral("SAVEPOINT bm"), {});
            dst.InternalInsert(values);
            c.conn->exec(QStringLiteral("RELEASE bm"), {});
            ++moved_;
          } catch (const EDBEngineError& e) {
            c.conn->exec(QStringLiteral("ROLLBACK TO bm"));
            c.conn->exec(QStringLiteral("RELEASE bm"));
            if (e.ErrorCode() != DBIERR_KEYVIOL) throw;
            keyViolation(values);
            if (AbortOnKeyViol) throw;
          }
        } else {
          QStringList conds;
          std::vector<QVariant> args;
          for (const QString& k : pkFields) {
            TField* f = dst.FieldByName(k);
            const bool text = f->DataType() == ftString || f->DataType() == ftMemo;
            QVariant v = values[size_t(f->Index())];
            if (!v.isValid() || v.isNull()) {
              conds << QStringLiteral("%1 IS NULL").arg(dbi::quoteIdent(f->FieldName()));
            } else {
              conds << dbi::quoteIdent(f->FieldName()) + (text ? QStringLiteral(" = ? COLLATE NOCASE") : QStringLiteral(" = ?"));
              args.push_back(v);
            }
          }
          QString where = conds.join(QStringLiteral(" AND "));
          QVariant rid = c.conn->scalar(QStringLiteral("SELECT rowid FROM %1 WHERE %2").arg(c.table, where), args);
          if (Mode == batDelete) {
            if (rid.isValid()) {
              dst.InternalDelete(rid.toLongLong());
              ++moved_;
            }
          } else if (rid.isValid()) {
            dst.InternalUpdate(rid.toLongLong(), values, changed);
            ++changed_;
            ++moved_;
          } else if (Mode == batAppendUpdate) {
            dst.InternalInsert(values);
            ++moved_;
          }
        }
        if (OnProgress && moved_ % 100 == 0 && moved_ > 0 && !OnProgress(moved_)) {
          stopped = true;
          break;
        }
      }
    } catch (...) {
      failure = std::current_exception();
    }
    // Rows moved before a failure stay moved.
    try {
      if (tx) tx->commit();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  Q_UNUSED(stopped);
  // The rows set aside are kept whatever happened to the move.
  try {
    kv.commit();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  kv.close();
  try {
    if (mark && src.BookmarkValid(mark)) src.GotoBookmark(mark);
  } catch (...) {
  }
  src.EnableControls();
  dst.EnableControls();
  if (dst.Active()) dst.Refresh();
  if (openedDest && Mode == batCopy) {
    // The destination stays open like the caller's other tables.
  }
  if (failure) std::rethrow_exception(failure);
}

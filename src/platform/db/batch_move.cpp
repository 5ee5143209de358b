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

}  // namespace

void TBatchMove::Execute() {
  moved_ = keyViol_ = problems_ = changed_ = 0;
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

  TDataSetCursor& c = *dst.c_;
  const TIndexDef* pk = dst.IndexDefs().Primary();
  if ((Mode == batUpdate || Mode == batAppendUpdate || Mode == batDelete) && !pk)
    EngineError(DBIERR_NOSUCHINDEX, dst.TableName());
  QStringList pkFields = pk ? pk->FieldList() : QStringList();

  // Key-violation table beside the destination.
  std::unique_ptr<TTable> kv;
  auto keyViolation = [&](const std::vector<QVariant>& values) {
    ++keyViol_;
    if (KeyViolTableName.isEmpty()) return;
    if (!kv) {
      kv = std::make_unique<TTable>();
      kv->setDatabaseName(dst.DatabaseName());
      kv->setTableName(KeyViolTableName);
      if (!kv->Exists()) {
        TFieldDefs defs;
        for (const auto& f : dst.FieldList()) {
          if (f->Calculated()) continue;
          const TFieldDef* sd = dst.FieldDefs().Find(f->FieldName());
          TFieldDef& d = defs.Add(f->FieldName(), f->DataType() == ftAutoInc ? ftInteger : f->DataType(), f->Size());
          if (sd && f->DataType() != ftAutoInc) d.Declared = sd->Declared;
        }
        kv->FieldDefs() = defs;
        kv->CreateTable();
      }
      kv->Open();
    }
    kv->Append();
    for (const auto& f : kv->FieldList()) {
      TField* df = dst.FindField(f->FieldName());
      if (df && size_t(df->Index()) < values.size())
        f->setValue(dbi::fromStorage(values[size_t(df->Index())], f->DataType()));
    }
    kv->Post();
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
  if (kv) kv->Close();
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

/*
 * Backs a dataset with a table named m in a private ":memory:" SQLite connection. InternalOpen
 * builds the columns from FieldDefs, creates the table, fills the cursor's column and type lists,
 * and binds fields. CopyStructure runs only while closed; it replaces FieldDefs and drops the
 * bound fields, so the next open binds afresh. LoadFromDataSet can copy the structure first, then
 * opens and inserts every source row inside one transaction, returning the source to its bookmark.
 */
#include "platform/db/mem_table.h"

#include "platform/db/internal/dataset_p.h"
#include "platform/db/internal/values.h"

TMemTable::TMemTable() = default;

// Exceptions from Close are swallowed so the destructor never throws.
TMemTable::~TMemTable() {
  try {
    Close();
  } catch (...) {
  }
}

void TMemTable::InternalOpen() {
  // With no FieldDefs, the non-calculated fields created before opening define the columns; if
  // none exist either, the next check raises an error.
  if (fieldDefs_.Count() == 0) {
    // Structure from calculated-free fields defined earlier.
    for (const auto& f : fields_)
      if (!f->Calculated()) fieldDefs_.Add(f->FieldName(), f->DataType(), f->Size());
  }
  if (fieldDefs_.Count() == 0) DatabaseError(QStringLiteral("No fields defined for the in-memory table"));
  // Each open makes a new in-memory connection, so InternalClose has nothing to drop and no rows
  // survive a reopen.
  auto conn = dbi::Connection::open(QStringLiteral(":memory:"), true, ContextName());
  QStringList cols;
  for (const TFieldDef& f : fieldDefs_) {
    QString decl = f.Declared.isEmpty() ? DeclaredTypeText(f.DataType, f.Size, f.Precision, f.Scale) : f.Declared;
    // ftAutoInc columns are always declared INTEGER, overriding any declared text.
    if (f.DataType == ftAutoInc) decl = QStringLiteral("INTEGER");
    cols << dbi::quoteIdent(f.Name) + QLatin1Char(' ') + decl;
  }
  conn->exec(QStringLiteral("CREATE TABLE m (%1)").arg(cols.join(QStringLiteral(", "))));
  c_->conn = conn;
  c_->from = QStringLiteral("m");
  c_->table = c_->from;
  c_->columns.clear();
  c_->types.clear();
  for (const TFieldDef& f : fieldDefs_) {
    c_->columns << f.Name;
    c_->types.push_back(f.DataType);
  }
  // No column is flagged as key or auto-increment.
  c_->keyColumn.assign(size_t(fieldDefs_.Count()), false);
  c_->autoInc.assign(size_t(fieldDefs_.Count()), false);
  BindFields(fieldDefs_, {});
  for (const auto& f : fields_) f->setReadOnly(false);
}

void TMemTable::InternalClose() {}

void TMemTable::CopyStructure(TDataSet& source) {
  CheckInactive();
  fieldDefs_.Clear();
  for (const auto& f : source.FieldList()) {
    if (f->Calculated()) continue;
    TFieldDef& d = fieldDefs_.Add(f->FieldName(), f->DataType(), f->Size());
    d.Precision = f->Precision();
  }
  // Drop fields that no longer exist.
  if (c_) c_->locateMemo = TDataSetCursor::LocateMemo();
  fieldIndexByName_.clear();
  fields_.clear();
}

void TMemTable::EmptyTable() {
  CheckActive();
  CheckBrowseMode();
  c_->conn->exec(QStringLiteral("DELETE FROM m"));
  ResetCursor(false);
}

void TMemTable::LoadFromDataSet(TDataSet& source, bool structure) {
  if (structure) {
    Close();
    CopyStructure(source);
  }
  Open();
  CheckBrowseMode();
  source.DisableControls();
  TBookmark mark = source.GetBookmark();
  std::vector<std::pair<TField*, TField*>> map;  // mine, theirs
  for (const auto& f : fields_) {
    if (f->Calculated()) continue;
    // Fields are matched by name; a field with no match in the source keeps an invalid value in
    // every inserted row.
    if (TField* s = source.FindField(f->FieldName())) map.emplace_back(f.get(), s);
  }
  try {
    dbi::Transaction tx(*c_->conn);
    for (source.First(); !source.Eof(); source.Next()) {
      std::vector<QVariant> values(c_->columns.size());
      for (auto& [mine, theirs] : map)
        values[size_t(mine->Index())] = dbi::toStorage(mine->Normalize(theirs->Value()), mine->DataType());
      InternalInsert(values);
    }
    // All rows are committed together, only after the whole loop succeeds.
    tx.commit();
  } catch (...) {
    // On failure the source gets back its position and controls before the error propagates.
    if (mark) source.GotoBookmark(mark);
    source.EnableControls();
    throw;
  }
  if (mark && source.BookmarkValid(mark)) source.GotoBookmark(mark);
  source.EnableControls();
  ResetCursor(false);
}

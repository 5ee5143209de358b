// The dataset: a cursor over rows with the current record, edit states, fields
// and events. TTable, TQuery and TMemTable are datasets.
//
//   DBclient.Open();
//   DBclient.DisableControls();
//   for (DBclient.First(); !DBclient.Eof(); DBclient.Next())
//     total += DBclient.FieldByName("Premium")->AsCurrency();
//   DBclient.EnableControls();
//
//   DBclient.BeforeEdit = [](TDataSet& ds) {        // may throw to refuse
//     if (locked(ds)) throw ENoteLocked("Record Locked");
//   };
//   DBclient.Edit();
//   DBclient.FieldByName("LastName")->setAsString("Smith");
//   DBclient.Post();                                // EDBEngineError "Key violation."
//
//   if (DBclient.Locate("LastName", {"smi"}, {loCaseInsensitive, loPartialKey})) ...
//   TBookmark b = DBclient.GetBookmark(); ... DBclient.GotoBookmark(b);
//
// Rows are fetched in windows ordered by the current index, so opening and
// scrolling a 100,000-row table never reads it all. Bof/Eof follow the usual
// rules: First sets Bof, Next on the last row sets Eof and stays there, an
// empty dataset is Bof and Eof at once.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/db/db_error.h"
#include "platform/db/field.h"

class TDataSource;
struct TDataSetCursor;  // internal (dataset_p.h)
namespace dbi {
struct Cell;
}

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter };

enum TDataEvent {
  deFieldChange,     // a field of the current record got a value (field given)
  deRecordChange,    // the current record's values changed as a whole
  deDataSetChange,   // rows, order or contents changed: reread everything
  deDataSetScroll,   // the current record moved
  deLayoutChange,    // fields changed
  deUpdateRecord,    // about to post: controls write pending edits now
  deUpdateState,     // State() changed
  deActiveChange,    // opened or closed
};

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
struct TLocateOptions {
  TLocateOptions() = default;
  TLocateOptions(std::initializer_list<TLocateOption> l) {
    for (auto o : l) bits |= unsigned(o);
  }
  bool has(TLocateOption o) const { return bits & unsigned(o); }
  unsigned bits = 0;
};

enum TFilterOption { foCaseInsensitive = 1, foNoPartialCompare = 2 };

// A remembered record; a plain value (copy freely). Invalid when empty.
struct TBookmark {
  qint64 rowid = 0;
  bool valid = false;
  explicit operator bool() const { return valid; }
  bool operator==(const TBookmark& o) const { return valid == o.valid && rowid == o.rowid; }
};

// One record's values (calculated fields included); used by grid models to
// show rows other than the current one. A record read whole holds every
// field's value by field index; one read for some fields holds only theirs
// (a screenful of a wide table costs what its shown fields cost), placed by
// `places`, which the rows of one read share.
struct TRecordData {
  qint64 rowid = 0;
  std::vector<QVariant> values;
  // Each field's place among `values` by field index, -1 for a field the
  // read left out; null when the record was read whole.
  std::shared_ptr<const std::vector<int>> places;
  // A field's value by field index; nullptr for a field the read left out,
  // which a caller reads again with that field, never takes for empty.
  const QVariant* find(int fieldIndex) const {
    if (fieldIndex < 0) return nullptr;
    if (!places) return size_t(fieldIndex) < values.size() ? &values[size_t(fieldIndex)] : nullptr;
    if (size_t(fieldIndex) >= places->size()) return nullptr;
    const int at = (*places)[size_t(fieldIndex)];
    return at < 0 ? nullptr : &values[size_t(at)];
  }
};

class TDataSet {
 public:
  using Event = std::function<void(TDataSet&)>;

  TDataSet();
  virtual ~TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  QString Name;  // component name, for messages and debugging
  int Tag = 0;

  // --- opening
  void Open();
  void Close();
  bool Active() const { return state_ != dsInactive; }
  void setActive(bool on) { on ? Open() : Close(); }
  TDataSetState State() const { return state_; }

  // --- navigation
  void First();
  void Last();
  void Next();
  void Prior();
  int MoveBy(int distance);  // returns the distance actually moved
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool IsEmpty() const;
  int RecordCount() const;
  int RecNo() const;         // 1-based; 0 when empty or inserting
  // RecNo for grids and scroll bars, which must not count the rows before
  // the record after every search: exact where the cursor knows its place
  // (it keeps it while it moves), else, on a large dataset after a seek, an
  // estimate (`exact` false) that steps keep relative and that reads at the
  // ends or far from it make exact. RowNumbering changes whenever numbers
  // change meaning, so that rows read by number (ReadRecords) are read again.
  int RecNoEstimate(bool* exact = nullptr) const;
  quint64 RowNumbering() const;
  void setRecNo(int recNo);  // moves to that row (clamped)
  // Re-reads the rows from disk, staying on the current record (or the
  // nearest one when it was deleted meanwhile).
  void Refresh();

  // --- editing
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  // Posts pending edits (Modified) or cancels an unmodified edit.
  void CheckBrowseMode();
  bool Modified() const { return modified_; }
  virtual bool CanModify() const;
  // Insert/append with values in field order, then post.
  void InsertRecord(const QVariantList& values);
  void AppendRecord(const QVariantList& values);
  // Field values of the current record; setting needs dsEdit/dsInsert.
  QVariant FieldValues(const QString& name) const;
  void setFieldValues(const QString& name, const QVariant& v);

  // --- bulk work: posts between StartBatch and CommitBatch go to disk
  // together at the commit instead of one by one (loops over many rows).
  // Other workstations wait for the table meanwhile. Closing the dataset
  // commits an open batch.
  void StartBatch();
  void CommitBatch();
  void RollbackBatch();
  bool InBatch() const { return inBatch_; }

  // --- fields
  TField* FieldByName(const QString& name) const;  // throws "Field 'X' not found"
  TField* FindField(const QString& name) const;    // nullptr when missing
  TField* Fields(int i) const;
  int FieldCount() const { return int(fields_.size()); }
  const std::vector<std::unique_ptr<TField>>& FieldList() const { return fields_; }
  // Changes whenever fields are added or recreated (only while closed): code
  // run for every row may remember that a field is missing until it changes.
  int FieldsVersion() const { return fieldsVersion_; }
  void GetFieldNames(QStringList& list) const;
  // Field definitions of the open dataset (or of the table, see TTable).
  const TFieldDefs& FieldDefs() const { return fieldDefs_; }
  TFieldDefs& FieldDefs() { return fieldDefs_; }
  // A calculated field; add while closed. Its value is set in OnCalcFields.
  TField* AddCalcField(const QString& name, TFieldType type, int size = 0);

  // --- search
  bool Locate(const QString& keyFields, const QVariantList& keyValues, TLocateOptions options = {});
  // The result fields ("A;B": a QVariantList) of the first row matching; an
  // invalid QVariant when none. Does not move the cursor.
  QVariant Lookup(const QString& keyFields, const QVariantList& keyValues, const QString& resultFields);

  // --- filters
  QString Filter() const { return filter_; }
  void setFilter(const QString& f);
  bool Filtered() const { return filtered_; }
  void setFiltered(bool on);
  unsigned FilterOptions() const { return filterOptions_; }
  void setFilterOptions(unsigned o);
  std::function<bool(TDataSet&)> OnFilterRecord;  // return false to hide a row
  // Call after changing OnFilterRecord's criteria while open.
  void RefilterRecords() { Refresh(); }

  // --- bookmarks
  TBookmark GetBookmark() const;
  void GotoBookmark(const TBookmark& b);  // throws "Record not found" when gone
  void FreeBookmark(TBookmark& b) { b = TBookmark(); }
  bool BookmarkValid(const TBookmark& b) const;
  TBookmark Bookmark() const { return GetBookmark(); }
  void setBookmark(const TBookmark& b) { GotoBookmark(b); }

  // --- controls
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ > 0; }

  // --- events (an event may throw to abort the operation)
  Event BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  Event BeforeEdit, AfterEdit, BeforeInsert, AfterInsert, OnNewRecord;
  Event BeforePost, AfterPost, BeforeCancel, AfterCancel;
  Event BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  Event BeforeRefresh, AfterRefresh;
  Event OnCalcFields;

  // --- for grid models and data links
  // Rows first..first+count-1 (0-based, current order, numbered as
  // RecNoEstimate numbers them) with every field value, or only those of the
  // fields whose index `fields` marks (TRecordData::find has no other).
  int ReadRecords(int first, int count, std::vector<TRecordData>& out,
                  const std::vector<char>* fields = nullptr) const;
  qint64 CurrentRowId() const;
  void AttachSource(TDataSource* s);
  void DetachSource(TDataSource* s);
  void DataEvent(TDataEvent event, TField* field = nullptr);

  // --- used by TField
  QVariant fieldValue(const TField* f) const;
  // The stored cell behind a data field of the current row as read (browse,
  // filter and calculation states), with the bytes of its text: the typed
  // accessors read it without making a variant. Null where the value comes
  // from elsewhere (edit and key buffers, calculated fields).
  const dbi::Cell* storedCell(const TField* f, const char** bytes) const;
  void setFieldValue(TField* f, QVariant v);  // taken over (moved) where kept as it is

 protected:
  // Subclasses describe where rows come from (dataset_p.h).
  virtual void InternalOpen() = 0;
  virtual void InternalClose();
  // Extra WHERE terms (ranges, master links) with their bound values.
  virtual QString ExtraWhere(std::vector<QVariant>& args) const;
  // Insert/update/delete of one row; the default writes the cursor's table.
  virtual qint64 InternalInsert(const std::vector<QVariant>& values);
  virtual void InternalUpdate(qint64 rowid, const std::vector<QVariant>& values,
                              const std::vector<bool>& changed);
  virtual void InternalDelete(qint64 rowid);
  // Fills a new record before OnNewRecord (detail tables: the master's key).
  virtual void InitNewRecord() {}
  // A name for error messages (table name).
  virtual QString ContextName() const { return Name; }
  // Called when ranges, index or filter change: re-fetch from the first row.
  void ResetCursor(bool keepPosition);
  void CheckActive() const;
  void CheckInactive() const;
  // (Re)creates fields from the cursor's columns, keeping calc fields and
  // existing TField objects of the same name.
  void BindFields(const TFieldDefs& defs, const QStringList& keyFields);
  void SetState(TDataSetState s);
  void SetKeyBuffer(std::vector<QVariant>* keyBuffer) { keyBuffer_ = keyBuffer; }
  bool positionOnKey(const QString& where, const std::vector<QVariant>& args, bool nearestFallbackLast);
  void NotifyAfterScroll();

  std::unique_ptr<TDataSetCursor> c_;
  TFieldDefs fieldDefs_;
  std::vector<std::unique_ptr<TField>> fields_;
  std::vector<TDataSource*> sources_;
  TDataSetState state_ = dsInactive;
  bool bof_ = true, eof_ = true, modified_ = false;
  QString filter_;
  bool filtered_ = false;
  unsigned filterOptions_ = 0;
  int disableCount_ = 0;
  bool inBatch_ = false;
  bool pendingChange_ = false;
  std::vector<QVariant>* keyBuffer_ = nullptr;
  // FindField's answers by the name as asked (field index, -1 when none),
  // while the field list stays as it is (a query reopened with the same
  // fields keeps them).
  mutable QHash<QString, int> fieldIndexByName_;

 private:
  friend struct TDataSetCursor;
  friend class TBatchMove;
  void doPostInternal();
  void rebuildWhere();
  void fetchFirst();
  void fetchLast();
  void calcCurrent() const;
  // Numbers the fields (Index) and the calculated ones among themselves:
  // a row holds values for these only.
  void numberFields();
  // Whether the fields stand bound to these definitions already.
  bool boundTo(const TFieldDefs& defs, const QStringList& keyFields) const;
  size_t calcCount_ = 0;
  int fieldsVersion_ = 0;
};

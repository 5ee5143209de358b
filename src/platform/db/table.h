// A table: one file NAME.DB in a database folder, browsed in the order of an
// index.
//
//   TTable DBclient;
//   DBclient.setDatabaseName("dbKLDS");
//   DBclient.setTableName("CLIENT");
//   DBclient.Open();                               // "Table does not exist." ...
//   DBclient.FindKey({clientId, 0});                // primary index
//   DBclient.setIndexName("ByName");                // secondary index
//   DBclient.FindNearest({"Met"});                  // first name >= "Met"
//   DBclient.setIndexFieldNames("ClientID;DependentID");
//   DBclient.SetRange({id, dep}, {id, dep});        // leading part of the key
//   DBclient.CancelRange();
//
//   DBdepend.setMasterSource(&DSclient);            // detail rows of the client
//   DBdepend.setMasterFields("ClientID");
//
// A window declares its tables as one list, a line a table:
//
//   DeclareTables({
//       {DBclient, "dbKLDS",   "CLIENT",  {.source = &DSclient}},
//       {DBdepend, "dbKLDS",   "DEPEND",  {.source = &DSdepend, .master = &DSclient, .masterFields = "ClientID"}},
//       {DBzip,    "dbSHARED", "ZIPCODE", {.readOnly = true}},
//   });
//
//   TTable t; t.setDatabaseName(folder); t.setTableName("COMMRPT");
//   t.FieldDefs().Add("ClientID", ftInteger);
//   t.IndexDefs().Add("", "ClientID", ixPrimary);
//   t.CreateTable();                                // writes COMMRPT.DB
//   if (!t.hasIndex(0)) t.AddIndex("ByName", "LastName", 0);
//
// Storage: one SQLite table in NAME.DB, its primary index a UNIQUE index, the
// secondary indexes named SQLite indexes numbered by creation (hasIndex(n)).
// Text keys compare without regard to case; ties in a secondary index fall
// back to the primary key. Each Post is written through at once.
//
// Sharing a folder with other workstations (the folder's lock registry):
// Edit locks the record and re-reads it; Post and Cancel release the lock.
// Edit, Post and Delete of a record another session holds, and a SQL UPDATE
// or DELETE touching one, raise EDBEngineError DBIERR_LOCKED "Record locked
// by another user." with "Table:" and "User:" lines; the record stays in
// edit. A Post whose changed fields were changed elsewhere since Edit raises
// DBIERR_RECCHANGED "Record changed by another user." (DBIERR_KEYDELETED
// "Record/Key deleted." when the row is gone). An exclusive open, and every
// table tool that needs one, raises DBIERR_FILEBUSY "Table is busy." while
// another session has the table open. Read-only tables take no locks.
#pragma once

#include "platform/db/dataset.h"

class TDatabase;
class TDataSource;
class MasterLink;

// Base of datasets that live in a database (TTable, TQuery).
class TDBDataSet : public TDataSet {
 public:
  QString DatabaseName() const { return databaseName_; }
  void setDatabaseName(const QString& name);
  // The folder the name resolves to (see TSession::ResolveDirectory).
  QString Directory() const;
  TDatabase* Database() const;

 protected:
  QString databaseName_;
};

enum TTableType { ttDefault, ttParadox, ttDBase, ttFoxPro, ttASCII };

class TTable : public TDBDataSet {
 public:
  TTable();
  ~TTable() override;

  QString TableName() const { return tableName_; }
  void setTableName(const QString& name);  // "CLIENT" or "CLIENT.DB"
  TTableType TableType() const { return tableType_; }
  void setTableType(TTableType t) { tableType_ = t; }
  // Full path of the table's file.
  QString FileName() const;
  bool Exclusive() const { return exclusive_; }
  void setExclusive(bool on);
  bool ReadOnly() const { return readOnly_; }
  void setReadOnly(bool on);
  // A scratch table (a working copy a report makes anew on each run) is
  // written without waiting for the disk, its rollback journal kept in
  // memory: a crash may lose or spoil it, never a table it was made from.
  bool Scratch() const { return scratch_; }
  void setScratch(bool on);
  bool CanModify() const override;

  // --- indexes
  QString IndexName() const { return indexName_; }
  void setIndexName(const QString& name);  // "" = primary index
  QString IndexFieldNames() const { return indexFieldNames_; }
  void setIndexFieldNames(const QString& fields);  // "A;B"; "" = primary index
  // Definitions of the table's indexes (read on open, or by Update()).
  TIndexDefs& IndexDefs();
  void UpdateIndexDefs();
  void GetIndexNames(QStringList& list);
  int IndexFieldCount() const;
  TField* IndexFields(int i) const;
  // Answers about the file (the table may be closed): has a primary index;
  // has secondary index number n (creation order, from 0).
  bool hasPrimaryIndex() const;
  bool hasIndex(int n) const;
  void AddIndex(const QString& name, const QString& fields, TIndexOptions options);
  void DeleteIndex(const QString& name);

  // --- keys and ranges (on the current index)
  bool FindKey(const QVariantList& keyValues);
  void FindNearest(const QVariantList& keyValues);
  void SetKey();       // dsSetKey: assign key fields, then GotoKey/GotoNearest
  void EditKey() { SetKey(); }
  bool GotoKey();
  void GotoNearest();
  void SetRange(const QVariantList& startValues, const QVariantList& endValues);
  void SetRangeStart();  // dsSetKey on the range start
  void SetRangeEnd();
  void ApplyRange();
  void CancelRange();
  bool HasRange() const;

  // --- master-detail: rows whose leading index fields equal the master's
  // MasterFields ("ClientID;DependentID"). Works across databases.
  TDataSource* MasterSource() const;
  void setMasterSource(TDataSource* source);
  QString MasterFields() const { return masterFields_; }
  void setMasterFields(const QString& fields);

  // --- table file operations
  bool Exists() const;
  // Creates NAME.DB from FieldDefs and IndexDefs ("Table already exists." when
  // the file is there).
  void CreateTable();
  void DeleteTable();
  void EmptyTable();
  void RenameTable(const QString& newName);
  // Reads FieldDefs (and IndexDefs) from the file without opening the table.
  void UpdateFieldDefs();
  // "PARADOX" for every table of this layer (what maintenance tools ask).
  QString TableTypeName() const { return QStringLiteral("PARADOX"); }
  // Rewrites the open table compactly / rebuilds its indexes. Both need the
  // table open exclusively (EDBEngineError DBIERR_NEEDEXCLACCESS otherwise).
  void PackTable();
  void ReindexTable();
  // Posted rows are written through at once; kept for the callers' sake.
  void FlushBuffers();
  // Position this table on the same record as another table of the same file.
  void GotoCurrent(TTable& other);

  // Used by the master link.
  void MasterChanged();

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  QString ExtraWhere(std::vector<QVariant>& args) const override;
  QString ContextName() const override { return tableName_; }
  void InitNewRecord() override;

 private:
  void applyOrder();
  QStringList currentIndexFields() const;
  void checkFileOps() const;

  QString tableName_;
  TTableType tableType_ = ttDefault;
  bool exclusive_ = false, readOnly_ = false, scratch_ = false;
  QString indexName_, indexFieldNames_;
  TIndexDefs indexDefs_;
  bool indexDefsRead_ = false;
  // Ranges: values for the leading index fields.
  bool rangeActive_ = false;
  std::vector<QVariant> rangeStart_, rangeEnd_;
  std::vector<QVariant> keyBuf_, rangeStartBuf_, rangeEndBuf_;
  int keyTarget_ = 0;  // 0 key, 1 range start, 2 range end
  std::unique_ptr<MasterLink> master_;
  QString masterFields_;
  struct FileLock;
  std::unique_ptr<FileLock> lock_;
};

// How a declared table is tied into its window beyond its file; every member
// may be left out (designated in this order).
struct TTableOptions {
  QString name;                   // component name (Name), for messages
  TDataSource* source = nullptr;  // the window's data source over the table
  TDataSource* master = nullptr;  // the rows of the master's current record,
  QString masterFields;           // matched on these fields ("ClientID;DependentID")
  QString indexName;              // browse order; "" the primary index
  bool readOnly = false;
  bool scratch = false;  // see TTable::setScratch
};

// One table of a window: the dataset, where its file lives and how it is
// tied in.
struct TTableDecl {
  TTable& table;
  QString database;   // alias ("dbKLDS") or folder
  QString tableName;  // "CLIENT"
  TTableOptions options{};
};

// Sets up each table in list order; members left out keep the table's own
// settings. The tables stay closed.
void DeclareTables(std::initializer_list<TTableDecl> tables);

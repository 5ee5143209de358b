// Maintenance of table files: pack, reindex, verify, rebuild, properties.
//
//   PackTableFile("dbKLDS", "CLIENT");      // exclusive; rewrites the file compactly
//   ReindexTableFile("dbKLDS", "CLIENT");
//   TVerifyResult v = VerifyTableFile(path); // v.Level 0 = no errors
//   TRebuildResult r = RebuildTableFile(path); // key breakers go to KEYVIOL.DB
//   TTableProps p = GetTableProps(path);
//
// Every tool needs the table free on every workstation (exclusive access) and
// raises EDBEngineError otherwise, leaving the file as it was.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Database name (alias/folder) plus table name -> path of NAME.DB.
QString TableFilePath(const QString& databaseName, const QString& tableName);

void PackTableFile(const QString& databaseName, const QString& tableName);
void ReindexTableFile(const QString& databaseName, const QString& tableName);

struct TVerifyResult {
  // 0 no errors; 1 errors found that a rebuild repairs; 3 must be rebuilt by
  // hand; 4 cannot be rebuilt (not a table file).
  int Level = 0;
  QStringList Problems;
};
// Phases reported through progress: 0 header, 1 indexes, 2 data, 8 rebuild.
using TTableToolProgress = std::function<void(int phase, int percent)>;
TVerifyResult VerifyTableFile(const QString& path, const TTableToolProgress& progress = {});

struct TRebuildResult {
  bool Ok = false;
  int Rows = 0;          // rows kept
  int KeyViolations = 0; // rows moved to the key-violation table
  QString KeyViolTable;  // its path when rows were moved
};
// Rewrites the table from its rows: rows that break the primary key go to
// KEYVIOL.DB beside it; the table as it was is kept as BACKUP.DB until success.
TRebuildResult RebuildTableFile(const QString& path, const TTableToolProgress& progress = {});

struct TTableProps {
  int Fields = 0;
  int RecordSize = 0;     // bytes of the declared fixed-size fields
  int Indexes = 0;        // primary + secondary
  int Validities = 0;
  int References = 0;
  int RestructureVersion = 0;
  int AuxPasswords = 0;
  int CodePage = 1252;
  int BlockSize = 0;      // file page size
  int TableLevel = 7;
  qint64 Rows = 0;
};
// False when the file is not a readable table.
bool GetTableProps(const QString& path, TTableProps& props);

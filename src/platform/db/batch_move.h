// Copying rows between datasets.
//
//   TBatchMove bm;
//   bm.Source = &qResult;                  // any dataset
//   bm.Destination = &DBcommrpt;           // a TTable
//   bm.Mode = batCopy;                     // (re)creates the destination
//   bm.Execute();
//
//   bm.Mode = batAppendUpdate;             // update rows with the same key, add the rest
//   bm.Mappings << "ClientID" << "Name=SearchName";   // destination=source
//   bm.OnProgress = [&](int moved) { return !cancelled; };
//
// Rows go in one transaction per call. A row that breaks the destination's
// key is counted in KeyViolCount and, with KeyViolTableName set, copied with
// all its values into that table in the destination's folder, or into
// NAME1, NAME2, ... when it holds a table of other fields or is in use
// (KeyViolTablePath names the one used); AbortOnKeyViol (default) stops the
// move at the first one, keeping the rows moved before it.
#pragma once

#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

class TDataSet;
class TField;
class TTable;

enum TBatchMode { batAppend, batUpdate, batAppendUpdate, batDelete, batCopy };

class TBatchMove {
 public:
  TDataSet* Source = nullptr;
  TTable* Destination = nullptr;
  TBatchMode Mode = batAppend;
  QStringList Mappings;          // "Dest=Source" or "Name"; empty = by field name
  int RecordCount = 0;           // 0 = all rows from the source's first
  bool AbortOnKeyViol = true;
  bool AbortOnProblem = true;
  QString KeyViolTableName;      // in the destination's database
  // Called every 100 rows with the number moved; return false to stop.
  std::function<bool(int)> OnProgress;

  void Execute();

  int MovedCount() const { return moved_; }
  int KeyViolCount() const { return keyViol_; }
  int ProblemCount() const { return problems_; }
  int ChangedCount() const { return changed_; }
  // The file the key breakers went to ("" when none did).
  QString KeyViolTablePath() const { return keyViolPath_; }

 private:
  bool copySetWise(TDataSet& src, TTable& dst, const std::vector<std::pair<TField*, TField*>>& map);
  int moved_ = 0, keyViol_ = 0, problems_ = 0, changed_ = 0;
  QString keyViolPath_;
};

// An in-memory table: rows held in memory only, for results and exports.
//
//   TMemTable m;
//   m.FieldDefs().Add("Name", ftString, 40);
//   m.Open();                               // creates the empty table
//   m.AppendRecord({"Smith"});
//   m.LoadFromDataSet(qResult, true);       // structure and rows of a dataset
//   m.EmptyTable();
#pragma once

#include "platform/db/dataset.h"

class TMemTable : public TDataSet {
 public:
  TMemTable();
  ~TMemTable() override;
  // Copies the rows (and with `structure`, first the field definitions) of a
  // dataset, from its first row; the source's position is kept.
  void LoadFromDataSet(TDataSet& source, bool structure);
  void EmptyTable();
  // Defines FieldDefs from another dataset's fields (not calculated ones).
  void CopyStructure(TDataSet& source);

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  QString ContextName() const override { return Name.isEmpty() ? QStringLiteral("MemTable") : Name; }
};

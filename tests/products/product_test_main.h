// What the product tests share: the test main window with the product
// commands, the Product Control Center opened on one person, and tables
// read back whole. Header-only, beside support/test_main_window.h.
//
//   main = OpenProductMain();          // product commands registered
//   RegisterHoldingEditors(*main);
//   ASSERT_NE(OpenCenterOn(7, 0), nullptr);
//   ...
//   CloseTestMain(main);
#pragma once

#include <QStringList>

#include "platform/db/table.h"
#include "products/center/product_center_window.h"
#include "products/product_commands.h"
#include "support/row_texts.h"
#include "support/test_main_window.h"

inline TfmMain* OpenProductMain() {
  TfmMain* main = OpenTestMain();
  RegisterProductCommands(*main);
  return main;
}

// The Product Control Center on one person; nullptr when it did not open.
inline TfmProductE1* OpenCenterOn(int clientId, int dependentId) {
  TProductCenterRequest r;
  r.person = {clientId, int16_t(dependentId)};
  ShowProductCenter(r);
  SettleEvents();
  return fmProductE1;
}

// Every row of a table as text ("a|b|c"), for "nothing changed" comparisons.
inline QStringList DumpTable(const QString& db, const QString& table) {
  TTable t;
  t.setDatabaseName(db);
  t.setTableName(table);
  t.Open();
  const QStringList out = RowTexts(t);
  t.Close();
  return out;
}

inline int TableRowCount(const QString& db, const QString& table) { return int(DumpTable(db, table).size()); }

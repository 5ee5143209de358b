// What the global update and unit value tests share: requests for the
// "Acme Life" "Growth" products they fill in, and SQL on a data folder.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include "platform/db/query.h"
#include "reports/updates/global_update.h"
#include "support/row_texts.h"

// A global update of the "Acme Life" "Growth" products.
inline TGlobalUpdateRequest AcmeGrowthUpdate(int mode, double value, QDate date) {
  TGlobalUpdateRequest r;
  r.mode = mode;
  r.company = "Acme Life";
  r.productType = "Growth";
  r.value = value;
  r.date = date;
  return r;
}

inline void ExecIn(const QString& folder, const QString& sql) {
  TQuery q;
  q.setDatabaseName(folder);
  q.setSQL(sql);
  q.ExecSQL();
}

// The rows of a query, a line each with the values joined by "|".
inline QStringList RowsIn(const QString& folder, const QString& sql) {
  TQuery q;
  q.setDatabaseName(folder);
  q.setSQL(sql);
  q.Open();
  return RowTexts(q);
}

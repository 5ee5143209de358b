// The rows of a dataset as text, for comparing what a table holds.
#pragma once

#include <QStringList>

#include "platform/db/dataset.h"

// Every row of an open dataset from the first, a line each with its values
// joined by "|".
inline QStringList RowTexts(TDataSet& rows) {
  QStringList out;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    QStringList values;
    for (int i = 0; i < rows.FieldCount(); ++i) values << rows.Fields(i)->AsString();
    out << values.join(QLatin1Char('|'));
  }
  return out;
}

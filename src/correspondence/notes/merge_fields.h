// Merge fields: the 69 entries of the picker (their numbers are a stored
// format), the text of a field for the row being merged, the address block
// and the address lines of labels and envelopes.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class TDataSet;
class TTable;

// The picker's entries in order; entry i has number i + 1. Entry 42 ends
// with a TAB.
const QStringList& MergeFieldNames();
inline constexpr int kMergeFieldCount = 69;

// Modes of merging.
enum TMergeMode { mmClient = 0, mmMassMail = 1, mmNoRow = 2 };

// The text of field (number, name) for the row the dataset stands on (may be
// null in mode 2). Number 1 is the address block, 2 to 36 column values by
// name (empty on any error), above 36 the name used as a date-time format on
// `now`.
QString MergeFieldText(const TDataSet* row, int mode, int number, const QString& name,
                       const QDateTime& now = QDateTime::currentDateTime());
// The same, with the address block of a mailing-list row.
QString MassMailMergeFieldText(const TDataSet* row, int mode, int number, const QString& name,
                               const QDateTime& now = QDateTime::currentDateTime());

// Append the address block (lines joined by CR, the last without) of a
// client or dependent row, or of a mailing-list row.
void BuildAutoAddress(const TDataSet& row, QString& result);
void BuildMassMailAutoAddress(const TDataSet& row, QString& result);

// The label and envelope lines of a person found in `table` (CLIENT, DEPEND
// or LCLIENT) by ClientID alone when DependentID is 0, else by both. Moves
// the table's current row. An unknown person leaves the list empty.
void FillAddressLines(QStringList& lines, TTable& table, qint32 clientId, int dependentId);
// The lines of the row a dataset stands on (what FillAddressLines adds).
QStringList AddressLinesOf(const TDataSet& row);

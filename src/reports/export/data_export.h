// Whole tables copied into files other programs read: a comma-separated
// text file, a dBASE or FoxPro table, or a table file of this system's own
// format (offered as "Paradox").
#pragma once

#include <QString>
#include <QStringList>

class TDataSet;

// Writes the dataset from its current row to its end: a header of field
// names, then one line per row; numbers bare, every other value in quote
// characters (nothing inside escaped), lines ended by CR LF, text in
// Windows-1252. Throws EInOutError-like std::runtime_error text through
// EDatabaseError when the file cannot be written.
void WriteCsvFile(TDataSet& table, const QString& fileName, QChar separator = QLatin1Char(','),
                  QChar quote = QLatin1Char('"'));

// Writes a whole table as a CSV file (WriteCsvFile).
void ExportTableToCsv(const QString& database, const QString& table, const QString& fileName);

enum TDbfFlavour { dfDBase, dfFoxPro };

// Writes a dBASE (or FoxPro) table with the table's rows. Columns get names
// of at most ten characters (made unique); text longer than a dBASE
// character column holds (254) refuses the whole table with a message that
// names the column and the row, and no file is left behind; columns of
// binary data cannot be carried and are listed in `leftOut`.
void ExportTableToDbf(const QString& database, const QString& table, const QString& fileName, TDbfFlavour flavour,
                      QStringList* leftOut = nullptr);

// Copies a table with its fields and indexes into a new table file (the
// chosen file's folder and name), replacing a file of that name.
void ExportTableToTableFile(const QString& database, const QString& table, const QString& fileName);

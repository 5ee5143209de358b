/*
 * Exports one database table as CSV, as a dBASE file or as a table file. The three Export
 * functions each open their source read-only. CSV export writes Windows-1252 lines ending in CRLF,
 * and numbers are the only values left unquoted. dBASE export first checks every text value
 * against the column width, then builds a temporary .dbf, maps each field type to a dBASE column,
 * fills it and moves it over the target. Binary columns are left out of the dBASE file and
 * reported through leftOut. Table-file export copies the field and index definitions into a new
 * table and appends the rows with a batch move.
 */
#include "reports/export/data_export.h"

#include <shapefil.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <memory>

#include "platform/db/batch_move.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/win/ini_file.h"

namespace {

// Widest dBASE character column. Memo columns get exactly this width, and a longer text value
// refuses the whole dBASE export.
constexpr int kDbfTextWidth = 254;

// Types that CSV writes without quotes and that the dBASE length check skips. ftAutoInc is not
// listed, so CSV quotes it and the check measures it as text.
bool IsBareNumber(TFieldType t) {
  switch (t) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftLargeint:
      return true;
    default:
      return false;
  }
}

// Binary types get no dBASE column; ExportTableToDbf reports their field names through leftOut
// instead.
bool IsBinary(TFieldType t) {
  switch (t) {
    case ftBlob:
    case ftGraphic:
    case ftBytes:
    case ftVarBytes:
    case ftParadoxOle:
    case ftTypedBinary:
      return true;
    default:
      return false;
  }
}

// Marked noreturn, so the lines after a failed check never run.
[[noreturn]] void FileError(const QString& fileName, const QString& why) {
  DatabaseError(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(fileName), why));
}

// Lets unique_ptr call DBFClose when the handle is reset or leaves scope. A null handle is
// ignored.
struct DbfCloser {
  void operator()(DBFInfo* h) const {
    if (h) DBFClose(h);
  }
};

// Column names of a dBASE table: at most ten characters, unique.
QString DbfName(const QString& name, QSet<QString>& used) {
  // The name is uppercased before it is compared, so names that differ only in case also collide.
  QString base = name.left(10).toUpper();
  QString candidate = base;
  // Example: CUSTOMERNUMBER and CUSTOMERNUMBERS both shorten to CUSTOMERNU. The second becomes
  // CUSTOMERN1, and a tenth clash would become CUSTOMER10.
  for (int n = 1; used.contains(candidate); ++n) {
    const QString suffix = QString::number(n);
    candidate = base.left(10 - suffix.size()) + suffix;
  }
  used.insert(candidate);
  return candidate;
}

// The table to export, open and read-only.
void OpenSource(TTable& source, const QString& database, const QString& table) {
  DeclareTables({{source, database, table, {.readOnly = true}}});
  source.Open();
}

}  // namespace

// Writes a header of field names, then one line per record from the cursor's current position to
// the end. The caller positions the cursor first.
void WriteCsvFile(TDataSet& table, const QString& fileName, QChar separator, QChar quote) {
  QFile f(fileName);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) FileError(fileName, f.errorString());
  QStringList names;
  for (int i = 0; i < table.FieldCount(); ++i) names << table.Fields(i)->FieldName();
  QByteArray out = EncodeWindows1252(names.join(separator));
  out += "\r\n";
  for (; !table.Eof(); table.Next()) {
    QString line;
    for (int i = 0; i < table.FieldCount(); ++i) {
      const TField* field = table.Fields(i);
      if (i > 0) line += separator;
      if (IsBareNumber(field->DataType())) line += field->AsString();
      else line += quote + field->AsString() + quote;
    }
    out += EncodeWindows1252(line);
    out += "\r\n";
    // Once the buffer passes 1 MiB (1,048,576 bytes) it is written out and cleared, so memory
    // stays bounded on large tables.
    if (out.size() > (1 << 20)) {
      if (f.write(out) != out.size()) FileError(fileName, f.errorString());
      out.clear();
    }
  }
  // Writes the remainder and flushes. A short write or a failed flush is reported in the same way.
  if (f.write(out) != out.size() || !f.flush()) FileError(fileName, f.errorString());
}

void ExportTableToCsv(const QString& database, const QString& table, const QString& fileName) {
  TTable source;
  OpenSource(source, database, table);
  WriteCsvFile(source, fileName);
}

void ExportTableToDbf(const QString& database, const QString& table, const QString& fileName, TDbfFlavour flavour,
                      QStringList* leftOut) {
  Q_UNUSED(flavour);  // both write the dBASE III layout without memo files, which FoxPro reads as its own
  TTable source;
  OpenSource(source, database, table);

  // Columns as they go into the file; binary data has no dBASE column.
  struct Column {
    int field;
    TFieldType type;
  };
  std::vector<Column> columns;
  QStringList skipped;
  for (int i = 0; i < source.FieldCount(); ++i) {
    const TField* f = source.Fields(i);
    if (IsBinary(f->DataType())) skipped << f->FieldName();
    else columns.push_back({i, f->DataType()});
  }

  // The whole table is checked before a file is made, so a refused table
  // leaves nothing half-written behind.
  for (source.First(); !source.Eof(); source.Next()) {
    for (const Column& c : columns) {
      const TField* f = source.Fields(c.field);
      // Numbers, booleans, dates and nulls get fixed-width columns. Only text-like values are
      // measured, in the Windows-1252 bytes they will take in the file.
      if (IsBareNumber(c.type) || c.type == ftBoolean || c.type == ftDate || f->IsNull()) continue;
      const int length = int(EncodeWindows1252(f->AsString()).size());
      if (length > kDbfTextWidth)
        DatabaseError(QStringLiteral("Table %1 was not exported: field %2 of row %3 holds %4 characters; a dBASE "
                                     "column holds at most %5. Export the table as CSV or Paradox instead.")
                          .arg(table, f->FieldName())
                          .arg(source.RecNo())
                          .arg(length)
                          .arg(kDbfTextWidth));
    }
  }

  // Written beside the target under a name of its own (the library wants the
  // .dbf ending), then put in place.
  const QFileInfo target(fileName);
  // Example: target C:/out/cust.dbf gives C:/out/~cust.part.dbf. A leftover from an earlier run is
  // removed first.
  const QString temp = target.absolutePath() + QStringLiteral("/~") + target.completeBaseName() + QStringLiteral(".part.dbf");
  QFile::remove(temp);
  // Every column is added before any row is written.
  std::unique_ptr<DBFInfo, DbfCloser> dbf(DBFCreateEx(QFile::encodeName(temp).constData(), "LDID/87"));
  if (!dbf) FileError(fileName, QStringLiteral("the file cannot be created"));
  QSet<QString> used;
  for (const Column& c : columns) {
    const TField* f = source.Fields(c.field);
    const QByteArray name = DbfName(f->FieldName(), used).toLatin1();
    int added = -1;
    switch (c.type) {
      case ftSmallint:
      case ftInteger:
      case ftWord:
      case ftAutoInc:
        // Width 11 holds any 32-bit integer with its sign; -2147483648 is 11 characters.
        added = DBFAddField(dbf.get(), name.constData(), FTInteger, 11, 0);
        break;
      case ftLargeint:
        // Large integers become a 20-digit numeric column with no decimals.
        added = DBFAddField(dbf.get(), name.constData(), FTDouble, 20, 0);
        break;
      case ftFloat:
      case ftCurrency:
      case ftBCD:
        // Fractional types get 20 digits, 8 of them after the point.
        added = DBFAddField(dbf.get(), name.constData(), FTDouble, 20, 8);
        break;
      case ftBoolean:
        added = DBFAddNativeFieldType(dbf.get(), name.constData(), 'L', 1, 0);
        break;
      case ftDate:
        added = DBFAddNativeFieldType(dbf.get(), name.constData(), 'D', 8, 0);
        break;
      case ftTime:
        added = DBFAddField(dbf.get(), name.constData(), FTString, 8, 0);
        break;
      case ftDateTime:
        added = DBFAddField(dbf.get(), name.constData(), FTString, 19, 0);
        break;
      case ftString:
        // The width comes from the field size, clamped to 1..254. A size of 0 gives 1, and a size
        // of 300 gives 254.
        added = DBFAddField(dbf.get(), name.constData(), FTString, std::clamp(f->Size(), 1, kDbfTextWidth), 0);
        break;
      default:  // memos: as much as a character column holds (checked above)
        added = DBFAddField(dbf.get(), name.constData(), FTString, kDbfTextWidth, 0);
        break;
    }
    // A column's index in the file equals its position in columns, and the write loop relies on
    // this.
    if (added < 0) FileError(fileName, QStringLiteral("column %1 cannot be added").arg(f->FieldName()));
  }

  int row = 0;
  // Rows are numbered from 0 in the file; error messages show row + 1.
  for (source.First(); !source.Eof(); source.Next(), ++row) {
    for (int i = 0; i < int(columns.size()); ++i) {
      const TField* f = source.Fields(columns[i].field);
      bool ok = true;
      if (f->IsNull()) {
        // A null value writes the dBASE null marker and skips the type switch.
        ok = DBFWriteNULLAttribute(dbf.get(), row, i);
        continue;
      }
      switch (columns[i].type) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc:
          ok = DBFWriteIntegerAttribute(dbf.get(), row, i, f->AsInteger());
          break;
        case ftLargeint:
        case ftFloat:
        case ftCurrency:
        case ftBCD:
          ok = DBFWriteDoubleAttribute(dbf.get(), row, i, f->AsFloat());
          break;
        case ftBoolean:
          ok = DBFWriteLogicalAttribute(dbf.get(), row, i, f->AsBoolean() ? 'T' : 'F');
          break;
        case ftDate: {
          // dBASE dates are YYYYMMDD text, so any year fits.
          QByteArray d = f->AsDateTime().date().toString(QStringLiteral("yyyyMMdd")).toLatin1();
          // Writes the eight date characters straight into the record.
          ok = DBFWriteAttributeDirectly(dbf.get(), row, i, d.data());
          break;
        }
        case ftTime:
          ok = DBFWriteStringAttribute(dbf.get(), row, i, f->AsDateTime().time().toString(QStringLiteral("HH:mm:ss")).toLatin1().constData());
          break;
        case ftDateTime:
          ok = DBFWriteStringAttribute(dbf.get(), row, i,
                                       f->AsDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1().constData());
          break;
        default:
          ok = DBFWriteStringAttribute(dbf.get(), row, i, EncodeWindows1252(f->AsString()).constData());
          break;
      }
      if (!ok) FileError(fileName, QStringLiteral("row %1 cannot be written").arg(row + 1));
    }
  }
  // Closes the file so that all data is written and the handle is released before the rename.
  dbf.reset();
  // The old target is removed first because QFile::rename does not overwrite an existing file.
  QFile::remove(fileName);
  if (!QFile::rename(temp, fileName)) {
    QFile::remove(temp);
    FileError(fileName, QStringLiteral("the file cannot be replaced"));
  }
  // leftOut is filled only after a successful export.
  if (leftOut) *leftOut = skipped;
}

void ExportTableToTableFile(const QString& database, const QString& table, const QString& fileName) {
  TTable source;
  DeclareTables({{source, database, table, {.readOnly = true}}});
  // Fills the field definitions so they can be copied to the destination.
  source.UpdateFieldDefs();
  source.Open();
  const QFileInfo target(fileName);
  TTable dest;
  // The target's folder serves as the database and its base name as the table; the extension is
  // dropped.
  dest.setDatabaseName(target.absolutePath());
  dest.setTableName(target.completeBaseName());
  // An existing table of that name is deleted and created afresh.
  if (dest.Exists()) dest.DeleteTable();
  dest.FieldDefs() = source.FieldDefs();
  dest.IndexDefs() = source.IndexDefs();
  dest.CreateTable();
  dest.Open();
  TBatchMove move;
  move.Source = &source;
  move.Destination = &dest;
  // Append mode adds every source row to the new, empty table.
  move.Mode = batAppend;
  // Positions the source at its first record before the move.
  source.First();
  move.Execute();
  dest.Close();
}

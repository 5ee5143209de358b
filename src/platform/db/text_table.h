// Text tables: a data file of rows described by a schema file (".SCH")
// beside it, the exchange format of imports and exports.
//
// The schema is an INI section named after the data file's base name:
//
//   [LEADS]
//   Filetype=VARYING        ; or FIXED
//   Delimiter="             ; encloses text values (VARYING)
//   Separator=,             ; between values (VARYING)
//   CharSet=ascii
//   Field1=LastName,CHAR,25,00,0     ; name, type, size, decimals, offset
//
// VARYING files hold one row per line, values separated by the separator,
// text values enclosed in the delimiter. FIXED files hold each field at its
// offset with its size.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

struct TTextField {
  QString Name;
  QString Type;  // CHAR, FLOAT, NUMBER, BOOL, LONGINT, DATE, TIME, TIMESTAMP
  int Size = 0;
  int Decimals = 0;
  int Offset = 0;
};

struct TTextSchema {
  QString FileType = QStringLiteral("VARYING");
  QString Delimiter = QStringLiteral("\"");
  QString Separator = QStringLiteral(",");
  QString CharSet = QStringLiteral("ascii");
  std::vector<TTextField> Fields;

  bool Fixed() const { return FileType.compare(QLatin1String("FIXED"), Qt::CaseInsensitive) == 0; }
  int IndexOf(const QString& name) const;  // -1 when missing (case-insensitive)

  // Reads Field1, Field2, ... of the section until the first missing number.
  // False (with the reason) when the file or its section is missing.
  static bool Read(const QString& schemaPath, const QString& section, TTextSchema& out, QString* error = nullptr);
};

// The rows of a text data file, read whole (import files are small enough).
class TTextFile {
 public:
  // Opens <folder>/<base>.TXT with the schema <folder>/<base>.SCH (found
  // regardless of letter case). False with the reason in Error().
  bool Open(const QString& dataPath);
  const TTextSchema& Schema() const { return schema_; }
  int RecordCount() const { return int(rows_.size()); }
  // The text of a field of row `row`; throws EDatabaseError ("Field 'X' not
  // found") for a name the schema does not have.
  QString FieldText(int row, const QString& name) const;
  const QStringList& Row(int row) const { return rows_.at(size_t(row)); }
  QString Error() const { return error_; }

  // One VARYING line split into its values (delimiters removed).
  static QStringList SplitVarying(const QString& line, const QString& delimiter, const QString& separator);

 private:
  TTextSchema schema_;
  std::vector<QStringList> rows_;
  QString error_;
};

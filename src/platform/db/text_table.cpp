/*
 * Reads a text table described by a schema file: TTextSchema::Read loads the format and field list
 * from an ini section, and TTextFile::Open finds that schema beside the data file, decodes the
 * file and turns each non-empty line into one row of values. VARYING lines are split by splitLine,
 * which honours a quoting delimiter and doubled delimiters; fixed lines are cut at each field's
 * offset and size. Every row is padded to the schema's field count, and FieldText then picks a
 * value out of the rows Open filled, by field name.
 */
#include "platform/db/text_table.h"

#include <QFile>
#include <QFileInfo>
#include <QStringTokenizer>

#include "platform/db/db_error.h"
#include "platform/win/ini_file.h"
#include "platform/win/paths.h"

int TTextSchema::IndexOf(const QString& name) const {
  // Mappings name the schema's fields as it spells them: the plain compare
  // answers most look-ups, a row's values being looked up one by one.
  for (size_t i = 0; i < Fields.size(); ++i)
    if (Fields[i].Name == name) return int(i);
  // Only when no name matches exactly does case decide nothing: with fields "Name" and "NAME",
  // looking up "name" gives the first of them, index 0.
  for (size_t i = 0; i < Fields.size(); ++i)
    if (Fields[i].Name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

bool TTextSchema::Read(const QString& schemaPath, const QString& section, TTextSchema& out, QString* error) {
  const QString local = PathMap::matchCase(PathMap::toLocal(schemaPath));
  if (!QFileInfo::exists(local)) {
    if (error) *error = QStringLiteral("Schema file not found: %1").arg(schemaPath);
    return false;
  }
  TIniFile ini(local);
  out = TTextSchema();
  out.FileType = ini.ReadString(section, QStringLiteral("Filetype"), QStringLiteral("VARYING")).trimmed();
  out.Delimiter = ini.ReadString(section, QStringLiteral("Delimiter"), QStringLiteral("\""));
  out.Separator = ini.ReadString(section, QStringLiteral("Separator"), QStringLiteral(","));
  out.CharSet = ini.ReadString(section, QStringLiteral("CharSet"), QStringLiteral("ascii"));
  // Fields are read as Field1, Field2, ... up to the first missing key, so a gap ends the list:
  // Field1 and Field3 give one field.
  for (int n = 1;; ++n) {
    const QString key = QStringLiteral("Field%1").arg(n);
    if (!ini.ValueExists(section, key)) break;
    // An entry is "name,type,size,decimals,offset"; a missing part reads as empty, and toInt makes
    // it 0.
    const QStringList parts = ini.ReadString(section, key, QString()).split(QLatin1Char(','));
    TTextField f;
    f.Name = parts.value(0).trimmed();
    f.Type = parts.value(1).trimmed().toUpper();
    f.Size = parts.value(2).trimmed().toInt();
    f.Decimals = parts.value(3).trimmed().toInt();
    f.Offset = parts.value(4).trimmed().toInt();
    out.Fields.push_back(f);
  }
  return true;
}

namespace {
// The values of one VARYING line, each trimmed when `trim`. A value of one
// stretch between delimiters and separators (all but those holding a
// doubled delimiter) is made straight from its stretch of the line, one
// string a value; the rest are pieced together.
QStringList splitLine(QStringView line, QChar del, QChar sep, bool trim, qsizetype expected = 0) {
  QStringList values;
  values.reserve(expected);
  QStringView piece;  // the value's only stretch so far
  QString joined;     // a value of several stretches
  bool several = false;
  bool quoted = false;
  qsizetype from = 0;  // start of the stretch not yet taken
  // Adds line[from, to) to the current value; an empty stretch adds nothing, so delimiters
  // themselves never land in a value.
  const auto take = [&](qsizetype to) {
    if (to <= from) return;
    const QStringView part = line.mid(from, to - from);
    if (!several && piece.isNull()) {
      piece = part;
      return;
    }
    if (!several) {
      joined = piece.toString();
      several = true;
    }
    joined += part;
  };
  const auto finish = [&] {
    const QStringView v = several ? QStringView(joined) : piece;
    values << (trim ? v.trimmed() : v).toString();
    piece = QStringView();
    joined.clear();
    several = false;
  };
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (!del.isNull() && c == del) {
      // A doubled delimiter inside a quoted value stands for itself.
      if (quoted && i + 1 < line.size() && line[i + 1] == del) {
        take(i + 1);
        ++i;
      } else {
        take(i);
        quoted = !quoted;
      }
      from = i + 1;
    } else if (c == sep && !quoted) {
      take(i);
      finish();
      from = i + 1;
    }
  }
  // The last value is always added: "a," gives "a" and "", and a line with no separator gives one
  // value.
  take(line.size());
  finish();
  return values;
}
}  // namespace

QStringList TTextFile::SplitVarying(const QString& line, const QString& delimiter, const QString& separator) {
  // Only the first character of each string counts; an empty delimiter turns quoting off and an
  // empty separator falls back to a comma; values are not trimmed here.
  return splitLine(line, delimiter.isEmpty() ? QChar() : delimiter[0],
                   separator.isEmpty() ? QLatin1Char(',') : separator[0], false);
}

bool TTextFile::Open(const QString& dataPath) {
  rows_.clear();
  const QString local = PathMap::matchCase(PathMap::toLocal(dataPath));
  const QFileInfo fi(local);
  // The base name stops at the first dot, so CLIENT.TXT is read with section CLIENT of CLIENT.SCH
  // in the same folder.
  const QString base = fi.fileName().section(QLatin1Char('.'), 0, 0);
  if (!TTextSchema::Read(fi.absolutePath() + QLatin1Char('/') + base + QStringLiteral(".SCH"), base, schema_, &error_))
    return false;
  QFile f(local);
  if (!f.open(QIODevice::ReadOnly)) {
    error_ = QStringLiteral("Cannot open file: %1").arg(dataPath);
    return false;
  }
  const QByteArray bytes = f.readAll();
  // ascii or ANSI, in any case, is decoded as Windows-1252; every other CharSet as UTF-8.
  const QString text = schema_.CharSet.compare(QLatin1String("ascii"), Qt::CaseInsensitive) == 0 ||
                               schema_.CharSet.compare(QLatin1String("ANSI"), Qt::CaseInsensitive) == 0
                           ? DecodeWindows1252(bytes)
                           : QString::fromUtf8(bytes);
  const QChar del = schema_.Delimiter.isEmpty() ? QChar() : schema_.Delimiter[0];
  const QChar sep = schema_.Separator.isEmpty() ? QLatin1Char(',') : schema_.Separator[0];
  for (QStringView line : QStringTokenizer(text, QLatin1Char('\n'))) {
    // Lines may end in LF or CRLF; empty lines make no row.
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (line.isEmpty()) continue;
    QStringList values;
    if (schema_.Fixed()) {
      const QString whole = line.toString();
      // A field that lies past the end of the line comes out empty.
      for (const TTextField& fld : schema_.Fields) values << whole.mid(fld.Offset, fld.Size).trimmed();
    } else {
      values = splitLine(line, del, sep, true, qsizetype(schema_.Fields.size()));
    }
    while (values.size() < int(schema_.Fields.size())) values << QString();
    rows_.push_back(std::move(values));
  }
  return true;
}

QString TTextFile::FieldText(int row, const QString& name) const {
  const int i = schema_.IndexOf(name);
  // An unknown field name goes to DatabaseErrorFmt with kMsgFieldNotFound.
  if (i < 0) DatabaseErrorFmt(kMsgFieldNotFound, name);
  return rows_.at(size_t(row)).value(i);
}

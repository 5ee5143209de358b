#include "platform/db/text_table.h"

#include <QFile>
#include <QFileInfo>

#include "platform/db/db_error.h"
#include "platform/win/ini_file.h"
#include "platform/win/paths.h"

int TTextSchema::IndexOf(const QString& name) const {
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
  for (int n = 1;; ++n) {
    const QString key = QStringLiteral("Field%1").arg(n);
    if (!ini.ValueExists(section, key)) break;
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

QStringList TTextFile::SplitVarying(const QString& line, const QString& delimiter, const QString& separator) {
  QStringList values;
  const QChar sep = separator.isEmpty() ? QLatin1Char(',') : separator[0];
  const QChar del = delimiter.isEmpty() ? QChar() : delimiter[0];
  QString cur;
  bool quoted = false;
  for (int i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (!del.isNull() && c == del) {
      // A doubled delimiter inside a quoted value stands for itself.
      if (quoted && i + 1 < line.size() && line[i + 1] == del) {
        cur += c;
        ++i;
      } else {
        quoted = !quoted;
      }
    } else if (c == sep && !quoted) {
      values << cur;
      cur.clear();
    } else {
      cur += c;
    }
  }
  values << cur;
  return values;
}

bool TTextFile::Open(const QString& dataPath) {
  rows_.clear();
  const QString local = PathMap::matchCase(PathMap::toLocal(dataPath));
  const QFileInfo fi(local);
  const QString base = fi.fileName().section(QLatin1Char('.'), 0, 0);
  if (!TTextSchema::Read(fi.absolutePath() + QLatin1Char('/') + base + QStringLiteral(".SCH"), base, schema_, &error_))
    return false;
  QFile f(local);
  if (!f.open(QIODevice::ReadOnly)) {
    error_ = QStringLiteral("Cannot open file: %1").arg(dataPath);
    return false;
  }
  const QByteArray bytes = f.readAll();
  const QString text = schema_.CharSet.compare(QLatin1String("ascii"), Qt::CaseInsensitive) == 0 ||
                               schema_.CharSet.compare(QLatin1String("ANSI"), Qt::CaseInsensitive) == 0
                           ? DecodeWindows1252(bytes)
                           : QString::fromUtf8(bytes);
  for (QString line : text.split(QLatin1Char('\n'))) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (line.isEmpty()) continue;
    QStringList values;
    if (schema_.Fixed()) {
      for (const TTextField& fld : schema_.Fields) values << line.mid(fld.Offset, fld.Size).trimmed();
    } else {
      values = SplitVarying(line, schema_.Delimiter, schema_.Separator);
      for (QString& v : values) v = v.trimmed();
    }
    while (values.size() < int(schema_.Fields.size())) values << QString();
    rows_.push_back(values);
  }
  return true;
}

QString TTextFile::FieldText(int row, const QString& name) const {
  const int i = schema_.IndexOf(name);
  if (i < 0) DatabaseErrorFmt(kMsgFieldNotFound, name);
  return rows_.at(size_t(row)).value(i);
}

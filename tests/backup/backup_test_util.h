// Helpers shared by the backup tests: write and read whole archives the way
// the engine does, and turn an error into its result code.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <ostream>

#include "backup/archive_format.h"
#include "backup/archive_stream.h"
#include "backup/backup_errors.h"

struct ArchiveOptions {
  bool compress = false;
  bool encrypt = false;
  QString key;
  bool span = false;
  qint64 split = 0;
  int threads = 1;
  QString comment;
};

// Header, catalogue of `files` and their blocks onto `base`.
void WriteTestArchive(const QString& base, const QStringList& files, const ArchiveOptions& options,
                      TStreamSettings settings = {});

struct ReadBack {
  TArchiveHeader header;
  QList<TCatalogEntry> entries;
  QList<QByteArray> contents;
};
// Read with blocks decoded on `threads` threads.
ReadBack ReadTestArchive(const QString& base, const QString& key, TStreamSettings settings = {}, int threads = 1);

// The result code the engine would give for what `action` throws; 0 when it
// throws nothing. `message` receives the error's text.
int ResultOf(const std::function<void()>& action, QString* message = nullptr);

class TempDir;
// Rewrites the file at `path` with `change` done to its bytes.
void Rewrite(const QString& path, const std::function<void(QByteArray&)>& change);
// A copy of the archive `good` with `damage` done to it, as `name` (default
// "bad.arc") in `dir`.
QString DamagedCopy(const TempDir& dir, const QString& good, const std::function<void(QByteArray&)>& damage,
                    const QString& name = QStringLiteral("bad.arc"));

// Writes a file, making its folder; false when it cannot be written.
bool WriteTestFile(const QString& path, const QByteArray& bytes);

// Every file below `root` (hidden ones too when asked) by its path relative
// to it, with its bytes.
using Tree = QMap<QString, QByteArray>;
Tree ReadTree(const QString& root, bool hidden = false);

// Bytes of a pseudo-random generator: reproducible and incompressible.
QByteArray RandomBytes(int size, quint32 seed);
// Text-like bytes that compress well.
QByteArray TextBytes(int size);

// Runs statements on a table file with the raw library; the first column of
// the last row ("error: ..." when a statement fails).
QString Sql(const QString& file, const QString& sql);
// A table file of `rows` rows (table T: ID, Name) in the layout the table
// layer makes.
void MakeTable(const QString& path, int rows);
// count(*) of table T.
QString Rows(const QString& path);

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

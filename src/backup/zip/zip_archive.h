// ZIP archives on libzip for the ZIP backup tool and the upload wizard:
// files added by mask or by name, an optional password (traditional PKWARE
// encryption, which every unzip reads), a comment, progress, and spanning
// into parts laid out as a standard split ZIP. Reading lists and extracts
// single and spanned archives.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>

#include "backup/engine/table_read_lock.h"

class TZipError : public std::runtime_error {
 public:
  explicit TZipError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& Message() const { return message_; }

 private:
  QString message_;
};

enum class TZipCompression { Normal, Fast, Superfast, Maximum, Best };

struct TZipStoreOptions {
  bool Recurse = false;     // masks take sub-folders too
  bool StripDrive = false;  // no drive letter in stored names
  bool StripPath = false;   // no folder in stored names
  bool RemoveDots = false;  // "." and ".." parts left out of stored names
  bool Replace = false;     // a file already in the archive is replaced
  bool Freshen = false;     // only files already in the archive, when newer
};

// The name of spanned part `counter` (2, 3, ...): the archive's file name up
// to its first ".ZIP", the counter, and ".ZIP", in the archive's folder.
QString SpannedPartName(const QString& archiveName, int counter);

class TZipWriter {
 public:
  // Opens `archiveName` (a local path); an existing archive is added to
  // unless `spanThreshold` is above 0, which always makes a new one.
  TZipWriter(const QString& archiveName, TZipCompression compression, const QString& password,
             const QString& comment, qint64 spanThreshold = 0, TZipStoreOptions options = {});
  ~TZipWriter();
  TZipWriter(const TZipWriter&) = delete;
  TZipWriter& operator=(const TZipWriter&) = delete;

  // Adds the normal files a mask finds: a folder and a name pattern ("*.*",
  // "*.INI"), a folder alone (all its files), or one file; " /S" at the end
  // takes sub-folders too. Windows paths are mapped to local ones. Returns
  // how many files were added.
  int AddMask(const QString& mask);
  // Adds one file under `storedName`.
  void AddFile(const QString& path, const QString& storedName);
  // Writes the archive (and its parts); returns the files written.
  QStringList Close();

  // Table files go into the archive as last committed, read under the
  // table's read lock while the archive is written. One that another
  // workstation's change holds longer than this fails Close with the cause.
  // Table journals are never archived.
  int TableWaitMs = kTableReadWaitMs;

  std::function<void(int percent)> OnArchiveProgress;
  std::function<void(const QString& file, int percent)> OnItemProgress;
  std::function<void(const QString& line)> OnLog;
  int Count() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

struct TZipEntry {
  QString Name;
  qint64 Size = 0;
  qint64 Packed = 0;
  QString Method;
  quint32 Crc = 0;
  bool Encrypted = false;
  QDateTime Time;
};

// The entries of an archive; spanned parts named as SpannedPartName are
// read in turn.
QList<TZipEntry> ListZip(const QString& archiveName);
// Extracts every entry below `targetFolder` (local path), or, with an empty
// folder, to the place its stored name gives (a drive letter mapped through
// the drive map; names without one below C:\). Names that would leave the
// target are refused. Returns the files written.
QStringList ExtractZip(const QString& archiveName, const QString& password, const QString& targetFolder,
                       const std::function<void(const QString&, int)>& progress = {});

// Spanned archives: splits a single ZIP file into parts of at most
// `threshold` bytes (returns the part files), and joins parts back into one
// file.
QStringList SplitZipFile(const QString& single, const QString& archiveName, qint64 threshold);
void JoinZipParts(const QStringList& parts, const QString& single);
// The parts of a spanned archive present on disk ({archiveName} alone when
// it is not spanned).
QStringList ZipParts(const QString& archiveName);

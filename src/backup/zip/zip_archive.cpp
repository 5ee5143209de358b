/*
 * Writes, splits, joins, lists and extracts ZIP archives through libzip. TZipWriter gathers files,
 * table files through a callback source that reads them under their read lock when the archive is
 * closed, into one archive or, with a span threshold, into a scratch ".part" file that Close
 * renames or has SplitZipFile cut into segments named by SpannedPartName. A spanned set opens with
 * a 4-byte split marker on its first part; ZipReader detects it, and JoinZipParts rebuilds one
 * archive in a scratch folder, rewriting central directory offsets, before libzip opens it.
 * ExtractZip checks every entry's place and holds every table it replaces before writing, then
 * writes each file through a temporary file beside its target.
 */
#include "backup/zip/zip_archive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>
#include <sys/stat.h>
#include <cerrno>
#include <unistd.h>
#include <utime.h>
#include <zip.h>

#include "backup/engine/file_names.h"
#include "backup/engine/restored_files.h"
#include "backup/engine/table_read_lock.h"
#include "platform/db/db_error.h"
#include "platform/win/paths.h"

namespace {

QString LibzipError(zip_t* za) { return QString::fromUtf8(zip_error_strerror(zip_get_error(za))); }

// ZIP headers store every number little-endian.
quint16 U16(const char* p) { return qFromLittleEndian<quint16>(p); }
quint32 U32(const char* p) { return qFromLittleEndian<quint32>(p); }
void Put16(char* p, quint16 v) { qToLittleEndian(v, p); }
void Put32(char* p, quint32 v) { qToLittleEndian(v, p); }

// Signatures of the local file header, the central directory record, the end of central directory
// record, and the marker that opens the first part of a spanned set.
constexpr quint32 kLocalSig = 0x04034b50;
constexpr quint32 kCentralSig = 0x02014b50;
constexpr quint32 kEndSig = 0x06054b50;
constexpr quint32 kSplitSig = 0x08074b50;

// A 22-byte end record (with comment) of an archive without entries.
QByteArray EmptyZip(const QByteArray& comment) {
  // 22 bytes is the end record's fixed size; with zero entries and zero directory size and offset,
  // only the signature and the comment length at offset 20 need setting.
  QByteArray b(22, '\0');
  Put32(b.data(), kEndSig);
  Put16(b.data() + 20, quint16(comment.size()));
  return b + comment;
}

// Where the end record starts in `tail` (the last bytes of a file), or -1.
int FindEnd(const QByteArray& tail) {
  // The first pass takes the last end record whose comment length makes it end exactly at the
  // tail's end, passing over signature bytes that occur inside a comment; the second accepts any
  // signature, for a file with bytes after its record.
  for (int i = tail.size() - 22; i >= 0; --i)
    if (U32(tail.constData() + i) == kEndSig && i + 22 + U16(tail.constData() + i + 20) == tail.size()) return i;
  for (int i = tail.size() - 22; i >= 0; --i)
    if (U32(tail.constData() + i) == kEndSig) return i;
  return -1;
}

QByteArray ReadTail(QFile& f, qint64& tailStart) {
  const qint64 size = f.size();
  // The end record lies at most 22 bytes plus a 65535-byte comment from the end, so this tail
  // holds it; a smaller file is read whole from 0.
  tailStart = std::max<qint64>(0, size - (65535 + 22));
  f.seek(tailStart);
  return f.read(size - tailStart);
}

bool MatchMask(const QString& pattern, const QString& name) {
  if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*")) return true;
  // The wildcard must match the whole name, ignoring case: "*.txt" matches "Notes.TXT" but not
  // "Notes.txt.bak".
  const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                              QRegularExpression::CaseInsensitiveOption);
  return re.match(name).hasMatch();
}

// Stored-name form of a path as typed: forward slashes, no leading slashes.
QString StoredForm(QString name, const TZipStoreOptions& o) {
  // With StripDrive and RemoveDots, "C:\Data\.\a.txt" becomes "C:/Data/./a.txt", then
  // "/Data/./a.txt", and splitting drops the empty leading part and the "." to give "Data/a.txt";
  // with StripPath it gives "a.txt".
  name.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (o.StripDrive) {
    if (name.size() >= 2 && name[1] == QLatin1Char(':')) name = name.mid(2);
  }
  if (o.StripPath) name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
  QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (o.RemoveDots) parts.removeIf([](const QString& p) { return p == QLatin1String(".") || p == QLatin1String(".."); });
  return parts.join(QLatin1Char('/'));
}

}  // namespace

QString SpannedPartName(const QString& archiveName, int counter) {
  // The counter goes before a ".ZIP" that always ends the name, e.g. "D:\Bak\Backup.zip" and 2
  // give "D:\Bak\Backup2.ZIP"; the text from the first ".ZIP" on, in any case, is dropped, and a
  // name without it keeps its whole file name.
  const int cut = std::max(archiveName.lastIndexOf(QLatin1Char('/')), archiveName.lastIndexOf(QLatin1Char('\\')));
  const QString folder = archiveName.left(cut + 1);
  QString file = archiveName.mid(cut + 1);
  const int zip = file.indexOf(QLatin1String(".ZIP"), 0, Qt::CaseInsensitive);
  if (zip >= 0) file.truncate(zip);
  return folder + file + QString::number(counter) + QStringLiteral(".ZIP");
}

// ---------------------------------------------------------------------------
// Writing

namespace {

// A table file handed to libzip, which reads it only when the archive is
// closed: the file's last committed state is read then, under the table's
// read lock, taken when libzip first asks about the file and let go when it
// has read it. A table that cannot be had fails the archive with the cause.
struct TableSource {
  QByteArray path;
  int waitMs = kTableReadWaitMs;
  std::unique_ptr<TTableReadLock> lock;
  qint64 size = 0;
  time_t mtime = 0;
  bool read = false;  // libzip has read it: what it asks now is answered from memory
  // The cause kept for Close, which reports it in place of libzip's generic error.
  QString failure;
  zip_error_t error;

  TableSource() { zip_error_init(&error); }
  ~TableSource() { zip_error_fini(&error); }

  // A lock already held, or a read already finished, is reused, so a STAT after CLOSE reports the
  // size and time taken under the lock without touching the file again; a failed stat leaves mtime
  // 0.
  bool Lock() {
    if (lock || read) return true;
    try {
      lock = TTableReadLock::Take(path, waitMs);
      if (!lock) EngineError(DBIERR_CANTOPEN, QFile::decodeName(path), QStringLiteral("no longer a table file"));
    } catch (const EDatabaseError& e) {
      failure = e.Message();
      zip_error_set(&error, ZIP_ER_READ, EBUSY);
      return false;
    }
    size = lock->Size();
    struct stat st;
    if (::stat(path.constData(), &st) == 0) mtime = st.st_mtime;
    return true;
  }

  static zip_int64_t Callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* t = static_cast<TableSource*>(state);
    switch (cmd) {
      // Opening starts a new pass: read is cleared so Lock takes the lock again, and the locked
      // view is rewound to its start.
      case ZIP_SOURCE_OPEN:
        t->read = false;
        if (!t->Lock()) return -1;
        t->lock->Rewind();
        return 0;
      case ZIP_SOURCE_READ: {
        if (!t->lock) {
          zip_error_set(&t->error, ZIP_ER_INTERNAL, 0);
          return -1;
        }
        // At most 1 GiB per call; 0 marks the end, and a negative count fails the archive with its
        // cause kept.
        const qint64 n = t->lock->Read(static_cast<char*>(data), qint64(std::min<zip_uint64_t>(len, 1u << 30)));
        if (n < 0) {
          t->failure = QStringLiteral("the table file could not be read");
          zip_error_set(&t->error, ZIP_ER_READ, EIO);
        }
        return n;
      }
      // The lock goes as soon as the data has been read into the archive, not when the whole
      // archive is finished.
      case ZIP_SOURCE_CLOSE:
        t->lock.reset();
        t->read = true;
        return 0;
      // Answering the size takes the lock, so the size libzip plans with is that of the locked
      // state OPEN then reads.
      case ZIP_SOURCE_STAT: {
        if (len < sizeof(zip_stat_t)) {
          zip_error_set(&t->error, ZIP_ER_INVAL, 0);
          return -1;
        }
        if (!t->Lock()) return -1;
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = zip_uint64_t(t->size);
        st->mtime = t->mtime;
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&t->error, data, len);
      case ZIP_SOURCE_FREE:
        t->lock.reset();
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        // Only reading is offered; any other command falls to default and fails.
        return ZIP_SOURCE_SUPPORTS_READABLE | ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_SUPPORTS);
      default:
        zip_error_set(&t->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }
};

}  // namespace

struct TZipWriter::Impl {
  QString archive;
  QString workFile;  // where libzip writes (the archive, or a scratch file before spanning)
  // Bytes per segment; 0 means no spanning.
  qint64 threshold = 0;
  TZipStoreOptions options;
  TZipCompression compression;
  QByteArray password;
  QByteArray comment;
  zip_t* za = nullptr;
  struct Item {
    QString name;
    qint64 size;
  };
  std::vector<Item> items;
  // Outlive the archive handle, which may still ask them until it is closed
  // or discarded.
  std::vector<std::unique_ptr<TableSource>> tables;
  qint64 total = 0;
  TZipWriter* owner = nullptr;
  int lastPercent = -1;

  void Log(const QString& line) {
    if (owner->OnLog) owner->OnLog(line);
  }
  // Called while zip_close writes. Fraction 0.437 gives 44%, sent only when it differs from the
  // last value. Item progress maps the fraction onto the added sizes: with items of 100 and 300
  // bytes, fraction 0.5 is 200 bytes done, past the first item, so the second gets
  // (200-100)*100/300 = 33%. The last item takes any overshoot, and an empty file counts as done.
  static void Progress(zip_t*, double fraction, void* ud) {
    auto* d = static_cast<Impl*>(ud);
    const int percent = int(fraction * 100.0 + 0.5);
    if (d->owner->OnArchiveProgress && percent != d->lastPercent) d->owner->OnArchiveProgress(percent);
    d->lastPercent = percent;
    if (d->owner->OnItemProgress && !d->items.empty() && d->total > 0) {
      const qint64 done = qint64(fraction * double(d->total));
      qint64 start = 0;
      for (const Item& it : d->items) {
        if (done < start + it.size || &it == &d->items.back()) {
          const int p = it.size > 0 ? int(std::min<qint64>(100, (done - start) * 100 / it.size)) : 100;
          d->owner->OnItemProgress(it.name, std::max(0, p));
          break;
        }
        start += it.size;
      }
    }
  }
};

TZipWriter::TZipWriter(const QString& archiveName, TZipCompression compression, const QString& password,
                       const QString& comment, qint64 spanThreshold, TZipStoreOptions options)
    : d_(std::make_unique<Impl>()) {
  d_->owner = this;
  d_->archive = archiveName;
  d_->threshold = spanThreshold;
  d_->options = options;
  d_->compression = compression;
  d_->password = password.toLatin1();
  d_->comment = comment.toLatin1();
  QDir().mkpath(QFileInfo(archiveName).absolutePath());
  d_->workFile = archiveName;
  int flags = ZIP_CREATE;
  // With spanning, libzip writes a fresh scratch file beside the archive; without it, ZIP_CREATE
  // opens an existing archive as it stands, so Replace and Freshen act on its entries.
  if (spanThreshold > 0) {
    d_->workFile = archiveName + QStringLiteral(".part");
    flags |= ZIP_TRUNCATE;
    QFile::remove(d_->workFile);
  }
  int err = 0;
  d_->za = zip_open(QFile::encodeName(d_->workFile).constData(), flags, &err);
  if (!d_->za) {
    zip_error_t e;
    zip_error_init_with_code(&e, err);
    const QString why = QString::fromUtf8(zip_error_strerror(&e));
    zip_error_fini(&e);
    throw TZipError(QStringLiteral("Cannot open archive ") + archiveName + QStringLiteral(": ") + why);
  }
  if (!d_->comment.isEmpty()) zip_set_archive_comment(d_->za, d_->comment.constData(), zip_uint16_t(d_->comment.size()));
  // Progress is reported at each 1% of the writing.
  zip_register_progress_callback_with_state(d_->za, 0.01, &Impl::Progress, nullptr, d_.get());
}

TZipWriter::~TZipWriter() {
  // An archive never closed is discarded, leaving any earlier archive of that name as it was, and
  // the scratch part file is removed.
  if (d_->za) zip_discard(d_->za);
  if (d_->workFile != d_->archive) QFile::remove(d_->workFile);
}

int TZipWriter::Count() const { return int(d_->items.size()); }

void TZipWriter::AddFile(const QString& path, const QString& storedName) {
  if (IsJournalOfTable(QFile::encodeName(path))) {
    d_->Log(QStringLiteral("Skipped ") + storedName + QStringLiteral(" (the journal of a table being written)"));
    return;
  }
  const QByteArray name = storedName.toUtf8();
  // Names are compared ignoring case, so "A.txt" finds a stored "a.txt".
  const zip_int64_t existing = zip_name_locate(d_->za, name.constData(), ZIP_FL_NOCASE);
  const QFileInfo info(path);
  if (existing >= 0) {
    bool replace = d_->options.Replace;
    // Freshen replaces an entry only when the file is newer, in whole seconds, than the stored
    // time, and silently adds no new name; otherwise the Replace option decides.
    if (d_->options.Freshen) {
      zip_stat_t st;
      replace = zip_stat_index(d_->za, zip_uint64_t(existing), 0, &st) == 0 &&
                info.lastModified().toSecsSinceEpoch() > qint64(st.mtime);
    }
    if (!replace) {
      d_->Log(QStringLiteral("Skipped ") + storedName);
      return;
    }
  } else if (d_->options.Freshen) {
    return;
  }
  const QByteArray local = QFile::encodeName(path);
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = nullptr;
  const bool isTable = IsTableFile(local);
  // A table goes through TableSource so it is read under its read lock at close; the source is
  // kept in tables only once libzip has it, since the handle may call it until close or discard.
  if (isTable) {
    auto table = std::make_unique<TableSource>();
    table->path = local;
    table->waitMs = TableWaitMs;
    src = zip_source_function(d_->za, &TableSource::Callback, table.get());
    if (src) d_->tables.push_back(std::move(table));
  } else {
    src = zip_source_file_create(local.constData(), 0, -1, &err);
  }
  if (!src) {
    const QString why = isTable ? LibzipError(d_->za) : QString::fromUtf8(zip_error_strerror(&err));
    zip_error_fini(&err);
    throw TZipError(QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + why);
  }
  zip_error_fini(&err);
  zip_int64_t idx = existing;
  if (existing >= 0) {
    // A source libzip did not take is freed here.
    if (zip_file_replace(d_->za, zip_uint64_t(existing), src, 0) < 0) {
      zip_source_free(src);
      throw TZipError(LibzipError(d_->za));
    }
  } else {
    idx = zip_file_add(d_->za, name.constData(), src, ZIP_FL_ENC_UTF_8);
    if (idx < 0) {
      zip_source_free(src);
      throw TZipError(LibzipError(d_->za));
    }
  }
  // Deflate levels run from 1 to 9; Best leaves method and level to libzip, level 0 asking for its
  // default.
  zip_int32_t method = ZIP_CM_DEFLATE;
  zip_uint32_t level = 6;
  switch (d_->compression) {
    case TZipCompression::Normal: level = 6; break;
    case TZipCompression::Fast: level = 3; break;
    case TZipCompression::Superfast: level = 1; break;
    case TZipCompression::Maximum: level = 9; break;
    case TZipCompression::Best: method = ZIP_CM_DEFAULT; level = 0; break;
  }
  zip_set_file_compression(d_->za, zip_uint64_t(idx), method, level);
  if (!d_->password.isEmpty() &&
      zip_file_set_encryption(d_->za, zip_uint64_t(idx), ZIP_EM_TRAD_PKWARE, d_->password.constData()) < 0)
    throw TZipError(LibzipError(d_->za));
  // The size recorded is the file's size now; total sums them for the progress mapping.
  d_->items.push_back({storedName, info.size()});
  d_->total += info.size();
  d_->Log((existing >= 0 ? QStringLiteral("Replacing ") : QStringLiteral("Adding ")) + storedName);
}

int TZipWriter::AddMask(const QString& typed) {
  QString mask = typed.trimmed();
  // A trailing space and "/S", in any case, turns on recursion for this mask alone: "C:\Docs\*.txt
  // /S" becomes the mask "C:\Docs\*.txt".
  bool recurse = d_->options.Recurse;
  if (mask.endsWith(QLatin1String("/S"), Qt::CaseInsensitive) && mask.size() > 2 &&
      (mask[mask.size() - 3] == QLatin1Char(' '))) {
    recurse = true;
    mask = mask.left(mask.size() - 2).trimmed();
  }
  if (mask.isEmpty()) return 0;
  QString pattern;
  QString typedFolder;
  const QString local = PathMap::toLocal(mask);
  // A typed folder means all its files; otherwise the text after the last slash of either kind is
  // the pattern and the rest the folder, e.g. folder "C:\Docs\" and pattern "*.txt", and a bare
  // pattern searches the current folder.
  if (QFileInfo(local).isDir()) {
    typedFolder = mask;
    pattern = QStringLiteral("*");
  } else {
    const int cut = std::max(mask.lastIndexOf(QLatin1Char('\\')), mask.lastIndexOf(QLatin1Char('/')));
    typedFolder = mask.left(cut + 1);
    pattern = mask.mid(cut + 1);
  }
  const QString folder = PathMap::toLocal(typedFolder.isEmpty() ? QStringLiteral(".") : typedFolder);
  if (!QFileInfo(folder).isDir()) throw TZipError(QStringLiteral("No files found for ") + typed.trimmed());
  // Stored names keep the folder as typed, with forward slashes and a trailing slash, then the
  // path below it, e.g. "C:/Docs/sub/a.txt" before StoredForm.
  QString base = typedFolder;
  base.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (!base.isEmpty() && !base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
  // Normal files only: no hidden or system entries, no folders.
  QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot,
                  recurse ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
  QStringList found;
  while (it.hasNext()) {
    const QString path = it.next();
    if (!MatchMask(pattern, it.fileName())) continue;
    // The archive being written is not added to itself.
    if (QFileInfo(path).absoluteFilePath() == QFileInfo(d_->workFile).absoluteFilePath()) continue;
    found << path;
  }
  // Sorting gives the same entry order on every run.
  found.sort();
  for (const QString& path : found)
    AddFile(path, StoredForm(base + QDir(folder).relativeFilePath(path), d_->options));
  // The count includes files AddFile then skipped.
  return int(found.size());
}

QStringList TZipWriter::Close() {
  // The handle is taken first so the destructor cannot close or discard it again, whatever happens
  // below.
  zip_t* za = d_->za;
  d_->za = nullptr;
  // Counted before closing, since a successful zip_close frees the handle.
  const bool empty = zip_get_num_entries(za, 0) == 0;
  if (zip_close(za) < 0) {
    QString why = LibzipError(za);
    zip_discard(za);
    // A table that could not be read as committed is named with the cause;
    // no archive holds it torn.
    for (const auto& t : d_->tables)
      if (!t->failure.isEmpty()) {
        why = QFile::decodeName(t->path) + QStringLiteral(" was not archived: ") + t->failure +
              QStringLiteral(" The archive was not written.");
        break;
      }
    throw TZipError(why);
  }
  if (empty && !QFile::exists(d_->workFile)) {
    // libzip writes no file for an archive without entries.
    QFile f(d_->workFile);
    if (!f.open(QIODevice::WriteOnly) || f.write(EmptyZip(d_->comment)) < 0)
      throw TZipError(QStringLiteral("Cannot write ") + d_->workFile);
  }
  if (d_->workFile == d_->archive) return {d_->archive};
  QStringList parts;
  // A scratch file that fits the threshold becomes the archive whole; a larger one is cut into
  // parts. The scratch file goes in both cases.
  if (QFileInfo(d_->workFile).size() <= d_->threshold) {
    QFile::remove(d_->archive);
    if (!QFile::rename(d_->workFile, d_->archive)) throw TZipError(QStringLiteral("Cannot write ") + d_->archive);
    parts << d_->archive;
  } else {
    parts = SplitZipFile(d_->workFile, d_->archive, d_->threshold);
    QFile::remove(d_->workFile);
  }
  for (const QString& p : parts) d_->Log(QStringLiteral("Wrote ") + p);
  return parts;
}

// ---------------------------------------------------------------------------
// Spanning

namespace {

// Writes segments of at most `threshold` bytes; headers never cross a
// segment's end, file data may.
class SegmentWriter {
 public:
  // The first segment opens at once, so disk 0 is the archive name itself.
  SegmentWriter(const QString& archive, qint64 threshold) : archive_(archive), threshold_(threshold) { Next(); }
  int Disk() const { return disk_; }
  qint64 Offset() const { return used_; }
  // A block larger than a whole segment can never fit and fails; one that does not fit in what is
  // left starts the next segment.
  void Whole(const QByteArray& bytes) {
    if (bytes.size() > threshold_)
      throw TZipError(QStringLiteral("The span size %1 is too small for this archive").arg(threshold_));
    if (used_ + bytes.size() > threshold_) Next();
    Put(bytes.constData(), bytes.size());
  }
  // Data is cut at segment ends, in reads of at most 1 MiB; a short read fails.
  void Data(QFile& in, qint64 count) {
    while (count > 0) {
      if (used_ >= threshold_) Next();
      const qint64 n = std::min<qint64>({count, threshold_ - used_, 1 << 20});
      const QByteArray chunk = in.read(n);
      if (chunk.size() != n) throw TZipError(QStringLiteral("Cannot read ") + in.fileName());
      Put(chunk.constData(), chunk.size());
      count -= n;
    }
  }
  QStringList Finish() {
    if (!out_.commit()) throw TZipError(QStringLiteral("Cannot write ") + out_.fileName());
    return names_;
  }

 private:
  // The current segment is committed before the next opens; QSaveFile keeps each under a temporary
  // name until then. Disk 1 takes counter 2, e.g. "Backup2.ZIP", so the counter is the part's
  // 1-based number.
  void Next() {
    if (!names_.isEmpty() && !out_.commit()) throw TZipError(QStringLiteral("Cannot write ") + out_.fileName());
    ++disk_;
    const QString name = disk_ == 0 ? archive_ : SpannedPartName(archive_, disk_ + 1);
    out_.setFileName(name);
    if (!out_.open(QIODevice::WriteOnly)) throw TZipError(QStringLiteral("Cannot write ") + name);
    names_ << name;
    used_ = 0;
  }
  void Put(const char* p, qint64 n) {
    if (out_.write(p, n) != n) throw TZipError(QStringLiteral("Cannot write ") + out_.fileName());
    used_ += n;
  }
  QString archive_;
  qint64 threshold_;
  QSaveFile out_;
  QStringList names_;
  // -1 so that the first Next gives disk 0.
  int disk_ = -1;
  qint64 used_ = 0;
};

}  // namespace

QStringList SplitZipFile(const QString& single, const QString& archiveName, qint64 threshold) {
  QFile in(single);
  if (!in.open(QIODevice::ReadOnly)) throw TZipError(QStringLiteral("Cannot read ") + single);
  qint64 tailStart = 0;
  const QByteArray tail = ReadTail(in, tailStart);
  const int end = FindEnd(tail);
  if (end < 0) throw TZipError(QStringLiteral("Not a ZIP archive: ") + single);
  QByteArray eocd = tail.mid(end);
  // End record fields: total entry count at 10, central directory size at 12 and offset at 16.
  const quint16 entries = U16(eocd.constData() + 10);
  const qint64 cdSize = U32(eocd.constData() + 12);
  const qint64 cdOffset = U32(eocd.constData() + 16);
  in.seek(cdOffset);
  QByteArray cd = in.read(cdSize);
  if (cd.size() != cdSize) throw TZipError(QStringLiteral("Not a ZIP archive: ") + single);

  struct Entry {
    int cdPos, cdLen;
    qint64 local, packed;
  };
  std::vector<Entry> list;
  // Each central record is 46 bytes plus its name, extra field and comment lengths (at 28, 30,
  // 32); its compressed size is at 20 and its local header offset at 42.
  for (int pos = 0, i = 0; i < entries; ++i) {
    if (pos + 46 > cd.size() || U32(cd.constData() + pos) != kCentralSig)
      throw TZipError(QStringLiteral("Not a ZIP archive: ") + single);
    const int len = 46 + U16(cd.constData() + pos + 28) + U16(cd.constData() + pos + 30) + U16(cd.constData() + pos + 32);
    list.push_back({pos, len, U32(cd.constData() + pos + 42), U32(cd.constData() + pos + 20)});
    pos += len;
  }
  std::vector<int> order(list.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
  // Entries are copied in the order their data lies in the file, which need not be the central
  // directory's order.
  std::sort(order.begin(), order.end(), [&](int a, int b) { return list[a].local < list[b].local; });

  SegmentWriter out(archiveName, threshold);
  // The split marker opens disk 0, so offsets on disk 0 count it.
  QByteArray sig(4, '\0');
  Put32(sig.data(), kSplitSig);
  out.Whole(sig);
  for (size_t k = 0; k < order.size(); ++k) {
    Entry& e = list[order[k]];
    // The next entry's header, or the central directory, bounds this entry's bytes.
    const qint64 next = k + 1 < order.size() ? list[order[k + 1]].local : cdOffset;
    in.seek(e.local);
    QByteArray head = in.read(30);
    if (head.size() != 30 || U32(head.constData()) != kLocalSig) throw TZipError(QStringLiteral("Not a ZIP archive: ") + single);
    // The local header is 30 bytes plus its name and extra lengths at 26 and 28.
    head += in.read(U16(head.constData() + 26) + U16(head.constData() + 28));
    // A header that does not fit opens a new segment; its place there is
    // what the central directory records.
    out.Whole(head);
    const qint64 at = out.Offset() - head.size();
    char* rec = cd.data() + e.cdPos;
    // The central record gets the disk (34) and offset (42) where the local header now lies.
    Put16(rec + 34, quint16(out.Disk()));
    Put32(rec + 42, quint32(at));
    out.Data(in, e.packed);
    // Bytes between the packed data and the next header are the entry's data descriptor, kept
    // whole.
    const qint64 rest = next - (e.local + head.size() + e.packed);
    if (rest > 0) out.Whole(in.read(rest));  // data descriptor
  }
  // cdDisk and cdAt note where the first central record lands; onLast counts records on the disk
  // being written, starting again at 1 when a record opens a new disk.
  int cdDisk = -1;
  qint64 cdAt = 0;
  int onLast = 0;
  for (const Entry& e : list) {
    const int before = out.Disk();
    out.Whole(cd.mid(e.cdPos, e.cdLen));
    if (cdDisk < 0) {
      cdDisk = out.Disk();
      cdAt = out.Offset() - e.cdLen;
    }
    onLast = out.Disk() == before ? onLast + 1 : 1;
  }
  const int beforeEnd = out.Disk();
  // With no entries the empty central directory is placed where the end record would go.
  if (cdDisk < 0) {
    cdDisk = out.Disk();
    cdAt = out.Offset();
  }
  QByteArray endRecord = eocd;
  // Placement first, so the record knows its own disk.
  const bool moves = out.Offset() + endRecord.size() > threshold;
  const int endDisk = moves ? out.Disk() + 1 : out.Disk();
  // Written: this disk (4), the central directory's first disk (6), records on this disk (8) and
  // the directory's offset (16); size and total count stay. With a threshold of 1000 and 990 bytes
  // used, the 22-byte record moves to a disk holding no central records, so field 8 is 0.
  Put16(endRecord.data() + 4, quint16(endDisk));
  Put16(endRecord.data() + 6, quint16(cdDisk));
  Put16(endRecord.data() + 8, quint16(endDisk == beforeEnd ? onLast : 0));
  Put32(endRecord.data() + 16, quint32(cdAt));
  out.Whole(endRecord);
  const QStringList parts = out.Finish();
  // Parts left from an earlier, longer archive of the same name would be
  // read as its continuation.
  for (int n = int(parts.size()) + 1; QFile::exists(SpannedPartName(archiveName, n)); ++n)
    QFile::remove(SpannedPartName(archiveName, n));
  return parts;
}

QStringList ZipParts(const QString& archiveName) {
  // A file that cannot be opened or lacks the split marker is its own single part; otherwise parts
  // numbered from 2 are added until one is missing.
  QStringList parts{archiveName};
  QFile f(archiveName);
  if (!f.open(QIODevice::ReadOnly)) return parts;
  const QByteArray head = f.read(4);
  if (head.size() < 4 || U32(head.constData()) != kSplitSig) return parts;
  for (int n = 2;; ++n) {
    const QString part = SpannedPartName(archiveName, n);
    if (!QFile::exists(part)) break;
    parts << part;
  }
  return parts;
}

void JoinZipParts(const QStringList& parts, const QString& single) {
  QFile out(single);
  // Read-write, since the tail and central directory are read back from the joined file.
  if (!out.open(QIODevice::ReadWrite | QIODevice::Truncate)) throw TZipError(QStringLiteral("Cannot write ") + single);
  std::vector<qint64> start;
  qint64 written = 0;
  for (int i = 0; i < parts.size(); ++i) {
    QFile in(parts[i]);
    if (!in.open(QIODevice::ReadOnly)) throw TZipError(QStringLiteral("Cannot read ") + parts[i]);
    // Where disk i starts in the joined file, which lacks disk 0's 4-byte
    // split signature.
    start.push_back(i == 0 ? -4 : written);
    // An entry recorded at offset 4 of disk 0 lands at 0; one at offset 10 of disk 1, after 996
    // bytes from disk 0, lands at 1006.
    if (i == 0) in.read(4);
    while (!in.atEnd()) {
      const QByteArray chunk = in.read(1 << 20);
      if (out.write(chunk) != chunk.size()) throw TZipError(QStringLiteral("Cannot write ") + single);
      written += chunk.size();
    }
  }
  qint64 tailStart = 0;
  // Flushed so the tail read sees every byte written.
  out.flush();
  const QByteArray tail = ReadTail(out, tailStart);
  const int end = FindEnd(tail);
  if (end < 0) throw TZipError(QStringLiteral("Incomplete spanned archive: ") + parts.last());
  QByteArray eocd = tail.mid(end);
  const int cdDisk = U16(eocd.constData() + 6);
  const quint16 entries = U16(eocd.constData() + 10);
  // A central directory on a disk past the given parts means parts are missing.
  if (cdDisk >= int(start.size())) throw TZipError(QStringLiteral("Incomplete spanned archive: ") + parts.last());
  const qint64 cdAbs = start[cdDisk] + U32(eocd.constData() + 16);
  out.seek(cdAbs);
  // The central directory runs up to the end record.
  QByteArray cd = out.read(tailStart + end - cdAbs);
  for (int pos = 0, i = 0; i < entries; ++i) {
    if (pos + 46 > cd.size() || U32(cd.constData() + pos) != kCentralSig)
      throw TZipError(QStringLiteral("Incomplete spanned archive: ") + parts.last());
    const int disk = U16(cd.constData() + pos + 34);
    if (disk >= int(start.size())) throw TZipError(QStringLiteral("Incomplete spanned archive: ") + parts.last());
    Put32(cd.data() + pos + 42, quint32(start[disk] + U32(cd.constData() + pos + 42)));
    // Offsets now count from the joined file's start, and every entry sits on disk 0.
    Put16(cd.data() + pos + 34, 0);
    pos += 46 + U16(cd.constData() + pos + 28) + U16(cd.constData() + pos + 30) + U16(cd.constData() + pos + 32);
  }
  // The end record now describes one disk holding every entry.
  Put16(eocd.data() + 4, 0);
  Put16(eocd.data() + 6, 0);
  Put16(eocd.data() + 8, entries);
  Put32(eocd.data() + 16, quint32(cdAbs));
  out.seek(cdAbs);
  out.write(cd);
  out.write(eocd);
  // Anything after the end record is cut off.
  out.resize(out.pos());
}

// ---------------------------------------------------------------------------
// Reading

namespace {

// An archive opened for reading; spanned parts are joined in a scratch
// folder first.
class ZipReader {
 public:
  explicit ZipReader(const QString& archiveName) {
    QString file = archiveName;
    QFile f(archiveName);
    if (!f.open(QIODevice::ReadOnly)) throw TZipError(QStringLiteral("Cannot open archive ") + archiveName);
    const QByteArray head = f.read(4);
    f.close();
    if (head.size() == 4 && U32(head.constData()) == kSplitSig) {
      if (!scratch_.isValid()) throw TZipError(QStringLiteral("Cannot make a scratch folder"));
      file = scratch_.filePath(QStringLiteral("joined.zip"));
      JoinZipParts(ZipParts(archiveName), file);
    }
    int err = 0;
    // ZIP_CHECKCONS has libzip check the archive's consistency on opening.
    za_ = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za_) {
      zip_error_t e;
      zip_error_init_with_code(&e, err);
      const QString why = QString::fromUtf8(zip_error_strerror(&e));
      zip_error_fini(&e);
      throw TZipError(QStringLiteral("Cannot open archive ") + archiveName + QStringLiteral(": ") + why);
    }
  }
  ~ZipReader() {
    if (za_) zip_discard(za_);
  }
  zip_t* za() const { return za_; }

 private:
  // The scratch folder, with any joined file, lives as long as the reader, and libzip reads that
  // file until discard.
  QTemporaryDir scratch_;
  zip_t* za_ = nullptr;
};

// The parts of a stored name below its target folder, or none when the name
// is absolute or climbs out with "..".
QStringList NameParts(const QString& stored) {
  // "docs/./a.txt" gives docs and a.txt; "../a.txt", "/etc/a", "a\b" and an empty name give none.
  if (stored.startsWith(QLatin1Char('/'))) return {};
  QStringList parts = stored.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  for (const QString& p : parts)
    if (p == QLatin1String("..") || p.contains(QLatin1Char('\\'))) return {};
  parts.removeAll(QStringLiteral("."));
  return parts;
}

bool AtOrBelow(const QString& path, const QString& root) {
  if (path == root) return true;
  // The added slash keeps a sibling with a longer name out: "/tmp/ab" is not below "/tmp/a".
  return path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

// Follows `parts` below `root` (a canonical folder) one part at a time, the
// way the file system will: every part that exists, a link included, must
// resolve inside root, and a folder that does not exist yet is made there
// (with `make`; without it the rest of the way is taken as it will be made).
// Returns the path to write, or empty when the way leaves root or ends on a
// folder or a dangling link.
QString WalkInside(const QString& root, const QStringList& parts, bool make) {
  QString dir = root;
  for (int i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    const QString next = dir + QLatin1Char('/') + parts[i];
    const QFileInfo fi(next);
    if (!fi.isSymLink() && !fi.exists()) {
      if (last) return next;
      if (!make) return dir + QLatin1Char('/') + parts.mid(i).join(QLatin1Char('/'));
      if (!QDir(dir).mkdir(parts[i])) return {};
      dir = next;
      continue;
    }
    // An existing part, link or not, is judged by where it really resolves.
    const QString real = fi.canonicalFilePath();  // empty for a dangling link
    if (real.isEmpty() || !AtOrBelow(real, root)) return {};
    const bool folder = QFileInfo(real).isDir();
    if (last) return folder ? QString() : real;
    if (!folder) return {};
    dir = real;
  }
  return {};
}

}  // namespace

QList<TZipEntry> ListZip(const QString& archiveName) {
  ZipReader r(archiveName);
  QList<TZipEntry> list;
  const zip_int64_t n = zip_get_num_entries(r.za(), 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    // Entries libzip cannot describe are left out.
    if (zip_stat_index(r.za(), zip_uint64_t(i), 0, &st) != 0) continue;
    TZipEntry e;
    e.Name = QString::fromUtf8(st.name);
    e.Size = qint64(st.size);
    e.Packed = qint64(st.comp_size);
    e.Method = st.comp_method == ZIP_CM_STORE ? QStringLiteral("Stored") : QStringLiteral("Deflated");
    e.Crc = st.crc;
    e.Encrypted = st.encryption_method != ZIP_EM_NONE;
    e.Time = QDateTime::fromSecsSinceEpoch(st.mtime);
    list << e;
  }
  return list;
}

QStringList ExtractZip(const QString& archiveName, const QString& password, const QString& targetFolder,
                       const std::function<void(const QString&, int)>& progress) {
  ZipReader r(archiveName);
  // The password applies to every encrypted entry.
  if (!password.isEmpty()) zip_set_default_password(r.za(), password.toLatin1().constData());
  const zip_int64_t n = zip_get_num_entries(r.za(), 0);
  // Where each entry goes: its target folder (made when missing, then taken
  // with every link resolved) and its name's parts below it. Every entry is
  // checked before the first one is written.
  struct Place {
    zip_int64_t index;
    QString stored, root;
    QStringList parts;
    time_t mtime;
  };
  std::vector<Place> places;
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    if (zip_stat_index(r.za(), zip_uint64_t(i), 0, &st) != 0) continue;
    Place p{i, QString::fromUtf8(st.name), {}, {}, st.mtime};
    // Folder entries are not extracted; folders come from the file names.
    if (p.stored.endsWith(QLatin1Char('/'))) continue;
    QString folder = targetFolder;
    QString name = p.stored;
    if (folder.isEmpty()) {
      // Back where it came from: a stored drive letter, else drive C:.
      const bool drive = name.size() >= 2 && name[1] == QLatin1Char(':');
      // With no target, "Data/a.txt" goes below the local form of "C:\".
      folder = PathMap::toLocal((drive ? name.left(2) : QStringLiteral("C:")) + QLatin1Char('\\'));
      if (drive) name = name.mid(2);
    }
    p.parts = NameParts(name);
    if (p.parts.isEmpty())
      throw TZipError(QStringLiteral("Refused to restore ") + p.stored + QStringLiteral(": the name leaves the target folder"));
    QDir().mkpath(folder);
    // The folder is made, then taken canonical so links in it are resolved before the checks.
    p.root = QFileInfo(folder).canonicalFilePath();
    if (p.root.isEmpty()) throw TZipError(QStringLiteral("Cannot write ") + folder);
    // Checked without making folders, so a refused name leaves nothing made by the walk.
    if (WalkInside(p.root, p.parts, false).isEmpty())
      throw TZipError(QStringLiteral("Refused to restore ") + p.stored +
                      QStringLiteral(": a link or folder on its way leads out of the target folder ") + folder);
    places.push_back(p);
  }
  // Before anything is written: the lock registry and table journals are
  // never restored, and every table file to be replaced is taken from every
  // workstation (one that someone has open stops the restore here).
  TRestoreTableLocks tables;
  QSet<QByteArray> folders, held;
  std::vector<const Place*> todo;
  for (const Place& p : places) {
    const QByteArray target = QFile::encodeName(WalkInside(p.root, p.parts, false));
    if (NeverRestored(target)) continue;
    try {
      // A target reached by two entries is held once.
      if (!held.contains(target)) {
        held.insert(target);
        tables.Hold(target);
      }
    } catch (const EDatabaseError& e) {
      throw TZipError(e.Message());
    }
    folders.insert(target.left(target.lastIndexOf('/')));
    todo.push_back(&p);
  }
  // Temporary files left in the target folders by an earlier restore are removed before any new
  // one is made.
  for (const QByteArray& folder : std::as_const(folders)) RemoveLeftRestoreTemps(folder);
  QStringList written;
  for (const Place* place : todo) {
    const Place& p = *place;
    const zip_int64_t i = p.index;
    const QString& stored = p.stored;
    // Folders are made now, and the walk's result is checked again.
    const QString target = WalkInside(p.root, p.parts, true);
    if (target.isEmpty())
      throw TZipError(QStringLiteral("Refused to restore ") + stored +
                      QStringLiteral(": a link or folder on its way leads out of the target folder"));
    // Percent by entry index among all entries: entry 3 of 8 gives 37.
    if (progress) progress(stored, int(i * 100 / std::max<zip_int64_t>(1, n)));
    zip_file_t* zf = zip_fopen_index(r.za(), zip_uint64_t(i), 0);
    if (!zf) throw TZipError(stored + QStringLiteral(": ") + LibzipError(r.za()));
    // Written beside the target first; it takes the target's place whole.
    const QByteArray targetBytes = QFile::encodeName(target);
    const int cut = targetBytes.lastIndexOf('/');
    QByteArray temp;
    const int fd = CreateRestoreTemp(targetBytes.left(cut), targetBytes.mid(cut + 1), temp);
    if (fd < 0) {
      zip_fclose(zf);
      throw TZipError(QStringLiteral("Cannot write ") + target);
    }
    // Used for every failure after the temporary file exists: closes and removes it, and returns
    // the error to throw.
    const auto fail = [&](const QString& why) {
      ::close(fd);
      ::unlink(temp.constData());
      return TZipError(why);
    };
    QByteArray buf(1 << 16, Qt::Uninitialized);
    zip_int64_t got = 0;
    bool writeFailed = false;
    // Each chunk is written in full, retrying after a signal and stopping on a failed or zero
    // write; a read error leaves got negative.
    while (!writeFailed && (got = zip_fread(zf, buf.data(), zip_uint64_t(buf.size()))) > 0) {
      for (zip_int64_t done = 0; done < got;) {
        const ssize_t w = ::write(fd, buf.constData() + done, size_t(got - done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
          writeFailed = true;
          break;
        }
        done += w;
      }
    }
    const QString why = got < 0 ? QString::fromUtf8(zip_error_strerror(zip_file_get_error(zf))) : QString();
    zip_fclose(zf);
    if (got < 0) throw fail(stored + QStringLiteral(": ") + why);
    // fdatasync puts the data on disk before the file takes the target's place.
    if (writeFailed || ::fdatasync(fd) != 0) throw fail(QStringLiteral("Cannot write ") + target);
    GiveRestoredMode(fd, targetBytes);
    // Access and modification times both become the stored time.
    const struct timespec times[2] = {{p.mtime, 0}, {p.mtime, 0}};
    ::futimens(fd, times);
    if (PlaceRestoredFile(temp, targetBytes) != 0) throw fail(QStringLiteral("Cannot write ") + target);
    ::close(fd);
    written << target;
  }
  // A last call with no name reports completion.
  if (progress) progress(QString(), 100);
  return written;
}

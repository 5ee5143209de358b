// Archives about 200 MB of mixed generated files with compression and times
// `gzip -6` over the same files in the same run. The last line printed is
// ratio_vs_gzip=<archive time / gzip time>.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <thread>

#include "backup/archive_format.h"
#include "backup/archive_stream.h"
#include "backup/backup_errors.h"
#include "backup/backup_support.h"

namespace {

// Size and compression threads can be changed for experiments:
// BENCH_BACKUP_MB (default 200) and BENCH_BACKUP_THREADS (default 0 = one per core).
qint64 kTotal = 200ll * 1024 * 1024;
int gThreads = 0;
QElapsedTimer gClock;

// Letters, reports and notes: words from a small vocabulary.
QByteArray TextData(qint64 size, QRandomGenerator& rng) {
  static const char* const words[] = {
      "policy", "annuity", "client", "premium", "renewal", "agent", "commission", "beneficiary",
      "Smith", "Johnson", "insurance", "variable", "fixed", "deposit", "surrender", "rider",
      "the", "of", "and", "to", "for", "with", "account", "statement", "December", "2026"};
  QByteArray out;
  out.reserve(size + 32);
  int col = 0;
  while (out.size() < size) {
    const char* w = words[rng.bounded(int(std::size(words)))];
    out += w;
    col += int(strlen(w)) + 1;
    if (col > 70) {
      out += "\r\n";
      col = 0;
    } else {
      out += ' ';
    }
    if (rng.bounded(12) == 0) out += QByteArray::number(rng.bounded(100000));
  }
  out.truncate(size);
  return out;
}

// Table files: fixed-width records with numbers, names and empty space.
QByteArray TableData(qint64 size, QRandomGenerator& rng) {
  QByteArray out;
  out.reserve(size + 256);
  QByteArray record(128, '\0');
  while (out.size() < size) {
    record.fill('\0');
    const quint32 id = rng.generate();
    memcpy(record.data(), &id, 4);
    const QByteArray name = "CLIENT" + QByteArray::number(rng.bounded(5000));
    memcpy(record.data() + 8, name.constData(), size_t(name.size()));
    const double amount = rng.bounded(1000000) / 100.0;
    memcpy(record.data() + 48, &amount, 8);
    record[60 + rng.bounded(40)] = char(rng.bounded(256));
    out += record;
  }
  out.truncate(size);
  return out;
}

// Pictures and archives already compressed: random bytes.
QByteArray RandomData(qint64 size, QRandomGenerator& rng) {
  QByteArray out(size, Qt::Uninitialized);
  rng.fillRange(reinterpret_cast<quint32*>(out.data()), out.size() / 4);
  return out;
}

QStringList MakeFiles(const QString& folder) {
  QRandomGenerator rng(20261213);
  QStringList files;
  qint64 total = 0;
  int n = 0;
  while (total < kTotal) {
    const qint64 size = std::min<qint64>(kTotal - total, 16 * 1024 + rng.bounded(4 * 1024 * 1024));
    QByteArray data;
    switch (n % 4) {
      case 0:
      case 1: data = TextData(size, rng); break;
      case 2: data = TableData(size, rng); break;
      default: data = RandomData(size, rng); break;
    }
    const QString name = QStringLiteral("%1/file%2.dat").arg(folder).arg(n, 4, 10, QLatin1Char('0'));
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) {
      fprintf(stderr, "cannot write %s\n", qPrintable(name));
      exit(1);
    }
    files << name;
    total += size;
    ++n;
  }
  return files;
}

// Scan (size, checksum, date) and write the archive, as a backup run does.
qint64 WriteArchive(const QStringList& files, const QString& archive) {
  QList<TCatalogEntry> entries;
  for (const QString& name : files) {
    const QFileInfo fi(name);
    TCatalogEntry e;
    e.Name = name;
    e.Size = int32_t(fi.size());
    e.CRC = FileCRC32(name);
    e.Date = DateTimeToDays(fi.lastModified());
    entries << e;
  }
  const double scanned = gClock.nsecsElapsed() / 1e9;
  TStreamSettings settings;
  TArchiveStream stream(settings, archive, amWrite);
  WriteArchiveHeader(stream, {true, false, false, QStringLiteral("benchmark")});
  WriteCatalog(stream, entries);
  TBlockOptions options;
  options.Compress = true;
  options.Threads = gThreads;
  TBlockWriter writer(stream, options);
  for (const QString& name : files) {
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) throw EUB_FileOpenError(QStringLiteral("Could not open file ") + name);
    writer.WriteFile(f);
  }
  writer.Flush();
  const double written = gClock.nsecsElapsed() / 1e9;
  stream.Close();
  printf("scan %.3f s, blocks %.3f s, close %.3f s\n", scanned, written - scanned,
         gClock.nsecsElapsed() / 1e9 - written);
  return stream.Counters().BytesWritten;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (qEnvironmentVariableIsSet("BENCH_BACKUP_MB")) kTotal = qEnvironmentVariableIntValue("BENCH_BACKUP_MB") * 1024ll * 1024;
  if (qEnvironmentVariableIsSet("BENCH_BACKUP_THREADS")) gThreads = qEnvironmentVariableIntValue("BENCH_BACKUP_THREADS");
  QTemporaryDir dir;
  if (!dir.isValid()) {
    fprintf(stderr, "no temporary folder\n");
    return 1;
  }
  const QString src = dir.path() + QStringLiteral("/src");
  QDir().mkpath(src);
  printf("generating %lld MB of mixed files...\n", kTotal >> 20);
  const QStringList files = MakeFiles(src);
  printf("files=%lld cores=%u\n", qint64(files.size()), std::thread::hardware_concurrency());

  QElapsedTimer t;
  t.start();
  gClock.start();
  qint64 archiveBytes = 0;
  try {
    archiveBytes = WriteArchive(files, dir.path() + QStringLiteral("/bench.arc"));
  } catch (const std::exception& e) {
    fprintf(stderr, "archive failed: %s\n", e.what());
    return 1;
  }
  const double archiveSec = t.nsecsElapsed() / 1e9;

  QProcess gzip;
  gzip.setStandardOutputFile(dir.path() + QStringLiteral("/bench.gz"));
  QStringList args{QStringLiteral("-6"), QStringLiteral("-c")};
  args << files;
  t.restart();
  gzip.start(QStringLiteral("gzip"), args);
  if (!gzip.waitForFinished(-1) || gzip.exitCode() != 0) {
    fprintf(stderr, "gzip failed: %s\n", qPrintable(gzip.errorString()));
    return 1;
  }
  const double gzipSec = t.nsecsElapsed() / 1e9;
  const qint64 gzBytes = QFileInfo(dir.path() + QStringLiteral("/bench.gz")).size();

  printf("archive: %.3f s, %lld bytes (%.1f%% of input)\n", archiveSec, archiveBytes,
         100.0 * double(archiveBytes) / double(kTotal));
  printf("gzip -6: %.3f s, %lld bytes (%.1f%% of input)\n", gzipSec, gzBytes,
         100.0 * double(gzBytes) / double(kTotal));
  printf("ratio_vs_gzip=%.3f\n", archiveSec / gzipSec);
  return 0;
}

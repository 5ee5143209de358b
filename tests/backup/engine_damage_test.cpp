// Damaged archives end to end through the engine: whatever one damaged
// byte, a cut or a volume that is missing or another set's costs, restore
// and verify agree on it file by file, name the files lost and their cause,
// and bring every other file back whole, on one thread and on four, for
// plain, compressed and encrypted archives.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include "backup/backup_support.h"
#include "backup/engine/file_names.h"
#include "backup/engine/ubackpro.h"
#include "backup_test_util.h"
#include "support/temp_dir.h"

namespace {

// Log bytes are read as Latin-1, one character per byte.
QString LogText(const QString& p) { return QString::fromLatin1(readFileBytes(p)); }
// Archive integers are read as little-endian 32-bit values at a byte offset.
int32_t Le32At(const QByteArray& b, int at) { return qFromLittleEndian<qint32>(b.constData() + at); }
void PutLe32At(QByteArray& b, int at, int32_t v) { qToLittleEndian<qint32>(v, b.data() + at); }

// Where one file's blocks lie in an archive on one disk file.
struct FileBlocks {
  QList<int> blocks;  // offsets of the data block headers
  int end = 0;        // offset of the end block
};

// Walks the block sequences of an undamaged archive.
QList<FileBlocks> WalkArchive(const QByteArray& a, bool encrypted, int* logicalEnd = nullptr) {
  // The catalogue's entry count is the 32-bit value right after the archive header. Block data
  // starts after the count and that many fixed-size entries, so five files put it at header + 4 +
  // 5 × kCatalogEntrySize.
  const int count = Le32At(a, kArchiveHeaderSize);
  int at = kArchiveHeaderSize + 4 + count * kCatalogEntrySize;
  QList<FileBlocks> out;
  for (int i = 0; i < count; ++i) {
    FileBlocks f;
    for (;;) {
      // The stored length is 4 bytes into each block header. A stored length of 0 marks a file's
      // end block, which is still a full header.
      const int stored = Le32At(a, at + 4);
      if (stored == 0) {
        f.end = at;
        at += kBlockHeaderSize;
        break;
      }
      f.blocks << at;
      // Encrypted data takes whole 8-byte cipher blocks, so a stored length of 300 occupies (300 +
      // 7) & ~7 = 304 bytes.
      at += kBlockHeaderSize + (encrypted ? (stored + 7) & ~7 : stored);
    }
    out << f;
  }
  // This is the offset just past the last end block. Bytes after it in the file belong to no
  // file's blocks.
  if (logicalEnd) *logicalEnd = at;
  return out;
}

struct Mode {
  const char* name;
  bool compress, encrypt;
};
// Every combination of compression and encryption.
const Mode kModes[] = {{"plain", false, false},
                       {"compressed", true, false},
                       {"encrypted", false, true},
                       {"compressed and encrypted", true, true}};

const QString kKey = QStringLiteral("damage-pass-1");

class EngineDamageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The files are written and named in this order. The damage test asserts the catalogue follows
    // it, so walk[i] is names[i].
    src = tmp.mkdir(QStringLiteral("data"));
    // In this order in the catalogue: the damage goes to TARGET.TXT, with
    // files before and after it.
    const QList<std::pair<QString, QByteArray>> files{{"FIRST.TXT", TextBytes(50000)},
                                                      {"TARGET.TXT", TextBytes(100000)},
                                                      {"SMALL.TXT", TextBytes(300)},
                                                      {"EMPTY.DAT", QByteArray()},
                                                      {"LAST.BIN", RandomBytes(70000, 5)}};
    for (const auto& [name, bytes] : files) {
      ASSERT_TRUE(WriteTestFile(src + "/" + name, bytes));
      names << name;
    }
    original = ReadTree(src);
  }

  // Lists each file by full path and logs to run.log. Compression and encryption follow the mode,
  // and the key is always set.
  void Setup(TUBackPro& e, const Mode& m, const QString& base, int threads) {
    e.IncludeNames.clear();
    for (const QString& n : names) e.IncludeNames << src + "/" + n;
    e.BackupDestination = tmp.file(QStringLiteral("dest"));
    e.ArchiveBaseName = base;
    e.AskForNextDisk = false;
    e.LogFileMode = LFM_CreateNew;
    e.LogFileName = tmp.file(QStringLiteral("run.log"));
    e.CompressData = m.compress ? CDM_MaxCompression : CDM_NoCompression;
    e.EncryptData = m.encrypt;
    e.EncryptKey = kKey;
    e.KeepArchiveFlags = true;
    e.Threads = threads;
  }

  // What a restore into an empty folder and a verify of the archive say.
  struct Outcome {
    // Stays -1 unless the run happened.
    int restored = -1, verified = -1;
    Tree tree;
    QString restoreLog, verifyLog;
  };
  Outcome Run(const Mode& m, const QString& base, int threads, const QString& key = kKey) {
    Outcome o;
    const QString out = tmp.file(QStringLiteral("out"));
    // Cleared first, so the tree shows this restore's files alone.
    QDir(out).removeRecursively();
    TUBackPro r;
    Setup(r, m, base, threads);
    // Overridden after Setup so a run can use a different password.
    r.EncryptKey = key;
    r.LogFileName = tmp.file(QStringLiteral("restore.log"));
    r.IncludeNames = {QStringLiteral("*.*")};
    r.RecurseSubDir = true;
    r.RedirectRestore = true;
    r.RestoreTo = out;
    o.restored = r.Restore();
    // A redirected restore recreates the source's full path under out, so the files are read from
    // out followed by src's absolute path.
    o.tree = ReadTree(out + src);
    o.restoreLog = LogText(r.LogFileName);
    TUBackPro v;
    Setup(v, m, base, threads);
    v.EncryptKey = key;
    v.LogFileName = tmp.file(QStringLiteral("verify.log"));
    o.verified = v.Verify();
    o.verifyLog = LogText(v.LogFileName);
    return o;
  }

  // The files `lost` are missing from the restore, each named in both logs
  // with one of `causes`; every other file came back whole and verified.
  void ExpectOnlyLost(const Outcome& o, const QStringList& lost, const QStringList& causes) {
    for (const QString& n : names) {
      SCOPED_TRACE(n.toStdString());
      // Logs name entries by the backslash form of the full source path.
      const QString entry = BackslashForm(src + "/" + n);
      if (lost.contains(n)) {
        EXPECT_FALSE(o.tree.contains(n));
        bool named = false, verifyNamed = false;
        for (const QString& cause : causes) {
          // && binds tighter than ||, so named turns true once one cause's "Error (" text and the
          // restore message both appear. They may sit anywhere in the log.
          named = named || o.restoreLog.contains("Error (" + cause) &&
                               o.restoreLog.contains(") occured during restore of " + entry);
          verifyNamed = verifyNamed || o.verifyLog.contains("Error (" + cause) &&
                                           o.verifyLog.contains(") occured during verification of " + entry);
        }
        EXPECT_TRUE(named) << o.restoreLog.toStdString();
        EXPECT_TRUE(verifyNamed) << o.verifyLog.toStdString();
        // A lost file must not also be reported as verified.
        EXPECT_FALSE(o.verifyLog.contains(entry + " verified ok"));
      } else {
        EXPECT_EQ(o.tree.value(n), original.value(n));
        EXPECT_TRUE(o.restoreLog.contains(entry + " successfully restored to ")) << o.restoreLog.toStdString();
        EXPECT_TRUE(o.verifyLog.contains(entry + " verified ok")) << o.verifyLog.toStdString();
      }
    }
    // Restore and verify agree on the run as a whole.
    if (lost.isEmpty()) {
      EXPECT_EQ(o.restored, 0) << o.restoreLog.toStdString();
      EXPECT_EQ(o.verified, 0) << o.verifyLog.toStdString();
    } else {
      // Any lost file makes both runs return 9, whose message is the archive read error.
      EXPECT_EQ(o.restored, 9) << o.restoreLog.toStdString();
      EXPECT_EQ(o.verified, 9) << o.verifyLog.toStdString();
      EXPECT_EQ(BackupErrorMessage(o.restored), QStringLiteral("Error during read of a backup archive."));
    }
  }

  // The log names the files in the order of the archive.
  void ExpectArchiveOrder(const QString& log) {
    // Files absent from the log are skipped. Each one found must appear after the last one found,
    // with one thread and with four.
    int last = -1;
    for (const QString& n : names) {
      const int at = log.indexOf(BackslashForm(src + "/" + n));
      if (at < 0) continue;
      EXPECT_GT(at, last) << n.toStdString() << "\n" << log.toStdString();
      last = at;
    }
  }

  TempDir tmp;
  QString src;
  QStringList names;
  Tree original;
};

TEST_F(EngineDamageTest, EachDamageCostsOnlyTheFilesItTouches) {
  const QString crc = QStringLiteral("CRC checksum is different");
  const QString zip = QStringLiteral("Decompressed block has not the right length");
  const QString header = QStringLiteral("Blockheader damaged");
  const QString early = QStringLiteral("Early end of file detected");
  const QString premature = QStringLiteral("Premature end of file");
  // A first block header that cannot start a file sends the reader looking
  // for the file's blocks further on.
  const QString notFound = QStringLiteral("The file's blocks were not found");
  for (const Mode& m : kModes) {
    SCOPED_TRACE(m.name);
    TUBackPro b;
    Setup(b, m, QStringLiteral("GOOD.UBK"), 1);
    b.LogFileName = tmp.file(QStringLiteral("backup.log"));
    ASSERT_EQ(b.Backup(), 0) << LogText(b.LogFileName).toStdString();
    ASSERT_EQ(b.FileList.size(), names.size());
    // The catalogue order equals names, so walk[1] is TARGET.TXT and walk[4] is LAST.BIN.
    for (int i = 0; i < names.size(); ++i) ASSERT_EQ(NameFilePart(b.FileList[i].Name), names[i]);
    const QString good = tmp.file(QStringLiteral("dest/GOOD.UBK"));
    const QByteArray bytes = readFileBytes(good);
    int logicalEnd = 0;
    const QList<FileBlocks> walk = WalkArchive(bytes, m.encrypt, &logicalEnd);
    const FileBlocks& target = walk[1];
    // TARGET.TXT's 100000 bytes take exactly four data blocks in every mode, so blocks[0] to
    // blocks[3] and end all exist for the cases.
    ASSERT_EQ(target.blocks.size(), 4);
    // Skips the count and FIRST.TXT's entry. As the cases use it, an entry holds the size at +256
    // and the checksum at +260.
    const int entry = kArchiveHeaderSize + 4 + kCatalogEntrySize;  // TARGET.TXT's catalogue entry

    struct Case {
      QString name;
      std::function<void(QByteArray&)> damage;
      QStringList lost;
      QStringList causes;
    } cases[] = {
        {"a byte of a block's data",
         [&](QByteArray& a) { a[target.blocks[1] + kBlockHeaderSize + 5] ^= 0x20; }, {"TARGET.TXT"}, {crc, zip}},
        {"a block header's source length",
         [&](QByteArray& a) { a[target.blocks[0] + 1] ^= 0xFF; }, {"TARGET.TXT"}, {header, zip, notFound}},
        {"a block header's stored length (the blocks after it are out of step)",
         [&](QByteArray& a) { a[target.blocks[1] + 5] ^= 0x7F; }, {"TARGET.TXT"}, {header, zip, crc, notFound}},
        {"the first block header's stored length",
         [&](QByteArray& a) { a[target.blocks[0] + 4] ^= 0x10; }, {"TARGET.TXT"}, {header, zip, crc, notFound}},
        {"a block header's compression flag",
         [&](QByteArray& a) { a[target.blocks[2] + 8] ^= 1; }, {"TARGET.TXT"}, {header, zip}},
        {"the end block's kind byte", [&](QByteArray& a) { a[target.end + 9] = 1; }, {"TARGET.TXT"}, {header}},
        {"the end block's first byte", [&](QByteArray& a) { a[target.end] = 7; }, {"TARGET.TXT"}, {header}},
        {"the catalogue's checksum", [&](QByteArray& a) { a[entry + 260] ^= 0x04; }, {"TARGET.TXT"}, {crc}},
        {"the catalogue's size",
         [&](QByteArray& a) { PutLe32At(a, entry + 256, Le32At(a, entry + 256) + 1); }, {"TARGET.TXT"}, {crc}},
        {"cut inside the last unit, after the last end block",
         [&](QByteArray& a) { a.truncate(logicalEnd + 3); }, {}, {}},
        {"cut right after the last end block", [&](QByteArray& a) { a.truncate(logicalEnd); }, {}, {}},
        {"cut inside the last file's data",
         [&](QByteArray& a) { a.truncate(walk[4].blocks[0] + 100); }, {"LAST.BIN"}, {early, premature}},
        {"cut inside the damaged file's data",
         [&](QByteArray& a) { a.truncate(target.blocks[2] + 4); },
         {"TARGET.TXT", "SMALL.TXT", "EMPTY.DAT", "LAST.BIN"},
         {early, premature}},
    };
    // The cut 3 bytes past the logical end must fall inside the file, or that case would cut
    // nothing.
    ASSERT_LT(logicalEnd + 3, bytes.size()) << "the last unit has room behind the data";
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name.toStdString());
      // Each case starts from a fresh copy of the good archive with its one damage applied.
      DamagedCopy(tmp, good, c.damage, QStringLiteral("dest/BAD.UBK"));
      for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        const Outcome o = Run(m, QStringLiteral("BAD.UBK"), threads);
        ExpectOnlyLost(o, c.lost, c.causes);
        ExpectArchiveOrder(o.restoreLog);
        // The backup ran clean, so no file may be reported as left out by it.
        EXPECT_FALSE(o.restoreLog.contains("was left out by the backup")) << o.restoreLog.toStdString();
      }
    }
  }
}

TEST_F(EngineDamageTest, AWrongPasswordIsNamedAsSuchAndWritesNothing) {
  for (const Mode& m : kModes) {
    if (!m.encrypt) continue;
    SCOPED_TRACE(m.name);
    TUBackPro b;
    Setup(b, m, QStringLiteral("GOOD.UBK"), 1);
    ASSERT_EQ(b.Backup(), 0);
    for (const int threads : {1, 4}) {
      SCOPED_TRACE(threads);
      const Outcome o = Run(m, QStringLiteral("GOOD.UBK"), threads, QStringLiteral("not-the-password"));
      // A wrong password gives 14 from both restore and verify, not the read error 9.
      EXPECT_EQ(o.restored, 14) << o.restoreLog.toStdString();
      EXPECT_EQ(o.verified, 14) << o.verifyLog.toStdString();
      for (const QString& n : names)
        if (!original.value(n).isEmpty()) EXPECT_FALSE(o.tree.contains(n)) << n.toStdString();
      EXPECT_TRUE(o.restoreLog.contains("the password is wrong")) << o.restoreLog.toStdString();
      EXPECT_TRUE(o.verifyLog.contains("the password is wrong")) << o.verifyLog.toStdString();
      EXPECT_TRUE(o.restoreLog.contains(UBackErrorText(14)));
    }
  }
}

TEST_F(EngineDamageTest, AMissingOrForeignVolumeCostsTheFilesOnIt) {
  // Each file on volumes of their own: 32,768-byte volumes, files of a unit
  // or more.
  for (const Mode& m : kModes) {
    SCOPED_TRACE(m.name);
    const auto spanned = [&](TUBackPro& e, const QString& base) {
      Setup(e, m, base, 1);
      e.SpanDisks = true;
      // 32,768-byte volumes, so the five files spread over several volumes.
      e.MaxSplitSize = 32768;
    };
    TUBackPro b;
    spanned(b, QStringLiteral("SET"));
    ASSERT_EQ(b.Backup(), 0);
    // Another set of the same size and shape, with other contents.
    const QString otherSrc = tmp.mkdir(QStringLiteral("other"));
    TUBackPro other;
    spanned(other, QStringLiteral("OTHER"));
    other.IncludeNames.clear();
    for (const QString& n : names) {
      // Same names and sizes as the real set, but other bytes from seed 77, so OTHER.002 has the
      // right shape and the wrong contents.
      ASSERT_TRUE(WriteTestFile(otherSrc + "/" + n, RandomBytes(original.value(n).size(), 77)));
      other.IncludeNames << otherSrc + "/" + n;
    }
    ASSERT_EQ(other.Backup(), 0);
    const QString dest = tmp.file(QStringLiteral("dest"));
    // Volume 2 must have volumes after it, or losing it would only cut the stream short.
    ASSERT_TRUE(QFileInfo::exists(dest + "/SET.003")) << "volumes after the damaged one";
    // The files with bytes on volume 2 (the second unit of the stream).
    QByteArray stream;
    // Appending SET.001, SET.002 and so on gives the byte stream that WalkArchive reads as one
    // archive.
    for (int n = 1; QFileInfo::exists(VolumeFileName(dest + "/SET", n)); ++n)
      stream += readFileBytes(VolumeFileName(dest + "/SET", n));
    QStringList onTwo;
    const QList<FileBlocks> walk = WalkArchive(stream, m.encrypt);
    for (int i = 0; i < walk.size(); ++i) {
      const int start = walk[i].blocks.isEmpty() ? walk[i].end : walk[i].blocks[0];
      // Volumes split the stream at multiples of kArchiveUnit. A file has bytes on volume 2 when
      // it starts before 2 × kArchiveUnit and its end block reaches past kArchiveUnit.
      if (start < 2 * kArchiveUnit && walk[i].end + kBlockHeaderSize > kArchiveUnit) onTwo << names[i];
    }
    ASSERT_FALSE(onTwo.isEmpty());
    // At most three of the five files may touch volume 2, leaving at least two that must come back
    // whole.
    ASSERT_LT(onTwo.size(), names.size() - 1);

    for (const bool foreign : {false, true}) {
      SCOPED_TRACE(foreign ? "another set's volume 2" : "volume 2 missing");
      QDir(tmp.file(QStringLiteral("bad"))).removeRecursively();
      const QString bad = tmp.mkdir(QStringLiteral("bad"));
      for (const QString& f : QDir(dest).entryList({QStringLiteral("SET.*")}, QDir::Files))
        QFile::copy(dest + "/" + f, bad + "/" + f);
      // Volume 2 is taken away. In the foreign case it is replaced by the other set's second
      // volume under this set's name.
      QFile::remove(bad + "/SET.002");
      if (foreign) QFile::copy(dest + "/OTHER.002", bad + "/SET.002");

      for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        const QString out = tmp.file(QStringLiteral("out"));
        QDir(out).removeRecursively();
        TUBackPro r;
        spanned(r, QStringLiteral("SET"));
        r.Threads = threads;
        r.BackupDestination = bad;
        r.LogFileName = tmp.file(QStringLiteral("restore.log"));
        r.IncludeNames = {QStringLiteral("*.*")};
        r.RedirectRestore = true;
        r.RestoreTo = out;
        const int restored = r.Restore();
        const QString log = LogText(r.LogFileName);
        TUBackPro v;
        spanned(v, QStringLiteral("SET"));
        v.Threads = threads;
        v.BackupDestination = bad;
        v.LogFileName = tmp.file(QStringLiteral("verify.log"));
        const int verified = v.Verify();
        const QString verifyLog = LogText(v.LogFileName);
        EXPECT_EQ(restored, 9) << log.toStdString();
        EXPECT_EQ(verified, 9) << verifyLog.toStdString();
        if (!foreign) {
          EXPECT_TRUE(log.contains("Volume 2 of the backup set is missing")) << log.toStdString();
          EXPECT_TRUE(verifyLog.contains("Volume 2 of the backup set is missing")) << verifyLog.toStdString();
          EXPECT_TRUE(r.FirstFileError().startsWith("Volume 2 of the backup set is missing: ")) << r.FirstFileError().toStdString();
          EXPECT_EQ(v.FirstFileError(), r.FirstFileError());
          // A missing volume is reported by its own message rather than by error text 7.
          EXPECT_FALSE(log.contains(UBackErrorText(7)));
        }
        // The files on volume 2 are lost, every other one is whole (an empty
        // file is whole wherever its end block is found); restore and verify
        // agree file by file.
        const Tree tree = ReadTree(out + src);
        for (const QString& n : names)
          if (n != "EMPTY.DAT") EXPECT_EQ(tree.contains(n), !onTwo.contains(n)) << n.toStdString();
        // Every file that was restored must match its original byte for byte.
        for (auto it = tree.begin(); it != tree.end(); ++it) EXPECT_EQ(it.value(), original.value(it.key()));
        for (const QString& n : names) {
          const QString entry = BackslashForm(src + "/" + n);
          EXPECT_EQ(tree.contains(n), verifyLog.contains(entry + " verified ok")) << n.toStdString();
          if (!tree.contains(n)) EXPECT_TRUE(log.contains(") occured during restore of " + entry)) << n.toStdString();
        }
      }
    }
    QDir(otherSrc).removeRecursively();
    // Empties both folders so the next mode starts with no volumes from this one.
    for (const QString& f : QDir(dest).entryList(QDir::Files)) QFile::remove(dest + "/" + f);
  }
}

}  // namespace

// An archive whose catalogue cannot be read says why, to the log and to the
// caller: cut before or inside it, or an entry count too high or too low
// for the entries there (too low, the files past the count would be passed
// over without a word).
TEST_F(EngineDamageTest, AnUnreadableCatalogueNamesTheCause) {
  // Plain mode only, so entry offsets are not affected by compression or encryption.
  const Mode& m = kModes[0];
  TUBackPro b;
  Setup(b, m, QStringLiteral("GOOD.UBK"), 1);
  ASSERT_EQ(b.Backup(), 0);
  const QString good = tmp.file(QStringLiteral("dest/GOOD.UBK"));
  // Overwrites the 32-bit entry count right after the archive header.
  const auto count = [](int n) { return [n](QByteArray& a) { PutLe32At(a, kArchiveHeaderSize, n); }; };
  const auto cut = [](int at) { return [at](QByteArray& a) { a.truncate(at); }; };
  const QString wrong = QStringLiteral("the catalogue's entry count is wrong: it lists %1 files, but 5 entries are there");
  const struct {
    const char* name;
    std::function<void(QByteArray&)> damage;
    QString cause;
  } cases[] = {
      {"cut before the catalogue", cut(kArchiveHeaderSize + 2), "the archive ends before its catalogue"},
      {"cut inside the catalogue", cut(kArchiveHeaderSize + 4 + 2 * kCatalogEntrySize + 100),
       "the archive ends inside its catalogue, after 2 of the 5 entries it lists"},
      {"a count too high", count(7), wrong.arg(7)},
      {"a count far too high", count(1000000), wrong.arg(1000000)},
      {"a count too low", count(3), wrong.arg(3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DamagedCopy(tmp, good, c.damage, QStringLiteral("dest/BAD.UBK"));
    const Outcome o = Run(m, QStringLiteral("BAD.UBK"), 1);
    EXPECT_EQ(o.restored, 9);
    EXPECT_EQ(o.verified, 9);
    // No catalogue means no file at all is restored.
    EXPECT_TRUE(o.tree.isEmpty());
    for (const QString& log : {o.restoreLog, o.verifyLog}) {
      EXPECT_TRUE(log.contains(UBackErrorText(9))) << log.toStdString();
      EXPECT_TRUE(log.contains(c.cause)) << log.toStdString();
    }
    TUBackPro listing;
    Setup(listing, m, QStringLiteral("BAD.UBK"), 1);
    listing.LogFileMode = LFM_NoLog;
    // Listing the catalogue fails with 9 too, and RunError carries the same cause, since this
    // object writes no log.
    EXPECT_EQ(listing.Catalog(), 9);
    EXPECT_TRUE(listing.RunError().contains(c.cause)) << listing.RunError().toStdString();
  }
}

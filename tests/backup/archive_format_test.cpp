/*
 * Tests the backup archive format from end to end: WriteTestArchive writes a list of files,
 * ReadTestArchive or a TBlockReader reads them back, and the raw bytes are checked at fixed
 * offsets. One temporary tree, built once per suite, holds files of the sizes around the
 * 32768-byte block edge. Damage tests copy a good archive with DamagedCopy, alter chosen bytes and
 * expect a result code and message from ResultOf, reading on one thread and on four. Other tests
 * cover key lengths, the 277-byte catalogue entry, core counting through the process's CPU
 * affinity, and where restored files are placed.
 */
#include <gtest/gtest.h>
#include <sched.h>

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include "backup/archive_format.h"
#include "backup/backup_support.h"
#include "backup/blowfish.h"
#include "backup_test_util.h"
#include "support/temp_dir.h"

namespace {

// The header takes 263 bytes, the entry count 4 and each catalogue entry 277, so with one entry
// the first block header starts at 544.
constexpr int kFirstBlock = 263 + 4 + 277;  // header, count and one entry

// Reads a signed little-endian 32-bit value, so a stored -1 comes back as -1. The caller must
// leave four bytes after at.
int32_t Le32At(const QByteArray& b, int at) { return qFromLittleEndian<qint32>(b.constData() + at); }
// Overwrites four bytes in place. The array's length stays as it is.
void PutLe32At(QByteArray& b, int at, int32_t v) { qToLittleEndian<qint32>(v, b.data() + at); }

// A tree of the sizes that matter: empty, one byte, exactly one block, one
// byte more, and a few MB of text and binary data.
class ArchiveFormatTest : public ::testing::Test {
 protected:
  // Built once and shared by every test of the fixture. The order of files_ is the order the
  // archive lists its entries, because the round trip compares entries[i] with files_->at(i).
  // 32768 bytes is exactly one block, and 32769 runs one byte into a second block.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    files_ = new QStringList{
        dir_->write("src/empty.txt", ""),
        dir_->write("src/one.bin", "\x7F"),
        dir_->write("src/block.txt", TextBytes(32768)),
        dir_->write("src/block1.bin", RandomBytes(32769, 7)),
        dir_->write("src/deep/letters.txt", TextBytes(2500000)),
        dir_->write("src/deep/scan.bin", RandomBytes(700000, 11) + TextBytes(300000)),
    };
  }
  // files_ holds paths inside dir_, so the list goes first.
  static void TearDownTestSuite() {
    delete files_;
    delete dir_;
  }
  static TempDir* dir_;
  static QStringList* files_;
};
TempDir* ArchiveFormatTest::dir_ = nullptr;
QStringList* ArchiveFormatTest::files_ = nullptr;

}  // namespace

// Eight runs, one for each pairing of compress, encrypt, and a split of 0 or 100000 bytes.
TEST_F(ArchiveFormatTest, RoundTripsEveryCombinationOfOptions) {
  const QString key = "correct horse battery";
  int n = 0;
  for (bool compress : {false, true}) {
    for (bool encrypt : {false, true}) {
      for (qint64 split : {qint64(0), qint64(100000)}) {
        ArchiveOptions o;
        o.compress = compress;
        o.encrypt = encrypt;
        o.key = key;
        o.span = split > 0;
        o.split = split;
        // Odd runs write on 4 threads and even runs on 1. Reads use 4 threads when n%4 is 0 or 3,
        // so run 0 writes 1 and reads 4, run 1 writes 4 and reads 1, run 2 uses 1 and 1, and run 3
        // uses 4 and 4.
        o.threads = (n % 2) ? 4 : 1;
        o.comment = "run " + QString::number(n);
        // Written and read on one thread or several, in every pairing.
        const int readThreads = (n % 4 == 0 || n % 4 == 3) ? 4 : 1;
        SCOPED_TRACE(QString("compress %1 encrypt %2 split %3 threads %4 read on %5")
                         .arg(compress).arg(encrypt).arg(split).arg(o.threads).arg(readThreads).toStdString());
        TempDir out;
        // A spanned archive is given a base name inside a folder, and its volumes take numbered
        // suffixes beside it.
        const QString base = out.file(o.span ? "vol/arch" : "arch.arc");
        // ResultOf turns a failure into its result code and gives 0 when the call completes.
        ASSERT_EQ(ResultOf([&] { WriteTestArchive(base, *files_, o); }), 0);
        // The reader is told about spanning through its own settings, not only through the header
        // flag checked below.
        TStreamSettings s;
        s.SpanDisks = o.span;
        ReadBack r;
        ASSERT_EQ(ResultOf([&] { r = ReadTestArchive(base, key, s, readThreads); }), 0);
        EXPECT_EQ(r.header.Compressed, compress);
        EXPECT_EQ(r.header.Encrypted, encrypt);
        EXPECT_EQ(r.header.Spanned, o.span);
        EXPECT_EQ(r.header.Comment, o.comment);
        ASSERT_EQ(r.entries.size(), files_->size());
        for (int i = 0; i < files_->size(); ++i) {
          const QByteArray original = readFileBytes(files_->at(i));
          EXPECT_EQ(r.entries[i].Name, files_->at(i));
          EXPECT_EQ(r.entries[i].Size, original.size());
          EXPECT_EQ(r.entries[i].CRC, UpdateFileCRC(kFileCRCStart, original.constData(), original.size()));
          EXPECT_TRUE(r.contents[i] == original) << files_->at(i).toStdString();
        }
        // About 730000 random bytes do not shrink, so they cannot fit one 100000-byte volume, and
        // a second volume must exist.
        if (o.span) EXPECT_TRUE(QFile::exists(out.file("vol/arch.002")));
        ++n;
      }
    }
  }
}

// The same options written on 1 and on 8 threads must give byte-identical archives. Parallel
// compression and encryption may not change what is written or the order of its blocks.
TEST_F(ArchiveFormatTest, ThreadsDoNotChangeTheBytesWritten) {
  TempDir out;
  ArchiveOptions o;
  o.compress = true;
  o.encrypt = true;
  o.key = "12345678";
  o.threads = 1;
  WriteTestArchive(out.file("serial.arc"), *files_, o);
  o.threads = 8;
  WriteTestArchive(out.file("parallel.arc"), *files_, o);
  EXPECT_TRUE(readFileBytes(out.file("serial.arc")) == readFileBytes(out.file("parallel.arc")));
}

// "One per core" counts the cores the process may run on (taskset, a
// container's share), not the machine's: threads past them only wait.
TEST(ArchiveFormat, OnePerCoreCountsTheCoresTheProcessMayUse) {
  // The expected count is the number of CPUs set in this process's affinity mask.
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &all)) cpus.push_back(c);
  EXPECT_EQ(UsableCores(), int(cpus.size()));
  for (size_t n : {size_t(1), size_t(2)}) {
    // Skips any narrower mask that the process has too few CPUs to fill.
    if (n > cpus.size()) continue;
    cpu_set_t some;
    CPU_ZERO(&some);
    for (size_t i = 0; i < n; ++i) CPU_SET(cpus[i], &some);
    ASSERT_EQ(sched_setaffinity(0, sizeof(some), &some), 0);
    EXPECT_EQ(UsableCores(), int(n));
  }
  // Restores the full mask so later tests in the same process are not held to one or two cores.
  ASSERT_EQ(sched_setaffinity(0, sizeof(all), &all), 0);
}

// One empty file gives a whole 32768-byte unit. It holds the magic, the flag bytes at 4 and 5, the
// count at 263, the entry at 267, and a zeroed 10-byte block header that ends the file.
TEST(ArchiveFormat, EmptyFileArchiveLayout) {
  TempDir dir;
  const QString empty = dir.write("empty.txt", "");
  WriteTestArchive(dir.file("a.arc"), {empty}, {});
  const QByteArray b = readFileBytes(dir.file("a.arc"));
  ASSERT_EQ(b.size(), 32768);
  EXPECT_EQ(b.left(4), QByteArray("\xDD\xCC\xBB\x7A"));
  EXPECT_EQ(b.mid(4, 4), QByteArray("\0\0\0\0", 4));  // flags and comment length
  EXPECT_EQ(Le32At(b, 263), 1);
  // A name is stored as a length byte followed by its characters in a 256-byte field, which is why
  // the size sits at 267+256.
  EXPECT_EQ(int(uint8_t(b[267])), empty.size());
  EXPECT_EQ(b.mid(268, empty.size()), empty.toLatin1());
  EXPECT_EQ(Le32At(b, 267 + 256), 0);                     // size
  EXPECT_EQ(uint32_t(Le32At(b, 267 + 260)), 0xFFFFFFFFu);  // checksum of an empty file
  EXPECT_EQ(b[267 + 276], '\0');                          // select flag
  // An empty file has no data blocks, only the all-zero header that closes it.
  EXPECT_EQ(b.mid(kFirstBlock, 10), QByteArray(10, '\0'));
}

// A block header is 10 bytes: the source length, the stored length, and a byte at +8 that is 1 for
// a zlib stream and 0 for raw bytes.
TEST(ArchiveFormat, BlockLayout) {
  TempDir dir;
  const QString exact = dir.write("exact.bin", RandomBytes(32768, 1));
  const QString over = dir.write("over.bin", RandomBytes(32769, 2));
  WriteTestArchive(dir.file("plain.arc"), {exact}, {});
  QByteArray b = readFileBytes(dir.file("plain.arc"));
  EXPECT_EQ(Le32At(b, kFirstBlock), 32768);
  EXPECT_EQ(Le32At(b, kFirstBlock + 4), 32768);
  EXPECT_EQ(b[kFirstBlock + 8], '\0');
  // After the one full block, the next 10 bytes are the zeroed end header.
  EXPECT_EQ(b.mid(kFirstBlock + 10 + 32768, 10), QByteArray(10, '\0'));

  // Random data does not shrink: stored as it is even in a compressed archive.
  ArchiveOptions zipped;
  zipped.compress = true;
  WriteTestArchive(dir.file("over.arc"), {over}, zipped);
  b = readFileBytes(dir.file("over.arc"));
  // Byte 4 is the compressed flag and byte 5 the encrypted flag, as the five.arc case shows.
  EXPECT_EQ(b[4], '\1');
  EXPECT_EQ(Le32At(b, kFirstBlock), 32768);
  EXPECT_EQ(Le32At(b, kFirstBlock + 4), 32768);
  EXPECT_EQ(b[kFirstBlock + 8], '\0');
  // The second header follows the 10-byte header and 32768 raw bytes. It holds the one extra byte,
  // whose payload sits at second+10, so the end header is at second+11.
  const int second = kFirstBlock + 10 + 32768;
  EXPECT_EQ(Le32At(b, second), 1);
  EXPECT_EQ(Le32At(b, second + 4), 1);
  EXPECT_EQ(b.mid(second + 11, 10), QByteArray(10, '\0'));

  // Text shrinks and is stored as a zlib stream.
  const QString text = dir.write("text.txt", TextBytes(5000));
  WriteTestArchive(dir.file("text.arc"), {text}, zipped);
  b = readFileBytes(dir.file("text.arc"));
  EXPECT_EQ(Le32At(b, kFirstBlock), 5000);
  EXPECT_LT(Le32At(b, kFirstBlock + 4), 5000);
  EXPECT_EQ(b[kFirstBlock + 8], '\1');
  EXPECT_EQ(uint8_t(b[kFirstBlock + 10]), 0x78);  // zlib header

  // Encrypted: five stored bytes take eight payload bytes.
  const QString five = dir.write("five.txt", "hello");
  ArchiveOptions secret;
  secret.encrypt = true;
  secret.key = "password";
  WriteTestArchive(dir.file("five.arc"), {five}, secret);
  b = readFileBytes(dir.file("five.arc"));
  // The stored length stays 5, but the payload is padded to the cipher's 8-byte unit, so the end
  // header starts at +18 and not +15.
  EXPECT_EQ(b[5], '\1');
  EXPECT_EQ(Le32At(b, kFirstBlock), 5);
  EXPECT_EQ(Le32At(b, kFirstBlock + 4), 5);
  EXPECT_NE(b.mid(kFirstBlock + 10, 5), QByteArray("hello"));
  EXPECT_EQ(b.mid(kFirstBlock + 18, 10), QByteArray(10, '\0'));
}

// The path is grown past 270 characters. The 300-character comment comes back as its first 255
// characters, and the name as the first 255 characters of the path, matching the one-byte length
// fields.
TEST(ArchiveFormat, LongCommentsAndNamesAreCut) {
  TempDir dir;
  QString longName = dir.path() + "/";
  while (longName.size() < 270) longName += "sub_folder_name/";
  ASSERT_TRUE(QDir().mkpath(longName));
  const QString file = longName + "file.txt";
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("data");
  f.close();
  ArchiveOptions o;
  o.comment = QString(300, 'c');
  WriteTestArchive(dir.file("a.arc"), {file}, o);
  const ReadBack r = ReadTestArchive(dir.file("a.arc"), {});
  EXPECT_EQ(r.header.Comment, QString(255, 'c'));
  EXPECT_EQ(r.entries[0].Name, file.left(255));
  EXPECT_EQ(r.contents[0], QByteArray("data"));
}

// An entry encodes to exactly 277 bytes. The date is a little-endian double at offset 268 that
// counts whole days, with the time as a fraction of a day: 9:05 is 545 minutes, so 545/1440 is
// added to 46368.
TEST(ArchiveFormat, CatalogueEntryFields) {
  TCatalogEntry e;
  e.Name = "C:\\DATA\\CLIENT.DB";
  e.Size = 123456;
  e.CRC = 0xCADBBE3D;
  e.Attributes = 0x21;
  e.Date = DateTimeToDays(QDateTime(QDate(2026, 12, 12), QTime(9, 5)));
  const QByteArray bytes = EncodeCatalogEntry(e);
  ASSERT_EQ(bytes.size(), 277);
  EXPECT_DOUBLE_EQ(qFromLittleEndian<double>(bytes.constData() + 268), 46368.0 + (9 * 60 + 5) / 1440.0);
  const TCatalogEntry back = DecodeCatalogEntry(bytes.constData());
  EXPECT_EQ(back.Name, e.Name);
  EXPECT_EQ(back.Size, e.Size);
  EXPECT_EQ(back.CRC, e.CRC);
  EXPECT_EQ(back.Attributes, e.Attributes);
  EXPECT_EQ(DaysToDateTime(back.Date), QDateTime(QDate(2026, 12, 12), QTime(9, 5)));
}

// Damage of every kind gives its result code and message; nothing runs past
// the damage.
TEST(ArchiveFormat, DamagedArchivesGiveTheirResultCodes) {
  // The first file is 70000 bytes of text, so its first 32768-byte block is stored compressed and
  // shorter. The asserts below pin down that precondition for the damage cases.
  TempDir dir;
  const QStringList files{dir.write("a.txt", TextBytes(70000)), dir.write("b.bin", RandomBytes(50000, 3))};
  ArchiveOptions zipped;
  zipped.compress = true;
  WriteTestArchive(dir.file("good.arc"), files, zipped);
  const QByteArray good = readFileBytes(dir.file("good.arc"));
  // With two entries the first block moves to 263+4+554 = 821. This shadows the file-level
  // constant.
  const int kFirstBlock = 263 + 4 + 2 * 277;  // two entries
  const int firstStored = Le32At(good, kFirstBlock + 4);
  ASSERT_EQ(Le32At(good, kFirstBlock), 32768);
  ASSERT_GT(firstStored, 0);
  ASSERT_LT(firstStored, 32768);
  const int firstPayload = kFirstBlock + 10;
  const int catalogAt = 263;

  struct Case {
    const char* name;
    std::function<void(QByteArray&)> damage;
    int code;
    const char* message;
  } cases[] = {
      {"truncated", [](QByteArray& b) { b.truncate(40000); }, 9, "Early end of file detected"},
      {"truncated to a unit", [](QByteArray& b) { b.truncate(32768); }, 9, "Early end of file detected"},
      {"empty file", [](QByteArray& b) { b.clear(); }, 9, "Early end of file detected"},
      {"bad magic", [](QByteArray& b) { b[3] = 0x7B; }, 8, "Magic number not found"},
      {"source length too big", [&](QByteArray& b) { PutLe32At(b, kFirstBlock, 40000); }, 9,
       "Blockheader damaged"},
      {"negative source length", [&](QByteArray& b) { PutLe32At(b, kFirstBlock, -1); }, 9,
       "Blockheader damaged"},
      {"negative stored length", [&](QByteArray& b) { PutLe32At(b, kFirstBlock + 4, -5); }, 9,
       "Blockheader damaged"},
      {"stored longer than source", [&](QByteArray& b) { PutLe32At(b, kFirstBlock + 4, 40000); }, 9,
       "Blockheader damaged"},
      {"raw block of the wrong length", [&](QByteArray& b) { b[kFirstBlock + 8] = 0; }, 9,
       "Blockheader damaged"},
      {"payload garbled", [&](QByteArray& b) { b[firstPayload + firstStored / 2] ^= 0x55; }, 3,
       "Decompressed block has not the right length"},
      {"source length off by one", [&](QByteArray& b) { PutLe32At(b, kFirstBlock, 32767); }, 3,
       "Decompressed block has not the right length"},
      {"huge entry count", [&](QByteArray& b) { PutLe32At(b, catalogAt, 0x7FFFFFFF); }, 9,
       "Lesefehler aus Stream: the catalogue's entry count is wrong: it lists 2147483647 files, but 2 entries are "
       "there"},
  };
  // Each case is read on 1 thread and on 4, and both must give the same code and message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = DamagedCopy(dir, dir.file("good.arc"), c.damage);
    for (int threads : {1, 4}) {
      SCOPED_TRACE(threads);
      QString message;
      EXPECT_EQ(ResultOf([&] { ReadTestArchive(path, {}, {}, threads); }, &message), c.code);
      EXPECT_EQ(message, QString::fromLatin1(c.message));
    }
  }

  // A count of zero or less means no entries.
  QByteArray none = good;
  // A negative count is read as zero entries, with no error.
  PutLe32At(none, catalogAt, -3);
  QFile f(dir.file("none.arc"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(none);
  f.close();
  EXPECT_TRUE(ReadTestArchive(dir.file("none.arc"), {}).entries.isEmpty());
}

// A bad block in the middle of a file: the blocks before it are handed on,
// none after it, the file's error is raised at its end block, and the next
// file reads whole, whether the blocks are decoded on the reading thread or
// ahead of it on others.
TEST(ArchiveFormat, ABadBlockStopsItsFileAndNotTheNext) {
  // a.txt is five full blocks and 100 bytes more, and b.txt is 40000 bytes. The damage hits
  // a.txt's third block, so only its first 65536 bytes may be handed on.
  TempDir dir;
  const QByteArray a = TextBytes(5 * 32768 + 100), b = TextBytes(40000);
  const QStringList files{dir.write("a.txt", a), dir.write("b.txt", b)};
  ArchiveOptions zipped;
  zipped.compress = true;
  WriteTestArchive(dir.file("good.arc"), files, zipped);
  const int firstBlock = 263 + 4 + 2 * 277;
  const QByteArray good = readFileBytes(dir.file("good.arc"));
  // Block offsets are chained: each block starts 10 bytes plus the previous block's stored length
  // after the previous one.
  const int second = firstBlock + 10 + Le32At(good, firstBlock + 4);
  const int third = second + 10 + Le32At(good, second + 4);
  struct Case {
    const char* name;
    std::function<void(QByteArray&)> damage;
    int code;
  } cases[] = {
      {"payload garbled", [&](QByteArray& bytes) { bytes[third + 10 + 5] ^= 0x55; }, 3},
      {"header damaged", [&](QByteArray& bytes) { PutLe32At(bytes, third, 40000); }, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = DamagedCopy(dir, dir.file("good.arc"), c.damage);
    for (int threads : {1, 4}) {
      SCOPED_TRACE(threads);
      // The header and catalogue must be read before the block reader is built, because it starts
      // reading at the first block.
      TArchiveStream stream({}, path, amRead);
      ReadArchiveHeader(stream);
      ReadCatalog(stream);
      TBlockReader reader(stream, false, {}, threads);
      QByteArray handed;
      // The error comes out of this ReadFile call. The next call must still start at b.txt, so the
      // reader has to pass over a.txt's remaining blocks to its end header.
      EXPECT_EQ(ResultOf([&] { reader.ReadFile([&](const char* d, int n) { handed.append(d, n); }); }), c.code);
      EXPECT_TRUE(handed == a.left(2 * 32768)) << handed.size();
      QByteArray next;
      EXPECT_EQ(ResultOf([&] { reader.ReadFile([&](const char* d, int n) { next.append(d, n); }); }), 0);
      EXPECT_TRUE(next == b);
    }
  }
}

TEST(ArchiveFormat, WrongPasswordShowsAsDamageNotACrash) {
  TempDir dir;
  ArchiveOptions o;
  o.compress = true;
  o.encrypt = true;
  o.key = "the right password";
  WriteTestArchive(dir.file("a.arc"), {dir.write("a.txt", TextBytes(100000))}, o);
  // A wrong key garbles whatever is decrypted, so either a bad block header (9) or a bad
  // decompressed length (3) is accepted.
  const int code = ResultOf([&] { ReadTestArchive(dir.file("a.arc"), "a wrong password"); });
  EXPECT_TRUE(code == 3 || code == 9) << code;
}

// When writing, encrypted archives accept keys of 8 to 65 characters. Lengths 0, 7, 66 and 100
// give result code 14, and 8 and 65 write and read back.
TEST(ArchiveFormat, WritingRefusesKeysTheCipherWouldIgnore) {
  TempDir dir;
  const QString file = dir.write("a.txt", "secret data");
  for (int length : {0, 7, 66, 100}) {
    SCOPED_TRACE(length);
    ArchiveOptions o;
    o.encrypt = true;
    o.key = QString(length, 'k');
    EXPECT_EQ(ResultOf([&] { WriteTestArchive(dir.file("a.arc"), {file}, o); }), 14);
  }
  for (int length : {8, 65}) {
    ArchiveOptions o;
    o.encrypt = true;
    o.key = QString(length, 'k');
    EXPECT_EQ(ResultOf([&] { WriteTestArchive(dir.file("a.arc"), {file}, o); }), 0);
    EXPECT_EQ(ReadTestArchive(dir.file("a.arc"), o.key).contents[0], QByteArray("secret data"));
  }
}

// Archives written earlier with a key longer than 65 characters were
// encrypted with the cipher's starting tables alone; they stay readable with
// that key.
TEST(ArchiveFormat, ArchivesOfIgnoredKeysStayReadable) {
  // Builds by hand an archive with one block of 16 raw bytes enciphered by a Blowfish prepared
  // with no key. Sixteen bytes fill two cipher units, so there is no padding.
  TempDir dir;
  const QByteArray data = "sixteen bytes!!!";
  {
    TArchiveStream stream({}, dir.file("old.arc"), amWrite);
    WriteArchiveHeader(stream, {false, true, false, {}});
    TCatalogEntry e;
    e.Name = "C:\\OLD.TXT";
    e.Size = data.size();
    WriteCatalog(stream, {e});
    char head[10] = {};
    qToLittleEndian<qint32>(data.size(), head);
    qToLittleEndian<qint32>(data.size(), head + 4);
    QByteArray payload = data;
    TBlowFish unkeyed;
    unkeyed.PrepareKey();
    unkeyed.EncryptECB(reinterpret_cast<uint8_t*>(payload.data()), size_t(payload.size()));
    stream.Write(head, 10);
    stream.Write(payload.constData(), payload.size());
    // Ten zero bytes make the header that ends the file.
    stream.Write(QByteArray(10, '\0').constData(), 10);
    stream.Close();
  }
  // Reading with a 70-character key must fall back to the unkeyed tables to get the data back.
  EXPECT_EQ(ReadTestArchive(dir.file("old.arc"), QString(70, 'x')).contents[0], data);
}

// Entry names from drive letters, UNC shares and Unix paths are mapped under the restore folder
// after ".." is resolved. Flat mode keeps only the last name. Any name that climbs out, or leaves
// no file name, fails with code 9 and names the entry.
TEST(ArchiveFormat, RestoreTargetsStayInsideTheRestoreFolder) {
  struct Case {
    const char* entry;
    bool flat;
    const char* target;  // nullptr: refused
  } cases[] = {
      {"C:\\DATA\\CLIENT.DB", false, "/restore/DATA/CLIENT.DB"},
      {"C:\\DATA\\CLIENT.DB", true, "/restore/CLIENT.DB"},
      {"\\\\server\\share\\a.txt", false, "/restore/server/share/a.txt"},
      {"/home/agent/data/x.db", false, "/restore/home/agent/data/x.db"},
      {"C:\\DATA\\..\\X\\f.txt", false, "/restore/X/f.txt"},
      {"C:\\..\\Windows\\win.ini", false, nullptr},
      {"..\\..\\etc\\passwd", false, nullptr},
      {"C:\\DATA\\..\\..\\x", false, nullptr},
      {"/../../etc/cron.d/x", false, nullptr},
      {"C:\\DATA\\", true, nullptr},
      {"C:\\DATA\\..", true, nullptr},
      {"C:\\", false, nullptr},
  };
  // With "/" as the folder the result has no doubled slash.
  EXPECT_EQ(RedirectedRestoreTarget("C:\\A\\B.TXT", "/", false), "/A/B.TXT");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    QString target, message;
    const int code =
        ResultOf([&] { target = RedirectedRestoreTarget(c.entry, "/restore/", c.flat); }, &message);
    if (c.target) {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(target, QString::fromLatin1(c.target));
    } else {
      EXPECT_EQ(code, 9);
      EXPECT_EQ(message, QString("File name leaves the restore folder: ") + c.entry);
    }
  }
}

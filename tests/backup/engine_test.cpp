// The backup engine end to end on real folder trees: selection, every backup
// mode, round trips through every combination of compression, encryption and
// volumes, restore and verify results, and what damage or a killed run
// leaves behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QThread>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "backup/backup_support.h"
#include "backup/engine/file_attributes.h"
#include "backup/engine/file_names.h"
#include "backup/engine/file_syncs.h"
#include "backup/engine/ubackpro.h"
#include "backup_test_util.h"
#include "support/temp_dir.h"

namespace {

QByteArray ReadAll(const QString& p) { return readFileBytes(p); }

// ASSERT_TRUE inside a void helper returns only from this helper, so a failed write marks the test
// failed while the caller carries on with its next step.
void WriteFile(const QString& p, const QByteArray& bytes) { ASSERT_TRUE(WriteTestFile(p, bytes)); }

// Latin-1 maps each byte to one character, so contains() checks match the log's bytes exactly
// whatever the engine wrote.
QString LogText(const QString& p) { return QString::fromLatin1(readFileBytes(p)); }

// Each test gets a fresh temporary folder with a data tree and an empty dest folder; the
// engine-level tests below build every archive, log and restore target inside it.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    src = tmp.mkdir(QStringLiteral("data"));
    dest = tmp.mkdir(QStringLiteral("dest"));
    // CLIENT.DB and CLIENT.DB.BAK share a prefix so selection can show a name never matches a
    // longer one; photo.jpg is seeded random bytes that barely compress; empty.dat covers a
    // zero-length file; b.TMP sits two folders down for recursion and exclude masks. That makes
    // six files in all.
    WriteFile(src + "/CLIENT.DB", TextBytes(70000));
    WriteFile(src + "/CLIENT.DB.BAK", TextBytes(1000));
    WriteFile(src + "/photo.jpg", RandomBytes(100000, 7));
    WriteFile(src + "/notes/a.txt", TextBytes(5000));
    WriteFile(src + "/notes/empty.dat", QByteArray());
    WriteFile(src + "/notes/deep/b.TMP", TextBytes(300));
    // Snapshot taken after all writes, keyed by path relative to src (tests look up
    // "notes/a.txt"), so restored trees compare against it with ==.
    original = ReadTree(src, true);
  }

  // An engine set up to back up the whole data folder into dest/ARCH.
  void Setup(TUBackPro& e) {
    e.IncludeNames = {src + "/*.*"};
    e.RecurseSubDir = true;
    e.BackupDestination = dest;
    e.ArchiveBaseName = QStringLiteral("ARCH.UBK");
    e.AskForNextDisk = false;
    // A new log per run lets each test check just the latest run's text; the appended-log test
    // switches this to LFM_Append on purpose.
    e.LogFileMode = LFM_CreateNew;
    e.LogFileName = tmp.file(QStringLiteral("run.log"));
    e.Threads = 2;
  }

  // Restores everything below tmp/<folder> and returns the restored copy of
  // the data folder.
  Tree RestoreCopy(TUBackPro& e, const QString& folder, int* code = nullptr) {
    // Every fixture file has a dot in its name, so "*.*" selects all of them; per the wildcard
    // cases, a name without a dot would not match.
    e.IncludeNames = {QStringLiteral("*.*")};
    e.RecurseSubDir = true;
    e.RedirectRestore = true;
    e.RestoreTo = tmp.file(folder);
    const int rc = e.Restore();
    if (code) *code = rc;
    return ReadTree(tmp.file(folder) + src, true);
  }

  TempDir tmp;
  QString src, dest;
  Tree original;
};

}  // namespace

// Pins the engine's own wildcard rules: case is ignored, the whole name must match, "*.*" needs a
// dot, "?" is exactly one character, a star may be empty (".txt"), and "*a.txt" does not match
// "banana.txt" even though that name ends in "a.txt".
TEST(EngineNames, WildcardsMatchAsTheEngineDoes) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "report.txt", true},     {"*.*", "README", false},          {"*", "README", true},
      {"*.tmp", "A.TMP", true},        {"*a.txt", "banana.txt", false},   {"client.db", "CLIENT.DB", true},
      {"client.db", "client.db.bak", false},  // a name never matches by its prefix
      {"client.db*", "client.db.bak", true},  {"?lient.db", "client.db", true},
      {"readme", "README", true},      {"*.txt", ".txt", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchWildcard(QString::fromLatin1(c.pattern), QString::fromLatin1(c.name)), c.match)
        << c.pattern << " / " << c.name;
}

// A mask without a folder matches the file in any folder; with a folder and false it matches only
// files directly in that folder; with true, a slash-written upper-case mask for folder x matches a
// file one level below x in a path that has w above x.
TEST(EngineNames, FileSpecsCompareFoldersByRecursion) {
  EXPECT_TRUE(MatchFileSpec(QStringLiteral("*.TMP"), QStringLiteral("\\x\\y\\a.tmp"), false));
  EXPECT_TRUE(MatchFileSpec(QStringLiteral("\\x\\*.TMP"), QStringLiteral("\\x\\a.tmp"), false));
  EXPECT_FALSE(MatchFileSpec(QStringLiteral("\\x\\*.TMP"), QStringLiteral("\\x\\y\\a.tmp"), false));
  EXPECT_TRUE(MatchFileSpec(QStringLiteral("/X/*.TMP"), QStringLiteral("\\w\\x\\y\\a.tmp"), true));
  EXPECT_FALSE(MatchFileSpec(QStringLiteral("\\x\\CLIENT.DB"), QStringLiteral("\\x\\CLIENT.DB.BAK"), false));
}

// Archived names use backslashes; the original place turns them into a slash path, and a name
// containing ".." yields an empty string. A redirected target drops the drive letter and keeps the
// folders, or only the file name when the last argument is true.
TEST(EngineNames, ArchivedNamesComeBackToTheirPlaces) {
  EXPECT_EQ(OriginalPlaceOfEntry(QStringLiteral("\\home\\ann\\data\\A.DB")), QStringLiteral("/home/ann/data/A.DB"));
  EXPECT_EQ(OriginalPlaceOfEntry(QStringLiteral("\\home\\..\\etc\\passwd")), QString());
  EXPECT_EQ(RedirectedRestoreTarget(QStringLiteral("C:\\DATA\\CLIENT.DB"), QStringLiteral("/old"), false),
            QStringLiteral("/old/DATA/CLIENT.DB"));
  EXPECT_EQ(RedirectedRestoreTarget(QStringLiteral("C:\\DATA\\CLIENT.DB"), QStringLiteral("/old"), true),
            QStringLiteral("/old/CLIENT.DB"));
  // The first string fits the archive's text and the second does not; the same check is what
  // refuses the Cyrillic file name in a later test.
  EXPECT_TRUE(FitsArchiveText(QStringLiteral("Caf\u00E9 \u20AC")));
  EXPECT_FALSE(FitsArchiveText(QStringLiteral("\u0416urnal")));
}

TEST_F(EngineTest, RoundTripsEveryCombinationOfCompressionEncryptionAndVolumes) {
  // Bit 0 picks compression, bit 1 encryption, bit 2 volumes, so the eight values cover every
  // combination once.
  for (int combo = 0; combo < 8; ++combo) {
    const bool compress = combo & 1, encrypt = combo & 2, span = combo & 4;
    SCOPED_TRACE(QStringLiteral("compress %1 encrypt %2 span %3").arg(compress).arg(encrypt).arg(span).toStdString());
    // Clearing dest each round keeps a previous round's volumes from satisfying the ARCH.002 check
    // or being read by this round's restore.
    QDir(dest).removeRecursively();
    TUBackPro b;
    Setup(b);
    b.CompressData = compress ? CDM_MaxCompression : CDM_NoCompression;
    b.EncryptData = encrypt;
    // The key is set in all eight rounds, so the unencrypted ones also run with a key present.
    b.EncryptKey = QStringLiteral("secret-pass");
    b.SpanDisks = span;
    if (span) {
      b.ArchiveBaseName = QStringLiteral("ARCH");
      // photo.jpg alone is 100000 random bytes, more than the 40000-byte limit even at maximum
      // compression, so every spanning round must write at least ARCH.001 and ARCH.002.
      b.MaxSplitSize = 40000;
    }
    // The source's archive flags stay as they were, so all eight rounds start from the same file
    // state.
    b.KeepArchiveFlags = true;
    b.Comment = QStringLiteral("nightly");
    ASSERT_EQ(b.Backup(), 0) << LogText(b.LogFileName).toStdString();
    // All six fixture files must be counted as done in every combination.
    EXPECT_EQ(b.Statistic().FilesDone, original.size());
    if (span) EXPECT_TRUE(QFileInfo::exists(dest + "/ARCH.002"));

    // Reading engines take the archive's settings.
    const auto reader = [&](TUBackPro& e) {
      Setup(e);
      e.EncryptData = encrypt;
      e.EncryptKey = b.EncryptKey;
      e.SpanDisks = span;
      e.ArchiveBaseName = b.ArchiveBaseName;
    };
    // One lambda configures both the restoring and the verifying engine, so both read with exactly
    // the archive's encryption, key, volume and name settings.
    TUBackPro r;
    reader(r);
    int code = -1;
    // A separate target folder per round keeps earlier rounds' restored files from hiding a
    // missing file.
    EXPECT_EQ(RestoreCopy(r, QStringLiteral("out%1").arg(combo), &code), original);
    EXPECT_EQ(code, 0) << LogText(r.LogFileName).toStdString();
    // r never sets Comment itself, so "nightly" can only come from the archive read by Restore.
    EXPECT_EQ(r.Comment, QStringLiteral("nightly"));

    TUBackPro v;
    reader(v);
    // Verify compares the archive with the untouched source files, so any difference in the round
    // trip shows as a non-zero result.
    EXPECT_EQ(v.Verify(), 0) << LogText(v.LogFileName).toStdString();
  }
}

TEST_F(EngineTest, SelectionByIncludesExcludesAndRecursion) {
  TUBackPro e;
  Setup(e);
  // Without recursion only the two CLIENT files remain: notes is not entered, "*.TMP" has no
  // folder, and the jpg mask removes photo.jpg.
  e.RecurseSubDir = false;
  e.IncludeNames = {src + "/*.*"};
  e.ExcludeNames = {QStringLiteral("*.TMP"), src + "/*.jpg"};
  ASSERT_EQ(e.Backup(), 0);
  QStringList names;
  for (const TCatalogEntry& c : e.FileList) names << c.Name;
  names.sort();
  // FileList names are full source paths in backslash form, which is why the expected names go
  // through BackslashForm.
  EXPECT_EQ(names, QStringList({BackslashForm(src + "/CLIENT.DB"), BackslashForm(src + "/CLIENT.DB.BAK")}));

  // "/S" recurses on its own; an exclude mask alone reaches every folder.
  e.IncludeNames = {src + "/*.* /S"};
  e.ExcludeNames = {QStringLiteral("*.TMP")};
  ASSERT_EQ(e.Backup(), 0);
  EXPECT_EQ(e.FileList.size(), original.size() - 1);
  // A folder behind an exclude mask: only that folder, or below it with "/S".
  e.ExcludeNames = {src + "/notes/*.*"};
  ASSERT_EQ(e.Backup(), 0);
  EXPECT_EQ(e.FileList.size(), original.size() - 2);
  e.ExcludeNames = {src + "/notes/*.* /S"};
  ASSERT_EQ(e.Backup(), 0);
  EXPECT_EQ(e.FileList.size(), original.size() - 3);

  // A missing include entry is a warning of a full backup.
  e.IncludeNames = {src + "/nothing/*.*"};
  EXPECT_EQ(e.Backup(), 0);
  // The same engine has run four times already, so a count of exactly 1 shows that Warnings counts
  // only the latest run.
  EXPECT_EQ(e.Warnings(), 1);
  EXPECT_TRUE(LogText(e.LogFileName).contains("was not found"));
}

TEST_F(EngineTest, IncrementalDifferentialAndDatedModes) {
  TUBackPro full;
  Setup(full);
  // Keeping the archive flags leaves every file to the next incremental run.
  full.KeepArchiveFlags = true;
  // After this full run every file still carries its flag, so the differential probe must take all
  // six.
  ASSERT_EQ(full.Backup(), 0);
  {
    TUBackPro probe;
    Setup(probe);
    probe.BackupMode = BM_Differential;
    ASSERT_EQ(probe.Backup(), 0);
    EXPECT_EQ(probe.FileList.size(), original.size());
  }
  // This full run clears the flags, setting up the "nothing changed" incremental case below.
  full.KeepArchiveFlags = false;
  ASSERT_EQ(full.Backup(), 0);
  const QString log = LogText(full.LogFileName);
  // The log was created anew for this run, so it begins with this run's start line.
  EXPECT_TRUE(log.startsWith("Start backup to ")) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("Backed up %1 files").arg(original.size())));

  // Nothing changed: no archive, every file unchanged.
  QFile::remove(dest + "/ARCH.UBK");
  TUBackPro inc;
  Setup(inc);
  inc.BackupMode = BM_Incremental;
  ASSERT_EQ(inc.Backup(), 0);
  EXPECT_FALSE(QFileInfo::exists(dest + "/ARCH.UBK"));
  EXPECT_TRUE(LogText(inc.LogFileName)
                  .contains(QStringLiteral("Found %1 files for backup. %1 files were unchanged").arg(original.size())));

  // A short pause keeps the rewrite's time apart from the earlier runs'.
  QThread::msleep(20);
  WriteFile(src + "/notes/a.txt", "changed");
  // Differential keeps the archive bit, so it takes the file again and again.
  for (int round = 0; round < 2; ++round) {
    TUBackPro diff;
    Setup(diff);
    diff.BackupMode = BM_Differential;
    ASSERT_EQ(diff.Backup(), 0);
    ASSERT_EQ(diff.FileList.size(), 1);
    EXPECT_TRUE(diff.FileList[0].Name.endsWith("a.txt"));
  }
  // The first incremental run takes a.txt and clears its flag, so the second run on the same
  // engine finds nothing.
  ASSERT_EQ(inc.Backup(), 0);
  EXPECT_EQ(inc.FileList.size(), 1);
  ASSERT_EQ(inc.Backup(), 0);
  EXPECT_EQ(inc.FileList.size(), 0);

  TUBackPro dated;
  Setup(dated);
  dated.BackupMode = BM_Special;
  // A date an hour ahead selects no file; a date a day back selects all six, so BM_Special takes
  // files changed since SpecialBackupDate.
  dated.SpecialBackupDate = QDateTime::currentDateTime().addSecs(3600);
  ASSERT_EQ(dated.Backup(), 0);
  EXPECT_EQ(dated.FileList.size(), 0);
  dated.SpecialBackupDate = QDateTime::currentDateTime().addDays(-1);
  ASSERT_EQ(dated.Backup(), 0);
  EXPECT_EQ(dated.FileList.size(), original.size());
}

TEST_F(EngineTest, RestoreToTheOriginalPlaceAndByMode) {
  TUBackPro b;
  Setup(b);
  ASSERT_EQ(b.Backup(), 0);
  WriteFile(src + "/CLIENT.DB", "overwritten");
  QFile::remove(src + "/photo.jpg");

  TUBackPro r;
  Setup(r);
  // In-place restore by full source path; photo.jpg is deleted and CLIENT.DB rewritten so each
  // mode's choice shows.
  r.IncludeNames = {src + "/CLIENT.DB", src + "/photo.jpg"};
  r.RestoreMode = RM_Newer;  // the changed file is newer; the missing one is not written
  ASSERT_EQ(r.Restore(), 0);
  EXPECT_EQ(ReadAll(src + "/CLIENT.DB"), QByteArray("overwritten"));
  EXPECT_FALSE(QFileInfo::exists(src + "/photo.jpg"));

  // RM_NewerAndNew adds the missing photo.jpg but still leaves CLIENT.DB, whose current copy is
  // newer than the archived one.
  r.RestoreMode = RM_NewerAndNew;
  ASSERT_EQ(r.Restore(), 0);
  EXPECT_EQ(ReadAll(src + "/photo.jpg"), original["photo.jpg"]);
  EXPECT_EQ(ReadAll(src + "/CLIENT.DB"), QByteArray("overwritten"));

  // RM_All writes both selected files regardless of age, bringing the tree back to the snapshot.
  r.RestoreMode = RM_All;
  ASSERT_EQ(r.Restore(), 0);
  EXPECT_EQ(ReadTree(src, true), original);
  // CLIENT.DB picked CLIENT.DB only; the restored file carries its archived time.
  EXPECT_EQ(r.Statistic().FilesDone, 2);
  // Dates are in days, so the 1e-6 tolerance is 86.4 ms; this expects FileList[0] to be the
  // CLIENT.DB entry.
  EXPECT_NEAR(DateTimeToDays(QFileInfo(src + "/CLIENT.DB").lastModified()), r.FileList[0].Date, 1e-6);

  // An empty selection restores nothing and ends well.
  r.IncludeNames.clear();
  // With no include names, Restore selects nothing, still returns 0 and still writes its closing
  // log line.
  EXPECT_EQ(r.Restore(), 0);
  EXPECT_TRUE(LogText(r.LogFileName).contains("Restore ended at "));
}

TEST_F(EngineTest, VerifyFindsChangedAndMissingFiles) {
  TUBackPro b;
  Setup(b);
  b.VerifyDuringBackup = true;
  ASSERT_EQ(b.Backup(), 0);
  EXPECT_TRUE(LogText(b.LogFileName).contains("backed up and verified successfully"));

  TUBackPro v;
  Setup(v);
  EXPECT_EQ(v.Verify(), 0);
  EXPECT_TRUE(LogText(v.LogFileName).contains(QStringLiteral("%1 File(s) did verify successfully").arg(original.size())));
  // TextBytes(4999) + "X" is 5000 bytes like the file's earlier content, so the size stays the
  // same and the change has to show in the content compare.
  WriteFile(src + "/notes/a.txt", TextBytes(4999) + "X");
  QFile::remove(src + "/CLIENT.DB.BAK");
  // 98 is the result when verification finds differences; the log below counts the changed and the
  // missing file separately.
  EXPECT_EQ(v.Verify(), 98);
  const QString log = LogText(v.LogFileName);
  EXPECT_TRUE(log.contains("1 File(s) differed from original files")) << log.toStdString();
  EXPECT_TRUE(log.contains("1 File(s) were missing on harddisk"));
}

TEST_F(EngineTest, ParameterAndPasswordErrors) {
  TUBackPro e;
  Setup(e);
  e.EncryptData = true;
  e.EncryptKey = QStringLiteral("seven77");
  // A seven-character key is refused with 14 before any archive is written.
  EXPECT_EQ(e.Backup(), 14);
  EXPECT_TRUE(LogText(e.LogFileName).contains("Backup aborted due to Password provided incorrect or too short"));
  // A key longer than the cipher takes is named as such.
  e.EncryptKey = QString(66, QLatin1Char('k'));
  EXPECT_EQ(e.Backup(), 14);
  EXPECT_TRUE(LogText(e.LogFileName).contains("Backup aborted due to Password too long (more than 65 characters)"))
      << LogText(e.LogFileName).toStdString();
  EXPECT_FALSE(LogText(e.LogFileName).contains("No Errors during backup")) << "a refused run had an error";
  e.EncryptKey.clear();
  // An empty key with encryption on gives 1, not 14.
  EXPECT_EQ(e.Backup(), 1);
  e.EncryptKey = QStringLiteral("\u041F\u0430\u0440\u043E\u043B\u044C-long");  // not single-byte text
  EXPECT_EQ(e.Backup(), 14);
  // None of the refused runs above left an archive behind.
  EXPECT_FALSE(QFileInfo::exists(dest + "/ARCH.UBK"));
  e.EncryptData = false;
  e.IncludeNames.clear();
  // An empty include list gives 1 with the illegal-parameters message.
  EXPECT_EQ(e.Backup(), 1);
  EXPECT_TRUE(LogText(e.LogFileName).contains("Backup aborted due to Error due to illegal values of parameters"));

  QString comment;
  // A plain text file under an archive name makes RetrieveComment and Catalog both return 8.
  WriteFile(dest + "/NOT.UBK", TextBytes(40000));
  e.ArchiveBaseName = QStringLiteral("NOT.UBK");
  EXPECT_EQ(e.RetrieveComment(comment), 8);
  EXPECT_EQ(e.Catalog(), 8);
}

TEST_F(EngineTest, WrongPasswordDamagedBlockAndTruncationLeaveOriginalsWhole) {
  TUBackPro b;
  Setup(b);
  b.CompressData = CDM_MaxCompression;
  b.EncryptData = true;
  b.EncryptKey = QStringLiteral("right-password");
  ASSERT_EQ(b.Backup(), 0);
  const QString archive = dest + "/ARCH.UBK";
  const QByteArray good = ReadAll(archive);
  // The originals are changed, so that a restore that wrote anything shows.
  for (auto it = original.begin(); it != original.end(); ++it) WriteFile(src + "/" + it.key(), "mine");
  const Tree mine = ReadTree(src, true);

  TUBackPro r;
  Setup(r);
  r.IncludeNames = {QStringLiteral("*.*")};
  r.RecurseSubDir = true;
  r.EncryptData = true;
  r.EncryptKey = QStringLiteral("wrong-password");
  EXPECT_NE(r.Restore(), 0);
  // The wrong key must fail before any file is written: the tree still equals the "mine" snapshot.
  EXPECT_EQ(ReadTree(src, true), mine);

  // One flipped byte in the first file's first block header: that file is
  // reported, every later file still restores.
  QByteArray damaged = good;
  // Blocks start after the header, a 4-byte field and one fixed-size catalog entry per file: with
  // six files, kArchiveHeaderSize + 4 + 6 * kCatalogEntrySize. XOR with 0x7F flips the seven low
  // bits of the byte after that offset.
  const int firstBlock = kArchiveHeaderSize + 4 + kCatalogEntrySize * b.FileList.size();
  damaged[firstBlock + 1] = char(damaged[firstBlock + 1] ^ 0x7F);
  WriteFile(archive, damaged);
  r.EncryptKey = b.EncryptKey;
  // A damaged block gives 9, yet the run goes on to later files.
  EXPECT_EQ(r.Restore(), 9);
  const QString first = NameFilePart(b.FileList[0].Name);
  const QString log = LogText(r.LogFileName);
  EXPECT_TRUE(log.contains("Blockheader damaged")) << log.toStdString();
  const Tree after = ReadTree(src, true);
  // The file whose relative path matches the first catalog entry must still read "mine"; every
  // other file must be back to its original bytes.
  for (auto it = original.begin(); it != original.end(); ++it) {
    if (QFileInfo(it.key()).fileName() == first && QFileInfo(src + "/" + it.key()).filePath().endsWith(
            BackslashForm(b.FileList[0].Name).mid(BackslashForm(src).size() + 1).replace('\\', '/')))
      EXPECT_EQ(after[it.key()], QByteArray("mine")) << it.key().toStdString();
    else
      EXPECT_EQ(after[it.key()], it.value()) << it.key().toStdString();
  }

  // A truncated archive: the files it no longer holds keep their contents.
  for (auto it = original.begin(); it != original.end(); ++it) WriteFile(src + "/" + it.key(), "mine");
  // Only the first 32768 bytes remain; each file must end up either untouched ("mine") or fully
  // restored, never partly written.
  WriteFile(archive, good.left(32768));
  EXPECT_EQ(r.Restore(), 9);
  for (auto it = original.begin(); it != original.end(); ++it) {
    const QByteArray now = ReadAll(src + "/" + it.key());
    EXPECT_TRUE(now == "mine" || now == it.value()) << it.key().toStdString();
  }
}

TEST_F(EngineTest, RestoreNeverWritesOutsideItsFolder) {
  // An archive whose names climb out of any folder.
  const QString outside = tmp.file(QStringLiteral("outside.txt"));
  // The payload file supplies the CRC of the four bytes written for each entry, so the entries
  // carry correct checksums.
  const QString payload = tmp.write(QStringLiteral("payload"), "evil");
  {
    TStreamSettings s;
    TArchiveStream stream(s, dest + "/EVIL.UBK", amWrite);
    WriteArchiveHeader(stream, {});
    QList<TCatalogEntry> entries;
    // One relative name climbing two levels, one absolute name with more ".." than folders, and
    // one that passes through a folder named link.
    for (const char* name : {"..\\..\\outside.txt", "\\a\\..\\..\\..\\outside.txt", "\\link\\outside.txt"}) {
      TCatalogEntry e;
      e.Name = QString::fromLatin1(name);
      e.Size = 4;
      e.CRC = FileCRC32(payload);
      entries << e;
    }
    WriteCatalog(stream, entries);
    // Each entry gets one block of its four bytes and an EndFile, matching the catalog order.
    TBlockWriter w(stream, {});
    for (int i = 0; i < 3; ++i) {
      w.WriteBlock("evil", 4);
      w.EndFile();
    }
    stream.Close();
  }
  const QString into = tmp.mkdir(QStringLiteral("into"));
  // A link inside the restore folder that leads out of it.
  ASSERT_EQ(::symlink(QFile::encodeName(tmp.path()).constData(), QFile::encodeName(into + "/link").constData()), 0);
  TUBackPro r;
  Setup(r);
  r.ArchiveBaseName = QStringLiteral("EVIL.UBK");
  r.IncludeNames = {QStringLiteral("*.*")};
  r.RecurseSubDir = true;
  r.RedirectRestore = true;
  r.RestoreTo = into;
  // Restore reports failure and none of the three names creates outside.txt in the temporary root.
  EXPECT_NE(r.Restore(), 0);
  EXPECT_FALSE(QFileInfo::exists(outside));
  // The climbing name that stays inside after its ".." lands inside.
  EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/../outside.txt"));
  // Restoring to where the files came from refuses names with "..".
  r.RedirectRestore = false;
  EXPECT_NE(r.Restore(), 0);
  EXPECT_FALSE(QFileInfo::exists(outside));
}

TEST_F(EngineTest, AFileThatFailsToReadIsLeftOutAndLaterFilesStayReadable) {
  TUBackPro b;
  Setup(b);
  // AW_IGNORE for both kinds of failure lets the run go on past the two broken files instead of
  // stopping.
  b.HandleFileReadError = AW_IGNORE;
  b.HandleOpenError = AW_IGNORE;
  // Between the scan and the copy one file becomes a folder (reads fail) and
  // another disappears (opening fails).
  b.OnEndFileScan = [&](const QString&, TReaction&) {
    QFile::remove(src + "/CLIENT.DB");
    QDir().mkpath(src + "/CLIENT.DB");
    QFile::remove(src + "/photo.jpg");
  };
  // Backup still returns 0; the skipped files show up only as two errors in the count and in the
  // log lines.
  ASSERT_EQ(b.Backup(), 0);
  EXPECT_EQ(b.Errors(), 2) << "each file left out is an error of the run";
  const QString log = LogText(b.LogFileName);
  EXPECT_TRUE(log.contains("not backed up due to read errors")) << log.toStdString();
  EXPECT_TRUE(log.contains("Errors during backup: 2"));
  EXPECT_TRUE(log.contains("not backed up due to open error"));
  // The folder is replaced by a file with known content, so the restore shows whether anything is
  // written for the skipped CLIENT.DB.
  QDir(src + "/CLIENT.DB").removeRecursively();
  WriteFile(src + "/CLIENT.DB", "current");

  TUBackPro r;
  Setup(r);
  r.IncludeNames = {QStringLiteral("*.*")};
  r.RecurseSubDir = true;
  ASSERT_EQ(r.Restore(), 0) << LogText(r.LogFileName).toStdString();
  // The files left out are not replaced by empty copies; the others restore.
  EXPECT_EQ(ReadAll(src + "/CLIENT.DB"), QByteArray("current"));
  EXPECT_FALSE(QFileInfo::exists(src + "/photo.jpg"));
  EXPECT_EQ(ReadAll(src + "/notes/a.txt"), original["notes/a.txt"]);
}

TEST_F(EngineTest, NamesTheArchiveCannotHoldAreRefusedAndOddBytesKept) {
  // A name that cannot be stored gives exactly one error and is left out.
  WriteFile(src + QStringLiteral("/\u0416\u0443\u0440\u043D\u0430\u043B.txt"), "cyrillic");
  // A name that is not UTF-8 (Latin-1 "café.txt").
  const QByteArray latin1 = QFile::encodeName(src) + "/caf\xE9.txt";
  {
    // POSIX open is used because the name's bytes must reach the file system as they are, not
    // re-encoded through QString.
    const int fd = ::open(latin1.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "latin", 5), 5);
    ::close(fd);
  }
  TUBackPro b;
  Setup(b);
  ASSERT_EQ(b.Backup(), 0);
  EXPECT_EQ(b.Errors(), 1);
  EXPECT_TRUE(LogText(b.LogFileName).contains("its name holds characters that the archive cannot store"));
  bool found = false;
  // The non-UTF-8 name is kept and shows in the catalog with its Latin-1 byte read as that
  // character.
  for (const TCatalogEntry& e : b.FileList) found = found || e.Name.endsWith(QStringLiteral("caf\u00E9.txt"));
  EXPECT_TRUE(found);

  ::unlink(latin1.constData());
  TUBackPro r;
  Setup(r);
  r.IncludeNames = {QStringLiteral("*.txt")};
  r.RecurseSubDir = true;
  ASSERT_EQ(r.Restore(), 0);
  EXPECT_EQ(ReadAll(src + QStringLiteral("/caf\u00E9.txt")), QByteArray("latin"));
}

TEST_F(EngineTest, SetFilesKeepSettingsButNoPasswords) {
  TUBackPro a;
  Setup(a);
  a.EncryptData = true;
  a.EncryptKey = QStringLiteral("top-secret-key");
  a.FTPConnection.Password = QStringLiteral("ftp-secret");
  // The empty entry and the Windows-style path check that the list round-trips unchanged, gaps
  // included.
  a.ExcludeNames = {QStringLiteral("*.TMP"), QString(), QStringLiteral("C:\\X\\*.*")};
  a.BackupMode = BM_Special;
  a.RestoreMode = RM_NewerAndNew;
  a.HandleOpenError = AW_ABORT;
  const QString set = tmp.file(QStringLiteral("nightly.set"));
  a.SaveSet(set);
  const QString text = QString::fromLatin1(readFileBytes(set));
  // Neither the encryption key nor the FTP password appears anywhere in the saved text.
  EXPECT_FALSE(text.contains("top-secret-key"));
  EXPECT_FALSE(text.contains("ftp-secret"));

  TUBackPro b;
  b.LoadSet(set);
  EXPECT_EQ(b.IncludeNames, a.IncludeNames);
  EXPECT_EQ(b.ExcludeNames, a.ExcludeNames);
  EXPECT_EQ(b.BackupDestination, a.BackupDestination);
  EXPECT_EQ(b.BackupMode, BM_Special);
  EXPECT_EQ(b.RestoreMode, RM_NewerAndNew);
  EXPECT_EQ(b.HandleOpenError, AW_ABORT);
  // The encryption flag is saved while the key is not, so a loaded set needs its key supplied
  // again.
  EXPECT_TRUE(b.EncryptData);
  EXPECT_TRUE(b.EncryptKey.isEmpty());

  // An older set file with its password still loads it.
  QFile f(set);
  ASSERT_TRUE(f.open(QIODevice::Append));
  // Set files are CRLF key=value text; an EncryptKey line appended at the end is still read.
  f.write("EncryptKey=old-secret\r\n");
  f.close();
  b.LoadSet(set);
  EXPECT_EQ(b.EncryptKey, QStringLiteral("old-secret"));

  // A file without the magic number changes nothing.
  const QString bad = tmp.write(QStringLiteral("bad.set"), "[UBACKPro]\r\nBackupMode=2\r\n");
  // LoadSet throws and the earlier BM_Special survives, so the value 2 in the bad file was never
  // applied.
  EXPECT_THROW(b.LoadSet(bad), std::runtime_error);
  EXPECT_EQ(b.BackupMode, BM_Special);
}

TEST_F(EngineTest, DeleteFilesRewritesTheArchiveWithoutThem) {
  TUBackPro b;
  Setup(b);
  b.CompressData = CDM_QuickCompression;
  // A file that changes after the scan carries its copy's checksum in its
  // end block, which the rewrite takes along.
  b.OnEndFileScan = [&](const QString&, TReaction&) {
    // original is updated too, so the expected tree below holds the 6000-byte content.
    original["notes/a.txt"] = TextBytes(6000);
    WriteFile(src + "/notes/a.txt", original["notes/a.txt"]);
  };
  ASSERT_EQ(b.Backup(), 0);
  // The archive copy differs from what the scan saw, and the log names the file with its backslash
  // path.
  ASSERT_TRUE(LogText(b.LogFileName).contains("notes\\a.txt changed while it was being backed up"));
  TUBackPro d;
  Setup(d);
  // For DeleteFiles the exclude masks name the entries to drop: here photo.jpg and b.TMP, leaving
  // 6 - 2 = 4.
  d.IncludeNames.clear();
  d.ExcludeNames = {QStringLiteral("*.jpg"), QStringLiteral("*.TMP")};
  d.RecurseSubDir = true;
  ASSERT_EQ(d.DeleteFiles(), 0);
  ASSERT_EQ(d.Catalog(), 0);
  EXPECT_EQ(d.FileList.size(), original.size() - 2);
  TUBackPro r;
  Setup(r);
  Tree expected = original;
  expected.remove("photo.jpg");
  expected.remove("notes/deep/b.TMP");
  // The rewritten archive restores the remaining four files intact, a.txt with its changed
  // 6000-byte content.
  EXPECT_EQ(RestoreCopy(r, QStringLiteral("after")), expected);
  d.IncludeNames = {QStringLiteral("*.*")};
  // With an include list set, DeleteFiles returns 1.
  EXPECT_EQ(d.DeleteFiles(), 1);
}

TEST_F(EngineTest, CancelFromAnEventEndsTheRunWithoutAnArchive) {
  TUBackPro b;
  Setup(b);
  // Cancelling once two files are done makes Backup return 12 and leaves no file at all in dest.
  b.OnStatistic = [](const TBackupStatistic& s, bool& cancel) { cancel = s.FilesDone >= 2; };
  EXPECT_EQ(b.Backup(), 12);
  EXPECT_FALSE(QFileInfo::exists(dest + "/ARCH.UBK"));
  EXPECT_TRUE(QDir(dest).entryList(QDir::Files).isEmpty());
  b.OnStatistic = nullptr;
  // Abort from inside the block event ends the run with the same 12.
  b.OnNextBlock = [&](const QString&, qint64, qint64) { b.Abort(); };
  EXPECT_EQ(b.Backup(), 12);
}

TEST_F(EngineTest, EraseTargetEmptiesTheFolderButNeverASourceOrThisRunsVolumes) {
  // dest holds an unrelated file, a subfolder and an old volume; src holds a file whose name looks
  // like a volume.
  WriteFile(dest + "/other.txt", "other");
  WriteFile(dest + "/sub/kept.txt", "a sub-folder stays");
  WriteFile(dest + "/ARCH.007", "old volume");
  WriteFile(src + "/ARCH.002", "a source named like a volume");
  TUBackPro b;
  Setup(b);
  b.ArchiveBaseName = QStringLiteral("ARCH");
  b.SpanDisks = true;
  b.MaxSplitSize = 40000;
  b.EraseTargetDir = true;
  ASSERT_EQ(b.Backup(), 0);
  EXPECT_FALSE(QFileInfo::exists(dest + "/other.txt"));
  EXPECT_EQ(ReadAll(dest + "/sub/kept.txt"), QByteArray("a sub-folder stays"));
  // The old volume and other.txt go, the subfolder stays, and this run's two volumes are present.
  EXPECT_FALSE(QFileInfo::exists(dest + "/ARCH.007"));
  EXPECT_TRUE(QFileInfo::exists(dest + "/ARCH.001"));
  EXPECT_TRUE(QFileInfo::exists(dest + "/ARCH.002"));
  // src/ARCH.002 is a source, not a volume, so erasing dest never touches it.
  EXPECT_EQ(ReadAll(src + "/ARCH.002"), QByteArray("a source named like a volume"));

  // Backing up the destination folder itself: its archive is a source and is
  // not erased before it is read.
  const QByteArray previous = ReadAll(dest + "/ARCH.001");
  // The only source is the previous run's first volume, which lives in the folder about to be
  // erased and rewritten.
  b.IncludeNames = {dest + "/ARCH.001"};
  b.MaxSplitSize = 0;
  b.KeepArchiveFlags = true;
  ASSERT_EQ(b.Backup(), 0) << LogText(b.LogFileName).toStdString();
  ASSERT_EQ(b.FileList.size(), 1);
  EXPECT_EQ(b.FileList[0].Size, previous.size());
  // Size and CRC must match the bytes read before this run, showing the source was read before
  // anything replaced it.
  EXPECT_EQ(b.FileList[0].CRC, UpdateFileCRC(kFileCRCStart, previous.constData(), previous.size()));
}

TEST_F(EngineTest, WindowsNamesRestoreThroughTheDriveMap) {
  // The variable points the engine's drive map at the temporary folder, so a name on drive C
  // restores below drive_c there; all checks here are EXPECTs, so the unset at the end always
  // runs.
  qputenv("CORVANTA_HOME", QFile::encodeName(tmp.path()));
  {
    TStreamSettings s;
    TArchiveStream stream(s, dest + "/WIN.UBK", amWrite);
    WriteArchiveHeader(stream, {});
    TCatalogEntry e;
    // A hand-built archive with one five-byte entry named in Windows form, drive letter included.
    e.Name = QStringLiteral("C:\\DATA\\CLIENT.DB");
    e.Size = 5;
    e.CRC = UpdateFileCRC(kFileCRCStart, "hello", 5);
    WriteCatalog(stream, {e});
    TBlockWriter w(stream, {});
    w.WriteBlock("hello", 5);
    w.EndFile();
    stream.Close();
  }
  TUBackPro r;
  Setup(r);
  r.ArchiveBaseName = QStringLiteral("WIN.UBK");
  // The include mask is in Windows form too and selects the .DB entry.
  r.IncludeNames = {QStringLiteral("C:\\DATA\\*.DB")};
  EXPECT_EQ(r.Restore(), 0) << LogText(r.LogFileName).toStdString();
  EXPECT_EQ(ReadAll(tmp.file(QStringLiteral("drive_c/DATA/CLIENT.DB"))), QByteArray("hello")) << LogText(r.LogFileName).toStdString();
  r.RedirectRestore = true;
  // A flat redirected restore keeps only the file name, dropping DATA.
  r.FlatRestore = true;
  r.RestoreTo = tmp.file(QStringLiteral("flat"));
  EXPECT_EQ(r.Restore(), 0);
  EXPECT_EQ(ReadAll(tmp.file(QStringLiteral("flat/CLIENT.DB"))), QByteArray("hello"));
  qunsetenv("CORVANTA_HOME");
}

TEST_F(EngineTest, AFullDiskWithoutSizeLimitReportsDiskFull) {
  // A medium that takes three units, always answered "go on" without change.
  struct SmallDisk : TVolumeFiles {
    struct Dev : QIODevice {
      qint64 room = 3 * kArchiveUnit;
      qint64 readData(char*, qint64) override { return -1; }
      qint64 writeData(const char*, qint64 n) override {
        if (room < n) return -1;
        room -= n;
        return n;
      }
    };
    QSet<QString> made;
    // Only files this medium created exist, so the engine sees no leftovers from elsewhere.
    bool Exists(const QString& f) override { return made.contains(f); }
    std::unique_ptr<QIODevice> Create(const QString& f) override {
      made << f;
      auto d = std::make_unique<Dev>();
      d->open(QIODevice::WriteOnly);
      return d;
    }
  } disk;
  TUBackPro b;
  Setup(b);
  b.ArchiveBaseName = QStringLiteral("ARCH");
  b.SpanDisks = true;
  // No MaxSplitSize is set, so the engine learns of a full medium only from a failed write; with
  // each answer a plain "go on", Backup must give 2 after at most three requests.
  b.AskForNextDisk = true;
  int asked = 0;
  b.OnNextDisk = [&](int, int& reaction) {
    ++asked;
    reaction = 1;
  };
  b.VolumeFiles = &disk;
  EXPECT_EQ(b.Backup(), 2);
  EXPECT_LE(asked, 3);
}

TEST_F(EngineTest, AnAppendedLogPutsEachSummaryBeforeItsRunsLines) {
  TUBackPro b;
  Setup(b);
  b.LogFileMode = LFM_Append;
  // Each run backs up a different single file, so each success line belongs to exactly one run.
  b.IncludeNames = {src + "/CLIENT.DB"};
  ASSERT_EQ(b.Backup(), 0);
  b.IncludeNames = {src + "/photo.jpg"};
  ASSERT_EQ(b.Backup(), 0);
  const QStringList lines = LogText(b.LogFileName).split(QStringLiteral("\r\n"));
  QList<int> starts;
  int client = -1, photo = -1;
  for (int i = 0; i < lines.size(); ++i) {
    if (lines[i].startsWith(QLatin1String("Start backup to "))) starts << i;
    if (lines[i].endsWith(QLatin1String("CLIENT.DB backed up successfully"))) client = i;
    if (lines[i].endsWith(QLatin1String("photo.jpg backed up successfully"))) photo = i;
  }
  ASSERT_EQ(starts.size(), 2);
  // Expected order: first start line, CLIENT.DB line, second start line, photo.jpg line.
  EXPECT_LT(starts[0], client);
  EXPECT_LT(client, starts[1]);
  EXPECT_LT(starts[1], photo);
}

TEST_F(EngineTest, AnArchiveInsideItsSourcesDoesNotBackUpItsOwnTemporaryFile) {
  WriteFile(src + "/ARCH.UBK.part", "left by a stopped run");
  TUBackPro b;
  Setup(b);
  // The archive goes into the folder it backs up; a leftover .part file named like this run's
  // temporary file sits there already.
  b.BackupDestination = src;
  ASSERT_EQ(b.Backup(), 0);
  for (const TCatalogEntry& e : b.FileList) EXPECT_FALSE(e.Name.endsWith(QLatin1String(".part")));
  // Neither the leftover .part file nor the archive counts: the catalog holds just the six fixture
  // files, and the leftover is gone afterwards.
  EXPECT_EQ(b.FileList.size(), original.size());
  EXPECT_FALSE(QFileInfo::exists(src + "/ARCH.UBK.part"));
}

TEST_F(EngineTest, ARestoreOfManyFilesPutsEachInPlaceOnceInOrder) {
  // More files than wait for their syncs at once, so files are put in place
  // while later ones are still being read.
  for (int i = 0; i < 300; ++i)
    WriteFile(src + QStringLiteral("/many/f%1.txt").arg(i, 3, 10, QLatin1Char('0')), TextBytes(200 + 37 * i));
  // 3 << 20 is 3145728 random bytes, a file far larger than the others.
  WriteFile(src + "/many/large.bin", RandomBytes(3 << 20, 3));
  original = ReadTree(src, true);
  TUBackPro b;
  Setup(b);
  ASSERT_EQ(b.Backup(), 0);
  TUBackPro r;
  Setup(r);
  EXPECT_EQ(RestoreCopy(r, QStringLiteral("back")), original);  // hidden temporary files included: none left
  EXPECT_EQ(r.Statistic().FilesDone, original.size());
  const QStringList lines = LogText(r.LogFileName).split(QRegularExpression(QStringLiteral("\\r?\\n")));
  QStringList restored;
  for (const QString& l : lines)
    if (l.contains(QStringLiteral(" successfully restored to "))) restored << l.section(QLatin1Char(' '), 0, 0);
  QStringList archived;
  for (const TCatalogEntry& e : r.FileList) archived << e.Name;
  // Restore lines must follow catalog order exactly, with no file missing or repeated.
  EXPECT_EQ(restored, archived);
}

TEST(EngineSyncs, EachSyncAnswersWithItsOwnResult) {
  TempDir tmp;
  int pipeFds[2];
  // The pipe gives a descriptor that exists but cannot be synced.
  ASSERT_EQ(::pipe(pipeFds), 0);
  std::vector<int> files;
  for (int i = 0; i < 40; ++i) {
    const QByteArray path = QFile::encodeName(tmp.file(QStringLiteral("f%1").arg(i)));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // Each file gets four bytes, so every sync has data to flush.
    ASSERT_EQ(::write(fd, "data", 4), 4);
    files.push_back(fd);
  }
  struct Case {
    int fd;
    int error;
  };
  std::vector<Case> cases;
  for (int fd : files) cases.push_back({fd, 0});
  cases.push_back({pipeFds[0], EINVAL});  // a pipe cannot be synced
  cases.push_back({-1, EBADF});
  for (int threads : {1, 4}) {
    // One thread and four threads both return each ticket's own result.
    TFileSyncs syncs(threads);
    std::vector<uint64_t> tickets;
    for (const Case& c : cases) tickets.push_back(syncs.Begin(c.fd));
    // Answered in any order, each with its own file's result.
    for (size_t i = cases.size(); i-- > 0;) EXPECT_EQ(syncs.Wait(tickets[i]), cases[i].error) << "case " << i;
  }
  {
    // Syncs begun and never asked about are ended before the threads end.
    TFileSyncs syncs(2);
    // The files are closed only after this scope ends, so the syncs the destructor finishes still
    // act on open descriptors.
    for (int fd : files) syncs.Begin(fd);
  }
  for (int fd : files) ::close(fd);
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
}

// ZIP archives of the backup tool checked by outside readers: plain, with a
// password and spanned (parts renamed to .z01 ... .zip pass unzip and 7z),
// extracted with the same bytes, and read back by the tool itself.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include "backup/zip/zip_archive.h"
#include "backup_test_util.h"
#include "support/table_writer.h"
#include "support/temp_dir.h"

namespace {

// Runs an external program with output and errors merged and returns its exit code. A run that
// does not finish within 60 seconds and one that crashes both give -1, so callers can only compare
// with 0. The text is kept only when out is given.
int Tool(const QString& program, const QStringList& args, QString* out = nullptr) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForFinished(60000)) return -1;
  if (out) *out = QString::fromLocal8Bit(p.readAll());
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

class ZipArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    src = tmp.mkdir(QStringLiteral("DATA"));
    ASSERT_TRUE(WriteTestFile(src + "/CLIENT.DB", TextBytes(300000)));
    ASSERT_TRUE(WriteTestFile(src + "/photo.jpg", RandomBytes(900000, 5)));
    ASSERT_TRUE(WriteTestFile(src + "/notes.txt", TextBytes(1200)));
    ASSERT_TRUE(WriteTestFile(src + "/sub/deep.txt", TextBytes(800)));
    ASSERT_TRUE(WriteTestFile(src + "/.hidden", TextBytes(10)));
    out = tmp.mkdir(QStringLiteral("out"));
  }

  // Copies the parts under the names unzip expects of a split archive.
  QString AsSplit(const QStringList& parts) {
    const QString dir = tmp.mkdir(QStringLiteral("split"));
    for (int i = 0; i < parts.size(); ++i) {
      // The last part takes the .zip name and those before it .z01, .z02 and so on, numbered from
      // one with two digits: three parts become arc.z01, arc.z02, arc.zip.
      const QString name = i + 1 == parts.size() ? QStringLiteral("/arc.zip") : QStringLiteral("/arc.z%1").arg(i + 1, 2, 10, QLatin1Char('0'));
      EXPECT_TRUE(QFile::copy(parts[i], dir + name));
    }
    return dir + "/arc.zip";
  }

  TempDir tmp;
  QString src, out;
  // With these options AddMask leaves out the hidden file and the sub-folder, as the first test
  // counts.
  TZipStoreOptions strip{false, true, true};
};

TEST_F(ZipArchiveTest, PlainAndPasswordArchivesPassUnzipAnd7z) {
  // Runs once without and once with a password; an empty QString means no encryption.
  for (const QString& password : {QString(), QStringLiteral("s3cret")}) {
    const QString arc = out + (password.isEmpty() ? "/PLAIN.ZIP" : "/LOCKED.ZIP");
    TZipWriter w(arc, TZipCompression::Normal, password, QStringLiteral("Tarvico ZIP Backup"), 0, strip);
    EXPECT_EQ(w.AddMask(src + "/*.*"), 3);  // the hidden file and the sub-folder stay out
    EXPECT_EQ(w.Close(), QStringList{arc});

    QString text;
    // unzip takes the password as a separate -P argument, so it is added only when there is one;
    // 7z takes it joined to -p.
    const QStringList pw = password.isEmpty() ? QStringList() : QStringList{"-P", password};
    EXPECT_EQ(Tool("unzip", QStringList{"-t"} + pw + QStringList{arc}, &text), 0) << text.toStdString();
    EXPECT_EQ(Tool("7z", {"t", "-p" + password, arc}, &text), 0) << text.toStdString();
    const QString x = tmp.mkdir("x" + password);
    EXPECT_EQ(Tool("unzip", QStringList{"-q"} + pw + QStringList{arc, "-d", x}), 0);
    // Expected tree: the source minus what the mask left out.
    Tree expected = ReadTree(src);
    expected.remove(".hidden");
    expected.remove("sub/deep.txt");
    EXPECT_EQ(ReadTree(x), expected);
    if (!password.isEmpty()) {
      // A wrong password must fail unzip's test, and every entry must carry the encrypted flag.
      EXPECT_NE(Tool("unzip", {"-t", "-P", "wrong", arc}), 0);
      for (const TZipEntry& e : ListZip(arc)) EXPECT_TRUE(e.Encrypted) << e.Name.toStdString();
    }
    // unzip -z prints the archive comment, which is the description given to the writer.
    EXPECT_EQ(Tool("unzip", {"-z", arc}, &text), 0);
    EXPECT_TRUE(text.contains("Tarvico ZIP Backup"));
  }
}

TEST_F(ZipArchiveTest, SpannedPartsAreAStandardSplitZipAndRestoreAsNamed) {
  const QString arc = out + "/TVBKP-2011-05-01.ZIP";
  // Parts left over from an earlier, longer backup of the same name.
  for (int n = 2; n <= 30; ++n) ASSERT_TRUE(WriteTestFile(SpannedPartName(arc, n), "stale"));
  TZipStoreOptions o = strip;
  o.StripPath = false;
  o.Recurse = true;
  // A 200000-byte part limit over about 1.2 MB, of which 900000 random bytes hardly compress,
  // needs at least five parts.
  TZipWriter w(arc, TZipCompression::Maximum, QStringLiteral("pw"), QStringLiteral("c"), 200000, o);
  w.AddMask(src + "/*.*");
  const QStringList parts = w.Close();
  ASSERT_GE(parts.size(), 5);
  EXPECT_EQ(parts[0], arc);
  // Later parts append their number, from 2, straight to the base name before the extension.
  EXPECT_EQ(parts[1], out + "/TVBKP-2011-05-012.ZIP");
  EXPECT_EQ(parts[2], out + "/TVBKP-2011-05-013.ZIP");
  for (const QString& p : parts) EXPECT_LE(QFileInfo(p).size(), 200000) << p.toStdString();
  // No temporary .part file remains once Close returns.
  EXPECT_FALSE(QFile::exists(arc + ".part"));

  const QString split = AsSplit(parts);
  QString text;
  // 7z opens the split set through its last part, arc.zip.
  EXPECT_EQ(Tool("7z", {"t", "-ppw", split}, &text), 0) << text.toStdString();
  // unzip reads split archives only after zip -s 0 joins them; zip itself
  // checks the layout.
  const QString joined = out + "/joined.zip";
  EXPECT_EQ(Tool("zip", {"-q", "-s", "0", split, "--out", joined}, &text), 0) << text.toStdString();
  EXPECT_EQ(Tool("unzip", {"-t", "-P", "pw", joined}, &text), 0) << text.toStdString();

  // The tool's own restore reads the parts as named.
  EXPECT_EQ(ZipParts(arc), parts);
  const QString back = tmp.mkdir("back");
  const QStringList files = ExtractZip(arc, QStringLiteral("pw"), back);
  // Four files come back: with Recurse on the sub-folder's file is taken, the hidden file still is
  // not.
  EXPECT_EQ(files.size(), 4);
  Tree restored = ReadTree(back);
  Tree expected;
  // Paths were kept (StripPath off), so restored keys carry the full source path. This loop cuts
  // each back to its base name, or to sub/deep.txt for the nested file, so the tree compares with
  // the source.
  for (auto it = restored.begin(); it != restored.end(); ++it) {
    const QString name = it.key().section('/', -1);
    const QString rel = it.key().endsWith("deep.txt") ? "sub/deep.txt" : name;
    expected[rel] = it.value();
  }
  Tree original = ReadTree(src);
  original.remove(".hidden");
  EXPECT_EQ(expected, original);
}

TEST_F(ZipArchiveTest, EmptyArchiveIsStillWritten) {
  const QString arc = out + "/EMPTY.ZIP";
  TZipWriter w(arc, TZipCompression::Normal, {}, QStringLiteral("none"), 0, strip);
  // Close with nothing added still writes the file and reports it as the only part.
  EXPECT_EQ(w.Close(), QStringList{arc});
  EXPECT_TRUE(ListZip(arc).isEmpty());
  EXPECT_EQ(Tool("7z", {"t", arc}), 0);  // unzip calls an empty archive a warning
}

TEST_F(ZipArchiveTest, ReplaceAndFreshenDecideAboutFilesAlreadyStored) {
  const QString arc = out + "/A.ZIP";
  {
    TZipWriter w(arc, TZipCompression::Fast, {}, {}, 0, strip);
    w.AddFile(src + "/notes.txt", "notes.txt");
    w.Close();
  }
  ASSERT_TRUE(WriteTestFile(src + "/notes.txt", "changed"));
  {
    TZipWriter w(arc, TZipCompression::Fast, {}, {}, 0, strip);  // without Replace: kept
    w.AddFile(src + "/notes.txt", "notes.txt");
    w.AddFile(src + "/CLIENT.DB", "CLIENT.DB");
    w.Close();
  }
  // The second writer added to the existing archive: CLIENT.DB was appended while notes.txt kept
  // its first 1200 bytes.
  EXPECT_EQ(ListZip(arc).size(), 2);
  EXPECT_EQ(ListZip(arc)[0].Size, 1200);
  TZipStoreOptions o = strip;
  o.Replace = true;
  {
    TZipWriter w(arc, TZipCompression::Fast, {}, {}, 0, o);
    w.AddFile(src + "/notes.txt", "notes.txt");
    w.Close();
  }
  // With Replace the stored copy gives way to the changed file, whose content "changed" is 7
  // bytes.
  EXPECT_EQ(ListZip(arc)[0].Size, 7);
}

TEST_F(ZipArchiveTest, NamesThatLeaveTheTargetAreRefused) {
  // One relative name climbing out and one absolute path; both point outside the extraction
  // folder.
  for (const QString& name : {QStringLiteral("../../escaped.txt"), tmp.path() + "/escaped.txt"}) {
    SCOPED_TRACE(name.toStdString());
    const QString arc = out + "/EVIL.ZIP";
    QFile::remove(arc);
    {
      // The writer stores the name as given, which the assertion below confirms, so only
      // ExtractZip stands between it and the disk.
      TZipWriter w(arc, TZipCompression::Normal, {}, {}, 0, {});
      w.AddFile(src + "/notes.txt", name);
      w.Close();
    }
    ASSERT_EQ(ListZip(arc).value(0).Name, name);
    const QString back = tmp.mkdir("back");
    QString message;
    try {
      ExtractZip(arc, {}, back);
    } catch (const TZipError& e) {
      message = e.Message();
    }
    // Extraction must throw a refusal, write nothing outside and leave the target empty.
    EXPECT_TRUE(message.startsWith("Refused to restore")) << message.toStdString();
    EXPECT_FALSE(QFile::exists(tmp.path() + "/escaped.txt"));
    EXPECT_TRUE(QDir(back).isEmpty());
  }
}

// Links already in the target folder: one leading out is never written
// through and no folder is made beyond it (nothing at all is written when
// one entry would go out); one that stays inside is followed.
TEST_F(ZipArchiveTest, LinksLeadingOutOfTheTargetAreNotWrittenThrough) {
  const QString outside = tmp.mkdir("outside");
  ASSERT_TRUE(WriteTestFile(outside + "/target.txt", "keep"));
  const auto outsideEntries = [&] {
    QStringList all;
    QDirIterator it(outside, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) all << QDir(outside).relativeFilePath(it.next());
    return all;
  };
  struct Case {
    const char* stored;
    const char* landsAt;  // below the target; nullptr: refused
  } cases[] = {
      {"link/x.txt", nullptr},
      {"link/sub/deep/y.txt", nullptr},
      {"filelink.txt", nullptr},
      {"dangling.txt", nullptr},
      {"inner/z.txt", "real/z.txt"},
      {"fresh/w.txt", "fresh/w.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // &c - cases is the index of the current case, giving each its own target folder and archive.
    const QString back = tmp.mkdir(QStringLiteral("back-%1").arg(&c - cases));
    QDir(back).mkdir("real");
    // Planted in the target: a folder link and a file link leading outside, a link to a file that
    // does not exist outside, and a folder link to the real sub-folder inside.
    ASSERT_TRUE(QFile::link(outside, back + "/link"));
    ASSERT_TRUE(QFile::link(outside + "/target.txt", back + "/filelink.txt"));
    ASSERT_TRUE(QFile::link(outside + "/planted.txt", back + "/dangling.txt"));
    ASSERT_TRUE(QFile::link(back + "/real", back + "/inner"));
    const QString arc = out + QStringLiteral("/LINK%1.ZIP").arg(&c - cases);
    {
      TZipWriter w(arc, TZipCompression::Normal, {}, {}, 0, {});
      // A harmless entry stored first; in refused cases it must not appear, showing every entry is
      // checked before any is written.
      w.AddFile(src + "/notes.txt", "ok.txt");
      w.AddFile(src + "/notes.txt", QLatin1String(c.stored));
      w.Close();
    }
    QString message;
    try {
      ExtractZip(arc, {}, back);
    } catch (const TZipError& e) {
      message = e.Message();
    }
    // Accepted cases: the inner link is followed into real/, and a new folder is made for fresh/.
    if (c.landsAt) {
      EXPECT_TRUE(message.isEmpty()) << message.toStdString();
      EXPECT_EQ(readFileBytes(back + "/" + c.landsAt), readFileBytes(src + "/notes.txt"));
    } else {
      EXPECT_TRUE(message.startsWith("Refused to restore " + QString(c.stored) + ": ")) << message.toStdString();
      EXPECT_FALSE(QFile::exists(back + "/ok.txt")) << "nothing is written when one entry would go out";
    }
    // After every case the outside folder holds only its own file, unchanged: no link was written
    // through and neither planted.txt nor sub/deep was made.
    EXPECT_EQ(outsideEntries(), QStringList{"target.txt"});
    EXPECT_EQ(readFileBytes(outside + "/target.txt"), "keep");
  }
}

// Another workstation is half-way through a change to a table, its pages
// already in the file: the archive holds the table as last committed (the
// change is waited for), never the file as it lies; one held past the wait
// fails the archive with the cause instead. The table's journal stays out.
TEST_F(ZipArchiveTest, ATableBeingChangedIsArchivedAsCommitted) {
  const QString data = tmp.mkdir(QStringLiteral("TABLES"));
  // The change below deletes every third row and then doubles the rest: of IDs 1 to 5000 the 1666
  // multiples of 3 go, leaving 3334, doubled to the 6668 checked later.
  MakeTable(data + "/CLIENT.DB", 5000);
  ASSERT_TRUE(WriteTestFile(data + "/notes.txt", TextBytes(100)));
  const QStringList change{"DELETE FROM T WHERE ID % 3 = 0",
                           "INSERT INTO T SELECT ID + 100000, Name || hex(randomblob(150)) FROM T"};
  {
    TTableWriter bob(data + "/CLIENT.DB", change, 1500);
    ASSERT_TRUE(bob.WaitHolding()) << bob.Output().toStdString();
    // The journal proves the change is in progress when archiving starts.
    ASSERT_TRUE(QFile::exists(data + "/CLIENT.DB-journal"));
    const QString arc = out + "/TABLES.ZIP";
    {
      TZipWriter w(arc, TZipCompression::Normal, {}, {}, 0, strip);
      w.AddMask(data + "/*.*");
      w.Close();
    }
    // The writer's commit must still succeed after the archive was taken.
    EXPECT_TRUE(bob.WaitCommitted()) << bob.Output().toStdString();
    QStringList names;
    for (const TZipEntry& e : ListZip(arc)) names << e.Name;
    // The journal stayed out: only the table and notes.txt are stored.
    EXPECT_EQ(names, (QStringList{"CLIENT.DB", "notes.txt"}));
    const QString back = tmp.mkdir(QStringLiteral("unzipped"));
    QString text;
    ASSERT_EQ(Tool("unzip", {"-q", arc, "-d", back}, &text), 0) << text.toStdString();
    EXPECT_EQ(Sql(back + "/CLIENT.DB", "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(Rows(back + "/CLIENT.DB"), "6668") << "the change, committed while the archive waited";
  }
  {
    TTableWriter bob(data + "/CLIENT.DB", {"DELETE FROM T WHERE ID % 5 = 0", "INSERT INTO T SELECT ID + 500000, Name FROM T"},
                     60000);
    ASSERT_TRUE(bob.WaitHolding()) << bob.Output().toStdString();
    const QString arc = out + "/HELD.ZIP";
    QString message;
    try {
      TZipWriter w(arc, TZipCompression::Normal, {}, {}, 0, strip);
      // A 500 ms wait against a change held far longer makes the writer throw; the message gives
      // the wait in seconds.
      w.TableWaitMs = 500;
      w.AddMask(data + "/*.*");
      w.Close();
    } catch (const TZipError& e) {
      message = e.Message();
    }
    EXPECT_TRUE(message.startsWith(data + "/CLIENT.DB was not archived: Table is busy.")) << message.toStdString();
    EXPECT_TRUE(message.contains("did not end within 0.5 seconds")) << message.toStdString();
    // A failed archive leaves no file behind.
    EXPECT_FALSE(QFile::exists(arc));
  }
}

TEST(ZipNames, SpannedPartsCountFromTwo) {
  // Everything from the first dot of the file name is dropped, the number appended and .ZIP added:
  // arc.zip.old with 11 gives arc11.ZIP, and a name without extension gains one.
  EXPECT_EQ(SpannedPartName("C:/BACKUP/TVBKP-2011-05-01.ZIP", 2), "C:/BACKUP/TVBKP-2011-05-012.ZIP");
  EXPECT_EQ(SpannedPartName("/b/arc.zip.old", 11), "/b/arc11.ZIP");
  EXPECT_EQ(SpannedPartName("/b/NOEXT", 3), "/b/NOEXT3.ZIP");
}

}  // namespace

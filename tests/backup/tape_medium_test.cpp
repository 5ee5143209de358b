// The tape medium on the file-backed tape simulator: an archive across three
// tapes restores whole, a tape that fills in the middle of a block asks for
// the next one, and the drive's faults give their messages and results.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>

#include "backup/engine/ubackpro.h"
#include "backup/media/backup_media.h"
#include "backup/media/tape_simulator.h"
#include "backup_test_util.h"
#include "support/temp_dir.h"

namespace {

// The engine's medium owns the drive and drops it when the run ends: what
// the drive did is kept in the fixture before it goes.
class RecordedTape : public TTapeSimulator {
 public:
  RecordedTape(int initResult, TTapeSimulator*& live, int& marks)
      : TTapeSimulator(initResult), live_(live), marksOut_(marks) {}
  ~RecordedTape() override {
    marksOut_ = FileMarksWritten();
    if (live_ == this) live_ = nullptr;
  }

 private:
  TTapeSimulator*& live_;
  int& marksOut_;
};

class TapeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    src = tmp.mkdir(QStringLiteral("data"));
    ASSERT_TRUE(WriteTestFile(src + "/CLIENT.DB", RandomBytes(90000, 1)));
    ASSERT_TRUE(WriteTestFile(src + "/photo.jpg", RandomBytes(70000, 2)));
    ASSERT_TRUE(WriteTestFile(src + "/notes/a.txt", RandomBytes(40000, 3)));
    original = ReadTree(src);
    for (int i = 1; i <= 4; ++i) tapes << tmp.file(QStringLiteral("tape%1.sim").arg(i));
  }

  // An engine on the simulated drive; the operator puts tape n in when
  // asked for it.
  void Setup(TUBackPro& e, int initResult = 0) {
    e.IncludeNames = {src + "/*.*"};
    e.RecurseSubDir = true;
    e.BackupToTape = true;
    e.AskForNextDisk = true;
    e.Threads = 1;
    e.OnNextDisk = [this](int diskNo, int& reaction) {
      asked << diskNo;
      if (abortAt == diskNo) {
        reaction = 2;
        return;
      }
      drive->Load(tapes[diskNo - 1], capacity, protect);
    };
    InstallBackupMedia(e, [this, initResult] {
      auto sim = std::make_unique<RecordedTape>(initResult, drive, fileMarks);
      sim->Load(tapes[0], capacity, protect);
      drive = sim.get();
      return sim;
    });
  }

  // Restores every file into <tmp>/back: the engine's result.
  int RestoreAll() {
    TUBackPro restore;
    Setup(restore);
    restore.IncludeNames = {QStringLiteral("*.*")};
    restore.RedirectRestore = true;
    restore.RestoreTo = tmp.file(QStringLiteral("back"));
    return restore.Restore();
  }
  Tree Restored() const { return ReadTree(tmp.file(QStringLiteral("back")) + src); }

  TempDir tmp;
  QString src;
  Tree original;
  QStringList tapes;
  TTapeSimulator* drive = nullptr;  // while the engine's medium holds it
  int fileMarks = 0;                 // written by the last drive
  qint64 capacity = 100000;  // three whole blocks and a part of a fourth
  bool protect = false;
  int abortAt = 0;
  QList<int> asked;
};

TEST_F(TapeTest, BackupAcrossThreeTapesRestoresWhole) {
  TUBackPro backup;
  Setup(backup);
  ASSERT_EQ(backup.Backup(), 0);
  // 200,000 bytes of files in whole blocks: the fourth block of each tape
  // did not fit and went whole onto the next one.
  EXPECT_EQ(asked, (QList<int>{2, 3}));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(QFile::exists(tapes[i])) << i;
  EXPECT_FALSE(QFile::exists(tapes[3]));

  asked.clear();
  ASSERT_EQ(RestoreAll(), 0);
  EXPECT_EQ(asked, (QList<int>{2, 3}));
  EXPECT_EQ(Restored(), original);
}

TEST_F(TapeTest, EachFileEndsWithAFileMarkThatReadersPassOver) {
  capacity = 10'000'000;
  TUBackPro backup;
  Setup(backup);
  ASSERT_EQ(backup.Backup(), 0);
  EXPECT_TRUE(asked.isEmpty());
  EXPECT_EQ(fileMarks, 3);
  // The restore reads straight over the marks.
  ASSERT_EQ(RestoreAll(), 0);
  EXPECT_EQ(Restored(), original);
}

TEST_F(TapeTest, ASubsetRestoresEachChosenFileFromItsOwnData) {
  // Ten files of one size and no checksums: only the tape's position tells
  // their data apart. First, middle and last are restored, from one tape and
  // from a set of tapes.
  const QString ten = tmp.mkdir(QStringLiteral("ten"));
  Tree files;
  for (int i = 0; i < 10; ++i) {
    const QString name = QStringLiteral("f%1.bin").arg(i);
    files[name] = RandomBytes(40000, quint32(100 + i));
    ASSERT_TRUE(WriteTestFile(ten + "/" + name, files[name]));
  }
  for (const qint64 cap : {qint64(10'000'000), qint64(300000)}) {
    SCOPED_TRACE(cap);
    capacity = cap;
    for (const QString& t : tapes) QFile::remove(t);
    const QString out = tmp.file(QStringLiteral("out%1").arg(cap));
    TUBackPro backup;
    Setup(backup);
    backup.IncludeNames = {ten + "/*.*"};
    backup.NoFileCRCs = true;
    ASSERT_EQ(backup.Backup(), 0);
    ASSERT_EQ(backup.FileList.size(), 10);
    if (cap < 1'000'000) EXPECT_TRUE(QFile::exists(tapes[2])) << "three tapes or more";

    TUBackPro restore;
    Setup(restore);
    restore.NoFileCRCs = true;
    restore.IncludeNames = {ten + "/f0.bin", ten + "/f4.bin", ten + "/f9.bin"};
    restore.RedirectRestore = true;
    restore.RestoreTo = out;
    ASSERT_EQ(restore.Restore(), 0);
    const Tree back = ReadTree(out + ten);
    EXPECT_EQ(back.keys(), (QStringList{"f0.bin", "f4.bin", "f9.bin"}));
    for (auto it = back.begin(); it != back.end(); ++it)
      EXPECT_TRUE(it.value() == files[it.key()]) << it.key().toStdString() << " holds another file's bytes";

    // Verify reads every file from its own start.
    TUBackPro verify;
    Setup(verify);
    verify.LogFileMode = LFM_CreateNew;
    verify.LogFileName = tmp.file(QStringLiteral("verify.log"));
    EXPECT_EQ(verify.Verify(), 0) << readFileBytes(verify.LogFileName).toStdString();
  }
}

TEST_F(TapeTest, AbortAtTheTapeChangeEndsTheRunWith12) {
  abortAt = 2;
  TUBackPro backup;
  Setup(backup);
  EXPECT_EQ(backup.Backup(), 12);
}

TEST_F(TapeTest, MissingDriveAndDriverGiveTheirResults) {
  {
    TUBackPro e;
    Setup(e, -3);
    e.LogFileMode = LFM_CreateNew;
    e.LogFileName = tmp.file(QStringLiteral("run.log"));
    EXPECT_EQ(e.Backup(), 10);
  }
  {
    TUBackPro e;
    Setup(e);
    InstallBackupMedia(e, [] { return std::unique_ptr<TTapeDevice>(); });
    EXPECT_EQ(e.Backup(), 7);
  }
  QString message;
  EXPECT_EQ(ResultOf([&] { TTapeMedium m(amWrite, std::make_unique<TTapeSimulator>(-1), nullptr, false); }, &message), 10);
  EXPECT_EQ(message, QStringLiteral("ASPI-Manager not found"));
  EXPECT_EQ(ResultOf([&] { TTapeMedium m(amWrite, std::make_unique<TTapeSimulator>(-2), nullptr, false); }, &message), 10);
  EXPECT_EQ(message, QStringLiteral("No SCSI host adapter found"));
}

TEST_F(TapeTest, WriteProtectedTapeFailsAtTheFirstBlock) {
  auto sim = std::make_unique<TTapeSimulator>();
  sim->Load(tapes[0], capacity, true);
  TTapeMedium medium(amWrite, std::move(sim), nullptr, false);
  QByteArray unit(kArchiveUnit, 'x');
  QString message;
  EXPECT_EQ(ResultOf([&] { medium.WriteUnit(unit.constData()); }, &message), 99);
  EXPECT_EQ(message, QStringLiteral("Write protection during write block"));

  protect = true;
  TUBackPro backup;
  Setup(backup);
  EXPECT_EQ(backup.Backup(), 99);
}

TEST(TapeResults, SenseKeysRaiseTheirMessages) {
  struct Case {
    int result;
    const char* message;
  } cases[] = {
      {3, "Medium error during read block"},      {4, "Hardware error during read block"},
      {6, "Unit needs attention during read block"}, {0x87, "Write protection during read block"},
      {13, "Volume full during read block"},      {9, ""},
      {0, ""},                                    {0x80, ""},
  };
  for (const Case& c : cases) {
    QString message;
    try {
      CheckTapeResult(c.result, QStringLiteral("during read block"));
    } catch (const TP_TapeException& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, QString::fromLatin1(c.message)) << c.result;
  }
}

}  // namespace

/*
 * Tests for TArchiveStream, which writes and reads an archive in whole units of 32768 bytes,
 * padding the last one. It can span volumes named .001, .002 and so on, split at a size limit or
 * when a medium fills, and asks for each next disk through a prompter or a message box. The helper
 * classes stand in for the drive: ScriptedPrompter answers prompts from a queue, CappedFile and
 * RemovableDrive share one remaining-room counter per medium, RecordingFiles only records erase
 * requests, and UnitMedium keeps units in memory. WriteBytes and ReadBytes open a stream, move the
 * bytes and close it, and ResultOf captures the error code and message.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <deque>

#include "backup/archive_stream.h"
#include "backup/backup_errors.h"
#include "backup_test_util.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

// Answers volume prompts from a script and records what was asked.
class ScriptedPrompter : public TDiskPrompter {
 public:
  // Disk numbers in the order they were asked for, checked against the expected prompt sequence.
  std::vector<int> asked;
  // Consumed front first, one answer per prompt.
  std::deque<int> answers;
  // Runs before the answer is taken, so a test can change the medium as a user would.
  std::function<void(int)> onAsk;
  int NextDisk(int diskNo) override {
    asked.push_back(diskNo);
    if (onAsk) onAsk(diskNo);
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected prompt for disk " << diskNo;
      // 2 is the abort answer, so an unscripted prompt ends the run with an error instead of
      // looping.
      return 2;
    }
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
};

// A file on a medium that holds `left` more bytes.
class CappedFile : public QFile {
 public:
  CappedFile(const QString& name, qint64* left) : QFile(name), left_(left) {}

 protected:
  // Writes at most *left_ bytes and returns a short count, or 0 once the medium is full. That is
  // how the stream sees a full medium.
  qint64 writeData(const char* data, qint64 len) override {
    const qint64 n = std::min(len, *left_);
    if (n <= 0) return 0;
    const qint64 written = QFile::writeData(data, n);
    if (written > 0) *left_ -= written;
    return written;
  }

 private:
  // Points into the drive, so every file created on one medium draws from the same room.
  qint64* left_;
};

// A removable drive: the folder is the drive, each medium holds `capacity`
// bytes, and changing the medium moves the files to a shelf.
class RemovableDrive : public TVolumeFiles {
 public:
  RemovableDrive(QString drive, QString shelf, qint64 capacity)
      : drive_(std::move(drive)), shelf_(std::move(shelf)), capacity_(capacity), left_(capacity) {}
  std::unique_ptr<QIODevice> Create(const QString& name) override {
    auto f = std::make_unique<CappedFile>(name, &left_);
    // Unbuffered, so each write reaches writeData at once and the cap applies at that write, not
    // at a later flush.
    if (!f->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) return nullptr;
    return f;
  }
  // Moves every file to the shelf, replacing any same-named one there, and gives the new medium
  // its full capacity.
  void ChangeMedium() {
    QDir dir(drive_);
    for (const QString& name : dir.entryList(QDir::Files)) {
      QFile::remove(shelf_ + "/" + name);
      QFile::rename(dir.filePath(name), shelf_ + "/" + name);
    }
    left_ = capacity_;
  }

 private:
  QString drive_, shelf_;
  qint64 capacity_, left_;
};

// Records erase requests instead of erasing.
class RecordingFiles : public TVolumeFiles {
 public:
  QStringList erased;
  bool MakeFolder(const QString&) override { return true; }
  std::unique_ptr<QIODevice> Create(const QString&) override {
    // A scratch file, so writes succeed while only the erase call is observed.
    auto buf = std::make_unique<QFile>(QDir::temp().filePath("corvanta-recording.tmp"));
    buf->open(QIODevice::WriteOnly | QIODevice::Truncate);
    return buf;
  }
  int EraseFolder(const QString& folder, const QStringList&) override {
    erased << folder;
    return 0;
  }
};

// A device medium holding a number of units.
class UnitMedium : public TArchiveMedium {
 public:
  int room;
  QList<QByteArray> units;
  int fileMarks = 0;
  int next = 0;
  explicit UnitMedium(int r) : room(r) {}
  bool WriteUnit(const char* unit) override {
    // Room is decremented even on refusal. UnitMedium(1) takes one unit and refuses the next.
    if (room-- <= 0) return false;
    units << QByteArray(unit, kArchiveUnit);
    return true;
  }
  bool ReadUnit(char* unit) override {
    if (next >= units.size()) return false;
    memcpy(unit, units[next++].constData(), kArchiveUnit);
    return true;
  }
  // The padding byte, checked after AlignToUnit and Close.
  char FillByte() const override { return char(0xFF); }
  void FinishFile() override { ++fileMarks; }
  void Close(TArchiveMode) override {}
};

QByteArray Pattern(int size) {
  QByteArray b(size, Qt::Uninitialized);
  // Deterministic, so read-back can be compared byte for byte, and varying, so a misplaced byte
  // shows up.
  for (int i = 0; i < size; ++i) b[i] = char((i * 131) >> 3);
  return b;
}

void WriteBytes(const TStreamSettings& s, const QString& name, const QByteArray& data, qint64 split = 0) {
  TArchiveStream stream(s, name, amWrite, split);
  stream.Write(data.constData(), data.size());
  stream.Close();
}

QByteArray ReadBytes(const TStreamSettings& s, const QString& name, int size) {
  TArchiveStream stream(s, name, amRead);
  QByteArray out(size, '\0');
  stream.Read(out.data(), size);
  stream.Close();
  return out;
}

}  // namespace

TEST(ArchiveStream, WritesWholeUnits) {
  TempDir dir;
  TStreamSettings s;
  TStreamCounters counters;
  s.Counters = &counters;
  const QByteArray data = Pattern(40000);
  WriteBytes(s, dir.file("one.arc"), data);
  EXPECT_EQ(QFileInfo(dir.file("one.arc")).size(), 65536);
  EXPECT_EQ(counters.BytesWritten, 65536);  // the fill counts as written
  EXPECT_EQ(ReadBytes(s, dir.file("one.arc"), 40000), data);
  EXPECT_EQ(counters.BytesRead, 40000);
  // Reading past the archive's end is an error, never a short count.
  QString message;
  // The file holds 65536 bytes, so asking for 70000 runs past the end and yields error 9.
  EXPECT_EQ(ResultOf([&] { ReadBytes(s, dir.file("one.arc"), 70000); }, &message), 9);
  EXPECT_EQ(message, "Early end of file detected");
}

TEST(ArchiveStream, SizeLimitedVolumes) {
  TempDir dir;
  ScriptedPrompter prompter;
  TStreamSettings s;
  s.SpanDisks = true;
  s.OnNextDisk = &prompter;
  prompter.answers = {1, 1, 1};
  // 450000 bytes is 13.7 units, padded to 14. With a 100000-byte split, a unit is written while
  // the volume is still under the limit: 3 units are 98304, so a fourth is added. That gives
  // volumes of 4, 4, 4 and 2 units.
  const QByteArray data = Pattern(450000);  // 14 units
  WriteBytes(s, dir.file("set/arch.bak"), data, 100000);  // the extension is dropped
  EXPECT_EQ(prompter.asked, (std::vector<int>{2, 3, 4}));
  for (const char* name : {"arch.001", "arch.002", "arch.003"})
    EXPECT_EQ(QFileInfo(dir.file(QString("set/") + name)).size(), 131072) << name;
  EXPECT_EQ(QFileInfo(dir.file("set/arch.004")).size(), 65536);
  EXPECT_FALSE(QFile::exists(dir.file("set/arch.bak")));
  // Volumes already present are taken without a prompt.
  prompter.asked.clear();
  // The prompter is still set, but every volume is already in the folder, so none is asked for.
  EXPECT_EQ(ReadBytes(s, dir.file("set/arch"), data.size()), data);
  EXPECT_TRUE(prompter.asked.empty());
}

TEST(ArchiveStream, FullMediumMovesTheWholeUnitToTheNextVolume) {
  TempDir dir;
  const QString drive = dir.mkdir("drive"), shelf = dir.mkdir("shelf");
  RemovableDrive media(drive, shelf, 1000000);
  ScriptedPrompter prompter;
  prompter.answers = {1};
  // Every prompt swaps the medium before answering, so the new disk is empty.
  prompter.onAsk = [&](int) { media.ChangeMedium(); };
  TStreamSettings s;
  s.SpanDisks = true;
  s.OnNextDisk = &prompter;
  s.Volumes = &media;
  // 1000000 bytes of room holds 30 units (983040) plus 16960 bytes of the 31st. The 31st is
  // rewritten whole on volume 2, which gets units 31 to 46: 16 units.
  const QByteArray data = Pattern(1500000);  // 46 units
  WriteBytes(s, drive + "/arch", data);
  EXPECT_EQ(prompter.asked, std::vector<int>{2});
  // The first medium got 30 whole units and part of the 31st ...
  EXPECT_EQ(QFileInfo(shelf + "/arch.001").size(), 1000000);
  // ... which starts the second volume.
  EXPECT_EQ(QFileInfo(drive + "/arch.002").size(), 16 * 32768);
  // Puts the first volume back beside the second, so a reader without a prompter finds both.
  QFile::rename(shelf + "/arch.001", drive + "/arch.001");
  TStreamSettings r;
  r.SpanDisks = true;
  EXPECT_EQ(ReadBytes(r, drive + "/arch", data.size()), data);
}

TEST(ArchiveStream, OldMediumStillInTheDriveIsAskedForAgain) {
  TempDir dir;
  const QString drive = dir.mkdir("drive"), shelf = dir.mkdir("shelf");
  // 100000 bytes pads to 4 units. The medium fills during the fourth unit, so disk 2 is prompted
  // for.
  RemovableDrive media(drive, shelf, 100000);
  ScriptedPrompter prompter;
  prompter.answers = {1, 1};
  prompter.onAsk = [&](int) {
    // The first answer leaves the full medium in, so the stream asks for disk 2 again. Only the
    // second answer changes it.
    if (prompter.asked.size() == 2) media.ChangeMedium();  // the first answer forgot to change it
  };
  TStreamSettings s;
  s.SpanDisks = true;
  s.OnNextDisk = &prompter;
  s.Volumes = &media;
  WriteBytes(s, drive + "/arch", Pattern(100000));
  EXPECT_EQ(prompter.asked, (std::vector<int>{2, 2}));
}

TEST(ArchiveStream, AbortedVolumeChangeKeepsWrittenVolumes) {
  TempDir dir;
  ScriptedPrompter prompter;
  prompter.answers = {2};
  TStreamSettings s;
  s.SpanDisks = true;
  s.OnNextDisk = &prompter;
  QString message;
  // Two units fill volume 1 (32768 is under 50000, 65536 is not). Answering 2 at the prompt for
  // disk 2 aborts with error 12, and volume 1 stays on disk.
  EXPECT_EQ(ResultOf([&] { WriteBytes(s, dir.file("arch"), Pattern(200000), 50000); }, &message), 12);
  EXPECT_EQ(message, "Terminated by user during disk change");
  EXPECT_EQ(QFileInfo(dir.file("arch.001")).size(), 65536);
}

TEST(ArchiveStream, DefaultPromptIsAMessageWithOkAndAbort) {
  TempDir dir;
  ScriptedDialogs dialogs;
  dialogs.answer(mrOk);
  dialogs.answer(mrAbort);
  TStreamSettings s;
  s.SpanDisks = true;
  s.BackupDestination = "A:\\";
  // With a 32768 split, each of the 4 units needs its own volume. The first dialog's Ok gets disk
  // 2 and the second dialog's Abort at disk 3 gives error 12.
  EXPECT_EQ(ResultOf([&] { WriteBytes(s, dir.file("arch"), Pattern(100000), 32768); }), 12);
  ASSERT_EQ(dialogs.messages().size(), 2u);
  EXPECT_EQ(dialogs.messages()[0].text,
            "Please insert the Disk No. 2 into drive A:\\ and press OK or ABORT to stop processing");
  EXPECT_EQ(dialogs.messages()[1].text.mid(0, 28), "Please insert the Disk No. 3");
  EXPECT_EQ(dialogs.messages()[0].type, mtInformation);
  EXPECT_EQ(dialogs.messages()[0].buttons, TMsgDlgButtons(mbOK | mbAbort));

  // The custom text takes the disk number for %d and the destination for %s.
  s.Messages = QStringList{"Disk %d for %s please"};
  ScriptedDialogs custom;
  custom.answer(mrAbort);
  EXPECT_EQ(AskForDisk(s, 5), 2);
  EXPECT_EQ(custom.last(), "Disk 5 for A:\\ please");
  s.AskForNextDisk = false;
  // With asking disabled, the answer is 1 (go on) and no dialog is shown.
  EXPECT_EQ(AskForDisk(s, 6), 1);  // no question at all
  EXPECT_EQ(custom.messages().size(), 1u);
}

TEST(ArchiveStream, NobodyToChangeTheMediumEndsInsteadOfLooping) {
  TempDir dir;
  TStreamSettings s;
  s.SpanDisks = true;
  s.AskForNextDisk = false;
  // Reading: the next volume is missing.
  WriteBytes(s, dir.file("arch"), Pattern(100000), 32768);
  QFile::remove(dir.file("arch.003"));
  EXPECT_EQ(ResultOf([&] { ReadBytes(s, dir.file("arch"), 100000); }), 9);
  // Writing: the medium is full and the full one stays in the drive.
  const QString drive = dir.mkdir("drive");
  // 50000 bytes is less than two units. No one changes the medium, so the stream reports disk full
  // (2) instead of prompting forever.
  RemovableDrive media(drive, dir.mkdir("shelf"), 50000);
  s.Volumes = &media;
  QString message;
  EXPECT_EQ(ResultOf([&] { WriteBytes(s, drive + "/arch", Pattern(100000)); }, &message), 2);
  EXPECT_EQ(message, "Disk full during write of archive");
}

TEST(ArchiveStream, DiskFullWithoutSpanning) {
  TempDir dir;
  // Without spanning, the 131072 padded bytes cannot fit in 70000, so the result is error 2 at
  // once.
  RemovableDrive media(dir.path(), dir.mkdir("shelf"), 70000);
  TStreamSettings s;
  s.Volumes = &media;
  QString message;
  EXPECT_EQ(ResultOf([&] { WriteBytes(s, dir.file("arch.arc"), Pattern(100000)); }, &message), 2);
  EXPECT_EQ(message, "Disk full during write of archive");
}

TEST(ArchiveStream, ArchiveThatCannotBeCreatedOrOpened) {
  TempDir dir;
  dir.write("plain.txt", "x");
  TStreamSettings s;
  QString message;
  // A path through a plain file cannot be created, giving error 7. A missing archive opened for
  // reading gives 7 as well.
  EXPECT_EQ(ResultOf([&] { TArchiveStream stream(s, dir.file("plain.txt/sub/arch"), amWrite); }, &message), 7);
  EXPECT_EQ(message, QString::fromUtf8("Can\u00B4t create/access archive file"));
  EXPECT_EQ(ResultOf([&] { TArchiveStream stream(s, dir.file("missing.arc"), amRead); }), 7);
}

TEST(ArchiveStream, EraseTargetDirEmptiesTheFolderButKeepsThisRunsVolumes) {
  TempDir dir;
  const QString target = dir.mkdir("target");
  dir.write("target/old.txt", "old");
  dir.write("target/arch.001", "an older archive's volume");
  dir.write("target/sub/keep.txt", "sub-folders stay");
  ScriptedPrompter prompter;
  prompter.answers = {1, 1};
  TStreamSettings s;
  s.SpanDisks = true;
  s.EraseTargetDir = true;
  s.OnNextDisk = &prompter;
  const QByteArray data = Pattern(150000);
  // 150000 bytes is 5 units. At a 65536 split they go 2, 2 and 1 into three volumes, and the old
  // arch.001 is overwritten.
  WriteBytes(s, target + "/arch", data, 65536);
  EXPECT_FALSE(QFile::exists(target + "/old.txt"));
  EXPECT_TRUE(QFile::exists(target + "/sub/keep.txt"));
  EXPECT_EQ(QDir(target).entryList(QDir::Files), (QStringList{"arch.001", "arch.002", "arch.003"}));
  TStreamSettings r;
  r.SpanDisks = true;
  EXPECT_EQ(ReadBytes(r, target + "/arch", data.size()), data);

  // The root of a drive is never emptied.
  RecordingFiles files;
  TStreamSettings root;
  root.EraseTargetDir = true;
  root.Volumes = &files;
  // Both streams ask for erasure, but only the folder below the drive root is passed to
  // EraseFolder, with its trailing backslash.
  TArchiveStream(root, "C:\\ARCH.ARC", amWrite).Close();
  TArchiveStream(root, "c:\\TEMP\\ARCH.ARC", amWrite).Close();
  EXPECT_EQ(files.erased, QStringList{"c:\\TEMP\\"});
}

TEST(ArchiveStream, DeviceMediumUnits) {
  auto owned = std::make_unique<UnitMedium>(3);
  UnitMedium* medium = owned.get();
  TStreamSettings s;
  {
    // The stream takes ownership of the medium. `medium` stays valid only while the stream lives.
    TArchiveStream stream(s, "", amWrite, 0, std::move(owned));
    stream.Write("abc", 3);
    // Pads "abc" to a full unit with 0xFF, so the file mark falls on a unit boundary and "de"
    // starts the second unit.
    stream.AlignToUnit();
    stream.FinishTapeFile();
    stream.Write("de", 2);
    stream.Close();
    EXPECT_EQ(stream.Counters().BytesWritten, 2 * 32768);
    // The stream owns the medium: look at it before the stream goes.
    ASSERT_EQ(medium->units.size(), 2);
    EXPECT_EQ(medium->fileMarks, 1);
    EXPECT_EQ(medium->units[0].left(4), QByteArray("abc\xFF"));
    EXPECT_EQ(medium->units[1].left(3), QByteArray("de\xFF"));
  }

  // One unit of room against three units of data: the second unit is refused and the write fails
  // with error 2.
  auto full = std::make_unique<UnitMedium>(1);
  QString message;
  EXPECT_EQ(ResultOf([&] {
              TArchiveStream stream(s, "", amWrite, 0, std::move(full));
              QByteArray big(3 * 32768, 'x');
              stream.Write(big.constData(), big.size());
            }, &message), 2);
  EXPECT_EQ(message, "Disk full during write of archive");

  auto source = std::make_unique<UnitMedium>(0);
  source->units << QByteArray(32768, 'a');
  TArchiveStream reader(s, "", amRead, 0, std::move(source));
  char c[4];
  reader.Read(c, 1);
  // The source holds one unit, so after dropping its rest the next read finds no data and fails
  // with 9.
  reader.AlignToUnit();  // drops the rest of the unit
  EXPECT_EQ(ResultOf([&] { reader.Read(c, 1); }, &message), 9);
  EXPECT_EQ(message, "Early end of file detected");
}

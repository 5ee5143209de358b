// Every combination of a backup's options end to end: target (volumes in a
// folder, removable media changed during the run, tape, an FTP server) ×
// verify during the backup × a file left out (none, unreadable and ignored,
// skipped as locked) × data (plain, compressed, encrypted). A run that
// reports success restores every archived file byte for byte into an empty
// folder and verifies clean; a file left out is named in the logs and not
// restored; no run deletes an archive it wrote whole.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include "backup/backup_errors.h"
#include "backup/engine/file_attributes.h"
#include "backup/engine/file_names.h"
#include "backup/engine/ubackpro.h"
#include "backup/media/backup_media.h"
#include "backup/media/tape_simulator.h"
#include "backup_test_util.h"
#include "ftp_peer.h"
#include "support/temp_dir.h"

namespace {

QString LogText(const QString& p) { return QString::fromLatin1(readFileBytes(p)); }

// A file on a medium with `left` bytes of room.
class CappedFile : public QFile {
 public:
  CappedFile(const QString& name, qint64 left) : QFile(name), left_(left) {}

 protected:
  qint64 writeData(const char* data, qint64 len) override {
    const qint64 n = std::min(len, left_);
    if (n <= 0) return 0;
    const qint64 written = QFile::writeData(data, n);
    if (written > 0) left_ -= written;
    return written;
  }

 private:
  qint64 left_;
};

// A removable drive: the folder `drive` is a link to the medium in it (each
// medium a folder on the shelf), and a medium holds `capacity` bytes.
class MediaDrive : public TVolumeFiles {
 public:
  MediaDrive(QString drive, QString shelf, qint64 capacity)
      : drive_(std::move(drive)), shelf_(std::move(shelf)), capacity_(capacity) {
    Insert(1);
  }
  QString Medium(int n) const { return shelf_ + QStringLiteral("/m%1").arg(n); }
  void Insert(int n) {
    QDir().mkpath(Medium(n));
    const QString link = drive_ + QStringLiteral(".new");
    QFile::remove(link);
    EXPECT_EQ(::symlink(QFile::encodeName(Medium(n)).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_EQ(::rename(QFile::encodeName(link).constData(), QFile::encodeName(drive_).constData()), 0);
    inserted = n;
  }
  std::unique_ptr<QIODevice> Create(const QString& name) override {
    auto f = std::make_unique<CappedFile>(name, capacity_ - Used());
    if (!f->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) return nullptr;
    return f;
  }
  qint64 FreeSpace(const QString&) override { return lying ? qint64(1) << 40 : capacity_ - Used(); }
  int inserted = 0;
  bool lying = false;  // says it has room it has not

 private:
  qint64 Used() const {
    qint64 used = 0;
    for (const QFileInfo& f : QDir(Medium(inserted)).entryInfoList(QDir::Files)) used += f.size();
    return used;
  }
  QString drive_, shelf_;
  qint64 capacity_;
};

enum class Target { Folder, Media, Tape, Ftp };
enum class LeftOut { None, Unreadable, Locked };
enum class Data { Plain, Compressed, Encrypted };

const char* Name(Target t) {
  switch (t) {
    case Target::Folder: return "folder";
    case Target::Media: return "media";
    case Target::Tape: return "tape";
    case Target::Ftp: return "ftp";
  }
  return "";
}
const char* Name(LeftOut l) { return l == LeftOut::None ? "whole" : l == LeftOut::Unreadable ? "unreadable" : "locked"; }
const char* Name(Data d) { return d == Data::Plain ? "plain" : d == Data::Compressed ? "compressed" : "encrypted"; }

class BackupMatrixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    src = tmp.mkdir(QStringLiteral("data"));
    ASSERT_TRUE(WriteTestFile(src + "/CLIENT.DB", RandomBytes(90000, 1)));
    ASSERT_TRUE(WriteTestFile(src + "/notes.txt", TextBytes(40000)));
    ASSERT_TRUE(WriteTestFile(src + "/photo.jpg", RandomBytes(50000, 2)));
    ASSERT_TRUE(WriteTestFile(src + "/empty.dat", QByteArray()));
    ASSERT_TRUE(WriteTestFile(src + "/sub/deep.txt", TextBytes(3000)));
    ASSERT_TRUE(WriteTestFile(src + "/VICTIM.DAT", RandomBytes(20000, 3)));
    original = ReadTree(src);
  }

  // One cell's engine, as the run window would set it up, on the cell's
  // own destination.
  void Setup(TUBackPro& e, Target target, Data data, const QString& cell) {
    e.IncludeNames = {src + "/*.*"};
    e.RecurseSubDir = true;
    e.Threads = 2;
    e.LogFileMode = LFM_CreateNew;
    e.CompressData = data == Data::Compressed ? CDM_MaxCompression : CDM_NoCompression;
    e.EncryptData = data == Data::Encrypted;
    e.EncryptKey = QStringLiteral("secret-pass");
    e.AskForNextDisk = true;
    e.OnNextDisk = [this, target](int diskNo, int&) {
      prompts << diskNo;
      if (target == Target::Media) drive->Insert(diskNo);
      if (target == Target::Tape) tapeDrive->Load(tapes[diskNo - 1], 150000);
    };
    switch (target) {
      case Target::Folder:
        // Volumes of a size limit in one folder; every prompt is answered
        // without changing anything.
        e.SpanDisks = true;
        e.MaxSplitSize = 40000;
        e.BackupDestination = tmp.file(cell + "/dest");
        e.ArchiveBaseName = QStringLiteral("ARCH");
        break;
      case Target::Media:
        e.SpanDisks = true;
        e.BackupDestination = tmp.file(cell + "/drive");
        e.ArchiveBaseName = QStringLiteral("ARCH");
        e.VolumeFiles = drive.get();
        break;
      case Target::Tape:
        e.BackupToTape = true;
        InstallBackupMedia(e, [this] {
          auto sim = std::make_unique<TTapeSimulator>();
          sim->Load(tapes[0], 150000);
          tapeDrive = sim.get();
          return sim;
        });
        break;
      case Target::Ftp:
        e.BackupToFTP = true;
        e.BackupDestination = QStringLiteral("htdocs/remote");
        e.ArchiveBaseName = cell + ".UBA";
        e.FTPConnection.Host = QStringLiteral("127.0.0.1");
        e.FTPConnection.Port = ftp->port();
        e.FTPConnection.User = QStringLiteral("agent");
        e.FTPConnection.Password = QStringLiteral("pw-1");
        e.FTPConnection.AllowPlainLogin = true;  // the test server offers no TLS
        InstallBackupMedia(e);
        break;
    }
  }

  // Whatever the cell wrote, under its final names only.
  QStringList ArchiveFiles(Target target, const QString& cell) const {
    QString where;
    switch (target) {
      case Target::Folder: where = tmp.file(cell + "/dest"); break;
      case Target::Media: where = tmp.file(cell + "/shelf"); break;
      case Target::Tape: return QFileInfo::exists(tapes[0]) ? QStringList{tapes[0]} : QStringList();
      case Target::Ftp: where = ftpRoot.file(QStringLiteral("htdocs/remote")); break;
    }
    QStringList out;
    QDirIterator it(where, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString f = it.next();
      if (target != Target::Ftp || QFileInfo(f).fileName().startsWith(cell + ".")) out << f;
    }
    out.sort();
    return out;
  }

  TempDir tmp;
  QString src;
  Tree original;
  std::unique_ptr<MediaDrive> drive;
  TTapeSimulator* tapeDrive = nullptr;  // while a run's medium holds it
  QStringList tapes;
  QList<int> prompts;
  TempDir ftpRoot;
  std::unique_ptr<FtpPeer> ftp;  // started for the FTP cells (a peer lives two minutes)
};

TEST_F(BackupMatrixTest, EveryCombinationKeepsItsPromise) {
  const QString victim = src + "/VICTIM.DAT";
  Tree expected = original;
  expected.remove(QStringLiteral("VICTIM.DAT"));
  int cellNo = 0;
  for (const Target target : {Target::Folder, Target::Media, Target::Tape, Target::Ftp})
    for (const bool verify : {false, true})
      for (const LeftOut leftOut : {LeftOut::None, LeftOut::Unreadable, LeftOut::Locked})
        for (const Data data : {Data::Plain, Data::Compressed, Data::Encrypted}) {
          const QString cell = QStringLiteral("c%1").arg(++cellNo);
          if (target == Target::Ftp && !ftp) {
            QDir(ftpRoot.path()).mkpath(QStringLiteral("htdocs/remote"));
            ftp = std::make_unique<FtpPeer>(
                FtpPeer::Server(ftpRoot.path(), QStringLiteral("agent"), QStringLiteral("pw-1")));
            ASSERT_GT(ftp->port(), 0);
          }
          SCOPED_TRACE(QStringLiteral("%1: %2, verify %3, %4, %5")
                           .arg(cell, QLatin1String(Name(target)))
                           .arg(verify)
                           .arg(QLatin1String(Name(leftOut)), QLatin1String(Name(data)))
                           .toStdString());
          ASSERT_TRUE(WriteTestFile(victim, original[QStringLiteral("VICTIM.DAT")]));
          tmp.mkdir(cell);
          tmp.mkdir(QStringLiteral("logs"));
          drive = std::make_unique<MediaDrive>(tmp.file(cell + "/drive"), tmp.file(cell + "/shelf"), 2 * 32768);
          tapes.clear();
          for (int i = 1; i <= 4; ++i) tapes << tmp.file(cell + QStringLiteral("/tape%1.sim").arg(i));
          prompts.clear();

          TUBackPro backup;
          Setup(backup, target, data, cell);
          backup.LogFileName = tmp.file("logs/" + cell + "-backup.log");
          backup.VerifyDuringBackup = verify;
          backup.KeepArchiveFlags = true;
          // Between the scan and the copy the victim becomes unreadable (a
          // folder now stands in its place), or disappears, as a file held
          // by another program would refuse to open.
          backup.OnEndFileScan = [&](const QString&, TReaction&) {
            if (leftOut == LeftOut::None) return;
            QFile::remove(victim);
            if (leftOut == LeftOut::Unreadable) QDir().mkpath(victim);
          };
          // The user's Ignore, and "Skip Locked Files".
          QStringList asked;
          backup.OnCantReadFromFile = [&](const QString& name, TReaction& r) {
            asked << "read " + name;
            r = AW_IGNORE;
          };
          backup.OnCantOpenFile = [&](const QString& name, TReaction& r) {
            asked << "open " + name;
            r = AW_IGNORE;
          };
          const int result = backup.Backup();
          const QString log = LogText(backup.LogFileName);
          QDir(victim).removeRecursively();
          ASSERT_TRUE(WriteTestFile(victim, original[QStringLiteral("VICTIM.DAT")]));

          if (target == Target::Tape && verify) {
            // Refused before anything is written; the run window shows
            // "Backup has been aborted." and this text.
            EXPECT_EQ(result, 1);
            EXPECT_EQ(BackupErrorMessage(result), QStringLiteral("Error due to illegal values of parameters."));
            EXPECT_TRUE(log.contains("Backup aborted due to Error due to illegal values of parameters"));
            EXPECT_TRUE(ArchiveFiles(target, cell).isEmpty());
            continue;
          }
          ASSERT_EQ(result, 0) << log.toStdString();
          const QStringList archive = ArchiveFiles(target, cell);
          ASSERT_FALSE(archive.isEmpty());
          for (const QString& f : archive) EXPECT_FALSE(f.endsWith(".part")) << f.toStdString();
          if (target == Target::Folder) EXPECT_GE(archive.size(), 3);
          if (target == Target::Media) {
            EXPECT_GE(archive.size(), 3) << "three media or more";
            for (const QString& f : archive) EXPECT_EQ(QDir(QFileInfo(f).path()).entryList(QDir::Files).size(), 1);
          }
          if (target == Target::Tape) EXPECT_TRUE(QFileInfo::exists(tapes[1])) << "two tapes or more";
          const QString victimName = BackslashForm(victim);
          if (leftOut == LeftOut::None) {
            EXPECT_TRUE(asked.isEmpty());
            EXPECT_TRUE(log.contains("No Errors during backup")) << log.toStdString();
          } else {
            EXPECT_EQ(asked, QStringList{(leftOut == LeftOut::Unreadable ? "read " : "open ") + victimName});
            EXPECT_TRUE(log.contains(QStringLiteral("ERROR #1: File %1 not backed up due to ").arg(victimName)))
                << log.toStdString();
            EXPECT_TRUE(log.contains("Errors during backup: 1"));
          }
          if (verify) EXPECT_TRUE(log.contains(QStringLiteral("File %1 backed up and verified successfully").arg(BackslashForm(src + "/CLIENT.DB"))));

          // Restore everything into an empty folder, from whatever medium
          // is in the drive now.
          TUBackPro restore;
          Setup(restore, target, data, cell);
          restore.LogFileName = tmp.file("logs/" + cell + "-restore.log");
          restore.IncludeNames = {QStringLiteral("*.*")};
          restore.RedirectRestore = true;
          restore.RestoreTo = tmp.file(cell + "/out");
          ASSERT_EQ(restore.Restore(), 0) << LogText(restore.LogFileName).toStdString();
          EXPECT_EQ(ReadTree(tmp.file(cell + "/out") + src), leftOut == LeftOut::None ? original : expected);
          if (leftOut != LeftOut::None)
            EXPECT_TRUE(LogText(restore.LogFileName).contains(victimName + " was left out by the backup"))
                << LogText(restore.LogFileName).toStdString();

          TUBackPro check;
          Setup(check, target, data, cell);
          check.LogFileName = tmp.file("logs/" + cell + "-verify.log");
          const int verified = check.Verify();
          const QString verifyLog = LogText(check.LogFileName);
          EXPECT_EQ(verified, 0) << verifyLog.toStdString();
          EXPECT_TRUE(verifyLog.contains(QStringLiteral("%1 File(s) did verify successfully")
                                             .arg(leftOut == LeftOut::None ? original.size() : expected.size())))
              << verifyLog.toStdString();
          EXPECT_EQ(ArchiveFiles(target, cell), archive) << "the archive is where the backup left it";
        }
}

}  // namespace

namespace {

TEST_F(BackupMatrixTest, AFileChangedDuringABackupOnMediaIsRecordedOnTheFirstDisk) {
  // The catalogue on the first disk was written as the scan found the files;
  // a file that changes before its copy is recorded there at the end, when
  // the first disk comes back. When it does not, the copy's end block still
  // vouches for it: the restore writes it and logs the difference.
  const QString changed = src + "/notes.txt";
  for (const bool comesBack : {true, false}) {
    SCOPED_TRACE(comesBack ? "the first disk comes back" : "the first disk stays out");
    const QString cell = comesBack ? QStringLiteral("back") : QStringLiteral("out");
    ASSERT_TRUE(WriteTestFile(changed, original[QStringLiteral("notes.txt")]));
    drive = std::make_unique<MediaDrive>(tmp.file(cell + "/drive"), tmp.file(cell + "/shelf"), 2 * 32768);
    prompts.clear();
    TUBackPro backup;
    Setup(backup, Target::Media, Data::Compressed, cell);
    backup.LogFileName = tmp.file(cell + "-backup.log");
    backup.KeepArchiveFlags = true;
    backup.OnEndFileScan = [&](const QString&, TReaction&) { WriteTestFile(changed, TextBytes(41000)); };
    backup.OnNextDisk = [&](int diskNo, int& reaction) {
      prompts << diskNo;
      if (diskNo == 1 && !comesBack) {
        reaction = 2;
        return;
      }
      drive->Insert(diskNo);
    };
    ASSERT_EQ(backup.Backup(), 0) << LogText(backup.LogFileName).toStdString();
    const QString log = LogText(backup.LogFileName);
    ASSERT_GE(prompts.size(), 3);
    EXPECT_EQ(prompts.last(), 1) << "asked for the first disk at the end";
    EXPECT_EQ(prompts.count(1), 1);
    EXPECT_EQ(log.contains("No Errors during backup"), comesBack) << log.toStdString();
    EXPECT_TRUE(log.contains(BackslashForm(changed) + " changed while it was being backed up"));

    TUBackPro restore;
    Setup(restore, Target::Media, Data::Compressed, cell);
    restore.LogFileName = tmp.file(cell + "-restore.log");
    restore.IncludeNames = {QStringLiteral("*.*")};
    restore.RedirectRestore = true;
    restore.RestoreTo = tmp.file(cell + "/restored");
    const int restored = restore.Restore();
    const Tree back = ReadTree(tmp.file(cell + "/restored") + src);
    Tree expected = ReadTree(src);
    EXPECT_EQ(restored, 0) << LogText(restore.LogFileName).toStdString();
    EXPECT_EQ(LogText(restore.LogFileName).contains("CRC checksum differs"), !comesBack);
    EXPECT_EQ(back, expected);
  }
}

TEST_F(BackupMatrixTest, AFileChangedAfterTheScanIsNamedKeptForTheNextBackupAndRestoredAsCopied) {
  const QString changed = src + "/notes.txt";
  const QString name = BackslashForm(changed);
  const QByteArray now = TextBytes(41000) + "changed";
  int cellNo = 0;
  for (const Target target : {Target::Folder, Target::Media, Target::Tape, Target::Ftp})
    for (const bool verify : {false, true}) {
      if (target == Target::Tape && verify) continue;  // refused before anything is written
      const QString cell = QStringLiteral("ch%1").arg(++cellNo);
      SCOPED_TRACE(QStringLiteral("%1, verify %2").arg(QLatin1String(Name(target))).arg(verify).toStdString());
      if (target == Target::Ftp && !ftp) {
        QDir(ftpRoot.path()).mkpath(QStringLiteral("htdocs/remote"));
        ftp = std::make_unique<FtpPeer>(FtpPeer::Server(ftpRoot.path(), QStringLiteral("agent"), QStringLiteral("pw-1")));
        ASSERT_GT(ftp->port(), 0);
      }
      ASSERT_TRUE(WriteTestFile(changed, original[QStringLiteral("notes.txt")]));
      tmp.mkdir(cell);
      drive = std::make_unique<MediaDrive>(tmp.file(cell + "/drive"), tmp.file(cell + "/shelf"), 2 * 32768);
      tapes.clear();
      for (int i = 1; i <= 4; ++i) tapes << tmp.file(cell + QStringLiteral("/tape%1.sim").arg(i));
      TUBackPro backup;
      Setup(backup, target, Data::Compressed, cell);
      backup.LogFileName = tmp.file(cell + "-backup.log");
      backup.VerifyDuringBackup = verify;
      backup.OnEndFileScan = [&](const QString&, TReaction&) { WriteTestFile(changed, now); };
      ASSERT_EQ(backup.Backup(), 0) << LogText(backup.LogFileName).toStdString();
      const QString log = LogText(backup.LogFileName);
      EXPECT_TRUE(log.contains(name + " changed while it was being backed up")) << log.toStdString();
      EXPECT_FALSE(log.contains(name + " backed up and verified successfully")) << log.toStdString();
      // Tape and server keep the catalogue as it was first written: an error
      // of the run. Disks take the copy's values at the end.
      const bool recorded = target == Target::Folder || target == Target::Media;
      EXPECT_EQ(log.contains("No Errors during backup"), recorded) << log.toStdString();
      EXPECT_EQ(backup.Errors(), recorded ? 0 : 1);
      // Its archive bit stays set for the next incremental backup, while
      // the others' are cleared (where the file system keeps the bit).
      EXPECT_TRUE(DiskFileInfo(QFile::encodeName(changed)).attributes & faArchive);
      if (!(DiskFileInfo(QFile::encodeName(src + "/CLIENT.DB")).attributes & faArchive)) {
        TUBackPro next;
        Setup(next, Target::Folder, Data::Plain, cell + "-next");
        next.BackupMode = BM_Incremental;
        next.SpanDisks = false;
        next.ArchiveBaseName = QStringLiteral("NEXT.UBK");
        next.LogFileName = tmp.file(cell + "-next.log");
        next.KeepArchiveFlags = true;
        ASSERT_EQ(next.Backup(), 0);
        ASSERT_EQ(next.FileList.size(), 1);
        EXPECT_EQ(next.FileList[0].Name, name);
      }

      TUBackPro restore;
      Setup(restore, target, Data::Compressed, cell);
      restore.LogFileName = tmp.file(cell + "-restore.log");
      restore.IncludeNames = {QStringLiteral("*.*")};
      restore.RedirectRestore = true;
      restore.RestoreTo = tmp.file(cell + "/out");
      const QString restoreLogName = restore.LogFileName;
      ASSERT_EQ(restore.Restore(), 0) << LogText(restoreLogName).toStdString();
      EXPECT_EQ(ReadTree(tmp.file(cell + "/out") + src), ReadTree(src));
      EXPECT_EQ(LogText(restoreLogName).contains(name + " restored to ") &&
                    LogText(restoreLogName).contains("CRC checksum differs"),
                !recorded)
          << LogText(restoreLogName).toStdString();

      TUBackPro check;
      Setup(check, target, Data::Compressed, cell);
      check.LogFileName = tmp.file(cell + "-verify.log");
      EXPECT_EQ(check.Verify(), 0) << LogText(check.LogFileName).toStdString();
      EXPECT_TRUE(LogText(check.LogFileName).contains(name + " verified ok"));
    }
}

TEST_F(BackupMatrixTest, AMediumThatFillsSoonerThanItSaidStillGetsEveryChecksum) {
  // The medium said the set would fit, so the scan read no file for its
  // checksum; it filled up all the same. The first disk is asked for at the
  // end and takes every checksum, so a restore catches a damaged copy.
  const QString one = tmp.mkdir(QStringLiteral("one"));
  ASSERT_TRUE(WriteTestFile(one + "/BIG.BIN", RandomBytes(200000, 9)));
  tmp.mkdir(QStringLiteral("c"));
  drive = std::make_unique<MediaDrive>(tmp.file("c/drive"), tmp.file("c/shelf"), 2 * 32768);
  drive->lying = true;
  TUBackPro backup;
  Setup(backup, Target::Media, Data::Plain, QStringLiteral("c"));
  backup.IncludeNames = {one + "/*.*"};
  backup.LogFileName = tmp.file("backup.log");
  ASSERT_EQ(backup.Backup(), 0) << LogText(backup.LogFileName).toStdString();
  ASSERT_GE(prompts.size(), 3);
  EXPECT_EQ(prompts.last(), 1);
  EXPECT_TRUE(LogText(backup.LogFileName).contains("No Errors during backup"));

  // One byte of the file's first block, on the first disk, goes bad.
  const QString first = drive->Medium(1) + "/ARCH.001";
  QFile f(first);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.seek(10000));
  char byte = 0;
  ASSERT_TRUE(f.getChar(&byte));
  ASSERT_TRUE(f.seek(10000));
  ASSERT_TRUE(f.putChar(char(byte ^ 0x55)));
  f.close();

  TUBackPro restore;
  Setup(restore, Target::Media, Data::Plain, QStringLiteral("c"));
  restore.LogFileName = tmp.file("restore.log");
  restore.IncludeNames = {QStringLiteral("*.*")};
  restore.RedirectRestore = true;
  restore.RestoreTo = tmp.file("restored");
  EXPECT_EQ(restore.Restore(), 9);
  EXPECT_TRUE(LogText(restore.LogFileName).contains("CRC checksum is different")) << LogText(restore.LogFileName).toStdString();
  EXPECT_FALSE(QFileInfo::exists(tmp.file("restored") + one + "/BIG.BIN"));
}

}  // namespace

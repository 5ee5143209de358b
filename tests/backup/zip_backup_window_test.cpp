// The ZIP backup tool window driven as a user would: the proposed archive
// name, a backup of the checked sources with the messages it shows, the
// password warning, the refused top folder, spanning into named parts, the
// remembered choices, and a restore from the Restore tab.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

#include "backup/zip/zip_archive.h"
#include "backup/zip/zip_backup_window.h"
#include "backup_test_util.h"
#include "platform/ui/form_storage.h"
#include "platform/win/help.h"
#include "platform/win/ini_file.h"
#include "support/crash_child.h"
#include "support/scripted_dialogs.h"
#include "support/table_writer.h"
#include "support/temp_dir.h"

namespace {

// Builds a program folder, a user folder and seven source folders. STARTUP.INI points at the user
// folder, whose ZOZUV.INI names each source folder under [Directories]; the window reads both
// through the two TIniFile objects handed to it.
class ZipBackupWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"DATA", "CONTACT", "IMAGING", "MASSMAIL", "DOCS", "SHARED", "BACKUP", "USER", "PROGRAM"})
      tmp.mkdir(QLatin1String(f));
    ASSERT_TRUE(WriteTestFile(tmp.file("DATA/CLIENT.DB"), TextBytes(50000)));
    ASSERT_TRUE(WriteTestFile(tmp.file("DATA/POLICY.DB"), RandomBytes(300000, 9)));
    ASSERT_TRUE(WriteTestFile(tmp.file("CONTACT/ACTIVITY.DB"), TextBytes(2000)));
    ASSERT_TRUE(WriteTestFile(tmp.file("SHARED/sub/DEEP.DB"), TextBytes(100)));
    ASSERT_TRUE(WriteTestFile(tmp.file("PROGRAM/STARTUP.INI"), "[Directories]\r\nUser=" + tmp.file("USER").toUtf8() + "\r\n"));
    ASSERT_TRUE(WriteTestFile(tmp.file("PROGRAM/LABELS.DB"), TextBytes(300)));
    ASSERT_TRUE(WriteTestFile(tmp.file("PROGRAM/OTHER.DB"), TextBytes(300)));
    QByteArray ini = "[Directories]\r\n";
    const char* keys[][2] = {{"Data", "DATA"},         {"Contact", "CONTACT"}, {"Imaging", "IMAGING"},
                             {"MassMail", "MASSMAIL"}, {"Document", "DOCS"},   {"Shared", "SHARED"},
                             {"DataBackup", "BACKUP"}};
    // Each key becomes Key=<absolute folder> with CRLF line ends.
    for (auto& k : keys) ini += QByteArray(k[0]) + "=" + tmp.file(QLatin1String(k[1])).toUtf8() + "\r\n";
    ASSERT_TRUE(WriteTestFile(tmp.file("USER/ZOZUV.INI"), ini));
    startup = std::make_unique<TIniFile>(tmp.file("PROGRAM/STARTUP.INI"));
    user = std::make_unique<TIniFile>(tmp.file("USER/ZOZUV.INI"));
    // Each test starts without the choices an earlier window remembered.
    QWidget owner;
    // Only SrcList_Checks is cleared; other remembered choices survive, which is why a later test
    // sets spanning and replace explicitly.
    TFormStorage(&owner, QStringLiteral("ZipBackupWindow")).DeleteValue(QStringLiteral("SrcList_Checks"));
  }

  TfmZipBackup* Open() {
    // The window gets both INI files and the program folder; it is shown so isVisibleTo reflects
    // the real layout, and each test frees it with Free.
    auto* w = CreateForm<TfmZipBackup>(nullptr, startup.get(), user.get(), tmp.file("PROGRAM"));
    w->show();
    return w;
  }

  QString Today() const {
    // The proposed name: TVBKP- plus today's date as yyyy-MM-dd and .ZIP, in the folder set as
    // DataBackup.
    return tmp.file("BACKUP") + "/TVBKP-" + QDate::currentDate().toString("yyyy-MM-dd") + ".ZIP";
  }

  QStringList Names(const QString& arc) {
    QStringList n;
    // Entry names cut to their last path part and sorted, so checks hold whatever the path
    // stripping or archive order.
    for (const TZipEntry& e : ListZip(arc)) n << e.Name.section('/', -1);
    n.sort();
    return n;
  }

  TempDir tmp;
  ScriptedDialogs dialogs;
  std::unique_ptr<TIniFile> startup, user;
};

TEST_F(ZipBackupWindowTest, BackupOfCheckedSourcesWithProposedName) {
  TfmZipBackup* w = Open();
  EXPECT_EQ(w->windowTitle(), "ZIP Backup/Restore");
  EXPECT_EQ(w->FilenameEdit1->text(), Today());
  EXPECT_EQ(w->BackupDescription->text(), "Tarvico ZIP Backup");
  EXPECT_FALSE(w->SpanThreshold->isEnabled());
  // One item for each of the seven folders named in ZOZUV.INI.
  EXPECT_EQ(w->SrcList->count(), 7);
  w->CBStripDrive->setChecked(true);
  w->CBLogFile->setChecked(true);
  w->StartBackupBtn->click();
  // ScriptedDialogs records the text of each message box; a lone completion message means no
  // warning or error.
  EXPECT_EQ(dialogs.texts(), QStringList{"ZIP Backup Completed"});
  // After the run the progress display is gone and the start button works again.
  EXPECT_EQ(w->Progress(), nullptr);
  EXPECT_TRUE(w->StartBackupBtn->isEnabled());
  // Sub-folders only with Recurse; the user folder's INI files and the
  // program folder's named files are the configuration files.
  EXPECT_EQ(Names(Today()), (QStringList{"ACTIVITY.DB", "CLIENT.DB", "LABELS.DB", "POLICY.DB", "STARTUP.INI", "ZOZUV.INI"}));
  QProcess unzip;
  unzip.start("unzip", {"-tq", Today()});
  ASSERT_TRUE(unzip.waitForFinished(30000));
  EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAll().toStdString();
  // With CBLogFile checked a log named like the archive, with .LOG, is written beside it.
  EXPECT_TRUE(QFile::exists(tmp.file("BACKUP/TVBKP-" + QDate::currentDate().toString("yyyy-MM-dd") + ".LOG")));
  w->Free();
}

TEST_F(ZipBackupWindowTest, NothingCheckedStillCompletesWithAnEmptyArchive) {
  TfmZipBackup* w = Open();
  // Every source unchecked still yields an archive, with no entries.
  for (int i = 0; i < w->SrcList->count(); ++i) w->SrcList->item(i)->setCheckState(Qt::Unchecked);
  w->StartBackupBtn->click();
  EXPECT_EQ(dialogs.texts(), QStringList{"ZIP Backup Completed"});
  EXPECT_TRUE(ListZip(Today()).isEmpty());
  w->Free();
}

TEST_F(ZipBackupWindowTest, PasswordWithoutKeyIsWarnedAndDropped) {
  TfmZipBackup* w = Open();
  w->CBEncryptData->setChecked(true);
  EXPECT_TRUE(w->EDEncryptKey->isVisibleTo(w));
  w->StartBackupBtn->click();
  // An empty key shows the warning first, unchecks the box, and the backup then runs unencrypted.
  EXPECT_EQ(dialogs.texts(), (QStringList{"ERROR:  No Encryption Key! Encryption Disabled", "ZIP Backup Completed"}));
  EXPECT_FALSE(w->CBEncryptData->isChecked());
  for (const TZipEntry& e : ListZip(Today())) EXPECT_FALSE(e.Encrypted);

  dialogs.clear();
  w->CBEncryptData->setChecked(true);
  w->EDEncryptKey->setText("key-1");
  // Replace is checked so the entries the first run stored are written again, now encrypted.
  w->CBReplaceFiles->setChecked(true);
  w->StartBackupBtn->click();
  EXPECT_EQ(dialogs.texts(), QStringList{"ZIP Backup Completed"});
  for (const TZipEntry& e : ListZip(Today())) EXPECT_TRUE(e.Encrypted) << e.Name.toStdString();
  w->Free();
}

TEST_F(ZipBackupWindowTest, SourceWithoutAFolderIsAnError) {
  // Clearing Document in the user INI leaves the Documents source without a folder; the error
  // comes before any archive is created.
  user->WriteString("Directories", "Document", "");
  TfmZipBackup* w = Open();
  w->StartBackupBtn->click();
  EXPECT_EQ(dialogs.texts(), QStringList{"No folder is set for Documents"});
  EXPECT_FALSE(QFile::exists(Today()));
  EXPECT_TRUE(w->StartBackupBtn->isEnabled());
  w->Free();
}

TEST_F(ZipBackupWindowTest, TopOfDriveCIsRefusedInAnyCase) {
  TfmZipBackup* w = Open();
  // Drive C's top folder is refused with a backslash, in lower case and without one; both buttons
  // stay enabled after each refusal.
  for (const char* name : {"C:\\", "c:", "C:"}) {
    dialogs.clear();
    w->FilenameEdit1->setText(QLatin1String(name));
    w->StartBackupBtn->click();
    EXPECT_EQ(dialogs.texts(), QStringList{"ERROR! Cannot Write Top Level Folder C:\\"}) << name;
    EXPECT_TRUE(w->StartBackupBtn->isEnabled());
    EXPECT_TRUE(w->CloseBtn->isEnabled());
  }
  w->Free();
}

TEST_F(ZipBackupWindowTest, SpanningWritesNamedPartsThatRestore) {
  TfmZipBackup* w = Open();
  w->AllowSpanning->setChecked(true);
  EXPECT_TRUE(w->SpanThreshold->isEnabled());
  // A 100000-byte part size over mostly the 300000 random bytes of POLICY.DB, which do not
  // compress, gives at least four parts, each within the limit.
  w->SpanThreshold->setValue(100000);
  w->CBStripDrive->setChecked(true);
  w->CBStripPath->setChecked(true);
  w->StartBackupBtn->click();
  EXPECT_EQ(dialogs.texts(), QStringList{"ZIP Backup Completed"});
  const QStringList parts = ZipParts(Today());
  ASSERT_GE(parts.size(), 4);
  EXPECT_EQ(parts[1], SpannedPartName(Today(), 2));
  for (const QString& p : parts) EXPECT_LE(QFileInfo(p).size(), 100000);

  // Restore tab: the archive by its name, to another folder.
  dialogs.clear();
  w->PageControl1->setCurrentIndex(1);
  w->RestoreFilename->setText(Today());
  // Setting the name fills the contents grid with the six archived files and enables restore.
  EXPECT_EQ(w->ContentsGrid->rowCount(), 6);
  ASSERT_TRUE(w->StartRestoreBtn->isEnabled());
  // With CBStripPath the files were stored without folders, so they land straight in RESTORED.
  w->AlternateLocation->setChecked(true);
  w->AlternateFolder->setText(tmp.file("RESTORED"));
  w->StartRestoreBtn->click();
  EXPECT_EQ(dialogs.texts(), QStringList{"ZIP Restore Completed"});
  EXPECT_EQ(readFileBytes(tmp.file("RESTORED/POLICY.DB")), readFileBytes(tmp.file("DATA/POLICY.DB")));
  EXPECT_EQ(readFileBytes(tmp.file("RESTORED/CLIENT.DB")), readFileBytes(tmp.file("DATA/CLIENT.DB")));
  w->Free();
}

TEST_F(ZipBackupWindowTest, RestoreOverTablesTakesThemFromEveryWorkstationFirst) {
  // Archived: CLIENT with 5000 rows, POLICY with 100.
  const QString data = tmp.file("DATA");
  QFile::remove(data + "/CLIENT.DB");
  QFile::remove(data + "/POLICY.DB");
  MakeTable(data + "/CLIENT.DB", 5000);
  MakeTable(data + "/POLICY.DB", 100);
  const QByteArray archived = readFileBytes(data + "/CLIENT.DB");
  TfmZipBackup* w = Open();
  w->CBStripPath->setChecked(true);
  w->StartBackupBtn->click();
  ASSERT_EQ(dialogs.texts(), QStringList{"ZIP Backup Completed"});
  // Rows are deleted after the backup so the restore has to bring the archived counts back.
  Sql(data + "/CLIENT.DB", "DELETE FROM T WHERE ID > 4000");
  Sql(data + "/POLICY.DB", "DELETE FROM T WHERE ID > 50");
  w->PageControl1->setCurrentIndex(1);
  w->RestoreFilename->setText(Today());
  w->AlternateLocation->setChecked(true);
  w->AlternateFolder->setText(data);

  // Another workstation (bob) has POLICY open: the restore stops with the
  // busy message before it writes anything.
  {
    const QString ready = tmp.file("ready");
    // A child process holds POLICY open and signals through the ready file; the test writes
    // ready.go before waiting for it to end.
    TCrashChild bob("RestoreChild.Run", {{"CORVANTA_RESTORE_JOB", "hold|" + data + "|POLICY|" + ready}});
    ASSERT_TRUE(bob.WaitReady(ready)) << bob.Output().toStdString();
    // Snapshot of the folder, hidden files included, minus the lock registry, to show the refused
    // restore changed no table.
    Tree before = ReadTree(data, true);
    before.removeIf([](const auto& f) { return f.key().startsWith(".corvanta.lck"); });
    dialogs.clear();
    w->StartRestoreBtn->click();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_TRUE(dialogs.last().contains("Table is busy.")) << dialogs.last().toStdString();
    // The message names the workstation holding the table.
    EXPECT_TRUE(dialogs.last().contains("bob")) << dialogs.last().toStdString();
    // The lock registry (and its journal) is the workstations' business.
    const auto tables = [&] {
      Tree t = ReadTree(data, true);
      t.removeIf([](const auto& f) { return f.key().startsWith(".corvanta.lck"); });
      return t;
    };
    const Tree now = tables();
    EXPECT_EQ(now.keys(), before.keys());
    for (auto it = before.begin(); it != before.end(); ++it)
      EXPECT_TRUE(now.value(it.key()) == it.value()) << it.key().toStdString() << " changed";
    tmp.write("ready.go", "");
    bob.Wait();
  }

  // A writer of CLIENT died mid-change and left its journal hot: the
  // restored table holds exactly the archived rows.
  {
    // A second child leaves CLIENT.DB with a hot journal, as a writer that died mid-change would.
    TCrashChild child("RestoreChild.Run", {{"CORVANTA_RESTORE_JOB", "journal|" + data + "/CLIENT.DB"}});
    child.Wait();
    ASSERT_EQ(child.ExitCode(), 0) << child.Output().toStdString();
  }
  ASSERT_TRUE(QFileInfo::exists(data + "/CLIENT.DB-journal"));
  dialogs.clear();
  w->StartRestoreBtn->click();
  EXPECT_EQ(dialogs.texts(), QStringList{"ZIP Restore Completed"});
  // A journal left beside the restored file would be rolled back into it on the next open; the
  // restore removes it, and the file matches the archived bytes exactly.
  EXPECT_FALSE(QFileInfo::exists(data + "/CLIENT.DB-journal"));
  EXPECT_EQ(Rows(data + "/CLIENT.DB"), "5000");
  EXPECT_EQ(Sql(data + "/CLIENT.DB", "PRAGMA integrity_check"), "ok");
  EXPECT_TRUE(readFileBytes(data + "/CLIENT.DB") == archived) << "the archived file, byte for byte";
  // POLICY, released earlier, is back to its 100 archived rows.
  EXPECT_EQ(Rows(data + "/POLICY.DB"), "100");
  w->Free();
}

// Another workstation is half-way through a change to CLIENT (its pages in
// the file): the backup waits for the change and archives the table as
// committed; a change held past the wait is named and the backup is not
// reported completed.
TEST_F(ZipBackupWindowTest, ATableBeingChangedIsArchivedAsCommittedOrNamed) {
  const QString client = tmp.file("DATA/CLIENT.DB");
  QFile::remove(client);
  MakeTable(client, 5000);
  const QStringList change{"DELETE FROM T WHERE ID % 3 = 0",
                           "INSERT INTO T SELECT ID + 100000, Name || hex(randomblob(150)) FROM T"};
  TfmZipBackup* w = Open();
  // One archive file, whatever an earlier window remembered.
  w->AllowSpanning->setChecked(false);
  w->CBReplaceFiles->setChecked(false);
  w->CBFreshenFiles->setChecked(false);
  w->CBStripPath->setChecked(true);
  {
    TTableWriter bob(client, change, 1500);
    ASSERT_TRUE(bob.WaitHolding()) << bob.Output().toStdString();
    w->StartBackupBtn->click();
    EXPECT_EQ(dialogs.texts(), QStringList{"ZIP Backup Completed"});
    EXPECT_TRUE(bob.WaitCommitted());
  }
  const QString back = tmp.mkdir("UNZIPPED");
  QProcess unzip;
  unzip.start("unzip", {"-q", Today(), "CLIENT.DB", "-d", back});
  ASSERT_TRUE(unzip.waitForFinished(30000));
  ASSERT_EQ(unzip.exitCode(), 0) << unzip.readAll().toStdString();
  EXPECT_EQ(Sql(back + "/CLIENT.DB", "PRAGMA integrity_check"), "ok");
  // Of IDs 1 to 5000 the 1666 multiples of 3 are deleted, leaving 3334, and the insert doubles
  // them to 6668.
  EXPECT_EQ(Rows(back + "/CLIENT.DB"), "6668");

  // Today's archive as the first run wrote it, compared after the failed second run.
  const QByteArray archived = readFileBytes(Today());
  {
    TTableWriter bob(client, {"DELETE FROM T WHERE ID % 5 = 0", "INSERT INTO T SELECT ID + 500000, Name FROM T"}, 60000);
    ASSERT_TRUE(bob.WaitHolding()) << bob.Output().toStdString();
    // The window's wait is 500 ms against a change held much longer, so it runs out.
    w->TableWaitMs = 500;
    w->CBReplaceFiles->setChecked(true);  // CLIENT.DB is taken again
    dialogs.clear();
    w->StartBackupBtn->click();
    // Exactly one message, the busy error naming the file, and no completion message.
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_TRUE(dialogs.last().startsWith(client + " was not archived: Table is busy.")) << dialogs.last().toStdString();
    EXPECT_TRUE(w->StartBackupBtn->isEnabled());
  }
  EXPECT_TRUE(readFileBytes(Today()) == archived) << "the archive of the day stays as it was";
  w->Free();
}

TEST_F(ZipBackupWindowTest, ChoicesAreRememberedButNotTheKey) {
  {
    TfmZipBackup* w = Open();
    // Item 2 unchecked and item 3 left checked, to see that checks are restored per item.
    w->SrcList->item(2)->setCheckState(Qt::Unchecked);
    w->FilesToBackup->setPlainText(tmp.file("SHARED") + "\\*.* /S");
    w->CBCompression->setCurrentText("Maximum");
    w->AllowSpanning->setChecked(true);
    w->SpanThreshold->setValue(720000);
    w->CBRemoveDots->setChecked(true);
    w->CBEncryptData->setChecked(true);
    w->EDEncryptKey->setText("k");
    w->BackupDescription->setText("changed");
    // Close stores the choices; Free destroys the window before a second one opens.
    w->Close();
    w->Free();
  }
  TfmZipBackup* w = Open();
  EXPECT_EQ(w->SrcList->item(2)->checkState(), Qt::Unchecked);
  EXPECT_EQ(w->SrcList->item(3)->checkState(), Qt::Checked);
  EXPECT_EQ(w->FilesToBackup->toPlainText(), tmp.file("SHARED") + "\\*.* /S");
  EXPECT_EQ(w->CBCompression->currentText(), "Maximum");
  EXPECT_TRUE(w->SpanThreshold->isEnabled());
  EXPECT_EQ(w->SpanThreshold->value(), 720000);
  EXPECT_TRUE(w->CBRemoveDots->isChecked());
  // Encryption and its key are not restored, and the description returns to its default although
  // it was changed.
  EXPECT_FALSE(w->CBEncryptData->isChecked());
  EXPECT_EQ(w->EDEncryptKey->text(), "");
  EXPECT_EQ(w->BackupDescription->text(), "Tarvico ZIP Backup");
  // The extra line takes the shared folder with its sub-folder.
  w->StartBackupBtn->click();
  EXPECT_TRUE(Names(Today()).contains("DEEP.DB"));
  w->Free();
}

TEST_F(ZipBackupWindowTest, HelpAndAccessibleNames) {
  TfmZipBackup* w = Open();
  SetHelpFile(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1.HLP"));
  // The help context leads to the ZIP tool's page in the help set.
  EXPECT_TRUE(HelpPageFor(w->HelpContext).toString().endsWith("zip_backup_tool.html"));
  EXPECT_EQ(w->StartBackupBtn->accessibleName(), "Start Backup");
  EXPECT_EQ(w->AllowSpanning->accessibleName(), "Allow Spanning");
  EXPECT_EQ(w->SpanThreshold->accessibleName(), "Image Size");
  w->Free();
}

}  // namespace

#include "backup/zip/zip_commands.h"
#include "support/test_main_window.h"

// Registering the backup media commands adds the Utilities item, whose modal window opens with the
// tool's caption.
TEST(ZipBackupMenu, UtilitiesItemOpensTheTool) {
  ScriptedDialogs msgs;
  TfmMain* main = OpenTestMain();
  RegisterBackupMediaCommands(*main);
  EXPECT_EQ(ModalCaptionOf(*main, "ZIPBackupTool1"), "ZIP Backup/Restore");
  delete main;
}

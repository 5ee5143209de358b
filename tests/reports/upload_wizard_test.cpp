// The zip-and-upload wizard driven page by page against a pyftpdlib server
// on 127.0.0.1: the file list, the server fields, an upload to a typed
// server and to the configured vendor server, and a refused login.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>

#include <sqlite3.h>

#include "../backup/ftp_peer.h"
#include "backup/zip/zip_archive.h"
#include "platform/ui/form_storage.h"
#include "platform/win/help.h"
#include "reports/upload/upload_wizard.h"
#include "support/scripted_dialogs.h"
#include "support/table_writer.h"
#include "support/temp_dir.h"

namespace {

// Creates the parent folders first and reports success only when every byte was written.
bool Write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The first value the statements give, as text.
QString Sql(const QString& file, const QString& sql) {
  sqlite3* db = nullptr;
  QString out;
  if (sqlite3_open(QFile::encodeName(file).constData(), &db) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    const char* rest = text.constData();
    while (*rest && sqlite3_prepare_v2(db, rest, -1, &st, &rest) == SQLITE_OK && st) {
      if (sqlite3_step(st) == SQLITE_ROW && out.isEmpty())
        out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
      sqlite3_finalize(st);
    }
  }
  // Also reached when sqlite3_open fails, since that call can still hand back a handle that needs
  // closing.
  sqlite3_close(db);
  return out;
}

class UploadWizardTest : public ::testing::Test {
 protected:
  // Fills the data folder with four 5000-byte files, each ending with its own name so the files
  // differ, and makes htdocs/remote under the FTP root as the upload folder.
  void SetUp() override {
    for (const char* f : {"CLIENT.DB", "DSTSPHST.DB", "dstsphst.px", "POLICY.DB"})
      ASSERT_TRUE(Write(tmp.file(QStringLiteral("DATA/") + f), QByteArray(5000, 'a') + f));
    root = tmp.mkdir("ftproot");
    QDir(root).mkpath("htdocs/remote");
    Settings(QStringLiteral("upload.example.invalid"));
    // Each test starts without the values an earlier wizard remembered.
    QWidget owner;
    TFormStorage stored(&owner, QStringLiteral("FTPToTarvicoWizard"));
    for (const char* name : {"FtpFolder", "Port", "UserName", "ArchiveName", "Server", "PlainLoginServer"})
      stored.DeleteValue(QLatin1String(name));
  }

  void Settings(const QString& vendorServer, int port = 21) {
    (void)port;
    // STARTUP.INI in PROGRAM points to the user folder, and the user ini names the data and backup
    // folders and the vendor FTP server with its login.
    ASSERT_TRUE(Write(tmp.file("PROGRAM/STARTUP.INI"), "[Directories]\r\nUser=" + tmp.file("USER").toUtf8() + "\r\n"));
    ASSERT_TRUE(Write(tmp.file("USER/ZOZUV.INI"),
                      "[Directories]\r\nData=" + tmp.file("DATA").toUtf8() + "\r\nDataBackup=" +
                          tmp.file("BACKUP").toUtf8() + "\r\n[FTPUpload]\r\nServer=" + vendorServer.toUtf8() +
                          "\r\nUserName=vendor\r\nPassword=vendor-pw\r\n"));
    QDir().mkpath(tmp.file("BACKUP"));
  }

  TfrmWizFirst* Open() {
    // The wizard reads its settings through the PROGRAM folder, and its event log is written there
    // as well.
    auto* w = CreateForm<TfrmWizFirst>(nullptr, tmp.file("PROGRAM"));
    w->FtpTimeoutMs = 10000;
    w->show();
    return w;
  }

  // Page 2 filled for the test server on 127.0.0.1 (which offers no TLS).
  void ToTestServer(TfrmWizFirst* w, int port, const QString& archive) {
    w->ArchiveNameEdit->setText(archive);
    w->ServerEdit->setText("127.0.0.1");
    w->UserNameEdit->setText("agent");
    w->PasswordEdit->setText("pw-9");
    w->PortEdit->setText(QString::number(port));
    // click() toggles the box, so it is clicked only when not yet ticked.
    if (!w->PlainLoginCheck->isChecked()) w->PlainLoginCheck->click();
  }

  QStringList Checked(TfrmWizFirst* w) {
    QStringList c;
    for (int i = 0; i < w->FileListBox->count(); ++i)
      if (w->FileListBox->item(i)->checkState() == Qt::Checked) c << w->FileListBox->item(i)->text();
    return c;
  }

  // The lines of the wizard's event log; each must carry its time stamp.
  QStringList EventLog(TfrmWizFirst* w) {
    QFile f(w->EventLogFile());
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromLatin1(f.readAll());
    // The file must end with CRLF, so the last entry was written whole.
    EXPECT_TRUE(text.endsWith("\r\n"));
    QStringList lines = text.split("\r\n", Qt::SkipEmptyParts);
    static const QRegularExpression stamp(QStringLiteral("^\\d{4}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2} "));
    for (QString& l : lines) {
      EXPECT_TRUE(stamp.match(l).hasMatch()) << l.toStdString();
      l = l.mid(20);
    }
    return lines;
  }

  TempDir tmp;
  ScriptedDialogs dialogs;
  QString root;
};

// Only CLIENT.DB and POLICY.DB start ticked. With the vendor server the login fields are disabled
// and the folder is fixed; any other server enables them. The server match ignores case, and the
// vendor folder comes back when the vendor server is typed again.
TEST_F(UploadWizardTest, FileListAndServerFields) {
  TfrmWizFirst* w = Open();
  EXPECT_EQ(w->windowTitle(), "ZIP Data To Tarvico FTP Server");
  EXPECT_EQ(w->FileListBox->count(), 4);
  EXPECT_EQ(Checked(w), (QStringList{"CLIENT.DB", "POLICY.DB"}));
  w->UnselectAllBtn->click();
  EXPECT_TRUE(Checked(w).isEmpty());
  w->SelectAllBtn->click();
  EXPECT_EQ(Checked(w).size(), 4);

  EXPECT_EQ(w->cmdSend->text(), "&Next");
  w->cmdSend->click();
  EXPECT_EQ(w->PageControl1->currentIndex(), 1);
  EXPECT_EQ(w->ServerEdit->text(), "upload.example.invalid");
  EXPECT_FALSE(w->UserNameEdit->isEnabled());
  EXPECT_FALSE(w->PasswordEdit->isEnabled());
  EXPECT_EQ(w->FtpFolderEdit->text(), "htdocs/remote/");
  EXPECT_EQ(w->ArchiveNameEdit->text(), "your-name.zip");

  w->ServerEdit->setText("ftp.other.example");
  EXPECT_TRUE(w->UserNameEdit->isEnabled());
  EXPECT_TRUE(w->PasswordEdit->isEnabled());
  EXPECT_TRUE(w->FtpFolderEdit->isEnabled());
  w->FtpFolderEdit->setText("incoming/");
  w->ServerEdit->setText("UPLOAD.EXAMPLE.INVALID");
  EXPECT_FALSE(w->UserNameEdit->isEnabled());
  EXPECT_EQ(w->FtpFolderEdit->text(), "htdocs/remote/");

  w->cmdSend->click();
  // The third page turns Next into Send and keeps the progress bar hidden until a transfer runs.
  EXPECT_EQ(w->cmdSend->text(), "&Send");
  EXPECT_EQ(w->StatusLabel->text(), "Click Send to begin transmitting your files");
  EXPECT_FALSE(w->ProgressBar1->isVisibleTo(w));

  SetHelpFile(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1.HLP"));
  EXPECT_TRUE(HelpPageFor(w->HelpContext).toString().endsWith("ftp_upload.html"));
  // Cancel closes the wizard because no transfer is running.
  w->cmdCancel->click();  // nothing running: closes
  EXPECT_FALSE(w->isVisible());
  w->Free();
}

// An older archive of the same name waits in BACKUP. After a successful upload the archive holds
// the two ticked files, encrypted, and nothing of that name is left in BACKUP.
TEST_F(UploadWizardTest, UploadToTypedServerLeavesNoArchiveBehind) {
  FtpPeer peer = FtpPeer::Server(root, "agent", "pw-9");
  ASSERT_GT(peer.port(), 0);
  ASSERT_TRUE(Write(tmp.file("BACKUP/smith-john.zip"), "an older archive"));
  TfrmWizFirst* w = Open();
  w->cmdSend->click();
  w->ArchiveNameEdit->setText("smith-john.zip");
  w->ServerEdit->setText("127.0.0.1");
  w->UserNameEdit->setText("agent");
  w->PasswordEdit->setText("pw-9");
  w->PortEdit->setText(QString::number(peer.port()));
  w->PlainLoginCheck->click();  // the test server offers no TLS
  // The first click moves to the send page, the second starts the transfer.
  w->cmdSend->click();
  w->cmdSend->click();  // Send
  const QString uploaded = root + "/htdocs/remote/smith-john.zip";
  ASSERT_TRUE(QFile::exists(uploaded)) << w->LogMemo->toPlainText().toStdString();
  EXPECT_EQ(w->StatusLabel->text(), "Data Transmission Successful");
  EXPECT_EQ(w->cmdCancel->text(), "Done!");
  EXPECT_TRUE(w->cmdSend->isEnabled());
  EXPECT_FALSE(w->Busy());
  EXPECT_FALSE(QFile::exists(tmp.file("BACKUP/smith-john.zip")));
  const QString log = w->LogMemo->toPlainText();
  EXPECT_TRUE(log.startsWith("Creating Encrypted Archive File:smith-john.zip\n\n")) << log.toStdString();
  EXPECT_TRUE(log.contains("Logged on to FTP Server"));
  EXPECT_FALSE(log.contains("pw-9"));
  // The window's log leaves out the server replies and never shows the password, while the event
  // log keeps the replies.
  EXPECT_FALSE(log.contains("< 230")) << "the login reply stays out of the window's log";

  // The event log holds the run, the replies the window leaves out included.
  EXPECT_EQ(QFileInfo(w->EventLogFile()).absolutePath(), tmp.file("PROGRAM"));
  const QStringList events = EventLog(w);
  ASSERT_FALSE(events.isEmpty());
  EXPECT_EQ(events.first(), "Creating Encrypted Archive File:smith-john.zip");
  const QString all = events.join('\n');
  for (const char* expected : {"Connecting to 127.0.0.1:", "< 230", "< 331", "Logged on to FTP Server",
                               "Sending ", "< 226", "Transfer complete: "})
    EXPECT_TRUE(all.contains(expected)) << expected << "\n" << all.toStdString();
  // The logged-on line must come before the last line, which is the transfer report.
  EXPECT_LT(events.indexOf("Logged on to FTP Server"), int(events.size()) - 1);
  EXPECT_TRUE(events.last().startsWith("Transfer complete: ")) << events.last().toStdString();
  EXPECT_FALSE(all.contains("pw-9"));

  QStringList names;
  for (const TZipEntry& e : ListZip(uploaded)) {
    names << e.Name;
    EXPECT_TRUE(e.Encrypted);
  }
  EXPECT_EQ(names, (QStringList{"CLIENT.DB", "POLICY.DB"}));
  QProcess unzip;
  // unzip -tq tests every entry with the archive password; exit code 0 means all of them decrypted
  // and passed their checks.
  unzip.start("unzip", {"-tq", "-P", "tarvico", uploaded});
  ASSERT_TRUE(unzip.waitForFinished(30000));
  EXPECT_EQ(unzip.exitCode(), 0);
  w->cmdCancel->click();  // Done!
  w->Free();
}

TEST_F(UploadWizardTest, VendorServerWithNoFileCheckedUploadsAnEmptyArchive) {
  FtpPeer peer = FtpPeer::Server(root, "vendor", "vendor-pw");
  ASSERT_GT(peer.port(), 0);
  // The ini is rewritten before Open so that the local test server is the vendor server. Its user
  // name and password then come from the ini and are not typed in.
  Settings("127.0.0.1");
  TfrmWizFirst* w = Open();
  w->UnselectAllBtn->click();
  w->cmdSend->click();
  EXPECT_EQ(w->ServerEdit->text(), "127.0.0.1");
  w->PortEdit->setText(QString::number(peer.port()));
  w->PlainLoginCheck->click();
  w->cmdSend->click();
  w->cmdSend->click();
  const QString uploaded = root + "/htdocs/remote/your-name.zip";
  ASSERT_TRUE(QFile::exists(uploaded)) << w->LogMemo->toPlainText().toStdString();
  // No file is ticked, yet an archive with no entries is still made and uploaded.
  EXPECT_TRUE(ListZip(uploaded).isEmpty());
  EXPECT_EQ(w->StatusLabel->text(), "Data Transmission Successful");
  w->Free();
}

// The first wizard sets every field and is cancelled. The second must show the same values except
// the password, and the plain-login tick only for the server it was given for, matched regardless
// of case.
TEST_F(UploadWizardTest, ValuesAreRememberedButNotThePassword) {
  {
    TfrmWizFirst* w = Open();
    w->cmdSend->click();
    w->ServerEdit->setText("ftp.other.example");
    w->FtpFolderEdit->setText("in/");
    w->UserNameEdit->setText("me");
    w->PasswordEdit->setText("secret");
    w->PortEdit->setText("2121");
    w->ArchiveNameEdit->setText("doe-jane.zip");
    EXPECT_FALSE(w->PlainLoginCheck->isChecked());
    w->PlainLoginCheck->click();
    w->cmdCancel->click();
    w->Free();
  }
  TfrmWizFirst* w = Open();
  EXPECT_EQ(w->ServerEdit->text(), "ftp.other.example");
  // The leave for a readable login stays with the server it was given for.
  EXPECT_TRUE(w->PlainLoginCheck->isChecked());
  w->ServerEdit->setText("ftp.third.example");
  EXPECT_FALSE(w->PlainLoginCheck->isChecked());
  w->ServerEdit->setText("FTP.OTHER.EXAMPLE");
  EXPECT_TRUE(w->PlainLoginCheck->isChecked());
  EXPECT_EQ(w->PlainLoginCheck->accessibleName(), "Allow login without encryption (password sent readable)");
  EXPECT_EQ(w->FtpFolderEdit->text(), "in/");
  EXPECT_EQ(w->UserNameEdit->text(), "me");
  EXPECT_EQ(w->PasswordEdit->text(), "");
  EXPECT_EQ(w->PortEdit->text(), "2121");
  EXPECT_EQ(w->ArchiveNameEdit->text(), "doe-jane.zip");
  w->Free();
}

// A wrong password gets a 530 reply: there is no logged-on line and the archive stays in BACKUP
// with its two entries. The wizard stays on the send page, ready for another try.
TEST_F(UploadWizardTest, RefusedLoginKeepsTheArchiveAndReportsInTheLog) {
  FtpPeer peer = FtpPeer::Server(root, "agent", "pw-9");
  ASSERT_GT(peer.port(), 0);
  TfrmWizFirst* w = Open();
  w->cmdSend->click();
  w->ServerEdit->setText("127.0.0.1");
  w->UserNameEdit->setText("agent");
  w->PasswordEdit->setText("wrong");
  w->PortEdit->setText(QString::number(peer.port()));
  w->PlainLoginCheck->click();
  w->cmdSend->click();
  w->cmdSend->click();
  const QString log = w->LogMemo->toPlainText();
  EXPECT_TRUE(log.contains("530: PASS resulted in 530")) << log.toStdString();
  EXPECT_FALSE(log.contains("Logged on to FTP Server"));
  // The event log has the refused login and keeps what earlier runs wrote.
  const QStringList before = EventLog(w);
  EXPECT_TRUE(before.contains("530: PASS resulted in 530")) << before.join('\n').toStdString();
  EXPECT_FALSE(before.join('\n').contains("wrong"));
  // Sending again adds to the event log, so the lines of the first run stay as its start and the
  // 530 line now appears twice.
  w->cmdSend->click();
  const QStringList after = EventLog(w);
  EXPECT_EQ(after.mid(0, before.size()), before);
  EXPECT_EQ(after.count("530: PASS resulted in 530"), 2);
  EXPECT_EQ(w->PageControl1->currentIndex(), 2);
  EXPECT_TRUE(w->cmdSend->isEnabled());
  EXPECT_FALSE(w->Busy());
  EXPECT_EQ(ListZip(tmp.file("BACKUP/your-name.zip")).size(), 2);
  w->Free();
}

// A server that refuses AUTH TLS gets neither user name nor password unless
// the box is ticked for it; the log says why and the archive stays.
TEST_F(UploadWizardTest, ServerWithoutTlsGetsNoLoginUnlessAllowed) {
  const QString commands = tmp.file("commands.log");
  // The scripted server refuses AUTH with a 502 reply, and with the plain-login box left unticked
  // the command log must hold AUTH TLS alone, so neither USER nor PASS was sent.
  FtpPeer peer = FtpPeer::Scripted(commands, R"({"AUTH": "502 Command not implemented"})");
  ASSERT_GT(peer.port(), 0);
  TfrmWizFirst* w = Open();
  w->cmdSend->click();
  w->ServerEdit->setText("127.0.0.1");
  w->UserNameEdit->setText("agent");
  w->PasswordEdit->setText("pw-9");
  w->PortEdit->setText(QString::number(peer.port()));
  w->cmdSend->click();
  w->cmdSend->click();
  const QString log = w->LogMemo->toPlainText();
  EXPECT_TRUE(log.contains("The FTP server 127.0.0.1 offers no encryption (TLS), so the user name and password were "
                           "not sent."))
      << log.toStdString();
  EXPECT_FALSE(log.contains("Logged on to FTP Server"));
  EXPECT_EQ(readFileBytes(commands), "AUTH TLS\n");
  EXPECT_TRUE(QFile::exists(tmp.file("BACKUP/your-name.zip")));
  EXPECT_TRUE(w->cmdSend->isEnabled());
  w->Free();
}

// "Use Passive FTP" decides who opens the data connection: ticked, the
// wizard (EPSV or PASV); unticked, the server, to the address the wizard
// names with EPRT or PORT.
TEST_F(UploadWizardTest, PassiveBoxChoosesWhoOpensTheDataConnection) {
  // Each mode runs against its own server, command log and archive name, and SCOPED_TRACE labels
  // the failures with the mode.
  for (const bool passive : {true, false}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    const QString commands = tmp.file(passive ? "passive.log" : "active.log");
    FtpPeer peer = FtpPeer::Server(root, "agent", "pw-9", {}, {}, commands);
    ASSERT_GT(peer.port(), 0);
    TfrmWizFirst* w = Open();
    w->cmdSend->click();
    ToTestServer(w, peer.port(), passive ? "passive.zip" : "active.zip");
    EXPECT_TRUE(w->PassiveCheck->isChecked());
    // The box starts ticked, so it is clicked only for the active run.
    if (!passive) w->PassiveCheck->click();
    w->cmdSend->click();
    w->cmdSend->click();  // Send
    const QString uploaded = root + "/htdocs/remote/" + w->ArchiveNameEdit->text();
    ASSERT_TRUE(QFile::exists(uploaded)) << w->LogMemo->toPlainText().toStdString();
    EXPECT_EQ(ListZip(uploaded).size(), 2);
    EXPECT_EQ(w->StatusLabel->text(), "Data Transmission Successful");
    const QStringList verbs = QString::fromLatin1(readFileBytes(commands)).split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(verbs.contains("STOR")) << verbs.join('|').toStdString();
    const bool active = verbs.contains("EPRT") || verbs.contains("PORT");
    const bool passiveSeen = verbs.contains("EPSV") || verbs.contains("PASV");
    EXPECT_EQ(active, !passive) << verbs.join('|').toStdString();
    EXPECT_EQ(passiveSeen, passive) << verbs.join('|').toStdString();
    w->cmdCancel->click();  // Done!
    w->Free();
  }
}

// Another workstation is half-way through a change to CLIENT (its pages in
// the file): the archive sent holds the table as committed once the change
// is done, never the file as it lay.
TEST_F(UploadWizardTest, ATableBeingChangedIsSentAsCommitted) {
  // CLIENT.DB is replaced by a real SQLite file with 5000 rows in rollback journal mode, so a
  // writer's uncommitted pages sit in the file itself.
  const QString client = tmp.file("DATA/CLIENT.DB");
  QFile::remove(client);
  Sql(client, "PRAGMA journal_mode=DELETE; CREATE TABLE T (ID INTEGER, Name CHAR(40)); "
              "CREATE UNIQUE INDEX \"PRIMARY\" ON T (ID); "
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
              "INSERT INTO T SELECT i, printf('row %d %s', i, hex(randomblob(12))) FROM n;");
  ASSERT_EQ(Sql(client, "SELECT count(*) FROM T"), "5000");
  FtpPeer peer = FtpPeer::Server(root, "agent", "pw-9");
  ASSERT_GT(peer.port(), 0);
  TfrmWizFirst* w = Open();
  w->cmdSend->click();
  ToTestServer(w, peer.port(), "doe-john.zip");
  w->cmdSend->click();
  {
    // The writer deletes every ID divisible by 3, 1666 of the 5000, leaving 3334, then copies each
    // remaining row under ID + 100000, which gives 6668 once it commits.
    TTableWriter bob(client, {"DELETE FROM T WHERE ID % 3 = 0",
                              "INSERT INTO T SELECT ID + 100000, Name || hex(randomblob(150)) FROM T"}, 1500);
    // Send is clicked only after the writer holds its open change, so the upload has to deal with
    // the table while it is being changed.
    ASSERT_TRUE(bob.WaitHolding()) << bob.Output().toStdString();
    w->cmdSend->click();  // Send
    EXPECT_TRUE(bob.WaitCommitted());
  }
  const QString uploaded = root + "/htdocs/remote/doe-john.zip";
  ASSERT_TRUE(QFile::exists(uploaded)) << w->LogMemo->toPlainText().toStdString();
  const QString back = tmp.mkdir("unzipped");
  QProcess unzip;
  unzip.start("unzip", {"-q", "-P", "tarvico", uploaded, "CLIENT.DB", "-d", back});
  ASSERT_TRUE(unzip.waitForFinished(30000));
  ASSERT_EQ(unzip.exitCode(), 0) << unzip.readAll().toStdString();
  EXPECT_EQ(Sql(back + "/CLIENT.DB", "PRAGMA integrity_check"), "ok");
  // integrity_check returning "ok" and the count of 6668 show that the committed table was sent,
  // not the file as it lay during the change.
  EXPECT_EQ(Sql(back + "/CLIENT.DB", "SELECT count(*) FROM T"), "6668");
  w->Free();
}

}  // namespace

#include "support/test_main_window.h"
#include "reports/upload/upload_commands.h"

// Registering the upload commands wires the FTPToTarvico1 item. ModalCaptionOf gives the caption
// of the modal that the item opens, and it must be the wizard's title.
TEST(UploadWizardMenu, UtilitiesItemOpensTheWizard) {
  ScriptedDialogs msgs;
  TfmMain* main = OpenTestMain();
  RegisterUploadCommands(*main);
  EXPECT_EQ(ModalCaptionOf(*main, "FTPToTarvico1"), "ZIP Data To Tarvico FTP Server");
  delete main;
}

// The FTP medium against real peers on 127.0.0.1: archives stored and
// restored byte for byte through pyftpdlib with and without TLS, the reply
// rules of the control exchange on a scripted peer, and the messages of a
// refused login and a server that stops sending.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include "backup/engine/ubackpro.h"
#include "backup/media/backup_media.h"
#include "backup_test_util.h"
#include "ftp_peer.h"
#include "support/temp_dir.h"

namespace {

TEST(FtpReplies, LinesPasvAndNamesParseAsTheClientReadsThem) {
  EXPECT_EQ(ParseFtpReplyLine(QStringLiteral("331 Password required")).code, 331);
  EXPECT_EQ(ParseFtpReplyLine(QStringLiteral("331 Password required")).text, QStringLiteral("Password required"));
  EXPECT_EQ(ParseFtpReplyLine(QStringLiteral("OK then")).code, 999);
  EXPECT_EQ(ParseFtpReplyLine(QString()).code, 999);
  EXPECT_TRUE(FtpReplyContinues(QStringLiteral("220-Welcome")));
  EXPECT_TRUE(FtpReplyContinues(QStringLiteral(" indented text")));
  EXPECT_FALSE(FtpReplyContinues(QStringLiteral("220 ready")));
  EXPECT_FALSE(FtpReplyContinues(QStringLiteral("220 a-b")));

  QString address;
  quint16 port = 0;
  ASSERT_TRUE(ParsePasvReply(QStringLiteral("Entering Passive Mode (192,168,1,2,19,137)."), address, port));
  EXPECT_EQ(address, QStringLiteral("192.168.1.2"));
  EXPECT_EQ(port, 5001);
  EXPECT_FALSE(ParsePasvReply(QStringLiteral("Entering Passive Mode (192,168,1,2,19)"), address, port));
  EXPECT_FALSE(ParsePasvReply(QStringLiteral("no numbers"), address, port));
  ASSERT_TRUE(ParseEpsvReply(QStringLiteral("Entering Extended Passive Mode (|||6446|)"), port));
  EXPECT_EQ(port, 6446);
  ASSERT_TRUE(ParseEpsvReply(QStringLiteral("EPSV ok (!!!21!)"), port));
  EXPECT_EQ(port, 21);
  for (const char* bad : {"(|||x|)", "(||6446|)", "(|||0|)", "no port"})
    EXPECT_FALSE(ParseEpsvReply(QLatin1String(bad), port)) << bad;

  QString folder, file;
  SplitFtpName(QStringLiteral("htdocs/remote\\ARCH.UBA"), folder, file);
  EXPECT_EQ(folder, QStringLiteral("htdocs/remote/"));
  EXPECT_EQ(file, QStringLiteral("ARCH.UBA"));
  SplitFtpName(QStringLiteral("backups\\daily\\ARCH.UBA"), folder, file);
  EXPECT_EQ(folder, QStringLiteral("backups/daily/"));
}

// The lines a peer logged.
QStringList Commands(const QString& log) {
  return QString::fromLatin1(readFileBytes(log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Stores `bytes` as `name` on a connected client; the message the close
// raised, empty when the store went through.
QString Store(TU_FTP& ftp, const QString& name, const QByteArray& bytes) {
  ftp.StoreFile(name);
  if (!ftp.HasData()) return QStringLiteral("no data connection");
  EXPECT_EQ(ftp.Write(bytes.constData(), bytes.size()), bytes.size());
  try {
    ftp.CloseData();
  } catch (const TUFTPException& e) {
    return e.Message();
  }
  return {};
}

class FtpMediumTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    src = tmp.mkdir(QStringLiteral("data"));
    root = tmp.mkdir(QStringLiteral("ftproot"));
    QDir(root).mkpath(QStringLiteral("htdocs/remote"));
    ASSERT_TRUE(WriteTestFile(src + "/CLIENT.DB", TextBytes(70000)));
    ASSERT_TRUE(WriteTestFile(src + "/photo.jpg", RandomBytes(100000, 3)));
    ASSERT_TRUE(WriteTestFile(src + "/notes/a.txt", TextBytes(5000)));
    original = ReadTree(src);
  }

  void Setup(TUBackPro& e, int port, const QString& password) {
    e.IncludeNames = {src + "/*.*"};
    e.RecurseSubDir = true;
    e.BackupToFTP = true;
    e.BackupDestination = QStringLiteral("htdocs/remote");
    e.ArchiveBaseName = QStringLiteral("ARCH.UBA");
    e.FTPConnection.Host = QStringLiteral("127.0.0.1");
    e.FTPConnection.Port = port;
    e.FTPConnection.User = QStringLiteral("agent");
    e.FTPConnection.Password = password;
    e.FTPConnection.AllowPlainLogin = !GetParam();  // the plain server offers no TLS
    e.AskForNextDisk = false;
    e.CompressData = CDM_QuickCompression;
    e.EncryptData = true;
    e.EncryptKey = QStringLiteral("secret12");
    e.Threads = 1;
    InstallBackupMedia(e, nullptr, options);
  }

  // The pyftpdlib server of the parameter: plain, or with TLS on a
  // certificate the client is told to trust; `commandLog` gets the verbs it
  // receives.
  FtpPeer StartServer(const QString& commandLog = {}, double slowSeconds = 0) {
    QString cert, key;
    if (GetParam()) {
      cert = tmp.file(QStringLiteral("cert.pem"));
      key = tmp.file(QStringLiteral("key.pem"));
      EXPECT_TRUE(MakeLocalCertificate(cert, key));
      QFile f(cert);
      EXPECT_TRUE(f.open(QIODevice::ReadOnly));
      options.ExtraCaCertificates = QSslCertificate::fromData(f.readAll());
    }
    return FtpPeer::Server(root, QStringLiteral("agent"), QStringLiteral("pw-1"), cert, key, commandLog, slowSeconds);
  }

  TempDir tmp;
  QString src, root;
  Tree original;
  TFtpOptions options;
};

TEST_P(FtpMediumTest, BackupStoredOnTheServerRestoresByteForByte) {
  const bool tls = GetParam();
  FtpPeer peer = StartServer();
  ASSERT_GT(peer.port(), 0);

  if (tls) {
    // The client chose TLS on its own, and the data connection is protected.
    TU_FTP ftp;
    ftp.ExtraCaCertificates = options.ExtraCaCertificates;
    ftp.Connect(QStringLiteral("127.0.0.1"), QStringLiteral("agent"), QStringLiteral("pw-1"), peer.port());
    EXPECT_TRUE(ftp.Encrypted());
  }

  TUBackPro backup;
  Setup(backup, peer.port(), QStringLiteral("pw-1"));
  ASSERT_EQ(backup.Backup(), 0) << TFtpMedium::LastConnectError().toStdString();
  const QString stored = root + "/htdocs/remote/ARCH.UBA";
  ASSERT_TRUE(QFile::exists(stored));
  EXPECT_EQ(QFileInfo(stored).size() % kArchiveUnit, 0);

  TUBackPro restore;
  Setup(restore, peer.port(), QStringLiteral("pw-1"));
  restore.IncludeNames = {QStringLiteral("*.*")};
  restore.RedirectRestore = true;
  restore.RestoreTo = tmp.file(QStringLiteral("back"));
  ASSERT_EQ(restore.Restore(), 0);
  EXPECT_EQ(ReadTree(tmp.file(QStringLiteral("back")) + src), original);

  // The catalogue reads only the archive's head and closes early.
  TUBackPro catalog;
  Setup(catalog, peer.port(), QStringLiteral("pw-1"));
  EXPECT_EQ(catalog.Catalog(), 0);
  EXPECT_EQ(catalog.FileList.size(), 3);
}

TEST_P(FtpMediumTest, RefusedLoginEndsTheRunWithTheFtpError) {
  FtpPeer peer = StartServer();
  ASSERT_GT(peer.port(), 0);
  TUBackPro e;
  Setup(e, peer.port(), QStringLiteral("wrong"));
  e.LogFileMode = LFM_CreateNew;
  e.LogFileName = tmp.file(QStringLiteral("run.log"));
  EXPECT_EQ(e.Backup(), 15);
  EXPECT_EQ(TFtpMedium::LastConnectError(), QStringLiteral("PASS resulted in 530"));
  const QByteArray log = readFileBytes(e.LogFileName);
  EXPECT_FALSE(log.contains("wrong"));  // the password never reaches the log
  EXPECT_FALSE(QFile::exists(root + "/htdocs/remote/ARCH.UBA"));
}

// Active mode against a real server, plain and with TLS on the data
// connection too: the server connects, and the file goes and comes back.
TEST_P(FtpMediumTest, ActiveModeStoresAndRetrievesAFile) {
  const QString log = tmp.file(QStringLiteral("server.log"));
  FtpPeer peer = StartServer(log);
  ASSERT_GT(peer.port(), 0);
  const QByteArray bytes = RandomBytes(3 * kArchiveUnit + 5, 8);
  const auto connect = [&](TU_FTP& ftp) {
    ftp.ExtraCaCertificates = options.ExtraCaCertificates;
    ftp.AllowPlainLogin = !GetParam();
    ftp.Passive = false;
    ftp.Connect(QStringLiteral("127.0.0.1"), QStringLiteral("agent"), QStringLiteral("pw-1"), peer.port());
    EXPECT_EQ(ftp.Encrypted(), GetParam());
  };
  {
    TU_FTP ftp;
    connect(ftp);
    ASSERT_EQ(Store(ftp, QStringLiteral("htdocs/remote/ACTIVE.BIN"), bytes), QString());
  }
  EXPECT_EQ(readFileBytes(root + "/htdocs/remote/ACTIVE.BIN"), bytes);
  QByteArray back(bytes.size() + 10, '\0');
  {
    TU_FTP ftp;
    connect(ftp);
    ftp.RetrieveFile(QStringLiteral("htdocs/remote/ACTIVE.BIN"));
    ASSERT_TRUE(ftp.HasData());
    back.resize(ftp.Read(back.data(), back.size()));
    ftp.CloseData();
  }
  EXPECT_EQ(back, bytes);
  const QStringList verbs = Commands(log);
  EXPECT_EQ(verbs.count(QStringLiteral("EPRT")), 2) << verbs.join('|').toStdString();
  EXPECT_FALSE(verbs.contains(QStringLiteral("EPSV")) || verbs.contains(QStringLiteral("PASV")));
}

// A server that falls behind while the client sends (a loaded machine): the
// client has handed the whole file to the system and ends the connection
// before the server took it; with TLS the server's first bytes on the data
// connection (session tickets) come only then. The file arrives whole all the
// same, in both modes.
TEST_P(FtpMediumTest, FileStoredWhileTheServerFallsBehindArrivesWhole) {
  FtpPeer peer = StartServer({}, 0.5);
  ASSERT_GT(peer.port(), 0);
  const QByteArray bytes = RandomBytes(10 * kArchiveUnit, 5);
  for (bool passive : {false, true}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    const QString name = passive ? QStringLiteral("PASSIVE.BIN") : QStringLiteral("ACTIVE.BIN");
    TU_FTP ftp;
    ftp.ExtraCaCertificates = options.ExtraCaCertificates;
    ftp.AllowPlainLogin = !GetParam();
    ftp.Passive = passive;
    ftp.Connect(QStringLiteral("127.0.0.1"), QStringLiteral("agent"), QStringLiteral("pw-1"), peer.port());
    EXPECT_EQ(Store(ftp, QStringLiteral("htdocs/remote/") + name, bytes), QString());
    EXPECT_EQ(readFileBytes(root + "/htdocs/remote/" + name).size(), bytes.size());
  }
}

INSTANTIATE_TEST_SUITE_P(PlainAndTls, FtpMediumTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tls" : "Plain"; });

TEST(FtpScripted, UserAnsweredWith230IsAcceptedAndPassStillSent) {
  TempDir tmp;
  const QString log = tmp.file(QStringLiteral("commands.log"));
  FtpPeer peer = FtpPeer::Scripted(
      log, QStringLiteral(R"({"greeting": ["220-Welcome to the", "220-archive server", "220 ready"],
                              "USER": "230 no password needed", "PASS": "230 fine"})"));
  ASSERT_GT(peer.port(), 0);
  TU_FTP ftp;
  ftp.AllowPlainLogin = true;
  ftp.Connect(QStringLiteral("127.0.0.1"), QStringLiteral("agent"), QStringLiteral("pw"), peer.port());
  EXPECT_FALSE(ftp.Encrypted());  // the server refused AUTH TLS: plain FTP
  ftp.StoreFile(QStringLiteral("htdocs/remote\\ARCH.UBA"));
  EXPECT_TRUE(ftp.HasData());
  EXPECT_EQ(ftp.ServerAddress(), QStringLiteral("127.0.0.1"));
  // The three greeting lines were read before USER: every reply matched its
  // command. EPSV is refused here, so PASV follows.
  EXPECT_EQ(Commands(log), (QStringList{"AUTH TLS", "USER agent", "PASS pw", "TYPE I", "CWD htdocs/remote/", "EPSV",
                                        "PASV", "TYPE I", "STOR ARCH.UBA"}));
}

TEST(FtpScripted, RefusedCommandsRaiseTheirMessages) {
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {R"({"USER": "530 not you"})", "USER resulted in 530"},
      {R"({"PASS": "530 Login incorrect"})", "PASS resulted in 530"},
      {R"({"TYPE": "504 no binary"})", "TYPE I resulted in 504"},
      {R"({"CWD": "550 no such folder"})", "CWD resulted in 550"},
      {R"({"STOR": "553 not allowed"})", "STOR resulted in 553"},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    FtpPeer peer = FtpPeer::Scripted(tmp.file(QStringLiteral("log")), QString::fromLatin1(c.script));
    ASSERT_GT(peer.port(), 0);
    TU_FTP ftp;
    ftp.AllowPlainLogin = true;
    QString message;
    try {
      ftp.Connect(QStringLiteral("127.0.0.1"), QStringLiteral("u"), QStringLiteral("p"), peer.port());
      ftp.StoreFile(QStringLiteral("dir\\A.UBA"));
    } catch (const TUFTPException& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, QString::fromLatin1(c.message)) << c.script;
  }
}

TEST(FtpScripted, ServerThatStopsSendingGivesEarlyEndOfFile) {
  TempDir tmp;
  FtpPeer peer = FtpPeer::Scripted(tmp.file(QStringLiteral("log")), QStringLiteral(R"({"stall": 1000})"));
  ASSERT_GT(peer.port(), 0);
  TUBackPro e;
  e.BackupToFTP = true;
  e.BackupDestination = QStringLiteral("backups");
  e.ArchiveBaseName = QStringLiteral("ARCH.UBA");
  e.FTPConnection = {QStringLiteral("127.0.0.1"), peer.port(), QStringLiteral("u"), QStringLiteral("p"), true};
  InstallBackupMedia(e, nullptr);
  EXPECT_EQ(e.Catalog(), 9);
}

// A server that refuses AUTH TLS gets no login unless the user allowed a
// readable one for it; an anonymous login is no secret and goes as before.
TEST(FtpScripted, NoLoginCrossesALinkWithoutTls) {
  struct Case {
    const char* authReply;
    const char* user;
    bool allow;
    QStringList commands;  // what reached the server
  } cases[] = {
      {"502 Command not implemented", "agent", false, {"AUTH TLS"}},
      {"500 no TLS here", "agent", false, {"AUTH TLS"}},
      {"502 Command not implemented", "agent", true, {"AUTH TLS", "USER agent", "PASS pw-1", "TYPE I"}},
      {"502 Command not implemented", "anonymous", false, {"AUTH TLS", "USER anonymous", "PASS pw-1", "TYPE I"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user) + (c.allow ? " allowed" : "") + " / " + c.authReply);
    TempDir tmp;
    const QString log = tmp.file(QStringLiteral("commands.log"));
    FtpPeer peer = FtpPeer::Scripted(log, QStringLiteral(R"({"AUTH": "%1"})").arg(QLatin1String(c.authReply)));
    ASSERT_GT(peer.port(), 0);
    QString message;
    {
      TU_FTP ftp;
      ftp.AllowPlainLogin = c.allow;
      try {
        ftp.Connect(QStringLiteral("127.0.0.1"), QLatin1String(c.user), QStringLiteral("pw-1"), peer.port());
      } catch (const TUFTPException& e) {
        message = e.Message();
      }
    }
    if (c.commands.size() == 1) {
      EXPECT_TRUE(message.startsWith(QStringLiteral("The FTP server 127.0.0.1 offers no encryption (TLS)")))
          << message.toStdString();
      EXPECT_TRUE(message.contains(QLatin1String(kPlainLoginCaption)));
    } else {
      EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    }
    QDeadlineTimer settle(2000);
    while (Commands(log) != c.commands && !settle.hasExpired()) QThread::msleep(20);
    EXPECT_EQ(Commands(log), c.commands);
  }
}

// The backup run says why: the server and that it offers no encryption.
TEST(FtpScripted, RunToAServerWithoutTlsStopsWithTheReason) {
  TempDir tmp;
  const QString log = tmp.file(QStringLiteral("commands.log"));
  FtpPeer peer = FtpPeer::Scripted(log, QStringLiteral("{}"));
  ASSERT_GT(peer.port(), 0);
  TUBackPro e;
  e.BackupToFTP = true;
  e.BackupDestination = QStringLiteral("backups");
  e.ArchiveBaseName = QStringLiteral("ARCH.UBA");
  e.FTPConnection = {QStringLiteral("127.0.0.1"), peer.port(), QStringLiteral("agent"), QStringLiteral("pw-1")};
  InstallBackupMedia(e, nullptr);
  EXPECT_EQ(e.Catalog(), 15);
  EXPECT_TRUE(TFtpMedium::ResultMessage(15).contains(QStringLiteral("127.0.0.1 offers no encryption")))
      << TFtpMedium::ResultMessage(15).toStdString();
  EXPECT_FALSE(readFileBytes(log).contains("PASS"));
}

// A password the cipher would not use ends the run before any server is
// contacted: nothing is stored that only looks encrypted.
// A port number the user typed past a port's range is refused with its
// reason; it never wraps round to another port (the peer's port + 65536 would
// reach the peer).
TEST(FtpScripted, PortOutsideItsRangeIsRefusedBeforeAnyConnection) {
  TempDir tmp;
  const QString log = tmp.file(QStringLiteral("commands.log"));
  FtpPeer peer = FtpPeer::Scripted(log, QStringLiteral("{}"));
  ASSERT_GT(peer.port(), 0);
  for (int port : {0, -1, peer.port() + 65536}) {
    TU_FTP ftp;
    ftp.AllowPlainLogin = true;
    QString message;
    try {
      ftp.Connect(QStringLiteral("127.0.0.1"), QStringLiteral("u"), QStringLiteral("p"), port);
    } catch (const TUFTPException& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, QStringLiteral("Port %1 is not a port number: enter a whole number from 1 to 65535.").arg(port));
  }
  QThread::msleep(200);
  EXPECT_FALSE(QFile::exists(log)) << "the server was contacted";
}

TEST(FtpScripted, OverlongPasswordEndsTheRunBeforeTheServerIsReached) {
  TempDir tmp;
  ASSERT_TRUE(WriteTestFile(tmp.file(QStringLiteral("data/CLIENT.DB")), TextBytes(5000)));
  const QString log = tmp.file(QStringLiteral("commands.log"));
  FtpPeer peer = FtpPeer::Scripted(log, QStringLiteral("{}"));
  ASSERT_GT(peer.port(), 0);
  TUBackPro e;
  e.IncludeNames = {tmp.file(QStringLiteral("data/*.*"))};
  e.BackupToFTP = true;
  e.BackupDestination = QStringLiteral("backups");
  e.ArchiveBaseName = QStringLiteral("ARCH.UBA");
  e.FTPConnection = {QStringLiteral("127.0.0.1"), peer.port(), QStringLiteral("agent"), QStringLiteral("pw-1"), true};
  e.EncryptData = true;
  e.EncryptKey = QString(70, 'k');
  InstallBackupMedia(e, nullptr);
  EXPECT_EQ(e.Backup(), 14);
  QThread::msleep(200);
  EXPECT_FALSE(QFile::exists(log)) << "the server was contacted";
}

// Data connections go where the control connection goes: a 227 reply naming
// another host is not followed, and EPSV is used when the server has it.
TEST(FtpScripted, DataGoesToTheControlPeerWhateverPasvNames) {
  for (bool epsv : {false, true}) {
    SCOPED_TRACE(epsv ? "EPSV" : "PASV");
    TempDir tmp;
    const QString log = tmp.file(QStringLiteral("commands.log"));
    FtpPeer peer = FtpPeer::Scripted(
        log, QStringLiteral(R"({"pasv_host": "127.0.0.2", "store_data": true, "epsv": %1})").arg(epsv ? "true" : "false"));
    ASSERT_GT(peer.port(), 0);
    TU_FTP ftp;
    ftp.AllowPlainLogin = true;
    ftp.Connect(QStringLiteral("127.0.0.1"), QStringLiteral("agent"), QStringLiteral("pw"), peer.port());
    ftp.StoreFile(QStringLiteral("dir\\A.UBA"));
    ASSERT_TRUE(ftp.HasData());
    EXPECT_EQ(ftp.ServerAddress(), QStringLiteral("127.0.0.1"));
    const QByteArray unit(kArchiveUnit, 'u');
    EXPECT_EQ(ftp.Write(unit.constData(), unit.size()), unit.size());
    ftp.CloseData();
    const QStringList commands = Commands(log);
    EXPECT_TRUE(commands.contains(QStringLiteral("DATA 32768"))) << commands.join('|').toStdString();
    EXPECT_FALSE(commands.contains(QStringLiteral("DECOY")));
    EXPECT_EQ(commands.contains(QStringLiteral("PASV")), !epsv);
  }
}

// After the 226 the client asks the stored file's size: a size other than
// the bytes sent fails the upload with the file's name; a server without SIZE
// is taken at its word.
TEST(FtpScripted, StoredSizeOtherThanSentFailsTheUpload) {
  struct Case {
    const char* size;
    const char* message;
  } cases[] = {
      {"213 32768", ""},
      {"502 not here", ""},
      {"213 4096", "dir/A.UBA was not stored whole: the server holds 4096 of the 32768 bytes sent."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    TempDir tmp;
    const QString log = tmp.file(QStringLiteral("commands.log"));
    FtpPeer peer = FtpPeer::Scripted(
        log, QStringLiteral(R"({"epsv": true, "store_data": true, "SIZE": "%1"})").arg(QLatin1String(c.size)));
    ASSERT_GT(peer.port(), 0);
    TU_FTP ftp;
    ftp.AllowPlainLogin = true;
    ftp.Connect(QStringLiteral("127.0.0.1"), QStringLiteral("agent"), QStringLiteral("pw"), peer.port());
    EXPECT_EQ(Store(ftp, QStringLiteral("dir/A.UBA"), QByteArray(kArchiveUnit, 'u')), QLatin1String(c.message));
    EXPECT_EQ(Commands(log).filter(QStringLiteral("SIZE")), QStringList{QStringLiteral("SIZE A.UBA")});
  }
}

// Active mode: the server connects to the client, which names its own
// address with EPRT (PORT where the server has no EPRT) and takes the data
// connection only from the server's address.
TEST(FtpScripted, ActiveModeTakesTheDataConnectionOnlyFromTheServer) {
  for (bool eprt : {true, false}) {
    SCOPED_TRACE(eprt ? "EPRT" : "PORT");
    TempDir tmp;
    const QString log = tmp.file(QStringLiteral("commands.log"));
    FtpPeer peer = FtpPeer::Scripted(
        log, QStringLiteral(R"({"active": true, "decoy_from": "127.0.0.2", "store_data": true %1})")
                 .arg(eprt ? "" : R"(, "EPRT": "502 not here")"));
    ASSERT_GT(peer.port(), 0);
    TU_FTP ftp;
    ftp.AllowPlainLogin = true;
    ftp.Passive = false;
    ftp.Connect(QStringLiteral("127.0.0.1"), QStringLiteral("agent"), QStringLiteral("pw"), peer.port());
    ftp.StoreFile(QStringLiteral("dir\\A.UBA"));
    ASSERT_TRUE(ftp.HasData());
    const QByteArray unit(kArchiveUnit, 'u');
    EXPECT_EQ(ftp.Write(unit.constData(), unit.size()), unit.size());
    ftp.CloseData();
    const QStringList commands = Commands(log);
    EXPECT_TRUE(commands.contains(QStringLiteral("DATA 32768"))) << commands.join('|').toStdString();
    EXPECT_TRUE(commands.contains(QStringLiteral("DECOY 0"))) << commands.join('|').toStdString();
    EXPECT_FALSE(commands.contains(QStringLiteral("EPSV")) || commands.contains(QStringLiteral("PASV")));
    const QString named = eprt ? QStringLiteral("EPRT |1|127.0.0.1|") : QStringLiteral("PORT 127,0,0,1,");
    EXPECT_EQ(commands.filter(named).size(), 1) << commands.join('|').toStdString();
  }
}

TEST(FtpScripted, UnreachableServerCannotCreateTheConnection) {
  // A port nobody listens on: the connection is refused at once.
  TUBackPro e;
  e.BackupToFTP = true;
  e.BackupDestination = QStringLiteral("backups");
  e.ArchiveBaseName = QStringLiteral("ARCH.UBA");
  e.FTPConnection = {QStringLiteral("127.0.0.1"), 1, QStringLiteral("u"), QStringLiteral("p")};
  InstallBackupMedia(e, nullptr);
  EXPECT_EQ(e.Catalog(), 15);
  EXPECT_EQ(TFtpMedium::LastConnectError(), QStringLiteral("Couldnt open output socket"));
}

}  // namespace

namespace {

TEST(FtpTls, UntrustedCertificateIsRefusedBeforeTheLogin) {
  TempDir tmp;
  const QString cert = tmp.file("cert.pem"), key = tmp.file("key.pem");
  ASSERT_TRUE(MakeLocalCertificate(cert, key));
  FtpPeer peer = FtpPeer::Server(tmp.mkdir("root"), "agent", "pw-1", cert, key);
  ASSERT_GT(peer.port(), 0);
  TU_FTP ftp;  // the self-signed certificate is not trusted
  QString message;
  try {
    ftp.Connect("127.0.0.1", "agent", "pw-1", peer.port());
  } catch (const TUFTPException& e) {
    message = e.Message();
  }
  EXPECT_TRUE(message.startsWith("TLS connection to 127.0.0.1 failed: ")) << message.toStdString();
  EXPECT_FALSE(message.contains("pw-1"));
}

// The same on a scripted server that logs what arrives: the handshake fails
// on the self-signed certificate and no command follows AUTH TLS, with or
// without leave for a readable login.
TEST(FtpTls, SelfSignedCertificateGetsNoCredential) {
  TempDir tmp;
  const QString cert = tmp.file("cert.pem"), key = tmp.file("key.pem");
  ASSERT_TRUE(MakeLocalCertificate(cert, key));
  for (bool allow : {false, true}) {
    const QString log = tmp.file(QStringLiteral("commands-%1.log").arg(allow));
    FtpPeer peer = FtpPeer::Scripted(log, QStringLiteral(R"({"tls": ["%1", "%2"]})").arg(cert, key));
    ASSERT_GT(peer.port(), 0);
    QString message;
    {
      TU_FTP ftp;
      ftp.AllowPlainLogin = allow;
      try {
        ftp.Connect("127.0.0.1", "agent", "pw-1", peer.port());
      } catch (const TUFTPException& e) {
        message = e.Message();
      }
    }
    EXPECT_TRUE(message.startsWith("TLS connection to 127.0.0.1 failed: ")) << message.toStdString();
    QDeadlineTimer settle(2000);
    while (Commands(log).size() < 2 && !settle.hasExpired()) QThread::msleep(20);
    EXPECT_EQ(Commands(log), (QStringList{"AUTH TLS", "HANDSHAKE FAILED"}));
  }
}

}  // namespace

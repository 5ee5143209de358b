// E-mail: the stored settings, the compose window's printable copy and log,
// and real sessions against a local SMTP server (aiosmtpd) with STARTTLS and
// AUTH on a certificate made here.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QKeyEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTextEdit>
#include <memory>

#include "correspondence/email/email_settings.h"
#include "correspondence/email/email_windows.h"
#include "correspondence/email/mail_sender.h"
#include "core/main/main_window.h"
#include "platform/win/help.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/win/ini_file.h"
#include "platform/win/registry.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

// This login is used by every SMTP test. The tests also search logs and server records for it,
// both plain and in base64 forms.
constexpr const char* kUser = "bob";
constexpr const char* kPassword = "s3cret-Pw";

// Gets a free port from the system by listening on port 0. The listener closes on return, leaving
// the port open for the test server, or unused, as the dead-port case needs.
int freePort() {
  QTcpServer s;
  s.listen(QHostAddress::LocalHost, 0);
  return s.serverPort();
}

// Runs the event loop in 50 ms slices until pred holds or ms milliseconds pass. It then checks
// pred once more, so a condition met in the last slice still counts.
template <class Pred>
bool waitFor(Pred pred, int ms = 20000) {
  QElapsedTimer t;
  t.start();
  while (!pred() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return pred();
}

}  // namespace

// The settings file and the user's key live in a temporary folder.
class EmailTest : public ::testing::Test {
 protected:
  // The user registry file holds the key the scrambled settings depend on, and SetEmailIni hands
  // the ini to the email code. TearDown clears both so nothing refers to the deleted folder.
  void SetUp() override {
    TRegistry::setUserFile(dir.file("registry.ini"));
    ini = std::make_unique<TIniFile>(dir.file("ZOZUV.INI"));
    SetEmailIni(ini.get());
  }
  void TearDown() override {
    SetEmailIni(nullptr);
    TRegistry::setUserFile(QString());
  }
  TempDir dir;
  std::unique_ptr<TIniFile> ini;
  ScriptedDialogs dialogs;
};

// Port 25 shows when the section is missing. After OK, the password appears in the file neither as
// typed nor as base64, and the user ID is stored scrambled with a leading '~'. A new dialog reads
// both back, with the password masked.
TEST_F(EmailTest, SetupDialogStoresLoginOnlyEncryptedAndReadsItBack) {
  auto* f = CreateForm<TfmEmailSetup>();
  f->show();
  EXPECT_EQ(f->EditPort->text(), "25");  // a missing section
  f->EditHostName->setText("mail.example.com");
  f->EditUserID->setText("agent@example.com");
  f->EditPassword->setText(kPassword);
  f->EditNameToUse->setText("Agent Smith");
  f->EditEmail->setText("agent@example.com");
  f->OKBtn->click();
  f->Free();

  const QByteArray file = readFileBytes(dir.file("ZOZUV.INI"));
  EXPECT_FALSE(file.contains(kPassword));
  EXPECT_FALSE(file.contains(QByteArray(kPassword).toBase64()));
  EXPECT_TRUE(file.contains("HostName=mail.example.com"));
  EXPECT_EQ(ini->ReadString("EmailSetup", "UserID", "").left(1), "~");

  f = CreateForm<TfmEmailSetup>();
  f->show();
  EXPECT_EQ(f->EditUserID->text(), "agent@example.com");
  EXPECT_EQ(f->EditPassword->text(), kPassword);
  EXPECT_EQ(f->EditPassword->echoMode(), QLineEdit::Password);
  f->Free();

  // Each write takes a fresh nonce; empty stays empty; another user's key
  // (or a damaged value) reads as empty instead of as garbage.
  EXPECT_NE(ScrambleSetting("x"), ScrambleSetting("x"));
  EXPECT_EQ(ScrambleSetting(""), "");
  const QString stored = ScrambleSetting(kPassword);
  TRegistry::setUserFile(dir.file("other-user.ini"));
  EXPECT_EQ(UnscrambleSetting(stored), "");
  TRegistry::setUserFile(dir.file("registry.ini"));
  EXPECT_EQ(UnscrambleSetting(stored), kPassword);
  QString damaged = stored;
  // Swapping character 5 between 'A' and 'B' changes it whatever it was, so the damaged value
  // always differs from the stored one.
  damaged[5] = damaged[5] == 'A' ? 'B' : 'A';
  EXPECT_EQ(UnscrambleSetting(damaged), "");
}

// Settings written in the older mapped form still read, and the next save
// stores them protected; the leave for a readable login belongs to the host
// it was given for.
TEST_F(EmailTest, OlderStoredLoginReadsAndIsStoredProtectedOnSave) {
  // MapOldSetting undoes itself when applied twice, keeps the length and never produces '~'. So an
  // older value cannot be mistaken for a new scrambled one starting with '~'.
  const QString user = "agent@example.com";
  EXPECT_EQ(MapOldSetting(MapOldSetting(kPassword)), kPassword);
  EXPECT_EQ(MapOldSetting(kPassword).size(), QString(kPassword).size());
  for (QChar ch : MapOldSetting(QString(kPassword) + user)) EXPECT_NE(ch, QChar('~'));
  // Both the user ID and the password are written in the older form, and ReadEmailSettings already
  // returns them readable.
  ini->WriteString("EmailSetup", "HostName", "mail.example.com");
  ini->WriteString("EmailSetup", "UserID", MapOldSetting(user));
  ini->WriteString("EmailSetup", "HostAuth", MapOldSetting(kPassword));
  EXPECT_EQ(ReadEmailSettings(*ini).HostAuth, kPassword);

  auto* f = CreateForm<TfmEmailSetup>();
  f->show();
  EXPECT_EQ(f->EditUserID->text(), user);
  EXPECT_EQ(f->EditPassword->text(), kPassword);
  EXPECT_FALSE(f->PlainLoginCheck->isChecked());
  // Saving with the plain-login box checked rewrites the password in the new form, with its
  // leading '~', and records the allowance.
  f->PlainLoginCheck->setChecked(true);
  f->OKBtn->click();
  f->Free();
  const QByteArray file = readFileBytes(dir.file("ZOZUV.INI"));
  EXPECT_FALSE(file.contains(MapOldSetting(kPassword).toLatin1()));
  EXPECT_EQ(ini->ReadString("EmailSetup", "HostAuth", "").left(1), "~");
  TEmailSettings s = ReadEmailSettings(*ini);
  EXPECT_EQ(s.UserID, user);
  EXPECT_EQ(s.HostAuth, kPassword);
  EXPECT_TRUE(s.AllowPlainLogin);

  // Another host typed in the dialog, or set in the file, starts without it.
  f = CreateForm<TfmEmailSetup>();
  f->show();
  EXPECT_TRUE(f->PlainLoginCheck->isChecked());
  // A real key press is sent, not setText, since the box is expected to clear on an edit typed by
  // the user. 'mail.example.comx' counts as another host.
  QKeyEvent typed(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  QCoreApplication::sendEvent(f->EditHostName, &typed);
  EXPECT_EQ(f->EditHostName->text(), "mail.example.comx");
  EXPECT_FALSE(f->PlainLoginCheck->isChecked());
  f->Free();
  // Changing the host in the file also drops the allowance, which was recorded for
  // mail.example.com.
  ini->WriteString("EmailSetup", "HostName", "other.example.com");
  EXPECT_FALSE(ReadEmailSettings(*ini).AllowPlainLogin);
}

// An address in angle brackets is extracted and a bare one is trimmed. The header joins non-empty
// entries with ', ' and quotes a display name that holds a comma. Non-ASCII header text becomes an
// RFC 2047 encoded word in UTF-8 base64, while ASCII passes unchanged.
TEST(EmailRecipients, AddressesAndHeaders) {
  EXPECT_EQ(RecipientAddress("Jane Roe <jane@example.com>"), "jane@example.com");
  EXPECT_EQ(RecipientAddress(" john@example.com "), "john@example.com");
  EXPECT_EQ(RecipientHeader({"Jane Roe <jane@example.com>", "john@example.com", ""}),
            "Jane Roe <jane@example.com>, john@example.com");
  EXPECT_EQ(RecipientHeader({"Roe, Jane <jane@example.com>"}), "\"Roe, Jane\" <jane@example.com>");
  EXPECT_EQ(EncodedHeaderText("Plain"), "Plain");
  EXPECT_EQ(EncodedHeaderText(QString::fromUtf8("Caf\xc3\xa9")), "=?UTF-8?B?" + QByteArray("Caf\xc3\xa9").toBase64() + "?=");
}

// A single recipient stays on the 'To: ' line. With two recipients, 'To:' stands alone with one
// address per line, and a Cc block appears only when CC has entries.
TEST_F(EmailTest, PrintableCopyAndLogLimit) {
  auto* f = CreateForm<TfmEmail2Cnote>();
  f->EditFrom->setText("me@example.com");
  f->EditTo->setPlainText("one@example.com");
  f->EditSubject->setText("Hello");
  f->wpMemo->WPT->setPlainText("Body text");
  f->PrintEmail();
  QStringList lines = f->wpPrint.toPlainText().split(QRegularExpression("\r?\n"));
  EXPECT_EQ(lines.mid(0, 7), QStringList({"From:me@example.com", "", "To: one@example.com", "", "Subject: Hello", "", "Message:"}));
  EXPECT_TRUE(f->wpPrint.toPlainText().contains("Body text"));
  EXPECT_EQ(f->wpPrint.page.LeftMargin, 720);

  f->EditTo->setPlainText("one@example.com\ntwo@example.com");
  f->EditCC->setPlainText("cc@example.com");
  f->PrintEmail();
  lines = f->wpPrint.toPlainText().split(QRegularExpression("\r?\n"));
  EXPECT_EQ(lines.mid(2, 8), QStringList({"To:", "one@example.com", "two@example.com", "", "Cc:", "cc@example.com", "", "Subject: Hello"}));

  // The attachment row shows only with attachments, with their count.
  f->show();
  EXPECT_FALSE(f->AttachEditBtn->isVisible());
  f->AddAttachments({"/tmp/a", "/tmp/b"});
  EXPECT_TRUE(f->AttachEditBtn->isVisible());
  EXPECT_EQ(f->AttachEditBtn->text(), "2");

  for (int i = 1; i <= 300; ++i) f->LogSmtpProgress(QString("line %1").arg(i));
  const QStringList log = f->Progress->Lines();
  EXPECT_LE(log.size(), 201);
  EXPECT_EQ(log.last(), "line 300");
  EXPECT_EQ(log.first(), QString("line %1").arg(300 - log.size() + 1));
  f->Free();
}

// A real server on a free port: STARTTLS with a certificate made for the
// test, AUTH only over TLS, messages written as JSON files.
class SmtpTest : public EmailTest {
 protected:
  static void SetUpTestSuite() {
    serverDir = new TempDir;
    QProcess::execute("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", serverDir->file("key.pem"),
                                  "-out", serverDir->file("cert.pem"), "-days", "2", "-subj", "/CN=127.0.0.1",
                                  "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"});
    outDir = serverDir->mkdir("out");
    port = freePort();
    server = new QProcess;
    server->start("/usr/bin/python3", {QString(CORVANTA_TEST_DATA "/smtp_server.py"), QString::number(port),
                                       serverDir->file("cert.pem"), serverDir->file("key.pem"), outDir});
    ready = server->waitForReadyRead(20000) && server->readAllStandardOutput().contains("READY");
  }
  // Closing the server's input lets it exit. It is killed if still running after five seconds.
  static void TearDownTestSuite() {
    server->closeWriteChannel();
    if (!server->waitForFinished(5000)) server->kill();
    delete server;
    delete serverDir;
  }
  void SetUp() override {
    EmailTest::SetUp();
    ASSERT_TRUE(ready) << "the test mail server did not start";
    // Removes files left by an earlier test, so onlyMessage sees only this test's mail.
    for (const QString& f : QDir(outDir).entryList(QDir::Files)) QFile::remove(outDir + "/" + f);
    writeSettings(kUser, kPassword, port);
  }
  void writeSettings(const QString& user, const QString& password, int p) {
    TEmailSettings s;
    s.HostName = "127.0.0.1";
    s.SMTPPort = p;
    s.UserID = user;
    s.HostAuth = password;
    s.NameToUse = "Agent Smith";
    s.Email = "agent@example.com";
    s.SignatureFile = signature;
    ASSERT_TRUE(WriteEmailSettings(*ini, s));
  }
  // ExtraCAFile lets the window verify the suite's self-signed certificate. ResponseTimeout limits
  // each wait for the server, which the time-out case relies on.
  TfmEmail2Cnote* compose(const QString& to) {
    auto* f = CreateForm<TfmEmail2Cnote>();
    f->ExtraCAFile = serverDir->file("cert.pem");
    f->ResponseTimeout = 3;
    f->EditTo->setPlainText(to);
    f->EditSubject->setText("Policy review");
    f->wpMemo->WPT->setPlainText("Dear client,\nyour review is due.");
    f->show();
    return f;
  }
  // Returns once sending has stopped and Send is enabled again, after success or failure alike. It
  // is false only when that does not happen within waitFor's limit.
  bool sendAndWait(TfmEmail2Cnote* f) {
    f->SendBtn->click();
    return waitFor([f] { return !f->Sending() && f->SendBtn->isEnabled(); });
  }
  QStringList received() const { return QDir(outDir).entryList({"*.json"}, QDir::Files); }
  // Returns an empty object unless exactly one message arrived, so a single ASSERT catches both no
  // mail and extra mail.
  QJsonObject onlyMessage() const {
    const QStringList files = received();
    if (files.size() != 1) return {};
    return QJsonDocument::fromJson(readFileBytes(outDir + "/" + files.first())).object();
  }

  QString signature;
  static inline TempDir* serverDir = nullptr;
  static inline QString outDir;
  static inline int port = 0;
  static inline QProcess* server = nullptr;
  static inline bool ready = false;
};

TEST_F(SmtpTest, MailWithAttachmentsAndSignatureArrivesOverTls) {
  // The signature is set after SetUp already wrote the settings, so they are written again to
  // include it.
  signature = dir.write("sig.txt", "Agent Smith\r\nSmith Insurance\r\n");
  writeSettings(kUser, kPassword, port);
  QByteArray binary;
  // 7 and 256 share no factor, so i * 7 % 256 takes every byte value once in each run of 256 (for
  // example, i = 37 gives 259 % 256 = 3). The 3000 bytes therefore carry every value through the
  // encoding.
  for (int i = 0; i < 3000; ++i) binary.append(char(i * 7 % 256));
  const QString a1 = dir.write("statement.bin", binary);
  const QString a2 = dir.write("notes.txt", "plain attachment\n");

  TfmEmail2Cnote* f = compose("Jane Roe <jane@example.com>\njohn@example.com");
  f->EditCC->setPlainText("cc@example.com");
  f->EditBCC->setPlainText("hidden@example.com");
  f->ConfirmCheckBox->setChecked(true);
  f->AddAttachments({a1, a2});
  ASSERT_TRUE(sendAndWait(f));
  EXPECT_EQ(f->MailSent, 1);
  EXPECT_EQ(f->ModalResult(), mrOk);
  EXPECT_TRUE(dialogs.messages().empty()) << dialogs.last().toStdString();

  // The server's record shows envelope and headers: the BCC address is among the RCPT recipients
  // but never in the headers. The confirmation box adds a read-receipt header naming the sender.
  const QJsonObject m = onlyMessage();
  ASSERT_FALSE(m.isEmpty());
  EXPECT_TRUE(m["tls"].toBool());
  EXPECT_TRUE(m["auth"].toBool());
  EXPECT_EQ(m["mail_from"].toString(), "agent@example.com");
  QStringList rcpt;
  for (const auto v : m["rcpt_tos"].toArray()) rcpt << v.toString();
  EXPECT_EQ(rcpt, QStringList({"jane@example.com", "john@example.com", "cc@example.com", "hidden@example.com"}));
  const QJsonObject h = m["headers"].toObject();
  EXPECT_EQ(h["From"].toString(), "Agent Smith <agent@example.com>");
  EXPECT_EQ(h["To"].toString(), "Jane Roe <jane@example.com>, john@example.com");
  EXPECT_EQ(h["Cc"].toString(), "cc@example.com");
  EXPECT_FALSE(h.contains("Bcc"));
  EXPECT_EQ(h["Subject"].toString(), "Policy review");
  EXPECT_EQ(h["Disposition-Notification-To"].toString(), "Agent Smith <agent@example.com>");
  // The body goes out as both a plain part and an HTML part, each with the signature appended.
  QString plain, html;
  for (const auto v : m["parts"].toArray()) {
    const QJsonObject p = v.toObject();
    if (p["type"] == "text/plain") plain = p["text"].toString();
    if (p["type"] == "text/html") html = p["text"].toString();
  }
  EXPECT_TRUE(plain.contains("your review is due.")) << plain.toStdString();
  EXPECT_TRUE(plain.contains("Smith Insurance"));
  EXPECT_TRUE(html.contains("your review is due."));
  EXPECT_TRUE(html.contains("Smith Insurance"));
  const QJsonArray att = m["attachments"].toArray();
  ASSERT_EQ(att.size(), 2);
  EXPECT_EQ(att[0].toObject()["filename"].toString(), "statement.bin");
  EXPECT_EQ(QByteArray::fromBase64(att[0].toObject()["data"].toString().toLatin1()), binary);
  EXPECT_EQ(att[1].toObject()["filename"].toString(), "notes.txt");
  EXPECT_EQ(QByteArray::fromBase64(att[1].toObject()["data"].toString().toLatin1()), "plain attachment\n");

  // The signature is part of the body in the window and of the copy kept
  // for the notes.
  EXPECT_TRUE(f->wpMemo->WPT->toPlainText().contains("Smith Insurance"));
  EXPECT_TRUE(f->wpPrint.toPlainText().contains("Attachments:"));
  EXPECT_TRUE(f->wpPrint.toPlainText().contains("Smith Insurance"));

  // The log holds the conversation, never the login.
  const QString log = f->Progress->Lines().join('\n');
  EXPECT_TRUE(log.contains("STARTTLS"));
  EXPECT_TRUE(log.contains("> AUTH"));
  EXPECT_TRUE(log.contains("RCPT TO:<hidden@example.com>"));
  EXPECT_TRUE(log.contains("Mail Sent Successfully"));
  EXPECT_FALSE(log.contains(kPassword));
  EXPECT_FALSE(log.contains(QByteArray(kPassword).toBase64()));
  // This is the SASL PLAIN form of the login (a zero byte, the user, a zero byte and the
  // password), in base64.
  EXPECT_FALSE(log.contains(QByteArray(QByteArray("\0bob\0", 5) + kPassword).toBase64()));
  f->Free();
}

// With an empty user and password no AUTH is sent, and the plain-text box makes the body a single
// text/plain part.
TEST_F(SmtpTest, PlainTextWithoutLoginNeverAuthenticates) {
  writeSettings("", "", port);
  TfmEmail2Cnote* f = compose("john@example.com");
  f->PlainTextCheckBox->setChecked(true);
  ASSERT_TRUE(sendAndWait(f));
  EXPECT_EQ(f->MailSent, 1);
  const QJsonObject m = onlyMessage();
  ASSERT_FALSE(m.isEmpty());
  EXPECT_FALSE(m["auth"].toBool());
  const QJsonArray parts = m["parts"].toArray();
  ASSERT_EQ(parts.size(), 1);
  EXPECT_EQ(parts[0].toObject()["type"].toString(), "text/plain");
  EXPECT_FALSE(f->Progress->Lines().join(QChar(10)).contains("> AUTH"));
  f->Free();
}

// Each failure: its own clear message, nothing arrives, the mail stays in
// the window and can be sent again.
TEST_F(SmtpTest, FailuresKeepTheMailUnsent) {
  // Connections to this listener are made but never answered, so only the response time-out ends
  // the session. deadPort comes from freePort and has nothing listening on it.
  QTcpServer silent;  // accepts and never answers
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  const int deadPort = freePort();
  struct Case {
    const char* name;
    QString user, password, to;
    int port;
    const char* message;
  } cases[] = {
      {"wrong password", kUser, "wrong", "john@example.com", port, "refused the login"},
      {"refused recipient", kUser, kPassword, "john@example.com\nrefuse@example.com", port,
       "refused the recipient refuse@example.com"},
      {"dead port", kUser, kPassword, "john@example.com", deadPort, "Unable to connect to the mail server 127.0.0.1"},
      {"time-out", kUser, kPassword, "john@example.com", int(silent.serverPort()), "did not answer in time"},
  };
  // Each case writes its own settings and clears the collected dialogs. It then expects exactly
  // one message with its text, 'Error, stop.' in the log, the progress view's button panel shown,
  // the subject and body left in place, and nothing received. In the refused-recipient case, even
  // the accepted first address gets no mail.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeSettings(c.user, c.password, c.port);
    dialogs.clear();
    TfmEmail2Cnote* f = compose(c.to);
    ASSERT_TRUE(sendAndWait(f));
    EXPECT_EQ(f->MailSent, 0);
    EXPECT_NE(f->ModalResult(), mrOk);
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_TRUE(dialogs.last().contains(c.message)) << dialogs.last().toStdString();
    EXPECT_TRUE(f->Progress->Lines().contains("Error, stop."));
    EXPECT_TRUE(f->Progress->ButtonPanel->isVisibleTo(f->Progress));
    EXPECT_FALSE(f->Progress->Lines().join('\n').contains(kPassword));
    EXPECT_EQ(f->EditSubject->text(), "Policy review");
    EXPECT_TRUE(f->wpMemo->WPT->toPlainText().contains("your review is due."));
    EXPECT_TRUE(f->CancelBtn->isEnabled());
    EXPECT_TRUE(received().isEmpty());
    f->Free();
  }
}

// A scripted server that logs every line it receives: a login crosses only
// an encrypted link, unless the user allowed a readable one for that server;
// a certificate that does not verify is refused before any login.
TEST_F(EmailTest, LoginGoesOnlyOverTlsUnlessAllowedForTheServer) {
  // This certificate is never given as ExtraCAFile, so the client cannot verify it.
  TempDir peerDir;
  ASSERT_EQ(QProcess::execute("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                                          peerDir.file("key.pem"), "-out", peerDir.file("cert.pem"), "-days", "2",
                                          "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"}),
            0);
  // Without STARTTLS, a login is refused before AUTH unless allowed for the host, and mail with no
  // login goes through. An unverifiable certificate stops the session even when a readable login
  // is allowed.
  struct Case {
    const char* name;
    bool starttls;  // offered, with a certificate nobody trusts
    QString user;
    bool allow;
    bool sent;
    const char* message;  // the start of the message shown
  } cases[] = {
      {"no STARTTLS", false, kUser, false, false, "The mail server 127.0.0.1 offers no encryption (STARTTLS)"},
      {"no STARTTLS, allowed", false, kUser, true, true, nullptr},
      {"no STARTTLS, no login", false, QString(), false, true, nullptr},
      {"untrusted certificate", true, kUser, false, false, "A secure connection to the mail server could not be made"},
      {"untrusted certificate, allowed", true, kUser, true, false,
       "A secure connection to the mail server could not be made"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString log = peerDir.file(QStringLiteral("%1.log").arg(c.name));
    QProcess peer;
    QStringList args{QString(CORVANTA_TEST_DATA "/smtp_peer.py"), log};
    if (c.starttls) args << peerDir.file("cert.pem") << peerDir.file("key.pem");
    peer.start("/usr/bin/python3", args);
    ASSERT_TRUE(peer.waitForReadyRead(20000));
    // The peer's first output line carries its port as the second space-separated word.
    const int port = QString::fromLatin1(peer.readAllStandardOutput()).section(' ', 1).trimmed().toInt();
    ASSERT_GT(port, 0);
    TEmailSettings s;
    s.HostName = "127.0.0.1";
    s.SMTPPort = port;
    s.UserID = c.user;
    s.HostAuth = c.user.isEmpty() ? QString() : QString(kPassword);
    s.Email = "agent@example.com";
    s.AllowPlainLogin = c.allow;
    ASSERT_TRUE(WriteEmailSettings(*ini, s));
    dialogs.clear();
    auto* f = CreateForm<TfmEmail2Cnote>();
    f->ResponseTimeout = 5;
    f->EditTo->setPlainText("john@example.com");
    f->EditSubject->setText("Policy review");
    f->show();
    f->SendBtn->click();
    ASSERT_TRUE(waitFor([f] { return !f->Sending() && f->SendBtn->isEnabled(); }));
    EXPECT_EQ(f->MailSent, c.sent ? 1 : 0) << dialogs.texts().join('|').toStdString();
    if (c.message) {
      ASSERT_EQ(dialogs.messages().size(), 1u);
      EXPECT_TRUE(dialogs.last().startsWith(c.message)) << dialogs.last().toStdString();
    }
    f->Free();
    peer.closeWriteChannel();
    if (!peer.waitForFinished(5000)) peer.kill();
    // The peer's log shows what crossed the link: EHLO always, and AUTH only in a sent mail with a
    // login. The end of data appears only when sent, no form of the password appears when unsent,
    // and a failed handshake shows whenever STARTTLS was offered.
    const QString received = QString::fromLatin1(readFileBytes(log));
    EXPECT_TRUE(received.contains("EHLO"));
    EXPECT_EQ(received.contains("\nAUTH "), c.sent && !c.user.isEmpty()) << received.toStdString();
    EXPECT_EQ(received.contains("END OF DATA"), c.sent);
    if (!c.sent) {
      EXPECT_FALSE(received.contains(QByteArray(kPassword).toBase64()));
      EXPECT_FALSE(received.contains(QByteArray(QByteArray("\0bob\0", 5) + kPassword).toBase64()));
    }
    if (c.starttls) EXPECT_TRUE(received.contains("HANDSHAKE FAILED"));
  }
}

// A port of '587x' is refused with an 'Invalid SMTP Port' message and the dialog stays open. The
// second OK then saves 587 and the host. The select and send help contexts both lead to
// send_email.html.
TEST(EmailCommands, SettingsOpenFromTheSetupMenuAndWindowsHaveHelp) {
  TempDir dir;
  TRegistry::setUserFile(dir.file("registry.ini"));
  TfmMain main;
  main.State.UserIni = std::make_unique<TIniFile>(dir.file("ZOZUV.INI"));
  RegisterEmailCommands(main);
  TModalScript script;
  script.expect<TfmEmailSetup>([](TfmEmailSetup& f) {
    EXPECT_EQ(f.Caption(), "E-Mail Settings");
    f.EditHostName->setText("smtp.example.com");
    f.EditPort->setText("587x");
    f.OKBtnClick();  // refused: not a port
    EXPECT_EQ(f.ModalResult(), mrNone);
    f.EditPort->setText("587");
    f.OKBtnClick();
    return f.ModalResult();
  });
  ScriptedDialogs dialogs;
  main.Click("EMailSettings1");
  EXPECT_EQ(script.pending(), 0);
  EXPECT_TRUE(dialogs.last().startsWith("Invalid SMTP Port"));
  EXPECT_EQ(main.UserIni()->ReadString("EmailSetup", "SMTPPort", ""), "587");
  EXPECT_EQ(main.UserIni()->ReadString("EmailSetup", "HostName", ""), "smtp.example.com");

  SetHelpFile(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1.HLP"));
  EXPECT_TRUE(HelpPageFor(kEmailSetupHelpContext).toLocalFile().endsWith("email_setup.html"));
  EXPECT_TRUE(HelpPageFor(kSendEmailHelpContext).toLocalFile().endsWith("send_email.html"));
  EXPECT_TRUE(HelpPageFor(kSelectEmailHelpContext).toLocalFile().endsWith("send_email.html"));
  SetHelpFile(QString());
  TRegistry::setUserFile(QString());
}

// Sends one e-mail over SMTP with libcurl: STARTTLS whenever the server
// offers it (a certificate that does not verify ends the session), AUTH
// with the mechanism the server announces when a user name is set, only
// over TLS unless the user allowed a readable login for the server, the
// message laid out by libcurl's MIME interface (text or HTML with a
// plain-text alternative, attachments in base64).
//
// The session runs on a worker thread so that the window stays responsive;
// every line of the conversation is reported through the log callback on
// the thread of the TMailSender's owner, with credentials masked: the lines
// a client sends while authenticating never reach the log.
//
//   auto* sender = new TMailSender(this);
//   connect(sender, &TMailSender::logLine, ...);
//   connect(sender, &TMailSender::finished, ...);   // (ok, message)
//   sender->start(message);
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

struct TMailMessage {
  // Server.
  QString host;
  int port = 25;
  QString user;      // empty: no authentication
  QString password;  // never logged
  // Log in even when the server offers no STARTTLS (user and password then
  // cross the network readable). Off: such a server gets no login.
  bool allowPlainLogin = false;
  QString caFile;    // extra trusted certificates (PEM); empty: the system's
  QString greeting;  // EHLO name; empty: this machine's name
  int connectTimeout = 30;   // seconds
  int responseTimeout = 60;  // seconds without an answer from the server

  // Envelope and headers.
  QString fromName;
  QString fromAddress;
  QStringList to, cc, bcc;  // one recipient a line: "a@b.c" or "Name <a@b.c>"
  QString subject;
  QString replyTo;
  bool readReceipt = false;
  int priority = 0;  // 0 not given, 1 highest ... 5 lowest

  // Content.
  bool html = false;  // body is HTML (a plain-text alternative goes beside it)
  QString body;       // HTML or plain text
  QString plainBody;  // the plain-text alternative of an HTML body
  QStringList attachments;  // full paths
};

// The caption of the setting behind allowPlainLogin.
inline constexpr const char* kMailPlainLoginCaption = "Allow login without encryption (password sent readable)";

// The address inside a recipient line ("Name <a@b.c>" gives a@b.c).
QString RecipientAddress(const QString& line);
// A header's list of recipients: the lines joined by ", "; a line that is
// not an address alone and holds a blank, comma or double quote keeps its
// display name quoted ("Doe, John" <j@d.com>).
QString RecipientHeader(const QStringList& lines);
// A header value with non-ASCII characters as an RFC 2047 encoded word.
QByteArray EncodedHeaderText(const QString& text);

// The clear message for a failed session.
enum class TMailError { None, Connect, Resolve, Timeout, Login, Recipient, Sender, Tls, Data, File, Aborted, Other };

struct TMailResult {
  TMailError error = TMailError::None;
  QString message;  // a sentence for the user; empty on success
  bool ok() const { return error == TMailError::None; }
};

// Runs a session on the calling thread; log receives each line.
TMailResult SendMailNow(const TMailMessage& message, const std::function<void(const QString&)>& log,
                        const std::atomic<bool>* abort = nullptr);

class TMailSender : public QObject {
  Q_OBJECT
 public:
  explicit TMailSender(QObject* parent = nullptr);
  ~TMailSender() override;  // aborts a running session and waits for it

  // Starts the session; false when one is still running.
  bool start(const TMailMessage& message);
  bool running() const { return running_; }
  void abort() { abort_ = true; }
  const TMailResult& result() const { return result_; }

 signals:
  void logLine(const QString& line);
  void finished(bool ok, const QString& message);

 private:
  std::thread worker_;
  std::atomic<bool> abort_{false};
  bool running_ = false;
  TMailResult result_;
};

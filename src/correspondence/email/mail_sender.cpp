/*
 * Sends one message over SMTP through a libcurl easy handle and reports the session as readable
 * log lines. SendMailNow checks the message and sets up the handle: envelope, STARTTLS policy,
 * timeouts, headers and MIME body. It then runs the transfer on the calling thread and turns a
 * libcurl failure into a TMailError with a sentence for the user. SessionLog is fed by
 * debugCallback; it records the conversation with login lines masked and keeps the last reply and
 * RCPT address for those sentences. TMailSender runs SendMailNow on one worker thread at a time,
 * posts log lines and the result back to its own thread, and exposes an abort flag that
 * progressCallback polls.
 */
#include "correspondence/email/mail_sender.h"

#include <curl/curl.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QLocale>
#include <QMetaObject>
#include <QRegularExpression>
#include <QUuid>
#include <mutex>

namespace {

// curl_global_init must run once before any easy handle is made; call_once makes concurrent first
// senders on several threads wait for a single initialisation.
void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// True only for printable ASCII (0x20 to 0x7e) and tab. CR, LF, DEL and any non-ASCII character
// make the text need encoding.
bool isAscii(const QString& s) {
  for (QChar c : s)
    if (c.unicode() > 0x7e || (c.unicode() < 0x20 && c != QLatin1Char('\t'))) return false;
  return true;
}

// What a session reports: the server's answers, the commands sent (the ones
// of an authentication replaced by stars) and libcurl's own notes.
struct SessionLog {
  // Receives every finished log line; when empty, lines are dropped.
  std::function<void(const QString&)> out;
  // Set by an AUTH command and cleared by the first server line that is not a 334 continuation;
  // while it is set, every client line is masked.
  bool authenticating = false;
  QString lastReply;      // the last line the server sent
  QString lastRecipient;  // the address of the last RCPT TO

  void line(const QString& l) {
    if (out) out(l);
  }
  void fromServer(const QString& l) {
    lastReply = l;
    // 334 asks for the next piece of the login; anything else ends it.
    if (authenticating && !l.startsWith(QLatin1String("334"))) authenticating = false;
    line(QStringLiteral("< ") + l);
  }
  void toServer(const QString& l) {
    // "AUTH PLAIN <token>" is logged as "> AUTH PLAIN ****" and "AUTH LOGIN" as "> AUTH LOGIN":
    // the mechanism stays visible, and any initial response is hidden.
    if (l.startsWith(QLatin1String("AUTH "), Qt::CaseInsensitive)) {
      authenticating = true;
      const QStringList words = l.split(QLatin1Char(' '), Qt::SkipEmptyParts);
      line(QStringLiteral("> AUTH ") + words.value(1) + (words.size() > 2 ? QStringLiteral(" ****") : QString()));
      return;
    }
    if (authenticating) {
      line(QStringLiteral("> ****"));
      return;
    }
    static const QRegularExpression rcpt(QStringLiteral("^RCPT TO:\\s*<?([^>\\s]*)"), QRegularExpression::CaseInsensitiveOption);
    const auto m = rcpt.match(l);
    if (m.hasMatch()) lastRecipient = m.captured(1);
    line(QStringLiteral("> ") + l);
  }
};

// Only libcurl's own notes and the command and reply lines pass; data chunks, including the
// message body, are never logged. A chunk may hold several lines: each is split on LF, its CR is
// dropped and blank lines are skipped. Returning 0 is what libcurl expects of a debug callback.
int debugCallback(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto* log = static_cast<SessionLog*>(user);
  if (type != CURLINFO_TEXT && type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT) return 0;
  const QString text = QString::fromUtf8(data, qsizetype(size));
  for (QString l : text.split(QLatin1Char('\n'))) {
    if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    if (l.isEmpty()) continue;
    if (type == CURLINFO_HEADER_IN) log->fromServer(l);
    else if (type == CURLINFO_HEADER_OUT) log->toServer(l);
    else log->line(l);
  }
  return 0;
}

// A nonzero return makes libcurl stop the transfer with CURLE_ABORTED_BY_CALLBACK. With no flag
// given, the session is never cancelled.
int progressCallback(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* abort = static_cast<const std::atomic<bool>*>(user);
  return abort && abort->load() ? 1 : 0;
}

// The offset is in minutes: 330 gives "+0530" and -300 gives "-0500". The C locale keeps day and
// month names in English whatever the system language is.
QByteArray rfc2822Date(const QDateTime& now) {
  const int offset = now.offsetFromUtc() / 60;
  const QString zone = QString::asprintf("%c%02d%02d", offset < 0 ? '-' : '+', std::abs(offset) / 60, std::abs(offset) % 60);
  return (QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")) + zone).toLatin1();
}

QByteArray mailbox(const QString& name, const QString& address) {
  if (name.trimmed().isEmpty()) return address.toUtf8();
  QByteArray shown = EncodedHeaderText(name.trimmed());
  if (isAscii(name) && name.contains(QRegularExpression(QStringLiteral("[\",.;:<>@()\\[\\]\\\\]")))) {
    QString q = name.trimmed();
    q.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    shown = ('"' + q + '"').toUtf8();
  }
  return shown + " <" + address.toUtf8() + '>';
}

// Owns everything handed to libcurl by pointer, so each early return in SendMailNow frees it. The
// recipient and header lists and the MIME tree must outlive curl_easy_perform, which reads them
// then. The MIME tree is freed before the handle it was made for.
struct CurlGuard {
  CURL* curl = nullptr;
  curl_slist* recipients = nullptr;
  curl_slist* headers = nullptr;
  curl_mime* mime = nullptr;
  ~CurlGuard() {
    if (mime) curl_mime_free(mime);
    if (headers) curl_slist_free_all(headers);
    if (recipients) curl_slist_free_all(recipients);
    if (curl) curl_easy_cleanup(curl);
  }
};

// Quoted-printable keeps the text lines within SMTP limits whatever characters the body holds.
void addTextPart(curl_mime* mime, const QByteArray& text, const char* type) {
  curl_mimepart* part = curl_mime_addpart(mime);
  curl_mime_data(part, text.constData(), size_t(text.size()));
  curl_mime_type(part, type);
  curl_mime_encoder(part, "quoted-printable");
}

}  // namespace

QString RecipientAddress(const QString& line) {
  const QString l = line.trimmed();
  const int open = l.lastIndexOf(QLatin1Char('<'));
  const int close = l.lastIndexOf(QLatin1Char('>'));
  if (open >= 0 && close > open) return l.mid(open + 1, close - open - 1).trimmed();
  return l;
}

QString RecipientHeader(const QStringList& lines) {
  QStringList parts;
  for (const QString& raw : lines) {
    const QString l = raw.trimmed();
    if (l.isEmpty()) continue;
    const QString address = RecipientAddress(l);
    if (address == l) {
      parts << l;
      continue;
    }
    QString name = l.left(l.lastIndexOf(QLatin1Char('<'))).trimmed();
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"'))) name = name.mid(1, name.size() - 2);
    parts << QString::fromUtf8(mailbox(name, address));
  }
  return parts.join(QStringLiteral(", "));
}

// ASCII text is returned unchanged. Any other text is cut into chunks of 30 UTF-16 units; each
// becomes a base64 encoded word, and the words are joined by CRLF and a space so the header folds
// between them.
QByteArray EncodedHeaderText(const QString& text) {
  if (isAscii(text)) return text.toLatin1();
  // Encoded words of at most 75 characters: 30 characters of text each.
  QByteArray out;
  for (int i = 0; i < text.size(); i += 30) {
    int n = std::min<int>(30, int(text.size()) - i);
    // A chunk may not end on a high surrogate while text follows, so a surrogate pair is never
    // split across two encoded words.
    if (n < int(text.size()) - i && text.at(i + n - 1).isHighSurrogate()) --n;
    if (!out.isEmpty()) out += "\r\n ";
    out += "=?UTF-8?B?" + text.mid(i, n).toUtf8().toBase64() + "?=";
    // Moves i back so the next chunk starts right after this one. A chunk cut to 29 at i = 0
    // leaves i at -1, then 29 after the increment. A short last chunk sets i to the text size,
    // which ends the loop.
    if (n < 30) i -= 30 - n;
  }
  return out;
}

// The checks before libcurl run in a fixed order (recipients, host, sender, attachments), so the
// first missing item is the one reported. A result of TMailError::None means the server accepted
// the message.
TMailResult SendMailNow(const TMailMessage& m, const std::function<void(const QString&)>& log,
                        const std::atomic<bool>* abort) {
  globalInit();
  SessionLog session;
  session.out = log;
  auto fail = [](TMailError e, const QString& text) { return TMailResult{e, text}; };

  QStringList rcpt;
  // Bcc addresses join the envelope here but no header, so their recipients get the mail without
  // being shown.
  for (const QStringList* box : {&m.to, &m.cc, &m.bcc})
    for (const QString& l : *box)
      if (!l.trimmed().isEmpty()) rcpt << RecipientAddress(l);
  if (rcpt.isEmpty()) return fail(TMailError::Recipient, QStringLiteral("The message has no recipient: fill in To, Cc or Bcc."));
  if (m.host.trimmed().isEmpty())
    return fail(TMailError::Connect, QStringLiteral("No SMTP host name is set: enter it in Setup > E-Mail Settings."));
  if (m.fromAddress.trimmed().isEmpty())
    return fail(TMailError::Sender, QStringLiteral("No sender address is set: fill in From or the E-Mail Address in E-Mail Settings."));
  for (const QString& path : m.attachments) {
    QFileInfo fi(path);
    if (!fi.isFile() || !fi.isReadable())
      return fail(TMailError::File, QStringLiteral("The attachment %1 cannot be read.").arg(path));
  }

  CurlGuard g;
  g.curl = curl_easy_init();
  if (!g.curl) return fail(TMailError::Other, QStringLiteral("The mail library could not be started."));
  CURL* c = g.curl;

  QString host = m.host.trimmed();
  // A bare IPv6 address such as ::1 needs brackets in the URL: [::1].
  if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['))) host = QLatin1Char('[') + host + QLatin1Char(']');
  QString greeting = m.greeting.isEmpty() ? QHostInfo::localHostName() : m.greeting;
  if (greeting.isEmpty()) greeting = QStringLiteral("localhost");
  // libcurl sends the URL path as the EHLO name. A port of 0 or less falls back to 25.
  const QByteArray url = QStringLiteral("smtp://%1:%2/%3").arg(host).arg(m.port > 0 ? m.port : 25).arg(greeting).toUtf8();
  const QByteArray from = ('<' + m.fromAddress.trimmed() + '>').toUtf8();
  // libcurl writes its error text here during curl_easy_perform, so the buffer must stay alive
  // until the result is read below.
  char errbuf[CURL_ERROR_SIZE] = {0};

  curl_easy_setopt(c, CURLOPT_URL, url.constData());
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
  for (const QString& r : rcpt) g.recipients = curl_slist_append(g.recipients, ('<' + r + '>').toUtf8().constData());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, g.recipients);
  // STARTTLS whenever the server offers it; the certificate must verify. A
  // login goes only over TLS: a server that offers no STARTTLS (or someone
  // on the way who strips the offer) ends the session before AUTH, unless
  // the user allowed a readable login for it.
  const bool tlsRequired = !m.user.isEmpty() && !m.allowPlainLogin;
  // With CURLUSESSL_ALL, libcurl fails with CURLE_USE_SSL_FAILED before any credential is sent
  // when STARTTLS is not offered. CURLUSESSL_TRY upgrades when it can and otherwise carries on in
  // plain text.
  curl_easy_setopt(c, CURLOPT_USE_SSL, long(tlsRequired ? CURLUSESSL_ALL : CURLUSESSL_TRY));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  const QByteArray caFile = m.caFile.toUtf8();
  if (!caFile.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
  const QByteArray user = m.user.toUtf8();
  const QByteArray password = m.password.toUtf8();
  if (!m.user.isEmpty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
  }
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(m.connectTimeout));
  curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(m.responseTimeout));
  // Keeps libcurl from using signals for its timeouts, which a worker thread needs.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  // VERBOSE is what makes libcurl call the debug callback at all.
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, debugCallback);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, &session);
  // The transfer-info callback is called only when NOPROGRESS is 0. libcurl takes its data as
  // void*, and the callback only reads the flag through it.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progressCallback);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(abort));

  // Headers. Bcc recipients get the mail and appear in none.
  QList<QByteArray> headers;
  headers << "Date: " + rfc2822Date(QDateTime::currentDateTime());
  headers << "From: " + mailbox(m.fromName, m.fromAddress.trimmed());
  const QString to = RecipientHeader(m.to);
  if (!to.isEmpty()) headers << "To: " + to.toUtf8();
  const QString cc = RecipientHeader(m.cc);
  if (!cc.isEmpty()) headers << "Cc: " + cc.toUtf8();
  headers << "Subject: " + EncodedHeaderText(m.subject);
  if (!m.replyTo.trimmed().isEmpty()) headers << "Reply-To: " + m.replyTo.trimmed().toUtf8();
  if (m.readReceipt) headers << "Disposition-Notification-To: " + mailbox(m.fromName, m.fromAddress.trimmed());
  if (m.priority >= 1 && m.priority <= 5) headers << "X-Priority: " + QByteArray::number(m.priority);
  // Uses the text after the first '@' of the sender. An address without '@' is used whole, and
  // "localhost" is used only when that text is empty.
  const QString domain = m.fromAddress.mid(m.fromAddress.indexOf(QLatin1Char('@')) + 1).trimmed();
  headers << "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '@' +
                 (domain.isEmpty() ? QByteArray("localhost") : domain.toUtf8()) + '>';
  for (const QByteArray& h : headers) g.headers = curl_slist_append(g.headers, h.constData());
  // With CURLOPT_MIMEPOST these lines become the top-level headers of the message.
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, g.headers);

  // Body: text alone, or HTML with its plain-text alternative; then the
  // attachments.
  g.mime = curl_mime_init(c);
  // The plain part comes before the HTML part, since a mail reader takes the last alternative it
  // can show as the preferred one.
  if (m.html) {
    curl_mime* alt = curl_mime_init(c);
    addTextPart(alt, m.plainBody.toUtf8(), "text/plain; charset=UTF-8");
    addTextPart(alt, m.body.toUtf8(), "text/html; charset=UTF-8");
    curl_mimepart* part = curl_mime_addpart(g.mime);
    curl_mime_subparts(part, alt);
    curl_mime_type(part, "multipart/alternative");
    curl_slist* inl = curl_slist_append(nullptr, "Content-Disposition: inline");
    // take_ownership 1 frees the list with the MIME tree; alt became owned by part through
    // curl_mime_subparts.
    curl_mime_headers(part, inl, 1);
  } else {
    addTextPart(g.mime, m.body.toUtf8(), "text/plain; charset=UTF-8");
  }
  for (const QString& path : m.attachments) {
    curl_mimepart* part = curl_mime_addpart(g.mime);
    // The file is checked again as it is attached, since the earlier readability check may no
    // longer hold.
    if (curl_mime_filedata(part, QFile::encodeName(path).constData()) != CURLE_OK)
      return fail(TMailError::File, QStringLiteral("The attachment %1 cannot be read.").arg(path));
    curl_mime_filename(part, QFileInfo(path).fileName().toUtf8().constData());
    curl_mime_type(part, "application/octet-stream");
    curl_mime_encoder(part, "base64");
  }
  curl_easy_setopt(c, CURLOPT_MIMEPOST, g.mime);

  const CURLcode rc = curl_easy_perform(c);
  if (rc == CURLE_OK) return {};

  // The error buffer is more specific than the generic text of the code; the code's text is used
  // only when the buffer stayed empty.
  const QString detail = QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(rc));
  const QString reply = session.lastReply;
  const QString server = m.host.trimmed();
  switch (rc) {
    case CURLE_COULDNT_CONNECT:
      return fail(TMailError::Connect, QStringLiteral("Unable to connect to the mail server %1 on port %2.").arg(server).arg(m.port));
    case CURLE_COULDNT_RESOLVE_HOST:
      return fail(TMailError::Resolve, QStringLiteral("The mail server %1 could not be found.").arg(server));
    case CURLE_OPERATION_TIMEDOUT:
      return fail(TMailError::Timeout, QStringLiteral("The mail server %1 did not answer in time.").arg(server));
    case CURLE_LOGIN_DENIED:
      return fail(TMailError::Login, QStringLiteral("The mail server refused the login: check the Host User ID and Host Password "
                                                    "in Setup > E-Mail Settings.\r\r%1").arg(reply));
    case CURLE_ABORTED_BY_CALLBACK:
      return fail(TMailError::Aborted, QStringLiteral("Sending was cancelled."));
    case CURLE_USE_SSL_FAILED:
      if (tlsRequired)
        return fail(TMailError::Tls,
                    QStringLiteral("The mail server %1 offers no encryption (STARTTLS), so the user ID and password "
                                   "were not sent. To send them readable, tick \"%2\" in Setup > E-Mail Settings.")
                        .arg(server, QLatin1String(kMailPlainLoginCaption)));
      // When no login needed TLS, a failed STARTTLS is reported as a general TLS failure with
      // libcurl's detail.
      [[fallthrough]];
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
      return fail(TMailError::Tls, QStringLiteral("A secure connection to the mail server could not be made: %1").arg(detail));
    case CURLE_READ_ERROR:
      return fail(TMailError::File, QStringLiteral("An attachment could not be read: %1").arg(detail));
    default:
      break;
  }
  // For the remaining codes, the failed command is read from the error text. RCPT blames the last
  // recipient sent, MAIL blames the sender, and DATA or a weird reply blames the message itself.
  if (detail.startsWith(QLatin1String("RCPT")))
    return fail(TMailError::Recipient,
                QStringLiteral("The mail server refused the recipient %1.\r\r%2").arg(session.lastRecipient, reply));
  if (detail.startsWith(QLatin1String("MAIL")))
    return fail(TMailError::Sender, QStringLiteral("The mail server refused the sender %1.\r\r%2").arg(m.fromAddress.trimmed(), reply));
  if (detail.contains(QLatin1String("DATA")) || rc == CURLE_WEIRD_SERVER_REPLY)
    return fail(TMailError::Data, QStringLiteral("The mail server refused the message.\r\r%1").arg(reply.isEmpty() ? detail : reply));
  return fail(TMailError::Other, QStringLiteral("Sending failed: %1").arg(detail));
}

TMailSender::TMailSender(QObject* parent) : QObject(parent) {}

// Setting the flag makes progressCallback end a running transfer, so the join does not wait for
// server timeouts.
TMailSender::~TMailSender() {
  abort_ = true;
  if (worker_.joinable()) worker_.join();
}

// Only one session runs at a time; running_ is read and written only on this object's thread.
bool TMailSender::start(const TMailMessage& message) {
  if (running_) return false;
  // A std::thread must not be assigned a new thread while it is still joinable.
  if (worker_.joinable()) worker_.join();
  running_ = true;
  abort_ = false;
  result_ = {};
  // The message is copied into the thread, so the caller may change or drop its own copy once
  // start returns.
  worker_ = std::thread([this, message] {
    TMailResult r = SendMailNow(
        message,
        [this](const QString& line) {
          // Log lines are posted to the object's thread so that logLine is emitted where its
          // receivers live; the worker itself never touches them.
          QMetaObject::invokeMethod(this, [this, line] { emit logLine(line); }, Qt::QueuedConnection);
        },
        &abort_);
    QMetaObject::invokeMethod(
        this,
        [this, r] {
          // This runs on the object's thread after the worker's last step, so the join returns as
          // soon as the thread function ends. running_ and result_ are set before finished is
          // emitted, so a slot calling running() or result() sees the new state.
          if (worker_.joinable()) worker_.join();
          running_ = false;
          result_ = r;
          emit finished(r.ok(), r.message);
        },
        Qt::QueuedConnection);
  });
  return true;
}

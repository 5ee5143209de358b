#include "backup/media/ftp_client.h"

#include <QDeadlineTimer>
#include <QHostInfo>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <algorithm>
#include <cerrno>
#include <climits>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString Resulted(const QString& command, int code) {
  return command + QStringLiteral(" resulted in ") + QString::number(code);
}

// Waits for the socket's connection, bounded.
bool Connected(QTcpSocket& s, int timeoutMs) {
  return s.waitForConnected(timeoutMs) && s.state() == QAbstractSocket::ConnectedState;
}

// Accepts connections as sockets that can be encrypted: a data connection
// is encrypted from the client's side, whichever side opened it.
class SslListener : public QTcpServer {
 protected:
  void incomingConnection(qintptr descriptor) override {
    auto* socket = new QSslSocket(this);
    if (socket->setSocketDescriptor(descriptor))
      addPendingConnection(socket);
    else
      delete socket;
  }
};

// Ends an upload's data connection so that nothing sent is lost. A socket
// closed while bytes the peer sent lie unread in it (the TLS session tickets
// a server sends after the handshake, or its close_notify) is reset by the
// system, and the reset throws away whatever of the file the server had not
// yet taken; a server may still answer 226 for the part it got. So the
// connection is ended (close_notify, then FIN) but held open on a second
// descriptor, and what the server sends is read and dropped until it closes
// its side, which it does once it has read everything; at most `timeoutMs`.
void FinishUpload(QTcpSocket& socket, int timeoutMs) {
  const int fd = socket.socketDescriptor() < 0 ? -1 : ::dup(int(socket.socketDescriptor()));
  socket.disconnectFromHost();
  if (socket.state() != QAbstractSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
  if (fd < 0) return;
  // A socket still closing has not passed on all Qt holds: no FIN may
  // overtake that.
  if (socket.state() == QAbstractSocket::UnconnectedState && ::shutdown(fd, SHUT_WR) == 0) {
    QDeadlineTimer deadline(timeoutMs);
    char sink[4096];
    while (true) {
      const ssize_t n = ::recv(fd, sink, sizeof sink, 0);
      if (n > 0) continue;
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired()) break;
      pollfd wait{fd, POLLIN, 0};
      ::poll(&wait, 1, int(std::min<qint64>(deadline.remainingTime(), INT_MAX)));
    }
  }
  ::close(fd);
}

// Anonymous FTP: the "password" is a courtesy address, not a secret.
bool AnonymousLogin(const QString& user) {
  const QString u = user.trimmed();
  return u.isEmpty() || u.compare(QLatin1String("anonymous"), Qt::CaseInsensitive) == 0 ||
         u.compare(QLatin1String("ftp"), Qt::CaseInsensitive) == 0;
}

}  // namespace

TFtpReplyLine ParseFtpReplyLine(const QString& line) {
  TFtpReplyLine r;
  bool ok = false;
  const int code = line.left(3).toInt(&ok);
  if (ok && line.size() >= 3 && line[0].isDigit() && line[1].isDigit() && line[2].isDigit()) r.code = code;
  r.text = line.mid(4);
  return r;
}

bool FtpReplyContinues(const QString& line) {
  return line.indexOf(QLatin1Char('-')) == 3 || line.startsWith(QLatin1Char(' '));
}

bool ParsePasvReply(const QString& text, QString& address, quint16& port) {
  const int open = text.indexOf(QLatin1Char('('));
  const int close = text.indexOf(QLatin1Char(')'), open + 1);
  if (open < 0 || close < 0) return false;
  const QString inner = text.mid(open + 1, close - open - 1);
  const QStringList parts = inner.split(QLatin1Char(','));
  if (parts.size() != 6) return false;
  int n[6];
  for (int i = 0; i < 6; ++i) {
    bool ok = false;
    n[i] = parts[i].trimmed().toInt(&ok);
    if (!ok || n[i] < 0 || n[i] > 255) return false;
  }
  address = QStringLiteral("%1.%2.%3.%4").arg(n[0]).arg(n[1]).arg(n[2]).arg(n[3]);
  port = quint16(n[4] * 256 + n[5]);
  return true;
}

bool ParseEpsvReply(const QString& text, quint16& port) {
  const int open = text.indexOf(QLatin1Char('('));
  const int close = text.indexOf(QLatin1Char(')'), open + 1);
  if (open < 0 || close < open + 2) return false;
  const QString inner = text.mid(open + 1, close - open - 1);
  // (<d><d><d>port<d>) with any one delimiter character.
  const QStringList parts = inner.split(inner.at(0));
  if (parts.size() != 5) return false;
  bool ok = false;
  const int n = parts[3].toInt(&ok);
  if (!ok || n <= 0 || n > 65535) return false;
  port = quint16(n);
  return true;
}

void SplitFtpName(const QString& name, QString& folder, QString& file) {
  // FTP paths are separated by "/"; servers on Windows take it as well as
  // "\", servers elsewhere only "/".
  QString n = name;
  n.replace(QLatin1Char('\\'), QLatin1Char('/'));
  const int cut = n.lastIndexOf(QLatin1Char('/'));
  folder = n.left(cut + 1);
  file = n.mid(cut + 1);
}

TU_FTP::TU_FTP() = default;

TU_FTP::~TU_FTP() {
  if (data_) {
    data_->abort();
    data_.reset();
  }
  if (control_) {
    control_->disconnectFromHost();
    if (control_->state() != QAbstractSocket::UnconnectedState) control_->waitForDisconnected(1000);
    control_->abort();
  }
}

QString TU_FTP::ReadLine(bool& ok) {
  ok = true;
  QByteArray line;
  QDeadlineTimer deadline(ControlTimeoutMs);
  while (true) {
    char c;
    if (control_->getChar(&c)) {
      if (c == '\r') continue;
      if (c == '\n') break;
      line += c;
      continue;
    }
    if (deadline.hasExpired() || !control_->waitForReadyRead(int(deadline.remainingTime()))) {
      ok = false;
      break;
    }
  }
  return QString::fromLatin1(line);
}

int TU_FTP::ReadReply() {
  bool ok = false;
  QString line = ReadLine(ok);
  const TFtpReplyLine first = ok || !line.isEmpty() ? ParseFtpReplyLine(line) : TFtpReplyLine{};
  while (ok && FtpReplyContinues(line)) line = ReadLine(ok);
  lastCode_ = first.code;
  lastText_ = first.text;
  if (OnReply) OnReply(lastCode_, lastText_);
  return lastCode_;
}

int TU_FTP::SendCommand(const QString& command) {
  control_->write(command.toLatin1() + "\r\n");
  control_->flush();
  QDeadlineTimer deadline(ControlTimeoutMs);
  while (control_->bytesToWrite() > 0 && !deadline.hasExpired())
    if (!control_->waitForBytesWritten(int(deadline.remainingTime()))) break;
  return ReadReply();
}

bool TU_FTP::StartTls(QTcpSocket* socket, const QString& peerName) {
  auto* ssl = static_cast<QSslSocket*>(socket);
  QSslConfiguration config = ssl->sslConfiguration();
  if (!ExtraCaCertificates.isEmpty()) config.addCaCertificates(ExtraCaCertificates);
  config.setPeerVerifyMode(QSslSocket::VerifyPeer);
  ssl->setSslConfiguration(config);
  ssl->setPeerVerifyName(peerName);
  ssl->startClientEncryption();
  return ssl->waitForEncrypted(ControlTimeoutMs);
}

void TU_FTP::Connect(const QString& host, const QString& user, const QString& password, int port) {
  // A number past a port's range would wrap to another port and reach
  // whatever server listens there.
  if (port < 1 || port > 65535)
    throw TUFTPException(QStringLiteral("Port %1 is not a port number: enter a whole number from 1 to 65535.").arg(port));
  host_ = host;
  port_ = port;
  QHostAddress address;
  if (!address.setAddress(host)) {
    const QHostInfo info = QHostInfo::fromName(host);
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
      throw TUFTPException(QStringLiteral("Couldn't resolve hostname ") + host);
    address = info.addresses().first();
  }
  server_ = address.toString();
  control_ = std::make_unique<QSslSocket>();
  control_->connectToHost(address, quint16(port));
  if (!Connected(*control_, ControlTimeoutMs)) throw TUFTPException(QStringLiteral("Couldnt open output socket"));
  ReadReply();  // the greeting, taken as it comes

  if (UseTls && QSslSocket::supportsSsl()) {
    if (SendCommand(QStringLiteral("AUTH TLS")) == 234) {
      if (!StartTls(control_.get(), host)) {
        const auto errors = static_cast<QSslSocket*>(control_.get())->sslHandshakeErrors();
        QString why = errors.isEmpty() ? control_->errorString() : errors.first().errorString();
        throw TUFTPException(QStringLiteral("TLS connection to ") + host + QStringLiteral(" failed: ") + why);
      }
      tls_ = true;
    }
  }
  if (!tls_ && !AllowPlainLogin && !AnonymousLogin(user))
    throw TUFTPException(QStringLiteral("The FTP server ") + host +
                         QStringLiteral(" offers no encryption (TLS), so the user name and password were not sent. "
                                        "To send them readable, tick \"") +
                         QLatin1String(kPlainLoginCaption) + QStringLiteral("\" for this server."));

  int code = SendCommand(QStringLiteral("USER ") + user);
  // 230: logged in without a password; PASS is sent all the same.
  if (code > 200 && code != 331 && code != 230) throw TUFTPException(Resulted(QStringLiteral("USER"), code));
  code = SendCommand(QStringLiteral("PASS ") + password);
  if (code > 230) throw TUFTPException(Resulted(QStringLiteral("PASS"), code));
  if (tls_) {
    // Data connections are protected too.
    code = SendCommand(QStringLiteral("PBSZ 0"));
    if (code > 200) throw TUFTPException(Resulted(QStringLiteral("PBSZ"), code));
    code = SendCommand(QStringLiteral("PROT P"));
    if (code > 200) throw TUFTPException(Resulted(QStringLiteral("PROT"), code));
  }
  code = SendCommand(QStringLiteral("TYPE I"));
  if (code > 200) throw TUFTPException(Resulted(QStringLiteral("TYPE I"), code));
}

void TU_FTP::OpenPassive() {
  data_.reset();
  dataEof_ = false;
  quint16 port = 0;
  if (!epsvRefused_) {
    if (SendCommand(QStringLiteral("EPSV")) == 229)
      ParseEpsvReply(lastText_, port);
    else
      epsvRefused_ = true;  // not asked again on this connection
  }
  if (port == 0) {
    if (SendCommand(QStringLiteral("PASV")) != 227) throw TUFTPException(QStringLiteral("FTP") + lastText_);
    // Only the port is taken: the address named may be another host's.
    QString named;
    if (!ParsePasvReply(lastText_, named, port)) return;
  }
  const QHostAddress peer = control_->peerAddress();
  server_ = peer.toString();
  auto socket = std::make_unique<QSslSocket>();
  socket->connectToHost(peer, port);
  if (!Connected(*socket, ControlTimeoutMs)) return;
  data_ = std::move(socket);
}

void TU_FTP::OpenActive() {
  data_.reset();
  dataEof_ = false;
  listener_ = std::make_unique<SslListener>();
  const QHostAddress local = control_->localAddress();
  if (!listener_->listen(local, 0))
    throw TUFTPException(QStringLiteral("Cannot listen for the data connection: ") + listener_->errorString());
  const quint16 port = listener_->serverPort();
  const bool v6 = local.protocol() == QAbstractSocket::IPv6Protocol;
  if (!eprtRefused_) {
    if (SendCommand(QStringLiteral("EPRT |%1|%2|%3|").arg(v6 ? 2 : 1).arg(local.toString()).arg(port)) == 200) return;
    eprtRefused_ = true;  // not asked again on this connection
  }
  if (v6) throw TUFTPException(Resulted(QStringLiteral("EPRT"), lastCode_));
  const quint32 a = local.toIPv4Address();
  const int code = SendCommand(QStringLiteral("PORT %1,%2,%3,%4,%5,%6")
                                   .arg(a >> 24)
                                   .arg((a >> 16) & 255)
                                   .arg((a >> 8) & 255)
                                   .arg(a & 255)
                                   .arg(port >> 8)
                                   .arg(port & 255));
  if (code != 200) throw TUFTPException(Resulted(QStringLiteral("PORT"), code));
}

void TU_FTP::AcceptActive() {
  if (!listener_) return;
  // Only the server may connect: anyone else who finds the port is turned
  // away and the wait goes on.
  const QHostAddress server = control_->peerAddress();
  QDeadlineTimer deadline(ControlTimeoutMs);
  while (!data_ && (listener_->hasPendingConnections() ||
                    listener_->waitForNewConnection(int(deadline.remainingTime())))) {
    std::unique_ptr<QTcpSocket> socket(listener_->nextPendingConnection());
    if (!socket) continue;
    socket->setParent(nullptr);
    if (socket->peerAddress().isEqual(server, QHostAddress::TolerantConversion))
      data_ = std::move(socket);
    else
      socket->abort();
  }
  listener_.reset();
  server_ = server.toString();
}

void TU_FTP::StartTransfer(const QString& verb, const QString& name) {
  if (!control_) throw TUFTPException(QStringLiteral("Couldnt open output socket"));
  QString folder, file;
  SplitFtpName(name, folder, file);
  int code = SendCommand(QStringLiteral("CWD ") + folder);
  if (code > 250) throw TUFTPException(Resulted(QStringLiteral("CWD"), code));
  if (Passive)
    OpenPassive();
  else
    OpenActive();
  code = SendCommand(QStringLiteral("TYPE I"));
  if (code > 200) throw TUFTPException(Resulted(QStringLiteral("TYPE I"), code));
  code = SendCommand(verb + QLatin1Char(' ') + file);
  if (code > 200) throw TUFTPException(Resulted(verb, code));
  if (!Passive) AcceptActive();
  retrieving_ = verb == QLatin1String("RETR");
  transferName_ = name;
  transferFile_ = file;
  sent_ = 0;
  if (tls_ && data_ && !StartTls(data_.get(), host_)) data_.reset();
}

void TU_FTP::StoreFile(const QString& name) { StartTransfer(QStringLiteral("STOR"), name); }

void TU_FTP::RetrieveFile(const QString& name) { StartTransfer(QStringLiteral("RETR"), name); }

qint64 TU_FTP::Write(const char* buffer, qint64 count) {
  if (!data_ || data_->state() != QAbstractSocket::ConnectedState) return 0;
  const qint64 taken = data_->write(buffer, count);
  if (taken < 0) return 0;
  QDeadlineTimer deadline(ControlTimeoutMs);
  auto pending = [this] {
    auto* ssl = static_cast<QSslSocket*>(data_.get());
    return data_->bytesToWrite() + ssl->encryptedBytesToWrite();
  };
  while (pending() > 0 && !deadline.hasExpired())
    if (!data_->waitForBytesWritten(int(deadline.remainingTime()))) break;
  const qint64 sent = std::max<qint64>(0, taken - pending());
  sent_ += sent;
  return sent;
}

qint64 TU_FTP::Read(char* buffer, qint64 count) {
  if (!data_) return 0;
  QDeadlineTimer deadline(ReadTimeoutMs);
  qint64 got = 0;
  while (got < count) {
    const qint64 n = data_->read(buffer + got, count - got);
    if (n > 0) {
      got += n;
      continue;
    }
    if (n < 0 || data_->state() != QAbstractSocket::ConnectedState) {
      dataEof_ = true;
      break;
    }
    if (deadline.hasExpired()) break;
    if (!data_->waitForReadyRead(int(deadline.remainingTime()))) {
      if (data_->bytesAvailable() > 0) continue;
      if (data_->state() != QAbstractSocket::ConnectedState) dataEof_ = true;
      if (deadline.hasExpired() || dataEof_) break;
    }
  }
  return got;
}

void TU_FTP::CloseData() {
  bool cut = false;
  if (data_) {
    if (retrieving_ && !dataEof_) {
      // Anything left unread means the server was still sending.
      cut = data_->bytesAvailable() > 0 || data_->state() == QAbstractSocket::ConnectedState;
      data_->abort();
    } else if (!retrieving_) {
      FinishUpload(*data_, ControlTimeoutMs);
    } else {
      data_->disconnectFromHost();
      if (data_->state() != QAbstractSocket::UnconnectedState) data_->waitForDisconnected(ControlTimeoutMs);
    }
    data_.reset();
  }
  if (!control_) return;
  if (cut) {
    const int keep = ControlTimeoutMs;
    ControlTimeoutMs = std::min(keep, 5000);
    ReadReply();
    ControlTimeoutMs = keep;
    return;
  }
  const int code = ReadReply();
  if (code > 226) throw TUFTPException(Resulted(QStringLiteral("Close file"), code));
  if (!retrieving_) CheckStoredSize();
}

void TU_FTP::CheckStoredSize() {
  // A server without SIZE, or one that will not tell, is taken at its word.
  if (SendCommand(QStringLiteral("SIZE ") + transferFile_) != 213) return;
  bool ok = false;
  const qint64 held = lastText_.trimmed().toLongLong(&ok);
  if (ok && held != sent_)
    throw TUFTPException(QStringLiteral("%1 was not stored whole: the server holds %2 of the %3 bytes sent.")
                             .arg(transferName_)
                             .arg(held)
                             .arg(sent_));
}

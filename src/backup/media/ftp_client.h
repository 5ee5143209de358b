// The minimal FTP client through which an archive is stored on, or fetched
// from, an FTP server as one file: binary type, passive mode, one data
// connection per transfer. The control exchange (commands, reply checks and
// their messages) is fixed; explicit TLS (AUTH TLS) is used whenever the
// server offers it, so that the password and the archive do not cross the
// network in the clear. A server without it gets no login unless the login
// is anonymous or the user allowed a readable one for that server
// (AllowPlainLogin).
//
// Data connections go to the address the control connection reached,
// whatever a PASV reply names: a server (or anyone on the way) cannot send
// the archive to a third host. EPSV is used where the server offers it. In
// active mode (Passive off) the client listens on the control connection's
// own address and names it with EPRT (PORT where the server has no EPRT);
// only a connection from the server's address is taken.
//
// All calls block the calling thread; a control reply is awaited at most
// ControlTimeoutMs, a Read at most 5 seconds.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

class QTcpServer;
class QTcpSocket;

class TUFTPException : public std::runtime_error {
 public:
  explicit TUFTPException(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& Message() const { return message_; }

 private:
  QString message_;
};

// One reply line split as the client reads it: the number in its first three
// characters (999 when they are not a number) and the text from its fifth.
struct TFtpReplyLine {
  int code = 999;
  QString text;
};
TFtpReplyLine ParseFtpReplyLine(const QString& line);
// Whether a line read after `line` belongs to the same reply: its first "-"
// stands at position 4, or it begins with a blank.
bool FtpReplyContinues(const QString& line);

// The data address and port of a 227 reply's text; false when the numbers
// cannot be read.
bool ParsePasvReply(const QString& text, QString& address, quint16& port);
// The data port of a 229 reply's text ("Entering Extended Passive Mode
// (|||6446|)"); false when it cannot be read.
bool ParseEpsvReply(const QString& text, quint16& port);

// The caption of the per-server setting that lets a login cross a link
// without encryption.
inline constexpr const char* kPlainLoginCaption = "Allow login without encryption (password sent readable)";

// The CWD argument and the STOR/RETR argument of an archive name: the folder
// part up to and including the last backslash (forward slashes count as
// backslashes) and the file-name part after it.
void SplitFtpName(const QString& name, QString& folder, QString& file);

class TU_FTP {
 public:
  TU_FTP();
  // Shuts both connections down and closes them; no QUIT is sent.
  ~TU_FTP();
  TU_FTP(const TU_FTP&) = delete;
  TU_FTP& operator=(const TU_FTP&) = delete;

  // How long a control reply is awaited before the line reader gives up
  // (the reply then reads as code 999).
  int ControlTimeoutMs = 30000;
  // How long Read waits for the bytes asked.
  int ReadTimeoutMs = 5000;
  // Try AUTH TLS after the greeting. One that accepts it must present a
  // trusted certificate; one that refuses it is spoken to in plain FTP, and
  // then gets a login only under AllowPlainLogin (or an anonymous one).
  bool UseTls = true;
  // The user's leave, for this server, to send user name and password
  // readable when the server offers no encryption.
  bool AllowPlainLogin = false;
  // Trusted beside the system's certificate authorities (a private CA or a
  // self-signed server certificate).
  QList<QSslCertificate> ExtraCaCertificates;
  // Sees the first line of every reply (code and text) as it is read.
  std::function<void(int code, const QString& text)> OnReply;
  // Passive mode (the client connects for each transfer); off, active mode
  // (the server connects to the client).
  bool Passive = true;

  void Connect(const QString& host, const QString& user, const QString& password, int port);
  void StoreFile(const QString& name);
  void RetrieveFile(const QString& name);
  // Sends on the data connection; returns how many bytes went out.
  qint64 Write(const char* buffer, qint64 count);
  // Receives until `count` bytes have arrived, the sender closed the
  // connection or ReadTimeoutMs passed since the call began.
  qint64 Read(char* buffer, qint64 count);
  // Closes the data connection and checks the transfer reply. An upload is
  // ended so that the server gets all of it, and where the server tells the
  // stored file's size (SIZE), a size other than the bytes sent fails the
  // upload: a 226 only says the connection ended. A retrieve
  // closed before the server sent the whole file (a reader that needed only
  // the archive's head) was cut on purpose: the server's word on it is no
  // error.
  void CloseData();

  bool Encrypted() const { return tls_; }
  bool HasData() const { return data_ != nullptr; }
  // The code and text of the last reply read.
  int LastCode() const { return lastCode_; }
  const QString& LastText() const { return lastText_; }
  // The address data connections go to: the control connection's peer.
  const QString& ServerAddress() const { return server_; }

 private:
  int SendCommand(const QString& command);
  int ReadReply();
  QString ReadLine(bool& ok);
  void OpenPassive();
  void OpenActive();
  void AcceptActive();
  void StartTransfer(const QString& verb, const QString& name);
  bool StartTls(QTcpSocket* socket, const QString& peerName);
  void CheckStoredSize();

  std::unique_ptr<QTcpSocket> control_;
  std::unique_ptr<QTcpSocket> data_;
  std::unique_ptr<QTcpServer> listener_;  // active mode, until the server connected
  QString host_;
  QString server_;
  int port_ = 21;
  int lastCode_ = 999;
  QString lastText_;
  bool tls_ = false;
  bool dataEof_ = false;
  QString transferName_;  // as the caller named it
  QString transferFile_;  // the STOR/RETR argument
  qint64 sent_ = 0;       // bytes Write passed on for this transfer
  bool retrieving_ = false;
  bool epsvRefused_ = false;
  bool eprtRefused_ = false;
};

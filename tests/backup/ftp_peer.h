// An FTP peer for tests: a real pyftpdlib server (plain or TLS) or a
// scripted control exchange, started on 127.0.0.1 on a free port and
// stopped when the object goes.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

class FtpPeer {
 public:
  // A pyftpdlib server serving `root` to one user; with `certPem`/`keyPem`
  // it offers AUTH TLS; `commandLog` gets the verb of each command the
  // server receives, one a line; `slowSeconds` makes the server fall behind
  // that long as each data connection begins (with TLS, as the handshake
  // ends).
  static FtpPeer Server(const QString& root, const QString& user, const QString& password,
                        const QString& certPem = {}, const QString& keyPem = {}, const QString& commandLog = {},
                        double slowSeconds = 0);
  // The scripted peer (see data/ftp_peer.py); `log` receives every command line.
  static FtpPeer Scripted(const QString& log, const QString& json);
  FtpPeer(FtpPeer&&) = default;
  ~FtpPeer();
  int port() const { return port_; }

 private:
  explicit FtpPeer(const QStringList& args);
  std::unique_ptr<QProcess> process_;
  int port_ = 0;
};

// A self-signed certificate for 127.0.0.1 (made by openssl); false when it
// cannot be made.
bool MakeLocalCertificate(const QString& certPem, const QString& keyPem);

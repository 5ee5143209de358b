/*
 * Starts a Python helper script as a child process that acts as an FTP peer, and reads the port it
 * listens on from the first line the script prints. Server and Scripted only build the argument
 * list, with the mode word first, for the private constructor, and the destructor kills the child.
 * port_ stays 0 when no "PORT n" line arrives before the deadline.
 */
#include "ftp_peer.h"

#include <QDeadlineTimer>

FtpPeer::FtpPeer(const QStringList& args) : process_(std::make_unique<QProcess>()) {
  // Discarding stderr leaves only stdout to read, so the port line is not mixed with diagnostics.
  process_->setStandardErrorFile(QProcess::nullDevice());
  process_->start(QStringLiteral("/usr/bin/python3"),
                  QStringList{QStringLiteral(CORVANTA_SOURCE_DIR "/tests/backup/data/ftp_peer.py")} + args);
  QDeadlineTimer deadline(15000);
  QByteArray out;
  // The loop reads until a newline arrives or 15 s pass; a read that times out or fails ends it
  // early.
  while (!deadline.hasExpired() && !out.contains('\n')) {
    if (!process_->waitForReadyRead(int(deadline.remainingTime()))) break;
    out += process_->readAllStandardOutput();
  }
  // For example, output "PORT 40123\n" gives 40123; any other first output leaves port_ at 0.
  if (out.startsWith("PORT ")) port_ = out.mid(5).trimmed().toInt();
}

FtpPeer::~FtpPeer() {
  // A moved-from peer holds no process, and Server and Scripted return by value through the
  // defaulted move, so the check is needed.
  if (process_) {
    process_->kill();
    process_->waitForFinished(5000);
  }
}

FtpPeer FtpPeer::Server(const QString& root, const QString& user, const QString& password,
                        const QString& certPem, const QString& keyPem, const QString& commandLog,
                        double slowSeconds) {
  QStringList args{QStringLiteral("pyftpd"), root, user, password};
  if (!certPem.isEmpty()) args << certPem << keyPem;
  if (!commandLog.isEmpty()) args << QStringLiteral("--log") << commandLog;
  if (slowSeconds > 0) args << QStringLiteral("--slow") << QString::number(slowSeconds);
  return FtpPeer(args);
}

FtpPeer FtpPeer::Scripted(const QString& log, const QString& json) {
  return FtpPeer({QStringLiteral("scripted"), log, json});
}

// This returns true only if openssl finishes within 30 s with exit code 0; if openssl cannot be
// started, waitForFinished fails.
bool MakeLocalCertificate(const QString& certPem, const QString& keyPem) {
  QProcess p;
  p.start(QStringLiteral("openssl"),
          {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
           QStringLiteral("-nodes"), QStringLiteral("-keyout"), keyPem, QStringLiteral("-out"), certPem,
           QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
           QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
  return p.waitForFinished(30000) && p.exitCode() == 0;
}

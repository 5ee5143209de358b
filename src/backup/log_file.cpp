/*
 * Writes the run log as CR LF-ended lines and can put new lines in front of existing ones.
 * InsertAt copies the log to COPYTMP.TMP beside it, truncates the log, writes back the old lines
 * before the insertion point and keeps the copy open. Later lines land at that point, and Append,
 * Close or the destructor add the remaining old lines and delete the copy. state_ records the
 * active mode, and WriteLine does nothing while it is Closed.
 */
#include "backup/log_file.h"

#include <QFileInfo>

#include "backup/backup_support.h"

TLogFile::TLogFile(const QString& fileName) : fileName_(fileName) {}

TLogFile::~TLogFile() {
  // The destructor may have to write the pending old lines; a failure there is swallowed so that
  // the destructor never throws.
  try {
    Close();
  } catch (...) {
  }
}

QString TLogFile::CopyName() const {
  return QFileInfo(fileName_).absoluteDir().filePath(QStringLiteral("COPYTMP.TMP"));
}

void TLogFile::CopyRest() {
  if (!copy_ || !log_) return;
  for (;;) {
    const QByteArray line = copy_->readLine();
    if (line.isEmpty()) break;
    // Each copied line is ended with CR LF whatever ending it had, so an LF-only line or a last
    // line without an ending is written as a full line.
    QByteArray body = line;
    while (body.endsWith('\n') || body.endsWith('\r')) body.chop(1);
    body += "\r\n";
    if (log_->write(body) != body.size())
      throw ELogFileError(QStringLiteral("Cannot write the log file ") + fileName_);
  }
}

void TLogFile::CloseAll(bool keepRest) {
  // Only an insertion has old lines pending; keepRest false throws them away.
  if (state_ == Inserting && keepRest) CopyRest();
  if (log_) {
    log_->close();
    log_.reset();
  }
  if (copy_) {
    copy_->close();
    copy_.reset();
    // The temporary copy is deleted only when one was open.
    QFile::remove(CopyName());
  }
}

void TLogFile::Close() {
  CloseAll(true);
  state_ = Closed;
}

void TLogFile::Rewrite() {
  // Starting empty discards an insertion in progress: its remaining old lines are not copied back.
  CloseAll(false);
  log_ = std::make_unique<QFile>(fileName_);
  if (!log_->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    log_.reset();
    state_ = Closed;
    throw ELogFileError(QStringLiteral("Cannot create the log file ") + fileName_);
  }
  state_ = Rewritten;
}

void TLogFile::Append() {
  // The log is already open and writing at its end, so it is not reopened.
  if (state_ == Rewritten || state_ == Appending) return;
  CloseAll(true);
  log_ = std::make_unique<QFile>(fileName_);
  if (!log_->open(QIODevice::WriteOnly | QIODevice::Append)) {
    log_.reset();
    state_ = Closed;
    throw ELogFileError(QStringLiteral("Cannot open the log file ") + fileName_);
  }
  state_ = Appending;
}

void TLogFile::InsertAt(int lineNo) {
  CloseAll(true);
  state_ = Closed;
  const QString copyName = CopyName();
  // A stale copy is removed first, so the existence check below reflects only what this call
  // copied.
  QFile::remove(copyName);
  if (QFileInfo::exists(fileName_) && !CopyFileBlocks(fileName_, copyName))
    throw ELogFileError(QStringLiteral("Cannot copy the log file ") + fileName_);
  // With no log yet there is nothing to copy, so an empty copy is created for the open below to
  // succeed.
  if (!QFileInfo::exists(copyName)) {
    QFile empty(copyName);
    if (!empty.open(QIODevice::WriteOnly))
      throw ELogFileError(QStringLiteral("Cannot create ") + copyName);
  }
  log_ = std::make_unique<QFile>(fileName_);
  if (!log_->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    log_.reset();
    throw ELogFileError(QStringLiteral("Cannot create the log file ") + fileName_);
  }
  copy_ = std::make_unique<QFile>(copyName);
  if (!copy_->open(QIODevice::ReadOnly)) {
    copy_.reset();
    log_.reset();
    throw ELogFileError(QStringLiteral("Cannot read ") + copyName);
  }
  state_ = Inserting;
  for (int i = 1; i < lineNo; ++i) {
    QByteArray line = copy_->readLine();
    if (line.isEmpty()) break;
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    line += "\r\n";
    log_->write(line);
  }
}

void TLogFile::WriteLine(const QString& text) {
  if (state_ == Closed || !log_) return;
  const QByteArray bytes = AnsiFromText(text) + "\r\n";
  if (log_->write(bytes) != bytes.size())
    throw ELogFileError(QStringLiteral("Cannot write the log file ") + fileName_);
}

int TLogFile::LineCount() {
  if (state_ == Closed) return -1;
  // The flush lets CountLines see buffered lines. While inserting, the old lines still waiting in
  // the copy are not counted.
  if (log_) log_->flush();
  return CountLines(fileName_);
}

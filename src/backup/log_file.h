// The run log writer of the backup engine: plain lines ended by CR LF, with
// the ability to insert lines in front of what the log already holds (the
// summary of a run goes before its detail lines).
#pragma once

#include <QFile>
#include <QString>
#include <memory>
#include <stdexcept>

// The log or its temporary copy could not be created, read or written.
class ELogFileError : public std::runtime_error {
 public:
  explicit ELogFileError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

class TLogFile {
 public:
  enum State { Closed = 0, Rewritten = 1, Appending = 2, Inserting = 3 };

  explicit TLogFile(const QString& fileName);
  // Writes out whatever an insertion left pending.
  ~TLogFile();
  TLogFile(const TLogFile&) = delete;
  TLogFile& operator=(const TLogFile&) = delete;

  // Starts the log empty.
  void Rewrite();
  // Opens the log for appending (creating it when missing); after InsertAt,
  // first puts the remaining old lines behind the written ones.
  void Append();
  // Lines written from now on go in front of old line `lineNo` (1-based);
  // the old lines from there on follow them when the log is closed.
  void InsertAt(int lineNo);
  void WriteLine(const QString& text);
  // -1 before the log is opened, otherwise the lines in the file.
  int LineCount();
  // Finishes the log (as the destructor does) and returns to state Closed.
  void Close();

  State state() const { return state_; }
  const QString& FileName() const { return fileName_; }
  // The temporary copy that InsertAt uses: "COPYTMP.TMP" beside the log.
  QString CopyName() const;

 private:
  void CloseAll(bool keepRest);
  void CopyRest();

  QString fileName_;
  State state_ = Closed;
  std::unique_ptr<QFile> log_;
  std::unique_ptr<QFile> copy_;
};

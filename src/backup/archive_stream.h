// The buffered byte stream through which archives are written and read. Data
// moves in units of 32,768 bytes onto a medium: one disk file, numbered disk
// volumes (".001", ".002" ...), or a device medium such as a tape or an FTP
// server plugged in through TArchiveMedium.
#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <memory>

constexpr int kArchiveUnit = 32768;

// A reaction to a problem: try again, go on without, stop.
enum TReaction { AW_RETRY = 0, AW_IGNORE = 1, AW_ABORT = 2 };

enum TArchiveMode { amWrite, amRead };

// Answers the request for a further volume. Returns 1 to go on (the next
// medium is in place), 2 to stop.
class TDiskPrompter {
 public:
  virtual ~TDiskPrompter() = default;
  virtual int NextDisk(int diskNo) = 0;
};

// Where disk volumes live. The default is the file system; tests replace it
// to simulate removable or filling media.
class TVolumeFiles {
 public:
  virtual ~TVolumeFiles() = default;
  virtual bool Exists(const QString& fileName);
  // A new empty file opened for writing, or null when it cannot be created.
  virtual std::unique_ptr<QIODevice> Create(const QString& fileName);
  // An existing file opened for reading, or null.
  virtual std::unique_ptr<QIODevice> Open(const QString& fileName);
  virtual bool MakeFolder(const QString& folder);
  // Deletes the files directly in `folder` except those named in `keep`
  // (compared without regard to case); returns how many it deleted.
  virtual int EraseFolder(const QString& folder, const QStringList& keep);
  // Writes what the device holds through to the medium.
  virtual void Finish(QIODevice* device);
  // The volume `fileName` is complete and closed, and its medium may be taken
  // out next (the next volume is about to be asked for).
  virtual void Release(const QString& fileName) { (void)fileName; }
  // Bytes a new file in `folder` can take on its medium; -1 when unknown.
  virtual qint64 FreeSpace(const QString& folder);
};

// A medium that takes and gives whole units (tape, FTP). Disk volumes are
// built in.
class TArchiveMedium {
 public:
  virtual ~TArchiveMedium() = default;
  // Writes one unit of kArchiveUnit bytes; false when the medium took less
  // (full, or the connection was lost). Device faults throw.
  virtual bool WriteUnit(const char* unit) = 0;
  // Reads one unit; false when fewer bytes came. Device faults throw.
  virtual bool ReadUnit(char* unit) = 0;
  // After ReadUnit returned false: how many bytes of the unit did come
  // because the archive ends there (cut short inside its last unit); 0 when
  // none can be used.
  virtual int ShortUnitBytes() const { return 0; }
  // Value of the bytes that fill a unit no data reached.
  virtual char FillByte() const { return '\0'; }
  // Tape: ends the current file with a file mark. Others: nothing.
  virtual void FinishFile() {}
  // Tape, reading: moves on past `count` file marks, to the start of the
  // file after them. Others: nothing.
  virtual void SkipFiles(int count) { (void)count; }
  // Ends the transfer (after the last unit when writing). May throw.
  virtual void Close(TArchiveMode mode) = 0;
};

// Byte counters the stream advances; the engine reports them.
struct TStreamCounters {
  qint64 BytesRead = 0;
  qint64 BytesWritten = 0;
};

// What the stream takes from its engine.
struct TStreamSettings {
  bool SpanDisks = false;
  bool EraseTargetDir = false;
  bool AskForNextDisk = true;
  // AW_ABORT: a volume that cannot be created or opened ends the run;
  // otherwise the user is asked again.
  TReaction HandleFileReadError = AW_RETRY;
  // Line 0 is the volume prompt, formatted with the disk number and the
  // destination.
  QStringList Messages;
  QString BackupDestination;
  // Replaces the engine's own message box when set.
  TDiskPrompter* OnNextDisk = nullptr;
  // Null: the file system.
  TVolumeFiles* Volumes = nullptr;
  // Null: the stream's own counters.
  TStreamCounters* Counters = nullptr;
};

QString DefaultDiskPrompt();

// Asks for volume `diskNo`: 1 go on, 2 stop. Without AskForNextDisk it goes
// on without asking; OnNextDisk decides when set; otherwise a message box
// with OK and Abort.
int AskForDisk(const TStreamSettings& settings, int diskNo);

// The name of volume `number` of a spanned archive: base name, a dot and the
// number with at least three digits.
QString VolumeFileName(const QString& baseName, int number);

class TArchiveStream {
 public:
  // Opens the medium: `medium` when given, otherwise the disk file `name`
  // (volumes of it with SpanDisks). Throws EUB_CreateStreamError when the
  // archive cannot be created or opened; a given medium's own errors pass.
  TArchiveStream(const TStreamSettings& settings, const QString& name, TArchiveMode mode,
                 qint64 maxSplitSize = 0, std::unique_ptr<TArchiveMedium> medium = nullptr);
  // Closes the stream if Close() was not called; errors are swallowed there,
  // so call Close() to see them.
  ~TArchiveStream();
  TArchiveStream(const TArchiveStream&) = delete;
  TArchiveStream& operator=(const TArchiveStream&) = delete;

  void Write(const void* data, qint64 count);
  // Returns count; missing data throws (never a short count).
  qint64 Read(void* data, qint64 count);
  // Reading: puts bytes back in front of what is still to be read, so that
  // the next reads give them again (a reader that looked ahead).
  void Unread(const QByteArray& bytes);
  // Write: fills and writes the current unit; read: drops its rest.
  void AlignToUnit();
  // Tape: ends the current file with a file mark.
  void FinishTapeFile();
  // Tape, reading: drops the rest of the current unit and moves on past
  // `count` file marks, so that the next read starts a file.
  void SkipTapeFiles(int count);
  // Writes the last unit in full (write mode) and closes the medium.
  void Close();

  TArchiveMode Mode() const { return mode_; }
  const QString& BaseName() const { return baseName_; }
  int Volume() const;
  const TStreamCounters& Counters() const { return *counters_; }

 private:
  void FlushBuffer();
  void FillBuffer();

  TStreamSettings settings_;
  TArchiveMode mode_;
  QString baseName_;
  TStreamCounters ownCounters_;
  TStreamCounters* counters_;
  std::unique_ptr<TArchiveMedium> medium_;
  class DiskVolumes;
  DiskVolumes* disk_ = nullptr;  // medium_ when it is the built-in disk medium
  QByteArray buffer_;
  int pos_ = 0;
  // Reading: the bytes of the buffer that hold data; less than a unit only
  // in an archive cut short inside its last unit, which then ends there.
  int end_ = kArchiveUnit;
  bool lastUnit_ = false;
  QByteArray unread_;  // put back, read before the buffer
  int unreadPos_ = 0;
  bool closed_ = false;
  bool failed_ = false;
};

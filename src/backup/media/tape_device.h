// A SCSI tape drive as the archive stream needs it: fixed blocks, file marks,
// rewind and unload. Real drives are reached through the Linux st driver
// (LinuxTape); tests use a file-backed simulator (TTapeSimulator).
#pragma once

#include <QString>

#include "backup/backup_errors.h"

// Tape errors end a run as "any other error" (99).
class TP_TapeException : public EUB_Exception {
 public:
  explicit TP_TapeException(const QString& message) : EUB_Exception(99, message) {}
};
#define CORVANTA_TAPE_ERROR(Name)                                              \
  class Name : public TP_TapeException {                                       \
   public:                                                                     \
    explicit Name(const QString& message) : TP_TapeException(message) {}      \
  };
CORVANTA_TAPE_ERROR(TPT_MediumError)
CORVANTA_TAPE_ERROR(TPT_HardwareError)
CORVANTA_TAPE_ERROR(TPT_UnitAttention)
CORVANTA_TAPE_ERROR(TPT_DataProtection)
CORVANTA_TAPE_ERROR(TPT_TapeFull)
#undef CORVANTA_TAPE_ERROR

// SCSI sense keys a command can end with (bit 7 marks a file mark read).
enum TTapeSense {
  TS_Ok = 0,
  TS_MediumError = 3,
  TS_HardwareError = 4,
  TS_UnitAttention = 6,
  TS_DataProtect = 7,
  TS_Aborted = 9,
  TS_VolumeOverflow = 13,
  TS_FileMark = 0x80,
};

// Raises the tape error of a command's result; `context` names the operation
// ("during write block"). Other results raise nothing.
void CheckTapeResult(int result, const QString& context);

class TTapeDevice {
 public:
  virtual ~TTapeDevice() = default;
  // Finds the drive: 0, -1 no tape interface, -2 no host adapter, -3 no tape
  // drive. The block size is then 8,192.
  virtual int Init() = 0;
  // Each operation below returns the command's result (0 or a sense key) and
  // raises the matching tape error through CheckTapeResult.
  virtual int Rewind(bool wait) = 0;
  virtual int SetBlockSize(int size) = 0;
  virtual int WriteBlock(const char* buffer, int size) = 0;
  // Passes over file marks. `got` receives the bytes read: 0 at the end of
  // the recorded data.
  virtual int ReadBlock(char* buffer, int size, int& got) = 0;
  virtual int WriteFileMark() = 0;
  virtual int FlushWrites() = 0;
  // Moves forward past `count` file marks; `skipped` receives how many were
  // passed before the end of the recorded data (the rest lie on the next
  // tape of a set).
  virtual int SkipFileMarks(int count, int& skipped) = 0;
  virtual int Unload() = 0;
  int BlockSize() const { return blockSize_; }

 protected:
  int blockSize_ = 8192;
};

// A SCSI tape drive through the Linux st driver (/dev/nst*: the non-rewinding
// devices, so that closing the device leaves the tape where it stands).
// The drive is found as the first st device the kernel lists; a
// CORVANTA_TAPE environment variable names another device.
#pragma once

#include <QString>

#include "backup/media/tape_device.h"

class TLinuxTape : public TTapeDevice {
 public:
  TLinuxTape() = default;
  ~TLinuxTape() override;

  QString DeviceName() const { return device_; }

  int Init() override;
  int Rewind(bool wait) override;
  int SetBlockSize(int size) override;
  int WriteBlock(const char* buffer, int size) override;
  int ReadBlock(char* buffer, int size, int& got) override;
  int WriteFileMark() override;
  int FlushWrites() override;
  int SkipFileMarks(int count, int& skipped) override;
  int Unload() override;

 private:
  int Op(short op, int count);
  bool AtEndOfData();
  QString device_;
  int fd_ = -1;
};

// The st devices of this machine, in the kernel's order (/dev/nst0 ...).
QStringList LinuxTapeDevices();

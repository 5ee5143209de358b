// A tape drive simulated on files: each cartridge is one file of records
// (data blocks and file marks) with a capacity; writing truncates what lay
// behind the head, as on a real tape. Cartridges are loaded and unloaded as
// the operator of a drive would.
#pragma once

#include <QFile>
#include <QString>

#include "backup/media/tape_device.h"

class TTapeSimulator : public TTapeDevice {
 public:
  // `initResult` is what Init answers (0 a drive is present).
  explicit TTapeSimulator(int initResult = 0) : initResult_(initResult) {}
  ~TTapeSimulator() override;

  // Puts a cartridge in the drive (created empty when missing). Data blocks
  // beyond `capacity` bytes do not fit; `writeProtected` refuses writes.
  void Load(const QString& fileName, qint64 capacity, bool writeProtected = false);
  bool Loaded() const { return file_.isOpen(); }
  QString LoadedName() const { return file_.fileName(); }
  int Unloads() const { return unloads_; }
  int FileMarksWritten() const { return marks_; }

  int Init() override { return initResult_; }
  int Rewind(bool wait) override;
  int SetBlockSize(int size) override;
  int WriteBlock(const char* buffer, int size) override;
  int ReadBlock(char* buffer, int size, int& got) override;
  int WriteFileMark() override;
  int FlushWrites() override;
  int SkipFileMarks(int count, int& skipped) override;
  int Unload() override;

 private:
  int initResult_;
  QFile file_;
  qint64 capacity_ = 0;
  qint64 headData_ = 0;  // data bytes before the head
  bool protected_ = false;
  int unloads_ = 0;
  int marks_ = 0;
};

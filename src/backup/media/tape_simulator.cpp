/*
 * Simulates a tape drive on a file. Each record is a kind byte; a data block follows it with a
 * little-endian 32-bit length and then its bytes, while a file mark is the kind byte alone. Each
 * drive command here first checks that a cartridge is loaded and answers TS_UnitAttention when
 * none is. All commands except WriteFileMark then pass the result to CheckTapeResult, which throws
 * for error keys. headData_ counts the data bytes before the head: Load and Rewind set it to zero,
 * and WriteBlock compares it with the capacity.
 */
#include "backup/media/tape_simulator.h"

#include <QtEndian>

namespace {
// A record: one kind byte, then for data blocks a 32-bit length and the bytes.
constexpr char kBlock = 'B';
constexpr char kMark = 'F';
}  // namespace

TTapeSimulator::~TTapeSimulator() { file_.close(); }

// When the file cannot be opened, Loaded() stays false and every later command answers
// TS_UnitAttention.
void TTapeSimulator::Load(const QString& fileName, qint64 capacity, bool writeProtected) {
  file_.close();
  file_.setFileName(fileName);
  file_.open(QIODevice::ReadWrite);
  capacity_ = capacity;
  headData_ = 0;
  protected_ = writeProtected;
}

// The unload is counted and the file closed even when no cartridge was in; the error is raised
// only after both.
int TTapeSimulator::Unload() {
  int r = Loaded() ? TS_Ok : TS_UnitAttention;
  file_.close();
  ++unloads_;
  CheckTapeResult(r, QStringLiteral("during unloading a new medium"));
  return r;
}

// The wait flag plays no part, because the seek completes at once.
int TTapeSimulator::Rewind(bool) {
  const int r = Loaded() && file_.seek(0) ? TS_Ok : TS_UnitAttention;
  headData_ = 0;
  CheckTapeResult(r, QStringLiteral("during tape rewind"));
  return r;
}

// CheckTapeResult throws before the assignment when nothing is loaded, so the size is stored only
// with a cartridge in.
int TTapeSimulator::SetBlockSize(int size) {
  const int r = Loaded() ? TS_Ok : TS_UnitAttention;
  CheckTapeResult(r, QStringLiteral("during set block size"));
  blockSize_ = size;
  return r;
}

int TTapeSimulator::WriteBlock(const char* buffer, int size) {
  int r = TS_Ok;
  // The checks run in a fixed order. For example, with a capacity of 10000 and 8192 bytes already
  // before the head, another 8192-byte block gives 16384 > 10000 and so TS_VolumeOverflow.
  if (!Loaded())
    r = TS_UnitAttention;
  else if (protected_)
    r = TS_DataProtect;
  else if (headData_ + size > capacity_)
    r = TS_VolumeOverflow;
  if (r == TS_Ok) {
    // Truncating at the head drops every record behind it, as writing over a real tape does. The
    // header is written before the data.
    file_.resize(file_.pos());
    const quint32 len = qToLittleEndian(quint32(size));
    file_.putChar(kBlock);
    file_.write(reinterpret_cast<const char*>(&len), 4);
    if (file_.write(buffer, size) != size) r = TS_MediumError;
    headData_ += size;
  }
  CheckTapeResult(r, QStringLiteral("during write block"));
  return r;
}

int TTapeSimulator::ReadBlock(char* buffer, int size, int& got) {
  got = 0;
  int r = Loaded() ? TS_Ok : TS_UnitAttention;
  while (r == TS_Ok) {
    char kind = 0;
    // Reaching the end returns TS_Ok with got 0, which is how callers see the end of the recorded
    // data.
    if (!file_.getChar(&kind)) break;  // end of the recorded data
    if (kind == kMark) continue;       // file marks are passed over
    quint32 len = 0;
    file_.read(reinterpret_cast<char*>(&len), 4);
    len = qFromLittleEndian(len);
    const QByteArray block = file_.read(len);
    // A record cut short by the end of the file counts as a medium error.
    if (block.size() != int(len)) {
      r = TS_MediumError;
      break;
    }
    headData_ += len;
    // The whole record has been consumed, so a 8192-byte block read into a 4096-byte buffer gives
    // got 4096 and leaves the head past all 8192 bytes.
    got = std::min<int>(size, block.size());
    memcpy(buffer, block.constData(), size_t(got));
    break;
  }
  CheckTapeResult(r, QStringLiteral("during read block"));
  return r;
}

int TTapeSimulator::WriteFileMark() {
  // Unlike the other commands, errors here only come back as the return value; nothing is thrown.
  int r = !Loaded() ? TS_UnitAttention : protected_ ? TS_DataProtect : TS_Ok;
  if (r == TS_Ok) {
    file_.resize(file_.pos());
    if (!file_.putChar(kMark)) r = TS_MediumError;
    ++marks_;
  }
  return r;
}

int TTapeSimulator::FlushWrites() {
  // A failed flush is reported as TS_UnitAttention.
  const int r = Loaded() && file_.flush() ? TS_Ok : TS_UnitAttention;
  CheckTapeResult(r, QStringLiteral("during flush write"));
  return r;
}

int TTapeSimulator::SkipFileMarks(int count, int& skipped) {
  skipped = 0;
  int r = Loaded() ? TS_Ok : TS_UnitAttention;
  // Data records are passed by seeking over their stored length, which still adds that length to
  // headData_. If only 2 marks lie before the end and count is 3, skipped becomes 2 and the result
  // is TS_Ok.
  while (r == TS_Ok && skipped < count) {
    char kind = 0;
    if (!file_.getChar(&kind)) break;  // end of the recorded data
    if (kind == kMark) {
      ++skipped;
      continue;
    }
    quint32 len = 0;
    file_.read(reinterpret_cast<char*>(&len), 4);
    len = qFromLittleEndian(len);
    headData_ += len;
    file_.seek(file_.pos() + len);
  }
  CheckTapeResult(r, QStringLiteral("during skip blocks"));
  return r;
}

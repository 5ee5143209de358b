// The backup archive: a 263-byte header, the catalogue (a count and 277-byte
// entries), then for each entry its file's blocks ending in an end block.
// Integers are little-endian; text is Windows-1252.
#pragma once

#include <QIODevice>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class TArchiveStream;

constexpr uint32_t kArchiveMagic = 0x7ABBCCDDu;
constexpr int kArchiveHeaderSize = 263;
constexpr int kCatalogEntrySize = 277;
constexpr int kBlockHeaderSize = 10;
constexpr int kMaxBlockSource = 32768;
// How a file's block sequence ends. A plain end block is ten zero bytes. The
// two marked kinds carry their kind in byte 9 (reserved, 0 in data blocks)
// and a check of it in byte 8, so that no single changed byte turns a plain
// end block into a marked one:
//   LeftOut  the backup could not copy the file (open or read error): the
//            entry holds no copy of it;
//   Changed  the file changed between the scan and its copy: the blocks hold
//            it as copied, and the end block's first four bytes hold the
//            checksum (FileCRC32) of those bytes, since the catalogue still
//            describes the file as scanned.
// Any other end block is damaged.
enum class TFileEnd { Whole, LeftOut, Changed };
// Whether a block header with StoredLength 0 is an end block of a known kind.
bool IsKnownEndBlock(const char* header);

struct TArchiveHeader {
  bool Compressed = false;
  bool Encrypted = false;
  bool Spanned = false;
  QString Comment;  // at most 255 characters are stored
};

// One backed-up file, as the scan found it.
struct TCatalogEntry {
  QString Name;  // full path; at most 255 characters are stored
  int32_t Size = 0;
  uint32_t CRC = 0;
  uint32_t Attributes = 0;
  double Date = 0;  // days since 1899-12-30, local time
  uint8_t SelectFlag = 0;
};

void WriteArchiveHeader(TArchiveStream& stream, const TArchiveHeader& header);
// Throws EUB_BackupReadError for a short header, EUB_NoProperBackup for a
// wrong magic number.
TArchiveHeader ReadArchiveHeader(TArchiveStream& stream);

// Entries are written with SelectFlag 0.
void WriteCatalog(TArchiveStream& stream, const QList<TCatalogEntry>& entries);
QByteArray EncodeCatalogEntry(const TCatalogEntry& entry);
TCatalogEntry DecodeCatalogEntry(const char* bytes);
// A count of 0 or less gives no entries.
QList<TCatalogEntry> ReadCatalog(TArchiveStream& stream);

// The cores this process may run on (its CPU affinity: a container's or
// `taskset`'s share of the machine), at least 1. "One per core" means these:
// threads beyond them only wait their turn and hold buffers meanwhile.
int UsableCores();

struct TBlockOptions {
  bool Compress = false;
  bool Encrypt = false;
  QString Key;
  // Blocks are compressed and encrypted on this many threads while the
  // archive keeps its order; 0 takes one per core, 1 works on the caller's
  // thread alone.
  int Threads = 1;
};

// Writes files' block sequences. Blocks may be encoded on worker threads;
// they reach the stream in the order they were given. Errors of a block
// (EUB_ZipError) are raised by the call that writes it.
class TBlockWriter {
 public:
  // Throws EUB_WrongPassword when encryption is asked for with a key the
  // cipher would not use (fewer than 8 or more than 65 characters), rather
  // than writing data that is not really encrypted.
  TBlockWriter(TArchiveStream& stream, const TBlockOptions& options);
  ~TBlockWriter();
  TBlockWriter(const TBlockWriter&) = delete;
  TBlockWriter& operator=(const TBlockWriter&) = delete;

  // One piece (1..32,768 bytes) of the current file.
  void WriteBlock(const char* data, int count);
  // Ends the current file's sequence. A file the backup could not copy whole
  // is marked LeftOut, so that restore and verify know the entry holds no
  // copy of it whether or not the catalogue could be brought up to date
  // afterwards; a file that changed since the scan is marked Changed with
  // `crc`, the checksum of the bytes copied.
  void EndFile(TFileEnd end = TFileEnd::Whole, uint32_t crc = 0);
  // Writes every queued block to the stream.
  void Flush();

  // Copies a whole device as blocks followed by the end block. `afterBlock`
  // receives the bytes copied so far after each block; `crc`, when given,
  // receives the checksum of the bytes copied. A read error throws
  // EUB_FileReadError before the end block is written: call EndFile() to keep
  // the archive readable when the file is left out.
  qint64 WriteFile(QIODevice& source, const std::function<void(qint64)>& afterBlock = {},
                   uint32_t* crc = nullptr);

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

// Reads files' block sequences with every check: a short header or payload,
// a damaged block header and a block that does not inflate to its length
// raise their errors before any byte of the block is handed on.
class TBlockReader {
 public:
  // Decryption follows the archive header's flag; a key the cipher does not
  // use decrypts with the cipher's starting tables, as such archives were
  // written.
  // Blocks are decrypted and inflated on `threads` threads (0 one per core,
  // 1 the caller's thread alone); the stream is read on the caller's.
  TBlockReader(TArchiveStream& stream, bool encrypted, const QString& key, int threads = 1);
  ~TBlockReader();
  TBlockReader(const TBlockReader&) = delete;
  TBlockReader& operator=(const TBlockReader&) = delete;

  // Reads one file up to its end block; `sink` (may be empty) receives each
  // piece. Returns the number of file bytes. An end block of no known kind
  // throws EUB_BackupReadError "Blockheader damaged".
  qint64 ReadFile(const std::function<void(const char*, int)>& sink);
  // How the file ReadFile read last ended.
  TFileEnd LastFileEnd() const;
  // Whether that file was left out by its backup: whatever bytes it holds
  // are no copy of the file.
  bool LastFileLeftOut() const { return LastFileEnd() == TFileEnd::LeftOut; }
  // For a Changed file, the checksum of the bytes its backup copied.
  uint32_t LastFileCopiedCRC() const;

  // Lets the reader find files' blocks again after damage made it lose its
  // place in the archive (a damaged block length, a volume of another set):
  // a file whose blocks do not start where it stands is looked for further
  // on, and a sequence counts as an entry's only when its length and
  // checksum are the entry's. Files passed over so are each reported as
  // damaged. Not for tape, where every file starts after its file mark.
  void FollowCatalogue(const QList<TCatalogEntry>& entries);
  // The catalogue entry the next ReadFile reads (with FollowCatalogue).
  void NextEntry(int index);

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

// Where a redirected restore puts an entry: a leading drive and the leading
// separators are removed and the rest goes below `restoreTo`; with `flat`
// only the file-name part does. A name that would land outside `restoreTo`
// ("..", or no file name at all) throws EUB_BackupReadError.
QString RedirectedRestoreTarget(const QString& entryName, const QString& restoreTo, bool flat);

#include "backup/archive_format.h"

#include <sched.h>
#include <zlib.h>

#include <QRegularExpression>
#include <QtEndian>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "backup/archive_stream.h"
#include "backup/backup_errors.h"
#include "backup/backup_support.h"
#include "backup/blowfish.h"

namespace {

void PutLE32(char* p, uint32_t v) { qToLittleEndian<quint32>(v, p); }
uint32_t GetLE32(const char* p) { return qFromLittleEndian<quint32>(p); }

// A length byte and 255 bytes of Windows-1252 text; the rest is zero.
void PutShortString(char* p, const QString& text) {
  const QByteArray bytes = AnsiFromText(text.left(255));
  p[0] = char(uint8_t(bytes.size()));
  std::memset(p + 1, 0, 255);
  std::memcpy(p + 1, bytes.constData(), size_t(bytes.size()));
}

QString GetShortString(const char* p) {
  const int len = uint8_t(p[0]);
  return TextFromAnsi(QByteArray(p + 1, len));
}

int Padded(int n) { return (n + 7) & ~7; }

const QString kBlockDamaged = QStringLiteral("Blockheader damaged");

// Byte 8 of a marked end block: its kind (byte 9) under this mask.
constexpr uint8_t kEndKindCheck = 0x5A;
uint8_t EndKindByte(TFileEnd end) { return end == TFileEnd::LeftOut ? 1 : end == TFileEnd::Changed ? 2 : 0; }

void EncodeEndBlock(char* p, TFileEnd end, uint32_t crc) {
  std::memset(p, 0, kBlockHeaderSize);
  if (end == TFileEnd::Whole) return;
  if (end == TFileEnd::Changed) PutLE32(p, crc);
  p[9] = char(EndKindByte(end));
  p[8] = char(EndKindByte(end) ^ kEndKindCheck);
}

// The kind of an end block (StoredLength 0); false for one of no known kind.
bool DecodeEndBlock(const char* p, TFileEnd& end, uint32_t& crc) {
  const uint8_t kind = uint8_t(p[9]), check = uint8_t(p[8]);
  const uint32_t first = GetLE32(p);
  crc = 0;
  if (kind == 0 && check == 0 && first == 0) {
    end = TFileEnd::Whole;
    return true;
  }
  if (check != (kind ^ kEndKindCheck)) return false;
  if (kind == EndKindByte(TFileEnd::LeftOut) && first == 0) {
    end = TFileEnd::LeftOut;
    return true;
  }
  if (kind == EndKindByte(TFileEnd::Changed)) {
    end = TFileEnd::Changed;
    crc = first;
    return true;
  }
  return false;
}

// A data block header as some writer could have made it.
bool PlausibleData(const char* h) {
  const int32_t source = int32_t(GetLE32(h)), stored = int32_t(GetLE32(h + 4));
  if (source < 1 || source > kMaxBlockSource || stored < 1 || stored > kMaxBlockSource || h[9] != 0) return false;
  if (h[8] == 1) return stored < source;
  return h[8] == 0 && stored == source;
}

// Whether 10 bytes can start a file's block sequence: a data block header
// or an end block. No catalogue entry starts like one (its name has no zero
// bytes), so where one stands the catalogue has ended.
bool BlockStart(const char* h) {
  TFileEnd kind;
  uint32_t crc;
  return GetLE32(h + 4) == 0 ? DecodeEndBlock(h, kind, crc) : PlausibleData(h);
}

// Whether 10 bytes start a catalogue entry: a name of two characters or
// more whose first ones are text.
bool EntryStart(const char* h) {
  const int len = uint8_t(h[0]);
  if (len < 2) return false;
  for (int i = 1; i <= std::min(len, kBlockHeaderSize - 1); ++i)
    if (uint8_t(h[i]) < 0x20) return false;
  return true;
}

}  // namespace

bool IsKnownEndBlock(const char* header) {
  TFileEnd kind;
  uint32_t crc;
  return DecodeEndBlock(header, kind, crc);
}

// ---------------------------------------------------------------------------
// Header and catalogue.

void WriteArchiveHeader(TArchiveStream& stream, const TArchiveHeader& header) {
  char buf[kArchiveHeaderSize];
  PutLE32(buf, kArchiveMagic);
  buf[4] = header.Compressed ? 1 : 0;
  buf[5] = header.Encrypted ? 1 : 0;
  buf[6] = header.Spanned ? 1 : 0;
  PutShortString(buf + 7, header.Comment);
  stream.Write(buf, sizeof buf);
}

TArchiveHeader ReadArchiveHeader(TArchiveStream& stream) {
  char buf[kArchiveHeaderSize];
  if (stream.Read(buf, sizeof buf) != kArchiveHeaderSize)
    throw EUB_BackupReadError(QStringLiteral("Truncated or damaged backup file"));
  if (GetLE32(buf) != kArchiveMagic) throw EUB_NoProperBackup(QStringLiteral("Magic number not found"));
  TArchiveHeader h;
  h.Compressed = buf[4] != 0;
  h.Encrypted = buf[5] != 0;
  h.Spanned = buf[6] != 0;
  h.Comment = GetShortString(buf + 7);
  return h;
}

QByteArray EncodeCatalogEntry(const TCatalogEntry& e) {
  QByteArray out(kCatalogEntrySize, '\0');
  char* p = out.data();
  PutShortString(p, e.Name);
  PutLE32(p + 256, uint32_t(e.Size));
  PutLE32(p + 260, e.CRC);
  PutLE32(p + 264, e.Attributes);
  qToLittleEndian<double>(e.Date, p + 268);
  p[276] = 0;
  return out;
}

TCatalogEntry DecodeCatalogEntry(const char* p) {
  TCatalogEntry e;
  e.Name = GetShortString(p);
  e.Size = int32_t(GetLE32(p + 256));
  e.CRC = GetLE32(p + 260);
  e.Attributes = GetLE32(p + 264);
  e.Date = qFromLittleEndian<double>(p + 268);
  e.SelectFlag = uint8_t(p[276]);
  return e;
}

void WriteCatalog(TArchiveStream& stream, const QList<TCatalogEntry>& entries) {
  char count[4];
  PutLE32(count, uint32_t(entries.size()));
  stream.Write(count, 4);
  for (const TCatalogEntry& e : entries) {
    const QByteArray bytes = EncodeCatalogEntry(e);
    stream.Write(bytes.constData(), bytes.size());
  }
}

QList<TCatalogEntry> ReadCatalog(TArchiveStream& stream) {
  // Whatever stops the catalogue is named: an archive that ends inside it
  // (cut short), or an entry count that does not match the entries there.
  const auto cause = [](const QString& what, const QString& why, const QString& stream = {}) {
    return EUB_BackupReadError(what + QStringLiteral(": ") + why + (stream.isEmpty() ? QString() : QStringLiteral(" (") + stream + QLatin1Char(')')));
  };
  char count[4];
  try {
    if (stream.Read(count, 4) != 4) throw EUB_BackupReadError(QString());
  } catch (const EUB_BackupReadError& e) {
    throw cause(QStringLiteral("Truncated or damaged backup file"),
                QStringLiteral("the archive ends before its catalogue (it was cut short)"), e.Message());
  }
  const int32_t n = int32_t(GetLE32(count));
  QList<TCatalogEntry> entries;
  if (n <= 0) return entries;
  // The count comes from the archive: reserve no more than a sane amount up
  // front; a count too high meets the first file's blocks (or the end of
  // the archive) long before memory runs out.
  entries.reserve(std::min<int32_t>(n, 4096));
  const auto wrongCount = [&](int found) {
    return cause(QStringLiteral("Lesefehler aus Stream"),
                 QStringLiteral("the catalogue's entry count is wrong: it lists %1 files, but %2 entries are there")
                     .arg(n)
                     .arg(found));
  };
  char buf[kCatalogEntrySize];
  for (int32_t i = 0; i < n; ++i) {
    try {
      if (stream.Read(buf, sizeof buf) != kCatalogEntrySize) throw EUB_BackupReadError(QString());
    } catch (const EUB_BackupReadError& e) {
      throw cause(QStringLiteral("Lesefehler aus Stream"),
                  QStringLiteral("the archive ends inside its catalogue, after %1 of the %2 entries it lists (it was cut short)")
                      .arg(i)
                      .arg(n),
                  e.Message());
    }
    if (BlockStart(buf)) throw wrongCount(i);
    entries.append(DecodeCatalogEntry(buf));
  }
  // A count too low leaves entries where the first file's blocks belong:
  // the files they name would be passed over without a word.
  char next[kBlockHeaderSize];
  bool more = false;
  try {
    more = stream.Read(next, sizeof next) == kBlockHeaderSize;
  } catch (const EUB_BackupReadError&) {
    // The archive ends here: reading the files says so, file by file.
  }
  if (more) {
    if (!BlockStart(next) && EntryStart(next)) {
      int found = n;
      for (char rest[kCatalogEntrySize - kBlockHeaderSize];; ++found) {
        // Counted as far as they go, for the message.
        try {
          if (stream.Read(rest, sizeof rest) != int(sizeof rest) || stream.Read(next, sizeof next) != kBlockHeaderSize ||
              BlockStart(next) || !EntryStart(next))
            break;
        } catch (const EUB_BackupReadError&) {
          break;
        }
      }
      throw wrongCount(found + 1);
    }
    stream.Unread(QByteArray(next, sizeof next));
  }
  return entries;
}

// ---------------------------------------------------------------------------
// Encoding one block.

namespace {

class BlockEncoder {
 public:
  BlockEncoder(bool compress, bool encrypt, const QString& key) : compress_(compress) {
    if (compress_) {
      std::memset(&zs_, 0, sizeof zs_);
      if (deflateInit2(&zs_, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EUB_ZipError(QStringLiteral("Compression could not be started"));
      zbuf_.resize(int(deflateBound(&zs_, kMaxBlockSource)));
    }
    if (encrypt) {
      cipher_ = std::make_unique<TBlowFish>();
      cipher_->SetKey(key);
      cipher_->PrepareKey();
    }
  }
  ~BlockEncoder() {
    if (compress_) deflateEnd(&zs_);
  }

  // Block header and payload for `n` bytes of a file.
  void Encode(const char* data, int n, QByteArray& out) {
    const char* payload = data;
    int stored = n;
    bool compressed = false;
    if (compress_) {
      deflateReset(&zs_);
      zs_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
      zs_.avail_in = uInt(n);
      zs_.next_out = reinterpret_cast<Bytef*>(zbuf_.data());
      zs_.avail_out = uInt(zbuf_.size());
      if (deflate(&zs_, Z_FINISH) != Z_STREAM_END)
        throw EUB_ZipError(QStringLiteral("Error compressing a block"));
      if (int(zs_.total_out) < n) {
        payload = zbuf_.constData();
        stored = int(zs_.total_out);
        compressed = true;
      }
    }
    const int room = cipher_ ? Padded(stored) : stored;
    out.resize(kBlockHeaderSize + room);
    char* p = out.data();
    PutLE32(p, uint32_t(n));
    PutLE32(p + 4, uint32_t(stored));
    p[8] = compressed ? 1 : 0;
    p[9] = 0;
    std::memcpy(p + kBlockHeaderSize, payload, size_t(stored));
    if (cipher_) {
      std::memset(p + kBlockHeaderSize + stored, 0, size_t(room - stored));
      cipher_->EncryptECB(reinterpret_cast<uint8_t*>(p + kBlockHeaderSize), size_t(room));
    }
  }

 private:
  bool compress_;
  z_stream zs_;
  QByteArray zbuf_;
  std::unique_ptr<TBlowFish> cipher_;
};

}  // namespace

// ---------------------------------------------------------------------------

namespace {

// The worker threads of a block writer or reader. Jobs are worked on in the
// order queued, each by one thread; a job is marked done under the lock, so
// whoever sees it done sees all the thread wrote into it. The threads end
// when the pool goes, before anything it was declared after.
template <class Job>
class BlockWorkers {
 public:
  using Work = std::function<void(Job&)>;
  BlockWorkers() = default;
  BlockWorkers(const BlockWorkers&) = delete;
  BlockWorkers& operator=(const BlockWorkers&) = delete;
  ~BlockWorkers() {
    {
      std::lock_guard lock(m_);
      stop_ = true;
    }
    workCv_.notify_all();
    for (auto& t : threads_) t.join();
  }

  // `threads` threads, each running the work `makeWork` gives it on its own
  // thread (what that throws becomes the error of every job it takes).
  void Start(int threads, std::function<Work()> makeWork) {
    maxInFlight_ = size_t(threads) * 4;
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this, makeWork] { Loop(makeWork); });
  }
  // Jobs waiting or under way that their user may hold before handing on
  // the first.
  size_t MaxInFlight() const { return maxInFlight_; }

  void Queue(const std::shared_ptr<Job>& job) {
    {
      std::lock_guard lock(m_);
      work_.push_back(job);
    }
    workCv_.notify_one();
  }
  bool Done(const Job& job) {
    std::lock_guard lock(m_);
    return job.done;
  }
  void Wait(const Job& job) {
    std::unique_lock lock(m_);
    doneCv_.wait(lock, [&] { return job.done; });
  }

 private:
  void Loop(const std::function<Work()>& makeWork) {
    Work work;
    std::exception_ptr startError;
    try {
      work = makeWork();
    } catch (...) {
      startError = std::current_exception();
    }
    for (;;) {
      std::shared_ptr<Job> job;
      {
        std::unique_lock lock(m_);
        workCv_.wait(lock, [&] { return stop_ || !work_.empty(); });
        if (stop_) return;
        job = work_.front();
        work_.pop_front();
      }
      try {
        if (startError) std::rethrow_exception(startError);
        work(*job);
      } catch (...) {
        job->error = std::current_exception();
      }
      {
        std::lock_guard lock(m_);
        job->done = true;
      }
      doneCv_.notify_all();
    }
  }

  std::mutex m_;
  std::condition_variable workCv_, doneCv_;
  std::deque<std::shared_ptr<Job>> work_;
  std::vector<std::thread> threads_;
  bool stop_ = false;
  size_t maxInFlight_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------

struct TBlockWriter::Impl {
  struct Job {
    QByteArray input;
    QByteArray output;
    bool done = false;
    std::exception_ptr error;
  };

  TArchiveStream& stream;
  TBlockOptions options;
  std::unique_ptr<BlockEncoder> inlineEncoder;
  std::deque<std::shared_ptr<Job>> order;  // waiting to be written, archive order
  BlockWorkers<Job> workers;               // last: its threads end first

  Impl(TArchiveStream& s, const TBlockOptions& o) : stream(s), options(o) {}

  // Writes finished jobs from the front; with `all` waits for every job.
  void Drain(bool all) {
    while (!order.empty()) {
      const std::shared_ptr<Job> job = order.front();
      if (!workers.Done(*job)) {
        if (!all && order.size() < workers.MaxInFlight()) return;
        workers.Wait(*job);
      }
      order.pop_front();
      if (job->error) std::rethrow_exception(job->error);
      stream.Write(job->output.constData(), job->output.size());
    }
  }

  void Queue(std::shared_ptr<Job> job, bool encode) {
    order.push_back(job);
    if (encode) workers.Queue(job);
    Drain(false);
  }
};

int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  return int(std::max(1u, std::thread::hardware_concurrency()));
}

TBlockWriter::TBlockWriter(TArchiveStream& stream, const TBlockOptions& options)
    : d_(std::make_unique<Impl>(stream, options)) {
  if (options.Encrypt && !TBlowFish::KeyLengthUsed(int(options.Key.size()))) {
    throw EUB_WrongPassword(options.Key.size() < 8
                                ? QStringLiteral("Password too short")
                                : QStringLiteral("Password too long (more than 65 characters)"));
  }
  int threads = options.Threads;
  if (threads <= 0) threads = UsableCores();
  if (!options.Compress && !options.Encrypt) threads = 1;  // nothing to share out
  if (threads == 1) {
    d_->inlineEncoder = std::make_unique<BlockEncoder>(options.Compress, options.Encrypt, options.Key);
    return;
  }
  d_->workers.Start(threads, [o = options] {
    auto encoder = std::make_shared<BlockEncoder>(o.Compress, o.Encrypt, o.Key);
    return [encoder](Impl::Job& job) {
      encoder->Encode(job.input.constData(), int(job.input.size()), job.output);
      job.input = QByteArray();
    };
  });
}

TBlockWriter::~TBlockWriter() = default;

void TBlockWriter::WriteBlock(const char* data, int count) {
  if (count <= 0 || count > kMaxBlockSource)
    throw std::invalid_argument("block size out of range");
  if (d_->inlineEncoder) {
    QByteArray out;
    d_->inlineEncoder->Encode(data, count, out);
    d_->stream.Write(out.constData(), out.size());
    return;
  }
  auto job = std::make_shared<Impl::Job>();
  job->input = QByteArray(data, count);
  d_->Queue(job, true);
}

void TBlockWriter::EndFile(TFileEnd end, uint32_t crc) {
  char endBlock[kBlockHeaderSize];
  EncodeEndBlock(endBlock, end, crc);
  if (d_->inlineEncoder) {
    d_->stream.Write(endBlock, kBlockHeaderSize);
    return;
  }
  auto job = std::make_shared<Impl::Job>();
  job->output = QByteArray(endBlock, kBlockHeaderSize);
  job->done = true;
  d_->Queue(job, false);
}

void TBlockWriter::Flush() {
  if (!d_->inlineEncoder) d_->Drain(true);
}

qint64 TBlockWriter::WriteFile(QIODevice& source, const std::function<void(qint64)>& afterBlock,
                               uint32_t* crc) {
  QByteArray buf(kMaxBlockSource, Qt::Uninitialized);
  uint32_t reg = kFileCRCStart;
  qint64 total = 0;
  for (;;) {
    // Fill the whole block: a device may hand out less than asked.
    qint64 n = 0;
    while (n < kMaxBlockSource) {
      const qint64 got = source.read(buf.data() + n, kMaxBlockSource - n);
      if (got < 0) {
        QString name;
        if (auto* f = qobject_cast<QFileDevice*>(&source)) name = f->fileName();
        throw EUB_FileReadError(QStringLiteral("Cannot read from file ") + name);
      }
      if (got == 0) break;
      n += got;
    }
    if (n == 0) break;
    if (crc) reg = UpdateFileCRC(reg, buf.constData(), n);
    WriteBlock(buf.constData(), int(n));
    total += n;
    if (afterBlock) afterBlock(total);
    if (n < kMaxBlockSource) break;
  }
  EndFile();
  if (crc) *crc = reg;
  return total;
}

// ---------------------------------------------------------------------------

namespace {

// Turns one block's payload back into its bytes: decrypts it in place and
// inflates it when it is compressed.
class BlockDecoder {
 public:
  BlockDecoder(bool encrypted, const QString& key) {
    std::memset(&zs_, 0, sizeof zs_);
    if (encrypted) {
      cipher_ = std::make_unique<TBlowFish>();
      cipher_->SetKey(key);
      cipher_->PrepareKey();
    }
  }
  ~BlockDecoder() {
    if (zInit_) inflateEnd(&zs_);
  }
  BlockDecoder(const BlockDecoder&) = delete;
  BlockDecoder& operator=(const BlockDecoder&) = delete;

  // The block's `source` bytes, in `payload` or in `plain`; throws
  // EUB_ZipError when a compressed block does not inflate to exactly them.
  const char* Decode(char* payload, int length, int stored, int source, bool compressed, QByteArray& plain) {
    if (cipher_) cipher_->DecryptECB(reinterpret_cast<uint8_t*>(payload), size_t(length));
    if (!compressed) return payload;
    const QString wrong = QStringLiteral("Decompressed block has not the right length");
    if (!zInit_) {
      if (inflateInit(&zs_) != Z_OK) throw EUB_ZipError(wrong);
      zInit_ = true;
    } else {
      inflateReset(&zs_);
    }
    plain.resize(kMaxBlockSource + 1);
    zs_.next_in = reinterpret_cast<Bytef*>(payload);
    zs_.avail_in = uInt(stored);
    zs_.next_out = reinterpret_cast<Bytef*>(plain.data());
    zs_.avail_out = uInt(source + 1);  // room for one byte too many shows a long block
    const int rc = inflate(&zs_, Z_FINISH);
    if (rc != Z_STREAM_END || int(zs_.total_out) != source) throw EUB_ZipError(wrong);
    return plain.constData();
  }

 private:
  z_stream zs_;
  bool zInit_ = false;
  std::unique_ptr<TBlowFish> cipher_;
};

}  // namespace

struct TBlockReader::Impl {
  // One block read from the stream, decoded on a worker thread (at once on
  // the reading thread when there are none).
  struct Job {
    QByteArray payload;
    QByteArray plain;
    int stored = 0, source = 0;
    bool compressed = false;
    const char* bytes = nullptr;
    bool done = false;
    std::exception_ptr error;
  };

  TArchiveStream& stream;
  bool encrypted;
  QString key;
  std::unique_ptr<BlockDecoder> inlineDecoder;  // with no worker threads
  TFileEnd end = TFileEnd::Whole;
  uint32_t copiedCrc = 0;
  // Finding files again after damage.
  QList<TCatalogEntry> catalogue;
  bool follow = false;
  int entry = -1;      // the entry being read
  int foundAt = -1;    // an entry found further on: the stream stands at its start
  bool lost = false;   // the last file did not end at its end block
  bool lostBefore = false;  // so it was when this file's read began
  std::unique_ptr<BlockDecoder> checkDecoder;
  // The bytes read last (at most about kReplay of them), from which the
  // search for a file starts: the file before it may have read on past the
  // next one's start before its damage showed.
  QByteArray history;
  qsizetype fileStart = -1, prevFileStart = -1;  // in `history`; -1 gone
  static constexpr qsizetype kReplay = 4 << 20;

  qint64 ReadRaw(char* data, qint64 count) {
    stream.Read(data, count);
    if (follow) {
      history.append(data, count);
      if (history.size() > 2 * kReplay) {
        const qsizetype cut = history.size() - kReplay;
        history.remove(0, cut);
        fileStart = fileStart >= cut ? fileStart - cut : -1;
        prevFileStart = prevFileStart >= cut ? prevFileStart - cut : -1;
      }
    }
    return count;
  }
  // `bytes` are the last ones ReadRaw gave.
  void UnreadRaw(const QByteArray& bytes) {
    stream.Unread(bytes);
    if (follow) history.chop(std::min(bytes.size(), history.size()));
  }
  BlockWorkers<Job> workers;  // last: its threads end first

  Impl(TArchiveStream& s, bool enc, const QString& k) : stream(s), encrypted(enc), key(k) {}

  qint64 Read(const std::function<void(const char*, int)>& sink);
  // The first block header of the entry being read, found again when the
  // reader lost its place; throws for an entry passed over.
  void ReadFirstHeader(char* head);
  enum class Chain { Match, Other, Broken };
  // Reads on from the header `chain` holds, appending every byte read.
  Chain TryChain(QByteArray& chain, int& matched);
  int Resync(char* head);
};

namespace {

const QString kNotFound = QStringLiteral("The file's blocks were not found in the damaged archive");

// A header a file's block sequence may start with: a data block, or an end
// block of a known kind (a plain one only for an empty file).
bool PlausibleStart(const char* h, const TCatalogEntry& e) {
  if (GetLE32(h + 4) != 0) return PlausibleData(h);
  TFileEnd kind;
  uint32_t crc;
  return DecodeEndBlock(h, kind, crc) && (kind != TFileEnd::Whole || e.Size == 0);
}

bool SizeAndCrcMatch(qint64 size, uint32_t crc, const TCatalogEntry& e) {
  if (e.SelectFlag == 1) return false;
  const bool sizeOk = size == e.Size || (e.Size == INT32_MAX && size >= INT32_MAX);
  return sizeOk && e.CRC == crc;
}

// Sequences longer than this are taken as the entry's on the strength of
// their first blocks alone: the checksum then decides after the read.
constexpr int kLongestCheckedChain = 64 << 20;

}  // namespace

void TBlockReader::FollowCatalogue(const QList<TCatalogEntry>& entries) {
  d_->catalogue = entries;
  d_->follow = true;
  d_->foundAt = -1;
}

void TBlockReader::NextEntry(int index) { d_->entry = index; }

void TBlockReader::Impl::ReadFirstHeader(char* head) {
  if (foundAt > entry) throw EUB_BackupReadError(kNotFound);
  ReadRaw(head, kBlockHeaderSize);
  if (foundAt == entry) {
    foundAt = -1;
    return;
  }
  if (!lostBefore && PlausibleStart(head, catalogue[entry])) return;
  // Looked for from just after the previous file's first header, so that
  // whatever that file read beyond its own blocks is looked at again.
  const qsizetype from = std::clamp<qsizetype>(prevFileStart >= 0 ? prevFileStart + kBlockHeaderSize : 0, 0,
                                               history.size() - kBlockHeaderSize);
  UnreadRaw(history.mid(from));
  ReadRaw(head, kBlockHeaderSize);
  const int k = Resync(head);
  fileStart = history.size() - kBlockHeaderSize;  // where the header found was read
  if (k > entry) {
    UnreadRaw(QByteArray(head, kBlockHeaderSize));
    foundAt = k;
    // Where the file should start stood a header no writer makes.
    throw EUB_BackupReadError(lostBefore ? kNotFound : kBlockDamaged);
  }
}

// Looks from the header in `head` on, byte by byte, for a block sequence that
// is a later entry's (this one's or one after it). Leaves its first header in
// `head` with the stream standing right after it; returns its entry.
int TBlockReader::Impl::Resync(char* head) {
  QByteArray window(head, kBlockHeaderSize);
  for (;;) {
    TFileEnd kind;
    uint32_t crc;
    const bool candidate = GetLE32(window.constData() + 4) == 0 ? DecodeEndBlock(window.constData(), kind, crc)
                                                                : PlausibleData(window.constData());
    if (candidate) {
      QByteArray chain = window;
      int matched = -1;
      const Chain r = TryChain(chain, matched);
      if (r == Chain::Match) {
        std::memcpy(head, chain.constData(), kBlockHeaderSize);
        UnreadRaw(chain.mid(kBlockHeaderSize));
        return matched;
      }
      // A sequence of no entry is passed over whole; from one that breaks
      // off the search goes on at the next byte.
      if (r == Chain::Broken) UnreadRaw(chain.mid(1));
      window.resize(kBlockHeaderSize);
      ReadRaw(window.data(), kBlockHeaderSize);
      continue;
    }
    window.remove(0, 1);
    char c;
    ReadRaw(&c, 1);
    window.append(c);
  }
}

TBlockReader::Impl::Chain TBlockReader::Impl::TryChain(QByteArray& chain, int& matched) {
  if (GetLE32(chain.constData() + 4) == 0) {
    // A lone end block: an empty file, but only the one being read (empty
    // files cannot tell themselves apart).
    TFileEnd kind;
    uint32_t crc;
    if (DecodeEndBlock(chain.constData(), kind, crc) && kind == TFileEnd::Whole &&
        catalogue[entry].Size == 0 && catalogue[entry].SelectFlag != 1) {
      matched = entry;
      return Chain::Match;
    }
    // Ten bytes only, which a real sequence may start inside of.
    return Chain::Broken;
  }
  if (!checkDecoder) checkDecoder = std::make_unique<BlockDecoder>(encrypted, key);
  qint64 sum = 0;
  uint32_t crc = kFileCRCStart;
  QByteArray work, plain;
  qsizetype known = chain.size();  // bytes really read into `chain`
  try {
    for (;;) {
      const char* h = chain.constData() + chain.size() - kBlockHeaderSize;
      if (!PlausibleData(h)) return Chain::Broken;
      const int source = int(GetLE32(h)), stored = int(GetLE32(h + 4));
      const bool compressed = h[8] == 1;
      const int length = encrypted ? Padded(stored) : stored;
      const qsizetype at = chain.size();
      chain.resize(at + length);
      ReadRaw(chain.data() + at, length);
      known = chain.size();
      work = chain.mid(at, length);
      const char* bytes = checkDecoder->Decode(work.data(), length, stored, source, compressed, plain);
      crc = UpdateFileCRC(crc, bytes, source);
      sum += source;
      if (chain.size() > kLongestCheckedChain && sum <= catalogue[entry].Size) {
        matched = entry;
        return Chain::Match;
      }
      const qsizetype next = chain.size();
      chain.resize(next + kBlockHeaderSize);
      ReadRaw(chain.data() + next, kBlockHeaderSize);
      known = chain.size();
      const char* end = chain.constData() + next;
      if (GetLE32(end + 4) != 0) continue;
      TFileEnd kind;
      uint32_t copied;
      if (!DecodeEndBlock(end, kind, copied)) return Chain::Broken;
      if (kind == TFileEnd::LeftOut) return Chain::Other;
      if (kind == TFileEnd::Changed && copied != crc) return Chain::Broken;
      // An entry without a checksum can only be the one being read.
      for (int j = entry; j < catalogue.size(); ++j) {
        const TCatalogEntry& e = catalogue[j];
        if (SizeAndCrcMatch(sum, crc, e) ||
            (j == entry && e.CRC == 0 && e.SelectFlag != 1 && sum == e.Size)) {
          matched = j;
          return Chain::Match;
        }
      }
      return Chain::Other;
    }
  } catch (const EUB_Exception&) {
    // Undecodable, or the archive ended (what a short read took is gone).
    chain.truncate(known);
    return Chain::Broken;
  }
}

TBlockReader::TBlockReader(TArchiveStream& stream, bool encrypted, const QString& key, int threads)
    : d_(std::make_unique<Impl>(stream, encrypted, key)) {
  if (threads <= 0) threads = UsableCores();
  if (threads == 1) {
    d_->inlineDecoder = std::make_unique<BlockDecoder>(encrypted, key);
    return;
  }
  d_->workers.Start(threads, [encrypted, key] {
    auto decoder = std::make_shared<BlockDecoder>(encrypted, key);
    return [decoder](Impl::Job& job) {
      job.bytes = decoder->Decode(job.payload.data(), int(job.payload.size()), job.stored, job.source,
                                  job.compressed, job.plain);
    };
  });
}

TBlockReader::~TBlockReader() = default;

TFileEnd TBlockReader::LastFileEnd() const { return d_->end; }

uint32_t TBlockReader::LastFileCopiedCRC() const { return d_->copiedCrc; }

qint64 TBlockReader::ReadFile(const std::function<void(const char*, int)>& sink) {
  d_->end = TFileEnd::Whole;
  d_->copiedCrc = 0;
  // Cleared when the file ends at its end block, where the next one starts.
  d_->lostBefore = d_->lost;
  d_->lost = true;
  d_->prevFileStart = d_->fileStart;
  d_->fileStart = d_->history.size();
  return d_->Read(sink);
}

// The stream is read on the caller's thread, never past the file's end
// block; the blocks are decoded there or on the worker threads and reach the
// sink in their order, each checked before any of its bytes is handed on.
qint64 TBlockReader::Impl::Read(const std::function<void(const char*, int)>& sink) {
  qint64 total = 0;
  // The first fault of this file. Once a block is found bad the rest of the
  // file's blocks are still read (and passed over) up to its end block, so
  // that the next file starts where it should; the fault is raised then.
  std::exception_ptr fault;
  bool faultQueued = false;  // a block known bad as it was read waits in `ahead`
  std::deque<std::shared_ptr<Job>> ahead;  // this file's blocks, in order
  // Hands on the decoded blocks from the front: all of them, or those beyond
  // the read-ahead allowance and those already done.
  const auto handOn = [&](bool all) {
    while (!ahead.empty()) {
      Job& job = *ahead.front();
      if (!all && ahead.size() <= workers.MaxInFlight() && !workers.Done(job)) return;
      workers.Wait(job);
      if (!fault && job.error) fault = job.error;
      if (!fault) {
        if (sink) sink(job.bytes, job.source);
        total += job.source;
      }
      ahead.pop_front();
    }
  };
  const auto doneJob = [&](std::shared_ptr<Job> job) {
    job->done = true;
    ahead.push_back(std::move(job));
  };
  const bool findFirst = follow && entry >= 0 && entry < catalogue.size();
  bool first = true;
  for (;;) {
    char head[kBlockHeaderSize];
    if (first && findFirst) {
      ReadFirstHeader(head);
    } else if (ReadRaw(head, kBlockHeaderSize) != kBlockHeaderSize) {
      handOn(true);
      throw EUB_BackupReadError(QStringLiteral("Premature end of file reading a block header"));
    }
    first = false;
    const int32_t source = int32_t(GetLE32(head));
    const int32_t stored = int32_t(GetLE32(head + 4));
    const bool compressed = head[8] == 1;
    // No writer ever stores more than a block's own bytes: a larger stored
    // length means the header itself is unusable, and with it the position of
    // everything after it.
    if (stored < 0 || stored > kMaxBlockSource) {
      handOn(true);
      throw EUB_BackupReadError(kBlockDamaged);
    }
    const bool sourceBad = source < 0 || source > kMaxBlockSource;
    if (stored == 0) {
      handOn(true);
      TFileEnd kind;
      uint32_t crc;
      if (!DecodeEndBlock(head, kind, crc) && !fault) fault = std::make_exception_ptr(EUB_BackupReadError(kBlockDamaged));
      lost = false;
      if (fault) std::rethrow_exception(fault);
      end = kind;
      copiedCrc = crc;
      return total;
    }
    const int length = encrypted ? Padded(stored) : stored;
    auto job = std::make_shared<Job>();
    job->payload = QByteArray(length, Qt::Uninitialized);
    if (ReadRaw(job->payload.data(), length) != length) {
      handOn(true);
      throw EUB_BackupReadError(QStringLiteral("Premature end of file reading blockdata"));
    }
    if (fault || faultQueued) continue;
    // A block kept as it is stores exactly its bytes, and a compressed one
    // never more of them.
    if (sourceBad || source == 0 || stored > source || (!compressed && stored != source)) {
      job->error = std::make_exception_ptr(EUB_BackupReadError(kBlockDamaged));
      faultQueued = true;
      doneJob(std::move(job));
      continue;
    }
    job->stored = stored;
    job->source = source;
    job->compressed = compressed;
    if (inlineDecoder) {
      try {
        job->bytes = inlineDecoder->Decode(job->payload.data(), length, stored, source, compressed, job->plain);
      } catch (...) {
        job->error = std::current_exception();
      }
      doneJob(std::move(job));
    } else if (!compressed && !encrypted) {
      // Nothing to decode: the block waits only for those before it.
      job->bytes = job->payload.constData();
      doneJob(std::move(job));
    } else {
      workers.Queue(job);
      ahead.push_back(std::move(job));
    }
    handOn(false);
  }
}

// ---------------------------------------------------------------------------

QString RedirectedRestoreTarget(const QString& entryName, const QString& restoreTo, bool flat) {
  const auto refuse = [&] {
    return EUB_BackupReadError(QStringLiteral("File name leaves the restore folder: ") + entryName);
  };
  QString rest = entryName;
  if (rest.size() >= 2 && rest[1] == QLatin1Char(':') && rest[0].isLetter()) rest.remove(0, 2);
  static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
  const QStringList parts = rest.split(separators, Qt::SkipEmptyParts);
  QStringList kept;
  if (flat) {
    if (rest.endsWith(QLatin1Char('\\')) || rest.endsWith(QLatin1Char('/')) || parts.isEmpty())
      throw refuse();
    const QString name = parts.last();
    if (name == QLatin1String(".") || name == QLatin1String("..")) throw refuse();
    kept << name;
  } else {
    for (const QString& part : parts) {
      if (part == QLatin1String(".")) continue;
      if (part == QLatin1String("..")) {
        if (kept.isEmpty()) throw refuse();
        kept.removeLast();
        continue;
      }
      kept << part;
    }
    if (kept.isEmpty()) throw refuse();
  }
  QString base = restoreTo;
  while (base.size() > 1 && (base.endsWith(QLatin1Char('/')) || base.endsWith(QLatin1Char('\\'))))
    base.chop(1);
  if (!base.endsWith(QLatin1Char('/')) && !base.endsWith(QLatin1Char('\\'))) base += QLatin1Char('/');
  return base + kept.join(QLatin1Char('/'));
}

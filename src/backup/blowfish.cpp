/*
 * Runs a block cipher over a string, a caller's byte buffer or a file, in ECB, CBC or CFB mode;
 * TBlowFish supplies the 8-byte block transform and the key schedule, and TCrypto supplies
 * everything around them. Each Encrypt or Decrypt goes through Run, which calls Prepare (key
 * schedule, then the chain register from IVector), loads the input into work_, transforms it with
 * EncryptBuffer or DecryptBuffer and copies the result out. chain_ carries the previous block from
 * block to block, and from one 4096-byte file chunk to the next, within one call.
 */
#include "backup/blowfish.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <cstring>
#include <stdexcept>

#include "backup/backup_support.h"
#include "backup/pi_tables.h"

// The subclass fixes the block size; TBlowFish passes 8.
TCrypto::TCrypto(int blockSize) : blockSize_(blockSize) {}

TCrypto::~TCrypto() {
  // Leave no copy of the password behind in memory.
  key_.fill('\0');
  // work_ and chain_ also hold text and cipher state from the last call.
  work_.fill('\0');
  chain_.fill('\0');
}

void TCrypto::SetKey(const QString& key) {
  // The old key bytes are zeroed before the new ones replace them.
  key_.fill('\0');
  key_ = AnsiFromText(key);
}

// InitKey runs on every call, so the tables are rebuilt from the current key each time.
void TCrypto::Prepare() {
  InitKey();
  if (CipherMode == ECBMode) return;
  // An empty vector is filled with blockSize_ random characters with codes 33 to 125, seeded from
  // the clock. The vector is stored back in IVector so the caller can read it for decryption.
  if (IVector.isEmpty()) {
    QRandomGenerator rng(static_cast<quint32>(QDateTime::currentMSecsSinceEpoch()));
    QString v;
    for (int i = 0; i < blockSize_; ++i) v += QChar(char16_t(33 + rng.bounded(93)));
    IVector = v;
  }
  // The vector's single-byte form is cut to the block size and then padded with zero bytes;
  // "abcde" gives a b c d e 0 0 0 for an 8-byte block.
  chain_ = AnsiFromText(IVector).left(blockSize_);
  chain_.append(QByteArray(blockSize_ - chain_.size(), '\0'));
}

void TCrypto::Encrypt() { Run(true); }
void TCrypto::Decrypt() { Run(false); }

void TCrypto::Run(bool encrypt) {
  // Only encryption checks the key; decryption runs under any key.
  if (encrypt && !KeyUsable()) throw std::invalid_argument("the key must be 8 to 65 characters long");
  Prepare();
  if (InputType == SourceFile) {
    ProcessFile(encrypt);
    return;
  }
  if (InputType == SourceString) {
    work_ = AnsiFromText(InputString);
  } else {
    if (InputLength < 0 || InputLength > 65535)
      throw std::invalid_argument("cipher input length out of range");
    // A null buffer gives empty input whatever InputLength says.
    work_ = QByteArray(static_cast<const char*>(InputBuffer), InputBuffer ? InputLength : 0);
  }
  InputLength = int(work_.size());
  if (encrypt)
    EncryptBuffer();
  else
    DecryptBuffer();
  // The count becomes the output size: 13 input bytes come out as 16 in ECB or CBC, and as 13 in
  // CFB. OutputBuffer must hold that many bytes.
  InputLength = int(work_.size());
  if (OutputBuffer && !work_.isEmpty()) std::memmove(OutputBuffer, work_.constData(), work_.size());
}

void TCrypto::ProcessFile(bool encrypt) {
  QFile in(InputFilePath);
  if (!in.open(QIODevice::ReadOnly))
    throw std::runtime_error(("Cannot open file " + InputFilePath).toStdString());
  QFile out(OutputFilePath);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw std::runtime_error(("Cannot create file " + OutputFilePath).toStdString());
  for (;;) {
    // 4096 is a multiple of 8, so only the last, short chunk is padded. A read of fewer than 4096
    // bytes marks the end, and an empty read writes nothing.
    work_ = in.read(4096);
    const bool last = work_.size() < 4096;
    if (!work_.isEmpty()) {
      if (encrypt)
        EncryptBuffer();
      else
        DecryptBuffer();
      if (out.write(work_) != work_.size()) break;
    }
    if (last) break;
  }
  InputLength = int(work_.size());
}

void TCrypto::EncryptBuffer() {
  const int bs = blockSize_;
  auto* data = reinterpret_cast<uint8_t*>(work_.data());
  // In CFB the enciphered register is XORed into up to one block, and each full ciphertext block
  // becomes the next register. A short final block needs no padding; for 13 bytes, the last 5
  // bytes use the first 5 keystream bytes.
  if (CipherMode == CFBMode) {
    for (int pos = 0; pos < work_.size(); pos += bs) {
      const int n = std::min(bs, int(work_.size()) - pos);
      QByteArray reg = chain_;
      EncipherBlock(reinterpret_cast<uint8_t*>(reg.data()));
      for (int i = 0; i < n; ++i) data[pos + i] ^= uint8_t(reg[i]);
      if (n == bs) chain_ = QByteArray(reinterpret_cast<const char*>(data + pos), bs);
    }
    return;
  }
  // ECB and CBC work on whole blocks, so zero bytes are added (13 becomes 16). The pointer is
  // fetched again because append may move the data.
  if (work_.size() % bs) work_.append(QByteArray(bs - work_.size() % bs, '\0'));
  data = reinterpret_cast<uint8_t*>(work_.data());
  for (int pos = 0; pos < work_.size(); pos += bs) {
    // CBC XORs each plaintext block with the previous ciphertext, starting with the vector, before
    // enciphering it.
    if (CipherMode == CBCMode)
      for (int i = 0; i < bs; ++i) data[pos + i] ^= uint8_t(chain_[i]);
    EncipherBlock(data + pos);
    if (CipherMode == CBCMode) chain_ = QByteArray(reinterpret_cast<const char*>(data + pos), bs);
  }
}

void TCrypto::DecryptBuffer() {
  const int bs = blockSize_;
  auto* data = reinterpret_cast<uint8_t*>(work_.data());
  if (CipherMode == CFBMode) {
    for (int pos = 0; pos < work_.size(); pos += bs) {
      const int n = std::min(bs, int(work_.size()) - pos);
      QByteArray reg = chain_;
      EncipherBlock(reinterpret_cast<uint8_t*>(reg.data()));
      // The register must take the ciphertext before the XOR below overwrites it in place.
      if (n == bs) chain_ = QByteArray(reinterpret_cast<const char*>(data + pos), bs);
      for (int i = 0; i < n; ++i) data[pos + i] ^= uint8_t(reg[i]);
    }
    return;
  }
  // The zero padding added on encryption stays in the decrypted output.
  if (work_.size() % bs) work_.append(QByteArray(bs - work_.size() % bs, '\0'));
  data = reinterpret_cast<uint8_t*>(work_.data());
  for (int pos = 0; pos < work_.size(); pos += bs) {
    QByteArray cipherBlock;
    // The ciphertext is saved before the in-place decipher destroys it, because it is the next
    // block's chain value.
    if (CipherMode == CBCMode) cipherBlock = QByteArray(reinterpret_cast<const char*>(data + pos), bs);
    DecipherBlock(data + pos);
    if (CipherMode == CBCMode) {
      for (int i = 0; i < bs; ++i) data[pos + i] ^= uint8_t(chain_[i]);
      chain_ = cipherBlock;
    }
  }
}

// ---------------------------------------------------------------------------

TBlowFish::TBlowFish() : TCrypto(8) {
  // The object holds the starting tables before any key is set; InitKey reloads them on every
  // call.
  std::memcpy(p_, backup_detail::kPiP, sizeof p_);
  std::memcpy(s_, backup_detail::kPiS, sizeof s_);
}

TBlowFish::~TBlowFish() {
  std::memset(p_, 0, sizeof p_);
  std::memset(s_, 0, sizeof s_);
}

// The four bytes of x, most significant first, index the four S-boxes; the results are added,
// XORed, then added, all mod 2^32.
inline uint32_t TBlowFish::F(uint32_t x) const {
  return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
}

// P[0] goes in first, P[1] to P[16] feed 16 rounds taken in pairs, P[17] goes in last, and the
// halves come out swapped.
inline void TBlowFish::Encipher(uint32_t& l, uint32_t& r) const {
  uint32_t L = l ^ p_[0], R = r;
  for (int i = 1; i <= 15; i += 2) {
    R ^= F(L) ^ p_[i];
    L ^= F(R) ^ p_[i + 1];
  }
  R ^= p_[17];
  l = R;
  r = L;
}

// The same steps as Encipher with the P entries in reverse order: P[17] first and P[0] last.
inline void TBlowFish::Decipher(uint32_t& l, uint32_t& r) const {
  uint32_t L = l ^ p_[17], R = r;
  for (int i = 16; i >= 2; i -= 2) {
    R ^= F(L) ^ p_[i];
    L ^= F(R) ^ p_[i - 1];
  }
  R ^= p_[0];
  l = R;
  r = L;
}

namespace {
// Big-endian: the bytes 01 02 03 04 give 0x01020304.
inline uint32_t LoadBE(const uint8_t* b) {
  return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}
inline void StoreBE(uint8_t* b, uint32_t v) {
  b[0] = uint8_t(v >> 24);
  b[1] = uint8_t(v >> 16);
  b[2] = uint8_t(v >> 8);
  b[3] = uint8_t(v);
}
}  // namespace

void TBlowFish::EncipherBlock(uint8_t* block) {
  uint32_t l = LoadBE(block), r = LoadBE(block + 4);
  Encipher(l, r);
  StoreBE(block, l);
  StoreBE(block + 4, r);
}

void TBlowFish::DecipherBlock(uint8_t* block) {
  uint32_t l = LoadBE(block), r = LoadBE(block + 4);
  Decipher(l, r);
  StoreBE(block, l);
  StoreBE(block + 4, r);
}

// Bytes past the last whole block are left as they are; no key schedule runs here.
void TBlowFish::EncryptECB(uint8_t* data, size_t count) {
  for (size_t pos = 0; pos + 8 <= count; pos += 8) EncipherBlock(data + pos);
}

void TBlowFish::DecryptECB(uint8_t* data, size_t count) {
  for (size_t pos = 0; pos + 8 <= count; pos += 8) DecipherBlock(data + pos);
}

void TBlowFish::InitKey() {
  // The tables are reset so a previous key leaves no trace in the schedule.
  std::memcpy(p_, backup_detail::kPiP, sizeof p_);
  std::memcpy(s_, backup_detail::kPiS, sizeof s_);
  // A key text outside 8..65 characters is dropped: the cipher then runs on
  // its starting tables alone. Archives written that way must stay readable.
  if (!KeyLengthUsed(int(key_.size()))) return;
  const auto* key = reinterpret_cast<const uint8_t*>(key_.constData());
  const int len = int(key_.size());
  int k = 0;
  // Key bytes are taken cyclically, four per word, most significant first. With a 10-byte key,
  // P[2] takes bytes 8, 9, 0 and 1.
  for (int i = 0; i < 18; ++i) {
    uint32_t w = 0;
    for (int j = 0; j < 4; ++j) {
      w = (w << 8) | key[k];
      k = (k + 1) % len;
    }
    p_[i] ^= w;
  }
  // Starting from an all-zero block, each encryption uses the tables as updated so far. Its output
  // replaces two P entries at a time and then every S-box entry, which takes 9 + 512 = 521
  // encryptions.
  uint32_t l = 0, r = 0;
  for (int i = 0; i < 18; i += 2) {
    Encipher(l, r);
    p_[i] = l;
    p_[i + 1] = r;
  }
  for (auto& box : s_) {
    for (int i = 0; i < 256; i += 2) {
      Encipher(l, r);
      box[i] = l;
      box[i + 1] = r;
    }
  }
}

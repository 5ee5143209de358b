// The block cipher of backup archives: Blowfish as published by its author,
// packaged as a small component with three modes of operation. The engine
// uses byte-array input in ECB mode only.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

enum TSourceType { SourceFile = 0, SourceByteArray = 1, SourceString = 2 };
enum TCipherMode { ECBMode = 0, CBCMode = 1, CFBMode = 2 };

class TCrypto {
 public:
  virtual ~TCrypto();
  TCrypto(const TCrypto&) = delete;
  TCrypto& operator=(const TCrypto&) = delete;

  // The key text (the password). Its characters' Windows-1252 codes are the
  // key bytes.
  void SetKey(const QString& key);

  TSourceType InputType = SourceByteArray;
  QString InputFilePath;
  QString OutputFilePath;
  QString InputString;
  // Number of input bytes for byte-array input; afterwards the number of
  // output bytes (ECB and CBC raise it to the next multiple of the block
  // size). At most 65,535.
  int InputLength = 0;
  TCipherMode CipherMode = ECBMode;
  QString IVector;
  // Byte-array input and output; set by the caller. Output may equal input.
  const void* InputBuffer = nullptr;
  void* OutputBuffer = nullptr;

  // Each call starts again from the key schedule and the vector: nothing
  // carries over from one call to the next. File errors throw
  // std::runtime_error. Encrypt throws std::invalid_argument for a key the
  // cipher would not use, instead of producing text that is not encrypted.
  void Encrypt();
  void Decrypt();
  // The bytes the last call produced (also copied to OutputBuffer when set).
  const QByteArray& Output() const { return work_; }

  int BlockSize() const { return blockSize_; }

 protected:
  explicit TCrypto(int blockSize);
  virtual void EncipherBlock(uint8_t* block) = 0;
  virtual void DecipherBlock(uint8_t* block) = 0;
  virtual void InitKey() = 0;
  // Whether the key text is one the key schedule uses.
  virtual bool KeyUsable() const { return true; }
  virtual void EncryptBuffer();
  virtual void DecryptBuffer();

  QByteArray key_;  // key bytes

 private:
  void Run(bool encrypt);
  void Prepare();
  void ProcessFile(bool encrypt);

  int blockSize_;
  QByteArray work_;
  QByteArray chain_;
};

class TBlowFish : public TCrypto {
 public:
  TBlowFish();
  ~TBlowFish() override;

  // Key texts of 8 to 65 characters key the cipher. Encrypting under any
  // other is refused; decrypting under one uses the starting tables alone, as
  // archives written that way by earlier versions were.
  static constexpr int kMinKeyLength = 8;
  static constexpr int kMaxKeyLength = 65;
  static bool KeyLengthUsed(int characters) { return characters >= kMinKeyLength && characters <= kMaxKeyLength; }

  // Runs the key schedule for the current key; then EncryptECB/DecryptECB can
  // be used any number of times without repeating it. These two check
  // nothing: a caller encrypting checks KeyLengthUsed first.
  void PrepareKey() { InitKey(); }
  // Transforms whole 8-byte blocks in place; `count` must be a multiple of 8.
  void EncryptECB(uint8_t* data, size_t count);
  void DecryptECB(uint8_t* data, size_t count);

 protected:
  void EncipherBlock(uint8_t* block) override;
  void DecipherBlock(uint8_t* block) override;
  void InitKey() override;
  bool KeyUsable() const override { return KeyLengthUsed(int(key_.size())); }

 private:
  uint32_t F(uint32_t x) const;
  void Encipher(uint32_t& l, uint32_t& r) const;
  void Decipher(uint32_t& l, uint32_t& r) const;

  uint32_t p_[18];
  uint32_t s_[4][256];
};

/*
 * Checks TBlowFish against fixed hex key, plaintext and ciphertext rows, then exercises its modes,
 * key-length rule and input sources. Each test keys an object with SetKey, sets its mode and input
 * fields, and calls Encrypt or Decrypt. The Cipher helper wires a byte array in as the input
 * buffer and trims the output to the length the object writes back into InputLength. The tests
 * show four things: ECB pads to whole 8-byte blocks and treats each block alone; CBC and CFB chain
 * blocks through IVector; keys outside 8 to 65 characters are refused for encryption; decryption
 * under such keys falls back to the starting tables.
 */
#include <gtest/gtest.h>

#include "backup/backup_support.h"
#include "backup/blowfish.h"
#include "support/temp_dir.h"

namespace {

// The key column is hex, so it is decoded to raw bytes first and then given to SetKey as text
// through TextFromAnsi.
QString KeyText(const char* hex) { return TextFromAnsi(QByteArray::fromHex(hex)); }

// Runs one pass over a byte array. After the call, InputLength holds the number of bytes produced,
// so a 5-byte ECB input comes back as 8 bytes and a 45-byte CFB input as 45.
QByteArray Cipher(TBlowFish& bf, const QByteArray& input, bool encrypt) {
  QByteArray in = input;
  // The 8 spare bytes leave room for padding up to a whole block: 45 bytes in CBC give 48, and 5
  // bytes in ECB give 8.
  QByteArray out(input.size() + 8, '\0');
  bf.InputType = SourceByteArray;
  bf.InputBuffer = in.constData();
  bf.OutputBuffer = out.data();
  bf.InputLength = int(in.size());
  encrypt ? bf.Encrypt() : bf.Decrypt();
  // InputLength was rewritten by the pass to the output length, so this cuts off the unused spare
  // bytes.
  return out.left(bf.InputLength);
}

}  // namespace

// Eric Young's published Blowfish vectors (ECB): key, plaintext, ciphertext.
TEST(BlowFish, PublishedEcbVectors) {
  static const char* const vectors[][3] = {
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
      {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
      {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
      {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
      {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
      {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
      {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
      {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
      {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
      {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
      {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
      {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
      {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
      {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
      {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
      {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
      {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
      {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
      {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
      {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
      {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
      {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
      {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
      {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
      {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
      {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
      {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
      {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
      {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
      {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
      {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
      // Longer keys from the same set (plaintext FEDCBA9876543210).
      {"F0E1D2C3B4A5968778", "FEDCBA9876543210", "15750E7A4F4EC577"},
      {"F0E1D2C3B4A5968778695A4B3C2D1E0F", "FEDCBA9876543210", "93142887EE3BE15C"},
      {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210", "05044B62FA52D080"},
  };
  for (const auto& v : vectors) {
    // Failures inside the loop are tagged with the row's key hex.
    SCOPED_TRACE(v[0]);
    // A fresh object per row, so no key schedule from an earlier row is reused.
    TBlowFish bf;
    bf.SetKey(KeyText(v[0]));
    const QByteArray plain = QByteArray::fromHex(v[1]);
    const QByteArray cipher = QByteArray::fromHex(v[2]);
    // toHex yields lowercase digits, while the table is written in uppercase.
    EXPECT_EQ(Cipher(bf, plain, true).toHex().toUpper(), QByteArray(v[2]));
    // Both sides are exactly one block, so the decrypted bytes must match with no padding.
    EXPECT_EQ(Cipher(bf, cipher, false), plain);
  }
}

// "12345" is padded with zero bytes to one 8-byte block, and decrypting returns those three NULs
// too. Two equal 8-byte halves encrypt to equal halves, because ECB treats each block alone.
TEST(BlowFish, EcbFillsToWholeBlocksAndRepeats) {
  TBlowFish bf;
  bf.SetKey("password");
  const QByteArray five("12345");
  const QByteArray enc = Cipher(bf, five, true);
  EXPECT_EQ(enc.size(), 8);
  EXPECT_EQ(Cipher(bf, enc, false), QByteArray("12345\0\0\0", 8));
  const QByteArray twice = Cipher(bf, QByteArray("ABCDEFGHABCDEFGH"), true);
  EXPECT_EQ(twice.left(8), twice.mid(8));
  EXPECT_EQ(twice.left(8), Cipher(bf, "ABCDEFGH", true));  // no state carries over between calls
}

// Keys of 8 to 65 characters key the cipher. Encrypting under any other is
// refused; decrypting under one uses the starting tables alone, so that
// archives written that way earlier stay readable.
TEST(BlowFish, KeysOutsideEightToSixtyFiveAreRefusedForEncryption) {
  const QByteArray block("ABCDEFGH");
  const auto encryptWith = [&](const QString& key) {
    TBlowFish bf;
    bf.SetKey(key);
    return Cipher(bf, block, true);
  };
  // The block as the unkeyed starting tables alone encrypt it. A refused key must decrypt exactly
  // this back to the plaintext.
  QByteArray unkeyed = block;  // the starting tables alone
  {
    TBlowFish raw;
    raw.PrepareKey();
    raw.EncryptECB(reinterpret_cast<uint8_t*>(unkeyed.data()), size_t(unkeyed.size()));
  }
  // The cases are empty, one character short of the minimum, one over the maximum, and far over
  // it.
  for (const QString& key : {QString(), QString(7, 'k'), QString(66, 'k'), QString(200, 'z')}) {
    SCOPED_TRACE(key.size());
    // SetKey runs unguarded elsewhere in this loop, so the refusal comes from the encrypt pass,
    // not from keying.
    EXPECT_THROW(encryptWith(key), std::invalid_argument);
    TBlowFish bf;
    bf.SetKey(key);
    // Under a refused key, decryption undoes only the starting tables and gets the block back.
    EXPECT_EQ(Cipher(bf, unkeyed, false), block);
  }
  // At both limits, 8 and 65 characters, the key changes the output.
  EXPECT_NE(encryptWith(QString(8, 'k')), unkeyed);
  EXPECT_NE(encryptWith(QString(65, 'k')), unkeyed);
  EXPECT_NE(encryptWith(QString(64, 'k') + 'z'), unkeyed);
  EXPECT_NE(encryptWith(QString(64, 'k') + 'z'), encryptWith(QString(65, 'k')));  // the 65th counts
  // KeyLengthUsed applies the same 8 to 65 rule without needing an object.
  EXPECT_FALSE(TBlowFish::KeyLengthUsed(7));
  EXPECT_TRUE(TBlowFish::KeyLengthUsed(8));
  EXPECT_TRUE(TBlowFish::KeyLengthUsed(65));
  EXPECT_FALSE(TBlowFish::KeyLengthUsed(66));
}

TEST(BlowFish, ChainedModesRoundTrip) {
  const QByteArray text("Policy renewal for the Smith household, 2026.");
  for (TCipherMode mode : {CBCMode, CFBMode}) {
    SCOPED_TRACE(int(mode));
    TBlowFish bf;
    bf.SetKey("a secret key");
    bf.CipherMode = mode;
    bf.IVector = "12345678";
    const QByteArray enc = Cipher(bf, text, true);
    // CFB keeps the 45-byte length, while CBC pads it to 48, the next multiple of 8.
    EXPECT_EQ(enc.size(), mode == CFBMode ? text.size() : 48);
    const QByteArray dec = Cipher(bf, enc, false);
    // Only the first 45 bytes are compared, because CBC decryption also returns the padding bytes.
    EXPECT_EQ(dec.left(text.size()), text);
    // Identical plaintext blocks do not give identical ciphertext blocks.
    const QByteArray same = Cipher(bf, QByteArray(16, 'A'), true);
    // Unlike the ECB test, chaining makes two identical 'A' blocks encrypt differently.
    EXPECT_NE(same.left(8), same.mid(8, 8));
  }
  // An empty vector is made up once and then kept.
  TBlowFish bf;
  // IVector is left empty here. The encrypt pass fills it with 8 bytes and keeps them, and the
  // decrypt on the same object reads them back.
  bf.SetKey("a secret key");
  bf.CipherMode = CBCMode;
  const QByteArray enc = Cipher(bf, text, true);
  EXPECT_EQ(bf.IVector.size(), 8);
  EXPECT_EQ(Cipher(bf, enc, false).left(text.size()), text);
}

TEST(BlowFish, StringAndFileInput) {
  TempDir dir;
  // 10003 bytes end 3 bytes into block 1251, so the encrypted file is 1251 × 8 = 10008 bytes.
  QByteArray data(10003, '\0');
  // Since 31 is odd, i*31 mod 256 runs through every byte value in each 256-byte stretch.
  for (int i = 0; i < data.size(); ++i) data[i] = char(i * 31);
  const QString plain = dir.write("plain.bin", data);
  TBlowFish bf;
  bf.SetKey("file key 123");
  bf.InputType = SourceFile;
  bf.InputFilePath = plain;
  bf.OutputFilePath = dir.file("enc.bin");
  bf.Encrypt();
  EXPECT_EQ(readFileBytes(dir.file("enc.bin")).size(), 10008);  // last piece filled to 8
  bf.InputFilePath = dir.file("enc.bin");
  bf.OutputFilePath = dir.file("dec.bin");
  bf.Decrypt();
  // Only the original length is compared, because the 5 padding bytes follow it.
  EXPECT_EQ(readFileBytes(dir.file("dec.bin")).left(data.size()), data);

  // This is the string source. With OutputBuffer cleared, the result is read back through Output()
  // rather than written to a caller's buffer.
  bf.InputType = SourceString;
  bf.InputString = "ABCDEFGH";
  bf.OutputBuffer = nullptr;
  bf.Encrypt();
  EXPECT_EQ(bf.InputLength, 8);
  TBlowFish other;
  other.SetKey("file key 123");
  // A second object with the same key gives the expected block. This shows string input encrypts
  // like a byte array, and that the file runs left bf's key working.
  EXPECT_EQ(bf.Output(), Cipher(other, "ABCDEFGH", true));
}

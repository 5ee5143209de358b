/*
 * Unit tests for the backup support helpers: the file checksum, size texts, text and hex helpers,
 * pattern deletion, set-file escaping and stamps, the CRLF log file, and the error-text and
 * result-code tables. Each test calls the helpers directly, and TempDir supplies throwaway files;
 * the tests share no state.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "backup/backup_errors.h"
#include "backup/backup_support.h"
#include "backup/ini_escape.h"
#include "backup/log_file.h"
#include "support/temp_dir.h"

// The register starts at kFileCRCStart and is returned without the final complement; inverting it
// gives the standard CRC-32. An empty file and a missing file both give 0xFFFFFFFF.
TEST(FileChecksum, HasNoFinalInversion) {
  EXPECT_EQ(UpdateFileCRC(kFileCRCStart, "abc", 3), 0xCADBBE3Du);
  EXPECT_EQ(~UpdateFileCRC(kFileCRCStart, "123456789", 9), 0xCBF43926u);  // the usual check value
  TempDir dir;
  EXPECT_EQ(FileCRC32(dir.write("abc.txt", "abc")), 0xCADBBE3Du);
  EXPECT_EQ(FileCRC32(dir.write("empty.txt", "")), 0xFFFFFFFFu);
  EXPECT_EQ(FileCRC32(dir.file("missing.txt")), 0xFFFFFFFFu);
  // Larger than one read buffer, and split arbitrarily: the same register.
  QByteArray big(200000, 'x');
  // char(i * 7) wraps modulo 256, which varies the bytes so that a lost or repeated chunk changes
  // the register.
  for (int i = 0; i < big.size(); ++i) big[i] = char(i * 7);
  const uint32_t whole = UpdateFileCRC(kFileCRCStart, big.constData(), big.size());
  // Splitting at 777 bytes checks that feeding the register in two calls equals one call over the
  // whole buffer.
  EXPECT_EQ(UpdateFileCRC(UpdateFileCRC(kFileCRCStart, big.constData(), 777), big.constData() + 777,
                          big.size() - 777),
            whole);
  // FileCRC32 must carry the register across its buffered reads to match the single-call value.
  EXPECT_EQ(FileCRC32(dir.write("big.bin", big)), whole);
}

TEST(SizeTexts, FollowTheirThresholds) {
  struct Case {
    qint64 n;
    const char* text32;
    const char* text64;
  } cases[] = {
      {0, "     0", "     0"},
      {512, "   512", "   512"},
      {2048, "   2.0k", "  2048"},
      {2049, "   2.0k", "   2.0 k"},
      {3072, "   3.0k", "   3.0 k"},
      {2097151, "2048.0k", "2048.0 k"},
      {2097152, "   2.0M", "2048.0 k"},
  };
  // The 32-bit text switches to k at 2048 while the 64-bit text switches only at 2049. At 2097152
  // the 32-bit text moves to M while the 64-bit text still shows 2048.0 k.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(SizeText32(int32_t(c.n)), QString::fromLatin1(c.text32));
    EXPECT_EQ(SizeText64(c.n), QString::fromLatin1(c.text64));
  }
  // 3 << 40 bytes gives "3.0 T" and 5 << 30 gives "5.0 G", so each larger unit is a factor of
  // 1024.
  EXPECT_EQ(SizeText64(qint64(3) << 40), QStringLiteral("   3.0 T"));
  EXPECT_EQ(SizeText64(qint64(5) << 30), QStringLiteral("   5.0 G"));
}

TEST(TextHelpers, BehaveAsDocumented) {
  // An empty path stays empty, and an existing trailing backslash is not doubled.
  EXPECT_EQ(AddBackslash(""), "");
  EXPECT_EQ(AddBackslash("C:\\DATA"), "C:\\DATA\\");
  EXPECT_EQ(AddBackslash("C:\\DATA\\"), "C:\\DATA\\");
  EXPECT_EQ(PadLeftText(7, 3, '0'), "007");
  // Padding never truncates: 1000 at width 3 keeps all four digits.
  EXPECT_EQ(PadLeftText(1000, 3, '0'), "1000");
  EXPECT_EQ(TextLeftPart("abcdef", 2), "ab");
  EXPECT_EQ(TextRightPart("abcdef", 2), "ef");
  // Asking for more characters than exist returns the whole text.
  EXPECT_EQ(TextRightPart("ab", 5), "ab");
  QString text = "key=value=x";
  // CutTextAt returns the part before the first separator and leaves the rest in its argument.
  // With no separator it returns everything and empties the argument.
  EXPECT_EQ(CutTextAt(text, "="), "key");
  EXPECT_EQ(text, "value=x");
  QString none = "plain";
  EXPECT_EQ(CutTextAt(none, "="), "plain");
  EXPECT_TRUE(none.isEmpty());
  EXPECT_EQ(IntToHexText(0xABC, 6), "000ABC");
  quint64 v = 0;
  EXPECT_TRUE(HexTextToInt("7ABBCCDD", v));
  EXPECT_EQ(v, 0x7ABBCCDDu);
  // Any non-hex character makes the parse fail.
  EXPECT_FALSE(HexTextToInt("12G", v));
  // Both conversions use a single-byte code page in which the euro sign is 0x80 and é is 0xE9.
  EXPECT_EQ(AnsiFromText(QStringLiteral("\u20AC\u00E9")), QByteArray("\x80\xE9"));
  EXPECT_EQ(TextFromAnsi(QByteArray("\x80\xE9")), QStringLiteral("\u20AC\u00E9"));
}

TEST(DeleteMatchingFiles, DeletesFilesOfTheFolderOnly) {
  TempDir dir;
  dir.write("a.txt", "1");
  dir.write("B.TXT", "2");
  dir.write("noext", "3");
  dir.write("sub/c.txt", "4");
  QFile::setPermissions(dir.file("a.txt"), QFileDevice::ReadOwner);
  // The read-only a.txt and the upper-case B.TXT both count, and sub/c.txt is untouched.
  EXPECT_EQ(DeleteMatchingFiles(dir.path() + "/*.txt"), 2);
  EXPECT_TRUE(QFile::exists(dir.file("noext")));
  // Only noext is left at the top level, so the count of 1 shows that "*.*" also matches names
  // without a dot.
  EXPECT_EQ(DeleteMatchingFiles(dir.path() + "/*.*"), 1);  // files without an extension too
  EXPECT_TRUE(QFile::exists(dir.file("sub/c.txt")));
  EXPECT_EQ(DeleteMatchingFiles(""), 0);
}

TEST(SetFileValues, EscapeAndUnescape) {
  // Escaped characters become \x plus two upper-case hex digits of their code-page byte.
  // Backslash, quote, tab and é are escaped, and the euro sign stays as it is.
  EXPECT_EQ(EscapeSetFileValue("C:\\Data"), "C:\\x5CData");
  EXPECT_EQ(UnescapeSetFileValue("C:\\x5CData"), "C:\\Data");
  EXPECT_EQ(EscapeSetFileValue("it's\t\u00E9"), "it\\x27s\\x09\\xE9");
  EXPECT_EQ(UnescapeSetFileValue("it\\x27s\\x09\\xE9"), "it's\t\u00E9");
  EXPECT_EQ(EscapeSetFileValue("\u20AC ok"), "\u20AC ok");  // code 0x80 stays
  // The second character of an escape is not looked at; other hex digits count 0.
  EXPECT_EQ(UnescapeSetFileValue("\\y41\\xg1"), QString("A") + QChar(0x01));
  const QString all = [] {
    QString s;
    // Every code-page byte except 0 goes through the escape round trip.
    for (int c = 1; c < 256; ++c) s += TextFromAnsi(QByteArray(1, char(c)));
    return s;
  }();
  EXPECT_EQ(UnescapeSetFileValue(EscapeSetFileValue(all)), all);
}

TEST(SetFileValues, ListsAndStamps) {
  // JoinTabList puts a tab after every item, so three items give three tabs. Splitting keeps the
  // empty middle item and drops the empty piece after the final tab.
  EXPECT_EQ(EscapeSetFileValue(JoinTabList({"a", "", "b"})), "a\\x09\\x09b\\x09");
  EXPECT_EQ(SplitTabList(UnescapeSetFileValue("a\\x09\\x09b\\x09")), (QStringList{"a", "", "b"}));
  EXPECT_EQ(JoinTabList({}), "");
  EXPECT_TRUE(SplitTabList("").isEmpty());
  // A last item without a trailing tab is still taken.
  EXPECT_EQ(SplitTabList("a\tlast"), (QStringList{"a", "last"}));

  const QDateTime moment(QDate(2026, 12, 12), QTime(9, 5, 0));
  // The stamp is zero-padded year/month/day and 24-hour time. Month 13 and unparsable text both
  // throw std::invalid_argument.
  EXPECT_EQ(SetFileStampText(moment), "2026/12/12 09:05:00");
  EXPECT_EQ(ParseSetFileStamp("2026/12/12 09:05:00"), moment);
  EXPECT_THROW(ParseSetFileStamp("2026/13/12 09:05:00"), std::invalid_argument);
  EXPECT_THROW(ParseSetFileStamp("garbage"), std::invalid_argument);
}

class LogFileTest : public ::testing::Test {
 protected:
  TempDir dir;
  QString name = dir.file("backup.log");
  QByteArray content() const { return readFileBytes(name); }
};

TEST_F(LogFileTest, WritesLinesWithCrLfAndCountsThem) {
  TLogFile log(name);
  // LineCount is -1 until the log is opened, and a line written while closed is dropped.
  EXPECT_EQ(log.LineCount(), -1);
  log.WriteLine("ignored while closed");
  log.Rewrite();
  log.WriteLine("one");
  log.WriteLine("two");
  EXPECT_EQ(log.LineCount(), 2);
  log.Close();
  // Each line ends in CR LF. Append reopens the file and adds after the existing lines.
  EXPECT_EQ(content(), "one\r\ntwo\r\n");
  log.Append();
  log.WriteLine("three");
  log.Close();
  EXPECT_EQ(content(), "one\r\ntwo\r\nthree\r\n");
}

TEST_F(LogFileTest, InsertsBeforeOldLines) {
  dir.write("backup.log", "old1\r\nold2\r\nold3\r\n");
  {
    TLogFile log(name);
    // InsertAt(1) places the new lines before the first old line; closing at the end of the scope
    // copies the old lines back and removes COPYTMP.TMP.
    log.InsertAt(1);
    log.WriteLine("new1");
    log.WriteLine("new2");
  }
  EXPECT_EQ(content(), "new1\r\nnew2\r\nold1\r\nold2\r\nold3\r\n");
  EXPECT_FALSE(QFile::exists(dir.file("COPYTMP.TMP")));

  TLogFile log(name);
  log.InsertAt(3);
  // InsertAt(3) puts "middle" before the third line of the file as it now stands, which is old1.
  log.WriteLine("middle");
  log.Append();  // the rest follows, then appending goes on at the end
  log.WriteLine("end");
  log.Close();
  EXPECT_EQ(content(), "new1\r\nnew2\r\nmiddle\r\nold1\r\nold2\r\nold3\r\nend\r\n");

  TLogFile again(name);
  again.InsertAt(2);
  again.WriteLine("dropped rest");
  again.Rewrite();  // a rewrite drops the remaining old lines
  again.WriteLine("fresh");
  again.Close();
  // The line written after InsertAt(2) is lost as well, so only "fresh" remains.
  EXPECT_EQ(content(), "fresh\r\n");
}

TEST_F(LogFileTest, ReportsALogThatCannotBeCreated) {
  TLogFile log(dir.file("no/such/folder/x.log"));
  // A log in a missing folder throws ELogFileError on Rewrite and stays unopened.
  EXPECT_THROW(log.Rewrite(), ELogFileError);
  EXPECT_EQ(log.LineCount(), -1);
}

TEST(BackupErrorMessage, GivesTheUsersTexts) {
  EXPECT_EQ(BackupErrorMessage(1), "Error due to illegal values of parameters.");
  EXPECT_EQ(BackupErrorMessage(8),
            "Error because backup archive contained no valid header and is probably no or a "
            "damaged archive.");
  EXPECT_EQ(BackupErrorMessage(12), "Abortion by the calling application / user.");
  EXPECT_EQ(BackupErrorMessage(14), "Password used must be at least 8 characters long");
  EXPECT_EQ(BackupErrorMessage(15), "Failed to connect/write to FTP server");
  EXPECT_EQ(BackupErrorMessage(98), "Error during verification of files.");
  EXPECT_EQ(BackupErrorMessage(99), "Other error with no specific reason.");
  // Codes outside the table, including 0 and negative codes, fall back to the generic text with
  // the code embedded.
  for (int code : {0, 16, 97, -3})
    EXPECT_EQ(BackupErrorMessage(code), QString("Other error (Error code %1).").arg(code));
  // Every message for codes 1 to 15 ends in a period except codes 14 and 15.
  for (int code = 1; code <= 15; ++code) EXPECT_TRUE(BackupErrorMessage(code).endsWith('.') ||
                                                     code == 14 || code == 15);
}

TEST(BackupResultCode, MapsEngineErrorsAndOthers) {
  // Engine exceptions map to their own codes, and any other std::exception maps to 99.
  EXPECT_EQ(BackupResultCode(EUB_UserAbortion("x")), 12);
  EXPECT_EQ(BackupResultCode(EUB_NoProperBackup("x")), 8);
  EXPECT_EQ(BackupResultCode(std::runtime_error("x")), 99);
}

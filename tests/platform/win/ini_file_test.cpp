/*
 * Tests TIniFile on real files in a fresh temporary folder and compares exact file bytes after
 * each write. The reading tests run once per line ending on the same sample. The writing tests
 * show that a change edits only its own line, keeps key order, line endings, encoding and the
 * bytes of other lines, and rereads the file so the changes of another writer are seen. The last
 * group checks that failed writes throw, or return false when raising is turned off, and leave the
 * file unchanged.
 */
#include <gtest/gtest.h>

#include "platform/win/ini_file.h"
#include "support/temp_dir.h"

namespace {

// One sample covers a duplicate key, an empty value, padded names and values, a quoted value, a
// comment line, non-numeric, negative, hex, flag and float values, and a section name with a
// space.
const char* const kSample =
    "[Directories]\n"
    "Data=C:\\DATA\n"
    "Empty=\n"
    "  Spaced  =  value with spaces  \n"
    "Quoted=\"  q  \"\n"
    "; Commented=1\n"
    "Data=second copy\n"
    "\n"
    "[Defaults]\n"
    "HintPause=abc\n"
    "ReminderInterval=45000\n"
    "Neg= -5\n"
    "Hex=0x1F\n"
    "Flag=1\n"
    "FlagOff=0\n"
    "FlagText=yes\n"
    "Float=1.25\n"
    "\n"
    "[Local Prefixes]\n"
    "555=1\n"
    "123=0\n"
    "444=1\n";

// Replaces every "\n", so an eol of "\n" leaves the text as it is.
QByteArray withEnding(const char* text, const char* eol) {
  QByteArray s(text);
  s.replace("\n", eol);
  return s;
}

// Both line endings must read alike.
class IniReading : public ::testing::TestWithParam<const char*> {
 protected:
  // `dir` is declared before `path`, so it is built first; `path`'s initializer writes into it.
  TempDir dir;
  QString path = dir.write("ZOZUV.INI", withEnding(kSample, GetParam()));
};

TEST_P(IniReading, StringsAndDefaults) {
  TIniFile ini(path);
  struct Case {
    const char* section;
    const char* key;
    // The value "<def>" marks the cases where the default passed at the call must come back.
    const char* expected;
  } cases[] = {
      {"Directories", "Data", "C:\\DATA"},        // first of two copies
      {"directories", "DATA", "C:\\DATA"},        // case ignored
      {"Directories", "Empty", ""},               // present but empty: not the default
      {"Directories", "Spaced", "value with spaces"},
      {"Directories", "Quoted", "  q  "},
      {"Directories", "Commented", "<def>"},      // comment lines are not keys
      {"Directories", "Missing", "<def>"},
      {"NoSuchSection", "Data", "<def>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ini.ReadString(c.section, c.key, "<def>").toStdString(), c.expected) << c.section << "/" << c.key;
}

TEST_P(IniReading, NumbersAndFlags) {
  TIniFile ini(path);
  // "abc" is not a number, so the default 200 is returned and not 0.
  EXPECT_EQ(ini.ReadInteger("Defaults", "HintPause", 200), 200);  // "abc"
  EXPECT_EQ(ini.ReadInteger("Defaults", "ReminderInterval", 30000), 45000);
  EXPECT_EQ(ini.ReadInteger("Defaults", "Neg", 0), -5);
  // The "0x" prefix is accepted: 0x1F reads as 31.
  EXPECT_EQ(ini.ReadInteger("Defaults", "Hex", 0), 31);
  // An empty value is present but not numeric, so ReadInteger gives the default, while ReadString
  // gives "".
  EXPECT_EQ(ini.ReadInteger("Directories", "Empty", 7), 7);
  EXPECT_EQ(ini.ReadInteger("Defaults", "Missing", 2500), 2500);
  EXPECT_TRUE(ini.ReadBool("Defaults", "Flag", false));
  EXPECT_FALSE(ini.ReadBool("Defaults", "FlagOff", true));
  // "yes" is not numeric, so the result is whatever default is passed; the next line passes false
  // to show it is not parsed as true.
  EXPECT_TRUE(ini.ReadBool("Defaults", "FlagText", true));  // not a number: default
  EXPECT_FALSE(ini.ReadBool("Defaults", "FlagText", false));
  EXPECT_DOUBLE_EQ(ini.ReadFloat("Defaults", "Float", 0), 1.25);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("Defaults", "HintPause", 9.5), 9.5);
}

TEST_P(IniReading, SectionsAndKeysInFileOrder) {
  TIniFile ini(path);
  // Sections come back in file order and in their file spelling.
  EXPECT_EQ(ini.ReadSections(), QStringList({"Directories", "Defaults", "Local Prefixes"}));
  // The section is looked up ignoring case, but the keys keep file order, not sorted order.
  EXPECT_EQ(ini.ReadSection("local prefixes"), QStringList({"555", "123", "444"}));
  EXPECT_EQ(ini.ReadSectionValues("Local Prefixes"), QStringList({"555=1", "123=0", "444=1"}));
  EXPECT_TRUE(ini.SectionExists("DEFAULTS"));
  EXPECT_FALSE(ini.SectionExists("Labels"));
  // A key with an empty value still exists; a commented-out one does not.
  EXPECT_TRUE(ini.ValueExists("Directories", "empty"));
  EXPECT_FALSE(ini.ValueExists("Directories", "Commented"));
}

// Every IniReading test runs twice, once with CRLF and once with LF endings.
INSTANTIATE_TEST_SUITE_P(LineEndings, IniReading, ::testing::Values("\r\n", "\n"));

class IniWriting : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(IniWriting, WriteChangesOnlyItsLineAndKeepsOrder) {
  const QByteArray before = withEnding(kSample, "\r\n");
  const QString path = dir.write("STARTUP.INI", before);
  TIniFile ini(path);
  // The names are given in lower case, yet the file keeps "HintPause" and only the value changes.
  ASSERT_TRUE(ini.WriteInteger("defaults", "hintpause", 300));
  QByteArray expected = before;
  expected.replace("HintPause=abc", "HintPause=300");
  EXPECT_EQ(readFileBytes(path), expected);
  EXPECT_EQ(ini.ReadInteger("Defaults", "HintPause", 200), 300);

  // A new key goes after the section's last key, before the blank line; a
  // new section goes to the end.
  ASSERT_TRUE(ini.WriteString("Directories", "System", "C:\\SYS"));
  ASSERT_TRUE(ini.WriteBool("ClientWindow", "AutoStart", true));
  // "Data=second copy" is the last key of Directories, so "System" goes in before the blank line
  // that follows it.
  expected.replace("Data=second copy\r\n", "Data=second copy\r\nSystem=C:\\SYS\r\n");
  // The new section is appended at the end with the file's CRLF ending.
  expected += "[ClientWindow]\r\nAutoStart=1\r\n";
  EXPECT_EQ(readFileBytes(path), expected);
  // Both copies of "Data" are listed, so ReadSection does not merge duplicates.
  EXPECT_EQ(ini.ReadSection("Directories"),
            QStringList({"Data", "Empty", "Spaced", "Quoted", "Data", "System"}));
}

TEST_F(IniWriting, LfFileKeepsItsEndingsAndLastLineGetsOne) {
  const QString path = dir.write("DSTSETUP.INI", "[Directories]\nDatabase=X\n\n[Other]\nA=1");
  TIniFile ini(path);
  ASSERT_TRUE(ini.WriteString("Directories", "Database", "Y"));
  ASSERT_TRUE(ini.WriteString("Other", "B", "2"));
  // The last line "A=1" had no ending; it gets the file's "\n" before "B=2" is appended.
  EXPECT_EQ(readFileBytes(path), QByteArray("[Directories]\nDatabase=Y\n\n[Other]\nA=1\nB=2\n"));
}

TEST_F(IniWriting, NewFileAndSkeletonSections) {
  const QString path = dir.file("NEW.INI");
  TIniFile ini(path);
  // Reading a missing file gives the default; only the write that follows creates it, using CRLF.
  EXPECT_EQ(ini.ReadString("S", "K", "def"), "def");
  ASSERT_TRUE(ini.WriteString("S", "K", "V"));
  EXPECT_EQ(readFileBytes(path), QByteArray("[S]\r\nK=V\r\n"));

  const QString skeleton = dir.write("ZOZUV.INI", "[Directories]\r\n\r\n[Dialer Settings]\r\n\r\n");
  TIniFile user(skeleton);
  ASSERT_TRUE(user.WriteString("Directories", "Data", "C:\\DATA"));
  // In a section that holds only a header, the key goes directly after the header, before the
  // blank line.
  EXPECT_EQ(readFileBytes(skeleton), QByteArray("[Directories]\r\nData=C:\\DATA\r\n\r\n[Dialer Settings]\r\n\r\n"));
  EXPECT_EQ(user.ReadString("Dialer Settings", "Init", "ATS11=55"), "ATS11=55");
}

TEST_F(IniWriting, EraseSectionAndDeleteKey) {
  const QString path = dir.write("X.INI", "[A]\r\nk=1\r\n\r\n[B]\r\nk=2\r\n; note\r\n[C]\r\nk=3\r\n");
  TIniFile ini(path);
  ASSERT_TRUE(ini.EraseSection("b"));
  // Erasing "b" matches "[B]" ignoring case and removes its keys and the "; note" comment up to
  // the next header.
  EXPECT_EQ(readFileBytes(path), QByteArray("[A]\r\nk=1\r\n\r\n[C]\r\nk=3\r\n"));
  EXPECT_EQ(ini.ReadString("B", "k", "gone"), "gone");
  // Erasing a section that does not exist still returns true.
  EXPECT_TRUE(ini.EraseSection("NotThere"));
  ASSERT_TRUE(ini.DeleteKey("A", "K"));
  // Deleting the only key leaves the header and the blank line, so the section still exists but
  // has no keys.
  EXPECT_EQ(readFileBytes(path), QByteArray("[A]\r\n\r\n[C]\r\nk=3\r\n"));
  EXPECT_TRUE(ini.SectionExists("A"));
  EXPECT_EQ(ini.ReadSection("A"), QStringList());
}

TEST_F(IniWriting, Windows1252RoundTrip) {
  // e-acute, euro sign, curly quotes, one of the unused codes (0x81).
  const QString path = dir.write("CP.INI", QByteArray("[Names]\r\nA=Caf\xE9 \x80 \x93q\x94 \x81\r\n"));
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("Names", "A", ""), QString::fromUtf8("Caf\u00e9 \u20ac \u201cq\u201d \u0081"));
  ASSERT_TRUE(ini.WriteString("Names", "B", QString::fromUtf8("Se\u00f1or \u2018x\u2019 \u2026 \u65e5")));
  // The last character in the new value cannot be written in Windows-1252, so it is written as
  // "?".
  EXPECT_EQ(readFileBytes(path), QByteArray("[Names]\r\nA=Caf\xE9 \x80 \x93q\x94 \x81\r\nB=Se\xF1or \x91x\x92 \x85 ?\r\n"));
  // These four characters must survive encoding and decoding unchanged.
  EXPECT_EQ(DecodeWindows1252(EncodeWindows1252(QString::fromUtf8("\u0152\u0153\u0178\u017d"))),
            QString::fromUtf8("\u0152\u0153\u0178\u017d"));
}

TEST_F(IniWriting, ValueWithLineBreaksStaysOnOneLine) {
  const QString path = dir.file("X.INI");
  TIniFile ini(path);
  ASSERT_TRUE(ini.WriteString("A", "K", "one\r\n[Evil]\nx=1"));
  EXPECT_EQ(ini.ReadSections(), QStringList({"A"}));
  // The CRLF and the LF each become one space, so the value cannot start a new section or key.
  EXPECT_EQ(ini.ReadString("A", "K", ""), "one [Evil] x=1");
}

TEST_F(IniWriting, UnwritableFileFailsVisibly) {
  // A folder that does not exist (a regular file stands in its way): the
  // write fails even for root, and nothing is created.
  dir.write("blocker", "x");
  // The parent path component is a regular file, so no write can succeed here.
  TIniFile ini(dir.file("blocker/ZOZUV.INI"));
  // The file error is raised (it reaches the crash reporter)...
  EXPECT_THROW(ini.WriteString("Directories", "Data", "x"), EIniFileError);
  EXPECT_THROW(ini.AddSection("Defaults"), EIniFileError);
  // ...unless the caller reports the failure itself.
  ini.SetRaiseOnWriteError(false);
  // With raising off, failure shows only through the false result and LastError, and nothing is
  // written.
  EXPECT_FALSE(ini.WriteString("Directories", "Data", "x"));
  EXPECT_FALSE(ini.LastError().isEmpty());
  EXPECT_EQ(ini.ReadString("Directories", "Data", "def"), "def");
}

TEST_F(IniWriting, FailedWriteOfAnExistingFileRaisesAndLeavesItAsItWas) {
  const QByteArray before = "[System]\r\nUpdateClientInUse=0\r\n";
  const QString path = dir.write("STARTUP.INI", before);
  TIniFile ini(path);
  // The switch is static and applies to every TIniFile, so it is turned off again before the
  // checks that read the file.
  TIniFile::setFailWritesForTesting(true);
  EXPECT_THROW(ini.WriteInteger("System", "UpdateClientInUse", 1), EIniFileError);
  EXPECT_THROW(ini.DeleteKey("System", "UpdateClientInUse"), EIniFileError);
  EXPECT_THROW(ini.EraseSection("System"), EIniFileError);
  TIniFile::setFailWritesForTesting(false);
  EXPECT_EQ(readFileBytes(path), before);
  // The failed writes left the value at 0, so 9 is not returned.
  EXPECT_EQ(ini.ReadInteger("System", "UpdateClientInUse", 9), 0);
}

TEST_F(IniWriting, WriteKeepsTheBytesOfEveryOtherLine) {
  // A file marked UTF-8 with a Windows-1252 line written by another tool:
  // the stray line reads as Windows-1252 and a write leaves its bytes alone.
  const QByteArray before("\xEF\xBB\xBF[A]\r\nName=Ren\xE9\r\nCity=K\xC3\xB6ln\r\n");
  const QString path = dir.write("U.INI", before);
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("A", "Name", ""), QString::fromUtf8("Ren\u00e9"));
  EXPECT_EQ(ini.ReadString("A", "City", ""), QString::fromUtf8("K\u00f6ln"));
  ASSERT_TRUE(ini.WriteString("A", "City", QString::fromUtf8("M\u00fcnchen")));
  // Only the "City" line is re-encoded as UTF-8; "Name" keeps its original bytes.
  EXPECT_EQ(readFileBytes(path), QByteArray("\xEF\xBB\xBF[A]\r\nName=Ren\xE9\r\nCity=M\xC3\xBCnchen\r\n"));
  // A Windows-1252 file keeps a byte it cannot map back, too.
  const QByteArray cp("[A]\r\nX=\x81\x8D\r\nY=1\r\n");
  const QString p2 = dir.write("C.INI", cp);
  TIniFile ini2(p2);
  ASSERT_TRUE(ini2.WriteInteger("A", "Y", 2));
  // The bytes of X, which cannot be mapped back, stay exactly as they were while Y is rewritten.
  EXPECT_EQ(readFileBytes(p2), QByteArray("[A]\r\nX=\x81\x8D\r\nY=2\r\n"));
}

TEST_F(IniWriting, ManySectionsAreListedOnceEachInFileOrder) {
  QByteArray text;
  for (int i = 0; i < 50000; ++i) text += "[S" + QByteArray::number(i) + "]\r\nK=1\r\n";
  // "[s7]" and "[S0]" repeat existing names in another case, so they are not listed again and the
  // count stays 50000.
  text += "[s7]\r\n[S0]\r\n";
  TIniFile ini(dir.write("BIG.INI", text));
  const QStringList sections = ini.ReadSections();
  ASSERT_EQ(sections.size(), 50000);
  EXPECT_EQ(sections.first(), "S0");
  // Index 7 keeps the first spelling, "S7", not the later "s7".
  EXPECT_EQ(sections[7], "S7");
  EXPECT_EQ(sections.last(), "S49999");
}

TEST_F(IniWriting, SeesChangesOfOtherWritersAndKeepsThem) {
  const QString path = dir.write("STARTUP.INI", "[System]\r\nUpdateClientInUse=0\r\n");
  TIniFile a(path);
  TIniFile b(path);
  EXPECT_EQ(b.ReadInteger("System", "UpdateClientInUse", 0), 0);
  ASSERT_TRUE(a.WriteInteger("System", "UpdateClientInUse", 1));
  // `b` sees what `a` wrote, so each read goes back to the file rather than to a copy made when
  // `b` was opened.
  EXPECT_EQ(b.ReadInteger("System", "UpdateClientInUse", 0), 1);
  ASSERT_TRUE(b.WriteInteger("System", "UpdateClientRebuild", 0));
  // `b`'s write keeps `a`'s value of 1 and does not put back the 0 it read earlier.
  EXPECT_EQ(readFileBytes(path), QByteArray("[System]\r\nUpdateClientInUse=1\r\nUpdateClientRebuild=0\r\n"));
}

TEST_F(IniWriting, Utf8FileWithMarkStaysUtf8) {
  const QString path = dir.write("U.INI", QByteArray("\xEF\xBB\xBF[A]\r\nK=\xE6\x97\xA5\r\n"));
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("A", "K", ""), QString::fromUtf8("\u65e5"));
  // The byte-order mark stays and the new value is written as UTF-8.
  ASSERT_TRUE(ini.WriteString("A", "L", QString::fromUtf8("\u20ac")));
  EXPECT_EQ(readFileBytes(path), QByteArray("\xEF\xBB\xBF[A]\r\nK=\xE6\x97\xA5\r\nL=\xE2\x82\xAC\r\n"));
}

}  // namespace

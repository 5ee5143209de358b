/*
 * Tests how Windows-style paths are mapped into a local folder tree under the program folder. The
 * fixture points the program-folder environment variable at a temporary folder for each test and
 * restores it afterwards. `PathMap::toLocal` sends drive letters to "drive_<letter>" folders or to
 * entries in the [Drives] section of PLATFORM.INI, and UNC roots to entries in its [UNC] section
 * or to "unc/server/share". It also collapses separators and "..", never leaves a root, and
 * matches existing names ignoring case. The tests without the fixture cover the temp folder and
 * the file-name helpers.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "platform/win/ini_file.h"
#include "platform/win/paths.h"
#include "support/temp_dir.h"

namespace {

// Points the program folder at a temporary folder for one test.
class ProgramFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = qgetenv("CORVANTA_HOME");
    // Whether the variable was set is saved on its own, so TearDown can unset it instead of
    // leaving it set to an empty value.
    hadSaved_ = qEnvironmentVariableIsSet("CORVANTA_HOME");
    // The trailing "/" is added on purpose; the next test expects AppDir to strip it.
    qputenv("CORVANTA_HOME", (home.path() + "/").toLocal8Bit());
  }
  void TearDown() override {
    if (hadSaved_)
      qputenv("CORVANTA_HOME", saved_);
    else
      qunsetenv("CORVANTA_HOME");
  }
  // Builds an expected local path under the temporary home.
  QString at(const QString& rel) const { return home.path() + "/" + rel; }

  TempDir home;
  // A second folder outside home, used for absolute entries in the drive map.
  TempDir elsewhere;

 private:
  QByteArray saved_;
  bool hadSaved_ = false;
};

TEST_F(ProgramFolder, AppDirIsTheHomeWithoutTrailingSeparator) {
  EXPECT_EQ(AppDir(), home.path());
  EXPECT_EQ(PlatformIniPath(), at("PLATFORM.INI"));
}

TEST_F(ProgramFolder, DriveLettersAndUncRootsMapThroughTheDriveMap) {
  const QString server = elsewhere.mkdir("server-share");
  // "D" maps to the relative "data" under home and "S:" to an absolute folder; the UNC key is
  // later matched in another case.
  home.write("PLATFORM.INI",
             ("[Drives]\r\nD=data\r\nS:=" + elsewhere.path() + "\r\n[UNC]\r\n\\\\fileserver\\Office=" + server + "\r\n")
                 .toUtf8());
  struct Case {
    QString windows;
    QString local;
  } cases[] = {
      {"C:\\TARVICO\\ZOZUV.INI", at("drive_c/TARVICO/ZOZUV.INI")},  // default for C:
      {"c:/tarvico/", at("drive_c/tarvico")},
      {"C:\\", at("drive_c")},
      {"\\TARVICO\\X.INI", at("drive_c/TARVICO/X.INI")},           // root of the current drive
      {"D:\\KLDS\\CLIENT.DB", at("data/KLDS/CLIENT.DB")},          // relative entry
      {"S:\\Shared", elsewhere.path() + "/Shared"},               // absolute entry
      {"E:\\x", at("drive_e/x")},                                 // no entry
      {"\\\\FILESERVER\\office\\Data\\CLIENT.DB", server + "/Data/CLIENT.DB"},
      {"\\\\other\\share\\a.txt", at("unc/other/share/a.txt")},
      {"C:\\A\\\\B\\..\\C.TXT", at("drive_c/A/C.TXT")},
      // ".." at a root stays at the root: no path leaves its drive's folder.
      {"C:\\..\\..\\etc\\passwd", at("drive_c/etc/passwd")},
      {"S:\\..\\x", elsewhere.path() + "/x"},
      {"\\\\other\\share\\..\\..\\..\\y", at("unc/other/share/y")},
      {"", ""},
  };
  // On failure the Windows path of the case is printed.
  for (const Case& c : cases) EXPECT_EQ(PathMap::toLocal(c.windows), c.local) << c.windows.toStdString();
}

TEST_F(ProgramFolder, ExistingNamesMatchRegardlessOfCase) {
  home.write("drive_c/Tarvico/Data/Client.DB", "x");
  home.write("drive_c/Tarvico/zozuv.ini", "[A]\r\nK=1\r\n");
  // Each existing component is matched ignoring case and returned with its spelling on disk.
  EXPECT_EQ(PathMap::toLocal("C:\\TARVICO\\DATA\\CLIENT.db"), at("drive_c/Tarvico/Data/Client.DB"));
  // Only the existing part is matched; a new file keeps the given name.
  EXPECT_EQ(PathMap::toLocal("C:\\TARVICO\\DATA\\NEW.DB"), at("drive_c/Tarvico/Data/NEW.DB"));
  // FileExists and DirectoryExists take Windows names through the same mapping, and a folder does
  // not count as a file.
  EXPECT_TRUE(FileExists("c:\\tarvico\\ZOZUV.INI"));
  EXPECT_TRUE(DirectoryExists("C:\\TARVICO\\data"));
  EXPECT_FALSE(FileExists("C:\\TARVICO\\data"));
  // Native paths are taken as they are, with the same lookup.
  EXPECT_EQ(PathMap::toLocal(at("drive_c/TARVICO/ZOZUV.INI")), at("drive_c/Tarvico/zozuv.ini"));
  // Code that appends "\NAME" to a native folder still finds the file.
  EXPECT_EQ(PathMap::toLocal(at("drive_c/Tarvico") + "\\ZOZUV.INI"), at("drive_c/Tarvico/zozuv.ini"));
  // A settings file opened by its Windows name reads the existing file.
  TIniFile ini("C:\\TARVICO\\ZOZUV.INI");
  // The lower-case "a" and "k" still find "[A]" and "K=1" in the file that was found by the
  // mapping.
  EXPECT_EQ(ini.LocalFileName(), at("drive_c/Tarvico/zozuv.ini"));
  EXPECT_EQ(ini.ReadInteger("a", "k", 0), 1);
}

TEST_F(ProgramFolder, UserNameTokenBecomesTheLogonName) {
  const QString user = LogonUserName();
  ASSERT_FALSE(user.isEmpty());
  // The token is replaced in any letter case, and each occurrence is replaced.
  EXPECT_EQ(PathMap::expandUserName("C:\\X\\%username%\\CFG"), "C:\\X\\" + user + "\\CFG");
  EXPECT_EQ(PathMap::expandUserName("%USERNAME%/%UserName%"), user + "/" + user);
  // toLocal expands the token before mapping the drive.
  EXPECT_EQ(PathMap::toLocal("C:\\CFG\\%username%\\ZOZUV.INI"), at("drive_c/CFG/" + user + "/ZOZUV.INI"));
}

TEST_F(ProgramFolder, ForceDirectoriesMakesMappedFolders) {
  EXPECT_TRUE(ForceDirectories("C:\\TARVICO\\USER1\\PRIV"));
  EXPECT_TRUE(QDir(at("drive_c/TARVICO/USER1/PRIV")).exists());
  // Asking again for folders that already exist, in another case, still returns true.
  EXPECT_TRUE(ForceDirectories("c:\\tarvico\\user1\\priv"));  // already there, any case
  home.write("blocker", "x");
  // "blocker" is a file, so no folder can be made beneath it.
  EXPECT_FALSE(ForceDirectories(at("blocker/sub")));
}

// The lookup order is TMP, then TEMP, then "/tmp"; the saved values are put back at the end, and a
// variable that was unset stays unset.
TEST(TempFolder, TmpThenTempThenSlashTmp) {
  const QByteArray tmp = qgetenv("TMP"), temp = qgetenv("TEMP");
  const bool hadTmp = qEnvironmentVariableIsSet("TMP"), hadTemp = qEnvironmentVariableIsSet("TEMP");
  qputenv("TMP", "/a/tmp");
  qputenv("TEMP", "/b/temp");
  EXPECT_EQ(TempFolder(), "/a/tmp");
  qunsetenv("TMP");
  EXPECT_EQ(TempFolder(), "/b/temp");
  qunsetenv("TEMP");
  EXPECT_EQ(TempFolder(), "/tmp");
  if (hadTmp) qputenv("TMP", tmp);
  if (hadTemp) qputenv("TEMP", temp);
}

// Both "\" and "/" count as separators; a drive-relative name keeps "C:", a root keeps its
// separator, and a dot in a folder name is not taken as an extension.
TEST(FileNameHelpers, SplitWindowsAndLinuxNames) {
  struct Case {
    QString got;
    const char* expected;
  } cases[] = {
      {ExtractFilePath("C:\\TARVICO\\ZOZUV.INI"), "C:\\TARVICO\\"},
      {ExtractFilePath("/opt/corvanta/STARTUP.INI"), "/opt/corvanta/"},
      {ExtractFilePath("C:ZOZUV.INI"), "C:"},
      {ExtractFilePath("ZOZUV.INI"), ""},
      {ExtractFileDir("C:\\TARVICO\\ZOZUV.INI"), "C:\\TARVICO"},
      {ExtractFileDir("C:\\ZOZUV.INI"), "C:\\"},
      {ExtractFileName("C:\\TARVICO\\ZOZUV.INI"), "ZOZUV.INI"},
      {ExtractFileName("/a/b.c/d"), "d"},
      {ExtractFileExt("C:\\A.B\\NAME.DB"), ".DB"},
      {ExtractFileExt("C:\\A.B\\NAME"), ""},
      {ChangeFileExt("C:\\A.B\\NAME.TXT", ".SCH"), "C:\\A.B\\NAME.SCH"},
      {ChangeFileExt("C:\\A.B\\NAME", ".SCH"), "C:\\A.B\\NAME.SCH"},
      {ChangeFileExt("list.csv", ""), "list"},
      {IncludeTrailingPathDelimiter("C:\\TARVICO"), "C:\\TARVICO\\"},
      {IncludeTrailingPathDelimiter("/opt/x"), "/opt/x/"},
      {IncludeTrailingPathDelimiter("/opt/x/"), "/opt/x/"},
      {ExcludeTrailingPathDelimiter("C:\\TARVICO\\"), "C:\\TARVICO"},
      {ExcludeTrailingPathDelimiter("/"), "/"},
  };
  // The values are compared as std::string so a failure prints both strings.
  for (const Case& c : cases) EXPECT_EQ(c.got.toStdString(), c.expected);
}

}  // namespace

/*
 * Tests TRegistry, a registry emulation stored in INI-style text files: a per-user file that does
 * not exist yet and a machine file pre-written with two keys. Each test opens keys by path, writes
 * and reads typed values, and checks what a second TRegistry or the raw file then shows, so
 * written values are visible before the writing instance is destroyed. Key and value names match
 * without regard to case, and leading or trailing backslashes are ignored, yet names are stored as
 * first written. The fixture resets the static file paths and the write-failure switch after every
 * test.
 */
#include <gtest/gtest.h>

#include "platform/win/paths.h"
#include "platform/win/registry.h"
#include "support/temp_dir.h"

namespace {

// Path that a fresh user file never contains, so create mode must make both it and its parent.
const QString kInit = QStringLiteral("Software\\Vuroz32\\Initialize");

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    // The user file sits two folders deep inside the temp dir, so the first OpenKey with create
    // set must also create those folders.
    TRegistry::setUserFile(dir.file("config/corvanta/registry.ini"));
    // One key holds a sz: string value and the other is empty; MachineKeysAreReadOnly compares
    // these bytes before and after to show the file is never rewritten.
    TRegistry::setMachineFile(dir.write("machine-registry.ini",
                                        "[SOFTWARE\\Laser App Software\\Enterprise\\Settings]\r\n"
                                        "install_location=sz:\"C:\\Program Files\\LAS\"\r\n"
                                        "[SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\las.exe]\r\n"));
  }
  void TearDown() override {
    // These setters are static and shared by every TRegistry, so a test that fails midway would
    // otherwise leave its settings for the next test.
    TRegistry::setFailWritesForTesting(false);
    TRegistry::setUserFile(QString());
    TRegistry::setMachineFile(QString());
  }
  TempDir dir;
};

TEST_F(Registry, FirstRunCreatesKeyAndValuesReadBack) {
  {
    // Scoped so the checks below run on a new instance that must find the key through the file.
    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists(kInit));
    // Without create, a missing key fails to open; with create it is made.
    EXPECT_FALSE(reg.OpenKey(kInit, false));
    ASSERT_TRUE(reg.OpenKey(kInit, true));
    EXPECT_EQ(reg.CurrentPath(), kInit);
    EXPECT_TRUE(reg.WriteInteger("Method", 5));
    EXPECT_TRUE(reg.WriteInteger("Setup", 0));
    reg.CloseKey();
    EXPECT_FALSE(reg.WriteInteger("Method", 1));  // no key open
  }
  TRegistry reg;
  EXPECT_TRUE(reg.KeyExists("software\\vuroz32"));  // the parent exists too
  // Case and stray backslashes at either end are ignored when matching a path.
  EXPECT_TRUE(reg.KeyExists("\\SOFTWARE\\VUROZ32\\INITIALIZE\\"));
  ASSERT_TRUE(reg.OpenKey("software\\VUROZ32\\initialize", false));
  EXPECT_EQ(reg.ReadInteger("method"), 5);
  EXPECT_EQ(reg.ReadInteger("Setup"), 0);
  // Names come back in write order and with their written case, even though "method" was read in
  // lower case.
  EXPECT_EQ(reg.GetValueNames(), QStringList({"Method", "Setup"}));
  const QByteArray file = readFileBytes(TRegistry::userFile());
  // The written format: the key path as first given in brackets, then name=dword:n lines, each
  // ending in \r\n.
  EXPECT_TRUE(file.contains("[Software\\Vuroz32\\Initialize]\r\nMethod=dword:5\r\nSetup=dword:0\r\n")) << file.constData();
}

TEST_F(Registry, MissingAndMistypedValuesFailVisibly) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kInit, true));
  ASSERT_TRUE(reg.WriteString("Name", "text"));
  EXPECT_FALSE(reg.ValueExists("Method"));
  EXPECT_THROW(reg.ReadInteger("Method"), ERegistryException);
  EXPECT_THROW(reg.ReadInteger("Name"), ERegistryException);  // a string is not a number
  // Unlike ReadInteger, ReadString returns an empty string for a missing value instead of
  // throwing.
  EXPECT_EQ(reg.ReadString("Missing"), "");
  ASSERT_TRUE(reg.WriteInteger("Method", 2));
  EXPECT_THROW(reg.ReadString("Method"), ERegistryException);
  try {
    // "Setup" was never written in this test's fresh file, yet the message reports an invalid data
    // type rather than a missing value.
    reg.ReadInteger("Setup");
    FAIL();
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.message(), "Invalid data type for 'Setup'");
  }
  EXPECT_TRUE(reg.DeleteValue("Method"));
  EXPECT_FALSE(reg.DeleteValue("Method"));
}

TEST_F(Registry, StringsKeepEveryCharacter) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\corvanta\\ClientWindow", true));
  // Leading and trailing spaces, backslashes, quotes, '=', CR LF and non-ASCII characters must all
  // survive the INI format unchanged.
  const QString tricky = QString::fromUtf8("  C:\\X\\\"q\" a=b\r\n\u00fc\u65e5 ");
  ASSERT_TRUE(reg.WriteString("Tricky", tricky));
  ASSERT_TRUE(reg.WriteString("Empty", ""));
  ASSERT_TRUE(reg.WriteBool("Checked", true));
  TRegistry again;
  ASSERT_TRUE(again.OpenKeyReadOnly("Software\\corvanta\\ClientWindow"));
  EXPECT_EQ(again.ReadString("Tricky"), tricky);
  EXPECT_TRUE(again.ValueExists("Empty"));
  EXPECT_EQ(again.ReadString("Empty"), "");
  EXPECT_TRUE(again.ReadBool("Checked"));
  EXPECT_FALSE(again.WriteString("Other", "x"));  // opened read-only
}

TEST_F(Registry, MachineKeysAreReadOnly) {
  const QByteArray before = readFileBytes(TRegistry::machineFile());
  TRegistry reg;
  reg.RootKey = HKEY_LOCAL_MACHINE;
  EXPECT_TRUE(reg.KeyExists("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\las.exe"));
  // "Enterprise10" is not matched by the existing "Enterprise" key: a path segment must match
  // whole.
  EXPECT_FALSE(reg.KeyExists("SOFTWARE\\Laser App Software\\Enterprise10\\Settings"));
  EXPECT_FALSE(reg.OpenKey("SOFTWARE\\New", true));
  EXPECT_FALSE(reg.CreateKey("SOFTWARE\\New"));
  ASSERT_TRUE(reg.OpenKey("software\\laser app software\\enterprise\\settings", false));
  EXPECT_EQ(reg.ReadString("install_location"), "C:\\Program Files\\LAS");
  EXPECT_FALSE(reg.WriteString("install_location", "elsewhere"));
  EXPECT_FALSE(reg.DeleteValue("install_location"));
  EXPECT_FALSE(reg.DeleteKey("SOFTWARE\\Laser App Software"));
  EXPECT_EQ(readFileBytes(TRegistry::machineFile()), before);
  // The same path under the current user is a different key.
  TRegistry user;
  EXPECT_FALSE(user.KeyExists("SOFTWARE\\Laser App Software\\Enterprise\\Settings"));
}

TEST_F(Registry, InjectedWriteFailures) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kInit, true));
  // The switch also affects an instance whose key was opened before it was set.
  TRegistry::setFailWritesForTesting(true);
  EXPECT_FALSE(reg.WriteInteger("Method", 0));
  EXPECT_FALSE(reg.CreateKey("Software\\Other"));
  TRegistry second;
  EXPECT_FALSE(second.OpenKey("Software\\Vuroz32\\Missing", true));
  // Only creating a key counts as a write; opening an existing one does not.
  EXPECT_TRUE(second.OpenKey(kInit, false));  // opening an existing key still works
  TRegistry::setFailWritesForTesting(false);
  EXPECT_TRUE(reg.WriteInteger("Method", 0));
}

TEST_F(Registry, UnwritableUserFolderFailsCreation) {
  // A plain file named "blocker" occupies the place of the folder the user file needs, so the
  // folder cannot be created.
  dir.write("blocker", "x");
  TRegistry::setUserFile(dir.file("blocker/corvanta/registry.ini"));
  TRegistry reg;
  EXPECT_FALSE(reg.OpenKey(kInit, true));
  EXPECT_FALSE(reg.HasOpenKey());
}

TEST_F(Registry, LogonUserNameComesFromTheSystem) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer", false));
  // Neither file holds this value; its text must equal what LogonUserName returns.
  EXPECT_TRUE(reg.ValueExists("Logon User Name"));
  EXPECT_EQ(reg.ReadString("Logon User Name"), LogonUserName());
  EXPECT_FALSE(LogonUserName().isEmpty());
}

TEST_F(Registry, SubKeysRelativePathsAndDelete) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\corvanta", true));
  ASSERT_TRUE(reg.OpenKey("MainWindow", true));  // relative to the open key
  EXPECT_EQ(reg.CurrentPath(), "Software\\corvanta\\MainWindow");
  ASSERT_TRUE(reg.WriteInteger("ToolPanel.Height", 40));
  // A leading backslash makes the path absolute instead of relative to the open key.
  ASSERT_TRUE(reg.OpenKey("\\Software\\corvanta\\ClientWindow", true));
  ASSERT_TRUE(reg.OpenKey("\\Software\\corvanta", false));
  // Subkeys are listed in creation order.
  EXPECT_EQ(reg.GetKeyNames(), QStringList({"MainWindow", "ClientWindow"}));
  // Deleting a key removes its subkeys as well; a second delete finds nothing and returns false.
  EXPECT_TRUE(reg.DeleteKey("\\Software\\corvanta"));
  EXPECT_FALSE(reg.KeyExists("\\Software\\corvanta\\MainWindow"));
  EXPECT_FALSE(reg.DeleteKey("\\Software\\corvanta"));
}

}  // namespace

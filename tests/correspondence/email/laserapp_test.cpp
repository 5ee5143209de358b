// The LaserApp export: the data file of a client with a spouse and two
// beneficiaries against a fixture written from the file's layout, the
// program lookup in the machine registry and the start of the program.
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>

#include "../correspondence_fixture.h"
#include "correspondence/laserapp/laserapp_export.h"
#include "platform/win/registry.h"
#include "platform/win/shell.h"
#include "support/scripted_dialogs.h"

namespace {

// Records every shell call instead of opening anything and reports success, so a test can check
// which program would start, with what arguments and in which folder.
struct RecordingOpener : ShellOpener {
  bool openUrl(const QUrl& url) override {
    urls << url.toString();
    return true;
  }
  // `started` keeps every program started; `lastArgs` and `lastDir` keep only those of the latest
  // call.
  bool startProgram(const QString& program, const QStringList& args, const QString& workDir) override {
    started << program;
    lastArgs = args;
    lastDir = workDir;
    return true;
  }
  QStringList urls, started, lastArgs;
  QString lastDir;
};

class LaserAppTest : public CorrespondenceTest {
 protected:
  void SetUp() override {
    CorrespondenceTest::SetUp();
    setShellOpener(&opener);
  }
  // The machine registry file is set by the lookup test, so it is cleared here for every test.
  void TearDown() override {
    setShellOpener(nullptr);
    TRegistry::setMachineFile(QString());
    CorrespondenceTest::TearDown();
  }
  // Writes client 12 with entries 0 to 3: the client, a wife, a son and a daughter. Some values
  // need care in the output: a last name built from UTF-8 bytes, an ampersand in a company name,
  // angle brackets in a first name and a fractional income.
  void addHousehold() {
    const QString gomez = QString::fromUtf8("Gom\xc3\xa9z");
    addPerson(12, 0, {{"FirstName", "Rafael"}, {"LastName", gomez}, {"MI", "L"}, {"Address1", "12 Oak St"},
                      {"City", "Austin"}, {"State", "TX"}, {"ZipCode", "78701"}, {"DOB", QDate(1960, 4, 5)},
                      {"Home", "512-555-0100"}, {"Cellular", "512-555-0101"}, {"Email", "rafael@example.com"},
                      {"SSN", "123-45-6789"}, {"Sex", "M"}, {"Greeting", "Rafa"}, {"Occupation", "Teacher"},
                      {"CustomerNo", "C-77"}, {"Company", "Gomez & Sons"}, {"Office", "512-555-0199"},
                      {"OfficeExt", "12"}, {"TaxId", "741852963"}, {"DriversLic", "TX1234"}, {"GrossIncome", 55000.5}});
    addPerson(12, 1, {{"FirstName", "Ana"}, {"LastName", gomez}, {"Relationship", "Wife"}, {"DOB", QDate(1962, 7, 8)},
                      {"Cellular", "512-555-0102"}, {"Email", "ana@example.com"}, {"Company", "City Library"},
                      {"Occupation", "Librarian"}, {"Greeting", "Ana"}, {"Sex", "F"}, {"SSN", "987-65-4321"}});
    addPerson(12, 2, {{"FirstName", "Luis"}, {"LastName", gomez}, {"MI", "R"}, {"Relationship", "Son"},
                      {"DOB", QDate(1990, 1, 2)}, {"Home", "512-555-0100"}, {"SSN", "111-22-3333"}, {"Occupation", "Student"}});
    addPerson(12, 3, {{"FirstName", "Sofia <Sofi>"}, {"LastName", gomez}, {"Relationship", "Daughter"},
                      {"DOB", QDate(1993, 3, 4)}, {"SSN", "444-55-6666"}, {"Email", "sofia@example.com"}});
  }
  RecordingOpener opener;
  ScriptedDialogs dialogs;
};

TEST_F(LaserAppTest, ExchangeFileMatchesTheLayoutAndStartsTheProgram) {
  addHousehold();
  const QString program = dir.write("elas", "#!/bin/sh\n");
  // The script is made executable for its owner only.
  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The folder name has a blank, which the argument check below relies on.
  const QString folder = dir.mkdir("private dir");
  ASSERT_TRUE(ExportToLaserApp(12, "dbKLDS", folder, program));
  const QByteArray written = readFileBytes(folder + "/temp.~ls");
  const QByteArray expected = readFileBytes(CORVANTA_TEST_DATA "/laserapp_expected.ls");
  // Latin-1 maps each byte to one character, so the comparison is byte for byte and a mismatch
  // prints as readable text.
  EXPECT_EQ(QString::fromLatin1(written).toStdString(), QString::fromLatin1(expected).toStdString());
  ASSERT_EQ(opener.started.size(), 1);
  EXPECT_EQ(opener.lastArgs, QStringList({folder + "/temp.~ls"}));  // one parameter despite the blank
  EXPECT_EQ(opener.lastDir, folder);
  EXPECT_TRUE(dialogs.messages().empty());

  // A second export overwrites the file; the delete removes it.
  client.First();
  client.Edit();
  client.FieldByName("City")->setAsString("Dallas");
  client.Post();
  ASSERT_TRUE(ExportToLaserApp(12, "dbKLDS", folder, program));
  EXPECT_TRUE(readFileBytes(folder + "/temp.~ls").contains("<ClientCity>Dallas</ClientCity>"));
  DeleteLaserAppFile(folder);
  EXPECT_FALSE(QFile::exists(folder + "/temp.~ls"));
}

TEST_F(LaserAppTest, ClientAloneGivesEmptySpouseAndNoBeneficiaries) {
  addPerson(5, 0, {{"FirstName", "Lee"}, {"LastName", "Chan"}});
  const QStringList lines = LaserAppLines(5, "dbKLDS");
  ASSERT_EQ(lines.size(), 56);  // lines 1 to 54, 58 and 59
  EXPECT_EQ(lines[39], "<SpouseCellPhone></SpouseCellPhone>");
  EXPECT_EQ(lines[53], "<SpouseSSN></SpouseSSN>");
  EXPECT_FALSE(lines.join("").contains("Beneficiar"));
  EXPECT_TRUE(LaserAppLines(99, "dbKLDS").isEmpty());

  // An unknown client writes nothing; a program that cannot start says so.
  EXPECT_FALSE(ExportToLaserApp(99, "dbKLDS", dir.path(), "/no/such/program"));
  EXPECT_EQ(dialogs.last(), "Unable to locate client record");
  EXPECT_FALSE(ExportToLaserApp(5, "dbKLDS", dir.path(), "/no/such/program"));
  EXPECT_TRUE(dialogs.last().startsWith("Error executing laser app"));
}

TEST_F(LaserAppTest, ProgramLookupInTheMachineRegistry) {
  // Each case pairs a machine registry file with the program expected. Nothing gives an empty
  // result. Enterprise10 alone gives its install_location as written. Enterprise as well wins with
  // its folder plus elas.exe. An App Paths key for las.exe gives las.exe, ahead of Enterprise.
  struct Case {
    const char* registry;
    const char* program;
  } cases[] = {
      {"", ""},
      {"[SOFTWARE\\Laser App Software\\Enterprise10\\Settings]\r\ninstall_location=sz:C:\\LA10\\elas10.exe\r\n",
       "C:\\LA10\\elas10.exe"},
      {"[SOFTWARE\\Laser App Software\\Enterprise\\Settings]\r\ninstall_location=sz:C:\\LaserApp\\\r\n"
       "[SOFTWARE\\Laser App Software\\Enterprise10\\Settings]\r\ninstall_location=sz:C:\\LA10\\elas10.exe\r\n",
       "C:\\LaserApp\\elas.exe"},
      {"[SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\las.exe]\r\n"
       "[SOFTWARE\\Laser App Software\\Enterprise\\Settings]\r\ninstall_location=sz:C:\\LaserApp\\\r\n",
       "las.exe"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    // Each case writes its own numbered file, so no case reads another's registry.
    const QString file = dir.write(QString("machine%1.ini").arg(n++), c.registry);
    TRegistry::setMachineFile(file);
    EXPECT_EQ(FindLaserAppProgram(), QString::fromLatin1(c.program));
  }
}

}  // namespace

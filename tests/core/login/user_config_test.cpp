// Change Configuration File: the list of configurations, New, and the switch
// with its return to the main configuration.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "core/login/user_config.h"
#include "login_fixture.h"
#include "platform/win/paths.h"

namespace {

// Each test starts with the program folder's system tables installed. startupIni keeps one
// TIniFile on STARTUP.INI for the whole test.
class UserConfigTest : public LoginFixture {
 protected:
  void SetUp() override {
    LoginFixture::SetUp();
    InstallSystemTables(home);
  }
  TIniFile& startupIni() {
    if (!startup_) startup_ = std::make_unique<TIniFile>(QDir(home).filePath(QStringLiteral("STARTUP.INI")));
    return *startup_;
  }
  // Opens the selection dialog once with a script that copies its rows and cancels. The first row
  // must be selected on opening.
  QStringList listShown() {
    QStringList items;
    modal.expect<TfmUserIniSelect>([&items](TfmUserIniSelect& f) {
      for (int i = 0; i < f.ListBox1->count(); ++i) items << f.ListBox1->item(i)->text();
      EXPECT_EQ(f.ListBox1->currentRow(), 0);
      return int(mrCancel);
    });
    TAppState st;
    // The state gets its own TIniFile on the same file, so it reads what startupIni wrote.
    st.StartupIni = std::make_unique<TIniFile>(startupIni().FileName());
    ChangeConfigurationFile(st, nullptr);
    return items;
  }
  // New in the selection dialog with the edit dialog filled so.
  void addConfiguration(TfmUserIniSelect& f, const QString& description, const QString& file) {
    modal.expect<TfmUserConfigEdit>([&](TfmUserConfigEdit& e) {
      EXPECT_EQ(e.Caption(), QStringLiteral("New User Configuration"));
      e.DescriptionEdit->setText(description);
      e.FileNameEdit->setText(file);
      ClickButton(e.OKBtn);
      return e.ModalResult() == mrOk ? int(mrOk) : int(mrCancel);
    });
    ClickButton(f.NewBtn);
  }

  std::unique_ptr<TIniFile> startup_;
};

TEST_F(UserConfigTest, ListStopsAtTheFirstGapAndNewTakesTheNextFreeNumber) {
  startupIni().WriteString("Directories", "User", tmp.path());
  startupIni().WriteString("Descriptions", "User", "Main office");
  startupIni().WriteString("Descriptions", "User1", "Branch");
  startupIni().WriteString("Descriptions", "User3", "Old");
  // User3 is not listed because the list ends at the missing User2. UserConfigKey keeps the text
  // before the first " = ", so "User12 = a = b" gives User12.
  EXPECT_EQ(listShown(), QStringList({"User = Main office", "User1 = Branch"}));
  EXPECT_EQ(UserConfigKey(QStringLiteral("User1 = Branch")), QStringLiteral("User1"));
  EXPECT_EQ(UserConfigKey(QStringLiteral("User = ")), QStringLiteral("User"));
  EXPECT_EQ(UserConfigKey(QStringLiteral("User12 = a = b")), QStringLiteral("User12"));

  const QString file = tmp.file(QStringLiteral("second.ini"));
  QStringList after;
  QString startText;
  modal.expect<TfmUserIniSelect>([&](TfmUserIniSelect& f) {
    EXPECT_EQ(f.Caption(), QStringLiteral("Select User Setup"));
    modal.expect<TfmUserConfigEdit>([&](TfmUserConfigEdit& e) {
      startText = e.FileNameEdit->text();
      // Bad file names are refused with a message and the dialog stays.
      for (const QString& bad : {QString(), tmp.path(), tmp.file(QStringLiteral("no/such/x.ini"))}) {
        dialogs.clear();
        e.FileNameEdit->setText(bad);
        ClickButton(e.OKBtn);
        // mrNone means the dialog stayed open after the refusal.
        EXPECT_EQ(e.ModalResult(), mrNone) << bad.toStdString();
        EXPECT_EQ(dialogs.messages().size(), 1u) << bad.toStdString();
      }
      e.DescriptionEdit->setText(QStringLiteral("Second"));
      e.FileNameEdit->setText(file);
      ClickButton(e.OKBtn);
      return int(mrOk);
    });
    ClickButton(f.NewBtn);
    // The list is read after New returns, while the selection dialog is still open.
    for (int i = 0; i < f.ListBox1->count(); ++i) after << f.ListBox1->item(i)->text();
    return int(mrCancel);
  });
  TAppState st;
  st.StartupIni = std::make_unique<TIniFile>(startupIni().FileName());
  ChangeConfigurationFile(st, nullptr);
  EXPECT_EQ(modal.pending(), 0);
  EXPECT_EQ(startText, tmp.path());  // starts in the main user folder
  // 2 is the first free number, because User and User1 are taken.
  EXPECT_EQ(startupIni().ReadString("Directories", "User2", ""), file);
  EXPECT_EQ(startupIni().ReadString("Descriptions", "User2", ""), QStringLiteral("Second"));
  // The skeleton settings file was written for it.
  EXPECT_TRUE(readFileBytes(file).startsWith("[Directories]\r\n\r\n[Dialer Settings]"));
  // User3 follows the filled gap now.
  EXPECT_EQ(after, QStringList({"User = Main office", "User1 = Branch", "User2 = Second", "User3 = Old"}));
}

TEST_F(UserConfigTest, NewWithAnEmptyDescriptionIsWrittenButNotListed) {
  const QString a = tmp.write(QStringLiteral("a.ini"), "[Directories]\r\nData=x\r\n");
  const QString b = tmp.file(QStringLiteral("b.ini"));
  QStringList after;
  modal.expect<TfmUserIniSelect>([&](TfmUserIniSelect& f) {
    // The first New writes its file path with an empty description. The second New then receives
    // the same number again.
    addConfiguration(f, QString(), a);
    addConfiguration(f, QStringLiteral("Bee"), b);
    for (int i = 0; i < f.ListBox1->count(); ++i) after << f.ListBox1->item(i)->text();
    return int(mrCancel);
  });
  TAppState st;
  st.StartupIni = std::make_unique<TIniFile>(startupIni().FileName());
  ChangeConfigurationFile(st, nullptr);
  // The same number served twice: the second New overwrote the first.
  EXPECT_EQ(startupIni().ReadString("Directories", "User1", ""), b);
  EXPECT_EQ(after, QStringList({"User = ", "User1 = Bee"}));
  // An existing file is kept as it was.
  EXPECT_EQ(readFileBytes(a), QByteArray("[Directories]\r\nData=x\r\n"));
}

TEST_F(UserConfigTest, SwitchOpensTheOtherConfigurationAndABadOneRevertsToTheMain) {
  setStartup("Directories", "User", makeUserFolder(QStringLiteral("user")));
  const QString otherSys = tmp.mkdir(QStringLiteral("othersys"));
  InstallSystemTables(otherSys);
  // other has its own system folder with tables installed. broken names a system folder that does
  // not exist.
  const QString other = makeUserFolder(QStringLiteral("other"), otherSys);
  const QString broken = makeUserFolder(QStringLiteral("broken"), tmp.file(QStringLiteral("missing-system")));
  // The configuration keys point at the ZOZUV.INI files themselves, not at their folders.
  setStartup("Directories", "User1", QDir(other).filePath(QStringLiteral("ZOZUV.INI")));
  setStartup("Descriptions", "User1", "Other");
  setStartup("Directories", "User2", QDir(broken).filePath(QStringLiteral("ZOZUV.INI")));
  setStartup("Descriptions", "User2", "Broken");

  TAppState st;
  ASSERT_TRUE(FirstHalf(st, nullptr));
  // Both halves of start-up run first, so the switches begin from the main configuration with its
  // databases open.
  ASSERT_TRUE(SecondHalf(st));
  const QString mainIni = st.UserIniPath;

  // The selection dialog's OK switches to the selected configuration.
  modal.expect<TfmUserIniSelect>([](TfmUserIniSelect& f) {
    // Row 1 is User1, "Other"; row 0 is the main configuration.
    f.ListBox1->setCurrentRow(1);
    return int(mrOk);
  });
  ChangeConfigurationFile(st, nullptr);
  EXPECT_TRUE(dialogs.messages().empty()) << dialogs.last().toStdString();
  EXPECT_EQ(st.UserIniPath, QDir(other).filePath(QStringLiteral("ZOZUV.INI")));
  EXPECT_EQ(st.SYSDB.Directory(), otherSys);
  EXPECT_EQ(st.DB1.Directory(), QDir(other).filePath(QStringLiteral("Data")));
  EXPECT_TRUE(st.DBagent.Active());
  EXPECT_TRUE(st.SHDB.Connected());

  // A configuration whose system folder is missing: the engine's message,
  // then back to the main configuration with its databases open.
  EXPECT_FALSE(SwitchUserConfig(st, QStringLiteral("User2")));
  ASSERT_EQ(dialogs.messages().size(), 2u);
  EXPECT_EQ(dialogs.messages()[0].type, mtError);
  EXPECT_TRUE(dialogs.messages()[0].text.startsWith(QStringLiteral("Path not found.")));
  EXPECT_EQ(dialogs.messages()[1].text, QString::fromLatin1(kUserSetupReverted));
  EXPECT_EQ(dialogs.messages()[1].type, mtInformation);
  EXPECT_EQ(st.UserIniPath, mainIni);
  EXPECT_EQ(st.SYSDB.Directory(), home);
  EXPECT_EQ(st.DB1.Directory(), QDir(tmp.file(QStringLiteral("user"))).filePath(QStringLiteral("Data")));
  EXPECT_TRUE(st.DBagent.Active());
  EXPECT_TRUE(st.DSTDB.Connected());

  // Back to the main configuration by its key.
  dialogs.clear();
  ASSERT_TRUE(SwitchUserConfig(st, QStringLiteral("User1")));
  // The key User returns to the main configuration without any message.
  ASSERT_TRUE(SwitchUserConfig(st, QStringLiteral("User")));
  EXPECT_EQ(st.UserIniPath, mainIni);
  EXPECT_TRUE(dialogs.messages().empty());
}

}  // namespace

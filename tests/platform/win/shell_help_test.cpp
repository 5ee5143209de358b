/*
 * Tests ShellExecute and the help functions against a temp home named by CORVANTA_HOME, where the
 * drive_c folder stands for the C: drive. A RecordingOpener installed as the shell opener captures
 * URLs and program starts instead of launching them, and its result flag makes those calls fail on
 * demand. The help tests lay out an HTML help folder with a context.map and check how context
 * numbers become pages, how errors reach the handler and how the help window behaves under a modal
 * dialog. Each fixture restores the variable, opener, help file and handler it changed.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QDialog>
#include <QTextBrowser>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include "platform/win/help.h"
#include "platform/win/paths.h"
#include "platform/win/shell.h"
#include "support/temp_dir.h"

namespace {

// Every call appends to the lists, so programs, arguments and dirs stay index-aligned, one entry
// per program start.
class RecordingOpener : public ShellOpener {
 public:
  bool openUrl(const QUrl& url) override {
    urls << url;
    return result;
  }
  bool startProgram(const QString& program, const QStringList& args, const QString& workDir) override {
    programs << program;
    arguments << args;
    dirs << workDir;
    return result;
  }
  QList<QUrl> urls;
  QStringList programs;
  QList<QStringList> arguments;
  QStringList dirs;
  bool result = true;
};

class Shell : public ::testing::Test {
 protected:
  void SetUp() override {
    // Whether the variable was set is stored separately, since an empty value and an unset
    // variable must be restored differently.
    hadHome_ = qEnvironmentVariableIsSet("CORVANTA_HOME");
    savedHome_ = qgetenv("CORVANTA_HOME");
    qputenv("CORVANTA_HOME", home.path().toLocal8Bit());
    setShellOpener(&opener);
  }
  void TearDown() override {
    // Cleared before the fixture's opener is destroyed, so no later call reaches a dead object.
    setShellOpener(nullptr);
    if (hadHome_)
      qputenv("CORVANTA_HOME", savedHome_);
    else
      qunsetenv("CORVANTA_HOME");
  }
  QString makeProgram(const QString& rel) {
    QString p = home.write(rel, "#!/bin/sh\nexit 0\n");
    // Adds the owner execute bit so the written script can be run as a program.
    QFile::setPermissions(p, QFile::permissions(p) | QFile::ExeOwner);
    return p;
  }
  TempDir home;
  RecordingOpener opener;

 private:
  bool hadHome_ = false;
  QByteArray savedHome_;
};

TEST_F(Shell, WebPagesAndMailGoToTheDesktop) {
  struct Case {
    const char* given;
    const char* url;
  } cases[] = {
      {"https://maps.example.com/?q=1+Main+St", "https://maps.example.com/?q=1+Main+St"},
      {"mailto:agent@example.com?subject=Policy", "mailto:agent@example.com?subject=Policy"},
      {"www.example.com/help", "http://www.example.com/help"},
  };
  for (const Case& c : cases) {
    opener.urls.clear();
    EXPECT_TRUE(ShellExecute(c.given).ok) << c.given;
    ASSERT_EQ(opener.urls.size(), 1);
    EXPECT_EQ(opener.urls[0].toString().toStdString(), c.url);
  }
  EXPECT_TRUE(opener.programs.isEmpty());
}

TEST_F(Shell, ProgramsStartDirectlyWithSplitParameters) {
  const QString prog = makeProgram("drive_c/TOOLS/report.sh");
  // Path and folder differ in case from the files on disk, yet both resolve to them; the quoted
  // pair stays one argument.
  ShellResult r = ShellExecute("C:\\Tools\\REPORT.SH", "first \"second word\"", "C:\\TOOLS");
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  ASSERT_EQ(opener.programs, QStringList({prog}));
  EXPECT_EQ(opener.arguments[0], QStringList({"first", "second word"}));
  EXPECT_EQ(opener.dirs[0], home.path() + "/drive_c/TOOLS");
  EXPECT_TRUE(opener.urls.isEmpty());
}

TEST_F(Shell, DocumentsOpenWithTheDesktop) {
  const QString doc = home.write("drive_c/DOCS/Letter.rtf", "{\\rtf1}");
  ASSERT_TRUE(ShellExecute("C:\\DOCS\\LETTER.RTF").ok);
  ASSERT_EQ(opener.urls.size(), 1);
  EXPECT_EQ(opener.urls[0], QUrl::fromLocalFile(doc));
  EXPECT_TRUE(opener.programs.isEmpty());
}

TEST_F(Shell, WindowsProgramsNeedALauncher) {
  const QString exe = home.write("drive_c/LAS/las.exe", "MZ");
  // A file named .exe with no launcher configured fails and starts nothing.
  ShellResult r = ShellExecute("C:\\LAS\\LAS.EXE", "temp.~ls");
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.error.contains("no launcher")) << r.error.toStdString();
  EXPECT_TRUE(opener.programs.isEmpty());
  EXPECT_TRUE(opener.urls.isEmpty());

  // With a launcher configured, its first word becomes the program and the remaining words go
  // before the program path and its parameters.
  home.write("PLATFORM.INI", "[Shell]\r\nWindowsLauncher=wine --quiet\r\n");
  r = ShellExecute("C:\\LAS\\LAS.EXE", "temp.~ls");
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  ASSERT_EQ(opener.programs, QStringList({"wine"}));
  EXPECT_EQ(opener.arguments[0], QStringList({"--quiet", exe, "temp.~ls"}));
  // A bare name the launcher finds on its own.
  ASSERT_TRUE(ShellExecute("HESTRUM.EXE").ok);
  EXPECT_EQ(opener.arguments[1], QStringList({"--quiet", "HESTRUM.EXE"}));
}

TEST_F(Shell, FailuresAreReported) {
  ShellResult r = ShellExecute("C:\\NOWHERE\\file.txt");
  EXPECT_FALSE(r.ok);
  // The error quotes the path as the caller gave it, not the mapped local path.
  EXPECT_EQ(r.error, "File not found: C:\\NOWHERE\\file.txt");
  EXPECT_FALSE(ShellExecute("").ok);
  home.write("drive_c/a.txt", "x");
  opener.result = false;
  // The opener is still called; its false result turns into an error message.
  r = ShellExecute("C:\\a.txt");
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.error.isEmpty());
  EXPECT_EQ(opener.urls.size(), 1);
}

class Help : public ::testing::Test {
 protected:
  void SetUp() override {
    home.write("System/zozuv1/Index.html", "<html><body>Contents</body></html>");
    home.write("System/zozuv1/client.html", "<html><body><a name='x'></a>Client window</body></html>");
    // The map has a comment line, an entry with an anchor, one naming a missing page and one that
    // climbs out of the help folder, while the index page is named "Index.html" on disk but
    // "index.html" in the map.
    home.write("System/zozuv1/context.map", "; context numbers\n1=index.html\n1000=client.html\n1100=client.html#x\n2000=missing.html\n3000=../../secret.html\n");
    home.write("secret.html", "no");
    // The help folder comes from the file path: "System\ZOZUV1.HLP" becomes the folder
    // "System/zozuv1" next to it, as HelpFolder shows.
    SetHelpFile(home.path() + "/System\\ZOZUV1.HLP");
    SetHelpErrorHandler([this](const QString& e) { errors << e; });
  }
  void TearDown() override {
    SetHelpErrorHandler(nullptr);
    SetHelpFile(QString());
    // The help window is shared across tests, so it is hidden to let the next test start with it
    // closed.
    HelpWindow()->hide();
  }
  TempDir home;
  QStringList errors;
};

TEST_F(Help, ContextNumbersMapToPages) {
  EXPECT_EQ(HelpFolder(), home.path() + "/System/zozuv1");
  EXPECT_EQ(HelpPageFor(1000), QUrl::fromLocalFile(home.path() + "/System/zozuv1/client.html"));
  QUrl anchored = QUrl::fromLocalFile(home.path() + "/System/zozuv1/client.html");
  anchored.setFragment("x");
  EXPECT_EQ(HelpPageFor(1100), anchored);
  // An unmapped number falls back to the index page, a mapped but missing page gives an empty URL,
  // and a path leading outside the folder falls back to the index.
  EXPECT_EQ(HelpPageFor(4001), QUrl::fromLocalFile(home.path() + "/System/zozuv1/Index.html"));  // no entry
  EXPECT_TRUE(HelpPageFor(2000).isEmpty());                                                   // page missing
  EXPECT_EQ(HelpPageFor(3000), QUrl::fromLocalFile(home.path() + "/System/zozuv1/Index.html"));  // stays inside
}

TEST_F(Help, ShowHelpContextOpensTheHelpWindow) {
  ASSERT_TRUE(ShowHelpContext(1000));
  QTextBrowser* w = HelpWindow();
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->toPlainText().contains("Client window"));
  EXPECT_TRUE(errors.isEmpty());
  // The failure also goes to the error handler, with the context number in the message.
  EXPECT_FALSE(ShowHelpContext(2000));
  ASSERT_EQ(errors.size(), 1);
  EXPECT_EQ(errors[0], "No help topic for context 2000");
}

// Keys through the window system, as the user types them: a window that a
// modal dialog blocks never sees them.
bool EscapeCloses(QWidget* help) {
  // Returns false at once when there is no visible native window to send the key to.
  if (!help->isVisible() || !help->windowHandle()) return false;
  QTest::keyClick(help->windowHandle(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  return !help->isVisible();
}

TEST_F(Help, TheHelpWindowOfAModalDialogCanBeClosedAndOutlivesIt) {
  QDialog dialog;
  dialog.setWindowTitle("Settings");
  bool shown = false, closed = false;
  // A zero timer fires only after exec has started the dialog's own event loop, so the help is
  // requested while the modal dialog is active.
  QTimer::singleShot(0, [&] {
    // F1 in the dialog while it waits for the user.
    shown = ShowHelpContext(1000);
    QCoreApplication::processEvents();
    closed = EscapeCloses(HelpWindow());
    // Help opened again, then the dialog ends.
    ShowHelpContext(1);
    // Help is opened again just before the dialog ends, to check the window survives the end of
    // its dialog.
    dialog.reject();
  });
  dialog.exec();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(closed) << "the dialog held back the keys of its help window";
  // Lets events queued by the dialog's end run before help is requested again.
  QCoreApplication::processEvents();
  // Help asked for once no dialog is open is a window of its own again.
  ASSERT_TRUE(ShowHelpContext(1000));
  QTextBrowser* w = HelpWindow();
  // Once no dialog is open, the window has no parent widget.
  EXPECT_EQ(w->parentWidget(), nullptr);
  EXPECT_TRUE(w->toPlainText().contains("Client window"));
  EXPECT_TRUE(EscapeCloses(w));
}

TEST_F(Help, MissingHelpFolderIsReported) {
  SetHelpFile("C:\\NOWHERE\\ZOZUV1.HLP");
  EXPECT_FALSE(ShowHelpContext(1));
  ASSERT_EQ(errors.size(), 1);
  // The message quotes the help file path exactly as it was set.
  EXPECT_EQ(errors[0], "Help file not found: C:\\NOWHERE\\ZOZUV1.HLP");
}

}  // namespace

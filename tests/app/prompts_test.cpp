// The Setup menu's pause and interval prompts and the message boxes as the
// user meets them, in the program's own boxes: wide enough for their whole
// titles, and a number the timer cannot hold is refused with a message,
// leaving the reminder polling and the settings as they were.
#include "program_fixture.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>

#include "platform/win/ini_file.h"

using namespace app_test;

namespace {

struct TSeen {
  QString title;
  int width = 0;
  int titleWidth = 0;
  QString refusal;  // the text of the message box that followed, if any
};

// The width of a title's text as a title bar draws it: in the title font,
// bold on most desktops.
int TitleTextWidth(const QString& title) {
  QFont font = QApplication::font("QMdiSubWindowTitleBar");
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(title);
}

// Runs the menu item with the real dialogs; `typed` goes into the prompt's
// box and Enter accepts it (empty: the prompt is cancelled). A message box
// that follows is read and closed with OK.
TSeen RunPrompt(TfmMain& main, const QString& item, const QString& typed) {
  TSeen seen;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      seen.refusal = box->text();
      QTest::keyClick(box, Qt::Key_Return);
      return;
    }
    auto* prompt = qobject_cast<QInputDialog*>(modal);
    if (!prompt || !seen.title.isEmpty()) return;
    seen.title = prompt->windowTitle();
    seen.width = prompt->frameGeometry().width();
    seen.titleWidth = TitleTextWidth(seen.title);
    auto* edit = prompt->findChild<QLineEdit*>();
    if (typed.isEmpty() || !edit) {
      QTest::keyClick(prompt, Qt::Key_Escape);
      return;
    }
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, Qt::Key_Return);
  });
  poll.start();
  main.Item(item)->trigger();
  poll.stop();
  settle();
  return seen;
}

}  // namespace

class Prompts : public Program {
 protected:
  void SetUp() override { setDialogService(nullptr); }
  void TearDown() override {
    setDialogService(dialogs_);
    Program::TearDown();
  }
};

TEST_F(Prompts, ShowTheirWholeTitles) {
  for (const char* item : {"SetPopupHintDelay1", "SetPopupHintHidePause1", "RefreshInterval1"}) {
    SCOPED_TRACE(item);
    const TSeen seen = RunPrompt(*main_, QLatin1String(item), QString());
    ASSERT_FALSE(seen.title.isEmpty()) << "no prompt showed";
    // The title, the window's picture on its left and the close box on its
    // right all fit.
    EXPECT_GE(seen.width, seen.titleWidth + 100) << seen.title.toStdString();
  }
}

// A message box with a short text is as wide as its title needs, as the
// backup's results and questions are.
TEST_F(Prompts, MessageBoxesShowTheirWholeTitles) {
  struct TCase {
    const char* title;
    const char* text;
    TMsgDlgType type;
  };
  const TCase cases[] = {{"Data Backup/Restore", "Please insert disk 1.", mtInformation},
                         {"Backup Status", "Backup has completed.", mtInformation},
                         {"Restore Status", "Restore has completed.", mtInformation},
                         {"Abort", "Click on Yes to confirm abort.", mtConfirmation},
                         {"Set Reminder Refresh Interval", "OK", mtError}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.title);
    TSeen seen;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      poll.stop();
      seen.title = box->windowTitle();
      seen.width = box->frameGeometry().width();
      QTest::keyClick(box, Qt::Key_Escape);
      if (box->isVisible()) QTest::keyClick(box, Qt::Key_Return);
    });
    poll.start();
    MessageDlgCaption(QLatin1String(c.title), QLatin1String(c.text), c.type, c.type == mtConfirmation ? mbYesNo : mbOK);
    poll.stop();
    settle();
    EXPECT_EQ(seen.title, QLatin1String(c.title));
    // The title, the window's picture on its left and the close box on its
    // right all fit.
    EXPECT_GE(seen.width, TitleTextWidth(seen.title) + 100);
  }
}

TEST_F(Prompts, AnIntervalBeyondWhatTheTimerHoldsIsRefusedAndNothingIsStored) {
  TTimerEvent* reminder = main_->EventReminderTimer;
  const int before = reminder->Interval();
  const bool running = reminder->Enabled();
  const QString stored = main_->UserIni()->ReadString(QStringLiteral("Defaults"), QStringLiteral("ReminderInterval"), QStringLiteral("none"));
  ASSERT_GT(before, 0);

  const TSeen seen = RunPrompt(*main_, QStringLiteral("RefreshInterval1"), QStringLiteral("3000000"));
  EXPECT_EQ(seen.title, QStringLiteral("Set Reminder Refresh Interval"));
  EXPECT_TRUE(seen.refusal.contains(QLatin1String("out of range"))) << seen.refusal.toStdString();
  EXPECT_TRUE(seen.refusal.contains(QString::number(kMaxTimerSeconds))) << seen.refusal.toStdString();
  EXPECT_EQ(reminder->Interval(), before);
  EXPECT_EQ(reminder->Enabled(), running);
  EXPECT_EQ(main_->UserIni()->ReadString(QStringLiteral("Defaults"), QStringLiteral("ReminderInterval"), QStringLiteral("none")),
            stored);

  // A number it holds is taken and stored in milliseconds.
  const TSeen taken = RunPrompt(*main_, QStringLiteral("RefreshInterval1"), QStringLiteral("45"));
  EXPECT_TRUE(taken.refusal.isEmpty()) << taken.refusal.toStdString();
  EXPECT_EQ(reminder->Interval(), 45000);
  EXPECT_EQ(main_->UserIni()->ReadInteger(QStringLiteral("Defaults"), QStringLiteral("ReminderInterval"), 0), 45000);
  reminder->SetInterval(before);
  if (stored == QLatin1String("none")) main_->UserIni()->DeleteKey(QStringLiteral("Defaults"), QStringLiteral("ReminderInterval"));
  else main_->UserIni()->WriteString(QStringLiteral("Defaults"), QStringLiteral("ReminderInterval"), stored);
}

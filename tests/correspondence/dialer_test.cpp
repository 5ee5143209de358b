// Dial strings, the modem conversation of the Quick Dialer against a
// scripted modem on a pseudo-terminal, and the dialer and fax settings.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSocketNotifier>
#include <QTimer>

#include "correspondence/dialer/dial_string.h"
#include "correspondence/dialer/dialer_form.h"
#include "correspondence/dialer/dialer_setup.h"
#include "platform/ui/busy_cursor.h"
#include "platform/win/ini_file.h"
#include "platform/win/modem.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

// A raw number and the dial string expected for it.
struct DialCase {
  const char* number;
  const char* expected;
};

TEST(DialString, LocalCallingRulesPickTheFormOfEachNumber) {
  TempDir dir;
  TIniFile ini(dir.file("ZOZUV.INI"));
  // Only the three characters "217" count as the own area code in the cases below.
  ini.WriteString("Dialer Settings", "Area Code", "217xyz");  // only three characters count
  ini.WriteString("Dialer Settings", "Dial Prefix", "9,");
  ini.WriteString("Dialer Settings", "Dial Suffix", "#");
  // Each list is a section whose entries are keyed "0", "1" and so on.
  ini.WriteString("Local Prefixes", "0", "555");
  ini.WriteString("Local Area Prefixes", "0", "444");
  ini.WriteString("Local Area Prefixes", "1", "333");
  ini.WriteString("Local Area Codes", "0", "309");
  // 309-555 is long distance because 555 is only a local prefix and 309 is not the own area;
  // 312-444 is long distance because 312 is neither the own area code nor a listed one.
  const DialCase cases[] = {
      {"217-555-0101", "9,555-0101#"},      // own area, local prefix: seven digits
      {"217-444-0101", "9,217-444-0101#"},  // own area, local-area prefix: ten digits
      {"217-222-0101", "9,1-217-222-0101#"},
      {"309-333-0101", "9,309-333-0101#"},  // listed area code with a local-area prefix
      {"309-555-0101", "9,1-309-555-0101#"},
      {"312-444-0101", "9,1-312-444-0101#"},
      {"(217) 555", "9,1-(217) 555#"},  // not in the stored form: no local match
  };
  for (const DialCase& c : cases) EXPECT_EQ(BuildDialString(c.number, ini), c.expected) << c.number;

  TIniFile empty(dir.file("EMPTY.INI"));
  // With no settings there is no prefix, suffix or own area, so the number gets the long-distance
  // "1-" form.
  EXPECT_EQ(BuildDialString("217-555-0101", empty), "1-217-555-0101");
}

TEST(DialString, KeypadLettersBecomeDigitsExceptQAndZ) {
  EXPECT_EQ(KeypadLettersToDigits("1-800-FLOWERS"), "1-800-3569377");
  EXPECT_EQ(KeypadLettersToDigits("abc def ghi jkl mno prs tuv wxy"), "222 333 444 555 666 777 888 999");
  // Q, Z, digits and punctuation pass through unchanged, whatever the case.
  EXPECT_EQ(KeypadLettersToDigits("QZqz-9"), "QZqz-9");
}

// A modem on the far side of a pseudo-terminal that answers each command by
// a script and records what it was sent.
class FakeModem {
 public:
  FakeModem() {
    // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    // On failure slave_ stays empty, which DialerTest's SetUp asserts against.
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    // The slave path is the device the dialer opens as COM1.
    slave_ = QString::fromLocal8Bit(ptsname(master_));
    // read() runs each time the dialer has written to the master side.
    notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read);
    QObject::connect(notifier_, &QSocketNotifier::activated, [this] { read(); });
  }
  ~FakeModem() {
    // The notifier is deleted before its descriptor is closed.
    delete notifier_;
    if (master_ >= 0) ::close(master_);
  }
  const QString& device() const { return slave_; }
  // The answer to each dial, in turn (the last one repeats).
  QStringList dialAnswers{"BUSY"};
  QStringList received;
  // filter matches substrings, so any received command that contains "ATDT" counts as a dial.
  int dials() const { return int(received.filter("ATDT").size()); }

 private:
  void read() {
    char buf[256];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    // End of file or an error is ignored; nothing is answered.
    if (n <= 0) return;
    // Partial commands build up across reads; any text after the last CR waits for the next read.
    pending_ += QByteArray(buf, int(n));
    int cr;
    while ((cr = pending_.indexOf('\r')) >= 0) {
      const QString command = QString::fromLatin1(pending_.left(cr)).trimmed();
      pending_.remove(0, cr + 1);
      // An empty line, such as a lone CR, gets no reply and is not recorded.
      if (command.isEmpty()) continue;
      received << command;
      // Every command that is not a dial is answered OK.
      QString reply = QStringLiteral("OK");
      if (command.startsWith("ATDT")) reply = dialAnswers.size() > 1 ? dialAnswers.takeFirst() : dialAnswers.first();
      const QByteArray out = "\r\n" + reply.toLatin1() + "\r\n";
      if (::write(master_, out.constData(), size_t(out.size())) < 0) return;
    }
  }
  int master_ = -1;
  QString slave_;
  QSocketNotifier* notifier_ = nullptr;
  QByteArray pending_;
};

// Runs the event loop through ProcessMessages until done() holds or ms milliseconds pass; it then
// checks done() once more, so a condition met at the deadline still counts.
bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) ProcessMessages();
  return done();
}

class DialerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old value is kept so that TearDown can restore it.
    saved_ = qgetenv("CORVANTA_HOME");
    // The home is pointed at the temporary folder where PLATFORM.INI is written next.
    qputenv("CORVANTA_HOME", home.path().toLocal8Bit());
    ASSERT_FALSE(modem.device().isEmpty());
    TIniFile platform(home.file("PLATFORM.INI"));
    platform.WriteString("Serial", "COM1", modem.device());
    // COM2 names a file that does not exist, so opening it fails; the port test relies on this.
    platform.WriteString("Serial", "COM2", home.file("no-such-port"));
  }
  void TearDown() override { qputenv("CORVANTA_HOME", saved_); }

  TempDir home;
  FakeModem modem;
  ScriptedDialogs dialogs;
  QByteArray saved_;
};

TEST_F(DialerTest, DialSendsTheSetupAndTheKeypadDigitsAndReportsABusyLine) {
  TModalScript script;
  script.expect<TDialerForm>([this](TDialerForm& f) {
    EXPECT_TRUE(f.DialBtn->isEnabled());
    EXPECT_EQ(f.StatusPanel->text(), "");
    // While a call is under way, Cancel turns into Talk and Dial is disabled.
    ClickButton(f.DialBtn);
    EXPECT_EQ(f.CancelBtn->text(), "&Talk");
    EXPECT_FALSE(f.DialBtn->isEnabled());
    // The modem's default answer to a dial is BUSY.
    EXPECT_TRUE(WaitFor([&] { return f.StatusPanel->text() == "Busy..."; })) << f.StatusPanel->text().toStdString();
    ClickButton(f.CancelBtn);
    return int(mrCancel);
  });
  ShowDialer(nullptr, "1-800-FLOWERS");
  // Zero means the scripted step really ran.
  EXPECT_EQ(script.pending(), 0);
  ASSERT_GE(modem.received.size(), 4);
  // The dial uses the keypad digits, as in the KeypadLettersToDigits test.
  EXPECT_EQ(modem.received.mid(0, 4), (QStringList{"ATZ", "ATS11=55", "ATE1Q0X1V1", "ATDT1-800-3569377"}));
  EXPECT_TRUE(dialogs.texts().isEmpty());
}

TEST_F(DialerTest, ModemAnswersShowTheirTextsAndBusyWithRetryRedials) {
  struct Answer {
    const char* reply;
    const char* status;
  };
  // Each answer gets its own dialog, and each must show its own status text.
  for (const Answer& a : {Answer{"NO DIALTONE", "No dialtone.  Check cables."},
                          Answer{"ERROR", "The modem returned an error"}}) {
    modem.dialAnswers = {a.reply};
    TModalScript script;
    script.expect<TDialerForm>([&](TDialerForm& f) {
      ClickButton(f.DialBtn);
      EXPECT_TRUE(WaitFor([&] { return f.StatusPanel->text() == a.status; })) << a.reply;
      return int(mrCancel);
    });
    ShowDialer(nullptr, "217-555-0101");
  }

  // Cleared so that dials() counts only the redials in this part.
  modem.received.clear();
  modem.dialAnswers = {"BUSY"};
  TModalScript script;
  script.expect<TDialerForm>([&](TDialerForm& f) {
    f.RedialTimer->setInterval(50);  // the 10-second wait, shortened
    f.RetryCheckBox->setChecked(true);
    ClickButton(f.DialBtn);
    // The single BUSY answer repeats, so with retry on the dialer keeps redialling after each
    // timer period.
    EXPECT_TRUE(WaitFor([&] { return modem.dials() >= 3; }));
    // Only the first seven characters are compared, as the status may carry more text after
    // "Busy...".
    EXPECT_EQ(f.StatusPanel->text().left(7), "Busy...");
    // Retry is turned off before closing so that no more redials start.
    f.RetryCheckBox->setChecked(false);
    return int(mrCancel);
  });
  ShowDialer(nullptr, "217-555-0101");
  EXPECT_GE(modem.dials(), 3);
}

TEST_F(DialerTest, APortThatCannotBeOpenedSaysSoAndDialStaysDisabled) {
  TempDir settings;
  TModalScript script;
  script.expect<TDialerForm>([](TDialerForm& f) {
    EXPECT_FALSE(f.DialBtn->isEnabled());
    return int(mrCancel);
  });
  // The form is created directly so that ComNumber can be set to the unopenable COM2 before
  // ShowModal.
  std::unique_ptr<TDialerForm> dlg(CreateForm<TDialerForm>(nullptr));
  dlg->Modem->ComNumber = 2;
  dlg->ShowModal();
  EXPECT_EQ(dialogs.texts(), QStringList{"Unable to open COM Port"});
}

// Each "~" is a step of its own; "^M" becomes a CR, and "|" also ends a command with a CR, as the
// two cases show.
TEST(ModemCommands, CommandStringsSplitIntoWritesAndPauses) {
  EXPECT_EQ(TModem::CommandSteps("+++~~~ATH0^M"), (QStringList{"+++", "~", "~", "~", "ATH0\r"}));
  EXPECT_EQ(TModem::CommandSteps("ATS11=55|ATE1Q0X1V1^M"), (QStringList{"ATS11=55\r", "ATE1Q0X1V1\r"}));
}

}  // namespace

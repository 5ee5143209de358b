// The field tables of the dialer windows: the dialer itself, its setup and
// the list of codes, the fax settings and Quick Dial. Each box is typed into
// and left as a user does; what the settings file then holds is read back.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "core/main/main_window.h"
#include "core/schema/create_tables.h"
#include "correspondence/correspondence_commands.h"
#include "correspondence/dialer/dialer_form.h"
#include "correspondence/dialer/dialer_setup.h"
#include "correspondence/dialer/quick_dial_window.h"
#include "field_table.h"
#include "platform/db/database.h"
#include "platform/win/ini_file.h"
#include "platform/win/modem.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

// Each test gets a fresh temporary directory, a main window and scripted dialogs. Members are
// built in declaration order, so the directory exists before SetUp names a file in it.
class DialerFieldRules : public ::testing::Test {
 protected:
  void SetUp() override {
    // The user settings go to a file inside the test's temporary directory, so setting() reads
    // back what the dialogs wrote there.
    main.State.UserIni = std::make_unique<TIniFile>(dir.file("ZOZUV.INI"));
    // main.Click in the tests below reaches the dialogs through these registered commands.
    RegisterCorrespondenceCommands(main);
  }
  // Reads one value from the user settings file, given as "Section/Key". ExpectStored calls it
  // through the lambdas.
  QString setting(const QString& at) const { return SettingAt(*main.State.UserIni, at); }
  TempDir dir;
  TfmMain main;
  ScriptedDialogs dialogs;
};

// Eight copies of the eight-character default ATS11=55 followed by six digits, giving 70
// characters. It is typed into boxes that keep at most 64.
const char* const k70 =
    "ATS11=55ATS11=55ATS11=55ATS11=55ATS11=55ATS11=55ATS11=55ATS11=55123456";  // 70 characters
// The first 64 characters of k70: what a 64-character box shows and what lands in the file.
const char* const k64 = "ATS11=55ATS11=55ATS11=55ATS11=55ATS11=55ATS11=55ATS11=55ATS11=55";

// The setup dialog is opened through its menu command. Its local prefix list is opened from inside
// it. Then the texts are typed again and saved, and the settings file is read back.
TEST_F(DialerFieldRules, DialerSetupAndItsLists) {
  // The rows with a settings key are checked against the file after Save. Example: InitEdit typed
  // with k70 must show k64 and store k64.
  const TFieldRow rows[] = {
      {.window = "TfmDialerSetup", .box = "PortRadio1", .caption = " COM&1", .reachedBy = "Communications &Port",
       .opens = "[x]", .rule = "port 1 at first"},
      {.window = "TfmDialerSetup", .box = "PortRadio3", .caption = " COM&3", .opens = "[ ]"},
      {.window = "TfmDialerSetup", .box = "InitEdit", .caption = "&Modem Initialization String", .opens = "ATS11=55",
       .typed = k70, .shows = k64, .at = "Dialer Settings/Initialization String", .stored = k64,
       .rule = "ATS11=55 at first; at most 64 characters"},
      {.window = "TfmDialerSetup", .box = "AreaCodeEdit", .caption = "Your &Area Code", .opens = "", .typed = "217",
       .shows = "217", .at = "Dialer Settings/Area Code", .stored = "217"},
      {.window = "TfmDialerSetup", .box = "PrefixEdit", .caption = "Dial &Prefix", .opens = "", .typed = k70,
       .shows = k64, .at = "Dialer Settings/Dial Prefix", .stored = k64, .rule = "at most 64 characters"},
      {.window = "TfmDialerSetup", .box = "SuffixEdit", .caption = "Dial S&uffix", .opens = "", .typed = k70,
       .shows = k64, .at = "Dialer Settings/Dial Suffix", .stored = k64, .rule = "at most 64 characters"},
      {.window = "TfmDialerSetup", .box = "LocalPrefixBtn", .caption = "&Local Prefixes"},
      {.window = "TfmDialerSetup", .box = "LocalAreaPrefixBtn", .caption = "Local Area Prefixes"},
      {.window = "TfmDialerSetup", .box = "LocalAreaCodeBtn", .caption = "Local Area Codes"},
      {.window = "TfmDialerSetup", .box = "SaveBtn", .caption = "&Save"},
      {.window = "TfmDialerSetup", .box = "CancelBtn", .caption = "&Cancel"},
      {.window = "TfmDialerSetup", .box = "HelpBtn", .caption = "&Help"},
  };
  // AddBtn appears twice. It is disabled before any typing and enabled once "2a17x9" has been
  // filtered down to the three digits "217".
  const TFieldRow prefix[] = {
      {.window = "TfmDialPrefix", .box = "AddBtn", .caption = "&Add", .state = "disabled",
       .rule = "enabled only while the code has three digits"},
      {.window = "TfmDialPrefix", .box = "PrefixEdit", .caption = "&Prefix", .opens = "", .typed = "2a17x9",
       .shows = "217", .rule = "three digits and nothing else"},
      {.window = "TfmDialPrefix", .box = "AddBtn", .state = "enabled"},
      {.window = "TfmDialPrefix", .box = "DeleteBtn", .caption = "&Delete"},
      {.window = "TfmDialPrefix", .box = "SaveBtn", .caption = "&Save"},
      {.window = "TfmDialPrefix", .box = "CloseBtn", .caption = "&Close"},
  };
  // The script answers each modal dialog in the order expected. The nested expect queues the
  // prefix list to answer the modal opened from inside the setup dialog.
  TModalScript script;
  script.expect<TfmDialerSetup>([&](TfmDialerSetup& d) {
    for (const TFieldRow& r : rows) DriveField(&d, r);
    script.expect<TfmDialPrefix>([&](TfmDialPrefix& p) {
      EXPECT_EQ(p.windowTitle(), "Local Dial Prefixes");
      for (const TFieldRow& r : prefix) DriveField(&p, r);
      // Retyping only "21" must disable Add again, so a code shorter than three digits can never
      // be added.
      EnterBox(p.PrefixEdit);
      TypeOver(p.PrefixEdit, "21");
      EXPECT_FALSE(p.AddBtn->isEnabled()) << "two digits are no code";
      // Cancel leaves the list, and the setup dialog then shows only what is stored.
      return int(mrCancel);
    });
    // Back from the list, the boxes show what is stored: the typed texts go.
    ClickButton(d.LocalPrefixBtn);
    EXPECT_EQ(d.InitEdit->text(), "ATS11=55");
    // Only the rows with a typed text are retyped: InitEdit, AreaCodeEdit, PrefixEdit and
    // SuffixEdit. This happens after the list visit, so the texts are in the boxes when Save is
    // clicked.
    for (const TFieldRow& r : rows)
      if (r.typed) {
        EnterBox(d.findChild<QWidget*>(r.box));
        TypeOver(d.findChild<QWidget*>(r.box), QString::fromLatin1(r.typed));
      }
    // Port 3 replaces the port 1 checked at first. It is read back below as "3".
    ClickButton(d.findChild<QRadioButton*>("PortRadio3"));
    ClickButton(d.SaveBtn);
    return int(mrNone);
  });
  // The handler above runs inside this call, while the setup dialog is modal.
  main.Click("AutodialSetup1");
  // Zero pending means both the setup dialog and the prefix list actually appeared.
  EXPECT_EQ(script.pending(), 0);
  for (const TFieldRow& r : rows) ExpectStored(r, [this](const QString& at) { return setting(at); });
  // The port is stored as its number, not as the radio caption.
  EXPECT_EQ(setting("Dialer Settings/Port"), "3");
}

TEST_F(DialerFieldRules, FaxSetup) {
  // The station ID keeps 20 characters: "217-555-0101 Main Office" has 24, so " Main Of" ends it
  // at 20. The class combo shows "auto detect" but stores 0.
  const TFieldRow rows[] = {
      {.window = "TfmFaxSetup", .box = "StationIDEdit", .caption = "Station &ID:", .opens = "",
       .typed = "217-555-0101 Main Office", .shows = "217-555-0101 Main Of", .at = "FaxSetup/StationID",
       .stored = "217-555-0101 Main Of", .rule = "at most 20 characters"},
      {.window = "TfmFaxSetup", .box = "HeaderEdit", .caption = "Fax &header:", .opens = "", .typed = "From the agency",
       .shows = "From the agency", .at = "FaxSetup/Header", .stored = "From the agency"},
      {.window = "TfmFaxSetup", .box = "DialAttemptsEdit", .caption = "Dial a&ttempts:", .opens = "3", .typed = "5",
       .shows = "5", .at = "FaxSetup/DialAttempts", .stored = "5", .rule = "3 at first"},
      {.window = "TfmFaxSetup", .box = "RetryWaitEdit", .caption = "Retry &wait:", .opens = "60", .typed = "90",
       .shows = "90", .at = "FaxSetup/RetryWait", .stored = "90", .rule = "60 seconds at first"},
      {.window = "TfmFaxSetup", .box = "ClassCombo", .caption = "Fax c&lass", .opens = "auto detect",
       .at = "FaxSetup/Class", .stored = "0", .rule = "0, auto detect, at first"},
      {.window = "TfmFaxSetup", .box = "EnhancedTextCheckBox",
       .caption = "Use Enhanced Text for Fax Headers and Cover Page", .opens = "[ ]", .at = "FaxSetup/UseEnhancedText",
       .stored = "0", .rule = "off at first"},
      {.window = "TfmFaxSetup", .box = "OKBtn", .caption = "&OK"},
      {.window = "TfmFaxSetup", .box = "CancelBtn", .caption = "&Cancel"},
  };
  TModalScript script;
  script.expect<TfmFaxSetup>([&](TfmFaxSetup& d) {
    for (const TFieldRow& r : rows) DriveField(&d, r);
    // Nothing is retyped before OK, unlike the dialer setup. The texts typed by DriveField are
    // themselves what gets saved.
    ClickButton(d.OKBtn);
    return int(mrNone);
  });
  main.Click("FaxSetup1");
  EXPECT_EQ(script.pending(), 0);
  for (const TFieldRow& r : rows) ExpectStored(r, [this](const QString& at) { return setting(at); });
}

TEST_F(DialerFieldRules, DialerAndQuickDial) {
  // Dial is expected disabled because this test never opens the port.
  const TFieldRow dialer[] = {
      {.window = "TDialerForm", .box = "EditNumber", .caption = "&Number to Dial", .opens = "217-555-0101"},
      {.window = "TDialerForm", .box = "DialBtn", .caption = "&Dial", .state = "disabled",
       .rule = "enabled once the port is open"},
      {.window = "TDialerForm", .box = "CancelBtn", .caption = "&Cancel"},
      {.window = "TDialerForm", .box = "RetryCheckBox", .caption = " &Retry if busy", .opens = "[ ]"},
  };
  TModalScript script;
  script.expect<TDialerForm>([&](TDialerForm& f) {
    for (const TFieldRow& r : dialer) DriveField(&f, r);
    // Dial stays the default button even while it is disabled.
    EXPECT_TRUE(f.DialBtn->isDefault());
    return int(mrCancel);
  });
  // The dialer is built directly rather than through a command. The port number and number text
  // are set before ShowModal, so the form opens on "217-555-0101".
  std::unique_ptr<TDialerForm> dlg(CreateForm<TDialerForm>(nullptr));
  dlg->Modem->ComNumber = 2;
  dlg->EditNumber->setText("217-555-0101");
  dlg->ShowModal();
  EXPECT_EQ(script.pending(), 0);

  // Quick Dial reads a QDIAL table. The test creates it in a fresh data directory and points the
  // dbKLDS alias there.
  const QString data = dir.mkdir("data");
  schema::CreateTables(data, {schema::FindTableDef("QDIAL")});
  Session.AddAlias("dbKLDS", data);
  main.show();
  // Quick Dial opens as a child window, not a scripted modal. Events are settled and the window is
  // then looked up with findChild.
  main.Click("QuickDial1");
  SettleEvents();
  auto* quick = main.findChild<TfmQuickDial*>();
  // ASSERT ends the test here if the window is missing, so the null pointer is never used below.
  ASSERT_NE(quick, nullptr);
  const TFieldRow rows[] = {
      {.window = "TfmQuickDial", .box = "DBGrid1", .caption = "&Quick Dial Numbers"},
      {.window = "TfmQuickDial", .box = "cNumber", .caption = "Number", .opens = ""},
      {.window = "TfmQuickDial", .box = "DialBtn", .caption = "&Dial"},
      {.window = "TfmQuickDial", .box = "CloseBtn", .caption = "&Close"},
  };
  for (const TFieldRow& r : rows) DriveField(quick, r);
  // The window is closed and events settled before the alias it was opened on is deleted.
  quick->Close();
  SettleEvents();
  // Session is shared beyond this test, so the alias is removed again.
  Session.DeleteAlias("dbKLDS");
}

}  // namespace

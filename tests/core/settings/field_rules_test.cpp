// Print Defaults' field table checked against the live dialog: the fonts
// and sizes it opens with, sizes of at most two digits, and the group
// captions whose letters reach their font lists.
#include <QComboBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QPushButton>
#include <QSpinBox>

#include "core/settings/about_dialog.h"
#include "core/settings/print_defaults_dialog.h"
#include "core/settings/startup_settings_dialog.h"
#include "platform/win/ini_file.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "support/window_fields.h"

using namespace window_fields;

namespace {

TEST(SettingsFields, PrintDefaults) {
  TempDir tmp;
  ScriptedDialogs dialogs;
  TIniFile ini(tmp.file("ZOZUV.INI"));
  const TFieldRule rules[] = {
      {.box = "LabelFontList", .caption = "&Labels", .opens = "Arial", .rule = "Arial unless the settings say"},
      {.box = "LabelFontSize", .opens = "10", .typed = "123", .after = "12", .saved = "12",
       .rule = "4 to 36, at most two digits"},
      {.box = "EnvelopeFontList", .caption = "&Envelopes", .opens = "Arial"},
      {.box = "EnvelopeFontSize", .opens = "10"},
  };
  auto* f = CreateForm<TfmIniPrintSetup>(nullptr, &ini, QStringList{"Arial", "Courier New"});
  f->show();
  Settle();
  for (const TFieldRule& r : rules) ExpectOpens(*f, r);
  for (const TFieldRule& r : rules) TypeAndExpect(*f, r);
  for (const TFieldRule& r : rules) ExpectCaption(*f, r);
  ClickButton(f->OKBtn);
  EXPECT_EQ(ini.ReadInteger("Labels", "FontSize", 0), 12);
  EXPECT_EQ(ini.ReadInteger("Envelopes", "FontSize", 0), 10);
  f->Free();
}

// Startup Settings: the list under its label, every item unchecked in a
// file without window sections; Space on the current item checks it, Save
// writes it, and the next opening shows it checked.
TEST(SettingsFields, StartupSettings) {
  TempDir tmp;
  ScriptedDialogs dialogs;
  TIniFile ini(tmp.file("ZOZUV.INI"));
  const TFieldRule rules[] = {
      {.box = "AutoStartListBox", .caption = "Select windows which open automatically on startup",
       .rule = "one item per window, in the order of the sections"},
      {.box = "SaveBtn", .caption = "&Save", .state = "enabled"},
      {.box = "CancelBtn", .caption = "&Cancel", .state = "enabled"},
  };
  const auto checks = [](TfmStartup& f) {
    QString marks;
    for (int i = 0; i < f.AutoStartListBox->count(); ++i)
      marks += f.AutoStartListBox->item(i)->checkState() == Qt::Checked ? 'x' : '-';
    return marks;
  };
  TModalScript script;
  script.expect<TfmStartup>([&](TfmStartup& f) {
    for (const TFieldRule& r : rules) ExpectState(f, r);
    for (const TFieldRule& r : rules) ExpectCaption(f, r);
    EXPECT_TRUE(f.SaveBtn->isDefault());
    EXPECT_EQ(checks(f), "--------");
    Enter(f.AutoStartListBox);
    EXPECT_EQ(Shows(f.AutoStartListBox), "Client Information");
    QTest::keyClick(f.AutoStartListBox, Qt::Key_Down);
    QTest::keyClick(f.AutoStartListBox, Qt::Key_Space);
    EXPECT_EQ(checks(f), "-x------") << "Space checks the current item";
    ClickButton(f.SaveBtn);
    return f.ModalResult();
  });
  script.expect<TfmStartup>([&](TfmStartup& f) {
    EXPECT_EQ(checks(f), "-x------") << "kept in the settings file";
    return int(mrCancel);
  });
  for (int run = 0; run < 2; ++run) {
    auto* f = CreateForm<TfmStartup>(nullptr, &ini);
    f->ShowModal();
    f->Free();
  }
  EXPECT_EQ(script.pending(), 0);
  EXPECT_TRUE(ini.ReadBool("ControlCenterWindow", "AutoStart", false));
  EXPECT_EQ(ini.ReadString("ClientWindow", "AutoStart", ""), "0");
}

// About and System Information: the product's name and version, the
// buttons' letters, each value beside its caption, the hidden resources.
TEST(SettingsFields, AboutAndSystemInformation) {
  TempDir tmp;
  ScriptedDialogs dialogs;
  SetSystemInformationSource([&] { return qMakePair(tmp.file("ZOZUV.INI"), tmp.path()); });
  const std::string config = tmp.file("ZOZUV.INI").toStdString();
  const TFieldRule about[] = {
      {.box = "ProductName", .opens = "Corvanta System"},
      {.box = "Version", .opens = kProductVersion},
      {.box = "OKButton", .caption = "&OK", .state = "enabled"},
      {.box = "SysInfoBtn", .caption = "System &Information", .state = "enabled"},
  };
  const TFieldRule info[] = {
      {.box = "Value1", .caption = "Local Sharing", .opens = "True"},
      {.box = "Value2", .caption = "Network Protocol", .opens = "0"},
      {.box = "Value3", .caption = "Connected To Network"},
      {.box = "Value4", .caption = "Network Type"},
      {.box = "Value5", .caption = "User Name"},
      {.box = "Value6", .caption = "Configuration File", .opens = config.c_str()},
      {.box = "Value7", .caption = "Active Clients", .opens = "1"},
      {.box = "Value8", .caption = "Working Directory"},
      {.box = "Value9", .caption = "Network Directory"},
      {.box = "Value10", .caption = "Private Directory"},
      {.box = "Value11", .caption = "Screen Colors", .rule = "2 to the display's bits per pixel"},
      {.box = "Resources", .state = "hidden", .rule = "never shown"},
      {.box = "OKBtn", .caption = "OK", .state = "enabled"},
  };
  TModalScript script;
  script.expect<TfmSystemInformation>([&](TfmSystemInformation& f) {
    for (const TFieldRule& r : info) ExpectOpens(f, r);
    for (const TFieldRule& r : info) ExpectState(f, r);
    for (const TFieldRule& r : info) ExpectCaption(f, r);
    EXPECT_EQ(Shows(Box(f, "Value11")), ScreenColorsText(QGuiApplication::primaryScreen()->depth()));
    return int(mrOk);
  });
  auto* f = CreateForm<TfmAbout>(nullptr);
  f->show();
  Settle();
  for (const TFieldRule& r : about) ExpectOpens(*f, r);
  for (const TFieldRule& r : about) ExpectState(*f, r);
  for (const TFieldRule& r : about) ExpectCaption(*f, r);
  ClickButton(f->SysInfoBtn);
  EXPECT_EQ(script.pending(), 0);
  f->Free();
  SetSystemInformationSource({});
}

}  // namespace

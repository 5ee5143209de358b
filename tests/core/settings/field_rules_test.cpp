// Print Defaults' field table checked against the live dialog: the fonts
// and sizes it opens with, sizes of at most two digits, and the group
// captions whose letters reach their font lists.
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

#include "core/settings/print_defaults_dialog.h"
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

}  // namespace

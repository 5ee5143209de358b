// Startup Settings, Print Defaults, About and System Information.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include "core/settings/about_dialog.h"
#include "core/settings/print_defaults_dialog.h"
#include "core/settings/startup_settings_dialog.h"
#include "platform/ui/program_icon.h"
#include "platform/win/ini_file.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

// These are the eight sections the form writes, in the order of its list. The save check pairs
// index i with list item i, so item 0 (Client Information) maps to ClientWindow.
const QStringList kSections = {"ClientWindow",         "ControlCenterWindow", "ContactManagerWindow",
                               "ActivityReminderWindow", "WordProcessorWindow", "QuickDialWindow",
                               "AgentNotesWindow",     "MassMailingWindow"};

}  // namespace

// Seeds one listed section (QuickDialWindow) and one section the list does not show
// (ProductTrackingWindow) as auto-start. The form must then show exactly one mark, and on save it
// must leave the unlisted key alone.
TEST(StartupSettings, ShowsTheAutoStartMarksAndSaveWritesAllEight) {
  TempDir tmp;
  ScriptedDialogs dialogs;
  TIniFile ini(tmp.file("ZOZUV.INI"));
  ini.WriteBool("QuickDialWindow", "AutoStart", true);
  ini.WriteBool("ProductTrackingWindow", "AutoStart", true);
  auto* f = CreateForm<TfmStartup>(nullptr, &ini);
  EXPECT_EQ(f->Caption(), "Startup Settings");
  EXPECT_EQ(f->Sections, kSections);
  f->show();
  QStringList checked, items;
  for (int i = 0; i < f->AutoStartListBox->count(); ++i) {
    items << f->AutoStartListBox->item(i)->text();
    if (f->AutoStartListBox->item(i)->checkState() == Qt::Checked) checked << items.last();
  }
  EXPECT_EQ(items, QStringList({"Client Information", "Product Control Center", "Activity Calendar",
                                "Activity Reminder", "Word Processor", "Quick Dial", "Agent Notes", "Mass Mailing"}));
  EXPECT_EQ(checked, QStringList({"Quick Dial"}));

  // Ticks item 0 and unticks item 5 (Quick Dial). After save only ClientWindow reads "1" and the
  // other seven read "0". The "missing" default shows that every key was written, not merely left
  // absent.
  f->AutoStartListBox->item(0)->setCheckState(Qt::Checked);
  f->AutoStartListBox->item(5)->setCheckState(Qt::Unchecked);
  ClickButton(f->SaveBtn);
  EXPECT_EQ(f->ModalResult(), mrOk);
  for (int i = 0; i < kSections.size(); ++i)
    EXPECT_EQ(ini.ReadString(kSections[i], "AutoStart", "missing"), i == 0 ? "1" : "0") << kSections[i].toStdString();
  // Not in the list: changed only by editing the file.
  EXPECT_TRUE(ini.ReadBool("ProductTrackingWindow", "AutoStart", false));
  f->Free();

  // Cancel writes nothing.
  TIniFile fresh(tmp.file("FRESH.INI"));
  // A second form over an empty file. Had Cancel written anything, ticking item 2 would have
  // created the ContactManagerWindow section.
  auto* g = CreateForm<TfmStartup>(nullptr, &fresh);
  g->show();
  g->AutoStartListBox->item(2)->setCheckState(Qt::Checked);
  ClickButton(g->CancelBtn);
  EXPECT_FALSE(fresh.SectionExists("ContactManagerWindow"));
  g->Free();
}

// Wingdings is not among the three printer fonts, so the label list selects nothing. The envelope
// list has no saved name and opens on Arial. OK leaves the saved label name as it was and changes
// only what was edited.
TEST(PrintDefaults, FontsAndSizesAndAFontThePrinterLacks) {
  TempDir tmp;
  TIniFile ini(tmp.file("ZOZUV.INI"));
  ini.WriteString("Labels", "FontName", "Wingdings");
  ini.WriteInteger("Envelopes", "FontSize", 14);
  const QStringList fonts = {"Times New Roman", "Arial", "Courier New"};
  auto* f = CreateForm<TfmIniPrintSetup>(nullptr, &ini, fonts);
  EXPECT_EQ(f->Caption(), "Print Defaults");
  // The fonts are passed as Times New Roman, Arial, Courier New; sorted, Arial comes first.
  EXPECT_EQ(f->LabelFontList->itemText(0), "Arial");  // sorted
  EXPECT_EQ(f->LabelFontList->currentIndex(), -1);    // not a font of the printer
  EXPECT_EQ(f->EnvelopeFontList->currentText(), "Arial");
  // No label size is saved, so it opens at 10; the saved envelope size of 14 is shown as read.
  EXPECT_EQ(f->LabelFontSize->value(), 10);
  EXPECT_EQ(f->EnvelopeFontSize->value(), 14);
  EXPECT_EQ(f->LabelFontSize->minimum(), 4);
  EXPECT_EQ(f->LabelFontSize->maximum(), 36);
  EXPECT_EQ(f->OKBtn->toolTip(), "Save Changes & Exit");

  // Only the envelope font and the label size change. The envelope size is untouched and must
  // still read 14 after OK.
  f->EnvelopeFontList->setCurrentIndex(f->EnvelopeFontList->findText("Courier New"));
  f->LabelFontSize->setValue(8);
  ClickButton(f->OKBtn);
  EXPECT_EQ(ini.ReadString("Labels", "FontName", ""), "Wingdings");  // unchanged
  EXPECT_EQ(ini.ReadString("Envelopes", "FontName", ""), "Courier New");
  EXPECT_EQ(ini.ReadInteger("Labels", "FontSize", 0), 8);
  EXPECT_EQ(ini.ReadInteger("Envelopes", "FontSize", 0), 14);
  f->Free();
}

TEST(AboutBox, SystemInformationOpensFromAboutWithItsValues) {
  TempDir tmp;
  TModalScript modal;
  // The source gives the dialog a configuration file and folder under the temporary folder, so
  // "Configuration File" can be compared with a known path. It is reset at the end so later tests
  // see the default source.
  SetSystemInformationSource([&] { return qMakePair(tmp.file("ZOZUV.INI"), tmp.path()); });
  QStringList captions;
  QString config, colors;
  // These start opposite to the expected results, so the checks below pass only if the script
  // actually ran when SysInfoBtn opened the dialog.
  bool resourcesShown = true, okFocused = false;
  // The script runs when the System Information dialog opens modally from the About box. It reads
  // the captions and values, then closes the dialog by returning mrOk.
  modal.expect<TfmSystemInformation>([&](TfmSystemInformation& f) {
    for (QLabel* l : f.Captions) captions << l->text();
    config = f.ValueOf("Configuration File");
    colors = f.ValueOf("Screen Colors");
    resourcesShown = f.Resources->isVisible();
    okFocused = f.OKBtn->hasFocus() || f.focusWidget() == f.OKBtn;
    return int(mrOk);
  });
  auto* about = CreateForm<TfmAbout>(nullptr);
  EXPECT_EQ(about->Caption(), "About");
  EXPECT_EQ(about->ProductName->text(), "Corvanta System");
  ClickButton(about->SysInfoBtn);
  EXPECT_EQ(captions, QStringList({"Local Sharing", "Network Protocol", "Connected To Network", "Network Type",
                                   "User Name", "Configuration File", "Active Clients", "Working Directory",
                                   "Network Directory", "Private Directory", "Screen Colors"}));
  EXPECT_EQ(config, tmp.file("ZOZUV.INI"));
  EXPECT_FALSE(colors.isEmpty());
  EXPECT_FALSE(resourcesShown);
  EXPECT_TRUE(okFocused);
  about->Free();
  SetSystemInformationSource({});
}

// The box shows the program's own picture where its picture goes: the
// pixels on screen are the program icon's over the box's background.
TEST(AboutBox, ShowsTheProgramsIcon) {
  auto* about = CreateForm<TfmAbout>(nullptr);
  about->show();
  QApplication::processEvents();
  // The grab is converted to RGB32, the same format as the expected image, so pixel() values
  // compare directly.
  const QImage shot = about->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const int side = 48;
  QImage want(side, side, QImage::Format_RGB32);
  // The expected picture is the icon drawn at 48x48 over the window colour, so any transparent
  // icon pixels show the same background as on screen.
  want.fill(about->palette().color(QPalette::Window));
  {
    QPainter p(&want);
    p.drawPixmap(0, 0, ::ProgramIcon().pixmap(side, side));
  }
  // The picture sits at the left of its label, centred up and down.
  const QRect box = about->ProgramIcon->contentsRect().translated(about->ProgramIcon->pos());
  // The picture is taken from the label's left edge and centred vertically. For example, a
  // contents rect 64 high gives top + (64 - 48) / 2 = top + 8.
  const QPoint at(box.left(), box.top() + (box.height() - side) / 2);
  const QImage seen = shot.copy(QRect(at, QSize(side, side)));
  int differing = 0;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      if (seen.pixel(x, y) != want.pixel(x, y)) ++differing;
  // Every one of the 48 x 48 = 2304 pixels must match.
  EXPECT_EQ(differing, 0) << "of " << side * side << " pixels";
  about->Free();
}

TEST(AboutBox, ScreenColorsIsTwoToTheBitsPerPixel) {
  // 2^32 = 4294967296 is one more than the largest 32-bit unsigned value, so this case shows the
  // count is not held in 32 bits.
  EXPECT_EQ(ScreenColorsText(32), "4294967296");
  EXPECT_EQ(ScreenColorsText(16), "65536");
  EXPECT_EQ(ScreenColorsText(8), "256");
}

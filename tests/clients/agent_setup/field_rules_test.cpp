// Agent Setup's folder boxes checked against the live dialog, one row per
// box: its caption, and what typing into it shows (folders are typed in
// lower case) and keeps for Save.
#include <QApplication>
#include <QTabWidget>

#include "clients/agent_setup/agent_setup_dialog.h"
#include "core/startup/app_state.h"
#include "support/data_folders.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "support/window_fields.h"

using namespace window_fields;

namespace {

// Builds just enough on-disk state for the dialog to open: a temporary AGENT table holding one
// agent row, plus startup and user INI files in the temp folder. The TAppState is handed to the
// form when it is created.
TEST(AgentSetupFields, FolderBoxesAreTypedInLowerCase) {
  TempDir tmp;
  TDataFolders data{tmp};
  ScriptedDialogs msgs;
  data.make({"AGENT"});
  AddRow("dbSYS", "AGENT", {{"AgentID", 1}});
  TAppState st;
  st.StartupIni = std::make_unique<TIniFile>(tmp.file("STARTUP.INI"));
  st.UserIni = std::make_unique<TIniFile>(tmp.file("ZOZUV.INI"));
  // Each row pairs a box name with its expected caption, the mixed-case text typed into it and the
  // lower-case text expected afterwards. Both loops below walk this same table, so checking
  // another box means adding one row here.
  const TFieldRule rules[] = {
      {.box = "UserFolder", .caption = "User (location of zozuv.ini)", .typed = "C:\\Corvanta\\USER",
       .after = "c:\\corvanta\\user"},
      {.box = "DataFolder", .caption = "Client Database", .typed = "C:\\Corvanta\\Data", .after = "c:\\corvanta\\data"},
      {.box = "MassMailFolder", .caption = "Mass Mailing", .typed = "C:\\MM", .after = "c:\\mm"},
      {.box = "DocumentFolder", .caption = "Documents", .typed = "C:\\Docs", .after = "c:\\docs"},
      {.box = "ContactFolder", .caption = "Activity Calendar", .typed = "C:\\Contact", .after = "c:\\contact"},
      {.box = "ImagingFolder", .caption = "Imaging", .typed = "C:\\Img", .after = "c:\\img"},
      {.box = "SharedFolder", .caption = "Shared", .typed = "C:\\Shared", .after = "c:\\shared"},
      {.box = "NetworkFolder", .caption = "Network", .typed = "C:\\Net", .after = "c:\\net"},
      {.box = "PrivateFolder", .caption = "Private", .typed = "C:\\Tmp", .after = "c:\\tmp"},
      {.box = "DstPrivateFolder", .caption = "DST Private", .typed = "C:\\DST", .after = "c:\\dst"},
      {.box = "PlovdenPrivateFolder", .caption = "Report Center Private", .typed = "C:\\RC", .after = "c:\\rc"},
      {.box = "ZipBackupFolder", .caption = "ZIP Backup Destination", .typed = "C:\\Zips", .after = "c:\\zips"},
  };
  // The dialog has no parent, so the test frees it itself at the end.
  auto* d = CreateForm<TfmAgentSetup>(nullptr, &st);
  d->show();
  Settle();
  EXPECT_EQ(d->PageControl1->currentWidget(), d->FolderTab) << "the dialog opens on File Locations";
  // Typing is checked for every box before any caption is checked, so each caption check runs on a
  // dialog whose boxes all hold typed text.
  for (const TFieldRule& r : rules) TypeAndExpect(*d, r);
  for (const TFieldRule& r : rules) ExpectCaption(*d, r);
  d->Free();
}

}  // namespace

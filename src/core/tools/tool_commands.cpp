/*
 * Binds the main window's command names to factories that build the settings, about,
 * table-maintenance and table-viewer windows. Each window is given what it needs: the user
 * settings file, the data folder from its [Directories] Data entry, or the main window's state.
 * All but the table viewer are registered as modal forms, and the viewer as a child window tied to
 * fmTableView.
 */
#include "core/tools/tool_commands.h"

#include <QAction>

#include "core/main/main_window.h"
#include "core/schema/startup_upgrade.h"
#include "core/settings/about_dialog.h"
#include "core/settings/print_defaults_dialog.h"
#include "core/settings/startup_settings_dialog.h"
#include "core/tools/rebuild_indexes_window.h"
#include "core/tools/table_defs_window.h"
#include "core/tools/table_repair_window.h"
#include "core/tools/table_view_window.h"

namespace {

// Empty when the main window has no user settings file loaded.
QString dataFolder(const TfmMain* main) {
  return main->UserIni() ? main->UserIni()->ReadString(QStringLiteral("Directories"), QStringLiteral("Data"), QString())
                         : QString();
}

}  // namespace

void RegisterToolCommands(TfmMain& main) {
  TfmMain* frame = &main;
  frame->UpgradeFn = UpgradeStartupSchema;

  // The pair is built each time it is asked for, so it reflects the settings at that moment.
  SetSystemInformationSource([frame] { return qMakePair(frame->State.UserIniPath, dataFolder(frame)); });

  frame->RegisterModal(QStringLiteral("StartupSettings1"), [frame](QWidget* owner) -> TForm* {
    return CreateForm<TfmStartup>(owner, frame->UserIni());
  });
  frame->RegisterModal(QStringLiteral("PrintDefaults1"), [frame](QWidget* owner) -> TForm* {
    return CreateForm<TfmIniPrintSetup>(owner, frame->UserIni());
  });
  frame->RegisterModal(QStringLiteral("About1"), [](QWidget* owner) -> TForm* { return CreateForm<TfmAbout>(owner); });

  // The two restructuring tools: the frame refuses them while a child
  // window is open.
  frame->RegisterModal(QStringLiteral("RebuildIndexes1"), [frame](QWidget* owner) -> TForm* {
    QAction* dst = frame->Item(QStringLiteral("DSTDownload1"));
    // The rebuild window is told whether the DSTDownload1 command exists and is visible, and
    // whether DSTDB is connected.
    return CreateForm<TfmRebuildIndexes>(owner, dst && dst->isVisible(), frame->State.DSTDB.Connected());
  });
  frame->RegisterModal(QStringLiteral("TableRepair1"),
                       [](QWidget* owner) -> TForm* { return CreateForm<TfmTableRepair>(owner); });

  frame->RegisterModal(QStringLiteral("DataDictionary1"),
                       [](QWidget* owner) -> TForm* { return CreateForm<TfmTableDefs>(owner); });
  frame->RegisterChildWindow<TfmTableView>(QStringLiteral("TableViewer1"), fmTableView, [frame] {
    return CreateForm<TfmTableView>(frame, dataFolder(frame), frame->State.TablePassword);
  });
}

#include "reports/upload/upload_commands.h"

#include "core/main/main_window.h"
#include "platform/win/paths.h"
#include "reports/upload/upload_wizard.h"

void RegisterUploadCommands(TfmMain& main) {
  // The frame runs the "close all open windows first" guard before this.
  main.RegisterModal(QStringLiteral("FTPToTarvico1"), [](QWidget* owner) {
    frmWizFirst = CreateForm<TfrmWizFirst>(owner, AppDir());
    return frmWizFirst;
  });
}

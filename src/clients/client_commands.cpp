#include "clients/client_commands.h"

#include "clients/linear_client.h"
#include "core/main/main_window.h"

void RegisterClientCommands(TfmMain& main) {
  TfmMain* frame = &main;
  // Utilities > Update Linear Client Table (the frame checks the in-use
  // guard before it calls the handler).
  main.SetCommand(QStringLiteral("CreateLinearClientTable1"), [frame](int) {
    if (frame->StartupIni()) UpdateLinearClientTable(QStringLiteral("dbKLDS"), *frame->StartupIni(), frame);
  });
}

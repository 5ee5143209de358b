#include "clients/client_commands.h"

#include "clients/client_window.h"
#include "clients/linear_client.h"
#include "clients/notes/agent_notes.h"
#include "core/main/main_window.h"

void RegisterClientCommands(TfmMain& main) {
  TfmMain* frame = &main;
  // File > Clients (Ctrl+E) and its tool button: the client window.
  main.RegisterChildWindow<TfmClient>(QStringLiteral("ClientsEdit"), fmClient,
                                      [frame] { return CreateForm<TfmClient>(frame); });
  // Agent > Notes and its tool button: the agent's notebook.
  RegisterAgentNotes(main);
  // Utilities > Update Linear Client Table.
  main.SetCommand(QStringLiteral("CreateLinearClientTable1"), [frame](int) {
    if (frame->StartupIni()) UpdateLinearClientTable(QStringLiteral("dbKLDS"), *frame->StartupIni(), frame);
  });
}

// Connects the hooks that the subsystems leave for each other (notes
// defaults and merge fields, reference-list pickers, the client window's
// commands) once every library is linked in, at program start.
#pragma once

class TfmMain;

void WireSubsystems(TfmMain& main);

// Connects every command of the main window to the window it opens (each
// subsystem's registrations), then the hooks above. The program calls it
// once at start; tests and tools that drive the whole program do the same.
void RegisterAllCommands(TfmMain& main);

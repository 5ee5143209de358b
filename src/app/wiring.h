// Connects the hooks that the subsystems leave for each other (notes
// defaults and merge fields, reference-list pickers, the client window's
// commands) once every library is linked in, at program start.
#pragma once

class TfmMain;

void WireSubsystems(TfmMain& main);

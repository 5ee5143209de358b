// Connects the main window's commands whose windows live in this subsystem.
#pragma once

class TfmMain;

void RegisterCorrespondenceCommands(TfmMain& main);

// Wires the backup windows to the main window's commands.
#pragma once

class TfmMain;

void RegisterBackupCommands(TfmMain& main);

// Registers Utilities > ZIP Backup Tool with the main window.
#pragma once

class TfmMain;

void RegisterBackupMediaCommands(TfmMain& main);

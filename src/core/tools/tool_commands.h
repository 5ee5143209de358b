// Connects the main window's settings, information and table-maintenance
// commands, and the start-up upgrade of the annuity tables.
#pragma once

class TfmMain;

void RegisterToolCommands(TfmMain& main);

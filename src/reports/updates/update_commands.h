// Connects the main window's Global Updates commands.
#pragma once

class TfmMain;

void RegisterUpdateCommands(TfmMain& main);

// Connects the main window's commands of letters, labels, envelopes and
// their queues to their windows.
#pragma once

class TfmMain;

void RegisterLetterCommands(TfmMain& main);

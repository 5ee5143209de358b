// Connects the main window's commands of the client list, product, agent and
// group reports.
#pragma once

class TfmMain;

void RegisterListReportCommands(TfmMain& main);

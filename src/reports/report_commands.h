// Connects the main window's commands whose windows live in the reports
// subsystem.
#pragma once

class TfmMain;

void RegisterReportCommands(TfmMain& main);

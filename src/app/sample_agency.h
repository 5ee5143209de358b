// The whole program on a program folder of its own, with a small agency in
// it: what the whole-program tests and the screenshot tool run.
#pragma once

#include <QString>

class TfmMain;

// Lays out the program folder `home` as the installer does (CORVANTA_HOME
// names it from then on), records the single-user method for this
// workstation, creates the main window with every command wired, shows it
// at its default size and runs start-up. Returns the main window, or
// nullptr with the reason in `error`.
TfmMain* StartWholeProgram(const QString& home, QString* error);

// A small agency in the open databases: three households (one a business
// with employees), their policies, annuities and funds, agents, companies
// and a few activities of this week; LCLIENT is rebuilt from them.
void SeedSampleAgency(TfmMain& main);

// Wires the activity windows into the program: Agent > Activity Calendar
// and Activity Reminder, the client window's activity page, its
// "Activit&y" menu and its "View Activity" button.
#pragma once

class TfmMain;

void RegisterActivityCommands(TfmMain& main);

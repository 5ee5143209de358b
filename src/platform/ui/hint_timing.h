// The program's hint timing: how long the pointer must rest on a control
// before its hint (tool tip) shows, and how long the hint then stays. Both
// apply to every window of the program, those open now and those opened
// later, from the moment they are set.
//
//   SetApplicationHintTiming(200, 2500);   // the defaults
#pragma once

// `pause`: milliseconds before a hint shows; `hidePause`: milliseconds a
// hint stays shown (a control that sets its own duration keeps it).
// Negative values are taken as 0.
void SetApplicationHintTiming(int pause, int hidePause);
int ApplicationHintPause();
int ApplicationHintHidePause();

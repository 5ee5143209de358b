// Crash children of the table-layer tests stop themselves at a chosen step
// of a multi-step file operation: ArmFaultPoint("swap", 3) kills this
// process with SIGKILL when it reaches the third fault point called "swap"
// (the library calls them through a hook only the test programs install).
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "platform/db/internal/fault_point.h"

// Sends `sig` at the `at`-th fault point called `name` (once), to the thread
// that reached it: that thread takes the signal before it returns from the
// call, so a stop freezes it exactly at the point. Sent to the process
// instead, the signal goes to the main thread, and until that one is
// scheduled to stop the rest (on a loaded machine, a while) the thread at
// the point runs on into whatever follows it (the heartbeat thread into its
// look at the registry).
inline void ArmFaultSignal(const char* name, long at, int sig) {
  static const char* armed = nullptr;
  static long target = 0, seen = 0;
  static int signal = 0;
  armed = name;
  target = at;
  seen = 0;
  signal = sig;
  dbi::setFaultHook([](const char* point) {
    if (armed && std::strcmp(point, armed) == 0 && ++seen == target) {
      armed = nullptr;
      ::raise(signal);
    }
  });
}

inline void ArmFaultPoint(const char* name, long at) { ArmFaultSignal(name, at, SIGKILL); }

// The same, but the process stops (SIGSTOP) there instead of dying: a
// workstation frozen at that moment (a debugger stop, a laptop suspended)
// until the test sends SIGCONT.
inline void ArmStopPoint(const char* name, long at) { ArmFaultSignal(name, at, SIGSTOP); }

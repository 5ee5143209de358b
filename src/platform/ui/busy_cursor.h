// The hourglass while the program works, and the message pump of long loops.
//
// Long jobs run on the user-interface thread as loops that let the message
// loop run once per record or file and stop when the user's Cancel sets a
// flag:
//
//   TBusyCursor busy;
//   TCancelFlag cancel;
//   ConnectCancel(progress->CancelBtn, cancel);
//   for (...) {
//     ...one record...
//     ProcessMessages();
//     if (cancel) break;
//   }
#pragma once

class QAbstractButton;

// Shows the hourglass from construction to the end of the scope, also when
// the scope is left by an exception. Guards nest; the cursor of the outermost
// one is restored last.
class TBusyCursor {
 public:
  TBusyCursor();
  ~TBusyCursor();
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
  // Restores the cursor before the scope ends (for example before a message
  // box); the destructor then does nothing.
  void Restore();

 private:
  bool active_ = true;
};

// True while at least one TBusyCursor is in force.
bool BusyCursorShown();

// Lets the message loop handle the events waiting now (repaints, clicks on a
// Cancel button, timers) and returns.
void ProcessMessages();

// The Cancel flag of a long loop: set by the user's Cancel, tested by the loop
// after each ProcessMessages.
class TCancelFlag {
 public:
  void Cancel() { cancelled_ = true; }
  void Reset() { cancelled_ = false; }
  bool Cancelled() const { return cancelled_; }
  explicit operator bool() const { return cancelled_; }

 private:
  bool cancelled_ = false;
};

// Makes a click on the button set the flag. The flag must outlive the button
// or the loop that uses it, whichever ends first; the connection ends with the
// button.
void ConnectCancel(QAbstractButton* button, TCancelFlag& flag);

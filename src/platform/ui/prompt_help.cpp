/*
 * Wraps the one-line prompts so a help context is published while each one shows. A scope object
 * sets the current and last-shown context for the prompt's lifetime and puts the outer one back
 * when it ends, so prompts opened from inside another prompt unwind in order.
 */
#include "platform/ui/prompt_help.h"

namespace {

int gShowing = 0;
int gLast = 0;

// The help context while one prompt shows.
class THelpScope {
 public:
  // Keeps the context that was in force before, so a nested prompt restores its caller's context
  // on close, while the last-shown value stays for tests.
  explicit THelpScope(int context) : outer_(gShowing) {
    gShowing = context;
    gLast = context;
  }
  ~THelpScope() { gShowing = outer_; }
  THelpScope(const THelpScope&) = delete;
  THelpScope& operator=(const THelpScope&) = delete;

 private:
  int outer_;
};

}  // namespace

bool InputQueryWithHelp(const QString& caption, const QString& prompt, QString& value, int helpCtx) {
  THelpScope scope(helpCtx);
  return InputQuery(caption, prompt, value);
}

TIntegerInput InputIntegerWithHelp(const QString& caption, const QString& prompt, int current, int def, int helpCtx,
                                   int lo, int hi) {
  THelpScope scope(helpCtx);
  return InputInteger(caption, prompt, current, def, lo, hi);
}

int PromptHelpContext() { return gShowing; }
int LastPromptHelpContext() { return gLast; }

// One-line input prompts that have a help page: F1 while the prompt shows
// opens it (the dialog service reads PromptHelpContext()).
#pragma once

#include <QString>

#include "platform/ui/dialogs.h"

bool InputQueryWithHelp(const QString& caption, const QString& prompt, QString& value, int helpCtx);
TIntegerInput InputIntegerWithHelp(const QString& caption, const QString& prompt, int current, int def, int helpCtx,
                                   int lo = std::numeric_limits<int>::min(),
                                   int hi = std::numeric_limits<int>::max());

// The help context of the prompt being shown, 0 when it has none.
int PromptHelpContext();
// The help context of the last prompt shown (0: none), for tests.
int LastPromptHelpContext();

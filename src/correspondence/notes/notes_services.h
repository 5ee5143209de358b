// The services every notes editor's panel uses, filled in once at start-up:
// the date-time and merge-field pickers, "Word Processing Defaults" and the
// category defaults, "Select Document" of the letter library and the text of
// merge fields for the row an editor merges with.
#pragma once

#include <QString>
#include <optional>

class QWidget;

void InstallNotesServices();

// The shared "Select Date/Time" list: the chosen line, or nothing.
std::optional<QString> PickDateTimeStamp(QWidget* owner);

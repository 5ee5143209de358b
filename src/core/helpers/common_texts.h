// Texts that several windows ask with.
#pragma once

inline constexpr const char* kDiscardChanges = "Discard Changes?";
inline constexpr const char* kUpdateCurrentValue = "Update the Current Value?";

// Control scaling of record windows: a double-click on a window's main panel
// asks for a whole number kept in the panel's Tag and stored with the
// window's placement; at the next opening the panel is scaled by
// (Tag + 100) / 100.
#pragma once

#include <QString>
#include <optional>

class QWidget;

inline constexpr const char* kChangeControlScaling = "Change Control Scaling";
inline constexpr const char* kEnterNewValue = "Enter New Value";
inline constexpr const char* kInvalidScalingValue = "Invalid Scaling Value";
inline constexpr int kLeastScaling = -99;
inline constexpr int kMostScaling = 900;
// What the windows say after a new value was taken (two wordings exist).
inline constexpr const char* kScalingCloseWindow = "You must close this window for new scaling to take effect";
inline constexpr const char* kScalingCloseAndReopen =
    "You must close this window and reopen before changes take effect";

// Asks ("Change Control Scaling", "Enter New Value") pre-filled with current.
// A whole number from kLeastScaling to kMostScaling is returned after the
// information message doneMessage; other text shows "Invalid Scaling Value"
// (error) and gives nullopt, as does Cancel (silently). A number outside the
// range is refused with the range: -100 and below would shrink the panel to
// nothing, and a panel ten times its size no longer fits any screen.
std::optional<int> AskControlScaling(int current, const QString& doneMessage = QString::fromLatin1(kScalingCloseWindow));

// The same for a panel: the prompt starts from the panel's Tag and a new
// value is stored in it. Returns true when the Tag changed.
bool AskPanelScaling(QWidget* panel, const QString& doneMessage = QString::fromLatin1(kScalingCloseWindow));

// Scales a panel and everything on it by (tag + 100) / 100: fonts, fixed and
// minimum/maximum sizes, and the geometry of controls placed without a
// layout. A tag of 0, or one of -100 or below, changes nothing.
void ScaleControl(QWidget* panel, int tag);
// ScaleControl with the panel's own Tag.
void ScalePanelByTag(QWidget* panel);

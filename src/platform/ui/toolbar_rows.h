// Tool bars inside a window (not docked in a main window) that are wider than
// the room they get: their commands take their freedesktop pictures, and
// whatever still does not fit moves to further rows below, so that no button
// hides behind the overflow arrow.
#pragma once

#include <QList>

class QToolBar;
class QWidget;

// Gives the commands of a tool bar the pictures of their captions (the
// caption stays as tool tip and accessible name), then breaks it into as
// many rows as its width needs. Rows follow the first one's visibility.
void FitToolBar(QToolBar* bar);
// The bar and the rows FitToolBar wrapped it into, top to bottom (just the
// bar when it was never wrapped).
QList<QToolBar*> ToolBarRows(QToolBar* bar);
// Gathers the rows back into the bar and breaks it again for the width it
// has now (after its window was resized).
void RefitToolBar(QToolBar* bar);
// The same for every tool bar of a window that overflows.
void FitToolBars(QWidget* window);

// Splitters whose boundaries the user moves and a window keeps: named, so
// the window's stored state can find them, and never closed up by a drag.
#pragma once

#include <Qt>

class QSplitter;
class QVBoxLayout;
class QWidget;

QSplitter* NamedSplitter(Qt::Orientation o, QWidget* parent, const char* name);

// A pane added to `split`, its controls laid out top to bottom without a
// margin of their own. `name` may be null for a pane nobody keeps. Returns
// the pane's layout; the pane is its parentWidget().
QVBoxLayout* AddPane(QSplitter* split, const char* name);

class QLabel;
class QString;

// A pane holding `list` under its caption (the label's buddy; the list's
// accessible name when it has none). Returns the caption.
QLabel* AddListPane(QSplitter* split, const char* name, QWidget* list, const QString& caption);

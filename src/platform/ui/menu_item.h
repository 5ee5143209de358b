// A menu item of a window whose key works while the window has the focus.
#pragma once

#include <QKeySequence>
#include <functional>

class QAction;
class QMenu;
class QString;
class QWidget;

// An item `name` of `menu` that runs `run`. A key becomes a shortcut of
// `window`, working while the window or a control in it has the focus (an
// MDI child's keys do not reach the other windows).
QAction* AddWindowMenuItem(QMenu* menu, QWidget* window, const char* name, const QString& caption,
                           std::function<void()> run, const QKeySequence& key = QKeySequence());

// What a user does with the mouse to the parts of a window whose state is
// kept: drags a splitter's handle, drags a column title to another place or
// its edge to widen it, and shows or hides a column from the titles' pop-up
// menu. Each sends the mouse events the window system would (the left
// button held while moving), so the widgets' own handlers do the work.
//
//   DragSplitterHandle(split, 1, 40);        // the first handle 40 px right/down
//   DragTitle(grid->horizontalHeader(), 3, 0);
//   DragTitleEdge(grid->horizontalHeader(), logical, 57);
//   ChooseColumn(grid, "Notes", false);      // hide it from the titles' menu
//
// And the keys a user presses in a control (no shortcut map: keys that go
// to the control itself, Tab and the arrows included):
//
//   PressKey(box, Qt::Key_F2);
//   TypeKeys(box, "Springfield");            // key by key, masks and lengths apply
#pragma once

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>

#include "platform/ui/data_grid.h"

namespace user_actions {

inline void SendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// Press at `from`, move in steps to `to` with the button held, release.
inline void Drag(QWidget* w, QPoint from, QPoint to) {
  SendMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
  const int steps = 4;
  for (int i = 1; i <= steps; ++i) SendMouse(w, QEvent::MouseMove, from + (to - from) * i / steps, Qt::LeftButton);
  SendMouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
  QApplication::processEvents();
}

}  // namespace user_actions

// Presses and releases a key on a widget.
inline void PressKey(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString()) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(w, &release);
}

// Types text key by key into a widget.
inline void TypeKeys(QWidget* w, const QString& text) {
  for (const QChar c : text) {
    const QChar upper = c.toUpper();
    const Qt::Key key = upper.unicode() < 0x80 ? Qt::Key(upper.unicode()) : Qt::Key_unknown;
    PressKey(w, key, c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(c));
  }
}

// Drags handle `index` (1 is between the first and second pane) by `delta`
// pixels to the right (horizontal) or down (vertical).
inline void DragSplitterHandle(QSplitter* split, int index, int delta) {
  QSplitterHandle* handle = split->handle(index);
  const QPoint mid(handle->width() / 2, handle->height() / 2);
  const QPoint step = split->orientation() == Qt::Horizontal ? QPoint(delta, 0) : QPoint(0, delta);
  user_actions::Drag(handle, mid, mid + step);
}

// Drags the title shown at visual place `from` to visual place `to`.
inline void DragTitle(QHeaderView* header, int from, int to) {
  const int fromLogical = header->logicalIndex(from), toLogical = header->logicalIndex(to);
  const int y = header->height() / 2;
  const QPoint start(header->sectionViewportPosition(fromLogical) + header->sectionSize(fromLogical) / 2, y);
  // Onto the left part of the target title (before it) when moving left.
  const int target = header->sectionViewportPosition(toLogical) +
                     (to < from ? 2 : header->sectionSize(toLogical) - 2);
  user_actions::Drag(header->viewport(), start, QPoint(target, y));
}

// Drags the right edge of a column's title by `delta` pixels.
inline void DragTitleEdge(QHeaderView* header, int logical, int delta) {
  const int edge = header->sectionViewportPosition(logical) + header->sectionSize(logical) - 1;
  const int y = header->height() / 2;
  user_actions::Drag(header->viewport(), QPoint(edge, y), QPoint(edge + delta, y));
}

// Right-clicks the grid's titles and ticks or clears the column's item in
// the menu that pops up.
inline bool ChooseColumn(TDBGrid* grid, const QString& field, bool shown) {
  QHeaderView* header = grid->horizontalHeader();
  const QPoint at(4, header->height() / 2);
  QContextMenuEvent e(QContextMenuEvent::Mouse, at, header->mapToGlobal(at));
  QApplication::sendEvent(header->viewport(), &e);
  QApplication::processEvents();
  QMenu* menu = grid->ColumnsMenu();
  bool done = false;
  for (QAction* a : menu->actions()) {
    if (a->objectName().compare(field, Qt::CaseInsensitive) != 0) continue;
    if (a->isChecked() != shown && a->isEnabled()) a->trigger();
    done = a->isChecked() == shown;
  }
  menu->close();
  QApplication::processEvents();
  return done;
}

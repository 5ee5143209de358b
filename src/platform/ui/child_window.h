// Single-instance child windows of the MDI frame.
//
// Opening: hourglass, create the window into its global instance pointer,
// normal cursor, disable the window's menu item and tool button, show it.
// Closing (the window's own close): the item and button are enabled again and
// the window is freed. The disabled menu item is the one record that the
// window is open: code that needs the window tests the item (ChildIsOpen)
// and calls the frame's opener when it is enabled.
//
//   void TfmMain::ClientsEditClick() {
//     OpenChildWindow(mdiArea, fmClient, ClientsEdit, ClientsEditSBtn,
//                     [this] { return CreateForm<TfmClient>(); });
//   }
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QPointer>
#include <functional>

#include "platform/ui/busy_cursor.h"
#include "platform/ui/form.h"

// The message of the tools that restructure or copy data.
inline constexpr const char* kCloseAllWindowsFirst = "Close all open windows first then retry";

// Wires an already created form into the frame as a single-instance child:
// adds it to the area, disables the item and the button, and arranges that
// its close enables them again, frees it and calls onClosed once (where the
// opener clears the instance pointer). Does not show it. Either of item and
// button may be nullptr.
void AttachChildWindow(QMdiArea* area, TForm* form, QAction* item, QAbstractButton* button,
                       std::function<void()> onClosed = {});

// Disables (open) or enables (closed) a window's menu item and tool button.
void SetChildCommandsEnabled(QAction* item, QAbstractButton* button, bool enabled);

// True while the child window of this menu item is open.
inline bool ChildIsOpen(const QAction* item) { return item && !item->isEnabled(); }

// The opener side of the protocol. create builds the form (its FormCreate
// runs inside, under the hourglass); instance is the window's global
// instance pointer (a global: it must outlive the window), set before the
// window is shown so that its FormShow and the code after the opener can use
// it, and cleared when the window closes. Returns the form.
template <class T>
T* OpenChildWindow(QMdiArea* area, T*& instance, QAction* item, QAbstractButton* button,
                   const std::function<T*()>& create) {
  if (instance && ChildIsOpen(item)) {
    // Already open (callers test the item first; be kind to those that
    // don't): bring it to the front instead of making a second one.
    if (QMdiSubWindow* s = instance->MdiChild()) {
      s->showNormal();
      if (area) area->setActiveSubWindow(s);
    }
    return instance;
  }
  {
    TBusyCursor busy;
    instance = create();
  }
  T* form = instance;
  if (!form) return nullptr;
  T** slot = &instance;
  AttachChildWindow(area, form, item, button, [slot, form] {
    if (*slot == form) *slot = nullptr;
  });
  if (QMdiSubWindow* s = form->MdiChild()) s->show();
  return form;
}

// Child windows of the frame that are open (shown and not yet closed).
QList<QMdiSubWindow*> OpenChildWindows(const QMdiArea* area);

// The guard of the restructuring tools: when the frame has at least one open
// child window, shows "Close all open windows first then retry" (warning, OK)
// and returns true; otherwise returns false and shows nothing.
bool CloseAllChildrenFirst(const QMdiArea* area);

// Closes every child window, from the last in the frame's list (the one
// furthest back) to the first (the active one), as at shutdown. Returns false
// when one of them refused to close.
bool CloseAllChildWindows(QMdiArea* area);

// The frame's window-list menu: each time it opens, the open child windows
// are listed after its own items (checked: the active one); choosing one
// brings it to the front.
void AttachWindowListMenu(QMenu* menu, QMdiArea* area);

/*
 * Adds a named menu item whose callback stays connected only while `window` exists.
 */
#include "platform/ui/menu_item.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

QAction* AddWindowMenuItem(QMenu* menu, QWidget* window, const char* name, const QString& caption,
                           std::function<void()> run, const QKeySequence& key) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(QLatin1String(name));
  if (!key.isEmpty()) {
    a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The shortcut only fires once the window also holds the action.
    window->addAction(a);
  }
  QObject::connect(a, &QAction::triggered, window, std::move(run));
  return a;
}

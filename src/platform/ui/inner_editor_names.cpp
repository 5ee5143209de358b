#include "platform/ui/inner_editor_names.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

namespace {

// The name of a tool bar's overflow button: the bar's own name (its
// accessible name or title) followed by what the button does.
QString OverflowButtonName(const QToolBar* bar) {
  QString name = bar->accessibleName();
  if (name.isEmpty()) name = bar->windowTitle();
  if (name.isEmpty()) name = QStringLiteral("Tool Bar");
  return name + QStringLiteral(": More Commands");
}

void NameOverflowButton(QToolBar* bar) {
  auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly);
  if (more && more->accessibleName().isEmpty()) more->setAccessibleName(OverflowButtonName(bar));
}

// The text box inside an editable list or a number box is what has the
// focus while the user types: it says the name of the control it belongs
// to. A tool bar makes its overflow button while it is being made itself,
// before the bar has its name: the button is named once the bar is done.
class TInnerControlNames : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Show) {
      auto* edit = qobject_cast<QLineEdit*>(watched);
      QWidget* outer = edit ? edit->parentWidget() : nullptr;
      if (outer && edit->accessibleName().isEmpty() &&
          (qobject_cast<QComboBox*>(outer) || qobject_cast<QAbstractSpinBox*>(outer))) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(outer);
        const QString name = iface ? iface->text(QAccessible::Name) : outer->accessibleName();
        if (!name.isEmpty()) edit->setAccessibleName(name);
      }
    } else if (e->type() == QEvent::ChildAdded) {
      auto* bar = qobject_cast<QToolBar*>(watched);
      if (bar && !bar->property("overflowNaming").toBool()) {
        bar->setProperty("overflowNaming", true);
        QPointer<QToolBar> guard(bar);
        QMetaObject::invokeMethod(
            bar, [guard] { if (guard) NameOverflowButton(guard); }, Qt::QueuedConnection);
      }
    }
    return false;
  }
};

}  // namespace

void NameInnerControls() {
  static TInnerControlNames* filter = nullptr;
  if (filter || !qApp) return;
  filter = new TInnerControlNames(qApp);
  qApp->installEventFilter(filter);
}

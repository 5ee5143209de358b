#include "platform/ui/inner_editor_names.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>

namespace {

// The text box inside an editable list or a number box is what has the
// focus while the user types: it says the name of the control it belongs
// to.
class TInnerEditorNames : public QObject {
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
    }
    return false;
  }
};

}  // namespace

void NameInnerEditors() {
  static TInnerEditorNames* filter = nullptr;
  if (filter || !qApp) return;
  filter = new TInnerEditorNames(qApp);
  qApp->installEventFilter(filter);
}

#include "platform/ui/child_window.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/mnemonics.h"
#include "platform/ui/toolbar_rows.h"

#include <QApplication>

#include <QEvent>
#include <QStyle>
#include <QTimer>

namespace {

// Keeps a child window inside the frame's workspace: a window (or a stored
// placement) larger than the workspace is made as large as the workspace,
// and one that reaches past its edges is moved back in.
void FitChildToWorkspace(QMdiArea* area, QMdiSubWindow* child) {
  if (!area || !child || child->isMaximized() || child->isMinimized()) return;
  const QSize room = area->viewport()->size();
  if (room.isEmpty()) return;
  QRect g = child->geometry();
  // A window of fixed size gets a frame that fits it exactly, with no empty
  // band around it.
  if (QWidget* w = child->widget(); w && w->minimumSize() == w->maximumSize()) {
    const QMargins m = child->contentsMargins();
    g.setSize(w->maximumSize() + QSize(m.left() + m.right(), m.top() + m.bottom()));
    child->resize(g.size());
  }
  const QSize size = g.size().boundedTo(room).expandedTo(child->minimumSize());
  if (size != g.size()) child->resize(size);
  const int x = qBound(0, g.x(), qMax(0, room.width() - size.width()));
  const int y = qBound(0, g.y(), qMax(0, room.height() - size.height()));
  if (QPoint(x, y) != g.topLeft()) child->move(x, y);
}

// Fits a child window once it is first shown, after its stored placement
// has been restored.
class TFitOnShow : public QObject {
 public:
  TFitOnShow(QMdiArea* area, QMdiSubWindow* child) : QObject(child), area_(area) { child->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Show) {
      watched->removeEventFilter(this);
      QPointer<QMdiArea> area = area_;
      QPointer<QMdiSubWindow> child = static_cast<QMdiSubWindow*>(watched);
      QTimer::singleShot(0, child, [area, child] {
        if (!area || !child) return;
        FitChildToWorkspace(area, child);
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        FitToolBars(child->widget());
      });
      deleteLater();
    }
    return false;
  }

 private:
  QPointer<QMdiArea> area_;
};

}  // namespace

void SetChildCommandsEnabled(QAction* item, QAbstractButton* button, bool enabled) {
  if (item) item->setEnabled(enabled);
  if (button) button->setEnabled(enabled);
}

void AttachChildWindow(QMdiArea* area, TForm* form, QAction* item, QAbstractButton* button,
                       std::function<void()> onClosed) {
  if (!form) return;
  // The size the window's code asked for; the frame would otherwise give the
  // child window only the layout's smallest comfortable size.
  const QSize requested =
      form->testAttribute(Qt::WA_Resized) ? form->size().expandedTo(form->sizeHint()) : QSize();
  if (area && !form->MdiChild()) area->addSubWindow(form);
  if (QMdiSubWindow* s = area ? form->MdiChild() : nullptr) {
    if (requested.isValid()) {
      const int frame = s->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, s);
      const int title = s->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, s);
      s->resize(requested + QSize(2 * frame, title + frame));
    }
    new TFitOnShow(area, s);
  }
  // The child's own Alt letters win over the frame's menu while it has the focus.
  InstallChildAccelerators();
  // A single-instance child is always freed when it closes: a hidden one with
  // its menu item enabled again would let a second instance be opened.
  form->SetDefaultCloseAction(caFree);
  SetChildCommandsEnabled(item, button, false);

  QPointer<QAction> pItem(item);
  QPointer<QAbstractButton> pButton(button);
  auto done = std::make_shared<bool>(false);
  auto release = [done, pItem, pButton, onClosed] {
    if (*done) return;
    *done = true;
    SetChildCommandsEnabled(pItem.data(), pButton.data(), true);
    if (onClosed) onClosed();
  };
  QObject::connect(form, &TForm::closed, form, [form, release](TCloseAction action) {
    if (action == caHide) {
      // The form asked only to be hidden; free it all the same (see above).
      form->Release();
    }
    release();
  });
  // Freed some other way (the frame shutting down): still leave no dangling
  // instance and no disabled command behind.
  QObject::connect(form, &QObject::destroyed, [release] { release(); });
}


QList<QMdiSubWindow*> OpenChildWindows(const QMdiArea* area) {
  QList<QMdiSubWindow*> open;
  if (!area) return open;
  for (QMdiSubWindow* s : area->subWindowList(QMdiArea::CreationOrder))
    if (!s->isHidden()) open.append(s);
  return open;
}

bool CloseAllChildrenFirst(const QMdiArea* area) {
  if (OpenChildWindows(area).isEmpty()) return false;
  MessageDlg(QString::fromLatin1(kCloseAllWindowsFirst), mtWarning, mbOK);
  return true;
}

bool CloseAllChildWindows(QMdiArea* area) {
  if (!area) return true;
  // Stacking order runs from the one furthest back to the active one.
  const QList<QMdiSubWindow*> list = area->subWindowList(QMdiArea::StackingOrder);
  QList<QPointer<QMdiSubWindow>> guarded;
  for (QMdiSubWindow* s : list) guarded << s;
  bool all = true;
  for (const QPointer<QMdiSubWindow>& s : guarded)
    if (s && !s->isHidden() && !s->close()) all = false;
  return all;
}

void AttachWindowListMenu(QMenu* menu, QMdiArea* area) {
  if (!menu || !area) return;
  QPointer<QMdiArea> pArea(area);
  auto own = std::make_shared<QList<QAction*>>();
  QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, pArea, own] {
    for (QAction* a : *own) {
      menu->removeAction(a);
      a->deleteLater();
    }
    own->clear();
    if (!pArea) return;
    const QList<QMdiSubWindow*> open = OpenChildWindows(pArea);
    if (open.isEmpty()) return;
    own->append(menu->addSeparator());
    int n = 0;
    for (QMdiSubWindow* s : open) {
      ++n;
      const QString title = s->widget() ? s->widget()->windowTitle() : s->windowTitle();
      QAction* a = menu->addAction((n < 10 ? QStringLiteral("&%1 ").arg(n) : QStringLiteral("%1 ").arg(n)) + title);
      a->setCheckable(true);
      a->setChecked(s == pArea->activeSubWindow());
      QPointer<QMdiSubWindow> ps(s);
      QObject::connect(a, &QAction::triggered, a, [pArea, ps] {
        if (!pArea || !ps) return;
        if (ps->isMinimized()) ps->showNormal();
        pArea->setActiveSubWindow(ps);
      });
      own->append(a);
    }
  });
}

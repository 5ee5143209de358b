/*
 * Makes tool bars that sit in a window's box layout fit its width. FitToolBar gives commands whose
 * captions it knows a picture from CommandIcon. Then, while a row's overflow button shows, it
 * inserts a new tool bar below that row in the same layout and moves commands from the row's end
 * to the front of the new row. Each extra row carries a TRowsFollow child pointing at the first
 * bar. ToolBarRows finds the rows by that marker, and RefitToolBar merges them back before fitting
 * again.
 */
#include "platform/ui/toolbar_rows.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

#include "platform/ui/command_icons.h"

namespace {

// Pictures of the captions that tool bars use.
const QHash<QString, const char*>& captionIcons() {
  // Keyed by caption with ampersands removed; the values are the names passed to CommandIcon.
  static const QHash<QString, const char*> icons = {
      {"Print", "document-print"},          {"Find", "edit-find"},
      {"Replace", "edit-find-replace"},     {"Normal", "format-text-none"},
      {"Bold", "format-text-bold"},         {"Italic", "format-text-italic"},
      {"Underline", "format-text-underline"}, {"Strikeout", "format-text-strikethrough"},
      {"Align Left", "format-justify-left"}, {"Align Center", "format-justify-center"},
      {"Align Full", "format-justify-fill"}, {"Align Right", "format-justify-right"},
      {"Select All", "edit-select-all"},    {"Cut", "edit-cut"},
      {"Copy", "edit-copy"},                {"Paste", "edit-paste"},
      {"Undo", "edit-undo"},                {"Insert Current Date And Time", "x-office-calendar"},
      {"Page Setup", "document-page-setup"}, {"Paragraph...", "format-indent-more"},
      {"Zoom In", "zoom-in"},               {"Zoom Out", "zoom-out"},
      {"Reset Zoom", "zoom-original"},      {"Best Fit", "zoom-fit-best"},
      {"Rotate 90", "object-rotate-right"}, {"Rotate 180", "object-flip-vertical"},
      {"First Page", "go-first"},           {"Previous Page", "go-previous"},
      {"Next Page", "go-next"},             {"Last Page", "go-last"},
      {"Exit", "application-exit"},         {"Date/Time", "x-office-calendar"},
      {"Open", "document-open"},            {"Save", "document-save"},
      {"New", "document-new"},              {"Scan", "scanner"},
  };
  return icons;
}

bool overflows(QToolBar* bar) {
  // Uses the bar's overflow extension button, found by its object name; a bar counts as
  // overflowing only while both it and that button are visible.
  auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
  return bar->isVisible() && more && more->isVisible();
}

// Shows and hides the further rows with the first.
class TRowsFollow : public QObject {
 public:
  // Parented to the extra row so it goes away with that row, while it filters the first bar's
  // events.
  TRowsFollow(QToolBar* first, QToolBar* row) : QObject(row), first_(first), row_(row) {
    first->installEventFilter(this);
  }
  QToolBar* First() const { return first_; }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    // ShowToParent and HideToParent follow the first bar's own show and hide. Returning false lets
    // the first bar handle the event as usual.
    if (row_ && (e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent))
      row_->setVisible(e->type() == QEvent::ShowToParent);
    return false;
  }

 private:
  QPointer<QToolBar> first_;
  QPointer<QToolBar> row_;
};

// Flushes pending layout requests at once, so the bar's geometry and the overflow button's
// visibility reflect the last change before overflows() is asked.
void settleLayout() { QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); }

}  // namespace

void FitToolBar(QToolBar* bar) {
  if (!bar) return;
  for (QAction* a : bar->actions()) {
    // Separators and commands that already have a picture are left alone.
    if (a->isSeparator() || !a->icon().isNull()) continue;
    QString caption = a->text();
    caption.remove(QLatin1Char('&'));
    if (const char* name = captionIcons().value(caption, nullptr)) {
      const QIcon icon = CommandIcon(QLatin1String(name));
      if (!icon.isNull()) {
        a->setIcon(icon);
        if (a->toolTip().isEmpty()) a->setToolTip(caption);
      }
    }
  }
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);  // a command without a picture still shows its caption
  settleLayout();
  // Rows can be added only when the bar's parent is laid out by a box layout; otherwise the bar
  // keeps just its pictures.
  auto* box = bar->parentWidget() ? qobject_cast<QBoxLayout*>(bar->parentWidget()->layout()) : nullptr;
  QToolBar* row = bar;
  int guard = 0;
  // guard caps the wrapping at seven extra rows, so a width too narrow for the commands can't loop
  // without end.
  while (box && overflows(row) && ++guard < 8) {
    const int index = box->indexOf(row);
    if (index < 0) return;
    auto* next = new QToolBar(bar->parentWidget());
    // Rows are named after the bar: the first extra row of "Tools" is "Tools_Row2".
    next->setObjectName(bar->objectName() + QStringLiteral("_Row%1").arg(guard + 1));
    next->setToolButtonStyle(bar->toolButtonStyle());
    next->setIconSize(bar->iconSize());
    box->insertWidget(index + 1, next);
    next->setVisible(bar->isVisible());
    new TRowsFollow(bar, next);
    // Move commands from the end of the row to the next row until it fits.
    while (overflows(row) && row->actions().size() > 1) {
      QAction* last = row->actions().constLast();
      // The row makes a new button for the command: it keeps the old one's
      // names, by which the window's code and a screen reader find it.
      const QWidget* before = row->widgetForAction(last);
      const QString objectName = before ? before->objectName() : QString();
      const QString accessibleName = before ? before->accessibleName() : QString();
      row->removeAction(last);
      const QList<QAction*> moved = next->actions();
      // Inserting before the next row's current first command keeps the order: the last command of
      // a row becomes the first of the row below.
      next->insertAction(moved.isEmpty() ? nullptr : moved.first(), last);
      if (QWidget* after = next->widgetForAction(last)) {
        if (!objectName.isEmpty()) after->setObjectName(objectName);
        if (!accessibleName.isEmpty()) after->setAccessibleName(accessibleName);
      }
      settleLayout();
    }
    // The new row is checked next, and if it overflows too, another row goes below it.
    row = next;
    settleLayout();
  }
}

QList<QToolBar*> ToolBarRows(QToolBar* bar) {
  QList<QToolBar*> rows;
  if (!bar) return rows;
  rows << bar;
  QWidget* parent = bar->parentWidget();
  if (!parent) return rows;
  for (QToolBar* row : parent->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
    for (QObject* child : row->children()) {
      // The TRowsFollow marker among a row's children ties that row to its first bar; other tool
      // bars of the parent are skipped.
      auto* follow = dynamic_cast<TRowsFollow*>(child);
      if (follow && follow->First() == bar) {
        rows << row;
        break;
      }
    }
  }
  // Each row stands right below the one before it in the window's layout.
  if (auto* box = qobject_cast<QBoxLayout*>(parent->layout()))
    std::stable_sort(rows.begin() + 1, rows.end(),
                     [box](QToolBar* a, QToolBar* b) { return box->indexOf(a) < box->indexOf(b); });
  return rows;
}

void RefitToolBar(QToolBar* bar) {
  if (!bar) return;
  const QList<QToolBar*> rows = ToolBarRows(bar);
  for (int i = 1; i < rows.size(); ++i) {
    for (QAction* a : rows[i]->actions()) {
      // Rows are walked top to bottom and each row's actions in order, so appending them to the
      // bar restores the original command order.
      rows[i]->removeAction(a);
      bar->addAction(a);
    }
    // Deleting the row deletes its TRowsFollow too, which removes that filter from the first bar.
    delete rows[i];
  }
  // The merged bar's layout settles before FitToolBar measures it again.
  settleLayout();
  FitToolBar(bar);
}

void FitToolBars(QWidget* window) {
  if (!window) return;
  // Looks through all descendants and fits only the bars whose overflow button shows.
  for (QToolBar* bar : window->findChildren<QToolBar*>())
    if (overflows(bar)) FitToolBar(bar);
}

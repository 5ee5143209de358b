/*
 * Builds pop-up menu items that let the user change the font and base colour of a list widget and
 * the font of its title widgets, and reads and writes those choices in form storage. Every font or
 * colour choice goes through a chooser function held in a function-local static; while that
 * function is empty, the standard Qt dialog asks instead. Each item's handler is connected with
 * the list or target widget as context, so the connection ends when that widget is destroyed. The
 * title widgets are the ones passed in, or else a table's horizontal header. Restore and save use
 * the same keys, built from the name with "Font", "TitleFont" and "Color" appended.
 */
#include "platform/ui/grid_look.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QFontDialog>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>

#include "platform/ui/form_storage.h"

namespace {

// A function-local static is built on first use, so the chooser exists whatever order static
// objects start in.
TGridFontChooser& fontChooser() {
  static TGridFontChooser f;
  return f;
}
TGridColorChooser& colorChooser() {
  static TGridColorChooser f;
  return f;
}

// A set chooser's answer is returned as it is, while an empty optional means cancel and leaves the
// font alone.
std::optional<QFont> chooseFont(const QFont& current, QWidget* parent) {
  if (fontChooser()) return fontChooser()(current, parent);
  bool ok = false;
  const QFont f = QFontDialog::getFont(&ok, current, parent);
  return ok ? std::optional<QFont>(f) : std::nullopt;
}

// QColorDialog::getColor returns an invalid colour when cancelled, and that becomes an empty
// optional.
std::optional<QColor> chooseColor(const QColor& current, QWidget* parent) {
  if (colorChooser()) return colorChooser()(current, parent);
  const QColor c = QColorDialog::getColor(current, parent);
  return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
}

// The titles of a list: those given, else a table's header.
QList<QWidget*> titlesOf(const QWidget* body, const QList<QWidget*>& titles) {
  if (!titles.isEmpty()) return titles;
  // Only a QTableView supplies a header, so other views with no titles given get no title font.
  if (auto* table = qobject_cast<const QTableView*>(body)) return {table->horizontalHeader()};
  return {};
}

}  // namespace

void SetGridLookChoosers(TGridFontChooser font, TGridColorChooser color) {
  fontChooser() = std::move(font);
  colorChooser() = std::move(color);
}

void AddGridLookItems(QMenu* menu, QWidget* body, const QList<QWidget*>& titles, const QString& name,
                      bool titleFont) {
  // The titles are resolved once, here, and the title handler keeps its own copy of the list.
  const QList<QWidget*> heads = titlesOf(body, titles);
  QAction* font = menu->addAction(QStringLiteral("Change &Font"));
  font->setProperty("lookBody", QVariant::fromValue<QObject*>(body));
  font->setObjectName(name + QStringLiteral("_Font"));
  QObject::connect(font, &QAction::triggered, body, [body] {
    // The top-level window is the dialog's parent, not the list itself.
    if (const auto f = chooseFont(body->font(), body->window())) body->setFont(*f);
  });
  QAction* color = menu->addAction(QStringLiteral("Change &Background Color"));
  color->setObjectName(name + QStringLiteral("_Color"));
  color->setProperty("lookBody", QVariant::fromValue<QObject*>(body));
  QObject::connect(color, &QAction::triggered, body, [body] {
    // The Active group's colour is offered, and setColor without a group sets the chosen colour
    // for every group.
    const auto c = chooseColor(body->palette().color(QPalette::Active, QPalette::Base), body->window());
    if (!c) return;
    QPalette p = body->palette();
    p.setColor(QPalette::Base, *c);
    body->setPalette(p);
  });
  if (!titleFont) return;
  QAction* title = menu->addAction(QStringLiteral("Change &Title Font"));
  title->setObjectName(name + QStringLiteral("_TitleFont"));
  title->setProperty("lookBody", QVariant::fromValue<QObject*>(body));
  // With no titles the item stays in the menu but is disabled.
  title->setEnabled(!heads.isEmpty());
  QObject::connect(title, &QAction::triggered, body, [body, heads] {
    if (heads.isEmpty()) return;
    // The first title's font is offered and every title gets the result, so a header and a status
    // bar end up sharing one font.
    if (const auto f = chooseFont(heads.first()->font(), body->window()))
      for (QWidget* h : heads) h->setFont(*f);
  });
}

QAction* AddFontItem(QMenu* menu, QWidget* target, const QString& caption, const QString& name) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(name);
  a->setProperty("lookBody", QVariant::fromValue<QObject*>(target));
  QObject::connect(a, &QAction::triggered, target, [target] {
    if (const auto f = chooseFont(target->font(), target->window())) target->setFont(*f);
  });
  return a;
}

QMenu* AddGridLookMenu(QAbstractItemView* view, const QString& name, const QList<QWidget*>& titles,
                       bool titleFont) {
  // Parenting the menu to the view deletes it along with the view.
  auto* menu = new QMenu(view);
  menu->setObjectName(name + QStringLiteral("Menu"));
  AddGridLookItems(menu, view, titles, name, titleFont);
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(view, &QWidget::customContextMenuRequested, menu,
                   [view, menu](const QPoint& at) { menu->popup(view->viewport()->mapToGlobal(at)); });
  return menu;
}

void RestoreGridLook(QWidget* body, const TFormStorage& storage, const QString& name, const QList<QWidget*>& titles) {
  // The widget's current font is the default, so a missing key leaves it unchanged.
  body->setFont(storage.ReadFont(name + QStringLiteral("Font"), body->font()));
  const QList<QWidget*> heads = titlesOf(body, titles);
  if (!heads.isEmpty()) {
    const QFont f = storage.ReadFont(name + QStringLiteral("TitleFont"), heads.first()->font());
    for (QWidget* h : heads) h->setFont(f);
  }
  // The colour of the grid in use: a grid restored while it is disabled
  // (empty) must not take the disabled grey as its own.
  QPalette p = body->palette();
  p.setColor(QPalette::Base, storage.ReadColor(name + QStringLiteral("Color"), p.color(QPalette::Active, QPalette::Base)));
  body->setPalette(p);
}

void SaveGridLook(const QWidget* body, TFormStorage& storage, const QString& name, const QList<QWidget*>& titles) {
  storage.WriteFont(name + QStringLiteral("Font"), body->font());
  const QList<QWidget*> heads = titlesOf(body, titles);
  // Only the first title's font is saved, and RestoreGridLook gives it to every title.
  if (!heads.isEmpty()) storage.WriteFont(name + QStringLiteral("TitleFont"), heads.first()->font());
  storage.WriteColor(name + QStringLiteral("Color"), body->palette().color(QPalette::Active, QPalette::Base));
}

#include "platform/ui/mnemonics.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>

QChar MnemonicOf(const QString& caption) {
  for (int i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != QLatin1Char('&')) continue;
    if (caption[i + 1] == QLatin1Char('&')) {
      ++i;  // a literal ampersand
      continue;
    }
    if (caption[i + 1].isSpace()) continue;
    return caption[i + 1].toUpper();
  }
  return QChar();
}

namespace {

// The page stacks between a widget and its window, innermost first; false
// when the widget (or a container on the way that is not a page) is hidden,
// or it belongs to another window shown above this one.
bool placeOf(const QWidget* w, const QWidget* window, QList<QPair<const QWidget*, int>>& pages) {
  for (const QWidget* c = w; c && c != window; c = c->parentWidget()) {
    if (c->isWindow()) return false;
    const auto* stack = qobject_cast<const QStackedWidget*>(c->parentWidget());
    if (stack) {
      pages.append({stack, stack->indexOf(const_cast<QWidget*>(c))});
      continue;  // a page that is not current is hidden by its stack, not by the window
    }
    if (c->isHidden()) return false;
  }
  return true;
}

bool reachableTogether(const TMnemonic& a, const TMnemonic& b) {
  for (const auto& [stack, page] : a.pages)
    for (const auto& [stack2, page2] : b.pages)
      if (stack == stack2 && page != page2) return false;
  return true;
}

QString describe(const TMnemonic& m) {
  QString where = m.widget ? m.widget->objectName() : QString();
  if (where.isEmpty() && m.widget) where = QLatin1String(m.widget->metaObject()->className());
  return QStringLiteral("\"%1\" (%2)").arg(m.caption, where);
}

}  // namespace

QList<TMnemonic> WindowMnemonics(QWidget* window, const QList<QMenu*>& merged) {
  QList<TMnemonic> out;
  if (!window) return out;
  auto add = [&](QWidget* w, const QString& caption, int tab, QAction* menu) {
    const QChar key = MnemonicOf(caption);
    if (key.isNull()) return;
    TMnemonic m;
    m.key = key;
    m.caption = caption;
    m.widget = w;
    m.tab = tab;
    m.menu = menu;
    if (!placeOf(w, window, m.pages)) return;
    out.append(m);
  };
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      add(b, b->text(), -1, nullptr);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
      if (l->buddy() && l->textFormat() != Qt::RichText) add(l, l->text(), -1, nullptr);
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
      add(g, g->title(), -1, nullptr);
    } else if (auto* t = qobject_cast<QTabBar*>(w)) {
      for (int i = 0; i < t->count(); ++i)
        if (t->isTabVisible(i)) add(t, t->tabText(i), i, nullptr);
    } else if (auto* bar = qobject_cast<QMenuBar*>(w)) {
      for (QAction* a : bar->actions())
        if (a->isVisible() && !a->isSeparator()) add(bar, a->text(), -1, a);
    }
  }
  for (QMenu* m : merged) {
    if (!m || !m->menuAction()->isVisible()) continue;
    TMnemonic e;
    e.key = MnemonicOf(m->title());
    if (e.key.isNull()) continue;
    e.caption = m->title();
    e.widget = m;
    e.menu = m->menuAction();
    out.append(e);
  }
  return out;
}

QStringList MnemonicClashes(QWidget* window, const QList<QMenu*>& merged) {
  QStringList out;
  const QList<TMnemonic> all = WindowMnemonics(window, merged);
  for (int i = 0; i < all.size(); ++i)
    for (int j = i + 1; j < all.size(); ++j)
      if (all[i].key == all[j].key && reachableTogether(all[i], all[j]))
        out << QStringLiteral("%1: %2 / %3").arg(all[i].key, describe(all[i]), describe(all[j]));
  return out;
}

QStringList MenuMnemonicRepeats(QWidget* window, const QList<QMenu*>& merged) {
  QStringList out;
  // Within one menu (its own, a button's pop-up, or one it merges).
  QList<QMenu*> menus = window ? window->findChildren<QMenu*>() : QList<QMenu*>();
  for (QMenu* m : merged)
    if (m && !menus.contains(m)) menus << m << m->findChildren<QMenu*>();
  for (QMenu* m : menus) {
    QHash<QChar, QString> seen;
    for (QAction* a : m->actions()) {
      if (!a->isVisible() || a->isSeparator()) continue;
      const QChar key = MnemonicOf(a->text());
      if (key.isNull()) continue;
      if (seen.contains(key))
        out << QStringLiteral("%1: \"%2\" / \"%3\" (menu \"%4\")").arg(key, seen.value(key), a->text(), m->title());
      else
        seen.insert(key, a->text());
    }
  }
  return out;
}

namespace {

bool onScreen(const TMnemonic& m) {
  if (!m.widget || !m.widget->isVisible() || !m.widget->isEnabled()) return false;
  if (m.tab >= 0) {
    auto* t = static_cast<QTabBar*>(m.widget.data());
    return t->isTabEnabled(m.tab) && t->isTabVisible(m.tab);
  }
  if (m.menu) return m.menu->isVisible() && m.menu->isEnabled();
  return true;
}

// The pop-up menu of a button, or nullptr.
QMenu* buttonMenu(const QAbstractButton* b) {
  if (auto* p = qobject_cast<const QPushButton*>(b)) return p->menu();
  if (auto* t = qobject_cast<const QToolButton*>(b)) {
    if (t->menu()) return t->menu();
    if (t->defaultAction()) return t->defaultAction()->menu();
  }
  return nullptr;
}

// Whether a key press on a focused button with a menu opens the menu:
// Alt+Down and F4 on any such button; Space and Enter on one whose click
// does nothing but show the menu.
bool opensButtonMenu(const QAbstractButton* b, const QKeyEvent* k) {
  const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
  if ((k->key() == Qt::Key_Down && mods == Qt::AltModifier) || (k->key() == Qt::Key_F4 && mods == Qt::NoModifier))
    return true;
  if (mods != Qt::NoModifier) return false;
  if (k->key() != Qt::Key_Space && k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) return false;
  if (qobject_cast<const QPushButton*>(b)) return true;
  auto* t = qobject_cast<const QToolButton*>(b);
  return t && t->popupMode() == QToolButton::InstantPopup;
}

// The child window holding `w`; nullptr when `w` is in a window of its own,
// such as a dialog or a floating tool window the child window opened (its
// letters are its own and never run the child's buttons).
QWidget* childFormOf(QWidget* w) {
  for (QWidget* c = w; c; c = c->parentWidget()) {
    if (auto* s = qobject_cast<QMdiSubWindow*>(c)) return s->widget();
    if (c->isWindow()) return nullptr;
  }
  return nullptr;
}

}  // namespace

const TMnemonic* ChildMnemonicTarget(QWidget* focus, QChar key, QList<TMnemonic>& scratch) {
  QWidget* form = childFormOf(focus);
  if (!form || key.isNull()) return nullptr;
  scratch = WindowMnemonics(form);
  QList<int> hits;
  for (int i = 0; i < scratch.size(); ++i)
    if (scratch[i].key == key.toUpper() && onScreen(scratch[i])) hits << i;
  if (hits.isEmpty()) return nullptr;
  // Several on screen at once: each press moves on to the next, as the
  // platform does with a letter used twice.
  for (int k = 0; k < hits.size(); ++k)
    if (scratch[hits[k]].widget == focus || (scratch[hits[k]].widget && scratch[hits[k]].widget->isAncestorOf(focus)))
      return &scratch[hits[(k + 1) % hits.size()]];
  return &scratch[hits.first()];
}

void ShowButtonMenu(QAbstractButton* b) {
  if (auto* p = qobject_cast<QPushButton*>(b)) {
    if (p->menu()) p->showMenu();
  } else if (auto* t = qobject_cast<QToolButton*>(b)) {
    if (buttonMenu(t)) t->showMenu();
  }
}

namespace {

void focusFirstChild(QWidget* container) {
  for (QWidget* w : container->findChildren<QWidget*>())
    if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
      w->setFocus(Qt::ShortcutFocusReason);
      return;
    }
}

// Does what the platform does for a letter that is not ambiguous.
void activate(const TMnemonic& m, bool ambiguous) {
  QWidget* w = m.widget;
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    if (b->focusPolicy() != Qt::NoFocus) b->setFocus(Qt::ShortcutFocusReason);
    if (!ambiguous) b->click();
  } else if (auto* l = qobject_cast<QLabel*>(w)) {
    QWidget* buddy = l->buddy();
    if (!buddy) return;
    if (buddy->focusPolicy() != Qt::NoFocus) buddy->setFocus(Qt::ShortcutFocusReason);
    if (auto* b = qobject_cast<QAbstractButton*>(buddy); b && !ambiguous) b->click();
  } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
    if (g->isCheckable() && !ambiguous)
      g->setChecked(!g->isChecked());
    else
      focusFirstChild(g);
  } else if (auto* t = qobject_cast<QTabBar*>(w)) {
    t->setCurrentIndex(m.tab);
  } else if (auto* bar = qobject_cast<QMenuBar*>(w)) {
    bar->setActiveAction(m.menu);
  }
}

QChar keyLetter(const QKeyEvent* e) {
  if ((e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) != Qt::AltModifier) return QChar();
  const int k = e->key();
  if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) return QChar(k);
  return QChar();
}

class TChildAccelerators : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::ShortcutOverride && e->type() != QEvent::KeyPress) return false;
    // The event climbs from the focused widget to its parents; answer once.
    if (watched != QApplication::focusWidget()) return false;
    if (auto* b = qobject_cast<QAbstractButton*>(watched); b && b->isEnabled() && buttonMenu(b) &&
                                                          opensButtonMenu(b, static_cast<QKeyEvent*>(e))) {
      e->accept();
      if (e->type() == QEvent::KeyPress) ShowButtonMenu(b);
      return true;
    }
    const QChar key = keyLetter(static_cast<QKeyEvent*>(e));
    if (key.isNull()) return false;
    QList<TMnemonic> scratch;
    const TMnemonic* target = ChildMnemonicTarget(static_cast<QWidget*>(watched), key, scratch);
    if (!target) return false;  // the main menu's letter
    e->accept();
    // Claiming the override keeps the frame's menu from taking the key; the
    // key press that follows does the work and goes no further.
    if (e->type() == QEvent::KeyPress) {
      int count = 0;
      for (const TMnemonic& m : scratch)
        if (m.key == target->key && onScreen(m)) ++count;
      activate(*target, count > 1);
    }
    return true;
  }
};

}  // namespace

void InstallChildAccelerators() {
  static QPointer<QObject> filter;
  if (filter || !qApp) return;
  filter = new TChildAccelerators(qApp);
  qApp->installEventFilter(filter);
}

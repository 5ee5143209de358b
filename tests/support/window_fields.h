// A window's field table as test data, and what a user does to one box of
// it: the row names the box by its component name and gives the columns
// its window's description fixes (the caption and the box its letter
// reaches, what the box shows for a stored value away from it and while the
// user is in it, what typing does, what lands in the column, what a new row
// or the window's opening shows, what the window keeps between openings).
// An empty column is not part of the field's rules. A row may also name a
// menu item (shows "[x]" or "[ ]" when it can be checked) or a tab page (its
// caption is the tab's).
//
//   const TFieldRule rules[] = {
//       {.box = "DBWeight", .field = "Weight", .stored = "180", .shows = "180 lbs.", .edits = "180"},
//       {.box = "DBMI", .field = "MI", .typed = "q", .after = "Q", .saved = "Q"},
//   };
//   for (const TFieldRule& r : rules) ExpectShows(*form, r);
//
// Boxes are driven as a user does: the page holding the box comes to the
// front, the box is entered with Tab's focus reason, keys are typed one by
// one over what it holds, and Tab leaves it.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QAction>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QtTest/QTest>
#include <ostream>

#include "platform/ui/data_grid.h"
#include "platform/ui/mnemonics.h"

struct TFieldRule {
  const char* box = "";      // component name
  const char* field = "";    // the column it shows and edits ("" unbound)
  const char* caption = "";  // its caption with the &; the letter reaches the box
  const char* stored = "";   // a value of the column when the window shows the row
  const char* shows = "";    // what the box shows for it while the user is elsewhere
  const char* edits = "";    // what it shows while the user is in it
  const char* opens = "";    // what it shows on a new row or when the window opens
  const char* typed = "";    // keys typed over what it holds, then Tab
  const char* after = "";    // what it shows once left
  const char* saved = "";    // what the column then holds after the window's save
  const char* kept = "";     // what it shows when the window opens again after `typed`
  const char* hint = "";     // its hint
  const char* state = "";    // when the window opens: "enabled", "disabled" or "hidden"
  const char* rule = "";     // the rule, in the words of the window's description
};

inline void PrintTo(const TFieldRule& r, std::ostream* os) {
  *os << r.box << (*r.field ? " / " : "") << r.field << (*r.rule ? ": " : "") << r.rule;
}

namespace window_fields {

inline void Settle() {
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
}

// The box a row names (also a hidden one).
inline QWidget* Box(QWidget& form, const char* name) {
  auto* w = form.findChild<QWidget*>(QLatin1String(name));
  EXPECT_NE(w, nullptr) << "no box " << name;
  return w;
}

// Brings the tab pages holding the box to the front, as a user clicks them.
inline void ShowPageOf(QWidget* box) {
  for (QWidget* w = box; w && w->parentWidget(); w = w->parentWidget())
    if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget()))
      if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) tabs->setCurrentWidget(w);
  Settle();
}

// The widget that takes the keys typed into a box (an editable list's line).
inline QWidget* KeysOf(QWidget* box) {
  if (auto* c = qobject_cast<QComboBox*>(box); c && c->lineEdit()) return c->lineEdit();
  if (qobject_cast<QLineEdit*>(box)) return box;
  // A spin box's line, or the line of a box made of a line and a button.
  if (auto* e = box->findChild<QLineEdit*>()) return e;
  return box;
}

// Enters the box as Tab does.
inline void Enter(QWidget* box) {
  ShowPageOf(box);
  QApplication::setActiveWindow(box->window());
  box->setFocus(Qt::TabFocusReason);
  Settle();
}

// Leaves the box that has the focus with Tab.
inline void Leave(QWidget* box) {
  QWidget* focused = QApplication::focusWidget();
  QTest::keyClick(focused ? focused : box, Qt::Key_Tab);
  Settle();
}

// Enters the box, types the keys one by one over what it holds (Home, then
// Shift+End selects it, which a masked box needs to start at its first
// place) and leaves it.
inline void TypeOver(QWidget* box, const QString& keys) {
  Enter(box);
  QWidget* to = KeysOf(box);
  QTest::keyClick(to, Qt::Key_Home);
  QTest::keyClick(to, Qt::Key_End, Qt::ShiftModifier);
  for (const QChar c : keys) {
    const QChar upper = c.toUpper();
    const Qt::Key key = upper.unicode() < 0x80 ? Qt::Key(upper.unicode()) : Qt::Key_unknown;
    QKeyEvent press(QEvent::KeyPress, key, c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(c));
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(c));
    QApplication::sendEvent(to, &release);
  }
  Leave(box);
}

// What a box shows: its text, a list's shown item, a check mark as [x] or
// [ ], a label's or a button's text.
inline QString Shows(QWidget* w) {
  if (!w) return QStringLiteral("<no box>");
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->displayText();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable())
    return b->isChecked() ? QStringLiteral("[x]") : QStringLiteral("[ ]");
  if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) return s->text();
  if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return m->toPlainText();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  // A list: its current line.
  if (auto* v = qobject_cast<QAbstractItemView*>(w)) return v->currentIndex().data().toString();
  if (auto* p = qobject_cast<QProgressBar*>(w)) return QString::number(p->value());
  if (auto* e = w->findChild<QLineEdit*>()) return e->displayText();
  return QStringLiteral("<not a box>");
}

// A menu item's check mark, or its text when it has none.
inline QString Shows(QAction* a) {
  if (!a) return QStringLiteral("<no item>");
  if (a->isCheckable()) return a->isChecked() ? QStringLiteral("[x]") : QStringLiteral("[ ]");
  return a->text();
}

// What the box shows while the user is elsewhere (`shows`) and while in it
// (`edits`), for the row the window shows.
inline void ExpectShows(QWidget& form, const TFieldRule& r) {
  if (!*r.shows && !*r.edits) return;
  SCOPED_TRACE(testing::PrintToString(r));
  QWidget* box = Box(form, r.box);
  if (!box) return;
  if (*r.shows) {
    if (box->hasFocus()) Leave(box);
    EXPECT_EQ(Shows(box), QString::fromUtf8(r.shows)) << "away from the box";
  }
  if (*r.edits) {
    Enter(box);
    EXPECT_EQ(Shows(box), QString::fromUtf8(r.edits)) << "in the box";
    Leave(box);
  }
}

// A grid's column: the cell of the grid's current row in the rule's field
// shows `shows`; the column's title is `caption` (titles carry no letter).
inline void ExpectCell(QWidget& form, const TFieldRule& r) {
  SCOPED_TRACE(testing::PrintToString(r));
  auto* grid = qobject_cast<TDBGrid*>(Box(form, r.box));
  ASSERT_NE(grid, nullptr) << r.box << " is no grid";
  const int col = grid->ColumnOf(QLatin1String(r.field));
  ASSERT_GE(col, 0) << "no column " << r.field;
  const int row = std::max(0, grid->currentIndex().row());
  if (*r.shows) EXPECT_EQ(grid->model()->index(row, col).data().toString(), QString::fromUtf8(r.shows));
  if (*r.caption)
    EXPECT_EQ(grid->model()->headerData(col, Qt::Horizontal).toString(), QString::fromUtf8(r.caption));
}

// The menu item a row names, when it names one and no box.
inline QAction* Item(QWidget& form, const char* name) {
  if (form.findChild<QWidget*>(QLatin1String(name))) return nullptr;
  return form.findChild<QAction*>(QLatin1String(name));
}

// What the box shows on a new row or when the window opens.
inline void ExpectOpens(QWidget& form, const TFieldRule& r) {
  if (!*r.opens) return;
  SCOPED_TRACE(testing::PrintToString(r));
  if (QAction* a = Item(form, r.box)) {
    EXPECT_EQ(Shows(a), QString::fromUtf8(r.opens));
    return;
  }
  EXPECT_EQ(Shows(Box(form, r.box)), QString::fromUtf8(r.opens));
}

// Whether the box (or menu item) is enabled, disabled or hidden now, and
// its hint.
inline void ExpectState(QWidget& form, const TFieldRule& r) {
  if (!*r.state && !*r.hint) return;
  SCOPED_TRACE(testing::PrintToString(r));
  const QString want = QString::fromUtf8(r.state);
  bool shown = false, enabled = false;
  QString hint;
  if (QAction* a = Item(form, r.box)) {
    shown = a->isVisible();
    enabled = a->isEnabled();
    hint = a->toolTip();
  } else if (QWidget* w = Box(form, r.box)) {
    shown = w->isVisibleTo(&form);
    enabled = w->isEnabled();
    hint = w->toolTip();
  } else {
    return;
  }
  if (*r.hint) EXPECT_EQ(hint, QString::fromUtf8(r.hint)) << "hint";
  if (want == QLatin1String("hidden")) EXPECT_FALSE(shown) << "shown";
  if (want == QLatin1String("enabled") || want == QLatin1String("disabled")) {
    EXPECT_TRUE(shown) << "hidden";
    EXPECT_EQ(enabled, want == QLatin1String("enabled"));
  }
}

// Types the row's keys into its box and checks what the box shows once left.
inline void TypeAndExpect(QWidget& form, const TFieldRule& r) {
  if (!*r.typed) return;
  SCOPED_TRACE(testing::PrintToString(r));
  QWidget* box = Box(form, r.box);
  if (!box) return;
  TypeOver(box, QString::fromUtf8(r.typed));
  if (*r.after) EXPECT_EQ(Shows(box), QString::fromUtf8(r.after)) << "after typing " << r.typed;
}

// Presses Alt and the caption's letter with the focus elsewhere in the
// window: the caption's box (or the line inside it) gets the focus.
inline void ExpectCaption(QWidget& form, const TFieldRule& r) {
  if (!*r.caption) return;
  SCOPED_TRACE(testing::PrintToString(r));
  const QString caption = QString::fromUtf8(r.caption);
  // A menu item shows its caption; its letter works once its menu is open.
  if (QAction* a = Item(form, r.box)) {
    EXPECT_EQ(a->text(), caption);
    return;
  }
  QWidget* box = Box(form, r.box);
  if (!box) return;
  // A tab's letter brings its page to the front from another page.
  for (QTabWidget* tabs : form.findChildren<QTabWidget*>()) {
    const int i = tabs->indexOf(box);
    if (i < 0) continue;
    EXPECT_EQ(tabs->tabText(i), caption) << "the tab's caption";
    const QChar key = MnemonicOf(caption);
    if (key.isNull() || !tabs->isTabEnabled(i) || !tabs->isVisible()) return;
    tabs->setCurrentIndex(i == 0 ? 1 : 0);
    Settle();
    QApplication::setActiveWindow(form.window());
    QWidget* page = tabs->currentWidget();
    if (QWidget* in = page->focusWidget(); in && page->isAncestorOf(in)) in->setFocus(Qt::OtherFocusReason);
    else tabs->setFocus(Qt::OtherFocusReason);
    Settle();
    QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : tabs;
    QTest::keyClick(from, Qt::Key(key.unicode()), Qt::AltModifier);
    Settle();
    EXPECT_EQ(tabs->currentIndex(), i) << "Alt+" << QString(key).toStdString() << " shows the page";
    return;
  }
  // The caption is on screen, next to the box, as written.
  // (A button shows its own caption; a label elsewhere may read the same.)
  auto* button = qobject_cast<QAbstractButton*>(box);
  bool found = button && button->text() == caption;
  for (QLabel* l : form.findChildren<QLabel*>())
    if (!found && l->text() == caption) {
      found = true;
      EXPECT_TRUE(l->buddy() == box || box->isAncestorOf(l->buddy())) << "the caption's letter goes to another box";
    }
  for (QAbstractButton* b : form.findChildren<QAbstractButton*>())
    if (b->text() == caption) found = found || b == box;
  // A group's letter reaches a box inside it (the one last used there).
  QWidget* reached = box;
  for (QGroupBox* g : form.findChildren<QGroupBox*>())
    if (g->title() == caption && (g == box || g->isAncestorOf(box))) {
      found = true;
      reached = g;
    }
  EXPECT_TRUE(found) << "no caption " << r.caption << " for the box";
  const QChar key = MnemonicOf(caption);
  if (key.isNull() || !box->isVisible() || !box->isEnabled()) return;
  // A push button's letter runs the button; the walks over every letter
  // press it.
  if (auto* b = qobject_cast<QAbstractButton*>(box); b && !b->isCheckable()) return;
  ShowPageOf(box);
  QApplication::setActiveWindow(form.window());
  // Start in a box of the window away from the box and its group.
  QWidget* start = nullptr;
  for (QWidget* w : form.findChildren<QWidget*>()) {
    if (w == box || box->isAncestorOf(w) || w->isAncestorOf(box) || !w->isVisible() || !w->isEnabled() ||
        !(w->focusPolicy() & Qt::TabFocus) || !qobject_cast<QLineEdit*>(w))
      continue;
    if (!start || !box->parentWidget()->isAncestorOf(w)) start = w;
    if (!box->parentWidget()->isAncestorOf(w)) break;
  }
  if (start) start->setFocus(Qt::OtherFocusReason);
  Settle();
  QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : &form;
  QTest::keyClick(from, Qt::Key(key.unicode()), Qt::AltModifier);
  Settle();
  QWidget* now = QApplication::focusWidget();
  EXPECT_TRUE(now == box || reached->isAncestorOf(now))
      << "Alt+" << QString(key).toStdString() << " put the focus on "
      << (now ? now->objectName().toStdString() : std::string("nothing"));
}

// A window's rows in turn, in the order a user meets them: what it opens
// with, what a box shows for its value, what typing does, then the captions
// (a command button's is compared as it stands: its letter would run the
// command).
inline void ExpectFieldRules(QWidget& form, const std::vector<TFieldRule>& rules) {
  for (const TFieldRule& r : rules) ExpectOpens(form, r);
  for (const TFieldRule& r : rules) ExpectShows(form, r);
  for (const TFieldRule& r : rules) TypeAndExpect(form, r);
  for (const TFieldRule& r : rules) ExpectCaption(form, r);
}

}  // namespace window_fields

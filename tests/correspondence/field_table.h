// The field tables of the correspondence windows, checked against the live
// windows. A row names one control of one window by its component name and
// gives the columns its window's description has for it: the caption (with
// its "&": Alt and that letter must reach the control), what the control
// shows when the window opens (its default) and whether it is enabled and
// shown then, the keys a user types into it and what it shows once left
// (mask, case, length, the rule run on leaving), and where the value lands
// (a settings key, a column) with what is stored there.
//
//   const TFieldRow rows[] = {
//       {.window = "TfmWPSetup", .box = "LM", .caption = "Left Margin", .opens = "1.0",
//        .typed = "1250", .shows = "1.250", .at = "QuickWrite/LeftMargin", .stored = "1.250",
//        .rule = "one digit, a point and three digits"},
//   };
//   for (const TFieldRow& r : rows) DriveField(dialog, r);   // opens, caption, typing
//   ClickButton(dialog.BitBtnOk);
//   for (const TFieldRow& r : rows) ExpectStored(r, readSetting);
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest/QTest>
#include <algorithm>
#include <functional>
#include <ostream>

#include "platform/ui/control_names.h"
#include "platform/win/ini_file.h"
#include "platform/ui/mnemonics.h"
#include "support/test_main_window.h"
#include "support/user_actions.h"

// One field of a window's field table. Columns left null are not checked.
struct TFieldRow {
  const char* window;             // the window's class ("TfmWPSetup")
  const char* box;                // the control's component name
  const char* caption = nullptr;  // its caption or label as shown, with its "&"
  const char* reachedBy = nullptr;  // a group's caption whose letter reaches it
  const char* state = nullptr;    // when the window opens: "enabled", "disabled" or "hidden"
  const char* hint = nullptr;     // its hint
  const char* opens = nullptr;    // what it shows when the window opens
  const char* typed = nullptr;    // keys typed into it (over its text) before it is left
  const char* shows = nullptr;    // what it shows once left
  const char* at = nullptr;       // where the value lands: "Section/Key", a column
  const char* stored = nullptr;   // what lands there
  const char* rule = "";          // the rule, in the window's words
};

inline void PrintTo(const TFieldRow& r, std::ostream* os) {
  *os << r.window << " " << r.box;
  if (r.caption) *os << " \"" << r.caption << "\"";
  if (r.typed) *os << " typed \"" << r.typed << "\"";
  *os << ": " << r.rule;
}

// What a control shows: a box's text, a list's chosen item, a check box's
// mark ("[x]" or "[ ]"), a label's text.
inline QString ShownText(QWidget* w) {
  if (QWidget* proxy = w->focusProxy(); proxy && proxy != w) return ShownText(proxy);
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  if (auto* b = qobject_cast<QCheckBox*>(w)) return b->isChecked() ? QStringLiteral("[x]") : QStringLiteral("[ ]");
  if (auto* b = qobject_cast<QAbstractButton*>(w))
    return b->isCheckable() ? (b->isChecked() ? QStringLiteral("[x]") : QStringLiteral("[ ]")) : b->text();
  if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) return s->text();
  if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->toPlainText();
  if (auto* t = qobject_cast<QTextEdit*>(w)) return t->toPlainText();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* l = qobject_cast<QListWidget*>(w)) return l->currentItem() ? l->currentItem()->text() : QString();
  return QStringLiteral("<%1>").arg(QLatin1String(w->metaObject()->className()));
}

// Brings the tab pages holding the control to the front, as a user clicks
// their tabs.
inline void ShowPagesOf(QWidget* w) {
  for (QWidget* p = w; p && p->parentWidget(); p = p->parentWidget())
    if (auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget()))
      if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) tabs->setCurrentWidget(p);
}

// The control a user works in when entering `box` (its focus proxy).
inline bool HoldsFocus(QWidget* box) {
  QWidget* f = QApplication::focusWidget();
  return f && (f == box || box->isAncestorOf(f) || box->focusProxy() == f);
}

// Enters a control as Tab does, its window the active one.
inline void EnterBox(QWidget* box) {
  ShowPagesOf(box);
  QApplication::setActiveWindow(box->window());
  box->setFocus(Qt::TabFocusReason);
  SettleEvents();
}

// Leaves the control with Tab.
inline void LeaveBox(QWidget* box) {
  QWidget* f = QApplication::focusWidget();
  PressKey(f ? f : box, Qt::Key_Tab);
  SettleEvents();
}

// Types over what a box holds, key by key: the user selects its text first
// (Home, then Shift+End), so a masked box takes the keys from its start.
inline void TypeOver(QWidget* box, const QString& keys) {
  QWidget* f = HoldsFocus(box) ? QApplication::focusWidget() : box;
  PressKey(f, Qt::Key_Home);
  PressKey(f, Qt::Key_End, Qt::ShiftModifier);
  TypeKeys(f, keys);
}

// The control whose caption is `caption` (its label's buddy, or the
// button, check box or group box that shows it): the control its letter
// reaches. `labelOnly` is set when the caption is a label's without a buddy.
inline QWidget* CaptionTarget(QWidget* window, const QString& caption, bool* labelWithoutBuddy = nullptr) {
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (auto* l = qobject_cast<QLabel*>(w); l && l->text() == caption) {
      if (!l->buddy() && labelWithoutBuddy) *labelWithoutBuddy = true;
      if (l->buddy()) return l->buddy();
    } else if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->text() == caption) {
      return b;
    } else if (auto* g = qobject_cast<QGroupBox*>(w); g && g->title() == caption) {
      return g;
    } else if (auto* t = qobject_cast<QTabWidget*>(w)) {
      for (int i = 0; i < t->count(); ++i)
        if (t->tabText(i) == caption) return t->widget(i);
    }
  }
  return nullptr;
}

// Checks the caption column: the window shows the caption on the control
// (or on the label before it), its accessible name is the caption without
// its "&", and Alt with the caption's letter moves the focus into a box
// (a button's letter is not pressed: it would run the button).
inline void CheckCaption(QWidget* window, QWidget* box, const char* text, bool own) {
  const QString caption = QString::fromUtf8(text);
  // The name a screen reader says: the caption without its "&" (a closing
  // colon may go: "Station &ID:" is read "Station ID").
  const auto spoken = [](QString s) { return s.endsWith(QLatin1Char(':')) ? s.chopped(1) : s; };
  if (own)
    EXPECT_EQ(spoken(box->accessibleName()).toStdString(), spoken(AccessibleCaption(caption)).toStdString())
        << "accessible name";
  bool noBuddy = false;
  QWidget* target = CaptionTarget(window, caption, &noBuddy);
  const QChar letter = MnemonicOf(caption);
  if (!target) {
    ADD_FAILURE() << "no label, button or group shows \"" << text << "\""
                  << (noBuddy ? " with a control to reach" : "");
    return;
  }
  EXPECT_TRUE(target == box || target->isAncestorOf(box) || box->isAncestorOf(target))
      << "\"" << text << "\" names " << target->objectName().toStdString();
  // A tab's letter brings its page to the front.
  for (QWidget* p = box->parentWidget(); p; p = p->parentWidget())
    if (auto* tabs = qobject_cast<QTabWidget*>(p->parentWidget()); tabs && tabs->indexOf(box) >= 0) {
      if (letter.isNull()) return;
      tabs->setCurrentIndex(tabs->indexOf(box) == 0 ? 1 : 0);
      SettleEvents();
      QApplication::setActiveWindow(window->window());
      QWidget* from = tabs->currentWidget()->focusWidget() ? tabs->currentWidget()->focusWidget() : tabs;
      QTest::keyClick(from, Qt::Key(letter.unicode()), Qt::AltModifier);
      SettleEvents();
      EXPECT_EQ(tabs->currentWidget(), box) << "Alt+" << QString(letter).toStdString() << " shows the page";
      return;
    }
  if (letter.isNull() || qobject_cast<QAbstractButton*>(box) || !box->isEnabled() || !box->isVisible()) return;
  // The user is in another control of the window and presses Alt+letter.
  ShowPagesOf(box);
  QApplication::setActiveWindow(window->window());
  QWidget* elsewhere = nullptr;
  for (QWidget* w : window->findChildren<QWidget*>())
    if (w != box && !box->isAncestorOf(w) && !w->isAncestorOf(box) && w->isVisible() && w->isEnabled() &&
        (w->focusPolicy() & Qt::TabFocus) && !qobject_cast<QAbstractButton*>(w)) {
      elsewhere = w;
      break;
    }
  auto focusElsewhere = [&] {
    QApplication::setActiveWindow(window->window());
    if (elsewhere) elsewhere->setFocus(Qt::TabFocusReason);
    else window->setFocus();
    SettleEvents();
  };
  focusElsewhere();
  // Where the window's own captions share the letter, each press moves on
  // to the next of them: the user presses it again.
  // A tool window floating over its owner shares the owner's letters.
  int presses = 0;
  for (const TMnemonic& m : WindowMnemonics(window))
    if (m.key == letter) ++presses;
  if (window->windowType() == Qt::Tool && window->parentWidget())
    for (const TMnemonic& m : WindowMnemonics(window->parentWidget()->window()))
      if (m.key == letter) ++presses;
  for (int i = 0; i < std::max(1, presses) && !HoldsFocus(box); ++i) {
    // On a busy machine the platform may deliver a window's activation late
    // and leave no control with the focus: the user's window is active
    // again before the key goes in.
    if (!QApplication::focusWidget()) focusElsewhere();
    QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClick(from, Qt::Key(letter.unicode()), Qt::AltModifier);
    SettleEvents();
  }
  // A window activated by the press may take a moment to give its control
  // the focus.
  for (int t = 0; t < 50 && !QApplication::focusWidget(); ++t) QTest::qWait(20);
  EXPECT_TRUE(HoldsFocus(box)) << "Alt+" << QString(letter).toStdString() << " reaches "
                               << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                                               : std::string("nothing"));
}

// Checks one row on the open window: its caption, its state and opening
// text, then types the row's keys and leaves the box.
inline void DriveField(QWidget* window, const TFieldRow& r) {
  SCOPED_TRACE(testing::PrintToString(r));
  QWidget* box = window->findChild<QWidget*>(QLatin1String(r.box));
  ASSERT_NE(box, nullptr) << "no control " << r.box;
  if (r.state) {
    const QString s = QLatin1String(r.state);
    if (s == QLatin1String("hidden")) EXPECT_TRUE(box->isHidden()) << "hidden";
    else EXPECT_FALSE(box->isHidden()) << "shown";
    if (s == QLatin1String("enabled")) EXPECT_TRUE(box->isEnabled()) << "enabled";
    if (s == QLatin1String("disabled")) EXPECT_FALSE(box->isEnabled()) << "disabled";
  }
  if (r.opens) EXPECT_EQ(ShownText(box).toStdString(), r.opens) << "when the window opens";
  if (r.hint) EXPECT_EQ(box->toolTip().toStdString(), r.hint) << "hint";
  if (r.caption) CheckCaption(window, box, r.caption, true);
  if (r.reachedBy) CheckCaption(window, box, r.reachedBy, false);
  if (!r.typed) return;
  EnterBox(box);
  ASSERT_TRUE(HoldsFocus(box)) << r.box << " takes no focus";
  TypeOver(box, QString::fromUtf8(r.typed));
  LeaveBox(box);
  if (r.shows) EXPECT_EQ(ShownText(box).toStdString(), r.shows) << "once left";
}

// Checks where the row's value landed, read by `read` from the row's `at`.
inline void ExpectStored(const TFieldRow& r, const std::function<QString(const QString&)>& read) {
  if (!r.at || !r.stored) return;
  SCOPED_TRACE(testing::PrintToString(r));
  EXPECT_EQ(read(QString::fromUtf8(r.at)).toStdString(), r.stored) << "stored at " << r.at;
}

// A settings key named "Section/Key" (the section may hold dots and
// blanks), "<missing>" when the file has none.
inline QString SettingAt(const TIniFile& ini, const QString& at) {
  const int slash = int(at.lastIndexOf(QLatin1Char('/')));
  return ini.ReadString(at.left(slash), at.mid(slash + 1), QStringLiteral("<missing>"));
}

// A grid column as the window shows it: the title over it and the text of
// a stored value in it.
struct TGridColumnRow {
  const char* window;
  const char* grid;
  const char* field;   // the column's field
  const char* title;   // its title
  const char* stored;  // a value stored in the column (the test writes it)
  const char* shows;   // what the grid shows for it
  const char* rule = "";
};

inline void PrintTo(const TGridColumnRow& r, std::ostream* os) {
  *os << r.window << " " << r.grid << " " << r.field << ": " << r.rule;
}

// The text the grid shows in row `row` of the column titled `title`, or a
// note when the grid has no such column.
inline QString GridText(QAbstractItemView* grid, const QString& title, int row) {
  QAbstractItemModel* m = grid->model();
  for (int c = 0; c < m->columnCount(); ++c)
    if (m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == title)
      return m->data(m->index(row, c), Qt::DisplayRole).toString();
  return QStringLiteral("<no column titled %1>").arg(title);
}

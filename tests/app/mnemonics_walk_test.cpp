// Every caption's underlined letter, pressed with Alt as a user presses it,
// in every window the main window's commands open and in the editors those
// windows open: a label's letter puts the focus on the control it names, a
// button's letter runs the button, a group's letter moves into the group, a
// page's letter shows the page and a menu's letter opens the menu.
//
// The buttons are reached but not run: the walk stops the click on its way
// (the button's shortcut event, or its pressed signal where the child
// window's routing clicks it), so that no Delete or Save runs behind the
// test's back.
#include "program_fixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcutEvent>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

#include "clients/client_window.h"
#include "clients/dependents/dependents.h"
#include "platform/ui/data_link.h"
#include "platform/ui/mnemonics.h"
#include "products/center/product_center_window.h"
#include "products/center/product_kinds.h"

using namespace app_test;

namespace {

// One caption with a letter and the control it belongs to.
struct TCaption {
  QPointer<QWidget> widget;  // a label, button, group box, tab bar or menu bar
  int tab = -1;              // the tab of a tab bar
  QPointer<QMenu> menu;      // the menu of a menu bar (or one merged into the frame's)
  QString text;
  QChar key;
};

QString Describe(const TCaption& c) {
  QString name = c.widget ? c.widget->objectName() : QString();
  if (name.isEmpty() && c.widget) name = QLatin1String(c.widget->metaObject()->className());
  return QStringLiteral("Alt+%1 \"%2\" (%3)").arg(c.key, c.text, name);
}

// Menus a child window puts into the frame's menu bar while it is active.
QList<QMenu*> MergedMenus(TfmMain& main, QWidget* form) {
  QList<QMenu*> merged;
  for (QAction* a : main.menuBar()->actions())
    if (a->menu() && a->isVisible() && form->isAncestorOf(a->menu())) merged << a->menu();
  return merged;
}

// The captions with a letter on screen now (the pages that show).
QList<TCaption> CaptionsShown(QWidget* form, const QList<QMenu*>& merged) {
  QList<TCaption> out;
  const auto add = [&out](QWidget* w, const QString& text, int tab = -1, QMenu* menu = nullptr) {
    const QChar key = MnemonicOf(text);
    if (!key.isNull()) out.append({w, tab, menu, text, key});
  };
  for (QWidget* w : form->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->window() != form->window() || !OwnControl(w, form)) continue;
    if (auto* l = qobject_cast<QLabel*>(w)) {
      const bool rich = l->textFormat() == Qt::RichText ||
                        (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
      if (!rich) add(l, l->text());
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      add(b, b->text());
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
      add(g, g->title());
    } else if (auto* t = qobject_cast<QTabBar*>(w)) {
      for (int i = 0; i < t->count(); ++i)
        if (t->isTabVisible(i)) add(t, t->tabText(i), i);
    } else if (auto* bar = qobject_cast<QMenuBar*>(w)) {
      for (QAction* a : bar->actions())
        if (a->isVisible() && a->menu()) add(bar, a->text(), -1, a->menu());
    }
  }
  for (QMenu* m : merged) add(m, m->title(), -1, m);
  return out;
}

// Whether the control a caption belongs to takes its letter now: shown and
// enabled (a button, list or page that is off does nothing by design).
bool Live(const TCaption& c) {
  if (!c.widget || !c.widget->isVisible() || !c.widget->isEnabled()) return false;
  if (auto* l = qobject_cast<QLabel*>(c.widget.data()); l && l->buddy() && !l->buddy()->isEnabled()) return false;
  if (c.tab >= 0) return static_cast<QTabBar*>(c.widget.data())->isTabEnabled(c.tab);
  if (c.menu) return c.menu->menuAction()->isEnabled();
  return true;
}

// Stops the buttons a letter reaches before they run, and records them.
class TButtonCatcher : public QObject {
 public:
  TButtonCatcher() { qApp->installEventFilter(this); }
  ~TButtonCatcher() override { restore(); }

  // Catches the buttons of a window that a routed letter clicks.
  void watch(QWidget* form) {
    for (QAbstractButton* b : form->findChildren<QAbstractButton*>())
      connect(b, &QAbstractButton::pressed, this, [this, b] { caught(b); });
  }
  QList<QPointer<QWidget>> reached;
  QList<QPointer<QWidget>> ambiguous;

  // Undoes what a stopped click left behind.
  void restore() {
    for (const TStopped& s : stopped_) {
      if (s.action) {
        s.action->setChecked(s.checked);
        s.action->blockSignals(false);
      }
      if (!s.button) continue;
      s.button->setChecked(s.checked);
      s.button->blockSignals(false);
      if (s.data) s.data->setDataSource(s.source);
    }
    stopped_.clear();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::Shortcut) return false;
    auto* se = static_cast<QShortcutEvent*>(e);
    QWidget* target = nullptr;
    if (auto* b = qobject_cast<QAbstractButton*>(watched)) target = b;
    else if (auto* l = qobject_cast<QLabel*>(watched); l && qobject_cast<QAbstractButton*>(l->buddy())) target = l->buddy();
    else if (auto* g = qobject_cast<QGroupBox*>(watched); g && g->isCheckable()) target = g;
    if (!target) return false;
    (se->isAmbiguous() ? ambiguous : reached) << target;
    return true;
  }

 private:
  struct TStopped {
    QPointer<QAbstractButton> button;
    bool checked = false;
    QPointer<QAction> action;
    TDataControl* data = nullptr;
    TDataSource* source = nullptr;
  };
  // A click has started: the button's own handlers must not run.
  void caught(QAbstractButton* b) {
    reached << b;
    TStopped s;
    s.button = b;
    s.checked = b->isChecked();
    b->blockSignals(true);
    if (auto* t = qobject_cast<QToolButton*>(b); t && t->defaultAction()) {
      s.action = t->defaultAction();
      s.action->blockSignals(true);
    }
    // A data-aware check box writes its field as it toggles.
    if ((s.data = dynamic_cast<TDataControl*>(b))) {
      s.source = s.data->DataSource();
      s.data->setDataSource(nullptr);
    }
    stopped_ << s;
  }
  QList<TStopped> stopped_;
};

// A control of the window the focus can rest on before a letter is
// pressed, away from what the letter should reach.
QWidget* RestingPlace(QWidget* form, const QWidget* away) {
  for (QWidget* w : form->findChildren<QWidget*>()) {
    if (!w->isVisible() || !w->isEnabled() || w->window() != form->window() || !(w->focusPolicy() & Qt::TabFocus))
      continue;
    if (away && (w == away || away->isAncestorOf(w) || w->isAncestorOf(away))) continue;
    if (qobject_cast<QAbstractButton*>(w)) continue;  // its own letter may be the one pressed
    return w;
  }
  return nullptr;
}

// What a caption's letter is meant to reach: a label's buddy, else the
// control itself.
QWidget* Aim(const TCaption& c) {
  if (auto* l = qobject_cast<QLabel*>(c.widget.data())) return l->buddy();
  return c.widget;
}

// Presses Alt+key in the focused control (or `form`) as often as `presses`
// says or until `done` holds, closing every menu it pops up; returns the
// first menu that popped up.
QPointer<QWidget> PressAlt(QWidget* form, QChar key, int presses = 1, const std::function<bool()>& done = {}) {
  QPointer<QWidget> popped;
  QTimer closer;
  closer.setInterval(5);
  QObject::connect(&closer, &QTimer::timeout, [&popped] {
    if (QWidget* p = QApplication::activePopupWidget()) {
      if (!popped) popped = p;
      p->close();
    }
  });
  closer.start();
  for (int i = 0; i < presses && !(i > 0 && done && done()); ++i) {
    QWidget* sendTo = QApplication::focusWidget() ? QApplication::focusWidget() : form;
    QTest::keyClick(sendTo, Qt::Key(key.unicode()), Qt::AltModifier);
    settle();
  }
  closer.stop();
  if (QWidget* p = QApplication::activePopupWidget()) {
    if (!popped) popped = p;
    p->close();
    settle();
  }
  return popped;
}

bool FocusIn(const QWidget* w) {
  QWidget* f = QApplication::focusWidget();
  return f && w && (f == w || w->isAncestorOf(f) || w->focusProxy() == f);
}

// Whether a caption's letter only moves the focus (a label's, or a group's
// that cannot be ticked): such a letter may be shared, each press moving
// on to the next control with it.
bool OnlyFocuses(const TCaption& c) {
  if (c.tab >= 0 || c.menu) return false;
  if (auto* l = qobject_cast<QLabel*>(c.widget.data())) return !qobject_cast<QAbstractButton*>(l->buddy());
  if (auto* g = qobject_cast<QGroupBox*>(c.widget.data())) return !g->isCheckable();
  return false;
}

// Presses the caption's letter with Alt (as often as `presses` says, for a
// letter shared by controls it only focuses) and says what went wrong, if
// anything.
QString PressLetter(QWidget* form, const TCaption& c, TButtonCatcher& catcher, int presses = 1) {
  QWidget* aim = Aim(c);
  if (!aim) return QStringLiteral("a label without a control to reach");
  if (!aim->isVisible()) return QStringLiteral("reaches a hidden control");
  QApplication::setActiveWindow(form->window());
  auto* tabs = c.tab >= 0 ? static_cast<QTabBar*>(c.widget.data()) : nullptr;
  if (tabs) {
    // From another page than its own.
    for (int i = 0; i < tabs->count(); ++i)
      if (i != c.tab && tabs->isTabEnabled(i) && tabs->isTabVisible(i)) {
        tabs->setCurrentIndex(i);
        break;
      }
    settle();
  }
  if (QWidget* rest = RestingPlace(form, aim)) rest->setFocus(Qt::OtherFocusReason);
  settle();
  catcher.reached.clear();
  catcher.ambiguous.clear();
  // Menus (a menu bar's, a button's) are closed as soon as they open.
  const QPointer<QWidget> popped = PressAlt(form, c.key, presses, [aim] { return FocusIn(aim); });
  catcher.restore();
  if (!catcher.ambiguous.isEmpty() && !OnlyFocuses(c)) return QStringLiteral("the letter is used twice");
  if (c.menu) return popped == c.menu ? QString() : QStringLiteral("its menu does not open");
  if (tabs) return tabs->currentIndex() == c.tab ? QString() : QStringLiteral("its page does not show");
  if (qobject_cast<QAbstractButton*>(aim) || (qobject_cast<QGroupBox*>(aim) && static_cast<QGroupBox*>(aim)->isCheckable()))
    return catcher.reached.contains(aim) ? QString() : QStringLiteral("does not run");
  return FocusIn(aim) ? QString() : QStringLiteral("the focus does not land on its control");
}

// Presses every caption's letter on every page of a window; the problems
// as readable lines.
QStringList WalkLetters(QWidget* form, int& pressed, const QList<QMenu*>& merged = {}) {
  QStringList problems;
  TButtonCatcher catcher;
  catcher.watch(form);
  QSet<QPair<QWidget*, int>> done;
  ForEachPage(form, [&](const QString& page) {
    const QList<TCaption> shown = CaptionsShown(form, merged);
    for (const TCaption& c : shown) {
      if (c.tab >= 0 || done.contains({c.widget.data(), c.tab}) || !Live(c)) continue;
      done.insert({c.widget.data(), c.tab});
      // A button's letter must be its own to run it; letters that only
      // move the focus may be shared.
      QStringList others;
      bool shareable = OnlyFocuses(c);
      for (const TCaption& o : shown)
        if (&o != &c && o.key == c.key && Live(o) && Aim(o)) {
          others << Describe(o);
          shareable = shareable && OnlyFocuses(o);
        }
      ++pressed;
      QString problem = others.isEmpty() || shareable ? PressLetter(form, c, catcher, int(others.size()) + 1)
                                                      : QStringLiteral("the letter is also ") + others.join(QStringLiteral(", "));
      if (!problem.isEmpty())
        problems << Describe(c) + (page.isEmpty() ? QString() : QStringLiteral(" on page ") + page) + QStringLiteral(": ") + problem;
    }
  });
  // The pages' own letters, once each.
  for (const TCaption& c : CaptionsShown(form, merged)) {
    if (c.tab < 0 || !Live(c)) continue;
    ++pressed;
    const QString problem = PressLetter(form, c, catcher);
    if (!problem.isEmpty()) problems << Describe(c) + QStringLiteral(": ") + problem;
  }
  return problems;
}

}  // namespace

class MnemonicWalk : public Program {
 protected:
  // Walks the modal form that `open` shows.
  QStringList WalkModal(const QString& what, const std::function<void()>& open) {
    QStringList problems;
    bool shown = false;
    {
      TModalScript modal;
      modal.next([&](TForm& f) {
        shown = true;
        settle();
        for (const QString& p : WalkLetters(&f, pressed_)) problems << what + QStringLiteral(": ") + p;
        return int(mrCancel);
      });
      open();
      settle();
      for (const QString& u : modal.unexpected()) problems << what + QStringLiteral(": a letter opened ") + u;
    }
    if (!shown) problems << what + QStringLiteral(": showed no window");
    return problems;
  }
  int pressed_ = 0;  // letters pressed
};

// Every window a command of the main window opens, and the main window's
// own menus.
TEST_F(MnemonicWalk, EveryLetterOfEveryCommandsWindowReachesItsControl) {
  QStringList problems;
  int windows = 0;
  for (const TCaption& c : CaptionsShown(main_, {})) {
    if (qobject_cast<QMenuBar*>(c.widget.data()) != main_->menuBar() || !Live(c)) continue;
    TButtonCatcher catcher;
    const QString p = PressLetter(main_, c, catcher);
    if (!p.isEmpty()) problems << QStringLiteral("main window: ") + Describe(c) + QStringLiteral(": ") + p;
  }
  ForEachCommandWindow(
      *main_,
      [&](const QString& item) {
        problems << WalkModal(item, [&] { main_->Item(item)->trigger(); });
        ++windows;
      },
      [&](const QString& item, QMdiSubWindow* s) {
        ++windows;
        main_->MdiArea()->setActiveSubWindow(s);
        settle();
        TModalScript none;  // a letter that opens a dialog is a fault: it is cancelled
        for (const QString& p : WalkLetters(s->widget(), pressed_, MergedMenus(*main_, s->widget())))
          problems << item + QStringLiteral(": ") + p;
        for (const QString& u : none.unexpected()) problems << item + QStringLiteral(": a letter opened ") + u;
      });
  EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("\n")).toStdString();
  EXPECT_GE(windows, 60);
  EXPECT_GE(pressed_, 400);

}

// The editors the windows open: every product editor from the Products
// Control Center's New menu and on an existing product, and the dependent
// editor of the client window.
TEST_F(MnemonicWalk, EveryLetterOfTheProductAndDependentEditorsReachesItsControl) {
  QStringList problems;
  TProductCenterRequest request;
  request.person = {1, 0};
  TfmProductE1* centre = ShowProductCenter(request);
  ASSERT_NE(centre, nullptr);
  settle();
  int editors = 0;
  for (const TProductKind& k : ProductKinds()) {
    if (k.hidden) continue;
    ++editors;
    problems << WalkModal(QStringLiteral("new ") + QLatin1String(k.caption), [&] { centre->NewProductClick(k.code); });
  }
  EXPECT_GE(editors, 7);
  for (const auto& [client, seq, kind] : {std::tuple{1, 1, 1}, std::tuple{1, 2, 2}, std::tuple{2, 2, 3}}) {
    TProductCenterRequest open;
    open.person = {client, 0};
    open.sequenceNo = int16_t(seq);
    open.selectKind = kind;
    centre = ShowProductCenter(open);
    settle();
    problems << WalkModal(QStringLiteral("product %1/%2").arg(client).arg(seq), [&] { centre->OpenBtnClick(); });
  }

  main_->ClientsEditClick();
  settle();
  ASSERT_NE(fmClient, nullptr);
  problems << WalkModal(QStringLiteral("new dependent"), [&] { AddDependent(*fmClient); });
  EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("\n")).toStdString();
  EXPECT_GE(pressed_, 130);

}

// The two captions that reached nothing: "O&wner" of the stock editor and
// "S&ub-Accounts" of the variable contract editors.
TEST_F(MnemonicWalk, OwnerAndSubAccountsLettersReachTheirControls) {
  TProductCenterRequest request;
  request.person = {2, 0};
  TfmProductE1* centre = ShowProductCenter(request);
  ASSERT_NE(centre, nullptr);
  settle();
  struct TCase {
    int kind;
    const char* caption;
    const char* control;
  };
  for (const TCase& c : {TCase{pkStock, "O&wner", "db_owner"}, TCase{pkVAnnuity, "S&ub-Accounts", "SubAccountGrid"},
                         TCase{pkVLife, "S&ub-Accounts", "SubAccountGrid"}}) {
    SCOPED_TRACE(c.kind);
    QString focused;
    TModalScript modal;
    modal.next([&](TForm& f) {
      settle();
      QWidget* start = f.findChild<QWidget*>(QStringLiteral("db_number"));
      if (!start) start = RestingPlace(&f, nullptr);
      start->setFocus(Qt::TabFocusReason);
      PressAlt(&f, MnemonicOf(QLatin1String(c.caption)));
      focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
      return int(mrCancel);
    });
    centre->NewProductClick(c.kind);
    settle();
    EXPECT_EQ(focused.toStdString(), c.control);
  }
}

// The policy editor opened over the Products Control Center: the centre's
// letters (its Delete, Move, Find...) reach nothing of the centre while the
// editor is in front.
TEST_F(MnemonicWalk, LettersPressedInAnEditorNeverReachTheWindowUnderIt) {
  TProductCenterRequest request;
  request.person = {1, 0};
  request.sequenceNo = 1;
  request.selectKind = pkPolicy;
  TfmProductE1* centre = ShowProductCenter(request);
  ASSERT_NE(centre, nullptr);
  settle();
  QList<QChar> letters;
  for (QAbstractButton* b : centre->findChildren<QAbstractButton*>())
    if (b->isVisible() && b->isEnabled() && !MnemonicOf(b->text()).isNull()) letters << MnemonicOf(b->text());
  ASSERT_GE(letters.size(), 5);
  QStringList reached;
  TModalScript modal;
  modal.next([&](TForm& editor) {
    settle();
    TButtonCatcher catcher;
    catcher.watch(centre);
    for (QChar key : letters) {
      catcher.reached.clear();
      if (QWidget* rest = RestingPlace(&editor, nullptr)) rest->setFocus(Qt::TabFocusReason);
      PressAlt(&editor, key);
      for (const QPointer<QWidget>& w : catcher.reached)
        if (w && centre->isAncestorOf(w)) reached << QStringLiteral("Alt+%1: %2").arg(key, w->objectName());
      catcher.restore();
    }
    return int(mrCancel);
  });
  centre->OpenBtnClick();
  settle();
  EXPECT_EQ(modal.shown(), QStringList{QStringLiteral("TfmPolicyEdit")});
  EXPECT_TRUE(reached.isEmpty()) << reached.join(QStringLiteral("\n")).toStdString();
  EXPECT_TRUE(dialogs_->messages().empty()) << dialogs_->last().toStdString();
}

// The whole program started once per test executable on a program folder of
// its own with the small sample agency, and what the window tests ask of
// every window a command opens.
#pragma once

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <functional>

#include "app/sample_agency.h"
#include "core/main/main_window.h"
#include "platform/ui/form.h"
#include "platform/win/help.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace app_test {

inline void settle() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// One program for the whole executable: starting it lays out a program
// folder and opens every database.
class Program : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = new TempDir;
    dialogs_ = new ScriptedDialogs;
    QString error;
    main_ = StartWholeProgram(home_->path(), &error);
    ASSERT_NE(main_, nullptr) << error.toStdString();
    SeedSampleAgency(*main_);
    // The help pages as they come with the program.
    SetHelpFile(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1.HLP"));
    settle();
  }
  static void TearDownTestSuite() {
    if (main_) {
      for (QMdiSubWindow* s : main_->MdiArea()->subWindowList()) s->close();
      settle();
      main_->FormClose();
      delete main_;
      main_ = nullptr;
    }
    settle();
    delete dialogs_;
    delete home_;
  }
  void TearDown() override {
    for (QMdiSubWindow* s : main_->MdiArea()->subWindowList()) s->close();
    settle();
  }

  inline static TfmMain* main_ = nullptr;
  inline static TempDir* home_ = nullptr;
  inline static ScriptedDialogs* dialogs_ = nullptr;
};

// The frame's workspace, where child windows live.
inline QSize Workspace(TfmMain& main) { return main.MdiArea()->viewport()->size(); }

// A widget the window's own code made, not a part of a compound control.
inline bool OwnControl(const QWidget* w) {
  if (w->objectName().startsWith(QLatin1String("qt_"))) return false;
  for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
    if (qobject_cast<const QAbstractSpinBox*>(p) || qobject_cast<const QComboBox*>(p) ||
        qobject_cast<const QTabBar*>(p) || qobject_cast<const QMdiSubWindow*>(p))
      return false;
    if (qobject_cast<const QAbstractItemView*>(p) && !p->isWindow()) return false;
    if (p->isWindow()) break;
  }
  return true;
}

// Not hidden by the window: on any page of a tab or page stack, but not
// hidden by itself or by a panel on the way.
inline bool Shown(const QWidget* w, const QWidget* window) {
  for (const QWidget* c = w; c && c != window; c = c->parentWidget()) {
    if (c->isWindow()) return false;
    if (qobject_cast<const QStackedWidget*>(c->parentWidget())) continue;
    if (c->isHidden()) return false;
  }
  return true;
}

// A control that takes input or is a button.
inline bool TakesInput(const QWidget* w) {
  if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
      qobject_cast<const QAbstractSpinBox*>(w))
    return true;
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return !e->isReadOnly();
  if (auto* t = qobject_cast<const QTextEdit*>(w)) return !t->isReadOnly();
  if (auto* t = qobject_cast<const QPlainTextEdit*>(w)) return !t->isReadOnly();
  return false;
}

// What a screen reader says the control is called; a name of punctuation
// alone (a "..." button) says nothing.
inline QString AccessibleNameOf(QWidget* w) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
  const QString name = iface ? iface->text(QAccessible::Name).trimmed() : QString();
  for (QChar c : name)
    if (c.isLetterOrNumber()) return name;
  return QString();
}

// Controls of a window that take input but have no accessible name.
inline QStringList Unnamed(QWidget* window) {
  QStringList out;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!OwnControl(w) || !Shown(w, window) || !TakesInput(w)) continue;
    if (AccessibleNameOf(w).isEmpty())
      out << QStringLiteral("%1 %2").arg(QLatin1String(w->metaObject()->className()), w->objectName());
  }
  return out;
}

// Tool bars of a window that hide buttons behind their overflow arrow.
inline QStringList Overflowing(QWidget* window) {
  QStringList out;
  for (QToolBar* bar : window->findChildren<QToolBar*>()) {
    if (!bar->isVisible()) continue;
    auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    if (more && more->isVisible())
      out << QStringLiteral("%1 (%2 px of %3)").arg(bar->objectName()).arg(bar->width()).arg(bar->sizeHint().width());
  }
  return out;
}

// The help context F1 asks for in a window (the focused control's, else
// the window's), through the key as a user presses it.
inline int F1Context(QWidget* window) {
  int asked = -1;
  setHelpHandler([&asked](int context) { asked = context; });
  QWidget* target = window->focusWidget() && window->isAncestorOf(window->focusWidget()) ? window->focusWidget() : window;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier);
  QApplication::sendEvent(target, &release);
  setHelpHandler([](int context) { ShowHelpContext(context); });
  return asked;
}

// The <title> of a help page.
inline QString PageTitle(const QUrl& page) {
  QFile f(page.toLocalFile());
  if (!f.open(QIODevice::ReadOnly)) return QString();
  const QRegularExpression title(QStringLiteral("<title>([^<]*)</title>"), QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = title.match(QString::fromUtf8(f.readAll()));
  return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

}  // namespace app_test

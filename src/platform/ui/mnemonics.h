// Keyboard accelerators (Alt + the underlined letter) of a window.
//
// Inside the frame every child window shares one top-level window with the
// main menu, so Qt sees the frame's "&Setup" and a child's "&Save" as one
// ambiguous shortcut and only moves the focus. The child window that has the
// focus owns its letters: InstallChildAccelerators() routes Alt+letter to
// the active child's own button, label, group, tab or menu first, and leaves
// letters the child does not use to the main menu.
//
// WindowMnemonics() lists what a window offers, so tests can report letters
// used twice where both are reachable at once.
#pragma once

#include <QChar>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QObject;
class QWidget;

// The accelerator letter of a caption ("&Save" -> 'S', "Save" -> none; "&&"
// is a literal ampersand), upper-cased; a null QChar when there is none.
QChar MnemonicOf(const QString& caption);

// One accelerator of a window: the control (a button, a label's buddy, a
// group box, a tab bar's tab, a menu-bar menu) and where it shows. Two
// accelerators can both be reached only when, for every page stack that
// holds both, they lie on the same page.
struct TMnemonic {
  QChar key;
  QString caption;
  QPointer<QWidget> widget;  // the button, label, group box, tab bar or menu bar
  int tab = -1;              // the tab of a tab bar
  QAction* menu = nullptr;   // the menu of a menu bar
  QList<QPair<const QWidget*, int>> pages;  // (page stack, page index), innermost first
};

// The accelerators a window offers: those of its controls that are not
// hidden (pages of tab and stacked widgets count, whichever shows) and the
// menus of its own menu bars. `merged` lists menus the window puts into the
// frame's menu bar while it is active.
QList<TMnemonic> WindowMnemonics(QWidget* window, const QList<QMenu*>& merged = {});

// Letters a window uses twice where both can be reached at once, and letters
// used twice within one of its menus, as readable lines
// ("S: &Save / &Search (page 1)"); empty when there is none.
QStringList MnemonicClashes(QWidget* window, const QList<QMenu*>& merged = {});

// The control Alt+key reaches in the child window holding `focus` (the
// focused widget), or nullptr when the child has no such letter on screen
// and the main menu takes it. Only visible, enabled controls count.
const TMnemonic* ChildMnemonicTarget(QWidget* focus, QChar key, QList<TMnemonic>& scratch);

// Installs, once, the application-wide routing of Alt+letter described
// above. The frame's child-window protocol calls it.
void InstallChildAccelerators();

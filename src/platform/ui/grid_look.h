// The look of a list that the user may change from its pop-up menu
// ("Change &Font", "Change &Background Color", "Change &Title Font") and that
// a window keeps in its form storage as "<name>Font", "<name>Color" and
// "<name>TitleFont". The one implementation of these menu items: grids,
// list boxes and their titles (a grid's header, a list's label, a status
// bar that shares a grid's title font) all go through it.
//
//   AddGridLookMenu(DepositGrid, "DepositGrid");            // its own menu
//   AddGridLookItems(PopupMenuProductGrid, ProductGrid,     // into a menu
//                    {ProductGrid->horizontalHeader(), StatusBar1}, "PopupMenuProductGrid");
//   RestoreGridLook(DepositGrid, storage, "DepositGrid");   // OnRestorePlacement
//   SaveGridLook(DepositGrid, storage, "DepositGrid");      // OnSavePlacement
#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QAbstractItemView;
class QAction;
class QMenu;
class QWidget;
class TFormStorage;

// Adds the three items to a menu (object names "<name>_Font", "<name>_Color",
// "<name>_TitleFont"): the font and background colour of `body`, the title
// font of every widget in `titles` (the first one's font is offered). Without
// titles, a table's titles are its header. A list whose titles keep their
// font gets the first two only (titleFont false). Each item names the list it
// changes in its property "lookBody".
void AddGridLookItems(QMenu* menu, QWidget* body, const QList<QWidget*>& titles, const QString& name,
                      bool titleFont = true);
// Gives a list its own pop-up menu (object name "<name>Menu") with the
// items; returns it.
QMenu* AddGridLookMenu(QAbstractItemView* view, const QString& name, const QList<QWidget*>& titles = {},
                       bool titleFont = true);
// One item that changes the font of `target` alone (the calendar's "Change
// &Font" items), through the same chooser; "lookBody" names the target.
QAction* AddFontItem(QMenu* menu, QWidget* target, const QString& caption, const QString& name);
void RestoreGridLook(QWidget* body, const TFormStorage& storage, const QString& name,
                     const QList<QWidget*>& titles = {});
void SaveGridLook(const QWidget* body, TFormStorage& storage, const QString& name,
                  const QList<QWidget*>& titles = {});

// The font and colour choosers behind the items (the standard dialogs);
// tests put their own answers in. An empty chooser restores the dialog.
using TGridFontChooser = std::function<std::optional<QFont>(const QFont& current, QWidget* parent)>;
using TGridColorChooser = std::function<std::optional<QColor>(const QColor& current, QWidget* parent)>;
void SetGridLookChoosers(TGridFontChooser font, TGridColorChooser color);

// The look of a data grid that the user may change from its pop-up menu
// ("Change &Font", "Change &Background Color", "Change &Title Font") and that
// a window keeps in its form storage as "<name>Font", "<name>Color" and
// "<name>TitleFont".
#pragma once

#include <QString>

class QMenu;
class TDBGrid;
class TFormStorage;

// Gives the grid its pop-up menu (object name "<name>Menu"); returns it.
QMenu* AddGridLookMenu(TDBGrid* grid, const QString& name);
void RestoreGridLook(TDBGrid* grid, const TFormStorage& storage, const QString& name);
void SaveGridLook(const TDBGrid* grid, TFormStorage& storage, const QString& name);

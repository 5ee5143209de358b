#include "platform/ui/grid_look.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QHeaderView>
#include <QMenu>

#include "platform/ui/data_grid.h"
#include "platform/ui/form_storage.h"

QMenu* AddGridLookMenu(TDBGrid* grid, const QString& name) {
  auto* menu = new QMenu(grid);
  menu->setObjectName(name + QStringLiteral("Menu"));
  QAction* font = menu->addAction(QStringLiteral("Change &Font"));
  font->setObjectName(name + QStringLiteral("_Font"));
  QObject::connect(font, &QAction::triggered, grid, [grid] {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, grid->font(), grid);
    if (ok) grid->setFont(f);
  });
  QAction* color = menu->addAction(QStringLiteral("Change &Background Color"));
  color->setObjectName(name + QStringLiteral("_Color"));
  QObject::connect(color, &QAction::triggered, grid, [grid] {
    const QColor c = QColorDialog::getColor(grid->palette().color(QPalette::Base), grid);
    if (!c.isValid()) return;
    QPalette p = grid->palette();
    p.setColor(QPalette::Base, c);
    grid->setPalette(p);
  });
  QAction* title = menu->addAction(QStringLiteral("Change &Title Font"));
  title->setObjectName(name + QStringLiteral("_TitleFont"));
  QObject::connect(title, &QAction::triggered, grid, [grid] {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, grid->horizontalHeader()->font(), grid);
    if (ok) grid->horizontalHeader()->setFont(f);
  });
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(grid, &QWidget::customContextMenuRequested, menu,
                   [grid, menu](const QPoint& at) { menu->popup(grid->viewport()->mapToGlobal(at)); });
  return menu;
}

void RestoreGridLook(TDBGrid* grid, const TFormStorage& storage, const QString& name) {
  grid->setFont(storage.ReadFont(name + QStringLiteral("Font"), grid->font()));
  grid->horizontalHeader()->setFont(storage.ReadFont(name + QStringLiteral("TitleFont"), grid->horizontalHeader()->font()));
  QPalette p = grid->palette();
  p.setColor(QPalette::Base, storage.ReadColor(name + QStringLiteral("Color"), p.color(QPalette::Base)));
  grid->setPalette(p);
}

void SaveGridLook(const TDBGrid* grid, TFormStorage& storage, const QString& name) {
  storage.WriteFont(name + QStringLiteral("Font"), grid->font());
  storage.WriteFont(name + QStringLiteral("TitleFont"), grid->horizontalHeader()->font());
  storage.WriteColor(name + QStringLiteral("Color"), grid->palette().color(QPalette::Base));
}

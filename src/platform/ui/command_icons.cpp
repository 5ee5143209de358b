#include "platform/ui/command_icons.h"

#include <QStringList>

QIcon CommandIcon(const QString& name) {
  static const bool themed = [] {
    QIcon::setThemeSearchPaths(QStringList{QStringLiteral(":/icons")} + QIcon::themeSearchPaths());
    QIcon::setThemeName(QStringLiteral("corvanta"));
    return true;
  }();
  (void)themed;
  return QIcon::fromTheme(name);
}

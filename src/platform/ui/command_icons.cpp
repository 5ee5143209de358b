/*
 * Sets up icon lookup and the program's own icon. CommandIcon points Qt at the built-in theme
 * once, on its first call, then asks that theme for each name. ProgramIconSizes reads the sizes
 * from file names under :/program, ascending, and ProgramIconPng returns one file's bytes, empty
 * when missing.
 */
#include "platform/ui/command_icons.h"
#include "platform/ui/program_icon.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

QIcon CommandIcon(const QString& name) {
  static const bool themed = [] {
    // Prepended so the built-in resources are searched before the desktop's paths.
    QIcon::setThemeSearchPaths(QStringList{QStringLiteral(":/icons")} + QIcon::themeSearchPaths());
    QIcon::setThemeName(QStringLiteral("corvanta"));
    return true;
  }();
  (void)themed;
  return QIcon::fromTheme(name);
}

QList<int> ProgramIconSizes() {
  QList<int> sizes;
  static const QRegularExpression name(QStringLiteral("^corvanta-(\\d+)\\.png$"));
  for (const QString& file : QDir(QStringLiteral(":/program")).entryList(QDir::Files)) {
    const QRegularExpressionMatch m = name.match(file);
    if (m.hasMatch()) sizes << m.captured(1).toInt();
  }
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

QByteArray ProgramIconPng(int size) {
  QFile f(QStringLiteral(":/program/corvanta-%1.png").arg(size));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QIcon ProgramIcon() {
  static const QIcon icon = [] {
    QIcon i;
    for (int size : ProgramIconSizes()) i.addFile(QStringLiteral(":/program/corvanta-%1.png").arg(size), QSize(size, size));
    return i;
  }();
  return icon;
}

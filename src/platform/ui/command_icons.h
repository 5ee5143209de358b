// The pictures of commands: freedesktop icon names ("document-print") looked
// up in the program's own icon theme, which is built in (see
// icons/icons.txt) and falls back on the desktop's icon themes for names it
// does not hold. The program shows the same pictures under any desktop.
#pragma once

#include <QIcon>
#include <QString>

// The icon of a freedesktop name; a null icon when no theme has it.
QIcon CommandIcon(const QString& name);

// The program's own picture, at every size it comes in: the icon of its
// windows and of its desktop entry.
QIcon ProgramIcon();
// The sizes (in pixels, square) the program's picture comes in, and the
// picture of one of them as a PNG file's bytes (empty for another size).
QList<int> ProgramIconSizes();
QByteArray ProgramIconPng(int size);

// The pictures of commands: freedesktop icon names ("document-print") looked
// up in the program's own icon theme, which is built in (see
// icons/icons.txt) and falls back on the desktop's icon themes for names it
// does not hold. The program shows the same pictures under any desktop.
#pragma once

#include <QIcon>
#include <QString>

// The icon of a freedesktop name; a null icon when no theme has it.
QIcon CommandIcon(const QString& name);

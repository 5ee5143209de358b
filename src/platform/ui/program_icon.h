#pragma once

#include <QByteArray>
#include <QIcon>
#include <QList>

// The program's own picture, at every size it comes in: the icon of its
// windows and of its desktop entry.
QIcon ProgramIcon();
// The sizes (in pixels, square) the program's picture comes in, and the
// picture of one of them as a PNG file's bytes (empty for another size).
QList<int> ProgramIconSizes();
QByteArray ProgramIconPng(int size);

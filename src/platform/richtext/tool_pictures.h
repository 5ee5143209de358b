// The pictures of the notes panel's tools. Most come from the icon theme
// built into the program (platform/ui/icons/icons.txt); the text-formatting
// and table commands that no theme draws alike (superscript, hidden text,
// row and column commands, lists, borders...) are drawn by the program, so
// every tool shows a picture and none needs its caption on the button.
#pragma once

#include <QIcon>
#include <QString>

// The picture of a name: one the program draws ("format-text-superscript",
// "edit-table-insert-row"...) or else the icon theme's; null for neither.
QIcon ToolPicture(const QString& name);
// The picture name for a tool a window adds to its notes panel, by the
// tool's caption ("Save Changes", "Add Note", "Note Lock"...); empty for a
// caption the table does not know.
QString ToolPictureOfCaption(const QString& caption);

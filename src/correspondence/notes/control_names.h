// Gives a control its component name and its accessible name (its caption
// or label without the accelerator ampersand), so code, tests and screen
// readers find it alike.
#pragma once

#include <QString>
#include <QWidget>

template <class W>
W* Named(W* w, const char* objectName, QString accessible = QString()) {
  w->setObjectName(QLatin1String(objectName));
  accessible.remove(QLatin1Char('&'));
  w->setAccessibleName(accessible.isEmpty() ? QLatin1String(objectName) : accessible);
  return w;
}

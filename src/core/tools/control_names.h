// Names of the controls of the maintenance and settings windows: the object
// name is the component name code and tests use; the accessible name is
// the caption or label a person (or a screen reader) knows it by.
#pragma once

#include <QString>
#include <QWidget>

template <class W>
W* Named(W* widget, const char* objectName, const QString& caption) {
  widget->setObjectName(QLatin1String(objectName));
  QString plain = caption;
  plain.remove(QLatin1Char('&'));
  widget->setAccessibleName(plain.trimmed());
  return widget;
}

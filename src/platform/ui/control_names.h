// Names a control the way windows are read from outside: objectName is the
// component name (what code and tests use), accessibleName its caption or
// label (what screen readers say). The accelerator ampersand is dropped from
// the accessible name.
//
//   auto* b = Named(new QPushButton("&Add", this), "AddBtn");        // "Add"
//   auto* e = Named(new TDBEdit(this), "DBEdit1", "Company Name");
#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

inline QString AccessibleCaption(QString caption) {
  caption.replace(QLatin1String("&&"), QString(QChar(0x1)));
  caption.remove(QLatin1Char('&'));
  caption.replace(QChar(0x1), QLatin1Char('&'));
  return caption.trimmed();
}

template <class W>
W* Named(W* widget, const char* objectName, const QString& caption = QString()) {
  widget->setObjectName(QLatin1String(objectName));
  QString name = caption;
  if (name.isEmpty()) {
    if constexpr (std::is_base_of_v<QAbstractButton, W>) name = widget->text();
  }
  if (!name.isEmpty()) widget->setAccessibleName(AccessibleCaption(name));
  return widget;
}

// The same for a name made at run time ("Radio" + number).
template <class W>
W* Named(W* widget, const QString& objectName, const QString& caption) {
  widget->setObjectName(objectName);
  widget->setAccessibleName(AccessibleCaption(caption));
  return widget;
}

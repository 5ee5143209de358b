/*
 * Builds splitter panes: a named splitter that dragging can't collapse, panes that each own a
 * margin-less vertical layout, and list panes whose caption label is the list's buddy.
 */
#include "platform/ui/split_panes.h"

#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWidget>

QSplitter* NamedSplitter(Qt::Orientation o, QWidget* parent, const char* name) {
  auto* split = new QSplitter(o, parent);
  split->setObjectName(QLatin1String(name));
  split->setChildrenCollapsible(false);
  return split;
}

QVBoxLayout* AddPane(QSplitter* split, const char* name) {
  auto* pane = new QWidget(split);
  if (name) pane->setObjectName(QLatin1String(name));
  auto* v = new QVBoxLayout(pane);
  v->setContentsMargins(0, 0, 0, 0);
  return v;
}

QLabel* AddListPane(QSplitter* split, const char* name, QWidget* list, const QString& caption) {
  QVBoxLayout* v = AddPane(split, name);
  auto* label = new QLabel(caption, v->parentWidget());
  label->setBuddy(list);
  // Ampersands are stripped and spaces trimmed, so a caption "&Items " gives the accessible name
  // "Items"; a name the list already has is kept.
  if (list->accessibleName().isEmpty()) list->setAccessibleName(QString(caption).remove(QLatin1Char('&')).trimmed());
  v->addWidget(label);
  v->addWidget(list, 1);
  return label;
}

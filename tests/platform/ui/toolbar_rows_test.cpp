#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/ui/toolbar_rows.h"

namespace {

QStringList captions(const QList<QToolBar*>& rows) {
  QStringList out;
  for (QToolBar* bar : rows)
    for (QAction* a : bar->actions()) out << a->text();
  return out;
}

// A window too narrow for its tool bar: the bar is wrapped into rows that
// hold every command once, in the bar's order, and the rows are found from
// the bar alone, top to bottom, whatever else the window holds.
TEST(ToolBarRows, WrappedRowsComeBackInOrderWithEveryCommand) {
  QWidget window;
  auto* lay = new QVBoxLayout(&window);
  auto* other = new QToolBar(&window);  // an unrelated bar of the same window
  other->setObjectName(QStringLiteral("Other"));
  other->addAction(QStringLiteral("Elsewhere"));
  lay->addWidget(other);
  auto* bar = new QToolBar(&window);
  bar->setObjectName(QStringLiteral("Tools"));
  QStringList all;
  for (int i = 0; i < 30; ++i) {
    all << QStringLiteral("Command %1").arg(i);
    QAction* a = bar->addAction(all.constLast());
    // The window names each button, as its code and a screen reader find it.
    bar->widgetForAction(a)->setObjectName(QStringLiteral("Btn%1").arg(i));
    bar->widgetForAction(a)->setAccessibleName(QStringLiteral("Button %1").arg(i));
  }
  lay->addWidget(bar);
  lay->addStretch();

  EXPECT_EQ(ToolBarRows(bar), QList<QToolBar*>{bar});  // not wrapped yet
  EXPECT_EQ(ToolBarRows(nullptr), QList<QToolBar*>{});

  window.resize(300, 400);
  window.show();
  QApplication::processEvents();
  FitToolBar(bar);
  const QList<QToolBar*> rows = ToolBarRows(bar);
  ASSERT_GE(rows.size(), 3);
  EXPECT_EQ(rows.first(), bar);
  EXPECT_FALSE(rows.contains(other));
  EXPECT_EQ(captions(rows), all);
  for (int i = 1; i < rows.size(); ++i) {
    EXPECT_GT(lay->indexOf(rows[i]), lay->indexOf(rows[i - 1]));
    EXPECT_FALSE(rows[i]->actions().isEmpty());
  }
  EXPECT_EQ(ToolBarRows(other), QList<QToolBar*>{other});
  // A command moved to a further row keeps its button's names.
  for (QToolBar* row : rows)
    for (QAction* a : row->actions()) {
      const int i = all.indexOf(a->text());
      EXPECT_EQ(row->widgetForAction(a)->objectName(), QStringLiteral("Btn%1").arg(i));
      EXPECT_EQ(row->widgetForAction(a)->accessibleName(), QStringLiteral("Button %1").arg(i));
    }

  // The rows follow the bar's visibility.
  bar->hide();
  for (QToolBar* row : rows) EXPECT_FALSE(row->isVisible());
  bar->show();
  for (QToolBar* row : rows) EXPECT_TRUE(row->isVisible());
}

}  // namespace

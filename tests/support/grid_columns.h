// What a user does to a grid's columns through its header (one dragged to
// the front, one widened, one hidden), and the check that the grid shows the
// same columns after what a test did since (a refresh, another category, the
// window closed and opened again):
//
//   const TShownColumns set = RearrangeColumns(grid, "AgentName", "Description", "StatusDate");
//   window->RefreshList();
//   ExpectColumns(window->Grid, set, "refresh");
#pragma once

#include <gtest/gtest.h>

#include <QHeaderView>
#include <ostream>
#include <vector>

#include "platform/ui/data_grid.h"

inline void PrintTo(const TColumnLayout& c, std::ostream* os) {
  *os << c.field.toStdString() << ':' << c.width << (c.visible ? "" : ":hidden");
}

// A grid's columns in display order: field, width and shown, and the titles.
struct TShownColumns {
  std::vector<TColumnLayout> layout;
  QStringList titles;
};

inline TShownColumns ShownColumns(const TDBGrid* grid) {
  TShownColumns shown{grid->Layout(), {}};
  const QHeaderView* h = grid->horizontalHeader();
  for (int v = 0; v < h->count(); ++v)
    shown.titles << grid->model()->headerData(h->logicalIndex(v), Qt::Horizontal).toString();
  return shown;
}

// Drags `first` to the front, makes `wider` 57 pixels wider and hides
// `hidden`; returns the columns the grid shows then.
inline TShownColumns RearrangeColumns(TDBGrid* grid, const QString& first, const QString& wider, const QString& hidden) {
  QHeaderView* h = grid->horizontalHeader();
  const int moved = grid->ColumnOf(first), widened = grid->ColumnOf(wider);
  EXPECT_GT(h->visualIndex(moved), 0) << first.toStdString();
  EXPECT_GE(widened, 0) << wider.toStdString();
  EXPECT_GE(grid->ColumnOf(hidden), 0) << hidden.toStdString();
  const TShownColumns before = ShownColumns(grid);
  h->moveSection(h->visualIndex(moved), 0);
  h->resizeSection(widened, h->sectionSize(widened) + 57);
  grid->setColumnVisible(hidden, false);
  const TShownColumns after = ShownColumns(grid);
  EXPECT_NE(after.layout, before.layout);
  return after;
}

inline void ExpectColumns(const TDBGrid* grid, const TShownColumns& set, const char* when) {
  SCOPED_TRACE(when);
  const TShownColumns now = ShownColumns(grid);
  EXPECT_EQ(now.layout, set.layout);
  EXPECT_EQ(now.titles.join(" | ").toStdString(), set.titles.join(" | ").toStdString());
}

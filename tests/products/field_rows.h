// The field tables of the product windows as data: one row per field with
// the columns its window's description gives (the caption and the control
// its mnemonic reaches, what the box shows for a stored value, what it shows
// while the user is in it, what typing leaves in the field), and the checks
// that hold a live window to them. Header-only, beside product_test_main.h.
//
//   const TFieldRow rows[] = {
//       {"TfmBrokerList", "DBEditNumber", "Number", "Num&ber", "", nullptr, nullptr, "B-12345678901234567890",
//        "B-123456789012345678"},
//   };
//   AddRow(db, table, StoredValues(rows));      // before the window opens
//   CheckFields(*window, rows);                 // caption, shown, editing, then typed
//   ... the window's Save ...
//   ExpectKept(savedRow, rows);                 // what reached the table
//
// Boxes are entered and left with focus events (the window is offscreen),
// typed into key by key after Ctrl+A, as a user types over a box's text.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPair>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVariant>
#include <ostream>

#include "platform/db/dataset.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/form_storage.h"
#include "support/user_actions.h"

struct TFieldRow {
  const char* window;   // the window's class
  const char* control;  // the box's component name
  const char* field;    // the field it shows ("" none)
  const char* caption;  // its label, mnemonic included ("" not checked)
  const char* stored;   // a value the field holds when the window opens ("" none)
  const char* shown;    // what the box shows for it, the user elsewhere; with nothing stored and
                        // keys typed, what it shows once they are typed and the box left
                        // (nullptr: not checked)
  const char* editing;  // what the box shows while the user is in it (nullptr: not checked)
  const char* typed;    // keys typed over the box's text, then the box is left ("" none)
  const char* kept;     // what the field then holds in the saved row: the typing's case, length and
                        // mask, or what a rule of another box put there (nullptr: not checked)
};

inline void PrintTo(const TFieldRow& r, std::ostream* os) {
  *os << r.window << ' ' << r.control << " (" << r.field << ')';
}

// A grid column: its title, and what a cell shows for a stored value.
struct TColumnRow {
  const char* window;
  const char* grid;
  const char* field;
  const char* title;
  const char* stored;  // "" when the test fills the row itself
  const char* shown;   // the first row's cell (nullptr: not checked)
};

inline void PrintTo(const TColumnRow& r, std::ostream* os) { *os << r.window << ' ' << r.grid << '.' << r.field; }

namespace field_rows {

inline void Enter(QWidget* w) {
  // The page holding the box comes to the front, as a user clicks its tab.
  for (QWidget* p = w; p && p->parentWidget(); p = p->parentWidget())
    if (auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget()))
      if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) tabs->setCurrentWidget(p);
  QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(w, &in);
}
inline void Leave(QWidget* w) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(w, &out);
  QApplication::processEvents();
}

// What a box shows: an edit's text, a list's shown item, a check box's mark.
inline QString Shown(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->displayText();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  if (auto* b = qobject_cast<QCheckBox*>(w)) return b->isChecked() ? QStringLiteral("[x]") : QStringLiteral("[ ]");
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  return QStringLiteral("<not a box>");
}

// Types over a box's text key by key and leaves it.
inline void TypeOver(QWidget* w, const QString& text) {
  Enter(w);
  PressKey(w, Qt::Key_A, Qt::ControlModifier);
  TypeKeys(w, text);
  Leave(w);
}

// The label whose mnemonic reaches the control (a button or check box
// carries its caption itself).
inline QString CaptionOf(QWidget& form, QWidget* control) {
  if (auto* b = qobject_cast<QAbstractButton*>(control)) return b->text();
  for (QLabel* l : form.findChildren<QLabel*>())
    if (l->buddy() == control) return l->text();
  return QStringLiteral("<no label reaches it>");
}

}  // namespace field_rows

// The values the rows' fields hold when the window opens (for AddRow).
template <class Rows>
QList<QPair<QString, QVariant>> StoredValues(const Rows& rows) {
  QList<QPair<QString, QVariant>> out;
  for (const TFieldRow& r : rows)
    if (*r.field && *r.stored) out << QPair<QString, QVariant>{QLatin1String(r.field), QString::fromUtf8(r.stored)};
  return out;
}

// Holds the live window to the rows of its class: the caption, what the box
// shows, what it shows while entered, and then the typing.
template <class Rows>
void CheckFields(QWidget& form, const Rows& rows, const char* window) {
  using namespace field_rows;
  for (const TFieldRow& r : rows) {
    if (QLatin1String(r.window) != QLatin1String(window)) continue;
    SCOPED_TRACE(testing::PrintToString(r));
    auto* w = form.findChild<QWidget*>(QLatin1String(r.control));
    ASSERT_NE(w, nullptr) << "no control " << r.control;
    if (*r.caption) EXPECT_EQ(CaptionOf(form, w).toStdString(), std::string(r.caption));
    const bool shownAfterTyping = !*r.stored && *r.typed;
    if (r.shown && !shownAfterTyping) EXPECT_EQ(Shown(w).toStdString(), std::string(r.shown)) << "display format";
    if (r.editing) {
      Enter(w);
      EXPECT_EQ(Shown(w).toStdString(), std::string(r.editing)) << "edit format";
      Leave(w);
    }
    if (*r.typed) {
      TypeOver(w, QString::fromUtf8(r.typed));
      if (r.shown && shownAfterTyping) EXPECT_EQ(Shown(w).toStdString(), std::string(r.shown)) << "shown after typing";
    }
  }
}

// What the typing (and the rules run on leaving a box) left in the saved row.
template <class Rows>
void ExpectKept(const TDataSet& row, const Rows& rows, const char* window) {
  for (const TFieldRow& r : rows) {
    if (QLatin1String(r.window) != QLatin1String(window) || !r.kept || !*r.field) continue;
    SCOPED_TRACE(testing::PrintToString(r));
    EXPECT_EQ(row.FieldByName(QLatin1String(r.field))->AsString().toStdString(), std::string(r.kept));
  }
}

// A grid's column titles and first-row cells against the rows of its window.
template <class Rows>
void CheckColumns(QWidget& form, const Rows& rows, const char* window) {
  for (const TColumnRow& r : rows) {
    if (QLatin1String(r.window) != QLatin1String(window)) continue;
    SCOPED_TRACE(testing::PrintToString(r));
    auto* grid = form.findChild<TDBGrid*>(QLatin1String(r.grid));
    ASSERT_NE(grid, nullptr) << "no grid " << r.grid;
    const int col = grid->ColumnOf(QLatin1String(r.field));
    ASSERT_GE(col, 0) << "no such column";
    EXPECT_FALSE(grid->horizontalHeader()->isSectionHidden(col)) << "column hidden";
    EXPECT_EQ(grid->model()->headerData(col, Qt::Horizontal).toString().toStdString(), std::string(r.title));
    if (r.shown) {
      ASSERT_GT(grid->model()->rowCount(), 0);
      EXPECT_EQ(grid->model()->index(0, col).data().toString().toStdString(), std::string(r.shown));
    }
  }
}

// The fields a grid shows, in order.
inline QStringList ShownFields(const TDBGrid* grid) {
  QStringList out;
  const QHeaderView* h = grid->horizontalHeader();
  const QStringList fields = grid->FieldNames();
  for (int v = 0; v < h->count(); ++v) {
    const int logical = h->logicalIndex(v);
    if (!h->isSectionHidden(logical) && logical < fields.size()) out << fields[logical];
  }
  return out;
}

// What a window keeps between openings, as its description lists it: its
// registry section and the items stored there besides the placement
// ("Look TrackingList", "Size LeftPanel_Width", as KeptItemText names them).
inline void ExpectKeptState(QWidget& form, const char* section, const QStringList& kept) {
  SCOPED_TRACE(section);
  auto* storage = form.findChild<TFormStorage*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(storage, nullptr) << "keeps nothing";
  EXPECT_EQ(storage->Section().toStdString(), section);
  QStringList items;
  for (const TKeptItem& item : storage->Kept()) items << KeptItemText(item);
  EXPECT_EQ(items.join(" | ").toStdString(), kept.join(" | ").toStdString());
}

// The data-aware grid: lazy opening of a large table, the current row kept in
// step with the dataset both ways, cell colours of the activity lists, the
// stored column layout, and posting when the user leaves an edited row.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/form_storage.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "support/user_actions.h"

namespace {

class DataGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = tmp.mkdir(QStringLiteral("data"));
    Session.AddAlias(QStringLiteral("dbGRID"), dir);
    TQuery q;
    q.setDatabaseName(QStringLiteral("dbGRID"));
    q.setSQL(QStringLiteral("CREATE TABLE \"ACT\" (ID INTEGER, Contact CHAR(30), Status SMALLINT, "
                            "Notes BLOB(10), PRIMARY KEY (ID))"));
    q.ExecSQL();
  }
  void TearDown() override {
    ds.setDataSet(nullptr);
    act.Close();
    Session.DeleteAlias(QStringLiteral("dbGRID"));
  }

  // Fills the table straight through SQLite: row i has ID i, Contact
  // "Contact <i>", Status i % 4 and notes on every fifth row.
  void fill(int rows) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir + QStringLiteral("/ACT.DB")).toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO ACT (ID, Contact, Status, Notes) VALUES (?, ?, ?, ?)", -1, &st, nullptr);
    for (int i = 1; i <= rows; ++i) {
      QByteArray contact = QStringLiteral("Contact %1").arg(i, 6, 10, QLatin1Char('0')).toUtf8();
      sqlite3_bind_int(st, 1, i);
      sqlite3_bind_text(st, 2, contact.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(st, 3, i % 4);
      if (i % 5 == 0) sqlite3_bind_text(st, 4, "called", -1, SQLITE_STATIC);
      else sqlite3_bind_null(st, 4);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }

  void openAct() {
    act.setDatabaseName(QStringLiteral("dbGRID"));
    act.setTableName(QStringLiteral("ACT"));
    act.Open();
    ds.setDataSet(&act);
  }

  TempDir tmp;
  QString dir;
  TTable act;
  TDataSource ds;
  ScriptedDialogs dialogs;
};

TEST_F(DataGridTest, OpensLargeTableLazilyAndFollowsTheDataSet) {
  fill(100000);
  QElapsedTimer t;
  t.start();
  openAct();
  TDBGrid grid;
  grid.resize(600, 400);
  grid.setDataSource(&ds);
  grid.show();
  QApplication::processEvents();
  qint64 openMs = t.elapsed();
  EXPECT_LT(openMs, 1500);
  EXPECT_EQ(grid.Model()->rowCount(), 100000);
  EXPECT_LE(grid.Model()->rowsFetched(), 500);  // a screen's worth, not the table
  EXPECT_EQ(grid.CurrentRow(), 0);

  // The dataset moves: the grid follows and scrolls there without reading
  // the rows in between.
  t.restart();
  act.Last();
  QApplication::processEvents();
  EXPECT_EQ(grid.CurrentRow(), 99999);
  EXPECT_LE(grid.Model()->rowsFetched(), 1000);
  act.setRecNo(50001);
  EXPECT_EQ(grid.CurrentRow(), 50000);
  QApplication::processEvents();
  EXPECT_LT(t.elapsed(), 1500);
  EXPECT_LE(grid.Model()->rowsFetched(), 1500);

  // The user picks a row: the dataset follows.
  ASSERT_TRUE(grid.SelectRow(1234));
  EXPECT_EQ(act.FieldByName("ID")->AsInteger(), 1235);
  EXPECT_TRUE(grid.selectionModel()->isRowSelected(1234, QModelIndex()));
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(&grid, &down);
  EXPECT_EQ(act.FieldByName("ID")->AsInteger(), 1236);
}

// A list refreshed by closing and opening its query with the controls off
// (as the calendar does): the grid resets when the query closes and once
// more when the controls come back on, showing the new rows; a dialog shown
// in between (an error while opening) paints the grid without reading rows.
TEST_F(DataGridTest, AQueryReopenedWithItsControlsOffShowsItsNewRowsOnceTheyComeBackOn) {
  fill(40);
  TQuery q;
  q.setDatabaseName(QStringLiteral("dbGRID"));
  q.setSQL(QStringLiteral("SELECT ID, Contact FROM ACT WHERE ID <= :n ORDER BY ID"));
  q.ParamByName(QStringLiteral("n"))->setAsInteger(10);
  q.Open();
  ds.setDataSet(&q);
  TDBGrid grid;
  grid.resize(600, 400);
  grid.setDataSource(&ds);
  grid.show();
  QApplication::processEvents();
  ASSERT_EQ(grid.Model()->rowCount(), 10);
  int resets = 0;
  QObject::connect(grid.Model(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });

  q.DisableControls();
  q.Close();
  q.ParamByName(QStringLiteral("n"))->setAsInteger(25);
  q.Open();
  grid.repaint();  // a dialog's event loop would paint it now
  QApplication::processEvents();
  EXPECT_EQ(grid.verticalHeader()->count(), 0);
  q.EnableControls();
  QApplication::processEvents();
  EXPECT_EQ(resets, 2);
  EXPECT_EQ(grid.verticalHeader()->count(), 25);
  EXPECT_EQ(grid.model()->index(24, 1).data().toString(), QStringLiteral("Contact 000025"));
  q.Close();
  ds.setDataSet(nullptr);
}

// The user pages through 100,000 rows, jumps to the ends and searches: the
// grid's current row is the record's position (row r shows ID r + 1) and
// the rows on screen are consecutive records, without counting the rows
// before each one.
TEST_F(DataGridTest, PagingJumpsAndSearchesShowTheRecordsAtTheirRows) {
  fill(100000);
  openAct();
  TDBGrid grid;
  grid.resize(600, 400);
  grid.setDataSource(&ds);
  grid.show();
  QApplication::processEvents();
  DataSetModel* m = grid.Model();
  const int idCol = grid.ColumnOf("ID");
  auto idAt = [&](int row) { return m->data(m->index(row, idCol), Qt::EditRole).toInt(); };
  auto press = [&](int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(&grid, &e);
    QApplication::processEvents();
  };
  // The current row holds the dataset's record, and the screen shows the
  // records in order around it.
  auto check = [&](const char* step) {
    SCOPED_TRACE(step);
    const int row = grid.CurrentRow();
    ASSERT_GE(row, 0);
    EXPECT_EQ(idAt(row), act.FieldByName("ID")->AsInteger());
    const int top = grid.rowAt(0), bottom = grid.rowAt(grid.viewport()->height() - 1);
    ASSERT_GE(top, 0);
    EXPECT_TRUE(row >= top && (bottom < 0 || row <= bottom));
    for (int r = top + 1; r <= (bottom < 0 ? m->rowCount() - 1 : bottom); ++r) ASSERT_EQ(idAt(r), idAt(r - 1) + 1) << r;
  };
  QElapsedTimer t;
  t.start();
  int row = 0;
  for (int i = 0; i < 25; ++i) {
    press(Qt::Key_PageDown);
    ASSERT_GT(grid.CurrentRow(), row + 5) << "a page further";
    row = grid.CurrentRow();
    EXPECT_EQ(act.FieldByName("ID")->AsInteger(), row + 1);
    EXPECT_EQ(act.RecNo(), row + 1);
    check("page down");
  }
  press(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(grid.CurrentRow(), 99999);
  EXPECT_EQ(act.FieldByName("ID")->AsInteger(), 100000);
  check("end");
  press(Qt::Key_PageUp);
  EXPECT_LT(grid.CurrentRow(), 99999 - 5);
  EXPECT_EQ(act.FieldByName("ID")->AsInteger(), grid.CurrentRow() + 1);
  check("page up from the end");

  // A search lands in the middle: the row is the record's position or an
  // estimate of it, its neighbours are right either way, paging goes on
  // from there, and the ends show their own rows.
  ASSERT_TRUE(act.FindKey({61234}));
  QApplication::processEvents();
  EXPECT_NEAR(grid.CurrentRow(), 61233, 5000);
  check("search");
  QApplication::processEvents();
  const int found = grid.CurrentRow();
  EXPECT_EQ(idAt(found), 61234);
  press(Qt::Key_PageDown);
  ASSERT_GT(grid.CurrentRow(), found + 5);
  EXPECT_EQ(act.FieldByName("ID")->AsInteger(), 61234 + grid.CurrentRow() - found);
  check("page down after the search");
  press(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(grid.CurrentRow(), 99999);
  EXPECT_EQ(act.FieldByName("ID")->AsInteger(), 100000);
  check("end after the search");
  ASSERT_TRUE(act.FindKey({70000}));
  QApplication::processEvents();
  press(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(grid.CurrentRow(), 0);
  EXPECT_EQ(act.FieldByName("ID")->AsInteger(), 1);
  check("home after a search");
  EXPECT_LT(t.elapsed(), 5000);
}

// Each search reads the screen the grid then shows along with the row it
// finds: drawing the grid reads nothing more. The found row comes to the
// top of the screen from below it, to the bottom from above it, stays where
// it is on it, and the last row ends the screen; a search that finds the
// row already current reads nothing. Searches in a loop read ahead once.
TEST_F(DataGridTest, ASearchReadsTheScreenItShows) {
  fill(100000);
  openAct();
  TDBGrid grid;
  grid.resize(600, 400);
  grid.setDataSource(&ds);
  grid.show();
  QApplication::processEvents();
  DataSetModel* m = grid.Model();
  const int idCol = grid.ColumnOf("ID");
  auto idAt = [&](int row) { return m->data(m->index(row, idCol), Qt::EditRole).toInt(); };
  const int whole = grid.viewport()->height() / grid.verticalHeader()->defaultSectionSize();
  ASSERT_GT(whole, 3);
  enum Place { Top, Bottom, Stays, LastScreen, Again };
  const struct {
    int id;
    Place place;
  } searches[] = {{61234, Bottom}, {61231, Stays}, {30000, Top},    {30002, Stays},
                  {30002, Again},
                  {99998, Bottom}, {100000, LastScreen}, {99990, Stays}, {99990, Again}, {1, Top}};
  for (const auto& s : searches) {
    SCOPED_TRACE(s.id);
    const int topBefore = grid.rowAt(0);
    const int before = m->rowsFetched();
    ASSERT_TRUE(act.Locate(QStringLiteral("ID"), {s.id}));
    QApplication::processEvents();
    // A screenful, read again when the rows read show that an estimated
    // position was wrong.
    const int read = m->rowsFetched() - before;
    EXPECT_LE(read, 2 * m->rowsPerRead());
    grid.grab();  // draws every row on screen
    EXPECT_EQ(m->rowsFetched() - before, read) << "rows read after the search";
    const int row = grid.CurrentRow(), top = grid.rowAt(0);
    ASSERT_GE(row, 0);
    EXPECT_EQ(idAt(row), s.id);
    for (int r = top + 1; r < std::min(top + whole, m->rowCount()); ++r) ASSERT_EQ(idAt(r), idAt(r - 1) + 1) << r;
    switch (s.place) {
      case Top: EXPECT_EQ(top, row); break;
      case Bottom: EXPECT_EQ(top + whole - 1, row); break;
      case Stays: EXPECT_EQ(top, topBefore); break;
      case LastScreen: EXPECT_EQ(top + whole, m->rowCount()); break;
      case Again:
        EXPECT_EQ(read, 0);
        EXPECT_EQ(top, topBefore);
        break;
    }
  }

  // Searches in a loop, nothing drawn in between: the screen is read ahead
  // once, and the grid still shows the last record found among its own.
  const int before = m->rowsFetched();
  for (int id : {5000, 15000, 25000, 35000}) ASSERT_TRUE(act.Locate(QStringLiteral("ID"), {id}));
  EXPECT_LE(m->rowsFetched() - before, m->rowsPerRead());
  QApplication::processEvents();
  grid.grab();
  const int row = grid.CurrentRow(), top = grid.rowAt(0);
  ASSERT_GE(row, 0);
  EXPECT_EQ(idAt(row), 35000);
  for (int r = top + 1; r < top + whole; ++r) ASSERT_EQ(idAt(r), idAt(r - 1) + 1) << r;
}

// A grid reads the fields it shows; every other field still gives its
// stored value wherever something asks for it: a calculated column, the
// cell colours, the current record, and an edit that posts the row.
TEST_F(DataGridTest, FieldsTheGridDoesNotShowKeepTheirValues) {
  fill(3000);
  act.setDatabaseName(QStringLiteral("dbGRID"));
  act.setTableName(QStringLiteral("ACT"));
  act.AddCalcField(QStringLiteral("Kind"), ftString, 5);
  act.OnCalcFields = [](TDataSet& d) {
    d.FieldByName(QStringLiteral("Kind"))
        ->setAsString(d.FieldByName(QStringLiteral("Status"))->AsInteger() >= 2 ? QStringLiteral("high")
                                                                                : QStringLiteral("low"));
  };
  act.Open();
  ds.setDataSet(&act);
  TDBGrid grid;
  grid.resize(600, 400);
  grid.setDataSource(&ds);
  grid.setColumns({{QStringLiteral("Kind")}, {QStringLiteral("Contact")}});
  grid.OnGetCellParams = TDBGrid::ActivityCellParams();
  grid.show();
  QApplication::processEvents();
  DataSetModel* m = grid.Model();
  const int kind = grid.ColumnOf("Kind"), contact = grid.ColumnOf("Contact");
  const int whole = grid.viewport()->height() / grid.verticalHeader()->defaultSectionSize();
  const QColor byStatus[] = {QColor(0, 0, 128), QColor(0, 128, 128), QColor(0, 0, 255), QColor(Qt::black)};
  for (int id : {2500, 7, 1999, 3000}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(act.Locate(QStringLiteral("ID"), {id}));
    QApplication::processEvents();
    grid.grab();
    const int row = grid.CurrentRow(), top = grid.rowAt(0);
    ASSERT_GE(row, 0);
    for (int r = top; r < std::min(top + whole, m->rowCount()); ++r) {
      SCOPED_TRACE(r);
      const int rid = id + r - row;
      EXPECT_EQ(m->data(m->index(r, contact)).toString(), QStringLiteral("Contact %1").arg(rid, 6, 10, QLatin1Char('0')));
      EXPECT_EQ(m->data(m->index(r, kind)).toString(), rid % 4 >= 2 ? "high" : "low");
      const TCellParams p = grid.CellParams(r, contact, false);
      EXPECT_EQ(p.Foreground, byStatus[rid % 4]);
      EXPECT_EQ(p.Font.bold(), rid % 5 == 0);
    }
    EXPECT_EQ(act.FieldByName("Status")->AsInteger(), id % 4);
    EXPECT_EQ(act.FieldByName("Notes")->AsString(), id % 5 == 0 ? "called" : "");
  }

  // Typing into the current row's cell and posting writes that field and
  // leaves the others as stored.
  ASSERT_TRUE(m->setData(m->index(grid.CurrentRow(), contact), QStringLiteral("Edited")));
  act.Post();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2((dir + QStringLiteral("/ACT.DB")).toUtf8().constData(), &db, SQLITE_OPEN_READONLY,
                            nullptr),
            SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT Contact, Status, Notes FROM ACT WHERE ID = 3000", -1, &st, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "Edited");
  EXPECT_EQ(sqlite3_column_int(st, 1), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)), "called");
  sqlite3_finalize(st);
  sqlite3_close(db);
  EXPECT_EQ(m->data(m->index(grid.CurrentRow(), contact)).toString(), "Edited");
  EXPECT_EQ(m->data(m->index(grid.CurrentRow(), kind)).toString(), "low");
}

TEST_F(DataGridTest, ActivityRowsAreColouredByStatusAndBoldWithNotes) {
  fill(8);
  openAct();
  TDBGrid grid;
  grid.setDataSource(&ds);
  grid.OnGetCellParams = TDBGrid::ActivityCellParams();
  struct Case {
    int row;  // ID row+1: Status (row+1) % 4, notes on IDs 5, 10 ...
    QColor colour;
    bool bold;
  } cases[] = {
      {3, QColor(0, 0, 128), false},    // ID 4, status 0: navy
      {0, QColor(0, 128, 128), false},  // ID 1, status 1: teal
      {1, QColor(0, 0, 255), false},    // ID 2, status 2: blue
      {2, QColor(Qt::black), false},    // ID 3, status 3: black
      {4, QColor(0, 128, 128), true},   // ID 5, notes: bold
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    TCellParams p = grid.CellParams(c.row, 1, false);
    EXPECT_EQ(p.Foreground, c.colour);
    EXPECT_EQ(p.Font.bold(), c.bold);
    QModelIndex idx = grid.Model()->index(c.row, 1);
    EXPECT_EQ(grid.Model()->data(idx, Qt::ForegroundRole).value<QColor>(), c.colour);
    TCellParams sel = grid.CellParams(c.row, 1, true);
    EXPECT_EQ(sel.Foreground, QColor(Qt::white));
    EXPECT_EQ(sel.Background, QColor(Qt::red));
    EXPECT_EQ(sel.Font.bold(), c.bold);
  }
}

// Columns without a stored width are as wide as their dates and times in
// the bold face of rows with notes, and as their titles.
TEST_F(DataGridTest, ColumnsShowTheirWidestDatesTimesAndTitlesWhole) {
  TQuery q;
  q.setDatabaseName(QStringLiteral("dbGRID"));
  q.setSQL(QStringLiteral("CREATE TABLE \"DAYS\" (ID INTEGER, ADate DATE, ATime TIME, Notes BLOB(10), "
                          "PRIMARY KEY (ID))"));
  q.ExecSQL();
  TTable days;
  days.setDatabaseName(QStringLiteral("dbGRID"));
  days.setTableName(QStringLiteral("DAYS"));
  days.Open();
  days.Append();
  days.FieldByName("ID")->setAsInteger(1);
  days.FieldByName("ADate")->setAsDate(QDate(2027, 12, 28));
  days.FieldByName("ATime")->setValue(QTime(23, 58, 58));
  days.FieldByName("Notes")->setAsString(QStringLiteral("called"));
  days.Post();
  TDataSource src;
  src.setDataSet(&days);
  TDBGrid grid;
  grid.resize(900, 300);
  grid.OnGetCellParams = TDBGrid::ActivityCellParams();
  grid.setDataSource(&src);
  grid.setColumns({{QStringLiteral("ID"), QStringLiteral("Identification Number")},
                   {QStringLiteral("ADate"), QStringLiteral("Date")},
                   {QStringLiteral("ATime"), QStringLiteral("Time")}});
  grid.show();
  QApplication::processEvents();
  for (int c = 0; c < 3; ++c) {
    const QModelIndex cell = grid.model()->index(0, c);
    const QFont font = cell.data(Qt::FontRole).value<QFont>();
    ASSERT_TRUE(font.bold()) << "the row with notes is bold";
    const QString text = cell.data().toString();
    const QString title = grid.model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_GE(grid.columnWidth(c), QFontMetrics(font).horizontalAdvance(text) + 6) << text.toStdString();
    EXPECT_GE(grid.columnWidth(c), grid.horizontalHeader()->fontMetrics().horizontalAdvance(title) + 6)
        << title.toStdString();
  }
  grid.setDataSource(nullptr);
  days.Close();
}

TEST_F(DataGridTest, ColumnsTitlesAndStoredLayout) {
  fill(3);
  openAct();
  QWidget form;
  TFormStorage storage(&form, QStringLiteral("GridTestWindow"));
  {
    TDBGrid grid(&form);
    grid.setDataSource(&ds);
    grid.setColumns({{QStringLiteral("ID"), QStringLiteral("#"), 40},
                     {QStringLiteral("Contact"), QString(), 200},
                     {QStringLiteral("Status"), QStringLiteral("State"), 60, false}});
    EXPECT_EQ(grid.Model()->columnCount(), 3);
    EXPECT_EQ(grid.Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "#");
    EXPECT_EQ(grid.Model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Contact");
    EXPECT_TRUE(grid.isColumnHidden(2));
    EXPECT_EQ(grid.columnWidth(1), 200);

    // The user widens a column and drags Contact to the front; a post
    // (which reloads the rows) keeps the layout.
    grid.horizontalHeader()->resizeSection(0, 77);
    grid.horizontalHeader()->moveSection(1, 0);
    act.Edit();
    act.FieldByName("Contact")->setAsString(QStringLiteral("Changed"));
    act.Post();
    EXPECT_EQ(grid.columnWidth(0), 77);
    EXPECT_EQ(grid.horizontalHeader()->logicalIndex(0), 1);
    EXPECT_TRUE(grid.isColumnHidden(2));
    EXPECT_TRUE(grid.SaveLayout(storage, QStringLiteral("ActGrid")));
  }
  TDBGrid again(&form);
  again.setDataSource(&ds);
  again.setColumns({{QStringLiteral("ID")}, {QStringLiteral("Contact")}, {QStringLiteral("Status")}});
  ASSERT_TRUE(again.RestoreLayout(storage, QStringLiteral("ActGrid")));
  EXPECT_EQ(again.columnWidth(0), 77);
  EXPECT_EQ(again.horizontalHeader()->logicalIndex(0), 1);
  EXPECT_TRUE(again.isColumnHidden(2));
  std::vector<TDBGridColumn> cols = again.Columns();
  ASSERT_EQ(cols.size(), 3u);
  EXPECT_EQ(cols[0].FieldName, "Contact");
}

// Hidden from the titles' menu, the window closed and a new one opened:
// showing the column again brings it back at the width it had, not at 0 or
// a default. The last shown column cannot be hidden.
TEST_F(DataGridTest, AHiddenColumnComesBackAtItsWidthAfterARestart) {
  fill(3);
  openAct();
  QWidget form;
  TFormStorage storage(&form, QStringLiteral("GridTestWindow"));
  const std::vector<TDBGridColumn> cols = {{QStringLiteral("ID")}, {QStringLiteral("Contact")}, {QStringLiteral("Status")}};
  {
    TDBGrid grid(&form);
    grid.setDataSource(&ds);
    grid.setColumns(cols);
    grid.resize(500, 200);
    grid.show();
    QApplication::processEvents();
    DragTitleEdge(grid.horizontalHeader(), 1, 83);
    const int wide = grid.columnWidth(1);
    ASSERT_TRUE(ChooseColumn(&grid, QStringLiteral("Contact"), false));
    EXPECT_TRUE(grid.isColumnHidden(1));
    ASSERT_TRUE(grid.SaveLayout(storage, QStringLiteral("ActGrid")));
    EXPECT_EQ(storage.ReadString(QStringLiteral("ActGrid_Layout")).section(QLatin1Char(';'), 1, 1),
              QStringLiteral("Contact:%1:0").arg(wide));
    // Down to one shown column: its item is greyed.
    ASSERT_TRUE(ChooseColumn(&grid, QStringLiteral("Status"), false));
    EXPECT_FALSE(ChooseColumn(&grid, QStringLiteral("ID"), false));
    EXPECT_FALSE(grid.isColumnHidden(0));
    ASSERT_TRUE(ChooseColumn(&grid, QStringLiteral("Status"), true));
    // Written again after a refresh, the width is still the shown one.
    act.Refresh();
    ASSERT_TRUE(grid.SaveLayout(storage, QStringLiteral("ActGrid")));
    EXPECT_EQ(storage.ReadString(QStringLiteral("ActGrid_Layout")).section(QLatin1Char(';'), 1, 1),
              QStringLiteral("Contact:%1:0").arg(wide));

    TDBGrid again(&form);
    again.setDataSource(&ds);
    again.setColumns(cols);
    again.RestoreLayout(storage, QStringLiteral("ActGrid"));
    again.show();
    QApplication::processEvents();
    EXPECT_TRUE(again.isColumnHidden(1));
    ASSERT_TRUE(ChooseColumn(&again, QStringLiteral("Contact"), true));
    EXPECT_EQ(again.columnWidth(1), wide);
  }
}

// Windows that give the grid its columns again (a refresh, another
// category) keep what the user made of the ones it already shows; new
// fields take the window's widths after the column before them.
TEST_F(DataGridTest, ColumnsGivenAgainKeepTheUsersLayout) {
  fill(3);
  openAct();
  TDBGrid grid;
  grid.setDataSource(&ds);
  grid.setColumns({{QStringLiteral("ID"), QString(), 50}, {QStringLiteral("Contact"), QString(), 120},
                   {QStringLiteral("Status"), QString(), 60}});
  grid.resize(500, 200);
  grid.show();
  QApplication::processEvents();
  // Nothing arranged yet: the window's widths.
  EXPECT_EQ(grid.columnWidth(1), 120);
  DragTitle(grid.horizontalHeader(), 2, 0);
  DragTitleEdge(grid.horizontalHeader(), 0, 30);
  ASSERT_TRUE(ChooseColumn(&grid, QStringLiteral("Contact"), false));
  const std::vector<TColumnLayout> made = grid.Layout();
  ASSERT_EQ(made.front().field, QStringLiteral("Status"));

  grid.setColumns({{QStringLiteral("ID"), QString(), 50}, {QStringLiteral("Contact"), QString(), 120},
                   {QStringLiteral("Status"), QString(), 60}});
  EXPECT_EQ(grid.Layout(), made);
  // Another set: Notes is new and follows Contact; Status is no longer wanted.
  grid.setColumns({{QStringLiteral("ID"), QString(), 50}, {QStringLiteral("Contact"), QString(), 120},
                   {QStringLiteral("Notes"), QStringLiteral("Notes"), 90}});
  const std::vector<TColumnLayout> now = grid.Layout();
  ASSERT_EQ(now.size(), 3u);
  EXPECT_EQ(now[0], made[1]);
  EXPECT_EQ(now[1], made[2]);
  EXPECT_EQ(now[2], (TColumnLayout{QStringLiteral("Notes"), 90, true}));
}

TEST_F(DataGridTest, FixedColumnsStayWhileTheRestScrollsSideways) {
  fill(60);
  openAct();
  QWidget form;
  TFormStorage storage(&form, QStringLiteral("GridTestWindow"));
  auto* grid = new TDBGrid(&form);
  grid->setDataSource(&ds);
  grid->setColumns({{QStringLiteral("ID"), QString(), 90},
                    {QStringLiteral("Contact"), QString(), 300},
                    {QStringLiteral("Status"), QString(), 300},
                    {QStringLiteral("Notes"), QString(), 300}});
  grid->resize(420, 260);
  form.show();
  QApplication::processEvents();
  EXPECT_EQ(grid->FixedView(), nullptr);
  grid->setFixedColumns(1);
  QTableView* fixed = grid->FixedView();
  ASSERT_NE(fixed, nullptr);
  EXPECT_TRUE(fixed->isVisible());
  EXPECT_EQ(fixed->width(), 90);
  EXPECT_FALSE(fixed->isColumnHidden(0));
  for (int c = 1; c < 4; ++c) EXPECT_TRUE(fixed->isColumnHidden(c)) << c;

  // Scrolled to the far right: ID stays at the left edge, Contact is gone.
  grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
  QApplication::processEvents();
  EXPECT_GT(grid->horizontalScrollBar()->value(), 0);
  EXPECT_LT(grid->columnViewportPosition(1) + grid->columnWidth(1), 90);
  const QPoint inFixed = fixed->viewport()->mapTo(grid, QPoint(5, 5));
  EXPECT_EQ(grid->childAt(inFixed), fixed->viewport());
  EXPECT_EQ(fixed->indexAt(QPoint(5, 5)).column(), 0);
  EXPECT_EQ(fixed->horizontalScrollBar()->value(), 0);

  // Rows, selection, widths, fonts and the sort mark are kept in step.
  ASSERT_TRUE(grid->SelectRow(40));
  EXPECT_EQ(fixed->currentIndex().row(), 40);
  EXPECT_EQ(fixed->verticalScrollBar()->value(), grid->verticalScrollBar()->value());
  QMouseEvent press(QEvent::MouseButtonPress, fixed->visualRect(fixed->model()->index(38, 0)).center(),
                    fixed->viewport()->mapToGlobal(QPoint()), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(fixed->viewport(), &press);
  EXPECT_EQ(act.FieldByName("ID")->AsInteger(), 39);  // a click on a fixed cell moves the dataset
  EXPECT_EQ(grid->CurrentRow(), 38);
  grid->setRowHeight(38, 41);
  EXPECT_EQ(fixed->rowHeight(38), 41);
  grid->setColumnWidth(0, 120);
  EXPECT_EQ(fixed->columnWidth(0), 120);
  EXPECT_EQ(fixed->width(), 120);
  QFont title = grid->horizontalHeader()->font();
  title.setPointSize(title.pointSize() + 6);
  grid->horizontalHeader()->setFont(title);
  EXPECT_EQ(fixed->horizontalHeader()->font(), title);
  grid->horizontalHeader()->setSortIndicatorShown(true);
  grid->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
  EXPECT_EQ(fixed->horizontalHeader()->sortIndicatorSection(), 0);
  EXPECT_EQ(fixed->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
  int dbl = 0;
  grid->OnDblClick = [&] { ++dbl; };
  QMouseEvent twice(QEvent::MouseButtonDblClick, fixed->visualRect(fixed->model()->index(39, 0)).center(),
                    fixed->viewport()->mapToGlobal(QPoint()), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(fixed->viewport(), &twice);
  EXPECT_EQ(dbl, 1);
  EXPECT_EQ(grid->CurrentRow(), 39);

  // The column dragged to the front is the fixed one; a reload keeps it.
  grid->horizontalHeader()->moveSection(grid->horizontalHeader()->visualIndex(1), 0);
  act.Refresh();
  QApplication::processEvents();
  EXPECT_FALSE(fixed->isColumnHidden(1));
  EXPECT_TRUE(fixed->isColumnHidden(0));

  // The number is stored with the layout and comes back; 0 removes the view.
  grid->setFixedColumns(2);
  EXPECT_FALSE(fixed->isColumnHidden(0));
  EXPECT_TRUE(grid->SaveLayout(storage, QStringLiteral("ActGrid")));
  TDBGrid again(&form);
  again.setDataSource(&ds);
  again.setColumns({{QStringLiteral("ID")}, {QStringLiteral("Contact")}, {QStringLiteral("Status")},
                    {QStringLiteral("Notes")}});
  again.RestoreLayout(storage, QStringLiteral("ActGrid"));
  EXPECT_EQ(again.FixedColumns(), 2);
  ASSERT_NE(again.FixedView(), nullptr);
  again.setFixedColumns(0);
  EXPECT_EQ(again.FixedView(), nullptr);
  again.SaveLayout(storage, QStringLiteral("ActGrid"));
  grid->RestoreLayout(storage, QStringLiteral("ActGrid"));
  EXPECT_EQ(grid->FixedColumns(), 0);
  EXPECT_EQ(grid->FixedView(), nullptr);
}

TEST_F(DataGridTest, LeavingAnEditedRowPostsOrStaysOnError) {
  fill(3);
  openAct();
  TDBGrid grid;
  grid.setDataSource(&ds);
  grid.setColumns({{QStringLiteral("ID")}, {QStringLiteral("Contact")}});
  int enters = 0, dbl = 0;
  grid.OnKeyEnter = [&] { ++enters; };
  QObject::connect(&grid, &TDBGrid::dblClick, [&] { ++dbl; });

  // Typing into a cell edits the row; moving to another row posts it.
  ASSERT_TRUE(grid.Model()->setData(grid.Model()->index(0, 1), QStringLiteral("Edited")));
  EXPECT_EQ(act.State(), dsEdit);
  ASSERT_TRUE(grid.SelectRow(2));
  EXPECT_EQ(act.State(), dsBrowse);
  act.First();
  EXPECT_EQ(act.FieldByName("Contact")->AsString(), "Edited");

  // A key violation: the message is shown, the row stays current and in edit.
  ASSERT_TRUE(grid.Model()->setData(grid.Model()->index(0, 0), 2));
  EXPECT_FALSE(grid.SelectRow(2));
  EXPECT_TRUE(dialogs.last().startsWith(QString::fromUtf8(kMsgKeyViol))) << dialogs.last().toStdString();
  EXPECT_EQ(act.State(), dsEdit);
  EXPECT_EQ(grid.CurrentRow(), 0);
  act.Cancel();

  // A new record shows as the last row and is the current one.
  act.Insert();
  EXPECT_EQ(grid.Model()->rowCount(), 4);
  EXPECT_EQ(grid.CurrentRow(), 3);
  act.Cancel();
  EXPECT_EQ(grid.Model()->rowCount(), 3);
  EXPECT_EQ(grid.CurrentRow(), 0);

  // A data source without AutoEdit leaves the cells alone.
  ds.setAutoEdit(false);
  EXPECT_FALSE(grid.Model()->flags(grid.Model()->index(0, 1)) & Qt::ItemIsEditable);
  EXPECT_FALSE(grid.Model()->setData(grid.Model()->index(0, 1), QStringLiteral("No")));
  EXPECT_EQ(act.State(), dsBrowse);
  act.Edit();  // the navigator's Edit opens the cells
  EXPECT_TRUE(grid.Model()->flags(grid.Model()->index(0, 1)) & Qt::ItemIsEditable);
  act.Cancel();

  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(&grid, &enter);
  EXPECT_EQ(enters, 1);
  grid.setReadOnly(true);
  grid.resize(400, 300);
  grid.show();
  QApplication::processEvents();
  QRect cell = grid.visualRect(grid.Model()->index(1, 1));
  QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(cell.center()), QPointF(grid.viewport()->mapToGlobal(cell.center())),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(grid.viewport(), &click);
  EXPECT_EQ(dbl, 1);

  // The data source goes first (as a window's members do): the grid lets go.
  {
    auto* src = new TDataSource;
    src->setDataSet(&act);
    TDBGrid g;
    g.setDataSource(src);
    delete src;
    EXPECT_EQ(g.Model(), nullptr);
    EXPECT_EQ(g.DataSource(), nullptr);
  }
}

}  // namespace

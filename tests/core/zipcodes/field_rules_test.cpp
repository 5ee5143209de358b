// The Zip Codes window's field table checked against the live window: the
// captions whose letters reach the sort choice and the search, what the
// window opens with, the grid's column titles, and the edit masks of the
// grid's cells ("00000" for the ZIP code, ">AA" for the state), typed as a
// user does after the navigator's Add.
#include <QComboBox>
#include <QLineEdit>

#include "core/zipcodes/zip_edit_window.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_navigator.h"
#include "support/user_actions.h"
#include "support/window_fields.h"
#include "support/window_test.h"

using namespace window_fields;

namespace {

class ZipFieldsTest : public WindowTest {
 protected:
  void SetUp() override {
    data.make({"ZIPCODE"});
    AddRow("dbSHARED", "ZIPCODE", {{"ZipCode", "62701"}, {"City", "Springfield"}, {"State", "IL"}});
    StartMain(RegisterZipCodeCommands);
    ClickItem("ZipCodeEditor1");
    ASSERT_NE(fmZipEdit, nullptr);
  }

  // Clicks the grid's cell of the current row in a column and types the
  // keys; the first key opens the cell's editor.
  void typeInCell(const char* field, const QString& keys) {
    TDBGrid* grid = fmZipEdit->db_zip_grid;
    const QRect cell = grid->visualRect(grid->model()->index(grid->currentIndex().row(), grid->ColumnOf(field)));
    user_actions::SendMouse(grid->viewport(), QEvent::MouseButtonPress, cell.center(), Qt::LeftButton);
    user_actions::SendMouse(grid->viewport(), QEvent::MouseButtonRelease, cell.center(), Qt::NoButton);
    Settle();
    for (const QChar c : keys) {
      QWidget* to = QApplication::focusWidget();
      TypeKeys(to ? to : grid, QString(c));
    }
    Settle();
  }
  QString editorShows() const {
    auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    return e ? e->displayText() : QStringLiteral("<no cell editor>");
  }
};

TEST_F(ZipFieldsTest, OpensWithItsCaptionsAndColumns) {
  const TFieldRule rules[] = {
      {.box = "cSort", .caption = "Sort &By", .opens = "ZipCode", .rule = "zip-code order first"},
      {.box = "cSearchValue", .caption = "&Search", .opens = "", .rule = "the focus starts in the search"},
  };
  EXPECT_EQ(QApplication::focusWidget(), fmZipEdit->cSearchValue);
  for (const TFieldRule& r : rules) ExpectOpens(*fmZipEdit, r);
  for (const TFieldRule& r : rules) ExpectCaption(*fmZipEdit, r);
  const TFieldRule columns[] = {
      {.box = "db_zip_grid", .field = "ZipCode", .caption = "Zip Code", .shows = "62701"},
      {.box = "db_zip_grid", .field = "City", .caption = "City", .shows = "Springfield"},
      {.box = "db_zip_grid", .field = "State", .caption = "State", .shows = "IL"},
  };
  for (const TFieldRule& r : columns) ExpectCell(*fmZipEdit, r);
}

// The cells of a new row take what their masks let through: digits only
// for the ZIP code, letters shown and stored in upper case for the state.
TEST_F(ZipFieldsTest, TheGridsCellsTypeThroughTheirMasks) {
  ASSERT_TRUE(fmZipEdit->DBNavigator->BtnClick(nbInsert));
  typeInCell("ZipCode", "62a704");
  EXPECT_EQ(editorShows(), "62704") << "the ZIP code takes digits only";
  typeInCell("City", "Capital");
  typeInCell("State", "il");
  EXPECT_EQ(editorShows(), "IL") << "the state is typed in upper case";
  PressKey(QApplication::focusWidget(), Qt::Key_Tab);
  Settle();
  ASSERT_TRUE(fmZipEdit->DBNavigator->BtnClick(nbPost)) << msgs.last().toStdString();
  TTable t;
  t.setDatabaseName("dbSHARED");
  t.setTableName("ZIPCODE");
  t.Open();
  ASSERT_TRUE(t.FindKey({"62704"}));
  EXPECT_EQ(t.FieldByName("City")->AsString(), "Capital");
  EXPECT_EQ(t.FieldByName("State")->AsString(), "IL");
}

// A ZIP code of fewer than five digits fills no mask: the row is not saved.
TEST_F(ZipFieldsTest, AShortZipCodeIsRefused) {
  ASSERT_TRUE(fmZipEdit->DBNavigator->BtnClick(nbInsert));
  typeInCell("ZipCode", "627");
  PressKey(QApplication::focusWidget(), Qt::Key_Tab);
  Settle();
  EXPECT_FALSE(fmZipEdit->DBNavigator->BtnClick(nbPost));
  EXPECT_EQ(msgs.last(), "Invalid input value.  Use escape key to abandon changes");
  EXPECT_EQ(fmZipEdit->DBzip->State(), dsInsert);
}

}  // namespace

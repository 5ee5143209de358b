// The Zip Codes window and the zip lookup of the address boxes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolButton>

#include "core/main/main_window.h"
#include "core/reflists/lookup_edit_dialog.h"
#include "core/zipcodes/zip_edit_window.h"
#include "core/zipcodes/zip_lookup.h"
#include "platform/db/table.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_navigator.h"
#include "platform/ui/form_storage.h"
#include "platform/win/help.h"
#include "support/data_folders.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "support/test_main_window.h"
#include "support/user_actions.h"
#include "support/window_test.h"

namespace {

// The alias that holds the ZIPCODE table for these tests.
const QString SHARED = QStringLiteral("dbSHARED");

void settle() { SettleEvents(); }

class ZipEditTest : public WindowTest {
 protected:
  void SetUp() override {
    data.make({"ZIPCODE"});
    // The two Springfield rows test the tie order, and "01103" sorts first as a string, so the
    // window opens on it.
    const char* rows[][3] = {{"10001", "New York", "NY"},
                             {"62701", "Springfield", "IL"},
                             {"01103", "Springfield", "MA"},
                             {"90210", "Beverly Hills", "CA"}};
    // One code per row, in the same order as rows, taken in turn by i++.
    const char* sounds[] = {"N260", "S165", "S165", "B614"};  // the codes of the cities
    int i = 0;
    for (auto& r : rows)
      AddRow(SHARED, "ZIPCODE", {{"ZipCode", r[0]}, {"City", r[1]}, {"State", r[2]}, {"CitySound", sounds[i++]}});
    StartMain(RegisterZipCodeCommands);
  }
  // Returns fmZipEdit, which is still null if the click opened nothing.
  TfmZipEdit* open() {
    ClickItem("ZipCodeEditor1");
    return fmZipEdit;
  }
  // Reads the field of the window's current record, so the result follows every move the window's
  // cursor makes.
  QString current(const char* field) const { return fmZipEdit->DBzip->FieldByName(field)->AsString(); }
};

TEST_F(ZipEditTest, OpensFromItsMenuItemAndButtonAsOneChildWindow) {
  ASSERT_NE(open(), nullptr);
  EXPECT_EQ(fmZipEdit->windowTitle(), "Zip Codes");
  // The menu item and the speed button stay disabled while the single window is open.
  EXPECT_FALSE(main->Item("ZipCodeEditor1")->isEnabled());
  EXPECT_FALSE(main->Button("ZipCodeSBtn")->isEnabled());
  EXPECT_EQ(fmZipEdit->cSort->currentText(), "ZipCode");
  EXPECT_FALSE(fmZipEdit->UpdateBtn->isVisible());
  EXPECT_EQ(fmZipEdit->cCloseBtn->accessibleName(), "Close");
  SetHelpFile(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1.HLP"));
  EXPECT_TRUE(HelpPageFor(fmZipEdit->HelpContext).toLocalFile().endsWith("zip_codes.html"));
  EXPECT_TRUE(HelpPageFor(kLookupEditHelpContext).toLocalFile().endsWith("reference_lists.html"));
  SetHelpFile(QString());
  // "01103" < "10001" < "62701" < "90210" as strings, so the window starts on the Massachusetts
  // row.
  EXPECT_EQ(current("ZipCode"), "01103");  // ZIP order
  EXPECT_EQ(fmZipEdit->DBNavigator->Hints().first(), "Top");
  ClickButton(fmZipEdit->cCloseBtn);
  settle();
  // Closing the window clears fmZipEdit and enables both entry points again.
  EXPECT_EQ(fmZipEdit, nullptr);
  EXPECT_TRUE(main->Item("ZipCodeEditor1")->isEnabled());
  EXPECT_TRUE(main->Button("ZipCodeSBtn")->isEnabled());
}

TEST_F(ZipEditTest, SearchFollowsTheChosenOrder) {
  open();
  fmZipEdit->cSearchValue->setText("627");
  // In ZIP order the text "627" finds 62701, the first code that starts with it.
  EXPECT_EQ(current("ZipCode"), "62701");
  // Changing the order empties the search and moves to the first row of the new order: Beverly
  // Hills, then New York, then Springfield.
  fmZipEdit->cSort->setCurrentIndex(1);  // City
  EXPECT_EQ(fmZipEdit->cSearchValue->text(), "");
  EXPECT_EQ(current("City"), "Beverly Hills");  // first row of the city order
  fmZipEdit->cSearchValue->setText("Sp");
  EXPECT_EQ(current("City"), "Springfield");
  EXPECT_EQ(current("ZipCode"), "01103");  // ties in ZIP order
  // "O" sorts after "New York" and before "Springfield", so the search lands on the next row, the
  // first Springfield.
  fmZipEdit->cSearchValue->setText("O");  // between New York and Springfield
  EXPECT_EQ(current("City"), "Springfield");
  fmZipEdit->cSearchValue->clear();  // an emptied search leaves the row
  EXPECT_EQ(current("City"), "Springfield");
}

TEST_F(ZipEditTest, ADuplicateZipGetsTheEngineMessageAndStaysInEdit) {
  open();
  TDBNavigator* nav = fmZipEdit->DBNavigator;
  ASSERT_TRUE(nav->BtnClick(nbInsert));
  // 62701 is already in the table, so the post below must fail on the key.
  fmZipEdit->DBzip->FieldByName("ZipCode")->setAsString("62701");
  fmZipEdit->DBzip->FieldByName("City")->setAsString("Elsewhere");
  EXPECT_FALSE(nav->BtnClick(nbPost));
  EXPECT_TRUE(msgs.last().startsWith("Key violation.")) << msgs.last().toStdString();
  EXPECT_EQ(fmZipEdit->DBzip->State(), dsInsert);
  // The table on disk is read to show that nothing was written.
  EXPECT_EQ(ColumnValues(SHARED, "ZIPCODE", "City").count("Elsewhere"), 0);

  // Fewer than five digits are refused by the mask; the row stays in edit.
  fmZipEdit->DBzip->FieldByName("ZipCode")->setAsString("6270");
  EXPECT_FALSE(nav->BtnClick(nbPost));
  EXPECT_EQ(msgs.last(), "Invalid input value.  Use escape key to abandon changes");
  EXPECT_EQ(fmZipEdit->DBzip->State(), dsInsert);

  fmZipEdit->DBzip->FieldByName("ZipCode")->setAsString("62702");
  // The state is typed in lower case; the lookup below reads it back in upper case.
  fmZipEdit->DBzip->FieldByName("State")->setAsString("il");
  EXPECT_TRUE(nav->BtnClick(nbPost));
  // A separate lookup reads the table, so it shows that the row was really posted.
  TZipLookup z;
  QString city, state;
  ASSERT_TRUE(z.Find("62702", city, state));
  EXPECT_EQ(city, "Elsewhere");
  EXPECT_EQ(state, "IL");
}

TEST_F(ZipEditTest, LookupFillsCityAndStateOnlyForAKnownCode) {
  // Creates the COMPANY table in dbKLDS for the appended row below.
  data.make({"COMPANY"});
  TTable t;
  t.setDatabaseName("dbKLDS");
  t.setTableName("COMPANY");
  t.Open();
  TZipLookup zips;
  zips.Open();
  t.Append();
  t.FieldByName("Name")->setAsString("X");
  t.FieldByName("City")->setAsString("Typed");
  t.FieldByName("ZipCode")->setAsString("99999");
  // 99999 is not in the table, so the lookup reports false and leaves the typed city in place.
  EXPECT_FALSE(ApplyZipLookup(zips, t, "ZipCode", "City", "State"));
  EXPECT_EQ(t.FieldByName("City")->AsString(), "Typed");
  t.FieldByName("ZipCode")->setAsString("90210");
  EXPECT_TRUE(ApplyZipLookup(zips, t, "ZipCode", "City", "State"));
  EXPECT_EQ(t.FieldByName("City")->AsString(), "Beverly Hills");
  EXPECT_EQ(t.FieldByName("State")->AsString(), "CA");
  // The appended row is cancelled, so it is never posted.
  t.Cancel();
}

// The phonetic code of a city is kept for the searches that read it: the
// grid neither shows it nor lets a user type over it, and an edit of the row
// leaves it as it was.
TEST_F(ZipEditTest, TheCityPhoneticCodeIsNoColumnAndSurvivesAnEdit) {
  open();
  TDBGrid* grid = fmZipEdit->db_zip_grid;
  // Four columns are listed; CitySound is not among them.
  EXPECT_EQ(grid->FieldNames(), (QStringList{"ZipCode", "City", "State", "County"}));
  QStringList titles;
  for (int c = 0; c < grid->model()->columnCount(); ++c) titles << grid->model()->headerData(c, Qt::Horizontal).toString();
  EXPECT_FALSE(titles.contains("City Phonetic")) << titles.join(", ").toStdString();
  // The signal is sent by hand so the menu builds its actions as it would when opened.
  grid->ColumnsMenu()->aboutToShow();
  for (QAction* a : grid->ColumnsMenu()->actions()) EXPECT_NE(a->text(), "City Phonetic");

  // Edit the row as a user does: Edit, type into the County cell, then Tab
  // on past the last column, and Save.
  fmZipEdit->cSearchValue->setText("627");
  // This must hold, or the edit below would change some other row.
  ASSERT_EQ(current("ZipCode"), "62701");
  TDBNavigator* nav = fmZipEdit->DBNavigator;
  ASSERT_TRUE(nav->BtnClick(nbEdit));
  grid->setFocus();
  grid->setCurrentIndex(grid->model()->index(grid->currentIndex().row(), grid->ColumnOf("County")));
  // F2 opens the cell editor and moves the focus into it, away from the grid.
  PressKey(grid, Qt::Key_F2);
  QWidget* editor = QApplication::focusWidget();
  ASSERT_NE(editor, grid);
  TypeKeys(editor, "Sangamon");
  PressKey(editor, Qt::Key_Tab);
  // The second Tab goes to whatever widget has the focus after the first one.
  PressKey(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_TRUE(nav->BtnClick(nbPost));
  EXPECT_EQ(fmZipEdit->DBzip->State(), dsBrowse);
  TTable t;
  t.setDatabaseName(SHARED);
  t.setTableName("ZIPCODE");
  t.Open();
  ASSERT_TRUE(t.FindKey({"62701"}));
  EXPECT_EQ(t.FieldByName("County")->AsString(), "Sangamon");
  EXPECT_EQ(t.FieldByName("City")->AsString(), "Springfield");
  // The code written in SetUp is unchanged after the edit.
  EXPECT_EQ(t.FieldByName("CitySound")->AsString(), "S165");
}

}  // namespace

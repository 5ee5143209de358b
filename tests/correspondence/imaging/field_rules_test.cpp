// The field tables of the imaging windows: the container editor's controls
// as it opens (the scale list, the scan choices, the page buttons), the
// browser's buttons, grid and status texts, and the filter window's boxes
// with their letters.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>

#include "../field_table.h"
#include "core/main/main_window.h"
#include "correspondence/imaging/image_view_window.h"
#include "correspondence/imaging/imaging_commands.h"
#include "imaging_fixture.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/form_storage.h"

using namespace imaging_test;

namespace {

// Shares the imaging fixture; the class only gives these field-table tests their own suite name.
class ImagingFieldRules : public ImagingTest {};

// Two stored pages make the status read "Page 1 of 2". No row has typed keys, so DriveField only
// checks and never changes the container.
TEST_F(ImagingFieldRules, ContainerEditor) {
  storePages({page(101), page(102)});
  edit([](TfmImageEdit& f) {
    // Rows with only a hint check the tool tip, and no caption check runs for the page buttons.
    // For UpdatePageBtn the "V" is what ShownText returns for a button that is not checkable: its
    // text.
    const TFieldRow rows[] = {
        {.window = "TfmImageEdit", .box = "ScaleList", .opens = "80  %",
         .rule = "the entry of the display scale (75 %) rounded to tens"},
        {.window = "TfmImageEdit", .box = "CloseBtn", .caption = "&Close"},
        {.window = "TfmImageEdit", .box = "SendBtn", .caption = "Se&nd"},
        {.window = "TfmImageEdit", .box = "ScanBtn", .caption = "&Scan"},
        {.window = "TfmImageEdit", .box = "FirstPageBtn", .hint = "First Page"},
        {.window = "TfmImageEdit", .box = "PriorPageBtn", .hint = "Previous Page"},
        {.window = "TfmImageEdit", .box = "NextPageBtn", .hint = "Next Page"},
        {.window = "TfmImageEdit", .box = "LastPageBtn", .hint = "Last Page"},
        {.window = "TfmImageEdit", .box = "DeletePageBtn", .hint = "Delete Page"},
        {.window = "TfmImageEdit", .box = "UpdatePageBtn", .hint = "Update Page", .opens = "V"},
        {.window = "TfmImageEdit", .box = "PackBtn", .hint = "Pack"},
    };
    // DriveField traces each row, so a failure names the row's window, box and rule.
    for (const TFieldRow& r : rows) DriveField(&f, r);
    QStringList scales, scan;
    for (int i = 0; i < f.ScaleList->count(); ++i) scales << f.ScaleList->itemText(i);
    // The list's entries keep two blanks before the sign, as the list shows them.
    EXPECT_EQ(scales.size(), 20);
    EXPECT_EQ(scales.first().toStdString(), "10  %");
    EXPECT_EQ(scales.last().toStdString(), "200  %");
    // Action texts keep their "&", so the joined string compares the captions together with their
    // letters.
    for (QAction* a : f.ScanMenu->actions()) scan << a->text();
    EXPECT_EQ(scan.join(' ').toStdString(), "&Append &Insert &Replace");
    // Status field 3 holds the page position.
    EXPECT_EQ(f.StatusFields[3]->text().toStdString(), "Page 1 of 2");
  });
}

// The editor keeps the display scale the user chose to its next opening.
TEST_F(ImagingFieldRules, ContainerEditorKeepsTheDisplayScale) {
  storePages({page(101)});
  edit([](TfmImageEdit& f) {
    EnterBox(f.ScaleList);
    // Seven Down presses from the opening "80  %" step through 90, 100, 110, 120, 130 and 140 to
    // "150  %"; the viewer's scale follows the list.
    for (int i = 0; i < 7; ++i) PressKey(f.ScaleList, Qt::Key_Down);
    EXPECT_EQ(f.ScaleList->currentText().toStdString(), "150  %");
    EXPECT_EQ(f.Viewer->Scale(), 150);
  });
  // The second edit opens the editor again, so the same 150 shows the choice outlived the first
  // window.
  edit([](TfmImageEdit& f) {
    EXPECT_EQ(f.ScaleList->currentText().toStdString(), "150  %");
    EXPECT_EQ(f.Viewer->Scale(), 150);
  });
}

TEST_F(ImagingFieldRules, BrowserAndFilters) {
  // Client 7 has dependents 0 and 1, and the image row added below belongs to dependent 1. That
  // puts a dependent's row second when sorting by name.
  AddRow("dbKLDS", "LCLIENT", {{"ClientID", 7}, {"DependentID", 0}, {"SearchName", "Moss, Ann"}});
  AddRow("dbKLDS", "LCLIENT", {{"ClientID", 7}, {"DependentID", 1}, {"SearchName", "Moss, Ben"}});
  AddRow("dbIMAGING", "CIMAGE",
         {{"ClientID", 7}, {"DependentID", 1}, {"SequenceNo", 3}, {"FileType", 1}, {"ImageDesc", "Birth certificate"},
          {"KeyWords", "family"}, {"ImageType", 0}, {"ImageStore", WriteTiffPages({page(120)}, nullptr)},
          {"ImageDate", QDateTime(QDate(2024, 5, 1), QTime(8, 0))}});
  // Deleting the kept NameBtn_Down value keeps an earlier run's button state from reaching this
  // window, which the NameBtn row expects to open as "[x]".
  TFormStorage(nullptr, "ImageViewWindow").DeleteValue("NameBtn_Down");
  TfmMain main;
  main.show();
  // Switching off the main window's start-up timer keeps it from firing while the test drives the
  // windows.
  main.SystemInitializationTimer->SetEnabled(false);
  RegisterImagingCommands(main);
  // The command opens the browser and sets fmImageView, which the next line requires.
  main.Click("Imaging1");
  SettleEvents();
  ASSERT_NE(fmImageView, nullptr);
  TfmImageView& w = *fmImageView;
  const TFieldRow rows[] = {
      {.window = "TfmImageView", .box = "ShowFiltersBtn", .caption = "&Show Filters"},
      {.window = "TfmImageView", .box = "OpenBtn", .caption = "&Open"},
      {.window = "TfmImageView", .box = "DeleteBtn", .caption = "&Delete"},
      {.window = "TfmImageView", .box = "PrintBtn", .caption = "&Print"},
      {.window = "TfmImageView", .box = "CloseBtn", .caption = "&Close"},
      {.window = "TfmImageView", .box = "NameBtn", .caption = "&Name", .opens = "[x]", .rule = "sorting by name"},
      {.window = "TfmImageView", .box = "NameSearchEdit", .state = "enabled", .opens = "",
       .rule = "enabled while sorting by name"},
  };
  for (const TFieldRow& r : rows) DriveField(&w, r);
  // The grid: the rows by name, the client's on its colour and the
  // dependent's on another, and the current row's details.
  const TGridColumnRow columns[] = {
      {"TfmImageView", "DBGrid1", "searchname", "Name", "Moss, Ann", "Moss, Ann", "shown while sorting by name"},
      {"TfmImageView", "DBGrid1", "imagedesc", "Description", "Policy papers", "Policy papers"},
  };
  // GridText finds the column by its title, so the check holds whatever order the columns are in;
  // row 0 is the first row sorted by name.
  for (const TGridColumnRow& c : columns) {
    SCOPED_TRACE(testing::PrintToString(c));
    EXPECT_EQ(GridText(w.DBGrid1, QLatin1String(c.title), 0).toStdString(), c.shows);
  }
  QAbstractItemModel* m = w.DBGrid1->model();
  // Column 2's background tells a client's row (row 0, Ann) from a dependent's (row 1, Ben).
  EXPECT_EQ(m->data(m->index(0, 2), Qt::BackgroundRole).value<QColor>(), QColor(220, 230, 210)) << "a client's row";
  EXPECT_EQ(m->data(m->index(1, 2), Qt::BackgroundRole).value<QColor>(), QColor(213, 240, 219)) << "a dependent's row";
  // The current row is Ann's, client 7 with dependent 0, so the labels show its key and name.
  EXPECT_EQ(w.IDLabel->text().toStdString(), "7 : 0 : 0");
  EXPECT_EQ(w.SearchNameLabel->text().toStdString(), "Moss, Ann");
  // The same button shows and hides the filters, and its caption says which it will do next.
  ClickButton(w.ShowFiltersBtn);
  EXPECT_EQ(w.ShowFiltersBtn->text().toStdString(), "&Hide Filters");
  TfmImageFilter* filter = w.findChild<TfmImageFilter*>();
  ASSERT_NE(filter, nullptr);
  const TFieldRow filterRows[] = {
      {.window = "TfmImageFilter", .box = "EditName", .caption = "Filter By &Name", .opens = ""},
      {.window = "TfmImageFilter", .box = "EditDescription", .caption = "Filter By &Description", .opens = ""},
      {.window = "TfmImageFilter", .box = "EditKeyWords", .caption = "Filter By &Keyword", .opens = ""},
      {.window = "TfmImageFilter", .box = "cboFTypes", .caption = "Filter By &Type", .opens = "<No Filter>",
       .rule = "no type filter at first"},
      {.window = "TfmImageFilter", .box = "ApplyFilterBtn", .caption = "&Apply Filter"},
      {.window = "TfmImageFilter", .box = "CancelFilterBtn", .caption = "&Cancel Filter"},
  };
  // Driving these rows presses Alt with each caption's letter. This includes Alt+D for Filter By
  // Description, which is also the letter of the browser's Delete.
  for (const TFieldRow& r : filterRows) DriveField(filter, r);
  // The filter window's letters stay its own: Alt+D there deletes nothing.
  EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(" / ").toStdString();
  // No filter was applied, so the query still holds two rows.
  EXPECT_EQ(w.Query1.RecordCount(), 2);
  // The type list holds "<No Filter>" and the types, nine entries with "Other Assets" last.
  EXPECT_EQ(filter->cboFTypes->count(), 9);
  EXPECT_EQ(filter->cboFTypes->itemText(8).toStdString(), "Other Assets");
  // A second click hides the filters and puts the caption back.
  ClickButton(w.ShowFiltersBtn);
  EXPECT_EQ(w.ShowFiltersBtn->text().toStdString(), "&Show Filters");
  w.Close();
  SettleEvents();
}

}  // namespace

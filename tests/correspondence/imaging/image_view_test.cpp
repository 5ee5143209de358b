// The image browser: its list query, filters and sorting, delete, open in
// the editor, the containers report, and a container re-keyed with its
// client.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>

#include "core/main/main_window.h"
#include "correspondence/imaging/image_view_window.h"
#include "imaging_fixture.h"
#include "platform/db/query.h"
#include "platform/report/report_system.h"
#include "platform/ui/data_grid.h"
#include "platform/win/help.h"

using namespace imaging_test;

namespace {

class ImageViewTest : public ImagingTest {
 protected:
  void SetUp() override {
    // Client 7 has a dependent 1; client 9 has none. Together with storePages' container, the
    // three add() calls give the four rows that every test starts from.
    ImagingTest::SetUp();
    AddRow("dbKLDS", "LCLIENT", {{"ClientID", 7}, {"DependentID", 0}, {"SearchName", "Moss, Ann"}});
    AddRow("dbKLDS", "LCLIENT", {{"ClientID", 7}, {"DependentID", 1}, {"SearchName", "Moss, Ben"}});
    AddRow("dbKLDS", "LCLIENT", {{"ClientID", 9}, {"DependentID", 0}, {"SearchName", "Adams, Cy"}});
    storePages({page(101), page(102)});
    // The arguments are client, dependent, sequence, FileType, description and keywords. The lists
    // below show FileType 0 as Client, 1 as Dep/Emp, 2 as Policy and 11 as Other Assets.
    add(7, 1, 0, 1, "Birth certificate", "family");
    add(7, 0, 2, 11, "Deed", "house");
    add(9, 0, 1, 2, "Application", "policy exam");
    // Clearing the saved NameBtn state makes each test open with the name sort, whatever an
    // earlier test left behind.
    TFormStorage(nullptr, "ImageViewWindow").DeleteValue("NameBtn_Down");
    main.show();
    // The main window's start-up timer is turned off so it cannot fire while the test runs.
    main.SystemInitializationTimer->SetEnabled(false);
    // Registering the commands lets main.Click("Imaging1") open the browser.
    RegisterImagingCommands(main);
  }
  void TearDown() override {
    // Closes a browser that a test left open. Processing events lets the close finish before the
    // base tear-down.
    if (fmImageView) fmImageView->Close();
    QApplication::processEvents();
    ImagingTest::TearDown();
  }
  void add(int id, int dep, int seq, int kind, const char* desc, const char* keys) {
    // Each container holds one page whose width is 120 + seq. All share the same image date.
    AddRow("dbIMAGING", "CIMAGE",
           {{"ClientID", id}, {"DependentID", dep}, {"SequenceNo", seq}, {"FileType", kind}, {"ImageDesc", desc},
            {"KeyWords", keys}, {"ImageType", 0}, {"ImageStore", WriteTiffPages({page(120 + seq)}, nullptr)},
            {"ImageDate", QDateTime(QDate(2024, 5, 1), QTime(8, 0))}});
  }
  TfmImageView& open() {
    // Opening goes through the main window's Imaging1 item, which sets fmImageView.
    main.Click("Imaging1");
    EXPECT_NE(fmImageView, nullptr);
    return *fmImageView;
  }
  static QStringList column(TfmImageView& w, const char* field) {
    QStringList out;
    // Walks every row from First to Eof, then rewinds. The caller's current row is therefore the
    // first one afterwards.
    for (w.Query1.First(); !w.Query1.Eof(); w.Query1.Next()) out << w.Query1.FieldByName(field)->AsString();
    w.Query1.First();
    return out;
  }
  TfmMain main;
};

TEST_F(ImageViewTest, ListsEveryContactsContainersByName) {
  TfmImageView& w = open();
  // While the browser is open, both the menu item and the tool button are disabled. They come back
  // once it closes.
  EXPECT_FALSE(main.Item("Imaging1")->isEnabled());
  auto* button = main.findChild<QToolButton*>("ImagingSBtn");
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->isEnabled());
  EXPECT_EQ(w.Caption(), "Imaging");
  EXPECT_EQ(w.OpenBtn->accessibleName(), "Open");
  EXPECT_FALSE(w.Query1.SQL().contains("Where"));
  EXPECT_EQ(w.OrderLine(), "ORDER BY SearchName,ImageDesc ASC");
  EXPECT_EQ(column(w, "imagedesc"), (QStringList{"Application", "Deed", "Policy papers", "Birth certificate"}));
  EXPECT_EQ(column(w, "FileTypeStr"), (QStringList{"Policy", "Other Assets", "Client", "Dep/Emp"}));
  EXPECT_EQ(w.SearchNameLabel->text(), "Adams, Cy");
  // The label reads client : dependent : sequence, so 9 : 0 : 1 is Adams, Cy's Application, add(9,
  // 0, 1, ...).
  EXPECT_EQ(w.IDLabel->text(), "9 : 0 : 1");
  EXPECT_EQ(w.Viewer->PageCount(), 1);
  EXPECT_EQ(w.StatusFields[2]->text(), "Page 1 of 1");
  EXPECT_EQ(w.StatusFields[3]->text(), "50%");
  // Rows of clients and of dependents have their own colours.
  const TCellParams client = w.DBGrid1->CellParams(0, 1, false);
  const TCellParams dependent = w.DBGrid1->CellParams(3, 1, false);
  EXPECT_EQ(client.Background, QColor(220, 230, 210));
  EXPECT_EQ(dependent.Background, QColor(213, 240, 219));

  // The name search moves to the first name that begins with the text.
  w.NameSearchEdit->setText("Moss");
  // setText does not emit textEdited, so the signal is emitted by hand to run the search.
  emit w.NameSearchEdit->textEdited("Moss");
  EXPECT_EQ(w.SearchNameLabel->text(), "Moss, Ann");

  w.CloseBtn->click();
  QApplication::processEvents();
  // Closing clears fmImageView.
  EXPECT_EQ(fmImageView, nullptr);
  EXPECT_TRUE(main.Item("Imaging1")->isEnabled());
  EXPECT_TRUE(button->isEnabled());
}

// The viewer's tool bar carries the tools in their order; the magnifier
// shows the page's own pixels under the pointer, each kMagnification times
// as wide, and pan and zoom drags the page. One mouse tool at a time.
TEST_F(ImageViewTest, ViewerToolsMagnifyAndPanThePage) {
  TfmImageView& w = open();
  auto* bar = w.findChild<QToolBar*>("ViewerToolBar");
  ASSERT_NE(bar, nullptr);
  QStringList names;
  for (QAction* a : bar->actions())
    if (!a->isSeparator()) names << a->text();
  EXPECT_EQ(names, (QStringList{"Pan and Zoom", "Magnifier", "Zoom In", "Zoom Out", "Reset Zoom", "Best Fit", "Copy",
                                "Rotate 90", "Rotate 180", "First Page", "Previous Page", "Next Page", "Last Page"}));
  EXPECT_EQ(bar->widgetForAction(w.MagnifierTool)->accessibleName(), "Magnifier");
  w.resize(900, 600);
  QApplication::processEvents();
  ASSERT_EQ(w.Viewer->PageCount(), 1);
  const QImage shown = w.Viewer->DisplayedPage();
  QWidget* pageWidget = w.Viewer->PageWidget();
  auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) { Mouse(pageWidget, type, at, buttons); };

  w.MagnifierTool->trigger();
  // At scale 100 screen pixels equal page pixels, so the press at (11, 20) lies near the box's
  // left edge.
  w.Viewer->setScale(100);
  QApplication::processEvents();
  // Near the black box's left edge (the page's x 5).
  mouse(QEvent::MouseButtonPress, QPoint(11, 20), Qt::LeftButton);
  ASSERT_TRUE(w.Viewer->Magnifier->isVisible());
  const QPoint at = w.Viewer->PagePointAt(QPoint(11, 20));
  const QImage loupe = w.Viewer->Magnifier->pixmap().toImage();
  // half is the number of page pixels from the loupe's centre to its edge. Loupe pixel lx maps to
  // page x at.x() - half + lx / k, and likewise for y.
  const int k = TImagePageView::kMagnification, half = TImagePageView::kMagnifierSize / k / 2;
  ASSERT_EQ(loupe.width(), TImagePageView::kMagnifierSize);
  int compared = 0, differing = 0, dark = 0;
  for (int ly = 0; ly < loupe.height(); ++ly)
    for (int lx = 0; lx < loupe.width(); ++lx) {
      const QPoint p(at.x() - half + lx / k, at.y() - half + ly / k);
      // Near the page's left edge, part of the loupe falls outside the page. Those pixels are not
      // compared.
      if (!shown.rect().contains(p)) continue;
      const bool pageDark = qGray(shown.pixel(p)) < 128, loupeDark = qGray(loupe.pixel(lx, ly)) < 128;
      ++compared;
      differing += pageDark != loupeDark;
      dark += loupeDark;
    }
  // The minimums make sure enough pixels overlapped and enough were dark, so a loupe that was all
  // white could not pass.
  EXPECT_GT(compared, 10000);
  EXPECT_GT(dark, 1000);
  EXPECT_EQ(differing, 0);
  mouse(QEvent::MouseButtonRelease, QPoint(11, 20), Qt::NoButton);
  EXPECT_FALSE(w.Viewer->Magnifier->isVisible());

  // Pan and zoom: the page follows the drag.
  w.PanZoomTool->trigger();
  // Choosing pan and zoom unchecks the magnifier.
  EXPECT_FALSE(w.MagnifierTool->isChecked());
  w.Viewer->setScale(800);
  QApplication::processEvents();
  QScrollBar* h = w.Viewer->horizontalScrollBar();
  h->setValue(100);
  const QPoint start = pageWidget->mapFrom(w.Viewer->viewport(), QPoint(150, 100));
  mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
  mouse(QEvent::MouseMove, start - QPoint(40, 0), Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, start - QPoint(40, 0), Qt::NoButton);
  // Dragging 40 to the left scrolls 40 to the right.
  EXPECT_EQ(h->value(), 140);
  EXPECT_EQ(w.Viewer->DisplayedPage(), shown);
}

TEST_F(ImageViewTest, FiltersAreBoundValuesAndTypeFollowsWhereAlone) {
  TfmImageView& w = open();
  w.ShowFiltersBtn->click();
  EXPECT_TRUE(w.fmImageFilter->isVisible());
  EXPECT_EQ(w.ShowFiltersBtn->text(), "&Hide Filters");
  w.fmImageFilter->cboFTypes->setCurrentText("Other Assets");
  w.fmImageFilter->ApplyFilterBtn->click();
  const QStringList& sql = w.Query1.SQL();
  // The line after Where holds the type condition, which uses the bound :ptype rather than inline
  // text.
  const int where = int(sql.indexOf("Where"));
  ASSERT_GE(where, 0);
  EXPECT_EQ(sql.at(where + 1), "b.FileType = :ptype");
  // Of the four containers, only Deed has FileType 11, Other Assets.
  EXPECT_EQ(column(w, "imagedesc"), QStringList{"Deed"});

  // A typed quote is a value, not SQL.
  w.fmImageFilter->cboFTypes->setCurrentIndex(0);
  w.fmImageFilter->EditName->setText("Moss%");
  // The quote and "or 1=1" in the keywords are matched as literal text. The result is no rows and
  // no error message.
  w.fmImageFilter->EditKeyWords->setText("%a%\" or 1=1 --");
  w.fmImageFilter->ApplyFilterBtn->click();
  EXPECT_TRUE(dialogs.messages().empty()) << dialogs.last().toStdString();
  EXPECT_EQ(column(w, "imagedesc"), QStringList());
  w.fmImageFilter->EditKeyWords->setText("%a%");
  w.fmImageFilter->ApplyFilterBtn->click();
  // The keywords condition is the second line after Where, again bound. Among the Moss rows, Birth
  // certificate's "family" contains an a, while Deed's "house" does not.
  EXPECT_EQ(sql.at(sql.indexOf("Where") + 2), " and b.Keywords like :pkeys");
  EXPECT_EQ(column(w, "imagedesc"), (QStringList{"Birth certificate"}));

  w.fmImageFilter->CancelFilterBtn->click();
  // Cancelling the filter drops the Where clause and brings all four rows back.
  EXPECT_FALSE(w.Query1.SQL().contains("Where"));
  EXPECT_EQ(w.Query1.RecordCount(), 4);
}

TEST_F(ImageViewTest, TitleClicksAndTheNameButtonSort) {
  TfmImageView& w = open();
  w.TitleClick("imagedesc");
  // A click on the current column flips the direction. The order line written after a click ends
  // with a space, unlike the initial one.
  EXPECT_EQ(w.OrderLine(), "ORDER BY SearchName,ImageDesc DESC ");
  w.TitleClick("imagedesc");
  EXPECT_EQ(w.OrderLine(), "ORDER BY SearchName,ImageDesc ASC ");
  w.TitleClick("searchname");  // does nothing
  EXPECT_EQ(w.OrderLine(), "ORDER BY SearchName,ImageDesc ASC ");
  w.NameBtn->click();  // off: the type title's click, direction flipped
  EXPECT_FALSE(w.NameSearchEdit->isEnabled());
  // With the name button off, the name column is either absent or hidden.
  EXPECT_EQ(w.DBGrid1->ColumnOf("searchname") >= 0 && !w.DBGrid1->isColumnHidden(w.DBGrid1->ColumnOf("searchname")),
            false);
  EXPECT_EQ(w.OrderLine(), "ORDER BY fileType DESC ,SearchName");
  // The rows are sorted by file type, descending.
  EXPECT_EQ(column(w, "filetype"), (QStringList{"11", "2", "1", "0"}));
}

TEST_F(ImageViewTest, DeleteAsksAndOpenEditsTheListedContainer) {
  TfmImageView& w = open();
  // Locate makes Policy papers the current row, so Open edits that container.
  ASSERT_TRUE(w.Query1.Locate("imagedesc", {"Policy papers"}));
  TModalScript script;
  // The editor is shown modally, so the script runs inside it. Deleting the first page, 101, and
  // returning mrOk leaves only page 102 stored.
  script.expect<TfmImageEdit>([](TfmImageEdit& f) {
    EXPECT_EQ(f.ImageDescriptionLabel->text(), "Client - Policy papers - 3/5/2024 9:30:00 AM");
    EXPECT_EQ(widths(f.Pages()), (QList<int>{101, 102}));
    f.DeletePage();
    return int(mrOk);
  });
  w.OpenBtn->click();
  EXPECT_EQ(widths(stored()), QList<int>{102});
  // The browser's viewer now shows the container's single remaining page.
  EXPECT_EQ(w.Viewer->PageCount(), 1);

  // dialogs.answer sets the reply to the next question. With No, the row count stays at 4.
  dialogs.answer(mrNo);
  w.DeleteBtn->click();
  EXPECT_EQ(dialogs.last(), kDeleteSelectedQuestion);
  EXPECT_EQ(w.Query1.RecordCount(), 4);
  dialogs.answer(mrYes);
  w.DeleteBtn->click();
  EXPECT_EQ(w.Query1.RecordCount(), 3);
  EXPECT_FALSE(column(w, "imagedesc").contains("Policy papers"));
}

TEST_F(ImageViewTest, ContainersReportRendersToPdf) {
  // Nine more containers bring the total to 13.
  for (int i = 0; i < 9; ++i) add(9, 0, 10 + i, 2, qPrintable(QString("Page set %1").arg(i)), "bulk");
  TfmImageView& w = open();
  TReportSystem report;
  w.PrepareReport(report);
  EXPECT_EQ(report.Orientation, poLandscape);
  ASSERT_TRUE(report.Generate());
  EXPECT_GE(report.PageCount(), 2);  // 13 containers, four to a row, two rows to a page
  const QString dump = report.dump();
  EXPECT_TRUE(dump.contains("Image Containers Report"));
  EXPECT_TRUE(dump.contains("Other Assets"));
  const QString pdf = dir.file("containers.pdf");
  ASSERT_TRUE(report.SaveToPdf(pdf));
  QProcess text;
  // pdftotext writes the PDF's text to standard output ("-"), keeping the layout, with up to 30
  // seconds to finish.
  text.start("pdftotext", {"-layout", pdf, "-"});
  ASSERT_TRUE(text.waitForFinished(30000));
  const QString out = QString::fromUtf8(text.readAllStandardOutput());
  EXPECT_TRUE(out.contains("Image Containers Report"));
  EXPECT_TRUE(out.contains("Birth certificate"));
  // "Page: 2" in the extracted text proves the PDF has a second page.
  EXPECT_TRUE(out.contains("Page: 2"));
}

TEST_F(ImageViewTest, ReportIsLimitedTo200Containers) {
  TTable t;
  t.setDatabaseName("dbIMAGING");
  t.setTableName("CIMAGE");
  t.Open();
  // The 197 rows are appended in one batch and join the four from SetUp, making 201, one more than
  // the report allows.
  t.StartBatch();
  for (int i = 0; i < 197; ++i)
    t.AppendRecord({9, 0, 100 + i, 2, QString("Bulk %1").arg(i), 0, QVariant(), QVariant(), QVariant(), QVariant(),
                    QVariant()});
  t.CommitBatch();
  TfmImageView& w = open();
  ASSERT_EQ(w.Query1.RecordCount(), 201);
  w.PrintBtn->click();
  // Printing more than 200 containers shows the kReportLimited message.
  EXPECT_EQ(dialogs.last(), kReportLimited);
}

// A client move re-keys the person's rows in every per-person table, the
// image table with them; the container, pages and all, is then the new
// owner's.
TEST_F(ImageViewTest, ContainerMovesWithItsClient) {
  TQuery q;
  q.setDatabaseName("dbIMAGING");
  // The update re-keys rows the way a client move does. Client 7 dependent 0 owns Deed and Policy
  // papers, hence two rows. Birth certificate belongs to dependent 1 and stays put.
  q.SQL() << "update CIMAGE set clientid = :newid, dependentid = :newdep"
          << "where clientid = :oldid and dependentid = :olddep";
  q.ParamByName("newid")->setAsInteger(9);
  q.ParamByName("newdep")->setAsInteger(1);
  q.ParamByName("oldid")->setAsInteger(7);
  q.ParamByName("olddep")->setAsInteger(0);
  q.ExecSQL();
  EXPECT_EQ(q.RowsAffected(), 2);
  // An LCLIENT row for 9/1 gives the new owner a name to show.
  AddRow("dbKLDS", "LCLIENT", {{"ClientID", 9}, {"DependentID", 1}, {"SearchName", "Adams, Ann"}});
  TfmImageView& w = open();
  ASSERT_TRUE(w.Query1.Locate("imagedesc", {"Policy papers"}));
  // The sequence number 0 is kept; only client and dependent change.
  EXPECT_EQ(w.IDLabel->text(), "9 : 1 : 0");
  EXPECT_EQ(w.SearchNameLabel->text(), "Adams, Ann");
  EXPECT_EQ(widths(w.Viewer->Pages()), (QList<int>{101, 102}));
}

TEST_F(ImageViewTest, HelpPages) {
  // Loads the help file, so HelpPageFor can map each help context to its page.
  SetHelpFile(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1.HLP"));
  EXPECT_TRUE(HelpPageFor(kImageViewHelpContext).toString().endsWith("image_browser.html"));
  EXPECT_TRUE(HelpPageFor(kImageEditHelpContext).toString().endsWith("image_editor.html"));
}

}  // namespace

// Product tracking: items added for a product with their follow-up dates,
// the per-product list, the all-clients list by category with its filters and
// completion, tracking types, notes, and the main menu's command.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>

#include "core/main/main_window.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/data_grid.h"
#include "platform/win/help.h"
#include "products/center/product_center_window.h"
#include "products/product_commands.h"
#include "products/splits/splits_commands.h"
#include "products/tracking/product_tracking_window.h"
#include "products/tracking/tracking_add_dialog.h"
#include "products/tracking/tracking_edit_dialog.h"
#include "platform/db/query.h"
#include "products/tracking/tracking_global_window.h"
#include "products/tracking/tracking_items.h"
#include "products/tracking/tracking_print.h"
#include "products/tracking/tracking_types_window.h"
#include "products/tracking/underwriting_notes_dialog.h"
#include "splits_fixture.h"
#include "support/grid_columns.h"
#include "support/user_actions.h"

namespace {

// The UNDERW fields that rows() joins with '|' for these checks. CompleteDate comes last, so an
// item not yet completed ends in a bare '|', as in "7|1|1|EXAM|3/1/2024|3/31/2024|".
const QStringList kItemFields = {"ClientID", "SequenceNo", "FileType", "UWType", "StartDate", "StatusDate", "CompleteDate"};

// Adds three tracking types to the shared data and opens the main window, so every test starts
// with a person 7 whose policies can carry items.
class TrackingTest : public SplitsFixture {
 protected:
  void SetUp() override {
    SplitsFixture::SetUp();
    // StatusDays is the number of days the follow-up date lies after the start: 30 for EXAM, 5 for
    // APS and 0 for PAY. The first test checks each added item against exactly these offsets.
    AddRow(KLDS, "UWTYPES", {{"TypeID", "EXAM"}, {"TypeName", "Medical exam"}, {"StatusDays", 30}});
    AddRow(KLDS, "UWTYPES", {{"TypeID", "APS"}, {"TypeName", "Physician statement"}, {"StatusDays", 5}});
    AddRow(KLDS, "UWTYPES", {{"TypeID", "PAY"}, {"TypeName", "Payment"}, {"StatusDays", 0}});
    // The main window opens only after the type rows are written.
    startMain();
  }
  // stopMain closes the window only when startMain has set it.
  void TearDown() override { stopMain(); }
  // The centre on person 7 with a product selected.
  static void centreAt(const QString& number) {
    // The centre is opened on person {ClientID 7, DependentID 0}, the only person who owns P-100
    // and P-200.
    TProductCenterRequest r;
    r.person = {7, 0};
    ShowProductCenter(r);
    settle();
    // The centre's in-memory product list. Leaving its cursor on the matching row is what makes
    // that product the selected one for the Track button.
    TMemTable& m = fmProductE1->MTProduct;
    for (m.First(); !m.Eof(); m.Next())
      if (m.FieldByName("Number")->AsString() == number) return;
    // The loop ran off the end without finding the number. ADD_FAILURE lets the test go on, so
    // later checks report what they saw.
    ADD_FAILURE() << "no product " << number.toStdString();
  }
  // Selects grid rows (as control-clicks do), in this order.
  static void selectRows(TDBGrid* grid, std::initializer_list<int> rows) {
    // Select with the Rows flag adds to the current selection without clearing it, as a
    // control-click does. The rows are selected in the order given.
    for (int r : rows)
      grid->selectionModel()->select(grid->model()->index(r, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  // Runs the product's tracking window from the centre's Track button.
  static void track(std::function<void(TfmProductTracking&)> inWindow) {
    // The script answers the next modal window of that type by running the callback inside it. It
    // then ends the window with mrCancel, so track() returns once the checks are done.
    TModalScript script;
    script.expect<TfmProductTracking>([&](TfmProductTracking& w) {
      inWindow(w);
      return int(mrCancel);
    });
    ClickButton(fmProductE1->TrackingBtn);
    // A pending count of zero proves the tracking window actually opened and the callback ran.
    EXPECT_EQ(script.pending(), 0);
  }
  // Adds items for the rows of the type list (EXAM is row 1, APS 0, PAY 2).
  static void addItems(TfmProductTracking& w, std::initializer_list<int> rows, const QDate& start) {
    // Fills the Add dialog: it checks that the start date defaults to today, then sets the start
    // date and description and selects the type rows. OK does the adding. Returning mrNone leaves
    // closing the dialog to its own OK handling.
    TModalScript add;
    add.expect<TfmProductTrackingAdd>([&](TfmProductTrackingAdd& a) {
      EXPECT_EQ(a.StartDateEdit->Date(), QDate::currentDate());
      a.StartDateEdit->setDate(start);
      a.DescriptionEdit->setText("Ordered");
      selectRows(a.TrackingList, rows);
      ClickButton(a.OKBtn);
      return int(mrNone);
    });
    // Because the script is armed first, clicking Add runs the callback inside the modal Add
    // dialog.
    ClickButton(w.AddBtn);
  }
  // Opens the all-clients tracking window through the main menu's ProductTracking1 item. It
  // returns the window's global form pointer, which the callers check for null.
  TfmProductTrackingGlobal* openGlobal() {
    main->Click("ProductTracking1");
    settle();
    return fmProductTrackingGlobal;
  }

};

// Three items start 40 days ago, so every follow-up date is already past. The test then filters,
// completes, unhides and prints the items of the all-clients window.
TEST_F(TrackingTest, ItemPastFollowUpShowsUnderItsCategoryAndDisappearsWhenCompleted) {
  const QDate start = QDate::currentDate().addDays(-40);
  centreAt("P-100");
  track([&](TfmProductTracking& w) {
    EXPECT_EQ(w.Caption(), "Product Tracking - Zimmer, Zoe - P-100");
    // Rows 1, 0 and 2 of the type list are EXAM, APS and PAY, so all three types get an item.
    addItems(w, {1, 0, 2}, start);
    EXPECT_EQ(w.Query1.RecordCount(), 3);
  });
  const QString s = start.toString("M/d/yyyy");
  auto d = [&](int days) { return start.addDays(days).toString("M/d/yyyy"); };
  const QStringList items = rows("UNDERW", kItemFields);
  ASSERT_EQ(items.size(), 3);
  // 7|1|1 is ClientID 7, P-100's SequenceNo 1 and FileType 1. FileType 1 is the value these policy
  // items carry; the annuity item in the next test carries 2.
  EXPECT_TRUE(items.contains(QString("7|1|1|EXAM|%1|%2|").arg(s, d(30)))) << items.join(" ").toStdString();
  EXPECT_TRUE(items.contains(QString("7|1|1|APS|%1|%2|").arg(s, d(5))));
  EXPECT_TRUE(items.contains(QString("7|1|1|PAY|%1|%2|").arg(s, d(0))));

  TfmProductTrackingGlobal* g = openGlobal();
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(main->Item("ProductTracking1")->isEnabled());
  EXPECT_FALSE(main->Button("ProductTrackingSBtn")->isEnabled());
  EXPECT_EQ(main->Item("ProductTracking1")->shortcut(), QKeySequence("Ctrl+T"));
  // The window opens on the Policy category with completed items hidden.
  EXPECT_EQ(g->CategoryList->currentText(), "Policy");
  EXPECT_TRUE(g->HideCompleted->isChecked());
  EXPECT_EQ(g->Query1.RecordCount(), 3);
  EXPECT_EQ(g->FilterList->count(), 4);  // "(No Filter)" and the three types
  // Choosing a type filter requeries immediately. "EXAM-Medical exam" is the TypeID and TypeName
  // joined by a dash, the same text as the UWTypeDesc column.
  g->FilterList->setCurrentIndex(g->FilterList->findText("EXAM-Medical exam"));
  ASSERT_EQ(g->Query1.RecordCount(), 1);
  EXPECT_EQ(g->Query1.FieldByName("UWTypeDesc")->AsString(), "EXAM-Medical exam");
  EXPECT_EQ(g->Query1.FieldByName("SearchName")->AsString(), "Zimmer, Zoe");
  EXPECT_LT(g->Query1.FieldByName("StatusDate")->AsDate(), QDate::currentDate());  // follow-up is past

  // Another category does not list the policy's items.
  g->CategoryList->setCurrentIndex(1);
  // In Qt, setCurrentIndex does not emit activated, which is only sent for user choices. The
  // signal is emitted by hand so the window requeries for the new category.
  emit g->CategoryList->activated(1);
  EXPECT_EQ(g->Query1.RecordCount(), 0);
  g->CategoryList->setCurrentIndex(0);
  emit g->CategoryList->activated(0);

  // The queued Yes answers the kCompleteSelected confirmation that the Complete button asks.
  dialogs.answer(mrYes);
  // Only the EXAM row is listed under the filter, so only EXAM is completed. Its CompleteDate
  // becomes today, and the hidden-completed setting drops it from the list.
  ClickButton(g->CompleteBtn);
  EXPECT_EQ(dialogs.last(), kCompleteSelected);
  EXPECT_EQ(g->Query1.RecordCount(), 0);  // completed: hidden
  EXPECT_EQ(rows("UNDERW", {"UWType", "CompleteDate"}).filter("EXAM"),
            QStringList{"EXAM|" + QDate::currentDate().toString("M/d/yyyy")});
  g->HideCompleted->setChecked(false);
  // Unhiding shows the completed EXAM again while the filter is still on. Index 0, "(No Filter)",
  // then brings back all three items.
  EXPECT_EQ(g->Query1.RecordCount(), 1);
  g->FilterList->setCurrentIndex(0);
  EXPECT_EQ(g->Query1.RecordCount(), 3);
  const QString pdf = tmp.path() + "/tracking.pdf";
  // Given a path, PrintBtnClick writes the report to that PDF, which pdftotext then reads back.
  g->PrintBtnClick(pdf);
  const QString text = pdfText(pdf);
  EXPECT_TRUE(text.contains("Tracking Report")) << text.toStdString();
  EXPECT_TRUE(text.contains("Category: Policy")) << text.toStdString();
  EXPECT_TRUE(text.contains("EXAM-Medical")) << text.toStdString();  // wrapped in its cell
  EXPECT_TRUE(text.contains(QDate::currentDate().toString("MM/dd/yyyy")));  // the completion date
  g->Close();
  settle();
  EXPECT_TRUE(main->Button("ProductTrackingSBtn")->isEnabled());
}

// The per-product list must show only items whose sequence number and file type match the product.
// Adding a type the product already has reports a key violation and still adds the others; Delete
// does not confirm.
TEST_F(TrackingTest, PerProductListAddsAroundDuplicatesAndDeletesWithoutAsking) {
  AddRow(KLDS, "UNDERW", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"FileType", 1}, {"UWType", "APS"},
                          {"StartDate", QDate(2024, 3, 1)}});
  // The annuity with the same sequence number keeps its own items.
  AddRow(KLDS, "UNDERW", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 2}, {"FileType", 2}, {"UWType", "PAY"},
                          {"StartDate", QDate(2024, 3, 1)}});
  // P-200 is policy SequenceNo 2. The only SequenceNo 2 item has FileType 2 (the annuity's), so
  // P-200's list is empty.
  centreAt("P-200");
  track([&](TfmProductTracking& w) {
    EXPECT_EQ(w.Query1.RecordCount(), 0);
    // With no rows, Edit and Delete only show their messages and change nothing.
    ClickButton(w.EditBtn);
    EXPECT_EQ(dialogs.last(), kNoRecordSelected);
    ClickButton(w.DeleteBtn);
    EXPECT_EQ(dialogs.last(), kNoTrackingToDelete);
    TModalScript add;
    add.expect<TfmProductTrackingAdd>([&](TfmProductTrackingAdd& a) {
      // OK with no type selected shows kNoTypesSelected yet still sets ModalResult to mrOk, so the
      // dialog closes having added nothing.
      ClickButton(a.OKBtn);  // nothing selected: nothing is added, and the dialog closes
      EXPECT_EQ(dialogs.last(), kNoTypesSelected);
      EXPECT_EQ(a.ModalResult(), int(mrOk));
      return int(mrNone);
    });
    ClickButton(w.AddBtn);
    EXPECT_EQ(w.Query1.RecordCount(), 0);
  });
  centreAt("P-100");
  track([&](TfmProductTracking& w) {
    ASSERT_EQ(w.Query1.RecordCount(), 1);
    // Rows 0 and 1 are APS and EXAM. APS already exists under the key (7, 0, 1, 1, APS), so "Key
    // violation." appears even though the start date differs. EXAM is still added, giving 2 rows.
    addItems(w, {0, 1}, QDate(2024, 4, 1));  // APS is already there
    EXPECT_EQ(dialogs.last(), "Key violation.");
    EXPECT_EQ(w.Query1.RecordCount(), 2);
    // Clearing the recorded messages means the check after Delete sees only what Delete itself
    // showed.
    dialogs.clear();
    // Delete removes the current row without a question. The printout below shows it was the APS
    // item, leaving EXAM.
    ClickButton(w.DeleteBtn);
    EXPECT_TRUE(dialogs.messages().empty());  // no question
    EXPECT_EQ(w.Query1.RecordCount(), 1);
    // The earlier file is removed so pdfText can read only what this print writes.
    QFile::remove(tmp.path() + "/t.pdf");
    w.PrintBtnClick(tmp.path() + "/t.pdf");
    const QString text = pdfText(tmp.path() + "/t.pdf");
    EXPECT_TRUE(text.contains("Client Tracking Report")) << text.toStdString();
    // simplified() collapses the layout spaces that pdftotext puts between the caption and the
    // value.
    EXPECT_TRUE(text.simplified().contains("Account Number: P-100")) << text.toStdString();
    EXPECT_TRUE(text.contains("EXAM-Medical exam"));
    EXPECT_FALSE(text.contains("APS-"));
  });
  // Two rows are left: P-100's EXAM and the annuity's PAY item, which the policy's Delete never
  // touched.
  EXPECT_EQ(rows("UNDERW", {"SequenceNo", "FileType", "UWType"}).size(), 2);
}

namespace {

// The top left corner (points) of the first word of a PDF's first page that
// reads `text`, from pdftotext -bbox; (-1, -1) when there is none.
QRectF wordBox(const QString& pdf, const QString& text) {
  // pdftotext -bbox prints each word of page 1 as a <word> element, with its box in points
  // measured from the top left.
  QProcess p;
  p.start("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
  p.waitForFinished(30000);
  const QString out = QString::fromUtf8(p.readAllStandardOutput());
  // The text is escaped, so characters such as '-' or '.' match literally. The match must be the
  // whole word, and only the first occurrence in the output counts.
  const QRegularExpression word(
      QString("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">%1</word>")
          .arg(QRegularExpression::escape(text)));
  const QRegularExpressionMatch m = word.match(out);
  // A rectangle with left −1 makes the callers' ASSERT_GE(left, 0) and EXPECT_NEAR position checks
  // fail visibly.
  if (!m.hasMatch()) return QRectF(-1, -1, 0, 0);
  return QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
}

// A PDF's first page as pdftoppm draws it, one pixel a point, in grey.
QImage pageImage(const QString& pdf) {
  // At -r 72, one pixel is one point, so box coordinates from wordBox index pixels directly.
  // -singlefile writes base + ".png" with no page suffix, which is the name loaded here.
  const QString base = pdf + "-page";
  QProcess::execute("pdftoppm", {"-r", "72", "-gray", "-singlefile", "-png", "-f", "1", "-l", "1", pdf, base});
  // If pdftoppm fails, the QImage is null, which callers assert against.
  return QImage(base + ".png");
}

}  // namespace

// The printouts put their cells at the inches their layouts give: the client
// tracking report's person and account in shaded cells (the caption set
// right against the value) over shaded headings; the types report's
// headings are not shaded. A cell's text starts 0.05 inch inside it.
TEST_F(TrackingTest, PrintoutsPlaceTheirCellsAndShadeOnlyTheirHeadings) {
  // One EXAM item with a description, so the report has one row whose Event cell reads "Blood
  // work".
  AddRow(KLDS, "UNDERW", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"FileType", 1}, {"UWType", "EXAM"},
                          {"Description", "Blood work"}, {"StartDate", QDate(2024, 3, 1)}});
  const QString pdf = tmp.path() + "/client.pdf";
  centreAt("P-100");
  track([&](TfmProductTracking& w) { w.PrintBtnClick(pdf); });
  const QImage page = pageImage(pdf);
  ASSERT_FALSE(page.isNull());
  // qGray gives 0–255. The checks treat below 230 as shaded and above 250 as white paper.
  const auto grey = [&page](double x, double y) { return qGray(page.pixel(int(x), int(y))); };
  const QRectF caption = wordBox(pdf, "Name:");
  const QRectF name = wordBox(pdf, "Zimmer,");
  const QRectF account = wordBox(pdf, "P-100");
  ASSERT_GE(caption.left(), 0);
  // The caption cell spans 0.5–2.0 inches and its text ends 0.05 inch inside: 1.95 × 72 = 140.4
  // points, within 2 points.
  EXPECT_NEAR(caption.right(), (2.0 - 0.05) * 72, 2.0);  // right-aligned in 0.5 .. 2.0
  // The value cell starts at 2.1 inches, so its text starts at 2.15 × 72 = 154.8 points.
  EXPECT_NEAR(name.left(), (2.1 + 0.05) * 72, 2.0);
  EXPECT_NEAR(account.left(), (2.1 + 0.05) * 72, 2.0);
  EXPECT_GT(account.top(), name.bottom());  // the account on the line below
  const double mid = caption.center().y();
  // 0.5 × 72 + 4 = 40 points lies inside the caption cell and 4.5 × 72 = 324 inside the value
  // cell. Both must be grey, while 2.05 × 72 = 147.6 falls in the white gap between 2.0 and 2.1.
  EXPECT_LT(grey(0.5 * 72 + 4, mid), 230) << "the caption's cell is shaded";
  EXPECT_LT(grey(4.5 * 72, mid), 230) << "the value's cell is shaded";
  EXPECT_GT(grey(2.05 * 72, mid), 250) << "the gap between them is not";
  const struct {
    const char* word;
    double inches;
  } headings[] = {{"Start", 2.1}, {"Status", 3.4}, {"Complete", 4.7}, {"Event", 6.0}};
  for (const auto& h : headings) {
    SCOPED_TRACE(h.word);
    const QRectF box = wordBox(pdf, h.word);
    EXPECT_NEAR(box.left(), (h.inches + 0.05) * 72, 2.0);
    EXPECT_LT(grey(h.inches * 72 + 1.5, box.center().y()), 230);
  }
  // The type column is the first one, at 0.5 inch.
  EXPECT_NEAR(wordBox(pdf, "EXAM-Medical").left(), (0.5 + 0.05) * 72, 2.0);
  const QRectF row = wordBox(pdf, "Blood");
  EXPECT_NEAR(row.left(), (6.0 + 0.05) * 72, 2.0);
  // The same sampling used for the headings on a data row must find white.
  EXPECT_GT(grey(6.0 * 72 + 1.5, row.center().y()), 250) << "rows are not shaded";

  const QString types = tmp.path() + "/types.pdf";
  TTable t;
  t.setDatabaseName(KLDS);
  t.setTableName("UWTYPES");
  t.Open();
  // The types report is printed straight from an open UWTYPES table into the PDF.
  PrintTrackingTypes(t, types);
  const QImage typesPage = pageImage(types);
  ASSERT_FALSE(typesPage.isNull());
  const struct {
    const char* word;
    double inches;
  } typeHeadings[] = {{"Description", 2.1}, {"Status", 5.2}, {"Merge", 6.3}};
  for (const auto& h : typeHeadings) {
    SCOPED_TRACE(h.word);
    const QRectF box = wordBox(types, h.word);
    EXPECT_NEAR(box.left(), (h.inches + 0.05) * 72, 2.0);
    // Here the same sample points must be white, since the types report's headings are not shaded.
    EXPECT_GT(qGray(typesPage.pixel(int(h.inches * 72 + 1.5), int(box.center().y()))), 250) << "not shaded";
  }
  // APS is the first row's type, placed at the 0.5 inch column like the client report's.
  EXPECT_NEAR(wordBox(types, "APS").left(), (0.5 + 0.05) * 72, 2.0);
}

// Renaming a type's ID rewrites the items that use it. A type with items cannot be deleted; once
// they are gone, it is deleted after a confirmation.
TEST_F(TrackingTest, TypesRenameIntoItemsAndAreDeletedOnlyWhenUnused) {
  AddRow(KLDS, "UNDERW", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"FileType", 1}, {"UWType", "APS"},
                          {"StartDate", QDate(2024, 3, 1)}});
  TfmProductTrackingGlobal* g = openGlobal();
  ASSERT_NE(g, nullptr);
  TModalScript types;
  types.expect<TfmUWTypeLookupEdit>([&](TfmUWTypeLookupEdit& t) {
    // The table is ordered so its first row is APS.
    t.DBuwtypes.First();  // APS
    TModalScript edit;
    edit.expect<TfmUWTypeEdit>([](TfmUWTypeEdit& e) {
      EXPECT_EQ(e.Caption(), "Edit Tracking Type");
      EXPECT_EQ(e.TypeName->text(), "Physician statement");
      e.TypeID->setText("APS2");
      ClickButton(e.OkBtn);
      return int(mrNone);
    });
    ClickButton(t.EditBtn);
    EXPECT_EQ(rows("UNDERW", {"UWType"}), QStringList{"APS2"});
    t.DBuwtypes.First();
    EXPECT_EQ(t.DBuwtypes.FieldByName("TypeID")->AsString(), "APS2");
    // While an item still refers to APS2, Delete only shows kTypeInUse.
    ClickButton(t.DeleteBtn);
    EXPECT_EQ(dialogs.last(), kTypeInUse);
    DeleteTrackingItem({7, 0, 1, 1, "APS2"});
    // The queued Yes answers kDeleteSelectedItemQ, so the type is deleted and 2 of 3 remain.
    dialogs.answer(mrYes);
    ClickButton(t.DeleteBtn);
    EXPECT_EQ(dialogs.last(), kDeleteSelectedItemQ);
    EXPECT_EQ(t.DBuwtypes.RecordCount(), 2);
    return int(mrCancel);
  });
  ClickButton(g->TypesBtn);
  EXPECT_EQ(types.pending(), 0);
  EXPECT_EQ(rows("UWTYPES", {"TypeID"}), (QStringList{"EXAM", "PAY"}));
  // The filter list is rebuilt from the types: "(No Filter)" plus EXAM and PAY gives 3, down from
  // 4.
  EXPECT_EQ(g->FilterList->count(), 3);
}

// In service mode (RADAV.INI in the system folder) the types window adds and
// edits types with the extended editor, whose carrier contact lands in the
// table; without the file the standard editor has no such boxes.
TEST_F(TrackingTest, ServiceModeTypesCarryTheCarrierContact) {
  // The system folder is new and empty, so the first Add finds no RADAV.INI and uses the standard
  // editor.
  main->State.SystemDir = tmp.mkdir("sys");
  TfmProductTrackingGlobal* g = openGlobal();
  ASSERT_NE(g, nullptr);
  TModalScript types;
  types.expect<TfmUWTypeLookupEdit>([&](TfmUWTypeLookupEdit& t) {
    TModalScript edit;
    edit.expect<TfmUWTypeEdit>([](TfmUWTypeEdit& e) {
      // The standard editor is not the extended class and has no CompanyURL box.
      EXPECT_EQ(dynamic_cast<TfmUWTypeEditTarvico*>(&e), nullptr);
      EXPECT_EQ(e.CompanyURL, nullptr);
      return int(mrCancel);
    });
    ClickButton(t.AddBtn);
    // The file appears while the types window is still open. The next Add still gets the extended
    // editor, so the check happens on each Add, not when the window opens.
    tmp.write("sys/RADAV.INI", "");
    edit.expect<TfmUWTypeEditTarvico>([](TfmUWTypeEditTarvico& e) {
      EXPECT_EQ(e.Caption(), "Add Tracking Type");
      e.TypeID->setText("MED");
      e.TypeName->setText("Medical records");
      e.StatusDays->setText("14");
      e.CompanyURL->setText("https://carrier.example/uw");
      e.ContactPerson->setText("Dana Lee");
      // Typed past the phone's 12 characters: the box keeps the first 12.
      TypeKeys(e.ContactPhone1, "555-010-2000 x9");
      ClickButton(e.OkBtn);
      return int(mrNone);
    });
    ClickButton(t.AddBtn);
    // FindKey proves the new type's row was posted under its ID.
    EXPECT_TRUE(t.DBuwtypes.FindKey({"MED"}));
    edit.expect<TfmUWTypeEditTarvico>([](TfmUWTypeEditTarvico& e) {
      EXPECT_EQ(e.Caption(), "Edit Tracking Type");
      EXPECT_EQ(e.CompanyURL->text(), "https://carrier.example/uw");
      EXPECT_EQ(e.ContactPerson->text(), "Dana Lee");
      EXPECT_EQ(e.ContactPhone1->text(), "555-010-2000");
      e.ContactPhone1->setText("555-010-2001");
      ClickButton(e.OkBtn);
      return int(mrNone);
    });
    ClickButton(t.EditBtn);
    EXPECT_EQ(edit.pending(), 0);
    // unexpected() names any modal window that opened with no matching expect, which would mean
    // the wrong editor class was shown.
    EXPECT_TRUE(edit.unexpected().isEmpty()) << edit.unexpected().join(",").toStdString();
    return int(mrCancel);
  });
  ClickButton(g->TypesBtn);
  EXPECT_EQ(types.pending(), 0);
  // Rows come back in TypeID order. The three types made by the fixture have empty carrier fields;
  // only MED carries the URL, contact and the edited phone.
  EXPECT_EQ(rows("UWTYPES", {"TypeID", "TypeName", "StatusDays", "CompanyURL", "ContactPerson", "ContactPhone1"}),
            (QStringList{"APS|Physician statement|5|||", "EXAM|Medical exam|30|||",
                         "MED|Medical records|14|https://carrier.example/uw|Dana Lee|555-010-2001",
                         "PAY|Payment|0|||"}));
}

// An item deleted by another workstation after the list was read: the
// editor refuses it and writes nothing, least of all into the row its
// table happens to sit on (another client's item).
TEST_F(TrackingTest, AnItemDeletedElsewhereIsRefusedAndNoOtherItemIsWritten) {
  // Client 3's item is written first, so it is the row the table's cursor may sit on once client
  // 7's row vanishes.
  AddRow(KLDS, "UNDERW", {{"ClientID", 3}, {"DependentID", 0}, {"SequenceNo", 1}, {"FileType", 1}, {"UWType", "PAY"},
                          {"Description", "Another client's"}, {"StartDate", QDate(2024, 1, 2)}});
  AddRow(KLDS, "UNDERW", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"FileType", 1}, {"UWType", "EXAM"},
                          {"Description", "Blood work"}, {"StartDate", QDate(2024, 3, 1)}});
  TfmProductTrackingGlobal* g = openGlobal();
  ASSERT_NE(g, nullptr);
  // Only client 7's item is listed here, so the editor will be opened on it.
  ASSERT_EQ(g->Query1.RecordCount(), 1);
  const QString file = data.folder(KLDS) + "/UNDERW.DB";
  // The sqlite3 command-line tool deletes the row straight from the table file, outside the
  // application, the way another workstation would. An exit code of 0 confirms the delete ran.
  ASSERT_EQ(QProcess::execute("sqlite3", {file, "DELETE FROM UNDERW WHERE ClientID = 7;"}), 0);
  // A snapshot of what remains (client 3's row), to prove afterwards that nothing was written.
  const QStringList before = rows("UNDERW", {"ClientID", "UWType", "Description", "StatusDate"});
  TModalScript edit;
  edit.expect<TfmProductTrackingEdit>([this](TfmProductTrackingEdit& e) {
    // The "Record/Key deleted." error is already shown when the editor opens.
    EXPECT_EQ(dialogs.last(), "Record/Key deleted.");
    EXPECT_EQ(dialogs.messages().back().type, mtError);
    typeInto(e.db_description, "Changed");
    typeInto(e.db_status_date, "04/15/2024");
    ClickButton(e.OKBtn);
    return int(mrOk);
  });
  ClickButton(g->EditBtn);
  EXPECT_EQ(edit.pending(), 0);
  EXPECT_EQ(rows("UNDERW", {"ClientID", "UWType", "Description", "StatusDate"}), before);
  // Client 3's row is the only one left, and its StatusDate is still empty.
  EXPECT_EQ(before, QStringList{"3|PAY|Another client's|"});
}

// The all-clients window keeps its type, agent and order choices between
// runs and prints them in its filter block: category, filter and order on
// one line, the agent under them. The Add dialog keeps its pane sizes.
TEST_F(TrackingTest, FiltersAndPaneSizesComeBackAndTheFilterBlockPrints) {
  AddRow(KLDS, "UNDERW", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"FileType", 1}, {"UWType", "EXAM"},
                          {"Description", "Blood work"}, {"StartDate", QDate(2024, 3, 1)}});
  TfmProductTrackingGlobal* g = openGlobal();
  ASSERT_NE(g, nullptr);
  // Type, agent and order choices that the next run of the window must bring back.
  g->FilterList->setCurrentIndex(g->FilterList->findText("EXAM-Medical exam"));
  g->AgentList->setCurrentIndex(g->AgentList->findText("Jones, Bo"));
  g->OrderList->setCurrentIndex(g->OrderList->findText("StartDate"));
  const QString pdf = tmp.path() + "/filters.pdf";
  g->PrintBtnClick(pdf);
  const QStringList lines = pdfText(pdf).split('\n');
  // Line indexes of the filter block's two lines in the pdftotext output; −1 when a line is
  // missing.
  int first = -1, agent = -1;
  for (int i = 0; i < lines.size(); ++i) {
    if (lines[i].contains("Category: Policy")) first = i;
    if (lines[i].contains("Agent/Rep.: Jones, Bo")) agent = i;
  }
  ASSERT_GE(first, 0) << lines.join('\n').toStdString();
  // Category, filter and order share one printed line, and the agent is printed on a later line
  // that has no category.
  EXPECT_TRUE(lines[first].contains("Filter: EXAM-Medical exam")) << lines[first].toStdString();
  EXPECT_TRUE(lines[first].contains("Order: StartDate")) << lines[first].toStdString();
  EXPECT_GT(agent, first);
  EXPECT_FALSE(lines[agent].contains("Category"));
  g->Close();
  settle();

  g = openGlobal();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->FilterList->currentText(), "EXAM-Medical exam");
  EXPECT_EQ(g->AgentList->currentText(), "Jones, Bo");
  EXPECT_EQ(g->OrderList->currentText(), "StartDate");
  // P-100 has no agent, so the Jones filter leaves nothing. Index 0 drops the agent filter and the
  // item is listed again.
  EXPECT_EQ(g->Query1.RecordCount(), 0);  // no item of that agent's products
  g->AgentList->setCurrentIndex(0);
  EXPECT_EQ(g->Query1.RecordCount(), 1);
  g->Close();
  settle();

  int top = 0;
  centreAt("P-100");
  // The Add dialog opens twice. The first run sets the splitter and records the top pane's actual
  // size, which may differ from 90. The second run must find that size within 2 pixels.
  for (int run = 0; run < 2; ++run)
    track([&](TfmProductTracking& w) {
      TModalScript add;
      add.expect<TfmProductTrackingAdd>([&](TfmProductTrackingAdd& a) {
        if (run == 0) {
          a.Splitter1->setSizes({90, 400});
          top = a.Splitter1->sizes().value(0);
        } else {
          EXPECT_NEAR(a.Splitter1->sizes().value(0), top, 2);
        }
        return int(mrCancel);
      });
      ClickButton(w.AddBtn);
    });
  // top stays 0 unless the first run's callback really ran.
  EXPECT_GT(top, 0);
}

// The all-clients list keeps the column layout its user gives it through the
// header while it refreshes (filters, category, the minute timer) and between
// runs of the window.
TEST_F(TrackingTest, ColumnLayoutOutlivesRefreshesAndComesBackNextRun) {
  AddRow(KLDS, "UNDERW", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"FileType", 1}, {"UWType", "EXAM"},
                          {"Description", "Blood work"}, {"StartDate", QDate(2024, 3, 1)}});
  TfmProductTrackingGlobal* g = openGlobal();
  ASSERT_NE(g, nullptr);
  // The list starts with 9 columns. RearrangeColumns moves and sizes them through the header and
  // returns the layout that ExpectColumns later compares, naming each stage in its report.
  ASSERT_EQ(g->TrackingList->horizontalHeader()->count(), 9);
  const TShownColumns set = RearrangeColumns(g->TrackingList, "AgentName", "Description", "StatusDate");
  g->FilterList->setCurrentIndex(g->FilterList->findText("EXAM-Medical exam"));
  ExpectColumns(g->TrackingList, set, "type filter");
  g->HideCompleted->setChecked(false);
  // Hiding is turned off so the other category's requery runs with a different setting as well.
  g->CategoryList->setCurrentIndex(1);
  emit g->CategoryList->activated(1);
  ExpectColumns(g->TrackingList, set, "other category");
  g->CategoryList->setCurrentIndex(0);
  emit g->CategoryList->activated(0);
  ExpectColumns(g->TrackingList, set, "category back");
  // Called directly so the timer's requery is tested without waiting a minute.
  g->RefreshGlobalTrackingList();  // what the minute timer runs
  EXPECT_EQ(g->Query1.RecordCount(), 1);
  ExpectColumns(g->TrackingList, set, "timer refresh");
  g->Close();
  settle();

  g = openGlobal();
  ASSERT_NE(g, nullptr);
  ExpectColumns(g->TrackingList, set, "next run");
  g->Close();
  settle();
}

// The list of one product keeps its column layout while adding items
// refreshes it, and the next time it opens.
TEST_F(TrackingTest, ProductListKeepsItsColumnLayoutAcrossRefreshesAndRuns) {
  centreAt("P-100");
  TShownColumns set;
  track([&](TfmProductTracking& w) {
    // The per-product list has 5 columns. Adding two items requeries it, and the layout must
    // survive that.
    ASSERT_EQ(w.TrackingList->horizontalHeader()->count(), 5);
    set = RearrangeColumns(w.TrackingList, "Description", "TypeName", "StatusDate");
    addItems(w, {1, 0}, QDate::currentDate());
    EXPECT_EQ(w.Query1.RecordCount(), 2);
    ExpectColumns(w.TrackingList, set, "after add");
    // The first column named to RearrangeColumns becomes the leftmost title.
    EXPECT_EQ(set.titles.first(), "Description");
  });
  // A second track() opens a new window, which must restore the saved layout.
  track([&](TfmProductTracking& w) { ExpectColumns(w.TrackingList, set, "next run"); });
}

// The item's notes editor works as the activity notes editor does: Save,
// Cancel and Clear follow the row's edit state, Cancel Changes drops what
// was typed, Clear empties the stored note, and a failed save keeps the text.
TEST_F(TrackingTest, NotesEditorSavesCancelsAndClearsLikeTheActivityNotes) {
  AddRow(KLDS, "UNDERW", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"FileType", 1}, {"UWType", "EXAM"},
                          {"Description", "Blood work"}, {"Notes", "{\\rtf1 Fasting required}"}});
  const TTrackingKey key{7, 0, 1, 1, "EXAM"};
  // Creates the notes form, positions it on the item by key, runs it modally under the script,
  // frees it, and returns its modal result.
  auto notes = [&](const std::function<int(TfmUnderwritingNotes&)>& step) {
    TModalScript script;
    script.expect<TfmUnderwritingNotes>(step);
    auto* f = CreateForm<TfmUnderwritingNotes>(main);
    EXPECT_TRUE(f->Locate(key));
    const int r = f->ShowModal();
    f->Free();
    return r;
  };
  // value(0) yields an empty string when UNDERW has no row.
  auto stored = [&] { return rows("UNDERW", {"Notes"}).value(0); };
  EXPECT_EQ(notes([&](TfmUnderwritingNotes& n) {
              // With nothing typed, Save and Cancel are disabled and Clear is enabled.
              EXPECT_FALSE(n.SaveWPToolButton->isEnabled());
              EXPECT_FALSE(n.CancelWPToolButton->isEnabled());
              EXPECT_TRUE(n.ClearWPToolButton->isEnabled());
              n.WPT->WPT->insertPlainText("Typed ");
              EXPECT_TRUE(n.SaveWPToolButton->isEnabled());
              EXPECT_TRUE(n.CancelWPToolButton->isEnabled());
              // Cancel Changes drops the typed text and ends with mrCancel; the stored note is
              // unchanged.
              ClickButton(n.CancelWPToolButton);
              return int(mrNone);
            }),
            int(mrCancel));
  EXPECT_EQ(stored(), "{\\rtf1 Fasting required}");
  // A failed post keeps the editor and its text; "Save Changes?" offers Yes
  // and No.
  EXPECT_EQ(notes([&](TfmUnderwritingNotes& n) {
              n.WPT->WPT->insertPlainText("Typed ");
              // BeforePost throws, so each save fails with "Record locked." and the editor stays
              // open with the text.
              n.DBunderw.BeforePost = [](TDataSet&) { throw EDatabaseError(QStringLiteral("Record locked.")); };
              ClickButton(n.SaveWPToolButton);
              EXPECT_EQ(dialogs.last(), "Record locked.");
              EXPECT_TRUE(n.isVisible());
              // Yes to "Save Changes?" tries the save again. It fails again, so Close returns
              // false.
              dialogs.answer(mrYes);
              EXPECT_FALSE(n.Close());
              n.DBunderw.BeforePost = nullptr;
              // With the hook removed, the same Yes saves, Close succeeds and the result is mrOk.
              dialogs.answer(mrYes);
              EXPECT_TRUE(n.Close());
              return int(mrNone);
            }),
            int(mrOk));
  RichDocument saved;
  // The saved RTF is read back as Latin-1 bytes. The typed text lands before the original, giving
  // "Typed Fasting required".
  saved.loadRtf(stored().toLatin1());
  EXPECT_EQ(saved.toPlainText(), "Typed Fasting required");
  // The Yes is queued before the editor opens; it answers kClearNotesSure when Clear is pressed.
  dialogs.answer(mrYes);
  EXPECT_EQ(notes([&](TfmUnderwritingNotes& n) {
              ClickButton(n.ClearWPToolButton);
              return int(mrNone);
            }),
            int(mrOk));
  EXPECT_EQ(dialogs.last(), kClearNotesSure);
  // Clear stores an empty string.
  EXPECT_EQ(stored(), "");
}

TEST_F(TrackingTest, NotesAreSavedAndToolButtonAndHelpWork) {
  AddRow(KLDS, "UNDERW", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"FileType", 1}, {"UWType", "EXAM"},
                          {"Description", "Blood work"}, {"StartDate", QDate(2024, 3, 1)}});
  // The speed button opens the same all-clients window as the menu item.
  main->Button("ProductTrackingSBtn")->click();
  settle();
  TfmProductTrackingGlobal* g = fmProductTrackingGlobal;
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->Query1.RecordCount(), 1);
  TModalScript notes;
  notes.expect<TfmUnderwritingNotes>([](TfmUnderwritingNotes& n) {
    // The notes caption joins the type, the person's search name and the item's description.
    EXPECT_EQ(n.Caption(), "EXAM - Zimmer, Zoe - Blood work");
    // loadRtf replaces the whole note, and Save posts it.
    n.WPT->loadRtf("{\\rtf1 Lab results pending}");
    ClickButton(n.SaveWPToolButton);
    return int(mrNone);
  });
  ClickButton(g->NotesBtn);
  EXPECT_EQ(notes.pending(), 0);
  TTable t;
  t.setDatabaseName(KLDS);
  t.setTableName("UNDERW");
  t.Open();
  EXPECT_TRUE(t.FieldByName("Notes")->AsBlob().contains("Lab results pending"));
  t.Close();
  // The item editor changes the follow-up date; the agent filter keeps the
  // items of products of that agent.
  TModalScript edit;
  edit.expect<TfmProductTrackingEdit>([](TfmProductTrackingEdit& e) {
    EXPECT_EQ(e.db_description->text(), "Blood work");
    // The user-name box is hidden when no logins are in use.
    EXPECT_FALSE(e.db_user_name->isVisible());  // no logins in use
    typeInto(e.db_status_date, "04/15/2024");
    ClickButton(e.OKBtn);
    return int(mrNone);
  });
  ClickButton(g->EditBtn);
  // The typed 04/15/2024 is stored and read back by rows() as 4/15/2024.
  EXPECT_EQ(rows("UNDERW", {"StatusDate"}), QStringList{"4/15/2024"});
  // No product has an agent yet, so filtering on Smith lists nothing.
  g->AgentList->setCurrentIndex(g->AgentList->findText("Smith, Al"));
  EXPECT_EQ(g->Query1.RecordCount(), 0);
  TQuery q;
  q.setDatabaseName(KLDS);
  // After P-100 is given the agent, a requery lists its item. The agent filter goes by the
  // product's AgentName.
  q.SQL() << "UPDATE POLICY SET AgentName = :a WHERE Number = 'P-100'";
  q.ParamByName("a")->setAsString("Smith, Al");
  q.ExecSQL();
  g->RefreshGlobalTrackingList();
  EXPECT_EQ(g->Query1.RecordCount(), 1);
  // The product button opens the centre on the selected item's person, client 7.
  g->ProductSBtnClick();
  settle();
  ASSERT_NE(fmProductE1, nullptr);
  EXPECT_EQ(fmProductE1->CurrentClientID, 7);
  // Each help context of the tracking windows resolves to the product tracking page of this help
  // file. The file is cleared afterwards so later tests do not inherit it.
  SetHelpFile(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1.HLP"));
  for (int ctx : {kProductTrackingHelpContext, kTrackingAddHelpContext, kUnderwritingNotesHelpContext,
                  kTrackingGlobalHelpContext, kTrackingTypesHelpContext, kTrackingTypeEditHelpContext, 3032})
    EXPECT_TRUE(HelpPageFor(ctx).toLocalFile().endsWith("product_tracking.html")) << ctx;
  SetHelpFile(QString());
}

}  // namespace

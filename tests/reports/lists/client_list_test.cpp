/*
 * Tests the client list report window against the fixture's contacts. It covers the selection that
 * Process builds from filters, tags, agents and the criteria grid, and the birthdate and
 * anniversary styles. It also covers the printed list and its page breaks, the result grid's
 * headings and alignment, and the transfer to a new table with label printing. The fixture creates
 * one form in SetUp and frees it in TearDown, and tests that loop over cases free and recreate it
 * so no choice leaks into the next case. run() clicks Process and returns keys only when View
 * became enabled, so an empty list means either no records or a refusal, which the dialogs log
 * tells apart.
 */
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QImage>
#include <QMenu>
#include <QLabel>
#include <QTableWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include "correspondence/labels/label_style.h"
#include "list_fixture.h"
#include "platform/db/field.h"
#include "platform/db/table.h"
#include "platform/ui/data_grid.h"
#include "reports/lists/client_list_window.h"
#include "reports/lists/criteria_grid.h"
#include "reports/report_controls.h"

namespace {

struct ClientListTest : ListFixture {
  TfmListRpt* form = nullptr;
  void SetUp() override {
    ListFixture::SetUp();
    form = CreateForm<TfmListRpt>(nullptr);
  }
  void TearDown() override {
    // Closes and frees whichever form is current, which a test may have replaced; a null form is
    // skipped.
    if (form) form->Close(), form->Free();
    ListFixture::TearDown();
  }
  // Tag picks the style the form opens in: 0 for the plain list, 2 for birthdates and 3 for
  // anniversaries, as used here and in the field rules tests.
  void open(int tag) {
    form->Tag = tag;
    form->show();
  }
  void selectAgent(const QString& name) {
    for (auto* it : form->AdHocLookupGrid1->findItems(name, Qt::MatchExactly)) it->setSelected(true);
  }
  QStringList run() {
    // The dialogs log is cleared first so callers see only the messages from this run.
    dialogs.clear();
    ClickButton(form->ProcessBtn);
    // View is enabled only after a query that returned rows. A refusal or an empty result gives an
    // empty list instead of keys from the result set.
    if (!form->ViewBtn->isEnabled()) return {};
    return Keys(form->qResultSet);
  }
  // Birthdays (or anniversaries) of active contacts in calendar order.
  QStringList calendarOrder(bool anniversary, int month) const {
    QList<std::tuple<int, int, QString, QString>> rows;
    for (const TContact& c : contacts) {
      const QDate d = anniversary ? c.anniversary : c.dob;
      // Contacts without a valid date, or whose status is not A, are left out. Month 0 means every
      // month; any other value keeps only dates in that month.
      if (!d.isValid() || QLatin1String(c.status) != "A" || (month && d.month() != month)) continue;
      // The name key is "last, first", or the company for a contact without a last name, and
      // serves as the third sort key.
      const QString search = QLatin1String(c.last).isEmpty() ? QLatin1String(c.company)
                                                             : QLatin1String(c.last) + ", " + QLatin1String(c.first);
      rows << std::make_tuple(d.month(), d.day(), search, QStringLiteral("%1/%2").arg(c.cid).arg(c.did));
    }
    // Tuples sort by month, then day, then name, then key, and the year is ignored, so 29 February
    // sorts as month 2, day 29, after any 2/28.
    std::sort(rows.begin(), rows.end());
    QStringList out;
    for (const auto& r : rows) out << std::get<3>(r);
    return out;
  }
};

TEST_F(ClientListTest, SelectionFollowsTheChoicesAndCriteriaAreBound) {
  struct Case {
    const char* what;
    std::function<void(TfmListRpt&, ClientListTest&)> choose;
    QStringList expected;  // sorted keys
  };
  // Expected lists hold sorted client/dependent keys. The default choices give the six active
  // contacts, and each case starts from a fresh form.
  const std::vector<Case> cases = {
      {"active", [](TfmListRpt&, ClientListTest&) {}, {"1/0", "2/0", "2/1", "4/0", "5/0", "6/0"}},
      {"inactive", [](TfmListRpt& f, ClientListTest&) { f.StatusList->setCurrentIndex(1); }, {"3/0"}},
      {"no dependents", [](TfmListRpt& f, ClientListTest&) { f.ExcludeDependents->setChecked(true); },
       {"1/0", "2/0", "4/0", "5/0", "6/0"}},
      {"companies", [](TfmListRpt& f, ClientListTest&) { f.CompaniesOnly->setChecked(true); }, {"2/0", "6/0"}},
      {"groups", [](TfmListRpt& f, ClientListTest&) { f.GroupOnly->setChecked(true); }, {"2/0"}},
      {"all tags", [](TfmListRpt& f, ClientListTest&) { f.IncludeTag->setText("VIP,GOLF"); }, {"1/0"}},
      {"any tag",
       [](TfmListRpt& f, ClientListTest&) {
         f.IncludeTag->setText("VIP,GOLF");
         // With CumulativeTags ticked, a contact needs any listed tag rather than all of them, so
         // VIP,GOLF widens from one contact to three.
         f.CumulativeTags->setChecked(true);
       },
       {"1/0", "2/0", "4/0"}},
      {"exclude tag", [](TfmListRpt& f, ClientListTest&) { f.ExcludeTag->setText("VIP"); }, {"2/1", "5/0", "6/0"}},
      {"agent with quote and percent", [](TfmListRpt&, ClientListTest& t) { t.selectAgent("D'Angelo 100%"); }, {"5/0"}},
      {"criterion with quote", [](TfmListRpt& f, ClientListTest&) { f.AddCriterion("LastName", "=", "O'Brien"); }, {"1/0"}},
      {"percent is literal", [](TfmListRpt& f, ClientListTest&) { f.AddCriterion("Company", "Begins With", "100%"); },
       {"2/0"}},
      {"criteria joined by or",
       [](TfmListRpt& f, ClientListTest&) {
         f.AddCriterion("LastName", "=", "O'Brien");
         // The fourth argument is the join to the previous row; Or gives the union of the two
         // rows' matches, here one contact each.
         f.AddCriterion("Company", "Contains", "Mutual", "Or");
       },
       {"1/0", "2/0"}},
      {"criterion on a date", [](TfmListRpt& f, ClientListTest&) { f.AddCriterion("DOB", "<", "1/1/1961"); },
       {"1/0", "2/0", "2/1"}},
      {"investors", [](TfmListRpt& f, ClientListTest&) { f.InsuredOnly->setChecked(true); },
       {"1/0", "2/0", "5/0", "6/0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Freeing and recreating the form keeps the previous case's boxes, tags and criteria from
    // carrying over.
    form->Free();
    form = CreateForm<TfmListRpt>(nullptr);
    open(0);
    c.choose(*form, *this);
    QStringList keys = run();
    // Keys are sorted because the expected lists are sorted and the report order is not under test
    // here.
    keys.sort();
    EXPECT_EQ(keys, c.expected) << shown();
  }
  // Nothing selected: the message, the outputs stay off.
  form->StatusList->setCurrentIndex(0);
  // Clearing the grid drops any earlier criteria before a criterion that matches no contact is
  // added.
  form->AdHocGrid1->setRowCount(0);
  form->AddCriterion("LastName", "=", "Nobody");
  EXPECT_TRUE(run().isEmpty());
  EXPECT_EQ(dialogs.last(), "No Records Found");
  // An empty result leaves Transfer disabled, as it does View.
  EXPECT_FALSE(form->TransferBtn->isEnabled());
}

TEST_F(ClientListTest, CriteriaGroupWithBracketsAndAndOr) {
  // A = last name O'Brien (1/0), B = company contains Mutual (2/0),
  // C = agent Jones (2/0, 4/0).
  struct Row {
    const char* column;
    const char* op;
    const char* value;
    const char* join;
    // Bracket counts for the row, placed before and after its condition; a value of 2 opens two
    // levels at once.
    int open, close;
  };
  struct Case {
    const char* what;
    std::vector<Row> rows;
    QStringList expected;  // sorted keys; empty: refused with the brackets message
  };
  // Worked example for the first case: A or B gives 1/0 and 2/0, and "and C" keeps only 2/0, which
  // C also holds. Without brackets, B and C gives 2/0, and or A adds 1/0.
  const std::vector<Case> cases = {
      {"(A or B) and C",
       {{"LastName", "=", "O'Brien", "And", 1, 0}, {"Company", "Contains", "Mutual", "Or", 0, 1},
        {"AgentName", "=", "Jones", "And", 0, 0}},
       {"2/0"}},
      {"A or (B and C)",
       {{"LastName", "=", "O'Brien", "And", 0, 0}, {"Company", "Contains", "Mutual", "Or", 1, 0},
        {"AgentName", "=", "Jones", "And", 0, 1}},
       {"1/0", "2/0"}},
      {"A or B and C: and binds first",
       {{"LastName", "=", "O'Brien", "And", 0, 0}, {"Company", "Contains", "Mutual", "Or", 0, 0},
        {"AgentName", "=", "Jones", "And", 0, 0}},
       {"1/0", "2/0"}},
      {"((A or B) and C) or last name Young",
       {{"LastName", "=", "O'Brien", "And", 2, 0}, {"Company", "Contains", "Mutual", "Or", 0, 1},
        {"AgentName", "=", "Jones", "And", 0, 1}, {"LastName", "=", "Young", "Or", 0, 0}},
       {"2/0", "4/0"}},
      {"blank company and (agent Jones or agent Smith)",
       {{"Company", "Is Blank", "", "And", 0, 0}, {"AgentName", "=", "Jones", "And", 1, 0},
        {"AgentName", "=", "Smith", "Or", 0, 1}},
       {"1/0", "2/1", "4/0"}},
      {"a value with a bracket and a quote is only a value",
       {{"LastName", "=", "O'Brien) or (1=1", "And", 0, 0}}, {}},
      {"unclosed bracket", {{"LastName", "=", "O'Brien", "And", 1, 0}, {"City", "Is Blank", "", "Or", 0, 0}}, {}},
      {"close bracket before open bracket", {{"LastName", "=", "O'Brien", "And", 0, 1}, {"City", "Is Blank", "", "Or", 1, 0}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form->Free();
    form = CreateForm<TfmListRpt>(nullptr);
    open(0);
    // Rows are added in order, each with its join and bracket counts; the first row's join has no
    // effect, since it joins nothing.
    for (const Row& r : c.rows) form->AddCriterion(r.column, r.op, r.value, r.join, r.open, r.close);
    QStringList keys = run();
    keys.sort();
    EXPECT_EQ(keys, c.expected) << shown();
    // The case name picks the expected message. Names that mention a bracket but not a value are
    // the unpaired cases and must show only kBracketsDoNotMatch. Other empty results show No
    // Records Found, and every other case shows no dialog.
    const bool unpaired = QString(c.what).contains("bracket") && !QString(c.what).contains("value");
    if (unpaired) EXPECT_EQ(dialogs.texts(), QStringList{kBracketsDoNotMatch});
    else if (c.expected.isEmpty()) EXPECT_EQ(dialogs.texts(), QStringList{"No Records Found"});
    else EXPECT_TRUE(dialogs.texts().isEmpty()) << shown();
  }
}

TEST_F(ClientListTest, CriteriaGridIsDrivenByCaptionsAndItsMenus) {
  open(0);
  TCriteriaGrid* g = form->AdHocGrid1;
  // Three rows through the Insert button; fields are picked by caption.
  for (int i = 0; i < 3; ++i) ClickButton(form->findChild<QPushButton*>("InsertCriterionBtn"));
  ASSERT_EQ(g->rowCount(), 3);
  EXPECT_EQ(g->horizontalHeaderItem(TCriteriaGrid::ccField)->text(), "Field");
  auto field = [&](int r) { return qobject_cast<QComboBox*>(g->cellWidget(r, TCriteriaGrid::ccField)); };
  EXPECT_EQ(field(0)->currentText(), "Last Name");
  EXPECT_GE(field(0)->findText("Agent Name"), 0);
  EXPECT_EQ(field(0)->findText("AgentName"), -1) << "captions, not raw names";
  // The field box offers 59 captions, the count of TCriteriaGrid::FieldNames() in the field rules
  // test.
  EXPECT_EQ(field(0)->count(), 59);
  field(1)->setCurrentIndex(field(1)->findText("Company"));
  field(2)->setCurrentIndex(field(2)->findText("Agent Name"));
  g->item(0, TCriteriaGrid::ccValue)->setText("O'Brien");
  g->item(1, TCriteriaGrid::ccValue)->setText("Mutual");
  g->item(2, TCriteriaGrid::ccValue)->setText("Jones");
  EXPECT_FALSE(g->cellWidget(0, TCriteriaGrid::ccJoin)->isEnabled()) << "the first row joins nothing";

  // The row's value cell is made current before the key is sent, because the menus act on the
  // current row.
  auto key = [&](int row, int k, Qt::KeyboardModifiers m) {
    g->setCurrentCell(row, TCriteriaGrid::ccValue);
    QKeyEvent press(QEvent::KeyPress, k, m);
    QApplication::sendEvent(g, &press);
  };
  // Finds an action by text or object name, hides the menu before triggering it, and records a
  // failure if nothing matches. The visibility check shows the key really opened the menu.
  auto choose = [](QMenu* menu, const QString& text) {
    EXPECT_TRUE(menu->isVisible());
    for (QAction* a : menu->actions())
      if (a->text() == text || a->objectName() == text) {
        menu->hide();
        a->trigger();
        return;
      }
    ADD_FAILURE() << "no item " << text.toStdString();
  };
  // Ctrl+C: the operator menu of the current row.
  key(1, Qt::Key_C, Qt::ControlModifier);
  choose(g->OperatorMenu, "Contains");
  EXPECT_EQ(g->RowOperator(1), "Contains");
  // Shift+F10: the row menu with And/Or and the brackets.
  key(1, Qt::Key_F10, Qt::ShiftModifier);
  // Row 1 now joins with Or. With the brackets added on rows 0 and 1, the query becomes (A or B)
  // and C, as in the previous test, which gives only 2/0.
  choose(g->RowMenu, "OrItem");
  key(0, Qt::Key_F10, Qt::ShiftModifier);
  choose(g->RowMenu, "OpenBracketItem");
  key(1, Qt::Key_F10, Qt::ShiftModifier);
  choose(g->RowMenu, "CloseBracketItem");
  EXPECT_EQ(g->item(0, TCriteriaGrid::ccOpen)->text(), "(");
  EXPECT_EQ(g->item(1, TCriteriaGrid::ccClose)->text(), ")");
  QStringList keys = run();
  keys.sort();
  EXPECT_EQ(keys, QStringList{"2/0"}) << shown();
  EXPECT_TRUE(form->ViewBtn->isEnabled());

  // Any change of the criteria takes the outputs away again.
  key(0, Qt::Key_F10, Qt::ShiftModifier);
  // Removing row 0's bracket leaves row 1's ")" unpaired.
  choose(g->RowMenu, "RemoveBracketsItem");
  // Any change to the criteria disables View at once, before Process runs again.
  EXPECT_FALSE(form->ViewBtn->isEnabled());
  EXPECT_TRUE(run().isEmpty()) << "a \")\" left alone";
  EXPECT_EQ(dialogs.texts(), QStringList{kBracketsDoNotMatch});
  key(1, Qt::Key_F10, Qt::ShiftModifier);
  // With both brackets gone, And binds before Or, so the query reads A or (B and C).
  choose(g->RowMenu, "RemoveBracketsItem");
  keys = run();
  keys.sort();
  EXPECT_EQ(keys, (QStringList{"1/0", "2/0"})) << "O'Brien or Mutual and Jones: and binds first";
  key(2, Qt::Key_F10, Qt::ShiftModifier);
  choose(g->RowMenu, "DeleteRowItem");
  // DeleteRowItem removes the current row, and InsertRowItem adds one back.
  EXPECT_EQ(g->rowCount(), 2);
  key(0, Qt::Key_F10, Qt::ShiftModifier);
  choose(g->RowMenu, "InsertRowItem");
  EXPECT_EQ(g->rowCount(), 3);
  // Only the first row's join stays disabled after an insert at row 0.
  EXPECT_FALSE(g->cellWidget(0, TCriteriaGrid::ccJoin)->isEnabled());
  EXPECT_TRUE(g->cellWidget(1, TCriteriaGrid::ccJoin)->isEnabled());
  key(0, Qt::Key_F10, Qt::ShiftModifier);
  choose(g->RowMenu, "ClearItem");
  // ClearItem removes every row.
  EXPECT_EQ(g->rowCount(), 0);
}

TEST_F(ClientListTest, BirthdatesAndAnniversariesInCalendarOrderWithAges) {
  // Tag 2 opens the birthdate style, which shows the dates panel.
  open(2);
  EXPECT_TRUE(form->PanelDates->isVisibleTo(form));
  // "All": everyone with a birth date, by month, then day, then name.
  EXPECT_EQ(run(), calendarOrder(false, 0));
  // March only (29 February is not March); the inactive contact never shows.
  form->DateRange->setCurrentIndex(3);
  // DateRange index 3 is checked against month 3, and index 2 against month 2, so the index is the
  // month number and index 0 is All.
  EXPECT_EQ(run(), calendarOrder(false, 3));
  form->DateRange->setCurrentIndex(2);
  EXPECT_EQ(run(), calendarOrder(false, 2));
  // Ages 65 to 70: 70 today (71 in ten days) and 66 (29 February 1960) are
  // in, 64 and 76 are out; one bound alone tests nothing.
  form->DateRange->setCurrentIndex(0);
  form->ageFrom->setText("65");
  form->ageThru->setText("70");
  QStringList aged = run();
  aged.sort();
  EXPECT_EQ(aged, (QStringList{"1/0", "2/1"}));
  form->ageThru->clear();
  EXPECT_EQ(run(), calendarOrder(false, 0));
  // Anniversaries: only contacts with one, in calendar order.
  form->ReportStyle->SetItemIndex(TfmListRpt::rsAnniversary);
  // Setting the style also changes DateField. The birthdate style uses DOB, as the menu test
  // shows.
  EXPECT_EQ(form->DateField, "Anniversary");
  EXPECT_EQ(run(), calendarOrder(true, 0));
}

TEST_F(ClientListTest, ListsPrintWithTheirHeadingsAndTotals) {
  open(0);
  // The result page needs a result.
  form->PageControl1->setCurrentIndex(2);
  EXPECT_EQ(form->PageControl1->currentIndex(), 0);
  form->ReportStyle->SetItemIndex(TfmListRpt::rsDoubleLine);
  for (const char* f : {"ZipCode", "LastName"}) {
    auto items = form->FieldList->findItems(f, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    // A double-click on a field in FieldList adds it to the sort in click order: ZipCode first,
    // then LastName.
    emit form->FieldList->itemDoubleClicked(items[0]);
  }
  ASSERT_EQ(run().size(), 6);
  // The generated SQL ends with ORDER BY followed by the sort fields in that order, with each name
  // and comma on its own line.
  EXPECT_TRUE(form->qResultSet.SQL().join("\n").endsWith("ORDER BY \nZipCode\n,\nLastName"));
  form->PageControl1->setCurrentIndex(2);
  // The result page's total label counts the six active contacts.
  EXPECT_EQ(form->TotalLabel->text(), "Total: 6");
  ASSERT_TRUE(form->RunListReport(true));
  const QString text = PdfText(pdf);
  EXPECT_TRUE(text.contains("Client List")) << text.toStdString();
  EXPECT_TRUE(text.contains("Sort Order: ZipCode,LastName"));
  EXPECT_TRUE(text.contains("TOTALS: 6"));
  EXPECT_TRUE(text.contains("Pat O'Brien")) << text.toStdString();
  // The client prints its alternate address; its dependent prints its own.
  EXPECT_TRUE(text.contains("PO Box 9"));
  EXPECT_TRUE(text.simplified().contains("Altville WI 53001-6789"));
  EXPECT_TRUE(text.contains("21 Main St"));
  // A dependent prints its client-dependent key in the form 2-1.
  EXPECT_TRUE(text.contains("2-1"));

  // Birthdates: the age column.
  form->ReportStyle->SetItemIndex(TfmListRpt::rsBirthdate);
  ASSERT_FALSE(run().isEmpty());
  ASSERT_TRUE(form->RunListReport(false));
  const QString births = PdfText(pdf);
  EXPECT_TRUE(births.contains("Birthdates Report"));
  // Either the birth date of the contact aged 64, which is derived from today, or the number 64
  // must appear in the age column.
  EXPECT_TRUE(births.contains(QStringLiteral("%1").arg(today.addYears(-64).toString("M/d/yyyy"))) ||
              births.contains("64"));
  // The total equals the number of active contacts with a birth date, the same count calendarOrder
  // gives for all months.
  EXPECT_TRUE(births.contains(QStringLiteral("TOTALS: %1").arg(calendarOrder(false, 0).size())));
}

// The result page heads its columns with the report's own labels and sets
// the contact keys at the left of their cells, as the names beside them.
TEST_F(ClientListTest, ResultGridShowsTheReportsHeadingsAndKeysAtTheLeft) {
  open(0);
  ASSERT_EQ(run().size(), 6);
  form->PageControl1->setCurrentIndex(2);
  TDBGrid* grid = form->RxDBGrid1;
  // The grid is widened and events processed so its columns are laid out before cell rects are
  // measured.
  grid->resize(1200, 400);
  QApplication::processEvents();
  const struct {
    const char* field;
    const char* heading;
  } headings[] = {{"SearchName", "Name"},         {"LastName", "Last Name"},    {"PreferredPhone", "Pref. Phone"},
                  {"SSN", "SS#"},                 {"OfficeExt", "Ext."},        {"AgentName", "Agent/Rep."},
                  {"ClientID", "Client ID"},      {"DependentID", "Dep. ID"},   {"CustomerNo", "Customer #"},
                  {"LastChanged", "Last Changed"}, {"PreferredPhoneName", "PP Name"},
                  {"PrintAltAddress", "Print Alt. Address"}, {"City", "City"}};
  for (const auto& h : headings) {
    const int column = grid->ColumnOf(h.field);
    ASSERT_GE(column, 0) << h.field;
    EXPECT_EQ(grid->model()->headerData(column, Qt::Horizontal).toString(), h.heading) << h.field;
  }
  // NameMetaCode is a result column that stays hidden.
  EXPECT_TRUE(grid->isColumnHidden(grid->ColumnOf("NameMetaCode")));
  // The keys' digits start at the left edge of their cells.
  for (const char* key : {"ClientID", "DependentID"}) {
    SCOPED_TRACE(key);
    const int column = grid->ColumnOf(key);
    // A row other than the current one: no highlight behind the text.
    static_cast<QAbstractItemView*>(grid)->scrollTo(grid->model()->index(1, column));
    QApplication::processEvents();
    const QRect cell = grid->visualRect(grid->model()->index(1, column));
    ASSERT_TRUE(cell.isValid());
    // The viewport is grabbed as an image and scanned column by column from the cell's left edge,
    // skipping its top and bottom border lines.
    const QImage shot = grid->viewport()->grab().toImage();
    int first = -1;
    for (int x = cell.left(); x <= cell.right() && first < 0; ++x)
      for (int y = cell.top() + 1; y < cell.bottom(); ++y)
        if (qGray(shot.pixel(x, y)) < 110) {
          first = x - cell.left();
          break;
        }
    ASSERT_GE(first, 0) << "no text drawn";
    // A start under 10 pixels from the left edge means left-aligned; right-aligned digits would
    // begin near the far side of the cell.
    EXPECT_LT(first, 10) << "cell " << cell.width() << " px wide";
  }
}

TEST_F(ClientListTest, LongListsBreakPagesWithoutSplittingARow) {
  // Eighty active contacts numbered 10 to 89, without dependents, are added to the six fixture
  // actives, making 86 in all.
  for (int n = 10; n < 90; ++n)
    AddRow("dbKLDS", "LCLIENT", {{"ClientID", n}, {"DependentID", 0}, {"FirstName", QStringLiteral("First%1").arg(n)},
                                 {"LastName", QStringLiteral("Last%1").arg(n)}, {"Status", "A"},
                                 {"SearchName", QStringLiteral("Last%1, First%1").arg(n)}});
  open(0);
  form->ReportStyle->SetItemIndex(TfmListRpt::rsDoubleLine);
  ASSERT_EQ(run().size(), 86);
  ASSERT_TRUE(form->RunListReport(true));
  // The display list keeps the laid-out pages, numbered from 1.
  const TDisplayList& pages = form->ReportSystem1.DisplayList();
  ASSERT_GT(pages.pageCount(), 2);
  QMap<QString, int> pageOf;
  for (int p = 1; p <= pages.pageCount(); ++p) {
    const QStringList t = pages.texts(p);
    // Address1/ is a heading text, so finding it on every page shows that the heading repeats
    // after each break.
    EXPECT_TRUE(t.contains("Address1/")) << "page " << p;  // headings on every page
    for (const QString& s : t) pageOf.insert(s, p);
  }
  // In the double-line style, each contact's name line and its n-0 key line must land on the same
  // page.
  for (int n = 10; n < 90; ++n)  // both lines of a contact on one page
    EXPECT_EQ(pageOf.value(QStringLiteral("First%1 Last%1").arg(n)), pageOf.value(QStringLiteral("%1-0").arg(n))) << n;
  // The grand total appears on the last page.
  EXPECT_TRUE(pages.texts(pages.pageCount()).contains("TOTALS: 86"));
}

TEST_F(ClientListTest, TransferMakesOneListRowPerContactAndLabelsPrint) {
  open(0);
  // Three contacts hold the VIP tag.
  form->IncludeTag->setText("VIP");
  ASSERT_EQ(run().size(), 3);
  // Answers are queued for the table-name prompt. The empty name is refused with Invalid Table
  // Name and the prompt comes back; the second name, with quotes and a percent sign, is accepted
  // as typed.
  dialogs.type("");  // refused, asked again
  dialogs.type("Clients 'VIP' 100%");
  EXPECT_EQ(form->TransferBtnClick(), "Clients 'VIP' 100%") << shown();
  EXPECT_TRUE(dialogs.texts().contains("Invalid Table Name"));
  // The new table in dbMM holds one row per transferred contact.
  const QStringList last = ColumnValues("dbMM", "Clients 'VIP' 100%", "LastName");
  EXPECT_EQ(last.size(), 3);
  EXPECT_TRUE(last.contains("O'Brien"));
  // Transfer stays enabled after the transfer.
  EXPECT_TRUE(form->TransferBtn->isEnabled());

  TModalScript script;
  // The label position dialog is answered with mrCancel, and LabelsBtnClick still returns true
  // with labels in the PDF.
  script.expect<TfmLabelPosition>([](TfmLabelPosition&) { return int(mrCancel); });
  ASSERT_TRUE(form->LabelsBtnClick());
  const QString labels = PdfText(pdf);
  EXPECT_TRUE(labels.contains("Pat O'Brien"));
  EXPECT_TRUE(labels.contains("100% Mutual"));  // a group client reports its company
  EXPECT_TRUE(labels.contains("Yan Young"));
}

}  // namespace

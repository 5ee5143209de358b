#include <QCheckBox>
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
#include "reports/lists/client_list_window.h"
#include "reports/report_controls.h"

namespace {

struct ClientListTest : ListFixture {
  TfmListRpt* form = nullptr;
  void SetUp() override {
    ListFixture::SetUp();
    form = CreateForm<TfmListRpt>(nullptr);
  }
  void TearDown() override {
    if (form) form->Close(), form->Free();
    ListFixture::TearDown();
  }
  void open(int tag) {
    form->Tag = tag;
    form->show();
  }
  void selectAgent(const QString& name) {
    for (auto* it : form->AdHocLookupGrid1->findItems(name, Qt::MatchExactly)) it->setSelected(true);
  }
  QStringList run() {
    dialogs.clear();
    ClickButton(form->ProcessBtn);
    if (!form->ViewBtn->isEnabled()) return {};
    return Keys(form->qResultSet);
  }
  // Birthdays (or anniversaries) of active contacts in calendar order.
  QStringList calendarOrder(bool anniversary, int month) const {
    QList<std::tuple<int, int, QString, QString>> rows;
    for (const TContact& c : contacts) {
      const QDate d = anniversary ? c.anniversary : c.dob;
      if (!d.isValid() || QLatin1String(c.status) != "A" || (month && d.month() != month)) continue;
      const QString search = QLatin1String(c.last).isEmpty() ? QLatin1String(c.company)
                                                             : QLatin1String(c.last) + ", " + QLatin1String(c.first);
      rows << std::make_tuple(d.month(), d.day(), search, QStringLiteral("%1/%2").arg(c.cid).arg(c.did));
    }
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
    form->Free();
    form = CreateForm<TfmListRpt>(nullptr);
    open(0);
    c.choose(*form, *this);
    QStringList keys = run();
    keys.sort();
    EXPECT_EQ(keys, c.expected) << shown();
  }
  // Nothing selected: the message, the outputs stay off.
  form->StatusList->setCurrentIndex(0);
  form->AdHocGrid1->setRowCount(0);
  form->AddCriterion("LastName", "=", "Nobody");
  EXPECT_TRUE(run().isEmpty());
  EXPECT_EQ(dialogs.last(), "No Records Found");
  EXPECT_FALSE(form->TransferBtn->isEnabled());
}

TEST_F(ClientListTest, BirthdatesAndAnniversariesInCalendarOrderWithAges) {
  open(2);
  EXPECT_TRUE(form->PanelDates->isVisibleTo(form));
  // "All": everyone with a birth date, by month, then day, then name.
  EXPECT_EQ(run(), calendarOrder(false, 0));
  // March only (29 February is not March); the inactive contact never shows.
  form->DateRange->setCurrentIndex(3);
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
    emit form->FieldList->itemDoubleClicked(items[0]);
  }
  ASSERT_EQ(run().size(), 6);
  EXPECT_TRUE(form->qResultSet.SQL().join("\n").endsWith("ORDER BY \nZipCode\n,\nLastName"));
  form->PageControl1->setCurrentIndex(2);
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
  EXPECT_TRUE(text.contains("2-1"));

  // Birthdates: the age column.
  form->ReportStyle->SetItemIndex(TfmListRpt::rsBirthdate);
  ASSERT_FALSE(run().isEmpty());
  ASSERT_TRUE(form->RunListReport(false));
  const QString births = PdfText(pdf);
  EXPECT_TRUE(births.contains("Birthdates Report"));
  EXPECT_TRUE(births.contains(QStringLiteral("%1").arg(today.addYears(-64).toString("M/d/yyyy"))) ||
              births.contains("64"));
  EXPECT_TRUE(births.contains(QStringLiteral("TOTALS: %1").arg(calendarOrder(false, 0).size())));
}

TEST_F(ClientListTest, LongListsBreakPagesWithoutSplittingARow) {
  for (int n = 10; n < 90; ++n)
    AddRow("dbKLDS", "LCLIENT", {{"ClientID", n}, {"DependentID", 0}, {"FirstName", QStringLiteral("First%1").arg(n)},
                                 {"LastName", QStringLiteral("Last%1").arg(n)}, {"Status", "A"},
                                 {"SearchName", QStringLiteral("Last%1, First%1").arg(n)}});
  open(0);
  form->ReportStyle->SetItemIndex(TfmListRpt::rsDoubleLine);
  ASSERT_EQ(run().size(), 86);
  ASSERT_TRUE(form->RunListReport(true));
  const TDisplayList& pages = form->ReportSystem1.DisplayList();
  ASSERT_GT(pages.pageCount(), 2);
  QMap<QString, int> pageOf;
  for (int p = 1; p <= pages.pageCount(); ++p) {
    const QStringList t = pages.texts(p);
    EXPECT_TRUE(t.contains("Address1/")) << "page " << p;  // headings on every page
    for (const QString& s : t) pageOf.insert(s, p);
  }
  for (int n = 10; n < 90; ++n)  // both lines of a contact on one page
    EXPECT_EQ(pageOf.value(QStringLiteral("First%1 Last%1").arg(n)), pageOf.value(QStringLiteral("%1-0").arg(n))) << n;
  EXPECT_TRUE(pages.texts(pages.pageCount()).contains("TOTALS: 86"));
}

TEST_F(ClientListTest, TransferMakesOneListRowPerContactAndLabelsPrint) {
  open(0);
  form->IncludeTag->setText("VIP");
  ASSERT_EQ(run().size(), 3);
  dialogs.type("");  // refused, asked again
  dialogs.type("Clients 'VIP' 100%");
  EXPECT_EQ(form->TransferBtnClick(), "Clients 'VIP' 100%") << shown();
  EXPECT_TRUE(dialogs.texts().contains("Invalid Table Name"));
  const QStringList last = ColumnValues("dbMM", "Clients 'VIP' 100%", "LastName");
  EXPECT_EQ(last.size(), 3);
  EXPECT_TRUE(last.contains("O'Brien"));
  EXPECT_TRUE(form->TransferBtn->isEnabled());

  TModalScript script;
  script.expect<TfmLabelPosition>([](TfmLabelPosition&) { return int(mrCancel); });
  ASSERT_TRUE(form->LabelsBtnClick());
  const QString labels = PdfText(pdf);
  EXPECT_TRUE(labels.contains("Pat O'Brien"));
  EXPECT_TRUE(labels.contains("100% Mutual"));  // a group client reports its company
  EXPECT_TRUE(labels.contains("Yan Young"));
}

}  // namespace

/*
 * Drives the book-of-business, agent-appointment and group report windows end to end against the
 * ListFixture data. Output is read back either as CSV rows, parsed by an external python3 process,
 * or as text pulled from the generated PDF. Each test builds a window with CreateForm, sets its
 * selections, calls the report method directly, and then checks the dialogs log, the file or the
 * PDF text. A menu test clicks main-window items and uses expectModal to confirm that each modal
 * report opens with its defaults and answers F1 with its own help context. A last test walks the
 * named controls of five report windows to check their accessible names.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "clients/client_window.h"
#include "core/main/main_window.h"
#include "platform/win/help.h"
#include "list_fixture.h"
#include "reports/agents/agent_appointments_window.h"
#include "reports/agents/book_of_business_window.h"
#include "reports/groups/group_report_window.h"
#include "reports/lists/client_list_window.h"
#include "reports/lists/list_commands.h"
#include "reports/products/product_report_window.h"
#include "reports/report_controls.h"

namespace {

// Adds two static helpers to ListFixture and keeps no state of its own, so the fixture's dialogs,
// dir, pdf and contacts are what the tests share.
struct AgentGroupReportsTest : ListFixture {
  // Selects every item whose text matches a name exactly. Names not in the list are passed over
  // silently and earlier selections are kept, so repeated calls add up.
  static void select(QListWidget* list, const QStringList& names) {
    for (const QString& n : names)
      for (auto* it : list->findItems(n, Qt::MatchExactly)) it->setSelected(true);
  }
  // The rows of a CSV file as Python's csv module reads them.
  static QList<QStringList> ReadCsv(const QString& file) {
    // Runs python3 and waits for it. If it cannot start or takes longer than 30 seconds, standard
    // output is empty, fromJson gives no array, and an empty list comes back for the row-count
    // assertions to catch.
    QProcess p;
    // Reading with newline='' and latin-1 lets a quoted field holding quotes, commas or line
    // breaks come back as one field. The rows are printed as a JSON array of string arrays.
    p.start("python3", {"-c",
                        "import csv,json,sys\n"
                        "print(json.dumps(list(csv.reader(open(sys.argv[1], newline='', encoding='latin-1')))))",
                        file});
    p.waitForFinished(30000);
    QList<QStringList> rows;
    // Each JSON row becomes one QStringList of its fields, in file order.
    for (const QJsonValue& r : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
      QStringList fields;
      for (const QJsonValue& f : r.toArray()) fields << f.toString();
      rows << fields;
    }
    return rows;
  }
};

TEST_F(AgentGroupReportsTest, BookOfBusinessGroupsByAgentInPrintAndFile) {
  auto* w = CreateForm<TfmReportBob>(nullptr);
  w->show();
  // Nothing chosen: the message, no file.
  const QString csv = dir.file("book.csv");
  // The CSV box is ticked before the refused click, so the refusal is also checked on the file
  // path: no file may be written.
  w->CBSaveToCSV->setChecked(true);
  w->PrintBtnClick(csv);
  EXPECT_EQ(dialogs.last(), "At least one agent name must be selected");
  EXPECT_FALSE(QFile::exists(csv));

  // One of the three agents has a quote and a percent sign in its name, so the selection must
  // reach the query with those characters intact. That agent has no holdings and adds no rows.
  select(w->AgentList, {"D'Angelo 100%", "Jones", "Smith"});
  w->PrintBtnClick(csv);
  const QList<QStringList> rows = ReadCsv(csv);
  // Five rows are the header plus two holdings for each of the two agents that have any.
  ASSERT_EQ(rows.size(), 5) << shown();
  EXPECT_EQ(rows[0], (QStringList{"Agent Name", "Account Number", "Company", "Product Type", "Client Name", "Address",
                                  "City", "State", "Zip Code", "Account Type", "Current Value"}));
  // Agent after agent in list order (an agent without holdings writes nothing),
  // each agent's holdings by client name; a value of 0 is an empty field.
  EXPECT_EQ(rows[1], (QStringList{"Jones", "P200", "Beta's Insurance", "Whole Life", "100% Mutual", "20 Main St",
                                  "Springfield", "IL", "62701", "", "2000.00"}));
  // Within one agent, client names sort as text, so the name starting with a digit comes before
  // the one starting with Y.
  EXPECT_EQ(rows[2][4], "Young, Yan");
  EXPECT_EQ(rows[2][10], "");
  // Row 3 starts the second agent's holdings, where the name beginning with C sorts ahead of the
  // one in row 4.
  EXPECT_EQ(rows[3][4], "Carter, Bob");
  // The ZIP code is written with its four-digit extension after a hyphen, as stored for this
  // client.
  EXPECT_EQ(rows[4], (QStringList{"Smith", "P100", "Acme Life", "Term", "O'Brien, Pat", "PO Box 9", "Altville", "WI",
                                  "53001-6789", "", "500.00"}));

  // Variable annuities: the sub-accounts make the value; the account type is named.
  w->FileType->SetItemIndex(3);
  // FileType item 3 switches to the variable-annuity category, and the same CSV path is written
  // over.
  w->PrintBtnClick(csv);
  const QList<QStringList> va = ReadCsv(csv);
  // Only one variable-annuity holding belongs to the chosen agents, so the file holds the header
  // plus one row.
  ASSERT_EQ(va.size(), 2);
  EXPECT_EQ(va[1][9], "Roth");
  EXPECT_EQ(va[1][10], "1500.00");

  // The printed report: one group per agent with its count and total.
  w->FileType->SetItemIndex(0);
  // With the box unticked, PrintBtnClick takes the print path, and the fixture captures that
  // output in pdf.
  w->CBSaveToCSV->setChecked(false);
  w->PrintBtnClick();
  // simplified() collapses line breaks and runs of spaces, so phrases split across PDF text runs
  // still match as one string.
  const QString text = PdfText(pdf).simplified();
  EXPECT_TRUE(text.contains("Book of Business Report Policy")) << text.toStdString();
  // Each group footer holds the agent name, the holding count and the summed value with a dollar
  // sign and a thousands separator: 2000.00 prints as $2,000.00.
  EXPECT_TRUE(text.contains("(Jones) TOTALS: 2 $2,000.00"));
  EXPECT_TRUE(text.contains("(Smith) TOTALS: 2 $500.00"));
  EXPECT_TRUE(text.contains("Altville, WI 53001-6789"));
  // An agent without holdings gets no group heading or footer in print either.
  EXPECT_FALSE(text.contains("(D'Angelo 100%)"));
  w->Close();
  w->Free();
}

TEST_F(AgentGroupReportsTest, AppointmentsPerPersonWithRunningCount) {
  auto* w = CreateForm<TfmReportAapt>(nullptr);
  w->show();
  // With no person chosen, BitBtn1Click returns false and logs its refusal as a dialog.
  EXPECT_FALSE(w->BitBtn1Click());
  EXPECT_EQ(dialogs.last(), "At least one name must be selected");
  // SelectPersons takes client/dependent ID pairs. One of the three persons has no appointments
  // and must not appear at all.
  w->SelectPersons({{1, 0}, {4, 0}, {2, 1}});
  ASSERT_TRUE(w->BitBtn1Click());
  QString text = PdfText(pdf).simplified();
  EXPECT_TRUE(text.contains("Agent Appointment Report")) << text.toStdString();
  EXPECT_TRUE(text.contains("Pat O'Brien") || text.contains("O'Brien, Pat"));
  EXPECT_TRUE(text.contains("Altville, WI 53001-6789"));
  // Each person's group ends with its appointment count. The report total of 3 is 2 + 1, since the
  // person without appointments adds nothing.
  EXPECT_TRUE(text.contains("(O'Brien, Pat) TOTAL: 2"));
  EXPECT_TRUE(text.contains("(Carter, Bob) TOTAL: 1"));
  EXPECT_FALSE(text.contains("Young"));  // no appointments: nothing at all
  EXPECT_TRUE(text.contains("REPORT TOTAL: 3"));
  EXPECT_TRUE(text.contains("Inactive"));  // the status text of code I

  // Narrowed by a company with a quote and by status.
  select(w->CompanyListBox, {"Beta's Insurance"});
  // With one company selected, only the appointment at that company counts, so the total drops to
  // 1. The company's name contains a quote that the filter must carry through.
  ASSERT_TRUE(w->BitBtn1Click());
  EXPECT_TRUE(PdfText(pdf).simplified().contains("REPORT TOTAL: 1"));
  // The company filter is cleared before the status is set, so the two narrowings are tested
  // apart.
  w->CompanyListBox->clearSelection();
  w->StatusList->setCurrentText("Active");
  // Status Active drops the inactive appointment, leaving one for the first person and two in all.
  ASSERT_TRUE(w->BitBtn1Click());
  text = PdfText(pdf).simplified();
  EXPECT_TRUE(text.contains("(O'Brien, Pat) TOTAL: 1"));
  EXPECT_TRUE(text.contains("REPORT TOTAL: 2"));
  // One person chosen: the page header carries the name.
  w->StatusList->setCurrentIndex(0);
  // Clearing ClientList's selection before SelectPersons leaves exactly one person chosen for the
  // header check.
  w->ClientList->clearSelection();
  w->SelectPersons({{2, 1}});
  ASSERT_TRUE(w->BitBtn1Click());
  // With a single person chosen, that person's name follows the report title in the page header.
  EXPECT_TRUE(PdfText(pdf).simplified().contains("Agent Appointment Report Carter, Bob"));
  w->Close();
  w->Free();
}

TEST_F(AgentGroupReportsTest, GroupReportListsTheHousehold) {
  auto* g = CreateForm<TfmRptGroup>(nullptr);
  // GroupClientID picks the group client whose household is listed. The report is run without
  // showing the window.
  g->GroupClientID = 2;
  ASSERT_TRUE(g->RunGroupReport(true));
  QString text = PdfText(pdf).simplified();
  EXPECT_TRUE(text.contains("Group Report - Name And Address 100% Mutual")) << text.toStdString();
  EXPECT_TRUE(text.contains("Carter, Bob 21 Main St Springfield IL 62701"));
  // A 29 February birth date prints in M/d/yyyy form without leading zeros.
  EXPECT_TRUE(text.contains("2/29/1960"));
  // The total counts the group's own row plus its one member: 2.
  EXPECT_TRUE(text.contains("TOTAL: 2"));
  // The group's own row prints bold, the members' rows do not.
  EXPECT_TRUE(g->ReportSystem1.DisplayList().dump().contains("Arial 10 B \"100% Mutual\""));
  EXPECT_FALSE(g->ReportSystem1.DisplayList().dump().contains("Arial 10 B \"Carter, Bob\""));
  // Census leaves the group's own row out.
  g->ReportType->SetItemIndex(1);
  // Census drops the group's own row, leaving only the member.
  ASSERT_TRUE(g->RunGroupReport(true));
  text = PdfText(pdf).simplified();
  EXPECT_TRUE(text.contains("Group Report - Census")) << text.toStdString();
  EXPECT_TRUE(text.contains("TOTAL: 1"));
  // A tag list: only members holding every tag.
  g->ReportType->SetItemIndex(0);
  // With VIP as the only tag, a total of 1 means one row of the household holds it.
  g->IncludeTags->setText("VIP");
  ASSERT_TRUE(g->RunGroupReport(true));
  EXPECT_TRUE(PdfText(pdf).simplified().contains("TOTAL: 1"));
  // An inactive client left out: an empty group name and a count of 0.
  g->IncludeTags->clear();
  // Client 3 is the contact that the client list test finds only through its inactive status. With
  // ExcludeInactive1 ticked at start, GroupName comes back empty and the count is 0.
  g->GroupClientID = 3;
  ASSERT_TRUE(g->RunGroupReport(true));
  EXPECT_EQ(g->GroupName, "");
  EXPECT_TRUE(PdfText(pdf).simplified().contains("TOTAL: 0"));
  g->Free();
}

// Queues a modal script for form type T and then clicks the menu item by object name. Inside the
// modal it runs check, sends F1, and expects the help handler to receive the form's HelpContext;
// the modal then answers mrCancel. It always returns nullptr.
template <class T>
T* expectModal(TfmMain& main, const char* item, const std::function<void(T&)>& check) {
  TModalScript script;
  bool opened = false;
  script.expect<T>([&](T& f) {
    opened = true;
    check(f);
    int asked = 0;
    // The handler is installed only while F1 is sent and is reset with an empty function
    // afterwards, so later help requests never write into the local asked once it is out of scope.
    setHelpHandler([&](int ctx) { asked = ctx; });
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(&f, &f1);
    setHelpHandler({});
    // asked stays 0 if F1 never reached the help handler.
    EXPECT_EQ(asked, f.HelpContext) << item;
    return int(mrCancel);
  });
  main.Click(QLatin1String(item));
  // opened stays false if the click showed no modal of type T, whether another form or nothing
  // opened.
  EXPECT_TRUE(opened) << item;
  return nullptr;
}

TEST_F(AgentGroupReportsTest, MenuItemsOpenTheReportsAndHelpPagesExist) {
  TfmMain main;
  main.show();
  // The initialization timer is switched off so it cannot fire during the menu clicks.
  main.SystemInitializationTimer->SetEnabled(false);
  // GroupReports1 is checked as a client-window command rather than as a main-menu click.
  RegisterListReportCommands(main);
  EXPECT_TRUE(HasClientWindowCommand("GroupReports1"));
  expectModal<TfmListRpt>(main, "ClientList1", [](TfmListRpt& f) {
    EXPECT_EQ(f.Caption(), "Client List Reports");
    EXPECT_EQ(f.ReportStyle->ItemIndex(), 0);
    EXPECT_FALSE(f.ViewBtn->isEnabled());
  });
  expectModal<TfmListRpt>(main, "Birthdates1", [](TfmListRpt& f) {
    EXPECT_EQ(f.ReportStyle->ItemIndex(), 2);
    EXPECT_EQ(f.DateField, "DOB");
  });
  expectModal<TfmProductDates>(main, "StocksFunds1", [](TfmProductDates& f) {
    EXPECT_EQ(f.FileType->currentText(), "Stock/Fund");
    EXPECT_EQ(f.ReportType->ItemIndex(), 0);
    EXPECT_EQ(f.QueryDates->currentText(), "Transaction");
    EXPECT_TRUE(f.IraTypeList->isEnabled());
  });
  expectModal<TfmProductDates>(main, "AgentProduction1", [](TfmProductDates& f) {
    EXPECT_EQ(f.FileType->currentText(), "Policy");
    EXPECT_TRUE(f.AgentList->isVisibleTo(&f));
    EXPECT_TRUE(f.CheckBoxUseComAgent->isVisibleTo(&f));
  });
  // Book of Business opens without a modal loop into the global fmReportBob, and its menu item is
  // disabled while the window is open.
  main.Click("BookofBusiness1");
  ASSERT_TRUE(fmReportBob);
  EXPECT_FALSE(main.Item("BookofBusiness1")->isEnabled());
  fmReportBob->Close();
  // processEvents runs the events posted by Close before the next menu click.
  QApplication::processEvents();
  main.Click("AgentAppointment1");
  ASSERT_TRUE(fmReportAapt);
  // The appointments person grid holds one row per fixture contact.
  EXPECT_EQ(fmReportAapt->ClientList->rowCount(), int(contacts.size()));
  fmReportAapt->Close();
  QApplication::processEvents();

  // The help file is set from the source tree before HelpPageFor maps each context number to a
  // page file name.
  SetHelpFile(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1.HLP"));
  EXPECT_TRUE(HelpPageFor(2500).toString().endsWith("commission_reports.html"));
  EXPECT_TRUE(HelpPageFor(2520).toString().endsWith("book_of_business.html"));
  EXPECT_TRUE(HelpPageFor(2521).toString().endsWith("agent_appointments.html"));
  EXPECT_TRUE(HelpPageFor(2522).toString().endsWith("group_report.html"));
  // These two pages are checked only as files in the help folder.
  for (const char* page : {"client_list_reports.html", "product_reports.html"})
    EXPECT_TRUE(QFile::exists(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1/") + page)) << page;
}

}  // namespace

namespace {

// For each of the five windows, every named button, line edit, combo box or item view must carry
// an accessible name. Unnamed widgets and Qt's internal qt_ children are skipped.
TEST_F(AgentGroupReportsTest, ControlsCarryTheirNamesAndCaptions) {
  std::vector<TForm*> forms{CreateForm<TfmListRpt>(nullptr), CreateForm<TfmProductDates>(nullptr),
                            CreateForm<TfmReportBob>(nullptr), CreateForm<TfmReportAapt>(nullptr),
                            CreateForm<TfmRptGroup>(nullptr)};
  for (TForm* f : forms) {
    int controls = 0;
    for (QWidget* w : f->findChildren<QWidget*>()) {
      const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                           qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractItemView*>(w);
      if (!control || w->objectName().isEmpty() || w->objectName().startsWith("qt_")) continue;
      ++controls;
      EXPECT_FALSE(w->accessibleName().isEmpty()) << f->objectName().toStdString() << "." << w->objectName().toStdString();
    }
    // Requiring more than five counted controls keeps the loop from passing merely because nothing
    // matched.
    EXPECT_GT(controls, 5) << f->objectName().toStdString();
    f->Free();
  }
  auto* list = CreateForm<TfmListRpt>(nullptr);
  // The accessible name is the caption without its accelerator ampersand: Pr&ocess gives Process,
  // and the agent lookup grid takes the text of its caption.
  EXPECT_EQ(list->findChild<QWidget*>("ProcessBtn")->accessibleName(), "Process");
  EXPECT_EQ(list->findChild<QWidget*>("AdHocLookupGrid1")->accessibleName(), "Select Agents");
  list->Free();
}

}  // namespace

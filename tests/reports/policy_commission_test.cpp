/*
 * Drives the policy commission report window end to end against the agency fixture's data. Each
 * test sets the commission date, agent and companies, presses Process and answers the policy
 * selection dialog through a scripted modal, then views, prints or reads the report query. The
 * fixture swaps in a report modal handler that points any print dialog at a PDF file and copies a
 * report view's grid into viewRows and viewTitle before accepting it. TearDown puts the previous
 * handler back. Expected lines, counts and totals are hand-computed for the three policies the
 * fixture offers for Smith.
 */
#include <QApplication>
#include <QLabel>
#include <QComboBox>
#include <QDateEdit>
#include <QCheckBox>
#include <QListWidget>
#include <QPrintDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "agency_fixture.h"
#include "platform/db/query.h"
#include "platform/report/print_abort_dialog.h"
#include "platform/report/report_view.h"
#include "platform/report/report_system.h"
#include "reports/commission/commission_select_dialog.h"
#include "reports/commission/policy_commission_window.h"
#include "reports/report_controls.h"

namespace {

// Holds the open report window and what the modal handler captured. form is null once a test has
// closed and freed the window itself, and TearDown checks for that.
struct PolicyCommissionTest : AgencyFixture {
  TfmCommRpt* form = nullptr;
  TReportModalHandler previous;
  QString pdf;
  std::vector<QStringList> viewRows;  // rows 2.. of the last view
  QString viewTitle;

  void SetUp() override {
    AgencyFixture::SetUp();
    // pdf is set before the handler is installed because the handler captures this and reads pdf
    // each time a print dialog appears.
    pdf = dir.file("out.pdf");
    // The handler receives every modal dialog the report code opens. The old handler is kept so
    // that TearDown can restore it.
    previous = setReportModalHandler([this](QDialog& d) {
      // Switching the printer to PDF format and accepting makes printing write to the pdf file
      // instead of to a device.
      if (auto* p = qobject_cast<QPrintDialog*>(&d)) {
        p->printer()->setOutputFormat(QPrinter::PdfFormat);
        p->printer()->setOutputFileName(pdf);
        return int(QDialog::Accepted);
      }
      if (auto* v = qobject_cast<TfmRptView*>(&d)) {
        viewTitle = v->ReportTitle->text();
        viewRows.clear();
        // Absent grid items become empty strings, so each captured row has exactly columnCount
        // entries. The blank separator row, for example, becomes twelve empty strings.
        for (int r = 2; r < v->Grid->rowCount(); ++r) {
          QStringList row;
          for (int c = 0; c < v->Grid->columnCount(); ++c)
            row << (v->Grid->item(r, c) ? v->Grid->item(r, c)->text() : QString());
          viewRows.push_back(row);
        }
        return int(QDialog::Accepted);
      }
      // Any other dialog is rejected at once, so an unexpected window cannot block the test.
      return int(QDialog::Rejected);
    });
    form = CreateForm<TfmCommRpt>(nullptr);
    form->show();
    // The date 2004-06-15 and agent Smith produce the selection header and view title checked
    // below. Selecting every company keeps company filtering from dropping any policy.
    form->CommissionDateEdit->setDate(QDate(2004, 6, 15));
    form->AgentList->setCurrentText("Smith");
    form->CompanyList->selectAll();
  }
  void TearDown() override {
    // The comma operator closes and then frees the window. This is skipped when a test has already
    // freed it and set form to null.
    if (form) form->Close(), form->Free();
    // The modal handler is restored after the form is gone and before the base fixture tears down.
    setReportModalHandler(previous);
    AgencyFixture::TearDown();
  }
  // Process, answering the selection dialog with `select`.
  void process(std::function<int(TfmCommRptSelect&)> select = [](TfmCommRptSelect&) { return int(mrOk); }) {
    // The script must be armed before the click, because the selection dialog is modal and opens
    // inside ClickButton. The default answer, mrOk, keeps every marked row.
    TModalScript script;
    script.expect<TfmCommRptSelect>(std::move(select));
    ClickButton(form->ProcessBtn);
  }
  // The policy numbers of the report's query, in order.
  QStringList reportNumbers() {
    QStringList numbers;
    // Walks the form's report query from First to Eof. This moves the query's cursor, so callers
    // get the numbers in query order and not a saved position.
    for (form->QueryRpt.First(); !form->QueryRpt.Eof(); form->QueryRpt.Next())
      numbers << form->QueryRpt.FieldByName("Number")->AsString();
    return numbers;
  }
  // The printed lines between the column headings and the end, as texts
  // joined by "|" per line (page 1).
  static QStringList rowTexts(const QStringList& lines) { return lines; }
};

// Expected view rows for the three offered policies. Each policy line is followed by its extra
// lines, indented by two spaces. The last column sums to 10 + 2 + 10 + 225 + 75 + 25 = 347, while
// TOTALS counts policies, not lines.
const std::vector<QStringList> kCommissionLines = {
    {"Term", "Acme Life", "6/1/1993", "Bob Carter", "A300", "$500.00", "Annual", "2% R", "$10.00", "No", "", "$10.00"},
    {"  Lump Sum", "", "", "", "", "$200.00", "", "1% R", "$2.00", "No", "", "$2.00"},
    {"Term", "Acme Life", "6/1/2003", "John Q Public", "A100", "$100.00", "Monthly", "10% R", "$10.00", "No", "", "$10.00"},
    {"Whole Life", "Beta Insurance", "12/10/2003", "Alice B Carter", "B200", "$250.00 S", "Quarterly", "60%", "$75.00",
     "Yes", "75%", "$225.00"},
    {"  Additional Sum", "", "", "", "", "$1,000.00 S", "", "5%", "$25.00", "Yes", "75%", "$75.00"},
    {"  Flat Amount", "", "", "", "", "", "", "", "$25.00", "", "", "$25.00"},
};

}  // namespace

TEST_F(PolicyCommissionTest, ViewShowsTheHandComputedLinesAndTotal) {
  // View stays disabled until Process has produced a result.
  EXPECT_FALSE(form->ViewBtn->isEnabled());
  int offered = -1;
  process([&](TfmCommRptSelect& s) {
    // The selection grid has two heading rows, so RowCount minus 2 is the number of policies
    // offered.
    offered = s.RowCount() - 2;
    EXPECT_EQ(s.AgentSelected->text(), "06/15/2004 - Smith");
    // Every offered policy starts out marked.
    EXPECT_EQ(s.MarkedCount(), offered);
    return int(mrOk);
  });
  EXPECT_EQ(offered, 3) << shown();
  ASSERT_TRUE(form->ViewBtn->isEnabled());
  ClickButton(form->ViewBtn);
  std::vector<QStringList> expected = kCommissionLines;
  // A blank twelve-column row separates the lines from the totals line.
  expected.push_back(QStringList(12, QString()));
  // $347.00 is the sum of the last column of kCommissionLines.
  expected.push_back({"TOTALS: 3", "", "", "", "", "", "", "", "", "", "", "$347.00"});
  EXPECT_EQ(viewRows, expected);
  EXPECT_EQ(viewTitle, " Commission - Issue -  All - Smith\nJune 15, 2004");
  // The scratch table lives in the private folder and goes when the window closes.
  EXPECT_TRUE(QFile::exists(privDir + "/COMMRPT.DB"));
  form->Close();
  form->Free();
  form = nullptr;
  // Once the window is closed and freed the scratch table is removed. form is nulled so TearDown
  // does not close it a second time.
  EXPECT_FALSE(QFile::exists(privDir + "/COMMRPT.DB"));
}

TEST_F(PolicyCommissionTest, PrintGoesThroughTheColumnPrinterToPdf) {
  process();
  ClickButton(form->PrintBtn);
  // LastPrintout records the texts drawn on each printed page, which lets the page contents be
  // checked without reading the PDF.
  const TDisplayList& out = form->LastPrintout;
  ASSERT_EQ(out.pageCount(), 1);
  const QStringList texts = out.texts(1);
  EXPECT_TRUE(texts.contains("Pat Agency"));
  EXPECT_TRUE(texts.contains("Commission Date: June 15, 2004"));
  EXPECT_TRUE(texts.contains("CRPC"));
  EXPECT_TRUE(texts.contains("TOTALS: 3"));
  EXPECT_TRUE(texts.contains("$347.00"));
  EXPECT_NEAR(form->TotalCommission, 347.0, 1e-9);
  // The rows come out in order and the PDF reads the same.
  const QString text = pdfText(pdf);
  ASSERT_FALSE(text.isEmpty());
  // at moves to each found position, so the strings must appear in the PDF text in exactly this
  // order.
  int at = 0;
  for (const char* s : {"Pat Agency", "Commission Date: June 15, 2004", "Bob Carter", "Lump Sum", "John Q Public", "Alice B Carter",
                        "Additional Sum", "Flat Amount", "TOTALS: 3", "$347.00"}) {
    const int i = text.indexOf(QLatin1String(s), at);
    ASSERT_GE(i, 0) << s << "\n" << text.toStdString();
    at = i;
  }
  EXPECT_EQ(pdfPages(pdf), 1);
}

TEST_F(PolicyCommissionTest, OverrideReportAndDeselectedRows) {
  // Report type index 1 gives the eleven-column override layout, with plan and agent columns in
  // place of the split columns.
  form->ReportType->SetItemIndex(1);
  process();
  ClickButton(form->ViewBtn);
  // Only B200 qualifies here, giving its line, its extra line, the blank row and the totals. The
  // total is $7.50 + $.50 = $8.00, and amounts under a dollar print without a leading zero.
  ASSERT_EQ(viewRows.size(), 4u);
  EXPECT_EQ(viewRows[0], (QStringList{"Whole Life", "Beta Insurance", "12/10/2003", "Alice B Carter", "B200",
                                      "Plan B200", "Smith", "$250.00 S", "Quarterly", "10%", "$7.50"}));
  EXPECT_EQ(viewRows[1], (QStringList{"  Additional Sum", "", "", "", "", "", "", "$1,000.00 S", "", "2%", "$.50"}));
  EXPECT_EQ(viewRows[3].at(0), "TOTALS: 1");
  EXPECT_EQ(viewRows[3].at(10), "$8.00");

  // Commission again, unmarking the second policy (John Q Public).
  form->ReportType->SetItemIndex(0);
  // Changing the report type disables View again until Process is run.
  EXPECT_FALSE(form->ViewBtn->isEnabled());
  process([](TfmCommRptSelect& s) {
    // Row 3 is the second policy, after two heading rows. Marked takes the policy's zero-based
    // index, which is the row minus 2, so row 3 maps to 1.
    s.SetCurrentRow(3);
    EXPECT_EQ(s.CellText(3, 1), "John Q Public");
    EXPECT_EQ(s.CellText(3, 3), "$100.00");
    EXPECT_EQ(s.CellText(1, 2), "Number");
    ClickButton(s.ToggleBtn);
    EXPECT_FALSE(s.Marked(1));
    return int(mrOk);
  });
  ClickButton(form->ViewBtn);
  // Seven rows remain: A300 and its lump sum, B200 with its two extra lines, the blank row and the
  // totals. The total is 347 − 10 = 337.
  ASSERT_EQ(viewRows.size(), 7u);
  EXPECT_EQ(viewRows[2].at(3), "Alice B Carter");
  EXPECT_EQ(viewRows.back().at(0), "TOTALS: 2");
  EXPECT_EQ(viewRows.back().at(11), "$337.00");
}

TEST_F(PolicyCommissionTest, ALongSelectionShowsEveryRowAndDropsTheUnmarkedOnes) {
  // More policies than the selection keeps texts of, after the three of the
  // agency (Acme, Acme, Beta); one insured has no client row.
  const int n = 1500;
  {
    // Appends n policies with matching 100 % Smith splits inside one batch. SequenceNo 100 + i
    // keeps their keys distinct, and zero-padded numbers N0000–N1499 keep the order predictable.
    // Premium 1 + i gives $11.00 at i = 10 and $1,500.00 at i = 1499.
    TTable policies, splits;
    policies.setDatabaseName("dbKLDS");
    policies.setTableName("POLICY");
    splits.setDatabaseName("dbKLDS");
    splits.setTableName("PCOMM");
    policies.Open();
    splits.Open();
    policies.StartBatch();
    splits.StartBatch();
    for (int i = 0; i < n; ++i) {
      // Policy 700 gets ClientID 7, which has no client row.
      const int client = i == 700 ? 7 : 1;
      policies.Append();
      for (const auto& [field, value] : std::initializer_list<std::pair<const char*, QVariant>>{
               {"ClientID", client}, {"DependentID", 0}, {"SequenceNo", 100 + i}, {"Company", "Zeta Mutual"},
               {"ProductType", "Universal"}, {"Number", QStringLiteral("N%1").arg(i, 4, 10, QLatin1Char('0'))},
               {"Mode", "Monthly"}, {"ModalPremium", 1 + i}, {"IssueDate", QDate(1990, 1, 1).addDays(i)},
               {"Commission", true}, {"Cancelled", false}})
        policies.FieldByName(field)->setValue(value);
      policies.Post();
      splits.Append();
      for (const auto& [field, value] : std::initializer_list<std::pair<const char*, QVariant>>{
               {"ClientID", client}, {"DependentID", 0}, {"SequenceNo", 100 + i}, {"Agent", "Smith"}, {"Split", 100}})
        splits.FieldByName(field)->setValue(value);
      splits.Post();
    }
    policies.CommitBatch();
    splits.CommitBatch();
  }
  const QString number1200 = QStringLiteral("N1200");
  process([&](TfmCommRptSelect& s) {
    // Two heading rows, then the agency's three policies, then the n added ones.
    EXPECT_EQ(s.RowCount(), 2 + 3 + n);
    // Every row in order, then the first again (read anew).
    int firstWrong = -1;
    // Added policy i sits at row 5 + i. Its insured column reads "Invalid: 7-0" for the policy
    // whose client is missing and "John Q Public" for every other.
    for (int i = 0; i < n && firstWrong < 0; ++i)
      if (s.CellText(5 + i, 2) != QStringLiteral("N%1").arg(i, 4, 10, QLatin1Char('0')) ||
          s.CellText(5 + i, 1) != (i == 700 ? QStringLiteral("Invalid: 7-0") : QStringLiteral("John Q Public")))
        firstWrong = i;
    EXPECT_EQ(firstWrong, -1) << (s.CellText(5 + firstWrong, 1) + " " + s.CellText(5 + firstWrong, 2)).toStdString();
    const struct {
      int row, column;
      const char* text;
    } cells[] = {{2, 1, "Bob Carter"}, {2, 2, "A300"}, {4, 2, "B200"}, {5 + n - 1, 3, "$1,500.00"},
                 {1, 2, "Number"},    {5 + 1200, 0, "*"}, {5 + 10, 3, "$11.00"}};
    for (const auto& c : cells) EXPECT_EQ(s.CellText(c.row, c.column), c.text) << c.row << "," << c.column;
    s.SetCurrentRow(5 + 1200);
    ClickButton(s.ToggleBtn);
    EXPECT_EQ(s.CellText(5 + 1200, 0), " ");
    EXPECT_EQ(s.CellText(5 + 1200, 2), number1200);
    // One of the 3 + n rows was unmarked.
    EXPECT_EQ(s.MarkedCount(), 3 + n - 1);
    return int(mrOk);
  });
  const QStringList numbers = reportNumbers();
  EXPECT_EQ(numbers.size(), 3 + n - 1);
  EXPECT_FALSE(numbers.contains(number1200));
  EXPECT_TRUE(numbers.contains("N1199") && numbers.contains("N1201"));
  // The printout names the insured of each row; one without a client row as such.
  ClickButton(form->PrintBtn);
  EXPECT_EQ(form->LastPrintout.find("Invalid: 7-0").size(), 1u);
  // John Q Public covers the n added policies minus the one with no client and the one unmarked,
  // plus the agency's own A100: n − 2 + 1.
  EXPECT_EQ(form->LastPrintout.find("John Q Public").size(), size_t(n - 2 + 1));
  EXPECT_TRUE(form->LastPrintout.find(number1200).empty());
}

TEST_F(PolicyCommissionTest, OnlyTheUnmarkedRowsAreDropped) {
  const struct {
    std::vector<int> unmarked;
    // unmarked lists zero-based positions among the three offered policies. Each case processes
    // anew, so marks start full every time.
    QStringList kept;
  } cases[] = {
      {{}, {"A300", "A100", "B200"}}, {{0}, {"A100", "B200"}}, {{2}, {"A300", "A100"}},
      {{0, 2}, {"A100"}},             {{0, 1, 2}, {}},
  };
  for (const auto& c : cases) {
    process([&](TfmCommRptSelect& s) {
      for (int row : c.unmarked) {
        s.SetCurrentRow(2 + row);
        ClickButton(s.ToggleBtn);
      }
      return int(mrOk);
    });
    const QStringList numbers = reportNumbers();
    EXPECT_EQ(numbers, c.kept);
  }
}

TEST_F(PolicyCommissionTest, FiltersByYearRangeCompanyAndMonth) {
  struct Case {
    const char* what;
    std::function<void(TfmCommRpt&)> setup;
    QStringList numbers;
  } cases[] = {
      {"first year only", [](TfmCommRpt& f) { f.YearRange->SetItemIndex(0); }, {"B200"}},
      {"renewal only", [](TfmCommRpt& f) { f.YearRange->SetItemIndex(1); }, {"A300", "A100"}},
      {"one company", [](TfmCommRpt& f) {
         f.CompanyList->clearSelection();
         f.CompanyList->item(1)->setSelected(true);
       }, {"B200"}},
      {"include all modes and months", [](TfmCommRpt& f) { f.IncludeAll->setChecked(true); },
       {"A300", "A100", "B200", "Z400"}},
      {"application date", [](TfmCommRpt& f) {
         f.QueryDates->SetItemIndex(0);
         f.IncludeAll->setChecked(true);
       }, {"A300", "A100", "A700", "B200", "Z400"}},
  };
  for (const Case& c : cases) {
    // Every case first resets year range, modes, date kind and companies to the defaults, so one
    // case's setting does not leak into the next.
    form->YearRange->SetItemIndex(2);
    form->IncludeAll->setChecked(false);
    form->QueryDates->SetItemIndex(1);
    form->CompanyList->selectAll();
    c.setup(*form);
    process();
    const QStringList numbers = reportNumbers();
    EXPECT_EQ(numbers, c.numbers) << c.what;
  }
}

TEST_F(PolicyCommissionTest, EmptyResultsAndTheEmptyReport) {
  // No row at all: the message, and View and Print stay off.
  form->CommissionDateEdit->setDate(QDate(1990, 1, 1));
  // No selection dialog is scripted, because the 1990 date finds nothing. The window shows a
  // message instead of opening the dialog.
  ClickButton(form->ProcessBtn);
  EXPECT_EQ(dialogs.last(), "No Commissions Found");
  EXPECT_FALSE(form->PrintBtn->isEnabled());

  // No company selected: every row is dropped; the report is the totals line.
  form->CommissionDateEdit->setDate(QDate(2004, 6, 15));
  form->CompanyList->clearSelection();
  int offered = -1;
  process([&](TfmCommRptSelect& s) {
    offered = s.RowCount() - 2;
    return int(mrOk);
  });
  EXPECT_EQ(offered, 0);
  ClickButton(form->ViewBtn);
  // With no company selected, nothing is offered, and the view holds only the blank row and a zero
  // totals line, printed as "$.00".
  ASSERT_EQ(viewRows.size(), 2u);
  EXPECT_EQ(viewRows[1].at(0), "TOTALS: 0");
  EXPECT_EQ(viewRows[1].at(11), "$.00");
  ClickButton(form->PrintBtn);
  EXPECT_EQ(form->LastPrintout.pageCount(), 1);
  EXPECT_TRUE(pdfText(pdf).contains("TOTALS: 0"));
}

TEST_F(PolicyCommissionTest, AnAgentNameIsBoundNotPastedIntoTheQuery) {
  // The agent name holds double quotes and an always-true comparison. The expectation below shows
  // it is matched as a plain value, so no policy matches it.
  add("COMAGENT", {{"Name", "O\"Brien\" or \"1\"=\"1"}});
  form->Close();
  form->Free();
  // The form is recreated after the agent is added, so its agent list includes the new name.
  form = CreateForm<TfmCommRpt>(nullptr);
  form->show();
  form->CommissionDateEdit->setDate(QDate(2004, 6, 15));
  form->AgentList->setCurrentIndex(form->AgentList->findText("O\"Brien\" or \"1\"=\"1"));
  ASSERT_TRUE(form->AgentList->currentText().startsWith("O\"Brien"));
  form->CompanyList->selectAll();
  ClickButton(form->ProcessBtn);
  EXPECT_EQ(dialogs.last(), "No Commissions Found");
}

TEST_F(PolicyCommissionTest, CancelWhilePrintingDiscardsTheJob) {
  process();
  // The zero-delay timer fires once the event loop runs inside the print call, and it clicks
  // Cancel on the abort dialog. The checks after it expect no pages, no PDF and the printer left
  // in portrait.
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TPrintAbortDlg*>(w)) d->CancelBtn->click();
  });
  ClickButton(form->PrintBtn);
  EXPECT_TRUE(TPrintAbortDlg::Aborted);
  EXPECT_EQ(form->LastPrintout.pageCount(), 0);
  EXPECT_FALSE(QFile::exists(pdf));
  EXPECT_EQ(form->Printer.pageLayout().orientation(), QPageLayout::Portrait);
}

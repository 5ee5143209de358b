// Labels and envelopes for chosen members of a household: printed through
// the label sheet and envelope job, or queued with a date.
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include "../correspondence_fixture.h"
#include "core/dialogs/date_box.h"
#include "correspondence/labels/envelope_style.h"
#include "correspondence/labels/label_style.h"
#include "correspondence/letters/quick_write_window.h"
#include "correspondence/member_labels/member_list_dialog.h"
#include "platform/report/print_abort_dialog.h"
#include "support/scripted_dialogs.h"

namespace {

// Household 1 has three members: client Ann (0) and dependents Bob (1) and Al (2). Client 2 exists
// so the checks can show that only client 1's household is listed.
class MemberLabelsTest : public CorrespondenceTest {
 protected:
  void SetUp() override {
    CorrespondenceTest::SetUp();
    addPerson(1, 0, {{"FirstName", "Ann"}, {"LastName", "Lee"}, {"Address1", "12 Elm St"}, {"City", "Springfield"},
                     {"State", "IL"}, {"ZipCode", "12345"}, {"SearchName", "Lee Ann"}});
    addPerson(1, 1, {{"FirstName", "Bob"}, {"LastName", "Lee"}, {"Address1", "5 Own Way"}, {"City", "Peoria"},
                     {"State", "IL"}, {"ZipCode", "61602"}, {"SearchName", "Lee Bob"}});
    addPerson(1, 2, {{"FirstName", "Al"}, {"LastName", "Lee"}, {"Address1", "7 Pine"}, {"City", "Alton"},
                     {"State", "IL"}, {"ZipCode", "62002"}, {"SearchName", "Lee Al"}});
    addPerson(2, 0, {{"FirstName", "Cy"}, {"LastName", "Moe"}, {"SearchName", "Moe Cy"}});
    addLabelAndEnvelopeStyles();
  }
  // Opens the member list for client 1, dependent 0. Tag 0 means labels, where the how-many panel
  // is shown; tag 1 means envelopes, where it is hidden.
  TfmMemberList* open(int tag) {
    auto* d = CreateForm<TfmMemberList>(nullptr, 1, 0);
    d->Ini = ini.get();
    d->Tag = tag;
    d->show();
    return d;
  }
  void selectAll(TfmMemberList* d) {
    for (int i = 0; i < d->MemberList->count(); ++i) d->MemberList->item(i)->setSelected(true);
  }
  // Lists a queue table in dbKLDS in table order, one string per row, such as "1.2 2030-05-06 s0"
  // for client 1, dependent 2, with status 0.
  QStringList queued(const char* table) {
    TTable t;
    t.setDatabaseName("dbKLDS");
    t.setTableName(table);
    t.Open();
    QStringList out;
    for (t.First(); !t.Eof(); t.Next())
      out << QString("%1.%2 %3 s%4").arg(t.FieldByName("ClientID")->AsInteger()).arg(t.FieldByName("DependentID")->AsInteger())
                 .arg(t.FieldByName("DateToPrint")->AsDate().toString("yyyy-MM-dd"))
                 .arg(t.FieldByName("Status")->AsInteger());
    return out;
  }
  ScriptedDialogs dialogs;
  TModalScript script;
};

// Three members are listed and Moe is left out. Entries read "Last, First " with a trailing blank
// and are sorted, so Al comes first.
TEST_F(MemberLabelsTest, ListIsSortedWithTheFirstItemSelectedAndHowManyOnlyForLabels) {
  auto* d = open(0);
  ASSERT_EQ(d->MemberList->count(), 3);
  EXPECT_EQ(d->MemberList->item(0)->text(), "Lee, Al ");
  EXPECT_TRUE(d->MemberList->item(0)->isSelected());
  EXPECT_EQ(d->SelectedMembers().size(), 1);
  EXPECT_TRUE(d->PanelHowMany->isVisible());
  d->MemberList->clearSelection();
  d->PrintBtn->click();
  // Print and Batch both refuse when nothing is selected.
  EXPECT_EQ(dialogs.last(), kNoMembersSelected);
  d->BatchBtn->click();
  EXPECT_EQ(dialogs.last(), kNoMembersSelected);
  d->Free();
  auto* e = open(1);
  EXPECT_FALSE(e->PanelHowMany->isVisible());
  e->Free();
}

// With a count of 2 and all three selected, six labels print: each member twice, in list order.
TEST_F(MemberLabelsTest, EachMemberGetsItsCountOfLabelsInListOrder) {
  auto* d = open(0);
  selectAll(d);
  d->HowManyEdit->setText("2");
  const QString pdf = dir.file("labels.pdf");
  // The report output is sent to a PDF file so the run needs no printer.
  d->RvSystem1.SystemSetups = 0;
  d->RvSystem1.DefaultDest = rdFile;
  d->RvSystem1.OutputFileName = pdf;
  script.expect<TfmLabelPosition>([](TfmLabelPosition& p) {
    p.RowEdit->setText("2");
    p.ColumnEdit->setText("1");
    return mrOk;
  });
  d->PrintBtn->click();
  // No scripted answer is left over, so the position dialog was shown and answered.
  EXPECT_EQ(script.pending(), 0);
  QStringList names;
  QStringList tops;
  for (const QString& line : d->RvSystem1.dump().split('\n')) {
    // Keeps only text lines ending in a quoted "<first name> Lee". Capture 2 is the vertical
    // position and capture 3 is the first name.
    const auto m = QRegularExpression("^1 T ([\\d.]+) ([\\d.]+) .*\"(\\w+) Lee\"$").match(line);
    if (!m.hasMatch()) continue;
    names << m.captured(3);
    tops << m.captured(2);
  }
  EXPECT_EQ(names, (QStringList{"Al", "Al", "Ann", "Ann", "Bob", "Bob"}));
  // Three across, starting on the second row: the first label's name sits
  // 0.5 + 1.0 + 0.1 inch from the top.
  ASSERT_FALSE(tops.isEmpty());
  // Allows 0.2 inch of slack around the expected 1.6.
  EXPECT_NEAR(tops.first().toDouble(), 1.6, 0.2);
  QProcess p;
  p.start("pdftotext", {"-layout", pdf, "-"});
  ASSERT_TRUE(p.waitForFinished(30000));
  const QString text = QString::fromUtf8(p.readAllStandardOutput());
  // Bob's street appears once per label, so twice for a count of 2.
  EXPECT_EQ(text.count("5 Own Way"), 2);
  // The city line is "City ST  Zip", with two blanks before the ZIP code.
  EXPECT_TRUE(d->RvSystem1.dump().contains("\"Springfield IL  12345\""));
  // A count of 0 is refused.
  d->HowManyEdit->setText("0");
  d->PrintBtn->click();
  EXPECT_TRUE(dialogs.last().contains("not a valid number of labels"));
  d->Free();
}

// pdftotext separates pages with form feeds. Envelopes come out one per page in list order: Al,
// Ann, Bob.
TEST_F(MemberLabelsTest, EnvelopesOneAPage) {
  auto* d = open(1);
  selectAll(d);
  const QString pdf = dir.file("env.pdf");
  d->Printer1.setOutputFormat(QPrinter::PdfFormat);
  d->Printer1.setOutputFileName(pdf);
  // Answers whatever modal form the print step shows with OK.
  script.answer(mrOk);
  d->PrintBtn->click();
  QProcess p;
  p.start("pdftotext", {"-layout", pdf, "-"});
  ASSERT_TRUE(p.waitForFinished(30000));
  const QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split('\f', Qt::SkipEmptyParts);
  ASSERT_GE(pages.size(), 3);
  EXPECT_TRUE(pages[0].contains("Al Lee"));
  EXPECT_TRUE(pages[1].contains("Ann Lee"));
  EXPECT_TRUE(pages[2].contains("Bob Lee"));
  d->Free();
}

// Al (row 0) starts selected and Ann (row 1) is added. A count of 3 queues three rows each, Al
// (1.2) first, all with status 0 and the chosen date.
TEST_F(MemberLabelsTest, BatchQueuesCountRowsPerMemberWithTheChosenDate) {
  auto* d = open(0);
  d->MemberList->item(1)->setSelected(true);  // Al and Ann
  d->HowManyEdit->setText("3");
  script.expect<TfmBatchDate>([](TfmBatchDate& b) {
    EXPECT_EQ(b.ClientName->text(), "2 Members Selected");
    EXPECT_EQ(b.windowTitle(), "Batch Labels");
    // The batch-date form hides the document name when it is used for labels.
    EXPECT_FALSE(b.DocumentName->isVisibleTo(&b));
    b.DateEdit1->SetDate(QDate(2030, 5, 6));
    return mrOk;
  });
  d->BatchBtn->click();
  EXPECT_EQ(queued("LABELQ"), (QStringList{"1.2 2030-05-06 s0", "1.2 2030-05-06 s0", "1.2 2030-05-06 s0",
                                           "1.0 2030-05-06 s0", "1.0 2030-05-06 s0", "1.0 2030-05-06 s0"}));
  d->Free();
  auto* e = open(1);
  e->MemberList->item(1)->setSelected(true);
  script.expect<TfmBatchDate>([](TfmBatchDate& b) {
    EXPECT_EQ(b.windowTitle(), "Batch Envelopes");
    b.DateEdit1->SetDate(QDate(2030, 5, 7));
    return mrOk;
  });
  e->BatchBtn->click();
  // Envelopes queue one row per selected member; no count is applied.
  EXPECT_EQ(queued("ENVELOPQ"), (QStringList{"1.2 2030-05-07 s0", "1.0 2030-05-07 s0"}));
  e->Free();
}

}  // namespace

/*
 * Drives the report definition editor through its report outline, its title and column dialogs and
 * its close prompt, then checks what reaches the REPORT table and the next policy commission
 * printout. The fixture opens one editor form per test and frees it in TearDown. printCommission
 * runs the commission window from start to finish, answering its modal dialogs from scripts and
 * sending the print to a PDF file in the temp folder. Tests that need the report buttons write an
 * empty maintainer marker file into sys before opening the form. Tests that reopen the form close,
 * free and null the pointer first, so TearDown does not close it a second time.
 */
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QPrintDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include "agency_fixture.h"
#include "platform/db/field.h"
#include "platform/report/report_system.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/data_grid.h"
#include "reports/commission/commission_select_dialog.h"
#include "reports/commission/policy_commission_window.h"
#include "reports/definitions/report_editor_window.h"
#include "reports/report_controls.h"

namespace {

struct ReportEditorTest : AgencyFixture {
  // The editor under test. It is null until open() runs, and tests that free the form themselves
  // set it back to null so TearDown only touches a live form.
  TfmRptEdit* form = nullptr;
  void open() {
    form = CreateForm<TfmRptEdit>(nullptr);
    form->show();
  }
  void TearDown() override {
    // The comma operator keeps both calls under the one null check; a test that freed the form
    // without resetting this pointer would have it closed and freed twice.
    if (form) form->Close(), form->Free();
    AgencyFixture::TearDown();
  }
  // Matches top-level items by the start of their first-column text, which begins with the report
  // key as in "CRPC - Policy Commission Report". It returns null when nothing matches, which is
  // how the delete test checks that a report is gone.
  QTreeWidgetItem* report(const QString& id) const {
    for (int i = 0; i < form->ReportList->topLevelItemCount(); ++i)
      if (form->ReportList->topLevelItem(i)->text(0).startsWith(id)) return form->ReportList->topLevelItem(i);
    return nullptr;
  }
  // Prints the policy commission report and returns its pages.
  TDisplayList printCommission() {
    // Answers the print dialog by sending its output to c.pdf in the temp folder and rejects any
    // other modal. The handler it replaces is kept so it can be restored once the print is done.
    auto previous = setReportModalHandler([this](QDialog& d) {
      if (auto* p = qobject_cast<QPrintDialog*>(&d)) {
        p->printer()->setOutputFormat(QPrinter::PdfFormat);
        p->printer()->setOutputFileName(dir.file("c.pdf"));
        return int(QDialog::Accepted);
      }
      return int(QDialog::Rejected);
    });
    auto* f = CreateForm<TfmCommRpt>(nullptr);
    f->show();
    // The date, the agent and all companies together pick the rows the report prints; "Bob Carter"
    // and "A300" are looked up in those rows later.
    f->CommissionDateEdit->setDate(QDate(2004, 6, 15));
    f->AgentList->setCurrentText("Smith");
    f->CompanyList->selectAll();
    {
      // Scoped so that the expectation for the commission select dialog is used up by Process and
      // does not linger when Print is clicked.
      TModalScript script;
      script.expect<TfmCommRptSelect>([](TfmCommRptSelect&) { return int(mrOk); });
      ClickButton(f->ProcessBtn);
    }
    ClickButton(f->PrintBtn);
    // The printout is copied out before Free destroys the form that holds it.
    TDisplayList out = f->LastPrintout;
    f->Close();
    f->Free();
    // Restores the earlier handler so that later dialogs in the test are not answered with the PDF
    // printer.
    setReportModalHandler(previous);
    return out;
  }
};

// Returns the x of the first display item with this text, or -1 when there is none, so a missing
// text fails the position comparisons instead of dereferencing an empty result.
double leftOf(const TDisplayList& l, const QString& text) {
  auto hits = l.find(text);
  return hits.empty() ? -1 : hits.front().second->x;
}

}  // namespace

// With no marker file only Close is shown. The outline lists two reports, and each of CRPC's
// twelve column children reads as column number, width and heading.
TEST_F(ReportEditorTest, OutlineListsReportsAndColumns) {
  open();
  ASSERT_EQ(form->ReportList->topLevelItemCount(), 2);
  QTreeWidgetItem* crpc = report("CRPC");
  ASSERT_TRUE(crpc);
  EXPECT_EQ(crpc->text(0), "CRPC - Policy Commission Report");
  ASSERT_EQ(crpc->childCount(), 12);
  EXPECT_EQ(crpc->child(0)->text(0), "1  5  Type");           // heading 1 empty: heading 2 alone
  EXPECT_EQ(crpc->child(2)->text(0), "3  10 Due Date");
  EXPECT_EQ(form->CurrentReportKey, "CRPC");
  // Without the maintainer marker the report buttons are hidden.
  EXPECT_FALSE(form->AddBtn->isVisible());
  EXPECT_FALSE(form->SaveBtn->isVisible());
  EXPECT_TRUE(form->CloseBtn->isVisible());
  // A font the machine lacks keeps its name.
  EXPECT_EQ(form->HeadingFontName->currentText(), "Arial");
  EXPECT_EQ(form->BodyFontSize->value(), 8);
}

// The baseline printout fixes where Name and the policy number start. After the edit, Name must
// keep its position while the number, which lies to the right of Name, moves further right.
TEST_F(ReportEditorTest, EditedDefinitionChangesTheNextPrintout) {
  const TDisplayList before = printCommission();
  ASSERT_EQ(before.pageCount(), 1);
  const double nameX = leftOf(before, "Bob Carter");
  const double numberX = leftOf(before, "A300");
  ASSERT_GT(numberX, nameX);

  // Maintainer mode: rename the report; widen the Name column; landscape to portrait.
  dir.write("sys/VORUZURU.INI", "");
  open();
  EXPECT_TRUE(form->EditBtn->isVisible());
  // Selecting the report item, not one of its columns, lets Edit open the title dialog rather than
  // refuse.
  form->ReportListClick(report("CRPC"));
  {
    TModalScript script;
    script.expect<TfmRptTitleEdit>([](TfmRptTitleEdit& t) {
      retype(t.DescriptionEdit, "Agent Commission Statement");
      ClickButton(t.SaveBtn);
      return int(mrOk);
    });
    ClickButton(form->EditBtn);
  }
  EXPECT_EQ(report("CRPC")->text(0), "CRPC - Agent Commission Statement");
  // The outline click chooses the column, but ColEditBtn edits the current ColumnTable row, so the
  // grid page is shown and the table is placed on column 4.
  form->ReportListClick(report("CRPC")->child(3));  // column 4, Name (width 22)
  ASSERT_TRUE(form->SetPage(1));
  ASSERT_TRUE(form->ColumnTable.Locate("ColumnNo", {4}));
  {
    TModalScript script;
    script.expect<TfmRptColumnEdit>([](TfmRptColumnEdit& c) {
      EXPECT_EQ(c.WidthEdit->text(), "22");
      retype(c.WidthEdit, "40");
      retype(c.Title1Edit, "Insured");
      ClickButton(c.SaveBtn);
      return int(mrOk);
    });
    ClickButton(form->ColEditBtn);
  }
  ASSERT_TRUE(form->SetPage(0));
  // The outline row shows the new width and puts the new first heading in front of the unchanged
  // "Name".
  EXPECT_EQ(report("CRPC")->child(3)->text(0), "4  40 Insured Name");
  // The form is freed and the pointer nulled before printing, so TearDown does not touch it again.
  form->Close();
  form->Free();
  form = nullptr;

  const TDisplayList after = printCommission();
  EXPECT_EQ(after.title, "TARVICO : CRPC : Agent Commission Statement");
  EXPECT_NEAR(leftOf(after, "Bob Carter"), nameX, 1e-9);
  // Name grows from 22 to 40, that is 18 more cells, and every column after it moves by that much;
  // the test only asks for more than half a unit of shift.
  EXPECT_GT(leftOf(after, "A300") - numberX, 0.5);  // 18 more character cells
  EXPECT_EQ(after.find("Insured").size(), 1u);
}

// Changing fonts, margins or orientation enables Save. Closing then asks whether to save, and only
// a Yes writes the selected report's REPORT row.
TEST_F(ReportEditorTest, FontsAndMarginsSavedOnCloseWhenAnsweredYes) {
  open();
  form->ReportListClick(report("CRPO"));
  form->BodyFontSize->setValue(11);
  form->LeftMargin->setValue(1.25);
  // Item 0 of Orientation is stored as "P", as the table check below shows.
  form->Orientation->SetItemIndex(0);
  EXPECT_TRUE(form->SaveBtn->isEnabled());
  // The answer is queued before Close, because the prompt is shown from inside Close.
  dialogs.answer(mrYes);
  form->Close();
  EXPECT_EQ(dialogs.last(), "Changes Made, Save Them?");
  form->Free();
  form = nullptr;
  TTable r;
  r.setDatabaseName("dbSYS");
  r.setTableName("REPORT");
  r.Open();
  ASSERT_TRUE(r.FindKey({"CRPO"}));
  EXPECT_EQ(r.FieldByName("BodyFontSize")->AsInteger(), 11);
  EXPECT_NEAR(r.FieldByName("LeftMargin")->AsFloat(), 1.25, 1e-6);
  EXPECT_EQ(r.FieldByName("Orientation")->AsString(), "P");
  EXPECT_EQ(r.FieldByName("TitleFontName")->AsString(), "Arial");
  // Only the selected report changed; CRPC keeps its body size of 8.
  ASSERT_TRUE(r.FindKey({"CRPC"}));
  EXPECT_EQ(r.FieldByName("BodyFontSize")->AsInteger(), 8);

  // Answering No keeps the table as it was.
  open();
  form->ReportListClick(report("CRPC"));
  form->HeadingFontSize->setValue(20);
  form->TopMargin->setValue(2);
  dialogs.answer(mrNo);
  form->Close();
  form->Free();
  form = nullptr;
  // Refresh makes the open table read again what the second form left in the table.
  r.Refresh();
  ASSERT_TRUE(r.FindKey({"CRPC"}));
  EXPECT_EQ(r.FieldByName("TitleFontSize")->AsInteger(), 10);
  EXPECT_NEAR(r.FieldByName("TopMargin")->AsFloat(), 0.5, 1e-6);
}

// The column number is proposed as one past the last column: 1 for a report with none and 13 for
// CRPC's twelve. A width outside 1 to 64 keeps the dialog open.
TEST_F(ReportEditorTest, ColumnsAddProposesTheNextNumberAndRefusesBadValues) {
  dir.write("sys/VORUZURU.INI", "");
  open();
  // A new report without columns.
  {
    TModalScript script;
    script.expect<TfmRptTitleEdit>([](TfmRptTitleEdit& t) {
      retype(t.ReportIDEdit, "test");
      retype(t.DescriptionEdit, "Test report");
      ClickButton(t.SaveBtn);
      return int(mrOk);
    });
    ClickButton(form->AddBtn);
  }
  ASSERT_TRUE(report("TEST"));
  form->ReportListClick(report("TEST"));
  ASSERT_TRUE(form->SetPage(1));
  {
    TModalScript script;
    script.expect<TfmRptColumnEdit>([](TfmRptColumnEdit& c) {
      EXPECT_EQ(c.ColumnNoEdit->text(), "1");
      // Width 99 is refused: ModalResult stays mrNone and the range message is shown, which is
      // checked after the dialog closes.
      retype(c.WidthEdit, "99");  // out of range: refused, dialog stays
      ClickButton(c.SaveBtn);
      EXPECT_EQ(c.ModalResult(), mrNone);
      retype(c.WidthEdit, "9");
      retype(c.Title2Edit, "Only");
      c.JustifyData->SetItemIndex(2);
      ClickButton(c.SaveBtn);
      return int(mrOk);
    });
    ClickButton(form->ColAddBtn);
  }
  // shown() adds the texts of the dialogs shown to the failure message.
  EXPECT_TRUE(dialogs.last().contains("allowed range is 1 to 64")) << shown();
  ASSERT_TRUE(form->SetPage(0));
  QTreeWidgetItem* t = report("TEST");
  ASSERT_EQ(t->childCount(), 1);
  // Title 1 is empty here, so the outline row shows heading 2 alone after the number and the
  // width.
  EXPECT_EQ(t->child(0)->text(0), "1  9  Only");
  form->ReportListClick(report("CRPC"));
  ASSERT_TRUE(form->SetPage(1));
  {
    TModalScript script;
    script.expect<TfmRptColumnEdit>([](TfmRptColumnEdit& c) {
      EXPECT_EQ(c.ColumnNoEdit->text(), "13");
      // Cancelling the proposed column 13 adds nothing, so CRPC still has twelve children.
      return int(mrCancel);
    });
    ClickButton(form->ColAddBtn);
  }
  ASSERT_TRUE(form->SetPage(0));
  EXPECT_EQ(report("CRPC")->childCount(), 12);

  // Edit with a column selected is refused with its message.
  form->ReportListClick(report("CRPC")->child(0));
  ClickButton(form->EditBtn);
  EXPECT_EQ(dialogs.last(), "The Selected Item Is A Column\rSelect A Report Description And Retry");
}

// A width set on the ColumnTitle1 grid column is stored when the form closes and set again on the
// next opening; the column is found by field name each time, not by position.
TEST_F(ReportEditorTest, ColumnGridLayoutIsKept) {
  open();
  ASSERT_TRUE(form->SetPage(1));
  const int col = form->ColumnGrid->ColumnOf("ColumnTitle1");
  ASSERT_GE(col, 0);
  form->ColumnGrid->setColumnWidth(col, 217);
  form->Close();
  form->Free();
  form = nullptr;
  open();
  ASSERT_TRUE(form->SetPage(1));
  EXPECT_EQ(form->ColumnGrid->columnWidth(form->ColumnGrid->ColumnOf("ColumnTitle1")), 217);
}

TEST_F(ReportEditorTest, DeleteReportInMaintainerMode) {
  dir.write("sys/VORUZURU.INI", "");
  open();
  // Delete acts on the report that owns the selected column. The first No leaves the report, the
  // Yes removes it, and CRPC remains as the table's only row.
  form->ReportListClick(report("CRPO")->child(2));  // a column of the report: its report goes
  dialogs.answer(mrNo);
  ClickButton(form->DeleteBtn);
  EXPECT_TRUE(report("CRPO"));
  dialogs.answer(mrYes);
  ClickButton(form->DeleteBtn);
  EXPECT_EQ(dialogs.last(), "Delete Selected\rAre You Sure?");
  EXPECT_FALSE(report("CRPO"));
  EXPECT_TRUE(report("CRPC"));
  EXPECT_EQ(count("dbSYS", "REPORT"), 1);
}

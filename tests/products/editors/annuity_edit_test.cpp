// The fixed and indexed annuity editor: the annuity row through the centre,
// deposits saved at once with the current-value update, the index
// allocations held to 100 per cent, and the deposit total to the cent.
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStatusBar>
#include <QToolBar>

#include "core/main/calculator_dialog.h"
#include "editor_fixture.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/grid_look.h"
#include "products/editors/editor_parts.h"
#include "platform/db/transaction.h"
#include "platform/ui/data_grid.h"
#include "products/editors/annuity_edit.h"

namespace {

// Every row this fixture writes carries key 7/0/1: person 7, dependent 0, as in the base fixture's
// LCLIENT row, and sequence 1, which openExisting(pkAnnuity, 1) selects. The editor therefore
// opens on exactly the rows seeded here.
class AnnuityEditTest : public EditorTest {
 protected:
  // AsOf defaults to an empty date and the rate and value to 0. SubType "0" gives a fixed annuity
  // and "1" an indexed one, as the tab checks in the tests below show.
  void addAnnuity(const char* subType, QVariant asOf = QVariant(), double rate = 0, double value = 0) {
    AddRow(KLDS(), "ANNUITY", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"Number", "IA-1"},
                               {"SubType", subType}, {"Status", "A"}, {"AsOf", asOf}, {"CurrentRate", rate},
                               {"CurrentValue", value}});
  }
  // The allocation row goes under the same annuity key, with the percentage stored as given; the
  // tests seed pairs that total 100.
  void addAllocation(const char* name, double pct) {
    AddRow(KLDS(), "AIXALLOC", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"AllocationName", name},
                                {"AllocationPct", pct}});
  }
  // Types date, amount and rate, presses Save and returns the dialog's modal result. The result
  // stays mrNone when Save is refused, so the caller can try again in the same open dialog.
  static int fillDeposit(TfmAdepositEdit& d, const QString& date, const QString& amount, const QString& rate) {
    type(child<QWidget>(d, "DBDepositDate"), date);
    type(child<QWidget>(d, "DBAmount"), amount);
    // A null rate leaves the rate box untouched, so the dialog's preset rate is the one saved.
    if (!rate.isNull()) type(child<QWidget>(d, "DBRate"), rate);
    ClickButton(d.SaveBtn);
    return d.ModalResult();
  }
};

TEST_F(AnnuityEditTest, NewAnnuityHasNoDetailPagesAndIsSavedWithItsCodes) {
  TModalScript script;
  script.expect<TfmAnnuityEdit>([](TfmAnnuityEdit& e) {
    // The caption ends with the person's search name taken from the LCLIENT row the fixture
    // writes.
    EXPECT_EQ(e.Caption(), QStringLiteral("Annuity Information - Zimmer, Zoe"));
    EXPECT_FALSE(e.CommissionEditButton->isEnabled());
    // Pages 1, 4 and 5 are disabled on an annuity that has never been saved. The page number is
    // streamed so that a failure names the page.
    for (int page : {1, 4, 5}) EXPECT_FALSE(e.TNannuity->isTabEnabled(page)) << page;
    type(child<QWidget>(e, "DBNumber"), "FA-9");
    // Items are picked by their shown text but stored as codes: "Roth" as "4" and "Indexed
    // Annuity" as "1", as the checks after the save confirm.
    pick(child<QWidget>(e, "DBIRAType"), "Roth");
    pick(child<QWidget>(e, "DBSubType"), "Indexed Annuity");
    EXPECT_FALSE(e.TNannuity->isTabEnabled(1));  // not before the first save
    type(child<QWidget>(e, "DBSCharge3"), "5.5");
    // OwnerBtn copies the person's search name into Owner; the stored Owner below shows it.
    ClickButton(child<QPushButton>(e, "OwnerBtn"));
    ClickButton(e.OKBtn);
    return e.ModalResult();
  });
  newProduct(pkAnnuity);
  // pending() is 0 only when every scripted window has actually been shown.
  EXPECT_EQ(script.pending(), 0);
  ASSERT_EQ(RowCount("ANNUITY"), 1);
  EXPECT_EQ(Value("ANNUITY", "Number").toString(), "FA-9");
  EXPECT_EQ(Value("ANNUITY", "IRAType").toString(), "4");
  EXPECT_EQ(Value("ANNUITY", "SubType").toString(), "1");
  EXPECT_EQ(Value("ANNUITY", "Owner").toString(), "Zimmer, Zoe");
  EXPECT_DOUBLE_EQ(Value("ANNUITY", "SCharge3").toDouble(), 5.5);
}

TEST_F(AnnuityEditTest, DepositsAreSavedAtOnceAndUpdateTheCurrentValue) {
  // The annuity starts at value 500, rate 4 and AsOf 6/1/2024. A deposit dated after AsOf and one
  // dated before it take the two paths of the current-value update.
  addAnnuity("0", QDate(2024, 6, 1), 4.0, 500);
  dialogs.answer(mrYes);  // Update the Current Value? (deposit after AsOf)
  dialogs.answer(mrYes);  // the same, deposit before AsOf while the rate is 4
  TModalScript script;
  script.expect<TfmAnnuityEdit>([](TfmAnnuityEdit& e) {
    // Page 4, the deposit page, is enabled on a saved annuity, while page 1 stays off because
    // SubType "0" is fixed.
    EXPECT_TRUE(e.TNannuity->isTabEnabled(4));
    EXPECT_FALSE(e.TNannuity->isTabEnabled(1));  // a fixed annuity
    ClickButton(e.DepositAddBtn);
    TDataSet& row = *e.DSannuity.DataSet();
    // First deposit: 1000 on 7/1/2024 at 3.5 with Yes answered. Value 500 + 1000 = 1500, and AsOf
    // and the rate move to the deposit's date and rate.
    EXPECT_DOUBLE_EQ(row.FieldByName("CurrentValue")->AsFloat(), 1500);
    EXPECT_EQ(row.FieldByName("AsOf")->AsDate(), QDate(2024, 7, 1));
    EXPECT_DOUBLE_EQ(row.FieldByName("CurrentRate")->AsFloat(), 3.5);
    // The deposit is already written to its table, so Cancel is disabled and DetailChanged is set.
    EXPECT_FALSE(e.CancelBtn->isEnabled());
    EXPECT_TRUE(e.DetailChanged);
    ClickButton(e.DepositAddBtn);
    // Second deposit: 250 on 1/1/2024, before AsOf. Value 1500 + 250 = 1750, while AsOf and the
    // rate stay at 7/1/2024 and 3.5.
    EXPECT_DOUBLE_EQ(row.FieldByName("CurrentValue")->AsFloat(), 1750);
    EXPECT_EQ(row.FieldByName("AsOf")->AsDate(), QDate(2024, 7, 1));
    EXPECT_DOUBLE_EQ(row.FieldByName("CurrentRate")->AsFloat(), 3.5);
    // The total adds up the deposit rows only, 1000 + 250, and not the annuity's opening value of
    // 500.
    EXPECT_EQ(e.DepositTotal->text(), "$1,250.00");
    return mrCancel;  // closed by the window's close box
  });
  script.expect<TfmAdepositEdit>([](TfmAdepositEdit& d) {
    EXPECT_EQ(d.Caption(), "AddDeposit");
    // A new deposit's rate box starts from the annuity's current rate, 4, shown with its per-cent
    // sign.
    EXPECT_EQ(child<QLineEdit>(d, "DBRate")->text(), "4%");  // the annuity's current rate
    return fillDeposit(d, "7/1/2024", "1000", "3.5");
  });
  // No rate is typed, so this deposit keeps the rate the dialog offers.
  script.expect<TfmAdepositEdit>([](TfmAdepositEdit& d) { return fillDeposit(d, "1/1/2024", "250", QString()); });
  openExisting(pkAnnuity, 1);
  EXPECT_EQ(script.pending(), 0);
  EXPECT_EQ(RowCount("ADEPOSIT"), 2);
  // The updated value lived only in the editor's row. The editor closed by cancel, so the table
  // keeps 500 while both deposit rows stay stored.
  EXPECT_DOUBLE_EQ(Value("ANNUITY", "CurrentValue").toDouble(), 500);  // the annuity itself was not saved
  // The question came once per deposit, which consumed both queued Yes answers.
  EXPECT_EQ(dialogs.texts().count("Update the Current Value?"), 2);
}

TEST_F(AnnuityEditTest, RefusedDepositsAreNotSaved) {
  addAnnuity("0");
  TModalScript script;
  script.expect<TfmAnnuityEdit>([](TfmAnnuityEdit& e) {
    ClickButton(e.DepositAddBtn);
    // No deposit was saved, so Cancel stays enabled and DetailChanged stays false, unlike in the
    // test above.
    EXPECT_TRUE(e.CancelBtn->isEnabled());
    EXPECT_FALSE(e.DetailChanged);
    return mrCancel;
  });
  script.expect<TfmAdepositEdit>([this](TfmAdepositEdit& d) {
    // A rate of 150 lies outside 0 to 100. Save is refused, the dialog stays open with mrNone, and
    // the range appears in the message.
    EXPECT_EQ(fillDeposit(d, "7/1/2024", "100", "150"), mrNone);
    EXPECT_TRUE(dialogs.last().contains("allowed range is 0 to 100")) << dialogs.last().toStdString();
    // An amount that is not a number is refused in the same way, still inside the same dialog.
    EXPECT_EQ(fillDeposit(d, "7/1/2024", "ten", "5"), mrNone);
    // With the date box left empty, Save is refused with the kDepositDateRequired message.
    EXPECT_EQ(fillDeposit(d, "", "100", "5"), mrNone);
    EXPECT_EQ(dialogs.last(), kDepositDateRequired);
    // Only Cancel closes the dialog, and after three refusals no deposit row exists.
    ClickButton(d.CancelBtn);
    return d.ModalResult();
  });
  openExisting(pkAnnuity, 1);
  EXPECT_EQ(script.pending(), 0);
  EXPECT_EQ(RowCount("ADEPOSIT"), 0);
}

// The deposit page: rates show with their per-cent sign, the grid's look
// comes from its pop-up menu and is kept with the notes view, and the
// deposit's amount takes the calculator's result.
TEST_F(AnnuityEditTest, DepositPageLookViewStateAndCalculator) {
  addAnnuity("0", QDate(2024, 6, 1), 4.0, 500);
  // One stored deposit at rate 5.5 fills the grid's first row for the format checks. The deposit
  // saved below becomes the table's second row.
  AddRow(KLDS(), "ADEPOSIT", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1},
                              {"DepositDate", QDate(2024, 5, 1)}, {"Amount", 100.0}, {"Rate", 5.5}});
  QFont picked(QStringLiteral("Arial"));
  picked.setPixelSize(19);
  // The choosers stand in for the font and colour pickers. Every font action gets the 19-pixel
  // Arial and every colour action gets (10, 20, 30), with no user input. They are reset at the end
  // of the test.
  SetGridLookChoosers([&](const QFont&, QWidget*) { return std::optional<QFont>(picked); },
                      [](const QColor&, QWidget*) { return std::optional<QColor>(QColor(10, 20, 30)); });
  TModalScript script;
  script.expect<TfmAnnuityEdit>([](TfmAnnuityEdit& e) {
    e.TNannuity->setCurrentIndex(4);
    TDBGrid* grid = e.DepositGrid;
    // The rate column adds the per-cent sign, and the date column shows mm/dd/yyyy with leading
    // zeros.
    EXPECT_EQ(grid->model()->index(0, grid->ColumnOf("Rate")).data().toString(), "5.5%");
    EXPECT_EQ(grid->model()->index(0, grid->ColumnOf("DepositDate")).data().toString(), "05/01/2024");
    QMenu* menu = grid->findChild<QMenu*>("DepositGridMenu");
    EXPECT_NE(menu, nullptr);
    // The three menu actions set the grid font, the grid colour and the title font. The second
    // opening checks each of them.
    for (const char* item : {"DepositGrid_Font", "DepositGrid_Color", "DepositGrid_TitleFont"}) {
      QAction* a = grid->findChild<QAction*>(QLatin1String(item));
      EXPECT_NE(a, nullptr) << item;
      if (a) a->trigger();
    }
    // The notes view as the user leaves it.
    TRichEditPanel& notes = *e.Notes->Panel;
    // The notes view is left with word wrap off, ruler and status bar hidden, centimetres as the
    // unit and zoom at 150. The second opening expects exactly this.
    notes.WordWrap1Click();
    notes.RulerShowClick(false);
    notes.StatusBarShowClick(false);
    notes.Centimeters1Click();
    notes.setZoom(150);
    // Opens the deposit dialog scripted below; the editor itself is then closed by cancel.
    ClickButton(e.DepositAddBtn);
    return mrCancel;
  });
  script.expect<TfmAdepositEdit>([](TfmAdepositEdit& d) {
    auto* amount = child<QLineEdit>(d, "DBAmount");
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // A double click in the amount box opens the calculator scripted below. Its result, 62.5, is
    // written into the Amount field and shows as $62.50.
    QApplication::sendEvent(amount, &twice);
    EXPECT_DOUBLE_EQ(d.DSadeposit.DataSet()->FieldByName("Amount")->AsFloat(), 62.5);
    EXPECT_EQ(amount->text(), "$62.50");
    // The deposit needs a date before Save accepts it. 5/2/2024 is before AsOf, which triggers the
    // update question answered below.
    type(child<QWidget>(d, "DBDepositDate"), "5/2/2024");
    ClickButton(d.SaveBtn);
    return d.ModalResult();
  });
  script.expect<TfmCalculator>([](TfmCalculator& c) {
    // An empty amount starts the calculator at 0. The keys compute 250 / 4 = 62.5, which OK hands
    // back.
    EXPECT_EQ(c.Display->text(), "0");  // the empty amount
    for (const char* k : {"2", "5", "0", "/", "4", "="}) c.Press(QLatin1String(k));
    return mrOk;
  });
  // No keeps the annuity's current value unchanged for this deposit.
  dialogs.answer(mrNo);  // Update the Current Value?
  openExisting(pkAnnuity, 1);
  EXPECT_EQ(script.pending(), 0);
  // unexpected() is empty only when no unscripted window appeared.
  EXPECT_TRUE(script.unexpected().isEmpty());
  // Row 1 is the second deposit, the one saved through the dialog and the calculator.
  EXPECT_DOUBLE_EQ(Value("ADEPOSIT", "Amount", 1).toDouble(), 62.5);

  // Opened again: the grid's look and the notes view come back.
  script.expect<TfmAnnuityEdit>([&](TfmAnnuityEdit& e) {
    // The grid body and its header both come back at 19 pixels, and the base colour comes back as
    // the picked colour, read from the editor's stored state.
    EXPECT_EQ(e.DepositGrid->font().pixelSize(), 19);
    EXPECT_EQ(e.DepositGrid->horizontalHeader()->font().pixelSize(), 19);
    EXPECT_EQ(e.DepositGrid->palette().color(QPalette::Base), QColor(10, 20, 30));
    TRichEditPanel& notes = *e.Notes->Panel;
    // The notes view is restored as it was left: no wrap, ruler and status bar hidden, tool panel
    // visible, centimetres and zoom 150.
    EXPECT_EQ(notes.WPT->lineWrapMode(), QTextEdit::NoWrap);
    EXPECT_FALSE(notes.WPRuler1->isVisibleTo(&notes));
    EXPECT_FALSE(notes.WPStatusBar1->isVisibleTo(&notes));
    EXPECT_TRUE(notes.WPToolPanel1->isVisibleTo(&notes));
    EXPECT_TRUE(notes.WPRuler1->centimeters);
    EXPECT_EQ(notes.zoom(), 150);
    return mrCancel;
  });
  openExisting(pkAnnuity, 1);
  EXPECT_EQ(script.pending(), 0);
  // Empty choosers restore the normal pickers for later tests.
  SetGridLookChoosers({}, {});
}

TEST_F(AnnuityEditTest, AllocationsAreHeldToOneHundredPercent) {
  // SubType "1" makes the annuity indexed, which enables the allocation page, page 1.
  addAnnuity("1");
  addAllocation("S&P 500", 60);
  addAllocation("Fixed", 40);
  TModalScript script;
  script.expect<TfmAnnuityEdit>([&](TfmAnnuityEdit& e) {
    EXPECT_TRUE(e.TNannuity->isTabEnabled(1));
    e.TNannuity->setCurrentIndex(1);
    // 60 + 40 = 100, and a full total shows in black.
    EXPECT_EQ(e.AllocationTotal->text(), "100%");
    EXPECT_TRUE(e.AllocationTotal->styleSheet().contains("black"));
    ClickButton(e.AllocAddBtn);
    // At 100 per cent, Add is refused with kAllocationsAlready100 and opens no dialog. The first
    // scripted allocation dialog is therefore the edit below.
    EXPECT_EQ(dialogs.last(), kAllocationsAlready100);
    // Edit "Fixed" (the first row by name): at most 40.
    ClickButton(e.AllocEditBtn);
    // The first dialog refused 50 and was cancelled, so row 0 still holds 40.
    EXPECT_DOUBLE_EQ(Value("AIXALLOC", "AllocationPct", 0).toDouble(), 40);
    // Delete it: 60% in red, and Add offers the 40 still free.
    ClickButton(e.AllocDeleteBtn);
    // With only 60 left, the total shows in red.
    EXPECT_EQ(e.AllocationTotal->text(), "60%");
    EXPECT_TRUE(e.AllocationTotal->styleSheet().contains("red"));
    // Add opens the second dialog, preset to the 40 still free. It is saved as "Bonus", making 60
    // + 40 = 100 again.
    ClickButton(e.AllocAddBtn);
    EXPECT_EQ(e.AllocationTotal->text(), "100%");
    // Another row changed meanwhile: the edit is reversed.
    ClickButton(e.AllocEditBtn);
    return mrCancel;
  });
  script.expect<TfmAIXAllocEdit>([this](TfmAIXAllocEdit& a) {
    type(child<QWidget>(a, "DBAllocationPct"), "50");
    // The range 0 to 40 is the other row's 60 subtracted from 100. The message comes as the box is
    // left, and Save is refused afterwards as well.
    EXPECT_TRUE(dialogs.last().contains("allowed range is 0 to 40")) << dialogs.last().toStdString();
    ClickButton(a.SaveBtn);
    EXPECT_EQ(a.ModalResult(), mrNone);
    type(child<QWidget>(a, "DBAllocationPct"), "40");
    ClickButton(a.CancelBtn);
    return a.ModalResult();
  });
  script.expect<TfmAIXAllocEdit>([](TfmAIXAllocEdit& a) {
    // The added row's percentage is preset to the 40 still free.
    EXPECT_EQ(child<QLineEdit>(a, "DBAllocationPct")->text().toDouble(), 40.0);
    // The new row's name is set straight on the dataset field.
    a.Allocations().DataSet()->FieldByName("AllocationName")->setAsString("Bonus");
    ClickButton(a.SaveBtn);
    return a.ModalResult();
  });
  script.expect<TfmAIXAllocEdit>([](TfmAIXAllocEdit& a) {
    // Meanwhile another workstation raised a row to 30 more.
    AddRow(KLDS(), "AIXALLOC", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"AllocationName", "Zeta"},
                                {"AllocationPct", 30.0}});
    type(child<QWidget>(a, "DBAllocationPct"), "35");
    // Save is refused with kTotalExceeds100, and the edited row goes back to its stored
    // percentage.
    ClickButton(a.SaveBtn);
    return a.ModalResult();
  });
  openExisting(pkAnnuity, 1);
  EXPECT_EQ(script.pending(), 0);
  EXPECT_TRUE(dialogs.texts().contains(kTotalExceeds100));
  // The edited row holds 40 again beside 60 and the outside row's 30.
  EXPECT_EQ(ColumnValues(KLDS(), "AIXALLOC", "AllocationPct"), (QStringList{"40", "60", "30"}));
  // None of these allocation changes writes a description row.
  EXPECT_EQ(ColumnValues(KLDS(), "AIXDESC", "Description"), QStringList{});
}

TEST_F(AnnuityEditTest, CancelAsksOnlyWhenTheAnnuityChanged) {
  addAnnuity("0");
  // One Yes is queued, for the second opening's discard question. The first opening asks nothing
  // and consumes no answer.
  dialogs.answer(mrYes);
  TModalScript script;
  script.expect<TfmAnnuityEdit>([this](TfmAnnuityEdit& e) {
    ClickButton(e.CancelBtn);  // nothing changed: closes without a question
    EXPECT_TRUE(dialogs.texts().isEmpty());
    return e.ModalResult();
  });
  script.expect<TfmAnnuityEdit>([this](TfmAnnuityEdit& e) {
    // Any typed change to the annuity makes Cancel ask before closing.
    type(child<QWidget>(e, "DBOther"), "changed");
    ClickButton(e.CancelBtn);
    EXPECT_EQ(dialogs.last(), "Discard Changes?");
    return e.ModalResult();
  });
  openExisting(pkAnnuity, 1);
  // openProduct reopens the list's current product, the annuity selected by openExisting.
  openProduct();
  EXPECT_EQ(script.pending(), 0);
  // Yes discarded the typed text, so Other stays empty in the table.
  EXPECT_TRUE(Value("ANNUITY", "Other").toString().isEmpty());
}

TEST_F(AnnuityEditTest, TenThousandDepositsOfTenCentsTotalOneThousandDollars) {
  addAnnuity("0");
  {
    // All 10000 rows go into ADEPOSIT in one transaction, committed before the editor opens.
    TTransaction tr;
    tr.AddTable(KLDS(), "ADEPOSIT");
    tr.Start();
    // Each row gets its own day, counting on from 1/1/2000, and an amount of 0.1, so the exact
    // total is 10000 × 0.1 = 1000.
    for (int i = 0; i < 10000; ++i)
      tr.Exec("ADEPOSIT", "INSERT INTO %t (ClientID, DependentID, SequenceNo, DepositDate, Amount) VALUES (7, 0, 1, ?, 0.1)",
              {QDate(2000, 1, 1).addDays(i).toString(Qt::ISODate)});
    tr.Commit();
  }
  TModalScript script;
  script.expect<TfmAnnuityEdit>([](TfmAnnuityEdit& e) {
    // Adding 0.1 in binary floating point 10000 times drifts slightly off 1000. The shown total
    // must still be exactly $1,000.00 to the cent.
    EXPECT_EQ(e.DepositTotal->text(), "$1,000.00");
    return mrCancel;
  });
  openExisting(pkAnnuity, 1);
  EXPECT_EQ(script.pending(), 0);
}

}  // namespace

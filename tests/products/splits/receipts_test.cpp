// Check receipts and disbursements: added from the Product Control Center
// and from the Check Receipts window, listed by both, kept apart by product
// kind, edited and deleted.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "core/main/main_window.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/form_storage.h"
#include "platform/win/help.h"
#include "products/center/product_center_window.h"
#include "products/product_commands.h"
#include "products/receipts/payment_edit_dialog.h"
#include "products/receipts/payments_view_window.h"
#include "products/receipts/product_crd_window.h"
#include "products/splits/splits_commands.h"
#include "splits_fixture.h"
#include "support/grid_columns.h"

namespace {

class ReceiptsTest : public SplitsFixture {
 protected:
  // Every test starts the main window with client 7 owning HOUSE in OASSETS, a product that keeps
  // no receipts. The category of the check receipts window is stored at index 3.
  void SetUp() override {
    SplitsFixture::SetUp();
    AddRow(KLDS, "OASSETS", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"Number", "HOUSE"}, {"Status", "A"}});
    // The category chosen by an earlier test is remembered between runs.
    QWidget scratch;
    // TFormStorage needs a widget, and the scratch one only carries the section name. Index 3 is
    // where the category list opens, which the tests expect to be Variable Annuity.
    TFormStorage(&scratch, QStringLiteral("CRDWindow")).WriteInteger(QStringLiteral("CategoryListIndex"), 3);
    startMain();
  }
  void TearDown() override { stopMain(); }
  TfmProductE1* centreOn(int id) {
    TProductCenterRequest r;
    r.person = {id, 0};
    ShowProductCenter(r);
    settle();
    return fmProductE1;
  }
  // Leaves the centre's product cursor on `number`, the row that the Checks button and the New
  // menu act on.
  static void selectProduct(const QString& number) {
    TMemTable& m = fmProductE1->MTProduct;
    for (m.First(); !m.Eof(); m.Next())
      if (m.FieldByName("Number")->AsString() == number) return;
    ADD_FAILURE() << "no product " << number.toStdString();
  }
  // The entry dialog fills in a check and saves it.
  static std::function<int(TfmPaymentEdit&)> check(const QString& no, double amount, double commission,
                                                   const QString& sentTo = QString()) {
    // Captured by value, because the handler runs after check() has returned. The way of sending
    // is always set to UPS.
    return [=](TfmPaymentEdit& d) {
      d.EditCheckNo->setText(no);
      d.PaymentAmount->setValue(amount);
      d.EditCommissionAmt->setValue(commission);
      d.EditSentTo->setText(sentTo);
      d.CBHowSent->setCurrentIndex(d.CBHowSent->findText("UPS"));
      ClickButton(d.SaveBtn);
      return int(mrNone);
    };
  }
  // Sums a field over all rows, starting from the first, and leaves the dataset at its end.
  static double total(TDataSet& t, const char* field) {
    double sum = 0;
    for (t.First(); !t.Eof(); t.Next()) sum += t.FieldByName(QLatin1String(field))->AsFloat();
    return sum;
  }
  // Runs the centre's Checks list; `inList` works in it.
  void checksOf(const QString& number, std::function<void(TfmPaymentsView&)> inList) {
    // Moves to the product, opens its Checks list from the centre's button and confirms that the
    // list really opened.
    selectProduct(number);
    TModalScript script;
    script.expect<TfmPaymentsView>([&](TfmPaymentsView& v) {
      inList(v);
      return int(mrCancel);
    });
    ClickButton(fmProductE1->CRDBtn);
    EXPECT_EQ(script.pending(), 0);
  }

};

// A mistyped amount or date is named on Save and the dialog stays open with
// everything typed; once corrected, all of it is saved.
TEST_F(ReceiptsTest, ABadAmountOrDateKeepsTheDialogOpenWithEverythingTyped) {
  centreOn(7);
  selectProduct("P-100");
  TModalScript script;
  script.expect<TfmPaymentEdit>([this](TfmPaymentEdit& d) {
    // Every box is filled first, so each refused Save can be shown to leave the other boxes as
    // typed.
    d.DateReceived->setText("3/5/2024");
    d.EditCheckNo->setText("1001");
    d.PaymentAmount->setText("5OO");  // letters O
    d.EditCommissionAmt->setText("25");
    d.EditDateSent->setText("3/6/2024");
    d.EditSentTo->setText("Acme Life");
    d.CBHowSent->setCurrentIndex(d.CBHowSent->findText("UPS"));
    struct Case {
      QLineEdit* box;
      const char* bad;
      const char* good;
    } cases[] = {{d.PaymentAmount, "5OO", "500"},
                 {d.EditCommissionAmt, "2,5.0", "25"},
                 {d.DateReceived, "13/45/2024", "3/5/2024"},
                 {d.EditDateSent, "3/6/20x", "3/6/2024"}};
    // Each case puts one bad text into its box. The boxes of earlier cases already hold good text
    // by then, so the error can only come from this box.
    for (const Case& c : cases) {
      SCOPED_TRACE(c.bad);
      c.box->setText(QString::fromLatin1(c.bad));
      ClickButton(d.SaveBtn);
      // mrNone means the dialog stayed open.
      EXPECT_EQ(d.ModalResult(), mrNone);
      EXPECT_TRUE(dialogs.last().contains(QString::fromLatin1(c.bad))) << dialogs.last().toStdString();
      EXPECT_EQ(dialogs.messages().back().type, mtError);
      EXPECT_EQ(c.box->text(), QString::fromLatin1(c.bad));
      EXPECT_EQ(d.EditCheckNo->text(), "1001");
      EXPECT_EQ(d.EditSentTo->text(), "Acme Life");
      EXPECT_EQ(d.CBHowSent->currentText(), "UPS");
      // Nothing reaches PCRD while any box holds a bad text.
      EXPECT_EQ(rows("PCRD", {"CheckNo"}), QStringList{});
      c.box->setText(QString::fromLatin1(c.good));
    }
    // With all four corrected, one Save stores every typed value.
    ClickButton(d.SaveBtn);
    return int(mrNone);
  });
  fmProductE1->PopupMenuNew->findChild<QAction*>("CheckReceipt1")->trigger();
  settle();
  EXPECT_EQ(script.pending(), 0);
  EXPECT_EQ(rows("PCRD", {"Number", "DateRecv", "CheckNo", "Amount", "CommissionAmt", "DateSent", "SentTo",
                          "SendMethod"}),
            QStringList{"P-100|3/5/2024|1001|500|25|3/6/2024|Acme Life|UPS"});
}

TEST_F(ReceiptsTest, ReceiptAndDisbursementChangeTheProductsTotalsAndShowInBothWindows) {
  centreOn(7);
  selectProduct("P-100");
  {
    TModalScript script;
    script.expect<TfmPaymentEdit>([](TfmPaymentEdit& d) {
      EXPECT_EQ(d.Caption(), kAddingReceipt);
      EXPECT_EQ(d.Heading->text(), "P-100 - Zimmer, Zoe");
      EXPECT_EQ(d.DateReceived->Date(), QDate::currentDate());
      EXPECT_EQ(d.CBHowSent->currentText(), "Airborne");  // the first way of sending
      return check("1001", 500, 25, "Acme Life")(d);
    });
    fmProductE1->PopupMenuNew->findChild<QAction*>("CheckReceipt1")->trigger();
    settle();
  }
  // Posted starts False, and UserName stays empty with no user logged in.
  EXPECT_EQ(rows("PCRD", {"ClientID", "SequenceNo", "FileType", "Number", "CheckNo", "Amount", "CommissionAmt",
                          "SentTo", "SendMethod", "Posted", "UserName"}),
            QStringList{"7|1|1|P-100|1001|500|25|Acme Life|UPS|False|"});

  // The Check Receipts window lists it under the policy and adds a disbursement.
  main->Click("CheckReceipts1");
  settle();
  ASSERT_NE(fmProductCRD, nullptr);
  // While the window is open, both its menu item and its tool button are disabled.
  EXPECT_FALSE(main->Item("CheckReceipts1")->isEnabled());
  EXPECT_FALSE(main->Button("CRDSBtn")->isEnabled());
  EXPECT_EQ(fmProductCRD->CategoryList->currentIndex(), 3);  // Variable Annuity by default
  fmProductCRD->CategoryList->setCurrentIndex(0);
  emit fmProductCRD->CategoryList->activated(0);
  // Typing "P-1" moves the product grid to the nearest number at or after it, which is P-100.
  fmProductCRD->EditNumber->setText("P-1");
  EXPECT_EQ(fmProductCRD->DBproduct.FieldByName("Number")->AsString(), "P-100");
  EXPECT_EQ(fmProductCRD->DBproduct.FieldByName("Insured")->AsString(), "Zimmer, Zoe");
  EXPECT_EQ(fmProductCRD->DBppay.RecordCount(), 1);
  {
    TModalScript script;
    // A disbursement is a negative amount: -200, with no commission.
    script.expect<TfmPaymentEdit>(check("D-7", -200, 0));
    ClickButton(fmProductCRD->AddBtn);
  }
  // The account number typed earlier is cleared after the add.
  EXPECT_EQ(fmProductCRD->EditNumber->text(), "");
  EXPECT_EQ(fmProductCRD->DBppay.RecordCount(), 2);
  // 500 received minus 200 paid out gives 300.
  EXPECT_DOUBLE_EQ(total(fmProductCRD->DBppay, "Amount"), 300);

  // The centre's Checks list shows both, with the same totals.
  checksOf("P-100", [&](TfmPaymentsView& v) {
    EXPECT_EQ(v.ClientLabel->text(), "P-100 - Zimmer, Zoe");
    EXPECT_EQ(fmProductE1->DBppay.RecordCount(), 2);
    EXPECT_DOUBLE_EQ(total(fmProductE1->DBppay, "Amount"), 300);
    // Only the receipt carried a commission: 25 + 0 = 25.
    EXPECT_DOUBLE_EQ(total(fmProductE1->DBppay, "CommissionAmt"), 25);
    const QString pdf = tmp.path() + "/receipts.pdf";
    // Given a path, the print writes the report to that PDF, which is then read back as text.
    v.PrintBtnClick(pdf);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("Check Receipts and Disbursements")) << text.toStdString();
    EXPECT_TRUE(text.contains("P-100 - Zimmer, Zoe"));
    EXPECT_TRUE(text.contains("Totals:"));
    EXPECT_TRUE(text.contains("$300.00")) << text.toStdString();
    EXPECT_TRUE(text.contains("$25.00"));
  });
  // The centre's receipt table is closed once the list is done.
  EXPECT_FALSE(fmProductE1->DBppay.Active());
}

TEST_F(ReceiptsTest, ProductsOfTheSameNumberButAnotherKindNeverMix) {
  // A receipt stored with FileType 2 and number A-200 on SequenceNo 2, sent by a method the dialog
  // does not offer.
  AddRow(KLDS, "PCRD", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 2}, {"FileType", 2}, {"Number", "A-200"},
                        {"DateRecv", QDate(2024, 1, 2)}, {"DateEntered", QDateTime(QDate(2024, 1, 2), QTime(9, 0))},
                        {"Amount", 75.0}, {"SendMethod", "Pigeon"}});
  centreOn(7);
  // P-200's list shows none of it, so the A-200 receipt does not leak into another product's list.
  checksOf("P-200", [&](TfmPaymentsView&) { EXPECT_EQ(fmProductE1->DBppay.RecordCount(), 0); });
  checksOf("A-200", [&](TfmPaymentsView& v) {
    ASSERT_EQ(fmProductE1->DBppay.RecordCount(), 1);
    // Editing: the way of sending no longer offered leaves the choice empty;
    // saving stamps the time of the change.
    TModalScript script;
    script.expect<TfmPaymentEdit>([](TfmPaymentEdit& d) {
      EXPECT_EQ(d.Caption(), kModifyReceipt);
      EXPECT_EQ(d.CBHowSent->currentIndex(), -1);
      EXPECT_DOUBLE_EQ(d.PaymentAmount->Value(), 75);
      d.PaymentAmount->setValue(80);
      ClickButton(d.SaveBtn);
      return int(mrNone);
    });
    ClickButton(v.EditBtn);
    EXPECT_DOUBLE_EQ(fmProductE1->DBppay.FieldByName("Amount")->AsFloat(), 80);
    // The stored DateEntered was 1/2/2024, so a date of today or later shows that the save
    // replaced it.
    EXPECT_GE(fmProductE1->DBppay.FieldByName("DateEntered")->AsDateTime().date(), QDate::currentDate());
    dialogs.answer(mrYes);
    ClickButton(v.DeleteBtn);
    EXPECT_EQ(dialogs.last(), kDeleteSelectedReceipt);
    EXPECT_EQ(fmProductE1->DBppay.RecordCount(), 0);
    // With no rows left, Edit only reports that there is nothing to edit.
    ClickButton(v.EditBtn);
    EXPECT_EQ(dialogs.last(), kNoRecordsToEdit);
  });
  // Other assets keep no receipts.
  selectProduct("HOUSE");
  TModalScript none;
  ClickButton(fmProductE1->CRDBtn);
  EXPECT_EQ(dialogs.last(), kReceiptsNotAvailable);
  EXPECT_TRUE(none.shown().isEmpty());
}

TEST_F(ReceiptsTest, ToolButtonOpensTheWindowWhichOpensTheCentreAtItsProduct) {
  // Client 8's variable annuity, the row the window shows first when it opens on Variable Annuity.
  AddRow(KLDS, "VANN", {{"ClientID", 8}, {"DependentID", 0}, {"SequenceNo", 1}, {"Number", "V-800"}, {"Status", "A"}});
  main->Button("CRDSBtn")->click();
  settle();
  ASSERT_NE(fmProductCRD, nullptr);
  EXPECT_EQ(fmProductCRD->DBproduct.TableName(), "VANN");
  EXPECT_EQ(fmProductCRD->DBproduct.FieldByName("Insured")->AsString(), "Unknown");  // 8 is in no LCLIENT row
  dialogs.clear();
  // V-800 has no receipts, so Delete only reports that there is nothing to delete.
  ClickButton(fmProductCRD->DeleteBtn);
  EXPECT_EQ(dialogs.last(), kNoRecordsToDelete);
  // With an account number typed, another category lands on its nearest number.
  fmProductCRD->EditNumber->setText("P-15");
  fmProductCRD->CategoryList->setCurrentIndex(0);
  emit fmProductCRD->CategoryList->activated(0);
  // Compared character by character, P-15 sorts after P-100 and before P-200, so the policy grid
  // lands on P-200.
  EXPECT_EQ(fmProductCRD->DBproduct.FieldByName("Number")->AsString(), "P-200");
  fmProductCRD->CategoryList->setCurrentIndex(3);
  emit fmProductCRD->CategoryList->activated(3);
  // Back on Variable Annuity, V-9 sorts after V-800 and lands on V-900.
  fmProductCRD->EditNumber->setText("V-9");
  // A double click on the product opens the centre on its owner, client 9, at that product.
  fmProductCRD->ProductGridDblClick();
  settle();
  ASSERT_NE(fmProductE1, nullptr);
  EXPECT_EQ(fmProductE1->CurrentClientID, 9);
  EXPECT_EQ(fmProductE1->MTProduct.FieldByName("Number")->AsString(), "V-900");
  // The grid's look, changed from its menu, is kept for the next opening.
  QMenu* look = fmProductCRD->ProductGrid->findChild<QMenu*>("ProductGridMenu");
  ASSERT_NE(look, nullptr);
  EXPECT_EQ(look->actions().size(), 3);
  fmProductCRD->ProductGrid->setFont(QFont("Arial", 15));
  fmProductCRD->Close();
  settle();
  // Closing clears the window pointer and enables the tool button again.
  EXPECT_EQ(fmProductCRD, nullptr);
  EXPECT_TRUE(main->Button("CRDSBtn")->isEnabled());
  main->Click("CheckReceipts1");
  settle();
  ASSERT_NE(fmProductCRD, nullptr);
  EXPECT_EQ(fmProductCRD->ProductGrid->font().pointSize(), 15);
  fmProductCRD->Close();
  settle();
  SetHelpFile(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1.HLP"));
  // Each receipts help context must resolve to the check_receipts.html page.
  for (int ctx : {kPaymentsViewHelpContext, kPaymentEditHelpContext, kProductCRDHelpContext})
    EXPECT_TRUE(HelpPageFor(ctx).toLocalFile().endsWith("check_receipts.html")) << ctx;
  SetHelpFile(QString());
}

// The dates of a receipt read month first with two digits in both lists,
// and the time of the last change to the minute on a 24-hour clock.
TEST_F(ReceiptsTest, BothListsShowTheDatesAndTheChangeTimeInTheirFormats) {
  AddRow(KLDS, "PCRD", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"FileType", 1}, {"Number", "P-100"},
                        {"DateRecv", QDate(2024, 3, 5)}, {"DateSent", QDate(2024, 3, 6)},
                        {"DateEntered", QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))}, {"Amount", 75.0}});
  // Reads the displayed text of row 0 in each listed column through the grid's model, joined with
  // " | ".
  const auto shown = [](TDBGrid* grid) {
    QStringList out;
    for (const char* field : {"DateRecv", "DateSent", "DateEntered", "Amount"})
      out << grid->model()->data(grid->model()->index(0, grid->ColumnOf(QLatin1String(field)))).toString();
    return out.join(" | ").toStdString();
  };
  // Month and day are shown with two digits, the change time as hours and minutes on a 24-hour
  // clock (14:07:09 shown as 14:07), and the amount as currency.
  const std::string expected = "03/05/2024 | 03/06/2024 | 03/05/2024 14:07 | $75.00";
  centreOn(7);
  checksOf("P-100", [&](TfmPaymentsView& v) { EXPECT_EQ(shown(v.PaymentGrid), expected); });
  main->Click("CheckReceipts1");
  settle();
  ASSERT_NE(fmProductCRD, nullptr);
  fmProductCRD->CategoryList->setCurrentIndex(0);
  emit fmProductCRD->CategoryList->activated(0);
  // "P-1" moves the window to P-100, so its receipt grid shows the same row as the Checks list.
  fmProductCRD->EditNumber->setText("P-1");
  EXPECT_EQ(shown(fmProductCRD->TxGrid), expected);
  fmProductCRD->Close();
  settle();
}

// Both grids keep the column layout their user gives them through the
// headers when the category changes (the product table is another one) and
// comes back, and the next time the window opens.
TEST_F(ReceiptsTest, ColumnLayoutsOutliveCategoryChangesAndComeBackNextRun) {
  main->Button("CRDSBtn")->click();
  settle();
  ASSERT_NE(fmProductCRD, nullptr);
  // Before anything is moved, the product grid has 4 columns and the receipt grid has 8.
  ASSERT_EQ(fmProductCRD->ProductGrid->horizontalHeader()->count(), 4);
  ASSERT_EQ(fmProductCRD->TxGrid->horizontalHeader()->count(), 8);
  // RearrangeColumns moves the named columns through the header and returns the layout now shown,
  // which later checks compare against.
  const TShownColumns products = RearrangeColumns(fmProductCRD->ProductGrid, "ProductType", "Company", "Insured");
  const TShownColumns receipts = RearrangeColumns(fmProductCRD->TxGrid, "SentTo", "CheckNo", "CommissionAmt");
  const auto expectKept = [&](const char* when) {
    ExpectColumns(fmProductCRD->ProductGrid, products, when);
    ExpectColumns(fmProductCRD->TxGrid, receipts, when);
  };
  // Index 1 is not visited. Indexes 0, 2 and 3 switch the product grid to POLICY, STOCK and VANN,
  // and both arranged layouts must survive each switch.
  for (int category : {0, 2, 3}) {
    fmProductCRD->CategoryList->setCurrentIndex(category);
    emit fmProductCRD->CategoryList->activated(category);
    EXPECT_EQ(fmProductCRD->DBproduct.TableName(), QStringList({"POLICY", "", "STOCK", "VANN"})[category]);
    expectKept(qPrintable(fmProductCRD->CategoryList->currentText()));
  }
  fmProductCRD->Close();
  settle();
  main->Click("CheckReceipts1");
  settle();
  ASSERT_NE(fmProductCRD, nullptr);
  // After a close and a reopen, both grids come back with the arranged layouts.
  expectKept("next run");
  fmProductCRD->Close();
  settle();
}

}  // namespace

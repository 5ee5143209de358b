// The field tables of the commission splits and library, the check
// receipts and the product tracking windows, held to the live windows: the
// captions and what their letters reach, what a box or a grid shows for a
// stored value (percentages "###.####%", split and rates edited "###.#" and
// "###.####", amounts with their currency sign), the lengths typing keeps,
// and the states a window opens in.
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include "../field_rows.h"
#include "platform/ui/form_storage.h"
#include "products/center/product_links.h"
#include "platform/win/registry.h"
#include "products/receipts/payment_edit_dialog.h"
#include "products/receipts/payments_view_window.h"
#include "products/receipts/product_crd_window.h"
#include "products/splits/commission_editors.h"
#include "products/splits/commission_library.h"
#include "products/splits/commission_list_window.h"
#include "products/tracking/product_tracking_window.h"
#include "products/tracking/tracking_add_dialog.h"
#include "products/tracking/tracking_edit_dialog.h"
#include "products/tracking/tracking_global_window.h"
#include "products/tracking/tracking_types_window.h"
#include "splits_fixture.h"

namespace {

// Typing texts of known length. T45 has 45 characters, T40 is its first 40, and T64 is T45
// followed by 19 more. The rows compare what a box keeps after one of them is typed: Sent To keeps
// 40 of 45, and the tracking description keeps 64 of the 90 in T45 twice.
#define T45 "Abcdefghijklmnopqrstuvwxyz1234567890abcdefghi"
#define T40 "Abcdefghijklmnopqrstuvwxyz1234567890abcd"
#define T64 "Abcdefghijklmnopqrstuvwxyz1234567890abcdefghiAbcdefghijklmnopqrs"

// A policy split of Smith, Al on policy P-100, opened with Edit; the
// annuity and fund editors' own boxes on theirs.
const TFieldRow kSplitBoxes[] = {
    {"TfmPcommEdit", "DBLookupComboAgent", "Agent", "&Agent", "Smith, Al", "Smith, Al", nullptr, "", nullptr},
    {"TfmPcommEdit", "DBEditAgentNo", "AgentNo", "Agent &#", "", nullptr, nullptr, "A-1234567890123456",
     "A-1234567890123"},
    // Shown "###.####%", edited "###.#".
    {"TfmPcommEdit", "DBEditSplit", "Split", "Spli&t", "33.33", "33.33%", "33.3", "", nullptr},
    // Every rate shown "###.####%" and edited "###.####".
    {"TfmPcommEdit", "DBEditC_y1", "C_y1", "1", "5.123456", "5.1235%", "5.1235", "", nullptr},
    {"TfmPcommEdit", "DBEditC_y10plus", "C_y10plus", "&Years Past 10", "", "2.5%", nullptr, "2.5", "2.5"},
    {"TfmPcommEdit", "DBEditAddlSumPct", "AddlSumPct", "Additional S&um", "1", "1%", "1", "", nullptr},
    {"TfmPcommEdit", "DBEditAdvanceRate", "AdvanceRate", "Ad&vance Rate, Year 1", "", nullptr, nullptr, "", nullptr},
    {"TfmPcommEdit", "DBCheckBoxAnnualize", "Annualize", "A&nnualization", "True", "[x]", nullptr, "", nullptr},
    {"TfmPcommEdit", "DBCheckBoxPaid", "Paid", "Commission &Paid", "False", "[ ]", nullptr, "", nullptr},
    {"TfmPcommEdit", "DBEditPaidDate", "PaidDate", "&Date Paid", "3/5/2024", "3/5/2024", nullptr, "", nullptr},
    {"TfmPcommEdit", "DBEditFlatRate", "FlatRate", "&Flat Amount", "25", "$25.00", nullptr, "", nullptr},
    {"TfmPcommEdit", "DBEditLs_y1", "Ls_y1", "1", "", nullptr, nullptr, "7.25", "7.25"},
    {"TfmPcommEdit", "DBCheckBoxOverride", "Override", "Compute &Override", "", nullptr, nullptr, "", nullptr},
    {"TfmPcommEdit", "DBEditOr_y1", "Or_y1", "1", "", nullptr, nullptr, "", nullptr},
    {"TfmPcommEdit", "DBEditOrLs_y10plus", "OrLs_y10plus", "10+", "", nullptr, nullptr, "", nullptr},
    {"TfmPcommEdit", "DBEditOrAddlSum_y1", "OrAddlSum_y1", "Additional &Sum Year 1", "", nullptr, nullptr, "", nullptr},
    {"TfmAcommEdit", "DBEditBonus", "Bonus", "&Bonus", "", nullptr, nullptr, "", nullptr},
    {"TfmAcommEdit", "DBCheckBoxOverride", "Override", "&Compute Override", "", nullptr, nullptr, "", nullptr},
    {"TfmScommEdit", "DBEditTwelveB1Fees", "TwelveB1Fees", "12 &B-1", "", nullptr, nullptr, "", nullptr},
    {"TfmScommEdit", "DBCheckBoxOverride", "Override", "Compute &Override", "", nullptr, nullptr, "", nullptr},
};

// The lists' columns: the policy list's titles differ.
const TColumnRow kSplitColumns[] = {
    {"Policy", "CommGrid", "Agent", "Agent Name", "", "Smith, Al"},
    {"Policy", "CommGrid", "AgentNo", "Agent Number", "", "A1"},
    {"Policy", "CommGrid", "Split", "Split %", "", "33.33%"},
    {"Annuity", "CommGrid", "Agent", "Agent", "", nullptr},
    {"Annuity", "CommGrid", "Split", "Split", "", nullptr},
};

// A new receipt from the centre's New menu, typed into and saved.
const TFieldRow kReceiptBoxes[] = {
    {"TfmPaymentEdit", "DateReceived", "DateRecv", "Date Received", "", nullptr, nullptr, "", nullptr},
    {"TfmPaymentEdit", "EditCheckNo", "CheckNo", "Check/Cert. #", "", nullptr, nullptr, "C-12345678901234567890",
     "C-123456789012345678"},
    {"TfmPaymentEdit", "PaymentAmount", "Amount", "Amount", "", "$1,234.50", nullptr, "1234.5", "1234.5"},
    {"TfmPaymentEdit", "EditCommissionAmt", "CommissionAmt", "Commission $", "", "$61.75", nullptr, "61.75", "61.75"},
    {"TfmPaymentEdit", "EditDateSent", "DateSent", "Date Sent", "", nullptr, nullptr, "", nullptr},
    {"TfmPaymentEdit", "EditSentTo", "SentTo", "Sent To", "", nullptr, nullptr, T45, T40},
    // The first choice until another is picked.
    {"TfmPaymentEdit", "CBHowSent", "SendMethod", "How Sent", "", "Airborne", nullptr, "", "Airborne"},
};

// Receipt columns of the payments list and of the check receipts window's two grids. They are
// filled from the PCRD row the receipts test adds: Amount -200 is shown "-$200.00" and
// CommissionAmt 12.5 is shown "$12.50".
const TColumnRow kReceiptColumns[] = {
    {"TfmPaymentsView", "PaymentGrid", "CheckNo", "Check/Cert. #", "", "C-1"},
    {"TfmPaymentsView", "PaymentGrid", "Amount", "Amount", "", "-$200.00"},  // $###,###,##0.00
    {"TfmPaymentsView", "PaymentGrid", "CommissionAmt", "Commission", "", "$12.50"},
    {"TfmPaymentsView", "PaymentGrid", "SentTo", "Sent To", "", "Acme Life"},
    {"TfmPaymentsView", "PaymentGrid", "SendMethod", "How Sent", "", "UPS"},
    {"TfmProductCRD", "TxGrid", "CheckNo", "Check/Cert. #", "", "C-1"},
    {"TfmProductCRD", "TxGrid", "Amount", "Amount", "", "-$200.00"},
    {"TfmProductCRD", "TxGrid", "CommissionAmt", "Comm. $", "", "$12.50"},
    {"TfmProductCRD", "ProductGrid", "Number", "Number", "", "P-100"},
    {"TfmProductCRD", "ProductGrid", "Insured", "Insured", "", "Zimmer, Zoe"},
    {"TfmProductCRD", "ProductGrid", "ProductType", "Product Type", "", nullptr},
};

// The check receipts window opens on "Variable Annuity" until a category
// was used, with its detail shown. ("Ca&tegory": the Add button has A.)
const TFieldRow kCrdBoxes[] = {
    {"TfmProductCRD", "CategoryList", "", "Ca&tegory", "", "Variable Annuity", nullptr, "", nullptr},
    {"TfmProductCRD", "EditNumber", "", "Acc&ount #", "", "", nullptr, "", nullptr},
    {"TfmProductCRD", "ShowDeposits", "", "&Show Detail", "", "[x]", nullptr, "", nullptr},
};

// The tracking windows.
const TFieldRow kTrackingBoxes[] = {
    {"TfmProductTrackingAdd", "StartDateEdit", "", "Start Date", "", nullptr, nullptr, "", nullptr},
    {"TfmProductTrackingAdd", "DescriptionEdit", "Description", "Description", "", nullptr, nullptr, T45 T45, T64},
    {"TfmProductTrackingEdit", "db_uwtype", "UWType", "Tracking Type", "", nullptr, nullptr, "", nullptr},
    {"TfmProductTrackingEdit", "db_description", "Description", "Description", "", "Ordered", nullptr, "", nullptr},
    {"TfmProductTrackingEdit", "db_start_date", "StartDate", "Start Date", "", "3/5/2024", nullptr, "", nullptr},
    {"TfmProductTrackingEdit", "db_status_date", "StatusDate", "Status Date", "", "4/4/2024", nullptr, "", nullptr},
    {"TfmProductTrackingEdit", "db_complete_date", "CompleteDate", "Complete Date", "", "", nullptr, "", nullptr},
    {"TfmUWTypeEdit", "TypeID", "TypeID", "Type ID", "", "ABCDE", nullptr, "ABCDEFG", nullptr},
    {"TfmUWTypeEdit", "MergeDocument", "MergeDocument", "Merge Document", "", nullptr, nullptr, "", nullptr},
    {"TfmUWTypeEdit", "StatusDays", "StatusDays", "Status Days", "", nullptr, nullptr, "", nullptr},
    {"TfmProductTrackingGlobal", "CategoryList", "", "Categor&y", "", "Policy", nullptr, "", nullptr},
    {"TfmProductTrackingGlobal", "FilterList", "", "&Filter By Type", "", "(No Filter)", nullptr, "", nullptr},
    {"TfmProductTrackingGlobal", "AgentList", "", "Filter &By Agent/Rep.", "", "(No Filter)", nullptr, "", nullptr},
    {"TfmProductTrackingGlobal", "OrderList", "", "&Order By", "", "ClientID;DependentID;SequenceNo", nullptr, "",
     nullptr},
    {"TfmProductTrackingGlobal", "HideCompleted", "", "&Hide Completed", "", "[x]", nullptr, "", nullptr},
    {"TfmProductTrackingGlobal", "EditNumber", "", "Acco&unt #", "", "", nullptr, "", nullptr},
};

// Tracking columns, checked against the UNDERW row the tracking test adds and the EXAM type that
// SetUp adds. Empty texts stand for values that row leaves unset, such as CompleteDate.
const TColumnRow kTrackingColumns[] = {
    {"TfmProductTracking", "TrackingList", "TypeName", "Tracking Type", "", "Medical exam"},
    {"TfmProductTracking", "TrackingList", "StartDate", "Start", "", "3/5/2024"},
    {"TfmProductTracking", "TrackingList", "StatusDate", "Status", "", "4/4/2024"},
    {"TfmProductTracking", "TrackingList", "CompleteDate", "Completed", "", ""},
    {"TfmProductTracking", "TrackingList", "Description", "Description", "", "Ordered"},
    {"TfmProductTrackingAdd", "TrackingList", "TypeID", "Type ID", "", "EXAM"},
    {"TfmProductTrackingAdd", "TrackingList", "TypeName", "Description", "", "Medical exam"},
    {"TfmProductTrackingAdd", "TrackingList", "StatusDays", "Status Days", "", "30"},
    {"TfmUWTypeLookupEdit", "UWTypeGrid", "TypeID", "Type", "", "EXAM"},
    {"TfmUWTypeLookupEdit", "UWTypeGrid", "TypeName", "Description", "", "Medical exam"},
    {"TfmUWTypeLookupEdit", "UWTypeGrid", "StatusDays", "Status Days", "", "30"},
    {"TfmUWTypeLookupEdit", "UWTypeGrid", "MergeDocument", "Merge Document", "", ""},
    {"TfmProductTrackingGlobal", "TrackingList", "SearchName", "Name", "", "Zimmer, Zoe"},
    {"TfmProductTrackingGlobal", "TrackingList", "Number", "Account #", "", "P-100"},
    {"TfmProductTrackingGlobal", "TrackingList", "ProductType", "Product Type", "", ""},
    {"TfmProductTrackingGlobal", "TrackingList", "UWTypeDesc", "Type-Description", "", "EXAM-Medical exam"},
    {"TfmProductTrackingGlobal", "TrackingList", "StartDate", "Start", "", "3/5/2024"},
    {"TfmProductTrackingGlobal", "TrackingList", "StatusDate", "Status", "", "4/4/2024"},
    {"TfmProductTrackingGlobal", "TrackingList", "CompleteDate", "Completed", "", ""},
    {"TfmProductTrackingGlobal", "TrackingList", "Description", "Description", "", "Ordered"},
    {"TfmProductTrackingGlobal", "TrackingList", "AgentName", "Agent/Rep.", "", ""},
};

// Buttons whose hints the descriptions give.
struct TButtonRow {
  // Window class name of the row, compared by CheckButtons with the name it is given.
  const char* window;
  // Object name used to look up the button inside that window.
  const char* control;
  // Expected button text, shortcut ampersand included; an empty text skips this comparison.
  const char* caption;
  // Expected tooltip. An empty text skips this comparison, so a row can check only one of the two.
  const char* hint;
};
const TButtonRow kButtons[] = {
    {"TfmCommLibList", "OKBtn", "&OK", "Use Selected Commission Template"},
    {"TfmCommLibList", "DeleteBtn", "&Delete", "Delete Selected Commission Template"},
    {"TfmCommLibList", "CancelBtn", "&Cancel", ""},
    {"TfmPaymentEdit", "EditSentToButton", "", "Slect from company list\r\n(Alt-Down arrow)"},
    {"TfmProductTrackingGlobal", "ProductSBtn", "Product", "Goto Product"},
    {"TfmProductTrackingGlobal", "CompleteBtn", "Co&mplete", "Set Completed To Current Date"},
    {"TfmProductTrackingGlobal", "TypesBtn", "&Types", "Add/Edit Tracking Types"},
};

// Checks every kButtons row of one window: the button must exist, and its text and tooltip must
// match wherever the row gives them. SCOPED_TRACE names the row in any failure.
void CheckButtons(QWidget& form, const char* window) {
  for (const TButtonRow& b : kButtons) {
    // Rows of other windows are skipped, so one table serves several windows.
    if (QLatin1String(b.window) != QLatin1String(window)) continue;
    SCOPED_TRACE(std::string(b.window) + " " + b.control);
    auto* w = form.findChild<QAbstractButton*>(QLatin1String(b.control));
    // ASSERT only returns from this helper on a missing button; the calling test goes on.
    ASSERT_NE(w, nullptr);
    if (*b.caption) EXPECT_EQ(w->text().toStdString(), b.caption);
    if (*b.hint) EXPECT_EQ(w->toolTip().toStdString(), b.hint);
  }
}

// Forgets what earlier runs left in a window's registry section.
void ForgetStored(const char* section) {
  TRegistry reg;
  // Builds the path \root\section under kFormStorageRoot and deletes it. The window then opens in
  // its default state, which kCrdBoxes and the tracking boxes expect.
  reg.DeleteKey(QStringLiteral("\\%1\\%2").arg(QLatin1String(kFormStorageRoot), QLatin1String(section)));
}

class SplitsFieldRulesTest : public SplitsFixture {
 protected:
  void SetUp() override {
    SplitsFixture::SetUp();
    // The EXAM type (Medical exam, 30 status days) is what the tracking columns expect to see in
    // the type grids.
    AddRow(KLDS, "UWTYPES", {{"TypeID", "EXAM"}, {"TypeName", "Medical exam"}, {"StatusDays", 30}});
    // The commission list opener is set by hand and then the main window is started; TearDown
    // undoes both.
    SetCommissionListOpener(&OpenCommissionListWindow);
    startMain();
  }
  void TearDown() override {
    SetCommissionListOpener({});
    stopMain();
  }
  // Opens the centre on client 7, dependent 0 and walks its product table to the row numbered
  // `number`. Returning there leaves that row current, so later centre commands act on it. No
  // match counts as a test failure.
  static void centreAt(const QString& number) {
    TProductCenterRequest r;
    r.person = {7, 0};
    ShowProductCenter(r);
    settle();
    TMemTable& m = fmProductE1->MTProduct;
    for (m.First(); !m.Eof(); m.Next())
      if (m.FieldByName("Number")->AsString() == number) return;
    ADD_FAILURE() << "no product " << number.toStdString();
  }
  // Opens a KLDS table at its first row and hands it to the caller, so ExpectKept can compare it
  // with what a window saved.
  static std::unique_ptr<TTable> firstRow(const char* table) {
    auto t = std::make_unique<TTable>();
    t->setDatabaseName(KLDS);
    t->setTableName(QLatin1String(table));
    t->Open();
    t->First();
    return t;
  }
};

TEST_F(SplitsFieldRulesTest, CommissionSplitsAndLibrary) {
  // One policy split on sequence 1 with agent number A1, to be opened with Edit.
  AddRow(KLDS, "PCOMM", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"AgentNo", "A1"}});
  {
    TTable t;
    t.setDatabaseName(KLDS);
    t.setTableName("PCOMM");
    t.Open();
    t.First();
    t.Edit();
    // Every stored value of kSplitBoxes is written as text into that split, so Edit shows what the
    // rows expect: 33.33 shown as 33.33%, and 5.123456 shown as 5.1235%.
    for (const auto& [field, value] : StoredValues(kSplitBoxes)) t.FieldByName(field)->setAsString(value.toString());
    t.Post();
  }
  // A library entry, so the policy editor's library list has something to show.
  AddRow(KLDS, "PCOMML", {{"Description", "Standard"}});
  struct TKind {
    int tag;
    const char* list;
    const char* editor;
  };
  // Tags 1 to 3 are the kinds passed to OpenCommissionList. Only the policy kind edits the stored
  // split on sequence 1; the other kinds add a split on sequence 2, which has none.
  for (const TKind k : {TKind{1, "Policy", "TfmPcommEdit"}, TKind{2, "Annuity", "TfmAcommEdit"},
                        TKind{3, "Stock/Fund", "TfmScommEdit"}}) {
    SCOPED_TRACE(k.list);
    TModalScript script;
    script.expect<TfmCommList>([&](TfmCommList& l) {
      CheckColumns(l, kSplitColumns, k.list);
      // The list keeps its state in the CommissionListWindow section, and the Columns CommGrid
      // entry is the one expected there.
      ExpectKeptState(l, "CommissionListWindow", {"Columns CommGrid"});
      script.expect<TfmCommEdit>([&](TfmCommEdit& e) {
        CheckFields(e, kSplitBoxes, k.editor);
        // The annuity and fund editors are only checked and then cancelled, so only the policy
        // split is saved.
        if (k.tag != 1) return int(mrCancel);
        script.expect<TfmCommLibList>([](TfmCommLibList& lib) {
          CheckButtons(lib, "TfmCommLibList");
          return int(mrCancel);
        });
        // The library list is only inspected for its buttons and then cancelled, which leaves the
        // split as typed.
        ClickButton(e.CommLibBtn);
        dialogs.answer(mrNo);  // "Save To Library?"
        ClickButton(e.SaveBtn);
        return int(mrNone);
      });
      // The editor expectation is registered inside the list's handler, so it waits for this
      // click. Edit opens the stored policy split, and Add opens a new one for the other kinds.
      ClickButton(k.tag == 1 ? l.EditBtn : l.AddBtn);
      return int(mrCancel);
    });
    // Sequence 1 for the policy kind, 2 for the others.
    OpenCommissionList(nullptr, k.tag, 7, 0, int16_t(k.tag == 1 ? 1 : 2));
    settle();
    EXPECT_EQ(script.pending(), 0);
  }
  // After Save with No to the library question, the PCOMM row must hold what each policy editor
  // box kept after typing. For example, AgentNo is cut from 18 characters to 15.
  ExpectKept(*firstRow("PCOMM"), kSplitBoxes, "TfmPcommEdit");
}

// A new split starts with the whole product for an agent not yet chosen.
TEST_F(SplitsFieldRulesTest, ANewSplitShowsItsDefaults) {
  TModalScript script;
  script.expect<TfmCommList>([&](TfmCommList& l) {
    script.expect<TfmCommEdit>([](TfmCommEdit& e) {
      // Shown is the box's displayed text: the new split's 100 in the percentage format.
      EXPECT_EQ(field_rows::Shown(e.findChild<QWidget*>("DBEditSplit")).toStdString(), "100%");
      EXPECT_EQ(e.DScomm.DataSet()->FieldByName("Agent")->AsString().toStdString(), "");
      return int(mrCancel);
    });
    ClickButton(l.AddBtn);
    return int(mrCancel);
  });
  // Policy kind on sequence 1, which has no split yet.
  OpenCommissionList(nullptr, 1, 7, 0, 1);
  settle();
  EXPECT_EQ(script.pending(), 0);
}

TEST_F(SplitsFieldRulesTest, ReceiptsDialogListAndWindow) {
  // The centre is put at P-100, so the receipt from the New menu belongs to that policy.
  centreAt("P-100");
  TModalScript script;
  script.expect<TfmPaymentEdit>([&](TfmPaymentEdit& d) {
    // Both dates start on today.
    EXPECT_EQ(d.DateReceived->Date(), QDate::currentDate());
    EXPECT_EQ(d.EditDateSent->Date(), QDate::currentDate());
    // CheckFields types each row's text, so the Save below stores the amounts, the check number
    // cut from 22 to 20 characters and Sent To cut to 40.
    CheckFields(d, kReceiptBoxes, "TfmPaymentEdit");
    CheckButtons(d, "TfmPaymentEdit");
    ClickButton(d.SaveBtn);
    return int(mrNone);
  });
  // The CheckReceipt1 action of the New menu opens the receipt dialog for the current product.
  fmProductE1->PopupMenuNew->findChild<QAction*>("CheckReceipt1")->trigger();
  settle();
  // On failure, the texts of the dialogs that were shown are printed, to tell why the receipt
  // dialog did not run.
  EXPECT_EQ(script.pending(), 0) << dialogs.texts().join('|').toStdString();
  // The saved receipt is the first PCRD row, and it is compared with what each box kept.
  ExpectKept(*firstRow("PCRD"), kReceiptBoxes, "TfmPaymentEdit");

  // A P-100 receipt with a negative amount and a commission gives the list columns their expected
  // texts.
  AddRow(KLDS, "PCRD", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"FileType", 1}, {"Number", "P-100"},
                        {"DateRecv", QDate(2024, 3, 5)}, {"DateEntered", QDateTime(QDate(2024, 3, 5), QTime(9, 0))},
                        {"CheckNo", "C-1"}, {"Amount", -200.0}, {"CommissionAmt", 12.5}, {"SentTo", "Acme Life"},
                        {"SendMethod", "UPS"}});
  script.expect<TfmPaymentsView>([&](TfmPaymentsView& v) {
    CheckColumns(v, kReceiptColumns, "TfmPaymentsView");
    // The payments list keeps its grid look in the PaymentViewWindow section.
    ExpectKeptState(v, "PaymentViewWindow", {"Look PaymentGrid"});
    return int(mrCancel);
  });
  ClickButton(fmProductE1->CRDBtn);
  EXPECT_EQ(script.pending(), 0);

  // With the stored section gone, the window opens on Variable Annuity with its detail shown, as
  // kCrdBoxes expect.
  ForgetStored("CRDWindow");
  main->Click("CheckReceipts1");
  settle();
  ASSERT_NE(fmProductCRD, nullptr);
  CheckFields(*fmProductCRD, kCrdBoxes, "TfmProductCRD");
  fmProductCRD->CategoryList->setCurrentIndex(0);
  // setCurrentIndex does not emit activated, so the signal is sent by hand, the way a user's pick
  // would send it, to move the grids to policies.
  emit fmProductCRD->CategoryList->activated(0);
  settle();
  CheckColumns(*fmProductCRD, kReceiptColumns, "TfmProductCRD");
  fmProductCRD->Close();
  settle();
}

TEST_F(SplitsFieldRulesTest, TrackingWindows) {
  // A tracking entry of type EXAM on client 7, started 3/5/2024 with status date 4/4/2024 and no
  // completion date. It fills the tracking columns and the edit dialog.
  AddRow(KLDS, "UNDERW", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}, {"FileType", 1}, {"UWType", "EXAM"},
                          {"Description", "Ordered"}, {"StartDate", QDate(2024, 3, 5)}, {"StatusDate", QDate(2024, 4, 4)}});
  centreAt("P-100");
  TModalScript script;
  script.expect<TfmProductTracking>([&](TfmProductTracking& w) {
    CheckColumns(w, kTrackingColumns, "TfmProductTracking");
    ExpectKeptState(w, "ProductTrackingWindow", {"Look TrackingList", "Columns TrackingList"});
    script.expect<TfmProductTrackingEdit>([](TfmProductTrackingEdit& d) {
      CheckFields(d, kTrackingBoxes, "TfmProductTrackingEdit");
      EXPECT_FALSE(d.findChild<QWidget*>("db_user_name")->isVisibleTo(&d)) << "no user logged in";
      return int(mrCancel);
    });
    ClickButton(w.EditBtn);
    // Registered after the edit step, so it only serves the Add click.
    script.expect<TfmProductTrackingAdd>([](TfmProductTrackingAdd& a) {
      CheckColumns(a, kTrackingColumns, "TfmProductTrackingAdd");
      ExpectKeptState(a, "ProductTrackingAddWindow", {"Size Splitter1_Position"});
      CheckFields(a, kTrackingBoxes, "TfmProductTrackingAdd");
      EXPECT_EQ(a.StartDateEdit->Date(), QDate::currentDate());
      // The box shows T64 because CheckFields typed T45 twice and the box kept 64 characters.
      EXPECT_EQ(a.DescriptionEdit->text().toStdString(), T64);
      return int(mrCancel);
    });
    ClickButton(w.AddBtn);
    return int(mrCancel);
  });
  ClickButton(fmProductE1->TrackingBtn);
  EXPECT_EQ(script.pending(), 0);

  // The global window's stored choices are forgotten, so it opens on Policy with no filters, the
  // default order and completed entries hidden.
  ForgetStored("ProductTrackingGlobalWindow");
  main->Click("ProductTracking1");
  settle();
  ASSERT_NE(fmProductTrackingGlobal, nullptr);
  TfmProductTrackingGlobal& g = *fmProductTrackingGlobal;
  CheckFields(g, kTrackingBoxes, "TfmProductTrackingGlobal");
  CheckButtons(g, "TfmProductTrackingGlobal");
  CheckColumns(g, kTrackingColumns, "TfmProductTrackingGlobal");
  script.expect<TfmUWTypeLookupEdit>([&](TfmUWTypeLookupEdit& types) {
    CheckColumns(types, kTrackingColumns, "TfmUWTypeLookupEdit");
    ExpectKeptState(types, "TrackingTypeListWindow", {});
    script.expect<TfmUWTypeEdit>([](TfmUWTypeEdit& e) {
      CheckFields(e, kTrackingBoxes, "TfmUWTypeEdit");
      return int(mrCancel);
    });
    ClickButton(types.AddBtn);
    return int(mrCancel);
  });
  // The Types button opens the type list, and Add there opens the type editor, whose TypeID keeps
  // 5 of the 7 characters typed.
  ClickButton(g.findChild<QPushButton*>("TypesBtn"));
  EXPECT_EQ(script.pending(), 0);
  g.Close();
  settle();
}

}  // namespace

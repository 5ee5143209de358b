/*
 * Builds the variable life editor on top of the shared contract editor. A fixed spec selects the
 * VLIFE, VLIFESA and VLIFETX tables and the form's names. The two build hooks lay out the general
 * page and the second page. The factories supply the life sub-account and transaction dialogs. The
 * constructor runs buildWindow, which fills addlSum_ and rated_, and only then hooks those two
 * boxes. Leaving the additional sum or the rating box, or picking a rating, runs the same
 * payment-mode rule on the current contract row. Transactions open from the grid only in service
 * mode.
 */
#include "products/holdings/vlife_edit.h"

#include <QEvent>

#include "core/helpers/product_helpers.h"
#include "platform/ui/data_link.h"
#include "products/center/product_kinds.h"
#include "products/dialog_rows.h"
#include "products/editors/editor_parts.h"
#include "products/holdings/contract_tx_edit.h"
#include "products/holdings/holding_ui.h"
#include "products/holdings/subaccount_edit.h"

using namespace holdings;

namespace {
// Passed to the base constructor: kind pkVLife, the three life tables, the caption, and the object
// names given to the sub-account buttons.
const TContractSpec kVlifeSpec{pkVLife, "VLIFE", "VLIFESA", "VLIFETX", "Variable Life Information",
                               "fmVLifeEdit", "AddAccountBtn", "EditAccountBtn", "DeleteAccountBtn"};
}

TfmVLifeEdit::TfmVLifeEdit(QWidget* owner) : TfmVContractEdit(kVlifeSpec, owner) {
  // Must come first, since it creates addlSum_ and rated_; the three lines below would get null
  // pointers if it ran later.
  buildWindow();
  addlSum_->installEventFilter(this);
  rated_->installEventFilter(this);
  // Choosing a rating applies the rule at once, without waiting for focus to leave the box.
  connect(rated_, &QComboBox::activated, this, [this] { db_modalamountExit(); });
}

void TfmVLifeEdit::buildGeneral(QWidget* page, QGridLayout* g) {
  TDataSource* src = &DScontract;
  // Rows below come in pairs: column 0 at r, then column 1 at r++, so each r++ moves on after the
  // second box of a row. Status sits alone in its row.
  int r = buildContractHead(page, g);
  AddBox<TDBEdit>(page, g, src, "CoOwner", QStringLiteral("Co-Owner"), r, 0);
  AddBox<TDBEdit>(page, g, src, "Bene1", QStringLiteral("&Beneficiary 1"), r++, 1);
  AddBox<TDBEdit>(page, g, src, "Bene2", QStringLiteral("Beneficiary 2"), r, 0);
  AddBox<TDBDateEdit>(page, g, src, "IssueDate", QStringLiteral("Issue Date"), r++, 1);
  AddBox<TDBEdit>(page, g, src, "IssueAge", QStringLiteral("Issue Age"), r, 0);
  addAgentList(page, g, QStringLiteral("Agent/Representative"), r++);
  AddList(page, g, src, "Status", QStringLiteral("Status"), kStatusItems, kStatusCodes, r++, 0);
}

void TfmVLifeEdit::buildMore(QWidget* page, QGridLayout* g) {
  TDataSource* src = &DScontract;
  int r = 0;
  AddBox<TDBDateEdit>(page, g, src, "CommenceDate", QStringLiteral("Comm. &Date"), r, 0);
  // The mode and modal amount boxes are kept in the base's db_mode and db_modalamount fields.
  db_mode = AddList(page, g, src, "Mode", QStringLiteral("Mode"), PaymentModeItems(), {}, r++, 1);
  db_modalamount = AddBox<TDBCurrencyEdit>(page, g, src, "ModalAmount", QStringLiteral("Modal Amount"), r, 0);
  addlSum_ = AddBox<TDBCurrencyEdit>(page, g, src, "AddlSum", QStringLiteral("Addl' Sum"), r++, 1);
  AddBox<TDBCurrencyEdit>(page, g, src, "AnnualAmount", QStringLiteral("Annual Amount"), r, 0);
  AddBox<TDBCurrencyEdit>(page, g, src, "LumpSum", QStringLiteral("Lump Sum"), r++, 1);
  AddBox<TDBCurrencyEdit>(page, g, src, "CurrentSV", QStringLiteral("Surrender Value"), r, 0);
  AddBox<TDBDateEdit>(page, g, src, "SVAsOf", QStringLiteral("As Of"), r++, 1);
  AddBox<TDBCurrencyEdit>(page, g, src, "LoansOut", QStringLiteral("Loans Outstanding"), r, 0);
  AddBox<TDBCurrencyEdit>(page, g, src, "RemLoanValue", QStringLiteral("Remaining Loan Value"), r++, 1);
  AddBox<TDBCurrencyEdit>(page, g, src, "DeathBenefit", QStringLiteral("Death Benefit"), r, 0);
  AddBox<TDBCurrencyEdit>(page, g, src, "CurrentDB", QStringLiteral("Current Death Benefit"), r++, 1);
  AddList(page, g, src, "IncOrLevel", QStringLiteral("D/B Option"), {"Increasing", "Level"}, {"I", "L"}, r, 0);
  // The 1035 Exchange check box shares the D/B Option row at grid column 3, and only then does r
  // move on.
  auto* x = Named(new TDBCheckBox(QStringLiteral("1035 Exchange"), page), "db_ten35xc");
  x->setDataSource(src);
  x->setDataField(QStringLiteral("Ten35xc"));
  g->addWidget(x, r++, 3);
  AddBox<TDBDateEdit>(page, g, src, "XDate", QStringLiteral("X Date"), r, 0);
  // Kept in rated_ so the constructor and the event filter can react to this box.
  rated_ = AddList(page, g, src, "Rating", QStringLiteral("Rated"), {"Yes", "No", "Preferred"}, {"Y", "N", "P"}, r++, 1);
  AddList(page, g, src, "Smoker", QStringLiteral("Sm&oker"), {"Yes", "No"}, {"Y", "N"}, r++, 0);
}

bool TfmVLifeEdit::eventFilter(QObject* watched, QEvent* e) {
  // Leaving Addl' Sum or Rated runs the payment-mode rule too.
  if ((watched == addlSum_ || watched == rated_) && LeavesBox(e)) db_modalamountExit();
  // Every event still goes on to the base filter, so the boxes the base watches keep working.
  return TfmVContractEdit::eventFilter(watched, e);
}

void TfmVLifeEdit::db_modalamountExit() {
  // With no data set there is no row to apply the rule to.
  if (!DScontract.DataSet()) return;
  // Applies the mode rule to ModalAmount, Mode and AnnualAmount of the current contract row, with
  // AddlSum as the fourth field.
  editors::ApplyModeRuleOnLeaving(Contract(), QStringLiteral("ModalAmount"), QStringLiteral("Mode"),
                                  QStringLiteral("AnnualAmount"), QStringLiteral("AddlSum"));
}

void TfmVLifeEdit::TransactionGridDblClick() {
  // Outside service mode a double-click does nothing, whereas the base handler always opens the
  // edit dialog.
  if (ServiceMode()) EditTransaction(2);
}

// Returns the life-specific forms through the annuity-typed pointers that the base expects.
TfmVannEditSA* TfmVLifeEdit::createSubAccountDialog() { return CreateForm<TfmVlifeAccountEdit>(this); }
TfmVannTxEdit* TfmVLifeEdit::createTxDialog() { return CreateForm<TfmVlifeTxEdit>(this); }

/*
 * Builds the variable annuity editor on top of the shared variable-contract editor. A contract
 * spec names the VANN, VANNSA and VANNTX tables, the caption, the form name and the sub-account
 * button names, and the constructor hands it to the base. The two build hooks fill page 1 and page
 * 2 with fields bound to the contract row. The two factory overrides give the base the annuity's
 * own sub-account and transaction dialogs.
 */
#include "products/holdings/vann_edit.h"

#include <QHBoxLayout>
#include <QLabel>

#include "core/helpers/product_helpers.h"
#include "products/center/product_kinds.h"
#include "products/holdings/contract_tx_edit.h"
#include "products/holdings/holding_ui.h"
#include "products/holdings/subaccount_edit.h"

using namespace holdings;

namespace {
// The fields go in this order: kind, contract table, sub-account table, transaction table, window
// caption, form object name, then the object names of the Add, Edit and Delete sub-account
// buttons.
const TContractSpec kVannSpec{pkVAnnuity, "VANN", "VANNSA", "VANNTX", "Variable Annuity Information",
                              "fmVAnnuityEdit", "AddSubAccountBtn", "EditSubAccountBtn", "DeleteSubAccountBtn"};
}

// buildWindow runs from this constructor rather than the base's, so its virtual calls to
// buildGeneral and buildMore reach the overrides below.
TfmVAnnuityEdit::TfmVAnnuityEdit(QWidget* owner) : TfmVContractEdit(kVannSpec, owner) { buildWindow(); }

void TfmVAnnuityEdit::buildGeneral(QWidget* page, QGridLayout* g) {
  TDataSource* src = &DScontract;
  // The head fills rows 0 and 1 and returns 2. Each later pair shares a row: the last argument
  // picks the left (0) or right (1) slot, and r only advances after the right one.
  int r = buildContractHead(page, g);
  AddBox<TDBEdit>(page, g, src, "Bene", QStringLiteral("&Beneficiary 1"), r, 0);
  AddBox<TDBDateEdit>(page, g, src, "AcctOpen", QStringLiteral("&Account Open Date"), r++, 1);
  AddBox<TDBEdit>(page, g, src, "Annuitant", QStringLiteral("Annuitant"), r, 0);
  AddBox<TDBEdit>(page, g, src, "CoAnnuitant", QStringLiteral("Co-Annuitant"), r++, 1);
  AddBox<TDBEdit>(page, g, src, "CoOwner", QStringLiteral("Co-Owner"), r, 0);
  addAgentList(page, g, QStringLiteral("Agent/&Rep."), r++);
  AddList(page, g, src, "IRAType", QStringLiteral("Account Type"), AccountTypeItems(), AccountTypeCodes(), r, 0);
  auto* box = new QWidget(page);
  auto* h = new QHBoxLayout(box);
  h->setContentsMargins(0, 0, 0, 0);
  // Both check boxes sit in one row widget, each named "db_" plus its field, for example
  // db_IRAQStatus.
  for (auto [field, caption] : {std::pair{"IRAQStatus", "&Qualified"}, std::pair{"IsDST", "DST"}}) {
    auto* c = Named(new TDBCheckBox(QLatin1String(caption), box), (QByteArray("db_") + field).constData());
    c->setDataSource(src);
    c->setDataField(QLatin1String(field));
    h->addWidget(c);
  }
  // The check-box strip goes in grid column 3 of the Account Type row.
  g->addWidget(box, r++, 3);
}

void TfmVAnnuityEdit::buildMore(QWidget* page, QGridLayout* g) {
  TDataSource* src = &DScontract;
  int r = 0;
  AddBox<TDBEdit>(page, g, src, "PctWithdrawal", QStringLiteral("% N/C Withdrawal"), r, 0);
  AddBox<TDBDateEdit>(page, g, src, "CommenceDate", QStringLiteral("Comm. &Date"), r++, 1);
  AddBox<TDBEdit>(page, g, src, "PmtOption", QStringLiteral("Payment &Option"), r, 0);
  AddBox<TDBDateEdit>(page, g, src, "XDate", QStringLiteral("X Date"), r++, 1);
  // The mode list and modal amount box are kept because the base watches both to apply the
  // payment-mode rule.
  db_mode = AddList(page, g, src, "Mode", QStringLiteral("Mode"), PaymentModeItems(), {}, r, 0);
  db_modalamount = AddBox<TDBCurrencyEdit>(page, g, src, "ModalAmount", QStringLiteral("Modal Amount"), r++, 1);
  AddBox<TDBCurrencyEdit>(page, g, src, "AnnualAmount", QStringLiteral("Annual Amount"), r, 0);
  AddList(page, g, src, "Status", QStringLiteral("Status"), kStatusItems, kStatusCodes, r++, 1);
  AddBox<TDBCurrencyEdit>(page, g, src, "CurrentSV", QStringLiteral("Surrender Value"), r, 0);
  AddBox<TDBDateEdit>(page, g, src, "SVAsOf", QStringLiteral("As Of"), r++, 1);
  const QString rates = QStringLiteral("Surrender Charge Rates Years 1 to 15");
  ScCaption = Named(new QLabel(rates, page), "ScCaption", rates);
  g->addWidget(ScCaption, r++, 0, 1, 4);
  // Year i goes to row r+(i-1)%8, column (i-1)/8, bound to field Sc<i>. Years 1–8 fill the left
  // column and years 9–15 the right; year 9, for example, lands at row r, column 1.
  for (int i = 1; i <= 15; ++i) {
    auto* box = AddBox<TDBEdit>(page, g, src, QByteArray("Sc" + QByteArray::number(i)).constData(),
                                QString::number(i), r + (i - 1) % 8, (i - 1) / 8);
    box->setAccessibleName(QStringLiteral("Surrender Charge Rate Year %1").arg(i));
  }
}

// The base's sub-account and transaction handlers call these hooks and free the returned dialogs.
TfmVannEditSA* TfmVAnnuityEdit::createSubAccountDialog() { return CreateForm<TfmVannEditSA>(this); }
TfmVannTxEdit* TfmVAnnuityEdit::createTxDialog() { return CreateForm<TfmVannTxEdit>(this); }

/*
 * Builds the dialog that adds or edits one transaction row of a variable annuity sub-account or,
 * with life set, of a variable life sub-account, whose form has no cost basis box. Every box is
 * bound to the row behind DSvanntx. The = buttons fill Units from amount and price, and Cost Basis
 * from the amount. Save posts the row through PostDatedRow, which requires a date and, in edit
 * mode 3, rejects a withdrawal larger than the units the sub-account's transactions hold on that
 * date.
 */
#include "products/dialog_rows.h"
#include "products/holdings/contract_tx_edit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "platform/format/format.h"
#include "platform/ui/data_link.h"
#include "products/holdings/holding_math.h"
#include "products/holdings/holding_ui.h"

using namespace holdings;

TfmVannTxEdit::TfmVannTxEdit(QWidget* owner, bool life) : TRecordForm(owner), Life(life) {
  setObjectName(QLatin1String(life ? "fmVlifeTxEdit" : "fmVannTxEdit"));
  // TxTable names the table the withdrawal check sums, so it has to be the table this row belongs
  // to.
  TxTable = QLatin1String(life ? "VLIFETX" : "VANNTX");
  auto* v = new QVBoxLayout(this);
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("PanelGeneral"));
  auto* g = new QGridLayout(panel);
  int r = 0;
  db_number = AddBox<TDBEdit>(panel, g, &DSvanntx, "Number", QStringLiteral("Account #"), r++, 0);
  db_cusip = AddBox<TDBEdit>(panel, g, &DSvanntx, "CUSIP", QStringLiteral("Sub-Account"), r++, 0);
  db_fundcode = AddBox<TDBEdit>(panel, g, &DSvanntx, "FundCode", QStringLiteral("Fund"), r++, 0);
  // Account, sub-account and fund identify the sub-account, so they are shown here but never
  // typed. The life form also greys out sub-account and fund.
  for (TDBEdit* e : {db_number, db_cusip, db_fundcode}) e->setReadOnly(true);
  if (life)
    for (TDBEdit* e : {db_cusip, db_fundcode}) e->setEnabled(false);
  db_txdate = AddBox<TDBDateEdit>(panel, g, &DSvanntx, "TxDate", QStringLiteral("Transaction Date"), r++, 0);
  db_amount = AddBox<TDBCurrencyEdit>(panel, g, &DSvanntx, "Amount", QStringLiteral("Transaction Amount"), r++, 0);
  db_amount->setDisplayFormat(QStringLiteral("\"$\"###,###,###.00"));
  AttachCalculator(db_amount, panel);
  db_unitprice = AddBox<TDBCurrencyEdit>(panel, g, &DSvanntx, "UnitPrice", QStringLiteral("Unit Price"), r++, 0);
  db_unitprice->setDisplayFormat(QStringLiteral("\"$\"###,###.######"));
  db_unitprice->setDecimalPlaces(6);
  db_units = AddBox<TDBEdit>(panel, g, &DSvanntx, "Units", QStringLiteral("# Units"), r, 0);
  UnitsBtn = Button(panel, "UnitsBtn", QStringLiteral("="), QStringLiteral("Click to calculate units"));
  g->addWidget(UnitsBtn, r++, 2);
  // Only the annuity form gets a cost basis box and button; in the life form db_costbasis and
  // CostBasisBtn stay null.
  if (!life) {
    db_costbasis = AddBox<TDBEdit>(panel, g, &DSvanntx, "CostBasis", QStringLiteral("Cost Basis"), r, 0);
    CostBasisBtn = Button(panel, "CostBasisBtn", QStringLiteral("="), QStringLiteral("Click to use transaction amount"));
    g->addWidget(CostBasisBtn, r++, 2);
    connect(CostBasisBtn, &QPushButton::clicked, this, [this] { db_costbasis1ButtonClick(); });
    PressOnKey(db_costbasis, Qt::Key_Insert, CostBasisBtn);
  }
  // The Insert key presses the button of the box it is pressed in.
  PressOnKey(db_units, Qt::Key_Insert, UnitsBtn);
  db_txtype = AddTxTypeList(panel, g, &DSvanntx, &DStxtype, r++);
  db_description = AddBox<TDBEdit>(panel, g, &DSvanntx, "Description", QStringLiteral("Description"), r++, 0);
  v->addWidget(panel, 1);
  AddDialogButtons(this, v, SaveBtn, "SaveBtn", QStringLiteral("&Save"), CancelBtn);
  connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(UnitsBtn, &QPushButton::clicked, this, [this] { db_unitsButtonClick(); });
}

void TfmVannTxEdit::db_unitsButtonClick() {
  DataGuard([this] {
    // Pushes what is typed in the bound boxes into the row's fields first, so the amount and price
    // read below are the ones on screen. A zero price gives no unit count and Units becomes 0;
    // otherwise, for example, 1000 at 12.50 gives 80 units.
    row().DataEvent(deUpdateRecord);
    const auto units = SharesFor(row().FieldByName(QStringLiteral("Amount"))->AsFloat(),
                                 row().FieldByName(QStringLiteral("UnitPrice"))->AsFloat());
    row().FieldByName(QStringLiteral("Units"))->setAsFloat(units ? *units : 0.0);
  });
}

void TfmVannTxEdit::db_costbasis1ButtonClick() { CopyAmount(row(), "Amount", "CostBasis"); }

void TfmVannTxEdit::SaveBtnClick() {
  const bool posted = PostDatedRow(row(), "TxDate", QStringLiteral("Enter the transaction date."), db_txdate, [this](TField& date) {
    const double units = RoundTo(row().FieldByName(QStringLiteral("Units"))->AsFloat(), kShareDecimals);
    // Only a negative unit count in edit mode 3 is checked; every other row posts as it is.
    if (EditMode != 3 || units >= 0) return true;
    // A withdrawal cannot take more units than the sub-account's
    // transactions hold on its date. The stored unit balance is no
    // measure: it stays as it was when an update was declined, and
    // imported transactions never moved it.
    const QString number = row().FieldByName(QStringLiteral("Number"))->AsString();
    const QString cusip = row().FieldByName(QStringLiteral("CUSIP"))->AsString();
    const QString fund = row().FieldByName(QStringLiteral("FundCode"))->AsString();
    // Sums every transaction of the sub-account in TxTable dated on or before the row's date,
    // floored at zero. The 1e-9 lets a withdrawal equal to the holding pass despite rounding. For
    // example, -50 units against 40 held reports that only 40.00 units are held, and the units box
    // gets the focus.
    const double held = std::max(
        0.0, RoundTo(SubAccountTxTotals(TxTable, number, cusip, fund, date.AsDate()).units, kShareDecimals));
    if (-units <= held + 1e-9) return true;
    MessageDlg(QStringLiteral("Cannot withdraw %1 units: only %2 units are held on %3.")
                   .arg(FormatFloat(QStringLiteral("#,##0.00####"), -units),
                        FormatFloat(QStringLiteral("#,##0.00####"), held),
                        FormatDateTime(QStringLiteral("m/d/yyyy"), date.AsDate())),
               mtError, mbOK);
    db_units->setFocus();
    return false;
  });
  // When the row was not posted, the dialog stays open so the entry can be corrected.
  if (posted) SetModalResult(mrOk);
}

TfmVlifeTxEdit::TfmVlifeTxEdit(QWidget* owner) : TfmVannTxEdit(owner, true) {}

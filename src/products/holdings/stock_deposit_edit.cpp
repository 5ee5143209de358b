/*
 * Handles the dialog for adding or editing one trade of a stock or fund holding, bound to the row
 * the caller has already put into insert or edit through DSsdeposit. The constructor lays out the
 * trade's boxes plus two "=" buttons, also pressed by Insert: one computes shares from amount and
 * price, the other copies the trade amount into cost basis. The distribution fields are bound but
 * hidden. FormShow enables the amount, fees, price and shares only when adding (EditMode 3). Save
 * posts through PostDatedRow and refuses a new redemption larger than the holding's shares on its
 * date; Cancel drops the pending row.
 */
#include "products/dialog_rows.h"
#include "products/holdings/stock_deposit_edit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "platform/format/format.h"
#include "platform/ui/data_link.h"
#include "products/holdings/holding_ui.h"

using namespace holdings;

namespace {

// The message of a redemption larger than the shares held on its date.
QString overRedeemed(double sold, double held, const QDate& date) {
  // Both share counts keep two to four decimals, e.g. 12.5 shows as "12.50" and 3.14159 as
  // "3.1416".
  return QStringLiteral("Cannot redeem %1 shares: only %2 shares are held on %3.")
      .arg(FormatFloat(QStringLiteral("#,##0.00##"), sold), FormatFloat(QStringLiteral("#,##0.00##"), held),
           FormatDateTime(QStringLiteral("m/d/yyyy"), QDateTime(date, QTime())));
}

}  // namespace

TfmSdepositEdit::TfmSdepositEdit(QWidget* owner) : TRecordForm(owner) {
  setObjectName(QStringLiteral("fmSdepositEdit"));
  auto* v = new QVBoxLayout(this);
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("PanelFields"));
  auto* g = new QGridLayout(panel);
  int r = 0;
  // Each AddBox with col 0 puts the label in grid column 0 and the box in column 1; r advances
  // once per line.
  db_depositdate = AddBox<TDBDateEdit>(panel, g, &DSsdeposit, "DepositDate", QStringLiteral("Trade Date"), r++, 0);
  db_txtype = AddTxTypeList(panel, g, &DSsdeposit, &DStxtype, r++);
  db_description = AddBox<TDBEdit>(panel, g, &DSsdeposit, "Description", QStringLiteral("Description"), r++, 0);
  db_initialcontribution =
      AddBox<TDBCurrencyEdit>(panel, g, &DSsdeposit, "InitialContribution", QStringLiteral("Trade Amount"), r++, 0);
  db_initialcontribution->setDisplayFormat(QStringLiteral("\"$\"###,###,###.00"));
  AttachCalculator(db_initialcontribution, panel);
  db_fees = AddBox<TDBCurrencyEdit>(panel, g, &DSsdeposit, "Fees", QStringLiteral("Fees"), r++, 0);
  db_fees->setDisplayFormat(QStringLiteral("\"$\"#,###,###.00"));
  db_initialshareprice =
      AddBox<TDBCurrencyEdit>(panel, g, &DSsdeposit, "InitialSharePrice", QStringLiteral("Price Per Share"), r++, 0);
  db_initialshareprice->setDisplayFormat(QStringLiteral("\"$\"###,###.####"));
  db_initialshareprice->setDecimalPlaces(4);
  // Shares and cost basis keep the same r until their "=" button is placed in column 2, right of
  // the box.
  db_shares = AddBox<TDBEdit>(panel, g, &DSsdeposit, "Shares", QStringLiteral("Shares"), r, 0);
  SharesBtn = Button(panel, "SharesBtn", QStringLiteral("="), QStringLiteral("Click or Press Insert Key to Calculate Shares"));
  g->addWidget(SharesBtn, r++, 2);
  db_costbasis = AddBox<TDBEdit>(panel, g, &DSsdeposit, "CostBasis", QStringLiteral("Cost Basis"), r, 0);
  CostBasisBtn =
      Button(panel, "CostBasisBtn", QStringLiteral("="), QStringLiteral("Click or Press Insert Key to Copy Trade Amount"));
  g->addWidget(CostBasisBtn, r++, 2);
  // The Insert key presses the button of the box it is pressed in.
  PressOnKey(db_shares, Qt::Key_Insert, SharesBtn);
  PressOnKey(db_costbasis, Qt::Key_Insert, CostBasisBtn);
  // Present for imports; not edited here.
  db_rid = Named(new TDBCheckBox(QStringLiteral("Reinvest Dividends"), panel), "db_rid");
  db_ricg = Named(new TDBCheckBox(QStringLiteral("Reinvest Capital Gains"), panel), "db_ricg");
  db_rid->setDataSource(&DSsdeposit);
  db_rid->setDataField(QStringLiteral("RID"));
  db_ricg->setDataSource(&DSsdeposit);
  db_ricg->setDataField(QStringLiteral("RICG"));
  db_dcode = AddList(panel, g, &DSsdeposit, "DCode", QStringLiteral("Dist. Code"),
                     {"Reinvest Distributions", "Cash To Shareholder", "Reinvest To Another Fund Account",
                      "Cash In Lieu Of Reinvesting Fractional Shares", "Foreign Tax Credit", "Cash Disbursement - ACH",
                      "Combination Check", "Individual Wire", "Combination Wire", "Aggregated Wire"},
                     {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, r++, 0);
  db_dtypecode = AddList(panel, g, &DSsdeposit, "DTypeCode", QStringLiteral("Dist. Type"),
                         {"Dividend", "Short-Term Capital Gain", "Long-Term Capital Gain", "Stock Split",
                          "28% Capital Gain"},
                         {"0", "1", "2", "3", "4"}, r++, 0);
  for (QWidget* w : std::initializer_list<QWidget*>{db_rid, db_ricg, db_dcode, db_dtypecode}) w->hide();
  // AddList does not return its label, so the two labels are found by their buddy and hidden with
  // their boxes.
  for (QLabel* l : panel->findChildren<QLabel*>())
    if (l->buddy() == db_dcode || l->buddy() == db_dtypecode) l->hide();
  v->addWidget(panel, 1);
  AddDialogButtons(this, v, OKBtn, "OKBtn", QStringLiteral("&Save"), CancelBtn);
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
  connect(SharesBtn, &QPushButton::clicked, this, [this] { db_sharesButtonClick(); });
  connect(CostBasisBtn, &QPushButton::clicked, this, [this] { db_costbasisButtonClick(); });
  AttachPlacement(this, QStringLiteral("StockDepositEditWindow"), {}, {});
}

void TfmSdepositEdit::FormShow() {
  // An edit changes only date, type, description and cost basis, so that the
  // holding's value never needs correcting afterwards.
  const bool adding = EditMode == 3;
  // On an edit the amount, fees, price, shares and the shares button are disabled; this is also
  // why the redemption check in OKBtnClick runs only when adding.
  for (QWidget* w : std::initializer_list<QWidget*>{db_initialcontribution, db_fees, db_initialshareprice, db_shares,
                                                    SharesBtn})
    w->setEnabled(adding);
  db_depositdate->setFocus();
}

void TfmSdepositEdit::db_sharesButtonClick() {
  DataGuard([this] {
    // Typed amount and price are flushed into the row first, so the calculation uses what is on
    // screen; e.g. 1,000.00 at a price of 25.00 sets Shares to 40.
    row().DataEvent(deUpdateRecord);
    const auto shares = SharesFor(row().FieldByName(QStringLiteral("InitialContribution"))->AsFloat(),
                                  row().FieldByName(QStringLiteral("InitialSharePrice"))->AsFloat());
    // A price of 0 gives no result: the message is shown and Shares keeps its value.
    if (!shares) {
      MessageDlg(QStringLiteral("Enter a price per share above zero to calculate the shares."), mtError, mbOK);
      return;
    }
    row().FieldByName(QStringLiteral("Shares"))->setAsFloat(*shares);
  });
}

void TfmSdepositEdit::db_costbasisButtonClick() { CopyAmount(row(), "InitialContribution", "CostBasis"); }

void TfmSdepositEdit::OKBtnClick() {
  // The dialog stays open with what was typed when the row is refused;
  // Cancel discards it.
  const bool posted = PostDatedRow(row(), "DepositDate", QStringLiteral("Enter the trade date."), db_depositdate,
                                   [this](TField& date) {
    // Shares are rounded to the column's four decimals before any test; a negative figure is a
    // redemption, and only a new one on a holding row is checked.
    const double shares = RoundTo(row().FieldByName(QStringLiteral("Shares"))->AsFloat(), kShareDecimals);
    if (EditMode != 3 || shares >= 0 || !DSstock.DataSet()) return true;
    // A redemption cannot sell more than is held on its date.
    TDataSet& h = *DSstock.DataSet();
    const THoldingKey key{h.FieldByName(QStringLiteral("ClientID"))->AsInteger(),
                          int16_t(h.FieldByName(QStringLiteral("DependentID"))->AsInteger()),
                          int16_t(h.FieldByName(QStringLiteral("SequenceNo"))->AsInteger())};
    // Shares held up to and including the trade date; the row being added is not yet posted, so it
    // is not in the total. Holding 10.1 and redeeming 10.1 passes, since 10.1 <= 10.1.
    const double held = HoldingTotals(key, date.AsDate(), true).shares;
    if (-shares <= held) return true;
    MessageDlg(overRedeemed(-shares, held, date.AsDate()), mtError, mbOK);
    // Focus goes to Shares and false keeps the row in insert with what was typed.
    db_shares->setFocus();
    return false;
  });
  if (posted) SetModalResult(mrOk);
}

void TfmSdepositEdit::CancelBtnClick() {
  // A refused row is still in insert or edit here; cancelling it leaves the transaction table as
  // it was before the dialog.
  if (Editing(&row())) row().Cancel();
  SetModalResult(mrCancel);
}

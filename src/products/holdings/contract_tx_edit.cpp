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
  TxTable = QLatin1String(life ? "VLIFETX" : "VANNTX");
  auto* v = new QVBoxLayout(this);
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("PanelGeneral"));
  auto* g = new QGridLayout(panel);
  int r = 0;
  db_number = AddBox<TDBEdit>(panel, g, &DSvanntx, "Number", QStringLiteral("Account #"), r++, 0);
  db_cusip = AddBox<TDBEdit>(panel, g, &DSvanntx, "CUSIP", QStringLiteral("Sub-Account"), r++, 0);
  db_fundcode = AddBox<TDBEdit>(panel, g, &DSvanntx, "FundCode", QStringLiteral("Fund"), r++, 0);
  for (TDBEdit* e : {db_number, db_cusip, db_fundcode}) e->setReadOnly(true);
  if (life)
    for (TDBEdit* e : {db_cusip, db_fundcode}) e->setEnabled(false);
  db_txdate = AddBox<TDBDateEdit>(panel, g, &DSvanntx, "TxDate", QStringLiteral("Transaction Date"), r++, 0);
  db_amount = AddBox<TDBCurrencyEdit>(panel, g, &DSvanntx, "Amount", QStringLiteral("Transaction Amount"), r++, 0);
  db_amount->setDisplayFormat(QStringLiteral("\"$\"###,###,##0.00"));
  AttachCalculator(db_amount, panel);
  db_unitprice = AddBox<TDBEdit>(panel, g, &DSvanntx, "UnitPrice", QStringLiteral("Unit Price"), r++, 0);
  db_units = AddBox<TDBEdit>(panel, g, &DSvanntx, "Units", QStringLiteral("# Units"), r, 0);
  UnitsBtn = Button(panel, "UnitsBtn", QStringLiteral("="), QStringLiteral("Click to calculate units"));
  g->addWidget(UnitsBtn, r++, 2);
  if (!life) {
    db_costbasis = AddBox<TDBEdit>(panel, g, &DSvanntx, "CostBasis", QStringLiteral("Cost Basis"), r, 0);
    CostBasisBtn = Button(panel, "CostBasisBtn", QStringLiteral("="), QStringLiteral("Click to use transaction amount"));
    g->addWidget(CostBasisBtn, r++, 2);
    connect(CostBasisBtn, &QPushButton::clicked, this, [this] { db_costbasis1ButtonClick(); });
  }
  db_txtype = AddBox<TDBLookupComboBox>(panel, g, &DSvanntx, "TxType", QStringLiteral("Transaction Type"), r++, 0);
  db_txtype->setListSource(&DStxtype);
  db_txtype->setKeyField(QStringLiteral("RecordCode"));
  db_txtype->setListField(QStringLiteral("Description;RecordCode"));
  db_txtype->setDisplayEmpty(QStringLiteral("<unassigned>"));
  db_txtype->setEmptyValue(QStringLiteral("000"));
  db_description = AddBox<TDBEdit>(panel, g, &DSvanntx, "Description", QStringLiteral("Description"), r++, 0);
  v->addWidget(panel, 1);
  auto* bar = new QHBoxLayout;
  bar->addStretch(1);
  SaveBtn = Button(this, "SaveBtn", QStringLiteral("&Save"));
  CancelBtn = Button(this, "CancelBtn", QStringLiteral("&Cancel"));
  SaveBtn->setDefault(true);
  bar->addWidget(SaveBtn);
  bar->addWidget(CancelBtn);
  v->addLayout(bar);
  SetCancelButton(CancelBtn);
  connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(UnitsBtn, &QPushButton::clicked, this, [this] { db_unitsButtonClick(); });
}

void TfmVannTxEdit::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Insert) {
    if (db_units->hasFocus()) return db_unitsButtonClick();
    if (db_costbasis && db_costbasis->hasFocus()) return db_costbasis1ButtonClick();
  }
  TRecordForm::keyPressEvent(e);
}

void TfmVannTxEdit::db_unitsButtonClick() {
  DataGuard([this] {
    row().DataEvent(deUpdateRecord);
    const auto units = SharesFor(row().FieldByName(QStringLiteral("Amount"))->AsFloat(),
                                 row().FieldByName(QStringLiteral("UnitPrice"))->AsFloat());
    row().FieldByName(QStringLiteral("Units"))->setAsFloat(units ? *units : 0.0);
  });
}

void TfmVannTxEdit::db_costbasis1ButtonClick() {
  DataGuard([this] {
    row().DataEvent(deUpdateRecord);
    row().FieldByName(QStringLiteral("CostBasis"))->setAsFloat(row().FieldByName(QStringLiteral("Amount"))->AsFloat());
  });
}

void TfmVannTxEdit::SaveBtnClick() {
  try {
    // Typed text reaches the row; a value the field refuses stops here.
    row().DataEvent(deUpdateRecord);
    TField* date = row().FieldByName(QStringLiteral("TxDate"));
    if (date->IsNull()) {
      MessageDlg(QStringLiteral("Enter the transaction date."), mtError, mbOK);
      db_txdate->setFocus();
      return;
    }
    const double units = RoundTo(row().FieldByName(QStringLiteral("Units"))->AsFloat(), kShareDecimals);
    if (EditMode == 3 && units < 0) {
      // A withdrawal cannot take more units than the sub-account's
      // transactions hold on its date. The stored unit balance is no
      // measure: it stays as it was when an update was declined, and
      // imported transactions never moved it.
      const QString number = row().FieldByName(QStringLiteral("Number"))->AsString();
      const QString cusip = row().FieldByName(QStringLiteral("CUSIP"))->AsString();
      const QString fund = row().FieldByName(QStringLiteral("FundCode"))->AsString();
      const double held = std::max(
          0.0, RoundTo(SubAccountTxTotals(TxTable, number, cusip, fund, date->AsDate()).units, kShareDecimals));
      if (-units > held + 1e-9) {
        MessageDlg(QStringLiteral("Cannot withdraw %1 units: only %2 units are held on %3.")
                       .arg(FormatFloat(QStringLiteral("#,##0.00####"), -units),
                            FormatFloat(QStringLiteral("#,##0.00####"), held),
                            FormatDateTime(QStringLiteral("m/d/yyyy"), date->AsDate())),
                   mtError, mbOK);
        db_units->setFocus();
        return;
      }
    }
    row().Post();
  } catch (const std::exception& e) {
    ShowError(e);
    return;
  }
  SetModalResult(mrOk);
}

TfmVlifeTxEdit::TfmVlifeTxEdit(QWidget* owner) : TfmVannTxEdit(owner, true) {}

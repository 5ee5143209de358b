/*
 * Edits one variable annuity or variable life sub-account row bound to DSvannsa, with the Life
 * flag choosing captions, the transaction table and whether the symbol row exists. The constructor
 * lays out data-bound controls, FormShow records the CUSIP and fund the row had on opening, and
 * followFixed rebinds three controls between unit-value and fixed-account fields. The CUSIP search
 * writes a new key and can set the product type from the fund name. On save the key must exist in
 * the CUSIP table; if an existing row's key changed, balance history and transaction rows are
 * rekeyed in one database transaction before the row is posted.
 */
#include "products/holdings/subaccount_edit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "platform/db/transaction.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/data_link.h"
#include "products/dialog_rows.h"
#include "products/directories/cusip_edit_window.h"
#include "products/holdings/holding_ui.h"

using namespace holdings;

TfmVannEditSA::TfmVannEditSA(QWidget* owner, bool life) : TRecordForm(owner), Life(life) {
  setObjectName(QLatin1String(life ? "fmVlifeAccountEdit" : "fmVannEditSA"));
  SetCaption(QLatin1String(life ? "Variable Life Sub-Account Information" : "Variable Annuity Sub-Account Information"));
  auto* v = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  v->addLayout(g);
  int r = 0;
  {
    auto* box = new QWidget(this);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    db_cusip = Named(new TDBEdit(box), "db_cusip", QStringLiteral("CUSIP"));
    db_cusip->setDataSource(&DSvannsa);
    db_cusip->setDataField(QStringLiteral("CUSIP"));
    db_cusip->setReadOnly(true);
    db_cusip->setCharCase(ecUpperCase);
    CusipBtn = Button(box, "CusipBtn", QStringLiteral("..."), QLatin1String(life ? "Seach" : "Search"));
    CusipBtn->setAccessibleName(QStringLiteral("Search"));
    PressOnAltDown(db_cusip, CusipBtn);
    h->addWidget(db_cusip, 1);
    h->addWidget(CusipBtn);
    g->addWidget(new QLabel(QStringLiteral("CUSIP"), this), r, 0);
    g->addWidget(box, r++, 1);
  }
  db_fundcode = AddBox<TDBEdit>(this, g, &DSvannsa, "FundCode", QStringLiteral("Fund"), r++, 0);
  AddLookup(this, g, &DSvannsa, "IClass", QStringLiteral("Investment Class"), &DSiclass, QStringLiteral("<Unassigned>"), 4,
            QStringLiteral("Add/Edit/Delete Investment Class Names"), r++, 0);
  db_allocation = AddBox<TDBEdit>(this, g, &DSvannsa, "Allocation", QStringLiteral("Allocation %"), r++, 0);
  AddLookup(this, g, &DSvannsa, "ProductType", QStringLiteral("Subaccount Type/Fund Name"), &DSptype,
            QStringLiteral("<Unassigned>"), 2, QStringLiteral("Add/Edit/Delete Product Types"), r++, 0);
  db_fixedaccount = Named(new TDBCheckBox(QStringLiteral("Fixed Account"), this), "db_fixedaccount");
  db_fixedaccount->setDataSource(&DSvannsa);
  db_fixedaccount->setDataField(QStringLiteral("FixedAcct"));
  g->addWidget(db_fixedaccount, r++, 1);
  if (!life) {
    db_qsymbol = AddBox<TDBEdit>(this, g, &DSvannsa, "QSymbol", QStringLiteral("Symbol"), r++, 0);
    db_qsymbol->setCharCase(ecUpperCase);
  }
  // AddBox put the caption label in column 0 of row r, so it is fetched before r advances;
  // followFixed later renames these three labels.
  db_firstvalue = AddBox<TDBEdit>(this, g, &DSvannsa, "UnitValue", QStringLiteral("Unit Value"), r, 0, "db_firstvalue");
  FirstValueLabel = qobject_cast<QLabel*>(g->itemAtPosition(r++, 0)->widget());
  db_firstdate = AddBox<TDBDateEdit>(this, g, &DSvannsa, "UVAsOf", QStringLiteral("Unit Value As Of"), r, 0, "db_firstdate");
  FirstDateLabel = qobject_cast<QLabel*>(g->itemAtPosition(r++, 0)->widget());
  db_thirdvalue = AddBox<TDBEdit>(this, g, &DSvannsa, "UnitBalance", QStringLiteral("Unit Balance"), r, 0, "db_thirdvalue");
  ThirdValueLabel = qobject_cast<QLabel*>(g->itemAtPosition(r++, 0)->widget());
  db_currentvalue = AddBox<TDBEdit>(this, g, &DSvannsa, "CurrentValue", QStringLiteral("Value"), r++, 0);
  db_asof = AddBox<TDBDateEdit>(this, g, &DSvannsa, "AsOf", QStringLiteral("As Of"), r++, 0);
  // Values that follow the transactions; a double-click opens them (the
  // variable life dialog starts with them open).
  const bool open = life;
  db_thirdvalue->setEnabled(open);
  db_currentvalue->setEnabled(open);
  db_asof->setEnabled(open);
  auto* bar = new QHBoxLayout;
  bar->addStretch(1);
  OkBtn = Button(this, "OkBtn", QStringLiteral("&Save"));
  CancelBtn = Button(this, "CancelBtn", QStringLiteral("&Cancel"));
  OkBtn->setDefault(true);
  bar->addWidget(OkBtn);
  bar->addWidget(CancelBtn);
  v->addLayout(bar);
  SetCancelButton(CancelBtn);
  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
  connect(CusipBtn, &QPushButton::clicked, this, [this] { db_cusipButtonClick(); });
  // Each toggle of the check box rebinds the three value controls at once, so a new fixed account
  // shows its rate and maturity fields before saving.
  connect(db_fixedaccount, &QCheckBox::toggled, this, [this](bool on) { followFixed(on); });
}

// Returns at once when no dataset is bound. oldCusip_ and oldFund_ hold the key at opening, and
// OkBtnClick compares against them to decide whether dependent rows must move.
void TfmVannEditSA::FormShow() {
  if (!DSvannsa.DataSet()) return;
  oldCusip_ = row().FieldByName(QStringLiteral("CUSIP"))->AsString();
  oldFund_ = row().FieldByName(QStringLiteral("FundCode"))->AsString();
  // Sets the labels and bindings from the stored flag, since the check box may not emit toggled
  // when its loaded value matches its default.
  followFixed(row().FieldByName(QStringLiteral("FixedAcct"))->AsBoolean());
  if (EditMode == 2) {
    // The fund of an existing sub-account changes only through the search.
    db_fundcode->setReadOnly(true);
    db_fixedaccount->setEnabled(false);
  }
}

// Example: fixed = true binds the first control to FixedRate under "Fixed Rate", the date to
// MaturityDate and the third to GrtyPeriod. Accessible names are copied after the labels change so
// they match the new text.
void TfmVannEditSA::followFixed(bool fixed) {
  FirstValueLabel->setText(QLatin1String(fixed ? "Fixed Rate" : "Unit Value"));
  FirstDateLabel->setText(QLatin1String(fixed ? "Maturity Date" : "Unit Value As Of"));
  ThirdValueLabel->setText(QLatin1String(fixed ? "Guarantee Period" : "Unit Balance"));
  db_firstvalue->setDataField(QLatin1String(fixed ? "FixedRate" : "UnitValue"));
  db_firstdate->setDataField(QLatin1String(fixed ? "MaturityDate" : "UVAsOf"));
  db_thirdvalue->setDataField(QLatin1String(fixed ? "GrtyPeriod" : "UnitBalance"));
  db_firstvalue->setAccessibleName(FirstValueLabel->text());
  db_firstdate->setAccessibleName(FirstDateLabel->text());
  db_thirdvalue->setAccessibleName(ThirdValueLabel->text());
}

// click() flips the box and emits toggled, so followFixed runs just as for a user click.
void TfmVannEditSA::db_fixedaccountClick() { db_fixedaccount->click(); }

void TfmVannEditSA::mouseDoubleClickEvent(QMouseEvent* e) {
  FormDblClick();
  TRecordForm::mouseDoubleClickEvent(e);
}

void TfmVannEditSA::FormDblClick() {
  // All three controls take the opposite of db_thirdvalue's state, so they stay in step. In the
  // annuity dialog, which starts with them disabled, the first double-click enables all three.
  const bool on = !db_thirdvalue->isEnabled();
  for (QWidget* w : std::initializer_list<QWidget*>{db_thirdvalue, db_currentvalue, db_asof}) w->setEnabled(on);
  db_thirdvalue->setFocus();
}

// The search dialog starts on the row's current key. On OK both key fields are written, and the
// row is put into edit first if it is not already editing.
void TfmVannEditSA::db_cusipButtonClick() {
  if (!DSvannsa.DataSet()) return;
  auto* f = CreateForm<TfmCusipEdit>(this);
  f->SelCUSIP = row().FieldByName(QStringLiteral("CUSIP"))->AsString();
  f->SelFundCode = row().FieldByName(QStringLiteral("FundCode"))->AsString();
  if (f->ShowModal() == mrOk) {
    const QString cusip = f->SelCUSIP, fund = f->SelFundCode;
    DataGuard([&] {
      if (!Editing(&row())) row().Edit();
      row().FieldByName(QStringLiteral("CUSIP"))->setAsString(cusip);
      row().FieldByName(QStringLiteral("FundCode"))->setAsString(fund);
    });
    TDataSet* funds = DScusip.DataSet();
    // The name comes only from a fund the table holds.
    const bool found = funds && funds->Active() && funds->Locate(QStringLiteral("CUSIP;FundCode"), {cusip, fund});
    if (found && MessageDlg(QLatin1String(kUpdateProductTypeFromCusip), mtConfirmation, mbYesNo) == mrYes) {
      const QString name = funds->FieldByName(QStringLiteral("FundName"))->AsString();
      if (TDataSet* types = DSptype.DataSet(); types && !name.isEmpty()) {
        try {
          // A product type is appended only when no type has that name yet. If the append throws,
          // the pending insert is cancelled and ProductType is still set to the name.
          if (!types->Locate(QStringLiteral("Name"), {name})) types->AppendRecord({name});
        } catch (const std::exception&) {
          if (Editing(types)) types->Cancel();
        }
      }
      DataGuard([&] { row().FieldByName(QStringLiteral("ProductType"))->setAsString(name); });
    }
  }
  f->Free();
}

// deUpdateRecord pushes values still in the controls into the fields before the key is read. An
// unknown CUSIP/fund pair shows the error and leaves the dialog open.
void TfmVannEditSA::OkBtnClick() {
  try {
    row().DataEvent(deUpdateRecord);
    const QString cusip = row().FieldByName(QStringLiteral("CUSIP"))->AsString();
    const QString fund = row().FieldByName(QStringLiteral("FundCode"))->AsString();
    TDataSet* funds = DScusip.DataSet();
    if (!funds || !funds->Active() || !funds->Locate(QStringLiteral("CUSIP;FundCode"), {cusip, fund})) {
      MessageDlg(QLatin1String(kInvalidCusipFund), mtError, mbOK);
      return;
    }
    // The comparison ignores case, so changing only the letter case posts normally. New rows (any
    // mode other than 2) never rekey dependent rows.
    const bool moved = EditMode == 2 && (cusip.compare(oldCusip_, Qt::CaseInsensitive) != 0 ||
                                          fund.compare(oldFund_, Qt::CaseInsensitive) != 0);
    if (!moved) {
      row().Post();
    } else {
      // The sub-account, its transactions and its balance history move
      // together or not at all.
      TBusyCursor busy;
      const QString txTable = QLatin1String(Life ? "VLIFETX" : "VANNTX");
      TTransaction tr;
      tr.AddTable(QStringLiteral("dbKLDS"), QStringLiteral("PRBALHST"));
      tr.AddTable(QStringLiteral("dbKLDS"), txTable);
      tr.Start();
      // Balance history rows are matched on the holding Number, the old key and the FileType
      // chosen by Life. Transaction rows are matched without a FileType.
      tr.Exec(QStringLiteral("PRBALHST"),
              QStringLiteral("UPDATE %t SET Cusip = ?, FundCode = ? WHERE Number = ? AND Cusip = ? AND FundCode = ? "
                             "AND FileType = ?"),
              {cusip, fund, Number, oldCusip_, oldFund_, Life ? 5 : 4});
      tr.Exec(txTable, QStringLiteral("UPDATE %t SET Cusip = ?, FundCode = ? WHERE Number = ? AND Cusip = ? AND FundCode = ?"),
              {cusip, fund, Number, oldCusip_, oldFund_});
      row().Post();  // a refused post leaves the transaction uncommitted
      tr.Commit();
    }
  } catch (const std::exception& e) {
    ShowError(e);
    return;
  }
  SetModalResult(mrOk);
}

void TfmVannEditSA::CancelBtnClick() {
  // Pending edits are discarded only when the row is editing; the dialog then closes with
  // mrCancel.
  if (Editing(&row())) row().Cancel();
  SetModalResult(mrCancel);
}

// Only passes life = true, which selects the variable life caption, the VLIFETX table and value
// controls that start enabled.
TfmVlifeAccountEdit::TfmVlifeAccountEdit(QWidget* owner) : TfmVannEditSA(owner, true) {}

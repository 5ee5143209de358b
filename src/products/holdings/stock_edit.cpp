/*
 * Provides the stock or fund holding editor: five pages over the caller's holding row (DSstock)
 * plus its own tables for trades (SDEPOSIT, linked to the holding by its three-part key),
 * reference lists and transaction types. FormShow opens them and remembers the opening Number,
 * CUSIP and FundCode. Trades and distributions are added, edited or deleted through dialogs; then
 * CurrentValue can be recomputed as shares × CurrentPrice and Cancel is disabled, so only Save
 * closes the window. Save checks for a duplicate Number/CUSIP/FundCode and moves balance history
 * to a changed key. EditMode 3 is a new holding, whose trade and image pages stay closed.
 */
#include "products/holdings/stock_edit.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QTabBar>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <iterator>

#include "clients/images/image_container_tab.h"
#include "core/helpers/product_helpers.h"
#include "core/main/main_window.h"
#include "platform/format/format.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_link.h"
#include "platform/ui/timer_list.h"
#include "platform/win/help.h"
#include "products/center/product_center_window.h"
#include "products/center/product_kinds.h"
#include "products/center/product_links.h"
#include "products/dialog_rows.h"
#include "products/directories/cusip_edit_window.h"
#include "products/editors/editor_parts.h"
#include "products/holdings/balance_history.h"
#include "products/holdings/distribution_edit.h"
#include "products/holdings/holding_ui.h"
#include "products/holdings/stock_deposit_edit.h"

using namespace holdings;

namespace {

const char* const kValueHint =
    "This field cannot be changed manually.  To affect the current\r\nvalue you must manually add or delete "
    "transactions, import \r\ntransactions or perform global updates.";
const char* const kPriceHint =
    "This field cannot be changed manually. To affect the Current Price \r\nvalue you must manually add deposit "
    "transactions, import price \r\nrefresher data (DST) or perform global updates.";

}  // namespace

TfmStock::TfmStock(QWidget* owner) : TProductEditor(owner) {
  setObjectName(QStringLiteral("fmStock"));
  SetCaption(QLatin1String(kStockCaption));
  HelpContext = kStockEditHelpContext;

  // Each table is declared with its database alias, table name and object name; they are opened
  // later in openTables.
  SetupTable(DBsdeposit, "dbKLDS", "SDEPOSIT", "DBsdeposit");
  SetupTable(DBcompany, "dbKLDS", "COMPANY", "DBcompany");
  SetupTable(DBptype, "dbKLDS", "PTYPE", "DBptype");
  SetupTable(DBcusip, "dbSHARED", "CUSIP", "DBcusip");
  SetupTable(DBcomagent, "dbKLDS", "COMAGENT", "DBcomagent");
  SetupTable(DBiclass, "dbSHARED", "ICLASS", "DBiclass");
  SetupTable(DBtxtype, "dbSHARED", "RECCODE", "DBtxtype");
  QUpdate.setDatabaseName(QStringLiteral("dbKLDS"));
  DSsdeposit.setDataSet(&DBsdeposit);
  DScompany.setDataSet(&DBcompany);
  DSptype.setDataSet(&DBptype);
  DScusip.setDataSet(&DBcusip);
  DScomagent.setDataSet(&DBcomagent);
  DSiclass.setDataSet(&DBiclass);
  DStxtype.setDataSet(&DBtxtype);
  // TradeValue, DivAmt and Reinvested are calculated per row and are not stored.
  DBsdeposit.AddCalcField(QStringLiteral("TradeValue"), ftCurrency);
  DBsdeposit.AddCalcField(QStringLiteral("DivAmt"), ftFloat);
  DBsdeposit.AddCalcField(QStringLiteral("Reinvested"), ftString, 3);
  DBsdeposit.OnCalcFields = [this](TDataSet& ds) {
    // A trade is valued at the holding's current price, not its own InitialSharePrice; without a
    // holding row the value is 0.
    const double price = DSstock.DataSet() ? stock().FieldByName(QStringLiteral("CurrentPrice"))->AsFloat() : 0;
    ds.FieldByName(QStringLiteral("TradeValue"))->setValue(ValueOf(ds.FieldByName(QStringLiteral("Shares"))->AsFloat(), price));
    const double div = ds.FieldByName(QStringLiteral("DividendAmt"))->AsFloat();
    const double cg = ds.FieldByName(QStringLiteral("DividendCGAmt"))->AsFloat();
    auto yesNo = [](bool b) { return b ? QStringLiteral("Yes") : QStringLiteral("No"); };
    // A dividend takes precedence: the capital gain shows only when DividendAmt is 0, e.g.
    // DividendAmt 0, DividendCGAmt 12.5 and RICG set give DivAmt 12.5 and "Yes". A row with
    // neither leaves both columns blank.
    if (div != 0) {
      ds.FieldByName(QStringLiteral("DivAmt"))->setValue(div);
      ds.FieldByName(QStringLiteral("Reinvested"))->setValue(yesNo(ds.FieldByName(QStringLiteral("RID"))->AsBoolean()));
    } else if (cg != 0) {
      ds.FieldByName(QStringLiteral("DivAmt"))->setValue(cg);
      ds.FieldByName(QStringLiteral("Reinvested"))->setValue(yesNo(ds.FieldByName(QStringLiteral("RICG"))->AsBoolean()));
    }
  };
  // A new transaction of this holding.
  DBsdeposit.OnNewRecord = [this](TDataSet& ds) {
    // The new row takes the holding's key, so it passes the master-detail link set in openTables.
    const THoldingKey k = Key();
    ds.FieldByName(QStringLiteral("ClientID"))->setValue(k.clientId);
    ds.FieldByName(QStringLiteral("DependentID"))->setValue(k.dependentId);
    ds.FieldByName(QStringLiteral("SequenceNo"))->setValue(k.sequenceNo);
    ds.FieldByName(QStringLiteral("DepositDate"))->setValue(QDate::currentDate());
    ds.FieldByName(QStringLiteral("InitialContribution"))->setValue(0.0);
    // The price defaults to the holding's current share price, which the deposit dialog can use
    // straight away for its shares calculation.
    ds.FieldByName(QStringLiteral("InitialSharePrice"))->setValue(stock().FieldByName(QStringLiteral("CurrentPrice"))->AsFloat());
    // The reinvest flags follow the holding's choices on page 2, where "Yes" is stored as "0".
    ds.FieldByName(QStringLiteral("RID"))->setValue(stock().FieldByName(QStringLiteral("DDO"))->AsString() == QLatin1String("0"));
    ds.FieldByName(QStringLiteral("RICG"))->setValue(stock().FieldByName(QStringLiteral("CGDO"))->AsString() == QLatin1String("0"));
    ds.FieldByName(QStringLiteral("Declared"))->setValue(false);
    // A trade whose type is left unassigned is kept as "000".
    ds.FieldByName(QStringLiteral("TxType"))->setValue(QStringLiteral("000"));
  };

  auto* v = new QVBoxLayout(this);
  TNstock = Named(new QTabWidget(this), "TNstock");
  v->addWidget(TNstock, 1);

  // ---- page 1
  auto* general = new QWidget;
  general->setObjectName(QStringLiteral("PanelGeneral"));
  auto* g = new QGridLayout(general);
  int r = 0;
  // In this grid col 0 uses grid columns 0-1 and col 1 uses 2-3; r advances only after a line's
  // second pair.
  db_number = AddBox<TDBEdit>(general, g, &DSstock, "Number", QStringLiteral("&Account #"), r, 0);
  {
    auto* box = new QWidget(general);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    db_cusip = Named(new TDBEdit(box), "db_cusip", QStringLiteral("CUSIP"));
    db_cusip->setDataSource(&DSstock);
    db_cusip->setDataField(QStringLiteral("CUSIP"));
    // CUSIP is read-only and changes only through CusipBtn (or Alt+Down), which also marks the key
    // as touched.
    db_cusip->setReadOnly(true);
    db_cusip->setCharCase(ecUpperCase);
    db_cusip->setToolTip(QStringLiteral("Alt-Down Arrow For Lookup"));
    CusipBtn = Button(box, "CusipBtn", QStringLiteral("..."), QStringLiteral("Search"));
    CusipBtn->setAccessibleName(QStringLiteral("Search"));
    PressOnAltDown(db_cusip, CusipBtn);
    h->addWidget(db_cusip, 1);
    h->addWidget(CusipBtn);
    // The label is placed without a buddy, since the box is read-only and reached through its
    // button.
    g->addWidget(new QLabel(QStringLiteral("CUSIP"), general), r, 2);
    g->addWidget(box, r++, 3);
  }
  db_fundcode = AddBox<TDBEdit>(general, g, &DSstock, "FundCode", QStringLiteral("Fund #"), r, 0);
  db_qsymbol = AddBox<TDBEdit>(general, g, &DSstock, "QSymbol", QStringLiteral("Symbol"), r++, 1);
  db_qsymbol->setCharCase(ecUpperCase);
  {
    auto* box = new QWidget(general);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    db_isdst = Named(new TDBCheckBox(QStringLiteral("DST"), box), "db_isdst");
    db_isdst->setDataSource(&DSstock);
    db_isdst->setDataField(QStringLiteral("IsDST"));
    auto* q = Named(new TDBCheckBox(QStringLiteral("Qualified"), box), "db_iraqstatus");
    q->setDataSource(&DSstock);
    q->setDataField(QStringLiteral("IRAQStatus"));
    db_mutualfund = Named(new TDBCheckBox(QStringLiteral("Mutual Fund"), box), "db_ira");
    db_mutualfund->setDataSource(&DSstock);
    db_mutualfund->setDataField(QStringLiteral("IRA"));
    h->addWidget(db_isdst);
    h->addWidget(q);
    h->addWidget(db_mutualfund);
    // The checkboxes sit in the box column of the left pair, on the same line as Account Type in
    // the right pair.
    g->addWidget(box, r, 1);
  }
  AddList(general, g, &DSstock, "IRAType", QStringLiteral("Account Type"), AccountTypeItems(), AccountTypeCodes(), r++, 1);
  AddLookup(general, g, &DSstock, "Company", QStringLiteral("Compan&y"), &DScompany, QStringLiteral("<Unassigned>"), 1,
            QStringLiteral("Add/Edit/Delete Company Names"), r, 0);
  AddLookup(general, g, &DSstock, "ProductType", QStringLiteral("Product &Type"), &DSptype,
            QStringLiteral("<Unassigned>"), 2, QStringLiteral("Add/Edit/Delete Product Types"), r++, 1);
  db_currentvalue = AddBox<TDBEdit>(general, g, &DSstock, "CurrentValue", QStringLiteral("&Value"), r, 0);
  db_currentvalue->setToolTip(QLatin1String(kValueHint));
  db_asof = AddBox<TDBDateEdit>(general, g, &DSstock, "AsOf", QStringLiteral("As Of"), r++, 1);
  db_asof->setToolTip(QStringLiteral("This field cannot be changed manually"));
  db_currentprice = AddBox<TDBEdit>(general, g, &DSstock, "CurrentPrice", QStringLiteral("Curr. Share &Price"), r, 0);
  db_currentprice->setToolTip(QLatin1String(kPriceHint));
  db_cpasof = AddBox<TDBDateEdit>(general, g, &DSstock, "CPAsOf", QStringLiteral("As Of"), r++, 1, "db_cpasof");
  AddBox<TDBEdit>(general, g, &DSstock, "POP", QStringLiteral("Pub. Offering Price"), r, 0);
  AddBox<TDBEdit>(general, g, &DSstock, "InitialPrice", QStringLiteral("&Initial Share Price"), r++, 1);
  AddList(general, g, &DSstock, "Status", QStringLiteral("Status"), kStatusItems, kStatusCodes, r, 0);
  AddBox<TDBDateEdit>(general, g, &DSstock, "Xdate", QStringLiteral("X Date"), r++, 1);
  AddBox<TDBDateEdit>(general, g, &DSstock, "TxDate", QStringLiteral("Account Open Date"), r, 0);
  {
    auto* box = new QWidget(general);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    db_owner = Named(new TDBEdit(box), "db_owner", QStringLiteral("Owner"));
    db_owner->setDataSource(&DSstock);
    db_owner->setDataField(QStringLiteral("Owner"));
    OwnerBtn = Button(box, "OwnerBtn", QStringLiteral("..."), QStringLiteral("Use Client Name"));
    OwnerBtn->setAccessibleName(QStringLiteral("Use Client Name"));
    h->addWidget(db_owner, 1);
    h->addWidget(OwnerBtn);
    auto* ownerLabel = new QLabel(QStringLiteral("O&wner"), general);
    ownerLabel->setBuddy(db_owner);
    g->addWidget(ownerLabel, r, 2);
    g->addWidget(box, r++, 3);
  }
  AddBox<TDBEdit>(general, g, &DSstock, "Bene", QStringLiteral("&Beneficiary 1"), r, 0);
  AddLookup(general, g, &DSstock, "AgentName", QStringLiteral("Agent/Representative"), &DScomagent,
            QStringLiteral("<unassigned>"), 3, QStringLiteral("Add/Edit/Delete Agent Names"), r++, 1)
      ->setListField(QStringLiteral("Name;AgentNo"));
  BalanceHistoryBtn = Button(general, "BalanceHistoryBtn", QStringLiteral("Balance &History"),
                             QStringLiteral("View/Add/Edit Balance History"));
  g->addWidget(BalanceHistoryBtn, r++, 1);
  g->setRowStretch(r, 1);
  TNstock->addTab(general, QStringLiteral("&1 General"));

  // ---- page 2
  auto* more = new QWidget;
  more->setObjectName(QStringLiteral("PanelMore"));
  auto* m = new QGridLayout(more);
  SChargeCaption = Named(new QLabel(QStringLiteral("Sales Charges Years 1 to 15"), more), "SChargeCaption",
                         QStringLiteral("Sales Charges Years 1 to 15"));
  m->addWidget(SChargeCaption, 0, 0, 1, 4);
  // Charges 1-8 fill rows 1-8 of the left pair and 9-15 rows 1-7 of the right pair; e.g. i = 9
  // gives row 1, col 1, field "SCharge9".
  for (int i = 1; i <= 15; ++i) {
    auto* box = AddBox<TDBEdit>(more, m, &DSstock, QByteArray("SCharge" + QByteArray::number(i)).constData(),
                                QString::number(i), 1 + (i - 1) % 8, (i - 1) / 8);
    box->setAccessibleName(QStringLiteral("Sales Charge Year %1").arg(i));
  }
  // Row 9 is the first line below the caption (row 0) and the eight charge rows.
  r = 9;
  db_iclass = AddLookup(more, m, &DSstock, "IClass", QStringLiteral("Investment Class"), &DSiclass, QStringLiteral("<Unassigned>"),
            4, QStringLiteral("Add/Edit/Delete Investment Class Names"), r, 0);
  AddBox<TDBEdit>(more, m, &DSstock, "Other", QStringLiteral("Other Info"), r++, 1);
  db_mode = AddList(more, m, &DSstock, "Mode", QStringLiteral("Mode"), PaymentModeItems(), {}, r, 0);
  db_modalamount = AddBox<TDBCurrencyEdit>(more, m, &DSstock, "ModalAmount", QStringLiteral("Modal Amount"), r++, 1);
  db_annualamount = AddBox<TDBCurrencyEdit>(more, m, &DSstock, "AnnualAmount", QStringLiteral("Annual Amount"), r, 0);
  db_surrendervalue =
      AddBox<TDBCurrencyEdit>(more, m, &DSstock, "SurrenderValue", QStringLiteral("Surrender Value"), r++, 1);
  for (TDBCurrencyEdit* e : {db_modalamount, db_annualamount}) e->setDisplayFormat(QStringLiteral("\"$\"###,###.00"));
  // The amounts take a figure worked out on the calculator (double click).
  for (TDBCurrencyEdit* e : {db_modalamount, db_annualamount, db_surrendervalue}) AttachCalculator(e);
  AddBox<TDBDateEdit>(more, m, &DSstock, "SVAsOf", QStringLiteral("As Of"), r, 0);
  AddBox<TDBEdit>(more, m, &DSstock, "DealerFee", QStringLiteral("Dealership Fee"), r++, 1);
  AddBox<TDBEdit>(more, m, &DSstock, "AdvisoryFee", QStringLiteral("Advisory Fee"), r, 0);
  AddList(more, m, &DSstock, "DDO", QStringLiteral("Reinvest Dividends"), {"Yes", "No"}, {"0", "1"}, r++, 1);
  AddList(more, m, &DSstock, "CGDO", QStringLiteral("Reinvest Capital Gains"), {"Yes", "No"}, {"0", "1"}, r++, 0);
  m->setRowStretch(r, 1);
  TNstock->addTab(more, QStringLiteral("&2 More"));

  // ---- page 3
  auto* notes = new QWidget;
  notes->setObjectName(QStringLiteral("NotesPage"));
  auto* nl = new QVBoxLayout(notes);
  WPT = Named(new TRichEditPanel(notes), "WPT", QStringLiteral("Notes"));
  nl->addWidget(WPT);
  TNstock->addTab(notes, QStringLiteral("&3 Notes"));

  // ---- page 4
  auto* tx = new QWidget;
  tx->setObjectName(QStringLiteral("TransactionsPage"));
  auto* tl = new QVBoxLayout(tx);
  auto* tb = new QHBoxLayout;
  AddDepositBtn = Named(new QToolButton(tx), "AddDepositBtn", QStringLiteral("&Add"));
  AddDepositBtn->setText(QStringLiteral("&Add"));
  AddDepositBtn->setPopupMode(QToolButton::MenuButtonPopup);
  auto* addMenu = new QMenu(AddDepositBtn);
  DepositRedemption1 = addMenu->addAction(QStringLiteral("&Deposit/Redemption"));
  Dividend1 = addMenu->addAction(QStringLiteral("Di&vidend"));
  CapitalGain1 = addMenu->addAction(QStringLiteral("Capital &Gain"));
  DepositRedemption1->setObjectName(QStringLiteral("DepositRedemption1"));
  Dividend1->setObjectName(QStringLiteral("Dividend1"));
  CapitalGain1->setObjectName(QStringLiteral("CapitalGain1"));
  AddDepositBtn->setMenu(addMenu);
  EditDepositBtn = Button(tx, "EditDepositBtn", QStringLiteral("&Edit"));
  DeleteDepositBtn = Button(tx, "DeleteDepositBtn", QStringLiteral("&Delete"));
  DepositHelpBtn = Button(tx, "DepositHelpBtn", QStringLiteral("&Help"));
  tb->addWidget(AddDepositBtn);
  tb->addWidget(EditDepositBtn);
  tb->addWidget(DeleteDepositBtn);
  tb->addWidget(DepositHelpBtn);
  tb->addStretch(1);
  tl->addLayout(tb);
  DepositGrid = Named(new TDBGrid(tx), "DepositGrid", QStringLiteral("Transactions"));
  DepositGrid->setReadOnly(true);
  DepositGrid->setDataSource(&DSsdeposit);
  DepositGrid->setColumns({{"UniqueID", "ID"},
                           {"DepositDate", "Trade Date"},
                           {"TradeValue", "Trade Value"},
                           {"Shares", "Shares"},
                           {"Reinvested", "RID"},
                           {"DivAmt", "Dist. Amount"},
                           {"CostBasis", "Cost Basis"},
                           {"InitialSharePrice", "Initial PPS"},
                           {"InitialContribution", "Trade Amount"},
                           {"Description", "Description"}});
  tl->addWidget(DepositGrid, 1);
  auto* totals = new QHBoxLayout;
  auto totalLabel = [&](const char* name, const QString& caption) {
    totals->addWidget(new QLabel(caption, tx));
    auto* l = Named(new QLabel(tx), name, caption);
    totals->addWidget(l);
    return l;
  };
  TotalSharesLabel = totalLabel("TotalShares", QStringLiteral("Total Shares"));
  CurrentPriceLabel = totalLabel("CurrentPriceTotal", QStringLiteral("Current Share Price"));
  BalanceLabel = totalLabel("Balance", QStringLiteral("BALANCE"));
  totals->addStretch(1);
  tl->addLayout(totals);
  TNstock->addTab(tx, QStringLiteral("&4 Transactions"));

  // ---- page 5
  auto* images = new QWidget;
  images->setObjectName(QStringLiteral("ImagesPage"));
  auto* il = new QVBoxLayout(images);
  ContainerTab = new TImageContainerTab(DSstock, ImageOwnerOfProductKind(pkStock), images);
  il->addWidget(ContainerTab);
  TNstock->addTab(images, QStringLiteral("&5 Image Containers"));

  // ---- buttons
  auto* bar = new QHBoxLayout;
  bar->addStretch(1);
  OKBtn = Button(this, "OKBtn", QStringLiteral("&Save"), QStringLiteral("Save Changes & Close"));
  CancelBtn = Button(this, "CancelBtn", QStringLiteral("&Cancel"), QStringLiteral("Cancel Changes & Close"));
  CommissionEditButton = Button(this, "CommissionEditButton", QStringLiteral("C&ommission"));
  HelpBtn = Button(this, "HelpBtn", QStringLiteral("Help"));
  OKBtn->setDefault(true);
  for (QPushButton* b : {OKBtn, CancelBtn, CommissionEditButton, HelpBtn}) bar->addWidget(b);
  v->addLayout(bar);
  SetCancelButton(CancelBtn);

  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
  connect(CommissionEditButton, &QPushButton::clicked, this, [this] { CommissionEditButtonClick(); });
  connect(HelpBtn, &QPushButton::clicked, this, [] { ShowHelpContext(kStockEditHelpContext); });
  connect(DepositHelpBtn, &QPushButton::clicked, this, [] { ShowHelpContext(kStockEditHelpContext); });
  connect(BalanceHistoryBtn, &QPushButton::clicked, this, [this] { BalanceHistoryBtnClick(); });
  connect(CusipBtn, &QPushButton::clicked, this, [this] { db_cusipButtonClick(); });
  connect(OwnerBtn, &QPushButton::clicked, this, [this] { db_ownerButtonClick(); });
  // The Add button and its Deposit/Redemption item both open the trade dialog in insert (3); Edit
  // and a double-click on the grid open it on the current row (2).
  connect(AddDepositBtn, &QToolButton::clicked, this, [this] { EditStockTransaction(3); });
  connect(DepositRedemption1, &QAction::triggered, this, [this] { EditStockTransaction(3); });
  // The distribution kind, 1 for a dividend and 2 for a capital gain, reaches the distribution
  // dialog as its Tag.
  connect(Dividend1, &QAction::triggered, this, [this] { Dividend1Click(1); });
  connect(CapitalGain1, &QAction::triggered, this, [this] { Dividend1Click(2); });
  connect(EditDepositBtn, &QPushButton::clicked, this, [this] { EditStockTransaction(2); });
  connect(DeleteDepositBtn, &QPushButton::clicked, this, [this] { DeleteDepositBtnClick(); });
  DepositGrid->OnDblClick = [this] { EditStockTransaction(2); };
  // Typing in the account or fund number marks the holding's key as changed; CUSIP is marked by
  // its button instead.
  for (TDBEdit* e : {db_number, db_fundcode})
    connect(e, &QLineEdit::textEdited, this, [this] { keyTouched(); });
  connect(db_mode, &QComboBox::activated, this, [this] { db_modalamountExit(); });
  db_mode->installEventFilter(this);
  db_modalamount->installEventFilter(this);
  // Save is enabled only while the holding row is in edit or insert.
  connect(&DSstock, &TDataSource::stateChanged, this, [this] { updateSaveState(); });
  db_currentvalue->installEventFilter(this);
  connect(TNstock, &QTabWidget::currentChanged, this, [this](int page) {
    // A new holding cannot reach the transactions (3) or image (4) page and is sent back to page
    // 1; FormShow also disables those tabs.
    if (EditMode == 3 && page >= 3) {
      TNstock->setCurrentIndex(0);
      return;
    }
    if (page == 3) {
      // Opening the transactions page refreshes the totals and moves to the last trade.
      ShowTotals();
      DBsdeposit.Last();
    }
    focusPage(page);
  });
  resize(760, 560);
  NotesTimer = SetupNotesPanel(*WPT, QStringLiteral("StockCommentsNotes"), "StockCommentsSBTimer", this);
  // A merge field goes in as its name in double brackets.
  WPT->mergeFieldAsText = true;
  // Both field pages keep their scaling, the trade grid its look, and the notes panel its view.
  AttachPlacement(this, QStringLiteral("StockEditWindow"), {general, more}, {DepositGrid}, WPT);
}

TfmStock::~TfmStock() = default;

THoldingKey TfmStock::Key() const {
  // Without a holding row the key is all zero.
  if (!DSstock.DataSet()) return {};
  return {stock().FieldByName(QStringLiteral("ClientID"))->AsInteger(),
          int16_t(stock().FieldByName(QStringLiteral("DependentID"))->AsInteger()),
          int16_t(stock().FieldByName(QStringLiteral("SequenceNo"))->AsInteger())};
}

void TfmStock::openTables() {
  DataGuard([this] {
    // The link to the holding is set before SDEPOSIT opens, so the grid and its calculated fields
    // see only this holding's trades; tables already open are left as they are.
    DBsdeposit.setMasterSource(&DSstock);
    DBsdeposit.setMasterFields(QStringLiteral("ClientID;DependentID;SequenceNo"));
    for (TTable* t : {&DBcompany, &DBptype, &DBcusip, &DBcomagent, &DBiclass, &DBtxtype, &DBsdeposit})
      if (!t->Active()) t->Open();
  });
}

void TfmStock::focusPage(int page) {
  // One focus target per page, in tab order; an index outside the five is ignored.
  QWidget* const main[] = {db_number, db_iclass, WPT->WPT, DepositGrid, ContainerTab->ContainerGrid};
  if (page >= 0 && page < int(std::size(main))) main[page]->setFocus();
}

void TfmStock::FormShow() {
  openTables();
  DetailChanged = false;
  TNstock->setCurrentIndex(0);
  if (DSstock.DataSet()) {
    // The opening Number, CUSIP and FundCode are what PRBALHST rows are still stored under when
    // Save moves them to a changed key.
    openNumber_ = stock().FieldByName(QStringLiteral("Number"))->AsString();
    openCusip_ = stock().FieldByName(QStringLiteral("CUSIP"))->AsString();
    openFund_ = stock().FieldByName(QStringLiteral("FundCode"))->AsString();
    // Comments hold the notes as Latin-1 RTF text; OKBtnClick writes them back with the same
    // encoding.
    WPT->loadRtf(stock().FieldByName(QStringLiteral("Comments"))->AsString().toLatin1());
    WPT->setModified(false);
  }
  WPT->documentFolder = fmMain && fmMain->UserIni()
                            ? fmMain->UserIni()->ReadString(QStringLiteral("Directories"), QStringLiteral("Document"), QString())
                            : QString();
  const bool existing = EditMode != 3;
  // Value, price and their dates are editable only on an existing holding that is not DST;
  // otherwise they are read-only unless a service-mode double-click opens them.
  valueFieldsEditable(existing && DSstock.DataSet() && !stock().FieldByName(QStringLiteral("IsDST"))->AsBoolean());
  CommissionEditButton->setEnabled(existing && HasCommissionListOpener());
  BalanceHistoryBtn->setEnabled(existing);
  if (QTabBar* bar = TNstock->tabBar()) {
    // Transactions and images need a saved holding, so their tabs are off for a new one.
    bar->setTabEnabled(3, existing);
    bar->setTabEnabled(4, existing);
  }
  updateSaveState();
  ShowTotals();
  WPT->ApplyDefaults();
  db_number->setFocus();
}

void TfmStock::FormActivate() {
  if (NotesTimer) NotesTimer->SetEnabled(true);
}

void TfmStock::FormDeactivate() {
  if (NotesTimer) NotesTimer->SetEnabled(false);
}

void TfmStock::FormCloseQuery(bool& canClose) {
  // After a transaction was saved or deleted only Save may close the window.
  canClose = CancelBtn->isEnabled();
}

void TfmStock::FormClose(TCloseAction& action) {
  (void)action;
  if (NotesTimer) NotesTimer->SetEnabled(false);
  // Every table opened by openTables is closed, so the next FormShow opens them again.
  for (TTable* t : {&DBsdeposit, &DBcompany, &DBptype, &DBcusip, &DBcomagent, &DBiclass, &DBtxtype}) t->Close();
}

void TfmStock::valueFieldsEditable(bool on) {
  for (TDBCustomEdit* e : std::initializer_list<TDBCustomEdit*>{db_currentvalue, db_asof, db_currentprice, db_cpasof})
    e->setReadOnly(!on);
}

void TfmStock::updateSaveState() { OKBtn->setEnabled(Editing(DSstock.DataSet())); }

void TfmStock::keyTouched() {
  // A new holding has no balance history under an old key, so nothing is marked.
  if (EditMode == 3) return;
  keyTouched_ = true;
  // Balance history is stored under the opening key, so it is unavailable until Save moves it.
  BalanceHistoryBtn->setEnabled(false);
}

bool TfmStock::checkDuplicate() {
  // Only other holdings count: until the centre posts it, the edited row is
  // still stored under its opening key (a new one under none), so a count
  // that took it in would let a key another holding has through.
  const THoldingKey k = Key();
  // QUpdate is shared with the balance-history update, so it is closed and its SQL replaced each
  // time.
  QUpdate.Close();
  QUpdate.SQL().clear();
  QUpdate.SQL() << QStringLiteral("select Count(Number) as recs from stock")
                << QStringLiteral("where Number = :num") << QStringLiteral("and cusip = :cusip")
                << QStringLiteral("and fundcode = :fund")
                << QStringLiteral("and not (ClientID = :cid and DependentID = :did and SequenceNo = :seq)");
  // Entered texts reach the query as bound values.
  QUpdate.ParamByName(QStringLiteral("num"))->setAsString(db_number->text());
  QUpdate.ParamByName(QStringLiteral("cusip"))->setAsString(db_cusip->text());
  QUpdate.ParamByName(QStringLiteral("fund"))->setAsString(db_fundcode->text());
  QUpdate.ParamByName(QStringLiteral("cid"))->setAsInteger(k.clientId);
  QUpdate.ParamByName(QStringLiteral("did"))->setAsSmallInt(k.dependentId);
  QUpdate.ParamByName(QStringLiteral("seq"))->setAsSmallInt(k.sequenceNo);
  QUpdate.Open();
  const int recs = QUpdate.FieldByName(QStringLiteral("recs"))->AsInteger();
  QUpdate.Close();
  // Any other holding with the same Number, CUSIP and FundCode refuses the save with a message,
  // and the window stays open.
  if (recs > 0) {
    MessageDlg(QLatin1String(kDuplicateAccountKey), mtError, mbOK);
    return false;
  }
  return true;
}

void TfmStock::OKBtnClick() {
  TBusyCursor busy;
  if (!DSstock.DataSet()) return;
  try {
    // Typed text reaches the row first, so that a refused value stops here.
    stock().DataEvent(deUpdateRecord);
    if (WPT->isModified()) {
      stock().FieldByName(QStringLiteral("Comments"))->setAsString(QString::fromLatin1(WPT->rtf()));
      WPT->setModified(false);
    }
    const QString number = db_number->text().trimmed();
    const QString cusip = db_cusip->text().trimmed();
    const QString fund = db_fundcode->text().trimmed();
    // A new holding needs an account number; with CUSIP and fund number it is checked for a
    // duplicate and marked a mutual fund (IRA), while a symbol alone clears the DST and
    // mutual-fund flags.
    if (EditMode == 3) {
      if (number.isEmpty()) {
        MessageDlg(QLatin1String(kAccountNumberRequired), mtError, mbOK);
        // Cancel is enabled again so the user can still leave without a number.
        CancelBtn->setEnabled(true);
        return;
      }
      if (!cusip.isEmpty() && !fund.isEmpty()) {
        if (!checkDuplicate()) return;
        stock().FieldByName(QStringLiteral("IRA"))->setAsBoolean(true);
      } else if (!db_qsymbol->text().trimmed().isEmpty()) {
        stock().FieldByName(QStringLiteral("IsDST"))->setAsBoolean(false);
        stock().FieldByName(QStringLiteral("IRA"))->setAsBoolean(false);
      }
    } else if (keyTouched_ && !cusip.isEmpty() && !fund.isEmpty()) {
      if (!checkDuplicate()) return;
      const THoldingKey k = Key();
      QUpdate.Close();
      QUpdate.SQL().clear();
      QUpdate.SQL() << QStringLiteral("UPDATE PRBALHST SET Number = :newnum")
                    << QStringLiteral(",Cusip = :newcusip,FundCode = :newfund")
                    << QStringLiteral("WHERE Number = :oldnum")
                    << QStringLiteral("and Cusip = :oldcusip and FundCode = :oldfund") << QStringLiteral("and FileType = 3")
                    << QStringLiteral("and ClientID = :cid and DependentID = :did and SequenceNo = :seq");
      QUpdate.ParamByName(QStringLiteral("newnum"))->setAsString(number);
      QUpdate.ParamByName(QStringLiteral("newcusip"))->setAsString(cusip);
      QUpdate.ParamByName(QStringLiteral("newfund"))->setAsString(fund);
      QUpdate.ParamByName(QStringLiteral("oldnum"))->setAsString(openNumber_);
      QUpdate.ParamByName(QStringLiteral("oldcusip"))->setAsString(openCusip_);
      QUpdate.ParamByName(QStringLiteral("oldfund"))->setAsString(openFund_);
      QUpdate.ParamByName(QStringLiteral("cid"))->setAsInteger(k.clientId);
      QUpdate.ParamByName(QStringLiteral("did"))->setAsSmallInt(k.dependentId);
      QUpdate.ParamByName(QStringLiteral("seq"))->setAsSmallInt(k.sequenceNo);
      QUpdate.ExecSQL();
      QUpdate.Close();
    }
  } catch (const std::exception& e) {
    // The window stays open with the edits.
    ShowError(e);
    return;
  }
  // Re-enabling Cancel lets FormCloseQuery allow the close; the holding row itself is not posted
  // here and stays in edit for the caller.
  CancelBtn->setEnabled(true);
  SetModalResult(mrOk);
}

void TfmStock::CancelBtnClick() {
  // The question is asked only when the holding row or its notes were changed; otherwise the
  // window closes at once.
  const bool changed = (DSstock.DataSet() && stock().Modified()) || WPT->isModified();
  if (changed && MessageDlg(QLatin1String(kDiscardChanges), mtConfirmation, mbYesNo) != mrYes) return;
  SetModalResult(mrCancel);
}

void TfmStock::db_cusipButtonClick() {
  if (!DSstock.DataSet()) return;
  auto* f = CreateForm<TfmCusipEdit>(this);
  f->SelCUSIP = stock().FieldByName(QStringLiteral("CUSIP"))->AsString();
  f->SelFundCode = stock().FieldByName(QStringLiteral("FundCode"))->AsString();
  if (f->ShowModal() == mrOk) {
    const QString cusip = f->SelCUSIP, fund = f->SelFundCode;
    DataGuard([&] {
      if (!Editing(&stock())) stock().Edit();
      stock().FieldByName(QStringLiteral("CUSIP"))->setAsString(cusip);
      stock().FieldByName(QStringLiteral("FundCode"))->setAsString(fund);
    });
    keyTouched();
    // Names come only from a fund the table holds: without one (nothing
    // chosen) company and product type stay as they are.
    const bool found = DBcusip.Active() && DBcusip.FindKey({cusip, fund});
    if (found && MessageDlg(QLatin1String(kUpdateFromCusip), mtConfirmation, mbYesNo) == mrYes) {
      const QString fundName = DBcusip.FieldByName(QStringLiteral("FundName"))->AsString();
      const QString mgmt = DBcusip.FieldByName(QStringLiteral("MgmtName"))->AsString();
      // Adding to the reference lists never fails visibly.
      auto addName = [](TTable& t, const QString& name) {
        if (name.isEmpty()) return;
        try {
          if (!t.FindKey({name})) t.AppendRecord({name});
        } catch (const std::exception&) {
          if (Editing(&t)) t.Cancel();
        }
      };
      addName(DBptype, fundName);
      addName(DBcompany, mgmt);
      DataGuard([&] {
        stock().FieldByName(QStringLiteral("ProductType"))->setAsString(fundName);
        stock().FieldByName(QStringLiteral("Company"))->setAsString(mgmt);
      });
    }
  }
  f->Free();
}

void TfmStock::db_ownerButtonClick() {
  if (!DSstock.DataSet() || !fmProductE1) return;
  // The owner defaults to the client's search name; a selected dependent row other than the first
  // replaces it.
  QString owner = fmProductE1->DBlclient.Active() && !fmProductE1->DBlclient.IsEmpty()
                      ? fmProductE1->DBlclient.FieldByName(QStringLiteral("SearchName"))->AsString()
                      : QString();
  if (fmProductE1->DependentList && fmProductE1->DependentList->currentRow() >= 1)
    owner = fmProductE1->DependentList->currentItem()->text();
  DataGuard([&] {
    if (!Editing(&stock())) stock().Edit();
    stock().FieldByName(QStringLiteral("Owner"))->setAsString(owner);
  });
}

void TfmStock::db_modalamountExit() {
  if (!DSstock.DataSet()) return;
  editors::ApplyModeRuleOnLeaving(stock(), QStringLiteral("ModalAmount"), QStringLiteral("Mode"),
                                  QStringLiteral("AnnualAmount"));
}

void TfmStock::db_current_valueDblClick() {
  // Value fields open for editing on a double-click only in service mode.
  if (ServiceMode()) valueFieldsEditable(true);
}

void TfmStock::CommissionEditButtonClick() {
  const THoldingKey k = Key();
  OpenCommissionList(this, ckStock, k.clientId, k.dependentId, k.sequenceNo);
}

void TfmStock::BalanceHistoryBtnClick() {
  if (!DSstock.DataSet()) return;
  auto* f = CreateForm<TfmBalanceHistoryList>(this);
  const THoldingKey k = Key();
  f->FileType = pkStock;
  f->Number = stock().FieldByName(QStringLiteral("Number"))->AsString();
  f->CUSIP = stock().FieldByName(QStringLiteral("CUSIP"))->AsString();
  f->FundCode = stock().FieldByName(QStringLiteral("FundCode"))->AsString();
  f->ClientID = k.clientId;
  f->DependentID = k.dependentId;
  f->SequenceNo = k.sequenceNo;
  f->ShowModal();
  f->Free();
}

void TfmStock::ShowTotals() {
  // A new holding has no stored trades, so no totals are read or shown.
  if (!DSstock.DataSet() || EditMode == 3) return;
  try {
    ShowTotals(Totals());
  } catch (const std::exception&) {
    // Totals are informational; an unreadable table shows none.
  }
}

void TfmStock::ShowTotals(const THoldingTotals& t) {
  if (!DSstock.DataSet() || EditMode == 3) return;
  try {
    const double price = stock().FieldByName(QStringLiteral("CurrentPrice"))->AsFloat();
    TotalSharesLabel->setText(FormatFloat(QStringLiteral("#,###,###,##0.00##"), t.shares));
    CurrentPriceLabel->setText(FormatFloat(QStringLiteral("\"$\"#,###,##0.00##"), price));
    BalanceLabel->setText(FormatFloat(QStringLiteral("\"$\"##,###,###,##0.00"), ValueOf(t.shares, price)));
  } catch (const std::exception&) {
    // Totals are informational; an unreadable table shows none.
  }
}

void TfmStock::RecalculateHolding() {
  // CurrentValue becomes shares × CurrentPrice, e.g. 40 shares at 25.00 give 1,000.00; the holding
  // row is left in edit, not posted.
  const THoldingTotals t = Totals();
  if (!Editing(&stock())) stock().Edit();
  const double price = stock().FieldByName(QStringLiteral("CurrentPrice"))->AsFloat();
  stock().FieldByName(QStringLiteral("CurrentValue"))->setAsFloat(ValueOf(t.shares, price));
  // The totals just read are the ones to show: no second aggregate.
  ShowTotals(t);
}

void TfmStock::detailSaved(bool totalsShown) {
  DetailChanged = true;
  // Disabling Cancel keeps the window from closing without Save after a trade change.
  CancelBtn->setEnabled(false);
  if (!totalsShown) ShowTotals();
}

void TfmStock::EditStockTransaction(int mode) {
  if (!DSstock.DataSet() || EditMode == 3) return;
  // Editing needs a current trade; adding needs only an existing holding.
  if (mode == 2 && DBsdeposit.IsEmpty()) return;
  TfmSdepositEdit* dlg = nullptr;
  bool recalculated = false;
  try {
    dlg = CreateForm<TfmSdepositEdit>(this);
    dlg->DSsdeposit.setDataSet(&DBsdeposit);
    dlg->DSstock.setDataSet(&stock());
    dlg->DStxtype.setDataSet(&DBtxtype);
    dlg->EditMode = quint8(mode);
    if (mode == 3) {
      dlg->SetCaption(QLatin1String(kAddDeposit));
      // The row goes into insert or edit before the dialog is shown, since the dialog posts or
      // cancels that row itself.
      DBsdeposit.Insert();
    } else {
      dlg->SetCaption(QLatin1String(kEditDeposit));
      DBsdeposit.Edit();
    }
    if (dlg->ShowModal() == mrOk) {
      DetailChanged = true;
      if (mode == 3 &&
          MessageDlg(QLatin1String(kUpdateValuePriceDates), mtConfirmation, mbYesNo) == mrYes) {
        const QDate date = DBsdeposit.FieldByName(QStringLiteral("DepositDate"))->AsDate();
        const double price = DBsdeposit.FieldByName(QStringLiteral("InitialSharePrice"))->AsFloat();
        if (!Editing(&stock())) stock().Edit();
        TField* cp = stock().FieldByName(QStringLiteral("CurrentPrice"));
        TField* cpAsOf = stock().FieldByName(QStringLiteral("CPAsOf"));
        TField* asOf = stock().FieldByName(QStringLiteral("AsOf"));
        // The trade's price replaces the current price when the price date is empty, the trade is
        // later than it, or the price is 0; AsOf only moves forward to the trade date.
        if (cpAsOf->IsNull() || date > cpAsOf->AsDate() || cp->AsFloat() == 0) {
          cp->setAsFloat(price);
          cpAsOf->setAsDate(date);
        }
        if (asOf->IsNull() || date > asOf->AsDate()) asOf->setAsDate(date);
        RecalculateHolding();
        recalculated = true;
      }
      detailSaved(recalculated);
    } else if (Editing(&DBsdeposit)) {
      DBsdeposit.Cancel();
    }
  } catch (const std::exception& e) {
    // An error cancels the pending row and is shown; the dialog is still freed below.
    if (Editing(&DBsdeposit)) DBsdeposit.Cancel();
    ShowError(e);
  }
  if (dlg) dlg->Free();
  // Refreshed in every case so the grid and its calculated columns reflect the table.
  DBsdeposit.Refresh();
}

void TfmStock::DeleteDepositBtnClick() {
  if (!DBsdeposit.Active() || DBsdeposit.IsEmpty()) return;
  if (MessageDlg(QLatin1String(kDeleteSelectedSureQ), mtConfirmation, mbYesNo) != mrYes) return;
  try {
    DBsdeposit.Delete();
    DetailChanged = true;
    // After a delete, CurrentValue is recomputed only when the user agrees; otherwise the totals
    // are shown without changing it.
    const bool recalculated = MessageDlg(QLatin1String(kUpdateCurrentValue), mtConfirmation, mbYesNo) == mrYes;
    if (recalculated) RecalculateHolding();
    detailSaved(recalculated);
  } catch (const std::exception& e) {
    ShowError(e);
  }
}

void TfmStock::Dividend1Click(int kind) {
  if (!DSstock.DataSet() || EditMode == 3) return;
  auto* f = CreateForm<TfmDistributionEdit>(this);
  f->Tag = kind;
  const THoldingKey k = Key();
  f->ClientID = k.clientId;
  f->DependentID = k.dependentId;
  f->SequenceNo = k.sequenceNo;
  f->Holding = &stock();
  // A saved distribution always recomputes the value and moves AsOf forward to its posted date, if
  // valid; detailSaved(true) skips a second totals read since RecalculateHolding showed them.
  if (f->ShowModal() == mrOk) {
    DataGuard([&] {
      DetailChanged = true;
      RecalculateHolding();
      TField* asOf = stock().FieldByName(QStringLiteral("AsOf"));
      if (f->PostedDate.isValid() && (asOf->IsNull() || f->PostedDate > asOf->AsDate())) asOf->setAsDate(f->PostedDate);
      DBsdeposit.Refresh();
      detailSaved(true);
    });
  }
  f->Free();
}

bool TfmStock::eventFilter(QObject* watched, QEvent* e) {
  // Leaving the modal amount or mode applies the mode rule; a double-click on the value may open
  // the value fields.
  if ((watched == db_modalamount || watched == db_mode) && LeavesBox(e)) db_modalamountExit();
  if (watched == db_currentvalue && e->type() == QEvent::MouseButtonDblClick) db_current_valueDblClick();
  return TProductEditor::eventFilter(watched, e);
}

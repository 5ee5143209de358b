/*
 * Edits one variable contract, annuity or life, driven by a TContractSpec that names its tables,
 * captions and widget names. buildWindow lays out five tabs and calls the subclass hooks for the
 * contract fields. FormShow opens the tables with sub-accounts master-linked to the contract
 * number, and transactions linked to the sub-account's Number, CUSIP and FundCode. The sub-account
 * and transaction dialogs come from virtual factories and edit the DBsa and DBtx rows in place.
 * After a transaction is added or deleted, the user may fold it into the sub-account's balances.
 * Detail writes and number changes go to the database at once, and they disable Cancel so the form
 * can only close through Save.
 */
#include "products/holdings/vcontract_edit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <iterator>

#include "clients/images/image_container_tab.h"
#include "core/helpers/product_helpers.h"
#include "core/main/main_window.h"
#include "platform/ui/form_storage.h"
#include "platform/db/transaction.h"
#include "platform/format/format.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_link.h"
#include "platform/ui/timer_list.h"
#include "platform/win/help.h"
#include "products/dialog_rows.h"
#include "products/editors/editor_parts.h"
#include "products/holdings/balance_history.h"
#include "products/holdings/contract_tx_edit.h"
#include "products/holdings/holding_math.h"
#include "products/holdings/holding_ui.h"
#include "products/holdings/subaccount_edit.h"
#include "products/holdings/stock_edit.h"

using namespace holdings;

// The sub-account and transaction tables come from the spec, so one class serves both contract
// kinds.
TfmVContractEdit::TfmVContractEdit(const TContractSpec& spec, QWidget* owner) : TProductEditor(owner), Spec(spec) {
  setObjectName(QLatin1String(spec.objectName));
  SetCaption(QLatin1String(spec.caption));
  HelpContext = kVContractHelpContext;
  SetupTable(DBcompany, "dbKLDS", "COMPANY", "DBcompany");
  SetupTable(DBptype, "dbKLDS", "PTYPE", "DBptype");
  SetupTable(DBcusip, "dbSHARED", "CUSIP", "DBcusip");
  SetupTable(DBiclass, "dbSHARED", "ICLASS", "DBiclass");
  SetupTable(DBcomagent, "dbKLDS", "COMAGENT", "DBcomagent");
  SetupTable(DBtxtype, "dbSHARED", "RECCODE", "DBtxtype");
  SetupTable(DBsa, "dbKLDS", spec.saTable, "DBsa");
  SetupTable(DBtx, "dbKLDS", spec.txTable, "DBtx");
  Query1.setDatabaseName(QStringLiteral("dbKLDS"));
  DScompany.setDataSet(&DBcompany);
  DSptype.setDataSet(&DBptype);
  DScusip.setDataSet(&DBcusip);
  DSiclass.setDataSet(&DBiclass);
  DScomagent.setDataSet(&DBcomagent);
  DStxtype.setDataSet(&DBtxtype);
  DSsa.setDataSet(&DBsa);
  DStx.setDataSet(&DBtx);
  // A new transaction of the selected sub-account.
  DBtx.OnNewRecord = [this](TDataSet& ds) {
    // These are the same three fields DBtx's master link uses, so the new row shows under the
    // selected sub-account. Its unit price starts at that sub-account's unit value.
    for (const char* f : {"Number", "CUSIP", "FundCode"})
      ds.FieldByName(QLatin1String(f))->setValue(DBsa.FieldByName(QLatin1String(f))->Value());
    ds.FieldByName(QStringLiteral("UnitPrice"))->setValue(DBsa.FieldByName(QStringLiteral("UnitValue"))->AsFloat());
    ds.FieldByName(QStringLiteral("Amount"))->setValue(0.0);
    ds.FieldByName(QStringLiteral("Units"))->setValue(0.0);
    ds.FieldByName(QStringLiteral("TxDate"))->setValue(QDate::currentDate());
    // A transaction whose type is left unassigned is kept as "000".
    ds.FieldByName(QStringLiteral("TxType"))->setValue(QStringLiteral("000"));
  };
}

TfmVContractEdit::~TfmVContractEdit() = default;

QList<QWidget*> TfmVContractEdit::SubAccountButtons() {
  // The Refresh button is left out of the returned list.
  return {AddSubAccountBtn, EditSubAccountBtn, DeleteSubAccountBtn};
}

// Must run after the derived object exists, because it calls the virtual build hooks. buildGeneral
// must set db_number, which it does through buildContractHead; the event filter installed below
// dereferences it.
void TfmVContractEdit::buildWindow() {
  auto* v = new QVBoxLayout(this);
  // Kind 4 selects the annuity object names throughout; any other kind gets the life names.
  TNcontract = Named(new QTabWidget(this), Spec.kind == 4 ? "TNvann" : "TNvlife");
  v->addWidget(TNcontract, 1);

  // ---- page 1: the contract above, its sub-accounts below
  auto* page1 = new QWidget;
  auto* split = new QSplitter(Qt::Vertical, page1);
  auto* p1l = new QVBoxLayout(page1);
  p1l->addWidget(split);
  PanelGeneral = new QWidget(split);
  PanelGeneral->setObjectName(QStringLiteral("PanelGeneral"));
  GeneralGrid = new QGridLayout(PanelGeneral);
  buildGeneral(PanelGeneral, GeneralGrid);
  BalanceHistoryBtn = Button(PanelGeneral, "BalanceHistoryBtn", QStringLiteral("Balance &History"),
                             QStringLiteral("View/Add/Edit Balance History"));
  // The button gets a fresh row below whatever buildGeneral added, in column 3.
  GeneralGrid->addWidget(BalanceHistoryBtn, GeneralGrid->rowCount(), 3);
  auto* lower = new QWidget(split);
  auto* ll = new QVBoxLayout(lower);
  auto* sab = new QHBoxLayout;
  auto* subAccountsLabel = new QLabel(QStringLiteral("S&ub-Accounts"), lower);
  sab->addWidget(subAccountsLabel);
  AddSubAccountBtn = Button(lower, Spec.addSaName, QStringLiteral("Add"), QStringLiteral("Add New Sub-Account"));
  EditSubAccountBtn = Button(lower, Spec.editSaName, QStringLiteral("Edit"), QStringLiteral("Edit Selected Sub-Account"));
  DeleteSubAccountBtn =
      Button(lower, Spec.deleteSaName, QStringLiteral("Delete"), QStringLiteral("Delete Selected Sub-Account"));
  RefreshBtn = Button(lower, "RefreshBtn", QStringLiteral("Refresh"), QStringLiteral("Refresh Total Units X Unit Price"));
  for (QPushButton* b : {AddSubAccountBtn, EditSubAccountBtn, DeleteSubAccountBtn, RefreshBtn}) sab->addWidget(b);
  sab->addStretch(1);
  ll->addLayout(sab);
  SubAccountGrid = Named(new TDBGrid(lower), "SubAccountGrid", QStringLiteral("Sub-Accounts"));
  subAccountsLabel->setBuddy(SubAccountGrid);
  SubAccountGrid->setReadOnly(true);
  SubAccountGrid->setDataSource(&DSsa);
  std::vector<TDBGridColumn> saCols = {{"ProductType", "Product Type"}, {"CUSIP", "CUSIP"}, {"FundCode", "Fund #"}};
  // Only kind 4 shows the Quotron column.
  if (Spec.kind == 4) saCols.push_back({"QSymbol", "Quotron"});
  for (const TDBGridColumn& c : std::vector<TDBGridColumn>{{"Allocation", "Allocation"},
                                                           {"UnitBalance", "Unit Balance"},
                                                           {"UnitValue", "Unit Value"},
                                                           {"UVAsOf", "UV As of"},
                                                           {"CurrentValue", "Balance"},
                                                           {"AsOf", "As of"},
                                                           {"FixedRate", "Rate %"}})
    saCols.push_back(c);
  SubAccountGrid->setColumns(saCols);
  ll->addWidget(SubAccountGrid, 1);
  TNcontract->addTab(page1, QStringLiteral("&1 General"));

  // ---- page 2
  PanelMore = new QWidget;
  PanelMore->setObjectName(QStringLiteral("PanelMore"));
  MoreGrid = new QGridLayout(PanelMore);
  buildMore(PanelMore, MoreGrid);
  // Stretching the empty row after the last field keeps the fields at the top of the page.
  MoreGrid->setRowStretch(MoreGrid->rowCount(), 1);
  TNcontract->addTab(PanelMore, QStringLiteral("&2 More"));

  // ---- page 3
  auto* notes = new QWidget;
  auto* nl = new QVBoxLayout(notes);
  WPT = Named(new TRichEditPanel(notes), "WPT", QStringLiteral("Notes"));
  nl->addWidget(WPT);
  TNcontract->addTab(notes, QStringLiteral("&3 Notes"));

  // ---- page 4: sub-accounts left, their transactions right
  auto* page4 = new QWidget;
  auto* p4l = new QVBoxLayout(page4);
  auto* split4 = TxSplitter = new QSplitter(page4);
  split4->setObjectName(QStringLiteral("TxSplitter"));
  p4l->addWidget(split4, 1);
  TxSAGrid = Named(new TDBGrid(split4), "TxSAGrid", QStringLiteral("Sub-Accounts"));
  TxSAGrid->setReadOnly(true);
  TxSAGrid->setDataSource(&DSsa);
  TxSAGrid->setColumns({{"CUSIP", "CUSIP"}, {"FundCode", "Fund #"}, {"ProductType", "Product Type"}});
  auto* right = new QWidget(split4);
  auto* rl = new QVBoxLayout(right);
  auto* txb = new QHBoxLayout;
  // The Add and Delete object names differ by kind ("AddBtn" versus "AddTxBtn"); the Edit name is
  // the same for both.
  AddTxBtn = Button(right, Spec.kind == 4 ? "AddBtn" : "AddTxBtn", QStringLiteral("&Add"), QStringLiteral("Add New Transaction"));
  EditTxBtn = Button(right, "EditTxBtn", QStringLiteral("Edit"), QStringLiteral("Edit Selected Transaction"));
  DeleteTxBtn = Button(right, Spec.kind == 4 ? "DeleteBtn" : "DeleteTxBtn", QStringLiteral("Delete"),
                       QStringLiteral("Delete Selected Transaction"));
  for (QPushButton* b : {AddTxBtn, EditTxBtn, DeleteTxBtn}) txb->addWidget(b);
  txb->addStretch(1);
  rl->addLayout(txb);
  TxGrid = Named(new TDBGrid(right), "TransactionGrid", QStringLiteral("Transactions"));
  TxGrid->setReadOnly(true);
  TxGrid->setDataSource(&DStx);
  std::vector<TDBGridColumn> txCols = {{"TxDate", "Tx Date"}, {"UnitPrice", "Unit Price"}, {"Units", "Units"}, {"Amount", "Amount"}};
  // The Cost Basis column appears only for kind 4.
  if (Spec.kind == 4) txCols.push_back({"CostBasis", "Cost Basis"});
  txCols.push_back({"MaturityDate", "Mat. Date"});
  txCols.push_back({"Description", "Description"});
  txCols.push_back({"TxType", "Tx Type"});
  TxGrid->setColumns(txCols);
  rl->addWidget(TxGrid, 1);
  auto* ub = new QHBoxLayout;
  ub->addWidget(new QLabel(QStringLiteral("Unit Balance:"), right));
  UnitBalanceLabel = Named(new QLabel(right), "UnitBalance", QStringLiteral("Unit Balance"));
  ub->addWidget(UnitBalanceLabel);
  ub->addStretch(1);
  rl->addLayout(ub);
  // The sub-account list keeps its width; the transactions take the rest.
  split4->setStretchFactor(0, 0);
  split4->setStretchFactor(1, 1);
  TNcontract->addTab(page4, QStringLiteral("&4 Transactions"));

  // ---- page 5
  auto* images = new QWidget;
  auto* il = new QVBoxLayout(images);
  ContainerTab = new TImageContainerTab(DScontract, ImageOwnerOfProductKind(Spec.kind), images);
  il->addWidget(ContainerTab);
  TNcontract->addTab(images, QStringLiteral("&5 Image Containers"));

  // ---- below the notebook
  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel(QStringLiteral("Account Balance:"), this));
  AccountBalanceLabel = Named(new QLabel(this), "SABalance", QStringLiteral("Account Balance"));
  AccountBalanceLabel->setToolTip(QStringLiteral("Sum of Sub-Account Balance Column"));
  bar->addWidget(AccountBalanceLabel);
  bar->addStretch(1);
  HelpBtn = Button(this, "HelpBtn", QStringLiteral("Help"));
  OKBtn = Button(this, "OKBtn", QStringLiteral("&Save"), QStringLiteral("Save Changes & Close"));
  CancelBtn = Button(this, "CancelBtn", QStringLiteral("&Cancel"), QStringLiteral("Cancel Changes & Close"));
  OKBtn->setDefault(true);
  for (QPushButton* b : {HelpBtn, OKBtn, CancelBtn}) bar->addWidget(b);
  v->addLayout(bar);
  SetCancelButton(CancelBtn);

  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
  connect(HelpBtn, &QPushButton::clicked, this, [] { ShowHelpContext(kVContractHelpContext); });
  connect(BalanceHistoryBtn, &QPushButton::clicked, this, [this] { BalanceHistoryBtnClick(); });
  connect(AddSubAccountBtn, &QPushButton::clicked, this, [this] { AddSubAccountBtnClick(); });
  connect(EditSubAccountBtn, &QPushButton::clicked, this, [this] { EditSubAccountBtnClick(); });
  connect(DeleteSubAccountBtn, &QPushButton::clicked, this, [this] { DeleteSubaccountBtnClick(); });
  connect(RefreshBtn, &QPushButton::clicked, this, [this] { RefreshBtnClick(); });
  // 3 adds and 2 edits, the same codes used for EditMode and editSubAccount.
  connect(AddTxBtn, &QPushButton::clicked, this, [this] { EditTransaction(3); });
  connect(EditTxBtn, &QPushButton::clicked, this, [this] { EditTransaction(2); });
  connect(DeleteTxBtn, &QPushButton::clicked, this, [this] { DeleteTxBtnClick(); });
  // A double-click opens the editor only while the Edit button is enabled.
  SubAccountGrid->OnDblClick = [this] {
    if (EditSubAccountBtn->isEnabled()) EditSubAccountBtnClick();
  };
  TxGrid->OnDblClick = [this] { TransactionGridDblClick(); };
  connect(&DScontract, &TDataSource::stateChanged, this, [this] { updateSaveState(); });
  // Moving through the sub-accounts updates the unit balance label.
  connect(&DSsa, &TDataSource::scrolled, this, [this] { ShowBalances(); });
  // Focus in records the number; focus out handles a changed number.
  db_number->installEventFilter(this);
  // The payment-mode rule runs on leaving Mode or Modal Amount (a mode
  // picked from the list shows its annual amount at once).
  for (QWidget* w : std::initializer_list<QWidget*>{db_modalamount, db_mode})
    if (w) w->installEventFilter(this);
  // Picking a mode from the list applies the rule at once, without waiting for focus to leave.
  if (db_mode) connect(db_mode, &QComboBox::activated, this, [this] { db_modalamountExit(); });
  connect(TNcontract, &QTabWidget::currentChanged, this, [this](int page) {
    // A contract being added (EditMode 3) cannot reach page 4 or 5 (index 3 and up). The
    // transactions page also needs at least one sub-account. Clicking "&5 Image Containers" on a
    // new contract, index 4, sends the user back to index 0.
    if ((EditMode == 3 && page >= 3) || (page == 3 && (!DBsa.Active() || DBsa.IsEmpty()))) {
      TNcontract->setCurrentIndex(0);
      return;
    }
    if (page == 3) {
      // The transactions page opens on the last transaction, with balances refreshed.
      DBtx.Last();
      ShowBalances();
    }
    // The page's main control takes the focus.
    QWidget* const main[] = {db_number, db_modalamount, WPT->WPT, TxSAGrid, ContainerTab->ContainerGrid};
    // main is indexed by tab, one control for each of the five pages.
    if (page >= 0 && page < int(std::size(main))) main[page]->setFocus();
  });
  resize(820, 600);
  NotesTimer = SetupNotesPanel(*WPT, QLatin1String(Spec.kind == 4 ? "VariableAnnuityNotes" : "VariableLifeNotes"),
                               Spec.kind == 4 ? "VannCommentsSBTimer" : "VlifeCommentsSBTimer", this);
  // Window placement, panel layouts, grid columns and the notes panel are stored under a name that
  // depends on the kind.
  TFormStorage* storage = AttachPlacement(this, QLatin1String(Spec.kind == 4 ? "VannEditWindow" : "VLifeEditWindow"),
                                          {PanelGeneral, PanelMore}, {SubAccountGrid, TxSAGrid, TxGrid}, WPT);
  // The width of the transaction page's sub-account list.
  storage->KeepSize(TxSplitter->widget(0), Qt::Horizontal, QStringLiteral("TxSAPanel_Width"));
}

// The master links are set before the tables open. DBsa then holds only rows of the current
// contract number, and DBtx only rows matching the current sub-account's three key fields. Tables
// that are already open are left as they are.
void TfmVContractEdit::openTables() {
  DataGuard([this] {
    DBsa.setMasterSource(&DScontract);
    DBsa.setMasterFields(QStringLiteral("Number"));
    DBtx.setMasterSource(&DSsa);
    DBtx.setMasterFields(QStringLiteral("Number;CUSIP;FundCode"));
    for (TTable* t : {&DBcompany, &DBptype, &DBcusip, &DBiclass, &DBcomagent, &DBtxtype, &DBsa, &DBtx})
      if (!t->Active()) t->Open();
  });
}

void TfmVContractEdit::FormShow() {
  openTables();
  DetailChanged = false;
  TNcontract->setCurrentIndex(0);
  if (DScontract.DataSet()) {
    // Comments are stored as Latin-1 RTF text. Clearing the modified flag right after loading
    // keeps the load from counting as a change on Cancel.
    WPT->loadRtf(Contract().FieldByName(QStringLiteral("Comments"))->AsString().toLatin1());
    WPT->setModified(false);
  }
  // Without a main window or user ini, the document folder is empty.
  WPT->documentFolder = fmMain && fmMain->UserIni()
                            ? fmMain->UserIni()->ReadString(QStringLiteral("Directories"), QStringLiteral("Document"), QString())
                            : QString();
  // For a new contract, balance history and pages 4 and 5 are disabled, matching the tab guard in
  // buildWindow.
  const bool existing = EditMode != 3;
  BalanceHistoryBtn->setEnabled(existing);
  if (QTabBar* bar = TNcontract->tabBar()) {
    bar->setTabEnabled(3, existing);
    bar->setTabEnabled(4, existing);
  }
  DBtx.First();
  updateSaveState();
  ShowBalances();
  WPT->ApplyDefaults();
  db_number->setFocus();
}

void TfmVContractEdit::FormActivate() {
  // The notes timer runs only while this form is active.
  if (NotesTimer) NotesTimer->SetEnabled(true);
}

void TfmVContractEdit::FormDeactivate() {
  if (NotesTimer) NotesTimer->SetEnabled(false);
}

// Closing is allowed only while Cancel is enabled. Cancel is disabled once a number change or a
// transaction edit has been written, and re-enabled by OKBtnClick.
void TfmVContractEdit::FormCloseQuery(bool& canClose) { canClose = CancelBtn->isEnabled(); }

void TfmVContractEdit::FormClose(TCloseAction& action) {
  (void)action;
  if (NotesTimer) NotesTimer->SetEnabled(false);
  for (TTable* t : {&DBtx, &DBsa, &DBcompany, &DBptype, &DBcusip, &DBiclass, &DBcomagent, &DBtxtype}) t->Close();
}

bool TfmVContractEdit::eventFilter(QObject* watched, QEvent* e) {
  if (watched == db_number && e->type() == QEvent::FocusIn) db_numberEnter();
  if (watched == db_number && e->type() == QEvent::FocusOut) db_numberExit();
  // Each event is still passed to the base filter afterwards, so the widgets handle it as usual.
  if ((watched == db_modalamount || watched == db_mode) && LeavesBox(e)) db_modalamountExit();
  return TProductEditor::eventFilter(watched, e);
}

// Save is enabled only while the contract data set is editing.
void TfmVContractEdit::updateSaveState() { OKBtn->setEnabled(Editing(DScontract.DataSet())); }

// Sums CurrentValue over the sub-account table's rows with this contract number, read through a
// query rather than from DBsa, then rounds to kMoneyDecimals. With no contract data set it returns
// 0.
double TfmVContractEdit::AccountBalance() const {
  if (!DScontract.DataSet()) return 0;
  TQuery q;
  q.setDatabaseName(QStringLiteral("dbKLDS"));
  q.SQL() << QStringLiteral("SELECT SUM(CurrentValue) AS V FROM %1 WHERE Number = :num").arg(QLatin1String(Spec.saTable));
  q.ParamByName(QStringLiteral("num"))->setAsString(Contract().FieldByName(QStringLiteral("Number"))->AsString());
  q.Open();
  const double v = q.FieldByName(QStringLiteral("V"))->AsFloat();
  q.Close();
  return RoundTo(v, kMoneyDecimals);
}

void TfmVContractEdit::ShowBalances() {
  try {
    // For example, 1234.5 shows as "$1,234.50". The unit balance keeps 2 to 6 decimals, so
    // 12.3456789 shows as "12.345679". It is blank when there is no sub-account.
    AccountBalanceLabel->setText(FormatFloat(QStringLiteral("\"$\"##,###,###,##0.00"), AccountBalance()));
    UnitBalanceLabel->setText(DBsa.Active() && !DBsa.IsEmpty()
                                  ? FormatFloat(QStringLiteral("#,###,###,##0.00####"),
                                                DBsa.FieldByName(QStringLiteral("UnitBalance"))->AsFloat())
                                  : QString());
  } catch (const std::exception&) {
    // Informational only.
  }
}

void TfmVContractEdit::OKBtnClick() {
  if (!DScontract.DataSet()) return;
  CancelBtn->setEnabled(true);
  try {
    // Pushes pending control edits into the fields before the comments and number are read.
    Contract().DataEvent(deUpdateRecord);
    if (WPT->isModified()) {
      Contract().FieldByName(QStringLiteral("Comments"))->setAsString(QString::fromLatin1(WPT->rtf()));
      WPT->setModified(false);
    }
    // A new contract whose number belongs to another contract keeps the dialog open; numberInUse
    // has already shown the error.
    if (EditMode == 3 && numberInUse(db_number->text())) return;
  } catch (const std::exception& e) {
    ShowError(e);
    return;
  }
  // Save only sets the modal result; the contract row itself is not posted here.
  SetModalResult(mrOk);
}

bool TfmVContractEdit::numberInUse(const QString& number) {
  // Sub-accounts and transactions hang on the number alone: two contracts
  // of one number would share them. The edited row itself is left out (it
  // is stored under its opening number until the centre posts it).
  Query1.Close();
  Query1.SQL().clear();
  // The table name is lower-cased. The key triple excludes the edited row, so a contract never
  // clashes with itself. The function shows the error itself before returning true. Example:
  // "A100" held by one other contract gives recs 1, so the message appears and the result is true.
  Query1.SQL() << QStringLiteral("select Count(Number) as recs from %1").arg(QString::fromLatin1(Spec.table).toLower())
               << QStringLiteral("where Number = :num")
               << QStringLiteral("and not (ClientID = :cid and DependentID = :did and SequenceNo = :seq)");
  const auto key = [this](const char* name) { return Contract().FieldByName(QLatin1String(name))->AsInteger(); };
  Query1.ParamByName(QStringLiteral("num"))->setAsString(number);
  Query1.ParamByName(QStringLiteral("cid"))->setAsInteger(key("ClientID"));
  // DependentID and SequenceNo are bound as 16-bit values.
  Query1.ParamByName(QStringLiteral("did"))->setAsSmallInt(int16_t(key("DependentID")));
  Query1.ParamByName(QStringLiteral("seq"))->setAsSmallInt(int16_t(key("SequenceNo")));
  Query1.Open();
  const int recs = Query1.FieldByName(QStringLiteral("recs"))->AsInteger();
  Query1.Close();
  if (recs < 1) return false;
  MessageDlg(QLatin1String(kAccountNumberInUse), mtError, mbOK);
  return true;
}

void TfmVContractEdit::CancelBtnClick() {
  // Confirmation is asked only when the contract row or the notes changed; answering No keeps the
  // dialog open.
  const bool changed = (DScontract.DataSet() && Contract().Modified()) || WPT->isModified();
  if (changed && MessageDlg(QLatin1String(kDiscardChanges), mtConfirmation, mbYesNo) != mrYes) return;
  SetModalResult(mrCancel);
}

void TfmVContractEdit::db_numberEnter() { enteredNumber_ = db_number->text(); }

void TfmVContractEdit::db_numberExit() {
  // Only an existing contract renames its details; a new one has no sub-accounts stored under a
  // number yet. Both texts are compared trimmed.
  if (EditMode == 3 || !DScontract.DataSet()) return;
  const QString now = db_number->text().trimmed();
  if (now == enteredNumber_.trimmed()) return;
  const QString old = enteredNumber_.trimmed();
  try {
    Contract().DataEvent(deUpdateRecord);
    // Another contract's number would merge the two contracts' sub-accounts
    // and transactions: the contract keeps its number.
    if (numberInUse(now)) {
      // Writes back the untrimmed text captured on entry.
      Contract().FieldByName(QStringLiteral("Number"))->setAsString(enteredNumber_);
      return;
    }
  } catch (const std::exception& e) {
    ShowError(e);
    return;
  }
  // Cancel is disabled before the rename, because the committed rename cannot be undone by
  // cancelling the contract.
  CancelBtn->setEnabled(false);
  TBusyCursor busy;
  try {
    const int32_t id = Contract().FieldByName(QStringLiteral("ClientID"))->AsInteger();
    const int dep = Contract().FieldByName(QStringLiteral("DependentID"))->AsInteger();
    const int seq = Contract().FieldByName(QStringLiteral("SequenceNo"))->AsInteger();
    // Sub-accounts, transactions and balance history follow together.
    TTransaction tr;
    // All three tables are updated in one transaction. The sub-account and transaction tables
    // match on the number alone, while balance history also matches this contract's kind and key.
    // Example: entered "A100", now "A200" moves every A100 sub-account and transaction to A200.
    tr.AddTable(QStringLiteral("dbKLDS"), QLatin1String(Spec.saTable));
    tr.AddTable(QStringLiteral("dbKLDS"), QLatin1String(Spec.txTable));
    tr.AddTable(QStringLiteral("dbKLDS"), QStringLiteral("PRBALHST"));
    tr.Start();
    tr.Exec(QLatin1String(Spec.saTable), QStringLiteral("UPDATE %t SET Number = ? WHERE Number = ?"), {now, old});
    tr.Exec(QLatin1String(Spec.txTable), QStringLiteral("UPDATE %t SET Number = ? WHERE Number = ?"), {now, old});
    tr.Exec(QStringLiteral("PRBALHST"),
            QStringLiteral("UPDATE %t SET Number = ? WHERE Number = ? AND FileType = ? AND ClientID = ? AND "
                           "DependentID = ? AND SequenceNo = ?"),
            {now, old, Spec.kind, id, dep, seq});
    tr.Commit();
    // Updating the entered number stops a second focus-out from repeating the rename. The
    // refreshes let the master-detail grids find the renamed rows.
    enteredNumber_ = now;
    DBsa.Refresh();
    DBtx.Refresh();
  } catch (const std::exception& e) {
    ShowError(e);
  }
  ShowBalances();
}

void TfmVContractEdit::db_modalamountExit() {
  if (!DScontract.DataSet()) return;
  // Applies the shared payment-mode rule to ModalAmount, Mode and AnnualAmount of the contract
  // row.
  editors::ApplyModeRuleOnLeaving(Contract(), QStringLiteral("ModalAmount"), QStringLiteral("Mode"),
                                  QStringLiteral("AnnualAmount"));
}

void TfmVContractEdit::editSubAccount(int mode) {
  // Not available while a contract is being added. Mode 2 needs a current sub-account.
  if (!DScontract.DataSet() || EditMode == 3) return;
  if (mode == 2 && DBsa.IsEmpty()) return;
  TfmVannEditSA* dlg = nullptr;
  try {
    dlg = createSubAccountDialog();
    dlg->DSvannsa.setDataSet(&DBsa);
    dlg->EditMode = quint8(mode);
    // A new sub-account row takes the contract number shown in the dialog, which ties it to this
    // contract through the master link.
    dlg->Number = Contract().FieldByName(QStringLiteral("Number"))->AsString();
    if (mode == 3) {
      DBsa.Insert();
      DBsa.FieldByName(QStringLiteral("Number"))->setAsString(dlg->Number);
    } else {
      DBsa.Edit();
    }
    dlg->DScusip.setDataSet(&DBcusip);
    dlg->DSiclass.setDataSet(&DBiclass);
    dlg->DSptype.setDataSet(&DBptype);
    // The dialog edits DBsa directly. Anything other than OK cancels a row still in edit.
    if (dlg->ShowModal() != mrOk && Editing(&DBsa)) DBsa.Cancel();
    // Refreshed because the sub-account dialog can carry the sub-account's transactions to a
    // changed fund.
    DBtx.Refresh();
  } catch (const std::exception& e) {
    if (Editing(&DBsa)) DBsa.Cancel();
    ShowError(e);
  }
  // The dialog is freed on every path, including after an exception.
  if (dlg) dlg->Free();
  ShowBalances();
}

void TfmVContractEdit::AddSubAccountBtnClick() { editSubAccount(3); }
void TfmVContractEdit::EditSubAccountBtnClick() { editSubAccount(2); }

void TfmVContractEdit::DeleteSubaccountBtnClick() {
  if (!DBsa.Active() || DBsa.IsEmpty()) return;
  if (MessageDlg(QLatin1String(kDeleteSubAccountSure), mtConfirmation, mbYesNo) != mrYes) return;
  const TSubAccountTxTotals tx =
      SubAccountTxTotals(QLatin1String(Spec.txTable), DBsa.FieldByName(QStringLiteral("Number"))->AsString(),
                         DBsa.FieldByName(QStringLiteral("CUSIP"))->AsString(),
                         DBsa.FieldByName(QStringLiteral("FundCode"))->AsString());
  // A sub-account that still has transactions under its Number, CUSIP and FundCode is not deleted.
  if (tx.rows > 0) {
    MessageDlg(QLatin1String(kTransactionsStillExist), mtWarning, mbOK);
    return;
  }
  DataGuard([this] { DBsa.Delete(); });
  ShowBalances();
}

void TfmVContractEdit::RefreshBtnClick() {
  if (!DBsa.Active() || DBsa.IsEmpty()) return;
  if (MessageDlg(QLatin1String(kRecalculateAllSure), mtConfirmation, mbYesNo) != mrYes) return;
  TBusyCursor busy;
  // Every sub-account's totals come from one grouped query.
  std::map<QString, TSubAccountTxTotals> totals;
  try {
    // Totals for every sub-account of the contract come back in one map, keyed by sub-account.
    totals = ContractTxTotals(QLatin1String(Spec.txTable), Contract().FieldByName(QStringLiteral("Number"))->AsString());
  } catch (const std::exception& e) {
    ShowError(e);
    return;
  }
  const TBookmark here = DBsa.GetBookmark();
  DBsa.DisableControls();
  for (DBsa.First(); !DBsa.Eof(); DBsa.Next()) {
    // The key is the upper-cased CUSIP, a bar, then the upper-cased fund code; CUSIP "abc" with
    // fund "01" looks up "ABC|01". A sub-account with no entry gets zero totals.
    const QString key = DBsa.FieldByName(QStringLiteral("CUSIP"))->AsString().toUpper() + QLatin1Char('|') +
                        DBsa.FieldByName(QStringLiteral("FundCode"))->AsString().toUpper();
    const auto it = totals.find(key);
    const TSubAccountTxTotals t = it == totals.end() ? TSubAccountTxTotals{} : it->second;
    try {
      DBsa.Edit();
      // A fixed account takes its balance from the summed amounts. Any other account takes its
      // unit balance from the summed units, rounded to kUnitBalanceDecimals, and its balance from
      // those units at its current unit value.
      if (DBsa.FieldByName(QStringLiteral("FixedAcct"))->AsBoolean()) {
        DBsa.FieldByName(QStringLiteral("CurrentValue"))->setAsFloat(t.amount);
      } else {
        DBsa.FieldByName(QStringLiteral("UnitBalance"))->setAsFloat(RoundTo(t.units, kUnitBalanceDecimals));
        DBsa.FieldByName(QStringLiteral("CurrentValue"))
            ->setAsFloat(ValueOf(t.units, DBsa.FieldByName(QStringLiteral("UnitValue"))->AsFloat()));
      }
      DBsa.Post();
    } catch (const std::exception& e) {
      // One sub-account that cannot be written does not stop the others.
      if (Editing(&DBsa)) DBsa.Cancel();
      ShowError(e);
    }
  }
  // Controls stay disabled during the loop so the grids do not redraw for each row, and the user's
  // row is restored afterwards if it still exists.
  if (DBsa.BookmarkValid(here)) DBsa.GotoBookmark(here);
  DBsa.EnableControls();
  ShowBalances();
}

void TfmVContractEdit::EditTransaction(int mode) {
  // Needs an existing contract and a current sub-account. Mode 2 also needs a current transaction.
  if (!DScontract.DataSet() || EditMode == 3 || !DBsa.Active() || DBsa.IsEmpty()) return;
  if (mode == 2 && DBtx.IsEmpty()) return;
  TfmVannTxEdit* dlg = nullptr;
  try {
    dlg = createTxDialog();
    dlg->DSvanntx.setDataSet(&DBtx);
    dlg->DSvannsa.setDataSet(&DBsa);
    dlg->DStxtype.setDataSet(&DBtxtype);
    dlg->EditMode = quint8(mode);
    if (mode == 3) {
      dlg->SetCaption(QLatin1String(kAddTransaction));
      // The insert triggers OnNewRecord, which fills the keys and defaults from the current
      // sub-account.
      DBtx.Insert();
    } else {
      dlg->SetCaption(QLatin1String(kEditTransaction));
      DBtx.Edit();
    }
    if (dlg->ShowModal() == mrOk) {
      // The transaction is written to the database here, so Cancel is disabled and the form can
      // only close through Save.
      CancelBtn->setEnabled(false);
      if (Editing(&DBtx)) DBtx.Post();
      DetailChanged = true;
      if (mode == 3) {
        if (MessageDlg(QLatin1String(kUpdateSubaccountValue), mtConfirmation, mbYesNo) == mrYes) {
          const QDate date = DBtx.FieldByName(QStringLiteral("TxDate"))->AsDate();
          const double units = DBtx.FieldByName(QStringLiteral("Units"))->AsFloat();
          const double price = DBtx.FieldByName(QStringLiteral("UnitPrice"))->AsFloat();
          const double amount = DBtx.FieldByName(QStringLiteral("Amount"))->AsFloat();
          // The sub-account is found again by the transaction's own keys, in case the cursor moved
          // during the dialog.
          if (!DBsa.Locate(QStringLiteral("Number;CUSIP;FundCode"),
                           {DBtx.FieldByName(QStringLiteral("Number"))->Value(), DBtx.FieldByName(QStringLiteral("CUSIP"))->Value(),
                            DBtx.FieldByName(QStringLiteral("FundCode"))->Value()})) {
            MessageDlg(QLatin1String(kUnableToLocateSubaccount), mtError, mbOK);
          } else {
            TSubAccountState sa;
            auto f = [this](const char* n) { return DBsa.FieldByName(QLatin1String(n)); };
            sa.fixed = f("FixedAcct")->AsBoolean();
            sa.unitBalance = f("UnitBalance")->AsFloat();
            sa.unitValue = f("UnitValue")->AsFloat();
            sa.currentValue = f("CurrentValue")->AsFloat();
            if (!f("AsOf")->IsNull()) sa.asOf = f("AsOf")->AsDate();
            if (!f("UVAsOf")->IsNull()) sa.uvAsOf = f("UVAsOf")->AsDate();
            // Only a new transaction updates the sub-account. The dates are written back only when
            // valid, so null dates stay null unless the rule sets them.
            ApplySubAccountTx(sa, date, units, price, amount);
            DBsa.Edit();
            f("UnitBalance")->setAsFloat(sa.unitBalance);
            f("UnitValue")->setAsFloat(sa.unitValue);
            f("CurrentValue")->setAsFloat(sa.currentValue);
            if (sa.asOf.isValid()) f("AsOf")->setAsDate(sa.asOf);
            if (sa.uvAsOf.isValid()) f("UVAsOf")->setAsDate(sa.uvAsOf);
            DBsa.Post();
          }
        }
      } else {
        // An edited transaction never changes the sub-account; the user is told so.
        MessageDlg(QLatin1String(kEditNoteNoUpdate), mtInformation, mbOK);
      }
    } else if (Editing(&DBtx)) {
      DBtx.Cancel();
    }
  } catch (const std::exception& e) {
    if (Editing(&DBtx)) DBtx.Cancel();
    if (Editing(&DBsa)) DBsa.Cancel();
    ShowError(e);
  }
  if (dlg) dlg->Free();
  ShowBalances();
}

void TfmVContractEdit::DeleteTxBtnClick() {
  if (!DBtx.Active() || DBtx.IsEmpty()) return;
  if (MessageDlg(QLatin1String(kDeleteSelectedSureQ), mtConfirmation, mbYesNo) != mrYes) return;
  try {
    CancelBtn->setEnabled(false);
    // The values are read before the delete, because the row is gone afterwards. The update
    // question is asked up front as well.
    const double units = DBtx.FieldByName(QStringLiteral("Units"))->AsFloat();
    const double price = DBtx.FieldByName(QStringLiteral("UnitPrice"))->AsFloat();
    const double amount = DBtx.FieldByName(QStringLiteral("Amount"))->AsFloat();
    const bool update = MessageDlg(QLatin1String(kUpdateSubaccountValue), mtConfirmation, mbYesNo) == mrYes;
    // The transaction goes first: a failed delete leaves the sub-account as it was.
    DBtx.Delete();
    DetailChanged = true;
    if (update) {
      // The transaction hung on the current sub-account.
      if (!DBsa.IsEmpty()) {
        auto f = [this](const char* n) { return DBsa.FieldByName(QLatin1String(n)); };
        TSubAccountState sa;
        sa.fixed = f("FixedAcct")->AsBoolean();
        sa.unitBalance = f("UnitBalance")->AsFloat();
        sa.currentValue = f("CurrentValue")->AsFloat();
        // Only UnitBalance and CurrentValue are written back; the unit value and dates stay as
        // they were.
        RemoveSubAccountTx(sa, units, price, amount);
        DBsa.Edit();
        f("UnitBalance")->setAsFloat(sa.unitBalance);
        f("CurrentValue")->setAsFloat(sa.currentValue);
        DBsa.Post();
      }
    }
  } catch (const std::exception& e) {
    if (Editing(&DBsa)) DBsa.Cancel();
    ShowError(e);
  }
  ShowBalances();
}

void TfmVContractEdit::BalanceHistoryBtnClick() {
  if (!DScontract.DataSet()) return;
  auto* f = CreateForm<TfmBalanceHistoryList>(this);
  // The history is picked out by kind, number and the contract's key triple, the same fields
  // db_numberExit matches in PRBALHST.
  f->FileType = int16_t(Spec.kind);
  f->Number = Contract().FieldByName(QStringLiteral("Number"))->AsString();
  f->ClientID = Contract().FieldByName(QStringLiteral("ClientID"))->AsInteger();
  f->DependentID = int16_t(Contract().FieldByName(QStringLiteral("DependentID"))->AsInteger());
  f->SequenceNo = int16_t(Contract().FieldByName(QStringLiteral("SequenceNo"))->AsInteger());
  f->ShowModal();
  f->Free();
}

int TfmVContractEdit::buildContractHead(QWidget* page, QGridLayout* g) {
  TDataSource* src = &DScontract;
  int r = 0;
  // db_number is set here; buildWindow later depends on it. The function fills rows 0 and 1 and
  // returns 2.
  db_number = AddBox<TDBEdit>(page, g, src, "Number", QStringLiteral("Contract #"), r, 0);
  AddLookup(page, g, src, "Company", QStringLiteral("Compan&y"), &DScompany, QStringLiteral("<unassigned>"), 1,
            QStringLiteral("Add/Edit/Delete Company Names"), r++, 1);
  AddLookup(page, g, src, "ProductType", QStringLiteral("Product &Type"), &DSptype, QStringLiteral("<unassigned>"), 2,
            QStringLiteral("Add/Edit/Delete Product Types"), r, 0);
  AddBox<TDBEdit>(page, g, src, "Owner", QStringLiteral("O&wner"), r++, 1);
  return r;
}

void TfmVContractEdit::addAgentList(QWidget* page, QGridLayout* g, const QString& label, int row) {
  // The agent shown with the agent number.
  AddLookup(page, g, &DScontract, "AgentName", label, &DScomagent, QStringLiteral("<unassigned>"), 3,
            QStringLiteral("Add/Edit/Delete Agent Names"), row, 1)
      ->setListField(QStringLiteral("Name;AgentNo"));
}

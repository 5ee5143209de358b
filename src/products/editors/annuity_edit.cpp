/*
 * An annuity editor with six pages, plus small modal dialogs for one deposit and one indexed
 * allocation. Deposits (ADEPOSIT) and allocations (AIXALLOC) are detail tables tied to the annuity
 * by ClientID, DependentID and SequenceNo. They open in FormShow, once the annuity is bound. For
 * each detail, the editor appends the row or puts it in edit, shows the dialog, and posts or
 * cancels on its result. It then re-queries the totals. allocMax_ caps each allocation so the sum
 * stays at or under 100. In EditMode 3 the deposit and allocation actions refuse to run.
 */
#include "products/dialog_rows.h"
#include "products/editors/annuity_edit.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "clients/images/image_container_tab.h"
#include "platform/richtext/notes_view_storage.h"
#include "platform/db/db_error.h"
#include "platform/format/format.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/control_names.h"
#include "platform/ui/control_scaling.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_link.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_storage.h"
#include "platform/ui/grid_look.h"
#include "products/center/product_center_window.h"
#include "products/center/product_kinds.h"
#include "products/center/product_links.h"
#include "products/editors/editor_parts.h"

using namespace editors;

// The same single-instance global as the other editors: set at the end of the constructor, cleared
// in the destructor.
TfmAnnuityEdit* fmAnnuityEdit = nullptr;

namespace {

// The three key columns shared by the annuity and its detail tables, separated by semicolons as
// masterFields expects.
const QString kKeyFields = QStringLiteral("ClientID;DependentID;SequenceNo");

// Lets Cancel run only on a table that is open and actually editing or inserting.
bool editing(const TDataSet& ds) { return ds.Active() && (ds.State() == dsEdit || ds.State() == dsInsert); }

// "'150' is not a valid value for field 'Rate'. The allowed range is 0 to 100."
void checkRange(TField& f, double lo, double hi) {
  // An empty value is allowed. Only a filled-in value is range-checked.
  if (f.IsNull()) return;
  const double v = f.AsFloat();
  // The 1e-9 slack absorbs float error. Example: 100.0000000001 passes with hi = 100, while 100.01
  // fails.
  if (v < lo - 1e-9 || v > hi + 1e-9)
    DatabaseError(QStringLiteral("'%1' is not a valid value for field '%2'. The allowed range is %3 to %4.")
                      .arg(QString::number(v), f.FieldName(), QString::number(lo), QString::number(hi)));
}

}  // namespace


// ------------------------------------------------------------------ deposit dialog

TfmAdepositEdit::TfmAdepositEdit(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmAdepositEdit"));
  SetCaption(QStringLiteral("AddDeposit"));
  auto* v = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  v->addLayout(g);
  FieldBox<TDBDateEdit>(this, g, &DSadeposit, "DBDepositDate", "DepositDate", "Deposit Date", 0, 0);
  auto* amount = FieldBox<TDBEdit>(this, g, &DSadeposit, "DBAmount", "Amount", "Amount", 1, 0);
  AttachCalculator(amount, this);
  FixedList(this, g, &DSadeposit, "DBMode", "Mode", "Mode",
            {"Single Deposit", "Withdrawal", "Bank Draft", "Monthly", "Quarterly", "Semi-Annual", "Annual"}, {}, 2, 0);
  FieldBox<TDBEdit>(this, g, &DSadeposit, "DBRate", "Rate", "Rate", 3, 0);
  auto* bar = new QHBoxLayout;
  v->addLayout(bar);
  bar->addStretch(1);
  SaveBtn = EditorButton(this, "SaveBtn", QStringLiteral("&Save"));
  CancelBtn = EditorButton(this, "CancelBtn", QStringLiteral("&Cancel"));
  bar->addWidget(SaveBtn);
  bar->addWidget(CancelBtn);
  connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
  SetButtonModalResult(CancelBtn, this, mrCancel);
  SetCancelButton(CancelBtn);
}

void TfmAdepositEdit::SaveBtnClick() {
  TDataSet* d = DSadeposit.DataSet();
  // Unless the editor appended the row or put it in edit, Save does nothing and the dialog stays
  // open.
  if (!d || !editing(*d)) return;
  const bool ok = DataGuard([d] {
    // Pushes the text still in the focused box into its field before the checks and the post.
    d->DataEvent(deUpdateRecord);
    // The date is part of the deposit's key.
    if (d->FieldByName(QStringLiteral("DepositDate"))->IsNull()) DatabaseError(QLatin1String(kDepositDateRequired));
    // Any failure in the block makes DataGuard return false. The dialog then stays open with the
    // row still in edit.
    d->Post();
    if (auto* t = dynamic_cast<TTable*>(d)) t->FlushBuffers();
  });
  if (ok) SetModalResult(mrOk);
}

// ------------------------------------------------------------------ allocation dialog

TfmAIXAllocEdit::TfmAIXAllocEdit(TDataSource& allocations, TDataSource& descriptions, QWidget* owner)
    : TForm(owner), allocations_(allocations) {
  setObjectName(QStringLiteral("fmAIXAllocEdit"));
  SetCaption(QStringLiteral("Indexed Annuity Allocation"));
  auto* v = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  v->addLayout(g);
  AllocationName = NameList(this, g, &allocations, "DBAllocationName", "AllocationName", "Allocation Description",
                            &descriptions, "Description", 0, 0);
  DescriptionBtn = ListButton(this, g, "DescriptionBtn", "Add/Edit/Delete Agents", 11, 0, 0);
  FieldBox<TDBEdit>(this, g, &allocations, "DBAllocationPct", "AllocationPct", "Allocation Percentage", 1, 0);
  auto* bar = new QHBoxLayout;
  v->addLayout(bar);
  bar->addStretch(1);
  SaveBtn = EditorButton(this, "SaveBtn", QStringLiteral("&Save"));
  CancelBtn = EditorButton(this, "CancelBtn", QStringLiteral("&Cancel"));
  bar->addWidget(SaveBtn);
  bar->addWidget(CancelBtn);
  // The typed percentage reaches the row (and its range check) before the
  // dialog closes with OK.
  connect(SaveBtn, &QPushButton::clicked, this, [this] {
    TDataSet* d = allocations_.DataSet();
    // The dialog does not post. The annuity editor posts or cancels after reading the modal
    // result.
    if (d && DataGuard([d] { d->DataEvent(deUpdateRecord); })) SetModalResult(mrOk);
  });
  SetButtonModalResult(CancelBtn, this, mrCancel);
  SetCancelButton(CancelBtn);
  connect(DescriptionBtn, &QPushButton::clicked, this, [this] {
    // Reference list 11 writes its pick into AllocationName and refreshes the AllocationName
    // combo.
    if (TDataSet* d = allocations_.DataSet())
      PickReferenceInto(this, 11, *d, QStringLiteral("AllocationName"), AllocationName);
  });
}

// ------------------------------------------------------------------ annuity editor

TfmAnnuityEdit::TfmAnnuityEdit(QWidget* owner) : TSalesEditor(DSannuity, ckAnnuity, owner) {
  setObjectName(QStringLiteral("fmAnnuityEdit"));
  SetCaption(QLatin1String(kAnnuityEditCaption));
  HelpContext = kAnnuityEditHelpContext;
  // Deposits and allocations follow the annuity row through its three key fields. AIXDESC stands
  // alone as the list of allocation descriptions.
  DeclareTables({
      {DBadeposit, "dbKLDS", "ADEPOSIT", {.name = "DBadeposit", .master = &DSannuity, .masterFields = kKeyFields}},
      {DBaixalloc, "dbKLDS", "AIXALLOC",
       {.name = "DBaixalloc", .source = &DSaixalloc, .master = &DSannuity, .masterFields = kKeyFields}},
      {DBaixdesc, "dbKLDS", "AIXDESC", {.name = "DBaixdesc", .source = &DSaixdesc}},
  });
  // The parameter names are the lowercased key field names. AllocationSum depends on that to fill
  // them.
  qSumAllocationPct.setDatabaseName(QStringLiteral("dbKLDS"));
  qSumAllocationPct.setSQL(QStringLiteral(
      "select sum(AllocationPct) as colTotal from aixalloc where clientid = :clientid and dependentid = "
      ":dependentid and sequenceno = :sequenceno"));
  TDataSource* src = &DSannuity;

  auto* v = new QVBoxLayout(this);
  TNannuity = new QTabWidget(this);
  TNannuity->setObjectName(QStringLiteral("TNannuity"));
  v->addWidget(TNannuity);

  // ---- 1 General
  QGridLayout* g = nullptr;
  QWidget* P = PanelGeneral = NewFieldPage("PanelGeneral", g);
  int r = 0;
  FieldBox<TDBEdit>(P, g, src, "DBNumber", "Number", "&Account #", r, 0);
  // Column 0 is the left half and column 1 the right. A row only advances after its right-hand
  // box, so each pair shares a row.
  FieldBox<TDBEdit>(P, g, src, "DBCurrentValue", "CurrentValue", "&Value", r++, 1);
  // Tags 1, 2 and 3 pick the reference lists for company, product type and agent.
  AddReferenceList(P, g, 1, "Compan&y", r);
  FieldBox<TDBDateEdit>(P, g, src, "DBAsOf", "AsOf", "As Of", r++, 1);
  AddReferenceList(P, g, 2, "Product &Type", r);
  FieldBox<TDBEdit>(P, g, src, "DBInitialRate", "InitialRate", "&Initial Rate", r++, 1);
  AddReferenceList(P, g, 3, "Agent/Representative", r);
  FieldBox<TDBEdit>(P, g, src, "DBCurrentRate", "CurrentRate", "Current &Rate", r++, 1);
  FieldBox<TDBEdit>(P, g, src, "DBOther", "Other", "Other Info", r, 0);
  FieldBox<TDBEdit>(P, g, src, "DBGuaranteedRate", "GuaranteedRate", "&Guaranteed Rate", r++, 1);
  FieldBox<TDBEdit>(P, g, src, "DBOwner", "Owner", "O&wner", r, 0);
  OwnerBtn = ListButton(P, g, "OwnerBtn", "Owner", 0, r, 0);
  FieldBox<TDBEdit>(P, g, src, "DBPctWithdrawal", "PctWithdrawal", "% N/C Withdrawal", r++, 1);
  FieldBox<TDBEdit>(P, g, src, "DBBene", "Bene", "&Beneficiary 1", r, 0);
  FieldBox<TDBDateEdit>(P, g, src, "DBTxDate", "TxDate", "&Trans. Date", r++, 1);
  FieldBox<TDBEdit>(P, g, src, "DBPmtOption", "PmtOption", "Payment Option", r, 0);
  FieldBox<TDBDateEdit>(P, g, src, "DBMaturityDate", "MaturityDate", "&Maturity Date", r++, 1);
  FixedList(P, g, src, "DBIRAType", "IRAType", "Account Type", AccountTypeItems(), AccountTypeCodes(),
            r, 0);
  FieldBox<TDBDateEdit>(P, g, src, "DBXdate", "Xdate", "X Date", r++, 1);
  FixedList(P, g, src, "DBStatus", "Status", "Status", {"Active", "Inactive", "Cancelled", "Pending"},
            {"A", "I", "C", "P"}, r, 0);
  FieldBox<TDBDateEdit>(P, g, src, "DBCommenceDate", "CommenceDate", "Comm. &Date", r++, 1);
  FixedList(P, g, src, "DBSubType", "SubType", "Type of Annuity", {"Fixed Annuity", "Indexed Annuity"}, {"0", "1"},
            r, 0);
  CheckBoxField(P, g, src, "DBIRAQStatus", "IRAQStatus", "&Qualified", r++, 4);
  TNannuity->addTab(PanelGeneral, QStringLiteral("&1 General"));

  // ---- 2 Indexed
  auto* indexed = new QWidget;
  indexed->setObjectName(QStringLiteral("IndexedPage"));
  // The rates at the left, the allocation list beside them as wide as the
  // user last left it.
  auto* ih = new QHBoxLayout(indexed);
  // The splitter divides the rates from the allocation panel. The panel's width is kept by
  // FormStorage1.
  IndexedSplitter = Named(new QSplitter(Qt::Horizontal, indexed), "IndexedSplitter");
  ih->addWidget(IndexedSplitter);
  auto* rates = new QWidget(IndexedSplitter);
  rates->setObjectName(QStringLiteral("IndexedRatesPanel"));
  auto* rv = new QVBoxLayout(rates);
  auto* ig = new QGridLayout;
  rv->addLayout(ig);
  rv->addStretch(1);
  FieldBox<TDBEdit>(rates, ig, src, "DBIndexPartRate", "IndexPartRate", "Participation &Rate", 0, 0);
  FieldBox<TDBEdit>(rates, ig, src, "DBIndexCapRate", "IndexCapRate", "&Participation Rate Cap", 1, 0);
  FieldBox<TDBEdit>(rates, ig, src, "DBYear1Bonus", "Year1Bonus", "&First Year Bonus ", 2, 0);
  AllocationPanel = new QWidget(IndexedSplitter);
  AllocationPanel->setObjectName(QStringLiteral("AllocationPanel"));
  auto* iv = new QVBoxLayout(AllocationPanel);
  iv->setContentsMargins(0, 0, 0, 0);
  AllocationGrid = Named(new TDBGrid(AllocationPanel), "AllocationGrid", QStringLiteral("Allocations"));
  // Both detail grids are read-only. Changes go only through the Add, Edit and Delete buttons and
  // their dialogs.
  AllocationGrid->setReadOnly(true);
  AllocationGrid->setDataSource(&DSaixalloc);
  iv->addWidget(AllocationGrid, 1);
  AllocationTotal = Named(new QLabel(AllocationPanel), "AllocationTotal", QStringLiteral("Allocation Total"));
  iv->addWidget(AllocationTotal);
  auto* ab = new QHBoxLayout;
  iv->addLayout(ab);
  AllocAddBtn = EditorButton(AllocationPanel, "AllocAddBtn", QStringLiteral("&Add"));
  AllocEditBtn = EditorButton(AllocationPanel, "AllocEditBtn", QStringLiteral("&Edit"));
  AllocDeleteBtn = EditorButton(AllocationPanel, "AllocDeleteBtn", QStringLiteral("&Delete"));
  for (QPushButton* b : {AllocAddBtn, AllocEditBtn, AllocDeleteBtn}) ab->addWidget(b);
  TNannuity->addTab(indexed, QStringLiteral("&2 Indexed"));

  // ---- 3 Notes
  Notes = AddNotesPage(TNannuity, "NotesPage", QStringLiteral("&3 Notes"), QStringLiteral("Comments"),
                       QStringLiteral("AnnuityNotes"), QStringLiteral("WPT"));

  // ---- 4 Surrender Charges
  auto* charges = new QWidget;
  charges->setObjectName(QStringLiteral("SurrenderPage"));
  auto* cv = new QVBoxLayout(charges);
  cv->addWidget(new QLabel(QStringLiteral("Surrender Charge Rates Years 1 to 10"), charges));
  auto* cg = new QGridLayout;
  cv->addLayout(cg);
  // Two columns of five. Example: y = 7 gives row 1, column 1, bound to SCharge7.
  for (int y = 1; y <= 10; ++y)
    FieldBox<TDBEdit>(charges, cg, src, QStringLiteral("DBSCharge%1").arg(y), QStringLiteral("SCharge%1").arg(y),
                      QString::number(y), (y - 1) % 5, (y - 1) / 5);
  cv->addStretch(1);
  TNannuity->addTab(charges, QStringLiteral("&4 Surrender Charges"));

  // ---- 5 Deposits
  auto* deposits = new QWidget;
  deposits->setObjectName(QStringLiteral("DepositsPage"));
  auto* dv = new QVBoxLayout(deposits);
  DepositGrid = Named(new TDBGrid(deposits), "DepositGrid", QStringLiteral("Deposits"));
  DepositGrid->setReadOnly(true);
  DepositGrid->setDataSource(&DSadeposit);
  dv->addWidget(DepositGrid, 1);
  auto* db = new QHBoxLayout;
  dv->addLayout(db);
  db->addWidget(new QLabel(QStringLiteral("TOTAL"), deposits));
  DepositTotal = Named(new QLabel(deposits), "DepositTotal", QStringLiteral("TOTAL"));
  db->addWidget(DepositTotal);
  db->addStretch(1);
  DepositAddBtn = EditorButton(deposits, "DepositAddBtn", QStringLiteral("&Add"), QStringLiteral("Add New Deposit"));
  DepositEditBtn =
      EditorButton(deposits, "DepositEditBtn", QStringLiteral("&Edit"), QStringLiteral("Edit Selected Deposit"));
  DepositDeleteBtn =
      EditorButton(deposits, "DepositDeleteBtn", QStringLiteral("&Delete"), QStringLiteral("Delete Selected Deposit"));
  DepositHelpBtn = EditorButton(deposits, "DepositHelpBtn", QStringLiteral("&Help"));
  for (QPushButton* b : {DepositAddBtn, DepositEditBtn, DepositDeleteBtn, DepositHelpBtn}) db->addWidget(b);
  TNannuity->addTab(deposits, QStringLiteral("&5 Deposits"));

  // ---- 6 Image Containers
  AddImagePage(TNannuity, pkAnnuity, QStringLiteral("&6 Image Containers"));
  // Save, Cancel, Commission and Help under the pages, in reach on every page.
  AddCommandBar(this);

  connect(OwnerBtn, &QPushButton::clicked, this, [this] { OwnerBtnClick(); });
  connect(DepositHelpBtn, &QPushButton::clicked, this, [this] { InvokeHelp(HelpContext); });
  // Mode 3 adds a new deposit, and mode 2 edits the current one.
  connect(DepositAddBtn, &QPushButton::clicked, this, [this] { EditAnnuityDeposit(3); });
  connect(DepositEditBtn, &QPushButton::clicked, this, [this] { EditAnnuityDeposit(2); });
  DepositGrid->OnDblClick = [this] { EditAnnuityDeposit(2); };
  AddGridLookMenu(DepositGrid, QStringLiteral("DepositGrid"));
  connect(DepositDeleteBtn, &QPushButton::clicked, this, [this] { DeleteDepositClick(); });
  connect(AllocAddBtn, &QPushButton::clicked, this, [this] { AddAllocationClick(); });
  connect(AllocEditBtn, &QPushButton::clicked, this, [this] { EditAllocationClick(); });
  connect(AllocDeleteBtn, &QPushButton::clicked, this, [this] { DeleteAllocationClick(); });
  // Only a change to SubType recomputes which tabs are enabled. All other field changes are
  // ignored.
  connect(&DSannuity, &TDataSource::dataChanged, this, [this](TField* f) {
    if (f && f->FieldName().compare(QLatin1String("SubType"), Qt::CaseInsensitive) == 0) updatePages();
  });
  connect(TNannuity, &QTabWidget::currentChanged, this, [this](int page) { TNannuityChange(page); });
  PanelGeneral->installEventFilter(this);
  // Resizing the allocation grid resets its two column widths in eventFilter.
  AllocationGrid->installEventFilter(this);

  FormStorage1 = new TFormStorage(this, QStringLiteral("AnnuityEditWindow"));
  FormStorage1->KeepScaling(PanelGeneral);
  KeepNotesView(*FormStorage1, Notes->Panel);
  // The grid look is kept under its own prefix, matching the menu added for DepositGrid.
  FormStorage1->KeepLook(DepositGrid, QStringLiteral("DepositGrid_"));
  FormStorage1->KeepSize(AllocationPanel, Qt::Horizontal);
  resize(780, 580);
  fmAnnuityEdit = this;
}

TfmAnnuityEdit::~TfmAnnuityEdit() {
  if (fmAnnuityEdit == this) fmAnnuityEdit = nullptr;
  // The tables are closed again here, so they are closed even when the form is destroyed without
  // FormClose.
  closeTables();
}

void TfmAnnuityEdit::FormCreate() {
  // Reset for each new window. Set when a deposit is saved or deleted.
  DetailChanged = false;
  try {
    // An error is shown, and the editor continues with whichever tables did open.
    OpenReferenceTables();
    DBaixdesc.Open();
  } catch (const std::exception& e) {
    MessageDlg(QStringLiteral("ERROR: ") + DataErrorText(e), mtError, mbOK);
  }
  TNannuity->setCurrentIndex(0);
  Notes->AttachTimer(QStringLiteral("AnnuityCommentsSBTimer"), this);
  FormStorage1->SetActive(true);
}

void TfmAnnuityEdit::FormShow() {
  // The detail tables follow the annuity, which the centre binds after the
  // editor was created.
  try {
    DBadeposit.Open();
    DBaixalloc.Open();
  } catch (const std::exception& e) {
    MessageDlg(QStringLiteral("ERROR: ") + DataErrorText(e), mtError, mbOK);
  }
  // Labels, formats and validators are set only on tables that opened.
  if (DBadeposit.Active()) {
    DBadeposit.FieldByName(QStringLiteral("UniqueID"))->setDisplayLabel(QStringLiteral("ID"));
    DBadeposit.FieldByName(QStringLiteral("DepositDate"))->setDisplayLabel(QStringLiteral("Date"));
    DBadeposit.FieldByName(QStringLiteral("TxType"))->setDisplayLabel(QStringLiteral("Tx. Type"));
    DBadeposit.FieldByName(QStringLiteral("DepositDate"))->setDisplayFormat(QStringLiteral("mm/dd/yyyy"));
    DBadeposit.FieldByName(QStringLiteral("Amount"))->setEditFormat(QStringLiteral("###,###,###.00##"));
    DBadeposit.FieldByName(QStringLiteral("Rate"))->setDisplayFormat(QStringLiteral("###.####%"));
    DBadeposit.FieldByName(QStringLiteral("Rate"))->setEditFormat(QStringLiteral("###.####"));
    // A deposit rate outside 0 to 100 is refused when entered.
    DBadeposit.FieldByName(QStringLiteral("Rate"))->OnValidate = [](TField& f) { checkRange(f, 0, 100); };
    // The key columns repeat the annuity's key, so they are hidden.
    for (const char* k : {"ClientID", "DependentID", "SequenceNo"})
      DepositGrid->setColumnVisible(QLatin1String(k), false);
  }
  if (DBaixalloc.Active()) {
    DBaixalloc.FieldByName(QStringLiteral("AllocationName"))->setDisplayLabel(QStringLiteral("Description"));
    DBaixalloc.FieldByName(QStringLiteral("AllocationPct"))->setDisplayLabel(QStringLiteral("Allocation %"));
    // allocMax_ is read when the check runs. Add and Edit set it before the dialog shows, so the
    // cap matches that moment's total.
    DBaixalloc.FieldByName(QStringLiteral("AllocationPct"))->OnValidate = [this](TField& f) {
      checkRange(f, 0, allocMax_);
    };
    for (const char* k : {"ClientID", "DependentID", "SequenceNo"})
      AllocationGrid->setColumnVisible(QLatin1String(k), false);
  }
  EnableCommissionButton();
  Notes->Load();
  Notes->ApplyDefaults();
  OKBtn->setEnabled(Editing(DSannuity));
  // Before this point updatePages returns at once, so SubType changes while the form is loading do
  // not touch the tabs.
  shown_ = true;
  updatePages();
  RefreshDepositTotal();
  RefreshAllocationTotal(true);
  if (QWidget* w = findChild<QWidget*>(QStringLiteral("DBNumber"))) w->setFocus();
}

void TfmAnnuityEdit::updatePages() {
  if (!shown_) return;
  const TDataSet* row = DSannuity.DataSet();
  // SubType "1" is the "Indexed Annuity" item of Type of Annuity. Any other value, or no active
  // row, counts as not indexed.
  const bool indexed = row && row->Active() && row->FieldByName(QStringLiteral("SubType"))->AsString() == "1";
  // The Indexed page opens only for an indexed annuity in EditMode 2.
  TNannuity->setTabEnabled(1, EditMode == 2 && indexed);
  // Deposits and image containers hang on the annuity's key.
  TNannuity->setTabEnabled(4, EditMode != 3);
  TNannuity->setTabEnabled(5, EditMode != 3);
}

void TfmAnnuityEdit::FormClose(TCloseAction& action) {
  (void)action;
  Notes->EnableTimer(false);
  if (editing(DBadeposit)) DBadeposit.Cancel();
  if (editing(DBaixalloc)) DBaixalloc.Cancel();
  closeTables();
}

void TfmAnnuityEdit::closeTables() {
  qSumAllocationPct.Close();
  CloseReferenceTables();
  for (TTable* t : {&DBadeposit, &DBaixalloc, &DBaixdesc}) t->Close();
}

// The page index chooses the focus target: 1 allocation grid, 2 notes text, 3 first surrender
// charge, 4 deposit grid, 5 images.
void TfmAnnuityEdit::TNannuityChange(int page) {
  QWidget* target = nullptr;
  switch (page) {
    case 1:
      // The allocation total is re-queried each time the Indexed page is entered.
      RefreshAllocationTotal(true);
      target = AllocationGrid;
      break;
    case 2: target = Notes->Panel->WPT; break;
    case 3: target = findChild<QWidget*>(QStringLiteral("DBSCharge1")); break;
    case 4: target = DepositGrid; break;
    case 5: target = Images; break;
    default: break;
  }
  if (target) target->setFocus();
}

void TfmAnnuityEdit::OwnerBtnClick() {
  TDataSet* row = DSannuity.DataSet();
  // Needs an open annuity row and the product centre window behind fmProductE1. Otherwise nothing
  // happens.
  if (!row || !row->Active() || !fmProductE1) return;
  QString name;
  QListWidget* list = fmProductE1->DependentList;
  // A selected dependent after the first entry supplies the name. Otherwise the client's
  // SearchName is used. If neither is available, Owner is set empty.
  if (list && list->currentRow() > 0 && list->currentItem()) name = list->currentItem()->text();
  else if (fmProductE1->DBlclient.Active() && !fmProductE1->DBlclient.IsEmpty())
    name = fmProductE1->DBlclient.FieldByName(QStringLiteral("SearchName"))->AsString();
  DataGuard([&] {
    // A browsing row is put into edit first, so clicking Owner alone starts an edit.
    if (row->State() == dsBrowse) row->Edit();
    row->FieldByName(QStringLiteral("Owner"))->setAsString(name);
  });
}

void TfmAnnuityEdit::CancelBtnClick() {
  TDataSet* row = DSannuity.DataSet();
  // The notes are stored before the discard question, whatever the answer.
  Notes->Store();
  if (row && editing(*row) && row->Modified()) {
    if (!ConfirmDiscard(DSannuity)) {
      // Resetting the result to mrNone keeps the editor open when the user declines to discard.
      SetModalResult(mrNone);
      return;
    }
  }
  SetModalResult(mrCancel);
}

void TfmAnnuityEdit::setKey(TDataSet& detail) {
  TDataSet* row = DSannuity.DataSet();
  // The annuity row must be open. The appended detail row gets its three key values.
  for (const char* k : {"ClientID", "DependentID", "SequenceNo"})
    detail.FieldByName(QLatin1String(k))->setValue(row->FieldByName(QLatin1String(k))->Value());
}

void TfmAnnuityEdit::EditAnnuityDeposit(int mode) {
  TDataSet* row = DSannuity.DataSet();
  // No deposits can be added or edited for an EditMode 3 annuity, and none without an open deposit
  // table.
  if (!row || !DBadeposit.Active() || EditMode == 3) return;
  TfmAdepositEdit* dlg = nullptr;
  try {
    dlg = CreateForm<TfmAdepositEdit>(this);
    dlg->DSadeposit.setDataSet(&DBadeposit);
    // Edit on an empty table also appends a row, under the caption "EditDeposit".
    if (mode == 3 || DBadeposit.IsEmpty()) {
      dlg->SetCaption(mode == 3 ? QStringLiteral("AddDeposit") : QStringLiteral("EditDeposit"));
      DBadeposit.Append();
      setKey(DBadeposit);
      // A new deposit starts at the annuity's current rate.
      if (mode == 3) DBadeposit.FieldByName(QStringLiteral("Rate"))->setValue(row->FieldByName(QStringLiteral("CurrentRate"))->Value());
    } else {
      dlg->SetCaption(QStringLiteral("EditDeposit"));
      DBadeposit.Edit();
    }
    if (dlg->ShowModal() == mrOk) {
      DetailChanged = true;
      // The question is asked only for a newly added deposit. Edited deposits never change the
      // annuity's value.
      if (mode == 3 && MessageDlg(QLatin1String(kUpdateCurrentValue), mtConfirmation, mbYesNo) == mrYes) {
        if (row->State() == dsBrowse) row->Edit();
        const QDate depositDate = DBadeposit.FieldByName(QStringLiteral("DepositDate"))->AsDate();
        TField* asOf = row->FieldByName(QStringLiteral("AsOf"));
        TField* rate = row->FieldByName(QStringLiteral("CurrentRate"));
        // Rate and As Of move to the deposit's when As Of is empty, the deposit is newer, or the
        // current rate is 0. An older deposit leaves them alone.
        if (asOf->IsNull() || depositDate > asOf->AsDate() || rate->AsFloat() == 0) {
          rate->setValue(DBadeposit.FieldByName(QStringLiteral("Rate"))->Value());
          asOf->setAsDate(depositDate);
        }
        TField* value = row->FieldByName(QStringLiteral("CurrentValue"));
        // Example: a current value of 10,000 plus a 2,500 deposit gives 12,500.
        value->setAsFloat(value->AsFloat() + DBadeposit.FieldByName(QStringLiteral("Amount"))->AsFloat());
      }
      // Saved detail rows can no longer be undone by cancelling the annuity.
      CancelBtn->setEnabled(false);
    } else if (editing(DBadeposit)) {
      DBadeposit.Cancel();
    }
    // Runs on both OK and Cancel, after the post or the cancel.
    DBadeposit.FlushBuffers();
  } catch (const std::exception& e) {
    ShowDataError(e);
    // After an error, a row still being edited is cancelled, so the deposit table is not left
    // mid-edit.
    if (editing(DBadeposit)) DBadeposit.Cancel();
  }
  // The dialog is freed on every path, including after an error.
  if (dlg) dlg->Free();
  RefreshDepositTotal();
}

void TfmAnnuityEdit::DeleteDepositClick() {
  if (!DBadeposit.Active() || DBadeposit.IsEmpty()) return;
  if (MessageDlg(QLatin1String(kDeleteDepositSure), mtConfirmation, mbYesNo) != mrYes) return;
  if (DataGuard([this] {
        DBadeposit.Delete();
        DetailChanged = true;
        DBadeposit.FlushBuffers();
      }))
    CancelBtn->setEnabled(false);
  RefreshDepositTotal();
}

void TfmAnnuityEdit::RefreshDepositTotal() {
  double total = 0;
  TDataSet* row = DSannuity.DataSet();
  if (row && row->Active() && DBadeposit.Active()) {
    // A local query per refresh, keyed by the current annuity. On failure, or with no open tables,
    // the total shows as 0.
    TQuery q;
    q.setDatabaseName(QStringLiteral("dbKLDS"));
    q.setSQL(QStringLiteral("select sum(Amount) as colTotal from adeposit where clientid = :c and dependentid = :d "
                            "and sequenceno = :s"));
    q.ParamByName(QStringLiteral("c"))->setAsInteger(row->FieldByName(QStringLiteral("ClientID"))->AsInteger());
    q.ParamByName(QStringLiteral("d"))->setAsInteger(row->FieldByName(QStringLiteral("DependentID"))->AsInteger());
    q.ParamByName(QStringLiteral("s"))->setAsInteger(row->FieldByName(QStringLiteral("SequenceNo"))->AsInteger());
    DataGuard([&] {
      q.Open();
      total = q.FieldByName(QStringLiteral("colTotal"))->AsFloat();
      q.Close();
    });
  }
  // The sum is rounded to the cent only when shown.
  DepositTotal->setText(FormatFloat(QStringLiteral("$#,##0.00;($#,##0.00)"), total));
}

double TfmAnnuityEdit::AllocationSum() {
  TDataSet* row = DSannuity.DataSet();
  if (!row || !row->Active()) return 0;
  // Closing first lets the new parameter values take effect on Open. The query is left open, so
  // RefreshAllocationTotal(false) can read it.
  qSumAllocationPct.Close();
  for (const char* k : {"ClientID", "DependentID", "SequenceNo"})
    qSumAllocationPct.ParamByName(QString::fromLatin1(k).toLower())
        ->setAsInteger(row->FieldByName(QLatin1String(k))->AsInteger());
  qSumAllocationPct.Open();
  return qSumAllocationPct.FieldByName(QStringLiteral("colTotal"))->AsFloat();
}

void TfmAnnuityEdit::RefreshAllocationTotal(bool reopen) {
  double total = 0;
  if (reopen) {
    // If the query fails, the label keeps its previous text and colour.
    if (!DataGuard([&] { total = AllocationSum(); })) return;
  } else if (qSumAllocationPct.Active()) {
    total = qSumAllocationPct.FieldByName(QStringLiteral("colTotal"))->AsFloat();
  }
  AllocationTotal->setText(FormatFloat(QStringLiteral("###.####"), total) + QLatin1Char('%'));
  // Red below 100 and black at 100 or more. Example: 99.5 shows red.
  AllocationTotal->setStyleSheet(total >= 100 - 1e-9 ? QStringLiteral("color: black") : QStringLiteral("color: red"));
}

void TfmAnnuityEdit::AddAllocationClick() {
  if (EditMode == 3) {
    MessageDlg(QLatin1String(kNewAllocationsNot), mtWarning, mbOK);
    return;
  }
  if (!DBaixalloc.Active()) return;
  double total = 0;
  if (!DataGuard([&] { total = AllocationSum(); })) return;
  // Example: allocations of 60 and 40 sum to 100, so a further add is refused.
  if (total >= 100 - 1e-9) {
    MessageDlg(QLatin1String(kAllocationsAlready100), mtError, mbOK);
    RefreshAllocationTotal(true);
    return;
  }
  auto* dlg = new TfmAIXAllocEdit(DSaixalloc, DSaixdesc, this);
  dlg->DoCreate();
  // The cap is what remains. Example: a total of 60 gives 40. The new row starts at 40, and its
  // check refuses anything above 40.
  allocMax_ = 100 - total;
  if (DataGuard([&] {
        DBaixalloc.Append();
        setKey(DBaixalloc);
        DBaixalloc.FieldByName(QStringLiteral("AllocationName"))->setAsString(QString());
        DBaixalloc.FieldByName(QStringLiteral("AllocationPct"))->setAsFloat(allocMax_);
      })) {
    if (dlg->ShowModal() == mrOk) {
      // If the post fails, the row is cancelled. Each step has its own guard.
      if (!DataGuard([this] { DBaixalloc.Post(); })) DataGuard([this] { DBaixalloc.Cancel(); });
    } else if (editing(DBaixalloc)) {
      DBaixalloc.Cancel();
    }
  }
  RefreshAllocationTotal(true);
  dlg->Free();
}

void TfmAnnuityEdit::EditAllocationClick() {
  if (EditMode == 3) {
    MessageDlg(QLatin1String(kSaveAndReopenAnnuity), mtWarning, mbOK);
    return;
  }
  if (!DBaixalloc.Active() || DBaixalloc.IsEmpty()) return;
  auto* dlg = new TfmAIXAllocEdit(DSaixalloc, DSaixdesc, this);
  dlg->DoCreate();
  double total = 0;
  TField* pct = DBaixalloc.FieldByName(QStringLiteral("AllocationPct"));
  const double old = pct->AsFloat();
  if (DataGuard([&] { total = AllocationSum(); })) {
    qSumAllocationPct.Close();
    // The other rows' share is taken out. Example: total 100 with this row at 30 gives a cap of
    // 30.
    allocMax_ = 100 - (total - old);
    if (DataGuard([this] { DBaixalloc.Edit(); })) {
      if (dlg->ShowModal() == mrOk) {
        DataGuard([&] {
          DBaixalloc.Post();
          // If the sum still exceeds 100 after posting, the old percentage is restored. The cap is
          // set to 100 first, so the old value passes its check.
          if (AllocationSum() > 100 + 1e-9) {
            MessageDlg(QLatin1String(kTotalExceeds100), mtWarning, mbOK);
            allocMax_ = 100;
            DBaixalloc.Edit();
            pct->setAsFloat(old);
            DBaixalloc.Post();
          } else {
            const QString name = DBaixalloc.FieldByName(QStringLiteral("AllocationName"))->AsString();
            // A typed description not yet in AIXDESC is added there, so it appears in the list
            // next time.
            if (!name.isEmpty() && DBaixdesc.Active() && !DBaixdesc.FindKey({name})) {
              DBaixdesc.Append();
              DBaixdesc.FieldByName(QStringLiteral("Description"))->setAsString(name);
              DBaixdesc.Post();
            }
          }
        });
        // Anything left in edit by a failure is cancelled.
        if (editing(DBaixalloc)) DataGuard([this] { DBaixalloc.Cancel(); });
      } else if (editing(DBaixalloc)) {
        DBaixalloc.Cancel();
      }
    }
  }
  RefreshAllocationTotal(true);
  dlg->Free();
}

void TfmAnnuityEdit::DeleteAllocationClick() {
  if (!DBaixalloc.Active() || DBaixalloc.IsEmpty()) return;
  // Errors come back through DataGuard. The total is refreshed either way.
  DataGuard([this] { DBaixalloc.Delete(); });
  RefreshAllocationTotal(true);
}

bool TfmAnnuityEdit::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonDblClick && watched == PanelGeneral) AskPanelScaling(PanelGeneral);
  if (e->type() == QEvent::Resize && watched == AllocationGrid) {
    // Description takes 70% of the list, the percentage 25%.
    const int w = AllocationGrid->width() - 4;
    AllocationGrid->setColumnWidthOf(QStringLiteral("AllocationName"), int(w * 0.7));
    AllocationGrid->setColumnWidthOf(QStringLiteral("AllocationPct"), int(w * 0.25));
  }
  // The event is never consumed. The base editor's filter still runs.
  return TProductEditor::eventFilter(watched, e);
}

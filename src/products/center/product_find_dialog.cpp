/*
 * Implements two modal dialogs of the Product Control Center and the centre's menu handlers that
 * run them. The find dialog points its grid at whichever of the centre's product tables the chosen
 * category names, and moves that table's cursor as the search text changes. On OK it copies the
 * row's ClientID, DependentID and SequenceNo into public fields, which the caller reads after
 * ShowModal returns. ByAccountNumber1Click puts all six tables on the ByNumber index while the
 * dialog is open, then restores the default index before reloading the person's products. The
 * deposit-move dialog opens its own read-only STOCK table and, once confirmed, rewrites the key of
 * every SDEPOSIT row of the source holding to the chosen holding.
 */
#include "products/center/product_find_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/form_storage.h"
#include "products/center/product_center_window.h"
#include "products/center/product_kinds.h"

namespace {
// Parallel to kCategories: combo index i maps to kCategoryKinds[i], and both hold six entries, the
// bound that CategoryKind checks.
const int kCategoryKinds[] = {pkPolicy, pkAnnuity, pkStock, pkVAnnuity, pkVLife, pkOtherAsset};
const char* const kCategories[] = {"Policy",        "Fixed Annuity", "Stock/Fund",
                                   "Variable Annuity", "Variable Life", "Other Assets/Liabilities"};
}  // namespace

// ------------------------------------------------------------------ find

int TfmProductFind::CategoryKind(int index) { return index >= 0 && index < 6 ? kCategoryKinds[index] : 0; }

// The dialog keeps a reference to the centre whose tables it browses, so it must not outlive the
// centre.
TfmProductFind::TfmProductFind(TfmProductE1& centre) : TForm(&centre), centre_(centre) {
  setObjectName(QStringLiteral("fmProductFind"));
  SetCaption(QStringLiteral("Find Product"));
  HelpContext = kProductCenterHelpContext;
  auto* root = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  auto* catLabel = new QLabel(QStringLiteral("&Product Category"), this);
  CategoryList = Named(new QComboBox(this), "CategoryList", QStringLiteral("Product Category"));
  for (const char* c : kCategories) CategoryList->addItem(QString::fromLatin1(c));
  CategoryList->setMaxVisibleItems(5);
  catLabel->setBuddy(CategoryList);
  auto* searchLabel = new QLabel(QStringLiteral("&Search Value"), this);
  Edit1 = Named(new QLineEdit(this), "Edit1", QStringLiteral("Search Value"));
  Edit1->setMaxLength(20);
  searchLabel->setBuddy(Edit1);
  row->addWidget(catLabel);
  row->addWidget(CategoryList);
  row->addWidget(searchLabel);
  row->addWidget(Edit1, 1);
  BitBtn1 = Named(new QPushButton(QStringLiteral("&OK"), this), "BitBtn1");
  BitBtn2 = Named(MakeModalButton(this, QStringLiteral("&Cancel"), mrCancel, false, true), "BitBtn2");
  row->addWidget(BitBtn1);
  row->addWidget(BitBtn2);
  root->addLayout(row);
  DBGrid1 = Named(new TDBGrid(this), "DBGrid1", QStringLiteral("Products"));
  DBGrid1->setReadOnly(true);
  // The grid shows whatever table DataSource1 is pointed at; SelectCategoryTable switches it when
  // the category changes.
  DBGrid1->setDataSource(&DataSource1);
  root->addWidget(DBGrid1, 1);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { OkClick(); });
  // Double-clicking a row acts like OK.
  DBGrid1->OnDblClick = [this] { OkClick(); };
  connect(CategoryList, &QComboBox::currentIndexChanged, this, [this] { SelectCategoryTable(); });
  // Incremental search: each keystroke moves the current table to the nearest key. An empty text,
  // or a data set that is not a TTable, leaves the cursor where it is.
  connect(Edit1, &QLineEdit::textChanged, this, [this](const QString& text) {
    auto* t = dynamic_cast<TTable*>(DataSource1.DataSet());
    if (t && !text.isEmpty()) t->FindNearest({text});
  });
  {
    // The signal is blocked so that setting the default index does not select a table from the
    // constructor; FormShow does that.
    QSignalBlocker block(CategoryList);
    CategoryList->setCurrentIndex(3);  // "Variable Annuity" until one was used
  }
  // Registers the category index and the grid's columns with the storage, which is made active
  // only in FormShow.
  FormStorage1 = new TFormStorage(this, QStringLiteral("ProductFindWindow"));
  FormStorage1->KeepChoice(CategoryList, QStringLiteral("CategoryListIndex"));
  FormStorage1->KeepColumns(DBGrid1);
  resize(700, 400);
}

TfmProductFind::~TfmProductFind() = default;

// Storage is activated before the table is selected, so SelectCategoryTable uses whatever category
// index is current at that point.
void TfmProductFind::FormShow() {
  FormStorage1->SetActive(true);
  SelectCategoryTable();
  Edit1->setFocus();
}

// Nothing to release: the browsed tables belong to the centre and stay open.
void TfmProductFind::FormClose(TCloseAction& action) { (void)action; }

// Points the grid at the centre's table for the selected category. An index outside 0..5 gives
// kind 0. A null or closed table is attached but not positioned. Otherwise the cursor goes to the
// nearest match of the search text, or to the first row when the text is empty.
void TfmProductFind::SelectCategoryTable() {
  TTable* t = centre_.ProductTable(CategoryKind(CategoryList->currentIndex()));
  DataSource1.setDataSet(t);
  if (!t || !t->Active()) return;
  if (!Edit1->text().isEmpty())
    t->FindNearest({Edit1->text()});
  else
    t->First();
}

void TfmProductFind::OkClick() {
  TDataSet* t = DataSource1.DataSet();
  // Returns without a modal result, so the dialog stays open.
  if (!t || !t->Active() || t->IsEmpty()) return;  // nothing to choose
  ClientID = t->FieldByName(QStringLiteral("ClientID"))->AsInteger();
  // DependentID and SequenceNo are narrowed to 16 bits to match the public fields.
  DependentID = int16_t(t->FieldByName(QStringLiteral("DependentID"))->AsInteger());
  SequenceNo = int16_t(t->FieldByName(QStringLiteral("SequenceNo"))->AsInteger());
  SetModalResult(mrOk);
}

// Searches by account number across the centre's six product tables. ByNumber is set before the
// dialog opens, so its search and grid order follow account numbers. It is cleared afterwards
// whether or not OK was chosen.
void TfmProductE1::ByAccountNumber1Click() {
  const QList<TTable*> tables = {&DBpolicy, &DBannuity, &DBstock, &DBvann, &DBvlife, &DBoasset};
  for (TTable* t : tables) t->setIndexName(QStringLiteral("ByNumber"));
  // Stays 0 on Cancel, so no product is selected below, while the Current* keys keep their
  // previous values.
  int kind = 0;
  {
    TfmProductFind* dlg = CreateForm<TfmProductFind>(*this);
    if (dlg->ShowModal() == mrOk) {
      CurrentClientID = dlg->ClientID;
      CurrentDependentID = dlg->DependentID;
      CurrentSequenceNo = dlg->SequenceNo;
      kind = TfmProductFind::CategoryKind(dlg->CategoryList->currentIndex());
    }
    // The key fields were copied above, so the dialog can be freed before the indexes are
    // restored.
    dlg->Free();
  }
  for (TTable* t : tables) t->setIndexName(QString());
  // The list is reloaded even after Cancel. A product is selected only when both the sequence
  // number and the kind are known. Example: OK on a Stock/Fund row with SequenceNo 2 gives kind
  // pkStock (3) and SelectProduct(2, 3).
  LoadClientProducts();
  if (CurrentSequenceNo >= 1 && kind >= 1) SelectProduct(CurrentSequenceNo, kind);
}

// ------------------------------------------------------------------ deposit move

TfmDepositMove::TfmDepositMove(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmDepositMove"));
  SetCaption(QStringLiteral("Move Deposits"));
  HelpContext = kProductCenterHelpContext;
  auto* root = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("&Search"), this);
  SearchText = Named(new QLineEdit(this), "SearchText", QStringLiteral("Search"));
  label->setBuddy(SearchText);
  OkBtn = Named(new QPushButton(QStringLiteral("&OK"), this), "OkBtn");
  CancelBtn = Named(MakeModalButton(this, QStringLiteral("&Cancel"), mrCancel, false, true), "CancelBtn");
  row->addWidget(label);
  row->addWidget(SearchText, 1);
  row->addWidget(OkBtn);
  row->addWidget(CancelBtn);
  root->addLayout(row);
  RxDBGrid1 = Named(new TDBGrid(this), "RxDBGrid1", QStringLiteral("Holdings"));
  RxDBGrid1->setReadOnly(true);
  RxDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The dialog browses its own STOCK table, separate from the centre's tables.
  DataSource1.setDataSet(&DBstock);
  RxDBGrid1->setDataSource(&DataSource1);
  RxDBGrid1->setColumns({{QStringLiteral("Number")},
                         {QStringLiteral("TxDate"), QStringLiteral("Acct. Open")},
                         {QStringLiteral("CUSIP")},
                         {QStringLiteral("FundCode"), QStringLiteral("Fund #")},
                         {QStringLiteral("QSymbol")},
                         {QStringLiteral("ProductType")},
                         {QStringLiteral("Company")},
                         {QStringLiteral("ClientID"), QStringLiteral("Client ID")},
                         {QStringLiteral("DependentID"), QStringLiteral("Dep. ID")},
                         {QStringLiteral("SequenceNo"), QStringLiteral("Seq #")}});
  root->addWidget(RxDBGrid1, 1);
  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(SearchText, &QLineEdit::textChanged, this, [this](const QString& text) {
    // Typing before the table is open does nothing.
    if (DBstock.Active() && !text.isEmpty()) DBstock.FindNearest({text});
  });
  // DBstock is read-only on dbKLDS under the ByNumber index; FormShow opens it and FormClose or
  // the destructor closes it.
  DeclareTables({{DBstock, "dbKLDS", "STOCK", {.indexName = "ByNumber", .readOnly = true}}});
  resize(760, 420);
}

TfmDepositMove::~TfmDepositMove() {
  if (DBstock.Active()) DBstock.Close();
}

void TfmDepositMove::FormShow() {
  if (!DBstock.Active()) DBstock.Open();
  SearchText->setFocus();
}

void TfmDepositMove::FormClose(TCloseAction& action) {
  (void)action;
  if (DBstock.Active()) DBstock.Close();
}

// Every path ends in mrOk, including No, an empty or closed table, the same holding and a database
// error.
void TfmDepositMove::OkBtnClick() {
  if (MessageDlg(QString::fromLatin1(kAreYouSure), mtConfirmation, mbYesNo) == mrYes && DBstock.Active() &&
      !DBstock.IsEmpty()) {
    const int32_t id = DBstock.FieldByName(QStringLiteral("ClientID"))->AsInteger();
    const int dep = DBstock.FieldByName(QStringLiteral("DependentID"))->AsInteger();
    const int seq = DBstock.FieldByName(QStringLiteral("SequenceNo"))->AsInteger();
    // Choosing the source holding itself only shows a message and updates nothing.
    if (id == SourceClientID && dep == SourceDependentID && seq == SourceSequenceNo) {
      MessageDlg(QString::fromLatin1(kSameTargetProduct), mtInformation, mbOK);
    } else if (SourceKind == pkStock) {
      try {
        TQuery q;
        q.setDatabaseName(QStringLiteral("dbKLDS"));
        // Rewrites the three-part key of every SDEPOSIT row of the source holding to the target's
        // key. Example: source 120/0/3 and target 57/1/2 make every deposit of 120/0/3 belong to
        // 57/1/2.
        q.SQL() << QStringLiteral("UPDATE SDEPOSIT SET ClientID = :pid, DependentID = :pdep, ")
                << QStringLiteral("SequenceNo = :pseq ")
                << QStringLiteral("WHERE ClientID = :poid and DependentID = :podep ")
                << QStringLiteral("and SequenceNo = :poseq");
        q.ParamByName(QStringLiteral("pid"))->setAsInteger(id);
        q.ParamByName(QStringLiteral("pdep"))->setAsInteger(dep);
        q.ParamByName(QStringLiteral("pseq"))->setAsInteger(seq);
        q.ParamByName(QStringLiteral("poid"))->setAsInteger(SourceClientID);
        q.ParamByName(QStringLiteral("podep"))->setAsInteger(SourceDependentID);
        q.ParamByName(QStringLiteral("poseq"))->setAsInteger(SourceSequenceNo);
        q.ExecSQL();  // one statement: all rows move or none
      } catch (const EDatabaseError& e) {
        // The error is shown and the dialog still closes.
        MessageDlg(e.Message(), mtError, mbOK);
      }
    }
  }
  SetModalResult(mrOk);
}

// Runs only when the list has a current row whose Typ is pkStock. That row's ID, Dep and Seq
// become the source key.
void TfmProductE1::MoveDeposits1Click() {
  if (listEmpty() || MTProduct.FieldByName(QStringLiteral("Typ"))->AsInteger() != pkStock) return;
  TfmDepositMove* dlg = CreateForm<TfmDepositMove>(this);
  dlg->SourceKind = int16_t(MTProduct.FieldByName(QStringLiteral("Typ"))->AsInteger());
  dlg->SourceClientID = MTProduct.FieldByName(QStringLiteral("ID"))->AsInteger();
  dlg->SourceDependentID = int16_t(MTProduct.FieldByName(QStringLiteral("Dep"))->AsInteger());
  dlg->SourceSequenceNo = int16_t(MTProduct.FieldByName(QStringLiteral("Seq"))->AsInteger());
  dlg->ShowModal();
  dlg->Free();
  // The holdings' totals changed: show them now rather than at the next
  // change of person.
  BuildProductList();
}

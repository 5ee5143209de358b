/*
 * Lists every product of one category in account-number order, with the check receipts and
 * disbursements of the current product in a detail grid below. The CategoryList index picks the
 * product table through kCategoryTables. DBppay is a detail of DSproduct on ClientID, DependentID
 * and SequenceNo, and is filtered by FileType = index + 1, so all categories share one PCRD table.
 * DBclient supplies the calculated Insured name of each product row. FormShow opens the client and
 * receipt tables and then calls CategoryListClick to open the product table. FormClose closes all
 * three and frees the window, and the destructor clears the global pointer.
 */
#include "products/receipts/product_crd_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "core/main/main_window.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_link.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_storage.h"
#include "platform/ui/grid_look.h"
#include "products/center/product_center_window.h"
#include "products/receipts/payment_edit_dialog.h"

// The destructor clears this when it points at the window being destroyed.
TfmProductCRD* fmProductCRD = nullptr;

namespace {

// The entries are in CategoryList's item order, and index + 1 is the receipt FileType. For
// example, "Variable Annuity" at index 3 gives "VANN" and FileType 4.
const char* const kCategoryTables[] = {"POLICY", "ANNUITY", "STOCK", "VANN", "VLIFE"};

}  // namespace

TfmProductCRD::TfmProductCRD(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmProductCRD"));
  SetCaption(QStringLiteral("Check Receipts and Disbursements"));
  HelpContext = kProductCRDHelpContext;
  // DBproduct starts on the first category's table; CategoryListClick replaces the table name
  // before any use.
  DeclareTables({
      {DBclient, "dbKLDS", "LCLIENT", {.readOnly = true}},
      {DBproduct, "dbKLDS", QLatin1String(kCategoryTables[0]), {.indexName = "ByNumber"}},
  });
  // Insured is a 40-character calculated field that DBproductCalcFields fills from LCLIENT. It is
  // added before the table is first opened.
  DBproduct.AddCalcField(QStringLiteral("Insured"), ftString, 40);
  DBproduct.OnCalcFields = [this](TDataSet& ds) { DBproductCalcFields(ds); };
  DSproduct.setDataSet(&DBproduct);
  // DSproduct is bound to DBproduct before this declaration, because DBppay names it as its
  // master.
  DeclareTables({
      {DBppay, "dbKLDS", "PCRD", {.source = &DSppay, .master = &DSproduct, .masterFields = "ClientID;DependentID;SequenceNo"}},
  });

  auto* lay = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  // Puts a caption on the top row with the control as its buddy, so the caption's & shortcut
  // focuses the control, then adds the control.
  auto label = [this, top](const char* caption, QWidget* buddy) {
    auto* l = new QLabel(QString::fromLatin1(caption), this);
    l->setBuddy(buddy);
    top->addWidget(l);
    top->addWidget(buddy);
  };
  CategoryList = Named(new QComboBox(this), "CategoryList", QStringLiteral("Category"));
  CategoryList->addItems({"Policy", "Fixed Annuity", "Stock/Fund", "Variable Annuity", "Variable Life"});
  label("Ca&tegory", CategoryList);
  EditNumber = Named(new QLineEdit(this), "EditNumber", QStringLiteral("Account #"));
  label("Acc&ount #", EditNumber);
  ShowDeposits = Named(new QCheckBox(QStringLiteral("&Show Detail"), this), "ShowDeposits");
  ShowDeposits->setChecked(true);
  top->addWidget(ShowDeposits);
  top->addStretch();
  CloseBtn = Named(new QPushButton(QStringLiteral("&Close"), this), "CloseBtn");
  top->addWidget(CloseBtn);
  lay->addLayout(top);

  auto* split = Splitter1 = new QSplitter(Qt::Vertical, this);
  split->setObjectName(QStringLiteral("Splitter1"));
  ProductGrid = Named(new TDBGrid(split), "ProductGrid", QStringLiteral("Products"));
  ProductGrid->setReadOnly(true);
  ProductGrid->setDataSource(&DSproduct);
  // Every product table has these columns, and the receipts are the same
  // table in every category: the columns are set once, so a category change
  // reopens the tables under the order, widths and hidden columns the user
  // gave the grids (and those of the last run).
  ProductGrid->setColumns({{QStringLiteral("Number"), QStringLiteral("Number")},
                           {QStringLiteral("Insured"), QStringLiteral("Insured")},
                           {QStringLiteral("Company"), QStringLiteral("Company")},
                           {QStringLiteral("ProductType"), QStringLiteral("Product Type")}});
  // A highlighted row is white on red. A row with DependentID 0 is navy, and any other row is blue
  // italic.
  ProductGrid->OnGetCellParams = [](const TDBGridRow& row, TField*, TCellParams& p) {
    if (p.Highlight) {
      p.Foreground = Qt::white;
      p.Background = Qt::red;
    } else if (row.Value(QStringLiteral("DependentID")).toInt() == 0) {
      p.Foreground = QColor(0, 0, 128);
    } else {
      p.Foreground = Qt::blue;
      p.Font.setItalic(true);
    }
  };
  PanelBottomClient = new QWidget(split);
  PanelBottomClient->setObjectName(QStringLiteral("PanelBottomClient"));
  auto* bl = new QVBoxLayout(PanelBottomClient);
  bl->setContentsMargins(0, 0, 0, 0);
  TxGrid = Named(new TDBGrid(PanelBottomClient), "TxGrid", QStringLiteral("Receipts and Disbursements"));
  TxGrid->setReadOnly(true);
  TxGrid->setDataSource(&DSppay);
  TxGrid->setColumns({{QStringLiteral("DateRecv"), QStringLiteral("Date Recv.")},
                      {QStringLiteral("CheckNo"), QStringLiteral("Check/Cert. #")},
                      {QStringLiteral("Amount"), QStringLiteral("Amount")},
                      {QStringLiteral("CommissionAmt"), QStringLiteral("Comm. $")},
                      {QStringLiteral("SentTo"), QStringLiteral("Sent To")},
                      {QStringLiteral("DateSent"), QStringLiteral("Date Sent")},
                      {QStringLiteral("SendMethod"), QStringLiteral("How Sent")},
                      {QStringLiteral("DateEntered"), QStringLiteral("Last Changed")}});
  bl->addWidget(TxGrid, 1);
  auto* buttons = new QHBoxLayout;
  AddBtn = Named(new QPushButton(QStringLiteral("&Add"), PanelBottomClient), "AddBtn");
  EditBtn = Named(new QPushButton(QStringLiteral("&Edit"), PanelBottomClient), "EditBtn");
  DeleteBtn = Named(new QPushButton(QStringLiteral("&Delete"), PanelBottomClient), "DeleteBtn");
  SetObjectTag(AddBtn, 1);
  SetObjectTag(EditBtn, 2);
  for (QPushButton* b : {AddBtn, EditBtn, DeleteBtn}) buttons->addWidget(b);
  buttons->addStretch();
  bl->addLayout(buttons);
  lay->addWidget(split, 1);

  // activated fires only on a user's choice, not on setCurrentIndex. That is why FormShow calls
  // CategoryListClick itself.
  connect(CategoryList, qOverload<int>(&QComboBox::activated), this, [this] { CategoryListClick(); });
  // Each keystroke in the account box moves the product grid.
  connect(EditNumber, &QLineEdit::textChanged, this, [this] { EditNumberChange(); });
  connect(ShowDeposits, &QCheckBox::toggled, this, [this] { ShowDepositsClick(); });
  connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(1); });
  connect(EditBtn, &QPushButton::clicked, this, [this] { AddBtnClick(2); });
  TxGrid->OnDblClick = [this] { AddBtnClick(2); };
  connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
  ProductGrid->OnDblClick = [this] { ProductGridDblClick(); };
  connect(CloseBtn, &QPushButton::clicked, this, [this] { Close(); });
  AddGridLookMenu(ProductGrid, QStringLiteral("ProductGrid"));
  AddGridLookMenu(TxGrid, QStringLiteral("TxGrid"));
  FormStorage1 = new TFormStorage(this, QStringLiteral("CRDWindow"));
  // The detail panel's height is stored as "DetailHeight" and comes back on the next run.
  FormStorage1->KeepSize(PanelBottomClient, Qt::Vertical, QStringLiteral("DetailHeight"));
  FormStorage1->KeepLook(ProductGrid, QStringLiteral("ProductGrid"));
  FormStorage1->KeepLook(TxGrid, QStringLiteral("TxGrid"));
  FormStorage1->KeepColumns(ProductGrid);
  FormStorage1->KeepColumns(TxGrid);
  // FormCreate sets index 3 before it activates the storage, so a stored index replaces it.
  // Without a stored index, Variable Annuity is shown.
  FormStorage1->KeepChoice(CategoryList, QStringLiteral("CategoryListIndex"));
  resize(780, 480);
}

// The detail table is closed before its master, then the lookup table.
TfmProductCRD::~TfmProductCRD() {
  DBppay.Close();
  DBproduct.Close();
  DBclient.Close();
  if (fmProductCRD == this) fmProductCRD = nullptr;
}

void TfmProductCRD::FormCreate() {
  CategoryList->setCurrentIndex(3);  // until one was used
  FormStorage1->SetActive(true);
}

// A failure opening the tables is shown by DataGuard, and CategoryListClick still runs. Formats
// are set once, right after the receipts table opens.
void TfmProductCRD::FormShow() {
  DataGuard([this] {
    DBclient.Open();
    DBppay.Open();
    SetReceiptFieldFormats(DBppay);
  });
  CategoryListClick();
  EditNumber->setFocus();
}

void TfmProductCRD::FormActivate() { EditNumber->setFocus(); }

// Placement is saved before the tables close. caFree deletes the window, and its destructor clears
// fmProductCRD.
void TfmProductCRD::FormClose(TCloseAction& action) {
  FormStorage1->SavePlacement();
  DBclient.Close();
  DBproduct.Close();
  DBppay.Close();
  action = caFree;
}

// Runs for each product row, looking up LCLIENT by (ClientID, DependentID). If the client table is
// closed or has no such key, the name is "Unknown"; for example, row 42/1 with no LCLIENT entry
// shows Unknown.
void TfmProductCRD::DBproductCalcFields(TDataSet& ds) {
  const int id = ds.FieldByName(QStringLiteral("ClientID"))->AsInteger();
  const int dep = ds.FieldByName(QStringLiteral("DependentID"))->AsInteger();
  QString name = QStringLiteral("Unknown");
  if (DBclient.Active() && DBclient.FindKey({id, dep}))
    name = DBclient.FieldByName(QStringLiteral("SearchName"))->AsString();
  ds.FieldByName(QStringLiteral("Insured"))->setAsString(name);
}

// A current index of -1 means nothing is chosen, and nothing changes. Grid updates stay off while
// the table is swapped, and are turned back on even if the reopen failed.
void TfmProductCRD::CategoryListClick() {
  const int index = CategoryList->currentIndex();
  if (index < 0) return;
  TBusyCursor busy;
  ProductGrid->setUpdatesEnabled(false);
  DataGuard([&] {
    // The table must be closed before its name and index can change. It reopens on ByNumber so
    // FindNearest searches by account number.
    DBproduct.Close();
    DBproduct.setTableName(QLatin1String(kCategoryTables[index]));
    DBproduct.setIndexName(QStringLiteral("ByNumber"));
    DBproduct.Open();
    // For example, Stock/Fund at index 2 gives "FileType = 3".
    DBppay.setFilter(QStringLiteral("FileType = ") + QString::number(index + 1));
    DBppay.setFiltered(true);
    // With a number already typed, the new category opens at that number; otherwise it opens at
    // the first product.
    if (!EditNumber->text().isEmpty())
      gotoNumber();
    else
      DBproduct.First();
  });
  ProductGrid->setUpdatesEnabled(true);
}

// Uses the ByNumber index, so the cursor lands on the typed number or on the nearest one in index
// order.
void TfmProductCRD::gotoNumber() { DBproduct.FindNearest({EditNumber->text()}); }

void TfmProductCRD::EditNumberChange() {
  // An empty box leaves the cursor where it is, and nothing is searched before the product table
  // opens.
  if (EditNumber->text().isEmpty() || !DBproduct.Active()) return;
  DataGuard([this] { gotoNumber(); });
}

// Hiding the panel also hides the Add, Edit and Delete buttons.
void TfmProductCRD::ShowDepositsClick() { PanelBottomClient->setVisible(ShowDeposits->isChecked()); }

// Both tables must be open. Add also needs a current product, because the new row takes its key.
void TfmProductCRD::AddBtnClick(int mode) {
  if (!DBproduct.Active() || !DBppay.Active()) return;
  if (mode == 1 && DBproduct.IsEmpty()) return;  // no product to add a receipt to
  TReceiptProduct p;
  p.Number = DBproduct.FieldByName(QStringLiteral("Number"))->AsString();
  p.ClientID = DBproduct.FieldByName(QStringLiteral("ClientID"))->AsInteger();
  p.DependentID = int16_t(DBproduct.FieldByName(QStringLiteral("DependentID"))->AsInteger());
  p.SequenceNo = int16_t(DBproduct.FieldByName(QStringLiteral("SequenceNo"))->AsInteger());
  // FileType comes from the category, matching the detail filter, so a new receipt stays visible
  // under this product.
  p.FileType = CategoryList->currentIndex() + 1;
  const QString heading = p.Number + QStringLiteral(" - ") + DBproduct.FieldByName(QStringLiteral("Insured"))->AsString();
  EditReceipt(this, DBppay, mode, p, heading);
  // Clearing the box fires EditNumberChange, which returns on empty text, so the product stays
  // selected.
  EditNumber->clear();
  EditNumber->setFocus();
}

void TfmProductCRD::DeleteBtnClick() {
  // Checks the detail rows only, that is, the current product's receipts in this category.
  if (!DBppay.Active() || DBppay.IsEmpty()) {
    MessageDlg(QString::fromLatin1(kNoRecordsToDelete), mtWarning, mbOK);
    return;
  }
  DeleteReceipt(DBppay);
}

// Opens the Product Control Center at the selected product's person and sequence number.
// selectKind is the category index + 1.
void TfmProductCRD::ProductGridDblClick() {
  if (!DBproduct.Active() || DBproduct.IsEmpty()) return;
  TProductCenterRequest r;
  r.person = {DBproduct.FieldByName(QStringLiteral("ClientID"))->AsInteger(),
              int16_t(DBproduct.FieldByName(QStringLiteral("DependentID"))->AsInteger())};
  r.sequenceNo = int16_t(DBproduct.FieldByName(QStringLiteral("SequenceNo"))->AsInteger());
  r.selectKind = CategoryList->currentIndex() + 1;
  ShowProductCenter(r);
}

// Registers the window as the "CheckReceipts1" command. fmProductCRD is passed by reference so the
// main window can track the single instance, and the factory creates it with the main window as
// owner.
void RegisterProductCRDCommand(TfmMain& main) {
  main.RegisterChildWindow<TfmProductCRD>(QStringLiteral("CheckReceipts1"), fmProductCRD,
                                          [&main] { return CreateForm<TfmProductCRD>(&main); });
}

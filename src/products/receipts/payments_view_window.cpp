/*
 * Shows the check receipts and disbursements of the product selected in the Product Control
 * Center, and adds one to that product directly. CheckReceipts1Click opens the centre's DBppay
 * table, sets its field formats, ranges it to the product's key and filters it to the product's
 * FileType, then runs TfmPaymentsView modally over it and undoes the filter, the range and the
 * open afterwards. The window's grid reads that table through DSppay, bound in FormCreate. Its
 * Add, Edit, Delete and Print buttons hand the table to the shared EditReceipt, DeleteReceipt and
 * PrintReceipts. CheckDisbursement1Click opens the table without a range and runs the entry dialog
 * once in add mode.
 */
#include "products/receipts/payments_view_window.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/db/mem_table.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_link.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_storage.h"
#include "platform/ui/grid_look.h"
#include "products/center/product_center_window.h"
#include "products/receipts/payment_edit_dialog.h"

namespace {

// The selected product of the centre's list.
TReceiptProduct selectedProduct(TfmProductE1& centre) {
  // Reads the current row of MTProduct, so the list must not be empty; every path in this file
  // calls receiptsAllowed before this first runs. Dep and Seq are narrowed to 16 bits to fit
  // TReceiptProduct.
  TMemTable& m = centre.MTProduct;
  TReceiptProduct p;
  p.Number = m.FieldByName(QStringLiteral("Number"))->AsString();
  p.ClientID = m.FieldByName(QStringLiteral("ID"))->AsInteger();
  p.DependentID = int16_t(m.FieldByName(QStringLiteral("Dep"))->AsInteger());
  p.SequenceNo = int16_t(m.FieldByName(QStringLiteral("Seq"))->AsInteger());
  p.FileType = m.FieldByName(QStringLiteral("Typ"))->AsInteger();
  return p;
}

// Gives "Number - SearchName" from the current product row and the current LCLIENT row. It serves
// both as the window's label and as the entry dialog's heading.
QString headingOf(TfmProductE1& centre) {
  return centre.MTProduct.FieldByName(QStringLiteral("Number"))->AsString() + QStringLiteral(" - ") +
         centre.DBlclient.FieldByName(QStringLiteral("SearchName"))->AsString();
}

// Other assets, agent appointments and an empty list have no receipts.
bool receiptsAllowed(TfmProductE1& centre) {
  // An empty list yields kind 0, so no field of a rowless table is read. That case then fails the
  // kind test and reaches the empty-list message below.
  const int kind = centre.MTProduct.IsEmpty() ? 0 : centre.MTProduct.FieldByName(QStringLiteral("Typ"))->AsInteger();
  if (kind == 10 || kind == 11) {
    MessageDlg(QString::fromLatin1(kReceiptsNotAvailable), mtInformation, mbOK);
    return false;
  }
  if (centre.MTProduct.IsEmpty()) {
    MessageDlg(QString::fromLatin1(kEmptyProductList), mtError, mbOK);
    return false;
  }
  return true;
}

}  // namespace

// The window stays on top. Close returns mrCancel and is the cancel button, so Escape also closes.
// A double-click on the grid acts as Edit. The form storage keeps the grid's look under
// "PaymentViewWindow".
TfmPaymentsView::TfmPaymentsView(TfmProductE1& centre, QWidget* owner) : TForm(owner), centre_(centre) {
  setObjectName(QStringLiteral("fmPaymentsView"));
  SetCaption(QStringLiteral("Check Receipts / Disbursements"));
  HelpContext = kPaymentsViewHelpContext;
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* lay = new QVBoxLayout(this);
  ClientLabel = Named(new QLabel(this), "ClientLabel", QStringLiteral("Product"));
  QFont bold = ClientLabel->font();
  bold.setBold(true);
  ClientLabel->setFont(bold);
  ClientLabel->setStyleSheet(QStringLiteral("color: teal"));
  ClientLabel->setAlignment(Qt::AlignCenter);
  lay->addWidget(ClientLabel);
  PaymentGrid = Named(new TDBGrid(this), "PaymentGrid", QStringLiteral("Check Receipts / Disbursements"));
  PaymentGrid->setReadOnly(true);
  PaymentGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  lay->addWidget(PaymentGrid, 1);
  ButtonBar = new QWidget(this);
  ButtonBar->setObjectName(QStringLiteral("ButtonBar"));
  auto* bl = new QHBoxLayout(ButtonBar);
  bl->setContentsMargins(0, 0, 0, 0);
  bl->setSpacing(0);
  AddBtn = Named(new QPushButton(QStringLiteral("&Add"), ButtonBar), "AddBtn");
  EditBtn = Named(new QPushButton(QStringLiteral("&Edit"), ButtonBar), "EditBtn");
  DeleteBtn = Named(new QPushButton(QStringLiteral("&Delete"), ButtonBar), "DeleteBtn");
  PrintBtn = Named(new QPushButton(QStringLiteral("&Print"), ButtonBar), "PrintBtn");
  CloseBtn = Named(new QPushButton(QStringLiteral("&Close"), ButtonBar), "CloseBtn");
  SetObjectTag(AddBtn, 1);
  SetObjectTag(EditBtn, 2);
  for (QPushButton* b : {AddBtn, EditBtn, DeleteBtn, PrintBtn, CloseBtn}) bl->addWidget(b, 1);
  lay->addWidget(ButtonBar);
  connect(AddBtn, &QPushButton::clicked, this, [this] { EditBtnClick(1); });
  connect(EditBtn, &QPushButton::clicked, this, [this] { EditBtnClick(2); });
  PaymentGrid->OnDblClick = [this] { EditBtnClick(2); };
  connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
  connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
  SetButtonModalResult(CloseBtn, this, mrCancel);
  SetCancelButton(CloseBtn);
  AddGridLookMenu(PaymentGrid, QStringLiteral("PaymentGrid"));
  FormStorage1 = new TFormStorage(this, QStringLiteral("PaymentViewWindow"));
  // The grid's look (the button bar is as high as its buttons).
  FormStorage1->KeepLook(PaymentGrid, QStringLiteral("PaymentGrid"));
  resize(760, 320);
}

// The grid is bound to the centre's own DBppay, so it shows exactly the range and filter
// CheckReceipts1Click set. Storage is switched on only after the columns exist.
void TfmPaymentsView::FormCreate() {
  DSppay.setDataSet(&centre_.DBppay);
  PaymentGrid->setDataSource(&DSppay);
  PaymentGrid->setColumns({{QStringLiteral("DateRecv"), QStringLiteral("Date Recv.")},
                           {QStringLiteral("CheckNo"), QStringLiteral("Check/Cert. #")},
                           {QStringLiteral("Amount"), QStringLiteral("Amount")},
                           {QStringLiteral("CommissionAmt"), QStringLiteral("Commission")},
                           {QStringLiteral("SentTo"), QStringLiteral("Sent To")},
                           {QStringLiteral("DateSent"), QStringLiteral("Date Sent")},
                           {QStringLiteral("SendMethod"), QStringLiteral("How Sent")},
                           {QStringLiteral("DateEntered"), QStringLiteral("Last Changed")}});
  FormStorage1->SetActive(true);
}

// Nothing is closed here. CheckReceipts1Click clears the filter and range and closes the table
// after ShowModal returns.
void TfmPaymentsView::FormClose(TCloseAction& action) { (void)action; }

// Mode 1 appends a receipt and mode 2 edits the grid's current row. The product and heading are
// read again from the centre's current rows on each click.
void TfmPaymentsView::EditBtnClick(int mode) {
  EditReceipt(this, centre_.DBppay, mode, selectedProduct(centre_), headingOf(centre_));
}

// The table goes straight to DeleteReceipt, which asks before deleting the current row.
void TfmPaymentsView::DeleteBtnClick() { DeleteReceipt(centre_.DBppay); }

// The label's text, set by CheckReceipts1Click, becomes the report's sub-title.
void TfmPaymentsView::PrintBtnClick(const QString& pdfFile) {
  PrintReceipts(centre_.DBppay, ClientLabel->text(), pdfFile);
}

// Order matters: the table is opened and formatted before the range and filter are applied. If any
// step fails, the table is closed and the window is not shown. After the window is freed, the
// filter and range are cleared and the table is closed, so DBppay ends as it began.
void CheckReceipts1Click(TfmProductE1& centre) {
  if (!receiptsAllowed(centre)) return;
  const TReceiptProduct p = selectedProduct(centre);
  TTable& t = centre.DBppay;
  if (!DataGuard([&] {
        t.Open();
        SetReceiptFieldFormats(t);
        // The low and high keys are equal, so only that product's rows remain. For example,
        // ClientID 42, DependentID 0, SequenceNo 3 gives {42,0,3}..{42,0,3}.
        t.SetRange({p.ClientID, p.DependentID, p.SequenceNo}, {p.ClientID, p.DependentID, p.SequenceNo});
        t.setFilter(QStringLiteral("FileType = ") + QString::number(p.FileType));
        t.setFiltered(true);
      })) {
    t.Close();
    return;
  }
  TfmPaymentsView* f = CreateForm<TfmPaymentsView>(centre, &centre);
  f->ClientLabel->setText(headingOf(centre));
  f->ShowModal();
  f->Free();
  t.setFiltered(false);
  t.CancelRange();
  t.Close();
}

// The table is opened without a range or filter, only so the dialog can append. It is closed after
// the dialog returns, whether or not a row was saved.
void CheckDisbursement1Click(TfmProductE1& centre) {
  if (!receiptsAllowed(centre)) return;
  if (!DataGuard([&centre] { centre.DBppay.Open(); })) return;
  EditReceipt(&centre, centre.DBppay, 1, selectedProduct(centre), headingOf(centre));
  centre.DBppay.Close();
}

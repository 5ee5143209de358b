/*
 * Lists the tracking items of one product and lets the user add, edit, annotate, delete and print
 * them. Rows come from an SQL query over UNDERW joined with LCLIENT and UWTYPES, filtered by the
 * product key and FileType and sorted by StartDate. OpenProductTracking fills that key, the
 * product number and the client's search name from the Product Control Center before showing the
 * form modally. Each change the buttons make is followed by RefreshTrackingList, which reruns the
 * whole query, so the grid shows the stored rows again. Rows that have notes are drawn in bold.
 */
#include "products/tracking/product_tracking_window.h"

#include <QHBoxLayout>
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
#include "products/tracking/tracking_add_dialog.h"
#include "products/tracking/tracking_items.h"
#include "products/tracking/tracking_print.h"

TfmProductTracking::TfmProductTracking(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmProductTracking"));
  SetCaption(QStringLiteral("Product Tracking"));
  HelpContext = kProductTrackingHelpContext;
  Query1.setDatabaseName(QStringLiteral("dbKLDS"));
  DSquery.setDataSet(&Query1);
  auto* lay = new QVBoxLayout(this);
  TrackingList = Named(new TDBGrid(this), "TrackingList", QStringLiteral("Tracking Items"));
  TrackingList->setReadOnly(true);
  TrackingList->setSelectionBehavior(QAbstractItemView::SelectRows);
  TrackingList->setDataSource(&DSquery);
  // A row is bold when its Notes value is valid and not null; an empty but non-null note still
  // counts.
  TrackingList->OnGetCellParams = [](const TDBGridRow& row, TField*, TCellParams& p) {
    if (!row.Value(QStringLiteral("Notes")).isNull() && row.Value(QStringLiteral("Notes")).isValid())
      p.Font.setBold(true);
  };
  TrackingList->OnDblClick = [this] { EditBtnClick(); };
  // Set once: a refresh reopens the query and the grid keeps the order,
  // widths and hidden columns the user gave it (and those of the last run).
  TrackingList->setColumns({{QStringLiteral("TypeName"), QStringLiteral("Tracking Type")},
                            {QStringLiteral("StartDate"), QStringLiteral("Start")},
                            {QStringLiteral("StatusDate"), QStringLiteral("Status")},
                            {QStringLiteral("CompleteDate"), QStringLiteral("Completed")},
                            {QStringLiteral("Description"), QStringLiteral("Description")}});
  lay->addWidget(TrackingList, 1);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(0);
  AddBtn = Named(new QPushButton(QStringLiteral("&Add"), this), "AddBtn");
  EditBtn = Named(new QPushButton(QStringLiteral("&Edit"), this), "EditBtn");
  NotesBtn = Named(new QPushButton(QStringLiteral("&Notes"), this), "NotesBtn");
  DeleteBtn = Named(new QPushButton(QStringLiteral("&Delete"), this), "DeleteBtn");
  PrintBtn = Named(new QPushButton(QStringLiteral("&Print"), this), "PrintBtn");
  CloseBtn = Named(new QPushButton(QStringLiteral("&Close"), this), "CloseBtn");
  for (QPushButton* b : {AddBtn, EditBtn, NotesBtn, DeleteBtn, PrintBtn, CloseBtn}) buttons->addWidget(b, 1);
  lay->addLayout(buttons);
  connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
  connect(EditBtn, &QPushButton::clicked, this, [this] { EditBtnClick(); });
  connect(NotesBtn, &QPushButton::clicked, this, [this] { NotesBtnClick(); });
  connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
  connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
  SetButtonModalResult(CloseBtn, this, mrCancel);
  SetCancelButton(CloseBtn);
  // The grid's look menu and the stored look share the key "TrackingList", so a look picked from
  // the menu is the one kept.
  AddGridLookMenu(TrackingList, QStringLiteral("TrackingList"));
  FormStorage1 = new TFormStorage(this, QStringLiteral("ProductTrackingWindow"));
  FormStorage1->KeepLook(TrackingList, QStringLiteral("TrackingList"));
  FormStorage1->KeepColumns(TrackingList);
  resize(640, 320);
}

void TfmProductTracking::FormShow() {
  // Storage is activated on show, before the first query run, so the stored column layout is in
  // place when the rows arrive.
  FormStorage1->SetActive(true);
  RefreshTrackingList();
}

void TfmProductTracking::FormClose(TCloseAction& action) {
  (void)action;
  Query1.Close();
}

// The query is closed before it is rebuilt, so an error while setting it up or opening it,
// reported by DataGuard, leaves an empty grid rather than stale rows. The key and FileType are
// bound as parameters. Because both joins are inner joins, an item without a matching LCLIENT row
// or UWTYPES type is not listed.
void TfmProductTracking::RefreshTrackingList() {
  DataGuard([this] {
    Query1.Close();
    Query1.SQL().clear();
    Query1.SQL() << QStringLiteral("SELECT a.*, b.SearchName, c.TypeID, c.TypeName FROM UNDERW a JOIN LCLIENT b")
                 << QStringLiteral("ON a.ClientID = b.ClientID") << QStringLiteral("AND a.DependentID = b.DependentID")
                 << QStringLiteral("JOIN UWTYPES c ON a.UWType = c.TypeID")
                 << QStringLiteral("WHERE a.ClientID = :cid AND a.DependentID = :did")
                 << QStringLiteral("AND a.SequenceNo = :seq AND a.FileType = :ft") << QStringLiteral("ORDER BY a.StartDate");
    Query1.ParamByName(QStringLiteral("cid"))->setAsInteger(ClientID);
    Query1.ParamByName(QStringLiteral("did"))->setAsInteger(DependentID);
    Query1.ParamByName(QStringLiteral("seq"))->setAsInteger(SequenceNo);
    Query1.ParamByName(QStringLiteral("ft"))->setAsInteger(FileType);
    Query1.Open();
  });
}

// The add dialog gets the product key and file type; it is freed before the refresh, and the list
// is reloaded only when the dialog ends with OK.
void TfmProductTracking::AddBtnClick() {
  TfmProductTrackingAdd* f = CreateForm<TfmProductTrackingAdd>(this);
  f->ClientID = ClientID;
  f->DependentID = DependentID;
  f->SequenceNo = SequenceNo;
  f->FileType = FileType;
  const bool ok = f->ShowModal() == mrOk;
  f->Free();
  if (ok) RefreshTrackingList();
}

void TfmProductTracking::EditBtnClick() {
  if (!Query1.Active() || Query1.IsEmpty()) {
    MessageDlg(QString::fromLatin1(kNoRecordSelected), mtWarning, mbOK);
    return;
  }
  // The list is reloaded only when EditTrackingItem returns true.
  if (EditTrackingItem(this, TrackingKeyOf(Query1))) RefreshTrackingList();
}

void TfmProductTracking::NotesBtnClick() {
  if (!Query1.Active() || Query1.IsEmpty()) {
    MessageDlg(QString::fromLatin1(kNoRecordSelected), mtWarning, mbOK);
    return;
  }
  // The notes window is titled "<UWType> - <Description>" of the current row.
  const QString caption = Query1.FieldByName(QStringLiteral("UWType"))->AsString() + QStringLiteral(" - ") +
                          Query1.FieldByName(QStringLiteral("Description"))->AsString();
  EditTrackingNotes(this, TrackingKeyOf(Query1), caption);
  // The reload runs whether or not the notes changed, so a row's bold state follows its new notes.
  RefreshTrackingList();
}

void TfmProductTracking::DeleteBtnClick() {
  if (!Query1.Active() || Query1.IsEmpty()) {
    MessageDlg(QString::fromLatin1(kNoTrackingToDelete), mtWarning, mbOK);
    return;
  }
  // The key is read from the grid's current row before the reload moves the query.
  DeleteTrackingItem(TrackingKeyOf(Query1));
  RefreshTrackingList();
}

void TfmProductTracking::PrintBtnClick(const QString& pdfFile) {
  // Prints the rows of the query as currently open, with the client's search name and the product
  // number; pdfFile is passed through unchanged.
  PrintClientTracking(Query1, SearchName, Number, pdfFile);
}

// The key comes from the Product Control Center's current MTProduct row; DependentID and
// SequenceNo are narrowed to int16_t. For search name "Smith" and number "123" the caption becomes
// "Product Tracking - Smith - 123". The form is freed after the modal run.
void OpenProductTracking(TfmProductE1& centre) {
  TMemTable& m = centre.MTProduct;
  TfmProductTracking* f = CreateForm<TfmProductTracking>(&centre);
  f->ClientID = m.FieldByName(QStringLiteral("ID"))->AsInteger();
  f->DependentID = int16_t(m.FieldByName(QStringLiteral("Dep"))->AsInteger());
  f->SequenceNo = int16_t(m.FieldByName(QStringLiteral("Seq"))->AsInteger());
  f->FileType = m.FieldByName(QStringLiteral("Typ"))->AsInteger();
  f->Number = m.FieldByName(QStringLiteral("Number"))->AsString();
  f->SearchName = centre.DBlclient.FieldByName(QStringLiteral("SearchName"))->AsString();
  f->SetCaption(f->Caption() + QStringLiteral(" - ") + f->SearchName + QStringLiteral(" - ") + f->Number);
  f->ShowModal();
  f->Free();
}

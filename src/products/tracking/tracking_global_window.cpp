/*
 * Shows the tracking items of every product in one category, across all clients. The query joins
 * UNDERW with the client, the type and the category's product table, and narrows the result by
 * type, agent, completion and a chosen order. Every filter change, each minute of the timer, and
 * each Edit, Complete, Notes and Delete rebuild the query, keeping the current row when it still
 * exists. filling_ holds refreshes off while the filter lists are filled or restored, and FormShow
 * clears it and runs the first refresh. The open window is held in fmProductTrackingGlobal, which
 * is passed to the main window's registration and cleared by the destructor.
 */
#include "products/tracking/tracking_global_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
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
#include "products/tracking/product_tracking_window.h"
#include "products/tracking/tracking_items.h"
#include "products/tracking/tracking_print.h"
#include "products/tracking/tracking_types_window.h"

// The open window, or null.
TfmProductTrackingGlobal* fmProductTrackingGlobal = nullptr;

namespace {

// Indexed by the category list's place and in the same order as its entries; that place plus one
// is also the FileType the query asks for, so "Stock/Fund" at place 2 reads STOCK with FileType 3.
const char* const kCategoryTables[] = {"POLICY", "ANNUITY", "STOCK", "VANN", "VLIFE"};
// The first entry of both filter lists; place 0 adds no condition to the query.
const char* const kNoFilter = "(No Filter)";

// The order entries and the columns they sort by.
const std::pair<const char*, const char*> kOrders[] = {
    {"ClientID;DependentID;SequenceNo", "A.ClientID,A.DependentID,A.SequenceNo"},
    {"Number", "D.Number"},
    {"ProductType", "D.ProductType"},
    {"FileType", "A.FileType"},
    {"UWType", "A.UWType"},
    {"Description", "A.Description"},
    {"StartDate", "A.StartDate"},
    {"StatusDate", "A.StatusDate"},
    {"CompleteDate", "A.CompleteDate"},
    {"SearchName", "B.SearchName"},
    {"SSN", "B.SSN"},
    {"PreferredPhone", "B.PreferredPhone"},
    {"AgentName", "D.AgentName"},
};

}  // namespace

TfmProductTrackingGlobal::TfmProductTrackingGlobal(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmProductTrackingGlobal"));
  SetCaption(QStringLiteral("Product Tracking"));
  HelpContext = kTrackingGlobalHelpContext;
  Query1.setDatabaseName(QStringLiteral("dbKLDS"));
  DSquery.setDataSet(&Query1);
  auto* lay = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto labelled = [this, top](QWidget* w, const char* name, const char* caption) {
    Named(w, name, QString::fromLatin1(caption));
    auto* l = new QLabel(QString::fromLatin1(caption), this);
    l->setBuddy(w);
    top->addWidget(l);
    top->addWidget(w);
  };
  labelled(CategoryList = new QComboBox(this), "CategoryList", "Categor&y");
  CategoryList->addItems({"Policy", "Fixed Annuity", "Stock/Fund", "Variable Annuity", "Variable Life"});
  labelled(FilterList = new QComboBox(this), "FilterList", "&Filter By Type");
  labelled(AgentList = new QComboBox(this), "AgentList", "Filter &By Agent/Rep.");
  labelled(OrderList = new QComboBox(this), "OrderList", "&Order By");
  OrderList->setToolTip(QStringLiteral("The sort order which you want the list displayed"));
  for (const auto& o : kOrders) OrderList->addItem(QLatin1String(o.first));
  HideCompleted = Named(new QCheckBox(QStringLiteral("&Hide Completed"), this), "HideCompleted");
  HideCompleted->setChecked(true);
  top->addWidget(HideCompleted);
  labelled(EditNumber = new QLineEdit(this), "EditNumber", "Acco&unt #");
  ProductSBtn = Named(new QToolButton(this), "ProductSBtn", QStringLiteral("Product"));
  ProductSBtn->setText(QStringLiteral("Product"));
  ProductSBtn->setToolTip(QStringLiteral("Goto Product"));
  top->addWidget(ProductSBtn);
  lay->addLayout(top);

  TrackingList = Named(new TDBGrid(this), "TrackingList", QStringLiteral("Tracking Items"));
  TrackingList->setReadOnly(true);
  TrackingList->setSelectionBehavior(QAbstractItemView::SelectRows);
  TrackingList->setDataSource(&DSquery);
  // Rows whose Notes field holds a value are drawn in italics, so items with notes stand out.
  TrackingList->OnGetCellParams = [](const TDBGridRow& row, TField*, TCellParams& p) {
    const QVariant notes = row.Value(QStringLiteral("Notes"));
    if (notes.isValid() && !notes.isNull()) p.Font.setItalic(true);
  };
  // Double-click opens the same editor as Edit.
  TrackingList->OnDblClick = [this] { EditBtnClick(); };
  // Widths that show every column in the window's default width. Every
  // category lists the same columns, so they are set once: a refresh reopens
  // the query and the grid keeps the order, widths and hidden columns the
  // user gave them (and those restored from the last run).
  TrackingList->setColumns({{QStringLiteral("SearchName"), QStringLiteral("Name"), 170},
                            {QStringLiteral("Number"), QStringLiteral("Account #"), 110},
                            {QStringLiteral("ProductType"), QStringLiteral("Product Type"), 130},
                            {QStringLiteral("UWTypeDesc"), QStringLiteral("Type-Description"), 170},
                            {QStringLiteral("StartDate"), QStringLiteral("Start"), 75},
                            {QStringLiteral("StatusDate"), QStringLiteral("Status"), 75},
                            {QStringLiteral("CompleteDate"), QStringLiteral("Completed"), 75},
                            {QStringLiteral("Description"), QStringLiteral("Description"), 200},
                            {QStringLiteral("AgentName"), QStringLiteral("Agent/Rep."), 120}});
  lay->addWidget(TrackingList, 1);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(0);
  auto button = [this, buttons](QPushButton*& b, const char* name, const char* caption, const char* hint) {
    b = Named(new QPushButton(QString::fromLatin1(caption), this), name);
    if (*hint) b->setToolTip(QString::fromLatin1(hint));
    buttons->addWidget(b, 1);
  };
  button(AddBtn, "AddBtn", "&Add", "");
  button(EditBtn, "EditBtn", "&Edit", "");
  button(CompleteBtn, "CompleteBtn", "Co&mplete", "Set Completed To Current Date");
  button(NotesBtn, "NotesBtn", "&Notes", "");
  button(DeleteBtn, "DeleteBtn", "&Delete", "");
  button(TypesBtn, "TypesBtn", "&Types", "Add/Edit Tracking Types");
  button(PrintBtn, "PrintBtn", "&Print", "");
  button(CloseBtn, "CloseBtn", "&Close", "");
  lay->addLayout(buttons);

  Timer1 = new QTimer(this);
  // At 60000 ms, the list is requeried once a minute while the window is shown.
  Timer1->setInterval(60000);
  connect(Timer1, &QTimer::timeout, this, [this] { RefreshGlobalTrackingList(); });
  // Signals fired while filling_ is set are ignored, so filling or restoring the lists does not
  // requery once per entry.
  auto refresh = [this] {
    if (!filling_) RefreshGlobalTrackingList();
  };
  // The category reacts only to the user's choice (activated); the other lists react to any index
  // change, programmatic ones included, which is why they all go through filling_.
  connect(CategoryList, qOverload<int>(&QComboBox::activated), this, refresh);
  connect(FilterList, qOverload<int>(&QComboBox::currentIndexChanged), this, refresh);
  connect(AgentList, qOverload<int>(&QComboBox::currentIndexChanged), this, refresh);
  connect(OrderList, qOverload<int>(&QComboBox::currentIndexChanged), this, refresh);
  connect(HideCompleted, &QCheckBox::toggled, this, refresh);
  connect(EditNumber, &QLineEdit::textChanged, this, [this] { EditNumberChange(); });
  connect(ProductSBtn, &QToolButton::clicked, this, [this] { ProductSBtnClick(); });
  connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
  connect(EditBtn, &QPushButton::clicked, this, [this] { EditBtnClick(); });
  connect(CompleteBtn, &QPushButton::clicked, this, [this] { CompleteBtnClick(); });
  connect(NotesBtn, &QPushButton::clicked, this, [this] { NotesBtnClick(); });
  connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
  connect(TypesBtn, &QPushButton::clicked, this, [this] { TrackingTypesBtnClick(); });
  connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { Close(); });

  AddGridLookMenu(TrackingList, QStringLiteral("TrackingList"));
  FormStorage1 = new TFormStorage(this, QStringLiteral("ProductTrackingGlobalWindow"));
  // Checked by default; a value stored by KeepCheck replaces it.
  HideCompleted->setChecked(true);
  FormStorage1->KeepChoice(CategoryList, QStringLiteral("CategoryListIndex"));
  FormStorage1->KeepCheck(HideCompleted, QStringLiteral("HideCompleted"));
  // The type and agent filters by their texts, while that type and agent
  // still exist; the order by its place and its text.
  for (QComboBox* list : {FilterList, AgentList}) {
    const QString name = list->objectName() + QStringLiteral("_Text");
    FormStorage1->Keep(
        TKept::Choice, name, list, [list, name](TFormStorage& st) { st.WriteString(name, list->currentText()); },
        [list, name](TFormStorage& st) {
          // MatchFixedString compares the whole text without regard to case; a stored type or
          // agent that no longer exists leaves "(No Filter)" chosen.
          const int i = list->findText(st.ReadString(name), Qt::MatchFixedString);
          if (i >= 0) list->setCurrentIndex(i);
        });
  }
  FormStorage1->Keep(
      TKept::Choice, QStringLiteral("SortOrderListIndex"), OrderList,
      [this](TFormStorage& st) {
        st.WriteInteger(QStringLiteral("SortOrderListIndex"), OrderList->currentIndex());
        st.WriteString(QStringLiteral("OrderList_Text"), OrderList->currentText());
      },
      [this](TFormStorage& st) {
        // The order is restored by place only and defaults to the current one; a stored place
        // outside the list is ignored.
        const int i = st.ReadInteger(QStringLiteral("SortOrderListIndex"), OrderList->currentIndex());
        if (i >= 0 && i < OrderList->count()) OrderList->setCurrentIndex(i);
      });
  FormStorage1->KeepLook(TrackingList, QStringLiteral("TrackingList"));
  FormStorage1->KeepColumns(TrackingList);
  resize(1170, 460);
}

TfmProductTrackingGlobal::~TfmProductTrackingGlobal() {
  // Cleared only while it still points here, so a pointer to another window is left alone.
  if (fmProductTrackingGlobal == this) fmProductTrackingGlobal = nullptr;
}

void TfmProductTrackingGlobal::FormCreate() {
  // The filters are filled first, so that the stored choices (restored as
  // the window shows) find their entries; they read the list once, when
  // the window shows.
  FillTrackingFilters();
  // Set again after FillTrackingFilters cleared it, so the choices FormStorage restores as the
  // window shows do not each requery; FormShow clears it.
  filling_ = true;
  FormStorage1->SetActive(true);
}

void TfmProductTrackingGlobal::FormShow() {
  filling_ = false;
  // One refresh with all restored choices, then the minute timer starts.
  RefreshGlobalTrackingList();
  Timer1->start();
}

void TfmProductTrackingGlobal::FormClose(TCloseAction& action) {
  // Stopped first, so no timed refresh runs while the window closes; caFree then frees the window,
  // and the destructor clears fmProductTrackingGlobal.
  Timer1->stop();
  FormStorage1->SavePlacement();
  Query1.Close();
  action = caFree;
}

void TfmProductTrackingGlobal::FillTrackingFilters() {
  // clear and addItem change the current index, which would refresh through the signals; filling_
  // blocks that until both lists are complete.
  filling_ = true;
  FilterList->clear();
  FilterList->addItem(QLatin1String(kNoFilter));
  AgentList->clear();
  AgentList->addItem(QLatin1String(kNoFilter));
  // Both reads share one guard: if the type query fails, the agent list is not filled either, and
  // both keep only "(No Filter)".
  DataGuard([this] {
    TQuery q;
    q.setDatabaseName(QStringLiteral("dbKLDS"));
    q.SQL() << QStringLiteral("SELECT TypeID, TypeName FROM UWTYPES ORDER BY TypeID");
    q.Open();
    // Entries read "TypeID-TypeName"; the refresh takes the part before the first '-' back as the
    // type.
    for (q.First(); !q.Eof(); q.Next())
      FilterList->addItem(q.FieldByName(QStringLiteral("TypeID"))->AsString() + QStringLiteral("-") +
                          q.FieldByName(QStringLiteral("TypeName"))->AsString());
    q.Close();
    q.SQL().clear();
    q.SQL() << QStringLiteral("SELECT Name FROM COMAGENT ORDER BY Name");
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) AgentList->addItem(q.FieldByName(QStringLiteral("Name"))->AsString());
    q.Close();
  });
  // Both lists start at "(No Filter)" while filling_ is still set, so this choice does not
  // refresh.
  FilterList->setCurrentIndex(0);
  AgentList->setCurrentIndex(0);
  filling_ = false;
}

void TfmProductTrackingGlobal::RefreshGlobalTrackingList() {
  const int category = CategoryList->currentIndex();
  // The place is -1 when no category is chosen; nothing is queried then.
  if (category < 0) return;
  TBusyCursor busy;
  // The current row is remembered so that a refresh, the timed one included, does not send the
  // user back to the first row.
  const TBookmark here = Query1.Active() ? Query1.GetBookmark() : TBookmark();
  // The grid takes no input while its query is closed and reopened.
  TrackingList->setEnabled(false);
  DataGuard([&] {
    Query1.Close();
    QStringList& sql = Query1.SQL();
    sql.clear();
    // The joins tie each item to its client by ClientID and DependentID, to its type by UWType,
    // and to its product in the category table by the three-part product key; :kind keeps only
    // items of the category's FileType.
    sql << QStringLiteral("SELECT A.*,") << QStringLiteral("B.SearchName,B.SSN,")
        << QStringLiteral("B.PreferredPhone,B.PreferredPhoneName,B.Home,")
        << QStringLiteral("B.Office,B.OfficeExt,B.Fax,B.Cellular,B.Pager,B.Extra1,B.Extra2,")
        << QStringLiteral("B.Email,B.Status as StatusClient,")
        << QStringLiteral("C.TypeID,C.TypeName,A.UWType || '-' || C.TypeName as UWTypeDesc,D.Number,D.ProductType,")
        << QStringLiteral("D.Status as StatusProduct,D.AgentName FROM UNDERW A,")
        << QStringLiteral("LCLIENT B, UWTYPES C, %1 D").arg(QLatin1String(kCategoryTables[category]))
        << QStringLiteral("WHERE A.ClientID = B.ClientID ") << QStringLiteral("AND A.DependentID = B.DependentID")
        << QStringLiteral("AND A.UWType = C.TypeID") << QStringLiteral("AND A.ClientID = D.ClientID ")
        << QStringLiteral("AND A.DependentID = D.DependentID") << QStringLiteral("AND A.SequenceNo = D.SequenceNo")
        << QStringLiteral("AND A.FileType = :kind");
    const bool byType = FilterList->currentIndex() > 0;
    const bool byAgent = AgentList->currentIndex() > 0;
    // Each optional condition is added together with its parameter, and ParamByName below is
    // called only for parameters that are present in the text.
    if (byType) sql << QStringLiteral("AND A.UWType = :uwtype");
    if (HideCompleted->isChecked()) sql << QStringLiteral(" AND A.CompleteDate is NULL");
    if (byAgent) sql << QStringLiteral("AND D.AgentName = :agent");
    const int order = OrderList->currentIndex();
    // A place of -1 falls back to the first order, by client and product key.
    sql << QStringLiteral("ORDER BY ") + QLatin1String(kOrders[order > 0 ? order : 0].second);
    Query1.ParamByName(QStringLiteral("kind"))->setAsInteger(category + 1);
    // Takes the text before the first '-', so the entry "AB-Name" filters on type "AB".
    if (byType) Query1.ParamByName(QStringLiteral("uwtype"))->setAsString(FilterList->currentText().section('-', 0, 0));
    if (byAgent) Query1.ParamByName(QStringLiteral("agent"))->setAsString(AgentList->currentText());
    Query1.Open();
  });
  TrackingList->setEnabled(true);
  // The row is restored only when the new result still holds it; otherwise the cursor stays where
  // the reopen left it.
  if (here.valid && Query1.Active() && Query1.BookmarkValid(here)) Query1.GotoBookmark(here);
}

void TfmProductTrackingGlobal::EditNumberChange() {
  const QString text = EditNumber->text();
  // Empty text leaves the cursor where it is.
  if (text.isEmpty() || !Query1.Active()) return;
  const TBookmark here = Query1.GetBookmark();
  // Controls are disabled so the grid does not redraw for every row passed.
  Query1.DisableControls();
  bool found = false;
  // Scans from the first row for the first Number that starts with the typed text, case sensitive;
  // on a hit the cursor stays there, so "12" stops at the first account beginning with 12.
  for (Query1.First(); !Query1.Eof(); Query1.Next())
    if (Query1.FieldByName(QStringLiteral("Number"))->AsString().startsWith(text, Qt::CaseSensitive)) {
      found = true;
      break;
    }
  // With no match, the cursor returns to the row it was on.
  if (!found && here.valid) Query1.GotoBookmark(here);
  Query1.EnableControls();
}

// Every action on the current row checks this first.
bool TfmProductTrackingGlobal::hasRows() { return Query1.Active() && !Query1.IsEmpty(); }

// Only shows a message; this window adds no items.
void TfmProductTrackingGlobal::AddBtnClick() { MessageDlg(QString::fromLatin1(kAddNotAvailable), mtInformation, mbOK); }

void TfmProductTrackingGlobal::EditBtnClick() {
  if (!hasRows()) {
    MessageDlg(QString::fromLatin1(kNoRecordSelected), mtWarning, mbOK);
    return;
  }
  // The list is requeried only when the editor reports a save.
  if (EditTrackingItem(this, TrackingKeyOf(Query1))) RefreshGlobalTrackingList();
}

void TfmProductTrackingGlobal::CompleteBtnClick() {
  if (!hasRows()) {
    MessageDlg(QString::fromLatin1(kNoRecordSelected), mtWarning, mbOK);
    return;
  }
  if (MessageDlg(QString::fromLatin1(kCompleteSelected), mtConfirmation, mbYesNo) != mrYes) return;
  // Stamps today's date as the current item's completion; with Hide Completed checked, the item
  // drops out of the list on the refresh.
  CompleteTrackingItem(TrackingKeyOf(Query1), QDate::currentDate());
  RefreshGlobalTrackingList();
}

void TfmProductTrackingGlobal::NotesBtnClick() {
  if (!hasRows()) {
    MessageDlg(QString::fromLatin1(kNoNotesRecords), mtWarning, mbOK);
    return;
  }
  auto s = [this](const char* f) { return Query1.FieldByName(QLatin1String(f))->AsString(); };
  // The notes window is titled with the type, client name and description of the current row; the
  // refresh afterwards brings the italics in line with the notes.
  EditTrackingNotes(this, TrackingKeyOf(Query1),
                    s("UWType") + QStringLiteral(" - ") + s("SearchName") + QStringLiteral(" - ") + s("Description"));
  RefreshGlobalTrackingList();
}

void TfmProductTrackingGlobal::DeleteBtnClick() {
  if (!hasRows()) {
    MessageDlg(QString::fromLatin1(kNoRecordsToDeleteDot), mtWarning, mbOK);
    return;
  }
  if (MessageDlg(QString::fromLatin1(kDeleteSelectedSureSpace), mtConfirmation, mbYesNo) != mrYes) return;
  // Removes the current row's item only after the user confirmed, then requeries.
  DeleteTrackingItem(TrackingKeyOf(Query1));
  RefreshGlobalTrackingList();
}

void TfmProductTrackingGlobal::TrackingTypesBtnClick() {
  // The type editor runs modally and is freed as soon as it closes.
  TfmUWTypeLookupEdit* f = CreateForm<TfmUWTypeLookupEdit>(this);
  f->ShowModal();
  f->Free();
  // Types may have been added, renamed or removed, so the filter list is rebuilt; the previous
  // text is chosen again, or "(No Filter)" when it is gone, since findText's -1 is clamped to 0.
  const QString type = FilterList->currentText();
  FillTrackingFilters();
  FilterList->setCurrentIndex(std::max(0, FilterList->findText(type)));
}

void TfmProductTrackingGlobal::ProductSBtnClick() {
  if (!hasRows()) return;
  TProductCenterRequest r;
  // The product center opens on the current row's client and product, given by ClientID,
  // DependentID and SequenceNo.
  r.person = {Query1.FieldByName(QStringLiteral("ClientID"))->AsInteger(),
              int16_t(Query1.FieldByName(QStringLiteral("DependentID"))->AsInteger())};
  r.sequenceNo = int16_t(Query1.FieldByName(QStringLiteral("SequenceNo"))->AsInteger());
  ShowProductCenter(r);
}

void TfmProductTrackingGlobal::PrintBtnClick(const QString& pdfFile) {
  if (!Query1.Active()) return;
  // The window is disabled while printing, so no action changes the query under the report; the
  // header lines record the choices that built the list.
  setEnabled(false);
  PrintTrackingList(Query1,
                    {QStringLiteral("Category: ") + CategoryList->currentText(),
                     QStringLiteral("Filter: ") + FilterList->currentText(),
                     QStringLiteral("Order: ") + OrderList->currentText(),
                     QStringLiteral("Agent/Rep.: ") + AgentList->currentText()},
                    pdfFile);
  setEnabled(true);
}

void RegisterProductTrackingCommands(TfmMain& main) {
  // Registers the window under the "ProductTracking1" command as a tracked child, created on
  // demand with the main window as owner.
  main.RegisterChildWindow<TfmProductTrackingGlobal>(QStringLiteral("ProductTracking1"), fmProductTrackingGlobal,
                                                      [&main] { return CreateForm<TfmProductTrackingGlobal>(&main); });
  // Also installs OpenProductTracking as the opener of a single product's tracking list.
  SetProductTrackingOpener(&OpenProductTracking);
}

/*
 * The product control center window. Above is the client list (LCLIENT in search-name order) with
 * the current person's relations beside it; below is every product that person holds, copied into
 * the in-memory MTProduct from seven product tables in kLoadOrder. The client list's scroll, a
 * double-clicked relation or a lookup sets CurrentClientID/CurrentDependentID, and
 * LoadDependentList and BuildProductList then refill both lists. Editors, tracking and receipts
 * plug in through registries of factories and openers. New, Open, Delete and Move act on the
 * product table row under the list's current row. building_ and loadingClient_ keep the scroll
 * handlers quiet while lists are being filled or repositioned.
 */
#include "products/center/product_center_window.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <functional>

#include "clients/client_window.h"
#include "clients/lookup/client_lookup.h"
#include "core/helpers/text_helpers.h"
#include "core/main/main_window.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/format/format.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/child_window.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_link.h"
#include "platform/ui/form_storage.h"
#include "platform/ui/grid_look.h"
#include "platform/ui/split_panes.h"
#include "products/center/product_editor.h"
#include "products/center/product_kinds.h"

// The one open product center. ShowProductCenter reuses it, and the destructor or the destroying
// signal clears it.
TfmProductE1* fmProductE1 = nullptr;

namespace {

// The stock deposit fields the share and investment totals read.
struct TStockDepositFields {
  // The five fields are looked up once, so AddTo and Counts can run for every row of a scan
  // without lookups; they always read the dataset's current row.
  explicit TStockDepositFields(TDataSet& deposits)
      : shares(deposits.FieldByName(QStringLiteral("Shares"))),
        invested(deposits.FieldByName(QStringLiteral("InitialContribution"))),
        declared(deposits.FieldByName(QStringLiteral("Declared"))),
        rid(deposits.FieldByName(QStringLiteral("RID"))),
        ricg(deposits.FieldByName(QStringLiteral("RICG"))) {}
  // A declared distribution counts only when it was reinvested.
  bool Counts() const { return !declared->AsBoolean() || rid->AsBoolean() || ricg->AsBoolean(); }
  // Adds the current deposit when it counts.
  template <class Totals>
  void AddTo(Totals& t) const {
    if (!Counts()) return;
    t.shares += shares->AsFloat();
    t.invested += invested->AsFloat();
  }
  TField *shares, *invested, *declared, *rid, *ricg;
};

// The product key of the list's current row.
TProductKey ListRowKey(TDataSet& list) {
  // Dep and Seq are stored as small integers, so they are narrowed to the key's int16_t fields.
  return {list.FieldByName(QStringLiteral("ID"))->AsInteger(),
          int16_t(list.FieldByName(QStringLiteral("Dep"))->AsInteger()),
          int16_t(list.FieldByName(QStringLiteral("Seq"))->AsInteger())};
}

// Runs `work` while the product row is taken for edit: that is the row's
// lock, so a row another workstation holds refuses before anything
// changes. The row is left unchanged and read again afterwards.
void UnderRowLock(TTable& table, const std::function<void()>& work) {
  // If another workstation holds the row, Edit throws here, before work runs and before anything
  // changes.
  table.Edit();
  try {
    work();
  } catch (...) {
    // The lock is released before the error goes on to the caller, which shows it.
    table.Cancel();
    throw;
  }
  // Cancel releases the lock without writing the row. Refresh then reads it again, because work
  // changed or removed it through its own transaction.
  table.Cancel();
  table.Refresh();
}

// The client list's columns side by side (with its scroll bar and frame),
// and the relations list beside it.
// Column widths of the client list: the phones, an e-mail address of 30
// characters and a date whole in the font of the window.
struct TClientListWidths {
  // The name, extension and agent widths are fixed; phone, email and dob are set from the font in
  // ClientListWidths.
  int name = 160, phone, ext = 40, email, dob, agent = 100;
  // Four phone columns (Home, Office, Fax, Cellular) and 30 for the scroll bar and frame. For
  // example, with phone 90, email 200 and dob 70 the total is 160 + 360 + 40 + 200 + 70 + 100 + 30
  // = 960.
  int total() const { return name + 4 * phone + ext + email + dob + agent + 30; }
};
TClientListWidths ClientListWidths(const QFontMetrics& fm) {
  TClientListWidths w;
  // Each sample text's width plus a few pixels of padding.
  w.phone = fm.horizontalAdvance(QStringLiteral("999-999-9999")) + 8;
  w.email = fm.horizontalAdvance(QStringLiteral("firstname.lastname@example.com")) + 8;
  w.dob = fm.horizontalAdvance(QStringLiteral("12/28/2088")) + 10;
  return w;
}
constexpr int kRelationsWidth = 160;

const QString KLDS = QStringLiteral("dbKLDS");
// Display patterns for FormatFloat, by use below: F1 share counts, F2 unit prices, F3 money, F4
// variable contract units, F5 rates.
const QString F1 = QStringLiteral("#,###,###,###.00##");
const QString F2 = QStringLiteral("\"$\"#,###,###.00##");
const QString F3 = QStringLiteral("\"$\"##,###,###,###.00");
const QString F4 = QStringLiteral("#,###,###,###.00####");
const QString F5 = QStringLiteral("###.####\"%\"");

// A missing or null field gives empty text rather than a formatted empty date.
QString dateText(const TField* f) {
  if (!f || f->IsNull()) return QString();
  return FormatDateTime(QStringLiteral("mm/dd/yyyy"), f->AsDate());
}

// Returns a default-constructed value (zero totals) when the key is absent, for example a stock
// with no counted deposits.
template <class M>
typename M::mapped_type lookupOr(const M& map, const typename M::key_type& key) {
  auto it = map.find(key);
  return it == map.end() ? typename M::mapped_type() : it->second;
}

}  // namespace

// Looked up once per list build (or per product table's pass) instead of
// once per cell: a row sets some twenty fields and reads as many. Keyed by
// the address of the name's text, which each call site spells once.
class TfmProductE1::TNamedFields {
 public:
  // mine and theirs in appendRow are two of these: one over MTProduct, one over the product table
  // being loaded.
  explicit TNamedFields(TDataSet& ds) : ds_(ds) {}
  TField* operator()(const char* name) {
    // The names are compared as pointers, not as text. The same literal at one call site always
    // hits its entry; a second spelling elsewhere only adds another entry for the same field.
    for (const auto& [n, f] : fields_)
      if (n == name) return f;
    // The first use of a name does the real lookup, and the result is kept for the life of this
    // object.
    TField* f = ds_.FieldByName(QLatin1String(name));
    fields_.emplace_back(name, f);
    return f;
  }

 private:
  TDataSet& ds_;
  std::vector<std::pair<const char*, TField*>> fields_;
};

namespace {

// The loaders' order: funds, variable annuities, variable life, annuities,
// policies, other assets, agent appointments.
const int kLoadOrder[] = {pkStock, pkVAnnuity, pkVLife, pkAnnuity, pkPolicy, pkOtherAsset, pkAgentApp};

// A function-local static exists on first use, so SetProductEditor can be called from any
// initialisation order.
std::map<int, TProductEditorFactory>& editorFactories() {
  static std::map<int, TProductEditorFactory> f;
  return f;
}

// Each opener stays empty until its setter is called; every caller tests it with bool() first.
TProductCenterCommand& trackingOpener() {
  static TProductCenterCommand f;
  return f;
}
TProductCenterCommand& receiptsOpener() {
  static TProductCenterCommand f;
  return f;
}
TProductCenterCommand& newReceiptOpener() {
  static TProductCenterCommand f;
  return f;
}

}  // namespace

// TrackingBtn and CRDBtn read these openers only when a window builds its controls, so they must
// be set before the window is created to enable those buttons.
void SetProductTrackingOpener(TProductCenterCommand opener) { trackingOpener() = std::move(opener); }
void SetProductReceiptsOpener(TProductCenterCommand opener) { receiptsOpener() = std::move(opener); }
void SetProductNewReceiptOpener(TProductCenterCommand opener) { newReceiptOpener() = std::move(opener); }

// ------------------------------------------------------------------ editor registry

void SetProductEditor(int kind, TProductEditorFactory factory) {
  // An empty factory unregisters the kind. HasProductEditor then reports false, and the New menu
  // disables that kind.
  if (factory)
    editorFactories()[kind] = std::move(factory);
  else
    editorFactories().erase(kind);
}

bool HasProductEditor(int kind) { return editorFactories().count(kind) > 0; }

// nullptr for a kind with no registered factory; OpenProductEditor returns early on it.
TProductEditor* CreateProductEditor(int kind, TfmProductE1& centre) {
  auto it = editorFactories().find(kind);
  return it == editorFactories().end() ? nullptr : it->second(centre);
}

// ------------------------------------------------------------------ openers

TfmProductE1* ShowProductCenter(const TProductCenterRequest& request) {
  // The person is replaced only when setPerson is set, and the current sequence number only when
  // sequenceNo is positive. A kind above 0 then selects that product in the list.
  auto apply = [&request](TfmProductE1* f) {
    if (request.setPerson) {
      f->CurrentClientID = request.person.ClientID;
      f->CurrentDependentID = request.person.DependentID;
      if (request.sequenceNo > 0) f->CurrentSequenceNo = request.sequenceNo;
      f->LoadClientProducts();
    }
    if (request.selectKind > 0) f->SelectProduct(request.sequenceNo, request.selectKind);
  };
  QAction* item = fmMain ? fmMain->Products1 : nullptr;
  // An existing window is reused when there is no menu item to check or its child is still open.
  if (fmProductE1 && (!item || ChildIsOpen(item))) {
    apply(fmProductE1);
    // An MDI child is restored and made active in the frame's workspace; a free window is just
    // shown and raised.
    if (QMdiSubWindow* s = fmProductE1->MdiChild()) {
      s->showNormal();
      if (fmMain) fmMain->MdiArea()->setActiveSubWindow(s);
    } else {
      fmProductE1->show();
      fmProductE1->raise();
    }
    return fmProductE1;
  }
  // The request is applied right after creation, before the window is shown.
  std::function<TfmProductE1*()> create = [&apply] {
    auto* f = CreateForm<TfmProductE1>(fmMain);
    apply(f);
    return f;
  };
  // With a main frame, OpenChildWindow does the creating, keeps the result in fmProductE1 and
  // returns it.
  if (fmMain) return OpenChildWindow<TfmProductE1>(fmMain->MdiArea(), fmProductE1, item, fmMain->ProductSBtn, create);
  {
    TBusyCursor busy;
    fmProductE1 = create();
  }
  TfmProductE1* f = fmProductE1;
  // Clears the global only if it still points at this window, so a newer instance is not
  // forgotten.
  QObject::connect(f, &TForm::destroying, [f] {
    if (fmProductE1 == f) fmProductE1 = nullptr;
  });
  f->SetDefaultCloseAction(caFree);
  f->show();
  return f;
}

void RegisterProductCenterCommands(TfmMain& main) {
  // The frame runs the rights check before the handler.
  main.SetCommand(QStringLiteral("Products1"), [](int) {
    TProductCenterRequest r;
    // Opens the window, or brings it forward, without changing its person.
    r.setPerson = false;
    ShowProductCenter(r);
  });
  // The client window's Products command (it checks the rights itself).
  SetClientWindowCommand(QStringLiteral("ProductControlCenter1"), [](TfmClient& w) {
    // A client window with no current row opens nothing.
    if (!w.DBclient.Active() || w.DBclient.IsEmpty()) return;
    TProductCenterRequest r;
    // The client's own record, dependent 0.
    r.person = {w.DBclient.FieldByName(QStringLiteral("ClientID"))->AsInteger(), 0};
    ShowProductCenter(r);
  });
}

// ------------------------------------------------------------------ creation

TfmProductE1::TfmProductE1(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmProductE1"));
  SetCaption(QStringLiteral("Product Control Center"));
  HelpContext = kProductCenterHelpContext;
  buildControls();
}

TfmProductE1::~TfmProductE1() {
  // FormClose closes the tables too; closeTables tests Active, so running it twice does no harm.
  closeTables();
  if (fmProductE1 == this) fmProductE1 = nullptr;
}

// nullptr for an unknown kind. Every kind in kLoadOrder has a table here, which openTables and
// loadKind rely on without checking.
TTable* TfmProductE1::ProductTable(int kind) {
  switch (kind) {
    case pkPolicy: return &DBpolicy;
    case pkAnnuity: return &DBannuity;
    case pkStock: return &DBstock;
    case pkVAnnuity: return &DBvann;
    case pkVLife: return &DBvlife;
    case pkOtherAsset: return &DBoasset;
    case pkAgentApp: return &DBagentapp;
    default: return nullptr;
  }
}

void TfmProductE1::buildControls() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  TopBar = new QWidget(this);
  TopBar->setObjectName(QStringLiteral("TopBar"));
  TopBar->setFixedHeight(28);
  // The filter runs TopBarResize whenever the bar changes size, because the buttons are placed by
  // hand rather than by a layout.
  TopBar->installEventFilter(this);
  root->addWidget(TopBar);
  auto button = [this](QPushButton*& b, const char* name, const char* caption, const char* hint) {
    b = Named(new QPushButton(QString::fromLatin1(caption), TopBar), name);
    b->setToolTip(QString::fromLatin1(hint));
  };
  button(NewEBtn, "NewEBtn", "&New", "Create A New Product");
  button(FindEBtn, "FindEBtn", "&Find", "Find by Policy #/Account #");
  button(OpenBtn, "OpenBtn", "&Open", "Edit/View Selected Product");
  button(DeleteBtn, "DeleteBtn", "&Delete", "Delete Selected Product");
  button(MoveBtn, "MoveBtn", "&Move", "Move Product To Different Client");
  button(PrintBtn, "PrintBtn", "&Print", "Print Product List");
  button(TrackingBtn, "TrackingBtn", "&Track", "Product Tracking");
  button(CRDBtn, "CRDBtn", "Chec&ks", "Checks Receipts/Disbursements");
  button(HelpBtn, "HelpBtn", "&Help", "");
  button(CloseBtn, "CloseBtn", "&Close", "");

  PopupMenuNew = new QMenu(this);
  PopupMenuNew->setObjectName(QStringLiteral("PopupMenuNew"));
  // One action per kind, carrying its code in data(); hidden kinds get an action but stay
  // invisible.
  for (const TProductKind& k : ProductKinds()) {
    QAction* a = PopupMenuNew->addAction(QString::fromLatin1(k.caption));
    a->setObjectName(QLatin1String(k.item));
    a->setData(k.code);
    a->setVisible(!k.hidden);
    const int code = k.code;
    connect(a, &QAction::triggered, this, [this, code] { NewProductClick(code); });
  }
  // A kind whose editor is not part of the program cannot be created.
  connect(PopupMenuNew, &QMenu::aboutToShow, this, [this] {
    for (QAction* a : PopupMenuNew->actions())
      if (a->data().isValid())
        a->setEnabled(HasProductEditor(a->data().toInt()));
      else
        a->setEnabled(bool(receiptsOpener()));
  });
  QAction* crd = PopupMenuNew->addAction(QStringLiteral("Check Receipt/Disbursement"));
  crd->setObjectName(QStringLiteral("CheckReceipt1"));
  // The dedicated new-receipt opener is tried first, then the general receipts opener.
  connect(crd, &QAction::triggered, this, [this] {
    if (newReceiptOpener())
      newReceiptOpener()(*this);
    else if (receiptsOpener())
      receiptsOpener()(*this);
  });
  NewEBtn->setMenu(PopupMenuNew);

  PopupMenuFind = new QMenu(this);
  PopupMenuFind->setObjectName(QStringLiteral("PopupMenuFind"));
  QAction* byName = PopupMenuFind->addAction(QStringLiteral("By &Name"));
  byName->setObjectName(QStringLiteral("ByName1"));
  connect(byName, &QAction::triggered, this, [this] { ByName1Click(); });
  QAction* byNumber = PopupMenuFind->addAction(QStringLiteral("By &Account Number"));
  byNumber->setObjectName(QStringLiteral("ByAccountNumber1"));
  connect(byNumber, &QAction::triggered, this, [this] { ByAccountNumber1Click(); });
  FindEBtn->setMenu(PopupMenuFind);

  connect(OpenBtn, &QPushButton::clicked, this, [this] { OpenBtnClick(); });
  connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
  connect(MoveBtn, &QPushButton::clicked, this, [this] { MoveBtnClick(); });
  connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
  connect(TrackingBtn, &QPushButton::clicked, this, [this] { TrackingBtnClick(); });
  // Read once here, so an opener set after the window exists does not enable these buttons.
  TrackingBtn->setEnabled(bool(trackingOpener()));
  CRDBtn->setEnabled(bool(receiptsOpener()));
  connect(CRDBtn, &QPushButton::clicked, this, [this] {
    if (receiptsOpener()) receiptsOpener()(*this);
  });
  connect(HelpBtn, &QPushButton::clicked, this, [] { InvokeHelp(kProductCenterHelpContext); });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { Close(); });

  // The vertical splitter holds the client panel above and the product panel below.
  auto* split = Splitter1 = NamedSplitter(Qt::Vertical, this, "Splitter1");
  root->addWidget(split, 1);

  // Upper half: search, client list, relations (their widths shared by a
  // splitter of their own).
  auto* top = ClientPanel = new QWidget(split);
  top->setObjectName(QStringLiteral("ClientPanel"));
  auto* topLay = new QHBoxLayout(top);
  topLay->setContentsMargins(2, 2, 2, 2);
  Splitter2 = NamedSplitter(Qt::Horizontal, top, "Splitter2");
  topLay->addWidget(Splitter2);
  auto* left = new QWidget(Splitter2);
  auto* leftLay = new QVBoxLayout(left);
  leftLay->setContentsMargins(0, 0, 0, 0);
  auto* searchRow = new QHBoxLayout;
  SearchEdit = Named(new QLineEdit(left), "SearchEdit", QStringLiteral("Search, Last First..."));
  SearchEdit->setToolTip(QStringLiteral("Search, Last First..."));
  SearchEdit->setPlaceholderText(QStringLiteral("Search, Last First..."));
  GotoClientBtn = Named(new QToolButton(left), "GotoClientBtn", QStringLiteral("Go To Client"));
  GotoClientBtn->setToolTip(QStringLiteral("Go To Client"));
  GotoClientBtn->setText(QStringLiteral("..."));
  searchRow->addWidget(SearchEdit, 1);
  searchRow->addSpacing(8);
  searchRow->addWidget(GotoClientBtn);
  leftLay->addLayout(searchRow);
  ClientList = Named(new TDBGrid(left), "ClientList", QStringLiteral("Clients"));
  ClientList->setToolTip(QStringLiteral("Double click to view client screen"));
  ClientList->setReadOnly(true);
  leftLay->addWidget(ClientList, 1);
  auto* right = RelationsPanel = new QWidget(Splitter2);
  right->setObjectName(QStringLiteral("RelationsPanel"));
  auto* rightLay = new QVBoxLayout(right);
  rightLay->setContentsMargins(0, 0, 0, 0);
  RelationsLabel = Named(new QLabel(QStringLiteral("Relations"), right), "RelationsLabel", QStringLiteral("Relations"));
  DependentList = Named(new QListWidget(right), "DependentList", QStringLiteral("Relations"));
  // Sorted by the shown text, so the display order is the text's order rather than the query's
  // ORDER BY.
  DependentList->setSortingEnabled(true);
  // A long name wraps onto a second line instead of running out of sight
  // behind a horizontal scroll bar.
  DependentList->setWordWrap(true);
  DependentList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  DependentList->setResizeMode(QListView::Adjust);
  rightLay->addWidget(RelationsLabel);
  rightLay->addWidget(DependentList, 1);
  // The client list gets what the window gains; the relations list keeps
  // its width.
  Splitter2->setStretchFactor(0, 1);
  Splitter2->setStretchFactor(1, 0);
  const TClientListWidths widths = ClientListWidths(fontMetrics());
  Splitter2->setSizes({widths.total(), kRelationsWidth});

  // Lower half: status bar over the product list.
  auto* bottom = new QWidget(split);
  bottom->setObjectName(QStringLiteral("ProductPanel"));
  auto* botLay = new QVBoxLayout(bottom);
  botLay->setContentsMargins(0, 0, 0, 0);
  botLay->setSpacing(0);
  StatusBar1 = new QStatusBar(bottom);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(false);
  StatusID = Named(new QLabel(StatusBar1), "StatusID", QStringLiteral("ID"));
  StatusSSN = Named(new QLabel(StatusBar1), "StatusSSN", QStringLiteral("SSN"));
  StatusName = Named(new QLabel(StatusBar1), "StatusName", QStringLiteral("Name"));
  // The ID and SSN labels take one share of the bar each, the name three.
  StatusBar1->addWidget(StatusID, 1);
  StatusBar1->addWidget(StatusSSN, 1);
  StatusBar1->addWidget(StatusName, 3);
  botLay->addWidget(StatusBar1);
  ProductGrid = Named(new TDBGrid(bottom), "ProductGrid", QStringLiteral("Products"));
  ProductGrid->setReadOnly(true);
  ProductGrid->setToolTip(QStringLiteral("Click And Hold For More Info"));
  QPalette pal = ProductGrid->palette();
  pal.setColor(QPalette::Base, QColor(240, 251, 255));
  ProductGrid->setPalette(pal);
  QFont gridFont(QStringLiteral("Arial"));
  gridFont.setPixelSize(12);
  ProductGrid->setFont(gridFont);
  QFont titleFont(QStringLiteral("Arial"));
  titleFont.setPixelSize(15);
  titleFont.setBold(true);
  ProductGrid->horizontalHeader()->setFont(titleFont);
  // Left press and release on the grid's cells show and hide the product balloon in eventFilter.
  ProductGrid->viewport()->installEventFilter(this);
  botLay->addWidget(ProductGrid, 1);

  PopupMenuProductGrid = new QMenu(this);
  PopupMenuProductGrid->setObjectName(QStringLiteral("PopupMenuProductGrid"));
  auto gridItem = [this](const char* name, const char* caption, std::function<void()> f) {
    QAction* a = PopupMenuProductGrid->addAction(QString::fromLatin1(caption));
    a->setObjectName(QLatin1String(name));
    connect(a, &QAction::triggered, this, std::move(f));
    return a;
  };
  // The title font goes to the grid's titles and to the status bar.
  AddGridLookItems(PopupMenuProductGrid, ProductGrid, {ProductGrid->horizontalHeader(), StatusBar1},
                   PopupMenuProductGrid->objectName());
  gridItem("SetFixedColumns1", "&Set Fixed Columns", [this] { SetFixedColumns1Click(); });
  // Kept so the menu's aboutToShow can show it for stock rows only.
  MoveDeposits1 = gridItem("MoveDeposits1", "&Move Deposits", [this] { MoveDeposits1Click(); });
  ProductGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ProductGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    PopupMenuProductGrid->popup(ProductGrid->viewport()->mapToGlobal(p));
  });
  connect(PopupMenuProductGrid, &QMenu::aboutToShow, this, [this] {
    // listEmpty is tested first, so Typ is never read on an empty or closed list.
    MoveDeposits1->setVisible(!listEmpty() && MTProduct.FieldByName(QStringLiteral("Typ"))->AsInteger() == pkStock);
  });

  AddGridLookMenu(ClientList, QStringLiteral("PopupMenuClientList"));
  // The relations list's title is its label.
  AddGridLookMenu(DependentList, QStringLiteral("PopupMenuRelations"), {RelationsLabel});

  // Data.
  DSlclient.setDataSet(&DBlclient);
  ClientList->setDataSource(&DSlclient);
  ClientList->setColumns({{QStringLiteral("SearchName"), QStringLiteral("Client Name"), widths.name},
                          {QStringLiteral("Home"), QString(), widths.phone},
                          {QStringLiteral("Office"), QString(), widths.phone},
                          {QStringLiteral("OfficeExt"), QStringLiteral("Ext."), widths.ext},
                          {QStringLiteral("Fax"), QString(), widths.phone},
                          {QStringLiteral("Cellular"), QString(), widths.phone},
                          {QStringLiteral("Email"), QString(), widths.email},
                          {QStringLiteral("DOB"), QString(), widths.dob},
                          {QStringLiteral("AgentName"), QStringLiteral("Agent Name"), widths.agent}});
  DSmtproduct.setDataSet(&MTProduct);
  ProductGrid->setDataSource(&DSmtproduct);
  // Only these nine of MTProduct's fields are columns; the others are only read by code.
  ProductGrid->setColumns({{QStringLiteral("LMLabel"), QStringLiteral("Type"), 40},
                           {QStringLiteral("Number"), QStringLiteral("Account #"), 120},
                           {QStringLiteral("SDate"), QStringLiteral("Acct. Open"), 80},
                           {QStringLiteral("TotalUnits"), QStringLiteral("Total Units"), 100},
                           {QStringLiteral("Company"), QStringLiteral("Company"), 160},
                           {QStringLiteral("ProductType"), QStringLiteral("Product Type"), 140},
                           {QStringLiteral("CurrentValue"), QStringLiteral("Value"), 110},
                           {QStringLiteral("AsOf"), QStringLiteral("As of"), 80},
                           {QStringLiteral("Status"), QStringLiteral("Status"), 60}});
  // Only the Type cell is painted: bold italic on grey, in a colour chosen by the row's Typ.
  ProductGrid->OnGetCellParams = [](const TDBGridRow& row, TField* field, TCellParams& p) {
    if (!field || field->FieldName() != QLatin1String("LMLabel")) return;
    p.Font.setBold(true);
    p.Font.setItalic(true);
    p.Background = QColor(192, 192, 192);
    switch (row.Value(QStringLiteral("Typ")).toInt()) {
      case pkPolicy: p.Foreground = Qt::yellow; break;
      case pkAnnuity: p.Foreground = Qt::white; break;
      case pkStock: p.Foreground = QColor(128, 0, 0); break;
      case pkVAnnuity: p.Foreground = Qt::blue; break;
      case pkVLife: p.Foreground = QColor(0, 0, 128); break;
      case pkOtherAsset: p.Foreground = QColor(0, 128, 128); break;
      case pkAgentApp: p.Foreground = QColor(128, 128, 128); break;
      default: break;
    }
  };
  ProductGrid->OnDblClick = [this] { OpenBtnClick(); };
  ClientList->OnDblClick = [this] { GotoClientBtnClick(); };
  connect(GotoClientBtn, &QToolButton::clicked, this, [this] { GotoClientBtnClick(); });
  connect(DependentList, &QListWidget::itemDoubleClicked, this, [this] { DependentListDblClick(); });
  connect(SearchEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
    // FindNearest searches the BySearchName index, so typing moves the list to the nearest name.
    // Empty text leaves it where it is.
    if (DBlclient.Active() && !text.isEmpty()) DBlclient.FindNearest({text});
  });
  DBlclient.AfterScroll = [this](TDataSet&) {
    // While loadingClient_ is set, the code that repositions the list chooses the person itself,
    // so the scroll is ignored.
    if (!loadingClient_) ShowCurrentClientProducts();
  };
  // A click on one of the client list's cells, and moving into the list,
  // show its row's person afresh (a product saved for that person since is
  // listed), even when the row does not change.
  connect(ClientList, &QAbstractItemView::clicked, this, [this] { ShowCurrentClientProducts(); });
  ClientList->installEventFilter(this);
  connect(&DSmtproduct, &TDataSource::scrolled, this, [this] {
    // BuildProductList and SelectProduct move through many rows with building_ set and call
    // DSmtproductDataChange once when done.
    if (!building_) DSmtproductDataChange();
  });

  // What the window keeps: the client panel's height and the relations
  // panel's width, the lists' looks (the product list's title font is the
  // status bar's too, the relations list's its label's) and the columns of
  // both grids. The top bar and the status bar are as high as their
  // contents.
  FormStorage1 = new TFormStorage(this, QStringLiteral("ProductE1Window"));
  FormStorage1->KeepSize(ClientPanel, Qt::Vertical);
  FormStorage1->KeepSize(RelationsPanel, Qt::Horizontal);
  FormStorage1->KeepLook(ProductGrid, QStringLiteral("ProductGrid"), {ProductGrid->horizontalHeader(), StatusBar1});
  FormStorage1->KeepLook(DependentList, QStringLiteral("Relations"), {RelationsLabel});
  FormStorage1->KeepLook(ClientList, QStringLiteral("ClientList"));
  // Restoring the layout can create the fixed-columns view afresh, so its viewport gets the event
  // filter again.
  FormStorage1->Keep(
      TKept::Columns, QStringLiteral("ProductGrid"), ProductGrid,
      [this](TFormStorage& s) { ProductGrid->SaveLayout(s, QStringLiteral("ProductGrid")); },
      [this](TFormStorage& s) {
        ProductGrid->RestoreLayout(s, QStringLiteral("ProductGrid"));
        watchFixedView();
      });
  FormStorage1->KeepColumns(ClientList);
  // Every column of the client list beside the relations list, and so of
  // the product list too; the frame keeps the window inside its workspace.
  resize(widths.total() + kRelationsWidth + 40, 640);
}

// Ten buttons of equal width side by side. With a 800-pixel bar, w is 80: button 0 starts at 0,
// button 1 at 81, button 9 at 721. Any remainder of the division stays empty on the right.
void TfmProductE1::TopBarResize() {
  const QList<QPushButton*> order = {NewEBtn, FindEBtn,    OpenBtn, DeleteBtn, MoveBtn,
                                     PrintBtn, TrackingBtn, CRDBtn,  HelpBtn,   CloseBtn};
  const int w = TopBar->width() / 10;
  for (int n = 0; n < order.size(); ++n)
    order[n]->setGeometry(n == 0 ? 0 : n * w + 1, 0, w, TopBar->height());
}

void TfmProductE1::resizeEvent(QResizeEvent* e) {
  TForm::resizeEvent(e);
  TopBarResize();
}

void TfmProductE1::openTables() {
  struct T {
    TTable* t;
    const char* name;
  };
  const T tables[] = {{&DBpolicy, "POLICY"}, {&DBadeposit, "ADEPOSIT"}, {&DBannuity, "ANNUITY"},
                      {&DBsdeposit, "SDEPOSIT"}, {&DBstock, "STOCK"},   {&DBvanntx, "VANNTX"},
                      {&DBvannsa, "VANNSA"},   {&DBvann, "VANN"},       {&DBvlifetx, "VLIFETX"},
                      {&DBvlifesa, "VLIFESA"}, {&DBvlife, "VLIFE"},     {&DBoasset, "OASSETS"},
                      {&DBagentapp, "AGENTAPP"}};
  for (const T& x : tables) {
    // For example, "OASSETS" gives the Name "DBoassets".
    x.t->Name = QStringLiteral("DB") + QString::fromLatin1(x.name).toLower();
    x.t->setDatabaseName(KLDS);
    x.t->setTableName(QLatin1String(x.name));
  }
  // Only the seven product tables fill defaults into a new row, chosen by the table's name.
  for (int kind : kLoadOrder) {
    TTable* t = ProductTable(kind);
    const QString name = t->TableName();
    t->OnNewRecord = [name](TDataSet& ds) { ApplyProductDefaults(name, ds); };
  }
  // DBppay works over the PCRD table.
  DeclareTables({{DBppay, KLDS, "PCRD"}});
  // The balances the product editors show, from the detail rows.
  DBstock.AddCalcField(QStringLiteral("TotalShares"), ftFloat);
  DBstock.AddCalcField(QStringLiteral("Balance"), ftCurrency);
  DBannuity.AddCalcField(QStringLiteral("Balance"), ftCurrency);
  for (TTable* t : {&DBvann, &DBvlife}) {
    t->AddCalcField(QStringLiteral("UnitBalance"), ftFloat);
    t->AddCalcField(QStringLiteral("Balance"), ftCurrency);
    t->AddCalcField(QStringLiteral("SABalance"), ftCurrency);
    t->AddCalcField(QStringLiteral("SAUnitBalance"), ftFloat);
  }
  // All four share one handler, which tells them apart by the dataset's address.
  for (TTable* t : {&DBstock, &DBannuity, &DBvann, &DBvlife})
    t->OnCalcFields = [this](TDataSet& ds) { DBpolicyCalcFields(ds); };
  // The tables are opened only once their calculated fields and handlers are in place.
  for (const T& x : tables) x.t->Open();

  // The product list.
  auto& d = MTProduct.FieldDefs();
  // The string fields have fixed sizes; appendRow cuts longer texts to fit.
  d.Clear();
  d.Add(QStringLiteral("LMLabel"), ftString, 2);
  d.Add(QStringLiteral("Number"), ftString, 20);
  d.Add(QStringLiteral("SDate"), ftString, 10);
  d.Add(QStringLiteral("TotalUnits"), ftString, 20);
  d.Add(QStringLiteral("Company"), ftString, 40);
  d.Add(QStringLiteral("ProductType"), ftString, 25);
  d.Add(QStringLiteral("CurrentValue"), ftCurrency);
  d.Add(QStringLiteral("AsOf"), ftString, 10);
  d.Add(QStringLiteral("Status"), ftString, 8);
  d.Add(QStringLiteral("SFBalance"), ftString, 20);
  d.Add(QStringLiteral("SFBalanceFloat"), ftCurrency);
  d.Add(QStringLiteral("ICBalance"), ftString, 18);
  d.Add(QStringLiteral("UnitPrice"), ftString, 15);
  d.Add(QStringLiteral("TotalShares"), ftFloat);
  d.Add(QStringLiteral("ID"), ftInteger);
  d.Add(QStringLiteral("Dep"), ftSmallint);
  d.Add(QStringLiteral("Seq"), ftSmallint);
  d.Add(QStringLiteral("Typ"), ftSmallint);
  d.Add(QStringLiteral("Cusip"), ftString, 9);
  d.Add(QStringLiteral("FundCode"), ftString, 7);
  d.Add(QStringLiteral("IRAType"), ftString, 20);
  d.Add(QStringLiteral("QSymbol"), ftString, 5);
  MTProduct.Name = QStringLiteral("MTProduct");
  MTProduct.Open();
  MTProduct.FieldByName(QStringLiteral("CurrentValue"))->setDisplayFormat(F3);

  DeclareTables({{DBlclient, KLDS, "LCLIENT", {.name = "DBlclient", .indexName = "BySearchName", .readOnly = true}}});
  // Opening moves onto the first row. The flag keeps AfterScroll from building lists before
  // FormCreate chooses the person.
  loadingClient_ = true;
  DBlclient.Open();
  loadingClient_ = false;
}

void TfmProductE1::closeTables() {
  for (TTable* t : {&DBpolicy, &DBadeposit, &DBannuity, &DBsdeposit, &DBstock, &DBvanntx, &DBvannsa, &DBvann,
                    &DBvlifetx, &DBvlifesa, &DBvlife, &DBoasset, &DBagentapp, &DBlclient, &DBppay})
    if (t->Active()) {
      // A pending edit or insert is dropped, not posted, before its table closes.
      if (t->State() == dsEdit || t->State() == dsInsert) t->Cancel();
      t->Close();
    }
  if (MTProduct.Active()) MTProduct.Close();
}

void TfmProductE1::FormCreate() {
  // CurrentClientID 0 also makes LoadClientProducts take the first client.
  CurrentClientID = 0;
  CurrentDependentID = 0;
  openTables();
  // The first person in search-name order is the current one.
  if (!DBlclient.IsEmpty()) {
    DBlclient.First();
    ShowCurrentClientProducts();
  } else {
    // With no clients the list is still built, and stays empty.
    BuildProductList();
  }
  // Places the buttons once, for the size the window has now.
  TopBarResize();
}

void TfmProductE1::FormShow() {
  // Restores the kept sizes, looks and columns once the window is shown.
  FormStorage1->SetActive(true);
  SearchEdit->setFocus();
}

void TfmProductE1::FormClose(TCloseAction& action) {
  closeTables();
  action = caFree;
}

// ------------------------------------------------------------------ persons

void TfmProductE1::LoadClientProducts() {
  // FindKey needs the primary index (empty name) to search by ClientID and DependentID; the list
  // then goes back to BySearchName. The flag stops AfterScroll from overwriting the current person
  // while the cursor moves.
  loadingClient_ = true;
  DBlclient.setIndexName(QString());
  if (CurrentClientID != 0) {
    DBlclient.FindKey({CurrentClientID, int(CurrentDependentID)});
  } else if (!DBlclient.IsEmpty()) {
    DBlclient.First();
    // With no person chosen yet, the first row in primary-index order becomes the current person.
    CurrentClientID = DBlclient.FieldByName(QStringLiteral("ClientID"))->AsInteger();
    CurrentDependentID = int16_t(DBlclient.FieldByName(QStringLiteral("DependentID"))->AsInteger());
  }
  DBlclient.setIndexName(QStringLiteral("BySearchName"));
  loadingClient_ = false;
  LoadDependentList();
  BuildProductList();
}

void TfmProductE1::ShowCurrentClientProducts() {
  // Leaves the current person and both lists as they are when there are no clients.
  if (!DBlclient.Active() || DBlclient.IsEmpty()) return;
  CurrentClientID = DBlclient.FieldByName(QStringLiteral("ClientID"))->AsInteger();
  CurrentDependentID = int16_t(DBlclient.FieldByName(QStringLiteral("DependentID"))->AsInteger());
  LoadDependentList();
  BuildProductList();
}

void TfmProductE1::LoadDependentList() {
  TBusyCursor busy;
  DependentList->setUpdatesEnabled(false);
  DependentList->clear();
  TQuery q;
  q.setDatabaseName(KLDS);
  // Everyone under the same ClientID except the current record itself, so a relation's list shows
  // the main client and the other relations.
  q.SQL() << QStringLiteral("SELECT ClientID,DependentID,SearchName,PreferredPhone From LClient")
          << QStringLiteral("Where ClientID = :cid and DependentID != :dep")
          << QStringLiteral("ORDER BY DependentID,SearchName");
  q.ParamByName(QStringLiteral("cid"))->setAsInteger(CurrentClientID);
  q.ParamByName(QStringLiteral("dep"))->setAsInteger(CurrentDependentID);
  q.Open();
  for (q.First(); !q.Eof(); q.Next()) {
    TContactKey key{q.FieldByName(QStringLiteral("ClientID"))->AsInteger(),
                    int16_t(q.FieldByName(QStringLiteral("DependentID"))->AsInteger())};
    // The stored name keeps the blank of an empty middle initial.
    const QString name = StrTrimRight(q.FieldByName(QStringLiteral("SearchName"))->AsString());
    const QString phone = q.FieldByName(QStringLiteral("PreferredPhone"))->AsString();
    // The main client's record (DependentID 0) is shown in brackets, as "[name] - phone", and a
    // relation as "name - phone".
    const QString text = key.DependentID == 0 ? QStringLiteral("[%1] - %2").arg(name, phone)
                                              : QStringLiteral("%1 - %2").arg(name, phone);
    auto* item = new QListWidgetItem(text);
    // The key rides on the item, so a double click can find the record without parsing the text.
    item->setData(Qt::UserRole, QVariant::fromValue(key));
    DependentList->addItem(item);
  }
  q.Close();
  // Nothing is selected, so a double click acts only on a row the user picked.
  DependentList->setCurrentRow(-1);
  DependentList->clearSelection();
  DependentList->setUpdatesEnabled(true);
}

void TfmProductE1::DependentListDblClick() {
  const QList<QListWidgetItem*> sel = DependentList->selectedItems();
  if (sel.isEmpty()) return;
  const TContactKey key = sel.first()->data(Qt::UserRole).value<TContactKey>();
  loadingClient_ = true;
  DBlclient.setIndexName(QString());
  // The current person changes even when the key is not found; the lists are only rebuilt when it
  // is found.
  CurrentClientID = key.ClientID;
  CurrentDependentID = key.DependentID;
  const bool found = DBlclient.FindKey({key.ClientID, int(key.DependentID)});
  DBlclient.setIndexName(QStringLiteral("BySearchName"));
  loadingClient_ = false;
  if (found) {
    LoadDependentList();
    BuildProductList();
    ClientList->setFocus();
  }
}

void TfmProductE1::GotoClientBtnClick() {
  if (!DBlclient.Active() || DBlclient.IsEmpty()) return;
  GotoContact(DBlclient.FieldByName(QStringLiteral("ClientID"))->AsInteger(),
              int16_t(DBlclient.FieldByName(QStringLiteral("DependentID"))->AsInteger()));
}

void TfmProductE1::ByName1Click() {
  TfmClientLookup* lookup = CreateForm<TfmClientLookup>(this);
  const int r = lookup->ShowModal();
  // The key is read before Free, and used only when the lookup ended with OK.
  const TContactKey key{lookup->ClientID, lookup->DependentID};
  lookup->Free();
  if (r != mrOk) return;
  CurrentClientID = key.ClientID;
  CurrentDependentID = key.DependentID;
  LoadClientProducts();
}

// ------------------------------------------------------------------ the product list

TfmProductE1::TStockTotals TfmProductE1::StockTotals(int32_t id, int16_t dep, int16_t seq) {
  TStockTotals out;
  // A range on all three key fields selects one product's deposits. This per-product version
  // serves the calculated fields and any appendRow call made outside BuildProductList.
  DBsdeposit.SetRange({id, int(dep), int(seq)}, {id, int(dep), int(seq)});
  const TStockDepositFields fields(DBsdeposit);
  for (DBsdeposit.First(); !DBsdeposit.Eof(); DBsdeposit.Next()) fields.AddTo(out);
  return out;
}

double TfmProductE1::AnnuityDepositTotal(int32_t id, int16_t dep, int16_t seq) {
  double total = 0;
  DBadeposit.SetRange({id, int(dep), int(seq)}, {id, int(dep), int(seq)});
  TField* amount = DBadeposit.FieldByName(QStringLiteral("Amount"));
  for (DBadeposit.First(); !DBadeposit.Eof(); DBadeposit.Next()) total += amount->AsFloat();
  return total;
}

TfmProductE1::TTxTotals TfmProductE1::txTotals(TTable& t, const QString& number) {
  TTxTotals out;
  // An empty number gives zeros; a range on "" would sum every row with an empty Number.
  if (number.isEmpty()) return out;
  t.SetRange({number}, {number});
  TField* units = t.FieldByName(QStringLiteral("Units"));
  TField* amount = t.FieldByName(QStringLiteral("Amount"));
  for (t.First(); !t.Eof(); t.Next()) {
    out.units += units->AsFloat();
    out.amount += amount->AsFloat();
  }
  return out;
}

TfmProductE1::TSubAccountTotals TfmProductE1::saTotals(TTable& t, const QString& number) {
  TSubAccountTotals out;
  if (number.isEmpty()) return out;
  t.SetRange({number}, {number});
  TField* value = t.FieldByName(QStringLiteral("CurrentValue"));
  TField* units = t.FieldByName(QStringLiteral("UnitBalance"));
  TField* asOf = t.FieldByName(QStringLiteral("AsOf"));
  for (t.First(); !t.Eof(); t.Next()) {
    out.value += value->AsFloat();
    out.units += units->AsFloat();
    // latest is the newest non-null AsOf; it stays invalid when no sub-account has a date.
    if (!asOf->IsNull() && (!out.latest.isValid() || asOf->AsDate() > out.latest)) out.latest = asOf->AsDate();
  }
  return out;
}

// Fills the calculated fields of the stock, annuity and variable tables. For example, a
// CurrentPrice of 12.5 with 40 counted shares gives a Balance of 500.
void TfmProductE1::DBpolicyCalcFields(TDataSet& ds) {
  auto key = [&ds](const char* f) { return ds.FieldByName(QLatin1String(f))->AsInteger(); };
  auto set = [&ds](const char* f, const QVariant& v) { ds.FieldByName(QLatin1String(f))->setValue(v); };
  if (&ds == &DBstock) {
    const TStockTotals t = StockTotals(key("ClientID"), int16_t(key("DependentID")), int16_t(key("SequenceNo")));
    set("TotalShares", t.shares);
    set("Balance", ds.FieldByName(QStringLiteral("CurrentPrice"))->AsFloat() * t.shares);
  } else if (&ds == &DBannuity) {
    set("Balance", AnnuityDepositTotal(key("ClientID"), int16_t(key("DependentID")), int16_t(key("SequenceNo"))));
  } else if (&ds == &DBvann || &ds == &DBvlife) {
    const QString number = ds.FieldByName(QStringLiteral("Number"))->AsString();
    const bool va = &ds == &DBvann;
    const TTxTotals tx = va ? VannTxTotals(number) : VlifeTxTotals(number);
    const TSubAccountTotals sa = va ? VannSubAccountTotals(number) : VlifeSubAccountTotals(number);
    set("UnitBalance", tx.units);
    set("Balance", tx.amount);
    set("SABalance", sa.value);
    set("SAUnitBalance", sa.units);
  }
}

void TfmProductE1::appendRow(int kind, TNamedFields& mine, TNamedFields& theirs) {
  // theirs reads the product table's current row, and mine writes the MTProduct row being
  // appended.
  auto str = [&theirs](const char* f) { return theirs(f)->AsString(); };
  auto num = [&theirs](const char* f) { return theirs(f)->AsFloat(); };
  auto set = [&mine](const char* f, const QVariant& v) {
    TField* field = mine(f);
    // A text longer than a sized field is cut to the field's size, for example a 25-character
    // Number to the first 20.
    if (v.typeId() == QMetaType::QString && field->Size() > 0)
      field->setValue(v.toString().left(field->Size()));
    else
      field->setValue(v);
  };
  const int32_t id = theirs("ClientID")->AsInteger();
  const int16_t dep = int16_t(theirs("DependentID")->AsInteger());
  const int16_t seq = int16_t(theirs("SequenceNo")->AsInteger());
  const QString number = str("Number");

  // Every row first gets the shared fields and defaults, then the ones of its kind, and is posted
  // at the end.
  MTProduct.Append();
  set("ID", id);
  set("Dep", int(dep));
  set("Seq", int(seq));
  set("Typ", kind);
  set("Number", number);
  set("Status", str("Status") == QLatin1String("A") ? QStringLiteral("Active") : QStringLiteral("Inactive"));
  set("LMLabel", QString::fromLatin1(FindProductKind(kind)->label));
  set("SFBalanceFloat", 0.0);
  set("SFBalance", QStringLiteral("*"));
  set("TotalShares", 0.0);
  set("UnitPrice", QString());
  switch (kind) {
    case pkStock: {
      // During BuildProductList, totals_ holds the person's deposit totals keyed by SequenceNo, so
      // no further scan is needed; otherwise one product's deposits are scanned.
      const TStockTotals tot = totals_ ? lookupOr(totals_->stock, int(seq)) : StockTotals(id, dep, seq);
      const double price = num("CurrentPrice");
      set("SDate", dateText(theirs("TxDate")));
      set("Company", str("Company"));
      set("ProductType", str("ProductType"));
      set("TotalUnits", FormatFloat(F1, tot.shares));
      set("UnitPrice", FormatFloat(F2, price));
      set("SFBalanceFloat", price * tot.shares);
      set("SFBalance", FormatFloat(F3, price * tot.shares));
      set("ICBalance", FormatFloat(F3, tot.invested));
      set("CurrentValue", num("CurrentValue"));
      set("AsOf", str("AsOf"));
      set("TotalShares", tot.shares);
      set("IRAType", IRATypeText(str("IRAType")));
      set("Cusip", str("CUSIP"));
      set("FundCode", str("FundCode"));
      set("QSymbol", str("QSymbol"));
      break;
    }
    case pkVAnnuity:
    case pkVLife: {
      const bool va = kind == pkVAnnuity;
      // readPersonTotals keys its maps by UPPER(Number), so the lookup uses the upper-cased number
      // to find contracts whatever their case.
      const QString key = number.toUpper();
      const TTxTotals tx = totals_ ? lookupOr(va ? totals_->vannTx : totals_->vlifeTx, key)
                                   : (va ? VannTxTotals(number) : VlifeTxTotals(number));
      const TSubAccountTotals sa = totals_ ? lookupOr(va ? totals_->vannSa : totals_->vlifeSa, key)
                                           : (va ? VannSubAccountTotals(number) : VlifeSubAccountTotals(number));
      set("SDate", dateText(theirs(kind == pkVAnnuity ? "AcctOpen" : "IssueDate")));
      set("Company", str("Company"));
      set("ProductType", str("ProductType"));
      set("TotalUnits", FormatFloat(F4, tx.units));
      set("ICBalance", FormatFloat(F3, tx.amount));
      set("CurrentValue", sa.value);
      set("AsOf", sa.latest.isValid() ? FormatDateTime(QStringLiteral("m/d/yyyy"), sa.latest) : QString());
      set("TotalShares", tx.units);
      if (kind == pkVAnnuity) set("IRAType", IRATypeText(str("IRAType")));
      break;
    }
    case pkAnnuity: {
      const double rate = num("CurrentRate");
      set("LMLabel", str("SubType") == QLatin1String("0") ? QStringLiteral("FA") : QStringLiteral("IA"));
      set("SDate", dateText(theirs("TxDate")));
      set("Company", str("Company"));
      set("ProductType", str("ProductType"));
      set("TotalUnits", FormatFloat(F5, rate));
      set("UnitPrice", FormatFloat(F5, rate));
      set("ICBalance", FormatFloat(F3, totals_ ? lookupOr(totals_->annuity, int(seq)) : AnnuityDepositTotal(id, dep, seq)));
      set("CurrentValue", num("CurrentValue"));
      set("AsOf", str("AsOf"));
      set("IRAType", IRATypeText(str("IRAType")));
      break;
    }
    case pkPolicy:
    case pkOtherAsset: {
      const bool policy = kind == pkPolicy;
      set("SDate", dateText(theirs(policy ? "IssueDate" : "DateAcquired")));
      set("Company", str(policy ? "Company" : "Ownership"));
      set("ProductType", str(policy ? "ProductType" : "AssetType"));
      set("TotalUnits", QStringLiteral("*"));
      set("ICBalance", QStringLiteral("*"));
      set("CurrentValue", num("CurrentValue"));
      set("AsOf", str("AsOf"));
      break;
    }
    case pkAgentApp: {
      const QString state = str("LicenseState");
      // The license state is added to the shown number, for example "A12" and "TX" give "A12-TX".
      // DeleteProductCascade therefore reads Number from the product table, not from the list.
      if (!state.isEmpty()) set("Number", number + QLatin1Char('-') + state);
      set("SDate", dateText(theirs("LicenseDate")));
      set("Company", str("Company"));
      set("ProductType", str("ProductType"));
      set("TotalUnits", QStringLiteral("*"));
      set("ICBalance", QStringLiteral("*"));
      set("CurrentValue", 0.0);
      set("AsOf", QStringLiteral("*"));
      break;
    }
    default:
      break;
  }
  MTProduct.Post();
}

// Gathers, in one pass per detail table, the totals for all the person's products of one kind, so
// appendRow can look them up instead of querying per product.
void TfmProductE1::readPersonTotals(int kind, const QStringList& numbers, TPersonTotals& out) {
  // Deposits: one scan over the person's rows of the open deposit table.
  if (kind == pkStock) {
    // A range on the first two key fields selects all of the person's deposit rows; each counted
    // row is added to its own SequenceNo's totals.
    DBsdeposit.SetRange({CurrentClientID, int(CurrentDependentID)}, {CurrentClientID, int(CurrentDependentID)});
    TField* seq = DBsdeposit.FieldByName(QStringLiteral("SequenceNo"));
    const TStockDepositFields fields(DBsdeposit);
    for (DBsdeposit.First(); !DBsdeposit.Eof(); DBsdeposit.Next())
      if (fields.Counts()) fields.AddTo(out.stock[seq->AsInteger()]);
  }
  if (kind == pkAnnuity) {
    DBadeposit.SetRange({CurrentClientID, int(CurrentDependentID)}, {CurrentClientID, int(CurrentDependentID)});
    TField* seq = DBadeposit.FieldByName(QStringLiteral("SequenceNo"));
    TField* amount = DBadeposit.FieldByName(QStringLiteral("Amount"));
    for (DBadeposit.First(); !DBadeposit.Eof(); DBadeposit.Next()) out.annuity[seq->AsInteger()] += amount->AsFloat();
  }
  // Transactions and sub-accounts hang on the contract's number.
  const struct {
    int kind;
    const char* tx;
    const char* sa;
    std::map<QString, TTxTotals>* txOut;
    std::map<QString, TSubAccountTotals>* saOut;
  } contracts[] = {{pkVAnnuity, "VANNTX", "VANNSA", &out.vannTx, &out.vannSa},
                   {pkVLife, "VLIFETX", "VLIFESA", &out.vlifeTx, &out.vlifeSa}};
  for (const auto& c : contracts) {
    if (c.kind != kind) continue;
    // With no contract numbers there is nothing to query, and an empty IN list is avoided.
    if (numbers.isEmpty()) continue;
    QStringList names;
    // Three numbers, for example, give "WHERE Number COLLATE NOCASE IN (:n0,:n1,:n2)".
    for (int i = 0; i < numbers.size(); ++i) names << QStringLiteral(":n%1").arg(i);
    const QString in = QStringLiteral("WHERE Number COLLATE NOCASE IN (%1)").arg(names.join(QLatin1Char(',')));
    auto open = [&numbers](TQuery& q, const QStringList& sql) {
      q.setDatabaseName(KLDS);
      q.SQL() << sql;
      // :n0, :n1, ... appear in order: the parameters are theirs by place.
      for (int i = 0; i < numbers.size(); ++i) q.Params()[i]->setAsString(numbers[i]);
      q.Open();
    };
    TQuery tx;
    // Grouping ignores case and the key is upper-cased, so "ab1" and "AB1" add into one total
    // under "AB1".
    open(tx, {QStringLiteral("SELECT UPPER(Number) AS N, SUM(Units) AS U, SUM(Amount) AS A FROM %1").arg(QLatin1String(c.tx)),
              in, QStringLiteral("GROUP BY Number COLLATE NOCASE")});
    for (tx.First(); !tx.Eof(); tx.Next())
      (*c.txOut)[tx.Fields(0)->AsString()] = {tx.Fields(1)->AsFloat(), tx.Fields(2)->AsFloat()};
    TQuery sa;
    open(sa, {QStringLiteral("SELECT UPPER(Number) AS N, SUM(CurrentValue) AS V, SUM(UnitBalance) AS U, MAX(AsOf) AS L "
                             "FROM %1").arg(QLatin1String(c.sa)),
              in, QStringLiteral("GROUP BY Number COLLATE NOCASE")});
    for (sa.First(); !sa.Eof(); sa.Next()) {
      TSubAccountTotals t;
      t.value = sa.Fields(1)->AsFloat();
      t.units = sa.Fields(2)->AsFloat();
      // The first ten characters are read as an ISO date. Text that does not parse gives an
      // invalid date, so the list's As of stays empty.
      t.latest = QDate::fromString(sa.Fields(3)->AsString().left(10), Qt::ISODate);
      (*c.saOut)[sa.Fields(0)->AsString()] = t;
    }
  }
}

void TfmProductE1::loadKind(int kind, TNamedFields& mine) {
  TTable& t = *ProductTable(kind);
  TNamedFields theirs(t);
  // The new range replaces the last one and starts on its first row: no
  // cancel (which reads the rows around the current one again) and no First.
  t.SetRange({CurrentClientID, int(CurrentDependentID)}, {CurrentClientID, int(CurrentDependentID)});
  // When the person has none of this kind, no totals are read.
  if (t.Eof()) return;
  // The detail totals of all the person's products of this kind at once.
  if (totals_) {
    QStringList numbers;  // the contracts whose transactions and sub-accounts count
    if (kind == pkVAnnuity || kind == pkVLife) {
      TField* number = t.FieldByName(QStringLiteral("Number"));
      // This first pass only gathers the numbers; First goes back so the rows can be appended
      // below.
      for (; !t.Eof(); t.Next())
        if (!number->AsString().isEmpty()) numbers << number->AsString();
      t.First();
    }
    readPersonTotals(kind, numbers, *totals_);
  }
  for (; !t.Eof(); t.Next()) appendRow(kind, mine, theirs);
}

void TfmProductE1::BuildProductList() {
  if (!MTProduct.Active()) return;
  TBusyCursor busy;
  building_ = true;
  MTProduct.DisableControls();
  // On any exit, including an exception, the guard turns the grid back on and clears building_.
  struct Guard {
    TfmProductE1* w;
    ~Guard() {
      w->MTProduct.EnableControls();
      w->building_ = false;
    }
  } guard{this};
  MTProduct.EmptyTable();
  TPersonTotals totals;
  // totals_ points at this local only while the loaders run, and is reset on both paths before
  // totals goes out of scope.
  totals_ = &totals;
  try {
    MTProduct.StartBatch();
    TNamedFields mine(MTProduct);
    for (int kind : kLoadOrder) loadKind(kind, mine);
    MTProduct.CommitBatch();
  } catch (...) {
    totals_ = nullptr;
    // A failed build drops the rows appended so far, then passes the error on.
    if (MTProduct.InBatch()) MTProduct.RollbackBatch();
    throw;
  }
  totals_ = nullptr;
  MTProduct.First();
  building_ = false;
  // Scroll notices were suppressed while building, so the current row's details are refreshed here
  // once.
  DSmtproductDataChange();
}

bool TfmProductE1::listEmpty() const { return !MTProduct.Active() || MTProduct.IsEmpty(); }

// Moves the list to the row with this Seq and Typ, or to the last row when there is none.
// CurrentSequenceNo changes only on a match. With controls off and building_ set, the walk
// repaints nothing and fires no scroll notices.
void TfmProductE1::SelectProduct(int16_t sequenceNo, int kind) {
  if (listEmpty()) return;
  building_ = true;
  MTProduct.DisableControls();
  MTProduct.First();
  bool found = false;
  while (!MTProduct.Eof()) {
    if (MTProduct.FieldByName(QStringLiteral("Seq"))->AsInteger() == sequenceNo &&
        MTProduct.FieldByName(QStringLiteral("Typ"))->AsInteger() == kind) {
      found = true;
      CurrentSequenceNo = sequenceNo;
      break;
    }
    MTProduct.Next();
  }
  if (!found) MTProduct.Last();
  MTProduct.EnableControls();
  building_ = false;
  DSmtproductDataChange();
}

void TfmProductE1::ShowClientStatus() {
  // For example, client 1042, dependent 0, product 3 shows "1042-0-3".
  StatusID->setText(QStringLiteral("%1-%2-%3").arg(CurrentClientID).arg(CurrentDependentID).arg(CurrentSequenceNo));
  QString ssn, name;
  if (DBlclient.Active() && !DBlclient.IsEmpty()) {
    ssn = DBlclient.FieldByName(QStringLiteral("SSN"))->AsString();
    // A blank SSN, or one holding only the mask's separators, falls back to the TaxId.
    if (ssn.trimmed().isEmpty() || ssn == QLatin1String("   -  -    "))
      ssn = DBlclient.FieldByName(QStringLiteral("TaxId"))->AsString();
    name = DBlclient.FieldByName(QStringLiteral("SearchName"))->AsString();
  }
  StatusSSN->setText(ssn);
  StatusName->setText(name);
}

// ------------------------------------------------------------------ lifecycle

void TfmProductE1::showDbError(const std::exception& e) {
  const auto* db = dynamic_cast<const EDatabaseError*>(&e);
  // A database error shows its own message; any other exception shows what().
  MessageDlg(db ? db->Message() : QString::fromLocal8Bit(e.what()), mtError, mbOK);
}

// Returns the new SequenceNo, or 0 after telling the user why. For example, a highest number of
// 32767 wraps below 1 and is refused.
int16_t TfmProductE1::NextSequenceNo(TTable& table, int32_t clientId, int16_t dependentId) {
  const int16_t number = NextProductNumber(table.TableName(), clientId, dependentId);
  if (number < 1) {  // the person's numbers are used up
    MessageDlg(QStringLiteral("No more product numbers are free for this person in %1.").arg(table.TableName()),
               mtError, mbOK);
    return 0;
  }
  try {
    // The bare row is written at once and reserves the number. OpenProductEditor then edits it and
    // deletes it again if the editor is cancelled.
    table.Append();
    table.FieldByName(QStringLiteral("ClientID"))->setValue(clientId);
    table.FieldByName(QStringLiteral("DependentID"))->setValue(int(dependentId));
    table.FieldByName(QStringLiteral("SequenceNo"))->setValue(int(number));
    table.Post();
    table.FlushBuffers();
  } catch (const EDatabaseError& e) {
    // No editor on a row that was never written.
    if (table.State() == dsInsert) table.Cancel();
    MessageDlg(e.Message(), mtError, mbOK);
    return 0;
  }
  return number;
}

void TfmProductE1::NewProductClick(int kind) {
  TTable* table = ProductTable(kind);
  if (!table || !HasProductEditor(kind)) return;
  // After Post the table stays on the new row, whose key OpenProductEditor reads. Mode 3 makes a
  // cancelled editor delete that row.
  if (NextSequenceNo(*table, CurrentClientID, CurrentDependentID) >= 1) OpenProductEditor(kind, 3);
}

void TfmProductE1::OpenBtnClick() {
  if (listEmpty()) return;
  const int kind = MTProduct.FieldByName(QStringLiteral("Typ"))->AsInteger();
  TTable* table = ProductTable(kind);
  if (table) {
    const int32_t id = MTProduct.FieldByName(QStringLiteral("ID"))->AsInteger();
    const int dep = MTProduct.FieldByName(QStringLiteral("Dep"))->AsInteger();
    const int seq = MTProduct.FieldByName(QStringLiteral("Seq"))->AsInteger();
    // The list row's key puts the product table on that product. The list is reselected afterwards
    // even when the key is not found.
    if (table->FindKey({id, dep, seq})) {
      CurrentSequenceNo = int16_t(seq);
      OpenProductEditor(kind, 2);
    }
  }
  SelectProduct(CurrentSequenceNo, kind);
}

void TfmProductE1::OpenProductEditor(int kind, int mode) {
  TTable* table = ProductTable(kind);
  const TProductKind* info = FindProductKind(kind);
  if (!table || !info) return;
  TProductEditor* editor = nullptr;
  // The key is taken before editing, so a cancelled mode-3 editor can find and delete the row it
  // reserved.
  const TProductKey key{table->FieldByName(QStringLiteral("ClientID"))->AsInteger(),
                        int16_t(table->FieldByName(QStringLiteral("DependentID"))->AsInteger()),
                        int16_t(table->FieldByName(QStringLiteral("SequenceNo"))->AsInteger())};
  try {
    editor = CreateProductEditor(kind, *this);
    if (!editor) return;
    editor->EditMode = quint8(mode);
    // Edit locks the row for the whole time the editor is open; a row held elsewhere throws into
    // the catch below.
    table->Edit();
    if (TDataSource* ds = editor->ProductSource()) ds->setDataSet(table);
    if (kind == pkAnnuity && editor->DepositSource() && editor->DepositTable())
      editor->DepositSource()->setDataSet(editor->DepositTable());
    // A new variable contract has its sub-account buttons disabled.
    if ((kind == pkVAnnuity || kind == pkVLife) && mode == 3)
      for (QWidget* w : editor->SubAccountButtons()) w->setEnabled(false);
    const QString who = DBlclient.Active() && !DBlclient.IsEmpty()
                            ? DBlclient.FieldByName(QStringLiteral("SearchName"))->AsString()
                            : QString();
    // The stored search name keeps the blank of an empty middle initial; a
    // caption ends with the name.
    editor->SetCaption(editor->Caption() + QStringLiteral(" - ") + StrTrimRight(who));
    int result = editor->ShowModal();
    // A row the table refuses to save is shown again in its editor with
    // everything typed, until it is saved or the editor is cancelled.
    while (result == mrOk && (table->State() == dsEdit || table->State() == dsInsert) &&
           !DataGuard([table] { table->Post(); }))
      result = editor->ShowModal();
    if (result == mrOk) {
      table->FlushBuffers();
      // For every kind except stock, the current person follows the saved row's ClientID and
      // DependentID.
      if (kind != pkStock) {
        CurrentClientID = table->FieldByName(QStringLiteral("ClientID"))->AsInteger();
        CurrentDependentID = int16_t(table->FieldByName(QStringLiteral("DependentID"))->AsInteger());
      }
      CurrentSequenceNo = int16_t(table->FieldByName(QStringLiteral("SequenceNo"))->AsInteger());
      BuildProductList();
      SelectProduct(CurrentSequenceNo, kind);
    } else {
      if (table->State() == dsEdit || table->State() == dsInsert) table->Cancel();
      // A cancelled mode-3 editor removes the row NextSequenceNo wrote.
      if (mode == 3 && table->FindKey({key.ClientID, int(key.DependentID), int(key.SequenceNo)})) {
        table->Delete();
        table->FlushBuffers();
      }
      // Detail rows an editor changed can alter the list's totals even when the product itself was
      // not saved.
      if (info->detailChanged && editor->DetailChanged) BuildProductList();
    }
  } catch (const std::exception& e) {
    // The row is left as the table holds it; the window stays usable.
    if (table->State() == dsEdit || table->State() == dsInsert) table->Cancel();
    showDbError(e);
  }
  // Runs after both outcomes of the try. The early return inside it only happens when there is no
  // editor.
  if (editor) editor->Free();
}

void TfmProductE1::DeleteBtnClick() {
  // The user is asked first; an empty list is reported only after a yes.
  if (MessageDlg(QString::fromLatin1(kDeleteSelectedSure), mtConfirmation, mbYesNo) != mrYes) return;
  if (listEmpty()) {
    MessageDlg(QString::fromLatin1(kEmptyProductList), mtError, mbOK);
    return;
  }
  try {
    DeleteProductCascade();
  } catch (const std::exception& e) {
    showDbError(e);
    return;
  }
  // The list is rebuilt only after a delete that did not throw.
  BuildProductList();
}

void TfmProductE1::DeleteProductCascade() {
  const int kind = MTProduct.FieldByName(QStringLiteral("Typ"))->AsInteger();
  TTable* table = ProductTable(kind);
  if (!table) return;
  const TProductKey key = ListRowKey(MTProduct);
  // A product missing from its table is skipped without a message.
  if (!table->FindKey({key.ClientID, int(key.DependentID), int(key.SequenceNo)})) return;
  // The sub-accounts and transactions of a variable contract hang on its
  // number as the product table holds it (the list's may carry more).
  const QString number = table->FieldByName(QStringLiteral("Number"))->AsString();
  // Holding the row for edit makes a lock held elsewhere fail here, before any row is deleted.
  UnderRowLock(*table, [&] { DeleteProductRows(kind, key, number); });
}

void TfmProductE1::MoveBtnClick() {
  if (listEmpty()) {
    MessageDlg(QString::fromLatin1(kEmptyProductList), mtError, mbOK);
    return;
  }
  // LoadClientProducts refills the relations list with nothing selected, so the selected row is
  // put back after the move.
  const int selected = DependentList->currentRow();
  TfmClientLookup* lookup = CreateForm<TfmClientLookup>(this);
  if (lookup->ShowModal() == mrOk) {
    const int kind = MTProduct.FieldByName(QStringLiteral("Typ"))->AsInteger();
    MoveProductToClient(kind, lookup->DependentID, lookup->ClientID);
    // The list is rebuilt for the same, source, person, so the moved product drops out of it.
    LoadClientProducts();
  }
  lookup->Free();
  if (selected >= 0 && selected < DependentList->count()) DependentList->setCurrentRow(selected);
}

void TfmProductE1::MoveProductToClient(int kind, int16_t targetDependent, int32_t targetClient) {
  TTable* table = ProductTable(kind);
  if (!table) return;
  const TProductKey key = ListRowKey(MTProduct);
  // Moving a product to the person who already holds it is refused before asking.
  if (targetClient == key.ClientID && targetDependent == key.DependentID) {
    MessageDlg(QString::fromLatin1(kSameTargetClient), mtInformation, mbOK);
    return;
  }
  if (MessageDlg(QString::fromLatin1(kAreYouSure), mtConfirmation, mbYesNo) != mrYes) return;
  TBusyCursor busy;
  try {
    // The new number comes from the target person's rows; for example, a target whose highest is 4
    // gets 5.
    const int16_t number = NextProductNumber(table->TableName(), targetClient, targetDependent);
    if (number < 1) {
      MessageDlg(QStringLiteral("No more product numbers are free for this person in %1.").arg(table->TableName()),
                 mtError, mbOK);
      return;
    }
    if (!table->FindKey({key.ClientID, int(key.DependentID), int(key.SequenceNo)})) return;
    // The lock on the source row is taken before MoveProductRows changes its key.
    UnderRowLock(*table, [&] { MoveProductRows(kind, key, targetClient, targetDependent, number); });
  } catch (const std::exception& e) {
    showDbError(e);
  }
}

void TfmProductE1::TrackingBtnClick() {
  if (listEmpty()) {
    MessageDlg(QString::fromLatin1(kEmptyProductList), mtError, mbOK);
    return;
  }
  if (trackingOpener()) trackingOpener()(*this);
}

void TfmProductE1::SetFixedColumns1Click() {
  QString value = QString::number(ProductGrid->FixedColumns());
  if (!InputQuery(QStringLiteral("Set Fixed Columns"), QStringLiteral("Enter 0-4:"), value)) return;
  const std::optional<int> n = ParseWholeNumber(value);
  // ParseWholeNumber gives no value for text that is not a whole number, which is refused like a
  // number outside 0 to 4.
  if (!n || *n < 0 || *n > 4) {
    MessageDlg(QString::fromLatin1(kValueOutOfRange), mtError, mbOK);
    return;
  }
  ProductGrid->setFixedColumns(*n);
  // Changing the fixed count can create the fixed view, which needs the filter.
  watchFixedView();
}

void TfmProductE1::watchFixedView() {
  // The balloon of a product shows on the fixed columns too.
  if (QTableView* fixed = ProductGrid->FixedView()) fixed->viewport()->installEventFilter(this);
}

bool TfmProductE1::eventFilter(QObject* watched, QEvent* e) {
  if (watched == TopBar && e->type() == QEvent::Resize) TopBarResize();
  if (watched == ClientList && e->type() == QEvent::FocusIn) {
    // Coming back to the window or from the list's own pop-up is no entering.
    const Qt::FocusReason why = static_cast<QFocusEvent*>(e)->reason();
    // Focus that returns from another window or from the list's own context menu leaves the lists
    // as they are.
    if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason) ShowCurrentClientProducts();
  }
  if (ProductGrid && (watched == ProductGrid->viewport() ||
                      (ProductGrid->FixedView() && watched == ProductGrid->FixedView()->viewport()))) {
    if (e->type() == QEvent::MouseButtonPress) {
      auto* me = static_cast<QMouseEvent*>(e);
      if (me->button() == Qt::LeftButton) {
        // The grid's own tooltip is cleared while the balloon shows, so the two do not compete.
        ProductGrid->setToolTip(QString());
        QString text = productHintText_;
        // The hint text's carriage returns become line breaks for the tooltip.
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QToolTip::showText(me->globalPosition().toPoint(), text, ProductGrid);
      }
    } else if (e->type() == QEvent::MouseButtonRelease) {
      auto* me = static_cast<QMouseEvent*>(e);
      if (me->button() == Qt::LeftButton) {
        QToolTip::hideText();
        // Releasing the button hides the balloon and restores the grid's usual tooltip.
        ProductGrid->setToolTip(QStringLiteral("Click And Hold For More Info"));
      }
    }
  }
  // Every event still goes on to the base filter; none is consumed here.
  return TForm::eventFilter(watched, e);
}

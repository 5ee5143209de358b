/*
 * A searchable grid over the CUSIP table of dbSHARED, used both to edit funds and to pick one,
 * plus a plain grid editor for the RECCODE table. The constructor builds the widgets and binds the
 * table. FormCreate opens the table and binds the grid. FormShow moves to the caller's start row
 * and sets the search combo from the table's current index. Select saves any pending row, copies
 * the row's CUSIP and fund code into SelCUSIP and SelFundCode, and closes with mrOk. FormClose
 * discards any unsaved row and closes the table.
 */
#include "products/directories/cusip_edit_window.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/db/data_source.h"
#include "platform/db/table.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_link.h"
#include "platform/ui/data_navigator.h"
#include "platform/ui/form_storage.h"

namespace {

// The index of each search order and the columns it puts first.
struct TSearchOrder {
  const char* caption;
  // Passed to setIndexName when this order is chosen. FormShow compares the table's current index
  // name against the same names, ignoring case, to pick the combo item.
  const char* index;
  // Handed to MoveColumnsFirst in this order, so the chosen search column becomes the grid's first
  // column.
  QStringList leading;
};
// The vector is built on the first call and shared after that. Combo item n is entry n, because
// the constructor adds the captions in vector order; SearchByChange and FormShow both rely on that
// match.
const std::vector<TSearchOrder>& SearchOrders() {
  static const std::vector<TSearchOrder> orders = {
      {"CUSIP", "", {"CUSIP", "FundCode", "FundName", "MgmtName"}},
      {"Management Name", "ByMgmtName", {"MgmtName", "FundName", "CUSIP", "FundCode"}},
      {"Fund Name", "ByFundName", {"FundName", "MgmtName", "CUSIP", "FundCode"}},
  };
  return orders;
}

}  // namespace

TfmCusipEdit::TfmCusipEdit(QWidget* owner)
    : TForm(owner), DBcusip(std::make_unique<TTable>()), DScusip(std::make_unique<TDataSource>()) {
  setObjectName(QStringLiteral("fmCusipEdit"));
  SetCaption(QStringLiteral("CUSIP Editor"));
  HelpContext = kCusipEditHelpContext;
  // DBcusip is bound to table CUSIP of database dbSHARED. DScusip wraps it, and the navigator and
  // the grid both go through DScusip.
  DeclareTables({{*DBcusip, "dbSHARED", "CUSIP"}});
  DScusip->setDataSet(DBcusip.get());

  auto* outer = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* byLabel = new QLabel(QStringLiteral("Search &By"), this);
  SearchByCombo = Named(new QComboBox(this), "SearchByCombo", QStringLiteral("Search By"));
  for (const TSearchOrder& o : SearchOrders()) SearchByCombo->addItem(QLatin1String(o.caption));
  // With the buddy set, the & in "Search &By" moves focus to the combo; "Search &For" does the
  // same for the edit box.
  byLabel->setBuddy(SearchByCombo);
  auto* forLabel = new QLabel(QStringLiteral("Search &For"), this);
  SearchForEdit = Named(new QLineEdit(this), "SearchForEdit", QStringLiteral("Search For"));
  forLabel->setBuddy(SearchForEdit);
  top->addWidget(byLabel);
  top->addWidget(SearchByCombo);
  top->addWidget(forLabel);
  top->addWidget(SearchForEdit, 1);
  outer->addLayout(top);

  auto* middle = new QHBoxLayout;
  DBGrid1 = Named(new TDBGrid(this), "DBGrid1", QStringLiteral("Funds"));
  middle->addWidget(DBGrid1, 1);
  ButtonPanel = Named(new QWidget(this), "ButtonPanel", QStringLiteral("Buttons"));
  // The panel has no layout. Its two buttons are placed by hand in ButtonPanelResize, which runs
  // on each resize the event filter catches.
  ButtonPanel->setFixedWidth(90);
  SelectBtn = Named(new QPushButton(QStringLiteral("&Select"), ButtonPanel), "SelectBtn");
  CloseBtn = Named(new QPushButton(QStringLiteral("&Close"), ButtonPanel), "CloseBtn");
  // Enter triggers Select. Escape and Close end the dialog with mrCancel.
  SelectBtn->setDefault(true);
  SetButtonModalResult(CloseBtn, this, mrCancel);
  SetCancelButton(CloseBtn);
  ButtonPanel->installEventFilter(this);
  middle->addWidget(ButtonPanel);
  outer->addLayout(middle, 1);
  DBNavigator1 = Named(new TDBNavigator(this), "DBNavigator1", QStringLiteral("Navigator"));
  DBNavigator1->setDataSource(DScusip.get());
  outer->addWidget(DBNavigator1);
  resize(760, 460);

  // Double-clicking a row does the same as pressing Select.
  DBGrid1->OnDblClick = [this] { SelectBtnClick(); };
  // QComboBox::activated is emitted only when the user picks an item. The setCurrentIndex call in
  // FormShow therefore does not run SearchByChange, and it neither clears the search text nor
  // reorders the columns.
  connect(SearchByCombo, &QComboBox::activated, this, [this] { SearchByChange(); });
  connect(SearchForEdit, &QLineEdit::textChanged, this, [this] { SearchForChange(); });
  connect(SelectBtn, &QPushButton::clicked, this, [this] { SelectBtnClick(); });

  // The column layout is saved under "CusipEditWindow". Storage is only switched on in FormCreate,
  // after the grid has been given its data source.
  FormStorage1 = new TFormStorage(this, QStringLiteral("CusipEditWindow"));
  FormStorage1->KeepColumns(DBGrid1);
}

TfmCusipEdit::~TfmCusipEdit() = default;

void TfmCusipEdit::FormCreate() {
  // A fresh form starts with no selection. If the table is empty, Select returns mrOk with
  // whatever these fields then hold.
  SelCUSIP.clear();
  SelFundCode.clear();
  DBcusip->Open();
  // Field labels become the grid's column headers. FieldByName needs the open table, so this comes
  // after Open.
  const char* labels[][2] = {{"FundCode", "Fund #"},     {"FundName", "Fund Name"}, {"MgmtName", "Management Name"},
                             {"ProdCode", "Product Code"}, {"SysID", "System ID"},   {"MgmtCode", "Mgmt. Code"}};
  for (auto& l : labels) DBcusip->FieldByName(QLatin1String(l[0]))->setDisplayLabel(QLatin1String(l[1]));
  DBGrid1->setDataSource(DScusip.get());
  FormStorage1->SetActive(true);
}

void TfmCusipEdit::FormShow() {
  // Moves to the caller's row by the two-part key, CUSIP and fund code. The search is skipped when
  // no CUSIP was given.
  if (!SelCUSIP.isEmpty()) DBcusip->FindKey({SelCUSIP, SelFundCode});
  const QString index = DBcusip->IndexName();
  // Example: the index name "bymgmtname" selects item 1, and "ByFundName" selects item 2. Any
  // other name selects item 0, "CUSIP".
  int item = 0;
  if (index.compare(QLatin1String("ByMgmtName"), Qt::CaseInsensitive) == 0) item = 1;
  else if (index.compare(QLatin1String("ByFundName"), Qt::CaseInsensitive) == 0) item = 2;
  SearchByCombo->setCurrentIndex(item);
  ButtonPanelResize();
}

void TfmCusipEdit::SearchByChange() {
  const int item = SearchByCombo->currentIndex();
  // Guards against -1 (nothing selected) and against an index past the list.
  if (item < 0 || item >= int(SearchOrders().size())) return;
  const TSearchOrder& o = SearchOrders()[size_t(item)];
  // Clearing the text fires textChanged. SearchForChange then returns on the empty text, so no
  // search runs before the index changes.
  SearchForEdit->clear();
  DBcusip->setIndexName(QLatin1String(o.index));
  // Only the order moves: the widths and hidden columns the user gave the
  // grid (and those of the last run) stay.
  DBGrid1->MoveColumnsFirst(o.leading);
}

void TfmCusipEdit::SearchForChange() {
  const QString text = SearchForEdit->text();
  // Empty text leaves the current row where it is. So does a row being edited or inserted: its
  // changes are not left behind by a jump to another row.
  if (text.isEmpty() || !DBcusip->Active() || DBcusip->State() != dsBrowse) return;
  // Jumps to the closest key in the active index. Example: under "Fund Name", typing "Gro" lands
  // on the first fund name at or after "Gro".
  DBcusip->FindNearest({text});
}

void TfmCusipEdit::SelectBtnClick() {
  // A fund typed into the grid but not saved yet is saved first (an
  // untouched new row is dropped): the opener is given only a fund the
  // table holds. A save the table refuses keeps the editor open.
  if (DBcusip->Active() && !DataGuard([this] { DBcusip->CheckBrowseMode(); })) {
    DBGrid1->setFocus();
    return;
  }
  // When the table is empty, SelCUSIP and SelFundCode keep their earlier values, which may be the
  // caller's start row.
  if (DBcusip->Active() && !DBcusip->IsEmpty()) {
    // Trimmed to the 9 and 7 characters that the header allows for these two fields.
    SelCUSIP = DBcusip->FieldByName(QStringLiteral("CUSIP"))->AsString().left(9);
    SelFundCode = DBcusip->FieldByName(QStringLiteral("FundCode"))->AsString().left(7);
  }
  SetModalResult(mrOk);
}

void TfmCusipEdit::ButtonPanelResize() {
  const int w = ButtonPanel->width();
  // Example: a 90 by 401 panel gives Select 0..199 and Close 200..399. The odd pixel at the bottom
  // stays empty.
  const int h = ButtonPanel->height() / 2;
  SelectBtn->setGeometry(0, 0, w, h);
  CloseBtn->setGeometry(0, h, w, h);
}

bool TfmCusipEdit::eventFilter(QObject* watched, QEvent* e) {
  if (watched == ButtonPanel && e->type() == QEvent::Resize) ButtonPanelResize();
  // Never consumes the event. The base filter still sees every event.
  return TForm::eventFilter(watched, e);
}

void TfmCusipEdit::FormClose(TCloseAction& action) {
  (void)action;
  if (DBcusip->Active()) {
    // Edits that were not posted are cancelled, not saved, when the form closes.
    if (DBcusip->State() == dsEdit || DBcusip->State() == dsInsert) DBcusip->Cancel();
    DBcusip->Close();
  }
}

// --- Transaction types -------------------------------------------------------

TfmTxTypeEdit::TfmTxTypeEdit(QWidget* owner)
    : TForm(owner), DBreccode(std::make_unique<TTable>()), DSreccode(std::make_unique<TDataSource>()) {
  setObjectName(QStringLiteral("fmTxTypeEdit"));
  SetCaption(QStringLiteral("Transaction Types"));
  HelpContext = kTxTypeEditHelpContext;
  // The same lifecycle as the CUSIP editor, over RECCODE in dbSHARED: the constructor binds the
  // table, FormCreate opens it, and FormClose cancels and closes it.
  DeclareTables({{*DBreccode, "dbSHARED", "RECCODE"}});
  DSreccode->setDataSet(DBreccode.get());
  auto* outer = new QVBoxLayout(this);
  DBGrid1 = Named(new TDBGrid(this), "DBGrid1", QStringLiteral("Transaction Types"));
  outer->addWidget(DBGrid1, 1);
  auto* bottom = new QHBoxLayout;
  DBNavigator1 = Named(new TDBNavigator(this), "DBNavigator1", QStringLiteral("Navigator"));
  DBNavigator1->setDataSource(DSreccode.get());
  CloseBtn = Named(new QPushButton(QStringLiteral("&Close"), this), "CloseBtn");
  SetButtonModalResult(CloseBtn, this, mrCancel);
  SetCancelButton(CloseBtn);
  bottom->addWidget(DBNavigator1, 1);
  bottom->addWidget(CloseBtn);
  outer->addLayout(bottom);
  resize(520, 400);
  // This key is separate from the CUSIP editor's, so each grid keeps its own columns.
  FormStorage1 = new TFormStorage(this, QStringLiteral("TransactionTypeEditWindow"));
  FormStorage1->KeepColumns(DBGrid1);
}

TfmTxTypeEdit::~TfmTxTypeEdit() = default;

void TfmTxTypeEdit::FormCreate() {
  DBreccode->Open();
  // The RecordCode column appears under the header "Type".
  DBreccode->FieldByName(QStringLiteral("RecordCode"))->setDisplayLabel(QStringLiteral("Type"));
  DBGrid1->setDataSource(DSreccode.get());
  FormStorage1->SetActive(true);
}

void TfmTxTypeEdit::FormClose(TCloseAction& action) {
  (void)action;
  if (DBreccode->Active()) {
    if (DBreccode->State() == dsEdit || DBreccode->State() == dsInsert) DBreccode->Cancel();
    DBreccode->Close();
  }
}

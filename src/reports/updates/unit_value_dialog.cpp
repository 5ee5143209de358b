/*
 * Builds the by-fund unit-value dialog and the preview window it opens. The user picks a product
 * category and whether the fund is found by CUSIP or by symbol. A typed CUSIP is looked up in the
 * shared CUSIP table, which fills the fund number and name and enables OK. OK packs the choices
 * into a TUnitValueRequest and opens a query built by UnitValuePreviewSql against the working
 * database. It shows that query's rows in TfmGlobalUpdateViewData, and only if the user confirms
 * there does it run RunUnitValueUpdate behind a progress window, keeping the counts in LastResult.
 */
#include "reports/updates/unit_value_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

#include "core/dialogs/progress_window.h"
#include "platform/db/db_error.h"
#include "platform/db/table.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_storage.h"
#include "reports/report_controls.h"

namespace {

// The CUSIP directory, open and read-only.
void OpenCusips(TTable& t, const QString& database) {
  // The table is declared read-only before Open; both callers here only navigate it and read
  // fields.
  DeclareTables({{t, database, "CUSIP", {.readOnly = true}}});
  t.Open();
}

}  // namespace

// --- preview -------------------------------------------------------------------------

TfmGlobalUpdateViewData::TfmGlobalUpdateViewData(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmGlobalUpdateViewData"));
  SetCaption(QStringLiteral("Global Update - List of products to be updated"));
  HelpContext = kUnitValueHelpContext;
  auto* lay = new QVBoxLayout(this);
  // The grid only displays; it is bound to DataSource1, which the caller points at its own query
  // before ShowModal, so it shows whatever rows that query returns.
  RxDBGrid1 = Named(new TDBGrid(this), "RxDBGrid1", "List of products to be updated");
  RxDBGrid1->setReadOnly(true);
  RxDBGrid1->setDataSource(&DataSource1);
  lay->addWidget(RxDBGrid1);
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  panel->setFixedHeight(40);
  OkBtn = Named(MakeModalButton(this, QStringLiteral("&OK"), mrOk, true), "OkBtn", "OK");
  CancelBtn = Named(MakeModalButton(this, QStringLiteral("&Cancel"), mrCancel, false, true), "CancelBtn", "Cancel");
  // Both buttons are moved into the fixed-height panel and placed by absolute geometry, so no
  // layout positions them; resizeEvent recentres them.
  OkBtn->setParent(panel);
  CancelBtn->setParent(panel);
  OkBtn->setGeometry(0, 8, 75, 25);
  CancelBtn->setGeometry(83, 8, 75, 25);
  lay->addWidget(panel);
  resize(640, 360);
  FormStorage1 = new TFormStorage(this, QStringLiteral("GlobalUpdateViewDataWindow"));
  FormStorage1->SetActive(true);
}

void TfmGlobalUpdateViewData::resizeEvent(QResizeEvent* e) {
  TForm::resizeEvent(e);
  // The two buttons stay centred as a pair.
  const int pair = CancelBtn->geometry().right() + 1 - OkBtn->x();
  OkBtn->move((width() - pair) / 2, OkBtn->y());
  CancelBtn->move(OkBtn->geometry().right() + 1 + 8, CancelBtn->y());
}

// --- the unit-value dialog ---------------------------------------------------------------

TfmGlobalUpdateCFQ::TfmGlobalUpdateCFQ(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmGlobalUpdateCFQ"));
  SetCaption(QStringLiteral("Global Update By Cusip,Fund # or Quotron Symbol"));
  HelpContext = kUnitValueHelpContext;
  // A fixed-size dialog with only a title bar; FormShow then freezes the layout at its natural
  // size.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* grid = new QGridLayout(this);

  auto* category = Named(new QGroupBox(QStringLiteral("Product Category"), this), "ProductCategory", "Product Category");
  auto* catLay = new QVBoxLayout(category);
  const char* categories[] = {"Stocks/Funds", "Variable Annuity", "Variable Life"};
  // Each button's index is the category value that Category(), setCategory and the uvStock/uvVLife
  // constants use; the lambda captures i so each button reports its own index.
  for (int i = 0; i < 3; ++i) {
    CategoryButtons[i] = Named(new QRadioButton(QLatin1String(categories[i]), category),
                               QStringLiteral("ProductCategory%1").arg(i), QLatin1String(categories[i]));
    connect(CategoryButtons[i], &QRadioButton::clicked, this, [this, i] { ProductCategoryClick(i); });
    catLay->addWidget(CategoryButtons[i]);
  }
  auto* using_ = Named(new QGroupBox(QStringLiteral("Update Using"), this), "UpdateUsing", "Update Using");
  auto* usingLay = new QVBoxLayout(using_);
  const char* usings[] = {"By CUSIP, Fund #", "By Quotron Symbol"};
  // Index 0 is by CUSIP and 1 is by symbol; BySymbol() reads button 1 only.
  for (int i = 0; i < 2; ++i) {
    UsingButtons[i] = Named(new QRadioButton(QLatin1String(usings[i]), using_), QStringLiteral("UpdateUsing%1").arg(i),
                            QLatin1String(usings[i]));
    connect(UsingButtons[i], &QRadioButton::clicked, this, [this, i] { UpdateUsingClick(i); });
    usingLay->addWidget(UsingButtons[i]);
  }
  grid->addWidget(category, 0, 0, 1, 2);
  grid->addWidget(using_, 0, 2, 1, 2);

  // The CUSIP drop-down lists CUSIP, fund number and fund name; the edit
  // takes the CUSIP.
  CusipEdit = Named(new QComboBox(this), "CusipEdit", "CUSIP");
  // Editable so a CUSIP can be typed; NoInsert keeps typed text from being added to the list as a
  // new item.
  CusipEdit->setEditable(true);
  CusipEdit->setInsertPolicy(QComboBox::NoInsert);
  // A table view as the popup shows all three model columns per row, while setModelColumn(0) in
  // fillCusips puts only the CUSIP into the edit.
  auto* view = new QTableView(CusipEdit);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->verticalHeader()->hide();
  view->horizontalHeader()->hide();
  view->setMinimumWidth(420);
  CusipEdit->setView(view);
  UpperCaseTyping(CusipEdit->lineEdit());
  // Every text change, typed or picked from the list, re-runs the lookup in CusipEditChange.
  connect(CusipEdit, &QComboBox::editTextChanged, this, [this] { CusipEditChange(); });
  FundEdit = Named(new QLineEdit(this), "FundEdit", "Fund #");
  // Read-only to the user; only the CUSIP lookup fills or clears it.
  FundEdit->setEnabled(false);
  QuotronEdit = Named(new QLineEdit(this), "QuotronEdit", "Quotron Symbol");
  // Enabled only while updating by symbol, through UpdateUsingClick.
  QuotronEdit->setEnabled(false);
  UpperCaseTyping(QuotronEdit);
  connect(QuotronEdit, &QLineEdit::textChanged, this, [this] { QuotronEditChange(); });
  FundNameLabel = Named(new QLabel(QStringLiteral("None Selected"), this), "FundNameLabel", "Fund Name");
  FundNameLabel->setWordWrap(true);
  UnitValueEdit = Named(new TDBCurrencyEdit(this), "UnitValueEdit", "Unit Value");
  AsofEdit = Named(new TDBDateEdit(this), "AsofEdit", "As of");
  // Puts a caption in one grid column and its buddy widget in the next, so each caption is tied to
  // the field beside it.
  auto label = [&](const char* text, QWidget* buddy, int row, int col) {
    auto* l = new QLabel(QLatin1String(text), this);
    l->setBuddy(buddy);
    grid->addWidget(l, row, col);
    grid->addWidget(buddy, row, col + 1);
  };
  label("CUSIP", CusipEdit, 1, 0);
  label("Fund #", FundEdit, 1, 2);
  label("Quotron Symbol", QuotronEdit, 2, 0);
  grid->addWidget(FundNameLabel, 3, 0, 1, 4);
  label("Unit Value", UnitValueEdit, 4, 0);
  label("As of", AsofEdit, 4, 2);

  auto* buttons = new QHBoxLayout;
  OkBtn = Named(new QPushButton(QStringLiteral("&OK"), this), "OkBtn", "OK");
  OkBtn->setDefault(true);
  // Stays disabled until a CUSIP is found or a symbol is typed.
  OkBtn->setEnabled(false);
  OkBtn->setToolTip(QStringLiteral("Perform The Global Update "));
  CloseBtn = Named(MakeModalButton(this, QStringLiteral("&Close"), mrCancel, false, true), "CloseBtn", "Close");
  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  buttons->addStretch();
  buttons->addWidget(OkBtn);
  buttons->addWidget(CloseBtn);
  grid->addLayout(buttons, 5, 0, 1, 4);

  // Starts on stocks by CUSIP; setCategory applies the four-place unit-value format to match.
  CategoryButtons[uvStock]->setChecked(true);
  UsingButtons[0]->setChecked(true);
  setCategory(uvStock);
  AsofEdit->setDate(QDate::currentDate());
}

TfmGlobalUpdateCFQ::~TfmGlobalUpdateCFQ() = default;

void TfmGlobalUpdateCFQ::FormShow() {
  // The CUSIP table is re-read on every show, so rows added since the last show appear.
  fillCusips();
  // Freezes the dialog at its laid-out size once all widgets exist.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TfmGlobalUpdateCFQ::fillCusips() {
  // Three columns per row (CUSIP, fund code, fund name) in table order; if opening or reading
  // fails, the error is shown and the combo still gets whatever rows were read.
  auto* model = new QStandardItemModel(0, 3, CusipEdit);
  try {
    TTable t;
    OpenCusips(t, SharedDatabase);
    for (t.First(); !t.Eof(); t.Next()) {
      QList<QStandardItem*> row;
      for (const char* f : {"CUSIP", "FundCode", "FundName"})
        row << new QStandardItem(t.FieldByName(QLatin1String(f))->AsString());
      model->appendRow(row);
    }
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
  // Setting a model resets the edit text, so the typed text is saved first. Signals are blocked so
  // that CusipEditChange does not run on the intermediate states. The text is then restored with
  // no list row selected.
  const QString typed = CusipEdit->currentText();
  CusipEdit->blockSignals(true);
  CusipEdit->setModel(model);
  CusipEdit->setModelColumn(0);
  CusipEdit->setCurrentIndex(-1);
  CusipEdit->setEditText(typed);
  CusipEdit->blockSignals(false);
}

// Returns the index of the checked category button, or uvStock when none is checked.
int TfmGlobalUpdateCFQ::Category() const {
  for (int i = 0; i < 3; ++i)
    if (CategoryButtons[i]->isChecked()) return i;
  return uvStock;
}

bool TfmGlobalUpdateCFQ::BySymbol() const { return UsingButtons[1]->isChecked(); }

void TfmGlobalUpdateCFQ::setCategory(int category) {
  // Checks the matching button as well, so a switch made from code, such as UpdateUsingClick
  // leaving variable life, shows on screen.
  CategoryButtons[category]->setChecked(true);
  // Fund prices carry four places, unit values six.
  if (category == uvStock) {
    UnitValueEdit->setDecimalPlaces(4);
    UnitValueEdit->setDisplayFormat(QStringLiteral("$,0.0000;-$,0.0000"));
  } else {
    UnitValueEdit->setDecimalPlaces(6);
    UnitValueEdit->setDisplayFormat(QStringLiteral("$,0.000000;-$,0.000000"));
  }
}

void TfmGlobalUpdateCFQ::ProductCategoryClick(int category) {
  // Variable life sub-accounts carry no quote symbol.
  if (category == uvVLife && BySymbol()) {
    UsingButtons[0]->setChecked(true);
    UpdateUsingClick(0);
  }
  setCategory(category);
}

void TfmGlobalUpdateCFQ::UpdateUsingClick(int item) {
  UsingButtons[item]->setChecked(true);
  const bool symbol = item == 1;
  QuotronEdit->setEnabled(symbol);
  CusipEdit->setEnabled(!symbol);
  // This is the reverse rule: choosing symbol mode while variable life is set moves the category
  // to stocks and its four-place format.
  if (symbol && Category() == uvVLife) setCategory(uvStock);
}

void TfmGlobalUpdateCFQ::CusipEditChange() {
  // Trimmed, so an entry of only spaces is treated as empty.
  const QString cusip = CusipEdit->currentText().trimmed();
  if (cusip.isEmpty()) {
    FundEdit->clear();
    FundNameLabel->setText(QLatin1String(kNoCusipEntered));
    OkBtn->setEnabled(false);
    return;
  }
  // A CUSIP with several fund numbers takes the first in key order.
  try {
    TTable t;
    OpenCusips(t, SharedDatabase);
    // Locate stops at the first matching row. A match fills the fund number, puts the fund name
    // and the management name on two lines, and enables OK.
    if (t.Locate(QStringLiteral("CUSIP"), {cusip})) {
      FundEdit->setText(t.FieldByName(QStringLiteral("FundCode"))->AsString());
      FundNameLabel->setText(t.FieldByName(QStringLiteral("FundName"))->AsString() + QLatin1Char('\r') +
                             t.FieldByName(QStringLiteral("MgmtName"))->AsString());
      OkBtn->setEnabled(true);
      return;
    }
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
  // Reached both when nothing matches and after a database error, so either way OK ends up
  // disabled.
  FundEdit->clear();
  FundNameLabel->setText(QLatin1String(kInvalidCusip));
  OkBtn->setEnabled(false);
}

// Any non-empty symbol enables OK; the symbol is not checked against any table here.
void TfmGlobalUpdateCFQ::QuotronEditChange() { OkBtn->setEnabled(!QuotronEdit->text().isEmpty()); }

void TfmGlobalUpdateCFQ::OkBtnClick() {
  TUnitValueRequest r;
  try {
    // An unparsable amount surfaces as a database error; it is shown and nothing is queried.
    r.value = UnitValueEdit->Value();
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    return;
  }
  // A zero unit value is refused before any query is built.
  if (r.value == 0) {
    MessageDlg(QLatin1String(kUnitValueCannotBeZero), mtWarning, mbOK);
    return;
  }
  r.category = Category();
  // Variable life never goes by symbol, whatever the using buttons show.
  r.bySymbol = BySymbol() && r.category != uvVLife;
  r.cusip = CusipEdit->currentText().trimmed();
  r.fundCode = FundEdit->text();
  r.symbol = QuotronEdit->text();
  // An empty or invalid as-of date falls back to today.
  r.date = AsofEdit->Date().isValid() ? AsofEdit->Date() : QDate::currentDate();
  r.database = Database;
  // Cleared before the preview, so a run stopped at the preview or by an error leaves empty counts
  // rather than the previous run's counts.
  LastResult = TUnitValueResult{};

  // The fund's rows, shown before anything is written.
  TQuery rows;
  rows.setDatabaseName(Database);
  QStringList names;
  // UnitValuePreviewSql reports the parameter names it used, and UnitValuePreviewArgs yields the
  // values in the same order. Binding pairs them by index and sets each value as a string.
  rows.setSQL(UnitValuePreviewSql(r, &names));
  const QVariantList args = UnitValuePreviewArgs(r);
  try {
    for (int i = 0; i < names.size(); ++i) rows.ParamByName(names[i])->setAsString(args[i].toString());
    rows.Open();
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    return;
  }
  {
    // The preview lives only in this block, so it is destroyed before the update starts. Its grid
    // lists every column the query returns, each titled with the field name.
    TfmGlobalUpdateViewData preview(this);
    preview.DataSource1.setDataSet(&rows);
    std::vector<TDBGridColumn> columns;
    for (int i = 0; i < rows.FieldCount(); ++i)
      columns.push_back({rows.Fields(i)->FieldName(), rows.Fields(i)->FieldName()});
    preview.RxDBGrid1->setColumns(columns);
    // Cancel or closing the preview returns here, before anything is written.
    if (preview.ShowModal() != mrOk) return;
  }
  // The preview query is closed before the update runs against the same database.
  rows.Close();

  TBusyCursor busy;
  TRowProgress progress(this);
  try {
    // The progress callback passes back whatever progress.Step returns, so RunUnitValueUpdate can
    // learn of a stop request while it runs.
    LastResult = RunUnitValueUpdate(r, [&](int done, int total) { return progress.Step(done, total); });
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    return;
  }
  progress.Close();
  // A cancelled run gets its own message instead of the counts.
  if (LastResult.cancelled) {
    MessageDlg(QStringLiteral("Update cancelled: nothing was changed."), mtInformation, mbOK);
    return;
  }
  // For example, 12 updated and 1 failed shows "12 Update" and "1 Failed" on two lines.
  MessageDlg(QStringLiteral("%1 Update\r%2 Failed").arg(LastResult.updated).arg(LastResult.failed), mtInformation, mbOK);
}

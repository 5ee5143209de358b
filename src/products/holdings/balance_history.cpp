/*
 * Lists and edits the dated balance snapshots (PRBALHST) of one account. The window's FileType,
 * Number, CUSIP and FundCode pick the series. Kind 3 shows one fixed series; any other kind lists
 * the account's sub-accounts from VLIFESA (kind 5) or VANNSA on the left, and moving in that list
 * re-ranges DBprbalhst to the chosen sub-account. Add and Edit put DBprbalhst in insert or edit
 * and show TfmBalanceHistoryEdit over it. The dialog posts the row and splits its date into
 * YearNo, MonthNo and DayNo, and the list cancels anything left unposted.
 */
#include "products/holdings/balance_history.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include "platform/format/format.h"
#include "platform/report/report_system.h"
#include "platform/report/table_printer.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_link.h"
#include "platform/ui/form_storage.h"
#include "products/holdings/holding_math.h"
#include "products/holdings/holding_ui.h"
#include "products/report_parts.h"

using namespace holdings;

namespace {

struct TFormats {
  const char* unitValue;
  const char* units;
};

// Display formats by file kind: kinds 4 and 5 allow six decimals in unit values and units, kind 5
// also puts a dollar sign on the unit value, and every other kind stops at four decimals.
TFormats formatsOf(int kind) {
  if (kind == 4) return {"#,###,###.00####", "###,###,###.######"};
  if (kind == 5) return {"\"$\"#,###,###.00####", "#,###,###.######"};
  return {"#,###,###.00##", "###,###,###.####"};
}

// Parts that are zero or out of range, such as month 13, give an invalid QDate.
QDate dateOf(const TDataSet& ds) {
  return QDate(ds.FieldByName(QStringLiteral("YearNo"))->AsInteger(), ds.FieldByName(QStringLiteral("MonthNo"))->AsInteger(),
               ds.FieldByName(QStringLiteral("DayNo"))->AsInteger());
}

}  // namespace

TfmBalanceHistoryList::TfmBalanceHistoryList(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmBalanceHistoryList"));
  SetCaption(QLatin1String(kBalanceHistoryCaption));
  HelpContext = kBalanceHistoryHelpContext;
  SetupTable(DBprbalhst, "dbKLDS", "PRBALHST", "DBprbalhst");
  DSprbalhst.setDataSet(&DBprbalhst);
  saQuery.setDatabaseName(QStringLiteral("dbKLDS"));
  DSsaQuery.setDataSet(&saQuery);
  DBprbalhst.AddCalcField(QStringLiteral("BalanceDate"), ftDate);
  DBprbalhst.OnCalcFields = [](TDataSet& ds) {
    // Skipped while inserting, and BalanceDate stays empty when the three parts do not form a
    // valid date.
    if (ds.State() == dsInsert) return;
    const QDate d = dateOf(ds);
    if (d.isValid()) ds.FieldByName(QStringLiteral("BalanceDate"))->setValue(d);
  };
  // A new row gets the key of the series now shown and today's date split into parts, so it falls
  // inside the current range and already has a date when the edit dialog opens.
  DBprbalhst.OnNewRecord = [this](TDataSet& ds) {
    auto set = [&ds](const char* f, const QVariant& v) { ds.FieldByName(QLatin1String(f))->setValue(v); };
    set("FileType", FileType);
    set("Number", Number);
    set("CUSIP", CUSIP);
    set("FundCode", FundCode);
    set("ClientID", ClientID);
    set("DependentID", DependentID);
    set("SequenceNo", SequenceNo);
    const QDate today = QDate::currentDate();
    set("YearNo", today.year());
    set("MonthNo", today.month());
    set("DayNo", today.day());
  };

  auto* v = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  AddBtn = Button(this, "AddBtn", QStringLiteral("&Add"));
  EditBtn = Button(this, "EditBtn", QStringLiteral("&Edit"));
  DeleteBtn = Button(this, "DeleteBtn", QStringLiteral("&Delete"));
  CloseBtn = Button(this, "CloseBtn", QStringLiteral("&Close"));
  PrintBtn = Button(this, "PrintBtn", QStringLiteral("&Print"));
  for (QPushButton* b : {AddBtn, EditBtn, DeleteBtn, CloseBtn, PrintBtn}) bar->addWidget(b);
  bar->addStretch(1);
  v->addLayout(bar);
  auto* split = new QSplitter(this);
  LeftPanel = new QWidget(split);
  LeftPanel->setObjectName(QStringLiteral("LeftPanel"));
  auto* ll = new QVBoxLayout(LeftPanel);
  ll->setContentsMargins(0, 0, 0, 0);
  SAGrid = Named(new TDBGrid(LeftPanel), "SAGrid", QStringLiteral("Sub-Accounts"));
  SAGrid->setReadOnly(true);
  SAGrid->setDataSource(&DSsaQuery);
  SAGrid->setColumns({{"ProductType", "Product Type"}, {"CUSIP", "CUSIP"}, {"FundCode", "Fund #"}, {"IClass", "Inv. Class"}});
  ll->addWidget(SAGrid);
  BalanceGrid = Named(new TDBGrid(split), "BalanceGrid", QStringLiteral("Balances"));
  BalanceGrid->setReadOnly(true);
  BalanceGrid->setDataSource(&DSprbalhst);
  BalanceGrid->setColumns({{"BalanceDate", "Balance Date"}, {"UnitValue", "Unit Value"}, {"Units", "Units"}, {"Balance", "Balance"}});
  // The balance grid takes the extra width; LeftPanel's width is kept by the form storage below.
  split->setStretchFactor(1, 1);
  v->addWidget(split, 1);
  SetCancelButton(CloseBtn);
  connect(AddBtn, &QPushButton::clicked, this, [this] { EditBalanceRow(3); });
  connect(EditBtn, &QPushButton::clicked, this, [this] { EditBalanceRow(2); });
  connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintReport(); });
  BalanceGrid->OnDblClick = [this] { EditBalanceRow(2); };
  connect(&DSsaQuery, &TDataSource::scrolled, this, [this] { saQueryAfterScroll(); });
  connect(&DSsaQuery, &TDataSource::dataSetChanged, this, [this] { saQueryAfterScroll(); });
  resize(640, 420);
  TFormStorage* storage = AttachPlacement(this, QStringLiteral("BalanceHistoryListWindow"), {}, {});
  storage->KeepSize(LeftPanel, Qt::Horizontal);
}

TfmBalanceHistoryList::~TfmBalanceHistoryList() = default;

// The start and end keys are equal, so the range holds every snapshot of exactly this FileType,
// Number, CUSIP and FundCode; the old range is cancelled first.
void TfmBalanceHistoryList::setSeriesRange() {
  DBprbalhst.CancelRange();
  DBprbalhst.SetRange({int(FileType), Number, CUSIP, FundCode}, {int(FileType), Number, CUSIP, FundCode});
}

void TfmBalanceHistoryList::FormShow() {
  try {
    if (!DBprbalhst.Active()) DBprbalhst.Open();
    // The display formats depend on FileType, so they are set on each show, after the table is
    // open.
    const TFormats f = formatsOf(FileType);
    DBprbalhst.FieldByName(QStringLiteral("UnitValue"))->setDisplayFormat(QLatin1String(f.unitValue));
    DBprbalhst.FieldByName(QStringLiteral("Units"))->setDisplayFormat(QLatin1String(f.units));
    // Kind 3 has a single series already named by the window's fields, so there is no sub-account
    // list and the range is set at once.
    if (FileType == 3) {
      LeftPanel->hide();
      setSeriesRange();
      SetCaption(Caption() + QStringLiteral(" - ") + Number + QStringLiteral("/") + CUSIP + QStringLiteral("/") + FundCode);
    } else {
      LeftPanel->show();
      saQuery.Close();
      saQuery.SQL().clear();
      // The query is rebuilt on every show; ordering by CUSIP and FundCode decides which
      // sub-account comes first.
      saQuery.SQL() << QStringLiteral("SELECT Number,CUSIP,FundCode,ProductType,IClass FROM %1")
                           .arg(FileType == 5 ? QStringLiteral("VLIFESA") : QStringLiteral("VANNSA"))
                    << QStringLiteral("WHERE Number = :num ORDER BY CUSIP,FundCode");
      saQuery.ParamByName(QStringLiteral("num"))->setAsString(Number);
      saQuery.Open();
      // The first sub-account is selected and the range is set explicitly, without waiting for a
      // scroll signal.
      saQuery.First();
      saQueryAfterScroll();
      SetCaption(Caption() + QStringLiteral(" - ") + Number);
    }
  } catch (const std::exception& e) {
    ShowError(e);
  }
}

void TfmBalanceHistoryList::FormClose(TCloseAction& action) {
  (void)action;
  saQuery.Close();
  DBprbalhst.Close();
}

void TfmBalanceHistoryList::saQueryAfterScroll() {
  if (!saQuery.Active() || !DBprbalhst.Active()) return;
  // With no sub-accounts, the previous CUSIP and FundCode stay, and the range is set from them.
  if (!saQuery.IsEmpty()) {
    CUSIP = saQuery.FieldByName(QStringLiteral("CUSIP"))->AsString();
    FundCode = saQuery.FieldByName(QStringLiteral("FundCode"))->AsString();
  }
  setSeriesRange();
}

// Mode 3 inserts a new snapshot and mode 2 edits the current one; the dialog receives the same
// value as EditMode. Anything left unposted, after a result other than mrOk or after an exception,
// is cancelled here.
void TfmBalanceHistoryList::EditBalanceRow(int mode) {
  if (mode == 2 && DBprbalhst.IsEmpty()) return;
  TfmBalanceHistoryEdit* dlg = nullptr;
  try {
    dlg = CreateForm<TfmBalanceHistoryEdit>(this);
    dlg->EditMode = quint8(mode);
    if (mode == 3) DBprbalhst.Insert();
    else DBprbalhst.Edit();
    dlg->DSprbalhst.setDataSet(&DBprbalhst);
    if (dlg->ShowModal() != mrOk && Editing(&DBprbalhst)) DBprbalhst.Cancel();
  } catch (const std::exception& e) {
    if (Editing(&DBprbalhst)) DBprbalhst.Cancel();
    ShowError(e);
  }
  // The dialog is freed on every path, including when showing it failed.
  if (dlg) dlg->Free();
}

void TfmBalanceHistoryList::DeleteBtnClick() {
  if (!DBprbalhst.Active() || DBprbalhst.IsEmpty()) return;
  // Only a Yes answer deletes the current snapshot.
  if (MessageDlg(QLatin1String(kDeleteSnapshotSure), mtConfirmation, mbYesNo) != mrYes) return;
  DataGuard([this] { DBprbalhst.Delete(); });
}

// With an empty `pdfFile` the report goes through the interactive run. Otherwise it is generated
// and saved as PDF, and the save happens only if generation succeeds.
void TfmBalanceHistoryList::PrintReport(const QString& pdfFile) {
  TReportSystem ReportSystem1;
  ReportSystem1.Title = QStringLiteral("Balance History Report");
  ReportSystem1.MarginTop = ReportSystem1.MarginBottom = ReportSystem1.MarginLeft = ReportSystem1.MarginRight = 0.5;
  OfferProductReportSetup(ReportSystem1);
  ReportSystem1.OnPrintHeader = [&](TReportWriter& w) {
    PrintDatedTitleLine(w, ReportSystem1.Title);
    w.NewLines(2);
    w.SetFont(QStringLiteral("Arial"), 12);
    w.SetBold(false);
    w.ClearTabs();
    w.SetTab(0.5, pjLeft, 2.0);
    w.SetTab(2.6, pjLeft, 2.0);
    w.Print(QStringLiteral("\tAccount #\t") + Number);
    w.NewLine();
    w.Print(QStringLiteral("\tCUSIP - Fund Code\t") + CUSIP + QStringLiteral(" - ") + FundCode);
    w.NewLines(2);
  };
  ReportSystem1.OnPrint = [&](TReportWriter& w) {
    // Rows are printed from DBprbalhst as it stands, so only the snapshots in the current range
    // appear.
    TTablePrinter p;
    p.Left = 0.5;
    p.CellMargin = 0.05;
    p.WrapText = false;
    p.AddField(QStringLiteral("BalanceDate"), 1.0);
    p.AddField(QStringLiteral("UnitValue"), 1.0, pjRight, QStringLiteral("\"$\"###,###.00####"));
    p.AddField(QStringLiteral("Units"), 1.5, pjRight, QStringLiteral("###,###,###,###.00####"));
    p.AddField(QStringLiteral("Balance"), 2.0, pjRight, QStringLiteral("\"$\"###,###,###,###.00"));
    p.Columns[0].Heading = QStringLiteral("BalanceDate");
    p.Columns[1].Heading = QStringLiteral("UnitValue");
    p.Columns[2].Heading = QStringLiteral("Units");
    p.Columns[3].Heading = QStringLiteral("Balance");
    p.DataSet = &DBprbalhst;
    p.Execute(w);
  };
  // Printing walks DBprbalhst, so the position is bookmarked and the grids are frozen while it
  // runs. Afterwards the position is restored if that row still exists.
  if (!DBprbalhst.Active()) return;
  const TBookmark here = DBprbalhst.GetBookmark();
  DBprbalhst.DisableControls();
  try {
    if (pdfFile.isEmpty())
      ReportSystem1.Execute();
    else
      ReportSystem1.Generate() && ReportSystem1.SaveToPdf(pdfFile);
  } catch (const std::exception& e) {
    ShowError(e);
  }
  if (DBprbalhst.BookmarkValid(here)) DBprbalhst.GotoBookmark(here);
  DBprbalhst.EnableControls();
}

// ------------------------------------------------------------------ one snapshot

TfmBalanceHistoryEdit::TfmBalanceHistoryEdit(QWidget* owner) : TRecordForm(owner) {
  // Edits the current row of whatever data set the caller binds to DSprbalhst. Save posts it;
  // Cancel only closes, leaving the cancel to the list.
  setObjectName(QStringLiteral("fmBalanceHistoryEdit"));
  auto* v = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  v->addLayout(g);
  BalanceDate = Named(new TDBDateEdit(this), "BalanceDate", QStringLiteral("Balance Date"));
  g->addWidget(new QLabel(QStringLiteral("Balance Date"), this), 0, 0);
  g->addWidget(BalanceDate, 0, 1);
  db_unitvalue = AddBox<TDBEdit>(this, g, &DSprbalhst, "UnitValue", QStringLiteral("Unit Value"), 1, 0);
  db_units = AddBox<TDBEdit>(this, g, &DSprbalhst, "Units", QStringLiteral("Units"), 2, 0);
  db_balance = AddBox<TDBEdit>(this, g, &DSprbalhst, "Balance", QStringLiteral("Balance"), 3, 0);
  db_balance->setToolTip(QStringLiteral("Press Insert to calculate balance"));
  BalanceBtn = Button(this, "BalanceBtn", QStringLiteral("="), QStringLiteral("Click To Calculate Balance"));
  g->addWidget(BalanceBtn, 3, 2);
  auto* bar = new QHBoxLayout;
  bar->addStretch(1);
  SaveBtn = Button(this, "SaveBtn", QStringLiteral("&Save"));
  CancelBtn = Button(this, "CancelBtn", QStringLiteral("&Cancel"));
  bar->addWidget(SaveBtn);
  bar->addWidget(CancelBtn);
  v->addLayout(bar);
  SetCancelButton(CancelBtn);
  connect(BalanceBtn, &QPushButton::clicked, this, [this] { db_unitsButtonClick(); });
  connect(SaveBtn, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

// EditMode 3, or an unbound source, shows Add with today's date; an edit shows the row's date, or
// today when its parts are invalid.
void TfmBalanceHistoryEdit::FormShow() {
  TDataSet* ds = DSprbalhst.DataSet();
  if (EditMode == 3 || !ds) {
    SetCaption(QStringLiteral("Balance History - Add"));
    BalanceDate->setDate(QDate::currentDate());
  } else {
    SetCaption(QStringLiteral("Balance History - Edit"));
    const QDate d = dateOf(*ds);
    BalanceDate->setDate(d.isValid() ? d : QDate::currentDate());
  }
}

void TfmBalanceHistoryEdit::keyPressEvent(QKeyEvent* e) {
  // Insert computes the balance, as the tooltip says, and does not reach the base handler.
  if (e->key() == Qt::Key_Insert) return db_unitsButtonClick();
  TRecordForm::keyPressEvent(e);
}

void TfmBalanceHistoryEdit::db_unitsButtonClick() {
  TDataSet* ds = DSprbalhst.DataSet();
  if (!ds) return;
  // deUpdateRecord first writes values still being typed into Units and UnitValue into the row, so
  // the balance uses them and not the values last stored.
  DataGuard([ds] {
    ds->DataEvent(deUpdateRecord);
    ds->FieldByName(QStringLiteral("Balance"))
        ->setAsFloat(ValueOf(ds->FieldByName(QStringLiteral("Units"))->AsFloat(),
                             ds->FieldByName(QStringLiteral("UnitValue"))->AsFloat()));
  });
}

void TfmBalanceHistoryEdit::BitBtn1Click() {
  TDataSet* ds = DSprbalhst.DataSet();
  if (!ds) return;
  QDate d;
  // A parse exception is swallowed and leaves `d` invalid, which the check below reports.
  try {
    d = TDBDateEdit::ParseDate(BalanceDate->text());
  } catch (const std::exception&) {
  }
  if (!d.isValid()) {
    MessageDlg(QStringLiteral("Enter a valid balance date."), mtError, mbOK);
    BalanceDate->setFocus();
    return;
  }
  try {
    // Controls are flushed into the row and the date parts are written before Post, because only
    // the parts are stored and BalanceDate is calculated from them.
    ds->DataEvent(deUpdateRecord);
    ds->FieldByName(QStringLiteral("YearNo"))->setAsInteger(d.year());
    ds->FieldByName(QStringLiteral("MonthNo"))->setAsInteger(d.month());
    ds->FieldByName(QStringLiteral("DayNo"))->setAsInteger(d.day());
    ds->Post();
  } catch (const EDatabaseError& e) {
    // Most often a second snapshot of the series on one date.
    MessageDlg(e.ErrorCode() ? QLatin1String(kSnapshotExists) + QStringLiteral("\r\r") + e.Message() : e.Message(),
               mtError, mbOK);
    return;
  } catch (const std::exception& e) {
    ShowError(e);
    return;
  }
  // Only a successful Post closes with mrOk, which the list takes to mean the row was saved.
  SetModalResult(mrOk);
}

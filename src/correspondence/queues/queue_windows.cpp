/*
 * Implements the three print-queue windows on one base class. TQueueWindow builds the grid and
 * buttons and opens the queue table with a calculated ClientName column. Its record filter
 * combines the optional date limit with the History box, and it provides the stamping and
 * print-run helpers. Each subclass supplies its table and captions through Kind, its column shares
 * and its PrintAll. Letters and envelopes print item by item through printPending, while labels
 * run a report and stamp the collected keys afterwards. Key searches always drop the filter, and
 * refilter restores it. AppendToPrintQueue adds new pending items in one batch.
 */
#include "correspondence/queues/queue_windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "core/dialogs/date_box.h"
#include "core/dialogs/date_range_dialog.h"
#include "core/main/main_window.h"
#include "correspondence/labels/envelope_style.h"
#include "correspondence/labels/label_style.h"
#include "correspondence/letters/letter_merge.h"
#include "correspondence/letters/quick_write_window.h"
#include "platform/ui/control_names.h"
#include "correspondence/notes/merge_fields.h"
#include "platform/db/data_source.h"
#include "platform/db/table.h"
#include "platform/ui/form_storage.h"
#include "platform/format/format.h"
#include "platform/report/print_abort_dialog.h"
#include "platform/report/report_shells.h"
#include "platform/richtext/rich_print.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/data_grid.h"
#include "platform/win/ini_file.h"

// All three start as null here.
TfmLetterq* fmLetterq = nullptr;
TfmLabelq* fmLabelq = nullptr;
TfmEnvelopeq* fmEnvelopeq = nullptr;


// Help pages of the three queues.
constexpr int kLetterQueueHelpContext = 4014;
constexpr int kLabelQueueHelpContext = 4015;
constexpr int kEnvelopeQueueHelpContext = 4016;
namespace {
// Each person table is its own read-only TTable on the dbKLDS source; the window opens them in
// FormCreate and closes them in FormClose.
std::unique_ptr<TTable> personTable(const char* name) {
  auto t = std::make_unique<TTable>();
  DeclareTables({{*t, "dbKLDS", QLatin1String(name), {.readOnly = true}}});
  return t;
}
// Builds "Last, First MI", or the Company when both last and first name are empty. Example: Smith,
// John, MI "Q" gives "Smith, John Q"; with an empty MI the text ends in a space.
QString displayName(const TDataSet& row) {
  const QString last = row.FieldByName("LastName")->AsString();
  const QString first = row.FieldByName("FirstName")->AsString();
  if (last.isEmpty() && first.isEmpty()) return row.FieldByName("Company")->AsString();
  return QStringLiteral("%1, %2 %3").arg(last, first, row.FieldByName("MI")->AsString());
}
}  // namespace

// Only the widgets are built here; the tables are opened later, in FormCreate, which also adds the
// calculated name column and the filter.
TQueueWindow::TQueueWindow(QWidget* owner, const Kind& kind)
    : TForm(owner),
      Queue(std::make_unique<TTable>()),
      DBclient(personTable("CLIENT")),
      DBdepend(personTable("DEPEND")),
      DBlclient(personTable("LCLIENT")),
      kind_(kind) {
  setObjectName(QLatin1String(kind.objectName));
  SetCaption(QLatin1String(kind.caption));
  HelpContext = kind.helpContext;
  DataSource1 = new TDataSource(this);
  // The grid is read-only, so the batch date is changed only through Edit and items are removed
  // only through Delete.
  DBGrid1 = Named(new TDBGrid(this), "DBGrid1", kind.caption);
  DBGrid1->setDataSource(DataSource1);
  DBGrid1->setReadOnly(true);
  ShowHistory = Named(new QCheckBox(QStringLiteral(" Show &History"), this), "ShowHistory", "Show History");
  ShowHistory->setToolTip(QStringLiteral("Display previously printed queue items"));
  auto btn = [this](const char* name, const QString& caption) { return Named(new QPushButton(caption, this), name, caption); };
  EditBtn = btn("EditBtn", QStringLiteral("&Edit"));
  DeleteBtn = btn("DeleteBtn", QStringLiteral("&Delete"));
  RangeBtn = btn("RangeBtn", QStringLiteral("&Range"));
  AllBtn = btn("AllBtn", QStringLiteral("&All"));
  CloseBtn = btn("CloseBtn", QStringLiteral("Close"));
  connect(ShowHistory, &QCheckBox::clicked, this, [this] { ShowHistoryClick(); });
  connect(EditBtn, &QPushButton::clicked, this, [this] { EditBtnClick(); });
  connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
  connect(RangeBtn, &QPushButton::clicked, this, [this] { RangeBtnClick(); });
  connect(AllBtn, &QPushButton::clicked, this, [this] { AllBtnClick(); });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { Close(); });
  // Edit and Delete sit at the left of this bar, and the letter queue inserts its Single button
  // right after them, so this order matters to TfmLetterq's constructor.
  auto* bar = new QHBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(EditBtn), static_cast<QWidget*>(DeleteBtn)}) bar->addWidget(w);
  bar->addStretch(1);
  bar->addWidget(ShowHistory);
  bar->addWidget(RangeBtn);
  bar->addWidget(AllBtn);
  bar->addWidget(CloseBtn);
  auto* v = new QVBoxLayout(this);
  v->addLayout(bar);
  v->addWidget(DBGrid1, 1);
  resize(640, 400);
}

TQueueWindow::~TQueueWindow() = default;

// An explicit Ini wins; otherwise fmMain's user settings are used, or null when there is no main
// window, which the label and envelope print procedures check.
TIniFile* TQueueWindow::ini() const { return Ini ? Ini : (fmMain ? fmMain->UserIni() : nullptr); }

// Goes through LocatePerson on the client and dependent tables; the label queue overrides this to
// read LCLIENT instead.
QString TQueueWindow::personName(qint32 clientId, int dependentId) {
  TDataSet* row = LocatePerson(*DBclient, *DBdepend, clientId, dependentId);
  return row ? displayName(*row) : QStringLiteral("Unknown");
}

void TQueueWindow::FormCreate() {
  auto* storage = new TFormStorage(this, QLatin1String(kind_.storageSection));
  // Only the label queue's grid keeps the columns the user sized.
  if (QLatin1String(kind_.storageSection) == QLatin1String("LabelQueueWindow")) {
    storage->KeepColumns(DBGrid1);
    // A saved layout already counts as the user's sizing, so sizeColumns leaves the restored
    // widths alone from the start.
    userSized_ = storage->ValueExists(QStringLiteral("DBGrid1_Layout"));
    // A width changed while a mouse button is down on the titles is the user's.
    auto* titles = DBGrid1->horizontalHeader();
    auto* pressed = new TPressWatch(titles->viewport());
    connect(titles, &QHeaderView::sectionResized, this, [this, pressed] {
      // sizing_ excludes the widths sizeColumns sets itself, so only a resize made while a button
      // is held on the header marks the layout as the user's.
      if (!sizing_ && pressed->down) userSized_ = true;
    });
  }
  // Column keeping is set up before the storage is activated.
  storage->SetActive(true);
  // The person tables open before the queue, so the calculated ClientName can look people up as
  // soon as Queue opens.
  for (TTable* t : {DBclient.get(), DBdepend.get(), DBlclient.get()}) t->Open();
  DeclareTables({{*Queue, "dbKLDS", QLatin1String(kind_.table)}});
  TField* name = Queue->AddCalcField(QStringLiteral("ClientName"), ftString, 60);
  name->setDisplayLabel(QLatin1String(kind_.nameTitle));
  // ClientName is computed for each record from ClientID and DependentID through the virtual
  // personName.
  Queue->OnCalcFields = [this](TDataSet& ds) {
    ds.FieldByName("ClientName")->setAsString(
        personName(ds.FieldByName("ClientID")->AsInteger(), ds.FieldByName("DependentID")->AsInteger()));
  };
  // An item shows only when it lies inside the date limit (if one is set, both ends inclusive) and
  // either History is checked or it has no DatePrinted. Example: with a limit of 3/1 to 3/31, an
  // unprinted item dated 4/2 stays hidden even with History checked.
  Queue->OnFilterRecord = [this](TDataSet& ds) {
    if (rangeFrom_.isValid()) {
      const QDate d = ds.FieldByName("DateToPrint")->AsDate();
      if (d < rangeFrom_ || d > rangeThru_) return false;
    }
    return ShowHistory->isChecked() || ds.FieldByName("DatePrinted")->IsNull();
  };
  Queue->Open();
  Queue->FieldByName("DateToPrint")->setDisplayFormat(QStringLiteral("mm/dd/yyyy"));
  Queue->FieldByName("DatePrinted")->setDisplayFormat(QLatin1String(kind_.printedFormat));
  DataSource1->setDataSet(Queue.get());
  // The column order has to match columnPercents: letters have five columns (with Document Name)
  // and the other queues four, which is the length of each percent list.
  std::vector<TDBGridColumn> cols{{"DateToPrint", "Batch Date"}, {kind_.uniqueField, "Seq #"}, {"ClientName", kind_.nameTitle}};
  if (kind_.documentColumn) cols.push_back({"LetterName", "Document Name"});
  cols.push_back({"DatePrinted", "Date Printed"});
  DBGrid1->setColumns(cols);
}

// Turning the filter off and on makes the table apply OnFilterRecord afresh after the History box
// or the date limit has changed.
void TQueueWindow::refilter() {
  Queue->setFiltered(false);
  Queue->setFiltered(true);
}

void TQueueWindow::FormShow() {
  refilter();
  // The first item due today or later, else the last.
  const QDate today = QDate::currentDate();
  bool found = false;
  // Walking the filtered table moves the current record, so the grid opens on that item; when none
  // is due, Last selects the last one in the table's order.
  for (Queue->First(); !Queue->Eof(); Queue->Next())
    if (Queue->FieldByName("DateToPrint")->AsDate() >= today) {
      found = true;
      break;
    }
  if (!found) Queue->Last();
  sizeColumns();
}

void TQueueWindow::FormActivate() {
  // Rereads the queue each time the window becomes active, so changes made to the table while it
  // was in the background appear.
  if (Queue->Active()) Queue->Refresh();
}

void TQueueWindow::FormClose(TCloseAction&) {
  Queue->Close();
  for (TTable* t : {DBclient.get(), DBdepend.get(), DBlclient.get()}) t->Close();
}

// Parented to the target, so it is deleted together with the header's viewport.
TPressWatch::TPressWatch(QWidget* target) : QObject(target) { target->installEventFilter(this); }

bool TPressWatch::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonPress) down = true;
  if (e->type() == QEvent::MouseButtonRelease) down = false;
  // Only observes: every event still goes on to the header unchanged.
  return QObject::eventFilter(watched, e);
}

void TQueueWindow::sizeColumns() {
  if (userSized_) return;
  const QList<int> pct = columnPercents();
  const int w = DBGrid1->viewport()->width();
  // Example: with a 600-pixel viewport, a 25% share is 600*25/100 = 150 pixels, unless the title
  // needs more. sizing_ is set around the loop so the sectionResized handler does not take these
  // widths for the user's.
  sizing_ = true;
  // A share of the grid's width, never narrower than the column's title.
  for (int i = 0; i < pct.size() && i < DBGrid1->model()->columnCount(); ++i)
    DBGrid1->setColumnWidth(i, std::max(w * pct[i] / 100, ColumnTitleWidth(*DBGrid1, i)));
  sizing_ = false;
}

void TQueueWindow::resizeEvent(QResizeEvent* e) {
  TForm::resizeEvent(e);
  sizeColumns();
}

// With History checked the current row can be a printed one, which is why Single asks this first.
bool TQueueWindow::IsPending() const { return !Queue->IsEmpty() && Queue->FieldByName("DatePrinted")->IsNull(); }

QVariantList TQueueWindow::currentKey() const {
  // These two values, in this order, are what stamp and printPending pass to FindKey to find an
  // item again.
  return {Queue->FieldByName("DateToPrint")->Value(), Queue->FieldByName(QLatin1String(kind_.uniqueField))->Value()};
}

void TQueueWindow::ShowHistoryClick() { refilter(); }

void TQueueWindow::EditBtnClick() {
  if (Queue->IsEmpty()) return;  // nothing to change
  auto* dlg = CreateForm<TfmBatchDate>(this);
  dlg->ClientName->setText(Queue->FieldByName("ClientName")->AsString());
  if (kind_.documentColumn) {
    dlg->DocumentName->setText(Queue->FieldByName("LetterName")->AsString());
  } else {
    dlg->DocumentName->setVisible(false);
    dlg->DocumentNameCaption->setVisible(false);
  }
  dlg->DateEdit1->SetDate(Queue->FieldByName("DateToPrint")->AsDate());
  const bool ok = dlg->ShowModal() == mrOk;
  // The date is read before Free, and the record is edited only after the dialog is gone.
  const QDate date = ok ? dlg->DateEdit1->Date() : QDate();
  dlg->Free();
  if (!ok) return;
  try {
    Queue->Edit();
    Queue->FieldByName("DateToPrint")->setAsDate(date);
    Queue->Post();
  } catch (const std::exception& e) {
    // A failed Post can leave the record in edit state; Cancel returns it to browsing before the
    // message is shown.
    if (Queue->State() != dsBrowse) Queue->Cancel();
    MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
  }
}

void TQueueWindow::DeleteBtnClick() {
  if (Queue->IsEmpty()) {
    MessageDlg(QStringLiteral("No Records To Delete"), mtWarning, mbOK);
    return;
  }
  if (MessageDlg(QStringLiteral("Delete Selected\r\rAre You Sure?"), mtConfirmation, mbYesNo) != mrYes) return;
  try {
    // Deletes the current record of the filtered view, which is the row selected in the grid.
    Queue->Delete();
  } catch (const std::exception& e) {
    MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
  }
}

void TQueueWindow::SetDateLimit(const QDate& from, const QDate& thru) {
  rangeFrom_ = from;
  rangeThru_ = thru;
  refilter();
}

void TQueueWindow::RangeBtnClick() {
  auto* dlg = CreateForm<TfmDateRange>(this);
  QDate from, thru;
  const bool ok = dlg->ShowModal() == mrOk;
  if (ok) {  // the dialog refuses OK on a text that is not a date
    from = StrToDate(dlg->DateFrom->Text());
    thru = StrToDate(dlg->DateThru->Text());
  }
  dlg->Free();
  if (!ok) return;
  SetDateLimit(from, thru);
  // An empty view skips PrintAll, so no printer dialog appears; the limit is lifted again whatever
  // was printed.
  if (!Queue->IsEmpty()) PrintAll();
  SetDateLimit(QDate(), QDate());
}

void TQueueWindow::AllBtnClick() { PrintAll(); }

bool TQueueWindow::stamp(const QList<QVariantList>& keys) {
  if (keys.isEmpty()) return true;
  // Every key gets the same moment from Clock, and an empty list writes nothing and reports
  // success.
  const QDateTime now = Clock();
  bool ok = true;
  Queue->DisableControls();
  try {
    // The filter is dropped so that a row can be found even while it is hidden; a key that is not
    // found is skipped without counting as a failure.
    Queue->setFiltered(false);
    Queue->StartBatch();
    for (const QVariantList& key : keys) {
      if (!Queue->FindKey(key)) continue;
      Queue->Edit();
      Queue->FieldByName("DatePrinted")->setAsDateTime(now);
      Queue->Post();
    }
    Queue->CommitBatch();
    Queue->FlushBuffers();
  } catch (const std::exception& e) {
    if (Queue->State() != dsBrowse) Queue->Cancel();
    // On an exception the open edit is cancelled and the batch rolled back, so none of these keys
    // keeps a stamp.
    if (Queue->InBatch()) Queue->RollbackBatch();
    MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
    ok = false;
  }
  // The filter comes back on whether the stamping worked or failed.
  refilter();
  Queue->EnableControls();
  return ok;
}

QList<QVariantList> TQueueWindow::pendingItems() {
  QList<QVariantList> items;
  Queue->DisableControls();
  // Reads the unfiltered table, so the History box does not matter; the date limit is applied here
  // with the same test as the filter's.
  Queue->setFiltered(false);
  for (Queue->First(); !Queue->Eof(); Queue->Next()) {
    const QDate d = Queue->FieldByName("DateToPrint")->AsDate();
    const bool inRange = !rangeFrom_.isValid() || (d >= rangeFrom_ && d <= rangeThru_);
    if (inRange && Queue->FieldByName("DatePrinted")->IsNull()) items << currentKey();
  }
  refilter();
  Queue->EnableControls();
  return items;
}

int TQueueWindow::printPending(const QList<QVariantList>& items, const QString& printingText,
                               const std::function<int()>& printOne) {
  int printed = 0;
  Queue->DisableControls();
  {
    TBusyCursor busy;
    // Cancel only ends the loop: the job goes on to its end, so what was
    // printed comes out and matches the stamps.
    TPrintAbortDlg abortDlg(this);
    abortDlg.Label1->setText(printingText);
    abortDlg.show();
    for (const QVariantList& key : items) {
      // stamp turns the filter back on through refilter, so it is dropped again before each
      // search.
      Queue->setFiltered(false);
      // An item that is gone or has been printed since the list was taken is passed over.
      if (Queue->FindKey(key) && Queue->FieldByName("DatePrinted")->IsNull()) {
        const int r = printOne();
        // -1 stops before any stamp; 0 neither stamps nor counts the item.
        if (r < 0) break;
        if (r > 0) {
          // When the stamp fails, the run ends and the item is not counted.
          if (!stamp({key})) break;
          ++printed;
        }
      }
      // Events are processed so that Cancel in the abort dialog can be clicked; it is checked only
      // between items, never during one.
      QApplication::processEvents();
      if (TPrintAbortDlg::Aborted) break;
    }
  }
  // Rereads the table after the stamps and shows the filtered view again.
  Queue->Refresh();
  refilter();
  Queue->EnableControls();
  return printed;
}

// ------------------------------------------------------------ letters

TfmLetterq::TfmLetterq(QWidget* owner)
    : TQueueWindow(owner, {"fmLetterq", "Letter Queue", "LETTERQ", "UniqueID", "Client Name", "mm/d/yyyy - h:mmam/pm",
                           "LetterQueueWindow", kLetterQueueHelpContext, true}),
      DBqwrite(std::make_unique<TTable>()) {
  EditBtn->setToolTip(QStringLiteral("Change selected letters batch date"));
  DeleteBtn->setToolTip(QStringLiteral("Remove selected letter from the queue"));
  RangeBtn->setToolTip(QStringLiteral("Print letters by date range"));
  AllBtn->setToolTip(QStringLiteral("Print all pending letters"));
  SingleBtn = Named(new QPushButton(QStringLiteral("&Single"), this), "SingleBtn", "Single");
  SingleBtn->setToolTip(QStringLiteral("Print selected letter"));
  // Single goes in at index 2 of the base's top bar, just after Edit and Delete.
  static_cast<QHBoxLayout*>(static_cast<QVBoxLayout*>(layout())->itemAt(0)->layout())->insertWidget(2, SingleBtn);
  connect(SingleBtn, &QPushButton::clicked, this, [this] { SingleBtnClick(); });
}

TfmLetterq::~TfmLetterq() = default;

void TfmLetterq::FormCreate() {
  TQueueWindow::FormCreate();
  // The base has already opened the queue and the person tables; this library table, searched by
  // LetterName, opens after them.
  DeclareTables({{*DBqwrite, "dbKLDS", "QWRITE", {.readOnly = true}}});
  DBqwrite->Open();
}

namespace {
// The person of the current letter item, with the message when missing.
TDataSet* locateQueueMember(TQueueWindow& w) {
  // The dependent number chooses only the wording of the message; the lookup itself goes through
  // LocatePerson.
  const int dep = w.Queue->FieldByName("DependentID")->AsInteger();
  TDataSet* row = LocatePerson(*w.DBclient, *w.DBdepend, w.Queue->FieldByName("ClientID")->AsInteger(), dep);
  if (!row)
    MessageDlg(dep == 0 ? QStringLiteral("Error locating client/contact") : QStringLiteral("Error locating dependent/contact"),
               mtError, mbOK);
  return row;
}
}  // namespace

void TfmLetterq::SingleBtnClick() {
  if (Queue->IsEmpty()) return;
  if (!IsPending()) {
    MessageDlg(QStringLiteral("This item already printed"), mtInformation, mbOK);
    return;
  }
  QPrinter printer(QPrinter::HighResolution);
  int copies = 1;
  // The printer dialog comes before the library lookup, so a missing letter is reported only after
  // a printer has been chosen.
  if (!AskPrinter(printer, copies, this)) return;
  if (!DBqwrite->FindKey({Queue->FieldByName("LetterName")->AsString()})) {
    MessageDlg(QStringLiteral("Invalid Quick Write Letter Name"), mtError, mbOK);
    return;
  }
  TDataSet* row = locateQueueMember(*this);
  if (!row) return;
  const RichDocument merged = MergedLetter(LetterOfRow(*DBqwrite), row);
  RichDocument run;
  // Every copy is the same merged letter, appended into one run that prints as one document.
  for (int c = 0; c < copies; ++c) AppendLetter(run, merged, c == 0);
  // The key is taken before printing, and the item is stamped only when at least one page went
  // out.
  const QVariantList key = currentKey();
  if (PrintLetters(printer, run) > 0) stamp({key});
}

int TfmLetterq::PrintAll() {
  QPrinter printer(QPrinter::HighResolution);
  int copies = 1;
  if (!AskPrinter(printer, copies, this)) return 0;
  // One printer job; each letter goes out whole before it is stamped.
  TRichPrintJob job(&printer);
  const int printed = printPending(pendingItems(), QStringLiteral("Printing Letters"), [&] {
    // Letters that are not in the library are skipped without a message.
    if (!DBqwrite->FindKey({Queue->FieldByName("LetterName")->AsString()})) return 0;
    TDataSet* row = locateQueueMember(*this);
    if (!row) return 0;
    const RichDocument merged = MergedLetter(LetterOfRow(*DBqwrite), row);
    int pages = 0;
    // pages counts all copies of this letter; when none were added or the job failed, the run ends
    // with -1 and this item is not stamped.
    for (int c = 0; c < copies; ++c) pages += job.add(merged);
    if (pages == 0 || job.failed()) {
      MessageDlg(QStringLiteral("Unable to print the letters"), mtError, mbOK);
      return -1;
    }
    return 1;
  });
  // When the job cannot be ended, a message is shown only if something was stamped; the stamps
  // stay.
  if (!job.end() && printed > 0) MessageDlg(QStringLiteral("Unable to print the letters"), mtError, mbOK);
  return printed;
}

// ------------------------------------------------------------ labels

TfmLabelq::TfmLabelq(QWidget* owner)
    : TQueueWindow(owner, {"fmLabelq", "Label Queue", "LABELQ", "UniqueId", "Client/Contact Name",
                           "mm/dd/yyyy - h:nnam/pm", "LabelQueueWindow", kLabelQueueHelpContext, false}) {
  EditBtn->setToolTip(QStringLiteral("Change date to print"));
  DeleteBtn->setToolTip(QStringLiteral("Remove selected label from the queue"));
  RangeBtn->setToolTip(QStringLiteral("Print labels by date range"));
  AllBtn->setToolTip(QStringLiteral("Print all pending labels"));
  ReportSystem1.Title = QStringLiteral("Tarvico Labels");
  ReportSystem1.MarginLeft = ReportSystem1.MarginTop = ReportSystem1.MarginRight = ReportSystem1.MarginBottom = 0;
}

QString TfmLabelq::personName(qint32 clientId, int dependentId) {
  // Reads the name from LCLIENT by ClientID and DependentID, not from the client and dependent
  // tables.
  return DBlclient->Locate("ClientID;DependentID", {clientId, dependentId}) ? displayName(*DBlclient) : QStringLiteral("Unknown");
}

int TfmLabelq::PrintAll() {
  if (!ini()) return 0;
  QList<QVariantList> keys;
  TLabelShell shell;
  TLabelFont font;
  bool laidOut = false;
  const bool ranged = rangeFrom_.isValid();
  // Unlike the other queues, the report shell walks the whole unfiltered table from First, and
  // OnLabelBefore decides which records take a label. keys is cleared on each generation so that a
  // report generated again does not collect keys twice.
  ReportSystem1.OnBeforePrint = [&](TReportWriter&) {
    keys.clear();
    Queue->DisableControls();
    Queue->setFiltered(false);
    Queue->First();
    if (!laidOut) {  // asked once, even when the report is generated again
      font = LayOutLabelSheet(shell, *ini(), ReportSystem1.OrientedPaperSize().height(), this);
      laidOut = true;
    }
  };
  shell.Eof = [&] { return Queue->Eof(); };
  shell.OnLabelBefore = [&](TReportWriter&, bool& valid) {
    const QDate d = Queue->FieldByName("DateToPrint")->AsDate();
    // A printed item (or one outside the range) takes no label position.
    valid = Queue->FieldByName("DatePrinted")->IsNull() && (!ranged || (d >= rangeFrom_ && d <= rangeThru_));
  };
  shell.OnLabelPrint = [&](TReportWriter& w) {
    w.SetFont(font.Name, font.Size);
    QStringList lines;
    FillAddressLines(lines, *DBlclient, Queue->FieldByName("ClientID")->AsInteger(), Queue->FieldByName("DependentID")->AsInteger());
    for (const QString& line : lines) w.Println(line);
    // Keys are collected in print order, one for each label output; processEvents keeps the window
    // responsive during a long sheet.
    keys << currentKey();
    QApplication::processEvents();
  };
  // Next runs after every record, printed or skipped, and this is what moves the shell toward Eof.
  shell.OnLabelAfter = [&](TReportWriter&, bool&) { Queue->Next(); };
  ReportSystem1.OnPrint = [&](TReportWriter& w) { shell.Execute(w); };
  ReportSystem1.OnAfterPrint = [&](TReportWriter&) {
    refilter();
    Queue->EnableControls();
  };
  const bool ok = ReportSystem1.Execute();
  // The controls are re-enabled here as well, in case the report ended without running
  // OnAfterPrint.
  if (Queue->ControlsDisabled()) Queue->EnableControls();
  refilter();
  // These handlers capture locals by reference, so they are cleared before the function returns.
  ReportSystem1.OnBeforePrint = nullptr;
  ReportSystem1.OnPrint = nullptr;
  ReportSystem1.OnAfterPrint = nullptr;
  // Only labels that reached their output are stamped.
  if (!ok) return 0;
  stamp(keys);
  // The count is of labels output; stamp reports its own failure by a message.
  return int(keys.size());
}

// ------------------------------------------------------------ envelopes

TfmEnvelopeq::TfmEnvelopeq(QWidget* owner)
    : TQueueWindow(owner, {"fmEnvelopeq", "Envelope Queue", "ENVELOPQ", "UniqueID", "Client/Contact Name",
                           "mm/dd/yyyy - h:mmam/pm", "EnvelopeQueueWindow", kEnvelopeQueueHelpContext, false}) {
  EditBtn->setToolTip(QStringLiteral("Change selected envelope date to print"));
  DeleteBtn->setToolTip(QStringLiteral("Remove selected envelope from the queue"));
  RangeBtn->setToolTip(QStringLiteral("Print envelopes by date range"));
  AllBtn->setToolTip(QStringLiteral("Print all pending envelopes"));
}

int TfmEnvelopeq::PrintAll() {
  // The keys are taken before the printer job starts, and no job starts when there are none or no
  // settings file exists.
  const QList<QVariantList> items = pendingItems();
  if (items.isEmpty()) return 0;
  TIniFile* f = ini();
  if (!f) return 0;
  TEnvelopeJob job(this, *f, Printer1);
  if (!job.Start()) return 0;
  // A person who is not found still gets an envelope with the return address
  // only, and the item is stamped.
  return printPending(items, QStringLiteral("Printing Envelope(s)"), [&] {
    const int dep = Queue->FieldByName("DependentID")->AsInteger();
    QStringList lines;
    // A dependent number of 0 reads the client table, and any other reads the dependent table;
    // because the lambda returns 1, every pending item found is stamped.
    FillAddressLines(lines, dep == 0 ? *DBclient : *DBdepend, Queue->FieldByName("ClientID")->AsInteger(), dep);
    job.Print(lines);
    return 1;
  });
}

// Each person adds Count rows, so a count of 0 or less adds none. Example: A with count 2 and B
// with count 1 give three rows. Each row gets Status 0 and no DatePrinted, so it shows as pending.
bool AppendToPrintQueue(const QString& queueTable, const QDate& date, const QList<TQueuedPerson>& people) {
  TTable q;
  DeclareTables({{q, "dbKLDS", queueTable}});
  try {
    q.Open();
    q.StartBatch();
    for (const TQueuedPerson& p : people)
      for (int i = 0; i < p.Count; ++i) {
        q.Append();
        q.FieldByName("DateToPrint")->setAsDate(date);
        q.FieldByName("ClientID")->setAsInteger(p.ClientID);
        q.FieldByName("DependentID")->setAsInteger(p.DependentID);
        q.FieldByName("Status")->setAsInteger(0);
        q.Post();
      }
    q.CommitBatch();
    q.FlushBuffers();
  } catch (const std::exception& e) {
    // The Active check covers the case where Open itself threw.
    if (q.Active() && q.State() != dsBrowse) q.Cancel();
    if (q.InBatch()) q.RollbackBatch();
    MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
    return false;
  }
  return true;
}

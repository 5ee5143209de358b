/*
 * Builds the Quick Write window and its three helper dialogs. Quick Write lists the client and
 * that client's dependents from the caller's CLIENT and DEPEND tables, and lists the QWRITE
 * letters by name. It shows the chosen letter either plain or merged with the person held in
 * mergeRow_. Print merges the letter with every selected member into one run printed as a single
 * job. Batch appends one LETTERQ row per selected member with the chosen date. The Print Status
 * dialog is polled through its Cancelled flag, and Select Document hands a previewed letter back
 * through WPStore1.
 */
#include "correspondence/letters/quick_write_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "core/dialogs/date_box.h"
#include "correspondence/letters/letter_merge.h"
#include "correspondence/letters/qw_edit_window.h"
#include "platform/ui/button_row.h"
#include "platform/ui/control_names.h"
#include "platform/db/table.h"
#include "platform/richtext/notes_view_storage.h"
#include "platform/ui/form_storage.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/split_panes.h"

namespace {
constexpr int kQuickWriteHelp = 4000;
// Builds "Last, First MI", e.g. last "Smith", first "Ann", MI "B" gives "Smith, Ann B". A row with
// an empty last name shows its Company value instead.
QString personName(const TDataSet& row) {
  const QString last = row.FieldByName("LastName")->AsString();
  const QString first = row.FieldByName("FirstName")->AsString();
  if (last.isEmpty()) return row.FieldByName("Company")->AsString();
  QString name = last + QStringLiteral(", ") + first;
  const QString mi = row.FieldByName("MI")->AsString();
  if (!mi.isEmpty()) name += QLatin1Char(' ') + mi;
  return name;
}
// Creates a push button and passes it through Named with the given object name and the caption.
QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
  return Named(new QPushButton(caption, parent), name, caption);
}
}  // namespace

// ------------------------------------------------------------ Print Status

TfmMergePrintStatus::TfmMergePrintStatus(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmMergePrintStatus"));
  SetCaption(QStringLiteral("Print Status"));
  // The title bar has no close button, so the dialog is left only through the print loop closing
  // it.
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* pageCaption = new QLabel(QStringLiteral("Page:"), this);
  PageNoLabel = Named(new QLabel(QStringLiteral("1"), this), "PageNoLabel", "Page");
  ClientNameLabel = Named(new QLabel(this), "ClientNameLabel", "Client Name");
  ErrorLabel = Named(new QLabel(this), "ErrorLabel", "Error");
  ErrorLabel->setVisible(false);
  CancelBtn = button(this, "CancelBtn", QStringLiteral("Cancel"));
  // Cancel closes nothing itself; PrintBtnClick checks Cancelled at the start of each member and
  // stops adding members.
  connect(CancelBtn, &QPushButton::clicked, this, [this] { Cancelled = true; });
  auto* v = new QVBoxLayout(this);
  auto* h = new QHBoxLayout;
  h->addWidget(pageCaption);
  h->addWidget(PageNoLabel, 1);
  v->addLayout(h);
  v->addWidget(ClientNameLabel);
  v->addWidget(ErrorLabel);
  v->addWidget(CancelBtn, 0, Qt::AlignHCenter);
}

// ------------------------------------------------------------ Batch Letters

TfmBatchDate::TfmBatchDate(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmBatchDate"));
  SetCaption(QStringLiteral("Batch Letters"));
  ClientName = Named(new QLabel(this), "ClientName", "Client Name");
  DocumentName = Named(new QLabel(this), "DocumentName", "Document Name");
  DateEdit1 = Named(new TDateBox(this), "DateEdit1", "Batch Date");
  DateEdit1->Edit->setAccessibleName(QStringLiteral("Batch Date"));
  DateEdit1->SetDate(QDate::currentDate());
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Client Name"), ClientName);
  DocumentNameCaption = new QLabel(QStringLiteral("Document Name"), this);
  form->addRow(DocumentNameCaption, DocumentName);
  auto* dateLabel = new QLabel(QStringLiteral("Batch &Date"), this);
  dateLabel->setBuddy(DateEdit1->Edit);
  form->addRow(dateLabel, DateEdit1);
  auto* v = new QVBoxLayout(this);
  v->addLayout(form);
  AddOkCancelButtons(this, v, OKBtn, CancelBtn);
  // A batch date that is no date is told and the dialog stays open.
  connect(OKBtn, &QPushButton::clicked, this, [this] {
    // StrToDate throws EConvertError on text that is no date. Resetting the modal result to mrNone
    // keeps OK from closing the dialog, and focus goes back to the date box.
    try {
      StrToDate(DateEdit1->Text());
    } catch (const EConvertError& e) {
      SetModalResult(mrNone);
      MessageDlg(e.message(), mtWarning, mbOK);
      DateEdit1->setFocus();
    }
  });
}

// ------------------------------------------------------------ Quick Write

TfmQuickWrite::TfmQuickWrite(QWidget* owner, TTable& client, TTable& depend)
    : TForm(owner), DBqwrite(std::make_unique<TTable>()), DBletterq(std::make_unique<TTable>()), client_(client), depend_(depend) {
  setObjectName(QStringLiteral("fmQuickWrite"));
  SetCaption(QStringLiteral("Quick Write"));
  // The same help context number is used by the Help button below.
  HelpContext = kQuickWriteHelp;
  auto* bar = new QWidget(this);
  PrintBtn = button(bar, "PrintBtn", QStringLiteral("&Print"));
  BatchBtn = button(bar, "BatchBtn", QStringLiteral("&Batch"));
  PreviewBtn = button(bar, "PreviewBtn", QStringLiteral("Pre&view Off"));
  DocumentsBtn = button(bar, "DocumentsBtn", QStringLiteral("&Documents"));
  HelpBtn = button(bar, "HelpBtn", QStringLiteral("&Help"));
  CloseBtn = button(bar, "CloseBtn", QStringLiteral("&Close"));
  auto* barLayout = new QHBoxLayout(bar);
  // All six buttons get equal stretch, so the bar divides its width evenly.
  for (QPushButton* b : {PrintBtn, BatchBtn, PreviewBtn, DocumentsBtn, HelpBtn, CloseBtn}) barLayout->addWidget(b, 1);

  MemberList = Named(new QListWidget(this), "MemberList", "Client/Dependents");
  MemberList->setToolTip(QStringLiteral("Click to select a name and document before printing"));
  // Extended selection lets several members be printed or queued at once. A click previews the
  // current row, while Preview uses the first selected row.
  MemberList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  DocumentList = Named(new QListWidget(this), "DocumentList", "Document Library");
  DocumentList->setToolTip(QStringLiteral("Select the document to merge "));
  // Sorting makes the list order differ from QWRITE's order. Letters are therefore always found
  // again by name with FindKey, never by position.
  DocumentList->setSortingEnabled(true);
  wpDisplay = Named(new TRichEditPanel(this), "wpDisplay", "Document");
  wpDisplay->setReadOnly(true);
  ZoomOutBtn = button(this, "ZoomOutBtn", QStringLiteral("Zoom Out"));
  ZoomInBtn = button(this, "ZoomInBtn", QStringLiteral("Zoom In"));

  // The left panel: the members above the library, the boundary the
  // user's to move.
  auto* left = NamedSplitter(Qt::Vertical, this, "LeftPanel");
  // Only the member pane gets an object name, so FormCreate can find "MemberPanel" and keep its
  // height.
  AddListPane(left, "MemberPanel", MemberList, QStringLiteral("C&lient/Dependents"));
  AddListPane(left, nullptr, DocumentList, QStringLiteral("Document &Library"));
  // Starting heights that the form storage set up in FormCreate may replace.
  left->setSizes({160, 320});
  auto* right = new QWidget(this);
  auto* rv = new QVBoxLayout(right);
  auto* zoom = new QHBoxLayout;
  zoom->addWidget(ZoomOutBtn);
  zoom->addWidget(ZoomInBtn);
  zoom->addStretch(1);
  rv->addLayout(zoom);
  rv->addWidget(wpDisplay, 1);
  auto* split = new QSplitter(this);
  split->addWidget(left);
  split->addWidget(right);
  // Only the right side grows when the window widens.
  split->setStretchFactor(1, 1);
  auto* v = new QVBoxLayout(this);
  v->addWidget(bar);
  v->addWidget(split, 1);

  // The handlers run on clicks, not on selection changes. Moving through a list with the keyboard
  // therefore updates neither mergeRow_ nor the displayed letter.
  connect(MemberList, &QListWidget::itemClicked, this, [this] { MemberListClick(); });
  connect(DocumentList, &QListWidget::itemClicked, this, [this] { DocumentListClick(); });
  // Double-clicking a letter opens the library editor, just like the Documents button.
  connect(DocumentList, &QListWidget::itemDoubleClicked, this, [this] { DocumentsBtnClick(); });
  connect(PreviewBtn, &QPushButton::clicked, this, [this] { PreviewBtnClick(); });
  connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
  connect(BatchBtn, &QPushButton::clicked, this, [this] { BatchBtnClick(); });
  connect(DocumentsBtn, &QPushButton::clicked, this, [this] { DocumentsBtnClick(); });
  connect(HelpBtn, &QPushButton::clicked, this, [this] { InvokeHelp(kQuickWriteHelp); });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { Close(); });
  // Zoom out stops at 10; zoom in adds 5 with no limit checked here.
  connect(ZoomOutBtn, &QPushButton::clicked, this, [this] { wpDisplay->setZoom(std::max(10, wpDisplay->zoom() - 5)); });
  connect(ZoomInBtn, &QPushButton::clicked, this, [this] { wpDisplay->setZoom(wpDisplay->zoom() + 5); });
  resize(820, 560);
}

TfmQuickWrite::~TfmQuickWrite() = default;

void TfmQuickWrite::FormCreate() {
  // The member panel's height, the left panel's width and the display's
  // view with its zoom (the zoom bar is as high as its buttons).
  auto* storage = new TFormStorage(this, QStringLiteral("ClientQuickWriteWindow"));
  storage->KeepSize(findChild<QWidget*>(QStringLiteral("MemberPanel")), Qt::Vertical);
  storage->KeepSize(findChild<QWidget*>(QStringLiteral("LeftPanel")), Qt::Horizontal);
  KeepNotesView(*storage, wpDisplay, QStringLiteral("Display"));
  storage->SetActive(true);
  // Each table is declared on dbKLDS before it is opened. The lists are filled only after both
  // tables are open, because LoadDocumentLibrary walks DBqwrite.
  DeclareTables({{*DBqwrite, "dbKLDS", "QWRITE"}});
  DBqwrite->Open();
  DeclareTables({{*DBletterq, "dbKLDS", "LETTERQ"}});
  DBletterq->Open();
  fillMembers();
  LoadDocumentLibrary();
  // The window starts unmerged, matching the "Preview Off" caption set in the constructor.
  MergedView = false;
}

// Rebuilds members_ from the client's current row and every DEPEND row with the same ClientID. The
// client gets DependentID 0, which LocatePerson reads as the CLIENT table. The whole DEPEND table
// is walked, leaving its cursor at the end.
void TfmQuickWrite::fillMembers() {
  members_.clear();
  MemberList->clear();
  // With no client row both the list and members_ stay empty, so Print and Batch find no selected
  // member.
  if (client_.IsEmpty()) return;
  const qint32 id = client_.FieldByName("ClientID")->AsInteger();
  members_.push_back({id, 0, personName(client_)});
  for (depend_.First(); !depend_.Eof(); depend_.Next())
    if (depend_.FieldByName("ClientID")->AsInteger() == id)
      members_.push_back({id, depend_.FieldByName("DependentID")->AsInteger(), personName(depend_)});
  // Sorted by name, as the list shows them.
  std::stable_sort(members_.begin(), members_.end(),
                   [](const TQWMember& a, const TQWMember& b) { return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0; });
  // Each item stores its index into members_ under UserRole, and MemberAt reads it back to map a
  // row to its member. The stable sort keeps equal names in client-then-DEPEND order.
  for (size_t i = 0; i < members_.size(); ++i) {
    auto* item = new QListWidgetItem(members_[i].Name, MemberList);
    item->setData(Qt::UserRole, int(i));
  }
  // NoUpdate makes row 0 current without selecting it. Nothing is printed or queued until the user
  // selects someone.
  if (MemberList->count() > 0) MemberList->setCurrentRow(0, QItemSelectionModel::NoUpdate);
}

// Returns null for a row outside the list or for a stored index outside members_.
const TQWMember* TfmQuickWrite::MemberAt(int row) const {
  QListWidgetItem* item = MemberList->item(row);
  if (!item) return nullptr;
  const int i = item->data(Qt::UserRole).toInt();
  return i >= 0 && i < int(members_.size()) ? &members_[size_t(i)] : nullptr;
}

void TfmQuickWrite::FormShow() {
  if (MemberList->count() > 0) MemberList->setCurrentRow(0, QItemSelectionModel::NoUpdate);
  MemberList->setFocus();
}

// Only the window's own tables are closed; the caller's CLIENT and DEPEND tables stay open.
void TfmQuickWrite::FormClose(TCloseAction&) {
  DBqwrite->Close();
  DBletterq->Close();
}

// Refills the library from QWRITE and reselects the preferred name. It must also leave DBqwrite on
// the current item's row, because showDocument and the print and preview paths read the letter
// from that row.
void TfmQuickWrite::LoadDocumentLibrary(const QString& preferred) {
  TBusyCursor busy;
  DocumentList->clear();
  for (DBqwrite->First(); !DBqwrite->Eof(); DBqwrite->Next()) DocumentList->addItem(DBqwrite->FieldByName("Name")->AsString());
  // MatchFixedString compares without regard to case. The list item is chosen only when FindKey
  // also finds preferred in the table.
  const auto found = preferred.isEmpty() ? QList<QListWidgetItem*>() : DocumentList->findItems(preferred, Qt::MatchFixedString);
  if (!found.isEmpty() && DBqwrite->FindKey({preferred})) {
    DocumentList->setCurrentItem(found.first());
  } else if (DocumentList->count() > 0) {
    DocumentList->setCurrentRow(0);
    DBqwrite->FindKey({DocumentList->item(0)->text()});
  } else {
    // With an empty library the table is just rewound, and showDocument then clears the display.
    DBqwrite->First();
  }
  showDocument();
}

// Rows come in list order from top to bottom, whatever order the user selected them in.
QList<int> TfmQuickWrite::selectedRows() const {
  QList<int> rows;
  for (int i = 0; i < MemberList->count(); ++i)
    if (MemberList->item(i)->isSelected()) rows << i;
  return rows;
}

// Shows the letter on DBqwrite's current row. It is merged only while MergedView is on and
// mergeRow_ is set; otherwise the unmerged letter is shown.
void TfmQuickWrite::showDocument() {
  if (DBqwrite->IsEmpty() || !DocumentList->currentItem()) {
    wpDisplay->setDocument(RichDocument());
    return;
  }
  const RichDocument letter = LetterOfRow(*DBqwrite);
  wpDisplay->setDocument(MergedView && mergeRow_ ? MergedLetter(letter, mergeRow_) : letter);
  // The cursor goes to the start so the view opens at the top of the letter.
  wpDisplay->WPT->moveCursor(QTextCursor::Start);
}

// Only the current row is located, even when several rows are selected. mergeRow_ then points at
// client_ or depend_, standing on that person.
void TfmQuickWrite::MemberListClick() {
  const TQWMember* m = MemberAt(MemberList->currentRow());
  if (!m) return;
  mergeRow_ = LocatePerson(client_, depend_, m->ClientID, m->DependentID);
  // A member that can't be located leaves mergeRow_ null, so a merged view falls back to the plain
  // letter.
  if (!mergeRow_) {
    MessageDlg(QStringLiteral("Invalid member list object data"), mtError, mbOK);
    return;
  }
  if (MergedView) showDocument();
}

void TfmQuickWrite::DocumentListClick() {
  QListWidgetItem* item = DocumentList->currentItem();
  if (!item) return;
  // The table is moved by name because the sorted list's rows don't follow QWRITE's order.
  if (!DBqwrite->FindKey({item->text()})) {
    MessageDlg(QStringLiteral("ERROR: SELECT - Unable to locate selected document"), mtError, mbOK);
    return;
  }
  showDocument();
}

// Turning the preview on locates the first selected member rather than the last one clicked. With
// nothing selected, mergeRow_ stays null and the letter is shown unmerged while the caption reads
// On.
void TfmQuickWrite::PreviewBtnClick() {
  if (!MergedView) {
    MergedView = true;
    PreviewBtn->setText(QStringLiteral("Pre&view On"));
    const QList<int> rows = selectedRows();
    mergeRow_ = nullptr;
    if (!rows.isEmpty()) {
      TBusyCursor busy;
      const TQWMember* m = MemberAt(rows.first());
      mergeRow_ = LocatePerson(client_, depend_, m->ClientID, m->DependentID);
    }
    showDocument();
  } else {
    MergedView = false;
    PreviewBtn->setText(QStringLiteral("Pre&view Off"));
    showDocument();
  }
}

QString TfmQuickWrite::DisplayText() const { return wpDisplay->document().toPlainText(); }

// Builds one run from the current letter merged with each selected member in list order, each
// repeated copies times. Between members the status labels are updated and events processed, so
// Cancel can be clicked. A cancel stops adding members, but whatever was already added is still
// printed.
void TfmQuickWrite::PrintBtnClick() {
  QPrinter printer(QPrinter::HighResolution);
  int copies = 1;
  if (!AskPrinter(printer, copies, this)) return;
  auto* status = CreateForm<TfmMergePrintStatus>(this);
  status->show();
  // Printing turns the merged preview off; the display is redrawn unmerged at the end.
  MergedView = false;
  PreviewBtn->setText(QStringLiteral("Pre&view Off"));
  QListWidgetItem* doc = DocumentList->currentItem();
  // The letter is found again by name. With no current item, or a name not found, an error on page
  // 1 is shown and nothing prints.
  if (!doc || !DBqwrite->FindKey({doc->text()})) {
    status->ErrorLabel->setText(QStringLiteral("Error Printing Page %1").arg(1));
    status->ErrorLabel->setVisible(true);
  } else {
    const RichDocument letter = LetterOfRow(*DBqwrite);
    RichDocument run;
    int count = 0;
    for (int i = 0; i < MemberList->count(); ++i) {
      if (status->Cancelled) break;
      if (MemberList->item(i)->isSelected()) {
        const TQWMember* m = MemberAt(i);
        status->ClientNameLabel->setText(m->Name);
        QApplication::processEvents();
        // A member that can't be located is skipped and not counted.
        TDataSet* row = LocatePerson(client_, depend_, m->ClientID, m->DependentID);
        if (row) {
          const RichDocument merged = MergedLetter(letter, row);
          // Only the first copy of the first merged member passes first=true, which gives the run
          // its page setup. For example, two members with copies 3 give six letters, and count
          // ends at 2.
          for (int c = 0; c < copies; ++c) AppendLetter(run, merged, count == 0 && c == 0);
          ++count;
          // The label shows how many members have been merged, not a page number.
          status->PageNoLabel->setText(QString::number(count));
        }
      }
      QApplication::processEvents();
    }
    // One printer job for the run: members in list order, each in its copies.
    if (count > 0 && PrintLetters(printer, run) == 0) {
      // PrintLetters returns 0 pages when the job could not start, and that is reported as a page
      // 1 error.
      status->ErrorLabel->setText(QStringLiteral("Error Printing Page %1").arg(1));
      status->ErrorLabel->setVisible(true);
    }
  }
  // The status window was only shown, not run modally, so it is closed and freed here whatever the
  // outcome.
  status->Close();
  status->Free();
  showDocument();
}

// Queues the current letter for every selected member as LETTERQ rows with the batch date and
// Status 0, using one Append and Post per member.
void TfmQuickWrite::BatchBtnClick() {
  const QList<int> rows = selectedRows();
  QListWidgetItem* doc = DocumentList->currentItem();
  if (rows.isEmpty() || !doc) return;  // nothing to queue without a member and a document
  auto* dlg = CreateForm<TfmBatchDate>(this);
  // One member shows the member's name; several show a count such as "3 Members Selected".
  dlg->ClientName->setText(rows.size() > 1 ? QStringLiteral("%1 Members Selected").arg(rows.size()) : MemberAt(rows.first())->Name);
  dlg->DocumentName->setText(doc->text());
  const bool ok = dlg->ShowModal() == mrOk;
  // The date is read before Free releases the dialog.
  const QDate date = ok ? dlg->DateEdit1->Date() : QDate();
  dlg->Free();
  if (!ok) return;
  TBusyCursor busy;
  try {
    for (int r : rows) {
      const TQWMember* m = MemberAt(r);
      DBletterq->Append();
      DBletterq->FieldByName("DateToPrint")->setAsDate(date);
      DBletterq->FieldByName("ClientID")->setAsInteger(m->ClientID);
      DBletterq->FieldByName("DependentID")->setAsInteger(m->DependentID);
      DBletterq->FieldByName("LetterName")->setAsString(doc->text());
      DBletterq->FieldByName("Status")->setAsInteger(0);
      DBletterq->Post();
      QApplication::processEvents();
    }
  } catch (const std::exception& e) {
    // On a failing row only the unposted append is cancelled. Rows posted before it stay queued,
    // and later members are not queued.
    if (DBletterq->State() != dsBrowse) DBletterq->Cancel();
    MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
  }
  // Buffers are flushed whether or not a row failed.
  DBletterq->FlushBuffers();
}

// Opens the library editor with the current names and preselects the current letter; findText
// gives -1, meaning no selection, when the name isn't there. Afterwards the library is reloaded,
// keeping the previous name selected if QWRITE still has it.
void TfmQuickWrite::DocumentsBtnClick() {
  const QString previous = DocumentList->currentItem() ? DocumentList->currentItem()->text() : QString();
  auto* editor = CreateForm<TfmQWEdit>(this);
  for (int i = 0; i < DocumentList->count(); ++i) editor->MergeDocumentList->addItem(DocumentList->item(i)->text());
  editor->MergeDocumentList->setCurrentIndex(editor->MergeDocumentList->findText(previous, Qt::MatchFixedString));
  editor->ShowModal();
  editor->Free();
  LoadDocumentLibrary(previous);
}

void RunQuickWrite(QWidget* owner, TTable& client, TTable& depend) {
  const QString index = client.IndexName();
  // The bookmark is taken under the caller's index and applied again after switching to the
  // primary index. This keeps the table on the same client while Quick Write reads it.
  const TBookmark here = client.GetBookmark();
  client.setIndexName(QString());
  // A null bookmark means there was no row to keep.
  if (here) client.GotoBookmark(here);
  auto* w = CreateForm<TfmQuickWrite>(owner, client, depend);
  w->ShowModal();
  w->Free();
  client.setIndexName(index);
  // The bookmark is used only if it is still valid; otherwise the table stays where restoring the
  // index left it.
  if (here && client.BookmarkValid(here)) client.GotoBookmark(here);
}

// ------------------------------------------------------------ Select Document

TfmQWSelect::TfmQWSelect(QWidget* owner) : TForm(owner), DBqwrite(std::make_unique<TTable>()) {
  setObjectName(QStringLiteral("fmQWSelect"));
  SetCaption(QStringLiteral("Select Document"));
  DocumentList = Named(new QListWidget(this), "DocumentList", "Documents");
  wpPreview = Named(new TRichEditPanel(this), "wpPreview", "Document");
  wpPreview->setReadOnly(true);
  AutoMerge = Named(new QCheckBox(QStringLiteral("Automatic Merge"), this), "AutoMerge", "Automatic Merge");
  AutoMerge->setChecked(true);
  OKBtn = button(this, "OKBtn", QStringLiteral("&OK"));
  // Cancel is a modal button returning mrCancel. OK goes through OKBtnClick, which won't close
  // without a current document.
  CancelBtn = Named(MakeModalButton(this, QStringLiteral("&Cancel"), mrCancel, false, true), "CancelBtn", "Cancel");
  connect(DocumentList, &QListWidget::itemClicked, this, [this] { DocumentListClick(); });
  connect(DocumentList, &QListWidget::itemDoubleClicked, this, [this] { OKBtnClick(); });
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  auto* split = new QSplitter(this);
  split->addWidget(DocumentList);
  split->addWidget(wpPreview);
  split->setStretchFactor(1, 1);
  auto* b = new QHBoxLayout;
  b->addWidget(AutoMerge);
  b->addStretch(1);
  b->addWidget(OKBtn);
  b->addWidget(CancelBtn);
  auto* v = new QVBoxLayout(this);
  v->addWidget(split, 1);
  v->addLayout(b);
  resize(700, 480);
}

TfmQWSelect::~TfmQWSelect() = default;

void TfmQWSelect::FormCreate() {
  auto* storage = new TFormStorage(this, QStringLiteral("QuickWriteSelectWindow"));
  storage->KeepSize(DocumentList, Qt::Horizontal);
  storage->SetActive(true);
  // The dialog opens QWRITE read-only; it only lists and previews letters.
  DeclareTables({{*DBqwrite, "dbKLDS", "QWRITE", {.readOnly = true}}});
  DBqwrite->Open();
}

// The list is refilled on every show, in QWRITE's own order since it isn't sorted, and the first
// letter is previewed at once. OK stays disabled when the library is empty.
void TfmQWSelect::FormShow() {
  {
    TBusyCursor busy;
    DocumentList->clear();
    for (DBqwrite->First(); !DBqwrite->Eof(); DBqwrite->Next()) DocumentList->addItem(DBqwrite->FieldByName("Name")->AsString());
  }
  // Every show resets the preview to 80% zoom.
  wpPreview->setZoom(80);
  OKBtn->setEnabled(DocumentList->count() > 0);
  if (DocumentList->count() > 0) {
    DocumentList->setCurrentRow(0);
    DocumentListClick();
  }
}

void TfmQWSelect::DocumentListClick() {
  QListWidgetItem* item = DocumentList->currentItem();
  // The preview shows the unmerged letter. A name not found as a key leaves the previous preview
  // in place.
  if (item && DBqwrite->FindKey({item->text()})) wpPreview->setDocument(LetterOfRow(*DBqwrite));
}

void TfmQWSelect::OKBtnClick() {
  if (!DocumentList->currentItem()) return;
  // The previewed document is copied to WPStore1 before closing, so the caller gets exactly the
  // letter that was shown.
  WPStore1 = wpPreview->document();
  SetModalResult(mrOk);
}

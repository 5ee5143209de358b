/*
 * Runs the household label and envelope dialog. The constructor builds the member list, the
 * copy-count panel and the buttons, and opens the LCLIENT table of dbKLDS. FormShow fills the list
 * from the starting contact and shows the count panel only for labels (Tag 0). Print sends the
 * selected members either through a label report, where each member gets a run of consecutive
 * labels, or through the envelope job. Batch asks for a date and appends the members to the LABELQ
 * or ENVELOPQ queue. Address lines for both come from FillAddressLines on DBlclient, which moves
 * that table's current row.
 */
#include "correspondence/member_labels/member_list_dialog.h"

#include <QApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "clients/client_window.h"
#include "clients/linear_client.h"
#include "core/dialogs/date_box.h"
#include "core/main/main_window.h"
#include "correspondence/labels/envelope_style.h"
#include "correspondence/labels/label_style.h"
#include "correspondence/letters/quick_write_window.h"
#include "correspondence/notes/merge_fields.h"
#include "correspondence/queues/queue_windows.h"
#include "platform/db/table.h"
#include "platform/report/report_shells.h"
#include "platform/report/report_writer.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_link.h"
#include "platform/ui/dialogs.h"

namespace {
// Database whose LCLIENT table the dialog opens; FormShow also fills the member list from it.
const QString KLDS = QStringLiteral("dbKLDS");
constexpr double kLabelBorder = 0.1;
}  // namespace

TfmMemberList::TfmMemberList(QWidget* owner, int32_t clientId, int16_t dependentId)
    : TForm(owner), clientId_(clientId), dependentId_(dependentId) {
  setObjectName(QStringLiteral("fmMemberList"));
  SetCaption(QStringLiteral("Print Labels"));
  HelpContext = kMemberLabelsHelpContext;

  auto* listLabel = new QLabel(QStringLiteral("&Member List"), this);
  MemberList = Named(new QListWidget(this), "MemberList", QStringLiteral("Member List"));
  MemberList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  listLabel->setBuddy(MemberList);

  PanelHowMany = Named(new QWidget(this), "PanelHowMany", QStringLiteral("Print How Many?"));
  auto* howLayout = new QHBoxLayout(PanelHowMany);
  howLayout->setContentsMargins(0, 0, 0, 0);
  auto* howLabel = new QLabel(QStringLiteral("Print How Many?"), PanelHowMany);
  HowManyEdit = Named(new QLineEdit(QStringLiteral("1"), PanelHowMany), "HowManyEdit", QStringLiteral("Print How Many?"));
  // The validator accepts zero to three digits, so an empty field or "0" can still be typed;
  // howMany rejects those, which leaves 1 to 999 as the accepted counts.
  HowManyEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), HowManyEdit));
  HowManyEdit->setMaximumWidth(50);
  howLabel->setBuddy(HowManyEdit);
  howLayout->addWidget(howLabel);
  howLayout->addWidget(HowManyEdit);
  howLayout->addStretch();
  // Stays hidden until FormShow, which shows it only when Tag is 0 (labels).
  PanelHowMany->hide();

  CancelBtn = Named(new QPushButton(QStringLiteral("Cancel"), this), "CancelBtn");
  PrinterSetupBtn = Named(new QPushButton(QStringLiteral("&Setup"), this), "PrinterSetupBtn");
  PrinterSetupBtn->setToolTip(QStringLiteral("Change Printer/Settings"));
  PrintBtn = Named(new QPushButton(QStringLiteral("&Print"), this), "PrintBtn");
  PrintBtn->setDefault(true);
  BatchBtn = Named(new QPushButton(QStringLiteral("&Batch"), this), "BatchBtn");
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {PrintBtn, BatchBtn, PrinterSetupBtn, CancelBtn}) buttons->addWidget(b);
  auto* box = new QVBoxLayout(this);
  box->addWidget(listLabel);
  box->addWidget(MemberList, 1);
  box->addWidget(PanelHowMany);
  box->addLayout(buttons);

  connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
  connect(BatchBtn, &QPushButton::clicked, this, [this] { BatchBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { Close(); });
  connect(PrinterSetupBtn, &QPushButton::clicked, this, [this] {
    // Only changes Printer1's settings; PrintEnvelopes hands Printer1 to the envelope job.
    QPrintDialog d(&Printer1, this);
    ExecReportDialog(d);
  });
  SetCancelButton(CancelBtn);

  RvSystem1.Title = QStringLiteral("Label Report");
  RvSystem1.TitleSetup = QStringLiteral("Output Options");
  RvSystem1.TitleStatus = QStringLiteral("Report Status");
  RvSystem1.TitlePreview = QStringLiteral("Label Preview");
  RvSystem1.PreviewMaximized = true;
  RvSystem1.PreviewZoom = 100;
  RvSystem1.DefaultDest = rdPrinter;
  RvSystem1.MarginLeft = RvSystem1.MarginTop = RvSystem1.MarginRight = RvSystem1.MarginBottom = 0;

  // The table is declared on dbKLDS/LCLIENT and opened here, and the destructor closes it;
  // FillAddressLines later locates member rows in it.
  DBlclient = std::make_unique<TTable>();
  DeclareTables({{*DBlclient, KLDS, "LCLIENT"}});
  DataGuard([this] { DBlclient->Open(); });
  resize(320, 300);
}

TfmMemberList::~TfmMemberList() { DBlclient->Close(); }

TIniFile* TfmMemberList::ini() const { return Ini ? Ini : (fmMain ? fmMain->UserIni() : nullptr); }

void TfmMemberList::FormShow() {
  // Tag has to be set before the dialog is shown, as ShowMemberList does, or the panel reflects
  // the wrong mode.
  PanelHowMany->setVisible(Tag == 0);
  MemberList->clear();
  DataGuard([this] { FillMemberList(MemberList, KLDS, clientId_, dependentId_); });
  // Sorting after filling makes the list alphabetical by display text, and SelectedMembers returns
  // members in this order.
  MemberList->sortItems();
  // Making the first row current and selected lets Print work without a click; an empty list
  // leaves nothing selected, and Print then reports no members.
  if (MemberList->count() > 0) {
    MemberList->setCurrentRow(0);
    MemberList->item(0)->setSelected(true);
  }
  MemberList->setFocus();
}

QList<TContactKey> TfmMemberList::SelectedMembers() const {
  QList<TContactKey> out;
  // Walks the rows top to bottom and reads the TContactKey stored under Qt::UserRole of each
  // selected row.
  for (int i = 0; i < MemberList->count(); ++i)
    if (MemberList->item(i)->isSelected()) out << MemberList->item(i)->data(Qt::UserRole).value<TContactKey>();
  return out;
}

bool TfmMemberList::howMany(int& count) {
  bool ok = false;
  // toInt fails on empty text; for example "007" gives 7 and passes, while "" fails parsing and
  // "0" parses but is rejected.
  count = HowManyEdit->text().trimmed().toInt(&ok);
  if (ok && count > 0) return true;
  // Zero or nothing would print no label (or never end the sheet).
  MessageDlg(QStringLiteral("'%1' is not a valid number of labels (1 to 999)").arg(HowManyEdit->text()), mtError, mbOK);
  HowManyEdit->setFocus();
  return false;
}

void TfmMemberList::PrintBtnClick() {
  // Checked before the mode is looked at, so labels and envelopes both refuse an empty selection.
  if (SelectedMembers().isEmpty()) {
    MessageDlg(QString::fromLatin1(kNoMembersSelected), mtError, mbOK);
    return;
  }
  if (Tag == 0) PrintLabels();
  else PrintEnvelopes();
}

// Returns RvSystem1.Execute's result, or false without printing when the count is invalid or no
// settings file is found.
bool TfmMemberList::PrintLabels() {
  int count = 1;
  if (!howMany(count) || !ini()) return false;
  const QList<TContactKey> members = SelectedMembers();
  TLabelShell shell;
  shell.LabelBorder = kLabelBorder;
  TLabelFont font;
  bool laidOut = false;
  int labelIndex = 0, copyCount = 0;
  RvSystem1.OnBeforePrint = [&](TReportWriter&) {
    // The counters reset on every run, so a report generated again (for example a preview followed
    // by printing) restarts at the first member; the sheet layout is asked only on the first run.
    labelIndex = copyCount = 0;
    if (!laidOut) {  // asked once, even when the report is generated again
      font = LayOutLabelSheet(shell, *ini(), RvSystem1.OrientedPaperSize().height(), this);
      laidOut = true;
    }
  };
  // The shell stops once labelIndex has moved past the last selected member.
  shell.Eof = [&] { return labelIndex >= members.size(); };
  shell.OnLabelPrint = [&](TReportWriter& w) {
    w.SetFont(font.Name, font.Size);
    QStringList lines;
    FillAddressLines(lines, *DBlclient, members[labelIndex].ClientID, members[labelIndex].DependentID);
    for (const QString& line : lines) w.Println(line);
    // Keeps the interface responsive while a long label run is being generated.
    QApplication::processEvents();
  };
  // Every member gets its count of consecutive labels, members in list order.
  shell.OnLabelAfter = [&](TReportWriter&, bool&) {
    // With count 3 and members A and B, copyCount goes 0, 1, 2 on A's labels, then resets and
    // moves to B, giving A A A B B B; with count 1, every label advances to the next member.
    if (copyCount == count - 1) {
      copyCount = 0;
      ++labelIndex;
    } else {
      ++copyCount;
    }
  };
  RvSystem1.OnPrint = [&](TReportWriter& w) { shell.Execute(w); };
  const bool ok = RvSystem1.Execute();
  // The handlers capture this method's locals by reference, so they are cleared before returning
  // and cannot be called on a finished frame.
  RvSystem1.OnBeforePrint = nullptr;
  RvSystem1.OnPrint = nullptr;
  return ok;
}

int TfmMemberList::PrintEnvelopes() {
  // -1 means no settings file was found; otherwise the envelope job's own result is returned. The
  // callback builds the lines for member i on demand.
  if (!ini()) return -1;
  const QList<TContactKey> members = SelectedMembers();
  return RunEnvelopeJob(this, *ini(), Printer1, int(members.size()), [&](int i) {
    QStringList lines;
    FillAddressLines(lines, *DBlclient, members[i].ClientID, members[i].DependentID);
    return lines;
  });
}

void TfmMemberList::BatchBtnClick() {
  const QList<TContactKey> members = SelectedMembers();
  if (members.isEmpty()) {
    MessageDlg(QString::fromLatin1(kNoMembersSelected), mtError, mbOK);
    return;
  }
  int count = 1;
  // The count is checked before the date dialog opens, so a bad count never reaches it; envelopes
  // have no count.
  if (Tag == 0 && !howMany(count)) return;
  auto* d = CreateForm<TfmBatchDate>(this);
  const QListWidgetItem* current = MemberList->currentItem();
  // With one member, the current row's text is shown; with more, a count such as "3 Members
  // Selected".
  d->ClientName->setText(members.size() < 2 ? (current ? current->text() : QString())
                                            : QStringLiteral("%1 Members Selected").arg(members.size()));
  d->DocumentName->hide();
  d->DocumentNameCaption->hide();
  d->SetCaption(Tag == 0 ? QStringLiteral("Batch Labels") : QStringLiteral("Batch Envelopes"));
  if (d->ShowModal() == mrOk) {
    if (Tag == 0) QueueLabels(d->DateEdit1->Date());
    else QueueEnvelopes(d->DateEdit1->Date());
  }
  // The dialog is freed whatever button closed it.
  d->Free();
}

namespace {
bool queueMembers(const QString& table, const QDate& date, const QList<TContactKey>& members, int count) {
  // One queue entry is built per member, each with the same copy count, and all are appended under
  // the chosen date while the busy cursor shows.
  TBusyCursor busy;
  QList<TQueuedPerson> people;
  for (const TContactKey& k : members) people << TQueuedPerson{k.ClientID, k.DependentID, count};
  return AppendToPrintQueue(table, date, people);
}
}  // namespace

bool TfmMemberList::QueueLabels(const QDate& date) {
  int count = 1;
  // The count is read again at queue time and is checked before anything is appended.
  if (!howMany(count)) return false;
  return queueMembers(QStringLiteral("LABELQ"), date, SelectedMembers(), count);
}

bool TfmMemberList::QueueEnvelopes(const QDate& date) {
  // Envelopes are always queued one per member.
  return queueMembers(QStringLiteral("ENVELOPQ"), date, SelectedMembers(), 1);
}

void ShowMemberList(TfmClient& window, bool envelopes) {
  // Does nothing when the client table is closed or has no current row to start from.
  if (!window.DBclient.Active() || window.DBclient.IsEmpty()) return;
  const int32_t id = window.DBclientClientID->AsInteger();
  const int16_t dep = int16_t(window.DBclientDependentID->AsInteger());
  auto* d = CreateForm<TfmMemberList>(&window, id, dep);
  // Tag is set before ShowModal so that FormShow shows or hides the count panel for the right
  // mode; envelopes also replace the "Print Labels" caption.
  d->Tag = envelopes ? 1 : 0;
  if (envelopes) d->SetCaption(QStringLiteral("Print Envelopes"));
  d->ShowModal();
  d->Free();
}

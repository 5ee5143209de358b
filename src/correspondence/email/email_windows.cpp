/*
 * The mail windows: the settings dialog, the send-progress log, the recipient picker and the
 * compose window. The settings dialog loads and saves [EmailSetup] through ReadEmailSettings and
 * WriteEmailSettings. The compose window opens the picker for its To, Cc and Bcc boxes; its
 * SendClick reads the settings, loads the signature, builds the printed form with PrintEmail,
 * appends the signature to the body once and hands a TMailMessage to smtp1. The sender's logLine
 * signal feeds the progress log, and its finished signal reaches smtpFinished, which sets MailSent
 * and ends the modal loop on success.
 */
#include "correspondence/email/email_windows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/main/main_window.h"
#include "correspondence/notes/notes_defaults.h"
#include "correspondence/notes/notes_dialogs.h"
#include "correspondence/wordproc/wordproc_window.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/menu_item.h"
#include "platform/ui/control_names.h"
#include "platform/richtext/notes_view_storage.h"
#include "platform/ui/form_storage.h"
#include "platform/win/ini_file.h"
#include "platform/ui/split_panes.h"

namespace {

// A settings file set with SetEmailIni takes the place of the main window's user file.
TIniFile* gEmailIni = nullptr;

QString directory(const QString& key) {
  TIniFile* ini = EmailIni();
  return ini ? ini->ReadString(QStringLiteral("Directories"), key, QString()) : QString();
}

// Appends a document's text, pictures included, at the end of another.
void appendDocument(QTextDocument* to, const QTextDocument* from, bool newParagraph) {
  QTextCursor c(to);
  c.movePosition(QTextCursor::End);
  if (newParagraph) c.insertBlock();
  InsertRichText(c, from);
}

constexpr int kMaxLogLines = 200;

}  // namespace

// Returns null when neither is available; every caller here checks for null.
TIniFile* EmailIni() { return gEmailIni ? gEmailIni : (fmMain ? fmMain->UserIni() : nullptr); }
void SetEmailIni(TIniFile* ini) { gEmailIni = ini; }

// ------------------------------------------------------------------ E-Mail Settings

TfmEmailSetup::TfmEmailSetup(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmEmailSetup"));
  SetCaption(QStringLiteral("E-Mail Settings"));
  HelpContext = kEmailSetupHelpContext;
  auto* form = new QFormLayout;
  // Each call creates the named box and its label and adds both as one row of the form layout.
  auto edit = [&](QLineEdit*& e, const char* name, const QString& caption) {
    e = Named(new QLineEdit(this), name, caption);
    auto* l = new QLabel(caption, this);
    l->setBuddy(e);
    form->addRow(l, e);
  };
  edit(EditHostName, "EditHostName", QStringLiteral("SMTP Host Name"));
  edit(EditPort, "EditPort", QStringLiteral("SMTP Port"));
  edit(EditUserID, "EditUserID", QStringLiteral("Host User ID"));
  edit(EditPassword, "EditPassword", QStringLiteral("Host Password"));
  EditPassword->setEchoMode(QLineEdit::Password);
  EditPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // typed behind "*"
  PlainLoginCheck = Named(new QCheckBox(QLatin1String(kMailPlainLoginCaption), this), "PlainLoginCheck");
  PlainLoginCheck->setToolTip(QStringLiteral(
      "Only for a server that offers no encryption (STARTTLS): the user ID and password then cross the network "
      "readable by anyone on the way."));
  form->addRow(QString(), PlainLoginCheck);
  edit(EditNameToUse, "EditNameToUse", QStringLiteral("Name to use"));
  edit(EditEmail, "EditEmail", QStringLiteral("E-Mail Address"));
  edit(EditReplyTo, "EditReplyTo", QStringLiteral("&Reply To  Address"));
  EditSignatureFile = Named(new QLineEdit(this), "EditSignatureFile", QStringLiteral("S&ignature File"));
  SignatureBtn = Named(new QPushButton(QStringLiteral("..."), this), "SignatureBtn", QStringLiteral("Select Signature File"));
  auto* sigRow = new QHBoxLayout;
  sigRow->addWidget(EditSignatureFile, 1);
  sigRow->addWidget(SignatureBtn);
  auto* sigLabel = new QLabel(QStringLiteral("S&ignature File"), this);
  sigLabel->setBuddy(EditSignatureFile);
  form->addRow(sigLabel, sigRow);
  OKBtn = Named(new QPushButton(QStringLiteral("&OK"), this), "OKBtn");
  CancelBtn = Named(new QPushButton(QStringLiteral("&Cancel"), this), "CancelBtn");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* v = new QVBoxLayout(this);
  v->addLayout(form);
  v->addLayout(buttons);
  setTabOrder(EditHostName, EditPort);
  setTabOrder(EditPort, EditUserID);
  setTabOrder(EditUserID, EditPassword);
  setTabOrder(EditPassword, PlainLoginCheck);
  setTabOrder(PlainLoginCheck, EditNameToUse);
  setTabOrder(EditNameToUse, EditEmail);
  setTabOrder(EditEmail, EditReplyTo);
  setTabOrder(EditReplyTo, EditSignatureFile);
  setTabOrder(EditSignatureFile, OKBtn);
  setTabOrder(OKBtn, CancelBtn);
  SetCancelButton(CancelBtn);
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(SignatureBtn, &QPushButton::clicked, this, [this] { SignatureBtnClick(); });
  // The leave is given for one server: typing another host takes it back.
  connect(EditHostName, &QLineEdit::textEdited, this, [this] { PlainLoginCheck->setChecked(false); });
  resize(460, 320);
}

void TfmEmailSetup::FormShow() {
  TIniFile* ini = EmailIni();
  if (!ini) return;
  const TEmailSettings s = ReadEmailSettings(*ini);
  EditHostName->setText(s.HostName);
  // The port box shows the stored text as it is, not the value ReadEmailSettings corrects to 25.
  EditPort->setText(ini->ReadString(QLatin1String(kEmailSection), QStringLiteral("SMTPPort"), QStringLiteral("25")));
  EditUserID->setText(s.UserID);
  EditPassword->setText(s.HostAuth);
  EditNameToUse->setText(s.NameToUse);
  EditEmail->setText(s.Email);
  EditReplyTo->setText(s.ReplyTo);
  EditSignatureFile->setText(s.SignatureFile);
  PlainLoginCheck->setChecked(s.AllowPlainLogin);
}

void TfmEmailSetup::SignatureBtnClick() {
  QFileDialog dlg(this, QStringLiteral("Select Signature File"), directory(QStringLiteral("Document")),
                  QStringLiteral("Rich Text Files (*.RTF *.rtf);;Text Files (*.TXT *.txt)"));
  dlg.setDefaultSuffix(QStringLiteral("RTF"));
  dlg.setFileMode(QFileDialog::ExistingFile);
  // A cancelled dialog or an empty selection leaves the signature path unchanged.
  if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) EditSignatureFile->setText(dlg.selectedFiles().first());
}

void TfmEmailSetup::OKBtnClick() {
  TIniFile* ini = EmailIni();
  if (!ini) return;
  const QString port = EditPort->text().trimmed();
  bool numeric = false;
  const int p = port.toInt(&numeric);
  // An empty port is accepted and stored as 25; text or a number outside 1..65535 keeps the dialog
  // open with focus on the port.
  if (!port.isEmpty() && (!numeric || p < 1 || p > 65535)) {
    MessageDlg(QStringLiteral("Invalid SMTP Port: enter a number from 1 to 65535."), mtError, mbOK);
    EditPort->setFocus();
    return;
  }
  TEmailSettings s;
  s.HostName = EditHostName->text().trimmed();
  s.SMTPPort = port.isEmpty() ? 25 : p;
  s.UserID = EditUserID->text();
  s.HostAuth = EditPassword->text();
  s.NameToUse = EditNameToUse->text();
  s.Email = EditEmail->text().trimmed();
  s.ReplyTo = EditReplyTo->text().trimmed();
  s.SignatureFile = EditSignatureFile->text().trimmed().left(255);
  s.AllowPlainLogin = PlainLoginCheck->isChecked();
  // Even when the secrets could not be stored the other settings are written and the dialog closes
  // with OK after the message.
  if (!WriteEmailSettings(*ini, s))
    MessageDlg(QStringLiteral("The user ID and password could not be stored securely and were not saved."), mtError, mbOK);
  SetModalResult(mrOk);
}

void ShowEmailSetup(QWidget* owner) {
  auto* f = CreateForm<TfmEmailSetup>(owner);
  f->ShowModal();
  // The dialog is freed after the modal run, because it is not owned by a pointer.
  f->Free();
}

// ------------------------------------------------------------------ progress log

TfmEmailSendProgress::TfmEmailSendProgress(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmEmailSendProgress"));
  SetCaption(QStringLiteral("Sending Electronic Mail Message..."));
  // The log is non-modal, so it can stay on screen beside the modal compose window.
  setModal(false);
  Memo1 = Named(new QPlainTextEdit(this), "Memo1", QStringLiteral("Session Log"));
  Memo1->setReadOnly(true);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  ProgressBar1 = Named(new QProgressBar(this), "ProgressBar1", QStringLiteral("Progress"));
  ProgressBar1->setRange(0, 100);
  ButtonPanel = new QWidget(this);
  ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
  StatusBtn = Named(new QPushButton(QStringLiteral("&Close"), ButtonPanel), "StatusBtn");
  auto* h = new QHBoxLayout(ButtonPanel);
  h->addStretch(1);
  h->addWidget(StatusBtn);
  // The Close panel is shown only after a failed session; a successful send hides the whole log.
  ButtonPanel->hide();
  auto* v = new QVBoxLayout(this);
  v->addWidget(Memo1, 1);
  v->addWidget(ProgressBar1);
  v->addWidget(ButtonPanel);
  connect(StatusBtn, &QPushButton::clicked, this, [this] { Close(); });
  resize(520, 320);
}

// Unlike the compose window's Lines, blank lines are kept.
QStringList TfmEmailSendProgress::Lines() const { return Memo1->toPlainText().split(QLatin1Char('\n')); }

// ------------------------------------------------------------------ recipient picker

TfmSelectEmail::TfmSelectEmail(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmSelectEmail"));
  SetCaption(QStringLiteral("Select Recipients"));
  HelpContext = kSelectEmailHelpContext;
  SearchEdit = Named(new QLineEdit(this), "SearchEdit", QStringLiteral("&Search For"));
  ClientList = Named(new QTableWidget(0, 2, this), "ClientList", QStringLiteral("Clients"));
  ClientList->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("EMail")});
  ClientList->setSelectionBehavior(QAbstractItemView::SelectRows);
  // In MultiSelection mode each click toggles a row, so several clients can be added at once.
  ClientList->setSelectionMode(QAbstractItemView::MultiSelection);
  ClientList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ClientList->verticalHeader()->hide();
  ClientList->horizontalHeader()->setStretchLastSection(true);
  ClientList->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* selAll = new QAction(QStringLiteral("Select &All"), ClientList);
  selAll->setObjectName(QStringLiteral("SelectAll1"));
  auto* deselAll = new QAction(QStringLiteral("&Deselect All"), ClientList);
  deselAll->setObjectName(QStringLiteral("DeselectAll1"));
  auto* addSel = new QAction(QStringLiteral("&Add Selected"), ClientList);
  addSel->setObjectName(QStringLiteral("AddSelected1"));
  ClientList->addActions({selAll, deselAll, addSel});
  RecipientLabel = Named(new QLabel(QStringLiteral("Recipients"), this), "RecipientLabel");
  RecipientList = Named(new QPlainTextEdit(this), "RecipientList", QStringLiteral("Recipients"));
  RecipientList->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* clear = new QAction(QStringLiteral("Clear Recipient List"), RecipientList);
  clear->setObjectName(QStringLiteral("ClearRecipientList1"));
  RecipientList->addAction(clear);
  AddBtn = Named(new QPushButton(QStringLiteral("&Add ->"), this), "AddBtn");
  OKBtn = Named(new QPushButton(QStringLiteral("&OK"), this), "OKBtn");
  CancelBtn = Named(new QPushButton(QStringLiteral("&Cancel"), this), "CancelBtn");
  // The left panel (the search and the clients) is as wide as the user
  // makes it; Add and the recipients take the rest.
  auto* top = NamedSplitter(Qt::Horizontal, this, "Splitter1");
  auto* left = AddPane(top, "LeftPanel");
  auto* leftPanel = left->parentWidget();
  auto* searchLabel = new QLabel(QStringLiteral("&Search For"), leftPanel);
  searchLabel->setBuddy(SearchEdit);
  left->addWidget(searchLabel);
  left->addWidget(SearchEdit);
  left->addWidget(ClientList, 1);
  auto* rest = new QWidget(top);
  auto* rl = new QHBoxLayout(rest);
  rl->setContentsMargins(0, 0, 0, 0);
  auto* mid = new QVBoxLayout;
  mid->addStretch(1);
  mid->addWidget(AddBtn);
  mid->addStretch(1);
  auto* right = new QVBoxLayout;
  right->addWidget(RecipientLabel);
  right->addWidget(RecipientList, 1);
  rl->addLayout(mid);
  rl->addLayout(right, 1);
  top->setSizes({360, 280});
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* v = new QVBoxLayout(this);
  v->addWidget(top, 1);
  v->addLayout(buttons);
  SetCancelButton(CancelBtn);
  connect(SearchEdit, &QLineEdit::textChanged, this, [this] { SearchEditChange(); });
  connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
  connect(addSel, &QAction::triggered, this, [this] { AddBtnClick(); });
  connect(selAll, &QAction::triggered, ClientList, &QTableWidget::selectAll);
  connect(deselAll, &QAction::triggered, ClientList, &QTableWidget::clearSelection);
  connect(clear, &QAction::triggered, RecipientList, &QPlainTextEdit::clear);
  connect(OKBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  auto* storage = new TFormStorage(this, QStringLiteral("ClientEmailSelectWindow"));
  storage->KeepSize(leftPanel, Qt::Horizontal);
  storage->SetActive(true);
  resize(640, 420);

  Query1.setDatabaseName(QStringLiteral("dbKLDS"));
  // Only clients with an address are listed, in SearchName order, which the prefix search depends
  // on; both columns are cut to 40 characters.
  Query1.setSQL(QStringLiteral("SELECT SearchName,Email FROM LCLIENT \nWhere email IS NOT null\nORDER BY SearchName"));
  try {
    Query1.Open();
    for (Query1.First(); !Query1.Eof(); Query1.Next()) {
      const int r = ClientList->rowCount();
      ClientList->insertRow(r);
      ClientList->setItem(r, 0, new QTableWidgetItem(Query1.FieldByName(QStringLiteral("SearchName"))->AsString().left(40)));
      ClientList->setItem(r, 1, new QTableWidgetItem(Query1.FieldByName(QStringLiteral("Email"))->AsString().left(40)));
    }
  } catch (const std::exception& e) {
    MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
  }
}

TfmSelectEmail::~TfmSelectEmail() = default;

void TfmSelectEmail::FormClose(TCloseAction&) { Query1.Close(); }

// The word names the box being filled, e.g. "Cc:" gives the caption "Select Recipients - Cc:".
void TfmSelectEmail::SetWord(const QString& word) {
  SetCaption(QStringLiteral("Select Recipients - ") + word);
  RecipientLabel->setText(word + QStringLiteral(" Recipients"));
}

void TfmSelectEmail::SearchEditChange() {
  const QString text = SearchEdit->text();
  if (text.isEmpty()) return;
  for (int r = 0; r < ClientList->rowCount(); ++r) {
    // The match is a case-sensitive prefix of the name; the current cell moves with NoUpdate, so
    // the rows already selected stay selected. Empty text leaves the list where it is.
    if (ClientList->item(r, 0)->text().startsWith(text, Qt::CaseSensitive)) {
      ClientList->setCurrentCell(r, 0, QItemSelectionModel::NoUpdate);
      ClientList->scrollToItem(ClientList->item(r, 0));
      return;
    }
  }
}

void TfmSelectEmail::AddBtnClick() {
  const QModelIndexList rows = ClientList->selectionModel()->selectedRows();
  if (rows.isEmpty()) return;
  // Each selected row's address is appended as its own line in the recipient box.
  for (const QModelIndex& i : rows) RecipientList->appendPlainText(ClientList->item(i.row(), 1)->text());
  SearchEdit->clear();
  SearchEdit->setFocus();
}

// ------------------------------------------------------------------ compose window

TfmEmail2Cnote::TfmEmail2Cnote(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmEmail2Cnote"));
  SetCaption(QStringLiteral("Send E-Mail"));
  HelpContext = kSendEmailHelpContext;
  // Tab moves focus out of the box; the viewport's events are filtered so that a double-click
  // opens the picker.
  auto box = [this](QPlainTextEdit*& e, const char* name, const QString& caption) {
    e = Named(new QPlainTextEdit(this), name, caption);
    e->setTabChangesFocus(true);
    e->setLineWrapMode(QPlainTextEdit::NoWrap);
    e->setMaximumHeight(52);
    e->viewport()->installEventFilter(this);
  };
  EditFrom = Named(new QLineEdit(this), "EditFrom", QStringLiteral("From:"));
  box(EditTo, "EditTo", QStringLiteral("To:"));
  box(EditCC, "EditCC", QStringLiteral("Cc:"));
  box(EditBCC, "EditBCC", QStringLiteral("Bcc:"));
  // The tags 1, 2 and 3 are the same numbers PickRecipients takes.
  EditTo->setProperty("tag", 1);
  EditCC->setProperty("tag", 2);
  EditBCC->setProperty("tag", 3);
  EditSubject = Named(new QLineEdit(this), "EditSubject", QStringLiteral("Subject:"));
  box(EditAttach, "EditAttach", QStringLiteral("Attachments"));
  EditAttach->setReadOnly(true);
  AttachEditBtn = Named(new QPushButton(QStringLiteral("0"), this), "AttachEditBtn", QStringLiteral("Attachments"));
  wpMemo = Named(new TRichEditPanel(this), "wpMemo", QStringLiteral("Message"));
  wpMemo->Category = QStringLiteral("Email");
  wpMemo->saveDialogCaption = QStringLiteral("Save Message Body To Rich Text Document");
  PlainTextCheckBox = Named(new QCheckBox(QStringLiteral("Plain Text"), this), "PlainTextCheckBox");
  ConfirmCheckBox = Named(new QCheckBox(QStringLiteral("Confirm"), this), "ConfirmCheckBox");
  SaveToNotesCheckBox = Named(new QCheckBox(QStringLiteral("Save To Notes"), this), "SaveToNotesCheckBox");
  // Hidden unless the opener shows it; only composeMail does.
  SaveToNotesCheckBox->hide();
  PriorityComboBox = Named(new QComboBox(this), "PriorityComboBox", QStringLiteral("Priority"));
  // Index 0, "Not specified", sends priority 0; the others are sent as their index, 1 for Highest
  // to 5 for Lowest.
  PriorityComboBox->addItems({QStringLiteral("Not specified"), QStringLiteral("Highest"), QStringLiteral("High"),
                              QStringLiteral("Normal"), QStringLiteral("Low"), QStringLiteral("Lowest")});
  SendBtn = Named(new QPushButton(QStringLiteral("&Send"), this), "SendBtn");
  CancelBtn = Named(new QPushButton(QStringLiteral("&Cancel"), this), "CancelBtn");
  AttachBtn = Named(new QPushButton(QStringLiteral("&Attach"), this), "AttachBtn");
  PrintBtn = Named(new QPushButton(QStringLiteral("&Print"), this), "PrintBtn");
  ToBtn = Named(new QPushButton(QStringLiteral("&To:"), this), "ToBtn");
  CcBtn = Named(new QPushButton(QStringLiteral("Cc:"), this), "CcBtn");
  BccBtn = Named(new QPushButton(QStringLiteral("&Bcc:"), this), "BccBtn");

  buildMenus();
  auto* grid = new QGridLayout;
  int r = 0;
  auto* fromLabel = new QLabel(QStringLiteral("From:"), this);
  fromLabel->setBuddy(EditFrom);
  grid->addWidget(fromLabel, r, 0);
  grid->addWidget(EditFrom, r++, 1);
  grid->addWidget(ToBtn, r, 0);
  grid->addWidget(EditTo, r++, 1);
  grid->addWidget(CcBtn, r, 0);
  grid->addWidget(EditCC, r++, 1);
  grid->addWidget(BccBtn, r, 0);
  grid->addWidget(EditBCC, r++, 1);
  grid->addWidget(AttachEditBtn, r, 0);
  grid->addWidget(EditAttach, r++, 1);
  auto* subjectLabel = new QLabel(QStringLiteral("Subject:"), this);
  subjectLabel->setBuddy(EditSubject);
  grid->addWidget(subjectLabel, r, 0);
  grid->addWidget(EditSubject, r++, 1);
  auto* buttons = new QVBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(SendBtn), static_cast<QWidget*>(CancelBtn), static_cast<QWidget*>(AttachBtn),
                     static_cast<QWidget*>(PrintBtn)})
    buttons->addWidget(w);
  buttons->addWidget(PlainTextCheckBox);
  buttons->addWidget(ConfirmCheckBox);
  buttons->addWidget(SaveToNotesCheckBox);
  buttons->addWidget(PriorityComboBox);
  buttons->addStretch(1);
  auto* top = new QHBoxLayout;
  top->addLayout(grid, 1);
  top->addLayout(buttons);
  auto* v = new QVBoxLayout(this);
  v->setMenuBar(MainMenu1);
  v->addLayout(top);
  v->addWidget(wpMemo, 1);

  Timer1 = new QTimer(this);
  // The status-bar timer ticks every two seconds while the window is active and no mail is being
  // sent.
  Timer1->setInterval(2000);
  connect(Timer1, &QTimer::timeout, wpMemo, &TRichEditPanel::StatusBarTimer);
  smtp1 = new TMailSender(this);
  connect(smtp1, &TMailSender::logLine, this, [this](const QString& l) { LogSmtpProgress(l); });
  connect(smtp1, &TMailSender::finished, this, [this](bool ok, const QString& m) { smtpFinished(ok, m); });
  connect(SendBtn, &QPushButton::clicked, this, [this] { SendClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { Close(); });
  connect(AttachBtn, &QPushButton::clicked, this, [this] { AttachBtnClick(); });
  connect(AttachEditBtn, &QPushButton::clicked, this, [this] { AttachBtnClick(); });
  // PrintEmail rebuilds wpPrint from the current boxes, and a temporary panel prints it.
  connect(PrintBtn, &QPushButton::clicked, this, [this] {
    PrintEmail();
    TRichEditPanel printer;
    printer.setDocument(wpPrint);
    printer.PrintWPToolButtonClick();
  });
  connect(ToBtn, &QPushButton::clicked, this, [this] { PickRecipients(1); });
  connect(CcBtn, &QPushButton::clicked, this, [this] { PickRecipients(2); });
  connect(BccBtn, &QPushButton::clicked, this, [this] { PickRecipients(3); });
  resize(760, 620);
}

TfmEmail2Cnote::~TfmEmail2Cnote() = default;

void TfmEmail2Cnote::buildMenus() {
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  // Each menu item is added with the window as its context, under the given object name.
  auto item = [this](QMenu* m, const char* name, const QString& caption, auto slot, const QKeySequence& key = {}) {
    return AddWindowMenuItem(m, this, name, caption, slot, key);
  };
  TRichEditPanel* p = wpMemo;
  using K = QKeySequence;
  QMenu* file = MainMenu1->addMenu(QStringLiteral("&File"));
  item(file, "Send1", QStringLiteral("&Send"), [this] { SendClick(); }, QKeySequence(QStringLiteral("Ctrl+S")));
  item(file, "SaveAs1", QStringLiteral("Save &As"), [this] { SaveAs1Click(); });
  QMenu* edit = MainMenu1->addMenu(QStringLiteral("&Edit"));
  p->addCommandItems(edit, this, {{"Cut1", "Cut1", "&Cut", K(QStringLiteral("Ctrl+X"))},
                                  {"Copy1", "Copy1", "&Copy", K(QStringLiteral("Ctrl+C"))},
                                  {"Paste1", "Paste1", "&Paste", K(QStringLiteral("Ctrl+V"))},
                                  {"SelectAll1", "SelectAll1", "Select &All", K(QStringLiteral("Ctrl+A"))},
                                  {"WordWrap1", "WordWrap1", "&Word Wrap"},
                                  {"Defaults1", "Defaults1", "&Defaults..."}});
  p->addCommandItems(MainMenu1->addMenu(QStringLiteral("&View")), this,
                     {{"Normal1", "Normal1", "&Normal"},
                      {"Layout1", "FullLayout1", "&Layout"},
                      {"PageGap1", "PageGap1", "&Page Gap"},
                      {"ManualPageBreak1", "ManualPageBreak1", "&Manual Page Break"}});
  QMenu* insert = MainMenu1->addMenu(QStringLiteral("&Insert"));
  // Insert > File starts in the document folder as it stands at each use.
  connect(insert, &QMenu::aboutToShow, this, [p] { p->documentFolder = directory(QStringLiteral("Document")); });
  p->addCommandItems(insert, this, {{"PageBreak1", "InsertPageBreak1", "Page &Break"},
                                    {"DateAndTime1", "DateAndTime1", "&Date And Time..."},
                                    {"InsertFile1", "InsertFile1", "&File..."},
                                    {"Table1", "Table1", "&Table"},
                                    {"Symbol1", "InsertSymbol1", "&Symbol..."}});
  // Pictures go into the body itself: no link to a file.
  p->addCommandItems(insert->addMenu(QStringLiteral("&Picture")), this,
                     {{"EmbeddedInText1", "InsertPicture1", "&Embedded in text..."}});
  p->addCommandItems(MainMenu1->addMenu(QStringLiteral("F&ormat")), this,
                     {{"PageSetup1", "PageSetup1", "&Page Setup..."},
                      {"Font1", "Font1", "&Font..."},
                      {"Paragraph1", "FormatParagraph1", "&Paragraph..."},
                      {"Tabs1", "FormatTabs1", "&Tabs..."},
                      {"Bullets1", "Bullets1", "&Bullets"},
                      {"Borders1", "Borders1", "Paragraph &Borders..."},
                      {"BordersEnd1", "BordersEnd1", "Borders E&nd"}});
  p->Command(QStringLiteral("Linktofile1"))->setVisible(false);
  // The body's tool panel.
  QAction* insertFile = p->commandAction(QStringLiteral("InsertFile1"), QStringLiteral("Insert File"), p->WPToolPanel1);
  insertFile->setObjectName(QStringLiteral("InsertFileSBtn"));
  // The Insert File action goes in front of Undo on the body's tool panel.
  p->WPToolPanel1->insertAction(p->UndoAction, insertFile);
  p->showToolsOnly({"FindWPToolButton", "ReplaceWPToolButton", "SpellCheckWPToolButton", "BoldWPToolButton",
                    "ItalicWPToolButton", "UnderlineWPToolButton", "SuperscriptWPToolButton", "SubscriptWPToolButton",
                    "AlignLeftWPToolButton", "AlignCenterWPToolButton", "AlignFullWPToolButton", "AlignRightWPToolButton",
                    "SelectAllWPToolButton", "DeselectAllWPToolButton", "CutWPToolButton", "CopyWPToolButton",
                    "PasteWPToolButton", "UndoWPToolButton", "InsertFileSBtn", "FontNameCombo", "FontSizeCombo",
                    "FontColorCombo", "BackgroundColorCombo"});
}

void TfmEmail2Cnote::FormCreate() {
  if (TIniFile* ini = EmailIni()) {
    // The From box starts with the Email value of the mail settings.
    EditFrom->setText(ini->ReadString(QLatin1String(kEmailSection), QStringLiteral("Email"), QString()));
    ApplyWPDefaults(*wpMemo, *ini, wpMemo->Category);
    wpMemo->documentFolder = directory(QStringLiteral("Document"));
  }
  PriorityComboBox->setCurrentIndex(0);
  // The body's layout mode and view (the View menu's and the view items' checks).
  auto* storage = new TFormStorage(this, QStringLiteral("EmailComposeWindow"));
  KeepNotesView(*storage, wpMemo);
  storage->SetActive(true);
  // MailSent starts at 0 and only smtpFinished sets it to 1.
  MailSent = 0;
}

void TfmEmail2Cnote::FormShow() {
  // The progress window is created when first needed; LogSmtpProgress and SendClick do the same,
  // so any of them may be first.
  if (!Progress) Progress = new TfmEmailSendProgress(this);
  UpdateAttachRow();
  // A window opened with a To address starts in the subject; otherwise in To.
  if (!Lines(EditTo).isEmpty()) EditSubject->setFocus();
  else EditTo->setFocus();
}

void TfmEmail2Cnote::FormActivate() {
  // During a send the timer stays stopped, even when the window is activated again.
  if (!Sending()) Timer1->start();
}

void TfmEmail2Cnote::FormDeactivate() { Timer1->stop(); }

void TfmEmail2Cnote::FormCloseQuery(bool& canClose) {
  // A session in progress finishes (or fails) before the window goes.
  if (Sending()) canClose = false;
}

void TfmEmail2Cnote::FormClose(TCloseAction&) {
  Timer1->stop();
  if (Progress) Progress->hide();
}

// A double-click on the To, Cc or Bcc box opens the picker for that box and is consumed; all other
// events go on to the form.
bool TfmEmail2Cnote::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::MouseButtonDblClick) {
    if (o == EditTo->viewport()) PickRecipients(1);
    else if (o == EditCC->viewport()) PickRecipients(2);
    else if (o == EditBCC->viewport()) PickRecipients(3);
    else return TForm::eventFilter(o, e);
    return true;
  }
  return TForm::eventFilter(o, e);
}

QStringList TfmEmail2Cnote::Lines(const QPlainTextEdit* box) {
  QStringList out;
  // Each line is trimmed and blank ones dropped, e.g. "a@x\n\n  b@y " gives "a@x" and "b@y".
  for (const QString& l : box->toPlainText().split(QLatin1Char('\n')))
    if (!l.trimmed().isEmpty()) out << l.trimmed();
  return out;
}

void TfmEmail2Cnote::UpdateAttachRow() {
  // With no attachments the row is hidden; the button's caption is the count.
  const int n = int(Lines(EditAttach).size());
  EditAttach->setVisible(n > 0);
  AttachEditBtn->setVisible(n > 0);
  AttachEditBtn->setText(QString::number(n));
}

void TfmEmail2Cnote::AddAttachments(const QStringList& paths) {
  for (const QString& p : paths) EditAttach->appendPlainText(p);
  UpdateAttachRow();
}

void TfmEmail2Cnote::AttachBtnClick() {
  const QStringList files = QFileDialog::getOpenFileNames(this, QStringLiteral("Select attachment(s)"), QString(),
                                                          QStringLiteral("All files (*)"));
  if (!files.isEmpty()) AddAttachments(files);
}

void TfmEmail2Cnote::PickRecipients(int tag) {
  QPlainTextEdit* box = tag == 1 ? EditTo : tag == 2 ? EditCC : EditBCC;
  auto* f = CreateForm<TfmSelectEmail>(this);
  // The picker starts with the box's current addresses; OK replaces the box with the picker's
  // non-blank lines, and Cancel leaves it untouched.
  f->RecipientList->setPlainText(Lines(box).join(QLatin1Char('\n')));
  f->SetWord(tag == 1 ? QStringLiteral("To:") : tag == 2 ? QStringLiteral("Cc:") : QStringLiteral("Bcc:"));
  if (f->ShowModal() == mrOk) box->setPlainText(Lines(f->RecipientList).join(QLatin1Char('\n')));
  f->Free();
}

void TfmEmail2Cnote::LogSmtpProgress(const QString& line) {
  if (!Progress) Progress = new TfmEmailSendProgress(this);
  QPlainTextEdit* memo = Progress->Memo1;
  QTextDocument* doc = memo->document();
  // The oldest lines are removed while more than kMaxLogLines remain; the second test ends the
  // loop on a document reduced to one empty block.
  while (doc->blockCount() > kMaxLogLines && !(doc->blockCount() == 1 && doc->isEmpty())) {
    QTextCursor c(doc->firstBlock());
    c.select(QTextCursor::BlockUnderCursor);
    c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    c.removeSelectedText();
  }
  if (doc->isEmpty()) memo->setPlainText(line);
  else memo->appendPlainText(line);
  // The log scrolls to its end so the newest line is in view.
  memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
}

void TfmEmail2Cnote::PrintEmail() {
  wpPrint.clear();
  wpPrint.page.LeftMargin = wpPrint.page.RightMargin = wpPrint.page.TopMargin = wpPrint.page.BottomMargin = 720;
  QStringList lines;
  lines << QStringLiteral("From:") + EditFrom->text() << QString();
  const QStringList to = Lines(EditTo);
  // A single To address stands on the "To: " line; several go under a "To:" heading, one per line.
  if (to.size() == 1) lines << QStringLiteral("To: ") + to.first() << QString();
  else if (!to.isEmpty()) lines << QStringLiteral("To:") << to << QString();
  auto section = [&](const char* title, const QStringList& items) {
    if (items.isEmpty()) return;
    lines << QLatin1String(title) << items << QString();
  };
  section("Cc:", Lines(EditCC));
  section("Bcc:", Lines(EditBCC));
  section("Attachments:", Lines(EditAttach));
  lines << QStringLiteral("Subject: ") + EditSubject->text() << QString() << QStringLiteral("Message:") << QString();
  QTextCursor c(wpPrint.textDocument());
  // Joining with the paragraph separator makes each header line its own paragraph.
  c.insertText(lines.join(QChar(QChar::ParagraphSeparator)));
  appendDocument(wpPrint.textDocument(), wpMemo->document().textDocument(), true);
  // The signature is added to the printout only while it is not yet in the body, so it appears
  // there once either way.
  if (!signatureAppended_ && !wpSignature.toPlainText().trimmed().isEmpty())
    appendDocument(wpPrint.textDocument(), wpSignature.textDocument(), true);
}

void TfmEmail2Cnote::SendClick() {
  // Sending() makes a second click during a session do nothing.
  if (Sending()) return;
  Timer1->stop();
  SendBtn->setEnabled(false);
  CancelBtn->setEnabled(false);
  if (!Progress) Progress = new TfmEmailSendProgress(this);
  Progress->Memo1->clear();
  Progress->ProgressBar1->setValue(0);
  Progress->ButtonPanel->hide();
  Progress->show();
  LogSmtpProgress(QStringLiteral("Creating Email Compatible Document"));
  TIniFile* ini = EmailIni();
  const TEmailSettings s = ini ? ReadEmailSettings(*ini) : TEmailSettings();
  // The signature is loaded only when one is configured and has not already been appended to the
  // body.
  if (!s.SignatureFile.isEmpty() && !signatureAppended_) {
    LogSmtpProgress(QStringLiteral("Loading Signature File"));
    QString error;
    wpSignature.clear();
    // An unreadable signature file stops the send before any connection, shows the log's Close
    // panel and re-enables the buttons.
    if (!wpSignature.loadFromFile(s.SignatureFile, &error)) {
      LogSmtpProgress(kErrorStop);
      MessageDlg(QStringLiteral("The signature file %1 cannot be read.\r\r%2").arg(s.SignatureFile, error), mtError, mbOK);
      Progress->ButtonPanel->show();
      finishSendUi();
      return;
    }
  }
  LogSmtpProgress(QStringLiteral("Preparing Message Content"));
  PrintEmail();
  // The signature becomes part of the body in the window, once.
  if (!signatureAppended_ && !wpSignature.toPlainText().trimmed().isEmpty()) {
    appendDocument(wpMemo->document().textDocument(), wpSignature.textDocument(), true);
    signatureAppended_ = true;
  }
  const RichDocument& body = wpMemo->document();

  TMailMessage m;
  m.host = s.HostName;
  m.port = s.SMTPPort;
  m.user = s.UserID;
  m.password = s.HostAuth;
  m.allowPlainLogin = s.AllowPlainLogin;
  // ExtraCAFile, when set, is used in place of the configured CAFile.
  m.caFile = ExtraCAFile.isEmpty() ? s.CAFile : ExtraCAFile;
  m.responseTimeout = ResponseTimeout;
  // The connect timeout is the response timeout capped at 30, e.g. 60 gives 30 and 10 gives 10.
  m.connectTimeout = std::min(30, ResponseTimeout);
  m.fromName = s.NameToUse;
  // Only the bare address of the From box is sent; the display name comes from NameToUse.
  m.fromAddress = RecipientAddress(EditFrom->text());
  m.to = Lines(EditTo);
  m.cc = Lines(EditCC);
  m.bcc = Lines(EditBCC);
  m.subject = EditSubject->text();
  m.replyTo = s.ReplyTo;
  m.readReceipt = ConfirmCheckBox->isChecked();
  // Any index of 0 or below, including -1 for no selection, sends priority 0.
  m.priority = PriorityComboBox->currentIndex() <= 0 ? 0 : PriorityComboBox->currentIndex();
  m.html = !PlainTextCheckBox->isChecked();
  m.plainBody = body.toPlainText();
  // The plain text is always filled; the body is HTML unless Plain Text is checked.
  m.body = m.html ? body.toHtml() : m.plainBody;
  m.attachments = Lines(EditAttach);
  LogSmtpProgress(QStringLiteral("Connecting to SMTP server..."));
  // The outcome arrives through the sender's finished signal, handled by smtpFinished.
  smtp1->start(m);
}

void TfmEmail2Cnote::finishSendUi() {
  SendBtn->setEnabled(true);
  CancelBtn->setEnabled(true);
  // The status timer restarts only when the window is still the active one.
  if (IsActive()) Timer1->start();
}

void TfmEmail2Cnote::smtpFinished(bool ok, const QString& message) {
  if (ok) {
    LogSmtpProgress(kMailSentSuccessfully);
    LogSmtpProgress(QStringLiteral("Disconnected"));
    // MailSent = 1 is what composeMail reads before saving notes; the modal result then closes the
    // window.
    MailSent = 1;
    if (Progress) Progress->hide();
    finishSendUi();
    SetModalResult(mrOk);
    return;
  }
  // On failure the window stays open for another try; the signature already appended is not
  // appended again.
  LogSmtpProgress(message);
  LogSmtpProgress(kErrorStop);
  LogSmtpProgress(QStringLiteral("Disconnected"));
  if (Progress) Progress->ButtonPanel->show();
  finishSendUi();
  MessageDlg(message, mtError, mbOK);
}

bool TfmEmail2Cnote::SaveBodyAs(const QString& path) { return wpMemo->SaveAs(path); }

void TfmEmail2Cnote::SaveAs1Click() {
  // Save As starts in the document folder as it is configured at the moment of the click.
  wpMemo->documentFolder = directory(QStringLiteral("Document"));
  wpMemo->SaveAs1Click();
}

void RegisterEmailCommands(TfmMain& main) {
  // The settings dialog is registered under the main window's EMailSettings1 command, created with
  // the given owner.
  main.RegisterModal(QStringLiteral("EMailSettings1"), [](QWidget* owner) { return CreateForm<TfmEmailSetup>(owner); });
}

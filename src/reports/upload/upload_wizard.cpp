/*
 * A three-page wizard that zips chosen files from a data folder into a password-protected archive
 * in the backup folder, then uploads it by FTP. FormCreate reads the folders and the vendor server
 * defaults from the startup and user INI files, restores the kept field values, and lists the data
 * folder. Next steps through the pages, and on the last page Send collects the checked files and
 * builds the archive with CreateZipArchive. StartFtpUpload then sends the archive in chunks and
 * deletes the local copy on success. busy_ and cancel_ are shared between the transfer loop and
 * the Cancel button, whose clicks reach the loop through ProcessMessages; LogMemo and event.log in
 * the program folder record progress.
 */
#include "reports/upload/upload_wizard.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "backup/media/ftp_client.h"
#include "backup/zip/zip_archive.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/control_names.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_storage.h"
#include "platform/win/ini_file.h"
#include "platform/win/paths.h"

// Set by the upload command's factory; the destructor clears it only while it still points at that
// instance.
TfrmWizFirst* frmWizFirst = nullptr;

namespace {

// The default remote folder, which is also forced back whenever the server is the vendor server.
const QString kDefaultFolder = QStringLiteral("htdocs/remote/");
// Defaults of the [FTPUpload] settings.
const QString kVendorServer = QStringLiteral("upload.tarvico.com");
const QString kVendorUser = QStringLiteral("tarvico");
const QString kVendorPassword = QStringLiteral("tarvicox1");
const QString kArchivePassword = QStringLiteral("tarvico");

// Makes a named, labelled line edit with optional initial text.
QLineEdit* Edit(QWidget* parent, const char* name, const QString& label, const QString& text = {}) {
  return Named(new QLineEdit(text, parent), name, label);
}

}  // namespace

TfrmWizFirst::TfrmWizFirst(QWidget* owner, const QString& programDir) : TForm(owner), programDir_(programDir) {
  setObjectName(QStringLiteral("frmWizFirst"));
  SetCaption(QStringLiteral("ZIP Data To Tarvico FTP Server"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  HelpContext = kUploadWizardHelpContext;
  auto* root = new QVBoxLayout(this);
  PageControl1 = Named(new QTabWidget(this), "PageControl1");
  root->addWidget(PageControl1);

  // Page 1
  auto* p1 = new QWidget;
  auto* l1 = new QVBoxLayout(p1);
  auto* where = Named(new QGroupBox(QStringLiteral("Location of files to send"), p1), "LocationGroup",
                      QStringLiteral("Location of files to send"));
  auto* wl = new QHBoxLayout(where);
  DirectoryEdit = Edit(where, "DirectoryEdit", QStringLiteral("Location of files to send"));
  DirectoryEdit->setReadOnly(true);  // chosen with the button only
  DirectoryEdit->setToolTip(QStringLiteral("The directory path to the files you want to send"));
  DirectoryBtn = Named(new QPushButton(QStringLiteral("..."), where), "DirectoryBtn", QStringLiteral("Choose folder"));
  wl->addWidget(DirectoryEdit);
  wl->addWidget(DirectoryBtn);
  l1->addWidget(where);
  auto* select = Named(new QGroupBox(QStringLiteral("Select Files"), p1), "SelectGroup", QStringLiteral("Select Files"));
  auto* sl = new QGridLayout(select);
  auto* listCaption = new QLabel(QStringLiteral("Select the files you wish to transfer"), select);
  sl->addWidget(listCaption, 0, 0);
  SelectAllBtn = Named(new QPushButton(QStringLiteral("&Select All"), select), "SelectAllBtn");
  UnselectAllBtn = Named(new QPushButton(QStringLiteral("&Unselect All"), select), "UnselectAllBtn");
  sl->addWidget(SelectAllBtn, 0, 1);
  sl->addWidget(UnselectAllBtn, 0, 2);
  FileListBox = Named(new QListWidget(select), "FileListBox", QStringLiteral("Select the files you wish to transfer"));
  listCaption->setBuddy(FileListBox);
  FileListBox->setViewMode(QListView::ListMode);
  FileListBox->setFlow(QListView::TopToBottom);
  FileListBox->setWrapping(true);  // two columns
  sl->addWidget(FileListBox, 1, 0, 1, 3);
  l1->addWidget(select);
  PageControl1->addTab(p1, QStringLiteral("&1 What To Send"));
  connect(SelectAllBtn, &QPushButton::clicked, this, [this] {
    // Select All and Unselect All only change check states; Send later reads the checked items.
    for (int i = 0; i < FileListBox->count(); ++i) FileListBox->item(i)->setCheckState(Qt::Checked);
  });
  connect(UnselectAllBtn, &QPushButton::clicked, this, [this] {
    for (int i = 0; i < FileListBox->count(); ++i) FileListBox->item(i)->setCheckState(Qt::Unchecked);
  });
  connect(DirectoryBtn, &QPushButton::clicked, this, [this] {
    // A folder text containing two consecutive backslashes starts the dialog at the local form of
    // the C: root; any other text starts it at the current folder in local form.
    const QString start = DirectoryEdit->text().contains(QLatin1String("\\\\")) ? PathMap::toLocal(QStringLiteral("C:\\"))
                                                                                : PathMap::toLocal(DirectoryEdit->text());
    const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Location of files to send"), start);
    // Cancelling the dialog leaves the folder and the list as they were; a chosen folder refills
    // the list at once.
    if (dir.isEmpty()) return;
    DirectoryEdit->setText(dir);
    UpdateListBox(dir);
  });

  // Page 2
  auto* p2 = new QWidget;
  auto* l2 = new QGridLayout(p2);
  auto* info = Named(new QLabel(QStringLiteral(
                         "Enter the compressed file name using your lastname-firstname.zip.\n\n"
                         "You may add to or change the destination folder, but on the Tarvico upload server it must "
                         "begin with \"remote/\"."),
                         p2), "InstructionLabel");
  info->setWordWrap(true);
  l2->addWidget(info, 0, 0, 1, 2);
  // Starting values only; FormCreate sets them again and then restores the stored values over
  // them.
  ArchiveNameEdit = Edit(p2, "ArchiveNameEdit", QStringLiteral("Compressed File Name"), QStringLiteral("your-name.zip"));
  ArchiveNameEdit->setToolTip(QStringLiteral("Enter the file to use for the ZIP compatible Archive file."));
  FtpFolderEdit = Edit(p2, "FtpFolderEdit", QStringLiteral("Destination FTP Folder Name"), kDefaultFolder);
  // Each caption names the box beside it.
  auto caption = [](const QString& text, QWidget* box, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setBuddy(box);
    return l;
  };
  l2->addWidget(caption(QStringLiteral("Compressed File Name"), ArchiveNameEdit, p2), 1, 0);
  l2->addWidget(ArchiveNameEdit, 1, 1);
  l2->addWidget(caption(QStringLiteral("Destination FTP Folder Name"), FtpFolderEdit, p2), 2, 0);
  l2->addWidget(FtpFolderEdit, 2, 1);
  auto* server = Named(new QGroupBox(QStringLiteral("FTP Server Settings"), p2), "ServerGroup",
                       QStringLiteral("FTP Server Settings"));
  auto* svl = new QGridLayout(server);
  ServerEdit = Edit(server, "ServerEdit", QStringLiteral("Server Name or IP Address"));
  UserNameEdit = Edit(server, "UserNameEdit", QStringLiteral("User Name"));
  PasswordEdit = Edit(server, "PasswordEdit", QStringLiteral("Password"));
  UserNameEdit->setEchoMode(QLineEdit::Password);
  PasswordEdit->setEchoMode(QLineEdit::Password);
  // Disabled until ServerEditChange sees a server other than the vendor's. StartFtpUpload uses
  // this disabled state to pick the vendor credentials instead of the fields.
  UserNameEdit->setEnabled(false);
  PasswordEdit->setEnabled(false);
  PortEdit = Edit(server, "PortEdit", QStringLiteral("Port"), QStringLiteral("21"));
  PassiveCheck = Named(new QCheckBox(QStringLiteral("Use Passive FTP"), server), "PassiveCheck");
  PassiveCheck->setChecked(true);
  // Its state is handed to TU_FTP as AllowPlainLogin when the upload starts.
  PlainLoginCheck = Named(new QCheckBox(QLatin1String(kPlainLoginCaption), server), "PlainLoginCheck");
  PlainLoginCheck->setToolTip(QStringLiteral(
      "Only for a server that offers no encryption (TLS): the user name and password then cross the network "
      "readable by anyone on the way."));
  const QStringList labels{QStringLiteral("Server Name or IP Address"), QStringLiteral("User Name"),
                           QStringLiteral("Password"), QStringLiteral("Port")};
  const QList<QLineEdit*> edits{ServerEdit, UserNameEdit, PasswordEdit, PortEdit};
  for (int i = 0; i < edits.size(); ++i) {
    svl->addWidget(caption(labels[i], edits[i], server), i, 0);
    svl->addWidget(edits[i], i, 1);
  }
  svl->addWidget(PassiveCheck, 4, 1);
  svl->addWidget(PlainLoginCheck, 5, 1);
  l2->addWidget(server, 3, 0, 1, 2);
  PageControl1->addTab(p2, QStringLiteral("&2 Where To Send"));
  connect(ServerEdit, &QLineEdit::textChanged, this, [this] { ServerEditChange(); });
  // The leave is kept for the server it was given for.
  connect(PlainLoginCheck, &QCheckBox::clicked, this,
          [this](bool on) { plainLoginServer_ = on ? ServerEdit->text().trimmed() : QString(); });

  // Page 3
  auto* p3 = new QWidget;
  auto* l3 = new QVBoxLayout(p3);
  auto* status = Named(new QGroupBox(QStringLiteral("Status"), p3), "StatusGroup", QStringLiteral("Status"));
  auto* stl = new QVBoxLayout(status);
  StatusLabel = Named(new QLabel(QStringLiteral("Click Send to begin transmitting your files"), status), "StatusLabel",
                      QStringLiteral("Status"));
  Animate1 = Named(new QProgressBar(status), "Animate1", QStringLiteral("Copying"));
  // A range of 0..0 turns the bar into a busy indicator with no value.
  Animate1->setRange(0, 0);
  BytesLabel = Named(new QLabel(status), "BytesLabel", QStringLiteral("Bytes"));
  ProgressBar1 = Named(new QProgressBar(status), "ProgressBar1", QStringLiteral("Progress"));
  ProgressBar2 = Named(new QProgressBar(status), "ProgressBar2", QStringLiteral("File progress"));
  for (QProgressBar* b : {ProgressBar1, ProgressBar2}) b->setRange(0, 100);
  // The status widgets stay hidden until Send shows them.
  for (QWidget* w : std::initializer_list<QWidget*>{Animate1, BytesLabel, ProgressBar1, ProgressBar2}) w->setVisible(false);
  stl->addWidget(StatusLabel);
  stl->addWidget(Animate1);
  stl->addWidget(BytesLabel);
  stl->addWidget(ProgressBar1);
  stl->addWidget(ProgressBar2);
  l3->addWidget(status);
  LogMemo = Named(new QPlainTextEdit(p3), "LogMemo", QStringLiteral("Log"));
  LogMemo->setReadOnly(true);
  l3->addWidget(LogMemo);
  PageControl1->addTab(p3, QStringLiteral("&3 Send"));

  auto* buttons = new QHBoxLayout;
  cmdCancel = Named(new QPushButton(QStringLiteral("&Cancel"), this), "cmdCancel");
  // One button serves as Next on the first two pages and as Send on the third; ShowPage sets its
  // caption.
  cmdSend = Named(new QPushButton(QStringLiteral("&Next"), this), "cmdSend");
  cmdSend->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(cmdCancel);
  buttons->addWidget(cmdSend);
  root->addLayout(buttons);
  SetCancelButton(cmdCancel);
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancelClick(); });
  connect(cmdSend, &QPushButton::clicked, this, [this] { cmdSendClick(); });
  // Clicking a tab also goes through ShowPage, so the caption and the server default follow every
  // page change.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) { ShowPage(page); });
  setFixedSize(560, 460);
}

TfrmWizFirst::~TfrmWizFirst() {
  // The global is cleared only when it refers to this form, so a pointer to another wizard
  // instance is left alone.
  if (frmWizFirst == this) frmWizFirst = nullptr;
}

void TfrmWizFirst::FormCreate() {
  // Folders come in two steps. STARTUP.INI in the program folder gives the user folder, with the
  // user name expanded, and that folder's ZOZUV.INI gives the data and backup folders and the
  // FTPUpload settings. Missing keys give empty folders or the built-in defaults.
  TIniFile startup(QDir(programDir_).filePath(QStringLiteral("STARTUP.INI")));
  const QString userFolder = PathMap::toLocal(PathMap::expandUserName(
      startup.ReadString(QStringLiteral("Directories"), QStringLiteral("User"), QString())));
  TIniFile user(QDir(userFolder).filePath(QStringLiteral("ZOZUV.INI")));
  sourceFolder_ = PathMap::toLocal(user.ReadString(QStringLiteral("Directories"), QStringLiteral("Data"), QString()));
  backupFolder_ = PathMap::toLocal(user.ReadString(QStringLiteral("Directories"), QStringLiteral("DataBackup"), QString()));
  const QString section = QStringLiteral("FTPUpload");
  vendorServer_ = user.ReadString(section, QStringLiteral("Server"), kVendorServer);
  vendorUser_ = user.ReadString(section, QStringLiteral("UserName"), kVendorUser);
  vendorPassword_ = user.ReadString(section, QStringLiteral("Password"), kVendorPassword);
  archivePassword_ = user.ReadString(section, QStringLiteral("ArchivePassword"), kArchivePassword);

  // The wizard's values (not the placement), restored now: the server
  // after the one allowed a plain login (its change handler reads it) and
  // before the folder (the handler may reset it).
  FtpFolderEdit->setText(kDefaultFolder);
  PortEdit->setText(QStringLiteral("21"));
  ArchiveNameEdit->setText(QStringLiteral("your-name.zip"));
  FormStorage1 = new TFormStorage(this, QStringLiteral("FTPToTarvicoWizard"));
  // Only the registered field values are stored, not the window placement.
  FormStorage1->SetStorePlacement(false);
  // The one server the user allowed to be logged on to without TLS.
  FormStorage1->Keep(
      TKept::Text, QStringLiteral("PlainLoginServer"), this,
      [this](TFormStorage& st) { st.WriteString(QStringLiteral("PlainLoginServer"), plainLoginServer_); },
      [this](TFormStorage& st) { plainLoginServer_ = st.ReadString(QStringLiteral("PlainLoginServer")); });
  FormStorage1->KeepText(ServerEdit, QStringLiteral("Server"));
  FormStorage1->KeepText(FtpFolderEdit, QStringLiteral("FtpFolder"));
  FormStorage1->KeepText(PortEdit, QStringLiteral("Port"));
  FormStorage1->KeepText(UserNameEdit, QStringLiteral("UserName"));
  FormStorage1->KeepText(ArchiveNameEdit, QStringLiteral("ArchiveName"));
  FormStorage1->RestoreKept();
  FormStorage1->SetActive(true);

  PageControl1->setCurrentIndex(0);
  BytesLabel->clear();
  // Each opening starts idle and not cancelled.
  busy_ = cancel_ = false;
  // Opens on the data folder from ZOZUV.INI and lists its files.
  DirectoryEdit->setText(sourceFolder_);
  UpdateListBox(sourceFolder_);
}

// The kept values are saved on every close, including Cancel, so edits survive even when nothing
// was sent.
void TfrmWizFirst::FormClose(TCloseAction&) { FormStorage1->SaveKept(); }

void TfrmWizFirst::UpdateListBox(const QString& folder) {
  TBusyCursor busy;
  FileListBox->clear();
  // Lists plain files only, sorted by name ignoring case; subfolders are not listed.
  const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
  for (const QString& f : files) {
    auto* item = new QListWidgetItem(f, FileListBox);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    const QString upper = f.toUpper();
    // Every file starts checked except DSTSPHST.DB and DSTSPHST.PX, which are matched in upper
    // case and start unchecked.
    item->setCheckState(upper == QLatin1String("DSTSPHST.DB") || upper == QLatin1String("DSTSPHST.PX") ? Qt::Unchecked
                                                                                                       : Qt::Checked);
  }
}

void TfrmWizFirst::ServerEditChange() {
  // The comparison ignores case but not spaces, so " host" with a leading space counts as another
  // server. A match disables the credentials and the folder and resets the folder to the default.
  const bool other = ServerEdit->text().toUpper() != vendorServer_.toUpper();
  UserNameEdit->setEnabled(other);
  PasswordEdit->setEnabled(other);
  FtpFolderEdit->setEnabled(other);
  if (!other) FtpFolderEdit->setText(kDefaultFolder);
  const QString typed = ServerEdit->text().trimmed();
  // The box is checked only for a non-empty server equal, ignoring case, to the remembered
  // plain-login server, so typing any other name unchecks it.
  PlainLoginCheck->setChecked(!typed.isEmpty() && typed.compare(plainLoginServer_, Qt::CaseInsensitive) == 0);
}

void TfrmWizFirst::ShowPage(int page) {
  // The index is set only when it differs, so a call coming from the tab's own change signal does
  // not set it again.
  if (PageControl1->currentIndex() != page) PageControl1->setCurrentIndex(page);
  cmdSend->setText(page == 2 ? QStringLiteral("&Send") : QStringLiteral("&Next"));
  if (page == 1) {
    // On page 2 an empty server is filled with the vendor server, which through ServerEditChange
    // disables the credential fields.
    if (ServerEdit->text().isEmpty()) ServerEdit->setText(vendorServer_);
    ArchiveNameEdit->setFocus();
  }
}

void TfrmWizFirst::cmdSendClick() {
  const int page = PageControl1->currentIndex();
  // Pages 0 and 1 move forward; page 2 sends.
  if (page < 2)
    ShowPage(page + 1);
  else
    Send();
}

void TfrmWizFirst::cmdCancelClick() {
  // When idle, Cancel closes with a cancel result. During a transfer it only sets cancel_ and
  // clears busy_, and the loop sees the request at its next ProcessMessages check.
  if (!busy_) {
    SetModalResult(mrCancel);
    Close();
    return;
  }
  cancel_ = true;
  busy_ = false;
}

void TfrmWizFirst::Log(const QString& line) {
  LogMemo->appendPlainText(line);
  // Empty lines go to the memo only, not to the event log.
  if (!line.isEmpty()) Event(line);
}

QString TfrmWizFirst::EventLogFile() const { return QDir(programDir_).filePath(QStringLiteral("event.log")); }

void TfrmWizFirst::Event(const QString& text) {
  // A log that cannot be written costs the upload nothing.
  QFile f(EventLogFile());
  // If the file cannot be opened, the line is dropped without a message.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
  // Each entry is a "yyyy.MM.dd HH:mm:ss" timestamp, a space, the text and CRLF, encoded as
  // Windows-1252 and appended.
  f.write(EncodeWindows1252(QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd HH:mm:ss")) +
                            QLatin1Char(' ') + text + QStringLiteral("\r\n")));
}

void TfrmWizFirst::Send() {
  {
    TBusyCursor busy;
    // Any earlier cancel is cleared before a new attempt.
    cancel_ = false;
    StatusLabel->clear();
    for (QWidget* w : std::initializer_list<QWidget*>{Animate1, ProgressBar1, ProgressBar2, BytesLabel}) w->setVisible(true);
    chosen_.clear();
    for (int i = 0; i < FileListBox->count(); ++i)
      if (FileListBox->item(i)->checkState() == Qt::Checked) chosen_ << FileListBox->item(i)->text();
    // The field values are copied into members here, and CreateZipArchive and StartFtpUpload use
    // these copies.
    sourceFolder_ = DirectoryEdit->text();
    archiveName_ = ArchiveNameEdit->text().trimmed();
    ftpFolder_ = FtpFolderEdit->text().trimmed();
    // Send stays disabled through archiving and upload; the failure paths and completion enable it
    // again.
    cmdSend->setEnabled(false);
    LogMemo->clear();
    Log(QStringLiteral("Creating Encrypted Archive File:") + archiveName_);
    Log(QString());
    // If archiving fails, Send is enabled again and the indicator is hidden; the reason is already
    // in the log.
    if (!CreateZipArchive(chosen_)) {
      cmdSend->setEnabled(true);
      Animate1->setVisible(false);
      return;
    }
    ProgressBar2->setVisible(false);
  }
  // The busy cursor ends with the block above, and the upload starts only if cancel_ is still
  // clear.
  if (!cancel_) StartFtpUpload();
}

bool TfrmWizFirst::CreateZipArchive(const QStringList& files) {
  // The archive is written into the backup folder under a bare file name.
  if (archiveName_.isEmpty() || archiveName_.contains(QLatin1Char('/')) || archiveName_.contains(QLatin1Char('\\')) ||
      archiveName_ == QLatin1String("..") || archiveName_ == QLatin1String(".")) {
    // Rejects an empty name, any slash or backslash, "." and ".."; for example "data.zip" passes,
    // while "sub/data.zip" stops here before anything is written.
    Log(QStringLiteral("Invalid compressed file name: ") + archiveName_);
    return false;
  }
  // The local archive path in the backup folder; the remote file keeps the same bare name.
  localPath_ = QDir(backupFolder_).filePath(archiveName_);
  remoteName_ = archiveName_;
  // Any older file of that name is deleted first, so the writer starts from nothing.
  QFile::remove(localPath_);
  try {
    TZipStoreOptions o;
    // Entries are stored without drive letter, path or dot segments.
    o.StripDrive = o.StripPath = o.RemoveDots = true;
    // The archive uses best compression and is protected with archivePassword_ from the FTPUpload
    // settings.
    TZipWriter zip(localPath_, TZipCompression::Best, archivePassword_, QString(), 0, o);
    zip.OnArchiveProgress = [this](int percent) {
      ProgressBar1->setValue(percent);
      // ProcessMessages keeps the window painting and lets clicks through while zipping.
      ProcessMessages();
    };
    zip.OnItemProgress = [this](const QString&, int percent) {
      ProgressBar2->setValue(percent);
      ProcessMessages();
    };
    for (const QString& f : files) {
      BytesLabel->setText(sourceFolder_ + QLatin1Char('\\') + f);
      ProcessMessages();
      // Each file is read from the local form of the source folder and stored under its bare name.
      zip.AddFile(QDir(PathMap::toLocal(sourceFolder_)).filePath(f), f);
    }
    BytesLabel->setText(QString::number(files.size()) + QStringLiteral(" Files"));
    // Close completes the archive; a TZipError while adding or closing goes to the log and fails
    // the step.
    zip.Close();
  } catch (const TZipError& e) {
    Log(e.Message());
    return false;
  }
  return true;
}

void TfrmWizFirst::StartFtpUpload() {
  QFile archive(localPath_);
  // A missing archive counts as 0 bytes, which the progress formula shows as 100%.
  totalBytes_ = archive.exists() ? archive.size() : 0;
  // Disabled credentials mean the vendor server, so the host, user and password come from the INI
  // settings or the built-in defaults instead of the fields.
  const bool vendor = !UserNameEdit->isEnabled();
  const QString host = vendor ? vendorServer_ : ServerEdit->text().trimmed();
  const QString user = vendor ? vendorUser_ : UserNameEdit->text();
  const QString password = vendor ? vendorPassword_ : PasswordEdit->text();
  bool portOk = false;
  const int port = PortEdit->text().trimmed().toInt(&portOk);
  // From here on, Cancel only flags cancel_ instead of closing the form.
  busy_ = true;
  folderChanged_ = false;
  TU_FTP ftp;  // binary type always
  ftp.Passive = PassiveCheck->isChecked();
  ftp.ControlTimeoutMs = FtpTimeoutMs;
  ftp.AllowPlainLogin = PlainLoginCheck->isChecked();
  // Every reply is written to the event log with "< ". A reply whose line contains 331, 227, 230
  // or 125 anywhere, text included, is kept out of the memo.
  ftp.OnReply = [this](int code, const QString& text) {
    const QString line = QString::number(code) + QLatin1Char(' ') + text;
    Event(QStringLiteral("< ") + line);
    for (const char* quiet : {"331", "227", "230", "125"})
      if (line.contains(QLatin1String(quiet))) return;
    LogMemo->appendPlainText(QStringLiteral("< ") + line);  // the event log has it already
  };
  qint64 sent = 0;
  try {
    // A port that is not a number or lies outside 1..65535, such as "abc" or 70000, goes through
    // the same catch as an FTP error.
    if (!portOk || port <= 0 || port > 65535) throw TUFTPException(QStringLiteral("Invalid port ") + PortEdit->text());
    Event(QStringLiteral("Connecting to %1:%2 as %3").arg(host).arg(port).arg(user));
    ftp.Connect(host, user, password, port);
    ProcessMessages();
    // A cancel that arrives during connection returns without writing a log line.
    if (cancel_) return;
    Log(QStringLiteral("Logged on to FTP Server"));
    QString folder = ftpFolder_;
    // Adds a missing trailing slash, so "htdocs/remote" plus "data.zip" becomes
    // "htdocs/remote/data.zip"; an empty folder sends the bare name.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    ftp.StoreFile(folder + remoteName_);
    folderChanged_ = true;
    Event(QStringLiteral("Sending %1 (%2 bytes) to %3").arg(localPath_).arg(totalBytes_).arg(folder + remoteName_));
    // A failure to open the archive is thrown as an FTP exception, so the same cleanup runs.
    if (!archive.open(QIODevice::ReadOnly)) throw TUFTPException(QStringLiteral("Cannot read ") + localPath_);
    while (!archive.atEnd()) {
      ProcessMessages();
      if (cancel_) {
        Log(QStringLiteral("Transfer aborted"));
        busy_ = false;
        return;
      }
      // The archive is sent in 32 KiB chunks, with events processed before each chunk so Cancel
      // can stop between them.
      const QByteArray chunk = archive.read(32768);
      const qint64 n = ftp.Write(chunk.constData(), chunk.size());
      sent += std::max<qint64>(0, n);
      // A short write is reported as a timeout. sent counts only the bytes accepted, with a
      // negative result counted as 0.
      if (n < chunk.size()) {
        BytesLabel->setText(QString::number(sent) + QStringLiteral(" Transfer timed out"));
        Event(BytesLabel->text());
        busy_ = false;
        cmdSend->setEnabled(true);
        return;
      }
      BytesLabel->setText(QString::number(sent) + QStringLiteral(" of ") + QString::number(totalBytes_) +
                          QStringLiteral(" Bytes Transferred"));
      // For example, 65536 sent of 100000 gives 65; an empty archive shows 100.
      ProgressBar1->setValue(totalBytes_ > 0 ? int(sent * 100 / totalBytes_) : 100);
    }
    archive.close();
    ftp.CloseData();
  } catch (const TUFTPException& e) {
    // The log line is prefixed with the last reply code from the server.
    Log(QString::number(ftp.LastCode()) + QStringLiteral(": ") + e.Message());
    busy_ = false;
    cmdSend->setEnabled(true);
    Animate1->setVisible(false);
    return;
  }
  // Transfer complete.
  Event(QStringLiteral("Transfer complete: %1 bytes sent").arg(sent));
  // The local archive is deleted only after a complete transfer; after a failure or a cancel it
  // stays in the backup folder.
  QFile::remove(localPath_);
  BytesLabel->setText(QStringLiteral("Upload Complete"));
  BytesLabel->setVisible(false);
  // Cancel turns into Done, and since busy_ is cleared below, clicking it closes the wizard.
  cmdCancel->setText(QStringLiteral("Done!"));
  cmdCancel->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
  cmdSend->setEnabled(true);
  ProgressBar1->setValue(100);
  Animate1->setVisible(false);
  StatusLabel->setText(QStringLiteral("Data Transmission Successful"));
  busy_ = false;
}

/*
 * Runs a backup, restore or verify from the wizard's settings and shows its progress. The
 * constructor lays out the window, gives the engine (UBackup) fixed defaults and binds its
 * callbacks through BindEvents, then minimises the wizard and the main window. FormShow queues
 * StartRun so the run begins once the window is visible. StartRun copies one wizard page into
 * UBackup through DoBackup, DoRestore or DoVerify, turns any exception into a result code and ends
 * in FinishRun. While the engine works, its callbacks update the labels and bars and request an
 * abort when aborting_ is set; the window can close only once finished_ is set, and closing
 * restores the other windows.
 */
#include "backup/windows/backup_status.h"

#include "backup/media/backup_media.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>
#include <exception>

#include "backup/backup_errors.h"
#include "backup/backup_support.h"
#include "backup/engine/file_names.h"
#include "backup/windows/backup_paths.h"
#include "backup/windows/backup_wizard.h"
#include "core/main/main_window.h"
#include "platform/ui/control_names.h"
#include "platform/ui/dialogs.h"
#include "platform/win/ini_file.h"
#include "platform/win/paths.h"

// Null unless a test assigns a factory before the window is built; the constructor then uses it
// instead of the program's media.
TMediumFactory fmBackupMediumFactory;

// The file sits in the program folder and is named by the prefix and the moment to the second, in
// month-day-year order, with a .LOG extension.
QString BackupLogFileName(const QString& prefix, const QDateTime& moment) {
  return AppDir() + QLatin1Char('/') + prefix + moment.toString(QStringLiteral("MM-dd-yyyy hh-mm-ss")) +
         QStringLiteral(".LOG");
}

namespace {

QLabel* Heading(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

QLabel* Value(const char* name, QWidget* parent, bool right = false) {
  auto* l = new QLabel(parent);
  l->setObjectName(QLatin1String(name));
  if (right) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return l;
}

// Negative counts show as 00:00:00 and hours wrap at 24, so 90061 seconds (25 h 1 min 1 s) shows
// as 01:01:01.
QString Hms(qint64 seconds) {
  seconds = std::max<qint64>(0, seconds);
  return QStringLiteral("%1:%2:%3")
      .arg(seconds / 3600 % 24, 2, 10, QLatin1Char('0'))
      .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The engine names files as the archive stores them (backslashes); the
// user reads them as paths of this machine.
QString ShownName(const QString& name) {
  // Names that OriginalPlaceOfEntry cannot place are shown as the engine gave them.
  const QString local = OriginalPlaceOfEntry(name);
  return local.isEmpty() ? name : local;
}

// Indexed by OperationMode (0 backup, 1 restore, 2 verify); every caller clamps the mode first.
const char* const kOperationNames[] = {"Backup", "Restore", "Verify"};

// The folder an include entry ("C:\DATA\*.*", "/srv/data/*.* /S") takes its
// files from, as a Linux path with links resolved where it exists.
QString IncludeFolder(QString entry) {
  entry = entry.trimmed();
  // A trailing "/S" in any case is dropped, along with the spaces before it.
  if (entry.right(2).compare(QLatin1String("/S"), Qt::CaseInsensitive) == 0) entry = entry.chopped(2).trimmed();
  QString local = PathMap::toLocal(entry);
  local.replace(QLatin1Char('\\'), QLatin1Char('/'));
  const QString folder = local.left(std::max<qsizetype>(local.lastIndexOf(QLatin1Char('/')), 1));
  const QString real = QFileInfo(folder).canonicalFilePath();
  // A folder that does not exist cannot be resolved, so it is only cleaned.
  return real.isEmpty() ? QDir::cleanPath(folder) : real;
}

// Whether `a` is `b` or a folder below it.
bool FolderWithin(const QString& a, const QString& b) {
  // A b of "/" holds everything. The added slash keeps "/srv/data2" from counting as within
  // "/srv/data".
  return a == b || b == QLatin1String("/") || a.startsWith(b + QLatin1Char('/'));
}

int PortOf(const QLineEdit* e) {
  const std::optional<int> n = ParseWholeNumber(e->text());
  // An empty or unparsable port field means 21, the usual FTP port.
  return n ? *n : 21;
}

// Whether a run goes through an FTP server, and which, as the run's page of
// the wizard gives it.
void SetFtpTarget(TUBackPro& engine, const QCheckBox* use, const QLineEdit* host, const QLineEdit* port,
                  const QLineEdit* user, const QLineEdit* password, const QCheckBox* plainLogin) {
  engine.BackupToFTP = use->isChecked();
  engine.FTPConnection.Host = host->text();
  engine.FTPConnection.Port = PortOf(port);
  engine.FTPConnection.User = user->text();
  engine.FTPConnection.Password = password->text();
  engine.FTPConnection.AllowPlainLogin = plainLogin->isChecked();
}

}  // namespace

TStatusForm::TStatusForm(TfmDataBackup* wizard) : TForm(wizard), wizard_(wizard) {
  setObjectName(QStringLiteral("StatusForm"));
  SetCaption(QStringLiteral("Status"));
  HelpContext = kHelpContext;
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
  auto* outer = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->addWidget(Heading(QStringLiteral("Current File:"), this), 0, 0);
  CurrentDirectoryLabel = Value("CurrentDirectoryLabel", this);
  CurrentFileLabel = Value("CurrentFileLabel", this);
  grid->addWidget(CurrentDirectoryLabel, 0, 1, 1, 3);
  grid->addWidget(CurrentFileLabel, 1, 1, 1, 3);
  grid->addWidget(Heading(QStringLiteral("Processed"), this), 2, 1, Qt::AlignRight);
  grid->addWidget(Heading(QStringLiteral("Remaining"), this), 2, 2, Qt::AlignRight);
  grid->addWidget(Heading(QStringLiteral("Time:"), this), 3, 0);
  TimeProcessedLabel = Value("TimeProcessedLabel", this, true);
  TimeRemainingLabel = Value("TimeRemainingLabel", this, true);
  grid->addWidget(TimeProcessedLabel, 3, 1);
  grid->addWidget(TimeRemainingLabel, 3, 2);
  grid->addWidget(Heading(QStringLiteral("Bytes:"), this), 4, 0);
  BytesProcessedLabel = Value("BytesProcessedLabel", this, true);
  BytesRemainingLabel = Value("BytesRemainingLabel", this, true);
  grid->addWidget(BytesProcessedLabel, 4, 1);
  grid->addWidget(BytesRemainingLabel, 4, 2);
  grid->addWidget(Heading(QStringLiteral("Compression:"), this), 5, 0);
  CompressionLabel = Value("CompressionLabel", this);
  grid->addWidget(CompressionLabel, 5, 1);
  grid->addWidget(Heading(QStringLiteral("Speed:"), this), 6, 0);
  SpeedLabel = Value("SpeedLabel", this);
  grid->addWidget(SpeedLabel, 6, 1);
  grid->addWidget(Heading(QStringLiteral("Disks:"), this), 7, 0);
  DisksLabel = Value("DisksLabel", this);
  grid->addWidget(DisksLabel, 7, 1);
  // The busy animation: a bar whose block runs to and fro while the engine
  // works (no percentage: the progress bar below has that).
  Animate = Named(new QProgressBar(this), "Animate", QStringLiteral("Working"));
  Animate->setRange(0, 0);
  Animate->setTextVisible(false);
  Animate->setMaximumWidth(80);
  Animate->hide();
  grid->addWidget(Animate, 5, 3, 3, 1);
  outer->addLayout(grid);
  auto* bars = new QHBoxLayout;
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setRange(0, 100);
  ProgressBar->setTextVisible(false);
  PercentLabel = Value("PercentLabel", this);
  bars->addWidget(ProgressBar, 1);
  bars->addWidget(PercentLabel);
  outer->addLayout(bars);
  FileProgressBar = new QProgressBar(this);
  FileProgressBar->setObjectName(QStringLiteral("FileProgressBar"));
  FileProgressBar->setRange(0, 100);
  FileProgressBar->setTextVisible(false);
  outer->addWidget(FileProgressBar);
  auto* buttons = new QHBoxLayout;
  ViewLogButton = Named(new QPushButton(QStringLiteral("View Log"), this), "ViewLogButton");
  ViewLogButton->hide();
  AbortButton = Named(new QPushButton(style()->standardIcon(QStyle::SP_BrowserStop), QStringLiteral("Abort"), this),
                      "AbortButton");
  buttons->addStretch();
  buttons->addWidget(ViewLogButton);
  buttons->addWidget(AbortButton);
  outer->addLayout(buttons);
  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setSizeGripEnabled(false);
  outer->addWidget(StatusBar);
  connect(AbortButton, &QPushButton::clicked, this, [this] { AbortClick(); });
  connect(ViewLogButton, &QPushButton::clicked, this, [this] { ViewLogClick(); });
  setFixedSize(460, 300);

  // The engine's settings for every run of this window: spanned volumes,
  // one scan of the include entries without recursion.
  UBackup.LogFileMode = LFM_NoLog;
  // Each run sets mode, compression, encryption, destination and log again from the wizard; these
  // values stand for whatever a run leaves untouched.
  UBackup.EncryptData = false;
  UBackup.CompressData = CDM_NoCompression;
  UBackup.RunInBackground = true;
  UBackup.RecurseSubDir = false;
  UBackup.BackupHiddenSysFiles = false;
  UBackup.BackupOpenFiles = true;
  UBackup.BackupMode = BM_Full;
  UBackup.VerifyDuringBackup = false;
  // Both default to retry, but the OnCantOpenFile and OnCantReadFromFile handlers bound below
  // decide each case.
  UBackup.HandleOpenError = AW_RETRY;
  UBackup.HandleFileReadError = AW_RETRY;
  UBackup.BackupToTape = false;
  UBackup.BackupToFTP = false;
  UBackup.EraseTargetDir = false;
  // A run that fills a volume goes on to the next one, and the OnNextDisk handler asks the user
  // for it.
  UBackup.SpanDisks = true;
  UBackup.AskForNextDisk = true;
  UBackup.KeepArchiveFlags = false;
  UBackup.AskForFirstDisk = true;
  // Every file's checksum is stored, so that a restore with a wrong
  // password or from a damaged set is caught before a file is put in place.
  UBackup.NoFileCRCs = false;
  UBackup.TapeFileMarks = true;
  UBackup.EjectTape = false;
  UBackup.UseExtStatistic = true;
  UBackup.RedirectRestore = false;
  UBackup.FlatRestore = false;
  UBackup.RestoreMode = RM_All;
  UBackup.RestoreAttributes = true;
  // Tape and FTP archives go through the program's media unless a test
  // supplies its own.
  if (fmBackupMediumFactory) UBackup.MediumFactory = fmBackupMediumFactory;
  else InstallBackupMedia(UBackup);
  // BindEvents uses the labels and bars, so it runs after they exist.
  BindEvents();

  appTitle_ = QApplication::applicationDisplayName();
  if (wizard_) {
    const QRect g = wizard_->PlacementWidget()->frameGeometry();
    const QPoint centre = wizard_->PlacementWidget()->mapToGlobal(QPoint(g.width() / 2, g.height() / 2));
    // Centres this window on the wizard: the wizard's centre in global coordinates, less half of
    // this window's size.
    move(centre - rect().center());
    // The wizard steps aside while the run goes on.
    if (wizard_->PlacementWidget()->isVisible()) wizard_->PlacementWidget()->showMinimized();
  }
  // So does the main window; it gets its state back when this window closes.
  if (fmMain && fmMain->isVisible() && fmMain != window()) {
    mainWindow_ = fmMain;
    // The state is kept so that FormClose can bring the main window back maximised or normal, as
    // it was.
    mainState_ = fmMain->windowState();
    fmMain->showMinimized();
  }
}

TStatusForm::~TStatusForm() = default;

void TStatusForm::FormShow() {
  // A window tied to the main window would be minimised with it on most
  // desktops; this one stands on its own while the main window is down.
  if (mainWindow_ && windowHandle()) windowHandle()->setTransientParent(nullptr);
  // Showing again, after a restore from minimised for example, must not start a second run.
  if (started_) return;
  // The run starts once the window is on screen.
  QMetaObject::invokeMethod(this, [this] { StartRun(); }, Qt::QueuedConnection);
}

void TStatusForm::changeEvent(QEvent* e) {
  // minimized_ decides whether the callbacks put the percentage into the application's display
  // name.
  if (e->type() == QEvent::WindowStateChange) minimized_ = windowState() & Qt::WindowMinimized;
  TForm::changeEvent(e);
}

void TStatusForm::StartRun() {
  // The caption check also stops a repeat, because StartRun renames the window and any later call
  // finds a caption other than "Status".
  if (started_ || Caption() != QLatin1String("Status")) return;
  started_ = true;
  aborting_ = false;
  finished_ = false;
  // OnEndFileScan restarts this clock, so in a backup the elapsed time counts from the end of the
  // file scan.
  timing_ = QDateTime::currentDateTime();
  // A mode above 2 runs as a verify and one below 0 as a backup.
  const int mode = std::clamp(OperationMode, 0, 2);
  SetCaption(QLatin1String(kOperationNames[mode]) + QStringLiteral(" Status"));
  try {
    if (mode == 0) {
      result_ = DoBackup();
    } else {
      // A backup shows its progress bar only after the file scan; restore and verify show it at
      // once.
      StatusBar->showMessage(mode == 1 ? QStringLiteral("Restore in progress...") : QStringLiteral("Verify in progress..."));
      ShowProgress(true);
      result_ = mode == 1 ? DoRestore() : DoVerify();
    }
  } catch (const std::exception& e) {
    result_ = BackupResultCode(e);
  } catch (...) {
    result_ = 99;
  }
  // Reached on every path, so the window always ends up closable.
  FinishRun();
}

void TStatusForm::ShowProgress(bool on) {
  ProgressBar->setVisible(on);
  Animate->setVisible(on);
}

void TStatusForm::SetLog(bool create, const QString& prefix) {
  UBackup.LogFileMode = create ? LFM_CreateNew : LFM_NoLog;
  // The log name is set even when no log is made. FinishRun and ViewLogClick look for that file,
  // so without a log View Log stays hidden.
  UBackup.LogFileName = BackupLogFileName(prefix, QDateTime::currentDateTime());
}

bool TStatusForm::ConfirmEraseTarget() {
  TfmDataBackup& w = *wizard_;
  // Every refusal tells the user the option is off, unticks it on the wizard and returns false, so
  // the backup runs without erasing.
  const auto turnOff = [&] {
    MessageDlg(QStringLiteral("Erase Target Directory Option Turned Off"), mtInformation, mbOK);
    w.BackupEraseTargetCheck->setChecked(false);
    return false;
  };
  // The folder the archive's volumes are written to, which the engine
  // empties of its files (not its sub-folders) before each volume.
  QString base = UBackup.ArchiveBaseName;
  // A base name such as "SETS\WEEKLY" names a sub-folder; its backslashes become slashes so that
  // QFileInfo can take the folder from the joined path.
  base.replace(QLatin1Char('\\'), QLatin1Char('/'));
  const QString archive = PathMap::toLocal(UBackup.BackupDestination) + QLatin1Char('/') + base;
  const QString shown = w.BackupLocationEdit->text();
  QString folder = QFileInfo(archive).absolutePath();
  // Links are resolved where the folder exists, so it compares like IncludeFolder's results.
  if (const QString real = QFileInfo(folder).canonicalFilePath(); !real.isEmpty()) folder = real;
  // Emptying the folder of the data, a folder above it or one inside it
  // would erase what is being backed up; the program's folder (with the run
  // logs) is no place to empty either.
  QList<std::pair<QString, QString>> kept;  // folder, what it holds
  for (const QString& include : std::as_const(UBackup.IncludeNames))
    if (!include.trimmed().isEmpty()) kept.push_back({IncludeFolder(include), QStringLiteral("data that is being backed up")});
  kept.push_back({IncludeFolder(AppDir() + QStringLiteral("/*.*")), QStringLiteral("the program's files")});
  for (const auto& [data, what] : std::as_const(kept)) {
    // Both directions are refused: erasing /srv would reach the data in /srv/data, and erasing
    // /srv/data/out lies inside that data.
    if (FolderWithin(data, folder) || FolderWithin(folder, data)) {
      MessageDlg(QStringLiteral("\"Erase Target Directory\" cannot empty ") + shown + QStringLiteral(": it holds ") +
                     what + QStringLiteral(" (") + data + QStringLiteral("). Choose another backup location to erase."),
                 mtError, mbOK);
      return turnOff();
    }
  }
  // Only the files at the top of the folder are counted, hidden and system ones included, since
  // sub-folders are kept.
  const int files = int(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size());
  const int answer = MessageDlg(QStringLiteral("You have selected to \"Erase Target Directory\".\r\rThe folder ") +
                                    shown + QStringLiteral(" holds %1 file(s); every one of them will be erased "
                                                           "before the backup is written (its sub-folders are "
                                                           "kept).\r\rARE YOU SURE?")
                                                .arg(files),
                                mtConfirmation, mbYesNo);
  // Any answer other than Yes turns the option off.
  if (answer != mrYes) return turnOff();
  return true;
}

int TStatusForm::DoBackup() {
  TfmDataBackup& w = *wizard_;
  UBackup.ArchiveBaseName = w.BackupBaseNameEdit->text();
  UBackup.BackupDestination = w.BackupLocationEdit->text();
  UBackup.BackupHiddenSysFiles = w.BackupHiddenFilesCheck->isChecked();
  // Radio-group indices are clamped into each enum's range, so a negative index gives the first
  // value.
  UBackup.BackupMode = TBackupMode(std::clamp(TfmDataBackup::ItemIndex(w.BackupModeGroup), 0, 3));
  UBackup.BackupOpenFiles = w.BackupOpenFilesCheck->isChecked();
  UBackup.BackupToTape = false;
  SetFtpTarget(UBackup, w.backupToFTPCheck, w.backuphostnameedit, w.backupftpportnumber, w.backupftpusername,
               w.backupftppassword, w.backupftpplainlogin);
  // Kilobytes; 64-bit, so large segment sizes keep their value.
  UBackup.MaxSplitSize = qint64(ParseWholeNumber(w.segsize->text()).value_or(0)) * 1024;
  UBackup.Comment = w.BackupCommentEdit->text();
  UBackup.CompressData = TCompressData(std::clamp(TfmDataBackup::ItemIndex(w.BackupCompressionGroup), 0, 2));
  UBackup.EncryptData = w.BackupUseEncryptionCheck->isChecked();
  UBackup.EncryptKey = w.BackupPasswordEdit->text();
  UBackup.ExcludeNames = TfmDataBackup::ListTexts(w.BackupExcludeTree);

  QStringList includes;
  // Each of the first six ticked source entries adds everything in its SourceFolder.
  for (int i = 0; i < 6 && i < w.SrcList->count(); ++i)
    if (w.SrcList->item(i)->checkState() == Qt::Checked) includes << TfmDataBackup::SourceFolder(i) + QStringLiteral("\\*.*");
  // The seventh entry covers the settings: STARTUP.INI, the *.INI files of the User folder that
  // STARTUP.INI names, and the listed files of the program folder.
  if (w.SrcList->count() > 6 && w.SrcList->item(6)->checkState() == Qt::Checked) {
    const QString app = AppDir();
    includes << app + QStringLiteral("\\STARTUP.INI");
    // The main window's STARTUP.INI is read when there is one; otherwise the file is opened here
    // and closed when `own` goes out of scope.
    TIniFile* startup = fmMain ? fmMain->StartupIni() : nullptr;
    std::unique_ptr<TIniFile> own;
    if (!startup) {
      own = std::make_unique<TIniFile>(app + QStringLiteral("/STARTUP.INI"));
      startup = own.get();
    }
    includes << startup->ReadString(QStringLiteral("Directories"), QStringLiteral("User"), QString()) +
                    QStringLiteral("\\*.INI");
    for (const char* f : {"\\ENVELOPE.*", "\\LABELS.*", "\\REPORT.*", "\\REPORT1.*", "\\USERDCT.TXT"})
      includes << app + QLatin1String(f);
  }
  // Entries from the include tree come after the source list.
  includes << TfmDataBackup::ListTexts(w.BackupIncludeTree);
  UBackup.IncludeNames = includes;
  SetLog(w.BackupCreateLogCheck->isChecked(), QStringLiteral("Backup "));
  if (UBackup.BackupMode == BM_Special) {
    // The date is read only in special mode, taken from midnight of the day typed.
    UBackup.SpecialBackupDate = QDateTime(TfmDataBackup::ShortDate(w.BackupSpecialDateEdit->text()), QTime(0, 0));
  }
  UBackup.VerifyDuringBackup = w.BackupVerifyCheck->isChecked();
  UBackup.KeepArchiveFlags = w.BackupKeepArchiveFlagsCheck->isChecked();
  // Erasing needs both the tick and the confirmation. ConfirmEraseTarget runs last because it
  // compares the destination and IncludeNames set above.
  UBackup.EraseTargetDir = w.BackupEraseTargetCheck->isChecked() && ConfirmEraseTarget();
  return UBackup.Backup();
}

int TStatusForm::DoRestore() {
  TfmDataBackup& w = *wizard_;
  const QString set = w.RestoreSetEdit->text();
  // The set's path is split, so "/srv/sets/MON.001" gives base "MON" and destination "/srv/sets/".
  UBackup.ArchiveBaseName = SetBaseName(set);
  UBackup.BackupDestination = PathFolderPart(set);
  // An empty password means the archive is treated as unencrypted.
  UBackup.EncryptData = !w.RestorePasswordEdit->text().isEmpty();
  UBackup.EncryptKey = w.RestorePasswordEdit->text();
  // Only the entries chosen on the wizard's restore page are restored.
  UBackup.IncludeNames = w.RestoreSelection;
  SetLog(w.RestoreCreateLogCheck->isChecked(), QStringLiteral("Restore "));
  // Unticking "restore to original" sends files to RestoreTo instead.
  UBackup.RedirectRestore = !w.RestoreToOriginalCheck->isChecked();
  UBackup.RestoreAttributes = w.RestoreAttributesCheck->isChecked();
  UBackup.RestoreMode = TRestoreMode(std::clamp(TfmDataBackup::ItemIndex(w.RestoreModeGroup), 0, 2));
  UBackup.RestoreTo = w.RestoreLocationEdit->text();
  UBackup.BackupToTape = false;
  SetFtpTarget(UBackup, w.RestoreFromFTPCheck, w.RestoreHostname, w.RestorePort, w.restoreusername,
               w.restoreftppassword, w.restoreftpplainlogin);
  return UBackup.Restore();
}

int TStatusForm::DoVerify() {
  TfmDataBackup& w = *wizard_;
  const QString set = w.VerifySetEdit->text();
  // Verify sets no include list, restore target or restore mode, so UBackup keeps the
  // constructor's values for those.
  UBackup.ArchiveBaseName = SetBaseName(set);
  UBackup.BackupDestination = PathFolderPart(set);
  UBackup.EncryptData = !w.VerifyPasswordEdit->text().isEmpty();
  UBackup.EncryptKey = w.VerifyPasswordEdit->text();
  SetLog(w.VerifyCreateLogCheck->isChecked(), QStringLiteral("Verify "));
  UBackup.BackupToTape = false;
  SetFtpTarget(UBackup, w.verifyftpcheck, w.verifyhostname, w.verifyport, w.verifyusername, w.verifyftppassword,
               w.verifyftpplainlogin);
  return UBackup.Verify();
}

void TStatusForm::BindEvents() {
  UBackup.OnStartFileScan = [this](const QString& name, TReaction& r) {
    // Scan callbacks request an abort through r as soon as aborting_ is set; the start and end
    // callbacks return before touching the display.
    if (aborting_) {
      r = AW_ABORT;
      return;
    }
    StatusBar->showMessage(QStringLiteral("Retrieving file listing..."));
    ProgressBar->hide();
    Animate->show();
    CurrentDirectoryLabel->setText(name);
    // repaint draws now rather than when the event loop next runs.
    repaint();
  };
  UBackup.OnScanNextDir = [this](const QString& folder, TReaction& r) {
    CurrentDirectoryLabel->setText(folder);
    if (aborting_) r = AW_ABORT;
  };
  UBackup.OnScanNextFile = [this](const QString& name, TReaction& r) {
    CurrentFileLabel->setText(name);
    if (aborting_) r = AW_ABORT;
  };
  UBackup.OnEndFileScan = [this](const QString&, TReaction& r) {
    if (aborting_) {
      r = AW_ABORT;
      return;
    }
    CurrentDirectoryLabel->clear();
    CurrentFileLabel->clear();
    StatusBar->showMessage(QStringLiteral("Backup in progress..."));
    ShowProgress(true);
    // The destination folder is created before the first volume is written; an FTP target has no
    // local folder to create.
    if (!UBackup.BackupToFTP && !UBackup.BackupDestination.isEmpty()) ForceDirectories(UBackup.BackupDestination);
    timing_ = QDateTime::currentDateTime();
    repaint();
  };
  UBackup.OnExtStatistic = [this](const TExtBackupStatistic& s, bool& cancel) { ExtStatistic(s, cancel); };
  // Clearing archive bits reports only progress, so the counts and times keep what ExtStatistic
  // last showed.
  UBackup.OnResetAttributes = [this](const TExtBackupStatistic& s, bool& cancel) {
    const QString current = ShownName(s.CurrentFile);
    CurrentDirectoryLabel->setText(PathFolderPart(current));
    CurrentFileLabel->setText(PathFilePart(current));
    ShowPercent(s.Percent);
    if (minimized_)
      QApplication::setApplicationDisplayName(QLatin1String(kBackupInternalName) + QStringLiteral(" - ") +
                                              QString::number(s.Percent) + QLatin1Char('%'));
    if (aborting_) cancel = true;
  };
  UBackup.OnNextBlock = [this](const QString&, qint64 done, qint64 total) {
    FileProgressBar->setRange(0, 100);
    // For example, 3 of 12 blocks gives 25%. processEvents keeps the window and the Abort button
    // responsive during long files.
    FileProgressBar->setValue(total > 0 ? int(done * 100 / total) : 0);
    QCoreApplication::processEvents();
  };
  UBackup.OnNextDisk = [this](int diskNo, int& reaction) {
    DisksLabel->setText(QString::number(diskNo));
    const int answer = MessageDlgCaption(
        wizard_ ? wizard_->Caption() : Caption(),
        QStringLiteral("Please insert ") + (UBackup.BackupToTape ? QStringLiteral("tape") : QStringLiteral("disk")) +
            QLatin1Char(' ') + QString::number(diskNo) + QLatin1Char('.'),
        mtInformation, mbOKCancel);
    // Cancel stops the run at the disk change and sets aborting_, so FinishRun reports the run as
    // aborted.
    if (answer == mrCancel) {
      reaction = AW_ABORT;
      aborting_ = true;
    }
  };
  const auto skip = [this]() {
    if (!wizard_) return false;
    // Only backup and restore have a skip-locked-files option; verify, and any run without a
    // wizard, always asks.
    if (OperationMode == 0) return wizard_->BackupSkipLocksCheck->isChecked();
    if (OperationMode == 1) return wizard_->RestoreSkipLocksCheck->isChecked();
    return false;
  };
  UBackup.OnCantOpenFile = [this, skip](const QString& name, TReaction& r) {
    r = AskFile(QStringLiteral("Unable to open file,\n"), name, skip());
  };
  UBackup.OnCantReadFromFile = [this, skip](const QString& name, TReaction& r) {
    r = AskFile(QStringLiteral("Unable to read from file,\n"), name, skip());
  };
}

TReaction TStatusForm::AskFile(const QString& text, const QString& name, bool skipLocks) {
  // With skipping on, the file is passed over without a question.
  if (skipLocks) return AW_IGNORE;
  const int answer = MessageDlgCaption(wizard_ ? wizard_->Caption() : Caption(), text + ShownName(name), mtInformation,
                                       mbAbortRetryIgnore);
  if (answer == mrAbort) {
    // Abort also sets aborting_, so the callbacks that follow keep asking the engine to stop.
    aborting_ = true;
    return AW_ABORT;
  }
  // Any answer other than Abort or Retry ignores the file.
  return answer == mrRetry ? AW_RETRY : AW_IGNORE;
}

void TStatusForm::ExtStatistic(const TExtBackupStatistic& s, bool& cancel) {
  const QString current = ShownName(s.CurrentFile);
  CurrentDirectoryLabel->setText(PathFolderPart(current));
  CurrentFileLabel->setText(PathFilePart(current));
  // A restore counts the bytes it wrote; a backup or verify counts the bytes it read.
  const qint64 processed = OperationMode == 1 ? s.BytesWritten : s.BytesRead;
  BytesProcessedLabel->setText(SizeText64(processed));
  qint64 remaining = s.TotalBytes - processed;
  // At 100% nothing remains, even when the totals disagree.
  if (remaining < 0 || s.Percent == 100) remaining = 0;
  BytesRemainingLabel->setText(SizeText64(remaining));
  const qint64 elapsedMs = timing_.msecsTo(QDateTime::currentDateTime());
  TimeProcessedLabel->setText(Hms(elapsedMs / 1000));
  // Before any percentage the estimate shows one hour; after that it scales the elapsed time by
  // what is left. For example, 25% after 60 s gives 75 × 60000 / 25 ms = 180 s, shown as 00:03:00.
  TimeRemainingLabel->setText(s.Percent == 0 ? Hms(3600)
                                             : Hms(qint64((100.0 - s.Percent) * elapsedMs / s.Percent / 1000)));
  // Shows bytes per minute: 30 MB processed in 90 s shows as 20 MB/min.
  SpeedLabel->setText(elapsedMs > 0 ? SizeText64(qRound64(processed / (elapsedMs / 60000.0))) + QStringLiteral("/min")
                                    : QStringLiteral("0/min"));
  // Read over written: 300 bytes read and stored as 100 show 1:3.0, and nothing written shows
  // 1:0.0.
  const double ratio = s.BytesWritten == 0 ? 0.0 : double(s.BytesRead) / double(s.BytesWritten);
  CompressionLabel->setText(QStringLiteral("1:") + QString::asprintf("%3.1f", ratio));
  ShowPercent(s.Percent);
  // The statistic comes as each file is done: its bar is full (a restore
  // or verify reports no blocks of a file on the way).
  FileProgressBar->setValue(FileProgressBar->maximum());
  const QString wizardCaption = wizard_ ? wizard_->Caption() : Caption();
  // While minimised, the percentage goes into the application name; once the window is restored,
  // the wizard's caption comes back.
  if (minimized_) {
    QApplication::setApplicationDisplayName(QLatin1String(kBackupInternalName) + QStringLiteral(" - ") +
                                            QString::number(s.Percent) + QLatin1Char('%'));
  } else if (QApplication::applicationDisplayName() != wizardCaption) {
    QApplication::setApplicationDisplayName(wizardCaption);
  }
  if (aborting_) cancel = true;
}

void TStatusForm::ShowPercent(int percent) {
  ProgressBar->setValue(percent);
  PercentLabel->setText(QString::number(percent) + QLatin1Char('%'));
}

void TStatusForm::FinishRun() {
  // View Log appears only when a log was asked for and its file is there.
  if (UBackup.LogFileMode != LFM_NoLog && QFile::exists(PathMap::toLocal(UBackup.LogFileName))) ViewLogButton->show();
  Animate->hide();
  ProgressBar->hide();
  // The last percentage the engine gave may be that of clearing the files'
  // archive bits, counted every 500 files: a run that completed shows all
  // of its work done.
  const bool completed = result_ == 0 && !aborting_;
  if (completed) {
    ShowPercent(100);
    FileProgressBar->setValue(FileProgressBar->maximum());
  }
  // The Abort button becomes the way to close the window; AbortClick tells the two roles apart by
  // finished_.
  AbortButton->setText(QStringLiteral("Close"));
  AbortButton->setAccessibleName(QStringLiteral("Close"));
  AbortButton->setEnabled(true);
  const QString wizardCaption = wizard_ ? wizard_->Caption() : Caption();
  QApplication::setApplicationDisplayName(wizardCaption);
  const QString text = QLatin1String(kOperationNames[std::clamp(OperationMode, 0, 2)]) + QStringLiteral(" has ") +
                       (completed ? QStringLiteral("completed.") : QStringLiteral("been aborted."));
  StatusBar->showMessage(text);
  // A result of 0 reached after an abort shows "been aborted" in an information box, not an error.
  if (result_ == 0)
    MessageDlgCaption(Caption(), text, mtInformation, mbOK);
  else {
    // Reading an archive, 14 stands for a password that decodes nothing as
    // much as for one that is too short.
    QString why = result_ == 14 && OperationMode != 0 ? UBackErrorText(14) + QLatin1Char('.')
                                                      : TFtpMedium::ResultMessage(result_);
    // A file that could not be read names the cause (a damaged block, a
    // missing volume), and so does an archive whose catalogue could not be
    // read; the log lists every file.
    if (result_ == 9 && OperationMode != 0) {
      // The first file error is preferred; the run's error covers an archive whose catalogue could
      // not be read.
      const QString cause = UBackup.FirstFileError().isEmpty() ? UBackup.RunError() : UBackup.FirstFileError();
      if (!cause.isEmpty()) why += QStringLiteral("\n\n") + cause;
    }
    MessageDlgCaption(Caption(), text + QStringLiteral("\n\n") + why, mtError, mbOK);
  }
  // From here FormCloseQuery lets the window close.
  finished_ = true;
}

void TStatusForm::AbortClick() {
  if (finished_) {
    Close();
    return;
  }
  // Abort only sets aborting_; the engine stops at its next callback, which answers AW_ABORT or
  // cancel. The button is disabled so the request cannot be made twice.
  if (MessageDlgCaption(QStringLiteral("Abort"), QStringLiteral("Click on Yes to confirm abort."), mtConfirmation,
                        mbYesNo) != mrYes)
    return;
  AbortButton->setEnabled(false);
  StatusBar->showMessage(QStringLiteral("Aborting..."));
  aborting_ = true;
}

// Closing from the title bar is refused while the run goes on.
void TStatusForm::FormCloseQuery(bool& canClose) { canClose = finished_; }

void TStatusForm::FormClose(TCloseAction& action) {
  // Puts back the application name saved before the run, shows the wizard again and returns the
  // main window to its saved state.
  QApplication::setApplicationDisplayName(appTitle_);
  if (wizard_) wizard_->PlacementWidget()->showNormal();
  if (mainWindow_) {
    mainWindow_->setWindowState(mainState_);
    mainWindow_->show();
  }
  (void)action;
}

void TStatusForm::ViewLogClick() {
  const QString log = PathMap::toLocal(UBackup.LogFileName);
  auto* viewer = new TViewLogForm(this, log);
  viewer->DoCreate();
  viewer->move(frameGeometry().center() - viewer->rect().center());
  // The viewer is created even when the log is gone, but shown only when the file exists.
  if (QFile::exists(log)) viewer->ShowModal();
  viewer->Free();
  // The log may have been deleted from the viewer, so the button follows whether the file still
  // exists.
  ViewLogButton->setVisible(QFile::exists(log));
}

TViewLogForm::TViewLogForm(QWidget* owner, const QString& logFile) : TForm(owner), logFile_(logFile) {
  setObjectName(QStringLiteral("ViewLogForm"));
  SetCaption(QStringLiteral("View Log"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  auto* l = new QVBoxLayout(this);
  LogText = Named(new QTextEdit(this), "LogText", QStringLiteral("View Log"));
  LogText->setReadOnly(true);
  LogText->setLineWrapMode(QTextEdit::NoWrap);
  LogText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  LogText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont mono(QStringLiteral("Monospace"));
  mono.setStyleHint(QFont::TypeWriter);
  LogText->setFont(mono);
  l->addWidget(LogText, 1);
  auto* b = new QHBoxLayout;
  b->addStretch();
  DeleteButton = Named(new QPushButton(QStringLiteral("Delete Log"), this), "DeleteButton");
  CloseButton = MakeModalButton(this, QStringLiteral("Close"), mrCancel, true, true);
  Named(CloseButton, "CloseButton");
  b->addWidget(DeleteButton);
  b->addWidget(CloseButton);
  l->addLayout(b);
  resize(640, 420);
  QFile f(logFile_);
  // The log is read once through TextFromAnsi; a file that cannot be opened leaves the text empty.
  if (f.open(QIODevice::ReadOnly)) LogText->setPlainText(TextFromAnsi(f.readAll()));
  connect(DeleteButton, &QPushButton::clicked, this, [this] {
    // Deleting only disables the button; the text stays on screen, and ViewLogClick hides View Log
    // once the viewer closes.
    QFile::remove(logFile_);
    DeleteButton->setEnabled(false);
  });
}

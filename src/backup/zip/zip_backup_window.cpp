/*
 * Builds the ZIP backup/restore window and runs both jobs from it. The Backup tab's choices become
 * a TZipWriter: StartBackupBtnClick takes the masks from SourceMasks and the extra-files box, adds
 * them, then closes the writer, while a TfmZipProgress window follows the writer's progress
 * callbacks. The Restore tab lists an archive with ListZip each time its path changes and extracts
 * it with ExtractZip. FormCreate must run after the constructor, because it fills defaults into
 * the widgets the constructor made and registers the kept choices with TFormStorage; FormClose
 * saves them. Failures arrive as TZipError and are shown in a message box.
 */
#include "backup/zip/zip_backup_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextStream>
#include <QVBoxLayout>

#include "backup/zip/zip_archive.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/control_names.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_storage.h"
#include "platform/win/ini_file.h"
#include "platform/win/paths.h"

// The destructor clears this pointer, but only when it points at the window being destroyed.
TfmZipBackup* fmZipBackup = nullptr;

namespace {

// The row order matters. The first six rows pair by index with kSourceKeys. The seventh has no key
// and is the user-configuration entry handled on its own in SourceMasks. The saved
// "SrcList_Checks" string is also positional.
const QStringList kSources = {
    QStringLiteral("Client Base Data"), QStringLiteral("Activity Calendar"), QStringLiteral("Imaging"),
    QStringLiteral("Mass Mailing"),     QStringLiteral("Documents"),         QStringLiteral("Shared"),
    QStringLiteral("User Configuration Files")};
// These are keys in the [Directories] section of the user ini, read through Dir. Index i names the
// folder of kSources[i].
const QStringList kSourceKeys = {QStringLiteral("Data"),     QStringLiteral("Contact"),  QStringLiteral("Imaging"),
                                 QStringLiteral("MassMail"), QStringLiteral("Document"), QStringLiteral("Shared")};
// These are the column headings of ContentsGrid. RestoreFilenameChange fills exactly these 13
// cells per row, in this order.
const QStringList kHeadings = {
    QStringLiteral("Name"),       QStringLiteral("Packed"),       QStringLiteral("Method"),
    QStringLiteral("Ratio (%)"),  QStringLiteral("CRC32"),        QStringLiteral("Attributes"),
    QStringLiteral("Format"),     QStringLiteral("Encrypted"),    QStringLiteral("Time Stamp"),
    QStringLiteral("Size"),       QStringLiteral("Version Made"), QStringLiteral("Version Needed"),
    QStringLiteral("Path")};

// Creates a named check box. A tooltip is set only when a hint is given.
QCheckBox* Check(QWidget* parent, const char* name, const QString& caption, const QString& hint = {}) {
  auto* c = Named(new QCheckBox(caption, parent), name);
  if (!hint.isEmpty()) c->setToolTip(hint);
  return c;
}

// The folder with a separator at its end: a backslash for Windows folders,
// a slash for local ones.
QString Slash(const QString& folder) {
  // Worked cases: "D:\Data" gives "D:\Data\", "/srv/tv" gives "/srv/tv/", and an empty folder
  // gives "\" because it does not start with '/'.
  if (folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/'))) return folder;
  return folder + (folder.startsWith(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\'));
}

}  // namespace

// A frameless dialog holding a file gauge, a label for the current file and an archive gauge.
// StartBackupBtnClick creates one per backup and deletes it when the click ends.
TfmZipProgress::TfmZipProgress(QWidget* owner) : TForm(owner) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setObjectName(QStringLiteral("fmZipProgress"));
  auto* l = new QVBoxLayout(this);
  ItemGauge = Named(new QProgressBar(this), "ItemGauge", QStringLiteral("File"));
  StatusLabel = Named(new QLabel(this), "StatusLabel", QStringLiteral("Status"));
  ArchiveGauge = Named(new QProgressBar(this), "ArchiveGauge", QStringLiteral("Archive"));
  l->addWidget(ItemGauge);
  l->addWidget(StatusLabel);
  l->addWidget(ArchiveGauge);
  resize(420, 120);
}

// Only builds and wires the two tabs. The default file name and the kept choices are set later in
// FormCreate.
TfmZipBackup::TfmZipBackup(QWidget* owner, TIniFile* startupIni, TIniFile* userIni, const QString& programDir)
    : TForm(owner), startupIni_(startupIni), userIni_(userIni), programDir_(programDir) {
  setObjectName(QStringLiteral("fmZipBackup"));
  SetCaption(QStringLiteral("ZIP Backup/Restore"));
  HelpContext = kZipBackupHelpContext;
  auto* root = new QVBoxLayout(this);
  PageControl1 = Named(new QTabWidget(this), "PageControl1");
  root->addWidget(PageControl1);

  // --- Backup tab
  auto* backup = new QWidget;
  backup->setObjectName(QStringLiteral("TabBackup"));
  auto* bl = new QGridLayout(backup);
  auto* srcGroup = Named(new QGroupBox(QStringLiteral("Source Files To Backup"), backup), "SrcGroup",
                         QStringLiteral("Source Files To Backup"));
  auto* sg = new QVBoxLayout(srcGroup);
  SrcList = Named(new QListWidget(srcGroup), "SrcList", QStringLiteral("Source Files To Backup"));
  SrcList->setToolTip(QStringLiteral("Checked = include in backup\nUnchecked = exclude from backup"));
  for (const QString& s : kSources) {
    auto* item = new QListWidgetItem(s, SrcList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
  sg->addWidget(SrcList);
  FilesToBackup = Named(new QPlainTextEdit(srcGroup), "FilesToBackup", QStringLiteral("Additional files"));
  FilesToBackup->setToolTip(QStringLiteral(
      "Additional folders and/or file paths to include in backup\n(use /S at end of line to include subfolders)"));
  sg->addWidget(FilesToBackup);
  // The source group fills rows 0 to 5 of column 0. Column 1 holds one control row per grid row,
  // and row 6 carries the buttons across both columns.
  bl->addWidget(srcGroup, 0, 0, 6, 1);

  auto* descLabel = new QLabel(QStringLiteral("&Description "), backup);
  BackupDescription = Named(new QLineEdit(QStringLiteral("Tarvico ZIP Backup"), backup), "BackupDescription",
                            QStringLiteral("&Description "));
  descLabel->setBuddy(BackupDescription);
  auto* descRow = new QHBoxLayout;
  descRow->addWidget(descLabel);
  descRow->addWidget(BackupDescription);
  bl->addLayout(descRow, 0, 1);

  auto* fileGroup = Named(new QGroupBox(QStringLiteral("Backup File Name"), backup), "FileGroup",
                          QStringLiteral("Backup File Name"));
  auto* fg = new QHBoxLayout(fileGroup);
  FilenameEdit1 = Named(new QLineEdit(fileGroup), "FilenameEdit1", QStringLiteral("Backup File Name"));
  auto* browse = Named(new QPushButton(QStringLiteral("..."), fileGroup), "FilenameEdit1Btn", QStringLiteral("Browse"));
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString f = QFileDialog::getSaveFileName(this, QStringLiteral("Backup File Name"),
                                                   PathMap::toLocal(FilenameEdit1->text()));
    if (!f.isEmpty()) FilenameEdit1->setText(f);
  });
  fg->addWidget(FilenameEdit1);
  fg->addWidget(browse);
  bl->addWidget(fileGroup, 1, 1);

  auto* compRow = new QHBoxLayout;
  auto* compLabel = new QLabel(QStringLiteral("Compression"), backup);
  CBCompression = Named(new QComboBox(backup), "CBCompression", QStringLiteral("Compression"));
  // The item order must match kMethods in StartBackupBtnClick, which maps by index. Best is not
  // offered.
  CBCompression->addItems({QStringLiteral("Normal"), QStringLiteral("Fast"), QStringLiteral("Superfast"),
                           QStringLiteral("Maximum")});
  CBCompression->setToolTip(QStringLiteral("Compression Method"));
  compLabel->setBuddy(CBCompression);
  compRow->addWidget(compLabel);
  compRow->addWidget(CBCompression);
  bl->addLayout(compRow, 2, 1);

  auto* keyRow = new QHBoxLayout;
  CBEncryptData = Check(backup, "CBEncryptData", QStringLiteral("Password Protect"),
                        QStringLiteral("Encrypt Backup Data With A Password or Key"));
  EDEncryptKey = Named(new QLineEdit(backup), "EDEncryptKey", QStringLiteral("Encryption Key"));
  EDEncryptKey->setEchoMode(QLineEdit::Password);
  EDEncryptKey->setMaxLength(20);
  EDEncryptKey->setToolTip(QStringLiteral("Enter Encryption Key/Password"));
  // The key field stays hidden until Password Protect is checked, through CBEncryptDataClick.
  EDEncryptKey->setVisible(false);
  keyRow->addWidget(CBEncryptData);
  keyRow->addWidget(EDEncryptKey);
  bl->addLayout(keyRow, 3, 1);
  connect(CBEncryptData, &QCheckBox::toggled, this, [this] { CBEncryptDataClick(); });

  auto* opts = new QGridLayout;
  CBLogFile = Check(backup, "CBLogFile", QStringLiteral("Create Log File"), QStringLiteral("Create A Log Of Activity"));
  CBStripDrive = Check(backup, "CBStripDrive", QStringLiteral("Strip Drive Letter"),
                       QStringLiteral("Do Not Store The Drive Letter Of File Names"));
  CBStripPath = Check(backup, "CBStripPath", QStringLiteral("Strip Path"), QStringLiteral("Do Not Store The Folder Name"));
  CBRecurseSubdirectories = Check(backup, "CBRecurseSubdirectories", QStringLiteral("Recurse Subdirectories"));
  CBFreshenFiles = Check(backup, "CBFreshenFiles", QStringLiteral("Freshen Files"));
  CBReplaceFiles = Check(backup, "CBReplaceFiles", QStringLiteral("Replace Files"));
  CBRemoveDots = Check(backup, "CBRemoveDots", QStringLiteral("Remove Dots"));
  QList<QCheckBox*> boxes{CBLogFile, CBStripDrive, CBStripPath, CBRecurseSubdirectories, CBFreshenFiles, CBReplaceFiles, CBRemoveDots};
  // Places two boxes per row, at row i/2 and column i%2. For example, Remove Dots (index 6) lands
  // at row 3, column 0.
  for (int i = 0; i < boxes.size(); ++i) opts->addWidget(boxes[i], i / 2, i % 2);
  bl->addLayout(opts, 4, 1);

  auto* spanRow = new QHBoxLayout;
  AllowSpanning = Check(backup, "AllowSpanning", QStringLiteral("A&llow Spanning"),
                        QStringLiteral("Allow the archive to span across multiple removeable discs."));
  auto* sizeLabel = new QLabel(QStringLiteral("Image Size"), backup);
  SpanThreshold = Named(new QSpinBox(backup), "SpanThreshold", QStringLiteral("Image Size"));
  // The upper bound still fits in the spin box's int. The field stays disabled until Allow
  // Spanning is checked, through AllowSpanningClick.
  SpanThreshold->setRange(0, 2000000000);
  SpanThreshold->setSingleStep(1000);
  SpanThreshold->setValue(1440000);
  SpanThreshold->setEnabled(false);
  SpanThreshold->setToolTip(QStringLiteral(
      "Size in bytes of each spanned file: a value greater than 0 makes multiple spanned files in the destination "
      "folder, 0 one spanned file.\nFor a removable disk give the media size (1,440,000 for a 3.5\" floppy)."));
  sizeLabel->setBuddy(SpanThreshold);
  spanRow->addWidget(AllowSpanning);
  spanRow->addWidget(sizeLabel);
  spanRow->addWidget(SpanThreshold);
  bl->addLayout(spanRow, 5, 1);
  connect(AllowSpanning, &QCheckBox::toggled, this, [this] { AllowSpanningClick(); });

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  StartBackupBtn = Named(new QPushButton(QStringLiteral("&Start Backup"), backup), "StartBackupBtn");
  CloseBtn = Named(new QPushButton(QStringLiteral("Close"), backup), "CloseBtn");
  buttons->addStretch();
  buttons->addWidget(StartBackupBtn);
  buttons->addWidget(CloseBtn);
  buttons->addStretch();
  bl->addLayout(buttons, 6, 0, 1, 2);
  connect(StartBackupBtn, &QPushButton::clicked, this, [this] { StartBackupBtnClick(); });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); Close(); });
  PageControl1->addTab(backup, QStringLiteral("&Backup"));

  // --- Restore tab
  auto* restore = new QWidget;
  restore->setObjectName(QStringLiteral("TabRestore"));
  auto* rl = new QVBoxLayout(restore);
  auto* fromGroup = Named(new QGroupBox(QStringLiteral("Restore From"), restore), "RestoreFromGroup",
                          QStringLiteral("Restore From"));
  auto* fromLayout = new QGridLayout(fromGroup);
  RestoreFilename = Named(new QLineEdit(fromGroup), "RestoreFilename", QStringLiteral("Restore From"));
  RestoreFilename->setToolTip(QStringLiteral(
      "The path and file name of the archive file to restore from.\nIf archive spans multiple disks do not include file extension."));
  auto* pick = Named(new QPushButton(QStringLiteral("..."), fromGroup), "RestoreFilenameBtn", QStringLiteral("Select Archive File"));
  connect(pick, &QPushButton::clicked, this, [this] {
    const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("Select Archive File"), QString(),
                                                   QStringLiteral("Tarvico Backup Disk 1 (*.001);;All Files (*)"));
    if (!f.isEmpty()) RestoreFilename->setText(f);
  });
  SelectFilesBtn = Named(new QPushButton(QStringLiteral("Select &Files"), fromGroup), "SelectFilesBtn");
  SelectFilesBtn->setEnabled(false);  // the whole archive is restored
  auto* keyLabel = new QLabel(QStringLiteral("Encryption Key"), fromGroup);
  EncryptionKeyRestore = Named(new QLineEdit(fromGroup), "EncryptionKeyRestore", QStringLiteral("Encryption Key"));
  EncryptionKeyRestore->setEchoMode(QLineEdit::Password);
  keyLabel->setBuddy(EncryptionKeyRestore);
  fromLayout->addWidget(RestoreFilename, 0, 0);
  fromLayout->addWidget(pick, 0, 1);
  fromLayout->addWidget(SelectFilesBtn, 0, 2);
  fromLayout->addWidget(keyLabel, 1, 0);
  fromLayout->addWidget(EncryptionKeyRestore, 1, 1, 1, 2);
  rl->addWidget(fromGroup);
  // Every edit of the path lists the archive again, so the grid and the Start Restore button
  // always follow what is typed.
  connect(RestoreFilename, &QLineEdit::textChanged, this, [this] { RestoreFilenameChange(); });

  auto* dest = Named(new QGroupBox(QStringLiteral("Destination"), restore), "RGDestination", QStringLiteral("Destination"));
  auto* dl = new QHBoxLayout(dest);
  OriginalLocation = Named(new QRadioButton(QStringLiteral("&Original Location"), dest), "OriginalLocation");
  AlternateLocation = Named(new QRadioButton(QStringLiteral("&Alternate Location"), dest), "AlternateLocation");
  OriginalLocation->setChecked(true);
  dl->addWidget(OriginalLocation);
  dl->addWidget(AlternateLocation);
  rl->addWidget(dest);
  AlternateGroup = Named(new QGroupBox(QStringLiteral("Alternate Location"), restore), "AlternateGroup",
                         QStringLiteral("Alternate Location"));
  auto* al = new QHBoxLayout(AlternateGroup);
  AlternateFolder = Named(new QLineEdit(AlternateGroup), "AlternateFolder", QStringLiteral("Alternate Location"));
  al->addWidget(AlternateFolder);
  AlternateGroup->setVisible(false);
  rl->addWidget(AlternateGroup);
  // The toggled state drives visibility directly, so the folder box shows only while Alternate
  // Location is selected.
  connect(AlternateLocation, &QRadioButton::toggled, AlternateGroup, &QWidget::setVisible);
  FilesSelectedLabel = Named(new QLabel(QStringLiteral("Files Selected To Restore"), restore), "FilesSelectedLabel");
  FilesSelectedLabel->setVisible(false);
  rl->addWidget(FilesSelectedLabel);
  ContentsGrid = Named(new QTableWidget(0, kHeadings.size(), restore), "ContentsGrid", QStringLiteral("Archive contents"));
  ContentsGrid->setHorizontalHeaderLabels(kHeadings);
  ContentsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  rl->addWidget(ContentsGrid);
  auto* rb = new QHBoxLayout;
  StartRestoreBtn = Named(new QPushButton(QStringLiteral("&Start Restore"), restore), "StartRestoreBtn");
  // RestoreFilenameChange enables this button once the path names an existing file that can be
  // listed.
  StartRestoreBtn->setEnabled(false);
  CloseBtn2 = Named(new QPushButton(QStringLiteral("&Close"), restore), "CloseBtn2");
  rb->addStretch();
  rb->addWidget(StartRestoreBtn);
  rb->addWidget(CloseBtn2);
  rb->addStretch();
  rl->addLayout(rb);
  connect(StartRestoreBtn, &QPushButton::clicked, this, [this] { StartRestoreBtnClick(); });
  connect(CloseBtn2, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); Close(); });
  PageControl1->addTab(restore, QStringLiteral("&Restore"));
  resize(760, 520);
}

TfmZipBackup::~TfmZipBackup() {
  if (fmZipBackup == this) fmZipBackup = nullptr;
}

// Returns an empty string when there is no user ini or the key is unset. SourceMasks treats a
// blank folder as an error.
QString TfmZipBackup::Dir(const QString& key) const {
  return userIni_ ? userIni_->ReadString(QStringLiteral("Directories"), key, QString()) : QString();
}

void TfmZipBackup::FormCreate() {
  CBCompression->setCurrentText(QStringLiteral("Normal"));
  // The default name is the DataBackup folder plus the date. For example, "D:\Backup" gives
  // "D:\Backup\TVBKP-yyyy-MM-dd.ZIP" with today's date.
  FilenameEdit1->setText(Slash(Dir(QStringLiteral("DataBackup"))) + QStringLiteral("TVBKP-") +
                         QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".ZIP"));
  // The choices are kept (not the placement, the key, the description or
  // the file name), applied when the window shows.
  FormStorage1 = new TFormStorage(this, QStringLiteral("ZipBackupWindow"));
  FormStorage1->SetStorePlacement(false);
  FormStorage1->Keep(
      TKept::Check, QStringLiteral("SrcList_Checks"), SrcList,
      [this](TFormStorage& st) {
        QString checks;
        // Writes one character per row. For example, "1101111" means only the third source is
        // unchecked.
        for (int i = 0; i < SrcList->count(); ++i) checks += SrcList->item(i)->checkState() == Qt::Checked ? '1' : '0';
        st.WriteString(QStringLiteral("SrcList_Checks"), checks);
      },
      [this](TFormStorage& st) {
        // When the value is missing, every row stays checked. Otherwise only as many rows as both
        // the list and the string hold are set.
        if (!st.ValueExists(QStringLiteral("SrcList_Checks"))) return;
        const QString checks = st.ReadString(QStringLiteral("SrcList_Checks"));
        for (int i = 0; i < SrcList->count() && i < checks.size(); ++i)
          SrcList->item(i)->setCheckState(checks[i] == QLatin1Char('1') ? Qt::Checked : Qt::Unchecked);
      });
  FormStorage1->Keep(
      TKept::Lines, QStringLiteral("FilesToBackup"), FilesToBackup,
      [this](TFormStorage& st) {
        // Blank lines are dropped when the lines are saved.
        st.WriteStrings(QStringLiteral("FilesToBackup"), FilesToBackup->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts));
      },
      [this](TFormStorage& st) {
        // The extra lines are loaded only when saved check states exist too. Otherwise the box
        // keeps what it has.
        if (st.ValueExists(QStringLiteral("SrcList_Checks")))
          FilesToBackup->setPlainText(st.ReadStrings(QStringLiteral("FilesToBackup")).join(QLatin1Char('\n')));
      });
  FormStorage1->Keep(
      TKept::Choice, QStringLiteral("CBCompression_Text"), CBCompression,
      [this](TFormStorage& st) { st.WriteString(QStringLiteral("CBCompression_Text"), CBCompression->currentText()); },
      [this](TFormStorage& st) {
        // The current text is the fallback, so a missing value leaves "Normal" from above.
        CBCompression->setCurrentText(st.ReadString(QStringLiteral("CBCompression_Text"), CBCompression->currentText()));
      });
  FormStorage1->KeepCheck(AllowSpanning);
  FormStorage1->Keep(
      TKept::Text, QStringLiteral("SpanThreshold_Value"), SpanThreshold,
      [this](TFormStorage& st) {
        st.WriteInteger(QStringLiteral("SpanThreshold_Value"), SpanThreshold->value());
        st.WriteBool(QStringLiteral("SpanThreshold_Enabled"), SpanThreshold->isEnabled());
      },
      [this](TFormStorage& st) {
        SpanThreshold->setValue(st.ReadInteger(QStringLiteral("SpanThreshold_Value"), SpanThreshold->value()));
        // The enabled state is stored on its own. When it is missing, the fallback follows whether
        // Allow Spanning is checked at the time of loading.
        SpanThreshold->setEnabled(st.ReadBool(QStringLiteral("SpanThreshold_Enabled"), AllowSpanning->isChecked()));
      });
  for (QCheckBox* c : {CBLogFile, CBStripDrive, CBStripPath, CBRemoveDots, CBReplaceFiles, CBFreshenFiles, CBRecurseSubdirectories})
    FormStorage1->KeepCheck(c);
  FormStorage1->KeepChoice(PageControl1, QStringLiteral("PageControl1_TabIndex"));
  FormStorage1->SetActive(true);
}

void TfmZipBackup::FormShow() {}

// Writes every kept value. FormClose calls this, so the choices persist whenever the window
// closes.
void TfmZipBackup::SaveState() { FormStorage1->SaveKept(); }

void TfmZipBackup::FormClose(TCloseAction&) { SaveState(); }

void TfmZipBackup::CBEncryptDataClick() { EDEncryptKey->setVisible(CBEncryptData->isChecked()); }

void TfmZipBackup::AllowSpanningClick() { SpanThreshold->setEnabled(AllowSpanning->isChecked()); }

// Each checked keyed source adds "<folder>\*.*". The user-configuration row adds STARTUP.INI from
// the program folder, "*.INI" from the user folder when the startup ini names one, and a fixed set
// of program-folder patterns. A checked source with a blank folder throws TZipError.
QStringList TfmZipBackup::SourceMasks() const {
  QStringList masks;
  for (int i = 0; i < SrcList->count(); ++i) {
    if (SrcList->item(i)->checkState() != Qt::Checked) continue;
    if (i < kSourceKeys.size()) {
      // An unset folder would stand for the top of the drive.
      const QString folder = Dir(kSourceKeys[i]);
      if (folder.trimmed().isEmpty()) throw TZipError(QStringLiteral("No folder is set for ") + kSources[i]);
      masks << Slash(folder) + QStringLiteral("*.*");
      continue;
    }
    // Gives the program folder a trailing slash when it lacks one, so "/opt/tv" becomes
    // "/opt/tv/".
    const QString program = programDir_.endsWith(QLatin1Char('/')) ? programDir_ : programDir_ + QLatin1Char('/');
    const QString user = startupIni_ ? startupIni_->ReadString(QStringLiteral("Directories"), QStringLiteral("User"), QString())
                                     : QString();
    masks << program + QStringLiteral("STARTUP.INI");
    if (!user.isEmpty()) masks << Slash(PathMap::expandUserName(user)) + QStringLiteral("*.INI");
    for (const char* m : {"BROKERS.*", "ENVELOPE.*", "LABELS.*", "REPORT.*", "REPORT1.*", "USERDCT.TXT"})
      masks << program + QLatin1String(m);
  }
  return masks;
}

// The EndOfClick guard is built after busy, so it is destroyed first and its reference to busy is
// still valid. Its destructor runs on every way out of this method: the early return for C:, a
// normal finish, a caught error, or any other exception unwinding. Each time it restores the
// cursor, re-enables both buttons and deletes the progress window.
void TfmZipBackup::StartBackupBtnClick() {
  // 1.
  spannedPart_ = 1;
  StartBackupBtn->setEnabled(false);
  CloseBtn->setEnabled(false);
  progress_ = new TfmZipProgress(this);
  progress_->show();
  TBusyCursor busy;
  struct EndOfClick {  // 12.
    TfmZipBackup* w;
    TBusyCursor& busy;
    ~EndOfClick() {
      busy.Restore();
      w->StartBackupBtn->setEnabled(true);
      w->CloseBtn->setEnabled(true);
      w->progress_->hide();
      delete w->progress_;
      w->progress_ = nullptr;
    }
  } end{this, busy};

  // 2.-7.
  static const TZipCompression kMethods[] = {TZipCompression::Normal, TZipCompression::Fast, TZipCompression::Superfast,
                                             TZipCompression::Maximum};
  // An index of -1 (nothing selected) is clamped to 0, which means Normal. The combo's four items
  // match the four entries of kMethods.
  const TZipCompression method = kMethods[std::max(0, CBCompression->currentIndex())];
  // With spanning off the threshold is 0, so TZipWriter adds to an existing archive instead of
  // making a new one.
  const qint64 threshold = AllowSpanning->isChecked() ? SpanThreshold->value() : 0;
  QString logName;
  // The log always goes to the DataBackup folder under today's date, whatever archive name was
  // chosen.
  if (CBLogFile->isChecked())
    logName = Slash(Dir(QStringLiteral("DataBackup"))) + QStringLiteral("TVBKP-") +
              QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".LOG");
  TZipStoreOptions o;
  o.Recurse = CBRecurseSubdirectories->isChecked();
  o.StripDrive = CBStripDrive->isChecked();
  o.StripPath = CBStripPath->isChecked();
  o.RemoveDots = CBRemoveDots->isChecked();
  o.Replace = CBReplaceFiles->isChecked();
  o.Freshen = CBFreshenFiles->isChecked();
  QString password;
  if (CBEncryptData->isChecked()) {
    // With an empty key the backup still goes ahead, unencrypted. Unchecking the box also hides
    // the key field through its toggled connection.
    if (EDEncryptKey->text().isEmpty()) {
      busy.Restore();
      MessageDlg(QStringLiteral("ERROR:  No Encryption Key! Encryption Disabled"), mtWarning, {mbOK});
      CBEncryptData->setChecked(false);
    } else {
      password = EDEncryptKey->text();
    }
  }
  // 8.
  const QString name = FilenameEdit1->text().trimmed();
  const QString upper = name.toUpper();
  // Only the exact names "C:" and "C:\" are refused, in any letter case because of toUpper. The
  // return runs before try, and the EndOfClick guard still restores the buttons.
  if (upper == QLatin1String("C:\\") || upper == QLatin1String("C:")) {
    busy.Restore();
    MessageDlg(QStringLiteral("ERROR! Cannot Write Top Level Folder C:\\"), mtError, {mbOK});
    return;
  }
  try {
    // The empty-name check sits inside try, so it is reported through the same error box as writer
    // failures.
    if (name.isEmpty()) throw TZipError(QStringLiteral("No backup file name given"));
    const QString local = PathMap::toLocal(name);
    std::unique_ptr<QFile> log;
    if (!logName.isEmpty()) {
      log = std::make_unique<QFile>(PathMap::toLocal(logName));
      // The log is opened for appending, so backups on the same day add to one file.
      if (!log->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        throw TZipError(QStringLiteral("Cannot write the log file ") + logName);
    }
    TZipWriter zip(local, method, password, BackupDescription->text(), threshold, o);
    zip.TableWaitMs = TableWaitMs;
    if (log)
      zip.OnLog = [&log](const QString& line) {
        log->write((QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) + line + QLatin1Char('\n')).toLocal8Bit());
      };
    // ProcessMessages keeps the window repainting during long writes. The null check guards
    // against progress_ being gone.
    zip.OnArchiveProgress = [this](int percent) {
      if (progress_) progress_->ArchiveGauge->setValue(percent);
      ProcessMessages();
    };
    zip.OnItemProgress = [this](const QString& file, int percent) {
      if (progress_) {
        progress_->ItemGauge->setValue(percent);
        progress_->StatusLabel->setText(file);
      }
      ProcessMessages();
    };
    // 9., 10.
    for (const QString& mask : SourceMasks()) zip.AddMask(mask);
    // Lines made only of spaces are skipped. The others are passed to AddMask as typed, untrimmed.
    for (const QString& line : FilesToBackup->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
      if (!line.trimmed().isEmpty()) zip.AddMask(line);
    // 11.
    const QStringList parts = zip.Close();
    // Records how many files Close reports as written.
    spannedPart_ = int(parts.size());
    busy.Restore();
    MessageDlg(QStringLiteral("ZIP Backup Completed"), mtInformation, {mbOK});
  } catch (const TZipError& e) {
    busy.Restore();
    MessageDlg(e.Message(), mtError, {mbOK});
  }
}

// Clears the grid first, so a path that is missing or unreadable leaves it empty.
void TfmZipBackup::RestoreFilenameChange() {
  ContentsGrid->setRowCount(0);
  const QString local = PathMap::toLocal(RestoreFilename->text().trimmed());
  // The path must be non-empty and name a regular file on disk. Otherwise the restore button stays
  // disabled and nothing is listed.
  const bool exists = !RestoreFilename->text().trimmed().isEmpty() && QFileInfo(local).isFile();
  StartRestoreBtn->setEnabled(exists);
  if (!exists) return;
  try {
    const QList<TZipEntry> entries = ListZip(local);
    ContentsGrid->setRowCount(int(entries.size()));
    for (int r = 0; r < entries.size(); ++r) {
      const TZipEntry& e = entries[r];
      const int cut = e.Name.lastIndexOf(QLatin1Char('/'));
      // The ratio is the saving in whole percent, with truncating integer division. For example,
      // Size 1000 and Packed 250 give 100 - 25 = 75. A Size of 0 shows "0", which avoids dividing
      // by zero.
      const QString ratio = e.Size > 0 ? QString::number(100 - e.Packed * 100 / e.Size) : QStringLiteral("0");
      // For "data/CLIENT.DAT", cut is 4, giving name "CLIENT.DAT" and path "data/". A name with no
      // '/' has cut -1, giving the whole name and an empty path. The CRC is shown as 8 zero-padded
      // uppercase hex digits. The Attributes and both version columns stay empty.
      const QStringList cells = {e.Name.mid(cut + 1), QString::number(e.Packed), e.Method, ratio,
                                 QStringLiteral("%1").arg(e.Crc, 8, 16, QLatin1Char('0')).toUpper(), QString(),
                                 QStringLiteral("ZIP"), e.Encrypted ? QStringLiteral("Yes") : QStringLiteral("No"),
                                 e.Time.toString(QStringLiteral("M/d/yyyy h:mm:ss AP")), QString::number(e.Size),
                                 QString(), QString(), e.Name.left(cut + 1)};
      for (int c = 0; c < cells.size(); ++c) ContentsGrid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
  } catch (const TZipError&) {
    StartRestoreBtn->setEnabled(false);  // not an archive (yet): nothing to list
  }
}

void TfmZipBackup::StartRestoreBtnClick() {
  const QString local = PathMap::toLocal(RestoreFilename->text().trimmed());
  QString target;
  // An empty target makes ExtractZip restore each entry to the place its stored name gives.
  // Alternate Location requires a folder before anything starts.
  if (AlternateLocation->isChecked()) {
    if (AlternateFolder->text().trimmed().isEmpty()) {
      MessageDlg(QStringLiteral("Please enter the alternate location to restore to"), mtError, {mbOK});
      return;
    }
    target = PathMap::toLocal(AlternateFolder->text().trimmed());
  }
  StartRestoreBtn->setEnabled(false);
  TBusyCursor busy;
  try {
    // The progress callback only pumps events, so the window stays responsive during extraction.
    ExtractZip(local, EncryptionKeyRestore->text(), target, [](const QString&, int) { ProcessMessages(); });
    busy.Restore();
    MessageDlg(QStringLiteral("ZIP Restore Completed"), mtInformation, {mbOK});
  } catch (const TZipError& e) {
    busy.Restore();
    MessageDlg(e.Message(), mtError, {mbOK});
  }
  // The button is re-enabled after either outcome.
  StartRestoreBtn->setEnabled(true);
}

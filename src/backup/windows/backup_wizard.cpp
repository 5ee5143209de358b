/*
 * Builds and drives a three-tab wizard (backup, restore, verify) in which each tab is a stack of
 * pages that Previous and Next step through. Next first checks the current page, picked out by its
 * object name; on the last page of a tab it opens a TStatusForm instead, which performs the run.
 * The constructor only builds and wires widgets. FormCreate must run afterwards: it fills the
 * source list, then restores the stored choices through TFormStorage, and FormClose saves them
 * again. Restore and verify read the archive's catalogue with a short-lived TUBackPro engine. For
 * a restore, that catalogue becomes a checkable tree, and RestoreSelection keeps the marked file
 * paths in sorted order for the run.
 */
#include "backup/windows/backup_wizard.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "backup/backup_errors.h"
#include "backup/blowfish.h"
#include "backup/engine/ubackpro.h"
#include "backup/media/backup_media.h"
#include "backup/windows/backup_paths.h"
#include "backup/windows/backup_status.h"
#include "backup/windows/file_sets.h"
#include "core/main/main_window.h"
#include "core/main/user_folders.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/child_window.h"
#include "platform/ui/control_names.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_storage.h"
#include "platform/win/ini_file.h"
#include "platform/win/paths.h"

// Points at the open wizard; the destructor and FormDestroy reset it only when it still points at
// this object, so a newer wizard's pointer is left alone.
TfmDataBackup* fmDataBackup = nullptr;

// Each caption becomes a radio button whose id is its index in items, so checkedId() gives that
// index directly, or -1 while no button is checked.
TBackupRadioGroup::TBackupRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent) {
  auto* l = new QVBoxLayout(this);
  group = new QButtonGroup(this);
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], this);
    // The accessible name is derived from the caption text, so screen readers announce each button
    // by its own caption.
    b->setAccessibleName(AccessibleCaption(items[i]));
    group->addButton(b, i);
    l->addWidget(b);
  }
}

// QButtonGroup::button returns nullptr for an id it does not hold, so an index outside the item
// range gives nullptr here.
QAbstractButton* TBackupRadioGroup::Button(int index) const { return group->button(index); }

namespace {

// Seven captions: the first six line up by index with the folder keys in SourceFolder, and the
// seventh is paired with the program folder in FillSourceList.
const char* const kSourceCaptions[] = {"Client Base Data", "Activity Calendar", "Imaging", "Mass Mailing",
                                       "Documents", "Shared", "User Configuration Files"};

// The caption already placed on the page for a box names it: the box becomes
// the caption's buddy.
void CaptionNames(QWidget* parent, const QString& caption, QWidget* box) {
  // Only direct children are searched, and labels that already have a buddy are skipped. Two boxes
  // with the same caption therefore each take the next free label, in the order the boxes are
  // made.
  for (QLabel* l : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
    if (!l->buddy() && l->text() == caption) {
      l->setBuddy(box);
      return;
    }
}

// The caption label must already be a child of parent when this is called, otherwise no buddy is
// found; the FTP boxes have no matching label on their page and get none.
QLineEdit* MakeEdit(QWidget* parent, const char* name, const QString& label, const QString& text = QString()) {
  auto* e = Named(new QLineEdit(text, parent), name, label);
  CaptionNames(parent, label, e);
  return e;
}

// Unlike MakeEdit, no separate accessible label is passed; the check box's own caption serves.
QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& caption, bool checked) {
  auto* c = Named(new QCheckBox(caption, parent), name);
  c->setChecked(checked);
  return c;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
  return Named(new QPushButton(caption, parent), name);
}

// Creates a word-wrapping label under parent; placing it in a layout is left to the caller.
QLabel* Label(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  return l;
}

// Besides enabling, the background is switched between the application's Base and Button colours,
// so a disabled box looks greyed. ValidateWizardPage tests isEnabled(), so this switch also
// decides whether a box is checked at all.
void SetEditEnabled(QLineEdit* e, bool on) {
  e->setEnabled(on);
  QPalette p = e->palette();
  p.setColor(QPalette::Base, on ? QApplication::palette().color(QPalette::Base)
                                : QApplication::palette().color(QPalette::Button));
  e->setPalette(p);
}

// Writes the trimmed text back only when it differs, so a box already trimmed is not reset.
// Example: "  C:\Bak " comes back as "C:\Bak" and the box then shows "C:\Bak".
QString TrimEdit(QLineEdit* e) {
  const QString t = e->text().trimmed();
  if (t != e->text()) e->setText(t);
  return t;
}

}  // namespace

// Returns the checked button's index, or -1 when none is checked.
int TfmDataBackup::ItemIndex(const TBackupRadioGroup* group) { return group->group->checkedId(); }
// An index with no button leaves the current choice as it is; for example, a stored 7 for the
// three-item compression group changes nothing.
void TfmDataBackup::SetItemIndex(TBackupRadioGroup* group, int index) {
  if (QAbstractButton* b = group->group->button(index)) b->setChecked(true);
}

// Collects the item texts in row order.
QStringList TfmDataBackup::ListTexts(const QListWidget* list) {
  QStringList r;
  for (int i = 0; i < list->count(); ++i) r << list->item(i)->text();
  return r;
}

// Builds every widget but fills no data; the source list and the stored choices are applied later
// by FormCreate.
TfmDataBackup::TfmDataBackup(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmDataBackup"));
  SetCaption(QStringLiteral("Data Backup/Restore"));
  HelpContext = kHelpContext;
  // Strips the minimise, maximise and context-help buttons; the window is also fixed at 720 by 500
  // further down.
  setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint));

  auto* outer = new QVBoxLayout(this);
  MainMenu = new QMenuBar(this);
  QMenu* file = MainMenu->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("File1"));
  OpenFileSet1 = file->addAction(QStringLiteral("&Open File Set"));
  OpenFileSet1->setObjectName(QStringLiteral("OpenFileSet1"));
  SaveFileSet1 = file->addAction(QStringLiteral("&Save File Set"));
  SaveFileSet1->setObjectName(QStringLiteral("SaveFileSet1"));
  file->addSeparator();
  Close1 = file->addAction(QStringLiteral("&Close"));
  Close1->setObjectName(QStringLiteral("Close1"));
  // Handing the menu bar to the layout keeps it above the content instead of inside the body.
  outer->setMenuBar(MainMenu);

  auto* body = new QHBoxLayout;
  ImagePanel = new QLabel(this);
  ImagePanel->setObjectName(QStringLiteral("ImagePanel"));
  ImagePanel->setFixedWidth(90);
  ImagePanel->setAutoFillBackground(true);
  ImagePanel->setAlignment(Qt::AlignCenter);
  // The panel's background colour is set per tab in tabChanged; autoFillBackground is what makes
  // that colour visible.
  ImagePanel->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(48, 48));
  body->addWidget(ImagePanel);
  WizardTabs = Named(new QTabWidget(this), "WizardTabs");
  WizardTabs->setDocumentMode(true);
  WizardTabs->addTab(buildBackupTab(), QStringLiteral("&Backup"));
  WizardTabs->addTab(buildRestoreTab(), QStringLiteral("&Restore"));
  WizardTabs->addTab(buildVerifyTab(), QStringLiteral("&Verify"));
  body->addWidget(WizardTabs, 1);
  outer->addLayout(body, 1);

  auto* buttons = new QHBoxLayout;
  // Hidden until LoadRestoreCatalog shows it while an archive catalogue is read.
  Animate = new QLabel(this);
  Animate->setObjectName(QStringLiteral("Animate"));
  Animate->setPixmap(style()->standardIcon(QStyle::SP_DirOpenIcon).pixmap(24, 24));
  Animate->hide();
  buttons->addWidget(Animate);
  buttons->addStretch();
  PrevButton = MakeButton(this, "PrevButton", QStringLiteral("&Previous Step"));
  NextButton = MakeButton(this, "NextButton", QStringLiteral("&Next Step"));
  // As the default button, Next answers Enter, so Enter also runs page validation and, on the last
  // page, the operation.
  NextButton->setDefault(true);
  CloseButton = MakeButton(this, "CloseButton", QStringLiteral("Close"));
  buttons->addWidget(PrevButton);
  buttons->addWidget(NextButton);
  buttons->addWidget(CloseButton);
  outer->addLayout(buttons);
  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setSizeGripEnabled(false);
  outer->addWidget(StatusBar);

  connect(PrevButton, &QPushButton::clicked, this, [this] { StepClick(false); });
  connect(NextButton, &QPushButton::clicked, this, [this] { StepClick(true); });
  connect(CloseButton, &QPushButton::clicked, this, [this] { Close(); });
  connect(Close1, &QAction::triggered, this, [this] { Close(); });
  // Opening or saving a file set can change the lists and boxes, so the buttons and titles are
  // refreshed afterwards.
  connect(OpenFileSet1, &QAction::triggered, this, [this] {
    LoadFileSet(*this, QString());
    UpdateWizardState();
  });
  connect(SaveFileSet1, &QAction::triggered, this, [this] {
    SaveFileSet(*this, QString());
    UpdateWizardState();
  });
  // Every tab switch goes through tabChanged, which sends the new tab back to its first page.
  connect(WizardTabs, &QTabWidget::currentChanged, this, [this](int i) { tabChanged(i); });
  // Wiring waits until all three tabs exist because some connections reach across tabs, such as
  // the restore-location browse starting from the restore-set box.
  wireDependentControls();
  setFixedSize(720, 500);
}

// Clears the global only when it still refers to this window.
TfmDataBackup::~TfmDataBackup() {
  if (fmDataBackup == this) fmDataBackup = nullptr;
}

// Adds four pages in a fixed order: the indexes must match backupTitles in UpdateWizardState, and
// the object names are what ValidateWizardPage switches on.
QWidget* TfmDataBackup::buildBackupTab() {
  auto* tab = new QWidget(this);
  auto* l = new QVBoxLayout(tab);
  BackupTitleLabel = new QLabel(tab);
  BackupTitleLabel->setObjectName(QStringLiteral("BackupTitleLabel"));
  // The bold, three-points-larger title font is copied by the restore and verify tabs, so this tab
  // must be built first.
  QFont big = BackupTitleLabel->font();
  big.setBold(true);
  big.setPointSize(big.pointSize() + 3);
  BackupTitleLabel->setFont(big);
  l->addWidget(BackupTitleLabel);
  BackupPages = new QStackedWidget(tab);
  BackupPages->setObjectName(QStringLiteral("BackupPages"));
  l->addWidget(BackupPages, 1);

  // BackupInclude
  auto* inc = new QWidget;
  inc->setObjectName(QStringLiteral("BackupInclude"));
  auto* incL = new QGridLayout(inc);
  // Stays empty here; FillSourceList adds the seven checkable rows whose check states are stored
  // by row number.
  SrcList = Named(new QListWidget(inc), "SrcList", QStringLiteral("What to back up"));
  SrcList->setToolTip(QStringLiteral("Checked = include in backup\nUnchecked = exclude from backup"));
  incL->addWidget(SrcList, 0, 0, 1, 2);
  // This label is not linked as a buddy; the list's accessible name comes only from the Named
  // call.
  incL->addWidget(Label(QStringLiteral("File to Include in Backup:"), inc), 1, 0, 1, 2);
  BackupIncludeTree = Named(new QListWidget(inc), "BackupIncludeTree", QStringLiteral("File to Include in Backup:"));
  BackupIncludeTree->setToolTip(QStringLiteral("Add additional files or entire folders to the list of files to backup"));
  incL->addWidget(BackupIncludeTree, 2, 0);
  auto* incB = new QVBoxLayout;
  BackupIncludeAddButton = MakeButton(inc, "BackupIncludeAddButton", QStringLiteral("&Add"));
  BackupIncludeRemoveButton = MakeButton(inc, "BackupIncludeRemoveButton", QStringLiteral("Re&move"));
  BackupIncludeClearButton = MakeButton(inc, "BackupIncludeClearButton", QStringLiteral("C&lear"));
  incB->addWidget(BackupIncludeAddButton);
  incB->addWidget(BackupIncludeRemoveButton);
  incB->addWidget(BackupIncludeClearButton);
  incB->addStretch();
  incL->addLayout(incB, 2, 1);
  BackupPages->addWidget(inc);

  // BackupExclude
  auto* exc = new QWidget;
  exc->setObjectName(QStringLiteral("BackupExclude"));
  auto* excL = new QGridLayout(exc);
  excL->addWidget(Label(QStringLiteral("Files to Exclude from Backup:"), exc), 0, 0, 1, 2);
  BackupExcludeTree = Named(new QListWidget(exc), "BackupExcludeTree", QStringLiteral("Files to Exclude from Backup:"));
  excL->addWidget(BackupExcludeTree, 1, 0);
  auto* excB = new QVBoxLayout;
  BackupExcludeAddButton = MakeButton(exc, "BackupExcludeAddButton", QStringLiteral("&Add"));
  BackupExcludeRemoveButton = MakeButton(exc, "BackupExcludeRemoveButton", QStringLiteral("Re&move"));
  BackupExcludeClearButton = MakeButton(exc, "BackupExcludeClearButton", QStringLiteral("C&lear"));
  excB->addWidget(BackupExcludeAddButton);
  excB->addWidget(BackupExcludeRemoveButton);
  excB->addWidget(BackupExcludeClearButton);
  excB->addStretch();
  excL->addLayout(excB, 1, 1);
  BackupPages->addWidget(exc);

  // BackupWhere
  auto* where = new QWidget;
  where->setObjectName(QStringLiteral("BackupWhere"));
  auto* wL = new QGridLayout(where);
  const QString locLabel = QStringLiteral("Select a destination drive and optional directory for the backup:");
  wL->addWidget(Label(locLabel, where), 0, 0, 1, 2);
  // The location label was added just above, so MakeEdit can find it and make it this box's buddy.
  BackupLocationEdit = MakeEdit(where, "BackupLocationEdit", locLabel);
  wL->addWidget(BackupLocationEdit, 1, 0);
  BackupLocationBrowseButton = MakeButton(where, "BackupLocationBrowseButton", QStringLiteral("Bro&wse"));
  wL->addWidget(BackupLocationBrowseButton, 1, 1);
  const QString baseLabel = QStringLiteral("Select a base name for the backup set:");
  wL->addWidget(Label(baseLabel, where), 2, 0, 1, 2);
  BackupBaseNameEdit = MakeEdit(where, "BackupBaseNameEdit", baseLabel, QStringLiteral("My Backup"));
  wL->addWidget(BackupBaseNameEdit, 3, 0);
  wL->addWidget(Label(QStringLiteral("Max Segment size (KBytes)"), where), 4, 0);
  // Starts at "0"; the value is only stored and restored in this file, not interpreted.
  segsize = MakeEdit(where, "segsize", QStringLiteral("Max Segment size (KBytes)"), QStringLiteral("0"));
  wL->addWidget(segsize, 5, 0);
  wL->addWidget(Label(QStringLiteral("All selected files will be backed up to the destination drive & directory and will "
                                     "be placed in a single file identified by the base name. An extension will be "
                                     "appended to the base name indicating the disk number in the backup set."),
                      where),
                6, 0, 1, 2);
  // The FTP controls are created hidden but still wired in wireDependentControls, so their checked
  // state still enables and disables the visible location controls.
  backupToFTPCheck = MakeCheck(where, "backupToFTPCheck", QStringLiteral("Backup to FTP server"), false);
  backuphostnameedit = MakeEdit(where, "backuphostnameedit", QStringLiteral("Host name"));
  backupftpportnumber = MakeEdit(where, "backupftpportnumber", QStringLiteral("Port"), QStringLiteral("21"));
  backupftpusername = MakeEdit(where, "backupftpusername", QStringLiteral("User name"));
  backupftppassword = MakeEdit(where, "backupftppassword", QStringLiteral("Password"));
  backupftppassword->setEchoMode(QLineEdit::Password);
  backupftpplainlogin = MakeCheck(where, "backupftpplainlogin", QLatin1String(kPlainLoginCaption), false);
  for (QWidget* w : std::initializer_list<QWidget*>{backupToFTPCheck, backuphostnameedit, backupftpportnumber,
                                                    backupftpusername, backupftppassword, backupftpplainlogin})
    w->hide();
  // The stretch row below the controls keeps them packed at the top of the page.
  wL->setRowStretch(7, 1);
  BackupPages->addWidget(where);

  // BackupHow
  auto* how = new QWidget;
  how->setObjectName(QStringLiteral("BackupHow"));
  auto* hL = new QGridLayout(how);
  // Button ids 0 to 3 follow the caption order; the date box is enabled only while the checked id
  // equals BM_Special.
  BackupModeGroup = new TBackupRadioGroup(QStringLiteral("Backup Mode"),
                                    {QStringLiteral("Full"), QStringLiteral("Incremental"),
                                     QStringLiteral("Differential"), QStringLiteral("Files Dated <")},
                                    how);
  BackupModeGroup->setObjectName(QStringLiteral("BackupModeGroup"));
  // Defaults are the first mode and the second compression choice; stored values may replace both
  // in loadStoredState.
  SetItemIndex(BackupModeGroup, 0);
  hL->addWidget(BackupModeGroup, 0, 0);
  BackupSpecialDateEdit = MakeEdit(how, "BackupSpecialDateEdit", QStringLiteral("Files Dated <"));
  // Kept disabled until the special mode is clicked, so its empty text is not checked as a date.
  SetEditEnabled(BackupSpecialDateEdit, false);
  hL->addWidget(BackupSpecialDateEdit, 1, 0);
  BackupCompressionGroup = new TBackupRadioGroup(
      QStringLiteral("Compression"), {QStringLiteral("None"), QStringLiteral("Quick"), QStringLiteral("Max")}, how);
  BackupCompressionGroup->setObjectName(QStringLiteral("BackupCompressionGroup"));
  SetItemIndex(BackupCompressionGroup, 1);
  hL->addWidget(BackupCompressionGroup, 2, 0);
  auto* opts = new QGroupBox(QStringLiteral("Backup Options"), how);
  auto* oL = new QGridLayout(opts);
  BackupCreateLogCheck = MakeCheck(opts, "BackupCreateLogCheck", QStringLiteral("Create log file"), true);
  BackupUseEncryptionCheck = MakeCheck(opts, "BackupUseEncryptionCheck", QStringLiteral("Use Encryption"), false);
  BackupHiddenFilesCheck = MakeCheck(opts, "BackupHiddenFilesCheck", QStringLiteral("Backup Hidden && System Files"), false);
  BackupOpenFilesCheck = MakeCheck(opts, "BackupOpenFilesCheck", QStringLiteral("Backup Open Files"), true);
  BackupEraseTargetCheck = MakeCheck(opts, "BackupEraseTargetCheck", QStringLiteral("Erase Target Directory"), false);
  BackupSkipLocksCheck = MakeCheck(opts, "BackupSkipLocksCheck", QStringLiteral("Skip Locked Files"), false);
  BackupVerifyCheck = MakeCheck(opts, "BackupVerifyCheck", QStringLiteral("Verify During Backup"), true);
  BackupKeepArchiveFlagsCheck = MakeCheck(opts, "BackupKeepArchiveFlagsCheck", QStringLiteral("Keep Archive Flags"), false);
  int r = 0;
  // The eight option boxes fill two columns in list order: row r/2, column r%2. For example, the
  // fifth box (r = 4) lands in row 2, column 0.
  for (QCheckBox* c : {BackupCreateLogCheck, BackupUseEncryptionCheck, BackupHiddenFilesCheck, BackupOpenFilesCheck,
                       BackupEraseTargetCheck, BackupSkipLocksCheck, BackupVerifyCheck, BackupKeepArchiveFlagsCheck})
    oL->addWidget(c, r / 2, r % 2), ++r;
  // The options box spans the two rows taken by the mode group and the date box.
  hL->addWidget(opts, 0, 1, 2, 1);
  auto* pw = new QGridLayout;
  pw->addWidget(new QLabel(QStringLiteral("Encryption Password:"), how), 0, 0);
  BackupPasswordEdit = MakeEdit(how, "BackupPasswordEdit", QStringLiteral("Encryption Password:"));
  BackupPasswordEdit->setEchoMode(QLineEdit::Password);
  // Enabled only by the encryption toggle wired later; while disabled, the password is not
  // required.
  SetEditEnabled(BackupPasswordEdit, false);
  pw->addWidget(BackupPasswordEdit, 0, 1);
  pw->addWidget(new QLabel(QStringLiteral("Comment:"), how), 1, 0);
  BackupCommentEdit = MakeEdit(how, "BackupCommentEdit", QStringLiteral("Comment:"), QStringLiteral("Backup"));
  // The comment is capped at 255 characters when typed.
  BackupCommentEdit->setMaxLength(255);
  pw->addWidget(BackupCommentEdit, 1, 1);
  hL->addLayout(pw, 2, 1);
  BackupPages->addWidget(how);
  return tab;
}

// Builds three restore pages whose order must match restoreTitles; the title font is copied from
// the backup tab's title.
QWidget* TfmDataBackup::buildRestoreTab() {
  auto* tab = new QWidget(this);
  auto* l = new QVBoxLayout(tab);
  RestoreTitleLabel = new QLabel(tab);
  RestoreTitleLabel->setObjectName(QStringLiteral("RestoreTitleLabel"));
  RestoreTitleLabel->setFont(BackupTitleLabel->font());
  l->addWidget(RestoreTitleLabel);
  RestorePages = new QStackedWidget(tab);
  RestorePages->setObjectName(QStringLiteral("RestorePages"));
  l->addWidget(RestorePages, 1);

  auto* from = new QWidget;
  from->setObjectName(QStringLiteral("RestoreFrom"));
  auto* fL = new QGridLayout(from);
  const QString setLabel = QStringLiteral("Select backup set to restore from:");
  fL->addWidget(Label(setLabel, from), 0, 0, 1, 2);
  RestoreSetEdit = MakeEdit(from, "RestoreSetEdit", setLabel);
  fL->addWidget(RestoreSetEdit, 1, 0);
  RestoreSetBrowseButton = MakeButton(from, "RestoreSetBrowseButton", QStringLiteral("Bro&wse"));
  fL->addWidget(RestoreSetBrowseButton, 1, 1);
  fL->addWidget(new QLabel(QStringLiteral("Encryption Password:"), from), 2, 0);
  RestorePasswordEdit = MakeEdit(from, "RestorePasswordEdit", QStringLiteral("Encryption Password:"));
  RestorePasswordEdit->setEchoMode(QLineEdit::Password);
  fL->addWidget(RestorePasswordEdit, 3, 0);
  fL->addWidget(Label(QStringLiteral("The backup set is always contained on the first disk of the backup and has a .001 "
                                     "extension. Provide directory and filename for FTP service."),
                      from),
                4, 0, 1, 2);
  // Hidden FTP controls; wireDependentControls still ties the set-browse button and the connection
  // boxes to this check box.
  RestoreFromFTPCheck = MakeCheck(from, "RestoreFromFTPCheck", QStringLiteral("Restore from FTP server"), false);
  RestoreHostname = MakeEdit(from, "RestoreHostname", QStringLiteral("Host name"));
  RestorePort = MakeEdit(from, "RestorePort", QStringLiteral("Port"), QStringLiteral("21"));
  restoreusername = MakeEdit(from, "restoreusername", QStringLiteral("User name"));
  restoreftppassword = MakeEdit(from, "restoreftppassword", QStringLiteral("Password"));
  restoreftppassword->setEchoMode(QLineEdit::Password);
  restoreftpplainlogin = MakeCheck(from, "restoreftpplainlogin", QLatin1String(kPlainLoginCaption), false);
  for (QWidget* w : std::initializer_list<QWidget*>{RestoreFromFTPCheck, RestoreHostname, RestorePort,
                                                    restoreusername, restoreftppassword, restoreftpplainlogin})
    w->hide();
  fL->setRowStretch(5, 1);
  RestorePages->addWidget(from);

  auto* what = new QWidget;
  what->setObjectName(QStringLiteral("RestoreWhat"));
  auto* wL = new QGridLayout(what);
  RestoreDateLabel = new QLabel(QStringLiteral("Created: "), what);
  RestoreDateLabel->setObjectName(QStringLiteral("RestoreDateLabel"));
  wL->addWidget(RestoreDateLabel, 0, 0, 1, 2);
  wL->addWidget(new QLabel(QStringLiteral("Comment:"), what), 1, 0);
  RestoreCommentEdit = MakeEdit(what, "RestoreCommentEdit", QStringLiteral("Comment:"));
  // Read-only: LoadRestoreCatalog fills it with the comment stored in the archive.
  RestoreCommentEdit->setReadOnly(true);
  wL->addWidget(RestoreCommentEdit, 1, 1);
  wL->addWidget(new QLabel(QStringLiteral("Contents:"), what), 2, 0, 1, 2);
  // Named directly rather than through MakeEdit, so the "Contents:" label is linked by the
  // explicit CaptionNames call below.
  RestoreTree = Named(new QTreeWidget(what), "RestoreTree", QStringLiteral("Contents:"));
  CaptionNames(what, QStringLiteral("Contents:"), RestoreTree);
  RestoreTree->setHeaderHidden(true);
  RestoreTree->setSortingEnabled(true);
  RestoreTree->sortByColumn(0, Qt::AscendingOrder);
  // The window's eventFilter makes Space toggle marks in the tree and swallows letter keys.
  RestoreTree->installEventFilter(this);
  wL->addWidget(RestoreTree, 3, 0, 1, 2);
  RestorePages->addWidget(what);

  auto* how = new QWidget;
  how->setObjectName(QStringLiteral("RestoreHow"));
  auto* hL = new QGridLayout(how);
  const QString locLabel = QStringLiteral("Select location to restore to:");
  hL->addWidget(Label(locLabel, how), 0, 0, 1, 2);
  RestoreLocationEdit = MakeEdit(how, "RestoreLocationEdit", locLabel);
  hL->addWidget(RestoreLocationEdit, 1, 0);
  RestoreLocationBrowseButton = MakeButton(how, "RestoreLocationBrowseButton", QStringLiteral("Bro&wse"));
  hL->addWidget(RestoreLocationBrowseButton, 1, 1);
  auto* opts = new QGroupBox(QStringLiteral("Restore Options"), how);
  auto* oL = new QVBoxLayout(opts);
  // The log is off by default for restores, unlike backups; the attributes box starts checked.
  RestoreCreateLogCheck = MakeCheck(opts, "RestoreCreateLogCheck", QStringLiteral("Create Log File"), false);
  RestoreToOriginalCheck = MakeCheck(opts, "RestoreToOriginalCheck", QStringLiteral("Restore to Original Location"), false);
  RestoreSkipLocksCheck = MakeCheck(opts, "RestoreSkipLocksCheck", QStringLiteral("Skip Locked Files"), false);
  RestoreAttributesCheck = MakeCheck(opts, "RestoreAttributesCheck", QStringLiteral("Restore Attributes"), true);
  for (QCheckBox* c : {RestoreCreateLogCheck, RestoreToOriginalCheck, RestoreSkipLocksCheck, RestoreAttributesCheck})
    oL->addWidget(c);
  hL->addWidget(opts, 2, 0);
  // Ids 0 to 2 follow the captions; the first is the default.
  RestoreModeGroup = new TBackupRadioGroup(QStringLiteral("Restore Mode"),
                                     {QStringLiteral("All"), QStringLiteral("Newer Only"), QStringLiteral("Newer and New")},
                                     how);
  RestoreModeGroup->setObjectName(QStringLiteral("RestoreModeGroup"));
  SetItemIndex(RestoreModeGroup, 0);
  hL->addWidget(RestoreModeGroup, 2, 1);
  hL->setRowStretch(3, 1);
  RestorePages->addWidget(how);
  return tab;
}

// Builds two verify pages whose order must match verifyTitles in UpdateWizardState.
QWidget* TfmDataBackup::buildVerifyTab() {
  auto* tab = new QWidget(this);
  auto* l = new QVBoxLayout(tab);
  VerifyTitleLabel = new QLabel(tab);
  VerifyTitleLabel->setObjectName(QStringLiteral("VerifyTitleLabel"));
  VerifyTitleLabel->setFont(BackupTitleLabel->font());
  l->addWidget(VerifyTitleLabel);
  VerifyPages = new QStackedWidget(tab);
  VerifyPages->setObjectName(QStringLiteral("VerifyPages"));
  l->addWidget(VerifyPages, 1);

  auto* what = new QWidget;
  what->setObjectName(QStringLiteral("VerifyWhat"));
  auto* wL = new QGridLayout(what);
  const QString setLabel = QStringLiteral("Select backup set to verify:");
  wL->addWidget(Label(setLabel, what), 0, 0, 1, 2);
  VerifySetEdit = MakeEdit(what, "VerifySetEdit", setLabel);
  wL->addWidget(VerifySetEdit, 1, 0);
  VerifySetBrowseButton = MakeButton(what, "VerifySetBrowseButton", QStringLiteral("Bro&wse"));
  wL->addWidget(VerifySetBrowseButton, 1, 1);
  wL->addWidget(new QLabel(QStringLiteral("Encryption Password:"), what), 2, 0);
  VerifyPasswordEdit = MakeEdit(what, "VerifyPasswordEdit", QStringLiteral("Encryption Password:"));
  VerifyPasswordEdit->setEchoMode(QLineEdit::Password);
  wL->addWidget(VerifyPasswordEdit, 3, 0);
  wL->addWidget(Label(QStringLiteral("The backup set is always contained on the first disk of the backup and has a .001 "
                                     "extension."),
                      what),
                4, 0, 1, 2);
  verifyftpcheck = MakeCheck(what, "verifyftpcheck", QStringLiteral("Verify from FTP server"), false);
  verifyhostname = MakeEdit(what, "verifyhostname", QStringLiteral("Host name"));
  verifyport = MakeEdit(what, "verifyport", QStringLiteral("Port"), QStringLiteral("21"));
  verifyusername = MakeEdit(what, "verifyusername", QStringLiteral("User name"));
  verifyftppassword = MakeEdit(what, "verifyftppassword", QStringLiteral("Password"));
  verifyftppassword->setEchoMode(QLineEdit::Password);
  verifyftpplainlogin = MakeCheck(what, "verifyftpplainlogin", QLatin1String(kPlainLoginCaption), false);
  for (QWidget* w : std::initializer_list<QWidget*>{verifyftpcheck, verifyhostname, verifyport, verifyusername,
                                                    verifyftppassword, verifyftpplainlogin})
    w->hide();
  wL->setRowStretch(5, 1);
  VerifyPages->addWidget(what);

  auto* how = new QWidget;
  how->setObjectName(QStringLiteral("VerifyHow"));
  auto* hL = new QGridLayout(how);
  VerifyDateLabel = new QLabel(QStringLiteral("Created: "), how);
  VerifyDateLabel->setObjectName(QStringLiteral("VerifyDateLabel"));
  hL->addWidget(VerifyDateLabel, 0, 0, 1, 2);
  hL->addWidget(new QLabel(QStringLiteral("Comment:"), how), 1, 0);
  VerifyCommentEdit = MakeEdit(how, "VerifyCommentEdit", QStringLiteral("Comment:"));
  VerifyCommentEdit->setReadOnly(true);
  hL->addWidget(VerifyCommentEdit, 1, 1);
  auto* opts = new QGroupBox(QStringLiteral("Verify Options"), how);
  auto* oL = new QVBoxLayout(opts);
  // The log is off by default here as well.
  VerifyCreateLogCheck = MakeCheck(opts, "VerifyCreateLogCheck", QStringLiteral("Create Log File"), false);
  oL->addWidget(VerifyCreateLogCheck);
  hL->addWidget(opts, 2, 0, 1, 2);
  hL->setRowStretch(3, 1);
  VerifyPages->addWidget(how);
  return tab;
}

// Wires the controls whose enabled state or content depends on other controls; the constructor
// calls it after all three tabs exist.
void TfmDataBackup::wireDependentControls() {
  listButtons(BackupIncludeTree, BackupIncludeAddButton, BackupIncludeRemoveButton, BackupIncludeClearButton);
  listButtons(BackupExcludeTree, BackupExcludeAddButton, BackupExcludeRemoveButton, BackupExcludeClearButton);
  connect(BackupLocationBrowseButton, &QPushButton::clicked, this,
          [this] { browse(BackupLocationEdit, smBackupDestination, BackupLocationEdit->text()); });
  connect(RestoreLocationBrowseButton, &QPushButton::clicked, this,
          [this] { browse(RestoreLocationEdit, smRestoreDestination, RestoreSetEdit->text()); });
  connect(RestoreSetBrowseButton, &QPushButton::clicked, this,
          [this] { browse(RestoreSetEdit, smBackupSet, RestoreSetEdit->text()); });
  connect(VerifySetBrowseButton, &QPushButton::clicked, this,
          [this] { browse(VerifySetEdit, smBackupSet, VerifySetEdit->text()); });
  connect(BackupUseEncryptionCheck, &QCheckBox::toggled, this,
          [this](bool on) { SetEditEnabled(BackupPasswordEdit, on); });
  // With "Restore to Original Location" on, the location box is disabled, so the RestoreHow check
  // skips the location.
  connect(RestoreToOriginalCheck, &QCheckBox::toggled, this, [this](bool on) {
    SetEditEnabled(RestoreLocationEdit, !on);
    RestoreLocationBrowseButton->setEnabled(!on);
  });
  // idClicked fires only on user clicks, not on SetItemIndex, so loading a stored mode re-applies
  // the date box's state separately. Leaving the special mode also clears any typed date.
  connect(BackupModeGroup->group, &QButtonGroup::idClicked, this, [this](int id) {
    const bool special = id == BM_Special;
    SetEditEnabled(BackupSpecialDateEdit, special);
    if (special) BackupSpecialDateEdit->setFocus();
    else BackupSpecialDateEdit->clear();
  });
  // While FTP is on, the browse button is off and the connection boxes and plain-login option are
  // on; apply runs once at once so the starting state matches the check box.
  auto ftp = [](QCheckBox* check, QPushButton* browseButton, std::initializer_list<QLineEdit*> edits,
                QCheckBox* plainLogin, std::function<void(bool)> extra) {
    // The edits are copied into a vector because an initializer_list's array ends with the call,
    // while this lambda lives on as a slot.
    auto apply = [browseButton, edits = std::vector<QLineEdit*>(edits), plainLogin, extra](bool on) {
      browseButton->setEnabled(!on);
      for (QLineEdit* e : edits) SetEditEnabled(e, on);
      plainLogin->setEnabled(on);
      if (extra) extra(on);
    };
    // Using the check box as context removes the connection together with the check box.
    QObject::connect(check, &QCheckBox::toggled, check, apply);
    apply(check->isChecked());
  };
  // For backups, turning FTP on also re-enables the location and base-name boxes; turning it off
  // leaves them as they are.
  ftp(backupToFTPCheck, BackupLocationBrowseButton,
      {backuphostnameedit, backupftpportnumber, backupftpusername, backupftppassword}, backupftpplainlogin,
      [this](bool on) {
        if (on) {
          SetEditEnabled(BackupLocationEdit, true);
          SetEditEnabled(BackupBaseNameEdit, true);
        }
      });
  ftp(RestoreFromFTPCheck, RestoreSetBrowseButton, {RestoreHostname, RestorePort, restoreusername, restoreftppassword},
      restoreftpplainlogin, {});
  ftp(verifyftpcheck, VerifySetBrowseButton, {verifyhostname, verifyport, verifyusername, verifyftppassword},
      verifyftpplainlogin, {});
  // itemChanged also fires for changes made in code, so restoreTreeChanged ignores it while
  // treeGuard_ is set; bulk changes additionally block the tree's signals.
  connect(RestoreTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) { restoreTreeChanged(item); });
}

// Connects one list's Add, Remove and Clear buttons; each change refreshes the buttons' enabled
// state.
void TfmDataBackup::listButtons(QListWidget* list, QPushButton* add, QPushButton* remove, QPushButton* clear) {
  // The chosen path goes through AddListEntry, which drops empty or duplicate entries.
  connect(add, &QPushButton::clicked, this, [this, list] { AddListEntry(list, SelectPath(smFiles, QString())); });
  connect(remove, &QPushButton::clicked, this, [this, list] {
    // Deleting a QListWidgetItem removes it from its list; with no current item, nothing is
    // removed.
    if (QListWidgetItem* it = list->currentItem()) delete it;
    list->setFocus();
    UpdateWizardState();
  });
  connect(clear, &QPushButton::clicked, this, [this, list] {
    if (list->currentItem()) list->clear();
    list->setFocus();
    UpdateWizardState();
  });
  // A change of current item is what enables or disables Remove.
  connect(list, &QListWidget::currentItemChanged, this, [this] { UpdateWizardState(); });
}

// Nothing is added when the chosen path is empty or is " /S" alone. Duplicates are found without
// regard to case: "C:\Data\a.txt" blocks "c:\data\A.TXT" with an error message.
void TfmDataBackup::AddListEntry(QListWidget* list, const QString& entry) {
  if (entry.isEmpty() || entry == QLatin1String(" /S")) return;
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->text().compare(entry, Qt::CaseInsensitive) == 0) {
      MessageDlgCaption(Caption(), QStringLiteral("Duplicate file selection is not allowed."), mtError, mbOK);
      return;
    }
  // The new entry becomes current, which enables Remove when UpdateWizardState runs.
  list->addItem(entry);
  list->setCurrentRow(list->count() - 1);
  list->setFocus();
  UpdateWizardState();
}

// An empty result, such as a cancelled selection, leaves the target box unchanged.
void TfmDataBackup::browse(QLineEdit* target, int mode, const QString& start) {
  const QString r = SelectPath(mode, start);
  if (r.isEmpty()) return;
  target->setText(r);
  UpdateWizardState();
}

// Indexes 0 to 5 map to the user-directory keys; any other index, including 6 for the
// configuration files, gives an empty string.
QString TfmDataBackup::SourceFolder(int index) {
  static const char* const keys[] = {"Data", "Contact", "Imaging", "MassMail", "Document", "Shared"};
  if (index < 0 || index >= 6) return QString();
  return UserDirectory(QLatin1String(keys[index]));
}

// Parses the trimmed text with the system locale's short date format; text that does not fit gives
// an invalid QDate, which ValidateWizardPage rejects.
QDate TfmDataBackup::ShortDate(const QString& text) {
  return QLocale::system().toDate(text.trimmed(), QLocale::system().dateFormat(QLocale::ShortFormat));
}

// Rebuilds seven rows in kSourceCaptions order, each "caption - folder\*.*", except the last,
// which shows the program folder. All rows start checked; stored states are matched by row number,
// so the row order must stay fixed.
void TfmDataBackup::FillSourceList() {
  SrcList->clear();
  for (int i = 0; i < 7; ++i) {
    QString text = QLatin1String(kSourceCaptions[i]) + QStringLiteral(" - ");
    if (i < 6) {
      text += SourceFolder(i) + QStringLiteral("\\*.*");
    } else {
      text += AppDir();
    }
    auto* item = new QListWidgetItem(text, SrcList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
}

// The order matters: the source list is filled before loadStoredState so the per-row check keys
// find rows, and tabChanged then sets the colour, titles and buttons for the backup tab.
void TfmDataBackup::FormCreate() {
  FillSourceList();
  RestoreSelection.clear();
  WizardTabs->setCurrentIndex(tabBackup);
  BackupPages->setCurrentIndex(0);
  RestorePages->setCurrentIndex(0);
  VerifyPages->setCurrentIndex(0);
  FormStorage1 = new TFormStorage(this, QStringLiteral("DataBackupWindow"));
  // Only the choices are stored, not the window's position and size.
  FormStorage1->SetStorePlacement(false);
  loadStoredState();
  tabChanged(tabBackup);
  NextButton->setFocus();
}

// Saves the choices, then asks for the window to be freed on close.
void TfmDataBackup::FormClose(TCloseAction& action) {
  saveStoredState();
  action = caFree;
}

// Clears the global only if it still refers to this window.
void TfmDataBackup::FormDestroy() {
  if (fmDataBackup == this) fmDataBackup = nullptr;
}

// Stored choices: everything but passwords, user names and the lists.
namespace {
// Pairs each control with the key it is stored under; renaming a key loses the value stored under
// the old name.
struct TStoredControls {
  std::vector<std::pair<const char*, QLineEdit*>> edits;
  std::vector<std::pair<const char*, QCheckBox*>> checks;
  std::vector<std::pair<const char*, TBackupRadioGroup*>> groups;
};
// Passwords, user names and the include and exclude lists are left out; each key is the control's
// object name.
TStoredControls StoredControls(TfmDataBackup& w) {
  return {{{"BackupBaseNameEdit", w.BackupBaseNameEdit},
           {"BackupCommentEdit", w.BackupCommentEdit},
           {"RestoreLocationEdit", w.RestoreLocationEdit},
           {"RestoreSetEdit", w.RestoreSetEdit},
           {"segsize", w.segsize},
           {"backupftpportnumber", w.backupftpportnumber},
           {"RestorePort", w.RestorePort},
           {"verifyport", w.verifyport},
           {"verifyhostname", w.verifyhostname},
           {"backuphostnameedit", w.backuphostnameedit},
           {"RestoreHostname", w.RestoreHostname},
           {"BackupLocationEdit", w.BackupLocationEdit}},
          {{"BackupCreateLogCheck", w.BackupCreateLogCheck},
           {"BackupEraseTargetCheck", w.BackupEraseTargetCheck},
           {"BackupKeepArchiveFlagsCheck", w.BackupKeepArchiveFlagsCheck},
           {"BackupOpenFilesCheck", w.BackupOpenFilesCheck},
           {"BackupSkipLocksCheck", w.BackupSkipLocksCheck},
           {"BackupUseEncryptionCheck", w.BackupUseEncryptionCheck},
           {"BackupVerifyCheck", w.BackupVerifyCheck},
           {"RestoreAttributesCheck", w.RestoreAttributesCheck},
           {"RestoreFromFTPCheck", w.RestoreFromFTPCheck},
           {"RestoreSkipLocksCheck", w.RestoreSkipLocksCheck},
           {"RestoreToOriginalCheck", w.RestoreToOriginalCheck},
           {"backupToFTPCheck", w.backupToFTPCheck}},
          {{"BackupCompressionGroup", w.BackupCompressionGroup},
           {"BackupModeGroup", w.BackupModeGroup},
           {"RestoreModeGroup", w.RestoreModeGroup}}};
}
}  // namespace

void TfmDataBackup::loadStoredState() {
  // Declared once and restored now (not the placement); the source list's
  // height follows the window.
  const TStoredControls c = StoredControls(*this);
  // Edits and check boxes use the storage's ready-made text and check handlers, keyed by name.
  for (auto [name, e] : c.edits) FormStorage1->KeepText(e, QLatin1String(name));
  for (auto [name, b] : c.checks) FormStorage1->KeepCheck(b, QLatin1String(name));
  for (auto [name, g] : c.groups) {
    const QString key = QLatin1String(name);
    TBackupRadioGroup* group = g;
    // Radio groups go through the generic Keep with their own writer (the checked index) and
    // reader.
    FormStorage1->Keep(
        TKept::Choice, key, group, [group, key](TFormStorage& st) { st.WriteInteger(key, ItemIndex(group)); },
        [this, group, key](TFormStorage& st) {
          // A missing key leaves the constructor's default choice in place.
          if (!st.ValueExists(key)) return;
          SetItemIndex(group, st.ReadInteger(key));
          // SetItemIndex does not emit idClicked, so the date box's enabled state is set here to
          // match a restored mode.
          if (group == BackupModeGroup) SetEditEnabled(BackupSpecialDateEdit, ItemIndex(group) == BM_Special);
        });
  }
  // Each source row's state is stored under its own key, "SrcList_Checked0" to "SrcList_Checked6"
  // for the seven rows.
  FormStorage1->Keep(
      TKept::Check, QStringLiteral("SrcList_Checked"), SrcList,
      [this](TFormStorage& st) {
        for (int i = 0; i < SrcList->count(); ++i)
          st.WriteBool(QStringLiteral("SrcList_Checked%1").arg(i), SrcList->item(i)->checkState() == Qt::Checked);
      },
      [this](TFormStorage& st) {
        for (int i = 0; i < SrcList->count(); ++i) {
          const QString key = QStringLiteral("SrcList_Checked%1").arg(i);
          // Rows with no stored key stay checked, as FillSourceList left them.
          if (st.ValueExists(key)) SrcList->item(i)->setCheckState(st.ReadBool(key) ? Qt::Checked : Qt::Unchecked);
        }
      });
  // Applies every registered value in one pass; the registrations must come first.
  FormStorage1->RestoreKept();
}

void TfmDataBackup::saveStoredState() {
  // Does nothing while FormStorage1 is null, that is, before FormCreate has made it.
  if (FormStorage1) FormStorage1->SaveKept();
}

int TfmDataBackup::CurrentTab() const { return WizardTabs->currentIndex(); }
// Any tab index other than restore or verify, including -1, gives the backup pages.
QStackedWidget* TfmDataBackup::CurrentPages() const {
  switch (CurrentTab()) {
    case tabRestore: return RestorePages;
    case tabVerify: return VerifyPages;
    default: return BackupPages;
  }
}
int TfmDataBackup::CurrentPage() const { return CurrentPages()->currentIndex(); }

// Colours the side panel per tab; the clamp keeps an index of -1 or above 2 inside the three-entry
// table.
void TfmDataBackup::tabChanged(int index) {
  static const Qt::GlobalColor colours[] = {Qt::darkBlue, Qt::darkRed, Qt::darkMagenta};
  QPalette p = ImagePanel->palette();
  p.setColor(QPalette::Window, colours[std::clamp(index, 0, 2)]);
  ImagePanel->setPalette(p);
  // Switching tabs always starts that tab again from its first page.
  CurrentPages()->setCurrentIndex(0);
  UpdateWizardState();
}

// Refreshes Previous, the Next caption, all three tab titles and the list buttons from the current
// state; it is called after nearly every change.
void TfmDataBackup::UpdateWizardState() {
  QStackedWidget* pages = CurrentPages();
  const int page = pages->currentIndex();
  PrevButton->setEnabled(page > 0);
  static const char* const starts[] = {"&Start Backup", "&Start Restore", "&Start Verify"};
  // On the last page the start caption replaces "&Next Step" only while that is the current text;
  // on any other page the caption goes back.
  if (page == pages->count() - 1) {
    if (NextButton->text() == QLatin1String("&Next Step")) NextButton->setText(QLatin1String(starts[CurrentTab()]));
  } else {
    NextButton->setText(QStringLiteral("&Next Step"));
  }
  NextButton->setAccessibleName(AccessibleCaption(NextButton->text()));
  static const char* const backupTitles[] = {"What to back up:", "What not to back up:", "Where to back up:",
                                             "How to back up:"};
  static const char* const restoreTitles[] = {"Restore from:", "What to restore:", "How to restore:"};
  static const char* const verifyTitles[] = {"What to verify:", "How to verify:"};
  // The title tables must have one entry per page: a page added without a title would index past
  // the table's end.
  BackupTitleLabel->setText(QLatin1String(backupTitles[BackupPages->currentIndex()]));
  RestoreTitleLabel->setText(QLatin1String(restoreTitles[RestorePages->currentIndex()]));
  VerifyTitleLabel->setText(QLatin1String(verifyTitles[VerifyPages->currentIndex()]));
  BackupIncludeRemoveButton->setEnabled(BackupIncludeTree->currentItem() != nullptr);
  BackupIncludeClearButton->setEnabled(BackupIncludeTree->count() > 0);
  BackupExcludeRemoveButton->setEnabled(BackupExcludeTree->currentItem() != nullptr);
  BackupExcludeClearButton->setEnabled(BackupExcludeTree->count() > 0);
}

// Only forward steps are validated; going back never checks the page.
void TfmDataBackup::StepClick(bool next) {
  if (next && !ValidateWizardPage()) return;
  QStackedWidget* pages = CurrentPages();
  const int page = pages->currentIndex();
  if (!next) {
    if (page > 0) pages->setCurrentIndex(page - 1);
  } else if (page < pages->count() - 1) {
    pages->setCurrentIndex(page + 1);
  } else {
    // On a tab's last page, Next runs the operation instead of moving; the wizard stays on that
    // page afterwards.
    RunWizardOperation();
  }
  UpdateWizardState();
  NextButton->setFocus();
}

// Shows the error, moves focus when a widget is given, and returns false so callers can return its
// result directly.
bool TfmDataBackup::failPage(const QString& message, QWidget* focus) {
  MessageDlg(message, mtError, mbOK);
  if (focus) focus->setFocus();
  return false;
}

// Chooses the check by the page's object name; a page with no check here, such as BackupExclude,
// always passes.
bool TfmDataBackup::ValidateWizardPage() {
  const QString page = CurrentPages()->currentWidget()->objectName();
  if (page == QLatin1String("BackupInclude")) {
    // Passes when the include list has any entry or any source row is checked.
    bool any = BackupIncludeTree->count() > 0;
    for (int i = 0; i < SrcList->count(); ++i) any = any || SrcList->item(i)->checkState() == Qt::Checked;
    if (!any) return failPage(QStringLiteral("File selection required"), BackupIncludeAddButton);
  } else if (page == QLatin1String("BackupWhere")) {
    const QString location = TrimEdit(BackupLocationEdit);
    const QString base = TrimEdit(BackupBaseNameEdit);
    // Location and base name are checked only while their boxes are enabled.
    if (BackupLocationEdit->isEnabled()) {
      if (location.isEmpty()) return failPage(QStringLiteral("Backup location required"), nullptr);
      // When ConfirmFolder refuses the folder, focus goes back to the location box and the page
      // stays.
      if (!ConfirmFolder(location)) {
        BackupLocationEdit->setFocus();
        return false;
      }
    }
    if (BackupBaseNameEdit->isEnabled()) {
      if (base.isEmpty()) return failPage(QStringLiteral("Base Name required"), BackupBaseNameEdit);
      if (!IsValidFileName(base))
        return failPage(QStringLiteral("Base Name contains invalid charecters"), BackupBaseNameEdit);
    }
    // Erasing the target folder is offered only for removable disks.
    if (location.startsWith(QLatin1String("A:")) || location.startsWith(QLatin1String("B:"))) {
      // The prefix test is case-sensitive: "A:\Backup" enables the option, while "C:\Backup"
      // unchecks and disables it.
      BackupEraseTargetCheck->setEnabled(true);
    } else {
      BackupEraseTargetCheck->setChecked(false);
      BackupEraseTargetCheck->setEnabled(false);
    }
  } else if (page == QLatin1String("BackupHow")) {
    // The password is trimmed in the box first, then checked: empty is refused, then too long.
    const QString password = TrimEdit(BackupPasswordEdit);
    if (BackupPasswordEdit->isEnabled() && password.isEmpty())
      return failPage(QStringLiteral("Password required when using encryption"), BackupPasswordEdit);
    // Longer passwords are not used by the cipher: refused here rather than
    // written as an archive that only looks encrypted.
    if (BackupPasswordEdit->isEnabled() && password.size() > TBlowFish::kMaxKeyLength)
      return failPage(QStringLiteral("Password too long: the encryption uses at most %1 characters")
                          .arg(TBlowFish::kMaxKeyLength),
                      BackupPasswordEdit);
    // The date is checked only in the special mode, using the locale short format that ShortDate
    // expects.
    if (ItemIndex(BackupModeGroup) == BM_Special && !ShortDate(BackupSpecialDateEdit->text()).isValid())
      return failPage(QStringLiteral("Invalid date"), BackupSpecialDateEdit);
  } else if (page == QLatin1String("RestoreFrom")) {
    // The set must be non-empty, have a valid file name and lie in an existing folder; only then
    // is its catalogue read, and the page passes only if that read succeeds.
    const QString set = TrimEdit(RestoreSetEdit);
    if (set.isEmpty()) return failPage(QStringLiteral("Backup set required"), RestoreSetEdit);
    if (!IsValidFileName(PathFilePart(set))) return failPage(QStringLiteral("Invalid File Name"), RestoreSetEdit);
    const QString folder = PathFolderPart(set);
    if (folder.isEmpty() || !DirectoryExists(folder))
      return failPage(QStringLiteral("Invalid Source Directory"), RestoreSetEdit);
    return LoadRestoreCatalog();
  } else if (page == QLatin1String("RestoreWhat")) {
    if (RestoreSelection.isEmpty()) return failPage(QStringLiteral("File selection required"), RestoreTree);
  } else if (page == QLatin1String("RestoreHow")) {
    // The restore password is only trimmed here; it is not required.
    TrimEdit(RestorePasswordEdit);
    const QString location = TrimEdit(RestoreLocationEdit);
    if (RestoreLocationEdit->isEnabled()) {
      if (location.isEmpty()) return failPage(QStringLiteral("Restore to location required."), RestoreLocationEdit);
      if (!ConfirmFolder(location)) {
        RestoreLocationEdit->setFocus();
        return false;
      }
    }
  } else if (page == QLatin1String("VerifyWhat")) {
    const QString set = TrimEdit(VerifySetEdit);
    if (set.isEmpty()) return failPage(QStringLiteral("Backup set required"), VerifySetEdit);
    // Verify, unlike restore, requires the first-volume extension: "Set.001" passes, "Set.002" is
    // refused.
    if (ExtractFileExt(set) != QLatin1String(".001"))
      return failPage(QStringLiteral("Backup set requires a .001 extension"), VerifySetEdit);
    return LoadRestoreCatalog();
  }
  return true;
}

// Picks the restore controls on the restore tab and the verify controls on any other tab, then
// reads the archive's catalogue; returns whether it could be read.
bool TfmDataBackup::LoadRestoreCatalog() {
  const bool restore = CurrentTab() == tabRestore;
  QLineEdit* setEdit = restore ? RestoreSetEdit : VerifySetEdit;
  QLineEdit* password = restore ? RestorePasswordEdit : VerifyPasswordEdit;
  QCheckBox* ftp = restore ? RestoreFromFTPCheck : verifyftpcheck;
  QLineEdit* host = restore ? RestoreHostname : verifyhostname;
  QLineEdit* port = restore ? RestorePort : verifyport;
  QLineEdit* user = restore ? restoreusername : verifyusername;
  QLineEdit* ftpPassword = restore ? restoreftppassword : verifyftppassword;
  QCheckBox* plainLogin = restore ? restoreftpplainlogin : verifyftpplainlogin;
  const QString set = setEdit->text();

  TBusyCursor busy;
  StatusBar->showMessage(QStringLiteral("Retrieving backup set information..."));
  Animate->show();
  // Repaints now so the busy message and animation appear before Catalog blocks.
  repaint();
  if (restore) {
    // The tree is cleared with its signals blocked so the removals do not reach
    // restoreTreeChanged.
    QSignalBlocker block(RestoreTree);
    RestoreTree->clear();
  }
  bool ok = false;
  {
    // The engine lives only inside this block, so it is gone before the status message and
    // animation are cleared.
    TUBackPro engine;
    engine.SpanDisks = true;
    // A non-empty password turns decryption on; an empty one reads the set as unencrypted.
    engine.EncryptData = !password->text().isEmpty();
    engine.EncryptKey = password->text();
    engine.BackupDestination = PathFolderPart(set);
    engine.ArchiveBaseName = SetBaseName(set);
    engine.BackupToFTP = ftp->isChecked();
    engine.FTPConnection.Host = host->text();
    // A port that is not a number becomes 0 through toInt.
    engine.FTPConnection.Port = port->text().toInt();
    engine.FTPConnection.User = user->text();
    engine.FTPConnection.Password = ftpPassword->text();
    engine.FTPConnection.AllowPlainLogin = plainLogin->isChecked();
    // Tape and FTP archives go through the program's media unless a test
    // supplies its own.
    if (fmBackupMediumFactory) engine.MediumFactory = fmBackupMediumFactory;
    else InstallBackupMedia(engine);
    // A result of 0 means the catalogue was read; the comment is fetched only then.
    const int result = engine.Catalog();
    QString comment;
    if (result == 0) engine.RetrieveComment(comment);
    if (result != 0) {
      // The normal cursor comes back before the message box appears.
      busy.Restore();
      // An archive that cannot be read says why (cut short, a wrong count).
      const QString cause =
          result == 9 && !engine.RunError().isEmpty() ? QStringLiteral("\n\n") + engine.RunError() : QString();
      MessageDlgCaption(Caption(),
                        QStringLiteral("Unable to retrieve backup set catalog for,\n") + set + QStringLiteral("\n\n") +
                            TFtpMedium::ResultMessage(result) + cause,
                        mtError, mbOK);
    } else {
      // The "Created" date is the archive file's modification time, looked up through the local
      // form of its path.
      const QDateTime created = QFileInfo(PathMap::toLocal(set)).lastModified();
      const QString createdText = QStringLiteral("Created: ") + QLocale::system().toString(created, QLocale::ShortFormat);
      (restore ? RestoreCommentEdit : VerifyCommentEdit)->setText(comment);
      (restore ? RestoreDateLabel : VerifyDateLabel)->setText(createdText);
      if (restore) {
        QSignalBlocker block(RestoreTree);
        // Sorting is off while the tree is built so each insert does not trigger a re-sort; it is
        // turned back on once at the end.
        RestoreTree->setSortingEnabled(false);
        // Folder names are gathered once each and sorted, so folder nodes are created in name
        // order and every file's folder node already exists.
        QStringList folders;
        for (const TCatalogEntry& e : engine.FileList) {
          const QString f = PathFolderPart(e.Name);
          if (!folders.contains(f)) folders << f;
        }
        folders.sort();
        QHash<QString, QTreeWidgetItem*> nodes;
        for (const QString& f : folders) nodes.insert(f, addFolderNodes(f));
        for (const TCatalogEntry& e : engine.FileList) {
          // Each file leaf goes under its folder's node and is marked nkFile, the only kind for
          // which RestoreNodePath returns a path.
          auto* leaf = new QTreeWidgetItem(nodes.value(PathFolderPart(e.Name)), {PathFilePart(e.Name)});
          leaf->setData(0, Qt::UserRole, int(nkFile));
          leaf->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
          leaf->setFlags(leaf->flags() | Qt::ItemIsUserCheckable);
          leaf->setCheckState(0, Qt::Unchecked);
        }
        RestoreTree->setSortingEnabled(true);
        RestoreTree->sortByColumn(0, Qt::AscendingOrder);
      }
      ok = true;
    }
  }
  StatusBar->clearMessage();
  Animate->hide();
  // Every catalogue read starts the restore selection empty, matching the freshly built,
  // all-unchecked tree.
  if (restore) RestoreSelection.clear();
  return ok;
}

QTreeWidgetItem* TfmDataBackup::addFolderNodes(const QString& folderIn) {
  // Catalogue names use backslashes; a name made on this system starts with
  // one backslash (an absolute Linux path) and gets the root "/".
  const QString folder = QString(folderIn).replace(QLatin1Char('/'), QLatin1Char('\\'));
  QString rootText;
  int kind = nkDrive;
  QString rest;
  if (folder.startsWith(QLatin1String("\\\\"))) {
    const int cut = folder.indexOf(QLatin1Char('\\'), 2);
    rootText = cut < 0 ? folder : folder.left(cut);
    rest = cut < 0 ? QString() : folder.mid(cut + 1);
    kind = nkNetwork;
  } else if (folder.startsWith(QLatin1Char('\\'))) {
    rootText = QStringLiteral("/");
    rest = folder.mid(1);
  } else {
    rootText = QLatin1Char('(') + folder.left(2) + QLatin1Char(')');
    // Skips the three characters of a "X:\" drive prefix; the root text is the first two, in
    // brackets.
    rest = folder.mid(3);
  }
  auto makeNode = [this](QTreeWidgetItem* parent, const QString& text, int k) {
    auto* n = parent ? new QTreeWidgetItem(parent, {text}) : new QTreeWidgetItem(RestoreTree, {text});
    n->setData(0, Qt::UserRole, k);
    n->setIcon(0, style()->standardIcon(k == nkNetwork  ? QStyle::SP_DriveNetIcon
                                        : k == nkDrive ? QStyle::SP_DriveHDIcon
                                                       : QStyle::SP_DirIcon));
    n->setFlags(n->flags() | Qt::ItemIsUserCheckable);
    n->setCheckState(0, Qt::Unchecked);
    return n;
  };
  QTreeWidgetItem* node = nullptr;
  // An existing top-level node with the same text is reused; its kind is not compared.
  for (int i = 0; i < RestoreTree->topLevelItemCount(); ++i)
    if (RestoreTree->topLevelItem(i)->text(0) == rootText) node = RestoreTree->topLevelItem(i);
  if (!node) node = makeNode(nullptr, rootText, kind);
  for (const QString& part : rest.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
    QTreeWidgetItem* child = nullptr;
    // A child is reused only when it has the same text and is a folder, so a file leaf with the
    // folder's name is never taken as the folder.
    for (int i = 0; i < node->childCount() && !child; ++i)
      if (node->child(i)->text(0) == part && node->child(i)->data(0, Qt::UserRole).toInt() == nkFolder)
        child = node->child(i);
    node = child ? child : makeNode(node, part, nkFolder);
  }
  return node;
}

// Only file nodes give a path. Names from the leaf up to the child of the root are joined, and the
// root decides the form: "(C:)" > Data > a.txt gives "C:\Data\a.txt", "/" > home > a.txt gives
// "/home/a.txt", and "\\srv" > share > f gives "\\srv\share\f".
QString TfmDataBackup::RestoreNodePath(const QTreeWidgetItem* node) const {
  if (!node || node->data(0, Qt::UserRole).toInt() != nkFile) return QString();
  QStringList parts{node->text(0)};
  const QTreeWidgetItem* n = node->parent();
  for (; n && n->parent(); n = n->parent()) parts.prepend(n->text(0));
  // A file node with no parent has no root and gives an empty path.
  if (!n) return QString();
  const QString root = n->text(0);
  if (root == QLatin1String("/")) return QLatin1Char('/') + parts.join(QLatin1Char('/'));
  const QString head = root.startsWith(QLatin1String("\\\\")) ? root : root.mid(1, 2);
  return head + QLatin1Char('\\') + parts.join(QLatin1Char('\\'));
}

// Sets the mark, then keeps RestoreSelection sorted and free of duplicates by binary search;
// folder nodes change only their check box, because their path is empty.
void TfmDataBackup::setMark(QTreeWidgetItem* node, bool selected) {
  node->setCheckState(0, selected ? Qt::Checked : Qt::Unchecked);
  const QString path = RestoreNodePath(node);
  if (path.isEmpty()) return;
  const auto at = std::lower_bound(RestoreSelection.begin(), RestoreSelection.end(), path);
  const bool present = at != RestoreSelection.end() && *at == path;
  if (selected && !present) RestoreSelection.insert(at, path);
  if (!selected && present) RestoreSelection.erase(at);
}

// Marks every descendant, depth first, with the same state.
void TfmDataBackup::setSubtreeSelection(QTreeWidgetItem* node, bool selected) {
  for (int i = 0; i < node->childCount(); ++i) {
    setMark(node->child(i), selected);
    setSubtreeSelection(node->child(i), selected);
  }
}

// The new state is the opposite of "checked", so a node that is not fully checked becomes
// selected. treeGuard_ and the signal blocker keep these changes from re-entering through
// itemChanged.
void TfmDataBackup::ToggleRestoreNode(QTreeWidgetItem* node) {
  if (!node) return;
  TBusyCursor busy;
  StatusBar->showMessage(QStringLiteral("Selecting files..."));
  treeGuard_ = true;
  {
    QSignalBlocker block(RestoreTree);
    const bool selected = node->checkState(0) != Qt::Checked;
    setMark(node, selected);
    setSubtreeSelection(node, selected);
    // Selecting also checks every ancestor on screen; unselecting leaves the ancestors checked.
    // Ancestors are never added to RestoreSelection.
    if (selected)
      for (QTreeWidgetItem* p = node->parent(); p; p = p->parent()) p->setCheckState(0, Qt::Checked);
  }
  treeGuard_ = false;
  // Repaints the tree once after the batch of changes.
  RestoreTree->viewport()->update();
  StatusBar->clearMessage();
}

void TfmDataBackup::restoreTreeChanged(QTreeWidgetItem* item) {
  // By the time this runs, Qt has already flipped the clicked box. Putting the old state back lets
  // ToggleRestoreNode read it and apply the flip to the whole subtree.
  if (treeGuard_ || !item) return;
  // The user flipped the mark: put the old one back and toggle from it.
  {
    QSignalBlocker block(RestoreTree);
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }
  ToggleRestoreNode(item);
}

bool TfmDataBackup::eventFilter(QObject* watched, QEvent* event) {
  if (watched == RestoreTree && event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    // Space toggles the current node and is consumed, so the tree's own Space handling does not
    // flip the box a second time.
    if (k->key() == Qt::Key_Space) {
      ToggleRestoreNode(RestoreTree->currentItem());
      return true;
    }
    // Character keys would jump by the first letter; the tree takes none.
    if (!k->text().isEmpty() && k->text()[0].isPrint()) return true;
  }
  return TForm::eventFilter(watched, event);
}

// Starts the run for the current tab; the status window does the work while it is shown modally.
void TfmDataBackup::RunWizardOperation() {
  // A restore replaces table files that the other windows of this program
  // may hold open: they are closed first. (Other workstations are refused
  // by the engine, table by table.)
  if (CurrentTab() == 1) {
    // Any other open child window blocks a restore with a warning; the wizard's own window does
    // not count.
    QMdiSubWindow* own = MdiChild();
    for (QMdiSubWindow* s : OpenChildWindows(own ? own->mdiArea() : nullptr))
      if (s != own) {
        MessageDlg(QString::fromLatin1(kCloseAllWindowsFirst), mtWarning, mbOK);
        return;
      }
  }
  // OperationMode takes the tab index, which matches the status window's 0 backup, 1 restore, 2
  // verify. DoCreate comes before ShowModal, the run happens during the modal showing, and the
  // window is freed afterwards.
  auto* status = new TStatusForm(this);
  status->OperationMode = CurrentTab();
  status->DoCreate();
  status->ShowModal();
  status->Free();
}

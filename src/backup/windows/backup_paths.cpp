/*
 * Path helpers and the folder and file picker of the backup windows. Paths are split at the last
 * backslash or slash. Drive roots come from the platform INI's Drives section plus "/" and C:\,
 * and FolderExists tests a root against that list rather than the disk. TSelectionForm builds its
 * controls in the constructor. FormShow, which needs SelectMode and StartPath set, picks the
 * caption, mask and starting drive and fills the lists through SetFolder; SetFolder refills
 * folders and files and rewrites the selection text. OkClick checks the selection for the mode
 * before setting mrOk, and SelectPath reads Result after the modal run.
 */
#include "backup/windows/backup_paths.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

#include "backup/engine/file_names.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/control_names.h"
#include "platform/ui/dialogs.h"
#include "platform/win/ini_file.h"
#include "platform/win/paths.h"

namespace {

// Returns -1 when the path has no separator, so callers that add 1 get the whole path or nothing.
// For "C:\DATA/x" the result is max(2, 7) = 7.
int LastSeparator(const QString& path) {
  return std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
}

// Exactly a letter, a colon and one separator: "C:\" or "c:/" match, but "C:" and "C:\DATA" do
// not.
bool IsDriveRootText(const QString& path) {
  return path.size() == 3 && path[0].isLetter() && path[1] == QLatin1Char(':') &&
         (path[2] == QLatin1Char('\\') || path[2] == QLatin1Char('/'));
}

// Gives the caption for message boxes: the active window's title, or else the application's
// display name.
QString ActiveCaption() {
  if (QWidget* w = QApplication::activeWindow()) return w->windowTitle();
  return QApplication::applicationDisplayName();
}

}  // namespace

QStringList MachineDriveRoots() {
  QStringList roots{QStringLiteral("/"), QStringLiteral("C:\\")};
  TIniFile ini(PlatformIniPath());
  for (const QString& key : ini.ReadSection(QStringLiteral("Drives"))) {
    const QString letter = key.trimmed().left(1).toUpper();
    if (letter.isEmpty() || !letter[0].isLetter()) continue;
    const QString root = letter + QStringLiteral(":\\");
    if (!roots.contains(root)) roots << root;
  }
  std::sort(roots.begin() + 1, roots.end());
  return roots;
}

// For example, "C:\SETS\WEEKLY.001" gives the folder part "C:\SETS\" and the file part
// "WEEKLY.001". With no separator the folder part is empty and the file part is the whole path.
QString PathFolderPart(const QString& path) { return path.left(LastSeparator(path) + 1); }
QString PathFilePart(const QString& path) { return path.mid(LastSeparator(path) + 1); }

// Only the last dot is cut, so "A.B.001" gives "A.B"; a name without a dot is kept whole.
QString SetBaseName(const QString& setPath) {
  const QString file = PathFilePart(setPath);
  const int dot = file.lastIndexOf(QLatin1Char('.'));
  return dot >= 0 ? file.left(dot) : file;
}

bool FolderExists(const QString& pathIn) {
  QString path = pathIn;
  // A bare drive such as "D:" is read as "D:\".
  if (path.size() == 2 && path[0].isLetter() && path[1] == QLatin1Char(':')) path += QLatin1Char('\\');
  // A drive root counts as existing when it is in MachineDriveRoots, whatever the disk holds; the
  // letter is upper-cased to match the list.
  if (IsDriveRootText(path)) return MachineDriveRoots().contains(path.left(2).toUpper() + QLatin1Char('\\'));
  if (path == QLatin1String("/")) return true;
  const int cut = LastSeparator(path);
  // A bare name with no separator has no folder part and gives false.
  if (cut < 0) return false;
  QString folder = path.left(cut);
  // A root keeps its separator: C:\BACKUP tests C:\, /BACKUP tests /.
  if (folder.isEmpty() || (folder.size() == 2 && folder[1] == QLatin1Char(':'))) folder = path.left(cut + 1);
  if (IsDriveRootText(folder)) return MachineDriveRoots().contains(folder.left(2).toUpper() + QLatin1Char('\\'));
  // Other folders go to DirectoryExists. The final name itself is never tested, so "C:\DATA\NEW"
  // checks only C:\DATA.
  return DirectoryExists(folder);
}

bool ConfirmFolder(const QString& path) {
  if (FolderExists(path)) return true;
  const QString caption = ActiveCaption();
  const int answer = MessageDlgCaption(
      caption,
      QStringLiteral("Directory does not exist.\n\n") + path + QStringLiteral("\n\nWould you like to create it ?"),
      mtConfirmation, mbYesNo);
  // Any answer other than No creates the whole folder tree.
  if (answer != mrNo) {
    ForceDirectories(path);
    if (!FolderExists(path))
      MessageDlgCaption(caption, QStringLiteral("Unable to create directory.\n\n") + path, mtError, mbOK);
  }
  // The last FolderExists decides the result, so a failed creation returns false after its error
  // message.
  return FolderExists(path);
}

// Only the listed characters are rejected; an empty text passes.
bool IsValidFileName(const QString& text) {
  static const QString bad = QStringLiteral("\\/:*?\"<>|");
  for (QChar c : text)
    if (bad.contains(c)) return false;
  return true;
}

// Names in the folder are matched first, and folder names count as matches as well as files. With
// recurse, sub-folders are then walked in name order without following symbolic links, stopping at
// the first hit. A folder that does not exist gives false.
bool AnyFileMatches(const QString& folder, const QString& mask, bool recurse) {
  const QString local = PathMap::toLocal(folder);
  QDir dir(local);
  if (!dir.exists()) return false;
  for (const QFileInfo& fi : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
    if (MatchWildcard(mask, fi.fileName())) return true;
  if (!recurse) return false;
  for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                QDir::Name))
    if (!sub.isSymLink() && AnyFileMatches(sub.absoluteFilePath() + QLatin1Char('/'), mask, true)) return true;
  return false;
}

// ---------------------------------------------------------------------------

TSelectionForm::TSelectionForm(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("SelectionForm"));
  SetCaption(QStringLiteral("Select"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("Drives:"), this), 0, 0);
  DriveComboBox = Named(new QComboBox(this), "DriveComboBox", QStringLiteral("Drives:"));
  grid->addWidget(DriveComboBox, 1, 0);
  grid->addWidget(new QLabel(QStringLiteral("Directories:"), this), 2, 0);
  DirectoryListBox = Named(new QListWidget(this), "DirectoryListBox", QStringLiteral("Directories:"));
  grid->addWidget(DirectoryListBox, 3, 0);
  grid->addWidget(new QLabel(QStringLiteral("Files:"), this), 0, 1);
  FileListBox = Named(new QListWidget(this), "FileListBox", QStringLiteral("Files:"));
  grid->addWidget(FileListBox, 1, 1, 3, 1);
  SelectionLabel = new QLabel(QStringLiteral("Selection:"), this);
  grid->addWidget(SelectionLabel, 4, 0, 1, 2);
  // The selection starts as "*.*"; FormShow and SetFolder rewrite it.
  SelectionEdit = Named(new QLineEdit(QStringLiteral("*.*"), this), "SelectionEdit", QStringLiteral("Selection:"));
  grid->addWidget(SelectionEdit, 5, 0, 1, 2);
  SubDirCheck = Named(new QCheckBox(QStringLiteral("Include subdirectories"), this), "SubDirCheck");
  SubDirCheck->setChecked(true);
  grid->addWidget(SubDirCheck, 6, 0);
  auto* buttons = new QHBoxLayout;
  OKButton = Named(new QPushButton(QStringLiteral("OK"), this), "OKButton");
  CancelButton = Named(new QPushButton(QStringLiteral("Cancel"), this), "CancelButton");
  OKButton->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(OKButton);
  buttons->addWidget(CancelButton);
  grid->addLayout(buttons, 7, 0, 1, 2);
  // Cancel ends the dialog with mrCancel at once. OK goes through OkClick, which sets mrOk only
  // after its checks pass.
  SetButtonModalResult(CancelButton, this, mrCancel);
  SetCancelButton(CancelButton);
  connect(OKButton, &QPushButton::clicked, this, [this] { OkClick(); });
  // The drive list keeps MachineDriveRoots' order, so index 0 is always "/".
  for (const QString& root : MachineDriveRoots()) DriveComboBox->addItem(root);
  connect(DriveComboBox, qOverload<int>(&QComboBox::activated), this, [this](int i) { ChooseDrive(i); });
  connect(DirectoryListBox, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    const QString name = item->text();
    // ".." is resolved against the shown folder to an absolute path. Other names are appended to
    // folder_, which always ends in "/".
    QString target = name == QLatin1String("..") ? QFileInfo(folder_ + QStringLiteral("..")).absoluteFilePath()
                                                  : folder_ + name;
    SetFolder(target);
  });
  connect(FileListBox, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { ChooseFile(item->text()); });
  // While the folder list has the focus, Enter opens the folder instead of
  // pressing OK.
  focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (OKButton) OKButton->setDefault(now != DirectoryListBox);
  });
  setFixedSize(520, 420);
}

// The focus moves while the controls are deleted: the watch must not see it.
TSelectionForm::~TSelectionForm() { disconnect(focusWatch_); }

bool TSelectionForm::SetFolder(const QString& folderIn) {
  // The path is mapped to a local one and cleaned, so "/srv/data/../x" becomes "/srv/x". A path
  // that is not a readable folder leaves every list unchanged.
  QString local = QDir::cleanPath(PathMap::toLocal(folderIn));
  QFileInfo fi(local);
  if (!fi.isDir()) return false;
  folder_ = local.endsWith(QLatin1Char('/')) ? local : local + QLatin1Char('/');
  DirectoryListBox->clear();
  // The root has no parent to go up to, so it gets no ".." entry.
  if (folder_ != QLatin1String("/")) DirectoryListBox->addItem(QStringLiteral(".."));
  const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
  for (const QString& d : QDir(folder_).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
    DirectoryListBox->addItem(new QListWidgetItem(folderIcon, d));
  // The file list and the selection text both depend on folder_, so they are refreshed after it
  // changes.
  FillFiles();
  FolderChanged();
  return true;
}

// Only files matching mask_ are listed. mask_ stays "*.*" unless FormShow sets "*.001" for a
// backup set.
void TSelectionForm::FillFiles() {
  FileListBox->clear();
  const QDir dir(folder_);
  const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
  for (const QString& f : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase))
    if (MatchWildcard(mask_, f)) FileListBox->addItem(new QListWidgetItem(fileIcon, f));
}

void TSelectionForm::FolderChanged() {
  QString text = folder_;
  if (SelectMode == smBackupSet || SelectMode == smFiles) {
    if (!text.endsWith(QLatin1Char('/'))) text += QLatin1Char('/');
    text += SelectMode == smBackupSet ? QStringLiteral("*.001") : mask_;
  }
  SelectionEdit->setText(text);
  // Moving to a folder re-enables the subfolder check that ChooseFile turned off.
  if (SelectMode == smFiles) SubDirCheck->setEnabled(true);
}

void TSelectionForm::ChooseFile(const QString& name) {
  SelectionEdit->setText(folder_ + name);
  // A single chosen file cannot recurse, so the check is disabled and Result then adds no " /S".
  SubDirCheck->setEnabled(false);
}

void TSelectionForm::ChooseDrive(int index) {
  if (index < 0 || index >= DriveComboBox->count()) return;
  // Loops until a drive opens or the user gives up. Retry tests the same root again. Cancel falls
  // back to the last drive that opened (driveIndex_) and returns when that is the drive that just
  // failed, leaving the folder unchanged.
  for (;;) {
    const QString root = DriveComboBox->itemText(index);
    // "/" is used as it is; a letter root is mapped through PathMap to its local folder.
    const QString local = root == QLatin1String("/") ? root : PathMap::driveRoot(root[0]);
    if (QFileInfo(local).isDir()) {
      driveIndex_ = index;
      DriveComboBox->setCurrentIndex(index);
      SetFolder(local);
      return;
    }
    const int answer =
        MessageDlgCaption(QApplication::applicationDisplayName(),
                          root.left(1) + QStringLiteral(":\\ is not accessible.\n\nThe device is not ready."),
                          mtError, mbRetry | mbCancel);
    if (answer != mrRetry) {
      // The previous drive comes back and is tried again.
      index = driveIndex_;
      DriveComboBox->setCurrentIndex(index);
      if (DriveComboBox->itemText(index) == root) return;
    }
  }
}

void TSelectionForm::FormShow() {
  static const char* captions[] = {"Select Backup Set", "Select File(s)", "Select Backup Destination",
                                   "Select Restore Destination"};
  static const char* labels[] = {"Backup Set:", "File(s):", "Backup To:", "Restore To:"};
  // Modes out of range are clamped, so a mode of 7 shows as a restore destination and a negative
  // one as a backup set.
  const int m = std::clamp(SelectMode, 0, 3);
  SetCaption(QLatin1String(captions[m]));
  SelectionLabel->setText(QLatin1String(labels[m]));
  SelectionEdit->setAccessibleName(QLatin1String(labels[m]));
  if (m == smBackupSet) mask_ = QStringLiteral("*.001");
  SubDirCheck->setVisible(m == smFiles);
  // Destination modes pick folders only, so their file list is disabled.
  FileListBox->setEnabled(m == smBackupSet || m == smFiles);

  // Starting folder: the given path's folder, else the current one.
  const QString start = StartPath.isEmpty() ? QDir::currentPath() + QLatin1Char('/') : StartPath;
  QString folder = PathMap::toLocal(PathFolderPart(start));
  const QString file = PathFilePart(start);
  // A start folder that does not exist falls back to the current directory.
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::currentPath();
  QString local = QDir::cleanPath(folder);
  int drive = 0;
  // Index 0 ("/") is the default. Each letter root whose local folder is the start folder, or lies
  // above it, takes over, and the last such root wins.
  for (int i = 1; i < DriveComboBox->count(); ++i) {
    const QString root = QDir::cleanPath(PathMap::driveRoot(DriveComboBox->itemText(i)[0]));
    if (local == root || local.startsWith(root + QLatin1Char('/'))) drive = i;
  }
  driveIndex_ = drive;
  DriveComboBox->setCurrentIndex(drive);
  SetFolder(local);
  // A file named in StartPath is selected when it exists and is listed, matched without regard to
  // case; choosing it also puts its full path in the selection.
  if (!file.isEmpty() && QFileInfo(folder_ + file).isFile()) {
    const auto hits = FileListBox->findItems(file, Qt::MatchFixedString);
    if (!hits.isEmpty()) {
      FileListBox->setCurrentItem(hits.first());
      ChooseFile(hits.first()->text());
    }
  }
}

QString TSelectionForm::Result() const {
  QString r = SelectionEdit->text();
  // " /S" is appended only in file mode, and only when the subfolder check is shown, enabled and
  // ticked.
  if (SelectMode == smFiles && !SubDirCheck->isHidden() && SubDirCheck->isEnabled() && SubDirCheck->isChecked())
    r += QStringLiteral(" /S");
  return r;
}

void TSelectionForm::OkClick() {
  const QString sel = SelectionEdit->text();
  switch (SelectMode) {
    case smBackupSet: {
      const QString local = PathMap::toLocal(sel);
      // A backup set must be one existing file, so a mask such as "*.001" is refused even when it
      // would match.
      if (sel.contains(QLatin1Char('*')) || sel.contains(QLatin1Char('?')) || !QFileInfo(local).isFile()) {
        MessageDlgCaption(Caption(), QStringLiteral("Backup Set not found."), mtError, mbOK);
        return;
      }
      break;
    }
    case smFiles: {
      const bool recurse = !SubDirCheck->isHidden() && SubDirCheck->isEnabled() && SubDirCheck->isChecked();
      bool found;
      {
        TBusyCursor busy;
        // The typed selection is split at its last separator into folder and mask, for example
        // "/srv/data/" and "*.txt".
        found = AnyFileMatches(PathFolderPart(sel), PathFilePart(sel), recurse);
      }
      if (!found) {
        MessageDlgCaption(Caption(), QStringLiteral("File(s) not found."), mtError, mbOK);
        return;
      }
      break;
    }
    default:
      // Destination modes need the folder to exist, or to be created after the user confirms.
      if (!ConfirmFolder(sel)) return;
  }
  SetModalResult(mrOk);
}

QString SelectPath(int mode, const QString& startPath) {
  auto* f = new TSelectionForm(nullptr);
  f->SelectMode = mode;
  f->StartPath = startPath;
  // Mode and start path are set before the form is created and shown, because FormShow reads both.
  f->DoCreate();
  const int r = f->ShowModal();
  // The result is copied out before the form is freed.
  const QString result = r == mrOk ? f->Result() : QString();
  f->Free();
  return result;
}

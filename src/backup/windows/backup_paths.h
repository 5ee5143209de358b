// The folder and file picker of the backup windows and the checks the
// wizard applies to typed names and folders.
//
// Paths may be typed the Windows way ("C:\BACKUP\", mapped through PathMap)
// or as Linux paths; both "\" and "/" separate folders. The picker itself
// always answers with Linux paths.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/ui/form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The picker's modes.
enum TSelectMode { smBackupSet = 0, smFiles = 1, smBackupDestination = 2, smRestoreDestination = 3 };

// The drive roots of this machine as the picker lists them: "/" and every
// drive letter of the platform settings ("C:\" always).
QStringList MachineDriveRoots();

// True when the path is a drive root of the machine or its folder part
// (the text before the last separator, a root kept whole) exists.
bool FolderExists(const QString& path);
// True when the folder exists at the end; asks before creating it.
bool ConfirmFolder(const QString& path);
// False when the text holds \ / : * ? " < > |.
bool IsValidFileName(const QString& text);
// True when a file matching the mask exists in the folder or, with recurse,
// in any folder below it.
bool AnyFileMatches(const QString& folder, const QString& mask, bool recurse);

// The folder part of a path with its separator ("" when none) and the
// file-name part.
QString PathFolderPart(const QString& path);
QString PathFilePart(const QString& path);
// The base name of a backup set: its file name without the extension
// ("E:\SETS\WEEKLY.001" gives "WEEKLY").
QString SetBaseName(const QString& setPath);

class TSelectionForm : public TForm {
  Q_OBJECT
 public:
  explicit TSelectionForm(QWidget* owner = nullptr);
  ~TSelectionForm() override;

  int SelectMode = smBackupSet;
  // The starting path (set before ShowModal).
  QString StartPath;

  QComboBox* DriveComboBox = nullptr;
  QListWidget* DirectoryListBox = nullptr;
  QListWidget* FileListBox = nullptr;
  QLabel* SelectionLabel = nullptr;
  QLineEdit* SelectionEdit = nullptr;
  QCheckBox* SubDirCheck = nullptr;
  QPushButton* OKButton = nullptr;
  QPushButton* CancelButton = nullptr;

  // The folder shown (Linux path with a trailing "/").
  const QString& Folder() const { return folder_; }
  // Moves the folder list; false when the folder cannot be read.
  bool SetFolder(const QString& folder);
  // Chooses a drive of the drive list as a user does.
  void ChooseDrive(int index);
  // Chooses a file of the file list as a user does.
  void ChooseFile(const QString& name);
  // What SelectPath returns after OK.
  QString Result() const;

 protected:
  void FormShow() override;

 private:
  // The application's focus watch, ended before the buttons go.
  QMetaObject::Connection focusWatch_;
  void FolderChanged();
  void FillFiles();
  void OkClick();
  QString mask_ = QStringLiteral("*.*");
  QString folder_;
  int driveIndex_ = 0;
};

// Runs the picker; the chosen path, empty after Cancel.
QString SelectPath(int mode, const QString& startPath);

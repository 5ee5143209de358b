// File > Data Backup/Restore: the wizard in which the user chooses what,
// where and how to back up, restore or verify. Each tab walks a stack of
// pages with Previous and Next; Next checks the page it leaves, and Next on
// the last page starts the run window, which reads this window's controls.
#pragma once

#include <QDate>
#include <QGroupBox>
#include <QSet>
#include <QStringList>

#include "platform/ui/form.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenuBar;
class QAction;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QStatusBar;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TFormStorage;

// A radio group: a group box with its buttons and the chosen item's index.
class TBackupRadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  TBackupRadioGroup(const QString& caption, const QStringList& items, QWidget* parent);
  QButtonGroup* group;
  QAbstractButton* Button(int index) const;
};

class TfmDataBackup : public TForm {
  Q_OBJECT
 public:
  explicit TfmDataBackup(QWidget* owner = nullptr);
  ~TfmDataBackup() override;

  static constexpr int kHelpContext = 6100;
  enum { tabBackup = 0, tabRestore = 1, tabVerify = 2 };
  // Tree node kinds (data role of column 0).
  enum TNodeKind { nkDrive = 0, nkNetwork = 1, nkFolder = 2, nkFile = 3 };

  // Frame.
  QMenuBar* MainMenu = nullptr;
  QAction* OpenFileSet1 = nullptr;
  QAction* SaveFileSet1 = nullptr;
  QAction* Close1 = nullptr;
  QTabWidget* WizardTabs = nullptr;
  QStackedWidget* BackupPages = nullptr;
  QStackedWidget* RestorePages = nullptr;
  QStackedWidget* VerifyPages = nullptr;
  QLabel* BackupTitleLabel = nullptr;
  QLabel* RestoreTitleLabel = nullptr;
  QLabel* VerifyTitleLabel = nullptr;
  QPushButton* PrevButton = nullptr;
  QPushButton* NextButton = nullptr;
  QPushButton* CloseButton = nullptr;
  QStatusBar* StatusBar = nullptr;
  QLabel* ImagePanel = nullptr;
  QLabel* Animate = nullptr;

  // Backup tab.
  QListWidget* SrcList = nullptr;
  QListWidget* BackupIncludeTree = nullptr;
  QPushButton* BackupIncludeAddButton = nullptr;
  QPushButton* BackupIncludeRemoveButton = nullptr;
  QPushButton* BackupIncludeClearButton = nullptr;
  QListWidget* BackupExcludeTree = nullptr;
  QPushButton* BackupExcludeAddButton = nullptr;
  QPushButton* BackupExcludeRemoveButton = nullptr;
  QPushButton* BackupExcludeClearButton = nullptr;
  QLineEdit* BackupLocationEdit = nullptr;
  QPushButton* BackupLocationBrowseButton = nullptr;
  QLineEdit* BackupBaseNameEdit = nullptr;
  QLineEdit* segsize = nullptr;
  TBackupRadioGroup* BackupModeGroup = nullptr;
  QLineEdit* BackupSpecialDateEdit = nullptr;
  TBackupRadioGroup* BackupCompressionGroup = nullptr;
  QCheckBox* BackupCreateLogCheck = nullptr;
  QCheckBox* BackupUseEncryptionCheck = nullptr;
  QCheckBox* BackupHiddenFilesCheck = nullptr;
  QCheckBox* BackupOpenFilesCheck = nullptr;
  QCheckBox* BackupEraseTargetCheck = nullptr;
  QCheckBox* BackupSkipLocksCheck = nullptr;
  QCheckBox* BackupVerifyCheck = nullptr;
  QCheckBox* BackupKeepArchiveFlagsCheck = nullptr;
  QLineEdit* BackupPasswordEdit = nullptr;
  QLineEdit* BackupCommentEdit = nullptr;
  QCheckBox* backupToFTPCheck = nullptr;
  QLineEdit* backuphostnameedit = nullptr;
  QLineEdit* backupftpportnumber = nullptr;
  QLineEdit* backupftpusername = nullptr;
  QLineEdit* backupftppassword = nullptr;
  QCheckBox* backupftpplainlogin = nullptr;

  // Restore tab.
  QLineEdit* RestoreSetEdit = nullptr;
  QPushButton* RestoreSetBrowseButton = nullptr;
  QLineEdit* RestorePasswordEdit = nullptr;
  QLabel* RestoreDateLabel = nullptr;
  QLineEdit* RestoreCommentEdit = nullptr;
  QTreeWidget* RestoreTree = nullptr;
  QLineEdit* RestoreLocationEdit = nullptr;
  QPushButton* RestoreLocationBrowseButton = nullptr;
  QCheckBox* RestoreCreateLogCheck = nullptr;
  QCheckBox* RestoreToOriginalCheck = nullptr;
  QCheckBox* RestoreSkipLocksCheck = nullptr;
  QCheckBox* RestoreAttributesCheck = nullptr;
  TBackupRadioGroup* RestoreModeGroup = nullptr;
  QCheckBox* RestoreFromFTPCheck = nullptr;
  QLineEdit* RestoreHostname = nullptr;
  QLineEdit* RestorePort = nullptr;
  QLineEdit* restoreusername = nullptr;
  QLineEdit* restoreftppassword = nullptr;
  QCheckBox* restoreftpplainlogin = nullptr;

  // Verify tab.
  QLineEdit* VerifySetEdit = nullptr;
  QPushButton* VerifySetBrowseButton = nullptr;
  QLineEdit* VerifyPasswordEdit = nullptr;
  QLineEdit* VerifyCommentEdit = nullptr;
  QLabel* VerifyDateLabel = nullptr;
  QCheckBox* VerifyCreateLogCheck = nullptr;
  QCheckBox* verifyftpcheck = nullptr;
  QLineEdit* verifyhostname = nullptr;
  QLineEdit* verifyport = nullptr;
  QLineEdit* verifyusername = nullptr;
  QLineEdit* verifyftppassword = nullptr;
  QCheckBox* verifyftpplainlogin = nullptr;

  // Full paths of the catalogue files chosen for restore, sorted, no
  // duplicates.
  QStringList RestoreSelection;

  TFormStorage* FormStorage1 = nullptr;

  // The item index of a radio group.
  static int ItemIndex(const TBackupRadioGroup* group);
  static void SetItemIndex(TBackupRadioGroup* group, int index);

  // Operations the menu, the buttons and the tests use.
  void UpdateWizardState();
  bool ValidateWizardPage();
  void StepClick(bool next);
  void RunWizardOperation();
  // Reads the catalogue of the Restore or Verify tab's set; false after
  // the failure message.
  bool LoadRestoreCatalog();
  // Toggles a restore tree node's selection mark, as Space does.
  void ToggleRestoreNode(QTreeWidgetItem* node);
  QString RestoreNodePath(const QTreeWidgetItem* node) const;
  // Adds the picker's answer to a list ("" or " /S" does nothing).
  void AddListEntry(QListWidget* list, const QString& entry);
  void FillSourceList();
  // The folder of standard source 0..5 from [Directories] ("" when unset).
  static QString SourceFolder(int index);
  // A date typed in the system's short date format; invalid otherwise.
  static QDate ShortDate(const QString& text);
  int CurrentTab() const;
  int CurrentPage() const;
  QStackedWidget* CurrentPages() const;
  // The item texts of a list, in order.
  static QStringList ListTexts(const QListWidget* list);

 protected:
  void FormCreate() override;
  void FormClose(TCloseAction& action) override;
  void FormDestroy() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* buildBackupTab();
  QWidget* buildRestoreTab();
  QWidget* buildVerifyTab();
  void wireDependentControls();
  void tabChanged(int index);
  void listButtons(QListWidget* list, QPushButton* add, QPushButton* remove, QPushButton* clear);
  void browse(QLineEdit* target, int mode, const QString& start);
  void restoreTreeChanged(QTreeWidgetItem* item);
  QTreeWidgetItem* addFolderNodes(const QString& folder);
  void setSubtreeSelection(QTreeWidgetItem* node, bool selected);
  void setMark(QTreeWidgetItem* node, bool selected);
  void loadStoredState();
  void saveStoredState();
  bool failPage(const QString& message, QWidget* focus);

  bool treeGuard_ = false;
};

// The open wizard, or nullptr.
extern TfmDataBackup* fmDataBackup;

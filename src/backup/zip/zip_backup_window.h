// Utilities > ZIP Backup Tool: the data folders and system files written
// into one ZIP archive, optionally with a password, spanned over parts of a
// set size, with an activity log; the Restore tab lists an archive (spanned
// parts included) and restores it to its original or another folder.
#pragma once

#include "backup/engine/table_read_lock.h"
#include "platform/ui/form.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class TFormStorage;
class TIniFile;

inline constexpr int kZipBackupHelpContext = 6111;

// The borderless progress window of a backup run.
class TfmZipProgress : public TForm {
 public:
  explicit TfmZipProgress(QWidget* owner = nullptr);
  QProgressBar* ItemGauge = nullptr;     // the current file
  QProgressBar* ArchiveGauge = nullptr;  // the whole archive
  QLabel* StatusLabel = nullptr;
};

class TfmZipBackup : public TForm {
 public:
  // `startupIni` and `userIni` are the program's settings files;
  // `programDir` the local program folder.
  TfmZipBackup(QWidget* owner, TIniFile* startupIni, TIniFile* userIni, const QString& programDir);
  ~TfmZipBackup() override;

  QTabWidget* PageControl1 = nullptr;
  // Backup tab
  QListWidget* SrcList = nullptr;
  QPlainTextEdit* FilesToBackup = nullptr;
  QLineEdit* BackupDescription = nullptr;
  QLineEdit* FilenameEdit1 = nullptr;
  QComboBox* CBCompression = nullptr;
  QCheckBox* CBEncryptData = nullptr;
  QLineEdit* EDEncryptKey = nullptr;
  QCheckBox* CBLogFile = nullptr;
  QCheckBox* CBStripDrive = nullptr;
  QCheckBox* CBStripPath = nullptr;
  QCheckBox* CBRecurseSubdirectories = nullptr;
  QCheckBox* CBFreshenFiles = nullptr;
  QCheckBox* CBReplaceFiles = nullptr;
  QCheckBox* CBRemoveDots = nullptr;
  QCheckBox* AllowSpanning = nullptr;
  QSpinBox* SpanThreshold = nullptr;
  QPushButton* StartBackupBtn = nullptr;
  QPushButton* CloseBtn = nullptr;
  // Restore tab
  QPushButton* StartRestoreBtn = nullptr;
  QPushButton* CloseBtn2 = nullptr;
  QLineEdit* RestoreFilename = nullptr;
  QPushButton* SelectFilesBtn = nullptr;
  QLineEdit* EncryptionKeyRestore = nullptr;
  QRadioButton* OriginalLocation = nullptr;
  QRadioButton* AlternateLocation = nullptr;
  QGroupBox* AlternateGroup = nullptr;
  QLineEdit* AlternateFolder = nullptr;
  QLabel* FilesSelectedLabel = nullptr;
  QTableWidget* ContentsGrid = nullptr;
  TFormStorage* FormStorage1 = nullptr;

  // The progress window while a backup runs (null otherwise).
  TfmZipProgress* Progress() const { return progress_; }
  // For tests: how long a table that another workstation is changing is
  // waited for before the backup fails with the cause.
  int TableWaitMs = kTableReadWaitMs;

  void StartBackupBtnClick();
  void StartRestoreBtnClick();
  void CBEncryptDataClick();
  void AllowSpanningClick();
  void RestoreFilenameChange();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(TCloseAction& action) override;

 private:
  QString Dir(const QString& key) const;
  QStringList SourceMasks() const;
  void SaveState();
  TIniFile* startupIni_;
  TIniFile* userIni_;
  QString programDir_;
  TfmZipProgress* progress_ = nullptr;
  int spannedPart_ = 1;
};

extern TfmZipBackup* fmZipBackup;

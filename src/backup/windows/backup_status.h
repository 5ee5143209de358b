// The run window of one backup, restore or verify, and the log viewer.
//
// The wizard creates TStatusForm, sets OperationMode and shows it modally;
// on its first showing the window copies the wizard's choices into its
// engine and runs the operation on the user-interface thread (the engine
// lets the message loop run, so Abort and the window stay responsive),
// then reports the result and offers the run log.
#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <memory>

#include "backup/engine/ubackpro.h"
#include "platform/ui/form.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTextEdit;
class TfmDataBackup;

// Makes the tape or FTP medium of the runs started from the wizard; set by
// the media code at start-up, empty otherwise.
extern TMediumFactory fmBackupMediumFactory;

// The program's internal name: the title of a minimised run and the
// file-set files' mark.
inline constexpr const char* kBackupInternalName = "VUROZ32";

// "Backup ", "Restore " or "Verify " + "mm-dd-yyyy hh-mm-ss" + ".LOG" in
// the program folder.
QString BackupLogFileName(const QString& prefix, const QDateTime& moment);

class TStatusForm : public TForm {
  Q_OBJECT
 public:
  explicit TStatusForm(TfmDataBackup* wizard);
  ~TStatusForm() override;

  static constexpr int kHelpContext = 6101;

  int OperationMode = 0;  // 0 backup, 1 restore, 2 verify

  QLabel* CurrentDirectoryLabel = nullptr;
  QLabel* CurrentFileLabel = nullptr;
  QLabel* TimeProcessedLabel = nullptr;
  QLabel* TimeRemainingLabel = nullptr;
  QLabel* BytesProcessedLabel = nullptr;
  QLabel* BytesRemainingLabel = nullptr;
  QLabel* CompressionLabel = nullptr;
  QLabel* SpeedLabel = nullptr;
  QLabel* DisksLabel = nullptr;
  QLabel* PercentLabel = nullptr;
  QProgressBar* ProgressBar = nullptr;
  QProgressBar* FileProgressBar = nullptr;
  QPushButton* AbortButton = nullptr;
  QProgressBar* Animate = nullptr;  // busy animation
  QStatusBar* StatusBar = nullptr;
  QPushButton* ViewLogButton = nullptr;

  TUBackPro UBackup;

  int Result() const { return result_; }
  bool Finished() const { return finished_; }
  const QString& LogFileName() const { return UBackup.LogFileName; }

  // Starts the run now (normally on the first showing).
  void StartRun();
  void AbortClick();
  void ViewLogClick();

 protected:
  void FormShow() override;
  void FormCloseQuery(bool& canClose) override;
  void FormClose(TCloseAction& action) override;
  void changeEvent(QEvent* e) override;

 private:
  // "Erase Target Directory": refuses (turning it off) a target folder that
  // holds the data being backed up, lies above it or inside it; otherwise
  // asks, naming the folder and how many files it holds. Whether to erase.
  bool ConfirmEraseTarget();
  int DoBackup();
  int DoRestore();
  int DoVerify();
  void FinishRun();
  void BindEvents();
  void ExtStatistic(const TExtBackupStatistic& s, bool& cancel);
  TReaction AskFile(const QString& text, const QString& name, bool skipLocks);
  void ShowProgress(bool on);
  // The overall bar and the "%" label beside it.
  void ShowPercent(int percent);
  void SetLog(bool create, const QString& prefix);

  TfmDataBackup* wizard_;
  int result_ = 0;
  bool aborting_ = false;
  bool finished_ = false;
  bool started_ = false;
  bool minimized_ = false;
  QDateTime timing_;
  QString appTitle_;
  QPointer<QWidget> mainWindow_;  // minimised for the run
  Qt::WindowStates mainState_;
};

class TViewLogForm : public TForm {
  Q_OBJECT
 public:
  explicit TViewLogForm(QWidget* owner, const QString& logFile);
  QTextEdit* LogText = nullptr;
  QPushButton* DeleteButton = nullptr;
  QPushButton* CloseButton = nullptr;

 private:
  QString logFile_;
};

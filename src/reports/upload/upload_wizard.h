// Utilities > Zip Compress Database To Tarvico FTP: a three-page wizard that
// packs chosen files of the data folder into one password-protected ZIP
// archive in the backup folder and uploads it by FTP, to the vendor's upload
// server or to any other server with its own login. A completed upload
// deletes the archive.
//
// The vendor's server, its login and the archive password are settings of
// the per-user settings file ([FTPUpload] Server, UserName, Password,
// ArchivePassword) with built-in defaults.
#pragma once

#include "platform/ui/form.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class TFormStorage;
class TIniFile;

inline constexpr int kUploadWizardHelpContext = 5117;

class TfrmWizFirst : public TForm {
 public:
  // Reads STARTUP.INI in `programDir`, and the per-user settings file in
  // the folder it names.
  TfrmWizFirst(QWidget* owner, const QString& programDir);
  ~TfrmWizFirst() override;

  QTabWidget* PageControl1 = nullptr;
  // Page 1
  QLineEdit* DirectoryEdit = nullptr;
  QPushButton* DirectoryBtn = nullptr;
  QPushButton* SelectAllBtn = nullptr;
  QPushButton* UnselectAllBtn = nullptr;
  QListWidget* FileListBox = nullptr;
  // Page 2
  QLineEdit* ArchiveNameEdit = nullptr;
  QLineEdit* FtpFolderEdit = nullptr;
  QLineEdit* ServerEdit = nullptr;
  QLineEdit* UserNameEdit = nullptr;
  QLineEdit* PasswordEdit = nullptr;
  QLineEdit* PortEdit = nullptr;
  QCheckBox* PassiveCheck = nullptr;
  // Leave to log in readable to the server shown when it offers no TLS; kept
  // (between runs too) for the server it was given for.
  QCheckBox* PlainLoginCheck = nullptr;
  // Page 3
  QLabel* StatusLabel = nullptr;
  QProgressBar* Animate1 = nullptr;
  QLabel* BytesLabel = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QProgressBar* ProgressBar2 = nullptr;
  QPlainTextEdit* LogMemo = nullptr;
  QPushButton* cmdCancel = nullptr;
  QPushButton* cmdSend = nullptr;
  TFormStorage* FormStorage1 = nullptr;

  QString VendorServer() const { return vendorServer_; }
  QString LocalPath() const { return localPath_; }
  bool Busy() const { return busy_; }

  void UpdateListBox(const QString& folder);
  void cmdSendClick();
  void cmdCancelClick();
  void ServerEditChange();
  // For tests: how long the FTP client waits for the server.
  int FtpTimeoutMs = 30000;
  // The FTP client's own event log: "event.log" in the program folder, one
  // line per event (every server reply included) after its time stamp
  // "yyyy.mm.dd hh:nn:ss". It grows across runs; no password is written.
  QString EventLogFile() const;

 protected:
  void FormCreate() override;
  void FormClose(TCloseAction& action) override;

 private:
  void ShowPage(int page);
  void Send();
  bool CreateZipArchive(const QStringList& files);
  void StartFtpUpload();
  void Log(const QString& line);
  void Event(const QString& text);
  QString programDir_;
  QString sourceFolder_, backupFolder_, archiveName_, ftpFolder_, localPath_, remoteName_;
  QString vendorServer_, vendorUser_, vendorPassword_, archivePassword_;
  QString plainLoginServer_;
  QStringList chosen_;
  qint64 totalBytes_ = 0;
  bool busy_ = false;
  bool cancel_ = false;
  bool folderChanged_ = false;
};

extern TfrmWizFirst* frmWizFirst;

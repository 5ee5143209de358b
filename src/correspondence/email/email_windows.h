// The e-mail windows: "E-Mail Settings" (TfmEmailSetup), the compose window
// "Send E-Mail" (TfmEmail2Cnote), its recipient picker "Select Recipients"
// (TfmSelectEmail) and the session log "Sending Electronic Mail Message..."
// (TfmEmailSendProgress).
//
// The compose window is created by another window, filled through its
// public members and shown modally:
//
//   auto* f = CreateForm<TfmEmail2Cnote>(this);
//   f->EditTo->setPlainText(address);
//   f->SaveToNotesCheckBox->setVisible(true);
//   f->ShowModal();
//   if (f->MailSent == 1 && f->SaveToNotesCheckBox->isChecked()) ... f->wpPrint ...
//   f->Free();
#pragma once

#include <QPointer>
#include <QStringList>

#include "correspondence/email/email_settings.h"
#include "correspondence/email/mail_sender.h"
#include "platform/db/query.h"
#include "platform/richtext/rich_document.h"
#include "platform/ui/form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;
class QWidget;
class TIniFile;
class TRichEditPanel;

inline constexpr int kEmailSetupHelpContext = 4130;
inline constexpr int kSendEmailHelpContext = 4131;
inline constexpr int kSelectEmailHelpContext = 4132;

inline constexpr const char* kMailSentSuccessfully = "Mail Sent Successfully";
inline constexpr const char* kErrorStop = "Error, stop.";

// The user settings file of the windows (fmMain's unless a test sets one).
TIniFile* EmailIni();
void SetEmailIni(TIniFile* ini);

class TfmEmailSetup : public TForm {
  Q_OBJECT
 public:
  explicit TfmEmailSetup(QWidget* owner = nullptr);
  QLineEdit *EditHostName = nullptr, *EditPort = nullptr, *EditUserID = nullptr, *EditPassword = nullptr,
            *EditNameToUse = nullptr, *EditEmail = nullptr, *EditReplyTo = nullptr, *EditSignatureFile = nullptr;
  QCheckBox* PlainLoginCheck = nullptr;
  QPushButton* SignatureBtn = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  void OKBtnClick();
  void SignatureBtnClick();

 protected:
  void FormShow() override;
};

class TfmEmailSendProgress : public TForm {
  Q_OBJECT
 public:
  explicit TfmEmailSendProgress(QWidget* owner = nullptr);
  QPlainTextEdit* Memo1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QWidget* ButtonPanel = nullptr;
  QPushButton* StatusBtn = nullptr;
  QStringList Lines() const;
};

class TfmSelectEmail : public TForm {
  Q_OBJECT
 public:
  explicit TfmSelectEmail(QWidget* owner = nullptr);
  ~TfmSelectEmail() override;
  TQuery Query1;
  QLineEdit* SearchEdit = nullptr;  // "&Search For"
  QTableWidget* ClientList = nullptr;
  QLabel* RecipientLabel = nullptr;
  QPlainTextEdit* RecipientList = nullptr;
  QPushButton* AddBtn = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  // Caption and label for "To:", "Cc:" or "Bcc:".
  void SetWord(const QString& word);
  void SearchEditChange();
  void AddBtnClick();

 protected:
  void FormClose(TCloseAction& action) override;
};

class TfmEmail2Cnote : public TForm {
  Q_OBJECT
 public:
  explicit TfmEmail2Cnote(QWidget* owner = nullptr);
  ~TfmEmail2Cnote() override;

  QLineEdit* EditFrom = nullptr;
  QPlainTextEdit* EditTo = nullptr;   // tag 1
  QPlainTextEdit* EditCC = nullptr;   // tag 2
  QPlainTextEdit* EditBCC = nullptr;  // tag 3
  QLineEdit* EditSubject = nullptr;
  QPlainTextEdit* EditAttach = nullptr;
  QPushButton* AttachEditBtn = nullptr;
  TRichEditPanel* wpMemo = nullptr;
  RichDocument wpSignature;
  RichDocument wpPrint;
  QCheckBox* PlainTextCheckBox = nullptr;
  QCheckBox* ConfirmCheckBox = nullptr;
  QCheckBox* SaveToNotesCheckBox = nullptr;
  QComboBox* PriorityComboBox = nullptr;
  QPushButton *SendBtn = nullptr, *CancelBtn = nullptr, *AttachBtn = nullptr, *PrintBtn = nullptr,
              *ToBtn = nullptr, *CcBtn = nullptr, *BccBtn = nullptr;
  QMenuBar* MainMenu1 = nullptr;
  QTimer* Timer1 = nullptr;
  QPointer<TfmEmailSendProgress> Progress;
  TMailSender* smtp1 = nullptr;

  int MailSent = 0;
  // Tests trust their own certificate and shorten the waits.
  QString ExtraCAFile;
  int ResponseTimeout = 60;

  // Lines of a box without empty ones.
  static QStringList Lines(const QPlainTextEdit* box);
  void SendClick();
  bool Sending() const { return smtp1 && smtp1->running(); }
  void PrintEmail();
  void LogSmtpProgress(const QString& line);
  void AddAttachments(const QStringList& paths);
  void UpdateAttachRow();
  // The recipient picker for box 1 To, 2 Cc, 3 Bcc.
  void PickRecipients(int tag);
  bool SaveBodyAs(const QString& path);
  void SaveAs1Click();
  void AttachBtnClick();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormActivate() override;
  void FormDeactivate() override;
  void FormCloseQuery(bool& canClose) override;
  void FormClose(TCloseAction& action) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void buildMenus();
  void smtpFinished(bool ok, const QString& message);
  void finishSendUi();
  bool signatureAppended_ = false;
};

// Opens "E-Mail Settings" modally.
void ShowEmailSetup(QWidget* owner);

class TfmMain;
// Setup > E-Mail Settings.
void RegisterEmailCommands(TfmMain& main);

// "Dialer Setup" with its list editor for the local-calling codes, and
// "Fax Setup"; both keep their values in the user settings file.
#pragma once

#include "platform/ui/form.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class TIniFile;

// One list of three-digit codes, chosen by Tag: 0 [Local Prefixes],
// 1 [Local Area Prefixes], 2 [Local Area Codes].
class TfmDialPrefix : public TForm {
  Q_OBJECT
 public:
  explicit TfmDialPrefix(QWidget* owner = nullptr);
  static QString SectionOf(int tag);

  QListWidget* cPrefixList = nullptr;
  QLineEdit* PrefixEdit = nullptr;
  QPushButton* AddBtn = nullptr;
  QPushButton* DeleteBtn = nullptr;
  QPushButton* SaveBtn = nullptr;
  QPushButton* CloseBtn = nullptr;

  void AddBtnClick();
  void DeleteBtnClick();
  void SaveBtnClick();

 protected:
  void FormActivate() override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QString section_;
};

class TfmDialerSetup : public TForm {
  Q_OBJECT
 public:
  explicit TfmDialerSetup(QWidget* owner = nullptr);
  ~TfmDialerSetup() override;

  QRadioButton* PortRadio[4] = {};
  QLineEdit* InitEdit = nullptr;
  QLineEdit* AreaCodeEdit = nullptr;
  QLineEdit* PrefixEdit = nullptr;
  QLineEdit* SuffixEdit = nullptr;
  QPushButton* LocalPrefixBtn = nullptr;
  QPushButton* LocalAreaPrefixBtn = nullptr;
  QPushButton* LocalAreaCodeBtn = nullptr;
  QPushButton* SaveBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;
  TfmDialPrefix* DialPrefix = nullptr;

  // Fills the controls from the settings (every activation).
  void LoadSettings();
  void SaveBtnClick();
  // Opens the list editor for list 0, 1 or 2.
  void ListBtnClick(int tag);

 protected:
  void FormActivate() override;
};

class TfmFaxSetup : public TForm {
  Q_OBJECT
 public:
  explicit TfmFaxSetup(QWidget* owner = nullptr);

  QLineEdit* StationIDEdit = nullptr;
  QLineEdit* HeaderEdit = nullptr;
  QLineEdit* DialAttemptsEdit = nullptr;
  QLineEdit* RetryWaitEdit = nullptr;
  QCheckBox* EnhancedTextCheckBox = nullptr;
  QComboBox* ClassCombo = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  void OKBtnClick();

 protected:
  void FormCreate() override;
};

// The user settings file the dialogs read and write (the running program's).
TIniFile* DialerSettings();

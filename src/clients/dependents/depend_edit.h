// The dependent editor ("Dependent Information" / "Employee Information"):
// edits one row of the client window's DBdepend, with the dependent's family
// members, and the small family-member editor ("Family Members").
#pragma once

#include "core/helpers/common_texts.h"

#include <QString>
#include <functional>

#include "platform/db/data_source.h"
#include "platform/db/table.h"
#include "platform/ui/form.h"

class QLabel;
class QPushButton;
class QTabWidget;
class TDBGrid;
class TDBDateEdit;
class TDBEdit;
class TfmClient;
class TNotesPane;
class TImageContainerTab;

inline constexpr int kDependEditHelpContext = 1100;
inline constexpr const char* kDependentInformation = "Dependent Information";
inline constexpr const char* kEmployeeInformation = "Employee Information";
inline constexpr const char* kCopyAddressQuestion = "Copy address information?";

class TfmDependEdit : public TRecordForm {
  Q_OBJECT
 public:
  // Works on client.DBdepend (DSdepend's data set); the opener sets EditMode
  // and, after ShowModal, cancels the row unless the result is mrOk.
  explicit TfmDependEdit(TfmClient& client, QWidget* owner = nullptr);
  ~TfmDependEdit() override;

  TDataSource DSdepend;
  TTable DBfmembers;  // FMEMBERS, detail of DSdepend on ClientID;DependentID
  TDataSource DSfmembers;
  TTable DBcnote;  // CNOTE, the dependent's notes
  TNotesPane* NotesPane = nullptr;
  TImageContainerTab* ImageTab = nullptr;  // "&5 Image Containers"

  QTabWidget* PageControl = nullptr;
  QPushButton* SaveBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* DialBtn = nullptr;  // "&Dial": the dependent's preferred phone
  QPushButton* MailBtn = nullptr;  // "E-&Mail": the built-in mail to the dependent
  TDBGrid* FamilyGrid = nullptr;
  QPushButton* FamilyAddBtn = nullptr;
  QPushButton* FamilyEditBtn = nullptr;
  QPushButton* FamilyDeleteBtn = nullptr;
  TDBEdit* Edit(const QString& fieldName) const;
  // The notes page (the notes panel plugs in here).
  QWidget* NotesPage = nullptr;

  void SaveBtnClick();
  void CancelBtnClick();
  void FamilyClick(int what);  // 1 add, 2 edit, 3 delete
  void DialBtnClick();
  void MailBtnClick();

  // The dialer and the mail window belong to the correspondence windows,
  // which set these at start-up; without a hook its button is disabled.
  using TCommand = std::function<void(TfmDependEdit& editor)>;
  static TCommand DialHook;
  static TCommand MailHook;

 protected:
  void FormShow() override;
  void FormClose(TCloseAction& action) override;

 private:
  TDataSet& depend();
  void startNewRow();
  void updateStates();
  // The main window's DependNotesSBTimer runs this editor's status bar while
  // it is open.
  void setNotesTimer(bool on);
  TfmClient& client_;
};

class TfmFamilyEdit : public TRecordForm {
  Q_OBJECT
 public:
  // dependent: the dependent's row, whose key and address a new member takes.
  TfmFamilyEdit(TDataSet& dependent, TDataSet& members, QWidget* owner = nullptr);

  TDataSource DSfmembers;
  QPushButton* SaveBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QLabel* AgeLabel = nullptr;
  TDBEdit* Edit(const QString& fieldName) const;

 protected:
  void FormShow() override;

 private:
  void showAge();
  TDataSet& dependent_;
};

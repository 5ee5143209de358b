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
class QToolButton;
class TDBCheckBox;
class TDBComboBox;
class TDBGrid;
class TDBDateEdit;
class TDBEdit;
class TDBLookupComboBox;
class TFormStorage;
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
  TTable DBzip;    // ZIPCODE (dbSHARED), read-only, by ZipCode
  TNotesPane* NotesPane = nullptr;
  TImageContainerTab* ImageTab = nullptr;  // "&5 Image Containers"

  QTabWidget* PageControl = nullptr;
  QWidget* PanelGeneral = nullptr;  // "&1 General" (scaled)
  QWidget* PanelMore = nullptr;     // "&2 More" (scaled)
  // The boxes bound to DEPEND by field name have the object name "DB" +
  // field (Edit("Greeting")); the choices and check boxes:
  TDBComboBox* ComboSex = nullptr;
  TDBComboBox* ComboStatus = nullptr;
  TDBComboBox* ComboSmoker = nullptr;          // StateCode
  TDBComboBox* ComboProfile = nullptr;
  TDBComboBox* ComboPreferredPhone = nullptr;  // PreferredPhoneName ("&2 More")
  TDBComboBox* ComboBestCallTime = nullptr;
  TDBLookupComboBox* ComboAgent = nullptr;     // AgentName over the client window's COMAGENT
  TDBCheckBox* CheckReportCompany = nullptr;
  QLabel* PhoneLabel = nullptr;  // the preferred phone's label on "&1 General"
  QToolButton* TagPickBtn = nullptr;
  QToolButton* AgentPickBtn = nullptr;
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
  // A picker button (3 agent, 9 tags).
  void PickerBtnClick(int tag);
  // Double-click on the General or More panel: a new scaling value for both.
  void PanelDblClick();

  // The dialer and the mail window belong to the correspondence windows,
  // which set these at start-up; without a hook its button is disabled.
  using TCommand = std::function<void(TfmDependEdit& editor)>;
  static TCommand DialHook;
  static TCommand MailHook;

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(TCloseAction& action) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  TDataSet& depend();
  void buildGeneralPage();
  void buildMorePage();
  void startNewRow();
  // The field behaviour of the open row (greeting, zip code, preferred
  // phone) while the editor is open.
  void watchFields(bool on);
  void refreshPhoneLabel();
  void updateStates();
  // The main window's DependNotesSBTimer runs this editor's status bar while
  // it is open.
  void setNotesTimer(bool on);
  TfmClient& client_;
  TFormStorage* storage_ = nullptr;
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
  void FormCreate() override;
  void FormShow() override;

 private:
  void showAge();
  TDataSet& dependent_;
  TFormStorage* storage_ = nullptr;
};

// "Client Information": the window in which clients are entered, found,
// edited and deleted, and from which everything about one household is
// reached. A single-instance child window of the main window (File >
// Clients), global instance fmClient.
//
// Other windows drive it through its public members:
//
//   GotoContact(clientId, dependentId);      // opens the window when closed
//   fmClient->GotoContact(clientId, dependentId);  // the window is open
//   fmClient->DBclient.FieldByName("SearchName")->AsString();
//
// Commands of the window that belong to windows built elsewhere (Product
// Control Center, activities, correspondence, ...) are wired with
// SetClientWindowCommand; a command without a handler stays disabled.
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>

#include "clients/contact_key.h"
#include "platform/db/data_source.h"
#include "platform/db/table.h"
#include "platform/ui/form.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QWidget;
class TDBCheckBox;
class TDBComboBox;
class TDBEdit;
class TDBLookupComboBox;
class TFormStorage;
class TfmClient;
class TNotesPane;
class TImageContainerTab;

// Help context of the window.
inline constexpr int kClientWindowHelpContext = 1000;

// Texts of the window.
inline constexpr const char* kClientInformation = "Client Information";
inline constexpr const char* kSaveOrCancelFirst = "Save or Cancel Changes First";
inline constexpr const char* kDeleteSelectedQuestion = "Delete Selected. \r\rAre You Sure?";
inline constexpr const char* kDeletePurgeQuestion =
    "Delete Selected. \r\rThis will purge all data for ID: %1-%2  Name: %3\r\rAre You Sure?";
inline constexpr const char* kInvalidClientID = "Invalid Client ID";
inline constexpr const char* kInvalidSearchValue = "Invalid Search Value";
inline constexpr const char* kMoveToDependentQuestion =
    "You are about to move the currently selected client\rto a dependent/employee of another "
    "client.  All products,\rnotes, images, etc.. will also be moved.\r\rAre You Sure?";

// The tab pages by number.
enum TClientPage { cpGeneral = 0, cpMore = 1, cpNotes = 2, cpDependents = 3, cpActivity = 4, cpImages = 5 };

// A command of the window that another part of the program carries out (by
// the object name of its menu item or tool button, e.g. "QuickWrite1").
using TClientWindowCommand = std::function<void(TfmClient& window)>;
void SetClientWindowCommand(const QString& name, TClientWindowCommand handler);
bool HasClientWindowCommand(const QString& name);

// What the client window's Delete runs after both questions were answered
// Yes: removes the household (the client, its dependents and every
// per-person row). The default is PurgeContactData on dbKLDS, dbCONTACT and
// dbIMAGING; the purge window replaces it with itself.
using TClientPurge = std::function<void(QWidget* owner, int32_t clientId, int16_t dependentId)>;
void SetClientPurge(TClientPurge purge);

// What "&Move to Dependent/Employee" runs after the question was answered
// Yes (the client move window); without one the item stays disabled.
using TClientMove = std::function<void(QWidget* owner, TContactKey newOwner, TContactKey oldKey)>;
void SetClientMove(TClientMove move);
const TClientMove& ClientMoveHandler();

// Runs the purge of one person or household: the registered purge, or
// PurgeContactData when there is none.
void RunClientPurge(QWidget* owner, int32_t clientId, int16_t dependentId);

// The reference-list picker behind the tag and agent buttons: shows the list
// of the button's tag (3 agents, 9 tags) and returns true with the chosen
// item. Without one the buttons stay disabled.
using TReferencePicker = std::function<bool(QWidget* owner, int tag, QString& item)>;
void SetReferencePicker(TReferencePicker picker);
bool HasReferencePicker();
// Runs the picker: true with a chosen, non-empty item.
bool PickReference(QWidget* owner, int tag, QString& item);

// Finds the LaserApp forms program when a client window is created (the
// correspondence windows set it); "Exp&ort To Laser App" is enabled only
// where it finds one.
using TLaserAppLookup = std::function<QString()>;
void SetLaserAppLookup(TLaserAppLookup lookup);

// Fills the "&5 Activity History" page when the window is built (the
// activity windows set it); without one the page stays empty.
using TClientActivityPage = std::function<void(TfmClient& window, QWidget* page)>;
void SetClientActivityPage(TClientActivityPage builder);

// Brings a contact up in the client window from any window: opens the
// window first when it is closed (File > Clients), then runs
// fmClient->GotoContact.
void GotoContact(int32_t clientId, int16_t dependentId);

class TfmClient : public TForm {
  Q_OBJECT

 public:
  explicit TfmClient(QWidget* owner = nullptr);
  ~TfmClient() override;

  // --- Tables (see the data model of the window)
  TTable DBclient;  // CLIENT, the current client; the user's sort order
  TDataSource DSclient;
  TTable DBdepend;  // DEPEND, detail of DSclient on ClientID
  TDataSource DSdepend;
  TTable DBclientid;  // CLIENTID, the numbering counter
  TTable DBcnote;     // CNOTE, detail on ClientID;DependentID
  TDataSource DScnote;
  TTable DBcimage;  // CIMAGE (dbIMAGING), detail on ClientID;DependentID
  TDataSource DScimage;
  TTable DBlclient;  // LCLIENT, kept closed; target of UpdateLClient
  TTable DBzip;      // ZIPCODE (dbSHARED), read-only, by ZipCode
  TTable DBtags;
  TTable DBcomagent;
  TDataSource DScomagent;
  // The key fields of the open client table (nullptr while closed).
  TField* DBclientClientID = nullptr;
  TField* DBclientDependentID = nullptr;

  // --- Controls
  QTabWidget* TNclient = nullptr;
  QWidget* PanelGeneral = nullptr;  // page 0 (scaled)
  QWidget* PanelMore = nullptr;     // page 1 (scaled)
  QWidget* ButtonBar = nullptr;
  QPushButton* AddBtn = nullptr;
  QPushButton* DeleteBtn = nullptr;
  QPushButton* NextBtn = nullptr;
  QPushButton* PriorBtn = nullptr;
  QPushButton* TopBtn = nullptr;
  QPushButton* BottomBtn = nullptr;
  QPushButton* ListBtn = nullptr;
  QPushButton* SaveBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;
  QPushButton* ExitBtn = nullptr;
  // Data-bound boxes by field name (objectName "DB" + field, e.g.
  // "DBLastName").
  TDBEdit* Edit(const QString& fieldName) const;
  TDBCheckBox* CheckGroup = nullptr;          // "Group" (EnableGroup)
  TDBCheckBox* CheckReportCompany = nullptr;  // "Report Company"
  TDBCheckBox* CheckPrintAltAddress = nullptr;
  TDBComboBox* ComboSex = nullptr;
  TDBComboBox* ComboStatus = nullptr;
  TDBComboBox* ComboSmoker = nullptr;  // StateCode
  TDBComboBox* ComboPreferredPhone = nullptr;  // PreferredPhoneName (page 1)
  TDBComboBox* ComboBestCallTime = nullptr;
  TDBLookupComboBox* ComboAgent = nullptr;
  QLabel* PhoneLabel = nullptr;  // the preferred phone's label on page 0
  QLabel* IDLabel = nullptr;     // "ID": double-click goes to the default client
  QToolButton* TagPickBtn = nullptr;
  QToolButton* AgentPickBtn = nullptr;
  // Notes page: the client's own notes.
  TNotesPane* NotesPane = nullptr;
  TImageContainerTab* ImageTab = nullptr;  // "&6 Image Containers"
  // Dependents page: ID, Name, Telephone, Relationship, DOB, SSN.
  QTableWidget* DependentList = nullptr;

  // Menus merged into the main menu while the window is active, and the
  // tool panel on the left with its 14 buttons.
  QMenu* ClientsMenu = nullptr;   // "Clients &Menu"
  QMenu* ActivityMenu = nullptr;  // "Activit&y"
  QMenu* SortByMenu = nullptr;    // "Sort &By"
  QWidget* ToolPanel = nullptr;
  QAction* Action(const QString& name) const;
  QToolButton* ToolButton(const QString& name) const;

  // --- Interfaces
  // Brings a contact up: the client by number on the primary index with the
  // sort order kept (the window stays where it is when the number is
  // unknown), the window to the front, then page 0, or page 3 with the
  // dependent's row for a dependent key.
  void GotoContact(int32_t clientId, int16_t dependentId);
  // The same without opening, bringing forward or selecting the grid row
  // (the client list's Select): true when the client was found.
  bool ShowContact(int32_t clientId, int16_t dependentId);
  QString CurrentClientName() const;
  // The LaserApp program found when the window was created ("" when none).
  QString LaserAppProgram() const { return FLaserAppProgram; }
  QString CurrentDependentName() const;
  // Looks a client number up on the primary index and restores the sort
  // order; false (and the window stays on its client) when unknown.
  bool FindClientKeepingOrder(int32_t clientId);

  // --- Commands (by the names of the window's handlers)
  void ButtonClick(int tag);  // the button bar: 1 Add ... 10 Help, -1 Close
  void AddBtnClick() { ButtonClick(1); }
  void DeleteBtnClick() { ButtonClick(2); }
  void SaveBtnClick() { ButtonClick(8); }
  void CancelBtnClick() { ButtonClick(9); }
  void Find1Click();
  void PhoneticSearch1Click();
  void SetAsDefaultClient1Click();
  void MoveToDependent1Click();
  // Sorts by one of the six orders (0 "&1 Client ID" ... 5 "&6 Search Name").
  void SortByClick(int order);
  int SortOrder() const;
  void IDLabelDblClick();
  // A picker button (tag 1 company, 3 agent, 9 tags).
  void PickerBtnClick(int tag);
  void UpdateCaption();
  // Refills the dependents grid from DBdepend and re-selects its row.
  void RefillDependents();
  // The window's stored state; the pages built by other parts of the
  // program (the activity page) declare what they keep in it.
  TFormStorage* Storage() const { return storage_; }
  // The client list window is open (the list clears it when it closes).
  bool ClientListOpen() const { return FClientListOpen; }
  void ClientListClosed();

  // Activation re-reads the client (unless a row is pending), merges the
  // menus and runs the notes timer; deactivation undoes the last two.
  void FormActivate() override;
  void FormDeactivate() override;

  // The six index names in menu order ("" = primary index).
  static const QStringList& SortIndexNames();

 signals:
  // Another client became current (or the current one was re-read): the
  // pages that show its details refresh themselves.
  void currentClientChanged();
  // A page was chosen (TClientPage).
  void pageEntered(int page);

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormCloseQuery(bool& canClose) override;
  void FormClose(TCloseAction& action) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void buildGeneralPage();
  void buildMorePage();
  void buildOtherPages();
  void buildButtonBar();
  void buildMenus();
  void buildToolPanel();
  void openTables();
  void closeTables();
  void setFieldFormats();
  TDBEdit* addEdit(QWidget* page, const QString& field, const QString& label);
  void wireEvents();
  void DBclientBeforePost();
  void DBclientAfterPost();
  void DBclientCalcFields();
  void DSclientStateChange();
  void DSclientDataChange();
  void RefreshPhoneLabel();
  void ZipExit(bool alternate);
  void FirstNameExit();
  void GroupClicked();
  void PreferredPhoneChanged();
  void TabChanged(int page);
  void AfterSearch();
  void SaveClient();
  void DeleteClient();
  void ShowCurrentPage(int page);
  bool Editing() const;
  void mergeMenus(bool merge);
  void updateCommandStates();
  void runCommand(const QString& name);
  void PanelDblClick();
  void ToolPanelResize();
  bool eventFilter(QObject* watched, QEvent* e) override;

  bool FClientListOpen = false;
  QString FLaserAppProgram;
  int FLClientMode = 0;
  bool FPrintingNote = false;
  int lastPage_ = 0;
  qint64 lastClientRow_ = -1;
  TFormStorage* storage_ = nullptr;
  QActionGroup* sortGroup_ = nullptr;
  QActionGroup* toolSortGroup_ = nullptr;
  QPointer<QMenuBar> mergedBar_;  // the frame's menu bar while the menus are merged
  bool tablesOpen_ = false;
};

extern TfmClient* fmClient;

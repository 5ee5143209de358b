// The main window: the MDI frame of the program and its one service object.
//
// Every other window reaches the shared state through fmMain: the settings
// files, folders, login state, databases and agent record (State), the code
// tables, the status bar, the menu items and tool buttons, and the shared
// timer list.
//
// Commands: every menu item is a row of one command table (main_commands.cpp)
// naming its menu, caption, shortcut, tag, tool button and kind. What a
// command opens is its handler. Windows of the core library are wired here;
// windows of later libraries are wired at program start with the
// registration calls below, e.g.
//
//   fmMain->RegisterChildWindow<TfmClient>("ClientsEdit", fmClient,
//       [] { return CreateForm<TfmClient>(fmMain); });
//   fmMain->RegisterModal("ClientList1", [](QWidget* owner) {
//       return CreateForm<TfmListRpt>(owner); });
//
// A command without a handler does nothing.
#pragma once

#include <QHash>
#include <QMainWindow>
#include <QStringList>
#include <QToolButton>
#include <functional>
#include <map>

#include "core/startup/app_state.h"
#include "platform/ui/child_window.h"
#include "platform/ui/form.h"
#include "platform/ui/timer_list.h"

class QLabel;
class TAppLock;
class TEventReminder;
class TFormStorage;
class QMdiArea;
class QMenu;
class QSplitter;
class QStatusBar;
class QWidget;

// The code tables, pairs of index-aligned lists.
const QStringList& IraTypeChars();
const QStringList& IraTypeStrings();
const QStringList& PolicyStatusChars();
const QStringList& PolicyStatusStrings();
const QStringList& ProductStatusChars();
const QStringList& ProductStatusStrings();
// Display text of an image owner kind (FileType of CIMAGE).
const QStringList& ImageTypeStrings();
// The IRA type text of a code (exact match), "error" when the code is unknown.
QString IraTypeName(const QString& code);

// The kinds of command.
enum class TCommandKind {
  Child,  // single-instance child window: the item (and button) is disabled while it is open
  Modal,  // a dialog created, shown modally and freed
  Own,    // done by the main window itself
};

// One row of the command table.
struct TCommandDef {
  const char* menu;      // object name of the menu holding the item
  const char* name;      // object name of the item
  const char* caption;   // with the accelerator ampersand
  const char* shortcut;  // portable key text ("Ctrl+E"), or ""
  int tag;               // the item's Tag (mode of the window it opens)
  const char* hint;      // status-bar hint of the item, or ""
  const char* button;    // object name of its tool button, or ""
  const char* buttonHint;
  TCommandKind kind;
  bool guard;   // refused while a child window is open
  bool hidden;  // hidden until something shows it
};
// The command table, in menu order.
const std::vector<TCommandDef>& MainCommands();
// The tool buttons, left to right.
const QStringList& ToolButtonOrder();

// The sections of the user settings file whose AutoStart=1 opens a window at
// start-up, in the order they are opened, with the item of the window.
struct TAutoStart {
  const char* section;
  const char* item;
};
const std::vector<TAutoStart>& AutoStartWindows();

// Left edges and width of the tool buttons in a panel of the given width.
struct TToolButtonSlot {
  int left;
  int width;
};
QList<TToolButtonSlot> ToolButtonLayout(int panelWidth, int buttonCount);

// Addresses of the maker's home page and of the report center help page.
inline constexpr const char* kVendorHomePage = "https://www.tarvico.com/";
inline constexpr const char* kReportCenterHelpPage = "https://www.tarvico.com/reportcenter/help/";
inline constexpr const char* kInsufficientRights = "Insufficient Rights to view this information";

// Where the frame opens without a stored placement on a screen whose
// available area is `room`: most of it, so that the wide windows (the
// product centre, the client window) show all their columns in the
// workspace; at least 900x640 where the screen has that room, never more
// than the screen; centred.
QRect DefaultFrameGeometry(const QRect& room);

class TfmMain : public QMainWindow {
  Q_OBJECT

 public:
  // The handler of a command: tag is the Tag of the item or tool button used.
  using TCommand = std::function<void(int tag)>;

  explicit TfmMain(QWidget* parent = nullptr);
  ~TfmMain() override;

  // The first half of start-up (settings files, folders, hint pauses). False
  // when the program must end; its message has been shown.
  bool FormCreate();

  // --- Shared state -------------------------------------------------------
  TAppState State;
  TIniFile* StartupIni() const { return State.StartupIni.get(); }
  TIniFile* UserIni() const { return State.UserIni.get(); }
  TIniFile* DstIni() const { return State.DstIni.get(); }
  const QString& SystemDir() const { return State.SystemDir; }
  // The window's Tag: 1 when logins are in use.
  int Tag() const { return State.LoginsInUse; }
  bool LoginsInUse() const { return State.LoginsInUse > 0; }

  // Start-up steps the program supplies (login dialog, annuity upgrade).
  TLoginFn LoginFn;
  TUpgradeFn UpgradeFn;
  // The login dialog with the given Tag (the highest level number
  // allowed), for Agent Setup and the re-login after a lock. True when
  // passed.
  std::function<bool(int tag)> LoginDialog;
  // One poll of the event reminder (status bar); nothing when not set.
  std::function<void()> RefreshEventReminder;

  // --- Frame, menus, tool panel, status bar ------------------------------
  QMdiArea* MdiArea() const { return mdiArea_; }
  QAction* Item(const QString& name) const { return items_.value(name); }
  QToolButton* Button(const QString& name) const { return buttons_.value(name); }
  QMenu* Menu(const QString& name) const { return menus_.value(name); }
  QWidget* ToolPanel = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QList<QLabel*> StatusPanels;  // the five panels
  QMenu* PopupMenuStatusPanel = nullptr;
  // Registry section "MainWindow": placement, tool panel height and the
  // event reminder's two check marks (restored when first shown).
  TFormStorage* FormStorage1 = nullptr;
  TTimerList* RxTimerList1 = nullptr;
  TTimerList* ReminderTimerList = nullptr;
  TTimerEvent* EventReminderTimer = nullptr;  // interval from [Defaults] ReminderInterval
  TTimerEvent* SystemInitializationTimer = nullptr;
  // The event reminder (its query and status-bar ticker) and the lock with
  // the re-login and the notification-area icon.
  TEventReminder* Reminder = nullptr;
  TAppLock* AppLock = nullptr;

  // Items that other windows test and drive (the disabled item is the record
  // that its window is open).
  QAction* ClientsEdit = nullptr;
  QAction* Products1 = nullptr;
  QToolButton* ClientsEditSBtn = nullptr;
  QToolButton* ProductSBtn = nullptr;

  // --- Commands ----------------------------------------------------------
  // Sets the handler of a command (by item name). Unknown names throw.
  void SetCommand(const QString& item, TCommand handler);
  bool HasCommand(const QString& item) const;
  // Runs a command as its menu item does (guard, rights check, handler).
  void Click(const QString& item, int tag);
  void Click(const QString& item);

  // Wires a single-instance child window to a command: the opener runs the
  // child-window protocol with the command's item and tool button.
  template <class T>
  void RegisterChildWindow(const QString& item, T*& instance, std::function<T*()> create) {
    T** slot = &instance;
    SetCommand(item, [this, item, slot, create](int) {
      OpenChildWindow<T>(mdiArea_, *slot, Item(item), buttonOfItem(item), create);
    });
  }
  // Wires a modal dialog to a command: created with the main window as
  // owner, given the Tag of the item or button used, shown modally, freed.
  void RegisterModal(const QString& item, std::function<TForm*(QWidget* owner)> create);

  // The openers that other windows call by name.
  void ClientsEditClick() { Click(QStringLiteral("ClientsEdit")); }
  void Products1Click() { Click(QStringLiteral("Products1")); }
  void ProductTracking1Click() { Click(QStringLiteral("ProductTracking1")); }
  void MassMailingEdit1Click() { Click(QStringLiteral("MassMailing2")); }
  void QuickDial1Click() { Click(QStringLiteral("QuickDial1")); }
  void WordProcessing1Click() { Click(QStringLiteral("WordProcessing1")); }
  void AgentNotes1Click() { Click(QStringLiteral("Notes1")); }
  void ContactManager2Click() { Click(QStringLiteral("ContactManager2")); }
  void Imaging1Click() { Click(QStringLiteral("Imaging1")); }

  // The Product Control Center's rights check: false, after the message,
  // for a logged-in user whose level number is 100 or more.
  bool ProductCenterAllowed();
  // The guard of the restructuring tools.
  bool CloseAllChildrenFirst();

  // --- Start-up and shutdown ---------------------------------------------
  // Enables (disables) every menu item and shows (hides) the tool panel.
  // Hidden items stay hidden.
  void EnableMainMenus(bool enabled);
  // The second half of start-up, run once by the start-up timer.
  void SystemInitializationTimerTimer();
  // The end of start-up: menus, AutoStart, event reminder, exit confirmation.
  void StartupContinuation();
  bool StartupComplete() const { return startupComplete_; }
  // Shutdown: "Exit Tarvico?"; Yes closes the children newest first.
  void FormCloseQuery(bool& canClose);
  void FormClose();

  // The tool-panel layout, run on every resize of the panel.
  void ToolPanelResize();

  // The hint pauses in milliseconds (tool tips wait and stay this long).
  int HintPause() const { return State.HintPause; }
  int HintHidePause() const { return State.HintHidePause; }

  // Opening outside programs and pages; a failure is shown.
  bool OpenExternal(const QString& file);

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void buildMenus();
  void buildToolPanel();
  void buildStatusBar();
  void buildTimers();
  void wireCoreCommands();
  void applyHintDelays();
  void HintPausePrompt(bool hidePause);
  void RefreshInterval1Click();
  void Lock1Click();
  QToolButton* buttonOfItem(const QString& item) const;

  QMdiArea* mdiArea_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QHash<QString, QAction*> items_;
  QHash<QString, QToolButton*> buttons_;
  QHash<QString, QMenu*> menus_;
  QHash<QString, QString> buttonItem_;  // button name -> item name
  QHash<QString, QString> itemButton_;  // item name -> button name
  std::map<QString, TCommand> handlers_;
  QList<QToolButton*> toolButtons_;  // in layout order
  bool firstShown_ = false;
  bool startupComplete_ = false;
  bool closing_ = false;
  bool formClosed_ = false;
};

extern TfmMain* fmMain;

// The program's shared start-up state and the two halves of start-up.
//
// The main window holds one TAppState and exposes it to every other window
// (through fmMain). Start-up runs in two halves:
//
//   FormCreate:            if (!FirstHalf(state, this)) { end the program }
//   start-up timer (once): if (!SecondHalf(state, login, upgrade)) { close }
//                          else { enable menus, AutoStart, reminder, ... }
//   FormClose:             CloseAllTables(state) (also frees the settings)
//
// The halves never show the main window's own widgets; what the window must
// show (the resolved user folder of a terminal-server user, hint pauses) is
// left in the state for it.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/ui/form.h"
#include "platform/win/ini_file.h"

class QListWidget;
class QLabel;

// Deployment methods of a workstation (registry value Method, also the list
// index of the deployment dialog).
enum TDeployMethod : qint16 {
  dmSingleUser = 0,
  dmPeerToPeer = 1,
  dmWindowsServer = 2,
  dmNovellServer = 3,
  dmLinuxSmbServer = 4,
  dmTerminalServer = 5,
};

// Registry key of the workstation settings and the settings file names.
inline constexpr const char* kInitializeKey = "Software\\Vuroz32\\Initialize";
inline constexpr const char* kAppRootKey = "Software\\Vuroz32";
inline constexpr const char* kExplorerKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
inline constexpr const char* kStartupIniName = "STARTUP.INI";
inline constexpr const char* kUserIniName = "ZOZUV.INI";
inline constexpr const char* kDstIniName = "DSTSETUP.INI";
inline constexpr const char* kDefaultUserFolder = "C:\\TARVICO";
inline constexpr const char* kUserNameToken = "%username%";
inline constexpr const char* kHelpFileName = "ZOZUV1.HLP";
inline constexpr const char* kLoginsMarker = "SYSTEMA.DB";

class TAppState {
 public:
  TAppState();
  ~TAppState();
  TAppState(const TAppState&) = delete;
  TAppState& operator=(const TAppState&) = delete;

  // The three settings files, open for the whole run.
  std::unique_ptr<TIniFile> StartupIni;
  std::unique_ptr<TIniFile> UserIni;
  std::unique_ptr<TIniFile> DstIni;
  QString UserIniPath;  // full path of the user settings file in use (Windows form as resolved)
  QString SystemDir;    // [Directories] System of the user file, default the program folder

  qint16 DeployMethod = 0;  // registry Method, 0..5
  qint16 SetupOption = 0;   // registry Setup, 0..2; carried, never used

  // Login state: empty until a login succeeds.
  QString UserLogin;     // at most 20 characters
  // Never holds the password: a login keeps it no longer than the check.
  QString Password;
  QString UserLevel;     // at most 4 characters
  int UserLevelNum = 0;  // UserLevel as a number after a login

  quint8 Locked = 0;
  quint8 AudibleReminder = 0;
  QString TablePassword;  // at most 8 characters

  // The main window's Tag: 1 when logins are in use (SYSTEMA.DB in the
  // system folder), else 0.
  int LoginsInUse = 0;

  // Set by the first half for the main window: the resolved user folder of
  // a terminal-server user (status bar panel 2; empty otherwise) and the
  // tool-tip delays from [Defaults].
  QString ResolvedUserFolder;
  int HintPause = 200;
  int HintHidePause = 2500;

  // The seven databases, in the order they are opened.
  TDatabase SYSDB;  // dbSYS
  TDatabase DB1;    // dbKLDS
  TDatabase DBIMG;  // dbIMAGING
  TDatabase CMDB;   // dbCONTACT
  TDatabase MMDB;   // dbMM
  TDatabase SHDB;   // dbSHARED
  TDatabase DSTDB;  // dbDST

  // The one agent record (AGENT of dbSYS, read-only), open for the whole run
  // except while Agent Setup edits it.
  TTable DBagent;
  // The users table (SYSTEMA of dbSYS, read-only, primary index), opened for
  // the login dialog when logins are in use.
  TTable DBsystema;
};

// --- First half (before the message loop) ----------------------------------

// Runs the first half: settings files, deployment method, user folder, the
// skeleton user file, hint pauses, system folder, help file, the sharing
// check, the logins marker and the session folders. False when the program
// must end (the message has been shown).
bool FirstHalf(TAppState& st, QWidget* owner);

// Reads (or on a first run creates) the deployment method in the registry
// and shows the deployment dialog on a first run. True only when that dialog
// was saved.
bool LoadDeploymentMethod(TAppState& st, QWidget* owner);

// Writes the skeleton user settings file: nine empty sections. 0 on success,
// a non-zero error number when the file cannot be written.
int CreateDefaultIni(const QString& path);

// The table layer's sharing check (stands where the engine's LOCAL SHARE
// check stood): warns when the data folder lies on a file system on which
// SQLite's file locking is not dependable. Start-up continues in any case.
void CheckBdeLocalShare(TAppState& st);
// The warning text of that check for a folder; empty when nothing to warn.
QString SharingProblem(const QString& folder);

// Sets the session's network control folder ([Directories] Network) and
// private folder ([Directories] Private).
void SetSessionDirs(TAppState& st);

// --- Second half (from the one-shot start-up timer) ------------------------

// The login dialog: true when a user logged in (the state is then set),
// false on Cancel.
using TLoginFn = std::function<bool(TAppState&)>;
// The start-up schema upgrade of the tables older versions laid out
// otherwise: false ends the program.
using TUpgradeFn = std::function<bool(TAppState&)>;

// Steps 2 to 6 of the second half: system database, login, agent record,
// data databases, schema upgrade (when the data folder holds ANNUITY.DB or
// UWTYPES.DB). False when the program must end (the
// message, if any, has been shown). When logins are in use and no login
// function is given, the login dialog asks.
bool SecondHalf(TAppState& st, const TLoginFn& login = {}, const TUpgradeFn& upgrade = {});

// Points SYSDB at the system folder and opens it; an engine error is shown.
bool OpenSystemDatabase(TAppState& st);
// Points and opens the six data databases in order; the first engine error
// is shown and the later databases stay closed.
bool OpenDatabases(TAppState& st);
// Opens the agent record read-only on its first row; an engine error is shown.
bool OpenAgentTable(TAppState& st);
// Closes DBagent (and DBsystema), then disconnects the seven databases.
void CloseAllTables(TAppState& st);
// Shutdown: frees the three settings files, then CloseAllTables.
void ShutdownState(TAppState& st);

// Folder a settings value names, as a Linux path (drive map applied).
QString SettingsFolder(const QString& value);
// The folder a database opens on for a settings value: an empty value is
// the program's working folder.
QString DatabaseFolder(const QString& value);
// The user settings file of the main configuration: STARTUP.INI [Directories]
// User plus "ZOZUV.INI", with "%username%" replaced by the logon name under
// the terminal-server method (the folder so made goes to resolvedFolder).
// validMethod is false when the token is used under another method.
QString ResolveUserIniPath(const TAppState& st, QString* resolvedFolder = nullptr, bool* validMethod = nullptr);

// --- The deployment dialog -------------------------------------------------

class TfmInitializationStartup : public TForm {
  Q_OBJECT
 public:
  explicit TfmInitializationStartup(QWidget* owner = nullptr);

  QLabel* Label1 = nullptr;
  QListWidget* ListBox1 = nullptr;  // the six methods; index = method number
  int SetupOption = 0;              // carried unchanged (not shown)
  QPushButton* SaveBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  int SelectedMethod() const;
  void SetSelectedMethod(int method);
};

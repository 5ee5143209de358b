/*
 * Carries the program from launch to open databases in two halves that share one TAppState.
 * FirstHalf reads the deployment method from the registry, asking through the deployment dialog on
 * a first run. It then resolves the user settings file from STARTUP.INI, writes a skeleton of it
 * when missing, and fills the state with the folders, hint pauses and logins flag that SecondHalf
 * and the main window read. SecondHalf must come after it: it opens the system database, runs the
 * login when LoginsInUse is set, opens the agent record and the six data databases in a fixed
 * order, and runs the upgrade callback for old data layouts. CloseAllTables and ShutdownState undo
 * this, closing datasets before their databases.
 */
#include "core/startup/app_state.h"

#include <sys/vfs.h>

#include <QApplication>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/login/login_dialog.h"
#include "platform/db/db_error.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/dialogs.h"
#include "platform/win/help.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"

namespace {

// Section names used by every settings read in this file; kDirectories holds all folder keys.
const QString kDirectories = QStringLiteral("Directories");
const QString kDefaults = QStringLiteral("Defaults");

// Joins a folder from the settings and a file name with the separator the
// folder is written in (a native Linux folder keeps "/").
QString JoinPath(const QString& folder, const QString& name) {
  // A folder counts as native only when it has a forward slash and no backslash. For example
  // "/srv/data" joins to "/srv/data/ZOZUV.INI", while "C:\TARVICO" and a mixed "C:\a/b" both take
  // a backslash, giving "C:\TARVICO\ZOZUV.INI". An empty folder has no slash, so it yields "\"
  // followed by the name.
  const bool nativeForm = folder.contains(QLatin1Char('/')) && !folder.contains(QLatin1Char('\\'));
  const QChar sep = nativeForm ? QLatin1Char('/') : QLatin1Char('\\');
  // A folder that already ends in its separator gets none added, so "C:\U\" plus a name stays
  // "C:\U\name".
  if (folder.endsWith(sep)) return folder + name;
  return folder + sep + name;
}

void ShowEngineError(const EDatabaseError& e) { MessageDlg(e.Message(), mtError, mbOK); }

// Points a database at a folder and connects it; the engine's message is
// shown on failure.
bool ConnectDatabase(TDatabase& db, const QString& folderValue) {
  try {
    // Close comes first so that an already connected database is pointed at the new folder. The
    // folder goes through DatabaseFolder, so an empty setting opens on the working folder. Only
    // engine errors are caught and shown; false tells the caller to stop.
    db.Close();
    db.setDirectory(DatabaseFolder(folderValue));
    db.Open();
    return true;
  } catch (const EDatabaseError& e) {
    ShowEngineError(e);
    return false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------

TAppState::TAppState() {
  // Each TDatabase gets the alias by which the table declarations below name their database; AGENT
  // and SYSTEMA both sit in dbSYS.
  SYSDB.setDatabaseName(QStringLiteral("dbSYS"));
  DB1.setDatabaseName(QStringLiteral("dbKLDS"));
  DBIMG.setDatabaseName(QStringLiteral("dbIMAGING"));
  CMDB.setDatabaseName(QStringLiteral("dbCONTACT"));
  MMDB.setDatabaseName(QStringLiteral("dbMM"));
  SHDB.setDatabaseName(QStringLiteral("dbSHARED"));
  DSTDB.setDatabaseName(QStringLiteral("dbDST"));
  DeclareTables({
      {DBagent, "dbSYS", "AGENT", {.readOnly = true}},
      {DBsystema, "dbSYS", "SYSTEMA", {.readOnly = true}},
  });
}

// Only the two tables are closed here. The TDatabase members are destroyed after this body in
// reverse order of declaration, and the tables are declared after them, so the tables go before
// their databases.
TAppState::~TAppState() {
  // Datasets first, then their databases.
  DBagent.Close();
  DBsystema.Close();
}

QString SettingsFolder(const QString& value) {
  // An empty value stays empty rather than passing through the drive map; any other value is
  // turned into a local path.
  if (value.isEmpty()) return QString();
  return PathMap::toLocal(value);
}

QString DatabaseFolder(const QString& value) {
  // An empty path is the working folder, as it always was for these settings.
  if (value.trimmed().isEmpty()) return QDir::currentPath();
  // A value of only spaces counts as empty here, while SettingsFolder would map it as written.
  return SettingsFolder(value);
}

// --- First half --------------------------------------------------------------

int CreateDefaultIni(const QString& path) {
  // The file holds nine sections, each "[Name]" followed by a blank line, with CRLF endings and no
  // keys. For example its first two lines are "[Directories]" and an empty line.
  static const char* const kSections[] = {"Directories", "Dialer Settings", "Reports",
                                          "Labels",      "Envelopes",       "WordProcessing",
                                          "Conversion",  "Local Prefixes",  "Defaults"};
  QByteArray text;
  for (const char* s : kSections) {
    text += '[';
    text += s;
    text += "]\r\n\r\n";
  }
  // The path is mapped to a local one before writing, so a Windows-form path from the settings
  // still works.
  const QString local = PathMap::toLocal(path);
  QFile f(local);
  // When open fails with no error recorded, 1 is returned so the caller still sees a non-zero
  // result; otherwise the result is the QFileDevice error number.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return f.error() == QFileDevice::NoError ? 1 : int(f.error());
  // A short write is reported as WriteError.
  if (f.write(text) != text.size()) return int(QFileDevice::WriteError);
  f.close();
  // Errors raised while close flushes the file are returned as well; 0 means the whole text
  // reached the file.
  return f.error() == QFileDevice::NoError ? 0 : int(f.error());
}

bool LoadDeploymentMethod(TAppState& st, QWidget* owner) {
  // The method and option live under the current user's hive, so each logon keeps its own; a
  // missing Initialize key means a first run.
  TRegistry reg;
  reg.RootKey = HKEY_CURRENT_USER;
  bool firstRun = false;
  bool failed = false;
  const QString initKey = QString::fromLatin1(kInitializeKey);
  const QString rootKey = QString::fromLatin1(kAppRootKey);

  // On a first run the root key is made if absent, then Initialize, and 0 is written for both
  // values. A failure to write them is only reported, and the run still goes on to the dialog.
  if (!reg.KeyExists(initKey)) {
    firstRun = true;
    // Failing to make the root key returns at once, without the closing "Error During
    // Initialization" box that the later failures get.
    if (!reg.KeyExists(rootKey) && !reg.CreateKey(rootKey)) {
      MessageDlg(QStringLiteral("Error Creating Application Root Key"), mtError, mbOK);
      return false;
    }
    if (!reg.CreateKey(initKey)) {
      MessageDlg(QStringLiteral("Error Creating Application Root Key"), mtError, mbOK);
      failed = true;
    } else if (!reg.OpenKey(initKey, false)) {
      MessageDlg(QStringLiteral("Error Creating Application Initialization Key"), mtError, mbOK);
      failed = true;
    } else {
      st.DeployMethod = 0;
      st.SetupOption = 0;
      if (!reg.WriteInteger(QStringLiteral("Method"), 0) || !reg.WriteInteger(QStringLiteral("Setup"), 0))
        MessageDlg(QStringLiteral("Error Writing Default Initialization Parameters"), mtError, mbOK);
    }
  } else if (!reg.OpenKey(initKey, false)) {
    MessageDlg(QStringLiteral("Error Opening Initialization Parameters"), mtError, mbOK);
    failed = true;
  } else {
    // ReadInteger throws when a value is absent; that case is handled as a first run so the dialog
    // asks again. A Method read before the throw is kept and preselected.
    try {
      st.DeployMethod = qint16(reg.ReadInteger(QStringLiteral("Method")));
      st.SetupOption = qint16(reg.ReadInteger(QStringLiteral("Setup")));
    } catch (const ERegistryException&) {
      firstRun = true;  // a value is missing: ask again, quietly
    }
  }
  if (failed) {
    MessageDlg(QStringLiteral("Error During Initialization"), mtError, mbOK);
    return false;
  }
  // An existing, complete entry returns false without showing the dialog, so false does not mean
  // an error here. FirstHalf does not look at the result.
  if (!firstRun) return false;

  std::unique_ptr<TfmInitializationStartup> dlg(CreateForm<TfmInitializationStartup>(owner));
  // The dialog opens on the current method (0 on a fresh key) and carries SetupOption through
  // without showing it.
  dlg->SetSelectedMethod(st.DeployMethod);
  dlg->SetupOption = st.SetupOption;
  // On Cancel the state keeps what was read, and the registry keeps only the defaults written
  // above.
  if (dlg->ShowModal() != mrOk) return false;
  st.DeployMethod = qint16(dlg->SelectedMethod());
  st.SetupOption = qint16(dlg->SetupOption);
  // The key is opened again before writing. If that open fails the values are not saved, but true
  // is still returned and the chosen method holds for this run.
  reg.CloseKey();
  if (reg.OpenKey(initKey, false)) {
    reg.WriteInteger(QStringLiteral("Method"), st.DeployMethod);
    reg.WriteInteger(QStringLiteral("Setup"), st.SetupOption);
  }
  return true;
}

QString SharingProblem(const QString& folder) {
  // An empty, missing or unreadable folder gives an empty result, so only an existing folder on
  // one of the two named file system types yields a warning.
  if (folder.isEmpty()) return QString();
  const QString local = PathMap::toLocal(folder);
  if (!QFileInfo(local).isDir()) return QString();
  struct statfs fs {};
  if (statfs(QFile::encodeName(local).constData(), &fs) != 0) return QString();
  // File systems whose POSIX advisory locks SQLite cannot rely on: NFS
  // (locking depends on a lock daemon that is often missing or broken) and
  // the VirtualBox shared folders (no locks at all). SMB/CIFS mounts pass
  // the locks to the server and are fine.
  const unsigned long kNfs = 0x6969UL;
  const unsigned long kVboxSf = 0x786f4256UL;
  const unsigned long type = static_cast<unsigned long>(fs.f_type);
  QString what;
  if (type == kNfs) what = QStringLiteral("an NFS file system");
  else if (type == kVboxSf) what = QStringLiteral("a VirtualBox shared folder");
  else return QString();
  // The message quotes the folder as written in the settings, not its local mapping.
  return QStringLiteral("The data folder %1 lies on %2, where file locking is not dependable.\r"
                        "Tables shared by several workstations there may be damaged; "
                        "use a local folder or an SMB share.")
      .arg(folder, what);
}

void CheckBdeLocalShare(TAppState& st) {
  // Only the Data folder of the user file is checked, and the warning never stops start-up.
  if (!st.UserIni) return;
  const QString problem = SharingProblem(st.UserIni->ReadString(kDirectories, QStringLiteral("Data"), QString()));
  if (!problem.isEmpty()) MessageDlg(problem, mtWarning, mbOK);
}

void SetSessionDirs(TAppState& st) {
  if (!st.UserIni) return;
  // Missing keys read as empty and stay empty through SettingsFolder, so the session then gets
  // empty folders.
  Session.setNetFileDir(SettingsFolder(st.UserIni->ReadString(kDirectories, QStringLiteral("Network"), QString())));
  Session.setPrivateDir(SettingsFolder(st.UserIni->ReadString(kDirectories, QStringLiteral("Private"), QString())));
}

QString ResolveUserIniPath(const TAppState& st, QString* resolvedFolder, bool* validMethod) {
  // The outputs are reset first, so a caller sees an empty folder and a valid method unless the
  // token branch below sets them.
  if (resolvedFolder) resolvedFolder->clear();
  if (validMethod) *validMethod = true;
  const QString token = QString::fromLatin1(kUserNameToken);
  // Without a loaded STARTUP.INI the built-in default folder is used, which has no token.
  const QString userValue =
      st.StartupIni ? st.StartupIni->ReadString(kDirectories, QStringLiteral("User"), QString::fromLatin1(kDefaultUserFolder))
                    : QString::fromLatin1(kDefaultUserFolder);
  // The token is matched regardless of case, as the path map does, so that
  // no spelling of it slips through to the map unchecked.
  const int pos = userValue.indexOf(token, 0, Qt::CaseInsensitive);
  QString userFolder = userValue;
  if (pos >= 0) {
    // The token is allowed only under the terminal-server method. Under any other method the value
    // is flagged invalid, and the path is still returned with the token in it.
    if (st.DeployMethod != dmTerminalServer) {
      if (validMethod) *validMethod = false;
    } else {
      QString logon;
      TRegistry reg;
      // The logon name comes from the Explorer key. When it cannot be read the token is replaced
      // by nothing, e.g. "C:\U\%username%" becomes "C:\U\" and then "C:\U\ZOZUV.INI".
      if (reg.OpenKeyReadOnly(QString::fromLatin1(kExplorerKey))) {
        try {
          logon = reg.ReadString(QStringLiteral("Logon User Name"));
        } catch (const ERegistryException&) {
          logon.clear();
        }
      }
      // Only the first occurrence is replaced, and the text around it keeps its case. E.g.
      // "C:\Users\%USERNAME%" with logon "ann" gives "C:\Users\ann", and the file is
      // "C:\Users\ann\ZOZUV.INI".
      userFolder = userValue.left(pos) + logon + userValue.mid(pos + token.size());
      if (resolvedFolder) *resolvedFolder = userFolder;
    }
  }
  return JoinPath(userFolder, QString::fromLatin1(kUserIniName));
}

bool FirstHalf(TAppState& st, QWidget* owner) {
  // Every field the halves fill is reset before anything is read, so no earlier value survives a
  // step that fails or is skipped.
  st.UserLogin.clear();
  st.Password.clear();
  st.UserLevel.clear();
  st.UserLevelNum = 0;
  st.Locked = 0;
  st.AudibleReminder = 0;
  st.DeployMethod = 0;
  st.SetupOption = 0;
  st.LoginsInUse = 0;
  st.ResolvedUserFolder.clear();

  const QString appDir = AppDir();
  // STARTUP.INI sits in the program folder and must be loaded before ResolveUserIniPath reads its
  // User value.
  st.StartupIni = std::make_unique<TIniFile>(JoinPath(appDir, QString::fromLatin1(kStartupIniName)));

  // Whatever happens here, the start-up goes on; after a failure the method and option stay 0.
  LoadDeploymentMethod(st, owner);

  QString resolvedFolder;
  bool validMethod = true;
  const QString userIniPath = ResolveUserIniPath(st, &resolvedFolder, &validMethod);
  // The token under any method but terminal server ends the program before a user file is made.
  if (!validMethod) {
    MessageDlg(QStringLiteral("Invalid Deployment Method Selected"), mtError, mbOK);
    return false;
  }
  st.ResolvedUserFolder = resolvedFolder;

  // A missing user file gets the nine-section skeleton. A failure to write it only warns, and the
  // file object below is opened on the path anyway.
  if (!FileExists(userIniPath) && CreateDefaultIni(userIniPath) != 0)
    MessageDlg(QStringLiteral("ERROR Creating ZOZUV.INI"), mtWarning, mbOK);

  st.UserIni = std::make_unique<TIniFile>(userIniPath);
  st.UserIniPath = userIniPath;
  // DSTSETUP.INI lies in the folder as written in STARTUP.INI.
  // The token is not replaced for this file: under the terminal-server
  // method DSTSETUP.INI lies in the folder named with the token itself.
  st.DstIni = std::make_unique<TIniFile>(
      JoinPath(st.StartupIni->ReadString(kDirectories, QStringLiteral("User"), QString::fromLatin1(kDefaultUserFolder)),
               QString::fromLatin1(kDstIniName)),
      TIniFile::LiteralName);

  // The defaults of 200 and 2500 equal the state's initial values, so a skeleton file changes
  // nothing.
  st.HintPause = st.UserIni->ReadInteger(kDefaults, QStringLiteral("HintPause"), 200);
  st.HintHidePause = st.UserIni->ReadInteger(kDefaults, QStringLiteral("HintHidePause"), 2500);

  // An empty System value means the program folder, as it does for dbSYS;
  // otherwise the logins marker would be looked for in a folder other than
  // the one the system database opens on.
  st.SystemDir = st.UserIni->ReadString(kDirectories, QStringLiteral("System"), appDir);
  if (st.SystemDir.trimmed().isEmpty()) st.SystemDir = appDir;

  SetHelpFile(JoinPath(st.SystemDir, QString::fromLatin1(kHelpFileName)));

  CheckBdeLocalShare(st);

  // Only the marker's presence turns logins on; the file is not read here.
  if (FileExists(JoinPath(st.SystemDir, QString::fromLatin1(kLoginsMarker)))) st.LoginsInUse = 1;

  SetSessionDirs(st);
  return true;
}

// --- Second half -------------------------------------------------------------

bool OpenSystemDatabase(TAppState& st) {
  // The busy cursor lasts for the whole open, and Restore brings back the normal cursor before the
  // error box.
  TBusyCursor busy;
  QString dir = st.UserIni ? st.UserIni->ReadString(kDirectories, QStringLiteral("System"), QString()) : QString();
  // The program folder is used when there is no user file or its System value is empty.
  if (dir.isEmpty()) dir = AppDir();
  try {
    st.SYSDB.Close();
    st.SYSDB.setDirectory(SettingsFolder(dir));
    st.SYSDB.Open();
    return true;
  } catch (const EDatabaseError& e) {
    busy.Restore();
    ShowEngineError(e);
    return false;
  }
}

bool OpenDatabases(TAppState& st) {
  // Each step pairs a database with the settings file and key that name its folder. DSTDB alone
  // reads DSTSETUP.INI, under its Database key.
  struct Step {
    TDatabase* db;
    TIniFile* ini;
    const char* key;
  };
  const Step steps[] = {
      {&st.DB1, st.UserIni.get(), "Data"},       {&st.DBIMG, st.UserIni.get(), "Imaging"},
      {&st.CMDB, st.UserIni.get(), "Contact"},   {&st.MMDB, st.UserIni.get(), "MassMail"},
      {&st.SHDB, st.UserIni.get(), "Shared"},    {&st.DSTDB, st.DstIni.get(), "Database"},
  };
  // The loop stops at the first failure, so the later databases stay unconnected. An empty or
  // missing folder opens on the working folder through DatabaseFolder.
  for (const Step& s : steps) {
    const QString folder = s.ini ? s.ini->ReadString(kDirectories, QString::fromLatin1(s.key), QString()) : QString();
    if (!ConnectDatabase(*s.db, folder)) return false;
  }
  return true;
}

// Opening again puts the cursor on the first row, which holds the one agent record.
bool OpenAgentTable(TAppState& st) {
  try {
    st.DBagent.Close();
    st.DBagent.Open();
    st.DBagent.First();
    return true;
  } catch (const EDatabaseError& e) {
    ShowEngineError(e);
    return false;
  }
}

void CloseAllTables(TAppState& st) {
  // Datasets close before databases. Every database's Close is called whether it was opened or
  // not, so this also works after a start-up that stopped partway.
  if (st.DBagent.Active()) st.DBagent.Close();
  if (st.DBsystema.Active()) st.DBsystema.Close();
  for (TDatabase* db : {&st.SYSDB, &st.DB1, &st.DBIMG, &st.MMDB, &st.CMDB, &st.SHDB, &st.DSTDB}) db->Close();
}

void ShutdownState(TAppState& st) {
  // The settings files are freed first; nothing in CloseAllTables reads them.
  st.StartupIni.reset();
  st.UserIni.reset();
  st.DstIni.reset();
  CloseAllTables(st);
}

bool SecondHalf(TAppState& st, const TLoginFn& login, const TUpgradeFn& upgrade) {
  if (!OpenSystemDatabase(st)) return false;

  // Logins apply only when FirstHalf found the marker. DBsystema is opened on its primary index
  // (an empty index name) for the login dialog, and a missing login callback falls back to the
  // dialog.
  if (st.LoginsInUse > 0) {
    try {
      st.DBsystema.Close();
      st.DBsystema.setIndexName(QString());
      st.DBsystema.Open();
    } catch (const EDatabaseError& e) {
      ShowEngineError(e);
      return false;
    }
    // Any level may log in at start-up.
    if (!(login ? login(st) : RunLoginDialog(st, 0))) return false;
  }

  // The agent record is opened after the login, from the system database opened above.
  if (!OpenAgentTable(st)) return false;
  if (!OpenDatabases(st)) return false;

  // The upgrade runs only when a callback is given and the Data folder holds either older table.
  // With no callback, old layouts are left as they are and start-up succeeds.
  const QString data = st.UserIni ? st.UserIni->ReadString(kDirectories, QStringLiteral("Data"), QString()) : QString();
  // Only a folder holding a table that older versions laid out otherwise.
  if (upgrade && !data.isEmpty() &&
      (FileExists(JoinPath(data, QStringLiteral("ANNUITY.DB"))) || FileExists(JoinPath(data, QStringLiteral("UWTYPES.DB"))))) {
    if (!upgrade(st)) return false;
  }
  return true;
}

// --- The deployment dialog ----------------------------------------------------

TfmInitializationStartup::TfmInitializationStartup(QWidget* owner) : TForm(owner) {
  // The six rows follow the order of TDeployMethod, so a row index is the method number. Row 0
  // starts selected.
  SetCaption(QStringLiteral("Setup"));
  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel(QStringLiteral("Select Your Workstation's Deployment Method"), this);
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);
  Label1->setAlignment(Qt::AlignCenter);
  layout->addWidget(Label1);
  ListBox1 = new QListWidget(this);
  ListBox1->addItems({QStringLiteral("Single User"), QStringLiteral("Peer To Peer"), QStringLiteral("Windows Server"),
                      QStringLiteral("Novell/Netware Server"), QStringLiteral("Linux SMB Server"),
                      QStringLiteral("Windows Terminal Server")});
  ListBox1->setCurrentRow(0);
  layout->addWidget(ListBox1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  // Save closes the dialog with mrOk and Cancel with mrCancel; LoadDeploymentMethod reads the
  // choice only after mrOk.
  SaveBtn = MakeModalButton(this, QStringLiteral("&Save"), mrOk, true);
  CancelBtn = MakeModalButton(this, QStringLiteral("&Cancel"), mrCancel, false, true);
  buttons->addWidget(SaveBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);
  resize(340, 240);
}

int TfmInitializationStartup::SelectedMethod() const {
  // With no row selected (-1) the result is single user (0), so the result is always a valid
  // method.
  const int row = ListBox1->currentRow();
  return row < 0 ? 0 : row;
}

void TfmInitializationStartup::SetSelectedMethod(int method) {
  // A method outside the list leaves the current selection, which is row 0 on a new dialog.
  if (method >= 0 && method < ListBox1->count()) ListBox1->setCurrentRow(method);
}

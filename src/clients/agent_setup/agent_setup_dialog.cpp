/*
 * Edits the single AGENT record in dbSYS and twelve folder paths in a modal dialog. FolderSettings
 * drives the File Locations tab with one box per entry, in order, so boxes_[i] always matches
 * list[i]. Entry 0 is kept in the startup ini and the rest in the user ini, all under Directories.
 * Save posts the record first; BeforePost checks and creates folders and can abort the save. Only
 * after a successful post are the ini values written and five databases reopened on the new
 * folders. Double-clicking the button panel opens the next-client-ID dialog on dbKLDS.
 */
#include "clients/agent_setup/agent_setup_dialog.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "clients/contact_fields.h"
#include "clients/next_client_id_dialog.h"
#include "core/main/main_window.h"
#include "core/startup/app_state.h"
#include "platform/db/data_source.h"
#include "platform/db/db_error.h"
#include "platform/db/table.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/dialogs.h"
#include "platform/win/crash_handler.h"

namespace {

// This section name is shared by the read in FormShow and the writes in SaveBtnClick.
const QString kDirectories = QStringLiteral("Directories");

}  // namespace

// Each entry gives the box name, label, ini key, the two parts of the missing-folder question and
// a tooltip. The order is significant: it fixes the box index, and index 0 belongs to the startup
// ini.
const std::vector<TFolderSetting>& FolderSettings() {
  static const std::vector<TFolderSetting> list = {
      {"UserFolder", "User (location of zozuv.ini)", "User", "User folder does not exist.", "Create Directory?",
       "Folder location for ZOZUV.INI - User Configuration Settings"},
      {"DataFolder", "Client Database", "Data", "Data folder does not exist.", "Create New Folder?",
       "Folder location for client database tables"},
      {"MassMailFolder", "Mass Mailing", "MassMail", "Mass Mailing folder does not exist.", "Create New Folder?",
       "Folder location for mass mailing tables"},
      {"DocumentFolder", "Documents", "Document", "Document folder does not exist.", "Create New Folder?",
       "Folder location for word processing documents (*.RTF)"},
      {"ContactFolder", "Activity Calendar", "Contact", "Activity Calendar Folder does not exist.",
       "Create New Folder?", "Folder Location for contact files"},
      {"ImagingFolder", "Imaging", "Imaging", "Imaging Folder does not exist.", "Create New Folder?",
       "Folder Location for contact files"},
      {"SharedFolder", "Shared", "Shared", "Shared Folder does not exist.", "Create New Folder?",
       "Folder Location for shared files (zipcode,cusip,etc)"},
      {"NetworkFolder", "Network", "Network", "Network Folder does not exist.", "Create New Folder?",
       "Where the network control files are stored.\nThis folder should be the same for all users"},
      {"PrivateFolder", "Private", "Private", "Private Folder does not exist.", "Create New Folder?",
       "Where temporary files are stored for the Corvanta program.\nThis folder should be unique to each user"},
      {"DstPrivateFolder", "DST Private", "DSTPrivate", "DST Private Folder does not exist.", "Create New Folder?",
       "Where temporary files are stored for the DST Download Manager program.\nThis location should be unique "
       "to each network user."},
      {"PlovdenPrivateFolder", "Report Center Private", "PlovdenPrivate", "PLOVDEN Private Folder does not exist.",
       "Create New Folder?",
       "Where temporary files are stored for the Report Center program.\nThis location should be unique to each "
       "network user."},
      {"ZipBackupFolder", "ZIP Backup Destination", "DataBackup", "ZIP Backup Folder does not exist.",
       "Create New Folder?", "This is the default location to store ZIP backup files"},
  };
  return list;
}

// This hook is static and replaceable. The default makes one directory level with QDir::mkdir, so
// a missing parent makes it fail. DBagentBeforePost throws when the hook is null or returns false.
std::function<bool(const QString&)> TfmAgentSetup::CreateFolder = [](const QString& folder) {
  return QDir().mkdir(folder);
};

TfmAgentSetup::TfmAgentSetup(QWidget* owner, TAppState* state)
    : TForm(owner),
      DBagent(std::make_unique<TTable>()),
      DSagent(std::make_unique<TDataSource>()),
      state_(state ? state : (fmMain ? &fmMain->State : nullptr)) {
  setObjectName(QStringLiteral("fmAgentSetup"));
  SetCaption(QStringLiteral("Agent Setup"));
  HelpContext = kAgentSetupHelpContext;
  DeclareTables({{*DBagent, "dbSYS", "AGENT"}});
  // The folder checks run first, so an exception there aborts the post before State is
  // upper-cased.
  DBagent->BeforePost = [this](TDataSet& ds) {
    DBagentBeforePost();
    TField* st = ds.FieldByName(QStringLiteral("State"));
    // For example, "ny" is stored as "NY"; text already in upper case is not rewritten.
    if (st->AsString() != st->AsString().toUpper()) st->setAsString(st->AsString().toUpper());
  };
  DSagent->setDataSet(DBagent.get());

  auto* outer = new QVBoxLayout(this);
  PageControl1 = Named(new QTabWidget(this), "PageControl1", QStringLiteral("Agent Setup"));
  AgentTab = Named(new QWidget, "AgentTab", QStringLiteral("Agent Information"));
  FolderTab = Named(new QWidget, "FolderTab", QStringLiteral("File Locations"));
  PageControl1->addTab(AgentTab, QStringLiteral("Agent Information"));
  PageControl1->addTab(FolderTab, QStringLiteral("File Locations"));
  outer->addWidget(PageControl1, 1);

  auto* a = new QGridLayout(AgentTab);
  auto field = [&](int row, int col, const char* name, const char* label, const char* fieldName) {
    auto* l = new QLabel(QString::fromLatin1(label), AgentTab);
    auto* e = Named(new TDBEdit(AgentTab), name, QString::fromLatin1(label));
    e->setDataSource(DSagent.get());
    e->setDataField(QString::fromLatin1(fieldName));
    l->setBuddy(e);
    a->addWidget(l, row, col);
    a->addWidget(e, row, col + 1);
    return e;
  };
  field(0, 0, "DBEditCompany", "Company Name", "Company");
  field(1, 0, "DBEditAddress", "Address", "Address");
  field(2, 0, "DBEditCity", "City", "City");
  field(3, 0, "DBEditState", "State", "State");
  field(4, 0, "DBEditZipCode", "Zip + 4", "ZipCode");
  a->addWidget(new QLabel(QStringLiteral("+"), AgentTab), 4, 2);
  field(4, 3, "DBEditPlusFour", "+4", "PlusFour");
  a->setRowStretch(5, 1);

  auto* f = new QGridLayout(FolderTab);
  int row = 0;
  for (const TFolderSetting& s : FolderSettings()) {
    auto* l = new QLabel(QString::fromLatin1(s.label), FolderTab);
    auto* e = Named(new QLineEdit(FolderTab), s.box, QString::fromLatin1(s.label));
    e->setToolTip(QString::fromLatin1(s.hint));
    KeepLowerCase(e);  // folders are typed in lower case; paths resolve regardless of case
    l->setBuddy(e);
    auto* browse = new QToolButton(FolderTab);
    browse->setText(QStringLiteral("..."));
    browse->setObjectName(QLatin1String(s.box) + QStringLiteral("Btn"));
    browse->setAccessibleName(QStringLiteral("Browse ") + QString::fromLatin1(s.label));
    // Browsing starts in the folder the box resolves to. A chosen folder is written with native
    // separators, and cancelling the picker leaves the box unchanged.
    connect(browse, &QToolButton::clicked, this, [this, e] {
      const QString start = SettingsFolder(e->text());
      const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Select Folder"), start);
      if (!dir.isEmpty()) e->setText(QDir::toNativeSeparators(dir));
    });
    f->addWidget(l, row, 0);
    f->addWidget(e, row, 1);
    f->addWidget(browse, row, 2);
    // Boxes are pushed in FolderSettings order, which is what Folder, FormShow and SaveBtnClick
    // rely on when they index boxes_.
    boxes_.push_back(e);
    ++row;
  }
  f->setRowStretch(row, 1);

  ButtonPanel = Named(new QWidget(this), "ButtonPanel", QStringLiteral("Buttons"));
  auto* b = new QHBoxLayout(ButtonPanel);
  b->setContentsMargins(0, 0, 0, 0);  // the dialog's own margin is the only one below the buttons
  SaveBtn = Named(new QPushButton(QStringLiteral("&Save"), ButtonPanel), "SaveBtn");
  CancelBtn = Named(new QPushButton(QStringLiteral("&Cancel"), ButtonPanel), "CancelBtn");
  CancelBtn->setToolTip(QStringLiteral("Cancel Changes"));
  SaveBtn->setDefault(true);
  // Save ends the dialog with mrOk and Cancel with mrCancel. SaveBtnClick sets mrNone after a
  // folder error to keep the dialog open.
  SetButtonModalResult(SaveBtn, this, mrOk);
  SetButtonModalResult(CancelBtn, this, mrCancel);
  SetCancelButton(CancelBtn);
  b->addStretch();
  b->addWidget(SaveBtn);
  b->addWidget(CancelBtn);
  outer->addWidget(ButtonPanel);
  // The panel's double-click is caught in eventFilter.
  ButtonPanel->installEventFilter(this);
  connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
  // The dialog opens on the File Locations tab.
  PageControl1->setCurrentWidget(FolderTab);
  resize(620, 520);
}

TfmAgentSetup::~TfmAgentSetup() = default;

// Matches the box name without regard to case. An unknown name yields null, and the callers below
// dereference the result directly.
QLineEdit* TfmAgentSetup::Folder(const QString& box) const {
  const auto& list = FolderSettings();
  for (size_t i = 0; i < list.size(); ++i)
    if (box.compare(QLatin1String(list[i].box), Qt::CaseInsensitive) == 0) return boxes_[i];
  return nullptr;
}

void TfmAgentSetup::FormShow() {
  try {
    DBagent->Open();
    // These masks allow five digits for ZipCode, four for PlusFour and two letters for State.
    DBagent->FieldByName(QStringLiteral("ZipCode"))->setEditMask(QStringLiteral("00000;1;_"));
    DBagent->FieldByName(QStringLiteral("PlusFour"))->setEditMask(QStringLiteral("0000;0;_"));
    DBagent->FieldByName(QStringLiteral("State"))->setEditMask(QStringLiteral(">LL;1;_"));  // typed in upper case
    DBagent->First();
    // The record is installed with the program; a table without it gets one.
    if (DBagent->IsEmpty()) DBagent->Append();
    else DBagent->Edit();
    const auto& list = FolderSettings();
    for (size_t i = 0; i < list.size(); ++i) {
      // Box 0 is read from StartupIni and the others from UserIni; a missing ini or key leaves the
      // box empty.
      TIniFile* ini = i == 0 ? (state_ ? state_->StartupIni.get() : nullptr) : (state_ ? state_->UserIni.get() : nullptr);
      boxes_[i]->setText(ini ? ini->ReadString(kDirectories, QLatin1String(list[i].key), QString()) : QString());
    }
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    // If the record cannot be opened or prepared, the dialog is told to close as cancelled.
    SetModalResult(mrCancel);
  }
}

void TfmAgentSetup::DBagentBeforePost() {
  // The texts are compared exactly as typed; only identical text counts as a duplicate.
  if (Folder(QStringLiteral("MassMailFolder"))->text() == Folder(QStringLiteral("DataFolder"))->text())
    throw EDuplicateFolders(QString::fromLatin1(kDuplicateFolders));
  const auto& list = FolderSettings();
  for (size_t i = 0; i < list.size(); ++i) {
    const QString text = boxes_[i]->text();
    // A user folder containing the user-name token is not checked for existence.
    if (i == 0 && text.contains(QLatin1String(kUserNameToken), Qt::CaseInsensitive)) continue;
    const QString folder = SettingsFolder(text);
    // A box that resolves to an empty path, or to a folder that already exists, needs nothing.
    // Answering No to the question leaves that folder missing and goes on to the next one.
    if (folder.isEmpty() || QDir(folder).exists()) continue;
    const QString question =
        QString::fromLatin1(list[i].missingFirst) + QStringLiteral("\r\r") + QString::fromLatin1(list[i].missingSecond);
    if (MessageDlg(question, mtConfirmation, mbYes | mbNo) != mrYes) continue;
    // A failed creation throws and aborts the whole post.
    if (!CreateFolder || !CreateFolder(folder)) throw EUserFolderCreate(QString::fromLatin1(kErrorCreatingFolder));
  }
}

void TfmAgentSetup::SaveBtnClick() {
  try {
    DBagent->Post();
  } catch (const EDuplicateFolders& e) {
    // Nothing is saved; the dialog stays open so the folders can be put right.
    MessageDlg(e.Message(), mtError, mbOK);
    // mrNone replaces the result set by the Save button, so the dialog stays open.
    SetModalResult(mrNone);
    return;
  } catch (const EUserFolderCreate& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    SetModalResult(mrNone);
    return;
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    // Other database errors are only reported; the modal result is not reset here.
    return;
  }
  if (!state_) return;
  const auto& list = FolderSettings();
  // The ini values are written only after a successful post.
  if (state_->StartupIni) state_->StartupIni->WriteString(kDirectories, QLatin1String(list[0].key), boxes_[0]->text());
  if (state_->UserIni)
    for (size_t i = 1; i < list.size(); ++i)
      state_->UserIni->WriteString(kDirectories, QLatin1String(list[i].key), boxes_[i]->text());

  struct Target {
    TDatabase* db;
    const char* box;
  };
  // Each database is closed, pointed at the folder its box resolves to, and reopened. The first
  // failure stops the rest and is reported.
  const Target targets[] = {{&state_->DB1, "DataFolder"},
                            {&state_->DBIMG, "ImagingFolder"},
                            {&state_->MMDB, "MassMailFolder"},
                            {&state_->CMDB, "ContactFolder"},
                            {&state_->SHDB, "SharedFolder"}};
  try {
    for (const Target& t : targets) {
      t.db->Close();
      t.db->setDirectory(SettingsFolder(Folder(QLatin1String(t.box))->text()));
      t.db->Open();
    }
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
}

void TfmAgentSetup::CancelBtnClick() {
  // Drops any pending edit or insert of the agent record.
  if (DBagent->Active() && (DBagent->State() == dsEdit || DBagent->State() == dsInsert)) DBagent->Cancel();
}

void TfmAgentSetup::ButtonPanelDblClick() {
  TfmNextClientID* f = nullptr;
  try {
    // Creating the dialog can fail on dbKLDS; the error is reported and nothing is shown.
    f = CreateForm<TfmNextClientID>(QStringLiteral("dbKLDS"), this);
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    return;
  }
  f->ShowModal();
  f->Free();
}

bool TfmAgentSetup::eventFilter(QObject* watched, QEvent* e) {
  if (watched == ButtonPanel && e->type() == QEvent::MouseButtonDblClick) {
    ButtonPanelDblClick();
    // Returning true consumes the double-click so the panel does not handle it again.
    return true;
  }
  return TForm::eventFilter(watched, e);
}

void TfmAgentSetup::FormClose(TCloseAction& action) {
  (void)action;
  // Closing without Save discards any unposted change before the table is closed.
  if (DBagent->Active()) {
    if (DBagent->State() == dsEdit || DBagent->State() == dsInsert) DBagent->Cancel();
    DBagent->Close();
  }
}

void RegisterAgentSetupCommand(TfmMain& main) {
  // The command name AgentSetup2 is bound to a factory that makes a new dialog on each call.
  main.RegisterModal(QStringLiteral("AgentSetup2"), [](QWidget* owner) { return CreateForm<TfmAgentSetup>(owner); });
}

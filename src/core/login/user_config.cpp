/*
 * Lists, adds and switches between the user configurations recorded in STARTUP.INI.
 * TfmUserIniSelect fills its list from UserConfigItems and turns the chosen line back into a key
 * with UserConfigKey. Its New button runs TfmUserConfigEdit, creates the settings file when it is
 * missing, and records it under the number from NextUserConfigNumber. ChangeConfigurationFile runs
 * the selection and hands the key to SwitchUserConfig, which closes everything, opens the chosen
 * configuration and falls back to the main one when that fails.
 */
#include "core/login/user_config.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "core/dialogs/dialog_buttons.h"
#include "core/startup/app_state.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/form_storage.h"
#include "platform/win/ini_file.h"
#include "platform/win/paths.h"

namespace {

// Section and key names of STARTUP.INI; User is the main configuration's key.
const QString kDirectories = QStringLiteral("Directories");
const QString kDescriptions = QStringLiteral("Descriptions");
const QString kUser = QStringLiteral("User");

// 3 gives User3.
QString Numbered(int n) { return kUser + QString::number(n); }

// Shows a form made by CreateForm modally, lets `read` take what it needs
// from the form after OK, and frees it.
template <class T>
int RunModal(T* form, const std::function<void(T&)>& read) {
  // The guard becomes null if the form is destroyed while it is shown, so read and Free never
  // reach a deleted form; an exception still frees the form before it passes on.
  QPointer<T> guard(form);
  int result = mrCancel;
  try {
    result = form->ShowModal();
    if (result == mrOk && guard) read(*guard);
  } catch (...) {
    if (guard) guard->Free();
    throw;
  }
  if (guard) guard->Free();
  return result;
}

// Opens a configuration's databases after its system database opened: the
// agent record, then the data databases. Their errors have been shown; the
// program goes on with what opened.
void OpenConfigurationData(TAppState& st) {
  if (OpenAgentTable(st)) OpenDatabases(st);
}

}  // namespace

QStringList UserConfigItems(TIniFile& startupIni) {
  TBusyCursor busy;
  QStringList items;
  // The main configuration always comes first, even with an empty description, so the list is
  // never empty.
  items << QStringLiteral("User = ") + startupIni.ReadString(kDescriptions, kUser, QString());
  // Numbers run from 1 and stop at the first empty description: with User2 empty, User3 is not
  // listed.
  for (int n = 1;; ++n) {
    const QString description = startupIni.ReadString(kDescriptions, Numbered(n), QString());
    if (description.isEmpty()) break;
    items << Numbered(n) + QStringLiteral(" = ") + description;
  }
  return items;
}

QString UserConfigKey(const QString& item) {
  // The key ends two characters before the equals sign, which drops the space the list lines put
  // there: in "User2 = Branch" the sign is at index 6 and left(5) gives "User2".
  const qsizetype eq = item.indexOf(QLatin1Char('='));
  if (eq < 0) return item.trimmed();
  return item.left(qMax<qsizetype>(0, eq - 1));
}

// Uses the same numbering as the list, so with User1 and User2 described the next number is 3.
int NextUserConfigNumber(TIniFile& startupIni) {
  TBusyCursor busy;
  int n = 1;
  while (!startupIni.ReadString(kDescriptions, Numbered(n), QString()).isEmpty()) ++n;
  return n;
}

// --- TfmUserIniSelect ----------------------------------------------------------

TfmUserIniSelect::TfmUserIniSelect(TIniFile& startupIni, QWidget* owner) : TForm(owner), startupIni_(startupIni) {
  setObjectName(QStringLiteral("fmUserIniSelect"));
  SetCaption(QStringLiteral("Select User Setup"));
  HelpContext = kUserIniSelectHelpContext;
  Label1 = new QLabel(QStringLiteral("Con&figurations:"), this);  // C is Cancel's
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setAccessibleName(QStringLiteral("Configurations"));
  Label1->setBuddy(ListBox1);
  OKBtn = MakeModalButton(this, QStringLiteral("&OK"), mrOk, true);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setAccessibleName(QStringLiteral("OK"));
  CancelBtn = MakeModalButton(this, QStringLiteral("&Cancel"), mrCancel, false, true);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  CancelBtn->setAccessibleName(QStringLiteral("Cancel"));
  NewBtn = new QPushButton(QStringLiteral("&New"), this);
  NewBtn->setObjectName(QStringLiteral("NewBtn"));
  NewBtn->setAccessibleName(QStringLiteral("New"));
  // Not auto-default, so Enter does not press New.
  NewBtn->setAutoDefault(false);
  connect(NewBtn, &QPushButton::clicked, this, &TfmUserIniSelect::NewBtnClick);
  // A double-click confirms the choice like OK.
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { SetModalResult(mrOk); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(NewBtn);
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(ListBox1, 1);
  layout->addLayout(buttons);
  resize(420, 280);
}

void TfmUserIniSelect::FormCreate() {
  FillList();
  FormStorage1 = new TFormStorage(this, QStringLiteral("UserSetupSelectWindow"));
  FormStorage1->SetActive(true);
}

void TfmUserIniSelect::FillList() {
  ListBox1->clear();
  ListBox1->addItems(UserConfigItems(startupIni_));
  // Row 0 is the main configuration, so a freshly filled list starts on it.
  ListBox1->setCurrentRow(0);
}

QString TfmUserIniSelect::SelectedKey() const {
  const QListWidgetItem* item = ListBox1->currentItem();
  return item ? UserConfigKey(item->text()) : QString();
}

void TfmUserIniSelect::NewBtnClick() {
  auto* edit = CreateForm<TfmUserConfigEdit>(this);
  edit->SetCaption(QStringLiteral("New User Configuration"));
  const QString userFolder = startupIni_.ReadString(kDirectories, kUser, QString());
  edit->InitialDir = userFolder;
  edit->FileNameEdit->setText(userFolder);
  QString path, description;
  // Copies the fields while the form still exists; RunModal frees the form right after.
  const auto read = [&](TfmUserConfigEdit& f) {
    path = f.FileNameEdit->text().trimmed();
    description = f.DescriptionEdit->text();
  };
  if (RunModal<TfmUserConfigEdit>(edit, read) != mrOk) return;

  // An existing file is used as it is; only a missing one is created, and a nonzero result from
  // CreateDefaultIni records nothing.
  if (!FileExists(path) && CreateDefaultIni(path) != 0) {
    MessageDlg(QStringLiteral("ERROR Creating %1").arg(path), mtWarning, mbOK);
    return;
  }
  // The number is taken after the dialog closes; the path and the description share the key
  // User<n> in both sections.
  const int n = NextUserConfigNumber(startupIni_);
  startupIni_.WriteString(kDirectories, Numbered(n), path);
  startupIni_.WriteString(kDescriptions, Numbered(n), description);
  FillList();
}

// --- TfmUserConfigEdit ---------------------------------------------------------

TfmUserConfigEdit::TfmUserConfigEdit(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmUserConfigEdit"));
  HelpContext = kUserConfigEditHelpContext;
  DescriptionEdit = new QLineEdit(this);
  DescriptionEdit->setObjectName(QStringLiteral("DescriptionEdit"));
  DescriptionEdit->setAccessibleName(QStringLiteral("Description"));
  FileNameEdit = new QLineEdit(this);
  FileNameEdit->setObjectName(QStringLiteral("FileNameEdit"));
  FileNameEdit->setAccessibleName(QStringLiteral("File Name"));
  BrowseBtn = new QToolButton(this);
  BrowseBtn->setObjectName(QStringLiteral("BrowseBtn"));
  BrowseBtn->setText(QStringLiteral("..."));
  BrowseBtn->setAccessibleName(QStringLiteral("Browse"));
  BrowseBtn->setToolTip(QStringLiteral("Browse"));
  connect(BrowseBtn, &QToolButton::clicked, this, &TfmUserConfigEdit::BrowseBtnClick);

  QHBoxLayout* buttons = OkCancelRow(this, OKBtn, CancelBtn);
  // OK goes through OKBtnClick, so the modal result is set only after the path passes its checks.
  connect(OKBtn, &QPushButton::clicked, this, &TfmUserConfigEdit::OKBtnClick);

  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(FileNameEdit, 1);
  fileRow->addWidget(BrowseBtn);
  auto* fields = new QFormLayout;
  auto* descriptionLabel = new QLabel(QStringLiteral("&Description"), this);
  descriptionLabel->setBuddy(DescriptionEdit);
  auto* fileLabel = new QLabel(QStringLiteral("&File Name"), this);
  fileLabel->setBuddy(FileNameEdit);
  fields->addRow(descriptionLabel, DescriptionEdit);
  fields->addRow(fileLabel, fileRow);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  resize(460, 130);
}

void TfmUserConfigEdit::BrowseBtnClick() {
  QString start = FileNameEdit->text().trimmed();
  if (start.isEmpty()) start = InitialDir;
  QFileDialog dlg(this, QStringLiteral("File Name"), PathMap::toLocal(start),
                  QStringLiteral("Configuration Settings Files (*.INI *.ini)"));
  // Save mode with AnyFile allows a name that does not exist yet; there is no overwrite prompt,
  // since an existing file is kept, not overwritten.
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  dlg.setDefaultSuffix(QStringLiteral("INI"));
  dlg.setOption(QFileDialog::DontConfirmOverwrite);
  if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
    FileNameEdit->setText(dlg.selectedFiles().first());
}

void TfmUserConfigEdit::OKBtnClick() {
  const QString path = FileNameEdit->text().trimmed();
  QString problem;
  // The first failing check is reported: an empty name, then a path that is a folder (for example
  // OK on the prefilled user folder, when it exists), then a missing parent folder.
  if (path.isEmpty())
    problem = QStringLiteral("Enter the file name of the settings file.");
  else if (DirectoryExists(path))
    problem = QStringLiteral("%1 is a folder. Enter the file name of the settings file.").arg(path);
  else if (!DirectoryExists(ExtractFileDir(path)))
    problem = QStringLiteral("The folder %1 does not exist.").arg(ExtractFileDir(path));
  if (!problem.isEmpty()) {
    MessageDlg(problem, mtWarning, mbOK);
    FileNameEdit->setFocus();
    return;
  }
  SetModalResult(mrOk);
}

// --- Switching -------------------------------------------------------------------

bool SwitchUserConfig(TAppState& st, const QString& key) {
  // The current configuration's tables are closed and its settings file released before the new
  // one is opened.
  CloseAllTables(st);
  st.UserIni.reset();

  const QString mainPath = ResolveUserIniPath(st);
  // User, in any letter case, means the main path; other keys are read from [Directories], and
  // without a startup file the path is empty.
  const QString path = key.compare(kUser, Qt::CaseInsensitive) == 0
                           ? mainPath
                           : (st.StartupIni ? st.StartupIni->ReadString(kDirectories, key, QString()) : QString());
  st.UserIni = std::make_unique<TIniFile>(path);
  SetSessionDirs(st);
  if (OpenSystemDatabase(st)) {
    // UserIniPath changes only after the system database opened, so a failed switch never records
    // its path.
    st.UserIniPath = path;
    OpenConfigurationData(st);
    return true;
  }

  // Back to the main configuration (its settings file as at start-up).
  st.UserIni = std::make_unique<TIniFile>(mainPath);
  SetSessionDirs(st);
  if (OpenSystemDatabase(st)) {
    st.UserIniPath = mainPath;
    OpenConfigurationData(st);
    // The revert message appears only when the main configuration opened; false is returned either
    // way.
    MessageDlg(QString::fromLatin1(kUserSetupReverted), mtInformation, mbOK);
  }
  return false;
}

void ChangeConfigurationFile(TAppState& state, QWidget* owner) {
  if (!state.StartupIni) return;
  auto* dlg = CreateForm<TfmUserIniSelect>(*state.StartupIni, owner);
  QString key;
  const auto read = [&key](TfmUserIniSelect& f) { key = f.SelectedKey(); };
  // Cancel or no selection leaves the running configuration as it is; SwitchUserConfig's result is
  // not used.
  if (RunModal<TfmUserIniSelect>(dlg, read) != mrOk || key.isEmpty()) return;
  SwitchUserConfig(state, key);
}

/*
 * Keeps the wizard's Backup tab choices in an INI-style file set and puts them back. LoadFileSet
 * and SaveFileSet take a file name or, when it is empty, ask through the replaceable
 * FileSetNamePrompt, whose default is DefaultPrompt. A set is recognized by a nonzero value under
 * the internal name in [ID]. [Include] and [Exclude] hold the two lists as Files0, Files1 and so
 * on, [Where] the location and base name, and [How] the mode, compression, check boxes and
 * comment. The kChecks table pairs each check box with its key and default, so loading and saving
 * walk the same list.
 */
#include "backup/windows/file_sets.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>

#include "backup/windows/backup_status.h"
#include "backup/windows/backup_wizard.h"
#include "platform/ui/dialogs.h"
#include "platform/win/ini_file.h"
#include "platform/win/paths.h"

namespace {

const QString kFilter = QStringLiteral("File Sets (*.SET);;All Files (*.*)");

// For save, the dialog proposes Untitled.SET and adds the SET suffix to a bare name, and an
// existing file that cannot be written is turned down with a message and an empty answer, as after
// Cancel; for open, only an existing file can be chosen.
QString DefaultPrompt(QWidget* owner, bool save) {
  if (save) {
    QFileDialog d(owner, QStringLiteral("Save File Set"), QString(), kFilter);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setDefaultSuffix(QStringLiteral("SET"));
    d.selectFile(QStringLiteral("Untitled.SET"));
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return QString();
    const QString name = d.selectedFiles().first();
    if (QFileInfo::exists(name) && !QFileInfo(name).isWritable()) {
      MessageDlg(name + QStringLiteral("\nThis file is read-only."), mtError, mbOK);
      return QString();
    }
    return name;
  }
  QFileDialog d(owner, QStringLiteral("Open File Set"), QString(), kFilter);
  d.setAcceptMode(QFileDialog::AcceptOpen);
  d.setFileMode(QFileDialog::ExistingFile);
  d.setDefaultSuffix(QStringLiteral("set"));
  if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return QString();
  return d.selectedFiles().first();
}

// The value after the first equals sign of every "key=value" line.
QStringList SectionEntries(const TIniFile& ini, const QString& section) {
  QStringList r;
  // Keys are ignored, so entries come in the order the INI reader gives. A line without '=' is
  // dropped, and a value holding a further '=' stays whole: "Files0=C:\Docs\a=b.txt" gives
  // "C:\Docs\a=b.txt".
  for (const QString& line : ini.ReadSectionValues(section)) {
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq >= 0) r << line.mid(eq + 1);
  }
  return r;
}

// Appends to what the list already holds and, when anything was added, makes the first row
// current.
void AddEntries(QListWidget* list, const QStringList& entries) {
  for (const QString& e : entries) list->addItem(e);
  if (!entries.isEmpty() && list->count() > 0) list->setCurrentRow(0);
}

struct TCheckKey {
  const char* key;
  QCheckBox* TfmDataBackup::*check;
  int def;
};
const TCheckKey kChecks[] = {
    {"BackupOpenFiles", &TfmDataBackup::BackupOpenFilesCheck, 1},
    {"SkipLocks", &TfmDataBackup::BackupSkipLocksCheck, 0},
    {"BackupHiddenFiles", &TfmDataBackup::BackupHiddenFilesCheck, 1},
    {"EraseTarget", &TfmDataBackup::BackupEraseTargetCheck, 1},
    {"Encryption", &TfmDataBackup::BackupUseEncryptionCheck, 0},
    {"Verify", &TfmDataBackup::BackupVerifyCheck, 0},
    {"CreateLog", &TfmDataBackup::BackupCreateLogCheck, 0},
};

}  // namespace

std::function<QString(QWidget*, bool)> FileSetNamePrompt = DefaultPrompt;

bool LoadFileSet(TfmDataBackup& w, const QString& fileNameIn) {
  QString fileName = fileNameIn;
  if (fileName.isEmpty()) fileName = FileSetNamePrompt ? FileSetNamePrompt(&w, false) : QString();
  if (fileName.isEmpty()) return false;
  if (!QFileInfo(PathMap::toLocal(fileName)).isFile()) {
    MessageDlg(fileName + QStringLiteral("\nThis file cannot be found.\nMake sure that the correct path and filename are given"),
               mtError, mbOK);
    return false;
  }
  const TIniFile ini(fileName);
  const QString id = QStringLiteral("ID");
  // A missing key reads as 0 and is refused; SaveFileSet writes 1 here.
  if (ini.ReadInteger(id, QLatin1String(kBackupInternalName), 0) == 0) {
    MessageDlg(fileName + QStringLiteral("\nThis is not a valid file set"), mtError, mbOK);
    return false;
  }
  AddEntries(w.BackupIncludeTree, SectionEntries(ini, QStringLiteral("Include")));
  AddEntries(w.BackupExcludeTree, SectionEntries(ini, QStringLiteral("Exclude")));
  const QString where = QStringLiteral("Where"), how = QStringLiteral("How");
  w.BackupLocationEdit->setText(ini.ReadString(where, QStringLiteral("Location"), QStringLiteral("A:\\")));
  w.BackupBaseNameEdit->setText(ini.ReadString(where, QStringLiteral("BaseName"), QStringLiteral("Backup")));
  // Out-of-range values are pulled into the radio groups' ranges, e.g. Mode=7 becomes 3 and
  // Compression=-2 becomes 0. Only mode 3 uses the special date, so the date edit is enabled for
  // it alone and emptied otherwise.
  const int mode = std::clamp(ini.ReadInteger(how, QStringLiteral("Mode"), 0), 0, 3);
  TfmDataBackup::SetItemIndex(w.BackupModeGroup, mode);
  w.BackupSpecialDateEdit->setEnabled(mode == 3);
  if (mode != 3) w.BackupSpecialDateEdit->clear();
  TfmDataBackup::SetItemIndex(w.BackupCompressionGroup,
                              std::clamp(ini.ReadInteger(how, QStringLiteral("Compression"), 1), 0, 2));
  for (const TCheckKey& c : kChecks)
    (w.*c.check)->setChecked(ini.ReadInteger(how, QLatin1String(c.key), c.def) != 0);
  // Sets written before passwords were left out may still hold one.
  w.BackupPasswordEdit->setText(ini.ReadString(how, QStringLiteral("Password"), QString()));
  w.BackupCommentEdit->setText(ini.ReadString(how, QStringLiteral("Comment"), QStringLiteral("Backup")));
  return true;
}

bool SaveFileSet(TfmDataBackup& w, const QString& fileNameIn) {
  QString fileName = fileNameIn;
  if (fileName.isEmpty()) fileName = FileSetNamePrompt ? FileSetNamePrompt(&w, true) : QString();
  if (fileName.isEmpty()) return false;
  TIniFile ini(fileName);
  // Each write call comes before "&& ok", so every write is still made after one fails; ok ends up
  // telling whether all succeeded and decides the single error message.
  bool ok = true;
  // Erasing a section before writing it leaves no stale keys, e.g. a Files5 from an earlier,
  // longer include list that would load as a sixth entry.
  auto section = [&](const QString& name) { ok = ini.EraseSection(name) && ok; };
  section(QStringLiteral("ID"));
  ok = ini.WriteInteger(QStringLiteral("ID"), QLatin1String(kBackupInternalName), 1) && ok;
  for (const auto& [name, list] : {std::pair{QStringLiteral("Include"), w.BackupIncludeTree},
                                   std::pair{QStringLiteral("Exclude"), w.BackupExcludeTree}}) {
    section(name);
    const QStringList entries = TfmDataBackup::ListTexts(list);
    for (int i = 0; i < entries.size(); ++i)
      ok = ini.WriteString(name, QStringLiteral("Files%1").arg(i), entries[i]) && ok;
  }
  const QString where = QStringLiteral("Where"), how = QStringLiteral("How");
  section(where);
  ok = ini.WriteString(where, QStringLiteral("Location"), w.BackupLocationEdit->text()) && ok;
  ok = ini.WriteString(where, QStringLiteral("BaseName"), w.BackupBaseNameEdit->text()) && ok;
  section(how);
  ok = ini.WriteInteger(how, QStringLiteral("Mode"), TfmDataBackup::ItemIndex(w.BackupModeGroup)) && ok;
  ok = ini.WriteInteger(how, QStringLiteral("Compression"), TfmDataBackup::ItemIndex(w.BackupCompressionGroup)) && ok;
  for (const TCheckKey& c : kChecks) ok = ini.WriteInteger(how, QLatin1String(c.key), (w.*c.check)->isChecked()) && ok;
  // The encryption password stays out of the file: it would lie there in
  // plain text.
  ok = ini.WriteString(how, QStringLiteral("Comment"), w.BackupCommentEdit->text()) && ok;
  if (!ok) MessageDlg(QStringLiteral("Unable to write the file set\n") + fileName, mtError, mbOK);
  return ok;
}

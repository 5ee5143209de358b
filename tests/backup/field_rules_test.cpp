// The field tables of the backup wizard, the ZIP backup tool and the path
// picker, one row per field, checked against the live windows: what each
// box opens with, what typing into it leaves, whether it is masked, shown
// or enabled, and the caption that names it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>

#include "backup/backup_commands.h"
#include "backup/windows/backup_paths.h"
#include "backup/windows/backup_status.h"
#include "backup/windows/backup_wizard.h"
#include "backup/zip/zip_backup_window.h"
#include "backup_test_util.h"
#include "backup_window_fixture.h"
#include "core/main/main_window.h"
#include "platform/ui/form_storage.h"
#include "platform/win/ini_file.h"
#include "platform/win/registry.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "support/window_fields.h"

using namespace window_fields;

namespace {

// A row's extra columns this folder's windows give: a masked box (its text
// shown as password characters), a box the window shows or hides, enables
// or disables, and the most characters it takes.
struct TBoxState {
  // Object name that Box looks up on the form; each other column is checked only when set away
  // from its default.
  const char* box;
  int masked = -1;   // 1 masked, 0 plain, -1 not part of the rule
  int shown = -1;    // 1 shown (on its page), 0 hidden
  int enabled = -1;  // 1 enabled, 0 disabled
  // 0 leaves the length unchecked; any positive value must equal the QLineEdit's own maxLength.
  int maxLength = 0;
};

// Checks only the columns a row sets. The masked and maxLength columns need the box to be a
// QLineEdit and stop the check with a fatal assertion otherwise, while shown and enabled apply to
// any widget. Example: {.box = "BackupPasswordEdit", .masked = 1, .enabled = 0} checks Password
// echo mode and the disabled state and nothing more.
void ExpectState(QWidget& form, const TBoxState& s) {
  SCOPED_TRACE(s.box);
  QWidget* w = Box(form, s.box);
  // When Box returns null the row ends here, and no expectation in this function fails for it.
  if (!w) return;
  if (s.masked >= 0) {
    auto* e = qobject_cast<QLineEdit*>(w);
    ASSERT_NE(e, nullptr);
    // Compares two booleans, so a masked value of 0 demands any echo mode other than Password.
    EXPECT_EQ(e->echoMode() == QLineEdit::Password, s.masked == 1) << "masked";
  }
  // isHidden reports the widget's own hide flag, not whether its page is on screen, so a box on a
  // page not currently shown still counts as shown if nothing hid it.
  if (s.shown >= 0) EXPECT_EQ(!w->isHidden(), s.shown == 1) << "shown";
  // isEnabled is false also when an ancestor is disabled, so a disabled page or group fails an
  // enabled value of 1 here.
  if (s.enabled >= 0) EXPECT_EQ(w->isEnabled(), s.enabled == 1) << "enabled";
  if (s.maxLength > 0) {
    auto* e = qobject_cast<QLineEdit*>(w);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->maxLength(), s.maxLength) << "most characters";
  }
}

// A caption the wizard repeats on each tab ("Encryption Password:",
// "Comment:") names the box on its own page.
void ExpectPageCaption(QWidget& form, const char* box, const char* caption) {
  SCOPED_TRACE(box);
  QWidget* w = Box(form, box);
  if (!w) return;
  bool found = false;
  // findChildren searches recursively, so labels nested deeper under the parent are included too.
  for (QLabel* l : w->parentWidget()->findChildren<QLabel*>())
    if (l->text() == QLatin1String(caption)) {
      found = true;
      // Every label with the caption text is checked, so two matching labels on one page must both
      // name this box.
      EXPECT_EQ(l->buddy(), w) << "the caption names another box";
    }
  EXPECT_TRUE(found) << "no caption " << caption << " on the box's page";
}


// Opens the backup wizard through BackupMainWindowTest with its backupFolder argument set to true,
// and runs Settle after opening and after each page change so the checks see the window once it
// has processed those changes.
class BackupFields : public BackupMainWindowTest {
 protected:
  BackupFields() : BackupMainWindowTest(/*backupFolder=*/true) {}
  TfmDataBackup& open() {
    TfmDataBackup& w = BackupMainWindowTest::open();
    Settle();
    return w;
  }
  // Shows the page of a tab, as Next and Previous do.
  static void showPage(TfmDataBackup& w, int tab, const char* page) {
    // The tab is set first because CurrentPages is read after it, giving the stack of pages of the
    // now current tab; the page is then found by object name among that stack's descendants.
    w.WizardTabs->setCurrentIndex(tab);
    QStackedWidget* pages = w.CurrentPages();
    pages->setCurrentWidget(pages->findChild<QWidget*>(QLatin1String(page)));
    Settle();
  }
};

// Checks the Backup tab: the sources list, each field's opening value and caption, masked, hidden
// and disabled boxes, the default radio choices, and the two check boxes and the mode button that
// enable the password and date boxes.
TEST_F(BackupFields, TheBackupTab) {
  TfmDataBackup& w = open();
  // Every standard source checked, named with its folder.
  ASSERT_EQ(w.SrcList->count(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(w.SrcList->item(i)->checkState(), Qt::Checked) << i;
  // The data folder is shown with native separators and followed by a backslash and the *.*
  // wildcard; item 6 carries the app folder with no wildcard.
  EXPECT_EQ(w.SrcList->item(0)->text(), "Client Base Data - " + QDir::toNativeSeparators(folders["data"]) + "\\*.*");
  EXPECT_EQ(w.SrcList->item(6)->text(), "User Configuration Files - " + QDir::toNativeSeparators(app));
  EXPECT_EQ(w.BackupTitleLabel->text(), "What to back up:");
  // comment300 is typed into the comment box, and comment255, the same character 255 times, is
  // what the box must keep afterwards.
  const std::string comment300(300, 'c'), comment255(255, 'c');
  const std::vector<TFieldRule> rules = {
      {.box = "BackupLocationEdit", .caption = "Select a destination drive and optional directory for the backup:",
       .opens = ""},
      {.box = "BackupBaseNameEdit", .caption = "Select a base name for the backup set:", .opens = "My Backup"},
      {.box = "segsize", .caption = "Max Segment size (KBytes)", .opens = "0"},
      {.box = "BackupSpecialDateEdit", .opens = "", .rule = "enabled only with \"Files Dated <\""},
      {.box = "BackupCreateLogCheck", .caption = "Create log file", .opens = "[x]"},
      {.box = "BackupUseEncryptionCheck", .caption = "Use Encryption", .opens = "[ ]"},
      {.box = "BackupHiddenFilesCheck", .caption = "Backup Hidden && System Files", .opens = "[ ]",
       .rule = "the double ampersand shows as one"},
      {.box = "BackupOpenFilesCheck", .caption = "Backup Open Files", .opens = "[x]"},
      {.box = "BackupEraseTargetCheck", .caption = "Erase Target Directory", .opens = "[ ]"},
      {.box = "BackupSkipLocksCheck", .caption = "Skip Locked Files", .opens = "[ ]"},
      {.box = "BackupVerifyCheck", .caption = "Verify During Backup", .opens = "[x]"},
      {.box = "BackupKeepArchiveFlagsCheck", .caption = "Keep Archive Flags", .opens = "[ ]"},
      {.box = "BackupPasswordEdit", .opens = ""},
      {.box = "BackupCommentEdit", .opens = "Backup", .typed = comment300.c_str(),
       .after = comment255.c_str(), .rule = "at most 255 characters"},
      {.box = "backupftpportnumber", .opens = "21"},
      {.box = "BackupLocationBrowseButton", .caption = "Bro&wse", .rule = "B&rowse in the description; &R is the Restore tab's"},
  };
  // The opening values are read with the How page shown.
  showPage(w, TfmDataBackup::tabBackup, "BackupHow");
  for (const TFieldRule& r : rules) ExpectOpens(w, r);
  const TBoxState states[] = {
      {.box = "BackupPasswordEdit", .masked = 1, .enabled = 0},
      {.box = "BackupSpecialDateEdit", .enabled = 0},
      {.box = "backupToFTPCheck", .shown = 0},
      {.box = "backuphostnameedit", .shown = 0},
      {.box = "backupftpportnumber", .shown = 0},
      {.box = "backupftpusername", .shown = 0},
      {.box = "backupftppassword", .masked = 1, .shown = 0},
      {.box = "BackupCommentEdit", .maxLength = 255},
  };
  // The FTP boxes are all expected hidden, so on this tab the backup goes to disk rather than to a
  // server.
  for (const TBoxState& s : states) ExpectState(w, s);
  ExpectPageCaption(w, "BackupPasswordEdit", "Encryption Password:");
  ExpectPageCaption(w, "BackupCommentEdit", "Comment:");
  EXPECT_EQ(TfmDataBackup::ItemIndex(w.BackupModeGroup), 0) << "\"Full\" by default";
  EXPECT_EQ(TfmDataBackup::ItemIndex(w.BackupCompressionGroup), 1) << "\"Quick\" by default";
  EXPECT_EQ(w.BackupModeGroup->title(), "Backup Mode");
  EXPECT_EQ(w.BackupCompressionGroup->title(), "Compression");
  // Only rows with a caption or a typed text get the full rule check. Each row is checked on the
  // page that holds its box. Example: "segsize" matches the equality test and goes to BackupWhere,
  // while "BackupCommentEdit" matches no test and goes to BackupHow.
  for (const TFieldRule& r : rules) {
    if (!*r.caption && !*r.typed) continue;
    // The startsWith test also catches BackupLocationBrowseButton, so its caption is checked on
    // BackupWhere too.
    const char* page = QByteArray(r.box).startsWith("BackupLocation") || QByteArray(r.box).startsWith("BackupBase") ||
                               QByteArray(r.box) == "segsize"
                           ? "BackupWhere"
                           : "BackupHow";
    showPage(w, TfmDataBackup::tabBackup, page);
    // One row at a time, because the page changes between rows.
    ExpectFieldRules(w, {r});
  }
  // Use Encryption opens the password box, "Files Dated <" the date.
  showPage(w, TfmDataBackup::tabBackup, "BackupHow");
  w.BackupUseEncryptionCheck->click();
  // Button(3) is the mode group's fourth choice, which the comment above calls "Files Dated <".
  w.BackupModeGroup->Button(3)->click();
  Settle();
  ExpectState(w, {.box = "BackupPasswordEdit", .enabled = 1});
  ExpectState(w, {.box = "BackupSpecialDateEdit", .enabled = 1});
  // Choosing that mode must move keyboard focus to the date box, not only enable it.
  EXPECT_EQ(QApplication::focusWidget(), w.BackupSpecialDateEdit) << "choosing \"Files Dated <\" focuses the date";
}

// Walks the three Restore pages and the two Verify pages, checks each page's rows, the masked and
// hidden password and FTP boxes and the read-only comments, and then shows that Restore to
// Original Location disables the target location.
TEST_F(BackupFields, TheRestoreAndVerifyTabs) {
  TfmDataBackup& w = open();
  const std::vector<TFieldRule> restoreFrom = {
      {.box = "RestoreSetEdit", .caption = "Select backup set to restore from:", .opens = ""},
      {.box = "RestorePasswordEdit", .opens = ""},
      {.box = "RestorePort", .opens = "21"},
  };
  const std::vector<TFieldRule> restoreWhat = {
      {.box = "RestoreDateLabel", .opens = "Created: "},
      {.box = "RestoreTree", .caption = "Contents:"},
  };
  const std::vector<TFieldRule> restoreHow = {
      {.box = "RestoreLocationEdit", .caption = "Select location to restore to:", .opens = ""},
      {.box = "RestoreCreateLogCheck", .caption = "Create Log File", .opens = "[ ]"},
      {.box = "RestoreToOriginalCheck", .caption = "Restore to Original Location", .opens = "[ ]"},
      {.box = "RestoreSkipLocksCheck", .caption = "Skip Locked Files", .opens = "[ ]"},
      {.box = "RestoreAttributesCheck", .caption = "Restore Attributes", .opens = "[x]"},
  };
  const std::vector<TFieldRule> verifyWhat = {
      {.box = "VerifySetEdit", .caption = "Select backup set to verify:", .opens = ""},
      {.box = "VerifyPasswordEdit", .opens = ""},
      {.box = "verifyport", .opens = "21"},
  };
  const std::vector<TFieldRule> verifyHow = {
      {.box = "VerifyCreateLogCheck", .caption = "Create Log File", .opens = "[ ]"},
  };
  // pages and rules are parallel arrays of five; index i pairs a page with its rows, so a new page
  // needs an entry in both and a change to the loop's bound.
  const std::pair<int, const char*> pages[] = {
      {TfmDataBackup::tabRestore, "RestoreFrom"}, {TfmDataBackup::tabRestore, "RestoreWhat"},
      {TfmDataBackup::tabRestore, "RestoreHow"},  {TfmDataBackup::tabVerify, "VerifyWhat"},
      {TfmDataBackup::tabVerify, "VerifyHow"}};
  const std::vector<TFieldRule>* rules[] = {&restoreFrom, &restoreWhat, &restoreHow, &verifyWhat, &verifyHow};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(pages[i].second);
    showPage(w, pages[i].first, pages[i].second);
    ExpectFieldRules(w, *rules[i]);
  }
  const TBoxState states[] = {
      {.box = "RestorePasswordEdit", .masked = 1},
      {.box = "VerifyPasswordEdit", .masked = 1},
      {.box = "restoreftppassword", .masked = 1, .shown = 0},
      {.box = "verifyftppassword", .masked = 1, .shown = 0},
      {.box = "RestoreFromFTPCheck", .shown = 0},
      {.box = "verifyftpcheck", .shown = 0},
  };
  for (const TBoxState& s : states) ExpectState(w, s);
  // Each tab repeats the caption, and each copy must name the box on its own tab's page.
  for (const char* box : {"RestorePasswordEdit", "VerifyPasswordEdit"}) ExpectPageCaption(w, box, "Encryption Password:");
  for (const char* box : {"RestoreCommentEdit", "VerifyCommentEdit"}) ExpectPageCaption(w, box, "Comment:");
  // The comment boxes on these tabs can be read but not edited.
  EXPECT_TRUE(w.RestoreCommentEdit->isReadOnly());
  EXPECT_TRUE(w.VerifyCommentEdit->isReadOnly());
  EXPECT_EQ(TfmDataBackup::ItemIndex(w.RestoreModeGroup), 0) << "\"All\" by default";
  // Restore to Original Location disables the location and its Browse.
  showPage(w, TfmDataBackup::tabRestore, "RestoreHow");
  w.RestoreToOriginalCheck->click();
  Settle();
  EXPECT_FALSE(w.RestoreLocationEdit->isEnabled());
  EXPECT_FALSE(w.RestoreLocationBrowseButton->isEnabled());
}

// Checks the wizard's frame: the window caption, the three tab texts with their & accelerators,
// and the Previous and Next buttons as the window opens.
TEST_F(BackupFields, TheFrame) {
  TfmDataBackup& w = open();
  EXPECT_EQ(w.Caption(), "Data Backup/Restore");
  EXPECT_EQ(w.WizardTabs->tabText(0), "&Backup");
  EXPECT_EQ(w.WizardTabs->tabText(1), "&Restore");
  EXPECT_EQ(w.WizardTabs->tabText(2), "&Verify");
  EXPECT_EQ(w.PrevButton->text(), "&Previous Step");
  EXPECT_EQ(w.NextButton->text(), "&Next Step");
  // Previous starts disabled because the window opens on the first page.
  EXPECT_FALSE(w.PrevButton->isEnabled()) << "on the first page";
  EXPECT_TRUE(w.NextButton->isDefault());
  EXPECT_EQ(QApplication::focusWidget(), w.NextButton) << "Next is the active control when the window opens";
}

// ------------------------------------------------------------ ZIP backup tool

class ZipFields : public ::testing::Test {
 protected:
  // Builds four folders and two INI files with CRLF line ends: STARTUP.INI points User at USER,
  // and ZOZUV.INI in USER points Data and DataBackup at DATA and BACKUP. The TIniFile objects are
  // made only after the files are written, so they read the finished contents.
  void SetUp() override {
    for (const char* f : {"DATA", "BACKUP", "USER", "PROGRAM"}) tmp.mkdir(QLatin1String(f));
    ASSERT_TRUE(WriteTestFile(tmp.file("PROGRAM/STARTUP.INI"), "[Directories]\r\nUser=" + tmp.file("USER").toUtf8() + "\r\n"));
    ASSERT_TRUE(WriteTestFile(tmp.file("USER/ZOZUV.INI"), "[Directories]\r\nData=" + tmp.file("DATA").toUtf8() +
                                                              "\r\nDataBackup=" + tmp.file("BACKUP").toUtf8() + "\r\n"));
    startup = std::make_unique<TIniFile>(tmp.file("PROGRAM/STARTUP.INI"));
    user = std::make_unique<TIniFile>(tmp.file("USER/ZOZUV.INI"));
    // Deletes the form state saved under kFormStorageRoot for this window, so it opens with its
    // defaults rather than choices stored by an earlier run.
    TRegistry().DeleteKey(QStringLiteral("\\") + kFormStorageRoot + QStringLiteral("\\ZipBackupWindow"));
  }
  // The choices made here are not left for the next window.
  void TearDown() override {
    TRegistry().DeleteKey(QStringLiteral("\\") + kFormStorageRoot + QStringLiteral("\\ZipBackupWindow"));
  }
  TempDir tmp;
  ScriptedDialogs dialogs;
  // Passed to the window as raw pointers, so they outlive the window within each test.
  std::unique_ptr<TIniFile> startup, user;
};

// Checks the ZIP tool's Backup tab (its defaults, the encryption key box and the span size) and
// then its Restore tab (its choices, hidden parts and the thirteen contents columns).
TEST_F(ZipFields, TheBackupAndRestoreTabs) {
  auto* w = CreateForm<TfmZipBackup>(nullptr, startup.get(), user.get(), tmp.file("PROGRAM"));
  w->show();
  Settle();
  // The archive is expected as TVBKP- plus today's date in yyyy-MM-dd form plus .ZIP, inside
  // BACKUP; both separator forms are built because the check below accepts either.
  const std::string archive =
      QDir::toNativeSeparators(tmp.file("BACKUP") + "/TVBKP-" + QDate::currentDate().toString("yyyy-MM-dd") + ".ZIP")
          .toStdString();
  const std::string archiveShown = (tmp.file("BACKUP") + "/TVBKP-" + QDate::currentDate().toString("yyyy-MM-dd") + ".ZIP").toStdString();
  ASSERT_EQ(w->SrcList->count(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(w->SrcList->item(i)->checkState(), Qt::Checked) << i;
  ExpectFieldRules(*w, {
      {.box = "BackupDescription", .caption = "&Description ", .opens = "Tarvico ZIP Backup"},
      {.box = "CBCompression", .caption = "Compression", .opens = "Normal"},
      {.box = "CBEncryptData", .caption = "Password Protect", .opens = "[ ]"},
      {.box = "CBLogFile", .caption = "Create Log File", .opens = "[ ]"},
      {.box = "CBStripDrive", .caption = "Strip Drive Letter", .opens = "[ ]"},
      {.box = "CBStripPath", .caption = "Strip Path", .opens = "[ ]"},
      {.box = "CBRecurseSubdirectories", .caption = "Recurse Subdirectories", .opens = "[ ]"},
      {.box = "CBFreshenFiles", .caption = "Freshen Files", .opens = "[ ]"},
      {.box = "CBReplaceFiles", .caption = "Replace Files", .opens = "[ ]"},
      {.box = "CBRemoveDots", .caption = "Remove Dots", .opens = "[ ]"},
      {.box = "AllowSpanning", .caption = "A&llow Spanning", .opens = "[ ]"},
      {.box = "SpanThreshold", .caption = "Image Size", .opens = "1440000"},
      {.box = "StartBackupBtn", .caption = "&Start Backup"},
      {.box = "CloseBtn", .caption = "Close"},
  });
  EXPECT_TRUE(w->FilenameEdit1->text() == QString::fromStdString(archive) ||
              w->FilenameEdit1->text() == QString::fromStdString(archiveShown))
      << w->FilenameEdit1->text().toStdString();
  // Four compression choices, of which the fourth is "Maximum".
  EXPECT_EQ(w->CBCompression->count(), 4);
  EXPECT_EQ(w->CBCompression->itemText(3), "Maximum");
  EXPECT_TRUE(w->FilesToBackup->toPlainText().isEmpty());
  // The key: masked, hidden until Password Protect, at most 20 characters.
  ExpectState(*w, {.box = "EDEncryptKey", .masked = 1, .shown = 0, .maxLength = 20});
  w->CBEncryptData->click();
  Settle();
  ExpectState(*w, {.box = "EDEncryptKey", .shown = 1});
  const std::string key25(25, 'k'), key20(20, 'k');
  // 25 characters typed over the key leave 20, its maxLength.
  TypeOver(w->EDEncryptKey, QString::fromStdString(key25));
  EXPECT_EQ(w->EDEncryptKey->text().toStdString(), key20);
  // The image size: disabled until spanning is allowed, steps of 1000.
  EXPECT_FALSE(w->SpanThreshold->isEnabled());
  w->AllowSpanning->click();
  Settle();
  EXPECT_TRUE(w->SpanThreshold->isEnabled());
  // The image size steps by 1000 at a time.
  EXPECT_EQ(w->SpanThreshold->singleStep(), 1000);

  // Index 1 is the Restore tab, as the tab texts checked next confirm.
  w->PageControl1->setCurrentIndex(1);
  Settle();
  EXPECT_EQ(w->PageControl1->tabText(0), "&Backup");
  EXPECT_EQ(w->PageControl1->tabText(1), "&Restore");
  ExpectFieldRules(*w, {
      {.box = "OriginalLocation", .caption = "&Original Location", .opens = "[x]", .rule = "the default"},
      {.box = "AlternateLocation", .caption = "&Alternate Location", .opens = "[ ]"},
      {.box = "EncryptionKeyRestore", .caption = "Encryption Key"},
      {.box = "SelectFilesBtn", .caption = "Select &Files"},
      {.box = "StartRestoreBtn", .caption = "&Start Restore"},
      {.box = "CloseBtn2", .caption = "&Close"},
  });
  ExpectState(*w, {.box = "EncryptionKeyRestore", .masked = 1});
  ExpectState(*w, {.box = "AlternateGroup", .shown = 0});
  ExpectState(*w, {.box = "FilesSelectedLabel", .shown = 0});
  // Thirteen column headings in order; the count is asserted first so the loop never reads a
  // header item that does not exist.
  const QStringList headings{"Name",      "Packed",  "Method", "Ratio (%)",    "CRC32",          "Attributes", "Format",
                             "Encrypted", "Time Stamp", "Size", "Version Made", "Version Needed", "Path"};
  ASSERT_EQ(w->ContentsGrid->columnCount(), headings.size());
  for (int i = 0; i < headings.size(); ++i)
    EXPECT_EQ(w->ContentsGrid->horizontalHeaderItem(i)->text(), headings[i]);
  // Close and then Free, as the form is torn down after each test.
  w->Close();
  w->Free();
}

// ------------------------------------------------------------ path picker

TEST_F(BackupFields, ThePathPickerInEachMode) {
  // One row per picker mode: its window caption, its label, whether the subfolders box shows and
  // the file list is enabled (1 or 0, fed to ExpectState), and how the selection text ends.
  struct Mode {
    int mode;
    const char* caption;
    const char* label;
    int subdirsShown;
    int filesEnabled;
    const char* selectionEnds;  // the selection after the folder change on show
  };
  const Mode modes[] = {{smBackupSet, "Select Backup Set", "Backup Set:", 0, 1, "*.001"},
                        {smFiles, "Select File(s)", "File(s):", 1, 1, "*.*"},
                        // The folder with its closing separator, so that the
                        // folder check tests the folder itself.
                        {smBackupDestination, "Select Backup Destination", "Backup To:", 0, 0, "data/"},
                        {smRestoreDestination, "Select Restore Destination", "Restore To:", 0, 0, "data/"}};
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.caption);
    // The script takes the modal picker as it opens, runs the checks inside it, and answers Cancel
    // so the dialog closes.
    TModalScript script;
    script.expect<TSelectionForm>([&](TSelectionForm& f) {
      Settle();
      EXPECT_EQ(f.Caption(), m.caption);
      EXPECT_EQ(f.SelectionLabel->text(), m.label);
      ExpectState(f, {.box = "SubDirCheck", .shown = m.subdirsShown});
      ExpectState(f, {.box = "FileListBox", .enabled = m.filesEnabled});
      EXPECT_TRUE(f.SubDirCheck->isChecked()) << "\"Include subdirectories\" checked";
      EXPECT_EQ(f.SubDirCheck->text(), "Include subdirectories");
      EXPECT_TRUE(f.SelectionEdit->text().endsWith(QLatin1String(m.selectionEnds))) << f.SelectionEdit->text().toStdString();
      return int(mrCancel);
    });
    // Cancel leaves SelectPath with an empty result; the data folder goes in with a trailing "/"
    // and is the folder the picker opens on.
    EXPECT_EQ(SelectPath(m.mode, folders["data"] + "/"), "");
  }
}

// ------------------------------------------------------------ log viewer

TEST_F(BackupFields, TheLogViewer) {
  // The log file is written into the app folder under a Backup name ending in .LOG.
  const QString log = app + "/Backup 12-12-2026 09-05-30.LOG";
  // The second line is over 300 characters long, so the viewer is tested on a line far wider than
  // the window.
  ASSERT_TRUE(WriteTestFile(log, "Backup started\r\nA line far longer than the window is wide, " + QByteArray(300, 'x') + "\r\n"));
  auto* v = CreateForm<TViewLogForm>(nullptr, log);
  v->show();
  Settle();
  EXPECT_EQ(v->Caption(), "View Log");
  EXPECT_TRUE(v->LogText->isReadOnly());
  EXPECT_EQ(v->LogText->lineWrapMode(), QTextEdit::NoWrap) << "no word wrap";
  // The file's CRLF line end must come back as a bare newline in the text.
  EXPECT_TRUE(v->LogText->toPlainText().startsWith("Backup started\n"));
  ExpectFieldRules(*v, {{.box = "DeleteButton", .caption = "Delete Log"}, {.box = "CloseButton", .caption = "Close"}});
  // Close is the default button, so Enter closes the viewer.
  EXPECT_TRUE(v->CloseButton->isDefault());
  v->Close();
  v->Free();
}

}  // namespace

// The backup wizard driven as a user drives it: a backup of the data
// folders, a verify and a restore into another folder, wrong passwords,
// stopping a run half-way, the page checks, the path picker and file sets.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QtEndian>
#include <QToolButton>
#include <QTreeWidget>

#include "backup/archive_format.h"
#include "backup/backup_commands.h"
#include "backup/backup_errors.h"
#include "backup/engine/file_names.h"
#include "backup/windows/backup_paths.h"
#include "backup/windows/backup_status.h"
#include "backup/windows/backup_wizard.h"
#include "backup/windows/file_sets.h"
#include "backup_test_util.h"
#include "backup_window_fixture.h"
#include "core/main/main_window.h"
#include "platform/ui/form_storage.h"
#include "platform/win/help.h"
#include "platform/win/registry.h"
#include "platform/win/ini_file.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "support/user_actions.h"

namespace {

// `root` is searched recursively, hidden files included. An empty `name` lists every file;
// otherwise the file name must match exactly, with case significant. FilesBelow(target, "") being
// empty shows that nothing at all was written there.
QStringList FilesBelow(const QString& root, const QString& name) {
  QStringList r;
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString p = it.next();
    if (name.isEmpty() || QFileInfo(p).fileName() == name) r << p;
  }
  return r;
}

// The script has to be armed before SelectPath, because SelectPath shows the form modally and
// returns only after it closes. `step` gets the shown form, and its int return goes to the script.
QString SelectPathWith(int mode, const QString& start, std::function<int(TSelectionForm&)> step) {
  TModalScript script;
  script.expect<TSelectionForm>(step);
  return SelectPath(mode, start);
}

// A run that completed shows all of its work done: "100%" and a full bar
// for the files (the overall bar is put away at the end).
void ExpectAllDone(TStatusForm& s) {
  EXPECT_EQ(s.PercentLabel->text(), "100%");
  EXPECT_TRUE(s.PercentLabel->isVisibleTo(&s));
  EXPECT_TRUE(s.FileProgressBar->isVisibleTo(&s));
  // A full bar means value equals maximum, whatever maximum the run set.
  EXPECT_EQ(s.FileProgressBar->value(), s.FileProgressBar->maximum());
  EXPECT_FALSE(s.ProgressBar->isVisibleTo(&s));
}

class BackupWizardTest : public BackupMainWindowTest {
 protected:
  void SetUp() override {
    makeFolders();
    ASSERT_TRUE(WriteTestFile(folders["data"] + "/CLIENT.DB", TextBytes(70000)));
    ASSERT_TRUE(WriteTestFile(folders["data"] + "/POLICY.DB", RandomBytes(40000, 3)));
    ASSERT_TRUE(WriteTestFile(folders["contact"] + "/EVENTS.DB", TextBytes(9000)));
    // The program folder is the source listed as "User Configuration Files", as the list check in
    // the first test shows.
    ASSERT_TRUE(WriteTestFile(app + "/LABELS.DB", TextBytes(500)));
    startMain();
  }

  // On a tab's last page Next is captioned with the operation, so pressing it starts the run.
  static void next(TfmDataBackup& w) { ClickButton(w.NextButton); }
  // Returns the objectName of the page the current tab's stack shows, for example "BackupWhere".
  QString page(TfmDataBackup& w) { return w.CurrentPages()->currentWidget()->objectName(); }

  // Walks the Backup tab to its last page with the given destination.
  void prepareBackup(TfmDataBackup& w, const QString& location, const QString& password) {
    w.WizardTabs->setCurrentIndex(TfmDataBackup::tabBackup);
    // Two presses lead from the first Backup page to BackupWhere.
    next(w);
    next(w);
    EXPECT_EQ(page(w), "BackupWhere");
    w.BackupLocationEdit->setText(location);
    w.BackupBaseNameEdit->setText("WEEKLY");
    // The Yes answer is queued only when the folder is missing. If the question never came, the
    // unused answer would be taken by whatever dialog appears next.
    if (!FolderExists(location)) dialogs.answer(mrYes);  // create the folder
    next(w);
    // On failure, the texts of every dialog shown so far are printed, so a refusal message
    // explains why the page did not change.
    ASSERT_EQ(page(w), "BackupHow") << dialogs.texts().join("|").toStdString();
    if (!password.isEmpty()) {
      w.BackupUseEncryptionCheck->setChecked(true);
      w.BackupPasswordEdit->setText(password);
    }
    EXPECT_EQ(w.NextButton->text(), "&Start Backup");
  }

  // Starts the operation of the current tab; the run window's result.
  int run(TfmDataBackup& w, std::function<void(TStatusForm&)> check = {}) {
    // The result stays -1 if the status window never shows. The script handles that window once
    // the run has finished. Its Close button is pressed from inside the script, and mrNone is
    // returned so the script does not close the window a second time. pending() being 0 afterwards
    // proves the window was shown.
    int result = -1;
    TModalScript script;
    script.expect<TStatusForm>([&](TStatusForm& s) {
      EXPECT_TRUE(s.Finished());
      result = s.Result();
      if (check) check(s);
      ClickButton(s.AbortButton);  // captioned Close now
      return mrNone;
    });
    next(w);
    EXPECT_EQ(script.pending(), 0);
    return result;
  }
};

TEST_F(BackupWizardTest, BackupVerifyAndRestoreIntoAnotherFolder) {
  TfmDataBackup& w = open();
  // While the backup window is open, its menu item and toolbar button are disabled.
  EXPECT_FALSE(main.Item("BackupData1")->isEnabled());
  EXPECT_FALSE(main.Button("BackupSBtn")->isEnabled());
  ASSERT_EQ(w.SrcList->count(), 7);
  EXPECT_EQ(w.SrcList->item(0)->text(), "Client Base Data - " + folders["data"] + "\\*.*");
  EXPECT_EQ(w.SrcList->item(6)->text(), "User Configuration Files - " + app);
  EXPECT_EQ(w.BackupTitleLabel->text(), "What to back up:");
  EXPECT_FALSE(w.PrevButton->isEnabled());

  // The trailing slash marks `sets` as a folder. The folder does not exist yet, so prepareBackup
  // queues Yes for creating it.
  const QString sets = tmp.path() + "/sets/";
  prepareBackup(w, sets, "secret-key-1");
  dialogs.answer(mrOk);  // "Please insert disk 1."
  QString logName;
  // While the engine runs: the main window is down and the busy animation
  // runs; both are looked at from the message loop the engine keeps going.
  main.showMaximized();
  int looks = 0;
  bool mainDown = true, animating = false;
  QTimer watch;
  // An interval of 0 fires on every pass of the message loop the engine keeps running. The
  // callback counts only the passes where a Backup Status window is open and the run is not
  // finished.
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* s = w.findChild<TStatusForm*>();
    if (!s || s->Caption() != "Backup Status" || s->Finished()) return;
    ++looks;
    mainDown = mainDown && main.isMinimized();
    // A progress bar whose minimum and maximum are both 0 is Qt's busy mode; seeing that at least
    // once counts as animating. mainDown, by contrast, must hold on every single look.
    animating = animating || (s->Animate->isVisibleTo(s) && s->Animate->maximum() == 0 && s->Animate->minimum() == 0);
  });
  watch.start();
  const int result = run(w, [&](TStatusForm& s) {
    watch.stop();
    EXPECT_GT(looks, 0);
    EXPECT_TRUE(mainDown) << "the main window is minimised during the run";
    EXPECT_TRUE(animating);
    EXPECT_TRUE(main.isMinimized()) << "and stays so until the window closes";
    EXPECT_FALSE(s.Animate->isVisibleTo(&s)) << "the animation stops with the run";
    EXPECT_EQ(s.Caption(), "Backup Status");
    ExpectAllDone(s);
    EXPECT_TRUE(s.ViewLogButton->isVisibleTo(&s));
    EXPECT_EQ(s.AbortButton->text(), "Close");
    // The log name is kept so that its place and name can be checked after the status window is
    // gone.
    logName = s.LogFileName();
    EXPECT_TRUE(QFile::exists(logName));
    EXPECT_TRUE(w.PlacementWidget()->isMinimized()) << "the wizard steps aside during the run";
    // The log viewer shows the run log; Delete Log removes the file.
    TModalScript viewer;
    // The first viewer is closed with Cancel, which leaves the log in place. The second presses
    // Delete before closing; afterwards the file is gone and View Log is hidden.
    viewer.expect<TViewLogForm>([&](TViewLogForm& v) {
      EXPECT_TRUE(v.LogText->toPlainText().contains("CLIENT.DB"));
      return mrCancel;
    });
    ClickButton(s.ViewLogButton);
    EXPECT_TRUE(s.ViewLogButton->isVisibleTo(&s)) << "the log is still there";
    viewer.expect<TViewLogForm>([&](TViewLogForm& v) {
      ClickButton(v.DeleteButton);
      EXPECT_FALSE(v.DeleteButton->isEnabled());
      EXPECT_FALSE(v.LogText->toPlainText().isEmpty()) << "the text stays until Close";
      return mrCancel;
    });
    ClickButton(s.ViewLogButton);
    EXPECT_FALSE(QFile::exists(logName));
    EXPECT_FALSE(s.ViewLogButton->isVisibleTo(&s));
  });
  // Once the status window closes, both the wizard and the main window come back from minimised.
  EXPECT_FALSE(w.PlacementWidget()->isMinimized());
  EXPECT_FALSE(main.isMinimized());
  EXPECT_TRUE(main.isMaximized()) << "the main window's state comes back";
  ASSERT_EQ(result, 0) << dialogs.texts().join("|").toStdString();
  EXPECT_EQ(dialogs.last(), "Backup has completed.");
  EXPECT_TRUE(QDir(sets).exists()) << "the destination was created after asking";
  // The first volume of a set is named the base name plus ".001".
  ASSERT_TRUE(QFile::exists(sets + "WEEKLY.001"));
  EXPECT_TRUE(QFileInfo(logName).fileName().startsWith("Backup ")) << logName.toStdString();
  EXPECT_TRUE(logName.endsWith(".LOG"));
  // Run logs are written to the program folder.
  EXPECT_EQ(QFileInfo(logName).absolutePath(), app);

  // Verify: a set without .001 is refused; the real one verifies.
  w.WizardTabs->setCurrentIndex(TfmDataBackup::tabVerify);
  EXPECT_EQ(w.VerifyTitleLabel->text(), "What to verify:");
  // Only the .001 volume can start a verify; another volume number is refused with a message.
  w.VerifySetEdit->setText(sets + "WEEKLY.002");
  next(w);
  EXPECT_EQ(dialogs.last(), "Backup set requires a .001 extension");
  // The surrounding spaces are trimmed from the edit before the set is opened; the check after the
  // page change confirms this.
  w.VerifySetEdit->setText("  " + sets + "WEEKLY.001 ");
  w.VerifyPasswordEdit->setText("secret-key-1");
  next(w);
  ASSERT_EQ(page(w), "VerifyHow") << dialogs.last().toStdString();
  EXPECT_EQ(w.VerifySetEdit->text(), sets + "WEEKLY.001") << "trimmed";
  // "Backup" is the comment stored in the set, since the backup left the comment unchanged.
  EXPECT_EQ(w.VerifyCommentEdit->text(), "Backup");
  EXPECT_TRUE(w.VerifyDateLabel->text().startsWith("Created: "));
  EXPECT_EQ(w.NextButton->text(), "&Start Verify");
  w.VerifyCreateLogCheck->setChecked(true);
  EXPECT_EQ(run(w,
                [](TStatusForm& s) {
                  EXPECT_EQ(s.Caption(), "Verify Status");
                  ExpectAllDone(s);
                }),
            0)
      << dialogs.texts().join("|").toStdString();
  EXPECT_EQ(dialogs.last(), "Verify has completed.");
  // Because the log option was checked, exactly one verify log appears next to the backup log.
  EXPECT_EQ(QDir(app).entryList({"Verify *.LOG"}).size(), 1);

  // Restore the data folder into another folder.
  w.WizardTabs->setCurrentIndex(TfmDataBackup::tabRestore);
  w.RestoreSetEdit->setText(sets + "WEEKLY.001");
  w.RestorePasswordEdit->setText("secret-key-1");
  next(w);
  ASSERT_EQ(page(w), "RestoreWhat") << dialogs.last().toStdString();
  // A freshly opened set has nothing selected, and Next refuses to go on until something is
  // chosen.
  EXPECT_TRUE(w.RestoreSelection.isEmpty());
  next(w);
  EXPECT_EQ(dialogs.last(), "File selection required");
  // Find the data folder's node and mark it.
  QTreeWidgetItem* data = nullptr;
  // The node is found by the data folder's last path component; if several nodes matched, the last
  // one would win.
  for (QTreeWidgetItemIterator it(w.RestoreTree); *it; ++it)
    if ((*it)->text(0) == QFileInfo(folders["data"]).fileName()) data = *it;
  ASSERT_NE(data, nullptr);
  // Toggling a folder selects all of its files in tree order and checks every node above it.
  w.ToggleRestoreNode(data);
  EXPECT_EQ(w.RestoreSelection, QStringList({folders["data"] + "/CLIENT.DB", folders["data"] + "/POLICY.DB"}));
  for (QTreeWidgetItem* p = data->parent(); p; p = p->parent()) EXPECT_EQ(p->checkState(0), Qt::Checked);
  // Deselecting one file keeps the folder marked.
  w.ToggleRestoreNode(data->child(1));
  EXPECT_EQ(w.RestoreSelection, QStringList({folders["data"] + "/CLIENT.DB"}));
  EXPECT_EQ(data->checkState(0), Qt::Checked);
  w.ToggleRestoreNode(data->child(1));
  next(w);
  ASSERT_EQ(page(w), "RestoreHow");
  const QString target = tmp.path() + "/restored";
  w.RestoreLocationEdit->setText(target + "/");
  dialogs.answer(mrYes);  // create the restore folder
  // Another window of the program may hold tables the restore replaces:
  // the run waits until it is closed.
  QMdiSubWindow* other = main.MdiArea()->addSubWindow(new QWidget);
  other->show();
  next(w);
  EXPECT_EQ(dialogs.last(), "Close all open windows first then retry");
  EXPECT_TRUE(FilesBelow(target, "").isEmpty());
  other->close();
  // Closing alone leaves the sub-window in the area; deleting it removes it, so the next start
  // finds no other window open.
  delete other;
  // ExpectAllDone is passed directly as the check on the finished status window.
  EXPECT_EQ(run(w, ExpectAllDone), 0) << dialogs.texts().join("|").toStdString();
  EXPECT_EQ(dialogs.last(), "Restore has completed.");
  const QStringList client = FilesBelow(target, "CLIENT.DB");
  ASSERT_EQ(client.size(), 1);
  EXPECT_EQ(readFileBytes(client[0]), readFileBytes(folders["data"] + "/CLIENT.DB"));
  EXPECT_EQ(FilesBelow(target, "POLICY.DB").size(), 1);
  // EVENTS.DB lies in the contact folder, which was never selected.
  EXPECT_TRUE(FilesBelow(target, "EVENTS.DB").isEmpty()) << "only the chosen files";

  // Closing enables the command again.
  ClickButton(w.CloseButton);
  // The window goes away only once events are processed, and only then is the pointer cleared and
  // the command enabled again.
  QApplication::processEvents();
  EXPECT_EQ(fmDataBackup, nullptr);
  EXPECT_TRUE(main.Item("BackupData1")->isEnabled());
}

TEST_F(BackupWizardTest, AWrongPasswordShowsTheResultAndChangesNothing) {
  TfmDataBackup& w = open();
  const QString sets = tmp.path() + "/sets/";
  prepareBackup(w, sets, "right-password");
  dialogs.answer(mrOk);
  ASSERT_EQ(run(w), 0);

  // KEEP.TXT shows that the target folder stays exactly as it was, whichever way the wrong
  // password fails.
  const QString target = tmp.mkdir("restored");
  ASSERT_TRUE(WriteTestFile(target + "/KEEP.TXT", "keep"));
  w.WizardTabs->setCurrentIndex(TfmDataBackup::tabRestore);
  w.RestoreSetEdit->setText(sets + "WEEKLY.001");
  w.RestorePasswordEdit->setText("wrong-password");
  // The dialog texts are cleared so that last() comes from this step alone.
  dialogs.clear();
  next(w);
  // Two outcomes are accepted: the set's catalogue cannot be read at all (the window stays on
  // RestoreFrom with an empty tree), or the catalogue opens and the restore run ends with result
  // 14.
  if (page(w) == "RestoreFrom") {
    // The catalogue itself is sealed with the password.
    EXPECT_EQ(dialogs.last(), "Unable to retrieve backup set catalog for,\n" + sets + "WEEKLY.001\n\n" +
                                  BackupErrorMessage(14));
    EXPECT_EQ(w.RestoreTree->topLevelItemCount(), 0);
  } else {
    for (QTreeWidgetItemIterator it(w.RestoreTree); *it; ++it)
      if (!(*it)->parent()) w.ToggleRestoreNode(*it);
    next(w);
    w.RestoreLocationEdit->setText(target);
    EXPECT_EQ(run(w), 14);
    EXPECT_EQ(dialogs.last(), "Restore has been aborted.\n\nPassword provided incorrect or too short.");
  }
  EXPECT_EQ(FilesBelow(target, ""), QStringList{target + "/KEEP.TXT"});

  // Too short a password: the engine refuses it and the run says so.
  w.WizardTabs->setCurrentIndex(TfmDataBackup::tabBackup);
  // The five-character password gets past the page checks, and it is the engine that refuses it
  // when the run starts.
  prepareBackup(w, sets, "short");
  dialogs.answer(mrOk);
  EXPECT_EQ(run(w), 14);
  EXPECT_EQ(dialogs.last(), "Backup has been aborted.\n\nPassword used must be at least 8 characters long");
}

// A set whose catalogue does not match its entry count is refused with the
// cause, not only the result's text.
TEST_F(BackupWizardTest, ACatalogueWithAWrongEntryCountIsNamedAsSuch) {
  TfmDataBackup& w = open();
  const QString sets = tmp.path() + "/sets/";
  // With no password the catalogue is not sealed, so its count can be patched as plain bytes.
  prepareBackup(w, sets, {});
  dialogs.answer(mrOk);
  ASSERT_EQ(run(w), 0);
  QByteArray set = readFileBytes(sets + "WEEKLY.001");
  // The catalogue starts right after the fixed-size header with a little-endian 32-bit file count.
  // If the set lists n files, the count is raised to n + 2, and the message must then read "lists
  // n+2 files, but n entries are there".
  const int files = qFromLittleEndian<qint32>(set.constData() + kArchiveHeaderSize);
  qToLittleEndian<qint32>(files + 2, set.data() + kArchiveHeaderSize);
  ASSERT_TRUE(WriteTestFile(sets + "WEEKLY.001", set));

  w.WizardTabs->setCurrentIndex(TfmDataBackup::tabRestore);
  w.RestoreSetEdit->setText(sets + "WEEKLY.001");
  dialogs.clear();
  next(w);
  EXPECT_EQ(page(w), "RestoreFrom");
  EXPECT_EQ(dialogs.last(), "Unable to retrieve backup set catalog for,\n" + sets + "WEEKLY.001\n\n" +
                                BackupErrorMessage(9) +
                                QStringLiteral("\n\nLesefehler aus Stream: the catalogue's entry count is wrong: it "
                                               "lists %1 files, but %2 entries are there")
                                    .arg(files + 2)
                                    .arg(files));
}

// The password box takes what the cipher uses: a longer password is refused
// on its page before anything is written; one of 8 characters round-trips.
TEST_F(BackupWizardTest, PasswordLongerThanTheCipherTakesIsRefusedBeforeWriting) {
  TfmDataBackup& w = open();
  const QString sets = tmp.mkdir("sets") + "/";
  // Seventy characters exceed the 65 the message names, so the page refuses before any file is
  // created.
  prepareBackup(w, sets, QString(70, 'p'));
  dialogs.clear();
  next(w);
  EXPECT_EQ(dialogs.texts(), QStringList{"Password too long: the encryption uses at most 65 characters"});
  EXPECT_EQ(page(w), "BackupHow");
  // The destination was created by mkdir, so no folder question came up, and it remains empty.
  EXPECT_TRUE(QDir(sets).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

  // Eight characters is the smallest length the engine takes, and it is within the cipher's limit,
  // so the run and the verify both succeed.
  w.BackupPasswordEdit->setText("pass1234");
  dialogs.answer(mrOk);  // "Please insert disk 1."
  ASSERT_EQ(run(w), 0) << dialogs.texts().join("|").toStdString();
  ASSERT_TRUE(QFile::exists(sets + "WEEKLY.001"));
  w.WizardTabs->setCurrentIndex(TfmDataBackup::tabVerify);
  w.VerifySetEdit->setText(sets + "WEEKLY.001");
  w.VerifyPasswordEdit->setText("pass1234");
  next(w);
  ASSERT_EQ(page(w), "VerifyHow") << dialogs.last().toStdString();
  EXPECT_EQ(run(w), 0) << dialogs.texts().join("|").toStdString();
  EXPECT_EQ(dialogs.last(), "Verify has completed.");
}

TEST_F(BackupWizardTest, StoppingARunHalfWayLeavesNoArchive) {
  // Twelve files of 1 MiB each, seeded by their index, are incompressible and give the run enough
  // work to be stopped part-way.
  for (int i = 0; i < 12; ++i)
    ASSERT_TRUE(WriteTestFile(folders["data"] + QStringLiteral("/BIG%1.DB").arg(i), RandomBytes(1 << 20, i)));
  TfmDataBackup& w = open();
  const QString sets = tmp.mkdir("sets") + "/";
  prepareBackup(w, sets, QString());
  TfmDataBackup::SetItemIndex(w.BackupCompressionGroup, 2);
  dialogs.answer(mrOk);   // first disk
  // Two answers are queued in order: the first for the disk prompt, the second for the
  // confirmation that pressing Abort brings up.
  dialogs.answer(mrYes);  // "Click on Yes to confirm abort."
  QTimer watch;
  int percentAtAbort = -1;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* s = w.findChild<TStatusForm*>();
    // Abort is pressed once, on the first look after the overall bar has moved past 0;
    // percentAtAbort being set blocks any further press.
    if (!s || percentAtAbort >= 0 || s->ProgressBar->value() <= 0) return;
    percentAtAbort = s->ProgressBar->value();
    ClickButton(s->AbortButton);
  });
  watch.start(0);
  const int result = run(w, [](TStatusForm& s) { EXPECT_EQ(s.StatusBar->currentMessage(), "Backup has been aborted."); });
  watch.stop();
  EXPECT_GT(percentAtAbort, 0);
  EXPECT_LT(percentAtAbort, 100);
  // Result 12 comes with the message for an abort by the user, and no volume of the set is left
  // behind.
  EXPECT_EQ(result, 12);
  EXPECT_EQ(dialogs.last(), "Backup has been aborted.\n\nAbortion by the calling application / user.");
  EXPECT_TRUE(QDir(sets).entryList({"WEEKLY.*"}, QDir::Files).isEmpty()) << QDir(sets).entryList().join(",").toStdString();
}

TEST_F(BackupWizardTest, RestoreToTheOriginalPlaceFromATreeOfFolders) {
  const QString data = folders["data"];
  ASSERT_TRUE(WriteTestFile(data + "/A/B/one.txt", "one"));
  ASSERT_TRUE(WriteTestFile(data + "/B/two.txt", "two"));
  TfmDataBackup& w = open();
  // The " /S" suffix makes the mask take .txt files in every subfolder of the data folder as well.
  w.AddListEntry(w.BackupIncludeTree, data + "/*.txt /S");
  const QString sets = tmp.mkdir("sets") + "/";
  prepareBackup(w, sets, QString());
  dialogs.answer(mrOk);
  ASSERT_EQ(run(w), 0) << dialogs.texts().join("|").toStdString();
  // After the backup, one file is changed and the other removed, so that the restore to the
  // original place has to bring both back.
  ASSERT_TRUE(WriteTestFile(data + "/A/B/one.txt", "changed"));
  ASSERT_TRUE(QFile::remove(data + "/B/two.txt"));

  w.WizardTabs->setCurrentIndex(TfmDataBackup::tabRestore);
  w.RestoreSetEdit->setText(sets + "WEEKLY.001");
  next(w);
  ASSERT_EQ(page(w), "RestoreWhat") << dialogs.last().toStdString();
  // Two folders named B: one below A, one directly below the data folder.
  QList<QTreeWidgetItem*> bs;
  for (QTreeWidgetItemIterator it(w.RestoreTree); *it; ++it)
    if ((*it)->text(0) == "B") bs << *it;
  ASSERT_EQ(bs.size(), 2);
  // The two B nodes are told apart by their parent's name. The direct one shares a parent with A.
  QTreeWidgetItem* underA = bs[0]->parent()->text(0) == "A" ? bs[0] : bs[1];
  QTreeWidgetItem* direct = underA == bs[0] ? bs[1] : bs[0];
  EXPECT_EQ(direct->parent(), underA->parent()->parent());
  EXPECT_EQ(w.RestoreNodePath(underA->child(0)), data + "/A/B/one.txt");
  EXPECT_EQ(w.RestoreNodePath(direct->child(0)), data + "/B/two.txt");
  // Folder nodes give an empty path; only file nodes map to a path on disk.
  EXPECT_EQ(w.RestoreNodePath(direct), "") << "only files have paths";
  // Space on a node and a click on its mark both toggle it.
  w.RestoreTree->setCurrentItem(underA);
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  // Space on the current node toggles it, just like ToggleRestoreNode.
  QApplication::sendEvent(w.RestoreTree, &space);
  EXPECT_EQ(w.RestoreSelection, QStringList{data + "/A/B/one.txt"});
  // Checking the mark directly changes the selection as well, and the status bar stays empty.
  direct->child(0)->setCheckState(0, Qt::Checked);
  EXPECT_EQ(w.RestoreSelection, QStringList({data + "/A/B/one.txt", data + "/B/two.txt"}));
  EXPECT_EQ(w.StatusBar->currentMessage(), "");
  next(w);
  ASSERT_EQ(page(w), "RestoreHow");
  // The original-place option disables the location edit and its browse button, so the restore
  // needs no target folder and asks no folder question.
  w.RestoreToOriginalCheck->setChecked(true);
  EXPECT_FALSE(w.RestoreLocationEdit->isEnabled());
  EXPECT_FALSE(w.RestoreLocationBrowseButton->isEnabled());
  EXPECT_EQ(run(w), 0) << dialogs.texts().join("|").toStdString();
  EXPECT_EQ(readFileBytes(data + "/A/B/one.txt"), "one");
  EXPECT_EQ(readFileBytes(data + "/B/two.txt"), "two");
}

// Runs an action when a message with the given text is shown (a file that
// goes away between the file scan and the backup of its data).
class DialogsWithHook : public ScriptedDialogs {
 public:
  QString when;
  std::function<void()> action;
  int messageDlg(const QString& caption, const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                 int helpCtx) override {
    // std::exchange clears the action before calling it, so it runs only once even if the same
    // message is shown again. The answer then comes from the scripted dialogs as usual.
    if (action && msg == when) std::exchange(action, nullptr)();
    return ScriptedDialogs::messageDlg(caption, msg, type, buttons, helpCtx);
  }
};

// With "Verify During Backup" on (its default), a file that goes away or
// becomes unreadable between the file scan and the copy of its data: asked
// about and ignored, or passed over by "Skip Locked Files". The backup
// completes, its log counts the error, and the set restores every other file.
TEST_F(BackupWizardTest, AFileLeftOutStillGivesACompletedSetThatRestores) {
  // The hook fires at the first disk prompt, which comes after the file scan and before any data
  // is copied, so the file disappears exactly in between.
  const QString victim = folders["contact"] + "/EVENTS.DB";
  struct Case {
    const char* name;
    bool unreadable;  // a read error rather than an open error
    bool skip;        // "Skip Locked Files"
    const char* question;
  } cases[] = {
      {"ask", false, false, "Unable to open file,\n"},
      {"skip", false, true, nullptr},
      {"unreadable", true, false, "Unable to read from file,\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is written again for each case, because the previous case removed it.
    ASSERT_TRUE(WriteTestFile(victim, "events"));
    DialogsWithHook hooked;
    hooked.when = "Please insert disk 1.";
    hooked.action = [&] {
      QFile::remove(victim);
      if (c.unreadable) QDir().mkpath(victim);  // a folder now: opens, but cannot be read
    };
    TfmDataBackup& w = open();
    // Each case gets its own existing set folder, so no folder question comes up.
    const QString sets = tmp.mkdir(c.name) + "/";
    prepareBackup(w, sets, QString());
    EXPECT_TRUE(w.BackupVerifyCheck->isChecked());
    w.BackupSkipLocksCheck->setChecked(c.skip);
    hooked.answer(mrOk);  // first disk
    // Ignore is queued only for the cases that ask a question. "skip" asks nothing, so a queued
    // answer there would be left unused.
    if (c.question) hooked.answer(mrIgnore);
    QString log;
    // The log is read inside the check, while the status window still knows its file name.
    const int result = run(w, [&](TStatusForm& s) { log = QString::fromLatin1(readFileBytes(s.LogFileName())); });
    // This removes the folder left by the unreadable case; in the other cases there is nothing to
    // remove.
    QDir(victim).removeRecursively();
    const QStringList texts = hooked.texts();
    EXPECT_EQ(result, 0) << texts.join("|").toStdString() << log.toStdString();
    // For a case with a question, the question plus the path must be among the texts. For "skip",
    // the bare path must not be shown at all.
    EXPECT_EQ(texts.contains(QLatin1String(c.question ? c.question : "") + victim), c.question != nullptr)
        << texts.join("|").toStdString();
    EXPECT_EQ(hooked.pendingAnswers(), 0);
    EXPECT_EQ(hooked.last(), "Backup has completed.");
    EXPECT_TRUE(log.contains("Errors during backup: 1")) << log.toStdString();
    EXPECT_TRUE(log.contains("Verifying files during backup"));
    // The log names the file in its backslash form.
    EXPECT_TRUE(log.contains(BackslashForm(victim) + " not backed up due to ")) << log.toStdString();
    ASSERT_TRUE(QFile::exists(sets + "WEEKLY.001"));

    // The set restores every other file.
    w.WizardTabs->setCurrentIndex(TfmDataBackup::tabRestore);
    w.RestoreSetEdit->setText(sets + "WEEKLY.001");
    next(w);
    ASSERT_EQ(page(w), "RestoreWhat") << hooked.last().toStdString();
    // Toggling every top-level node selects the whole set.
    for (int i = 0; i < w.RestoreTree->topLevelItemCount(); ++i) w.ToggleRestoreNode(w.RestoreTree->topLevelItem(i));
    next(w);
    ASSERT_EQ(page(w), "RestoreHow");
    // tmp.file does not create the folder, so Yes is queued for the question about creating it.
    const QString target = tmp.file(QString(c.name) + "-restored");
    w.RestoreLocationEdit->setText(target);
    hooked.answer(mrYes);  // create the restore folder
    EXPECT_EQ(run(w), 0) << hooked.texts().join("|").toStdString();
    EXPECT_EQ(hooked.last(), "Restore has completed.");
    // value(0) gives an empty path when the file is missing, so the comparison fails instead of
    // indexing past the list.
    EXPECT_EQ(readFileBytes(FilesBelow(target, "CLIENT.DB").value(0)), readFileBytes(folders["data"] + "/CLIENT.DB"));
    EXPECT_EQ(readFileBytes(FilesBelow(target, "POLICY.DB").value(0)), readFileBytes(folders["data"] + "/POLICY.DB"));
    EXPECT_TRUE(FilesBelow(target, "EVENTS.DB").isEmpty()) << "the file left out is not restored";
    // Closing at the end of each case lets the next case's open() build a fresh window.
    ClickButton(w.CloseButton);
    QApplication::processEvents();
  }
}

TEST_F(BackupWizardTest, AFloppyDestinationOffersErasingTheTarget) {
  const QString floppy = tmp.mkdir("floppy");
  // PLATFORM.INI maps drive letter A to a test folder, so the window treats that folder as a
  // floppy.
  ASSERT_TRUE(WriteTestFile(app + "/PLATFORM.INI", "[Drives]\r\nA=" + floppy.toUtf8() + "\r\n"));
  ASSERT_TRUE(WriteTestFile(floppy + "/OLD.TXT", "old"));
  ASSERT_TRUE(WriteTestFile(floppy + "/.hidden", "old"));
  ASSERT_TRUE(WriteTestFile(floppy + "/keep/KEEP.TXT", "a sub-folder stays"));
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    // The second time the first set's volume lies there too.
    const QString asked = QStringLiteral(
                              "You have selected to \"Erase Target Directory\".\r\rThe folder A:\\ holds %1 file(s); "
                              "every one of them will be erased before the backup is written (its sub-folders are "
                              "kept).\r\rARE YOU SURE?")
                              .arg(yes ? 3 : 2);
    TfmDataBackup& w = open();
    prepareBackup(w, "A:\\", QString());
    EXPECT_TRUE(w.BackupEraseTargetCheck->isEnabled());
    w.BackupEraseTargetCheck->setChecked(true);
    // The answers are queued in the order the dialogs appear: the erase question, then for No the
    // notice that the option was turned off, then the disk prompt.
    dialogs.answer(yes ? mrYes : mrNo);
    if (!yes) dialogs.answer(mrOk);  // "Erase Target Directory Option Turned Off"
    dialogs.answer(mrOk);            // first disk
    EXPECT_EQ(run(w), 0) << dialogs.texts().join("|").toStdString();
    EXPECT_TRUE(dialogs.texts().contains(asked)) << dialogs.texts().join("|").toStdString();
    EXPECT_EQ(dialogs.texts().contains("Erase Target Directory Option Turned Off"), !yes);
    EXPECT_EQ(w.BackupEraseTargetCheck->isChecked(), yes);
    EXPECT_EQ(QFile::exists(floppy + "/OLD.TXT"), !yes);
    EXPECT_EQ(QFile::exists(floppy + "/.hidden"), !yes);
    // Erasing empties only the folder's own files, so the sub-folder and its file survive both
    // answers.
    EXPECT_TRUE(QFile::exists(floppy + "/keep/KEEP.TXT"));
    EXPECT_TRUE(QFile::exists(floppy + "/WEEKLY.001")) << "A: maps to its folder";
    ClickButton(w.CloseButton);
    QApplication::processEvents();
    dialogs.clear();
  }
}

TEST_F(BackupWizardTest, EraseTargetDirectoryRefusesTheDataFolderAndItsParents) {
  // A: is the folder above every data folder, B: the client base data itself.
  ASSERT_TRUE(WriteTestFile(app + "/PLATFORM.INI",
                            "[Drives]\r\nA=" + tmp.path().toUtf8() + "\r\nB=" + folders["data"].toUtf8() + "\r\n"));
  // The snapshot is taken once, before both drives are tried, so each pass checks the data folder
  // against its original contents.
  const Tree before = ReadTree(folders["data"]);
  const QByteArray top = readFileBytes(tmp.write("TOP.TXT", "stays"));
  for (const char* drive : {"A:\\", "B:\\"}) {
    SCOPED_TRACE(drive);
    TfmDataBackup& w = open();
    prepareBackup(w, QString::fromLatin1(drive), QString());
    w.BackupEraseTargetCheck->setChecked(true);
    // Three OK answers cover the refusal, the notice that the option is off, and the disk prompt.
    // The ARE YOU SURE question must never be reached.
    dialogs.answer(mrOk);  // the refusal
    dialogs.answer(mrOk);  // "Erase Target Directory Option Turned Off"
    dialogs.answer(mrOk);  // first disk
    EXPECT_EQ(run(w), 0) << dialogs.texts().join("|").toStdString();
    const QString refusal = QStringLiteral("\"Erase Target Directory\" cannot empty ") + drive +
                            ": it holds data that is being backed up";
    const QStringList shown = dialogs.texts();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const QString& t) { return t.startsWith(refusal); }))
        << dialogs.texts().join("|").toStdString();
    EXPECT_FALSE(dialogs.texts().join("|").contains("ARE YOU SURE?"));
    EXPECT_FALSE(w.BackupEraseTargetCheck->isChecked());
    for (auto it = before.begin(); it != before.end(); ++it)
      EXPECT_EQ(readFileBytes(folders["data"] + "/" + it.key()), it.value()) << it.key().toStdString();
    // TOP.TXT lies directly in the folder mapped to A, the folder above the data folders, and must
    // survive as well.
    EXPECT_EQ(readFileBytes(tmp.file("TOP.TXT")), top);
    ClickButton(w.CloseButton);
    QApplication::processEvents();
    dialogs.clear();
  }
}

TEST_F(BackupWizardTest, PageChecks) {
  TfmDataBackup& w = open();
  // Nothing to back up.
  for (int i = 0; i < w.SrcList->count(); ++i) w.SrcList->item(i)->setCheckState(Qt::Unchecked);
  next(w);
  EXPECT_EQ(dialogs.last(), "File selection required");
  EXPECT_EQ(page(w), "BackupInclude");
  w.SrcList->item(0)->setCheckState(Qt::Checked);
  next(w);
  next(w);
  ASSERT_EQ(page(w), "BackupWhere");
  EXPECT_TRUE(w.PrevButton->isEnabled());
  EXPECT_EQ(w.BackupTitleLabel->text(), "Where to back up:");

  struct Case {
    QString location, base, message;
  };
  const QString dest = tmp.mkdir("dest");
  // Each case has to keep the window on BackupWhere with its message, which is compared exactly as
  // the window spells it. The ':' and '|' cases show that reserved characters are refused in the
  // base name.
  for (const Case& c : {Case{"", "X", "Backup location required"}, Case{dest, "", "Base Name required"},
                        Case{dest, "A:B", "Base Name contains invalid charecters"},
                        Case{dest, "a|b", "Base Name contains invalid charecters"}}) {
    dialogs.clear();
    w.BackupLocationEdit->setText(c.location);
    w.BackupBaseNameEdit->setText(c.base);
    next(w);
    EXPECT_EQ(dialogs.last(), c.message) << c.base.toStdString();
    EXPECT_EQ(page(w), "BackupWhere");
  }
  // A missing folder that the user does not want created stops silently.
  dialogs.clear();
  w.BackupLocationEdit->setText(tmp.path() + "/nope/");
  w.BackupBaseNameEdit->setText("WEEKLY");
  // Answering No to creating the missing folder stays on the page, shows nothing further, and
  // creates nothing.
  dialogs.answer(mrNo);
  next(w);
  EXPECT_EQ(page(w), "BackupWhere");
  EXPECT_FALSE(QDir(tmp.path() + "/nope").exists());
  // A fixed-disk destination turns "Erase Target Directory" off.
  w.BackupEraseTargetCheck->setChecked(true);
  w.BackupLocationEdit->setText(dest + "/");
  next(w);
  ASSERT_EQ(page(w), "BackupHow");
  EXPECT_FALSE(w.BackupEraseTargetCheck->isChecked());
  EXPECT_FALSE(w.BackupEraseTargetCheck->isEnabled());

  // Encryption needs a password; "Files Dated <" a date.
  EXPECT_FALSE(w.BackupPasswordEdit->isEnabled());
  w.BackupUseEncryptionCheck->setChecked(true);
  EXPECT_TRUE(w.BackupPasswordEdit->isEnabled());
  // A password made only of spaces counts as no password.
  w.BackupPasswordEdit->setText("   ");
  next(w);
  EXPECT_EQ(dialogs.last(), "Password required when using encryption");
  w.BackupUseEncryptionCheck->setChecked(false);
  EXPECT_FALSE(w.BackupSpecialDateEdit->isEnabled());
  // Button 3 of the mode group is the one that enables the date edit.
  w.BackupModeGroup->Button(3)->click();
  EXPECT_TRUE(w.BackupSpecialDateEdit->isEnabled());
  w.BackupSpecialDateEdit->setText("not a date");
  // A TModalScript with no expectations still records every modal window shown; its empty shown()
  // proves that the invalid date stopped the run from starting.
  TModalScript none;  // nothing may start
  next(w);
  EXPECT_EQ(dialogs.last(), "Invalid date");
  const QDate day(2026, 3, 14);
  // ShortDate reads the locale's short date format even with a leading space, and the month
  // survives the parse.
  EXPECT_EQ(TfmDataBackup::ShortDate(" " + QLocale::system().toString(day, QLocale::ShortFormat)).month(), 3);
  EXPECT_TRUE(none.shown().isEmpty());

  // Restore: a missing set and a missing folder.
  w.WizardTabs->setCurrentIndex(TfmDataBackup::tabRestore);
  EXPECT_EQ(page(w), "RestoreFrom");
  next(w);
  EXPECT_EQ(dialogs.last(), "Backup set required");
  w.RestoreSetEdit->setText(tmp.path() + "/missing/SET.001");
  next(w);
  EXPECT_EQ(dialogs.last(), "Invalid Source Directory");
  // A file that is no backup set is reported with the result text.
  ASSERT_TRUE(WriteTestFile(dest + "/JUNK.001", "no archive here"));
  w.RestoreSetEdit->setText(dest + "/JUNK.001");
  // The file is too short to be a set, so the engine asks for a next disk; the queued Abort ends
  // that question and the catalogue error is reported.
  dialogs.answer(mrAbort);  // the engine asks for the next disk of the short set
  next(w);
  EXPECT_TRUE(dialogs.last().startsWith("Unable to retrieve backup set catalog for,\n" + dest + "/JUNK.001\n\n"))
      << dialogs.last().toStdString();
  EXPECT_EQ(page(w), "RestoreFrom");

  // F1 goes to the window's page.
  SetHelpFile(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1.HLP"));
  // The window's help context maps to a page of the help file set here.
  EXPECT_TRUE(HelpPageFor(w.HelpContext).toString().endsWith("data_backup.html"));
}

TEST_F(BackupWizardTest, PathPickerAndFolderChecks) {
  const QString data = folders["data"];
  ASSERT_TRUE(WriteTestFile(data + "/sub/deep.txt", "x"));
  // Files mode: the folder's mask with " /S", a single file without it.
  TfmDataBackup& w = open();
  {
    TModalScript script;
    script.expect<TSelectionForm>([&](TSelectionForm& f) {
      EXPECT_EQ(f.Caption(), "Select File(s)");
      f.SetFolder(data);
      // Setting a folder in files mode fills the selection with that folder's "*.*" mask.
      EXPECT_EQ(f.SelectionEdit->text(), data + "/*.*");
      f.SelectionEdit->setText(data + "/*.txt");
      ClickButton(f.OKButton);
      return mrNone;
    });
    ClickButton(w.BackupIncludeAddButton);
  }
  // The mask comes back with " /S" added.
  EXPECT_EQ(TfmDataBackup::ListTexts(w.BackupIncludeTree), QStringList{data + "/*.txt /S"});
  EXPECT_TRUE(w.BackupIncludeRemoveButton->isEnabled());
  {
    TModalScript script;
    script.expect<TSelectionForm>([&](TSelectionForm& f) {
      f.SetFolder(data);
      f.ChooseFile("CLIENT.DB");
      // When a single file is chosen, the subfolder option is disabled and the entry carries no "
      // /S".
      EXPECT_FALSE(f.SubDirCheck->isEnabled());
      ClickButton(f.OKButton);
      return mrNone;
    });
    ClickButton(w.BackupIncludeAddButton);
  }
  EXPECT_EQ(TfmDataBackup::ListTexts(w.BackupIncludeTree), QStringList({data + "/*.txt /S", data + "/CLIENT.DB"}));
  // The same entry in other letter case is a duplicate.
  w.AddListEntry(w.BackupIncludeTree, (data + "/client.db"));
  EXPECT_EQ(dialogs.last(), "Duplicate file selection is not allowed.");
  EXPECT_EQ(w.BackupIncludeTree->count(), 2);
  // A mask that matches nothing keeps the picker open.
  {
    TModalScript script;
    script.expect<TSelectionForm>([&](TSelectionForm& f) {
      f.SelectionEdit->setText(data + "/*.xyz");
      f.SubDirCheck->setChecked(false);
      ClickButton(f.OKButton);
      EXPECT_EQ(dialogs.last(), "File(s) not found.");
      // When the mask matches nothing, the picker stays open after its message; the step's
      // mrCancel then closes it, and the exclude list stays empty.
      EXPECT_TRUE(f.isVisible());
      return mrCancel;
    });
    ClickButton(w.BackupExcludeAddButton);
  }
  EXPECT_EQ(w.BackupExcludeTree->count(), 0);

  // Backup-set mode refuses the bare mask.
  EXPECT_EQ(SelectPathWith(smBackupSet, data + "/", [&](TSelectionForm& f) {
              EXPECT_EQ(f.Caption(), "Select Backup Set");
              EXPECT_TRUE(f.SubDirCheck->isHidden());
              // Backup-set mode offers the "*.001" mask and hides the subfolder option. OK on the
              // bare mask is refused, and the picker returns an empty path.
              EXPECT_EQ(f.SelectionEdit->text(), data + "/*.001");
              ClickButton(f.OKButton);
              EXPECT_EQ(dialogs.last(), "Backup Set not found.");
              return mrCancel;
            }),
            "");

  // Escape from the folder list closes the picker (its focus watch ends
  // before its controls go) and chooses nothing.
  EXPECT_EQ(SelectPathWith(smBackupDestination, data + "/", [&](TSelectionForm& f) {
              f.DirectoryListBox->setFocus();
              // While the folder list has the focus, OK is not the default button, so Enter goes
              // to the list rather than to OK.
              EXPECT_FALSE(f.OKButton->isDefault()) << "Enter opens the folder while the folder list has the focus";
              PressKey(f.DirectoryListBox, Qt::Key_Escape);
              return mrNone;
            }),
            "");

  // A drive that is not ready offers Retry and Cancel; Cancel goes back.
  ASSERT_TRUE(WriteTestFile(app + "/PLATFORM.INI", "[Drives]\r\nE=" + tmp.path().toUtf8() + "/no-disk\r\n"));
  SelectPathWith(smBackupDestination, data + "/", [&](TSelectionForm& f) {
    const int e = f.DriveComboBox->findText("E:\\");
    EXPECT_GT(e, 0);
    const int before = f.DriveComboBox->currentIndex();
    // Retry asks again and Cancel gives up. Both answers must be used, and the drive combo returns
    // to its earlier choice.
    dialogs.answer(mrRetry);
    dialogs.answer(mrCancel);
    f.ChooseDrive(e);
    EXPECT_EQ(dialogs.last(), "E:\\ is not accessible.\n\nThe device is not ready.");
    EXPECT_EQ(f.DriveComboBox->currentIndex(), before);
    EXPECT_EQ(f.Caption(), "Select Backup Destination");
    EXPECT_FALSE(f.FileListBox->isEnabled());
    return mrCancel;
  });
  EXPECT_EQ(dialogs.pendingAnswers(), 0);

  // The checks.
  EXPECT_TRUE(FolderExists(data + "/"));
  // Without a trailing slash only the folder part is checked, so a missing last component still
  // passes; with the slash the whole path must exist.
  EXPECT_TRUE(FolderExists(data + "/NEW")) << "the folder part exists";
  EXPECT_FALSE(FolderExists(data + "/NEW/"));
  EXPECT_TRUE(FolderExists("C:\\"));
  EXPECT_TRUE(FolderExists("c:"));
  EXPECT_FALSE(FolderExists("Q:\\"));
  for (const char* bad : {"a\\b", "a/b", "a:b", "a*", "a?", "a\"b", "a<b", "a>b", "a|b"})
    EXPECT_FALSE(IsValidFileName(bad)) << bad;
  EXPECT_TRUE(IsValidFileName("My Backup.x"));
  // deep.txt lies only in a subfolder, so it matches only when the search recurses.
  EXPECT_TRUE(AnyFileMatches(data + "/", "*.txt", true));
  EXPECT_FALSE(AnyFileMatches(data + "/", "*.txt", false));
  dialogs.answer(mrYes);
  // With Yes, every missing level of the nested path is created.
  EXPECT_TRUE(ConfirmFolder(data + "/a/b/"));
  EXPECT_TRUE(QDir(data + "/a/b").exists());
}

TEST_F(BackupWizardTest, TheWindowKeepsItsChoicesButNoPasswordsOrLists) {
  TfmDataBackup& w = open();
  // These choices are stored when the window closes and restored when it opens again.
  w.SrcList->item(2)->setCheckState(Qt::Unchecked);
  w.BackupBaseNameEdit->setText("DAILY");
  w.BackupSkipLocksCheck->setChecked(true);
  TfmDataBackup::SetItemIndex(w.RestoreModeGroup, 2);
  w.BackupUseEncryptionCheck->setChecked(true);
  w.BackupPasswordEdit->setText("secret-key-1");
  w.RestorePasswordEdit->setText("secret-key-2");
  w.AddListEntry(w.BackupIncludeTree, "*.DOC");
  ClickButton(w.CloseButton);
  QApplication::processEvents();
  TfmDataBackup& again = open();
  EXPECT_EQ(again.SrcList->item(2)->checkState(), Qt::Unchecked);
  EXPECT_EQ(again.SrcList->item(3)->checkState(), Qt::Checked);
  EXPECT_EQ(again.BackupBaseNameEdit->text(), "DAILY");
  EXPECT_TRUE(again.BackupSkipLocksCheck->isChecked());
  EXPECT_EQ(TfmDataBackup::ItemIndex(again.RestoreModeGroup), 2);
  // The encryption choice is kept, so the password edit comes back enabled but empty. Neither
  // password is stored.
  EXPECT_TRUE(again.BackupPasswordEdit->isEnabled());
  EXPECT_TRUE(again.BackupPasswordEdit->text().isEmpty());
  EXPECT_TRUE(again.RestorePasswordEdit->text().isEmpty());
  // The include list is not kept across a close.
  EXPECT_EQ(again.BackupIncludeTree->count(), 0);
}

TEST_F(BackupWizardTest, AFileSetSavedAndLoadedGivesTheSameChoices) {
  TfmDataBackup& w = open();
  w.AddListEntry(w.BackupIncludeTree, folders["data"] + "/*.DB /S");
  w.AddListEntry(w.BackupIncludeTree, folders["shared"] + "/*.*");
  w.AddListEntry(w.BackupExcludeTree, "*.TMP");
  w.BackupLocationEdit->setText(tmp.path() + "/sets/");
  w.BackupBaseNameEdit->setText("NIGHTLY");
  TfmDataBackup::SetItemIndex(w.BackupModeGroup, 2);
  TfmDataBackup::SetItemIndex(w.BackupCompressionGroup, 0);
  w.BackupSkipLocksCheck->setChecked(true);
  w.BackupOpenFilesCheck->setChecked(false);
  w.BackupCreateLogCheck->setChecked(false);
  w.BackupUseEncryptionCheck->setChecked(true);
  w.BackupPasswordEdit->setText("secret-key-1");
  w.BackupCommentEdit->setText("Nightly run");

  const QString setFile = tmp.path() + "/NIGHTLY.SET";
  const auto previousPrompt = FileSetNamePrompt;
  // The prompt is replaced so that saving and loading use this file without a dialog; the previous
  // prompt is put back at the end of the test.
  FileSetNamePrompt = [&](QWidget*, bool) { return setFile; };
  w.SaveFileSet1->trigger();
  const QByteArray text = readFileBytes(setFile);
  // VUROZ32=1 is the mark that a loaded file is checked for, as the OTHER.SET case below shows.
  // List entries are stored as numbered keys starting at Files0.
  EXPECT_TRUE(text.contains("VUROZ32=1"));
  EXPECT_TRUE(text.contains("Files0=" + folders["data"].toUtf8() + "/*.DB /S"));
  EXPECT_FALSE(text.contains("secret-key-1")) << "no password in the file";
  EXPECT_FALSE(text.contains("Password"));

  // Thirteen settings are compared as text, in a fixed order, between the saved window and the
  // loaded one.
  auto snapshot = [](TfmDataBackup& f) {
    return QStringList{TfmDataBackup::ListTexts(f.BackupIncludeTree).join(";"),
                       TfmDataBackup::ListTexts(f.BackupExcludeTree).join(";"),
                       f.BackupLocationEdit->text(),
                       f.BackupBaseNameEdit->text(),
                       QString::number(TfmDataBackup::ItemIndex(f.BackupModeGroup)),
                       QString::number(TfmDataBackup::ItemIndex(f.BackupCompressionGroup)),
                       QString::number(f.BackupSkipLocksCheck->isChecked()),
                       QString::number(f.BackupOpenFilesCheck->isChecked()),
                       QString::number(f.BackupHiddenFilesCheck->isChecked()),
                       QString::number(f.BackupUseEncryptionCheck->isChecked()),
                       QString::number(f.BackupVerifyCheck->isChecked()),
                       QString::number(f.BackupCreateLogCheck->isChecked()),
                       f.BackupCommentEdit->text()};
  };
  const QStringList saved = snapshot(w);
  ClickButton(w.CloseButton);
  QApplication::processEvents();
  TfmDataBackup& again = open();
  again.OpenFileSet1->trigger();
  EXPECT_EQ(snapshot(again), saved);
  EXPECT_TRUE(again.BackupPasswordEdit->text().isEmpty());
  // Loading twice doubles the lists.
  again.OpenFileSet1->trigger();
  EXPECT_EQ(again.BackupIncludeTree->count(), 4);

  // A file set holding only its mark gives the read defaults.
  const QString bare = tmp.write("BARE.SET", "[ID]\r\nVUROZ32=1\r\n[Include]\r\nB=second\r\nA=first\r\n");
  again.BackupIncludeTree->clear();
  ASSERT_TRUE(LoadFileSet(again, bare));
  EXPECT_EQ(TfmDataBackup::ListTexts(again.BackupIncludeTree), QStringList({"second", "first"}));
  EXPECT_EQ(again.BackupLocationEdit->text(), "A:\\");
  EXPECT_EQ(again.BackupBaseNameEdit->text(), "Backup");
  EXPECT_EQ(TfmDataBackup::ItemIndex(again.BackupCompressionGroup), 1);
  EXPECT_TRUE(again.BackupHiddenFilesCheck->isChecked());
  EXPECT_TRUE(again.BackupEraseTargetCheck->isChecked());
  EXPECT_FALSE(again.BackupCreateLogCheck->isChecked());

  const QString notSet = tmp.write("OTHER.SET", "[Where]\r\nLocation=X\r\n");
  // A file without the ID mark is refused with a message, and so is a missing file; neither
  // changes any setting.
  EXPECT_FALSE(LoadFileSet(again, notSet));
  EXPECT_EQ(dialogs.last(), notSet + "\nThis is not a valid file set");
  EXPECT_FALSE(LoadFileSet(again, tmp.path() + "/none.SET"));
  EXPECT_EQ(dialogs.last(), tmp.path() + "/none.SET\nThis file cannot be found.\nMake sure that the correct path and filename are given");
  EXPECT_EQ(again.BackupLocationEdit->text(), "A:\\") << "nothing changed";
  FileSetNamePrompt = previousPrompt;
}

}  // namespace

// The Create Tables window driven as a user does: choose a database, maybe
// type a folder, press Create.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QTest>
#include <algorithm>

#include "core/dialogs/progress_window.h"
#include "core/schema/catalogue.h"
#include "core/schema/table_create_window.h"
#include "platform/db/db_error.h"
#include "platform/ui/busy_cursor.h"
#include "platform/win/crash_handler.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

class TableCreateWindowTest : public ::testing::Test {
 protected:
  // Each settings key maps to its own temporary subfolder. The window asks the lookup for a folder
  // on each choice, and QMap::value returns an empty string for a missing key.
  TableCreateWindowTest() {
    folders = {{"Data", tmp.mkdir("data")},
               {"Contact", tmp.mkdir("contact")},
               {"Imaging", tmp.mkdir("imaging")},
               {"Shared", tmp.mkdir("shared")}};
    form = CreateForm<TfmTableCreate>(nullptr, [this](const QString& key) {
      return folders.value(key);
    });
    // Records every gauge value in the order it is emitted.
    QObject::connect(form, &TfmTableCreate::gaugeChanged, [this](int g) { gauge << g; });
    form->show();
    // Sends uncaught errors to the list instead of the default handler; the destructor clears this
    // before freeing the form.
    SetUncaughtErrorHandler([this](const QString& text) { errors << text; });
  }
  ~TableCreateWindowTest() override {
    SetUncaughtErrorHandler({});
    form->Free();
  }

  QStringList filesIn(const QString& dir) const {
    // Only table files, sorted by name, so results can be compared with sorted lists.
    return QDir(dir).entryList({"*.DB"}, QDir::Files, QDir::Name);
  }

  TempDir tmp;
  QMap<QString, QString> folders;
  ScriptedDialogs dialogs;
  TfmTableCreate* form = nullptr;
  QList<int> gauge;
  QStringList errors;  // what reached the program's handler for uncaught errors
};

}  // namespace

TEST_F(TableCreateWindowTest, ShowsItsControlsAndFollowsTheChosenDatabasesFolder) {
  EXPECT_EQ(form->Caption(), QStringLiteral("Create Tables"));
  EXPECT_EQ(form->Label2->text(), QStringLiteral("NOTE! Existing tables will not be overwritten."));
  EXPECT_TRUE(form->Label2->font().bold());
  EXPECT_EQ(form->DatabaseRadioGroup->title(), QStringLiteral("Select Database"));
  QStringList items;
  for (QRadioButton* b : form->DatabaseItems) items << b->text();
  EXPECT_EQ(items, QStringList({"C&lient Base", "&Activity Calendar", "&Imaging", "&Shared"}));
  EXPECT_EQ(form->OKBtn->text(), QStringLiteral("Cr&eate"));
  EXPECT_TRUE(form->OKBtn->isDefault());
  EXPECT_EQ(form->Label1->text(), QStringLiteral("Folder location for tables"));

  // Item 0 is chosen when the dialog opens, with the data folder.
  EXPECT_EQ(form->ItemIndex(), 0);
  EXPECT_EQ(form->dbPath->text(), folders["Data"]);
  const char* keys[] = {"Data", "Contact", "Imaging", "Shared"};
  // Clicking items out of order means each change comes from an item that is not a neighbour of
  // the last one.
  for (int i : {2, 1, 3, 0}) {
    form->DatabaseItems[i]->click();
    EXPECT_EQ(form->ItemIndex(), i);
    EXPECT_EQ(form->dbPath->text(), folders[keys[i]]) << i;
  }
  // A key missing from the settings gives an empty folder box.
  folders.remove("Imaging");
  form->DatabaseItems[2]->click();
  EXPECT_TRUE(form->dbPath->text().isEmpty());
}

TEST_F(TableCreateWindowTest, SharedIntoATypedFolderStepsTheGaugeByQuarters) {
  QStringList shownWhileRunning;
  // A second connection, alongside the fixture's, that captures the progress window's label and
  // gauge at each step while it is visible.
  QObject::connect(form, &TfmTableCreate::gaugeChanged, [&](int g) {
    auto* progress = form->findChild<TfmProgress*>();
    if (progress && progress->isVisible())
      shownWhileRunning << QStringLiteral("%1 %2 %3")
                               .arg(progress->StatusLabel->text())
                               .arg(progress->Gauge1->value())
                               .arg(progress->Gauge1->maximum());
    (void)g;
  });
  form->DatabaseItems[3]->click();
  const QString typed = tmp.mkdir("elsewhere");
  // Text typed after choosing an item overrides the folder the click filled in; Create must use
  // the box's text.
  form->dbPath->setText(typed);
  ClickButton(form->OKBtn);

  EXPECT_EQ(filesIn(typed), QStringList({"CUSIP.DB", "ICLASS.DB", "RECCODE.DB", "ZIPCODE.DB"}));
  EXPECT_TRUE(filesIn(folders["Shared"]).isEmpty());
  // Four shared tables give 0 before the first table and then 25 more after each one.
  EXPECT_EQ(gauge, QList<int>({0, 25, 50, 75, 100}));
  EXPECT_EQ(shownWhileRunning,
            QStringList({"Creating Tables 0 100", "Creating Tables 25 100", "Creating Tables 50 100",
                         "Creating Tables 75 100", "Creating Tables 100 100"}));
  // No completion message; the dialog stays open for another run, with the
  // progress window gone and the cursor back.
  EXPECT_TRUE(dialogs.messages().empty());
  EXPECT_TRUE(errors.isEmpty());
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->findChild<TfmProgress*>(), nullptr);
  EXPECT_FALSE(BusyCursorShown());
}

TEST_F(TableCreateWindowTest, EachDatabaseRunsItsGaugeToTheEndAndASecondRunChangesNothing) {
  struct Case {
    int item;
    const char* key;
    QList<int> gauge;
  };
  // Each list starts at 0 and ends at 100 in equal steps: 10 for Data, 50 for Contact, 100 for
  // Imaging.
  const Case cases[] = {
      {0, "Data", {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
      {1, "Contact", {0, 50, 100}},
      {2, "Imaging", {0, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // The same form is reused for every case; clicking the item refills the folder box.
    form->DatabaseItems[c.item]->click();
    gauge.clear();
    ClickButton(form->OKBtn);
    EXPECT_EQ(gauge, c.gauge);
    const QStringList made = filesIn(folders[c.key]);
    for (const schema::TableDef* t :
         schema::TablesOf(c.item == 0   ? schema::Database::KLDS
                          : c.item == 1 ? schema::Database::CONTACT
                                        : schema::Database::IMAGING))
      EXPECT_TRUE(made.contains(t->name + ".DB")) << t->name.toStdString();

    // Unchanged names and modification times after the second press show that no file was
    // rewritten.
    QMap<QString, QDateTime> stamps;
    for (const QString& f : made)
      stamps[f] = QFileInfo(folders[c.key] + "/" + f).lastModified();
    gauge.clear();
    ClickButton(form->OKBtn);
    EXPECT_EQ(gauge, c.gauge);  // the gauge still runs to its final value
    EXPECT_EQ(filesIn(folders[c.key]), made);
    for (const QString& f : made)
      EXPECT_EQ(QFileInfo(folders[c.key] + "/" + f).lastModified(), stamps[f]) << f.toStdString();
  }
  EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(TableCreateWindowTest, MissingOrEmptyFolderReportsTheEnginesMessageAndMakesNothing) {
  form->DatabaseItems[1]->click();
  // A missing path, an empty box and a box of spaces must all fail the same way.
  for (const QString& typed : {tmp.path() + "/not/there", QString(), QStringLiteral("  ")}) {
    SCOPED_TRACE(typed.toStdString());
    errors.clear();
    gauge.clear();
    form->dbPath->setText(typed);
    ClickButton(form->OKBtn);

    // Each failure reaches the uncaught-error handler once, rather than a message box.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(kMsgPathNotFound)) << errors[0].toStdString();
    EXPECT_EQ(gauge, QList<int>({0}));
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/not"));
    // An empty or blank box does not fall back to the working directory.
    EXPECT_TRUE(QDir::current().entryList({"*.DB"}, QDir::Files).isEmpty());
    EXPECT_TRUE(form->findChildren<QProgressBar*>().isEmpty());
    EXPECT_FALSE(BusyCursorShown());
    EXPECT_TRUE(form->isVisible());
  }
  EXPECT_TRUE(dialogs.messages().empty());

  // Pointing at a real folder and pressing Create again works.
  form->dbPath->setText(folders["Contact"]);
  ClickButton(form->OKBtn);
  EXPECT_EQ(filesIn(folders["Contact"]), QStringList({"ACTIVITY.DB", "ADESCR.DB"}));
  // The count is cleared at the start of each bad input, so this single error is from the last
  // one; the good run added none.
  EXPECT_EQ(errors.size(), 1);
}

TEST_F(TableCreateWindowTest, CancelClosesTheDialog) {
  // Hidden first so that ShowModal can show it modally. The script clicks Cancel and returns
  // mrNone, so the result comes from the button.
  form->hide();
  TModalScript script;
  script.expect<TfmTableCreate>([](TfmTableCreate& f) {
    ClickButton(f.CancelBtn);
    return mrNone;
  });
  EXPECT_EQ(form->ShowModal(), mrCancel);
  // No other dialog appeared during the modal run.
  EXPECT_TRUE(script.unexpected().isEmpty());
}

// Each database's letter, pressed from the folder box, chooses it and fills
// the box with its folder.
TEST_F(TableCreateWindowTest, EachDatabasesLetterChoosesItAndItsFolder) {
  const struct {
    const char* caption;
    const char* folder;
  } items[] = {{"&Activity Calendar", "Contact"}, {"&Imaging", "Imaging"}, {"&Shared", "Shared"}, {"C&lient Base", "Data"}};
  // The form must be the active window for Alt shortcuts to reach it.
  QApplication::setActiveWindow(form);
  for (const auto& item : items) {
    SCOPED_TRACE(item.caption);
    // The index is found by caption, so the test does not depend on button order. A caption that
    // is not found gives the list's size, which the assert rejects.
    const int i = int(std::find_if(form->DatabaseItems.begin(), form->DatabaseItems.end(),
                                   [&](QRadioButton* b) { return b->text() == QLatin1String(item.caption); }) -
                      form->DatabaseItems.begin());
    ASSERT_LT(i, form->DatabaseItems.size());
    form->dbPath->setFocus(Qt::TabFocusReason);
    // Takes the letter after the ampersand, so "C&lient Base" gives 'l', uppercased to Key_L.
    const QChar letter = QString::fromLatin1(item.caption).at(QString::fromLatin1(item.caption).indexOf('&') + 1);
    QTest::keyClick(form->dbPath, Qt::Key(letter.toUpper().unicode()), Qt::AltModifier);
    // Retries until the key event has been processed and the choice has changed.
    QTRY_COMPARE(form->ItemIndex(), i);
    QTRY_COMPARE(form->dbPath->text(), folders[item.folder]);
  }
}

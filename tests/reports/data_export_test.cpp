// Utilities > Export Data: the CSV bytes, dBASE files read back by another
// program (Python's dbfread), table-file copies, and the dialog's run over
// several tables.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>

#include "core/main/main_window.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/win/help.h"
#include "reports/export/data_export.h"
#include "reports/export/data_export_dialog.h"
#include "reports/report_commands.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

// Each test gets a temporary DATA folder under the alias dbKLDS and an empty OUT folder. PEOPLE
// holds one row with every field filled and one with only its key, name and flag. EMPTY has fields
// but no rows.
class DataExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data = dir.mkdir("DATA");
    out = dir.mkdir("OUT");
    Session.AddAlias("dbKLDS", data);
    TTable t;
    t.setDatabaseName(data);
    t.setTableName("PEOPLE");
    t.FieldDefs().Add("ClientID", ftInteger, 0, true);
    t.FieldDefs().Add("LastName", ftString, 25);
    t.FieldDefs().Add("Age", ftSmallint);
    t.FieldDefs().Add("Balance", ftCurrency);
    t.FieldDefs().Add("Active", ftBoolean);
    t.FieldDefs().Add("Born", ftDate);
    t.FieldDefs().Add("Notes", ftMemo, 20);
    t.IndexDefs().Add("", "ClientID", ixPrimary);
    t.CreateTable();
    t.Open();
    t.AppendRecord({5, "Smith", 41, 1234.5, true, QDate(1885, 2, 28), "short note"});
    // The name holds both a double quote and a comma, the characters a CSV writer has to treat
    // specially.
    t.AppendRecord({6, "O\"Neil, Jr.", QVariant(), QVariant(), false, QVariant(), QVariant()});
    t.Close();
    TTable e;
    e.setDatabaseName(data);
    e.setTableName("EMPTY");
    e.FieldDefs().Add("ClientID", ftInteger);
    e.FieldDefs().Add("Name", ftString, 10);
    e.CreateTable();
  }
  // The alias is removed so the next test's SetUp can add it again for its own folder.
  void TearDown() override { Session.DeleteAlias("dbKLDS"); }
  // A file that does not open gives an empty array, so a missing file shows up as a failed
  // comparison.
  static QByteArray bytes(const QString& file) {
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }

  TempDir dir;
  QString data, out;
  ScriptedDialogs dialogs;
};

// Rows end in CR LF and the heading row is the bare field names. Integers and currency are written
// bare and null numbers as nothing, while text, flags, dates and null text are quoted.
TEST_F(DataExportTest, CsvWritesNumbersBareAndEverythingElseQuoted) {
  TTable t;
  t.setDatabaseName(data);
  t.setTableName("PEOPLE");
  t.Open();
  WriteCsvFile(t, out + "/people.csv");
  EXPECT_EQ(bytes(out + "/people.csv"),
            QByteArray("ClientID,LastName,Age,Balance,Active,Born,Notes\r\n"
                       "5,\"Smith\",41,1234.5,\"True\",\"2/28/1885\",\"short note\"\r\n"
                       "6,\"O\"Neil, Jr.\",,,\"False\",\"\",\"\"\r\n"));
  TTable e;
  e.setDatabaseName(data);
  e.setTableName("EMPTY");
  e.Open();
  WriteCsvFile(e, out + "/empty.csv");
  EXPECT_EQ(bytes(out + "/empty.csv"), QByteArray("ClientID,Name\r\n"));
}

// Needs /usr/bin/python3 with dbfread installed. The script prints each row's values in field
// order; nulls read back as None except the memo, which reads back as empty text.
TEST_F(DataExportTest, DbfFilesReadBackWithTheSameValues) {
  ExportTableToDbf("dbKLDS", "PEOPLE", out + "/people.dbf", dfDBase);
  QProcess py;
  py.start("/usr/bin/python3", {"-c",
                       "import sys, dbfread\n"
                       "for r in dbfread.DBF(sys.argv[1], encoding='cp1252'):\n"
                       "    print('|'.join(str(v) for v in r.values()))\n",
                       out + "/people.dbf"});
  ASSERT_TRUE(py.waitForFinished());
  EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()),
            "5|Smith|41|1234.5|True|1885-02-28|short note\n"
            "6|O\"Neil, Jr.|None|None|False|None|\n")
      << py.readAllStandardError().toStdString();

  // Text that no dBASE column holds refuses the table and leaves no file.
  {
    TTable t;
    t.setDatabaseName(data);
    t.setTableName("PEOPLE");
    t.Open();
    // The last row is client 6, the second row of the table, which the error message below names.
    t.Last();
    t.Edit();
    t.FieldByName("Notes")->setAsString(QString(300, 'x'));
    t.Post();
  }
  try {
    // The FoxPro format refuses the long note the same way, and the message counts rows from 1.
    ExportTableToDbf("dbKLDS", "PEOPLE", out + "/long.dbf", dfFoxPro);
    FAIL() << "a 300-character note was cut";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains("field Notes of row 2 holds 300 characters")) << e.Message().toStdString();
  }
  EXPECT_FALSE(QFile::exists(out + "/long.dbf"));
  EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{"people.dbf"}) << "nothing half-written left behind";
}

TEST_F(DataExportTest, TableFileCopyKeepsFieldsKeyAndRows) {
  // A .DB name in OUT writes a table that opens again through that folder and the bare table name.
  ExportTableToTableFile("dbKLDS", "PEOPLE", out + "/Copy.DB");
  TTable c;
  c.setDatabaseName(out);
  c.setTableName("Copy");
  c.Open();
  EXPECT_EQ(c.RecordCount(), 2);
  EXPECT_EQ(c.FieldCount(), 7);
  EXPECT_TRUE(c.hasPrimaryIndex());
  ASSERT_TRUE(c.FindKey({6}));
  EXPECT_EQ(c.FieldByName("LastName")->AsString(), "O\"Neil, Jr.");
  EXPECT_EQ(c.FieldByName("Born")->IsNull(), true);
}

TEST_F(DataExportTest, TheDialogAsksOneFileNamePerTableAndSkipsCancelled) {
  TfmMain main;
  RegisterReportCommands(main);
  TModalScript script;
  QStringList asked;
  // The script runs while the modal export dialog is on screen, and its return value closes the
  // dialog.
  script.expect<TfmExport>([&](TfmExport& f) {
    EXPECT_EQ(f.TableListBox->count(), 2);
    EXPECT_EQ(f.TableListBox->selectedItems().size(), 0);
    // Nothing chosen: asked, and nothing written.
    dialogs.answer(mrYes);
    ClickButton(f.OKBtn);
    EXPECT_EQ(dialogs.last(), kExportConfirm);
    EXPECT_TRUE(asked.isEmpty());

    int n = 0;
    // The save dialog is replaced. The first table gets a file name and the second gets an empty
    // name, which acts as Cancel and skips that table.
    f.SaveDialog1 = [&](const QString&, const QString& ext, const QString& filter) {
      asked << ext + ":" + filter;
      return ++n == 1 ? out + "/first.csv" : QString();  // Cancel for the second
    };
    f.TableListBox->item(0)->setSelected(true);
    f.TableListBox->item(1)->setSelected(true);
    dialogs.answer(mrYes);
    ClickButton(f.OKBtn);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(asked.first(), "CSV:Comma Separated Values (*.CSV) | *.CSV");
    EXPECT_TRUE(QFile::exists(out + "/first.csv"));
    // The tables are listed sorted, so the first file name goes to EMPTY, and that file holds only
    // its heading row.
    EXPECT_EQ(bytes(out + "/first.csv"), QByteArray("ClientID,Name\r\n")) << "EMPTY.DB sorts first";

    // A failing export stops the run with the engine's message.
    f.ExportTypeButtons[etParadox]->setChecked(true);
    // A path inside a folder that does not exist makes the table-file export fail.
    f.SaveDialog1 = [&](const QString&, const QString&, const QString&) { return out + "/no/such/folder/x.DB"; };
    dialogs.answer(mrYes);
    ClickButton(f.OKBtn);
    EXPECT_EQ(dialogs.texts().size(), 4) << dialogs.texts().join("/").toStdString();
    // OK is still enabled after the failed run.
    EXPECT_TRUE(f.OKBtn->isEnabled());
    return int(mrCancel);
  });
  main.Click("ExportData1");
  EXPECT_TRUE(script.unexpected().isEmpty());

  // With a help file set, the dialog's help context maps to a page beside it. Clearing it
  // afterwards keeps later tests from seeing this help file.
  SetHelpFile(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1.HLP"));
  EXPECT_TRUE(HelpPageFor(kDataExportHelpContext).toLocalFile().endsWith("data_export.html"));
  SetHelpFile(QString());
}

}  // namespace

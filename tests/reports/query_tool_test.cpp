// Utilities > Query Tool: statements run against a folder, query files
// saved and loaded, the CSV export read back by Python's csv module, and the
// column report printed to PDF.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>

#include "core/main/main_window.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/report/report_preview.h"
#include "platform/report/report_system.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/data_grid.h"
#include "platform/win/help.h"
#include "reports/query/query_print_dialog.h"
#include "reports/query/query_tool_window.h"
#include "reports/report_commands.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

// Creates a PEOPLE table in a DATA folder under a temporary directory, with integer, string,
// currency, date, boolean and memo columns. The second row holds a double quote, a percent sign, a
// CR LF and null fields, which the export and the printout must carry through.
class QueryToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data = dir.mkdir("DATA");
    TTable t;
    t.setDatabaseName(data);
    t.setTableName("PEOPLE");
    t.FieldDefs().Add("ClientID", ftInteger, 0, true);
    t.FieldDefs().Add("LastName", ftString, 25);
    t.FieldDefs().Add("Balance", ftCurrency);
    t.FieldDefs().Add("Born", ftDate);
    t.FieldDefs().Add("Active", ftBoolean);
    t.FieldDefs().Add("Notes", ftMemo, 20);
    // An empty-named primary index on ClientID.
    t.IndexDefs().Add("", "ClientID", ixPrimary);
    t.CreateTable();
    t.Open();
    t.AppendRecord({5, "Smith", 1234.5, QDate(2001, 2, 3), true, "memo"});
    // QVariant() leaves Balance, Born and Notes null for this row.
    t.AppendRecord({6, "O\"Neil 100%\r\nJr.", QVariant(), QVariant(), false, QVariant()});
    t.Close();
    // The report commands must be registered on the main window before its menu item can be
    // clicked. SystemInitializationTimer is switched off after the window is shown.
    RegisterReportCommands(main);
    main.show();
    main.SystemInitializationTimer->SetEnabled(false);
  }
  void TearDown() override {
    // frmQTool is non-null while a tool window exists. processEvents lets the close take effect
    // before the fixture is destroyed.
    if (frmQTool) {
      frmQTool->Close();
      QApplication::processEvents();
    }
  }
  TfrmQTool& open() {
    // The tool is opened through its menu item, which sets frmQTool. Its folder box is then
    // pointed at DATA so table names resolve there.
    main.Click("SQLQueryTool1");
    EXPECT_NE(frmQTool, nullptr);
    frmQTool->dirEdit->setText(data);
    return *frmQTool;
  }
  void run(TfrmQTool& w, const QString& sql) {
    w.queryLines->setPlainText(sql);
    ClickButton(w.ActivateBtn);
  }
  // Reads a whole file as raw bytes, so line endings and quoting can be compared exactly.
  static QByteArray bytes(const QString& file) {
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }

  TempDir dir;
  QString data;
  TfmMain main;
  ScriptedDialogs dialogs;
};

TEST_F(QueryToolTest, ActionStatementsAreKnownByTheirFirstWord) {
  struct Case {
    QStringList sql;
    bool action;
  } cases[] = {
      {{"update PEOPLE set LastName = 'X'"}, true},
      {{"Insert into PEOPLE values (1)"}, true},
      {{"DELETE", "FROM PEOPLE"}, false},  // a single word has no blank: empty first word
      {{"SELECT * FROM PEOPLE"}, false},
      {{}, false},
  };
  // An action statement is recognised by its first word, whatever its case.
  for (const Case& c : cases) EXPECT_EQ(IsActionStatement(c.sql), c.action) << c.sql.join(" ").toStdString();
}

TEST_F(QueryToolTest, StatementsRunAgainstTheFolderAndShowTheirRows) {
  TfrmQTool& w = open();
  // While a tool window is open, its menu item stays disabled.
  EXPECT_FALSE(main.Item("SQLQueryTool1")->isEnabled()) << "one tool at a time";
  EXPECT_FALSE(w.PrintBtn->isEnabled());
  run(w, "SELECT ClientID, LastName FROM PEOPLE ORDER BY ClientID");
  ASSERT_TRUE(w.query.Active()) << dialogs.texts().join("/").toStdString();
  EXPECT_EQ(w.query.RecordCount(), 2);
  EXPECT_TRUE(w.PrintBtn->isEnabled());
  EXPECT_TRUE(w.ExportBtn->isEnabled());
  // A fresh result gives each column a size of "1.0" and an unchecked print box, listed in select
  // order.
  EXPECT_EQ(w.Globals.ColumnFields, QStringList({"ClientID", "LastName"}));
  EXPECT_EQ(w.Globals.ColumnSizes, QStringList({"1.0", "1.0"}));
  EXPECT_EQ(w.Globals.ColumnChecks, QStringList({"0", "0"}));

  // An action statement typed in lower case is run, not opened.
  run(w, "update PEOPLE set LastName = 'Smythe' where ClientID = 5");
  // An action statement is executed, and the result stays closed afterwards.
  EXPECT_FALSE(w.query.Active());
  run(w, "SELECT LastName FROM PEOPLE WHERE ClientID = 5");
  EXPECT_EQ(w.query.FieldByName("LastName")->AsString(), "Smythe");

  // No rows: nothing to export, still something to print.
  run(w, "SELECT * FROM PEOPLE WHERE ClientID = 99");
  // Zero rows switch off export, but the column report can still be printed.
  EXPECT_FALSE(w.ExportBtn->isEnabled());
  EXPECT_TRUE(w.PrintBtn->isEnabled());

  // Engine errors are shown as they are; the result stays closed.
  run(w, "SELECT * FROM NOSUCH");
  EXPECT_FALSE(w.query.Active());
  EXPECT_FALSE(dialogs.texts().isEmpty());

  // More tables than the engine attaches at once get a clear message.
  QStringList names;
  // Eleven more tables joined in one SELECT exceed what the engine attaches, and that is reported
  // with a readable message instead of the engine's own text.
  for (int i = 0; i < 11; ++i) {
    TTable t;
    t.setDatabaseName(data);
    t.setTableName(QStringLiteral("T%1").arg(i));
    t.FieldDefs().Add("A", ftInteger);
    t.CreateTable();
    names << t.TableName();
  }
  run(w, "SELECT * FROM " + names.join(", "));
  EXPECT_TRUE(dialogs.last().startsWith("A query can use at most")) << dialogs.last().toStdString();

  // HelpPageFor maps the tool's help context to a page beside the help file. The help file is
  // cleared again afterwards so later tests start without one.
  SetHelpFile(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1.HLP"));
  EXPECT_TRUE(HelpPageFor(kQueryToolHelpContext).toLocalFile().endsWith("query_tool.html"));
  SetHelpFile(QString());
}

TEST_F(QueryToolTest, TheUsersSqlReachesNoCodeAddressAndCannotUndoTheDefensiveMode) {
  TfrmQTool& w = open();
  const QString tokenizer = "fts3_tokenizer() is not allowed";
  const struct {
    QString sql;
    QString shown;
  } cases[] = {
      {"SELECT hex(fts3_tokenizer('simple')) AS P FROM PEOPLE", tokenizer},
      {"SELECT fts3_tokenizer('evil', zeroblob(8)) AS P", tokenizer},
      {"CREATE VIRTUAL TABLE v USING fts3(a, tokenize=evil)", "unknown tokenizer: evil"},
      {"PRAGMA writable_schema=ON", "PRAGMA writable_schema is not allowed"},
      {"PRAGMA trusted_schema=ON", "PRAGMA trusted_schema is not allowed"},
  };
  for (const auto& c : cases) {
    run(w, c.sql);
    EXPECT_TRUE(dialogs.last().contains(c.shown)) << c.sql.toStdString() << ": " << dialogs.last().toStdString();
    EXPECT_FALSE(w.query.Active());
  }
  // The tool goes on running what its user writes.
  run(w, "SELECT LastName FROM PEOPLE WHERE ClientID = 5");
  ASSERT_TRUE(w.query.Active()) << dialogs.last().toStdString();
  EXPECT_EQ(w.query.FieldByName("LastName")->AsString(), "Smith");
}

TEST_F(QueryToolTest, AQueryFileSavedAndLoadedRunsTheSameQuery) {
  TfrmQTool& w = open();
  const QString file = dir.file("people.tqf");
  w.queryLines->setPlainText("SELECT LastName, ClientID\nFROM PEOPLE");
  // Saving without an active query fails with kNoQueryActive and writes no file.
  EXPECT_FALSE(w.SaveTQF(file));
  EXPECT_EQ(dialogs.last(), kNoQueryActive);
  EXPECT_FALSE(QFile::exists(file));

  ClickButton(w.ActivateBtn);
  w.Globals.ColumnChecks = {"1", "0"};
  w.Globals.ColumnSizes = {"2.5", "1.0"};
  w.Globals.ColumnTitles = {"Name", "Id"};
  w.Globals.ReportTitleLines = {"Our clients", "by name"};
  w.Globals.ReportFonts[0].bold = true;
  w.Globals.ReportFonts[0].size = 14;
  w.Globals.ReportFonts[2].color = QColor(255, 0, 0);
  w.Globals.ReportOrientation = 1;
  w.Globals.ReportLeftMargin = 0.75;
  w.Globals.ReportLinesLeft = 5;
  w.SaveDialog1 = [&](const QString&, const QString& ext, const QString&) {
    EXPECT_EQ(ext, "tqf");
    return file;
  };
  ClickButton(w.SaveBtn);
  const QByteArray saved = bytes(file);
  // The file starts with the folder, then orientation 1, margin 0.75 and lines left 5. It then
  // gives the count of query lines (2) and the lines themselves, each ended by CR LF. It ends with
  // the count of title lines and the titles.
  EXPECT_TRUE(saved.startsWith((data + "\r\n1\r\n0.75\r\n5\r\n2\r\nSELECT LastName, ClientID\r\nFROM PEOPLE\r\n2\r\n").toUtf8()))
      << saved.toStdString();
  EXPECT_TRUE(saved.contains("MS Sans Serif\r\n-16777208\r\n8\r\n0\r\n0\r\n0\r\n0\r\n"));
  EXPECT_TRUE(saved.endsWith("2\r\nOur clients\r\nby name\r\n"));

  // Loaded into a fresh window and activated: the same rows, the file's
  // column settings kept.
  w.Close();
  QApplication::processEvents();
  TfrmQTool& again = open();
  // dirEdit is cleared so the check below shows that loading restores the folder from the file.
  // Answering Yes to kActivateThisQuery makes the loaded query run.
  again.dirEdit->clear();
  again.OpenDialog1 = [&](const QString&) { return file; };
  dialogs.answer(mrYes);
  ClickButton(again.LoadBtn);
  EXPECT_EQ(dialogs.last(), kActivateThisQuery);
  EXPECT_EQ(again.dirEdit->text(), data);
  ASSERT_TRUE(again.query.Active());
  EXPECT_EQ(again.query.RecordCount(), 2);
  EXPECT_EQ(again.Globals.ColumnTitles, QStringList({"Name", "Id"}));
  EXPECT_EQ(again.Globals.ColumnSizes, QStringList({"2.5", "1.0"}));
  EXPECT_TRUE(again.Globals.ReportFonts[0].bold);
  EXPECT_EQ(again.Globals.ReportFonts[0].size, 14);
  EXPECT_EQ(again.Globals.ReportFonts[2].color, QColor(255, 0, 0));
  EXPECT_EQ(again.Globals.ReportTitleLines, QStringList({"Our clients", "by name"}));
  EXPECT_EQ(again.Globals.ReportLeftMargin, 0.75);

  // A file cut short loads what it holds and does not offer to run it.
  QFile cut(dir.file("cut.tqf"));
  cut.open(QIODevice::WriteOnly);
  // The cut file stops just before "FROM PEOPLE". Loading it asks no question, since the dialog
  // count stays the same, and keeps the SQL read so far.
  cut.write(saved.left(saved.indexOf("FROM PEOPLE")));
  cut.close();
  again.OpenDialog1 = [&](const QString&) { return dir.file("cut.tqf"); };
  const int asked = dialogs.texts().size();
  ClickButton(again.LoadBtn);
  EXPECT_EQ(dialogs.texts().size(), asked);
  EXPECT_EQ(again.queryLines->toPlainText(), "SELECT LastName, ClientID") << "what was read stays";
}

TEST_F(QueryToolTest, CsvExportReadsBackInPython) {
  TfrmQTool& w = open();
  run(w, "SELECT * FROM PEOPLE ORDER BY ClientID");
  const QString csv = dir.file("out.csv");
  w.SaveDialog1 = [&](const QString&, const QString& ext, const QString& filter) {
    EXPECT_EQ(ext, "CSV");
    EXPECT_EQ(filter, "Comma Separated Values (*.CSV) | *.CSV");
    return csv;
  };
  dialogs.answer(mrYes);
  ClickButton(w.ExportBtn);
  // Every field is quoted and each line ends with a trailing comma. Null fields are left empty and
  // unquoted, and the embedded quote is doubled. The memo column Notes does not appear. Born is
  // written day first: QDate(2001, 2, 3) becomes 03/02/2001.
  EXPECT_EQ(bytes(csv), QByteArray("\"ClientID\",\"LastName\",\"Balance\",\"Born\",\"Active\",\r\n"
                                   "\"5\",\"Smith\",\"1234.5\",\"03/02/2001\",\"True\",\r\n"
                                   "\"6\",\"O\"\"Neil 100%%%c%nJr.\",,,\"False\",\r\n"));
  QProcess py;
  // Python's csv reader, using the cp1252 encoding, must find three rows and read the second name
  // back as one field.
  py.start("/usr/bin/python3", {"-c",
                                "import csv, sys\n"
                                "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='cp1252')))\n"
                                "print(rows[2][1]); print(len(rows), rows[1][:5])\n",
                                csv});
  ASSERT_TRUE(py.waitForFinished());
  EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()),
            "O\"Neil 100%%%c%nJr.\n3 ['5', 'Smith', '1234.5', '03/02/2001', 'True']\n");
}

TEST_F(QueryToolTest, TheColumnReportPrintsCheckedColumnsInTheirOrder) {
  TfrmQTool& w = open();
  run(w, "SELECT ClientID, LastName, Balance FROM PEOPLE ORDER BY ClientID");
  const QString pdf = dir.file("report.pdf");
  TModalScript script;
  script.expect<TfrmQueryPrint>([&](TfrmQueryPrint& d) {
    EXPECT_EQ(d.lstColumns->count(), 3);
    // Modify with no column selected shows kSelectColumnToModify. With LastName selected, "2,5" is
    // rejected as an invalid size and "2.5" is accepted.
    ClickButton(d.ModifyBtn);
    EXPECT_EQ(dialogs.last(), kSelectColumnToModify);
    d.lstColumns->setCurrentRow(1);
    d.AskColumnSize = [](const QString& current, QString& typed) {
      EXPECT_EQ(current, "1.0");
      typed = "2,5";
      return true;
    };
    ClickButton(d.ModifyBtn);
    EXPECT_EQ(dialogs.last(), kInvalidColumnSize);
    d.AskColumnSize = [](const QString&, QString& typed) {
      typed = "2.5";
      return true;
    };
    ClickButton(d.ModifyBtn);
    EXPECT_EQ(d.lblColSize->text(), "2.5");
    d.EditTitle->setText("Last Name");
    // EditTitleExit is called directly to store the typed title, as leaving the box would.
    d.EditTitleExit();
    // Last name first, then the ID; the balance stays unprinted.
    ClickButton(d.UpBtn);
    EXPECT_EQ(d.lstColumns->item(0)->text(), "LastName");
    ClickButton(d.UpBtn);  // already first: nothing
    EXPECT_EQ(d.lstColumns->currentRow(), 0);
    d.lstColumns->item(0)->setCheckState(Qt::Checked);
    d.lstColumns->item(1)->setCheckState(Qt::Checked);

    // A non-numeric margin stops the print. Answering Yes to kNoTitleQuestion returns to the
    // dialog to enter a title, and nothing is printed yet.
    d.txtLeftMargin->setText("abc");
    ClickButton(d.PrintBtn);
    EXPECT_EQ(dialogs.last(), kInvalidLeftMargin);
    d.txtLeftMargin->setText("0.5");
    dialogs.answer(mrYes);  // enter a title first
    ClickButton(d.PrintBtn);
    EXPECT_EQ(dialogs.last(), kNoTitleQuestion);
    EXPECT_FALSE(QFile::exists(pdf));
    d.txtTitle->setPlainText("Client Balances");
    // Setup options are cleared and the destination set to the file, so Print writes straight to
    // pdf.
    d.RvSystem1.SystemSetups = 0;
    d.RvSystem1.DefaultDest = rdFile;
    d.RvSystem1.OutputFileName = pdf;
    ClickButton(d.PrintBtn);
    return int(mrCancel);
  });
  ClickButton(w.PrintBtn);
  EXPECT_TRUE(script.unexpected().isEmpty());
  // Closing the dialog kept its choices.
  EXPECT_EQ(w.Globals.ColumnFields, QStringList({"LastName", "ClientID", "Balance"}));
  EXPECT_EQ(w.Globals.ColumnChecks, QStringList({"1", "1", "0"}));
  // After the move, ClientID's size reads "1", while the untouched Balance keeps "1.0".
  EXPECT_EQ(w.Globals.ColumnSizes, QStringList({"2.5", "1", "1.0"}));
  EXPECT_EQ(w.Globals.ColumnTitles, QStringList({"Last Name", "ClientID", "Balance"}));
  QProcess p;
  // pdftotext -raw keeps the text in drawn order, so the checked columns show in the order they
  // were arranged.
  p.start("pdftotext", {"-raw", pdf, "-"});
  p.waitForFinished();
  const QString t = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_TRUE(t.contains("Client Balances")) << t.toStdString();
  EXPECT_TRUE(t.contains("Last Name ClientID"));
  EXPECT_TRUE(t.contains("Smith 5"));
  EXPECT_FALSE(t.contains("1234.5")) << "unchecked columns are not printed";
}

// The left margin stays between 0.25 and 5 inches: a number outside is
// brought to the nearer end when the box is left, and the columns print there.
TEST_F(QueryToolTest, TheLeftMarginStaysOnThePage) {
  TfrmQTool& w = open();
  run(w, "SELECT ClientID, LastName FROM PEOPLE ORDER BY ClientID");
  const QString pdf = dir.file("margin.pdf");
  TModalScript script;
  script.expect<TfrmQueryPrint>([&](TfrmQueryPrint& d) {
    const struct {
      const char* typed;
      const char* shown;
    } cases[] = {{"0.1", "0.25"}, {"-3", "0.25"}, {"2.5", "2.5"}, {"5", "5"}, {"12", "5"}};
    for (const auto& c : cases) {
      d.txtLeftMargin->setText(c.typed);
      emit d.txtLeftMargin->editingFinished();
      EXPECT_EQ(d.txtLeftMargin->text(), c.shown) << c.typed;
    }
    d.lstColumns->item(1)->setCheckState(Qt::Checked);  // LastName
    d.txtTitle->setPlainText("Margins");
    // "9" is typed without editingFinished, and Print still clamps it to 5 before printing.
    d.txtLeftMargin->setText("9");  // printed without leaving the box
    d.RvSystem1.SystemSetups = 0;
    d.RvSystem1.DefaultDest = rdFile;
    d.RvSystem1.OutputFileName = pdf;
    ClickButton(d.PrintBtn);
    EXPECT_EQ(d.txtLeftMargin->text(), "5");
    return int(mrCancel);
  });
  ClickButton(w.PrintBtn);
  EXPECT_EQ(script.pending(), 0);
  EXPECT_DOUBLE_EQ(w.Globals.ReportLeftMargin, 5.0);
  QProcess p;
  p.start("pdftotext", {"-bbox", pdf, "-"});
  p.waitForFinished();
  const QString bbox = QString::fromUtf8(p.readAllStandardOutput());
  const QRegularExpressionMatch m = QRegularExpression("<word xMin=\"([\\d.]+)\"[^>]*>Smith</word>").match(bbox);
  ASSERT_TRUE(m.hasMatch()) << bbox.toStdString();
  // pdftotext reports positions in points, so a 5-inch margin puts Smith at about 5 × 72 = 360,
  // within 8 points.
  EXPECT_NEAR(m.captured(1).toDouble(), 5.0 * 72, 8.0);
}

TEST_F(QueryToolTest, ThePreviewHasAnInchRulerThatFollowsZoomAndScrolling) {
  TfrmQTool& w = open();
  run(w, "SELECT ClientID, LastName FROM PEOPLE ORDER BY ClientID");
  bool shown = false;
  // The handler lays out and shows the preview itself, checks the ruler, and then closes it with
  // its own Close button.
  TReportModalHandler previous = setReportModalHandler([&](QDialog& dlg) {
    auto* pv = qobject_cast<TReportPreview*>(&dlg);
    if (!pv) return int(QDialog::Rejected);
    shown = true;
    pv->resize(700, 500);
    pv->show();
    ProcessMessages();
    EXPECT_TRUE(pv->RulerVisible());
    EXPECT_TRUE(pv->Ruler->isVisible());
    // Letter across: marks 0 to 8 inches, 96 pixels apart at 100 %, 0 at
    // the paper's left edge.
    auto check = [&](int zoom) {
      pv->SetZoom(zoom);
      ProcessMessages();
      const QList<int> marks = pv->RulerInchMarks();
      EXPECT_EQ(marks.size(), 9);
      const int left = pv->Ruler->mapFromGlobal(pv->PageView->mapToGlobal(QPoint(0, 0))).x();
      EXPECT_EQ(marks.value(0), left);
      for (int i = 1; i < marks.size(); ++i) EXPECT_NEAR(marks[i] - marks[i - 1], 96.0 * zoom / 100, 1.0);
      return marks;
    };
    check(100);
    const QList<int> wide = check(200);
    // The page is wider than the window now: scrolling right moves the ruler with it.
    pv->Scroll->horizontalScrollBar()->setValue(150);
    ProcessMessages();
    // At 200 % the page is wider than the window, so scrolling 150 pixels right moves each mark
    // 150 pixels left.
    EXPECT_EQ(pv->RulerInchMarks().value(3), wide.value(3) - 150);
    pv->CloseBtn->click();
    return pv->result();
  });
  TModalScript script;
  script.expect<TfrmQueryPrint>([&](TfrmQueryPrint& d) {
    d.lstColumns->item(0)->setCheckState(Qt::Checked);
    d.txtTitle->setPlainText("Clients");
    d.RvSystem1.SystemSetups = 0;
    d.RvSystem1.DefaultDest = rdPreview;
    d.RvSystem1.ShowStatus = false;
    ClickButton(d.PrintBtn);
    return int(mrCancel);
  });
  ClickButton(w.PrintBtn);
  // The previous handler is restored only after the print call has returned, since the preview
  // opens inside it.
  setReportModalHandler(previous);
  EXPECT_TRUE(shown);
}

}  // namespace

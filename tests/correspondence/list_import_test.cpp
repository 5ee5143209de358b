// Imports from text files through schema and mapping files, and the
// editors of those files.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <QSplitter>
#include <QTimer>

#include "core/dialogs/progress_window.h"
#include "core/schema/create_tables.h"
#include "correspondence/mailing/list_import.h"
#include "correspondence/mailing/mass_mail_table.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/db/text_table.h"
#include "platform/win/ini_file.h"
#include "platform/win/registry.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "support/user_actions.h"

namespace {

// A varying-length schema: fields split at commas outside double quotes. Offsets run Last 0, First
// 20, Phone 35, Born 45, Hobby 55 and Pet 75.
const char* const kSchema =
    "[LEADS]\r\nFiletype=VARYING\r\nDelimiter=\"\r\nSeparator=,\r\nCharSet=ascii\r\n"
    "Field1=Last,CHAR,20,00,0\r\nField2=First,CHAR,15,00,20\r\nField3=Phone,CHAR,10,00,35\r\n"
    "Field4=Born,CHAR,10,00,45\r\nField5=Hobby,CHAR,20,00,55\r\nField6=Pet,CHAR,20,00,75\r\n";

class ImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("LEADS.SCH", kSchema);
    // Young's row has an empty first name and hobby and a Born text that is no date, for the null
    // and skip cases.
    dir.write("LEADS.TXT",
              "\"Smith\",\"John\",\"2175550101\",\"7/4/1960\",\"golf\",\"dog\"\r\n"
              "\"Young\",\"\",\"2175550102\",\"not a date\",\"\",\"cat\"\r\n");
    // The mapping joins two sources, masks the phone, sets Tag to a '$' constant, and maps
    // Comments twice so both sources land in the notes.
    dir.write("LEADS.MAP",
              "LastName=Last\r\nFirstName=First+Last\r\nPhoneHome=Phone,999-999-9999\r\nDOB=Born\r\n"
              "Tag=Last,$Imported\r\nComments=Hobby\r\nComments=Pet\r\n");
  }
  TempDir dir;
  ScriptedDialogs dialogs;
};

TEST_F(ImportTest, MappingLinesSplitIntoTargetSourceAndMask) {
  const auto maps = LoadMappingFile(dir.file("LEADS.MAP"));
  // One entry per line, the repeated Comments target included.
  ASSERT_EQ(maps.size(), 7u);
  EXPECT_EQ(maps[2].Target, "PhoneHome");
  EXPECT_EQ(maps[2].Source, "Phone");
  EXPECT_EQ(maps[2].Mask, "999-999-9999");
  EXPECT_EQ(maps[1].Source, "First+Last");
  EXPECT_TRUE(maps[0].Mask.isEmpty());
  struct Case {
    const char* value;
    const char* mask;
    const char* expected;
  };
  // Digits fill the 9 positions and the dashes come from the mask, while an already masked value
  // is unchanged. "$Fixed" gives its text whatever the value, and '>' upper-cases.
  for (const Case& c : {Case{"2175550101", "999-999-9999", "217-555-0101"}, Case{"217-555-0101", "999-999-9999", "217-555-0101"},
                        Case{"A123", "X999", "123"}, Case{"", "$Fixed", "Fixed"}, Case{"ab", ">aa", "AB"}})
    EXPECT_EQ(ApplyImportMask(c.value, c.mask), c.expected) << c.value << " " << c.mask;
}

TEST_F(ImportTest, VaryingLinesSplitAtSeparatorsOutsideQuotes) {
  struct Case {
    const char* line;
    QStringList values;
  };
  // Covers doubled quotes inside a value, a comma inside quotes, and a value that is only a quote.
  // Blanks outside quotes are kept, quotes in mid-value are dropped with the comma between them
  // kept, and a lone comma gives two empty fields.
  for (const Case& c : {Case{"\"a\",\"b\"", {"a", "b"}},
                        Case{"\"He said \"\"hi\"\"\",x", {"He said \"hi\"", "x"}},
                        Case{"\"a,b\",c", {"a,b", "c"}},
                        Case{"\"\"\"\"", {"\""}},
                        Case{" a ,pre\"q,x\"post, b ", {" a ", "preq,xpost", " b "}},
                        Case{",", {"", ""}}})
    EXPECT_EQ(TTextFile::SplitVarying(QString::fromLatin1(c.line), "\"", ","), c.values) << c.line;
}

TEST_F(ImportTest, ListImportBuildsRowsWithNotesConstantsAndJoinedFields) {
  const QString mm = dir.mkdir("MM");
  ASSERT_FALSE(CreateMassMailTable("Imported", nullptr, mm));
  TTable list;
  list.setDatabaseName(mm);
  list.setTableName("Imported");
  list.Open();
  TTextFile file;
  ASSERT_TRUE(file.Open(dir.file("LEADS.TXT"))) << file.Error().toStdString();
  EXPECT_EQ(ImportMassMailRows(file, LoadMappingFile(dir.file("LEADS.MAP")), list), 2);
  list.First();
  // First+Last joins the two sources with one blank.
  EXPECT_EQ(list.FieldByName("FirstName")->AsString(), "John Smith");
  EXPECT_EQ(list.FieldByName("PhoneHome")->AsString(), "217-555-0101");
  EXPECT_EQ(list.FieldByName("DOB")->AsDate(), QDate(1960, 7, 4));
  EXPECT_EQ(list.FieldByName("Tag")->AsString(), "Imported");
  // Each non-empty source of Comments becomes a "Name: value" line joined by CRLF; Young's empty
  // hobby is skipped.
  EXPECT_EQ(list.FieldByName("Comments")->AsString(), "Hobby: golf\r\nPet: dog");
  list.Next();
  EXPECT_EQ(list.FieldByName("FirstName")->AsString(), " Young") << "first field empty: one leading blank";
  EXPECT_TRUE(list.FieldByName("DOB")->IsNull()) << "a text that is no date stores nothing";
  EXPECT_EQ(list.FieldByName("Comments")->AsString(), "Pet: cat");
  EXPECT_TRUE(dialogs.texts().isEmpty());

  // A source the file does not have: each row's message, no rows posted.
  dir.write("BAD.MAP", "LastName=Surname\r\n");
  // Each of the two rows reports the missing field and none is posted, so the list keeps its two
  // rows.
  EXPECT_EQ(ImportMassMailRows(file, LoadMappingFile(dir.file("BAD.MAP")), list), 0);
  EXPECT_EQ(dialogs.texts().size(), 2u);
  EXPECT_EQ(dialogs.last(), "Field 'Surname' not found");
  EXPECT_EQ(list.RecordCount(), 2);
}

TEST_F(ImportTest, ClientImportNumbersClientsMirrorsThemAndKeepsTheirNotes) {
  const QString data = dir.mkdir("DATA");
  std::vector<const schema::TableDef*> defs;
  // Builds the four client tables from their schema definitions in a fresh folder.
  for (const char* n : {"CLIENT", "CLIENTID", "CNOTE", "LCLIENT"}) defs.push_back(schema::FindTableDef(n));
  schema::CreateTables(data, defs);
  TTable client, clientid, cnote, lclient;
  for (auto [t, n] : {std::pair{&client, "CLIENT"}, std::pair{&clientid, "CLIENTID"}, std::pair{&cnote, "CNOTE"},
                      std::pair{&lclient, "LCLIENT"}}) {
    t->setDatabaseName(data);
    t->setTableName(n);
    t->Open();
  }
  dir.write("CLIENTS.MAP", "LastName=Last\r\nFirstName=First\r\nHome=Phone,999-999-9999\r\nComments=Hobby\r\n");
  QFile::copy(dir.file("LEADS.SCH"), dir.file("CLIENTS.SCH"));
  QFile::copy(dir.file("LEADS.TXT"), dir.file("CLIENTS.TXT"));
  TIniFile(dir.file("CLIENTS.SCH")).WriteString("CLIENTS", "Filetype", "VARYING");
  {
    // The schema's section is named after the file.
    QFile f(dir.file("CLIENTS.SCH"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray b = f.readAll().replace("[LEADS]", "[CLIENTS]");
    // Truncates and rewinds before writing the renamed text back.
    f.resize(0);
    f.seek(0);
    f.write(b);
  }
  TTextFile file;
  ASSERT_TRUE(file.Open(dir.file("CLIENTS.TXT"))) << file.Error().toStdString();
  TClientImportTargets to{client, clientid, cnote, &lclient};
  EXPECT_EQ(ImportClients(file, LoadMappingFile(dir.file("CLIENTS.MAP")), to), 2);
  client.First();
  EXPECT_EQ(client.FieldByName("ClientID")->AsInteger(), 1);
  // SearchName is last name, first name and a trailing blank.
  EXPECT_EQ(client.FieldByName("SearchName")->AsString(), "Smith John ");
  EXPECT_EQ(client.FieldByName("Home")->AsString(), "217-555-0101");
  client.Next();
  EXPECT_EQ(client.FieldByName("ClientID")->AsInteger(), 2);
  // Each imported client also gets an LCLIENT row.
  EXPECT_EQ(lclient.RecordCount(), 2);
  ASSERT_EQ(cnote.RecordCount(), 1) << "only the row with a hobby has notes";
  cnote.First();
  EXPECT_TRUE(cnote.FieldByName("NoteDesc")->AsString().startsWith("0 - "));
  EXPECT_EQ(cnote.FieldByName("NoteText")->AsString(), "Hobby: golf");
}

TEST_F(ImportTest, ListImportWritesInBatchesAndAStopKeepsTheRowsDone) {
  const QString mm = dir.mkdir("MM");
  ASSERT_FALSE(CreateMassMailTable("Batched", nullptr, mm));
  // One whole batch and part of the next; the user stops in the second.
  const int batch = kImportBatchRows, total = batch + 350, stop = batch + 150;
  QByteArray text;
  for (int i = 0; i < total; ++i) text += "\"Last" + QByteArray::number(i) + "\",\"First\",\"2175550101\",\"\",\"\",\"\"\r\n";
  dir.write("MANY.TXT", text);
  dir.write("MANY.SCH", QByteArray(kSchema).replace("[LEADS]", "[MANY]"));
  dir.write("MANY.MAP", "LastName=Last\r\nFirstName=First\r\n");
  TTextFile file;
  ASSERT_TRUE(file.Open(dir.file("MANY.TXT"))) << file.Error().toStdString();
  TTable list;
  list.setDatabaseName(mm);
  list.setTableName("Batched");
  list.Open();
  // What another workstation sees while the import runs: whole batches only.
  auto committed = [&] {
    TTable other;
    other.setDatabaseName(mm);
    other.setTableName("Batched");
    other.setReadOnly(true);
    other.Open();
    return other.RecordCount();
  };
  std::vector<std::pair<int, int>> seen;  // (rows done, rows visible elsewhere)
  // The callback runs per row with the rows done and the total, and returning false stops the
  // import. It returns false at done == stop, so that row is the last one posted.
  const int posted = ImportMassMailRows(file, LoadMappingFile(dir.file("MANY.MAP")), list, [&](int done, int rows) {
    EXPECT_EQ(rows, total);
    if (done == 100 || done == batch + 1 || done == stop) seen.push_back({done, committed()});
    return done < stop;  // the user stops there
  });
  // At row 100 nothing is visible elsewhere, and at batch+1 exactly one batch is. That count holds
  // at the stop until the partial batch is committed.
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{100, 0}, {batch + 1, batch}, {stop, batch}}));
  EXPECT_EQ(posted, stop);
  EXPECT_EQ(committed(), stop) << "the batch under way is kept at a stop";
  EXPECT_TRUE(dialogs.texts().isEmpty());

  // Through the window: Cancel in the progress window stops the import and
  // says how many rows came in.
  list.EmptyTable();
  TfmMMImport w;
  ASSERT_TRUE(w.SelectImportFile(dir.file("MANY.TXT")));
  w.ListTable = &list;
  // A zero timer fires once the event loop runs, here while OKBtnClick is importing, and presses
  // any visible Cancel of a progress window.
  QTimer::singleShot(0, [&] {
    for (auto* p : w.findChildren<TfmProgress*>())
      if (p->CancelBtn && p->CancelBtn->isVisible()) p->CancelBtn->click();
  });
  w.OKBtnClick();
  // Some but not all rows came in, the list holds exactly those, and the message gives both
  // counts.
  EXPECT_GT(w.Imported, 0);
  EXPECT_LT(w.Imported, total);
  EXPECT_EQ(list.RecordCount(), w.Imported);
  EXPECT_EQ(dialogs.last(), QStringLiteral("Import cancelled: %1 of %2 rows were imported.").arg(w.Imported).arg(total));
}

TEST_F(ImportTest, TheImportFileNeedsItsSchemaAndMappingFiles) {
  TfmMMImport w;
  // LEADS.TXT has its SCH and MAP beside it.
  EXPECT_TRUE(w.SelectImportFile(dir.file("LEADS.TXT")));
  dir.write("OTHER.TXT", "x\r\n");
  EXPECT_FALSE(w.SelectImportFile(dir.file("OTHER.TXT")));
  EXPECT_EQ(dialogs.last(), "Schema File Not Found");
  dir.write("OTHER.SCH", "[OTHER]\r\n");
  EXPECT_FALSE(w.SelectImportFile(dir.file("OTHER.TXT")));
  EXPECT_EQ(dialogs.last(), "Field Mapping File Not Found");
  // The schema is looked for up to the first dot of the whole path.
  const QString dotted = dir.mkdir("v1.2");
  QFile::copy(dir.file("LEADS.TXT"), dotted + "/LEADS.TXT");
  QFile::copy(dir.file("LEADS.SCH"), dotted + "/LEADS.SCH");
  // The cut falls inside the folder name "v1.2", so the LEADS.SCH copied next to the file is not
  // the one looked for.
  EXPECT_FALSE(w.SelectImportFile(dotted + "/LEADS.TXT"));
  EXPECT_EQ(dialogs.last(), "Schema File Not Found");
}

TEST_F(ImportTest, SchemaEditorSavesWithGapsAndReadsBackToTheFirstGap) {
  TfmSchemaEdit w;
  w.DoCreate();
  w.PathEdit->setText(dir.path());
  w.FileNameEdit->setText("NEWSCH");
  TModalScript script;
  // The middle field has an empty name, which leaves a gap when the schema is saved.
  for (const char* name : {"Last", "", "Zip"}) {
    script.expect<TfmSchemaFieldEdit>([name](TfmSchemaFieldEdit& f) {
      EXPECT_EQ(f.Caption(), "Add Field");
      f.NameEdit->setText(name);
      f.TypeCombo->setCurrentText("CHAR");
      EXPECT_FALSE(f.DecimalsEdit->isEnabled());
      f.SizeEdit->setText("10");
      return int(mrOk);
    });
    w.AppendBtnClick();
  }
  ASSERT_TRUE(w.SaveSchema());
  TIniFile ini(dir.file("NEWSCH.SCH"));
  // The unnamed field is written as no Field2 and takes no width, so Zip starts right after Last's
  // 10 characters.
  EXPECT_EQ(ini.ReadString("NEWSCH", "Field1", ""), "Last,CHAR,10,00,0");
  EXPECT_FALSE(ini.ValueExists("NEWSCH", "Field2"));
  EXPECT_EQ(ini.ReadString("NEWSCH", "Field3", ""), "Zip,CHAR,10,00,10");

  TfmSchemaEdit again;
  again.DoCreate();
  ASSERT_TRUE(again.OpenSchema(dir.file("NEWSCH.SCH")));
  // Reading stops at the first missing FieldN, so only Last comes back; the file name is shown
  // without its extension.
  EXPECT_EQ(again.FieldGrid->rowCount(), 1);
  EXPECT_EQ(again.FileNameEdit->text(), "NEWSCH");
}

// The Test tab shows the import file as the schema reads it; a file that
// cannot be read leaves the user on the tab they came from.
TEST_F(ImportTest, TestTabShowsTheFileOrGoesBackToTheTabTheUserCameFrom) {
  TfmSchemaEdit w;
  w.DoCreate();
  w.PathEdit->setText(dir.path());
  for (int from : {0, 1}) {
    SCOPED_TRACE(from);
    w.FileNameEdit->setText("NOSUCH");
    w.PageControl1->setCurrentIndex(from);
    w.PageControl1->setCurrentIndex(2);
    // With no such file, opening the Test tab puts the user back on tab 0 or 1, whichever they
    // came from.
    EXPECT_EQ(w.PageControl1->currentIndex(), from);
  }
  // Going back happens without any message.
  EXPECT_TRUE(dialogs.messages().empty());
  w.FileNameEdit->setText("LEADS");
  w.PageControl1->setCurrentIndex(2);
  EXPECT_EQ(w.PageControl1->currentIndex(), 2);
  ASSERT_EQ(w.TestGrid->rowCount(), 2);
  EXPECT_EQ(w.TestGrid->item(0, 0)->text(), "Smith");
  // Row 1, column 5 is Young's Pet value.
  EXPECT_EQ(w.TestGrid->item(1, 5)->text(), "cat");
}

// The target list is captioned for what the file is imported into.
TEST_F(ImportTest, MappingEditorCaptionsItsTargetListByTheImportKind) {
  const struct {
    int tag;
    const char* label;
    const char* first;
  } cases[] = {{0, "&Mass Mailing Fields", "ClientID"}, {1, "Cl&ient Fields", "CustomerNo"}};
  // Tag 0 targets the mass mailing list and tag 1 the client table; each has its own caption and
  // first field.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    TfmSchemaMain launcher;
    launcher.DoCreate();
    launcher.Tag = c.tag;
    TModalScript script;
    script.expect<TfmMapEdit>([&c](TfmMapEdit& m) {
      EXPECT_EQ(m.TargetLabel->text(), c.label);
      // The label is the buddy of the target list, so its mnemonic moves focus there.
      EXPECT_EQ(m.TargetLabel->buddy(), m.TargetList);
      EXPECT_EQ(m.TargetList->item(0)->text(), c.first);
      return int(mrCancel);
    });
    launcher.MappingBtnClick(dir.file("LEADS.SCH"));
    EXPECT_EQ(script.pending(), 0);
  }
}

TEST_F(ImportTest, MappingEditorPairsFieldsAndSavesTheMapFile) {
  QFile::remove(dir.file("LEADS.MAP"));
  TfmSchemaMain launcher;
  launcher.DoCreate();
  TModalScript script;
  script.expect<TfmMapEdit>([this](TfmMapEdit& m) {
    EXPECT_EQ(m.ImportList->count(), 6);
    // Item 0 is ClientID, so row 1 is LastName, which gets paired with the first import field,
    // Last.
    EXPECT_EQ(m.TargetList->item(1)->text(), "LastName");
    m.TargetList->setCurrentRow(1);
    m.ImportList->setCurrentRow(0);
    ClickButton(m.AddBtn);
    m.MapList->setCurrentRow(0);
    // The text queued with dialogs.type is what the Edit prompt receives, turning the pair into
    // one with the '>' mask.
    dialogs.type("LastName=Last,>");
    ClickButton(m.EditBtn);
    ClickButton(m.SaveBtn);
    return int(mrCancel);
  });
  launcher.MappingBtnClick(dir.file("LEADS.SCH"));
  EXPECT_EQ(script.pending(), 0);
  const auto maps = LoadMappingFile(dir.file("LEADS.MAP"));
  ASSERT_EQ(maps.size(), 1u);
  // Save replaced the deleted map file with the single edited pair.
  EXPECT_EQ(maps[0].Mask, ">");
}

// The mapping editor keeps the target panel's width and the upper panel's
// height as the user dragged them; the schema editor keeps its placement
// (it restored one but never saved it).
TEST_F(ImportTest, TheEditorsKeepTheirPanelsAndPlacement) {
  // Keeps stored panel sizes and placement in a file under the temp folder; it is reset at the
  // end.
  TRegistry::setUserFile(dir.file("registry.ini"));
  TfmSchemaMain launcher;
  launcher.DoCreate();
  int target = 0, upper = 0;
  for (int run = 0; run < 2; ++run) {
    TModalScript script;
    script.expect<TfmMapEdit>([&](TfmMapEdit& m) {
      auto* targetPanel = m.findChild<QWidget*>("TargetPanel");
      auto* upperPanel = m.findChild<QWidget*>("UpperPanel");
      auto* split = qobject_cast<QSplitter*>(upperPanel->parentWidget());
      auto* inner = qobject_cast<QSplitter*>(upperPanel);
      if (run == 0) {
        // Run 0 drags both splitter handles and records the first panes' sizes. Run 1 opens a
        // fresh editor that must show the same sizes.
        DragSplitterHandle(inner, 1, -40);
        DragSplitterHandle(split, 1, 35);
        target = inner->sizes()[0];
        upper = split->sizes()[0];
      } else {
        EXPECT_EQ(inner->sizes()[0], target);
        EXPECT_EQ(split->sizes()[0], upper);
      }
      EXPECT_EQ(targetPanel, inner->widget(0));
      return int(mrCancel);
    });
    launcher.MappingBtnClick(dir.file("LEADS.SCH"));
    EXPECT_EQ(script.pending(), 0);
  }
  EXPECT_GT(target, 0);
  EXPECT_GT(upper, 0);

  QRect placed;
  for (int run = 0; run < 2; ++run) {
    TModalScript script;
    script.expect<TfmSchemaEdit>([&](TfmSchemaEdit& e) {
      if (run == 0) {
        // Moves and grows the schema editor in run 0; the next editor must open with that
        // geometry.
        e.setGeometry(e.x() + 30, e.y() + 20, e.width() + 50, e.height() + 40);
        placed = e.geometry();
      } else {
        EXPECT_EQ(e.geometry(), placed);
      }
      return int(mrCancel);
    });
    ClickButton(launcher.SchemaBtn);
    EXPECT_EQ(script.pending(), 0);
  }
  TRegistry::setUserFile(QString());
}

}  // namespace

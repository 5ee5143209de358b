// Exports of a mailing list: the delimited text file with its schema, and
// the comma-separated file.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>

#include "correspondence/mailing/list_export.h"
#include "correspondence/mailing/list_import.h"
#include "correspondence/mailing/mass_mail_table.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/db/text_table.h"
#include "platform/win/ini_file.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

// Each test gets an empty "Fall Leads" list in a MASSMAIL folder behind the dbMM alias, open as
// list.
class ListExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mm = dir.mkdir("MASSMAIL");
    Session.AddAlias("dbMM", mm);
    ASSERT_FALSE(CreateMassMailTable("Fall Leads", nullptr));
    list.setDatabaseName("dbMM");
    list.setTableName("Fall Leads");
    list.Open();
  }
  void TearDown() override {
    list.Close();
    Session.DeleteAlias("dbMM");
  }
  // Comments is always filled so the tests can prove the export leaves that column out.
  void add(const QString& last, const QString& first, const QString& company, const QDate& dob = QDate()) {
    list.Append();
    list.FieldByName("LastName")->setAsString(last);
    list.FieldByName("FirstName")->setAsString(first);
    list.FieldByName("Company")->setAsString(company);
    list.FieldByName("Comments")->setAsString("not exported");
    if (dob.isValid()) list.FieldByName("DOB")->setAsDate(dob);
    list.Post();
  }
  // ascii chooses the delimited TXT with its SCH schema, otherwise the CSV. total keeps the count
  // the window shows.
  bool run(bool ascii, bool names = false) {
    TfmMassMailExport w;
    w.AsciiFormat = ascii;
    w.CsvFormat = !ascii;
    w.IncludeFieldNames = names;
    w.SourceTable = "Fall Leads";
    const bool ok = w.ExportMassMail();
    total = w.TotalLabel->text();
    return ok;
  }
  // Reads a file as Latin-1 and requires CRLF after the last line, then chops it and splits. An
  // empty file gives no lines, and a missing file gives "<missing>".
  static QStringList lines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {"<missing>"};
    QString text = QString::fromLatin1(f.readAll());
    EXPECT_TRUE(text.isEmpty() || text.endsWith("\r\n"));
    text.chop(2);
    return text.isEmpty() ? QStringList{} : text.split("\r\n");
  }

  TempDir dir;
  QString mm, total;
  TTable list;
  ScriptedDialogs dialogs;
};

TEST_F(ListExportTest, DelimitedExportWritesTheSchemaAndRowsTheTextReaderReadsBack) {
  add("Smith, Jr.", "John", "Acme \"Best\" Mills", QDate(1960, 7, 4));
  add("Young", "Amy", "");
  ASSERT_TRUE(run(true));
  EXPECT_EQ(total, "2");
  TIniFile sch(mm + "/Fall Leads.SCH");
  const QStringList keys = sch.ReadSection("Fall Leads");
  EXPECT_EQ(keys.mid(0, 5), (QStringList{"Filetype", "Delimiter", "Separator", "Charset", "FieldCharset"}));
  // Five header keys plus one Field entry for each of the 20 exported columns.
  ASSERT_EQ(keys.size(), 25);
  // Offsets add up the widths before each field. ClientID has width 0, so LastName (25) starts at
  // 0, FirstName at 25, and DOB at 263.
  EXPECT_EQ(sch.ReadString("Fall Leads", "Field2", ""), "LastName,CHAR,25,00,0");
  EXPECT_EQ(sch.ReadString("Fall Leads", "Field3", ""), "FirstName,CHAR,15,00,25");
  EXPECT_EQ(sch.ReadString("Fall Leads", "Field16", ""), "DOB,DATE,10,00,263");
  EXPECT_TRUE(sch.ReadString("Fall Leads", "Field1", "").startsWith("ClientID,")) << "autoincrement: width 0";
  EXPECT_TRUE(sch.ReadString("Fall Leads", "Field1", "").endsWith(",0,00,0"));

  TTextFile txt;
  ASSERT_TRUE(txt.Open(mm + "/Fall Leads.TXT")) << txt.Error().toStdString();
  ASSERT_EQ(txt.RecordCount(), 2);
  EXPECT_EQ(txt.FieldText(0, "LastName"), "Smith, Jr.");
  // Dates are written month/day/year without leading zeros.
  EXPECT_EQ(txt.FieldText(0, "DOB"), "7/4/1960");
  EXPECT_EQ(txt.FieldText(1, "FirstName"), "Amy");
  EXPECT_EQ(txt.FieldText(1, "ClientID"), "2");
  // Comments is absent from the file, so asking for it throws.
  EXPECT_THROW(txt.FieldText(0, "Comments"), EDatabaseError);

  // A second export replaces the first.
  list.First();
  list.Delete();
  ASSERT_TRUE(run(true));
  ASSERT_TRUE(txt.Open(mm + "/Fall Leads.TXT"));
  EXPECT_EQ(txt.RecordCount(), 1);
}

TEST_F(ListExportTest, CommaSeparatedExportQuotesOnlyValuesWithCommas) {
  add("Smith, Jr.", "John", "Acme \"Best\" Mills");
  ASSERT_TRUE(run(false, true));
  const QStringList out = lines(mm + "/Fall Leads.csv");
  ASSERT_EQ(out.size(), 2);
  EXPECT_EQ(out[0],
            "ClientID,LastName,FirstName,MI,Company,Address1,Address2,City,State,ZipCode,PlusFour,PhoneHome,"
            "PhoneOffice,PhoneFax,Email,DOB,SSN,Tag,Greeting,Title");
  // Only "Smith, Jr." is quoted because it has a comma; the company keeps its quotes as they are.
  // The empty columns through Title follow as bare commas.
  EXPECT_EQ(out[1], "1,\"Smith, Jr.\",John,,Acme \"Best\" Mills,,,,,,,,,,,,,,,");

  // Without names the first row is on the first line; an empty list gives an empty file.
  ASSERT_TRUE(run(false));
  EXPECT_TRUE(lines(mm + "/Fall Leads.csv")[0].startsWith("1,"));
  list.First();
  list.Delete();
  // The list is emptied, so the export writes zero rows and no header.
  ASSERT_TRUE(run(false));
  EXPECT_EQ(total, "0");
  EXPECT_TRUE(lines(mm + "/Fall Leads.csv").isEmpty());
}

TEST_F(ListExportTest, QuotesInsideValuesSurviveTheDelimitedExportAndImport) {
  // Quotes at the start, the end, next to a separator, doubled already, and
  // beside a comma: each must come back whole, and the columns after it too.
  const QStringList values = {"Acme \"Best\" Mills", "\"Quoted\"", "Say \"\"hi\"\"", "Smith, \"Bud\"",
                              "a\",\"b", "\"", "Plain Co"};
  for (const QString& v : values) add(v, "First " + v, v + " Inc");
  ASSERT_TRUE(run(true));
  // Values without quotes keep the plain layout.
  const QStringList out = lines(mm + "/Fall Leads.TXT");
  ASSERT_EQ(out.size(), values.size());
  // ClientID and empty fields stay bare, while each non-empty text value is enclosed in quotes.
  EXPECT_TRUE(out.last().startsWith("7,\"Plain Co\",\"First Plain Co\",,\"Plain Co Inc\",")) << out.last().toStdString();
  // Quotes inside an enclosed value are doubled.
  EXPECT_TRUE(out[0].startsWith("1,\"Acme \"\"Best\"\" Mills\",")) << out[0].toStdString();

  // Re-import through the list import into a second list.
  ASSERT_FALSE(CreateMassMailTable("Back", nullptr));
  {
    QFile map(mm + "/Fall Leads.MAP");
    ASSERT_TRUE(map.open(QIODevice::WriteOnly));
    map.write("LastName=LastName\r\nFirstName=FirstName\r\nCompany=Company\r\nCity=City\r\n");
  }
  TTextFile txt;
  ASSERT_TRUE(txt.Open(mm + "/Fall Leads.TXT")) << txt.Error().toStdString();
  TTable back;
  back.setDatabaseName("dbMM");
  back.setTableName("Back");
  back.Open();
  // The MAP file written above pairs four columns by the same name; the return value counts the
  // rows posted.
  EXPECT_EQ(ImportMassMailRows(txt, LoadMappingFile(mm + "/Fall Leads.MAP"), back), int(values.size()));
  back.First();
  for (const QString& v : values) {
    ASSERT_FALSE(back.Eof());
    // Stored values are cut to the field widths, e.g. "First Acme \"Best\" Mills" to 15
    // characters.
    EXPECT_EQ(back.FieldByName("LastName")->AsString(), v.left(25));
    EXPECT_EQ(back.FieldByName("FirstName")->AsString(), ("First " + v).left(15));
    EXPECT_EQ(back.FieldByName("Company")->AsString(), v + " Inc");
    EXPECT_TRUE(back.FieldByName("City")->IsNull()) << "nothing shifted into the next column";
    back.Next();
  }
  back.Close();

  // The comma-separated export doubles quotes only inside a value it encloses.
  EXPECT_EQ(CsvLine({"Smith, \"Bud\"", "Acme \"Best\"", "x"}), "\"Smith, \"\"Bud\"\"\",Acme \"Best\",x");
}

TEST(TextFile, VaryingLinesSplitOnSeparatorsOutsideTheDelimiter) {
  EXPECT_EQ(TTextFile::SplitVarying("\"a,b\",2,\"x\"", "\"", ","), (QStringList{"a,b", "2", "x"}));
  // Separators inside the delimiter are kept, an empty field between two separators stays, and a
  // doubled delimiter becomes one.
  EXPECT_EQ(TTextFile::SplitVarying("1;;\"q\"\"t\"", "\"", ";"), (QStringList{"1", "", "q\"t"}));
}

}  // namespace

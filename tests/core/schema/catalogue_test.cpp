// The catalogue against an independent transcription of the table layouts:
// column counts, keys and index names per table, plus the places where the
// layouts are easiest to get wrong.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include "core/schema/catalogue.h"

using namespace schema;

namespace {

// The expected row for one table, written down apart from the catalogue.
struct Expected {
  const char* table;
  const char* database;
  int columns;
  const char* key;      // semicolon list, "" for none
  const char* indexes;  // blank-separated index names; "*" any By-name of its own
};

// The three-column key shared by the product tables.
const char* const kPk3 = "ClientID;DependentID;SequenceNo";

// One entry per table with a fixed layout. The first test also requires that the catalogue has
// nothing else but AGENT.
const Expected kExpected[] = {
    {"CLIENTID", "dbKLDS", 5, "", ""},
    {"CLIENT", "dbKLDS", 63, "ClientID",
     "ByCompany ByCustomerNo ByName ByPreferredPhone ByNameSound ByCompanySound BySSN ByTaxId "
     "BySearchName"},
    {"DEPEND", "dbKLDS", 64, "ClientID;DependentID",
     "ByCompany ByCustomerNo ByName ByNameSound ByCompanySound BySSN ByTaxId BySearchName"},
    {"LCLIENT", "dbKLDS", 65, "ClientID;DependentID", "BySearchName"},
    {"FMEMBERS", "dbKLDS", 16, "ClientID;DependentID;LastName;FirstName", ""},
    {"CNOTE", "dbKLDS", 5, "ClientID;DependentID;NoteDesc", ""},
    {"POLICY", "dbKLDS", 40, kPk3, "ByNumber ByCompany ByProductType"},
    {"PCOMM", "dbKLDS", 59, "ClientID;DependentID;SequenceNo;Agent", "ByAgent"},
    {"PCOMML", "dbKLDS", 57, "Description", ""},
    {"ANNUITY", "dbKLDS", 46, kPk3, "ByNumber ByCompany ByProductType"},
    {"AIXALLOC", "dbKLDS", 5, "ClientID;DependentID;SequenceNo;AllocationName", ""},
    {"AIXDESC", "dbKLDS", 1, "Description", ""},
    {"ACOMM", "dbKLDS", 33, "ClientID;DependentID;SequenceNo;Agent", "ByAgent"},
    {"ACOMML", "dbKLDS", 31, "Description", ""},
    {"ADEPOSIT", "dbKLDS", 9, "ClientID;DependentID;SequenceNo;DepositDate;UniqueID", ""},
    {"ARHIST", "dbKLDS", 5, "PriceChangeDate;PriceChangeTime;ProductType", ""},
    {"STOCK", "dbKLDS", 57, kPk3,
     "ByNumber ByCompany ByProductType ByHolding ByCusip ByQSymbol"},
    {"SCOMM", "dbKLDS", 34, "ClientID;DependentID;SequenceNo;Agent", "ByAgent"},
    {"SCOMML", "dbKLDS", 32, "Description", ""},
    {"SDEPOSIT", "dbKLDS", 23, "ClientID;DependentID;SequenceNo;DepositDate;UniqueID", ""},
    {"SPHIST", "dbKLDS", 6, "PriceChangeDate;PriceChangeTime;ProductType", ""},
    {"OASSETS", "dbKLDS", 27, kPk3, "ByNumber"},
    {"AGENTAPP", "dbKLDS", 14, kPk3, "ByNumber ByCompany ByProductType"},
    {"COMAGENT", "dbKLDS", 35, "Name", "ByDealer ByAgentNo"},
    {"COMPANY", "dbKLDS", 37, "Name", ""},
    {"PTYPE", "dbKLDS", 1, "Name", ""},
    {"ANOTE", "dbKLDS", 2, "NoteID", ""},
    {"QDIAL", "dbKLDS", 3, "Name", "ByNumber"},
    {"QWRITE", "dbKLDS", 2, "Name", ""},
    {"TAGS", "dbKLDS", 2, "Name", ""},
    {"PPAY", "dbKLDS", 11, "Number;DateRecv;DateEntered", "ByClient"},
    {"PCRD", "dbKLDS", 16, "ClientID;DependentID;SequenceNo;DateRecv;DateEntered",
     "ByNumber ByDate"},
    {"MAILLIST", "dbKLDS", 1, "Name", ""},
    {"LETTERQ", "dbKLDS", 9, "DateToPrint;UniqueID", ""},
    {"LABELQ", "dbKLDS", 6, "DateToPrint;UniqueID", ""},
    {"ENVELOPQ", "dbKLDS", 6, "DateToPrint;UniqueID", ""},
    {"VANN", "dbKLDS", 47, kPk3, "ByNumber ByCompany ByProductType"},
    {"VANNSA", "dbKLDS", 18, "Number;CUSIP;FundCode", "ByIClass ByCusip ByQSymbol"},
    {"VANNTX", "dbKLDS", 12, "Number;CUSIP;FundCode;TxDate;UniqueID", ""},
    {"VLIFE", "dbKLDS", 48, kPk3, "ByNumber ByCompany ByProductType"},
    {"VLIFESA", "dbKLDS", 17, "Number;CUSIP;FundCode", "ByIClass ByCusip"},
    {"VLIFETX", "dbKLDS", 11, "Number;CUSIP;FundCode;TxDate;UniqueID", ""},
    {"PRBALHST", "dbKLDS", 13, "FileType;Number;CUSIP;FundCode;YearNo;MonthNo;DayNo", "ByClient"},
    {"DSTSPHST", "dbKLDS", 6, "CUSIP;FundCode;PriceDate", ""},
    {"UNDERW", "dbKLDS", 15, "ClientID;DependentID;SequenceNo;FileType;UWType",
     "ByType ByStartDate ByStatusDate"},
    {"UWTYPES", "dbKLDS", 7, "TypeID", ""},
    {"ACTIVITY", "dbCONTACT", 24, "UniqueID", "ByDateTime ByClientID ByType * *"},
    {"ADESCR", "dbCONTACT", 1, "Description", ""},
    {"CIMAGE", "dbIMAGING", 11, "ClientID;DependentID;SequenceNo;FileType;ImageDesc", ""},
    {"RECCODE", "dbSHARED", 2, "RecordCode", "ByDescription"},
    {"ICLASS", "dbSHARED", 1, "Name", ""},
    {"CUSIP", "dbSHARED", 8, "CUSIP;FundCode", "ByFundName ByMgmtName"},
    {"ZIPCODE", "dbSHARED", 5, "ZipCode", "ByCity"},
    {"LABELS", "dbSYS", 12, "PartNumber", ""},
    {"ENVELOPE", "dbSYS", 7, "Name", ""},
    {"REPORT", "dbSYS", 11, "ReportID", ""},
    {"REPORT1", "dbSYS", 11, "ReportID;ColumnNo", ""},
    {"BROKERS", "dbSYS", 27, "Number", "ByName"},
    {"SYSTEMA", "dbSYS", 4, "UserLogin", ""},
    {"USERPASS", "dbSYS", 2, "UserLogin", ""},
    {"MassMailTable", "dbMM", 24, "ClientID", "ByCompany ByName ByZipCode"},
};

// Empty parts are dropped, so "" gives an empty list and compares equal to a table with no key or
// no indexes.
QStringList split(const char* text, QChar sep) {
  return QString::fromLatin1(text).split(sep, Qt::SkipEmptyParts);
}

}  // namespace

TEST(TableCatalogue, MatchesTheLayoutsTableByTable) {
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(e.table);
    const TableDef* t = FindTableDef(QString::fromLatin1(e.table));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(DatabaseAlias(t->database), QString::fromLatin1(e.database));
    EXPECT_EQ(t->columnCount(), e.columns);
    // The key columns must match in order, not just as a set.
    EXPECT_EQ(t->primaryKey, split(e.key, ';'));
    const QStringList want = split(e.indexes, ' ');
    ASSERT_EQ(int(t->indexes.size()), want.size());
    for (int i = 0; i < want.size(); ++i) {
      // A "*" accepts any By-name. Its indexNumber must equal its own position, so no earlier
      // index of that table has the same name.
      if (want[i] == QLatin1String("*")) {
        EXPECT_TRUE(t->indexes[size_t(i)].name.startsWith(QLatin1String("By")));
        EXPECT_EQ(t->indexNumber(t->indexes[size_t(i)].name), i) << "name used twice";
      } else {
        EXPECT_EQ(t->indexes[size_t(i)].name, want[i]);
      }
      // No catalogued index is unique or descending.
      EXPECT_FALSE(t->indexes[size_t(i)].unique);
      EXPECT_FALSE(t->indexes[size_t(i)].descending);
    }
  }
  // Nothing else in the catalogue but the agent record, whose layout is pieced
  // together from the agent dialog and the main window's persistent fields.
  QStringList extra;
  // Collects every catalogue table that kExpected does not list; AGENT must be the only one.
  for (const TableDef& t : AllTables()) {
    bool listed = false;
    for (const Expected& e : kExpected) listed = listed || t.name == QLatin1String(e.table);
    if (!listed) extra << t.name;
  }
  EXPECT_EQ(extra, QStringList({"AGENT"}));
  // The AGENT layout is checked only for these columns being present, not for positions or count.
  const TableDef* agent = FindTableDef("AGENT");
  for (const char* f : {"AgentID", "Name", "Company", "Address", "City", "State", "ZipCode",
                        "PlusFour", "Signature"})
    EXPECT_GE(agent->columnIndex(f), 0) << f;
}

TEST(TableCatalogue, DataDatabasesHoldTheirTablesInCreationOrder) {
  // The KLDS tables in the order the create tool makes them.
  const QStringList klds = split(
      "CLIENTID CLIENT DEPEND LCLIENT FMEMBERS CNOTE POLICY PCOMM PCOMML ANNUITY AIXALLOC "
      "AIXDESC ACOMM ACOMML ADEPOSIT ARHIST STOCK SCOMM SCOMML SDEPOSIT SPHIST OASSETS AGENTAPP "
      "COMAGENT COMPANY PTYPE ANOTE QDIAL QWRITE TAGS PPAY PCRD MAILLIST LETTERQ LABELQ "
      "ENVELOPQ VANN VANNSA VANNTX VLIFE VLIFESA VLIFETX PRBALHST DSTSPHST UNDERW UWTYPES",
      ' ');
  struct Case {
    Database db;
    QStringList names;
    QList<int> gaugeAfter;  // the gauge value after each table
  };
  // The gauge moves by 10 after each of ten groups and not after the last.
  QList<int> kldsGauge;
  // The tables that end each of the ten groups.
  const QSet<QString> groupEnds = {"CNOTE", "PCOMML", "ARHIST", "SPHIST", "PTYPE",
                                   "QWRITE", "MAILLIST", "ENVELOPQ", "VANNTX", "VLIFETX"};
  int g = 0;
  // Running gauge: 0 through FMEMBERS, 10 at CNOTE, 20 at PCOMML and so on up to 100 at VLIFETX.
  // The trailing PRBALHST to UWTYPES stay at 100.
  for (const QString& n : klds) kldsGauge << (g += groupEnds.contains(n) ? 10 : 0);
  const Case cases[] = {
      {Database::KLDS, klds, kldsGauge},
      {Database::CONTACT, {"ACTIVITY", "ADESCR"}, {50, 100}},
      {Database::IMAGING, {"CIMAGE"}, {100}},
      {Database::SHARED, {"RECCODE", "ICLASS", "CUSIP", "ZIPCODE"}, {25, 50, 75, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(DatabaseAlias(c.db).toStdString());
    // The create tool's list must be as long as the full list for each of these databases, so it
    // skips none of their tables.
    const auto tables = TablesOf(c.db, Maker::CreateTool);
    EXPECT_EQ(TablesOf(c.db).size(), tables.size());
    QStringList names;
    QList<int> gauge;
    int sum = 0;
    for (const TableDef* t : tables) {
      names << t->name;
      // Adds each table's gaugeStep to a running total; SHARED's four steps of 25 give 25, 50, 75,
      // 100.
      gauge << (sum += t->gaugeStep);
    }
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(gauge, c.gaugeAfter);
  }
  // KLDS has 46 tables. MM and DST have none listed. The SYS tables come only from the installer:
  // five, and none from the create tool.
  EXPECT_EQ(TablesOf(Database::KLDS).size(), 46u);
  EXPECT_TRUE(TablesOf(Database::MM).empty());
  EXPECT_TRUE(TablesOf(Database::DST).empty());
  EXPECT_EQ(TablesOf(Database::SYS, Maker::Installer).size(), 5u);
  EXPECT_EQ(TablesOf(Database::SYS, Maker::CreateTool).size(), 0u);
}

TEST(TableCatalogue, ContactTablesPlaceTheirLastColumnsDifferently) {
  // Positions (1-based) in CLIENT, DEPEND and LCLIENT; 0 where a table lacks it.
  struct Pos {
    const char* field;
    int client, depend, lclient;
  };
  // Positions are 1-based, with 0 for a column the table lacks. The check adds 1 to columnIndex,
  // which therefore must be -1 for a missing column.
  const Pos positions[] = {
      {"ClientID", 1, 1, 1},          {"Title", 44, 44, 44},
      {"Relationship", 0, 45, 45},    {"Profile", 0, 46, 46},
      {"PrintAltAddress", 45, 0, 47}, {"LastChanged", 46, 47, 48},
      {"SearchName", 47, 48, 49},     {"AgentName", 48, 49, 50},
      {"AgentNo", 49, 50, 51},        {"TaxId", 50, 51, 52},
      {"IsDstAcct", 51, 52, 53},      {"Status", 52, 53, 54},
      {"SocialCode", 53, 54, 55},     {"StateCode", 54, 55, 56},
      {"Assistant", 55, 57, 57},      {"BestCallTime", 56, 56, 58},
      {"DriversLic", 57, 60, 59},     {"County", 58, 61, 60},
      {"EmployDate", 59, 58, 61},     {"TermDate", 60, 59, 62},
      {"GrossIncome", 61, 62, 63},    {"BirthState", 62, 63, 64},
      {"TimeAtAddr", 63, 64, 65},     {"PreferredPhoneName", 40, 40, 40},
  };
  const TableDef* client = FindTableDef("CLIENT");
  const TableDef* depend = FindTableDef("DEPEND");
  const TableDef* lclient = FindTableDef("LCLIENT");
  for (const Pos& p : positions) {
    SCOPED_TRACE(p.field);
    EXPECT_EQ(client->columnIndex(p.field) + 1, p.client);
    EXPECT_EQ(depend->columnIndex(p.field) + 1, p.depend);
    EXPECT_EQ(lclient->columnIndex(p.field) + 1, p.lclient);
  }
  // The first 44 columns agree in name and type in all three.
  for (int i = 0; i < 44; ++i) {
    EXPECT_EQ(client->columns[size_t(i)].name, lclient->columns[size_t(i)].name);
    EXPECT_EQ(client->columns[size_t(i)].type, depend->columns[size_t(i)].type);
  }
  // A column present in two of them has one type everywhere.
  for (const Column& c : lclient->columns) {
    if (const Column* d = depend->column(c.name)) EXPECT_EQ(d->type, c.type) << c.name.toStdString();
    if (const Column* d = client->column(c.name)) EXPECT_EQ(d->type, c.type) << c.name.toStdString();
  }
}

TEST(TableCatalogue, DeclaredTypesAreTheLayoutsOwn) {
  struct Typed {
    const char* table;
    int position;  // 1-based
    const char* name;
    const char* type;
  };
  // Positions are 1-based. The declared types are kept exactly as text, for example NUMERIC(3,4)
  // or BLOB(20,2).
  const Typed typed[] = {
      {"CLIENTID", 5, "Last5", "INTEGER"},
      {"CLIENT", 33, "Weight", "SMALLINT"},
      {"CLIENT", 61, "GrossIncome", "MONEY"},
      {"CNOTE", 4, "NoteText", "BLOB(40)"},
      {"FMEMBERS", 7, "Address1", "CHAR(40)"},
      {"POLICY", 31, "Riders", "BLOB(20)"},
      {"ANNUITY", 28, "SCharge10", "NUMERIC(3,4)"},
      {"ANNUITY", 33, "SCharge11", "NUMERIC(3,4)"},
      {"ANNUITY", 43, "SubType", "CHAR(1)"},
      {"STOCK", 53, "POP", "NUMERIC(4,6)"},
      {"STOCK", 55, "ADAmount", "NUMERIC(6,2)"},
      {"PCOMM", 48, "OrLs_y1", "NUMERIC(3,4)"},
      {"PCOMM", 59, "OrAddlSum_y1", "NUMERIC(3,4)"},
      {"PCOMML", 21, "FlatRate", "MONEY"},
      {"SCOMM", 23, "TwelveB1Fees", "NUMERIC(3,4)"},
      {"SCOMML", 32, "Or_y10plus", "NUMERIC(3,4)"},
      {"ADEPOSIT", 5, "UniqueID", "AUTOINC"},
      {"ADEPOSIT", 7, "Mode", "CHAR(14)"},
      {"SDEPOSIT", 22, "PenWHRate", "NUMERIC(6,10)"},
      {"VANNSA", 10, "UnitValue", "NUMERIC(6,6)"},
      {"VLIFESA", 11, "FixedAcct", "BOOLEAN"},
      {"VANN", 44, "Sc15", "NUMERIC(3,4)"},
      {"VLIFE", 32, "Sc1", "NUMERIC(3,4)"},
      {"PRBALHST", 13, "Units", "NUMERIC(10,4)"},
      {"ARHIST", 2, "PriceChangeTime", "TIME"},
      {"PPAY", 3, "DateEntered", "TIMESTAMP"},
      {"PCRD", 16, "Data", "BLOB(10)"},
      {"LABELQ", 2, "UniqueId", "AUTOINC"},
      {"DSTSPHST", 6, "DDR", "NUMERIC(6,9)"},
      {"CIMAGE", 8, "ImagePath", "CHAR(255)"},
      {"CIMAGE", 11, "ImageStore", "BLOB(20,2)"},
      {"COMPANY", 34, "PreferredPhoneName", "CHAR(1)"},
      {"CUSIP", 5, "MgmtName", "CHAR(45)"},
      {"REPORT", 7, "TopMargin", "FLOAT"},
      {"BROKERS", 26, "Extra10", "BOOLEAN"},
      {"MassMailTable", 1, "ClientID", "AUTOINC"},
      {"MassMailTable", 24, "Comments", "BLOB(20)"},
  };
  for (const Typed& t : typed) {
    SCOPED_TRACE(std::string(t.table) + "." + t.name);
    const TableDef* def = FindTableDef(t.table);
    ASSERT_NE(def, nullptr);
    // Checks that the position is in range before indexing columns.
    ASSERT_LE(t.position, def->columnCount());
    EXPECT_EQ(def->columns[size_t(t.position - 1)].name, QString::fromLatin1(t.name));
    EXPECT_EQ(def->columns[size_t(t.position - 1)].type, QString::fromLatin1(t.type));
  }
}

TEST(TableCatalogue, EveryEntryIsWellFormed) {
  // The accepted type texts. BLOB may carry a second single digit, as in BLOB(20,2).
  static const QRegularExpression typeRe(QStringLiteral(
      R"(^(CHAR\(\d+\)|SMALLINT|INTEGER|AUTOINC|NUMERIC\(\d+,\d+\)|MONEY|FLOAT|BOOLEAN|DATE|TIME|TIMESTAMP|BLOB\(\d+(,\d)?\))$)"));
  std::vector<const TableDef*> all;
  for (const TableDef& t : AllTables()) all.push_back(&t);
  // The mass-mail template is added here so its columns and indexes are checked too.
  all.push_back(&MassMailTableDef());
  for (const TableDef* t : all) {
    SCOPED_TRACE(t->name.toStdString());
    // Only non-template tables must have upper-case names of at most 8 characters; the template's
    // name is neither.
    if (!t->isTemplate) {
      EXPECT_LE(t->name.size(), 8);
      EXPECT_EQ(t->name, t->name.toUpper());
    }
    QSet<QString> seen;
    for (const Column& c : t->columns) {
      EXPECT_TRUE(typeRe.match(c.type).hasMatch()) << c.name.toStdString() << " " << c.type.toStdString();
      // Duplicate column names are caught regardless of case.
      EXPECT_FALSE(seen.contains(c.name.toLower())) << c.name.toStdString();
      seen.insert(c.name.toLower());
    }
    for (const Index& ix : t->indexes) EXPECT_TRUE(ix.name.startsWith(QLatin1String("By")));
  }
  EXPECT_TRUE(MassMailTableDef().isTemplate);
  // Lookup ignores case, the template included, and returns null for an unknown name.
  EXPECT_EQ(FindTableDef("massmailtable"), &MassMailTableDef());
  EXPECT_EQ(FindTableDef("client"), FindTableDef("CLIENT"));
  EXPECT_EQ(FindTableDef("NOSUCH"), nullptr);
}

TEST(TableCatalogue, SeedRowsAndLookups) {
  // CLIENTID is seeded with exactly one row, holding 0 in each of its five columns.
  const TableDef* counter = FindTableDef("CLIENTID");
  ASSERT_EQ(counter->seedRows.size(), 1u);
  EXPECT_EQ(counter->seedColumns, QStringList({"LastClientID", "Last2", "Last3", "Last4", "Last5"}));
  for (const QVariant& v : counter->seedRows[0]) EXPECT_EQ(v.toInt(), 0);

  const TableDef* ways = FindTableDef("MAILLIST");
  QStringList names;
  // MAILLIST's seed rows in order, taken from the first value of each row.
  for (const QVariantList& row : ways->seedRows) names << row.value(0).toString();
  EXPECT_EQ(names, QStringList({"Airborne", "Courier", "Federal Express", "Messenger", "UPS",
                                "USPS Express", "USPS First Class", "USPS Priority"}));
  // No other table in the catalogue carries seed rows.
  for (const TableDef& t : AllTables())
    if (t.name != QLatin1String("CLIENTID") && t.name != QLatin1String("MAILLIST"))
      EXPECT_TRUE(t.seedRows.empty()) << t.name.toStdString();

  Database db{};
  // Alias lookup ignores case and returns false for an unknown alias.
  EXPECT_TRUE(DatabaseFromAlias("dbshared", db));
  EXPECT_EQ(db, Database::SHARED);
  EXPECT_FALSE(DatabaseFromAlias("dbNONE", db));
  EXPECT_EQ(DatabaseFolderKey(Database::CONTACT), QStringLiteral("Contact"));

  const TableDef* depend = FindTableDef("DEPEND");
  // DEPEND has no ByPreferredPhone, so ByNameSound is at zero-based index 3 there and at 4 in
  // CLIENT. The lower-case name shows that the lookup ignores case.
  EXPECT_EQ(depend->indexNumber("bynamesound"), 3);  // one lower than in CLIENT
  EXPECT_EQ(FindTableDef("CLIENT")->indexNumber("ByNameSound"), 4);
  EXPECT_EQ(FindTableDef("PCRD")->primaryKeyText(),
            QStringLiteral("ClientID;DependentID;SequenceNo;DateRecv;DateEntered"));
}

TEST(TableCatalogue, CreatingStatementsListColumnsThenKey) {
  const TableDef* cnote = FindTableDef("CNOTE");
  // Column lines come first with their declared types, then the key joined by commas with no
  // spaces.
  EXPECT_EQ(cnote->createTableSql(),
            QStringLiteral("CREATE TABLE \"CNOTE\" (\n"
                           "  ClientID INTEGER,\n"
                           "  DependentID SMALLINT,\n"
                           "  NoteDesc CHAR(40),\n"
                           "  NoteText BLOB(40),\n"
                           "  KeyWords CHAR(64),\n"
                           "  PRIMARY KEY (ClientID,DependentID,NoteDesc))"));
  // A table without a key ends right after its last column, with no PRIMARY KEY clause.
  EXPECT_TRUE(FindTableDef("CLIENTID")->createTableSql().endsWith("Last5 INTEGER)"));
  // Index 1 of CUSIP is ByMgmtName, built on MgmtName then FundName.
  EXPECT_EQ(FindTableDef("CUSIP")->createIndexSql(1),
            QStringLiteral("CREATE INDEX ByMgmtName ON \"CUSIP\"\n(MgmtName,FundName)"));
  // The template takes its table name as an argument, and a name with a space is kept inside the
  // quotes.
  EXPECT_TRUE(MassMailTableDef().createTableSql("Leads 2024").startsWith(
      "CREATE TABLE \"Leads 2024\" (\n  ClientID AUTOINC,"));
}

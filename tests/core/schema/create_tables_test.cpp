// Making the catalogue's tables in a folder: everything on an empty folder,
// nothing on a complete one, only what is missing on a partial one.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>

#include "core/schema/create_tables.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "support/temp_dir.h"

using namespace schema;

namespace {

// Name and content hash of every file below a folder, to tell "nothing
// changed" from "something was rewritten".
QMap<QString, QByteArray> snapshot(const QString& folder) {
  QMap<QString, QByteArray> out;
  QDirIterator it(folder, QDir::Files | QDir::Hidden);
  while (it.hasNext()) {
    const QString path = it.next();
    // The folder's lock registry records who works there, not table contents.
    if (QFileInfo(path).fileName().startsWith(QLatin1String(".corvanta.lck"))) continue;
    out.insert(QFileInfo(path).fileName(),
               QCryptographicHash::hash(readFileBytes(path), QCryptographicHash::Md5));
  }
  return out;
}

// Opens the table just long enough to read RecordCount and closes it again, so a later exclusive
// open in the same test is not blocked by this reader.
int rowCount(const QString& folder, const QString& table) {
  TTable t;
  t.setDatabaseName(folder);
  t.setTableName(table);
  t.Open();
  const int n = t.RecordCount();
  t.Close();
  return n;
}

// Errors from ExecSQL are not caught here, so EDatabaseError reaches the caller; the restored-key
// test relies on that.
void execSql(const QString& folder, const QString& sql) {
  TQuery q;
  q.setDatabaseName(folder);
  q.setSQL(sql);
  q.ExecSQL();
}

// Keeps the order of the names given, so CreateTables visits the definitions in exactly that
// order.
std::vector<const TableDef*> defs(std::initializer_list<const char*> names) {
  std::vector<const TableDef*> out;
  for (const char* n : names) out.push_back(FindTableDef(n));
  return out;
}

// Runs the sqlite3 command-line client on a file; its standard output.
QString sqlite3(const QString& file, const QString& sql) {
  // Passing the file and the statement as separate arguments avoids any shell quoting. Standard
  // error is appended to the output so that a failing query's message appears in the assertion
  // text. If the client runs past 20 seconds, a marker string is returned instead.
  QProcess p;
  p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), file, sql});
  if (!p.waitForFinished(20000)) return QStringLiteral("<sqlite3 did not finish>");
  return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

// Each test gets a fresh temporary folder, so no test sees files left by another.
class CreateTablesTest : public ::testing::Test {
 protected:
  TempDir tmp;
  QString folder() const { return tmp.path(); }
};

}  // namespace

TEST_F(CreateTablesTest, EmptyFolderGetsEveryTableIndexAndSeedRowAndASecondRunChangesNothing) {
  // Each database gets its own subfolder named by its alias, so the four runs never share or
  // overwrite files.
  for (Database db : {Database::KLDS, Database::CONTACT, Database::IMAGING, Database::SHARED}) {
    SCOPED_TRACE(DatabaseAlias(db).toStdString());
    const QString dir = tmp.mkdir(DatabaseAlias(db));
    QStringList done;
    const CreateResult first =
        CreateTables(dir, db, [&](const TableDef& t) { done << t.name; });

    QStringList expected;
    // The callback must fire once per table of the database, in the order of TablesOf for the
    // create tool, on an empty folder.
    for (const TableDef* t : TablesOf(db, Maker::CreateTool)) expected << t->name;
    EXPECT_EQ(done, expected);
    EXPECT_EQ(first.tablesMade, expected);
    // The key clause of CREATE TABLE makes the primary index: nothing to rebuild.
    for (const QString& ix : first.indexesMade) EXPECT_TRUE(ix.contains(".XG")) << ix.toStdString();

    for (const TableDef* t : TablesOf(db, Maker::CreateTool)) {
      SCOPED_TRACE(t->name.toStdString());
      EXPECT_TRUE(QFileInfo::exists(dir + "/" + t->name + ".DB"));
      TTable table;
      table.setDatabaseName(dir);
      table.setTableName(t->name);
      // A primary index exists exactly when the definition names a key, and is absent when the key
      // list is empty.
      EXPECT_EQ(table.hasPrimaryIndex(), !t->primaryKey.isEmpty());
      for (int n = 0; n < int(t->indexes.size()); ++n) EXPECT_TRUE(table.hasIndex(n)) << n;
      // Checking slots 0 to n-1 present and slot n absent proves there are exactly n secondary
      // indexes; for three indexes, slots 0, 1 and 2 exist and slot 3 does not.
      EXPECT_FALSE(table.hasIndex(int(t->indexes.size())));
      table.Open();
      // ASSERT rather than EXPECT, so the loop below never reads past a shorter field list.
      ASSERT_EQ(table.FieldDefs().Count(), t->columnCount());
      for (int i = 0; i < t->columnCount(); ++i) {
        EXPECT_EQ(table.FieldDefs()[i].Name, t->columns[size_t(i)].name);
        // Compares the declared type text, not just the field kind, so a column declared with a
        // different width or spelling fails here.
        EXPECT_EQ(table.FieldDefs()[i].Declared, t->columns[size_t(i)].type)
            << t->columns[size_t(i)].name.toStdString();
      }
      // A freshly made table holds exactly its seed rows, and tables without seeds are empty.
      EXPECT_EQ(table.RecordCount(), int(t->seedRows.size()));
      table.Close();
    }

    const auto before = snapshot(dir);
    QStringList again;
    // On a complete folder the callback still visits every table, but the result reports nothing
    // made and the file hashes must match the earlier snapshot.
    const CreateResult second = CreateTables(dir, db, [&](const TableDef& t) { again << t.name; });
    EXPECT_EQ(again, expected);
    EXPECT_FALSE(second.changedAnything());
    EXPECT_TRUE(second.tablesMade.isEmpty());
    EXPECT_TRUE(second.indexesMade.isEmpty());
    EXPECT_EQ(snapshot(dir), before);
  }
}

TEST_F(CreateTablesTest, SeedRowsCounterAtZeroAndWaysOfSendingInNameOrder) {
  CreateTables(folder(), defs({"CLIENTID", "MAILLIST"}));
  TTable counter;
  counter.setDatabaseName(folder());
  counter.setTableName("CLIENTID");
  counter.Open();
  ASSERT_EQ(counter.RecordCount(), 1);
  // All five counters must be present and zero rather than null.
  for (const char* f : {"LastClientID", "Last2", "Last3", "Last4", "Last5"}) {
    EXPECT_FALSE(counter.FieldByName(f)->IsNull()) << f;
    EXPECT_EQ(counter.FieldByName(f)->AsInteger(), 0) << f;
  }
  counter.Close();

  TTable ways;
  ways.setDatabaseName(folder());
  ways.setTableName("MAILLIST");
  ways.Open();
  QStringList names;
  // Rows are read in table order; the expected list is sorted by Name, so the seeds must come back
  // in that order.
  for (ways.First(); !ways.Eof(); ways.Next()) names << ways.FieldByName("Name")->AsString();
  EXPECT_EQ(names, QStringList({"Airborne", "Courier", "Federal Express", "Messenger", "UPS",
                                "USPS Express", "USPS First Class", "USPS Priority"}));
}

TEST_F(CreateTablesTest, EmptiedOrEditedSeedTablesAreLeftAlone) {
  CreateTables(folder(), defs({"CLIENTID", "MAILLIST"}));
  // Emptying the counter table, then keeping one way and adding another, leaves a folder whose
  // rows differ from the seeds while every table still exists.
  execSql(folder(), "DELETE FROM CLIENTID");
  execSql(folder(), "DELETE FROM MAILLIST WHERE Name <> \"UPS\"");
  execSql(folder(), "INSERT INTO MAILLIST (Name) VALUES (\"Carrier Pigeon\")");

  const CreateResult r = CreateTables(folder(), defs({"CLIENTID", "MAILLIST"}));
  EXPECT_FALSE(r.changedAnything());
  EXPECT_EQ(rowCount(folder(), "CLIENTID"), 0);
  // One kept row plus one inserted row gives 2. A second run neither re-seeds nor trims a table
  // that already exists.
  EXPECT_EQ(rowCount(folder(), "MAILLIST"), 2);
}

TEST_F(CreateTablesTest, LostPrimaryIndexIsAddedBackAndTheRowsStay) {
  CreateTables(folder(), defs({"CNOTE"}));
  // Two notes for the same client and dependent, told apart only by their descriptions.
  execSql(folder(), "INSERT INTO CNOTE (ClientID, DependentID, NoteDesc) VALUES (1, 0, \"First\")");
  execSql(folder(), "INSERT INTO CNOTE (ClientID, DependentID, NoteDesc) VALUES (1, 0, \"Second\")");
  {
    TTable t;
    t.setDatabaseName(folder());
    t.setTableName("CNOTE");
    // The table is opened exclusively before an index is dropped; the DEPEND test below shows that
    // index work needs the table to itself.
    t.setExclusive(true);
    t.Open();
    // Dropping with no index name removes the primary index, as the assert after Close confirms.
    t.DeleteIndex(QString());
    t.Close();
    ASSERT_FALSE(t.hasPrimaryIndex());
  }

  const CreateResult r = CreateTables(folder(), defs({"CNOTE"}));
  EXPECT_TRUE(r.tablesMade.isEmpty());
  // The table is not remade; only its primary index comes back, reported as the table name plus
  // PX.
  EXPECT_EQ(r.indexesMade, QStringList({"CNOTE.PX"}));
  TTable t;
  t.setDatabaseName(folder());
  t.setTableName("CNOTE");
  EXPECT_TRUE(t.hasPrimaryIndex());
  EXPECT_EQ(rowCount(folder(), "CNOTE"), 2);
  // The key is in force again: a second note of the same title is refused.
  EXPECT_THROW(execSql(folder(), "INSERT INTO CNOTE (ClientID, DependentID, NoteDesc) "
                                 "VALUES (1, 0, \"first\")"),
               EDatabaseError);
}

TEST_F(CreateTablesTest, OnlyTheMissingSecondOfThreeIndexesIsRebuilt) {
  CreateTables(folder(), defs({"UNDERW"}));
  {
    TTable t;
    t.setDatabaseName(folder());
    t.setTableName("UNDERW");
    t.setExclusive(true);
    t.Open();
    // ByStartDate sits in slot 1 of UNDERW's three secondary indexes.
    t.DeleteIndex("ByStartDate");
    t.Close();
    ASSERT_TRUE(t.hasIndex(0));
    ASSERT_FALSE(t.hasIndex(1));
    ASSERT_TRUE(t.hasIndex(2));
  }
  const CreateResult r = CreateTables(folder(), defs({"UNDERW"}));
  // Only the missing slot is rebuilt, named by its slot number as XG1, with a single statement;
  // slots 0 and 2 are left alone.
  EXPECT_EQ(r.indexesMade, QStringList({"UNDERW.XG1"}));
  EXPECT_EQ(r.statements, 1);

  TTable t;
  t.setDatabaseName(folder());
  t.setTableName("UNDERW");
  EXPECT_TRUE(t.hasIndex(0));
  EXPECT_TRUE(t.hasIndex(1));
  EXPECT_TRUE(t.hasIndex(2));
  EXPECT_FALSE(t.hasIndex(3));
  t.Open();
  const TIndexDef* ix = t.IndexDefs().Find("ByStartDate");
  ASSERT_NE(ix, nullptr);
  // The rebuilt index returns to its original slot with its original field list.
  EXPECT_EQ(ix->Slot, 1);
  EXPECT_EQ(ix->FieldList(), QStringList({"StartDate"}));
}

TEST_F(CreateTablesTest, MissingFolderFailsWithTheEnginesMessageAndMakesNothing) {
  // Two levels below the temporary folder that do not exist, so nothing along the path can be
  // opened.
  const QString missing = folder() + "/no/such/folder";
  QStringList done;
  try {
    CreateTables(missing, Database::SHARED, [&](const TableDef& t) { done << t.name; });
    // Reached only if CreateTables returned without throwing.
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Message().startsWith(kMsgPathNotFound)) << e.Message().toStdString();
  }
  EXPECT_TRUE(done.isEmpty());
  // The run fails before any table is visited and does not create the missing folders.
  EXPECT_FALSE(QFileInfo::exists(folder() + "/no"));
  EXPECT_TRUE(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(CreateTablesTest, FirstRefusalEndsTheRunAndKeepsWhatWasMade) {
  // DEPEND without its primary index, held open by another user: adding the
  // index needs the table to itself, so the run stops there.
  CreateTables(folder(), defs({"DEPEND"}));
  // The holder is declared outside the block and opened only after the primary index is gone, so
  // the rebuild during the KLDS run cannot get the table to itself.
  TTable holder;
  holder.setDatabaseName(folder());
  holder.setTableName("DEPEND");
  {
    TTable t;
    t.setDatabaseName(folder());
    t.setTableName("DEPEND");
    t.setExclusive(true);
    t.Open();
    t.DeleteIndex(QString());
    t.Close();
  }
  holder.Open();
  // Do not wait long for the other user to let go.
  const int busyTimeout = Session.BusyTimeout();
  Session.setBusyTimeout(100);

  QStringList done;
  EXPECT_THROW(CreateTables(folder(), Database::KLDS, [&](const TableDef& t) { done << t.name; }),
               EDatabaseError);
  // Only tables finished before the refusal reach the callback. The refused table is not listed,
  // and nothing after it is made.
  EXPECT_EQ(done, QStringList({"CLIENTID", "CLIENT"}));
  EXPECT_TRUE(QFileInfo::exists(folder() + "/CLIENT.DB"));
  EXPECT_FALSE(QFileInfo::exists(folder() + "/LCLIENT.DB"));
  holder.Close();
  Session.setBusyTimeout(busyTimeout);

  // Running again goes on from where it stopped.
  const CreateResult r = CreateTables(folder(), Database::KLDS);
  EXPECT_EQ(r.tablesMade.first(), QStringLiteral("LCLIENT"));
  EXPECT_EQ(r.indexesMade.first(), QStringLiteral("DEPEND.PX"));
  EXPECT_EQ(rowCount(folder(), "CLIENTID"), 1);
}

TEST_F(CreateTablesTest, TableFilesOpenInTheSqliteClientWithTheirColumnsAndIndexes) {
  // Skips rather than fails on machines without the client on the path.
  if (QStandardPaths::findExecutable("sqlite3").isEmpty()) GTEST_SKIP() << "no sqlite3 client";
  CreateTables(folder(), Database::SHARED);
  // Covers both forms of the call: a whole database, and definitions picked by name.
  CreateTables(folder(), defs({"CLIENT", "CIMAGE", "ACTIVITY"}));
  for (const char* name : {"CUSIP", "ZIPCODE", "CLIENT", "CIMAGE", "ACTIVITY"}) {
    SCOPED_TRACE(name);
    const TableDef* t = FindTableDef(name);
    const QString file = folder() + "/" + name + ".DB";
    // The one data table inside the file, whatever the layer calls it.
    const QString inner =
        sqlite3(file, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE "
                      "'sqlite_%' ORDER BY rowid LIMIT 1")
            .trimmed();
    ASSERT_FALSE(inner.isEmpty());
    const QStringList cols =
        sqlite3(file, QStringLiteral("SELECT name || ' ' || type FROM pragma_table_info('%1')").arg(inner))
            .split('\n', Qt::SkipEmptyParts);
    QStringList want;
    for (const Column& c : t->columns) want << c.name + " " + c.type;
    EXPECT_EQ(cols, want);
    // The client's listing of index names is matched without regard to case.
    const QString indexes = sqlite3(file, ".indexes");
    for (const Index& ix : t->indexes)
      EXPECT_TRUE(indexes.contains(ix.name, Qt::CaseInsensitive)) << ix.name.toStdString() << "\n"
                                                                  << indexes.toStdString();
    // integrity_check prints exactly "ok" for an undamaged file.
    EXPECT_TRUE(sqlite3(file, "PRAGMA integrity_check").trimmed() == "ok");
  }
}

TEST_F(CreateTablesTest, SystemTablesAndMailingListsComeFromTheSameDefinitions) {
  const auto installed = TablesOf(Database::SYS, Maker::Installer);
  const CreateResult r = CreateTables(folder(), installed);
  // The installer's set for the system database is exactly these five tables, in this order.
  EXPECT_EQ(r.tablesMade, QStringList({"AGENT", "LABELS", "ENVELOPE", "REPORT", "REPORT1"}));
  TTable agent;
  agent.setDatabaseName(folder());
  agent.setTableName("AGENT");
  EXPECT_FALSE(agent.hasPrimaryIndex());
  agent.Open();
  // The column layout must yield a graphic field here and a float field for LabelHeight below.
  EXPECT_EQ(agent.FieldByName("Signature")->DataType(), ftGraphic);
  agent.Close();
  TTable labels;
  labels.setDatabaseName(folder());
  labels.setTableName("LABELS");
  labels.Open();
  EXPECT_EQ(labels.FieldByName("LabelHeight")->DataType(), ftFloat);
  labels.Close();

  // A mailing list: the layout under a name the user chose, blanks and all.
  CreateResult list;
  // EnsureTable reports into the result passed in. The extra argument gives the table a name of
  // its own, containing a space.
  EnsureTable(folder(), MassMailTableDef(), list, "Leads 2024");
  EXPECT_EQ(list.tablesMade, QStringList({"Leads 2024"}));
  TTable leads;
  leads.setDatabaseName(folder());
  leads.setTableName("Leads 2024");
  EXPECT_TRUE(leads.Exists());
  EXPECT_TRUE(leads.hasPrimaryIndex());
  EXPECT_TRUE(leads.hasIndex(2));
  leads.Open();
  EXPECT_EQ(leads.FieldByName("ClientID")->DataType(), ftAutoInc);
  // The chosen name carries the full layout: an autoincrement key, a primary index, a slot-2 index
  // and 24 fields.
  EXPECT_EQ(leads.FieldCount(), 24);
}

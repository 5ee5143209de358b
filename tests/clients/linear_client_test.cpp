#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QThread>
#include <QListWidget>
#include <QPushButton>

#include "clients/client_commands.h"
#include "clients/contact_key.h"
#include "core/main/main_window.h"
#include "platform/db/database.h"
#include "clients/linear_client.h"
#include "clients/next_client_id_dialog.h"
#include "core/schema/create_tables.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/win/ini_file.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

class LinearClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<const schema::TableDef*> defs;
    for (const char* n : {"CLIENT", "DEPEND", "LCLIENT", "CLIENTID"})
      defs.push_back(schema::FindTableDef(n));
    schema::CreateTables(dir.path(), defs);
    for (TTable* t : {&client, &depend, &lclient}) t->setDatabaseName(dir.path());
    client.setTableName("CLIENT");
    depend.setTableName("DEPEND");
    lclient.setTableName("LCLIENT");
    client.Open();
    depend.Open();
  }

  // Posts a client row the way the client window does and mirrors it.
  void addClient(int id, const QString& last, const QString& first, const QString& mi,
                 const QString& company = QString(), bool mirror = true) {
    client.Append();
    client.FieldByName("ClientID")->setAsInteger(id);
    client.FieldByName("DependentID")->setAsInteger(0);
    client.FieldByName("LastName")->setAsString(last);
    client.FieldByName("FirstName")->setAsString(first);
    client.FieldByName("MI")->setAsString(mi);
    client.FieldByName("Company")->setAsString(company);
    client.FieldByName("City")->setAsString("Springfield");
    client.FieldByName("PrintAltAddress")->setAsBoolean(true);
    client.FieldByName("DOB")->setAsDate(QDate(1960, 2, 29));
    ApplyContactNameRules(client, true);
    client.Post();
    if (mirror) UpdateLClient(client, lclient, ulInsert);
  }
  void addDependent(int id, int dep, const QString& last, const QString& first,
                    const QString& relationship = "Spouse", bool mirror = true) {
    depend.Append();
    depend.FieldByName("ClientID")->setAsInteger(id);
    depend.FieldByName("DependentID")->setAsInteger(dep);
    depend.FieldByName("LastName")->setAsString(last);
    depend.FieldByName("FirstName")->setAsString(first);
    depend.FieldByName("Relationship")->setAsString(relationship);
    ApplyContactNameRules(depend, false);
    depend.Post();
    if (mirror) UpdateLClient(depend, lclient, ulInsert);
  }

  // Every LCLIENT row as text, in key order.
  QStringList dumpLClient() {
    QStringList rows;
    TTable t;
    t.setDatabaseName(dir.path());
    t.setTableName("LCLIENT");
    t.Open();
    for (t.First(); !t.Eof(); t.Next()) {
      QStringList vals;
      for (const QString& c : LClientColumns()) {
        TField* f = t.FieldByName(c);
        // An empty Boolean and false read the same for every reader.
        vals << (f->DataType() == ftBoolean ? QString(f->AsBoolean() ? "T" : "F") : f->AsString());
      }
      rows << vals.join('|');
    }
    return rows;
  }

  TempDir dir;
  TTable client, depend, lclient;
};

}  // namespace

TEST_F(LinearClientTest, InsertUpdateDeleteKeepTheMirror) {
  addClient(1, "Smith", "John", "Q");
  addDependent(1, 1, "Smith", "Mary");
  lclient.Open();
  ASSERT_TRUE(lclient.FindKey({1, 0}));
  EXPECT_EQ(lclient.FieldByName("SearchName")->AsString(), "Smith John Q");
  EXPECT_EQ(lclient.FieldByName("NameMetaCode")->AsString(), "S530");
  EXPECT_TRUE(lclient.FieldByName("PrintAltAddress")->AsBoolean());
  EXPECT_TRUE(lclient.FieldByName("Relationship")->IsNull());
  EXPECT_EQ(lclient.FieldByName("DOB")->AsDate(), QDate(1960, 2, 29));
  ASSERT_TRUE(lclient.FindKey({1, 1}));
  EXPECT_EQ(lclient.FieldByName("Relationship")->AsString(), "Spouse");
  EXPECT_FALSE(lclient.FieldByName("PrintAltAddress")->AsBoolean());

  // Update copies the new values; the table's own sort order is kept.
  lclient.setIndexName("BySearchName");
  ASSERT_TRUE(client.FindKey({1, 0}));
  client.Edit();
  client.FieldByName("City")->setAsString("Shelbyville");
  client.Post();
  UpdateLClient(client, lclient, ulUpdate);
  EXPECT_EQ(lclient.IndexName(), "BySearchName");
  EXPECT_EQ(lclient.Lookup("ClientID;DependentID", {1, 0}, "City").toString(), "Shelbyville");

  // Update and delete of a key without an LCLIENT row do nothing.
  addClient(2, "Jones", "Al", "", "", /*mirror=*/false);
  UpdateLClient(client, lclient, ulUpdate);
  UpdateLClient(client, lclient, ulDelete);
  EXPECT_EQ(lclient.RecordCount(), 2);

  // Insert of an existing key fails with the key violation and adds nothing.
  ASSERT_TRUE(client.FindKey({1, 0}));
  lclient.Close();
  EXPECT_THROW(UpdateLClient(client, lclient, ulInsert), EDatabaseError);
  EXPECT_FALSE(lclient.Active()) << "a table it opened is closed again";

  ASSERT_TRUE(depend.FindKey({1, 1}));
  UpdateLClient(depend, lclient, ulDelete);
  EXPECT_EQ(dumpLClient().size(), 1);
}

TEST_F(LinearClientTest, MemberListShowsClientThenDependentsBySearchName) {
  addClient(5, "Smith", "John", "");
  addDependent(5, 1, "Smith", "Zoe");
  addDependent(5, 2, "Adams", "Bob", "Child");
  addClient(6, "", "", "", "Acme Inc");
  QListWidget list;
  FillMemberList(&list, dir.path(), 5, 0);
  ASSERT_EQ(list.count(), 3);
  EXPECT_EQ(list.item(0)->text(), "Smith, John ");
  EXPECT_EQ(list.item(1)->text(), "Adams, Bob ");
  EXPECT_EQ(list.item(2)->text(), "Smith, Zoe ");
  const auto key = list.item(1)->data(Qt::UserRole).value<TContactKey>();
  EXPECT_EQ(key.ClientID, 5);
  EXPECT_EQ(key.DependentID, 2);

  list.clear();
  FillMemberList(&list, dir.path(), 6, 0);
  ASSERT_EQ(list.count(), 1);
  EXPECT_EQ(list.item(0)->text(), "Acme Inc");

  // A client whose own LCLIENT row is missing yields only the dependents.
  lclient.Open();
  ASSERT_TRUE(lclient.FindKey({5, 0}));
  lclient.Delete();
  list.clear();
  FillMemberList(&list, dir.path(), 5, 0);
  EXPECT_EQ(list.count(), 2);
}

TEST_F(LinearClientTest, RebuildMatchesIncrementalUpkeepAndHonoursTheGuard) {
  // 10,000 contacts kept by the incremental upkeep, written in batches so the
  // set-up does not wait on the disk for every row.
  lclient.Open();
  for (TTable* t : {&client, &depend, &lclient}) t->StartBatch();
  for (int i = 1; i <= 5000; ++i) {
    addClient(i, QString("Last%1").arg(i % 97), QString("First%1").arg(i), "M");
    addDependent(i, 1, QString("Last%1").arg(i % 97), "Kid");
  }
  for (TTable* t : {&client, &depend, &lclient}) t->CommitBatch();
  lclient.Close();
  const QStringList incremental = dumpLClient();
  ASSERT_EQ(incremental.size(), 10000);

  // Garbage in LCLIENT goes when the first rebuild empties the table first.
  lclient.Open();
  lclient.Append();
  lclient.FieldByName("ClientID")->setAsInteger(99999);
  lclient.FieldByName("DependentID")->setAsInteger(0);
  lclient.Post();
  lclient.Close();

  TIniFile startup(dir.file("STARTUP.INI"));
  EXPECT_TRUE(RebuildLinearClientTable(dir.path(), startup));
  const QStringList rebuilt = dumpLClient();
  ASSERT_EQ(rebuilt.size(), incremental.size());
  for (int i = 0; i < rebuilt.size(); ++i) ASSERT_EQ(rebuilt[i].toStdString(), incremental[i].toStdString()) << "row " << i;
  EXPECT_EQ(startup.ReadString("System", "UpdateClientRebuild", "x"), "0");
  EXPECT_EQ(startup.ReadString("System", "UpdateClientInUse", "x"), "0");

  // The in-use flag set with nobody rebuilding: the command asks, and No
  // leaves everything as it is.
  startup.WriteInteger("System", "UpdateClientInUse", 1);
  ScriptedDialogs dlg;
  TModalScript script;
  dlg.answer(mrNo);
  EXPECT_FALSE(UpdateLinearClientTable(dir.path(), startup));
  EXPECT_EQ(dlg.last(), kLinearClientRebuildLeftOver);
  EXPECT_EQ(script.shown().size(), 0);
  EXPECT_EQ(startup.ReadInteger("System", "UpdateClientInUse", 0), 1);
}

TEST_F(LinearClientTest, RebuildErrorShowsTheEngineMessageAndResetsTheGuard) {
  ScriptedDialogs dlg;
  QFile::remove(dir.file("DEPEND.DB"));
  TIniFile startup(dir.file("STARTUP.INI"));
  depend.Close();
  EXPECT_FALSE(RebuildLinearClientTable(dir.path(), startup));
  ASSERT_EQ(dlg.messages().size(), 1u);
  EXPECT_EQ(dlg.messages()[0].type, mtError);
  EXPECT_EQ(startup.ReadInteger("System", "UpdateClientInUse", 9), 0);
}

// The box runs the rebuild from its timer, and the command then says it is
// done and how many rows it wrote.
TEST_F(LinearClientTest, RebuildWindowRunsFromItsTimerAndSaysWhatItWrote) {
  ScriptedDialogs dlg;
  addClient(1, "Smith", "John", "", "", /*mirror=*/false);
  addClient(2, "Jones", "Mary", "", "", /*mirror=*/false);
  addDependent(2, 1, "Jones", "Pat", "Spouse", /*mirror=*/false);
  TIniFile startup(dir.file("STARTUP.INI"));
  TModalScript script;
  script.expect<TfmLinearClientCreate>([](TfmLinearClientCreate& box) {
    box.Timer1Timer();
    return box.ModalResult();
  });
  EXPECT_TRUE(UpdateLinearClientTable(dir.path(), startup));
  EXPECT_EQ(dumpLClient().size(), 3);
  ASSERT_EQ(dlg.messages().size(), 1u);
  EXPECT_EQ(dlg.messages()[0].type, mtInformation);
  EXPECT_EQ(dlg.last(), "Linear Client Table Updated\r3 Rows Written");
  EXPECT_EQ(LinearClientRebuildDoneText(1), "Linear Client Table Updated\r1 Row Written");
}

TEST_F(LinearClientTest, ClientIdDialogSetsTheCounter) {
  ScriptedDialogs dlg;
  {
    TfmNextClientID box(dir.path());
    box.DoCreate();
    box.show();
    EXPECT_EQ(box.db_lastclientid->text(), "0");
    box.db_lastclientid->setText("abc");
    emit box.db_lastclientid->textEdited("abc");
    box.OKBtn->click();
    EXPECT_EQ(dlg.last(), "'abc' is not a valid integer value");
    box.db_lastclientid->setText("41");
    emit box.db_lastclientid->textEdited("41");
    box.OKBtn->click();
    EXPECT_EQ(box.ModalResult(), mrOk);
  }
  TTable ids;
  ids.setDatabaseName(dir.path());
  ids.setTableName("CLIENTID");
  ids.Open();
  EXPECT_EQ(NextClientID(ids), 42);
  {
    TfmNextClientID box(dir.path());
    box.DoCreate();
    box.show();
    box.db_lastclientid->setText("7");
    emit box.db_lastclientid->textEdited("7");
    box.CancelBtn->click();
    EXPECT_EQ(box.ModalResult(), mrCancel);
  }
  EXPECT_EQ(NextClientID(ids), 43);
}

TEST_F(LinearClientTest, MainWindowCommandRebuildsUnlessAnotherWorkstationIs) {
  addClient(1, "Smith", "John", "", "", /*mirror=*/false);
  Session.AddAlias("dbKLDS", dir.path());
  TfmMain main;
  main.State.StartupIni = std::make_unique<TIniFile>(dir.file("STARTUP.INI"));
  RegisterClientCommands(main);
  main.State.StartupIni->WriteInteger("System", "UpdateClientInUse", 1);
  ScriptedDialogs dlg;
  TModalScript script;
  // A flag left behind by a rebuild that died: the command says so instead
  // of doing nothing, and goes on when the user agrees.
  dlg.answer(mrNo);
  main.Click("CreateLinearClientTable1");
  EXPECT_EQ(dlg.last(), kLinearClientRebuildLeftOver);
  EXPECT_EQ(script.shown().size(), 0);
  auto rebuild = [](TfmLinearClientCreate& box) {
    box.Timer1Timer();
    return box.ModalResult();
  };
  dlg.answer(mrYes);
  script.expect<TfmLinearClientCreate>(rebuild);
  main.Click("CreateLinearClientTable1");
  EXPECT_EQ(script.pending(), 0);
  EXPECT_EQ(dumpLClient().size(), 1);
  EXPECT_EQ(main.State.StartupIni->ReadInteger("System", "UpdateClientInUse", 9), 0);
  // With the flag clear it starts at once.
  addClient(2, "Jones", "Jane", "", "", /*mirror=*/false);
  dlg.clear();
  script.expect<TfmLinearClientCreate>(rebuild);
  main.Click("CreateLinearClientTable1");
  EXPECT_EQ(script.pending(), 0);
  EXPECT_EQ(dlg.texts(), QStringList{LinearClientRebuildDoneText(2)});  // nothing asked, only the result
  EXPECT_EQ(dumpLClient().size(), 2);
}

// The other workstation of the test below: this executable started again
// with CORVANTA_REBUILD_CHILD naming the data folder. It rebuilds the linear
// client table as user "bob" and waits as long as the table is held.
TEST(LinearClientChild, Rebuild) {
  const QString folder = qEnvironmentVariable("CORVANTA_REBUILD_CHILD");
  if (folder.isEmpty()) GTEST_SKIP() << "only run as a child process";
  Session.setUserName("bob");
  Session.setBusyTimeout(600000);
  ScriptedDialogs dlg;
  TIniFile startup(folder + "/STARTUP.INI");
  EXPECT_TRUE(RebuildLinearClientTable(folder, startup));
}

TEST_F(LinearClientTest, KilledRebuildIsOfferedToGoOnWhileALiveOneStillRefuses) {
  for (int i = 1; i <= 50; ++i) {
    addClient(i, QString("Last%1").arg(i), "First", "");
    addDependent(i, 1, QString("Last%1").arg(i), "Kid");
  }
  // A row of a contact that no longer exists: the rebuild drops it.
  lclient.Open();
  lclient.AppendRecord({99999, 0});
  lclient.Close();
  const QStringList before = dumpLClient();
  ASSERT_EQ(before.size(), 101);
  TIniFile startup(dir.file("STARTUP.INI"));

  // A reader holds LCLIENT, so the other workstation's rebuild stops half
  // way, its changes written to the journal but not committed.
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open(dir.file("LCLIENT.DB").toUtf8().constData(), &reader), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr), SQLITE_OK);
  QProcess bob;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("CORVANTA_REBUILD_CHILD", dir.path());
  bob.setProcessEnvironment(env);
  bob.setProcessChannelMode(QProcess::ForwardedChannels);
  bob.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=LinearClientChild.Rebuild"});
  ASSERT_TRUE(bob.waitForStarted());
  QElapsedTimer waited;
  waited.start();
  while (!QFile::exists(dir.file("LCLIENT.DB-journal")) && waited.elapsed() < 60000) QThread::msleep(5);
  ASSERT_TRUE(QFile::exists(dir.file("LCLIENT.DB-journal"))) << "the child never started writing";
  EXPECT_EQ(startup.ReadInteger("System", "UpdateClientInUse", 0), 1);

  // Bob is alive and rebuilding: the command refuses, saying why.
  ScriptedDialogs dlg;
  TModalScript script;
  EXPECT_FALSE(UpdateLinearClientTable(dir.path(), startup));
  ASSERT_EQ(dlg.messages().size(), 1u);
  EXPECT_EQ(dlg.last(), LinearClientRebuildRunningText("bob"));
  EXPECT_EQ(dlg.messages()[0].type, mtWarning);
  EXPECT_EQ(script.shown().size(), 0);

  // Bob's process is killed in the middle of the rebuild.
  ::kill(pid_t(bob.processId()), SIGKILL);
  ASSERT_TRUE(bob.waitForFinished());
  sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(reader);
  EXPECT_EQ(startup.ReadInteger("System", "UpdateClientInUse", 0), 1) << "the flag stays as the dead rebuild left it";
  EXPECT_EQ(dumpLClient(), before) << "the unfinished rebuild changed nothing";

  // Now nobody is rebuilding: the command offers to go on and rebuilds.
  dlg.clear();
  dlg.answer(mrYes);
  script.expect<TfmLinearClientCreate>([](TfmLinearClientCreate& box) {
    box.Timer1Timer();
    return box.ModalResult();
  });
  EXPECT_TRUE(UpdateLinearClientTable(dir.path(), startup));
  EXPECT_EQ(dlg.texts(), QStringList({kLinearClientRebuildLeftOver, LinearClientRebuildDoneText(100)}));
  EXPECT_EQ(dlg.messages()[0].type, mtConfirmation);
  const QStringList after = dumpLClient();
  EXPECT_EQ(after.size(), 100);
  EXPECT_EQ(QStringList(before.mid(0, 100)), after);
  EXPECT_EQ(startup.ReadInteger("System", "UpdateClientInUse", 9), 0);
  EXPECT_EQ(startup.ReadInteger("System", "UpdateClientRebuild", 9), 0);
}

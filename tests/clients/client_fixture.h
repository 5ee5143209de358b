// The client window's test fixture: the contact tables in temporary
// folders behind the database names, a main window with the clients'
// commands, and helpers that write clients as the window would.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include "clients/client_commands.h"
#include "clients/client_window.h"
#include "clients/contact_key.h"
#include "clients/linear_client.h"
#include "clients/lookup/client_lookup.h"
#include "core/main/main_window.h"
#include "core/schema/create_tables.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/ui/control_scaling.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/form_storage.h"
#include "platform/win/ini_file.h"
#include "support/row_texts.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace clients_test {

// Drains the event queue, then delivers deferred deletions and drains again. This makes objects
// removed with deleteLater actually gone, and handles any events their deletion posts, before the
// test looks at the state. Tests call it after each action that opens or closes a window.
inline void settle() {
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
}

// Types into a box as a user does and leaves it.
inline void typeInto(QLineEdit* e, const QString& text) {
  // ASSERT_NE in a void function returns early, so a null box ends the helper without typing.
  ASSERT_NE(e, nullptr);
  e->setFocus();
  e->setText(text);
  // setText alone does not emit textEdited, because Qt sends that signal only for user edits. It
  // is emitted by hand so handlers tied to it run as they would for real typing.
  emit e->textEdited(e->text());
}

// Each test gets fresh temporary folders for four databases, aliases that name them, and a main
// window pointed at the same folders. TearDown undoes the window side.
class ClientWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    klds = dir.mkdir("klds");
    const QString img = dir.mkdir("img"), shared = dir.mkdir("shared"), contact = dir.mkdir("contact");
    // Creates the named tables in one folder from their schema definitions.
    auto make = [](const QString& folder, std::initializer_list<const char*> names) {
      std::vector<const schema::TableDef*> defs;
      for (const char* n : names) defs.push_back(schema::FindTableDef(n));
      schema::CreateTables(folder, defs);
    };
    make(klds, {"CLIENTID", "CLIENT", "DEPEND", "LCLIENT", "FMEMBERS", "CNOTE", "TAGS", "COMAGENT", "POLICY"});
    make(img, {"CIMAGE"});
    make(shared, {"ZIPCODE"});
    make(contact, {"ACTIVITY"});
    // The aliases let code that opens tables by database name reach the temporary folders, as
    // addZip does through dbSHARED.
    Session.AddAlias("dbKLDS", klds);
    Session.AddAlias("dbIMAGING", img);
    Session.AddAlias("dbSHARED", shared);
    Session.AddAlias("dbCONTACT", contact);
    // Every test starts from the default window state.
    TFormStorage(nullptr, "ClientWindow").DeleteValue("DBclient_IndexName");

    main = new TfmMain;
    main->FormStorage1->SetActive(false);
    main->State.UserIni = std::make_unique<TIniFile>(dir.file("ZOZUV.INI"));
    // The main window's own state points at the same folders the aliases name. Tables it opens
    // directly and tables opened by alias therefore share the same files.
    main->State.DB1.setDirectory(klds);
    main->State.DBIMG.setDirectory(img);
    main->State.SHDB.setDirectory(shared);
    main->State.CMDB.setDirectory(contact);
    RegisterClientCommands(*main);
    main->EnableMainMenus(true);
    main->show();
    main->SystemInitializationTimer->SetEnabled(false);  // start-up is the test's own
    settle();
  }
  void TearDown() override {
    // A client record left in edit or insert is cancelled first, so the windows below are closed
    // with no pending changes.
    if (fmClient && fmClient->DBclient.Active() &&
        (fmClient->DBclient.State() == dsEdit || fmClient->DBclient.State() == dsInsert))
      fmClient->DBclient.Cancel();
    // Sub-windows are closed and their deletions settled before the main window is deleted. Events
    // are settled again afterwards for anything the main window's deletion posts.
    for (QMdiSubWindow* s : main->MdiArea()->subWindowList()) s->close();
    settle();
    delete main;
    settle();
  }

  // A client as the window would have saved it, mirrored into LCLIENT.
  void addClient(int id, const QString& last, const QString& first, const QString& company = QString(),
                 const QString& customerNo = QString()) {
    // Writes the row straight into CLIENT with DependentID 0 and applies the same name rules the
    // window uses. It then mirrors the posted row into LCLIENT.
    TTable c, l;
    for (TTable* t : {&c, &l}) t->setDatabaseName(klds);
    c.setTableName("CLIENT");
    l.setTableName("LCLIENT");
    c.Open();
    c.Append();
    c.FieldByName("ClientID")->setAsInteger(id);
    c.FieldByName("DependentID")->setAsInteger(0);
    c.FieldByName("LastName")->setAsString(last);
    c.FieldByName("FirstName")->setAsString(first);
    c.FieldByName("Company")->setAsString(company);
    c.FieldByName("CustomerNo")->setAsString(customerNo);
    c.FieldByName("PreferredPhoneName")->setAsString("Home");
    ApplyContactNameRules(c, true);
    c.Post();
    UpdateLClient(c, l, ulInsert);
    // Raises LastClientID to at least id and never lowers it. Adding ids 1, 2 and 3 in turn leaves
    // it at 3.
    setCounter(std::max(counter(), id));
  }
  // Follows the same path as addClient, but for DEPEND: the relationship is fixed and
  // ApplyContactNameRules is told this is not a client. The LastClientID counter is left alone.
  void addDependent(int id, int dep, const QString& last, const QString& first) {
    TTable d, l;
    for (TTable* t : {&d, &l}) t->setDatabaseName(klds);
    d.setTableName("DEPEND");
    l.setTableName("LCLIENT");
    d.Open();
    d.Append();
    d.FieldByName("ClientID")->setAsInteger(id);
    d.FieldByName("DependentID")->setAsInteger(dep);
    d.FieldByName("LastName")->setAsString(last);
    d.FieldByName("FirstName")->setAsString(first);
    d.FieldByName("Relationship")->setAsString("Spouse");
    ApplyContactNameRules(d, false);
    d.Post();
    UpdateLClient(d, l, ulInsert);
  }
  // A row of the shared ZIPCODE table.
  void addZip(const QString& zip, const QString& state, const QString& city) {
    TTable z;
    z.setDatabaseName(Session.AliasPath("dbSHARED"));
    z.setTableName("ZIPCODE");
    z.Open();
    // The values go in column order: zip, state, city.
    z.AppendRecord({zip, state, city});
  }
  int counter() {
    TTable t;
    t.setDatabaseName(klds);
    t.setTableName("CLIENTID");
    t.Open();
    // Reads LastClientID from the row the freshly opened table is positioned on.
    return t.FieldByName("LastClientID")->AsInteger();
  }
  void setCounter(int v) {
    TTable t;
    t.setDatabaseName(klds);
    t.setTableName("CLIENTID");
    t.Open();
    t.Edit();
    t.FieldByName("LastClientID")->setAsInteger(v);
    t.Post();
  }
  // One column of every row of a table, in key order ("|" between columns).
  QStringList rows(const QString& table, const QString& columns) {
    TQuery q;
    q.setDatabaseName(klds);
    // columns is pasted into the SQL as given, so it may list several columns. "order by 1" sorts
    // on the first listed column only.
    q.SQL() << QString("select %1 from \"%2.DB\" order by 1").arg(columns, table);
    q.Open();
    return RowTexts(q);
  }
  // Returns the fmClient global as it stands after the ClientsEdit click has settled.
  TfmClient* open() {
    main->Click("ClientsEdit");
    settle();
    return fmClient;
  }
  QString current(const char* field) { return fmClient->DBclient.FieldByName(field)->AsString(); }

  TempDir dir;
  QString klds;
  TfmMain* main = nullptr;
  // Constructed with the fixture, before SetUp runs, so it is in place for everything SetUp and
  // the test do.
  ScriptedDialogs dlg;
};

}  // namespace clients_test

// Shared fixture of the correspondence tests: a data folder with the contact
// tables under the alias dbKLDS (and dbSYS), a user settings file, and a few
// people to merge.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/schema/create_tables.h"
#include "correspondence/notes/notes_services.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/win/ini_file.h"
#include "support/temp_dir.h"

class CorrespondenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The notes editors' pickers and dialogs, as the program has them.
    InstallNotesServices();
    std::vector<const schema::TableDef*> defs;
    for (const char* n : {"CLIENT", "DEPEND", "LCLIENT", "QWRITE", "LETTERQ", "LABELQ", "ENVELOPQ"})
      defs.push_back(schema::FindTableDef(n));
    schema::CreateTables(dir.path(), defs);
    sys = dir.mkdir("sys");
    std::vector<const schema::TableDef*> sysDefs;
    for (const char* n : {"AGENT", "LABELS", "ENVELOPE"}) sysDefs.push_back(schema::FindTableDef(n));
    schema::CreateTables(sys, sysDefs);
    Session.AddAlias("dbKLDS", dir.path());
    Session.AddAlias("dbSYS", sys);
    ini = std::make_unique<TIniFile>(dir.file("ZOZUV.INI"));
    for (TTable* t : {&client, &depend, &lclient}) t->setDatabaseName("dbKLDS");
    client.setTableName("CLIENT");
    depend.setTableName("DEPEND");
    lclient.setTableName("LCLIENT");
    client.Open();
    depend.Open();
    lclient.Open();
  }
  void TearDown() override {
    client.Close();
    depend.Close();
    lclient.Close();
  }

  // The 5160 label sheet (the current label style) and the "Size 10"
  // envelope in dbSYS.
  void addLabelAndEnvelopeStyles() {
    ini->WriteString("Labels", "CurrentStyle", "5160");
    TTable labels;
    labels.setDatabaseName("dbSYS");
    labels.setTableName("LABELS");
    labels.Open();
    labels.AppendRecord({"5160", "Avery", 1, 1.0, 2.625, 3, 10, 0.5, 0.1875, 0.0, 2.75, 1.0});
    TTable env;
    env.setDatabaseName("dbSYS");
    env.setTableName("ENVELOPE");
    env.Open();
    env.AppendRecord({"Size 10", 9.5, 4.125, 4.0, 2.0, 0.25, 0.25});
  }

  // Appends a person to CLIENT (dep 0) or DEPEND and to LCLIENT.
  void addPerson(int id, int dep, std::initializer_list<std::pair<const char*, QVariant>> values) {
    for (TTable* t : {dep == 0 ? &client : &depend, &lclient}) {
      t->Append();
      t->FieldByName("ClientID")->setAsInteger(id);
      t->FieldByName("DependentID")->setAsInteger(dep);
      for (const auto& [k, v] : values)
        if (TField* f = t->FindField(k)) f->setValue(v);
      t->Post();
    }
  }

  TempDir dir;
  QString sys;
  std::unique_ptr<TIniFile> ini;
  TTable client, depend, lclient;
};

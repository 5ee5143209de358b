// Dataset behaviour: navigation, editing with events, search, filters,
// bookmarks, controls and calculated fields.
#include "db_fixture.h"
#include "platform/db/data_source.h"
#include "platform/db/mem_table.h"

// Fixture with an open client table t holding seven clients, IDs 1 to 7, all with DependentID 0.
// Their last names mix case so that searches, filters and the ByName order show how case is
// treated. t starts on the first row.
class DataSetTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    makeClients();
    openClients(t);
    // In ID order: 1 Miller, 2 adams, 3 Metz, 4 Brown, 5 Zed, 6 Meyer, 7 metcalf. The expected IDs
    // in the tests below depend on these pairings.
    const char* names[] = {"Miller", "adams", "Metz", "Brown", "Zed", "Meyer", "metcalf"};
    for (int i = 0; i < 7; ++i) addClient(t, i + 1, 0, names[i]);
    t.First();
  }
  TTable t;
};

TEST_F(DataSetTest, NavigationFlags) {
  // Bof and Eof are flags set by moves, not by position alone. Last sets Eof while still on row 7,
  // and a Next there stays on that row.
  EXPECT_TRUE(t.Bof());
  EXPECT_FALSE(t.Eof());
  EXPECT_EQ(t.RecNo(), 1);
  t.Next();
  EXPECT_FALSE(t.Bof());
  EXPECT_EQ(t.FieldByName("ClientID")->AsInteger(), 2);
  t.Last();
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.RecNo(), 7);
  t.Next();  // stays on the last row
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.FieldByName("ClientID")->AsInteger(), 7);
  // MoveBy returns how far it actually moved: back 3 from ID 7 lands on ID 4.
  EXPECT_EQ(t.MoveBy(-3), -3);
  EXPECT_EQ(t.FieldByName("ClientID")->AsInteger(), 4);
  // From row 4, asking for -10 moves only 3 rows, to row 1, and sets Bof.
  EXPECT_EQ(t.MoveBy(-10), -3);
  EXPECT_TRUE(t.Bof());
  t.setRecNo(5);
  EXPECT_EQ(t.FieldByName("ClientID")->AsInteger(), 5);
  EXPECT_EQ(t.RecNo(), 5);
  t.Prior();
  EXPECT_EQ(t.FieldByName("ClientID")->AsInteger(), 4);
  t.EmptyTable();
  EXPECT_TRUE(t.IsEmpty());
  // On an empty table Bof and Eof are both true at once.
  EXPECT_TRUE(t.Bof() && t.Eof());
  EXPECT_EQ(t.RecordCount(), 0);
}

TEST_F(DataSetTest, FindNearestLandsAtOrAfterPartialText) {
  // ByName orders without regard to case, as the column check below shows.
  t.setIndexName("ByName");
  // Ignoring case, "metcalf" sorts before "Metz", so the nearest row at or after "Met" is metcalf.
  t.FindNearest({"Met"});
  EXPECT_EQ(t.FieldByName("LastName")->AsString(), "metcalf");
  // "mez" falls after "Meyer" and before "Miller", so the nearest row is Miller.
  t.FindNearest({"mez"});
  EXPECT_EQ(t.FieldByName("LastName")->AsString(), "Miller");
  // A key past every row lands on the last row without setting Eof; only the Next after it does.
  t.FindNearest({"zzz"});  // past the end: the last row
  EXPECT_EQ(t.FieldByName("LastName")->AsString(), "Zed");
  t.Next();
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(column(t, "LastName"),
            (QStringList{"adams", "Brown", "metcalf", "Metz", "Meyer", "Miller", "Zed"}));
  // FindKey also ignores case on this index: METZ finds ID 3, and Next then follows ByName order
  // to Meyer.
  EXPECT_TRUE(t.FindKey({"METZ"}));
  EXPECT_EQ(t.FieldByName("ClientID")->AsInteger(), 3);
  t.Next();
  EXPECT_EQ(t.FieldByName("LastName")->AsString(), "Meyer");
  // A failed FindKey leaves the cursor where it was.
  EXPECT_FALSE(t.FindKey({"Nobody"}));
  EXPECT_EQ(t.FieldByName("LastName")->AsString(), "Meyer");  // stays
  // SetKey makes the field assignment fill a search key instead of the row. GotoNearest then moves
  // to the first row at or after "b", which is Brown.
  t.SetKey();
  t.FieldByName("LastName")->setAsString("b");
  t.GotoNearest();
  EXPECT_EQ(t.FieldByName("LastName")->AsString(), "Brown");
  t.setIndexFieldNames("ClientID");
  EXPECT_EQ(t.FieldByName("LastName")->AsString(), "Brown");  // same record after switching
  EXPECT_TRUE(t.FindKey({6}));
  EXPECT_EQ(t.FieldByName("LastName")->AsString(), "Meyer");
  // A bad index name throws and leaves the previous order, by ClientID, in force.
  EXPECT_THROW(t.setIndexName("NoSuch"), EDBEngineError);
  EXPECT_EQ(t.IndexFieldNames(), "ClientID");
}

// The key is ClientID plus DependentID, and (3, 0) already exists. The failed Post keeps the
// insert state and the typed values, so only the key needs correcting. The second Post gives 8
// rows, and a second table sees the original row 3 unchanged.
TEST_F(DataSetTest, KeyViolationKeepsInsertStateAndTable) {
  t.Append();
  t.FieldByName("ClientID")->setAsInteger(3);
  t.FieldByName("DependentID")->setAsInteger(0);
  t.FieldByName("LastName")->setAsString("Duplicate");
  try {
    t.Post();
    FAIL() << "no key violation";
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), DBIERR_KEYVIOL);
    EXPECT_EQ(e.Message(), "Key violation.");
  }
  EXPECT_EQ(t.State(), dsInsert);
  EXPECT_EQ(t.FieldByName("LastName")->AsString(), "Duplicate");
  t.FieldByName("ClientID")->setAsInteger(30);
  t.Post();
  EXPECT_EQ(t.RecordCount(), 8);
  TTable other;
  openClients(other);
  EXPECT_TRUE(other.FindKey({3, 0}));
  EXPECT_EQ(other.FieldByName("LastName")->AsString(), "Metz");
}

TEST_F(DataSetTest, EventsRunInOrderAndMayStopTheOperation) {
  QStringList log;
  t.BeforeEdit = [&](TDataSet&) { log << "BeforeEdit"; };
  t.AfterEdit = [&](TDataSet&) { log << "AfterEdit"; };
  t.BeforePost = [&](TDataSet&) { log << "BeforePost"; };
  t.AfterPost = [&](TDataSet&) { log << "AfterPost"; };
  t.BeforeInsert = [&](TDataSet&) { log << "BeforeInsert"; };
  // OnNewRecord runs inside Insert, so the fresh record already holds the DependentID it sets.
  t.OnNewRecord = [&](TDataSet& ds) {
    log << "OnNewRecord";
    ds.FieldByName("DependentID")->setAsInteger(0);
  };
  t.AfterInsert = [&](TDataSet&) { log << "AfterInsert"; };
  t.BeforeCancel = [&](TDataSet&) { log << "BeforeCancel"; };
  t.AfterCancel = [&](TDataSet&) { log << "AfterCancel"; };
  t.BeforeDelete = [&](TDataSet&) { log << "BeforeDelete"; };
  t.AfterDelete = [&](TDataSet&) { log << "AfterDelete"; };
  t.Edit();
  t.FieldByName("FirstName")->setAsString("Ann");
  t.Post();
  t.Insert();
  EXPECT_EQ(t.FieldByName("DependentID")->AsInteger(), 0);
  t.Cancel();
  t.Delete();
  // Cancel of an insert fires only the cancel pair, not the post pair. Delete then runs on the row
  // the cancel returned to.
  EXPECT_EQ(log, (QStringList{"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost", "BeforeInsert", "OnNewRecord",
                              "AfterInsert", "BeforeCancel", "AfterCancel", "BeforeDelete", "AfterDelete"}));
  // A lock check refuses the edit: nothing changes.
  t.BeforeEdit = [](TDataSet&) { throw EDatabaseError("Record Locked"); };
  // A throwing BeforeEdit aborts Edit, leaving the dataset in browse.
  EXPECT_THROW(t.Edit(), EDatabaseError);
  EXPECT_EQ(t.State(), dsBrowse);
  t.BeforeDelete = [](TDataSet&) { throw EDatabaseError("You cannot delete a locked note record"); };
  int before = t.RecordCount();
  // A throwing BeforeDelete leaves the row count unchanged.
  EXPECT_THROW(t.Delete(), EDatabaseError);
  EXPECT_EQ(t.RecordCount(), before);
  t.BeforeEdit = nullptr;
  t.BeforePost = [](TDataSet&) { throw EDatabaseError("Invalid Client ID"); };
  t.Edit();
  t.FieldByName("FirstName")->setAsString("Bob");
  // A failing BeforePost keeps the edit state and its typed value; Cancel then discards it.
  EXPECT_THROW(t.Post(), EDatabaseError);
  EXPECT_EQ(t.State(), dsEdit);
  t.Cancel();
  EXPECT_NE(t.FieldByName("FirstName")->AsString(), "Bob");
}

TEST_F(DataSetTest, DeleteMovesToTheNextRow) {
  // Deleting ID 3 makes the next row, ID 4, current. Deleting the last row, ID 7, leaves no next
  // row, so the new last row, ID 6, becomes current. 7 − 2 = 5 rows remain.
  t.setRecNo(3);
  t.Delete();
  EXPECT_EQ(t.FieldByName("ClientID")->AsInteger(), 4);
  t.Last();
  t.Delete();
  EXPECT_EQ(t.FieldByName("ClientID")->AsInteger(), 6);
  EXPECT_EQ(t.RecordCount(), 5);
}

TEST_F(DataSetTest, LocateAndLookup) {
  struct Case {
    QVariant value;
    TLocateOptions opts;
    int expect;  // ClientID, 0 = not found
  } cases[] = {{"metz", {}, 0},
               {"metz", {loCaseInsensitive}, 3},
               {"Me", {loPartialKey}, 3},
               {"me", {loPartialKey}, 7},
               {"ME", {loCaseInsensitive, loPartialKey}, 3},
               {"Zed", {}, 5},
               // Typed key by key: the same search with longer values, an
               // emptied box (any row), no value, and other options again.
               {"M", {loPartialKey}, 1},
               {"Mey", {loPartialKey}, 6},
               {"met", {loPartialKey}, 7},
               {"", {loPartialKey}, 1},
               {QVariant(), {loPartialKey}, 0},
               {"meY", {loCaseInsensitive, loPartialKey}, 6},
               {"metcalf", {}, 7}};
  // Each case starts from the first row, so a match is the first row in ID order that fits. For
  // example, the partial "Me" is case-sensitive and skips Miller to reach Metz (3). "ME" ignoring
  // case also hits Metz before Meyer (6) and metcalf (7). An empty partial value matches row 1,
  // while a null value matches nothing.
  for (const auto& c : cases) {
    t.First();
    bool found = t.Locate("LastName", {c.value}, c.opts);
    EXPECT_EQ(found, c.expect != 0) << c.value.toString().toStdString();
    if (found) EXPECT_EQ(t.FieldByName("ClientID")->AsInteger(), c.expect) << c.value.toString().toStdString();
  }
  // Several key fields are named with semicolons and matched one value each.
  EXPECT_TRUE(t.Locate("ClientID;DependentID", {4, 0}));
  EXPECT_EQ(t.FieldByName("LastName")->AsString(), "Brown");
  EXPECT_EQ(t.Lookup("ClientID", {5}, "LastName").toString(), "Zed");
  // A Lookup with no match returns an invalid QVariant. Neither a hit nor a miss moves the cursor.
  EXPECT_FALSE(t.Lookup("ClientID", {55}, "LastName").isValid());
  EXPECT_EQ(t.FieldByName("LastName")->AsString(), "Brown");  // Lookup did not move
}

TEST_F(DataSetTest, FiltersTextAndCallback) {
  // "M*" is a prefix wildcard. Case-insensitive matching includes metcalf; without it only the
  // capital-M names pass.
  t.setFilter("LastName = 'M*'");
  t.setFilterOptions(foCaseInsensitive);
  t.setFiltered(true);
  EXPECT_EQ(column(t, "LastName"), (QStringList{"Miller", "Metz", "Meyer", "metcalf"}));
  EXPECT_EQ(t.RecordCount(), 4);
  t.setFilterOptions(0);
  EXPECT_EQ(column(t, "LastName"), (QStringList{"Miller", "Metz", "Meyer"}));
  t.setFilter("ClientID > 5 or LastName = 'Brown'");
  // Results keep ID order: Brown is ID 4, and IDs 6 and 7 pass the comparison.
  EXPECT_EQ(column(t, "ClientID"), (QStringList{"4", "6", "7"}));
  t.setFilter("");
  // With the text filter cleared, the callback alone keeps the even IDs, and Refresh applies it.
  t.OnFilterRecord = [](TDataSet& ds) { return ds.FieldByName("ClientID")->AsInteger() % 2 == 0; };
  t.Refresh();
  EXPECT_EQ(column(t, "ClientID"), (QStringList{"2", "4", "6"}));
  EXPECT_EQ(t.RecordCount(), 3);
  t.Last();
  // RecNo counts within the filtered view: the last of three visible rows is 3.
  EXPECT_EQ(t.RecNo(), 3);
  t.setFiltered(false);
  EXPECT_EQ(t.RecordCount(), 7);
}

TEST_F(DataSetTest, BookmarksAreValues) {
  t.setRecNo(4);
  TBookmark b = t.GetBookmark();
  // A bookmark is a value: a copy goes to the same row. Once that row is deleted, the original is
  // invalid and going to it throws.
  TBookmark copy = b;
  t.First();
  t.GotoBookmark(copy);
  EXPECT_EQ(t.FieldByName("ClientID")->AsInteger(), 4);
  EXPECT_TRUE(t.BookmarkValid(b));
  t.Delete();
  EXPECT_FALSE(t.BookmarkValid(b));
  EXPECT_THROW(t.GotoBookmark(b), EDatabaseError);
  t.FreeBookmark(b);
  // FreeBookmark empties the bookmark, so it then tests false.
  EXPECT_FALSE(b);
}

TEST_F(DataSetTest, DisabledControlsHearNothingUntilEnabled) {
  TDataSource ds;
  ds.setDataSet(&t);
  int changed = 0, scrolled = 0;
  QObject::connect(&ds, &TDataSource::dataSetChanged, [&] { ++changed; });
  QObject::connect(&ds, &TDataSource::scrolled, [&] { ++scrolled; });
  t.DisableControls();
  // While controls are disabled, a whole scan emits no signal. EnableControls then sends one
  // dataSetChanged, not a replay of each move.
  for (t.First(); !t.Eof(); t.Next()) {
  }
  EXPECT_TRUE(t.ControlsDisabled());
  EXPECT_EQ(changed + scrolled, 0);
  t.EnableControls();
  EXPECT_EQ(changed, 1);
  t.Next();
  t.Prior();
  EXPECT_EQ(scrolled, 1);  // Next at Eof does not scroll; Prior does
}

// A post with the controls detached (an import, a list being built) leaves
// the row it wrote current, in the current order: its values, its
// neighbours and a delete of it are as after a post that shows the row.
TEST_F(DataSetTest, PostWithControlsDetachedStaysOnTheRowItWrote) {
  // Under ByName order with controls disabled, each new row stays current at its sorted place.
  t.setIndexName("ByName");
  t.DisableControls();
  addClient(t, 8, 0, "Mason", "Al");
  EXPECT_EQ(t.FieldByName("ClientID")->AsInteger(), 8);
  EXPECT_EQ(t.FieldByName("FirstName")->AsString(), "Al");
  EXPECT_TRUE(t.FieldByName("BirthDate")->IsNull());
  // Mason sorts just before metcalf, so Next reaches it.
  t.Next();
  EXPECT_EQ(t.FieldByName("LastName")->AsString(), "metcalf");
  addClient(t, 9, 0, "Nash");
  // Nash lies after Miller in this order, so Prior lands on Miller.
  t.Prior();
  EXPECT_EQ(t.FieldByName("LastName")->AsString(), "Miller");
  addClient(t, 10, 0, "Lee");
  t.Delete();  // nothing of the row was read before it went
  // Lee sorts between Brown and Mason, so deleting it makes Mason current.
  EXPECT_EQ(t.FieldByName("LastName")->AsString(), "Mason");
  addClient(t, 11, 0, "Zz");
  t.Next();
  // Zz sorts last, so Next sets Eof and stays on ID 11.
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.FieldByName("ClientID")->AsInteger(), 11);
  t.EnableControls();
  // Lee is gone; the rows added while controls were disabled sit in their sorted places.
  EXPECT_EQ(column(t, "LastName"), (QStringList{"adams", "Brown", "Mason", "metcalf", "Metz", "Meyer", "Miller",
                                                "Nash", "Zed", "Zz"}));
}

TEST_F(DataSetTest, CalculatedFields) {
  // Calculated fields are added while the table is closed. OnCalcFields fills Name from each row
  // as it is read, and again when a field changes during an edit.
  t.Close();
  t.AddCalcField("Name", ftString, 40);
  t.OnCalcFields = [](TDataSet& ds) {
    ds.FieldByName("Name")->setAsString(ds.FieldByName("LastName")->AsString() + ", " +
                                        ds.FieldByName("FirstName")->AsString());
  };
  t.Open();
  // Miller has no first name, so Name is "Miller, ".
  EXPECT_EQ(t.FieldByName("Name")->AsString(), "Miller, ");
  t.Edit();
  t.FieldByName("FirstName")->setAsString("Ann");
  EXPECT_EQ(t.FieldByName("Name")->AsString(), "Miller, Ann");
  t.Post();
  EXPECT_EQ(t.FieldByName("Name")->AsString(), "Miller, Ann");
  std::vector<TRecordData> rows;
  // The first row returned is adams, ID 2, so the start position here counts from 0.
  t.ReadRecords(1, 2, rows);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].values[size_t(t.FieldByName("Name")->Index())].toString(), "adams, ");

  // A read for some fields (a grid's): the rows hold only theirs, the
  // calculation still gets the columns it reads, a field left out is
  // missing (not empty), and the current record keeps every field.
  const std::vector<TRecordData> whole = rows;
  const size_t name = size_t(t.FieldByName("Name")->Index()), id = size_t(t.FieldByName("ClientID")->Index());
  // The mask has one entry per field. Only Name and ClientID are requested, yet Name is still
  // computed from LastName and FirstName, which are not returned.
  std::vector<char> mask(size_t(t.FieldCount()), 0);
  mask[name] = mask[id] = 1;
  t.ReadRecords(1, 2, rows, &mask);
  ASSERT_EQ(rows.size(), 2u);
  for (size_t k = 0; k < rows.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(rows[k].rowid, whole[k].rowid);
    EXPECT_EQ(rows[k].values.size(), 2u);
    ASSERT_NE(rows[k].find(int(name)), nullptr);
    ASSERT_NE(rows[k].find(int(id)), nullptr);
    EXPECT_EQ(*rows[k].find(int(name)), whole[k].values[name]);
    EXPECT_EQ(*rows[k].find(int(id)), whole[k].values[id]);
    // find gives null both for a field left out of the mask and for an index equal to FieldCount,
    // past the last field.
    EXPECT_EQ(rows[k].find(t.FieldByName("LastName")->Index()), nullptr);
    EXPECT_EQ(rows[k].find(t.FieldCount()), nullptr);
  }
  EXPECT_EQ(rows[0].find(int(name))->toString(), "adams, ");
  // The masked read leaves the current record and its calculated value untouched.
  EXPECT_EQ(t.FieldByName("FirstName")->AsString(), "Ann");
  EXPECT_EQ(t.FieldByName("Name")->AsString(), "Miller, Ann");

  // A second calculated field: each keeps its own value, a text longer than
  // its field is cut to its size and an empty one reads as null.
  t.Close();
  // Short holds 3 characters, so Miller is cut to "Mil" and adams to "ada".
  t.AddCalcField("Short", ftString, 3);
  t.OnCalcFields = [](TDataSet& ds) {
    ds.FieldByName("Name")->setAsString(ds.FieldByName("FirstName")->AsString());
    ds.FieldByName("Short")->setAsString(ds.FieldByName("LastName")->AsString());
  };
  t.Open();
  EXPECT_EQ(t.FieldByName("Name")->AsString(), "Ann");
  EXPECT_EQ(t.FieldByName("Short")->AsString(), "Mil");
  t.ReadRecords(1, 1, rows);
  ASSERT_EQ(rows.size(), 1u);
  // adams has no first name, and the empty text stored into Name reads back as an invalid value.
  EXPECT_FALSE(rows[0].values[name].isValid());  // adams has no first name
  EXPECT_EQ(rows[0].values[size_t(t.FieldByName("Short")->Index())].toString(), "ada");
}

TEST_F(DataSetTest, FieldConversions) {
  t.Edit();
  TField* p = t.FieldByName("Premium");
  // A thousands separator is accepted in input; the currency display adds "$" and two decimals.
  p->setAsString("1,234.50");
  EXPECT_DOUBLE_EQ(p->AsCurrency(), 1234.5);
  EXPECT_EQ(p->DisplayText(), "$1,234.50");
  // Non-numeric text for an integer and an impossible date both throw instead of storing a value.
  EXPECT_THROW(t.FieldByName("ClientID")->setAsString("abc"), EDatabaseError);
  EXPECT_THROW(t.FieldByName("BirthDate")->setAsString("13/45/2000"), EDatabaseError);
  t.FieldByName("Active")->setAsString("True");
  EXPECT_TRUE(t.FieldByName("Active")->AsBoolean());
  EXPECT_EQ(t.FieldByName("Active")->AsString(), "True");
  t.FieldByName("Notes")->setAsString(QString(500, 'n'));  // memo: any length
  t.Post();
  EXPECT_EQ(t.FieldByName("Notes")->AsString().size(), 500);
  // FieldByName throws for an unknown name, where FindField returns null.
  EXPECT_THROW(t.FieldByName("Nope"), EDatabaseError);
  EXPECT_EQ(t.FindField("Nope"), nullptr);
}

// A number's display format is a FormatFloat mask: literal text ("%", "$",
// units) prints as it stands, "%" without multiplying by 100.
TEST(FieldDisplayFormat, NumbersShowTheirMaskWithItsLiteralText) {
  TMemTable m;
  m.FieldDefs().Add("Rate", ftFloat);
  m.FieldDefs().Add("Value", ftCurrency);
  m.FieldDefs().Add("Weight", ftInteger);
  m.Open();
  // In a mask, "#" is an optional digit, so 0 under ###.####% shows no digit at all. "0" forces a
  // digit, so 0.00% gives 12.35. A section after ";" is used for negatives, giving ($42.00) for
  // -42.
  struct Case {
    const char* field;
    const char* format;
    double value;
    const char* shown;
  } cases[] = {
      {"Rate", "###.####%", 55, "55%"},
      {"Rate", "###.####%", 5.25, "5.25%"},
      {"Rate", "###.####%", 3.14159, "3.1416%"},
      {"Rate", "###.####%", 0, "%"},  // no significant digit: the sign alone
      {"Rate", "###.####\"%\"", 7.5, "7.5%"},
      {"Rate", "0.00%", 12.345, "12.35%"},
      {"Rate", "#,###,###,###.00##", 1234.56789, "1,234.5679"},
      {"Rate", "0.00##", 1.5, "1.50"},
      {"Rate", "$,0.00;($,0.00)", -42, "($42.00)"},
      {"Value", "\"$\"#,###,###,###.00", 1234.5, "$1,234.50"},
      {"Value", "\"$\"##,###,###,###.00", 0, "$.00"},
      {"Value", "", -1234.5, "($1,234.50)"},  // no mask: the currency style
      {"Weight", "### lbs", 180, "180 lbs"},
  };
  // One appended row serves every case. Each case sets a mask and a value on one field, and Cancel
  // drops the row at the end.
  m.Append();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.format);
    TField* f = m.FieldByName(QLatin1String(c.field));
    f->setDisplayFormat(QLatin1String(c.format));
    f->setAsFloat(c.value);
    EXPECT_EQ(f->DisplayText(), QLatin1String(c.shown));
  }
  TField* rate = m.FieldByName("Rate");
  rate->setDisplayFormat("###.####%");
  rate->Clear();
  EXPECT_EQ(rate->DisplayText(), "");  // no value, no sign
  rate->setAsFloat(5.5);
  EXPECT_EQ(rate->Text(), "5.5");  // the edit form carries no literal text
  m.Cancel();
}

TEST_F(DataSetTest, DataSourceTellsControlsWhatChanged) {
  TDataSource ds;
  ds.setDataSet(&t);
  QStringList seen;
  int states = 0, updates = 0;
  // dataChanged carries the changed field, or null for a whole-record change, logged here as "*".
  QObject::connect(&ds, &TDataSource::dataChanged,
                   [&](TField* f) { seen << (f ? f->FieldName() : QStringLiteral("*")); });
  QObject::connect(&ds, &TDataSource::stateChanged, [&] { ++states; });
  // updateData fires during Post before the write, so the text this handler sets is saved with the
  // row.
  QObject::connect(&ds, &TDataSource::updateData, [&] {
    ++updates;  // a control writes its pending text now
    t.FieldByName("FirstName")->setAsString("Typed");
  });
  ds.Edit();  // AutoEdit
  EXPECT_EQ(t.State(), dsEdit);
  t.FieldByName("LastName")->setAsString("Changed");
  EXPECT_TRUE(seen.contains("LastName"));
  t.Post();
  EXPECT_EQ(updates, 1);
  // At least two state changes: into edit and back to browse.
  EXPECT_GE(states, 2);
  EXPECT_EQ(t.FieldByName("FirstName")->AsString(), "Typed");
  // Without AutoEdit, Edit through the source leaves the dataset in browse.
  ds.setAutoEdit(false);
  ds.Edit();
  EXPECT_EQ(t.State(), dsBrowse);
  // A disabled source reports dsInactive, whatever the dataset's own state.
  ds.setEnabled(false);
  EXPECT_EQ(ds.State(), dsInactive);
}

TEST_F(DataSetTest, BatchesCommitOrRollBackTogether) {
  t.StartBatch();
  // Every edit inside the batch is undone by RollbackBatch, so client 1's first name reads back
  // empty.
  for (t.First(); !t.Eof(); t.Next()) {
    t.Edit();
    t.FieldByName("FirstName")->setAsString("Batch");
    t.Post();
  }
  t.RollbackBatch();
  EXPECT_EQ(t.Lookup("ClientID", {1}, "FirstName").toString(), "");
  t.StartBatch();
  addClient(t, 50, 0, "Inside");
  // After CommitBatch, a second table sees the row added inside the batch.
  t.CommitBatch();
  TTable other;
  openClients(other);
  EXPECT_TRUE(other.FindKey({50, 0}));
}

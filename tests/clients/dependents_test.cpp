// The client window's dependents page: the dependent editor adds, renames
// and deletes dependents with DEPEND, LCLIENT and the grid in step; family
// members; the fields a new dependent or employee takes from the client.
#include "client_fixture.h"
#include "clients/dependents/depend_edit.h"
#include "clients/dependents/dependents.h"
#include "clients/notes/notes_pane.h"
#include "platform/ui/data_grid.h"

#include <QTextCursor>

using namespace clients_test;

namespace {

class DependentsTest : public ClientWindowTest {
 protected:
  // Sets columns of a stored client row.
  void setClient(int id, std::initializer_list<std::pair<const char*, QVariant>> values) {
    TTable c;
    c.setDatabaseName(klds);
    c.setTableName("CLIENT");
    c.Open();
    ASSERT_TRUE(c.FindKey({id}));
    c.Edit();
    for (const auto& [field, value] : values) c.FieldByName(field)->setValue(value);
    c.Post();
  }
  TfmClient* openOnDependents(int clientId) {
    TfmClient* w = open();
    w->GotoContact(clientId, 0);
    w->TNclient->setCurrentIndex(cpDependents);
    settle();
    return w;
  }
  QPushButton* btn(TfmClient* w, const char* name) { return w->findChild<QPushButton*>(name); }
  QStringList gridColumn(TfmClient* w, int col) {
    QStringList out;
    for (int r = 0; r < w->DependentList->rowCount(); ++r) out << w->DependentList->item(r, col)->text();
    return out;
  }
  // Types into the editor's boxes and saves.
  static std::function<int(TfmDependEdit&)> typeAndSave(std::vector<std::pair<QString, QString>> values) {
    return [values](TfmDependEdit& f) {
      for (const auto& [field, text] : values) typeInto(f.Edit(field), text);
      f.SaveBtnClick();
      return f.ModalResult();
    };
  }
};

TEST_F(DependentsTest, AddRenameAndDeleteKeepDependLinearTableAndGridInStep) {
  addClient(1, "Adams", "Al");
  setClient(1, {{"Home", "555-111-2222"}, {"Fax", "555-999"}, {"Address1", "1 Elm St"}, {"City", "Salem"},
                {"State", "OR"}, {"ZipCode", "97301"}});
  TfmClient* w = openOnDependents(1);
  EXPECT_EQ(w->DependentList->rowCount(), 1) << "an empty row while there are none";
  EXPECT_FALSE(btn(w, "DependEditBtn")->isEnabled());
  EXPECT_FALSE(btn(w, "DependDeleteBtn")->isEnabled());

  TModalScript script;
  QString caption;
  script.expect<TfmDependEdit>([&](TfmDependEdit& f) {
    caption = f.windowTitle();
    EXPECT_FALSE(f.PageControl->isTabEnabled(3)) << "family members wait for the saved row";
    return typeAndSave({{"FirstName", "Beth"}, {"Relationship", "Spouse"}})(f);
  });
  btn(w, "DependAddBtn")->click();
  settle();
  EXPECT_EQ(caption, kDependentInformation);
  EXPECT_EQ(rows("DEPEND", "ClientID, DependentID, LastName, FirstName, Home, PreferredPhone, "
                           "PreferredPhoneName, Fax, Address1, City, Profile, Sex, Status, SearchName"),
            QStringList{"1|1|Adams|Beth|555-111-2222|555-111-2222|Home|555-999|1 Elm St|Salem|None|M|A|Adams Beth "});
  EXPECT_EQ(rows("LCLIENT", "ClientID, DependentID, SearchName"),
            (QStringList{"1|0|Adams Al ", "1|1|Adams Beth "}));
  EXPECT_EQ(gridColumn(w, 1), QStringList{"Beth Adams"});

  // Dependents 1 and 4: the next one is 5.
  addDependent(1, 4, "Zed", "Carl");
  w->RefillDependents();
  script.expect<TfmDependEdit>(typeAndSave({{"FirstName", "Dora"}, {"LastName", "Brown"}}));
  btn(w, "DependAddBtn")->click();
  settle();
  EXPECT_EQ(rows("DEPEND", "DependentID, SearchName"),
            (QStringList{"1|Adams Beth ", "4|Zed Carl ", "5|Brown Dora "}));
  EXPECT_EQ(gridColumn(w, 0), (QStringList{"1", "5", "4"})) << "sorted by last, first name";

  // Rename Beth: the editor works on the selected row.
  w->DependentList->selectRow(0);
  emit w->DependentList->cellClicked(0, 0);
  script.expect<TfmDependEdit>(typeAndSave({{"FirstName", "Bea"}}));
  btn(w, "DependEditBtn")->click();
  settle();
  EXPECT_EQ(rows("LCLIENT", "ClientID, DependentID, SearchName"),
            (QStringList{"1|0|Adams Al ", "1|1|Adams Bea ", "1|4|Zed Carl ", "1|5|Brown Dora "}));
  EXPECT_EQ(gridColumn(w, 1), (QStringList{"Bea Adams", "Dora Brown", "Carl Zed"}));

  // Delete Dora: two questions, then the purge; the others stay.
  w->DependentList->selectRow(1);
  dlg.answer(mrYes);
  dlg.answer(mrYes);
  btn(w, "DependDeleteBtn")->click();
  settle();
  EXPECT_EQ(dlg.texts().mid(dlg.texts().size() - 2),
            (QStringList{kDeleteDependentQuestion,
                         QString(kDeletePurgeQuestion).arg(1).arg(5).arg("Dora Brown")}));
  EXPECT_EQ(rows("DEPEND", "DependentID"), (QStringList{"1", "4"}));
  EXPECT_EQ(rows("LCLIENT", "ClientID, DependentID"), (QStringList{"1|0", "1|1", "1|4"}));
  EXPECT_EQ(gridColumn(w, 0), (QStringList{"1", "4"}));
  EXPECT_EQ(w->DBclient.FieldByName("ClientID")->AsInteger(), 1);

  // Answering No to the first question deletes nothing.
  dlg.answer(mrNo);
  btn(w, "DependDeleteBtn")->click();
  EXPECT_EQ(rows("DEPEND", "DependentID"), (QStringList{"1", "4"}));
  EXPECT_TRUE(script.unexpected().isEmpty());
}

TEST_F(DependentsTest, EmployeeOfABusinessTakesOfficeAndCompanyAndTheAddressOnlyWhenAsked) {
  addClient(2, "", "", "Acme Corp");
  setClient(2, {{"EnableGroup", true}, {"Office", "555-000-1000"}, {"Fax", "555-000-1001"},
                {"Address1", "9 Main"}, {"City", "Eugene"}});
  TfmClient* w = openOnDependents(2);
  TModalScript script;
  QString caption;
  for (int answer : {mrNo, mrYes}) {
    dlg.answer(answer);
    script.expect<TfmDependEdit>([&](TfmDependEdit& f) {
      caption = f.windowTitle();
      return typeAndSave({{"LastName", answer == mrYes ? "Yes" : "No"}})(f);
    });
    btn(w, "DependAddBtn")->click();
    settle();
  }
  EXPECT_EQ(caption, kEmployeeInformation);
  EXPECT_EQ(dlg.texts().count(kCopyAddressQuestion), 2);
  EXPECT_EQ(rows("DEPEND", "DependentID, LastName, Company, Office, PreferredPhone, PreferredPhoneName, Fax, "
                           "Address1, City"),
            (QStringList{"1|No|Acme Corp|555-000-1000|555-000-1000|Office|555-000-1001||",
                         "2|Yes|Acme Corp|555-000-1000|555-000-1000|Office|555-000-1001|9 Main|Eugene"}));
}

TEST_F(DependentsTest, CancelAnsweredNoKeepsTheEditorOpenAndYesDropsTheRow) {
  addClient(1, "Adams", "Al");
  TfmClient* w = openOnDependents(1);
  TModalScript script;
  bool stillOpen = false;
  script.expect<TfmDependEdit>([&](TfmDependEdit& f) {
    typeInto(f.Edit("FirstName"), "Beth");
    dlg.answer(mrNo);
    f.CancelBtnClick();
    stillOpen = f.ModalResult() == mrNone && f.Edit("FirstName")->text() == "Beth";
    dlg.answer(mrYes);
    f.CancelBtnClick();
    return f.ModalResult();
  });
  btn(w, "DependAddBtn")->click();
  settle();
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(dlg.texts().count(kDiscardChanges), 2);
  EXPECT_TRUE(rows("DEPEND", "DependentID").isEmpty());
  EXPECT_EQ(w->DBdepend.State(), dsBrowse);

  // Delete with nothing listed only warns.
  btn(w, "DependDeleteBtn")->setEnabled(true);
  btn(w, "DependDeleteBtn")->click();
  EXPECT_EQ(dlg.last(), kNoDependentsToDelete);
}

TEST_F(DependentsTest, FamilyMembersTakeTheDependentsKeyAndAddress) {
  addClient(1, "Adams", "Al");
  addDependent(1, 1, "Adams", "Beth");
  TfmClient* w = openOnDependents(1);
  TModalScript script;
  script.expect<TfmDependEdit>([&](TfmDependEdit& f) {
    typeInto(f.Edit("Address1"), "7 Oak");
    f.SaveBtnClick();
    return f.ModalResult();
  });
  btn(w, "DependEditBtn")->click();
  settle();
  script.expect<TfmDependEdit>([&](TfmDependEdit& f) {
    EXPECT_TRUE(f.PageControl->isTabEnabled(3));
    TModalScript inner;
    inner.expect<TfmFamilyEdit>([](TfmFamilyEdit& m) {
      typeInto(m.Edit("LastName"), "Adams");
      typeInto(m.Edit("FirstName"), "Kid");
      return mrOk;
    });
    inner.expect<TfmFamilyEdit>([](TfmFamilyEdit& m) {
      typeInto(m.Edit("LastName"), "Adams");
      typeInto(m.Edit("FirstName"), "Dropped");
      return mrCancel;
    });
    f.FamilyAddBtn->click();
    f.FamilyAddBtn->click();
    EXPECT_EQ(f.DBfmembers.RecordCount(), 1);
    f.SaveBtnClick();
    return f.ModalResult();
  });
  btn(w, "DependEditBtn")->click();
  settle();
  EXPECT_EQ(rows("FMEMBERS", "ClientID, DependentID, LastName, FirstName, Address1"),
            QStringList{"1|1|Adams|Kid|7 Oak"});
}

TEST_F(DependentsTest, DependentNotesCarryTheDependentsKeyAndAPendingNoteIsAskedAbout) {
  addClient(1, "Adams", "Al");
  addDependent(1, 2, "Adams", "Beth");
  TfmClient* w = openOnDependents(1);
  TModalScript script;
  script.expect<TfmDependEdit>([&](TfmDependEdit& f) {
    EXPECT_TRUE(f.PageControl->isTabEnabled(2));
    f.NotesPane->AddNoteBtnClick();
    QTextCursor c(f.NotesPane->Panel->document().textDocument());
    c.insertText("Beth's note");
    dlg.answer(mrYes);  // Save Changes?
    f.SaveBtnClick();
    return f.ModalResult();
  });
  btn(w, "DependEditBtn")->click();
  settle();
  EXPECT_TRUE(dlg.texts().contains(kSaveChanges));
  EXPECT_EQ(rows("CNOTE", "ClientID, DependentID"), QStringList{"1|2"});
  EXPECT_EQ(w->DBcnote.RecordCount(), 0) << "the client's own list holds only its notes";
}

TEST_F(DependentsTest, MoveGivesTheDependentANewClientNumberAndAVanishedRowIsReported) {
  addClient(1, "Adams", "Al");
  addDependent(1, 1, "Adams", "Beth");
  addDependent(1, 2, "Adams", "Carl");
  TfmClient* w = openOnDependents(1);
  const int share = int(w->DependentList->viewport()->width() * 0.25);
  EXPECT_EQ(w->DependentList->columnWidth(1), share);
  std::vector<std::pair<TContactKey, TContactKey>> moves;
  SetClientMove([&](QWidget*, TContactKey to, TContactKey from) { moves.push_back({to, from}); });
  w->DependentList->selectRow(1);
  dlg.answer(mrNo);
  btn(w, "DependMoveBtn")->click();
  EXPECT_TRUE(moves.empty());
  EXPECT_EQ(dlg.last(), kMoveDependentQuestion);
  dlg.answer(mrYes);
  btn(w, "DependMoveBtn")->click();
  SetClientMove({});
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].first, (TContactKey{2, 0})) << "the next client number";
  EXPECT_EQ(moves[0].second, (TContactKey{1, 2}));
  EXPECT_EQ(counter(), 2);

  // Another workstation removes Beth: selecting her row says so.
  TQuery q;
  q.setDatabaseName(klds);
  q.SQL() << "delete from \"DEPEND.DB\" where DependentID = 1";
  q.ExecSQL();
  dlg.clear();
  w->DependentList->selectRow(0);
  emit w->DependentList->cellClicked(0, 0);
  EXPECT_EQ(dlg.texts(), QStringList{kUnableToLocateDependent});
}

}  // namespace

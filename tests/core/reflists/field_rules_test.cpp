// The reference-list editor's field table checked against the live dialog:
// the caption each list is shown under, the list sorted with its first
// entry chosen, the buttons' letters, the default button and its hint, and
// a tag typed in lower case shown and stored in upper case.
#include <QListWidget>
#include <QPushButton>

#include "core/reflists/lookup_edit_dialog.h"
#include "support/data_folders.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "support/window_fields.h"

using namespace window_fields;

namespace {

class ReferenceListFields : public ::testing::Test {
 protected:
  void SetUp() override { data.make({"COMPANY", "PTYPE", "COMAGENT", "ICLASS", "TAGS", "ADESCR", "AIXDESC"}); }
  TempDir tmp;
  TDataFolders data{tmp};
  ScriptedDialogs dialogs;
};

TEST_F(ReferenceListFields, TheCaptionOfEachList) {
  const struct {
    int tag;
    const char* caption;
  } lists[] = {
      {1, "Company Names"},  {2, "Product Types"}, {3, "Agent Names"},
      {4, "Investment Class Descriptions"}, {9, "Tags"}, {10, "Activity Descriptions"},
      {11, "Allocation Descriptions"},
  };
  for (const auto& l : lists) {
    auto* f = CreateForm<TfmLookupEditFromBtn>();
    f->Tag = l.tag;
    f->show();
    Settle();
    EXPECT_EQ(f->Caption(), l.caption) << "Tag " << l.tag;
    f->Free();
  }
}

TEST_F(ReferenceListFields, TheListAndItsButtons) {
  for (const char* n : {"golf", "VIP"}) AddRow("dbKLDS", "TAGS", {{"Name", n}});
  const TFieldRule rules[] = {
      {.box = "ListBox1", .opens = "golf", .rule = "sorted by the list itself, the first entry chosen"},
      {.box = "AddBtn", .caption = "&Add", .state = "enabled"},
      {.box = "EditBtn", .caption = "&Edit", .state = "enabled"},
      {.box = "DeleteBtn", .caption = "&Delete", .state = "enabled"},
      {.box = "PrintBtn", .caption = "&Print", .state = "enabled"},
      {.box = "CloseBtn", .caption = "&Close", .state = "enabled"},
      {.box = "SelectBtn", .caption = "&Select", .hint = "Close And Select Current Item", .state = "enabled"},
  };
  auto* f = CreateForm<TfmLookupEditFromBtn>();
  f->Tag = 9;
  f->show();
  Settle();
  for (const TFieldRule& r : rules) ExpectOpens(*f, r);
  for (const TFieldRule& r : rules) ExpectState(*f, r);
  for (const TFieldRule& r : rules) ExpectCaption(*f, r);
  EXPECT_TRUE(f->SelectBtn->isDefault());
  // Add: a tag typed in lower case is listed and stored in upper case.
  dialogs.type("par three");
  ClickButton(f->AddBtn);
  EXPECT_EQ(Shows(f->ListBox1), "PAR THREE");
  EXPECT_EQ(f->ListChanged, 1);
  f->Free();
  TTable t;
  t.setDatabaseName("dbKLDS");
  t.setTableName("TAGS");
  t.Open();
  EXPECT_TRUE(t.FindKey({"PAR THREE"}));
  EXPECT_EQ(t.FieldByName("Name")->AsString(), "PAR THREE");
}

}  // namespace

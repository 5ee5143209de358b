// The maintenance tools' field tables checked against the live windows:
// each row names a box, the caption whose letter reaches it and what the
// window opens with.
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "core/tools/rebuild_indexes_window.h"
#include "core/tools/table_defs_window.h"
#include "core/tools/table_repair_window.h"
#include "core/tools/table_view_window.h"
#include "support/window_fields.h"
#include "tool_fixture.h"

using namespace window_fields;

namespace {

// Fixture that opens one tool window and holds it against a table of TFieldRule rows, one row per
// box.
class ToolFieldsTest : public ToolFixture {
 protected:
  // Shows the form and lets it settle, then runs ExpectOpens for every row before ExpectCaption
  // for any row. The opening values are therefore read before any caption check touches the
  // window. The form is freed at the end.
  template <class Form>
  void check(Form* f, std::initializer_list<TFieldRule> rules) {
    f->show();
    Settle();
    for (const TFieldRule& r : rules) ExpectOpens(*f, r);
    // The second pass checks that each caption's marked letter reaches its box, for rows that give
    // a caption.
    for (const TFieldRule& r : rules) ExpectCaption(*f, r);
    f->Free();
  }
};

// A single PEOPLE table is made so the viewer has a first table to open on. The window gets the
// data folder, the password "secret" and an empty folder chooser.
TEST_F(ToolFieldsTest, TheTableViewer) {
  MakePeople(klds(), "PEOPLE", 2);
  check(CreateForm<TfmTableView>(nullptr, klds(), QStringLiteral("secret"), std::function<QString(const QString&)>()),
        {
            {.box = "ComboBox1", .caption = "&Table Name", .opens = "PEOPLE.DB", .rule = "the first table"},
            {.box = "DBIndexCombo1", .caption = "Sort/Search &Order"},
            {.box = "DirEdit", .caption = "Database &Folder", .opens = klds().toUtf8().constData(),
             .rule = "the user settings' data folder"},
            {.box = "Edit1", .caption = "&Search", .opens = ""},
        });
}

// The repair window opens with no table chosen. Its count labels therefore start at "0" and its
// location and message boxes start empty.
TEST_F(ToolFieldsTest, TheTableRepairTool) {
  MakePeople(klds(), "PEOPLE", 2);
  check(CreateForm<TfmTableRepair>(nullptr, std::function<QString()>()),
        {
            {.box = "AliasCombo", .caption = "&Alias Name:", .opens = "dbKLDS"},
            {.box = "TableCombo", .caption = "&Table Name:"},
            {.box = "TableLocEdit", .opens = ""},
            {.box = "FieldsLB", .opens = "0"},
            {.box = "RecSizeLB", .opens = "0"},
            {.box = "IndexLB", .opens = "0"},
            {.box = "TabLvlLB", .opens = "0"},
            {.box = "MessageLB", .opens = ""},
        });
}

// Only captions are checked here; none of the dictionary's lists has an opening value in the
// table.
TEST_F(ToolFieldsTest, TheDataDictionary) {
  check(CreateForm<TfmTableDefs>(nullptr), {
                                               {.box = "DatabaseListbox", .caption = "&Databases"},
                                               {.box = "TableListbox", .caption = "&Tables"},
                                               {.box = "FieldListbox", .caption = "&Fields"},
                                               {.box = "IndexListbox", .caption = "&Indexes"},
                                           });
}

// With no DST item offered there are four radio items, and only the first opens checked ("[x]").
TEST_F(ToolFieldsTest, PackAndReindex) {
  check(CreateForm<TfmRebuildIndexes>(nullptr, false, false),
        {
            {.box = "RadioItem0", .caption = "C&lient Base", .opens = "[x]", .rule = "the client base first"},
            {.box = "RadioItem1", .caption = "&Activity Calendar", .opens = "[ ]"},
            {.box = "RadioItem2", .caption = "&Imaging", .opens = "[ ]"},
            {.box = "RadioItem3", .caption = "&Shared", .opens = "[ ]"},
        });
}

}  // namespace

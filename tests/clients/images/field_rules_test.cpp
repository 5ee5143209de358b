// The container dialog's field table checked against the live dialog: the
// description and key words take at most 128 characters, and the time
// stamp shows the container's moment and takes no typing.
#include <QLineEdit>
#include <QPushButton>

#include "clients/images/container_edit.h"
#include "platform/db/data_source.h"
#include "platform/db/table.h"
#include "support/data_folders.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "support/window_fields.h"

using namespace window_fields;

namespace {

TEST(ContainerFields, TheContainerDialog) {
  TempDir dir;
  TDataFolders data{dir};
  ScriptedDialogs dialogs;
  // The table holds one container, so the dialog opens on "Deed" stamped 3/5/2024 9:30.
  data.make({"CIMAGE"});
  AddRow("dbIMAGING", "CIMAGE",
         {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 0}, {"FileType", 0}, {"ImageDesc", "Deed"},
          {"ImageType", 0}, {"ImageDate", QDateTime(QDate(2024, 3, 5), QTime(9, 30))}});
  TTable t;
  t.setDatabaseName("dbIMAGING");
  t.setTableName("CIMAGE");
  t.Open();
  // Typing 130 characters is two over the 128 limit, so only the first 128 may remain in the box
  // and the field.
  static const std::string long130(130, 'k'), first128(128, 'k');
  // Each rule pairs a box with its bound field and gives the text it opens with, what is typed and
  // what must be left; Key Words has no opening text because the row has none.
  const TFieldRule rules[] = {
      {.box = "DescriptionEdit", .field = "ImageDesc", .caption = "Description", .opens = "Deed",
       .typed = long130.c_str(), .after = first128.c_str(), .rule = "at most 128 characters"},
      {.box = "KeyWordsEdit", .field = "KeyWords", .caption = "Key Words", .typed = long130.c_str(),
       .after = first128.c_str(), .rule = "at most 128 characters"},
      {.box = "TimeStampEdit", .field = "ImageDate", .caption = "Time Stamp", .opens = "3/5/2024 9:30:00 AM",
       .typed = "1/1/2000", .after = "3/5/2024 9:30:00 AM", .rule = "the moment of the container, not to be typed over"},
  };
  TModalScript script;
  // Every box's opening text is checked before any is typed into, so one typed box cannot affect
  // another box's opening check; OK then posts the row.
  script.expect<TfmContainerEdit>([&](TfmContainerEdit& f) {
    for (const TFieldRule& r : rules) ExpectOpens(f, r);
    for (const TFieldRule& r : rules) TypeAndExpect(f, r);
    ClickButton(f.OKBtn);
    return f.ModalResult();
  });
  auto* f = CreateForm<TfmContainerEdit>();
  f->DScontainer.setDataSet(&t);
  // EditMode is set before ShowModal so the dialog opens in that mode on the current row.
  f->EditMode = 2;
  f->ShowModal();
  f->Free();
  // Nothing pending proves the scripted dialog really appeared.
  EXPECT_EQ(script.pending(), 0);
  // Re-reading the row shows the post kept 128 characters and ignored the typed "1/1/2000".
  t.Refresh();
  t.First();
  EXPECT_EQ(t.FieldByName("ImageDesc")->AsString(), QString::fromStdString(first128));
  EXPECT_EQ(t.FieldByName("ImageDate")->AsDateTime(), QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
}

}  // namespace

// The image-container page: the owner's list by kind, the container dialog,
// delete with its question, and the hand-over to the image editor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QPushButton>

#include "clients/images/container_edit.h"
#include "clients/images/image_container_tab.h"
#include "platform/db/data_source.h"
#include "platform/db/table.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/data_grid.h"
#include "support/data_folders.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

// Types into a data-aware box as a user does.
void type(QLineEdit* e, const QString& text) {
  // textEdited is emitted by hand because setText alone does not emit it, and the data-aware box
  // writes to its field only on an edit.
  e->setFocus();
  e->setText(text);
  emit e->textEdited(text);
}

// Client 7 has a policy with SequenceNo 1 and two containers; client 8 has one container; client 7
// is current when each test starts.
class ImageTabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data.make({"CLIENT", "POLICY", "CIMAGE"});
    AddRow("dbKLDS", "CLIENT", {{"ClientID", 7}, {"DependentID", 0}, {"LastName", "Moss"}});
    AddRow("dbKLDS", "CLIENT", {{"ClientID", 8}, {"DependentID", 0}, {"LastName", "Other"}});
    AddRow("dbKLDS", "POLICY", {{"ClientID", 7}, {"DependentID", 0}, {"SequenceNo", 1}});
    container(7, 0, 0, 0, "Driver license");
    container(7, 0, 1, 2, "Application");
    container(8, 0, 0, 0, "Someone else");
    open(client, DSclient, "CLIENT");
    open(policy, DSpolicy, "POLICY");
    // Moving the client table moves DSclient, which every tab built on it follows.
    client.FindKey({7, 0});
  }
  // The opener is global, so it is cleared to keep other tests from seeing it.
  void TearDown() override { SetImageEditOpener(nullptr); }

  static void container(int id, int dep, int seq, int kind, const char* desc) {
    AddRow("dbIMAGING", "CIMAGE",
           {{"ClientID", id}, {"DependentID", dep}, {"SequenceNo", seq}, {"FileType", kind},
            {"ImageDesc", desc}, {"ImageType", 0}, {"ImageDate", QDateTime(QDate(2024, 3, 5), QTime(9, 30))}});
  }
  // The data source is bound before Open so its listeners see the table open.
  static void open(TTable& t, TDataSource& ds, const char* name) {
    t.setDatabaseName("dbKLDS");
    t.setTableName(name);
    ds.setDataSet(&t);
    t.Open();
  }
  // Walks the whole table from First, so the cursor ends at Eof.
  static QStringList column(TTable& t, const char* field) {
    QStringList out;
    for (t.First(); !t.Eof(); t.Next()) out << t.FieldByName(field)->AsString();
    return out;
  }

  TempDir dir;
  TDataFolders data{dir};
  ScriptedDialogs dialogs;
  TTable client, policy;
  TDataSource DSclient, DSpolicy;
};

TEST_F(ImageTabTest, PersonSeesEveryKindAndProductOnlyItsOwn) {
  TImageContainerTab clientTab(DSclient, kImageOwnerClient);
  // The product tab lists only the Application container, the one with kind 2 and SequenceNo 1,
  // while the client tab lists both.
  TImageContainerTab policyTab(DSpolicy, ImageOwnerOfProductKind(1));
  EXPECT_EQ(column(clientTab.DBcimage, "FileTypeStr"), (QStringList{"Client", "Policy"}));
  EXPECT_EQ(column(policyTab.DBcimage, "ImageDesc"), QStringList{"Application"});
  EXPECT_EQ(policyTab.findChild<QPushButton*>("PolicyContainerAddBtn"), policyTab.AddBtn);
  EXPECT_EQ(clientTab.AddBtn->objectName(), "ContainerAddBtn");
  EXPECT_EQ(clientTab.AddBtn->toolTip(), "Add New Image Container");
  // Another client brings its own list.
  client.FindKey({8, 0});
  EXPECT_EQ(column(clientTab.DBcimage, "ImageDesc"), QStringList{"Someone else"});
}

TEST_F(ImageTabTest, KindTexts) {
  EXPECT_EQ(ImageOwnerKindText(0), "Client");
  EXPECT_EQ(ImageOwnerKindText(6), "V. Life");
  // Kind 8 has an empty text, and 12 is past the table, giving "ERROR!".
  EXPECT_EQ(ImageOwnerKindText(8), "");
  EXPECT_EQ(ImageOwnerKindText(11), "Other Assets");
  EXPECT_EQ(ImageOwnerKindText(12), "ERROR!");
}

TEST_F(ImageTabTest, AddEditAndDuplicateDescription) {
  TImageContainerTab policyTab(DSpolicy, ImageOwnerOfProductKind(1));
  TModalScript script;
  script.expect<TfmContainerEdit>([](TfmContainerEdit& f) {
    EXPECT_EQ(f.Caption(), "Image Container Add");
    type(f.DescriptionEdit, "Medical exam");
    type(f.KeyWordsEdit, "exam");
    ClickButton(f.OKBtn);
    return mrOk;
  });
  policyTab.AddBtn->click();
  TTable t;
  t.setDatabaseName("dbIMAGING");
  t.setTableName("CIMAGE");
  t.Open();
  // The new row takes its owner key from the policy tab: client 7, dependent 0, SequenceNo 1 and
  // kind 2.
  ASSERT_TRUE(t.FindKey({7, 0, 1, 2, "Medical exam"}));
  EXPECT_EQ(t.FieldByName("ImageType")->AsInteger(), 0);
  EXPECT_EQ(t.FieldByName("KeyWords")->AsString(), "exam");
  const QDateTime stamp = t.FieldByName("ImageDate")->AsDateTime();
  EXPECT_TRUE(stamp.isValid());
  t.Close();

  // A second container of the same owner and description is refused by the
  // engine; the dialog stays open and Cancel drops the row.
  script.expect<TfmContainerEdit>([](TfmContainerEdit& f) {
    type(f.DescriptionEdit, "Application");
    ClickButton(f.OKBtn);
    // The failed post leaves the dataset in insert, so the user can correct it or cancel.
    EXPECT_EQ(f.DScontainer.State(), dsInsert);
    return mrCancel;
  });
  policyTab.AddBtn->click();
  EXPECT_FALSE(dialogs.messages().empty());
  // Only the original Application row exists, so Cancel dropped the refused insert.
  EXPECT_EQ(ColumnValues("dbIMAGING", "CIMAGE", "ImageDesc").count("Application"), 1);

  // Edit changes the description and key words; the time stamp stays.
  ASSERT_TRUE(policyTab.DBcimage.Locate("ImageDesc", {"Medical exam"}));
  script.expect<TfmContainerEdit>([](TfmContainerEdit& f) {
    EXPECT_EQ(f.Caption(), "Image Container Edit");
    // On edit the time stamp box is read-only, which keeps the stamp read above.
    EXPECT_TRUE(f.TimeStampEdit->ReadOnly());
    type(f.KeyWordsEdit, "blood work");
    ClickButton(f.OKBtn);
    return mrOk;
  });
  policyTab.EditBtn->click();
  t.Open();
  ASSERT_TRUE(t.FindKey({7, 0, 1, 2, "Medical exam"}));
  EXPECT_EQ(t.FieldByName("KeyWords")->AsString(), "blood work");
  EXPECT_EQ(t.FieldByName("ImageDate")->AsDateTime(), stamp);
  EXPECT_EQ(script.unexpected(), QStringList());
}

TEST_F(ImageTabTest, DeleteAsksFirst) {
  TImageContainerTab clientTab(DSclient, kImageOwnerClient);
  clientTab.DBcimage.First();
  // No leaves both rows; Yes then deletes the current one, the first row, "Driver license".
  dialogs.answer(mrNo);
  clientTab.DeleteBtn->click();
  EXPECT_EQ(dialogs.last(), kDeleteContainerQuestion);
  EXPECT_EQ(clientTab.DBcimage.RecordCount(), 2);
  dialogs.answer(mrYes);
  clientTab.DeleteBtn->click();
  EXPECT_EQ(column(clientTab.DBcimage, "ImageDesc"), QStringList{"Application"});
}

TEST_F(ImageTabTest, OpenHandsTheContainerToTheEditor) {
  TImageContainerTab clientTab(DSclient, kImageOwnerClient);
  TImageContainerTab policyTab(DSpolicy, ImageOwnerOfProductKind(1));
  // Open stays disabled until an opener is registered and the tab refreshed.
  EXPECT_FALSE(clientTab.OpenBtn->isEnabled());  // no editor yet
  QList<TImageEditRequest> seen;
  SetImageEditOpener([&](QWidget*, TTable& t, const TImageEditRequest& r) {
    EXPECT_EQ(t.FieldByName("ImageDesc")->AsString(), "Application");
    seen << r;
  });
  clientTab.Refresh();
  policyTab.Refresh();
  ASSERT_TRUE(clientTab.DBcimage.Locate("ImageDesc", {"Application"}));
  // Both clicks reach "Application": the client tab by the Locate and the policy tab because it is
  // its only row. The client tab's caption starts with the kind text, and the policy tab's does
  // not.
  clientTab.OpenBtn->click();
  policyTab.OpenBtn->click();
  ASSERT_EQ(seen.size(), 2);
  EXPECT_EQ(seen[0].FileType, 2);
  EXPECT_EQ(seen[0].SequenceNo, 1);
  EXPECT_EQ(seen[0].ClientID, 7);
  EXPECT_TRUE(seen[0].Caption.startsWith("Policy - Application - 3/5/2024")) << seen[0].Caption.toStdString();
  EXPECT_TRUE(seen[1].Caption.startsWith("Application - 3/5/2024")) << seen[1].Caption.toStdString();
}

}  // namespace

// The client window's "&6 Image Containers" page: the household's
// containers of every kind, following the client shown.
#include <QDateTime>

#include "clients/client_fixture.h"
#include "clients/images/image_container_tab.h"
#include "platform/ui/data_grid.h"

namespace {

using clients_test::ClientWindowTest;

// Appends one CIMAGE row in the "dbIMAGING" database, filling columns by position: client id, a
// zero, seq, kind, the description, another zero, a fixed time stamp and four empty values.
void addContainer(int id, int seq, int kind, const char* desc) {
  TTable t;
  t.setDatabaseName("dbIMAGING");
  t.setTableName("CIMAGE");
  t.Open();
  t.AppendRecord({id, 0, seq, kind, desc, 0, QDateTime(QDate(2024, 1, 2), QTime(10, 0)), QVariant(), QVariant(),
                  QVariant(), QVariant()});
}

TEST_F(ClientWindowTest, ImagesPageListsTheClientsAndItsProductsContainers) {
  addClient(1, "Adams", "Cy");
  addClient(2, "Moss", "Ann");
  // Both containers belong to client 2 (Moss), and kinds 0 and 2 list as "Client" and "Policy".
  addContainer(2, 0, 0, "Driver license");
  addContainer(2, 1, 2, "Application");
  TfmClient* w = open();
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->ImageTab, nullptr);
  // The tab must sit on the cpImages page of the notebook, not just exist.
  EXPECT_EQ(w->TNclient->widget(cpImages)->findChild<TImageContainerTab*>(), w->ImageTab);
  w->DBclient.Locate("LastName", {"Moss"});
  TTable& list = w->ImageTab->DBcimage;
  QStringList kinds;
  for (list.First(); !list.Eof(); list.Next()) kinds << list.FieldByName("FileTypeStr")->AsString();
  EXPECT_EQ(kinds, (QStringList{"Client", "Policy"}));
  // Adams has no containers, so the list empties: Add stays enabled, while Edit, which needs a
  // current row, turns off.
  w->DBclient.Locate("LastName", {"Adams"});
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_TRUE(w->ImageTab->AddBtn->isEnabled());
  EXPECT_FALSE(w->ImageTab->EditBtn->isEnabled());
}

}  // namespace

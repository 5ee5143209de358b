/*
 * Creates the client table, appends three clients out of key order, and checks they browse by
 * primary key, then by name.
 */
#include "db_fixture.h"

TEST_F(DbTest, CreateOpenAppendAndBrowse) {
  makeClients();
  TTable t;
  openClients(t);
  EXPECT_TRUE(t.IsEmpty());
  addClient(t, 2, 0, "Brown");
  addClient(t, 1, 0, "Adams");
  addClient(t, 1, 1, "Adams", "Junior");
  EXPECT_EQ(t.RecordCount(), 3);
  EXPECT_EQ(column(t, "ClientID"), (QStringList{"1", "1", "2"}));
  t.setIndexName("ByName");
  EXPECT_EQ(column(t, "LastName"), (QStringList{"Adams", "Adams", "Brown"}));
}

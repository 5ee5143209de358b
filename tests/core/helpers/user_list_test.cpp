/*
 * Tests FillUserList against a real users table made in a temporary folder under the dbUSERS
 * alias. Logins come back in key order without the administrator, and the table is closed
 * afterwards. A missing table gives an empty list and one error message.
 */
#include "core/helpers/user_list.h"

#include <gtest/gtest.h>

#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

class FillUserListTest : public ::testing::Test {
 protected:
  // Each test points the alias at its own fresh folder; TearDown removes the alias again.
  void SetUp() override { Session.AddAlias(QStringLiteral("dbUSERS"), tmp.path()); }
  void TearDown() override { Session.DeleteAlias(QStringLiteral("dbUSERS")); }

  void makeUsers(const QStringList& logins) {
    TQuery q;
    q.setDatabaseName(QStringLiteral("dbUSERS"));
    // UserLogin is the primary key, which sets the order in which logins are read back.
    q.setSQL(QStringLiteral("CREATE TABLE \"SYSTEMA\" (UserLogin CHAR(20), UserName CHAR(64), UserLevel INTEGER, "
                            "Password CHAR(20), PRIMARY KEY (UserLogin))"));
    q.ExecSQL();
    TTable t;
    t.setDatabaseName(QStringLiteral("dbUSERS"));
    t.setTableName(QStringLiteral("SYSTEMA"));
    t.Open();
    for (const QString& login : logins) {
      t.Append();
      t.FieldByName(QStringLiteral("UserLogin"))->setAsString(login);
      t.Post();
    }
    t.Close();
  }

  TempDir tmp;
};

TEST_F(FillUserListTest, ListsLoginsInKeyOrderWithoutAdministrator) {
  makeUsers({"mary", "Administrator", "bob", "zed"});
  TTable users;
  users.setDatabaseName(QStringLiteral("dbUSERS"));
  QStringList list{"old entry"};
  FillUserList(list, users);
  // Key order, not insertion order: mary was added first.
  EXPECT_EQ(list, (QStringList{"bob", "mary", "zed"}));
  // FillUserList leaves the table it was given closed.
  EXPECT_FALSE(users.Active());
}

TEST_F(FillUserListTest, WithoutAdministratorListsEveryLogin) {
  makeUsers({"amy", "bob"});
  TTable users;
  users.setDatabaseName(QStringLiteral("dbUSERS"));
  QStringList list;
  FillUserList(list, users);
  EXPECT_EQ(list, (QStringList{"amy", "bob"}));
}

TEST_F(FillUserListTest, MissingTableShowsTheEngineMessage) {
  ScriptedDialogs dialogs;
  TTable users;
  users.setDatabaseName(QStringLiteral("dbUSERS"));
  QStringList list{"old entry"};
  FillUserList(list, users);
  // The stale entry is cleared even when the table cannot be opened.
  EXPECT_TRUE(list.isEmpty());
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].type, mtError);
  EXPECT_FALSE(dialogs.last().isEmpty());
}

}  // namespace

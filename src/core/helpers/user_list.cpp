/*
 * Reads every login from the users table into a list, then hands it to FillUserListFrom to drop
 * the Administrator entry.
 */
#include "core/helpers/user_list.h"

#include "core/helpers/text_helpers.h"
#include "platform/db/db_error.h"
#include "platform/db/table.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/dialogs.h"

void FillUserList(QStringList& list, TTable& users) {
  list.clear();
  try {
    users.Close();
    if (users.DatabaseName().isEmpty()) users.setDatabaseName(QStringLiteral("dbSYS"));
    users.setTableName(QStringLiteral("SYSTEMA"));
    users.Open();
    QStringList logins;
    for (users.First(); !users.Eof(); users.Next()) {
      logins.append(users.FieldByName(QStringLiteral("UserLogin"))->AsString());
      // Lets the interface repaint and respond while a long table is read.
      ProcessMessages();
    }
    users.Close();
    FillUserListFrom(list, logins);
  } catch (const EDatabaseError& e) {
    // Closing here leaves the table shut on failure as well as on success. The list was cleared at
    // the start, so it stays empty.
    users.Close();
    MessageDlg(e.Message(), mtError, mbOK);
  }
}

// The list of user logins that the activity editor and the calendar offer.
#pragma once

#include <QStringList>

class TTable;

// Opens users on the users table SYSTEMA (of dbSYS unless the table already
// names a database), clears list, adds every row's UserLogin in table order,
// drops the "Administrator" entry and closes the table. A database error
// shows the engine's message (error, OK); the list then stays empty.
void FillUserList(QStringList& list, TTable& users);

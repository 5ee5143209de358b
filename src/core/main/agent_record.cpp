/*
 * Reads the agent's Name, preferring the main window's open agent table, otherwise opening dbSYS's
 * AGENT read-only for its first row; any database error gives an empty name.
 */
#include "core/main/agent_record.h"

#include "core/main/main_window.h"
#include "platform/db/db_error.h"
#include "platform/db/table.h"

QString AgentRecordName() {
  try {
    if (fmMain && fmMain->State.DBagent.Active())
      return fmMain->State.DBagent.FieldByName(QStringLiteral("Name"))->AsString();
    TTable agent;
    agent.setDatabaseName(QStringLiteral("dbSYS"));
    agent.setTableName(QStringLiteral("AGENT"));
    if (!agent.Exists()) return QString();
    agent.setReadOnly(true);
    agent.Open();
    agent.First();
    TField* f = agent.FindField(QStringLiteral("Name"));
    return f && !agent.Eof() ? f->AsString() : QString();
  } catch (const EDatabaseError&) {
    return QString();
  }
}

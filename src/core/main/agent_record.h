// The agent record (AGENT of dbSYS) as printouts head themselves with it.
#pragma once

#include <QString>

// The agent's Name: from the main window's open agent table when there is
// one, else from the first row of dbSYS's AGENT; empty when there is none.
QString AgentRecordName();

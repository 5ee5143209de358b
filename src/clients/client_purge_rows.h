// Removal of everything the system holds about a person: a whole household
// (a client with all its dependents or employees, dependentId 0) or one
// dependent or employee, from every per-person table of dbKLDS, dbCONTACT
// and dbIMAGING, the sub-accounts and transactions of the person's variable
// contracts included. The client window's Delete runs it (through the purge
// window when one is registered).
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

// Text of a failed purge: table name and the engine's message.
inline constexpr const char* kErrorDeletingData = "Error deleting data from %1 : %2";

// One step as it starts: the label text ("Purging Data From POLICY").
using TPurgeStep = std::function<void(const QString& label)>;

// Deletes the rows, table by table in the fixed order, as one transaction
// over every table file: when a statement fails (a row another workstation
// holds, for one) "Error deleting data from <table> : <message>" is shown
// and every table stays as it was. Tables missing from their folder are
// skipped. Returns the number of failed purges: 0 or 1.
int PurgeContactData(int32_t clientId, int16_t dependentId, const TPurgeStep& step = {});

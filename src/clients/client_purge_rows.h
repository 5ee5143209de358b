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

// Text of a failed delete: table name and the engine's message.
inline constexpr const char* kErrorDeletingData = "Error deleting data from %1 : %2";

// One step as it starts: the label text ("Purging Data From POLICY").
using TPurgeStep = std::function<void(const QString& label)>;

// Deletes the rows, table by table in the fixed order; a failed statement
// shows "Error deleting data from <table> : <message>" and the purge goes on
// with the next one. Tables missing from their folder are skipped. Returns
// the number of failed statements.
int PurgeContactData(int32_t clientId, int16_t dependentId, const TPurgeStep& step = {});

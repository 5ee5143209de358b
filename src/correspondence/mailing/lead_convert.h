// Turning mailing-list rows into clients: each row becomes a new client with
// the next client number, its linear row and one note holding the row's notes.
#pragma once

#include <QString>

class TDataSet;
class TTable;

// The tables a conversion writes (all of dbKLDS, open).
struct TLeadTargets {
  TTable& client;    // CLIENT
  TTable& clientid;  // CLIENTID, the counter row
  TTable& cnote;     // CNOTE
  TTable& lclient;   // LCLIENT
};

// Converts the current row of a list table. Returns the new client number,
// or 0 when it failed: the engine's message has been shown and nothing of
// this conversion is left in the tables (a taken number is not given back).
int CopyLeadToClient(TDataSet& lead, TLeadTargets& to);

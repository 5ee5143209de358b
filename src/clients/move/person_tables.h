// The per-person tables of dbKLDS, dbCONTACT and dbIMAGING: every table
// whose rows carry a person's contact key (ClientID, DependentID) besides
// CLIENT, DEPEND and LCLIENT themselves. Move and purge work through them.
#pragma once

#include <QString>
#include <vector>

struct TPersonTable {
  QString database;
  QString table;
};

// In alphabetical order, each with its database: ACOMM, ACTIVITY
// (dbCONTACT), ADEPOSIT, AGENTAPP, AIXALLOC, ANNUITY, CIMAGE (dbIMAGING),
// CNOTE, ENVELOPQ, FMEMBERS, LABELQ, LETTERQ, OASSETS, PCOMM, PCRD, POLICY,
// PPAY, PRBALHST, SCOMM, SDEPOSIT, STOCK, UNDERW, VANN, VLIFE. Sub-accounts
// and transactions of variable contracts hang on the account number.
const std::vector<TPersonTable>& PersonTables();
// The database of a table name ("dbCONTACT" for ACTIVITY, "dbIMAGING" for
// CIMAGE, "dbKLDS" otherwise).
QString PersonTableDatabase(const QString& table);
// The table's file is in its folder (an older data set may lack one).
bool PersonTableExists(const TPersonTable& table);

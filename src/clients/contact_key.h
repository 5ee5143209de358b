// The contact key, client numbering, the phonetic code and the display name
// rules that every writer of CLIENT and DEPEND applies.
#pragma once

#include <QMetaType>
#include <QString>
#include <cstdint>

class TTable;
class TDataSet;

// Identifies every person: DependentID 0 is the client itself (a CLIENT row),
// 1 and up a dependent or employee (a DEPEND row).
struct TContactKey {
  int32_t ClientID = 0;
  int16_t DependentID = 0;
  bool operator==(const TContactKey& o) const {
    return ClientID == o.ClientID && DependentID == o.DependentID;
  }
};
Q_DECLARE_METATYPE(TContactKey)

// Four-character phonetic code of a name. The first character of the
// upper-cased name is kept whatever it is; further letters are coded, equal
// neighbouring codes collapse, then "000" is appended and the result cut to
// four characters. An empty name gives "000".
QString Soundex(const QString& name);

// SearchName of a client row: the company for a business client that has one;
// otherwise the company when there is no last name; otherwise
// "Last First MI" with single blanks (written even when parts are empty).
QString ClientSearchName(bool enableGroup, const QString& company, const QString& lastName,
                         const QString& firstName, const QString& mi);
// SearchName of a dependent or employee row: the company when there is no
// last name, otherwise "Last First MI".
QString DependSearchName(const QString& company, const QString& lastName,
                         const QString& firstName, const QString& mi);

// Sets SearchName, NameMetaCode and CompanyMetaCode of the current row of a
// CLIENT (isClient) or DEPEND dataset in edit or insert state, from the values
// about to be posted. Called from the before-post step of every writer.
void ApplyContactNameRules(TDataSet& row, bool isClient);

// Takes the next client number from the one counter row of CLIENTID (an open
// table on it): the row is locked, LastClientID + 1 stored and flushed, and
// the new number returned. While another workstation holds the lock the
// attempt is repeated; the hourglass shows meanwhile.
int32_t NextClientID(TTable& clientIdTable);

// DependentID for a new dependent of a client: the highest existing
// DependentID of that client in DEPEND plus 1, or 1 for the first. The depend
// table is used through a query of its own and is not moved.
int16_t NextDependentID(const QString& databaseName, int32_t clientId);

// The start-up schema upgrade of a data folder made by an older version:
// ANNUITY to the indexed-annuity layout with its allocation tables (see
// annuity_upgrade.h), and the tracking types (UWTYPES) with the carrier
// contact columns of the service-mode type editor.
//
//   main.UpgradeFn = UpgradeStartupSchema;   // run by start-up after the databases open
#pragma once

#include <QString>

class TAppState;

namespace schema {

// The columns an older UWTYPES lacks, in the order they are added.
inline constexpr const char* kTrackingTypeContactColumns[] = {"CompanyURL", "ContactPerson", "ContactPhone1"};

// Adds the missing carrier contact columns to UWTYPES of a database (an
// alias or a folder), all in one transaction: the table keeps every row and
// either gains them all or stays as it was. True when columns were added.
// A table another workstation holds raises EDatabaseError.
bool UpgradeTrackingTypes(const QString& databaseName);

}  // namespace schema

// The start-up step on dbKLDS: each table of the folder that is there is
// brought to the current layout. A database error is shown (error, OK) with
// the engine's message and gives false, which ends the program.
bool UpgradeStartupSchema(TAppState& st);

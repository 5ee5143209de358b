// The start-up upgrade of a data folder made before indexed annuities.
//
// ANNUITY gets the four indexed-annuity columns at its end (SubType,
// IndexPartRate, IndexCapRate, Year1Bonus) with every existing annuity marked
// fixed (SubType "0"), and the allocation tables AIXALLOC and AIXDESC are
// made when missing (AIXDESC with its four index-strategy names).
//
// No table is ever changed in place: each one is built complete in a work
// folder inside the data folder, checked (every row and value of ANNUITY
// compared, the file's integrity verified), and only then moved into place
// with one rename. An interruption at any moment leaves either the old table
// or the new one, and the next start carries on from there.
//
//   main.UpgradeFn = UpgradeAnnuitySchema;   // run by start-up after the databases open
#pragma once

#include <QString>
#include <functional>

class TAppState;

namespace schema {

// Column count of the layout before indexed annuities.
inline constexpr int kOldAnnuityColumns = 42;
// The names a newly made AIXDESC starts with, in order.
inline constexpr const char* kIndexStrategies[] = {"S&P 500", "NASDAQ-100", "Dow Jones Index",
                                                   "Lehman US Aggregate"};

struct TUpgradeResult {
  bool AnnuityUpgraded = false;
  bool AllocationMade = false;   // AIXALLOC
  bool DescriptionMade = false;  // AIXDESC
};

// Runs the upgrade on a database (an alias or a folder). A table another
// workstation holds, a read-only folder or a damaged table raises
// EDatabaseError with the engine's message; what was finished before stays
// finished and whole.
TUpgradeResult UpgradeAnnuityTables(const QString& databaseName);

// Points of the upgrade where a test may stop the process ("annuity-copied",
// "annuity-verified", "annuity-replaced", "aixalloc-built", "aixdesc-built").
void SetUpgradeStepHook(std::function<void(const QString& step)> hook);

}  // namespace schema

// The start-up step: upgrades dbKLDS. A database error is shown (error, OK)
// with the engine's message and gives false, which ends the program.
bool UpgradeAnnuitySchema(TAppState& st);

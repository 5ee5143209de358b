// Dependents (of a private client) and employees (of a business client) on
// the client window's dependents page: the grid, Add, Edit, Delete and Move,
// and the rules every post of the window's DEPEND table goes through.
#pragma once

#include <QString>
#include <cstdint>

class TDataSet;
class TfmClient;

inline constexpr const char* kNoDependentsToDelete = "No Dependents To Delete";
inline constexpr const char* kDeleteDependentQuestion = "Delete selected, are you sure ?";
inline constexpr const char* kUnableToLocateDependent = "Unable To Locate Dependent";
inline constexpr const char* kMoveDependentQuestion =
    "You are about to move the currently selected dependent/employee \rto a new client record.  "
    "All products, notes, images, etc.. \rwill also be moved.\r\rAre You Sure?";

// Puts the Add, Edit, Delete and Move buttons on the window's dependents page
// and the before-post and after-post rules on its DBdepend. Called once
// while the window is built.
void AttachDependents(TfmClient& window);

// Refills the window's DependentList from DBdepend: one row per dependent,
// ordered without regard to case by last name + first name + initial (the
// company when there is no last name), or one empty row when there is none.
// The selected dependent stays selected when it is still listed.
void FillDependentList(TfmClient& window);

// Moves DBdepend to the dependent of the grid's selected row; throws
// EDatabaseError "Unable To Locate Dependent" when that row has vanished.
void LocateSelectedDependent(TfmClient& window);

// The page's commands.
void AddDependent(TfmClient& window);
void EditDependent(TfmClient& window);
void DeleteDependent(TfmClient& window);
void MoveDependent(TfmClient& window);

// The grid's name of a DEPEND row: the company when there is no last name,
// otherwise "First Last" or "First MI Last".
QString DependentGridName(const TDataSet& row);

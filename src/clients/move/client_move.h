// Client move: re-keys one person into another household. A client without
// dependents becomes a dependent (or employee) of another client, or a
// dependent (or employee) becomes a client of its own whose family members
// become its dependents. Every row the person owns in the per-person tables
// of dbKLDS, dbCONTACT and dbIMAGING is re-keyed, the person's CLIENT or
// DEPEND row and LCLIENT row are made under the new key from the old
// LCLIENT row, and the old rows go. The whole move is one transaction over
// every table file it touches: a failure anywhere (a row another workstation
// holds, a key already present) leaves every table as it was.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "clients/contact_key.h"
#include "clients/move/person_tables.h"
#include "clients/move/step_window.h"

inline constexpr const char* kMovingClientCaption = "Moving Client Data...Do Not Interrupt!";
inline constexpr const char* kCannotMoveWithDependents = "Cannot move a client with existing dependents/employees";
inline constexpr const char* kMoveCompleted = "Move Completed Successfully";
// A person whose row is gone (another workstation purged it meanwhile).
inline constexpr const char* kMovePersonNotFound = "The person to be moved no longer exists";

// Help context of the move window.
inline constexpr int kClientMoveHelpContext = 1142;

// The two modes (the window's Tag).
enum TClientMoveMode { cmClientToDependent = 0, cmDependentToClient = 1 };

// One step as it starts: the step's text and the progress bar's position
// (0 to 100).
using TMoveStep = std::function<void(const QString& step, int position)>;

// The per-person tables a move re-keys, in order (FMEMBERS only when a
// client becomes a dependent).
std::vector<TPersonTable> MoveTables(int mode);

// The move itself. mode 0: the client oldClientId (DependentID 0) becomes a
// dependent of newClientId with the next free DependentID; mode 1: the
// dependent (oldClientId, oldDependentId) becomes client newClientId (a
// number already taken from the counter). Returns false, having changed
// nothing, when a client to be moved still has dependents (mode 0). A
// database error rolls every table back and reaches the caller. newKey
// receives the person's new contact key.
bool MoveClientData(int mode, int32_t newClientId, int32_t oldClientId, int16_t oldDependentId,
                    const TMoveStep& step = {}, TContactKey* newKey = nullptr);

// "Moving Client Data...Do Not Interrupt!": the small window that shows the
// move's steps. The opener sets the fields and calls Execute, which shows
// the window, runs the move once and closes it.
class TfmClientMove : public TStepWindow {
  Q_OBJECT

 public:
  explicit TfmClientMove(QWidget* owner = nullptr);

  int32_t NewClientID = 0;
  int16_t NewDependentID = 0;
  int32_t OldClientID = 0;
  int16_t OldDependentID = 0;
  QLabel* Label1 = nullptr;  // the step label

 protected:
  // The move of Tag's mode with its messages: the dependents warning,
  // "Move Completed Successfully", or the engine's message after a failure.
  bool Work() override;
};

// The client window's move hook: newOwner is the chosen client (moving a
// client to a dependent) or the new client number with DependentID 0
// (moving a dependent to a client); oldKey is the person moved.
void RunClientMove(QWidget* owner, TContactKey newOwner, TContactKey oldKey);

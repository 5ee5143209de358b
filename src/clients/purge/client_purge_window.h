// "Purging Client Data...Do Not Interrupt!": the small window that shows a
// purge's steps (PurgeContactData) while it deletes a household or one
// dependent from every per-person table in one transaction.
#pragma once

#include <cstdint>

#include "clients/move/step_window.h"

inline constexpr const char* kPurgingClientCaption = "Purging Client Data...Do Not Interrupt!";
inline constexpr int kClientPurgeHelpContext = 1143;

class TfmClientPurge : public TStepWindow {
  Q_OBJECT

 public:
  explicit TfmClientPurge(QWidget* owner = nullptr);

  int32_t PurgeClientID = 0;
  int16_t PurgeDependentID = 0;  // 0: the whole household
  QLabel* LabelTop = nullptr;    // the step label

 protected:
  // The purge; true when the rows were deleted (a failure has been shown
  // and changed nothing).
  bool Work() override;
};

// The client window's purge hook.
void RunClientPurgeWindow(QWidget* owner, int32_t clientId, int16_t dependentId);

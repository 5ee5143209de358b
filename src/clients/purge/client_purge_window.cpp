/*
 * Shows the purge of one household or one dependent step by step in a step window, which is
 * executed once and then freed.
 */
#include "clients/purge/client_purge_window.h"

#include <QProgressBar>

#include "clients/client_purge_rows.h"

TfmClientPurge::TfmClientPurge(QWidget* owner)
    : TStepWindow(owner, "fmClientPurge", QString::fromLatin1(kPurgingClientCaption), "LabelTop",
                  kClientPurgeHelpContext) {
  LabelTop = StepLabel;
}

bool TfmClientPurge::Work() {
  // A zero result from PurgeContactData counts as success; each step label it reports also moves
  // the bar 5 further.
  return PurgeContactData(PurgeClientID, PurgeDependentID, [this](const QString& label) {
           ShowStep(label, ProgressBar1->value() + 5);
         }) == 0;
}

void RunClientPurgeWindow(QWidget* owner, int32_t clientId, int16_t dependentId) {
  auto* w = CreateForm<TfmClientPurge>(owner);
  w->PurgeClientID = clientId;
  w->PurgeDependentID = dependentId;
  w->Execute();
  w->Free();
}

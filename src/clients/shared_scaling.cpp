/*
 * Keeps several pages on one scaling value, the first page's tag. Restoring reads that tag from
 * storage and copies it to the other pages before scaling them. Saving writes every page's tag.
 */
#include "clients/shared_scaling.h"

#include "platform/ui/control_scaling.h"
#include "platform/ui/form.h"
#include "platform/ui/form_storage.h"

void RestoreSharedScaling(TFormStorage& storage, const QList<QWidget*>& pages) {
  if (pages.isEmpty()) return;
  storage.RestoreScaledPanel(pages.front());
  for (QWidget* p : pages.mid(1)) {
    SetObjectTag(p, ObjectTag(pages.front()));
    ScalePanelByTag(p);
  }
}

void SaveSharedScaling(TFormStorage* storage, const QList<QWidget*>& pages) {
  if (!storage) return;
  for (QWidget* p : pages) storage->WriteTag(p);
}

bool AskSharedScaling(TFormStorage* storage, const QList<QWidget*>& pages, const QString& doneMessage) {
  // An empty page list, or a dialog that leaves the value unchanged, stores nothing and returns
  // false.
  if (pages.isEmpty() || !AskPanelScaling(pages.front(), doneMessage)) return false;
  for (QWidget* p : pages.mid(1)) SetObjectTag(p, ObjectTag(pages.front()));
  SaveSharedScaling(storage, pages);
  return true;
}

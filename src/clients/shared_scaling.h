// The General and More pages of the client window and of the dependent
// editor share one scaling value: the first page's Tag, kept in the window's
// stored state for every page and applied when the placement is restored.
#pragma once

#include <QList>
#include <QString>

class QWidget;
class TFormStorage;

// Reads the first page's stored value, gives it to every page and scales
// them (from the storage's OnRestorePlacement).
void RestoreSharedScaling(TFormStorage& storage, const QList<QWidget*>& pages);
// Writes every page's value (from OnSavePlacement, and after a new value).
void SaveSharedScaling(TFormStorage* storage, const QList<QWidget*>& pages);
// The double-click on a page: asks for a new value for all of them, stores
// it and says doneMessage. True when the value changed.
bool AskSharedScaling(TFormStorage* storage, const QList<QWidget*>& pages, const QString& doneMessage);

// File sets: the Backup tab's choices kept in a settings file (".SET") so
// that a backup can be prepared once and repeated. The password is never
// written to the file.
#pragma once

#include <QString>
#include <functional>

class QWidget;
class TfmDataBackup;

// Asks for a file-set name (save: true for the Save dialog); empty after
// Cancel. Replaceable, so tests answer without a file dialog.
extern std::function<QString(QWidget* owner, bool save)> FileSetNamePrompt;

// Loads a file set into the wizard's Backup tab; an empty name asks first.
// False when nothing was loaded (Cancel, or after the error message).
bool LoadFileSet(TfmDataBackup& wizard, const QString& fileName);
// Saves the Backup tab's choices; an empty name asks first.
bool SaveFileSet(TfmDataBackup& wizard, const QString& fileName);

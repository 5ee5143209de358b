// Putting restored files in their places in data folders, for the backup
// engine's restore and the ZIP tool's restore alike: what a restore never
// writes, the table files it takes from every workstation before it writes
// anything, the hidden temporary file each file is written to first, and the
// one step that puts a complete file in its target's place.
#pragma once

#include <QByteArray>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class TTableFileLock;

// Files a restore never writes: the folder's lock registry (the sessions and
// locks of the workstations working there now) and the journals of table
// files, which would be rolled into whatever table file has their name.
bool NeverRestored(const QByteArray& target);

// The table files a restore replaces, held exclusively on this and every
// other workstation while the restore runs.
class TRestoreTableLocks {
 public:
  TRestoreTableLocks();
  ~TRestoreTableLocks();
  // Holds `target` when it is a table file. Throws EDatabaseError "Table is
  // busy." naming the user who has it open. A file already held under
  // another name (a table link and the file it leads to) is held once.
  void Hold(const QByteArray& target);

 private:
  std::vector<std::unique_ptr<TTableFileLock>> locks_;
  std::set<std::pair<unsigned long long, unsigned long long>> held_;  // device, inode
};

// A new hidden file ".~NAME.XXXXXX" in `folder` for the restored bytes of
// `fileName`, locked while the restore that made it runs. Returns its
// descriptor (-1 with errno set on failure) and its path in `temp`.
int CreateRestoreTemp(const QByteArray& folder, const QByteArray& fileName, QByteArray& temp);
// Gives the temporary file the permissions of the file it replaces (the
// owner may always write), or those of a new file.
void GiveRestoredMode(int fd, const QByteArray& target);
// Removes the temporary files that killed restores left in `folder` (those
// whose lock is free).
void RemoveLeftRestoreTemps(const QByteArray& folder);

// Puts the complete file `temp` (written and synced, in the target's folder)
// in the place of `target`: a table file through the table layer, so that no
// journal of the file it replaces is ever rolled into it; anything else with
// one rename (which replaces a link at the target rather than writing
// through it). Returns 0, or the errno of the failure (the temporary file
// then stays for the caller to remove).
int PlaceRestoredFile(const QByteArray& temp, const QByteArray& target);

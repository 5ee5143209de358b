// Disk volumes of a new archive, written under temporary names (".part"
// behind each volume's name). A volume takes its final name once the archive
// is complete, or earlier, when the medium it lies on may be taken out before
// then (Release, before the prompt for the next medium): a run that fails or
// is killed never leaves a half-written volume under a final name, the
// previous archive of a folder stays whole until the new one is, and no
// volume is left on a medium under its temporary name.
//
// Each volume is known by the file it was written to (device and inode), so a
// file of the same name on another medium is never taken for it.
#pragma once

#include <QSet>
#include <QStringList>
#include <functional>

#include "backup/archive_stream.h"

class TStagedVolumes : public TVolumeFiles {
 public:
  // `inner` (null: the file system) creates and opens the files. `sources`
  // are the Linux paths of the files being backed up, which erasing never
  // touches. Without `releaseAtPrompts` every volume stays staged until
  // Commit (an archive rewritten in its own folder while it is read).
  TStagedVolumes(TVolumeFiles* inner, const QString& finalBase, bool spanned, QSet<QString> sources,
                 bool releaseAtPrompts = true);
  ~TStagedVolumes() override;

  // A volume of this run answers under its final name wherever it lies now
  // (its temporary file, or the file it became); only when it is at hand.
  bool Exists(const QString& fileName) override;
  std::unique_ptr<QIODevice> Create(const QString& fileName) override;
  std::unique_ptr<QIODevice> Open(const QString& fileName) override;
  bool MakeFolder(const QString& folder) override;
  // Empties the folder of its files (not its sub-folders), but never erases
  // a volume of this run nor a source file.
  int EraseFolder(const QString& folder, const QStringList& keep) override;
  void Finish(QIODevice* device) override;
  qint64 FreeSpace(const QString& folder) override { return inner_->FreeSpace(folder); }
  // The volume is complete and its medium may be taken out: it takes its
  // final name now. Throws EUB_CreateStreamError when it cannot.
  void Release(const QString& fileName) override;

  static QString TempName(const QString& fileName) { return fileName + QStringLiteral(".part"); }
  // The temporary files written so far, in volume order.
  QStringList TempFiles() const;
  // Whether a volume took its final name before the end (the archive lies
  // on media that may have been changed).
  bool AnyReleased() const;
  // Overwrites bytes of the archive's logical stream (the volumes laid end to
  // end) at `offset`. A volume holding some of them that is not at hand is
  // asked for with `ask` (volume number → 1 go on, 2 stop); without `ask`, or
  // when it does not come, nothing more is written and the result is false.
  bool Patch(qint64 offset, const QByteArray& bytes, const std::function<int(int volume)>& ask = {});
  // Gives every volume still staged its final name and removes the volumes
  // of an older, longer archive that would follow the last one. Throws
  // EUB_CreateStreamError on failure. Calling it again does nothing.
  void Commit();
  // Removes the temporary files still staged; volumes already released stay.
  void Discard();

 private:
  struct Volume {
    QString name;  // final name
    bool released = false;
    bool known = false;  // the identity below was taken
    quint64 device = 0, inode = 0;
    qint64 size = -1;  // once released
  };
  Volume* Find(const QString& fileName);
  const Volume* OfFile(const QString& path) const;
  bool AtHand(const Volume& v) const;
  QString Where(const Volume& v) const { return v.released ? v.name : TempName(v.name); }
  void RemoveLaterVolumes(const QString& after);

  TVolumeFiles* inner_;
  TVolumeFiles own_;
  QString finalBase_;
  bool spanned_;
  QSet<QString> sources_;
  bool releaseAtPrompts_;
  QList<Volume> volumes_;  // volume order
  bool committed_ = false;
};

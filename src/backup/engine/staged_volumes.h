// Disk volumes of a new archive, written under temporary names (".part"
// behind each volume's name) and put in place together once the archive is
// complete: a run that fails or is killed never leaves a half-written archive
// under the final name, and the previous archive stays until then.
#pragma once

#include <QSet>
#include <QStringList>

#include "backup/archive_stream.h"

class TStagedVolumes : public TVolumeFiles {
 public:
  // `inner` (null: the file system) does the real work. `sources` are the
  // Linux paths of the files being backed up, which erasing never touches.
  TStagedVolumes(TVolumeFiles* inner, const QString& finalBase, bool spanned, QSet<QString> sources);
  ~TStagedVolumes() override;

  bool Exists(const QString& fileName) override;
  std::unique_ptr<QIODevice> Create(const QString& fileName) override;
  std::unique_ptr<QIODevice> Open(const QString& fileName) override;
  bool MakeFolder(const QString& folder) override;
  // Erases once, before the first volume, and only this archive's own
  // volumes in the folder (never a source file).
  int EraseFolder(const QString& folder, const QStringList& keep) override;
  void Finish(QIODevice* device) override;

  static QString TempName(const QString& fileName) { return fileName + QStringLiteral(".part"); }
  // The temporary files written so far, in volume order.
  QStringList TempFiles() const;
  // Whether every temporary volume is still on hand (none was on a medium
  // that has been taken out).
  bool AllOnHand() const;
  // Overwrites bytes at an offset of the archive's logical stream (the
  // volumes laid end to end); false when a volume is not on hand.
  bool Patch(qint64 offset, const QByteArray& bytes);
  // Renames every volume to its final name; volumes of an older archive with
  // higher numbers are removed. Throws EUB_CreateStreamError on failure.
  void Commit();
  // Removes the temporary files.
  void Discard();

 private:
  bool IsOwnVolume(const QString& name) const;

  TVolumeFiles* inner_;
  TVolumeFiles own_;
  QString finalBase_;
  bool spanned_;
  QSet<QString> sources_;
  QStringList staged_;  // final names, volume order
  bool erased_ = false;
  bool committed_ = false;
};

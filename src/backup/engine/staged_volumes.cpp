#include "backup/engine/staged_volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "backup/backup_errors.h"

namespace {

bool StatOf(const QString& path, struct stat& st) { return ::stat(QFile::encodeName(path).constData(), &st) == 0; }

void SyncFolderOf(const QString& file) {
  const int fd = ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

const QString kNotCreated = QStringLiteral("Backup file could not be created/accessed");

}  // namespace

TStagedVolumes::TStagedVolumes(TVolumeFiles* inner, const QString& finalBase, bool spanned,
                               QSet<QString> sources, bool releaseAtPrompts)
    : inner_(inner ? inner : &own_),
      finalBase_(finalBase),
      spanned_(spanned),
      sources_(std::move(sources)),
      releaseAtPrompts_(releaseAtPrompts) {}

TStagedVolumes::~TStagedVolumes() {
  if (!committed_) Discard();
}

TStagedVolumes::Volume* TStagedVolumes::Find(const QString& fileName) {
  for (Volume& v : volumes_)
    if (v.name == fileName) return &v;
  return nullptr;
}

// The volume of this run that `path` is, by its identity.
const TStagedVolumes::Volume* TStagedVolumes::OfFile(const QString& path) const {
  struct stat st;
  if (!StatOf(path, st)) return nullptr;
  for (const Volume& v : volumes_)
    if (v.known && v.device == quint64(st.st_dev) && v.inode == quint64(st.st_ino)) return &v;
  return nullptr;
}

bool TStagedVolumes::AtHand(const Volume& v) const {
  if (!v.known) return inner_->Exists(Where(v));
  const Volume* found = OfFile(Where(v));
  return found == &v;
}

bool TStagedVolumes::Exists(const QString& fileName) {
  if (const Volume* v = Find(fileName)) return AtHand(*v);
  return inner_->Exists(fileName);
}

std::unique_ptr<QIODevice> TStagedVolumes::Create(const QString& fileName) {
  auto dev = inner_->Create(TempName(fileName));
  if (!dev) return dev;
  Volume* v = Find(fileName);
  if (!v) {
    volumes_.append(Volume{fileName});
    v = &volumes_.last();
  }
  *v = Volume{fileName};
  struct stat st;
  if (StatOf(TempName(fileName), st)) {
    v->known = true;
    v->device = quint64(st.st_dev);
    v->inode = quint64(st.st_ino);
  }
  return dev;
}

std::unique_ptr<QIODevice> TStagedVolumes::Open(const QString& fileName) {
  if (const Volume* v = Find(fileName)) return AtHand(*v) ? inner_->Open(Where(*v)) : nullptr;
  return inner_->Open(fileName);
}

bool TStagedVolumes::MakeFolder(const QString& folder) { return inner_->MakeFolder(folder); }

int TStagedVolumes::EraseFolder(const QString& folder, const QStringList&) {
  QDir dir(folder);
  if (!dir.exists()) return 0;
  int count = 0;
  const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
  // Every file directly in the folder goes (sub-folders stay), but never a
  // file being backed up nor a volume of this run.
  for (const QString& name : names) {
    const QString path = dir.filePath(name);
    if (sources_.contains(QFileInfo(path).absoluteFilePath()) || OfFile(path)) continue;
    if (QFile::remove(path)) ++count;
  }
  return count;
}

void TStagedVolumes::Finish(QIODevice* device) { inner_->Finish(device); }

// Volumes numbered after `after` in its folder that are not this run's: an
// older archive's, which a reader would take for this one's next volumes.
void TStagedVolumes::RemoveLaterVolumes(const QString& after) {
  if (!spanned_) return;
  const int dot = after.lastIndexOf(QLatin1Char('.'));
  const QString base = after.left(dot);
  for (int n = after.mid(dot + 1).toInt() + 1;; ++n) {
    const QString old = VolumeFileName(base, n);
    if (!QFileInfo::exists(old) || OfFile(old) || !QFile::remove(old)) break;
  }
}

void TStagedVolumes::Release(const QString& fileName) {
  Volume* v = Find(fileName);
  if (!releaseAtPrompts_ || !v || v->released) return;
  const QString temp = TempName(fileName);
  if (!QFileInfo::exists(temp)) return;  // not a file of this machine's file system
  if (v->known && !AtHand(*v)) throw EUB_CreateStreamError(kNotCreated);
  // An older archive's later volumes go first: whenever the run stops, the
  // folder never holds volumes of two archives under final names.
  RemoveLaterVolumes(fileName);
  if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(fileName).constData()) != 0)
    throw EUB_CreateStreamError(kNotCreated);
  v->released = true;
  v->size = QFileInfo(fileName).size();
  SyncFolderOf(fileName);
}

QStringList TStagedVolumes::TempFiles() const {
  QStringList out;
  for (const Volume& v : volumes_)
    if (!v.released) out << TempName(v.name);
  return out;
}

bool TStagedVolumes::AnyReleased() const {
  for (const Volume& v : volumes_)
    if (v.released) return true;
  return false;
}

bool TStagedVolumes::Patch(qint64 offset, const QByteArray& bytes, const std::function<int(int)>& ask) {
  qint64 start = 0;  // of the current volume in the logical stream
  int done = 0;
  for (int i = 0; i < volumes_.size() && done < bytes.size(); ++i) {
    const Volume& v = volumes_[i];
    // A volume's length is known once it is released; a staged one is at hand.
    qint64 size = v.size;
    if (size < 0) {
      if (!AtHand(v)) return false;
      size = QFileInfo(Where(v)).size();
    }
    // The part of a unit that reached a full medium is no part of the
    // stream: readers pass over it.
    size -= size % kArchiveUnit;
    const qint64 at = offset + done;
    if (at >= start + size) {
      start += size;
      continue;
    }
    while (!AtHand(v))
      if (!ask || ask(i + 1) != 1) return false;
    QFile f(Where(v));
    if (!f.open(QIODevice::ReadWrite)) return false;
    const qint64 n = std::min<qint64>(start + size - at, bytes.size() - done);
    if (!f.seek(at - start) || f.write(bytes.constData() + done, n) != n || !f.flush()) return false;
    ::fsync(f.handle());
    done += int(n);
    start += size;
  }
  return done == bytes.size();
}

void TStagedVolumes::Commit() {
  if (committed_) return;
  // An older archive's volumes after the first one still staged go before any
  // takes its final name (see Release).
  for (const Volume& v : volumes_)
    if (!v.released) {
      RemoveLaterVolumes(v.name);
      break;
    }
  for (const Volume& v : volumes_) {
    if (v.released) continue;
    const QString temp = TempName(v.name);
    // Not a file of this machine's file system, or not at hand.
    if (!QFileInfo::exists(temp) || (v.known && !AtHand(v))) continue;
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(v.name).constData()) != 0)
      throw EUB_CreateStreamError(kNotCreated);
  }
  for (Volume& v : volumes_) {
    if (v.released) continue;
    v.released = true;
    v.size = QFileInfo(v.name).size();
  }
  committed_ = true;
  if (!volumes_.isEmpty()) RemoveLaterVolumes(volumes_.last().name);
  QSet<QString> folders;
  for (const Volume& v : volumes_) folders << QFileInfo(v.name).absolutePath();
  for (const QString& folder : folders) SyncFolderOf(folder + QStringLiteral("/."));
}

void TStagedVolumes::Discard() {
  for (const Volume& v : volumes_)
    if (!v.released) QFile::remove(TempName(v.name));
}

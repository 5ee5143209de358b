#include "backup/engine/staged_volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include "backup/backup_errors.h"

TStagedVolumes::TStagedVolumes(TVolumeFiles* inner, const QString& finalBase, bool spanned,
                               QSet<QString> sources)
    : inner_(inner ? inner : &own_), finalBase_(finalBase), spanned_(spanned), sources_(std::move(sources)) {}

TStagedVolumes::~TStagedVolumes() {
  if (!committed_) Discard();
}

bool TStagedVolumes::Exists(const QString& fileName) {
  if (staged_.contains(fileName)) return inner_->Exists(TempName(fileName));
  return inner_->Exists(fileName);
}

std::unique_ptr<QIODevice> TStagedVolumes::Create(const QString& fileName) {
  auto dev = inner_->Create(TempName(fileName));
  if (dev && !staged_.contains(fileName)) staged_ << fileName;
  return dev;
}

std::unique_ptr<QIODevice> TStagedVolumes::Open(const QString& fileName) {
  if (staged_.contains(fileName)) return inner_->Open(TempName(fileName));
  return inner_->Open(fileName);
}

bool TStagedVolumes::MakeFolder(const QString& folder) { return inner_->MakeFolder(folder); }

bool TStagedVolumes::IsOwnVolume(const QString& name) const {
  const QString stem = finalBase_.mid(finalBase_.lastIndexOf(QLatin1Char('/')) + 1);
  if (!spanned_) return name.compare(stem, Qt::CaseInsensitive) == 0;
  if (!name.startsWith(stem + QLatin1Char('.'), Qt::CaseInsensitive)) return false;
  const QString number = name.mid(stem.size() + 1);
  if (number.size() < 3) return false;
  for (const QChar c : number)
    if (!c.isDigit()) return false;
  return true;
}

int TStagedVolumes::EraseFolder(const QString& folder, const QStringList&) {
  if (erased_) return 0;
  erased_ = true;
  QDir dir(folder);
  if (!dir.exists()) return 0;
  int count = 0;
  const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
  for (const QString& name : names) {
    if (!IsOwnVolume(name)) continue;
    const QString path = dir.filePath(name);
    if (sources_.contains(QFileInfo(path).absoluteFilePath())) continue;
    if (QFile::remove(path)) ++count;
  }
  return count;
}

void TStagedVolumes::Finish(QIODevice* device) { inner_->Finish(device); }

QStringList TStagedVolumes::TempFiles() const {
  QStringList out;
  for (const QString& name : staged_) out << TempName(name);
  return out;
}

bool TStagedVolumes::AllOnHand() const {
  for (const QString& name : staged_)
    if (!QFileInfo(TempName(name)).isFile()) return false;
  return !staged_.isEmpty();
}

bool TStagedVolumes::Patch(qint64 offset, const QByteArray& bytes) {
  if (!AllOnHand()) return false;
  qint64 pos = offset;
  int done = 0;
  for (const QString& name : staged_) {
    const QString temp = TempName(name);
    const qint64 size = QFileInfo(temp).size();
    if (pos >= size) {
      pos -= size;
      continue;
    }
    QFile f(temp);
    if (!f.open(QIODevice::ReadWrite)) return false;
    const qint64 n = std::min<qint64>(size - pos, bytes.size() - done);
    if (!f.seek(pos) || f.write(bytes.constData() + done, n) != n) return false;
    f.flush();
    ::fsync(f.handle());
    done += int(n);
    pos = 0;
    if (done == bytes.size()) return true;
  }
  return done == bytes.size();
}

void TStagedVolumes::Commit() {
  QSet<QString> folders;
  for (const QString& name : staged_) {
    const QString temp = TempName(name);
    if (!QFileInfo::exists(temp)) continue;  // on a medium already taken out
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(name).constData()) != 0)
      throw EUB_CreateStreamError(QStringLiteral("Backup file could not be created/accessed"));
    folders << QFileInfo(name).absolutePath();
  }
  committed_ = true;
  if (spanned_ && !staged_.isEmpty()) {
    // Volumes of an older, longer archive would otherwise follow this one.
    const int dot = staged_.last().lastIndexOf(QLatin1Char('.'));
    int n = staged_.last().mid(dot + 1).toInt() + 1;
    const QString base = staged_.last().left(dot);
    for (;; ++n) {
      const QString old = base + QLatin1Char('.') + QString::number(n).rightJustified(3, QLatin1Char('0'));
      if (!QFileInfo::exists(old) || !QFile::remove(old)) break;
    }
  }
  for (const QString& folder : folders) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
      ::fsync(fd);
      ::close(fd);
    }
  }
}

void TStagedVolumes::Discard() {
  for (const QString& name : staged_) QFile::remove(TempName(name));
}

/*
 * Wraps a QTemporaryDir named corvanta-test-XXXXXX under a base folder, the system temp folder by
 * default, and builds paths below it; write and mkdir create missing parent folders first.
 */
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TempDir::TempDir() : TempDir(QDir::tempPath()) {}

TempDir::TempDir(const QString& base) : dir_(base + QStringLiteral("/corvanta-test-XXXXXX")) { path_ = dir_.path(); }

QString TempDir::file(const QString& name) const { return path_ + QLatin1Char('/') + name; }

QString TempDir::mkdir(const QString& name) const {
  QDir(path_).mkpath(name);
  return file(name);
}

QString TempDir::write(const QString& name, const QByteArray& bytes) const {
  QString p = file(name);
  QDir().mkpath(QFileInfo(p).path());
  QFile f(p);
  // A file that cannot be opened is left unwritten, but its path is still returned.
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  return p;
}

QByteArray readFileBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

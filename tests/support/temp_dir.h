// Temporary folders for tests, removed when the test ends.
#pragma once

#include <QString>
#include <QTemporaryDir>

class TempDir {
 public:
  TempDir();
  // A temporary folder inside `base`.
  explicit TempDir(const QString& base);
  const QString& path() const { return path_; }
  // path() + "/" + name
  QString file(const QString& name) const;
  // Makes (and returns) a sub-folder.
  QString mkdir(const QString& name) const;
  // Writes text to a file below the folder; returns its path.
  QString write(const QString& name, const QByteArray& bytes) const;

 private:
  QTemporaryDir dir_;
  QString path_;
};

// Reads a whole file; empty when it cannot be read.
QByteArray readFileBytes(const QString& path);

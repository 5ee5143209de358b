// Settings files with Windows semantics: sections and keys are found
// regardless of case, keys are read in file order, every write goes to disk at
// once and changes only its own line, a missing key gives the default, a
// non-numeric value read as a number gives the default, CRLF is written and
// either line ending read, text is Windows-1252.
#pragma once

#include <QString>
#include <QStringList>
#include <QDateTime>

class TIniFile {
 public:
  explicit TIniFile(const QString& fileName);
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  const QString& FileName() const { return fileName_; }

  QString ReadString(const QString& section, const QString& ident, const QString& def) const;
  int ReadInteger(const QString& section, const QString& ident, int def) const;
  bool ReadBool(const QString& section, const QString& ident, bool def) const;
  double ReadFloat(const QString& section, const QString& ident, double def) const;

  // Each write is on disk when the call returns. Returns false (and sets
  // LastError()) when the file cannot be written; the caller decides what to
  // show.
  bool WriteString(const QString& section, const QString& ident, const QString& value);
  bool WriteInteger(const QString& section, const QString& ident, int value);
  bool WriteBool(const QString& section, const QString& ident, bool value);
  bool WriteFloat(const QString& section, const QString& ident, double value);

  bool SectionExists(const QString& section) const;
  bool ValueExists(const QString& section, const QString& ident) const;
  // Section names in file order.
  QStringList ReadSections() const;
  // Key names of a section in file order.
  QStringList ReadSection(const QString& section) const;
  // "key=value" lines of a section in file order.
  QStringList ReadSectionValues(const QString& section) const;
  bool EraseSection(const QString& section);
  bool DeleteKey(const QString& section, const QString& ident);
  // Appends an empty section header when the section is missing.
  bool AddSection(const QString& section);

  QString LastError() const { return lastError_; }

 private:
  struct Impl;
  Impl* d_;
  QString fileName_;
  mutable QString lastError_;
};

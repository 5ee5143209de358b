// Settings files with Windows semantics: sections and keys are found
// regardless of case, keys are read in file order, every write goes to disk at
// once and changes only its own line, a missing key gives the default, a
// non-numeric value read as a number gives the default, CRLF is written and
// either line ending read, text is Windows-1252 (a file that starts with a
// UTF-8 byte-order mark is kept in UTF-8).
//
// The file name may be a Windows path ("C:\TARVICO\ZOZUV.INI"); it is mapped
// to a Linux path through PathMap when the object is made. The file is read
// again whenever it changed on disk, so values written by another workstation
// are seen, and every write re-reads the file first so it keeps their lines.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <stdexcept>

// The file error a settings write raises when the file cannot be written
// (it reaches the crash reporter unless the caller catches it).
class EIniFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TIniFile {
 public:
  explicit TIniFile(const QString& fileName);
  // A file whose name is mapped without replacing "%username%" (the token
  // names a folder literally).
  enum TLiteralName { LiteralName };
  TIniFile(const QString& fileName, TLiteralName);
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  // The name as given, and the Linux path it maps to.
  const QString& FileName() const { return fileName_; }
  QString LocalFileName() const;

  // A key present with an empty value reads as "" (not as the default).
  // Values are trimmed; one pair of enclosing double or single quotes is
  // removed.
  QString ReadString(const QString& section, const QString& ident, const QString& def) const;
  int ReadInteger(const QString& section, const QString& ident, int def) const;
  bool ReadBool(const QString& section, const QString& ident, bool def) const;
  double ReadFloat(const QString& section, const QString& ident, double def) const;

  // Each write is on disk when the call returns. A file that cannot be
  // written raises EIniFileError; with SetRaiseOnWriteError(false) the write
  // returns false instead (and sets LastError()), for callers that report
  // the failure themselves. Line breaks inside a value are written as
  // blanks, since a settings line cannot hold them. Lines other than the
  // written one keep their bytes exactly.
  bool WriteString(const QString& section, const QString& ident, const QString& value);
  bool WriteInteger(const QString& section, const QString& ident, int value);
  bool WriteBool(const QString& section, const QString& ident, bool value);
  bool WriteFloat(const QString& section, const QString& ident, double value);

  // Whether the section's header is in the file (an empty section exists).
  bool SectionExists(const QString& section) const;
  bool ValueExists(const QString& section, const QString& ident) const;
  // Section names in file order.
  QStringList ReadSections() const;
  // Key names of a section in file order (comment lines starting with ";"
  // are skipped).
  QStringList ReadSection(const QString& section) const;
  // "key=value" lines of a section in file order.
  QStringList ReadSectionValues(const QString& section) const;
  // Removes the section's header and every line up to the next section.
  bool EraseSection(const QString& section);
  bool DeleteKey(const QString& section, const QString& ident);
  // Appends an empty section header when the section is missing.
  bool AddSection(const QString& section);
  // Writes are immediate; kept for code that calls it.
  void UpdateFile() {}

  QString LastError() const { return lastError_; }

  bool RaiseOnWriteError() const { return raise_; }
  void SetRaiseOnWriteError(bool raise) { raise_ = raise; }
  // Makes every write of every settings file fail, for tests (tests run as
  // root, so file permissions cannot make a write fail).
  static void setFailWritesForTesting(bool fail);

 private:
  bool finishWrite(bool ok);

  struct Impl;
  Impl* d_;
  QString fileName_;
  mutable QString lastError_;
  bool raise_ = true;
};

// Windows-1252 text conversion, shared with other readers of Windows files.
QString DecodeWindows1252(const QByteArray& bytes);
// Characters outside Windows-1252 become "?".
QByteArray EncodeWindows1252(const QString& text);

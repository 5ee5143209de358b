// The engine's set-file INI: values are stored escaped, lists as tab lists
// and moments as time stamps.
#pragma once

#include <QDateTime>
#include <QStringList>

#include "platform/win/ini_file.h"

class TUIniFile : public TIniFile {
 public:
  explicit TUIniFile(const QString& fileName) : TIniFile(fileName) {}

  bool WriteEscaped(const QString& section, const QString& ident, const QString& value);
  QString ReadEscaped(const QString& section, const QString& ident, const QString& def) const;
  bool WriteStamp(const QString& section, const QString& ident, const QDateTime& moment);
  // An empty value gives `def`; digits that form no moment throw
  // std::invalid_argument.
  QDateTime ReadStamp(const QString& section, const QString& ident, const QDateTime& def) const;
  bool WriteList(const QString& section, const QString& ident, const QStringList& lines);
  void ReadList(const QString& section, const QString& ident, QStringList& lines) const;
};

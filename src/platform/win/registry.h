// The registry stand-in: the current user's keys live in a per-user file under
// $XDG_CONFIG_HOME/corvanta/ ("[Software\Vuroz32\Initialize]"-style sections),
// the machine keys in a read-only machine-wide file. Failures are visible to
// callers through return values.
#pragma once

#include <QString>
#include <QStringList>

enum class HKEY { CURRENT_USER, LOCAL_MACHINE };

class TRegistry {
 public:
  TRegistry();  // RootKey = CURRENT_USER
  ~TRegistry();

  HKEY RootKey = HKEY::CURRENT_USER;

  // Opens "Software\Vuroz32\Initialize" (a leading backslash is allowed).
  // CanCreate makes a missing key; machine keys can never be created.
  bool OpenKey(const QString& key, bool canCreate);
  bool OpenKeyReadOnly(const QString& key);
  void CloseKey();
  bool KeyExists(const QString& key) const;
  bool ValueExists(const QString& name) const;
  bool DeleteKey(const QString& key);
  bool DeleteValue(const QString& name);
  QStringList GetValueNames() const;
  QString CurrentPath() const;

  // Reads of a missing value throw ERegistryException, as the original did;
  // callers that want a default test ValueExists first.
  int ReadInteger(const QString& name) const;
  QString ReadString(const QString& name) const;
  bool ReadBool(const QString& name) const;
  // Writes fail (return false) when no key is open, the key is read-only or
  // the file cannot be written.
  bool WriteInteger(const QString& name, int value);
  bool WriteString(const QString& name, const QString& value);
  bool WriteBool(const QString& name, bool value);

  // Folder of the per-user registry file and path of the machine file; tests
  // point them elsewhere.
  static QString userFile();
  static QString machineFile();
  static void setMachineFile(const QString& path);

 private:
  struct Impl;
  Impl* d_;
};

class ERegistryException : public std::runtime_error {
 public:
  explicit ERegistryException(const QString& msg) : std::runtime_error(msg.toStdString()) {}
};

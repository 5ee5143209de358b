// The registry stand-in: the current user's keys live in the per-user file
// $XDG_CONFIG_HOME/corvanta/registry.ini ("[Software\Vuroz32\Initialize]"-
// style sections, one per key), the machine keys in a read-only machine-wide
// file (PLATFORM.INI [Registry] MachineFile, default
// <AppDir>/machine-registry.ini). Key paths are found regardless of case.
// Values are typed: "Method=dword:0", "Name=sz:text".
//
// The current user's "Software\Microsoft\Windows\CurrentVersion\Explorer"
// value "Logon User Name" reads as the Linux logon name unless the file
// holds one.
//
// Failures are visible to callers through return values; reads of missing
// or mistyped numbers throw ERegistryException, as TRegistry's readers do.
#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

enum class HKEY { CURRENT_USER, LOCAL_MACHINE };
inline constexpr HKEY HKEY_CURRENT_USER = HKEY::CURRENT_USER;
inline constexpr HKEY HKEY_LOCAL_MACHINE = HKEY::LOCAL_MACHINE;

class ERegistryException : public std::runtime_error {
 public:
  explicit ERegistryException(const QString& msg) : std::runtime_error(msg.toStdString()), message_(msg) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

class TRegistry {
 public:
  TRegistry();  // RootKey = CURRENT_USER
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  HKEY RootKey = HKEY::CURRENT_USER;

  // Opens "Software\Vuroz32\Initialize". A leading backslash makes the path
  // absolute; otherwise it is relative to the open key (if any). canCreate
  // makes a missing key; machine keys can never be created or written.
  bool OpenKey(const QString& key, bool canCreate);
  bool OpenKeyReadOnly(const QString& key);
  void CloseKey();
  bool CreateKey(const QString& key);
  bool KeyExists(const QString& key) const;
  bool ValueExists(const QString& name) const;
  // Deletes the key with its sub-keys and values.
  bool DeleteKey(const QString& key);
  bool DeleteValue(const QString& name);
  QStringList GetValueNames() const;
  // Direct sub-keys of the open key.
  QStringList GetKeyNames() const;
  QString CurrentPath() const;
  bool HasOpenKey() const;

  // A missing number, or a value of another type, throws ERegistryException.
  int ReadInteger(const QString& name) const;
  bool ReadBool(const QString& name) const;
  double ReadFloat(const QString& name) const;
  // A missing string value reads as ""; a number throws ERegistryException.
  QString ReadString(const QString& name) const;
  // Writes fail (return false) when no key is open, the key is read-only or
  // the file cannot be written.
  bool WriteInteger(const QString& name, int value);
  bool WriteString(const QString& name, const QString& value);
  bool WriteBool(const QString& name, bool value);
  bool WriteFloat(const QString& name, double value);

  // Path of the per-user registry file and of the machine file.
  static QString userFile();
  static QString machineFile();
  // Tests point the files elsewhere; an empty path restores the default.
  static void setUserFile(const QString& path);
  static void setMachineFile(const QString& path);
  // Makes every write to the per-user file fail, as a full or read-only
  // disk would (tests run as root, where permissions cannot).
  static void setFailWritesForTesting(bool fail);

 private:
  struct Impl;
  Impl* d_;
};

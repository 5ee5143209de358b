// What the start-up, login and upgrade tests begin with: a program folder of
// their own, a workstation that has chosen its deployment method, and user
// folders whose folder keys point at made folders.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include "core/startup/app_state.h"
#include "platform/win/ini_file.h"
#include "platform/win/registry.h"
#include "support/temp_dir.h"

// While it lives, CORVANTA_HOME is <tmp>/home and the registry is kept in
// <tmp>/registry.ini.
class TPrivateHome {
 public:
  explicit TPrivateHome(const TempDir& tmp)
      : path(tmp.mkdir(QStringLiteral("home"))), saved_(qgetenv("CORVANTA_HOME")) {
    qputenv("CORVANTA_HOME", QFile::encodeName(path));
    TRegistry::setUserFile(tmp.file(QStringLiteral("registry.ini")));
  }
  ~TPrivateHome() {
    TRegistry::setUserFile(QString());
    qputenv("CORVANTA_HOME", saved_);
  }
  TPrivateHome(const TPrivateHome&) = delete;
  TPrivateHome& operator=(const TPrivateHome&) = delete;

  const QString path;

 private:
  QByteArray saved_;
};

// The workstation has chosen its deployment method (no dialog at start-up).
inline void SetDeploymentMethod(int method) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(QString::fromLatin1(kInitializeKey), true));
  reg.WriteInteger(QStringLiteral("Method"), method);
  reg.WriteInteger(QStringLiteral("Setup"), 0);
}

// The user folder <tmp>/<name> with ZOZUV.INI's data folder keys pointing at
// folders made below it; returns the folder.
inline QString MakeUserFolderWithKeys(const TempDir& tmp, const QString& name) {
  const QString user = tmp.mkdir(name);
  TIniFile ini(QDir(user).filePath(QStringLiteral("ZOZUV.INI")));
  for (const char* key : {"Data", "Imaging", "Contact", "MassMail", "Shared"})
    ini.WriteString(QStringLiteral("Directories"), QLatin1String(key), tmp.mkdir(name + QLatin1Char('/') + key));
  return user;
}

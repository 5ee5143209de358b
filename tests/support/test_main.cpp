// GoogleTest main for every test executable: a QApplication on the offscreen
// platform, a private settings home and fixed locale-independent settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  // Off screen; a test executable may have chosen the platform's options
  // (its screen size) already.
  if (!qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("offscreen:")))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // Keep the per-user registry file and runtime locks of tests away from the
  // real user's.
  QTemporaryDir home(QDir::tempPath() + QStringLiteral("/corvanta-home-XXXXXX"));
  qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
  qputenv("XDG_RUNTIME_DIR", (home.path() + QStringLiteral("/run")).toLocal8Bit());
  QDir().mkpath(home.path() + QStringLiteral("/config"));
  QDir().mkpath(home.path() + QStringLiteral("/run"));
  // Qt expects a private runtime folder and warns about any other.
  QFile::setPermissions(home.path() + QStringLiteral("/run"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Corvanta System-32"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// corvanta-install FOLDER [PROGRAM]
//
// Lays out a program folder that works on the first start: the system
// tables with their rows, STARTUP.INI, and a default user folder whose
// ZOZUV.INI names data folders with every table made. Running it again
// keeps every existing file, table, row and setting. With PROGRAM (the
// corvanta program file) it also gives the user's desktop an entry that
// starts PROGRAM on FOLDER, with the program's icon.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>
#include <cstdio>

#include "core/startup/install_layout.h"

// Lays the help pages out in <home>/ZOZUV1 (the folder of the help file
// ZOZUV1.HLP in the system folder). The pages come with the program, so a
// rerun replaces them with this installer's copies.
static bool InstallHelpPages(const QString& home, QTextStream& err) {
  const QString target = QDir(home).filePath(QStringLiteral("ZOZUV1"));
  if (!QDir().mkpath(target)) {
    err << "corvanta-install: cannot make " << target << Qt::endl;
    return false;
  }
  QDirIterator it(QStringLiteral(":/help/ZOZUV1"), QDir::Files);
  while (it.hasNext()) {
    const QString from = it.next();
    const QString to = QDir(target).filePath(QFileInfo(from).fileName());
    QFile::remove(to);
    if (!QFile::copy(from, to)) {
      err << "corvanta-install: cannot write " << to << Qt::endl;
      return false;
    }
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  }
  return true;
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTextStream out(stdout);
  QTextStream err(stderr);
  const QStringList args = app.arguments();
  if (args.size() < 2 || args.size() > 3 || args[1].startsWith(QLatin1Char('-'))) {
    err << "usage: corvanta-install FOLDER [PROGRAM]\n"
           "Lays out (or completes) a Corvanta program folder; existing data is kept.\n"
           "With PROGRAM, adds a desktop entry that starts it on FOLDER.\n";
    return 2;
  }
  const QString home = QDir(args[1]).absolutePath();
  // The drive map of the program folder resolves the settings' Windows paths.
  qputenv("CORVANTA_HOME", QFile::encodeName(home));
  const TInstallResult r = InstallProgramFolder(home, [&](const QString& line) { out << line << Qt::endl; });
  if (!r.ok) {
    err << "corvanta-install: " << r.error << Qt::endl;
    return 1;
  }
  if (!InstallHelpPages(home, err)) return 1;
  if (args.size() == 3) {
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const TInstallResult entry = InstallDesktopEntry(dataHome, QFileInfo(args[2]).absoluteFilePath(), home);
    if (!entry.ok) {
      err << "corvanta-install: " << entry.error << Qt::endl;
      return 1;
    }
    out << "Desktop entry in " << dataHome << "/applications/corvanta.desktop" << Qt::endl;
  }
  out << (r.made.isEmpty() ? "Installation complete; nothing to add in " : "Installation ready in ") << home
      << Qt::endl;
  return 0;
}

#include "platform/win/help.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTextBrowser>

#include "platform/win/paths.h"

namespace {

QString gHelpFile;
std::function<void(const QString&)> gErrorHandler;
QPointer<QTextBrowser> gWindow;

void reportError(const QString& text) {
  if (gErrorHandler) {
    gErrorHandler(text);
    return;
  }
  QMessageBox::warning(QApplication::activeWindow(), QStringLiteral("Help"), text);
}

// The page named for a context in CONTEXT.MAP, or "".
QString pageFromMap(const QString& folder, int context) {
  QFile f(PathMap::matchCase(folder + QStringLiteral("/CONTEXT.MAP")));
  if (!f.open(QIODevice::ReadOnly)) return QString();
  while (!f.atEnd()) {
    const QString line = QString::fromUtf8(f.readLine()).trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) continue;
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    bool ok = false;
    const int number = line.left(eq).trimmed().toInt(&ok);
    if (ok && number == context) return line.mid(eq + 1).trimmed();
  }
  return QString();
}

}  // namespace

void SetHelpFile(const QString& helpFile) { gHelpFile = helpFile; }

QString HelpFile() { return gHelpFile; }

QString HelpFolder() {
  if (gHelpFile.isEmpty()) return QString();
  const QString local = PathMap::toLocal(gHelpFile);
  if (QFileInfo(local).isDir()) return local;
  const QFileInfo fi(local);
  return PathMap::matchCase(fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName());
}

QUrl HelpPageFor(int context) {
  const QString folder = HelpFolder();
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return QUrl();
  QString page = pageFromMap(folder, context);
  // A page name must stay inside the help folder.
  if (page.contains(QLatin1String("..")) || page.startsWith(QLatin1Char('/'))) page.clear();
  QString anchor;
  if (int hash = page.indexOf(QLatin1Char('#')); hash >= 0) {
    anchor = page.mid(hash + 1);
    page = page.left(hash);
  }
  if (page.isEmpty()) page = QStringLiteral("index.html");
  const QString path = PathMap::matchCase(folder + QLatin1Char('/') + page);
  if (!QFileInfo(path).isFile()) return QUrl();
  QUrl url = QUrl::fromLocalFile(path);
  if (!anchor.isEmpty()) url.setFragment(anchor);
  return url;
}

QTextBrowser* HelpWindow() {
  if (!gWindow) {
    gWindow = new QTextBrowser();
    gWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    gWindow->setWindowTitle(QStringLiteral("Help"));
    gWindow->setOpenExternalLinks(true);
    gWindow->resize(720, 560);
    if (QCoreApplication::instance())
      QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, gWindow.data(),
                       &QObject::deleteLater);
  }
  return gWindow;
}

bool ShowHelpContext(int context) {
  const QUrl url = HelpPageFor(context);
  if (url.isEmpty()) {
    if (HelpFolder().isEmpty() || !QFileInfo(HelpFolder()).isDir())
      reportError(QStringLiteral("Help file not found: %1").arg(gHelpFile));
    else
      reportError(QStringLiteral("No help topic for context %1").arg(context));
    return false;
  }
  QTextBrowser* w = HelpWindow();
  w->setSearchPaths({QFileInfo(url.toLocalFile()).absolutePath()});
  w->setSource(url);
  w->show();
  w->raise();
  w->activateWindow();
  return true;
}

void SetHelpErrorHandler(std::function<void(const QString&)> handler) { gErrorHandler = std::move(handler); }

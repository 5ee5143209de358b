/*
 * Maps help context numbers to HTML pages in a folder derived from the configured help file, and
 * shows them in one shared text browser; it also builds a title-sorted topic list and a search
 * dialog over it. Shared state is file-level: the help file name, an optional error callback, and
 * guarded pointers to the single help window and the single search dialog. Each of these two
 * windows is made on first use and deleted when the application quits. Both are shown through
 * present, which follows any open modal dialog before raising the window. Failures go to the
 * callback or, without one, to a warning box.
 */
#include "platform/win/help.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/win/paths.h"

namespace {

QString gHelpFile;
std::function<void(const QString&)> gErrorHandler;
// QPointer turns null once the widget is deleted (the aboutToQuit deleteLater), so HelpWindow then
// builds a fresh one.
QPointer<QTextBrowser> gWindow;
QPointer<QDialog> gSearch;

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
    // "1000 = intro.html#top" gives number 1000 and returns "intro.html#top"; the first matching
    // line wins, and a line whose left side is not a number is skipped.
    const int number = line.left(eq).trimmed().toInt(&ok);
    if (ok && number == context) return line.mid(eq + 1).trimmed();
  }
  return QString();
}

// A modal dialog takes every key and click meant for a window that is not
// its own, close box included: help shown while one is open becomes the
// dialog's window (so it can be read, scrolled and closed) and is on its
// own again once no dialog is open.
void followModalDialog(QWidget* help) {
  QWidget* modal = QApplication::activeModalWidget();
  // Help that is itself the modal widget, or holds it, must not be parented to it, so that case
  // counts as no dialog.
  if (modal == help || (modal && help->isAncestorOf(modal))) modal = nullptr;
  if (help->parentWidget() == modal) return;
  const QSize size = help->size();
  // Passing Qt::Window keeps help a separate top-level window rather than a child drawn inside the
  // dialog; setParent hides the widget and may change its size, hence the saved size and the
  // show() in present.
  help->setParent(modal, help->windowFlags() | Qt::Window);
  help->resize(size);
}

// Over a dialog, help opens centred on the dialog and kept whole on the
// dialog's screen, not where the window system would put a new window (the
// screen's corner, over the main menu).
void placeOver(QWidget* help, const QWidget* dialog) {
  QScreen* screen = dialog->screen();
  const QRect room = screen ? screen->availableGeometry() : QRect();
  // The frame the window system adds around the help window, once known.
  const QSize frame = help->frameGeometry().size() - help->geometry().size();
  QRect r(QPoint(0, 0), help->size() + frame);
  // Bounding the size to the screen keeps each clamp's upper limit at or above its lower one,
  // which std::clamp requires.
  if (!room.isEmpty()) r.setSize(r.size().boundedTo(room.size()));
  r.moveCenter(dialog->frameGeometry().center());
  if (!room.isEmpty()) {
    // Room 0..1919 wide, r 800 wide centred at x 1800: left 1400 is clamped to 1920-800 = 1120,
    // keeping the window whole.
    r.moveLeft(std::clamp(r.left(), room.left(), room.right() + 1 - r.width()));
    r.moveTop(std::clamp(r.top(), room.top(), room.bottom() + 1 - r.height()));
  }
  help->resize(r.size() - frame);
  help->move(r.topLeft());
}

// Shows a help window in front, where the user can reach it.
void present(QWidget* help) {
  followModalDialog(help);
  // Only help parented to a modal dialog is placed; otherwise the window keeps its last position.
  if (const QWidget* dialog = help->parentWidget()) placeOver(help, dialog->window());
  help->show();
  help->raise();
  help->activateWindow();
}

// Escape closes a help window, as its close box does.
void closeOnEscape(QWidget* help) {
  // The shortcut is a child of the window, so it goes away with it.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), help);
  QObject::connect(escape, &QShortcut::activated, help, &QWidget::close);
}

}  // namespace

void SetHelpFile(const QString& helpFile) { gHelpFile = helpFile; }

QString HelpFile() { return gHelpFile; }

QString HelpFolder() {
  if (gHelpFile.isEmpty()) return QString();
  const QString local = PathMap::toLocal(gHelpFile);
  // The help file name may already name the folder itself.
  if (QFileInfo(local).isDir()) return local;
  const QFileInfo fi(local);
  // "/sys/ZOZUV1.HLP" gives "/sys/ZOZUV1"; completeBaseName drops only the last suffix.
  return PathMap::matchCase(fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName());
}

QUrl HelpPageFor(int context) {
  const QString folder = HelpFolder();
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return QUrl();
  QString page = pageFromMap(folder, context);
  // A page name must stay inside the help folder.
  if (page.contains(QLatin1String("..")) || page.startsWith(QLatin1Char('/'))) page.clear();
  QString anchor;
  // "page.html#sec" splits into page "page.html" and anchor "sec"; "#sec" alone leaves an empty
  // page, so index.html opens at that anchor.
  if (int hash = page.indexOf(QLatin1Char('#')); hash >= 0) {
    anchor = page.mid(hash + 1);
    page = page.left(hash);
  }
  if (page.isEmpty()) page = QStringLiteral("index.html");
  const QString path = PathMap::matchCase(folder + QLatin1Char('/') + page);
  // A mapped page that is missing gives an empty URL; there is no fallback to index.html here.
  if (!QFileInfo(path).isFile()) return QUrl();
  QUrl url = QUrl::fromLocalFile(path);
  if (!anchor.isEmpty()) url.setFragment(anchor);
  return url;
}

QTextBrowser* HelpWindow() {
  if (!gWindow) {
    gWindow = new QTextBrowser();
    // Closing only hides the window, so it and its history are reused by the next request.
    gWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    gWindow->setWindowTitle(QStringLiteral("Help"));
    gWindow->setOpenExternalLinks(true);
    gWindow->resize(720, 560);
    closeOnEscape(gWindow);
    if (QCoreApplication::instance())
      QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, gWindow.data(),
                       &QObject::deleteLater);
  }
  return gWindow;
}

bool ShowHelpContext(int context) {
  const QUrl url = HelpPageFor(context);
  if (url.isEmpty()) {
    // The folder test tells a missing help folder apart from a context with no existing page, so
    // each gets its own message.
    if (HelpFolder().isEmpty() || !QFileInfo(HelpFolder()).isDir())
      reportError(QStringLiteral("Help file not found: %1").arg(gHelpFile));
    else
      reportError(QStringLiteral("No help topic for context %1").arg(context));
    return false;
  }
  QTextBrowser* w = HelpWindow();
  // Relative images and links in the page resolve from the page's own folder.
  w->setSearchPaths({QFileInfo(url.toLocalFile()).absolutePath()});
  w->setSource(url);
  present(w);
  return true;
}

void SetHelpErrorHandler(std::function<void(const QString&)> handler) { gErrorHandler = std::move(handler); }

QList<THelpTopic> HelpTopics() {
  QList<THelpTopic> topics;
  const QString folder = HelpFolder();
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return topics;
  static const QRegularExpression titleRe(QStringLiteral("<title>([^<]*)</title>"),
                                          QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression keywordsRe(QStringLiteral("<meta\\s+name=\"keywords\"\\s+content=\"([^\"]*)\""),
                                             QRegularExpression::CaseInsensitiveOption);
  const QDir dir(folder);
  for (const QString& name : dir.entryList({QStringLiteral("*.html"), QStringLiteral("*.htm")}, QDir::Files)) {
    QFile f(dir.filePath(name));
    QString head;
    // Only the first 4096 bytes are searched; a title or keywords tag past that, or an unreadable
    // file, falls back to the file name and no index entries.
    if (f.open(QIODevice::ReadOnly)) head = QString::fromUtf8(f.read(4096));
    QString title = titleRe.match(head).captured(1).trimmed();
    if (title.isEmpty()) title = QFileInfo(name).completeBaseName();
    topics.append({title, QUrl::fromLocalFile(dir.filePath(name))});
    // A page that serves several windows lists them as index entries.
    for (const QString& entry : keywordsRe.match(head).captured(1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
      if (!entry.trimmed().isEmpty()) topics.append({entry.trimmed(), QUrl::fromLocalFile(dir.filePath(name))});
  }
  // std::sort is not stable, so topics with equal titles come in no fixed order.
  std::sort(topics.begin(), topics.end(), [](const THelpTopic& a, const THelpTopic& b) {
    return a.title.compare(b.title, Qt::CaseInsensitive) < 0;
  });
  return topics;
}

QDialog* ShowHelpSearch(const QString& key) {
  // The list here only checks that the folder has pages; fill reads the topics again on every
  // change of the key.
  const QList<THelpTopic> topics = HelpTopics();
  if (topics.isEmpty()) {
    reportError(QStringLiteral("Help file not found: %1").arg(gHelpFile));
    return nullptr;
  }
  if (!gSearch) {
    gSearch = new QDialog();
    gSearch->setObjectName(QStringLiteral("HelpSearch"));
    gSearch->setWindowTitle(QStringLiteral("Help Topics"));
    // The "&" makes Alt+T move focus to the buddy edit.
    auto* label = new QLabel(QStringLiteral("&Type the first letters or any part of the topic:"), gSearch);
    auto* edit = new QLineEdit(gSearch);
    edit->setObjectName(QStringLiteral("SearchEdit"));
    edit->setAccessibleName(QStringLiteral("Topic"));
    label->setBuddy(edit);
    auto* list = new QListWidget(gSearch);
    list->setObjectName(QStringLiteral("TopicList"));
    list->setAccessibleName(QStringLiteral("Topics"));
    auto* layout = new QVBoxLayout(gSearch);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(list, 1);
    gSearch->resize(420, 380);
    closeOnEscape(gSearch);
    auto fill = [list, edit] {
      list->clear();
      for (const THelpTopic& t : HelpTopics()) {
        // An empty key matches every topic, so the full list shows.
        if (!t.title.contains(edit->text().trimmed(), Qt::CaseInsensitive)) continue;
        auto* item = new QListWidgetItem(t.title, list);
        item->setData(Qt::UserRole, t.url);
      }
      // On an empty list no row becomes current, and open then does nothing.
      list->setCurrentRow(0);
    };
    auto open = [list] {
      const QListWidgetItem* item = list->currentItem();
      if (!item) return;
      const QUrl url = item->data(Qt::UserRole).toUrl();
      QTextBrowser* w = HelpWindow();
      w->setSearchPaths({QFileInfo(url.toLocalFile()).absolutePath()});
      w->setSource(url);
      present(w);
    };
    // gSearch as context object disconnects these lambdas when the dialog is deleted.
    QObject::connect(edit, &QLineEdit::textChanged, gSearch, fill);
    QObject::connect(edit, &QLineEdit::returnPressed, gSearch, open);
    QObject::connect(list, &QListWidget::itemActivated, gSearch, open);
    if (QCoreApplication::instance())
      QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, gSearch.data(),
                       &QObject::deleteLater);
  }
  // Only the dialog pointer is kept, so later calls find the edit by its object name.
  auto* edit = gSearch->findChild<QLineEdit*>(QStringLiteral("SearchEdit"));
  edit->setText(key);
  // setText emits textChanged only when the text differs; this emit makes fill run on every call,
  // picking up pages added since.
  emit edit->textChanged(key);  // refill even when the key is unchanged
  present(gSearch);
  // Focus is set after present, once the dialog has been activated.
  edit->setFocus();
  return gSearch;
}

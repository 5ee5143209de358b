// The help service: an HTML help folder shown in a help window.
//
// The program names a help file the Windows way ("<system folder>\ZOZUV1.HLP").
// Its pages live in the folder of the same name without the extension
// ("<system folder>/ZOZUV1/"), found regardless of letter case; a file
// CONTEXT.MAP there maps help context numbers to pages, one "number=page"
// per line ("1000=client_window.html"; lines starting with ";" or "#" are
// comments). A context without an entry shows index.html.
#pragma once

#include <QString>
#include <QList>
#include <QUrl>
#include <functional>

class QDialog;
class QTextBrowser;

// The program's help file (Application.HelpFile): its name (Windows or Linux
// form).
void SetHelpFile(const QString& helpFile);
QString HelpFile();
// The folder holding the HTML pages for the current help file.
QString HelpFolder();
// The page for a context number; an empty URL when the help folder or its
// page is missing.
QUrl HelpPageFor(int context);
// Shows the page of the context in the help window. Returns false, and
// reports the reason through the error callback, when there is no page.
bool ShowHelpContext(int context);
// The help window (made on first use; owned by the service).
QTextBrowser* HelpWindow();

// The topics of the help folder: each page's title (its <title>, else its
// file name) with its address, sorted by title.
struct THelpTopic {
  QString title;
  QUrl url;
};
QList<THelpTopic> HelpTopics();
// The help's topic search: a window listing the topics whose title holds
// the typed key (any part, any letter case), starting with `key`; Enter or
// a double-click shows the topic in the help window. Returns the window
// (owned by the service), or nullptr after reporting a missing help folder.
QDialog* ShowHelpSearch(const QString& key = QString());
// Where failures go (by default a warning box); tests replace it.
void SetHelpErrorHandler(std::function<void(const QString&)> handler);

// The help folder that comes with the program: every context it maps has its
// page, and F1's lookup finds the pages through the help file's name.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "platform/win/help.h"

namespace {

// The folder path is joined at compile time from the build's source-directory macro, and every
// page name below is resolved relative to it.
const QString kHelpFolder = QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1");

// Reads CONTEXT.MAP as number=page pairs in file order, skipping blank lines and lines starting
// with ';' or '#'. Duplicates are kept so the caller can detect them. A line such as "5 =
// page.html" yields {5, "page.html"}, with both sides trimmed.
QList<QPair<int, QString>> MapEntries() {
  QList<QPair<int, QString>> entries;
  QFile f(kHelpFolder + QStringLiteral("/CONTEXT.MAP"));
  // EXPECT is used rather than ASSERT because gtest's fatal assertions only compile in functions
  // returning void, and this one returns the list.
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  while (!f.atEnd()) {
    const QString line = QString::fromUtf8(f.readLine()).trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) continue;
    const int eq = line.indexOf(QLatin1Char('='));
    bool ok = false;
    const int number = line.left(eq).trimmed().toInt(&ok);
    // Requiring eq > 0 also rejects a line that begins with '=' and so has no number; the
    // offending line is printed with the failure.
    EXPECT_TRUE(eq > 0 && ok) << line.toStdString();
    entries.append({number, line.mid(eq + 1).trimmed()});
  }
  return entries;
}

}  // namespace

TEST(HelpPages, EveryMappedContextHasItsPageAndEachContextIsMappedOnce) {
  QSet<int> seen;
  const auto entries = MapEntries();
  ASSERT_FALSE(entries.isEmpty());
  // Each extra occurrence of a context number fails on its own.
  for (const auto& [number, page] : entries) {
    EXPECT_FALSE(seen.contains(number)) << "context " << number << " is mapped twice";
    seen.insert(number);
    EXPECT_TRUE(QFileInfo::exists(kHelpFolder + QLatin1Char('/') + page)) << page.toStdString();
  }
  // index.html is checked on its own, whether or not the map lists it.
  EXPECT_TRUE(QFileInfo::exists(kHelpFolder + QStringLiteral("/index.html")));
}

TEST(HelpPages, LinksBetweenPagesResolve) {
  // The capture stops at '#', so "page.html#top" is checked as page.html. A link that is only
  // "#top" captures nothing and does not match at all.
  const QRegularExpression href(QStringLiteral("href=\"([^\"#:]+)"));
  // Only .html files directly in the help folder are scanned.
  for (const QFileInfo& fi : QDir(kHelpFolder).entryInfoList({QStringLiteral("*.html")}, QDir::Files)) {
    QFile f(fi.filePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    for (auto it = href.globalMatch(html); it.hasNext();) {
      const QString target = it.next().captured(1);
      EXPECT_TRUE(QFileInfo::exists(kHelpFolder + QLatin1Char('/') + target))
          << fi.fileName().toStdString() << " links to missing " << target.toStdString();
    }
  }
}

TEST(HelpPages, TheMainWindowContextOpensItsPage) {
  SetHelpFile(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1.HLP"));
  EXPECT_TRUE(HelpPageFor(1).toLocalFile().endsWith(QStringLiteral("main_window.html")));
  // Clearing the help file keeps the setting from carrying into later tests in the same process.
  SetHelpFile(QString());
}

// Every help context the program asks for, read from its source: contexts
// assigned to a window or a control (a number, or a named constant), passed
// to the help calls, and every named help-context constant.
TEST(HelpPages, EveryContextTheProgramUsesHasAPage) {
  QMap<QString, int> constants;  // kSomethingHelpContext -> number
  QMap<int, QString> used;       // context -> first source file that uses it
  QStringList named;             // constant names assigned or passed
  QMap<QString, QString> namedAt;
  // Only names starting with k and containing Help are collected, so a constant with any other
  // name cannot satisfy the check at the end.
  const QRegularExpression constant(QStringLiteral("constexpr\\s+int\\s+(k\\w*Help\\w*)\\s*=\\s*(\\d+)"));
  // Group 1 is a literal number and group 2 the character after it. Group 3 is a k-prefixed
  // constant, with any Scope:: qualifier left out of the capture.
  const QRegularExpression assigned(
      QStringLiteral("(?:\\bHelpContext\\s*=|\\bInvokeHelp\\(|\\bShowHelpContext\\(|\"HelpContext\"\\s*,)\\s*"
                     "(?:(\\d+)\\s*([;,)])?|(?:\\w+::)?(k[A-Z]\\w*))"));
  QDirIterator files(QStringLiteral(CORVANTA_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                     QDir::Files, QDirIterator::Subdirectories);
  int sources = 0;
  while (files.hasNext()) {
    const QString path = files.next();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QString text = QString::fromUtf8(f.readAll());
    const QString rel = QDir(QStringLiteral(CORVANTA_SOURCE_DIR)).relativeFilePath(path);
    ++sources;
    for (auto it = constant.globalMatch(text); it.hasNext();) {
      const auto m = it.next();
      constants[m.captured(1)] = m.captured(2).toInt();
      // A defined constant counts as used even if nothing refers to it, so its page must exist
      // too. Only the first file that names a number is kept for the message.
      if (!used.contains(m.captured(2).toInt())) used[m.captured(2).toInt()] = rel;
    }
    for (auto it = assigned.globalMatch(text); it.hasNext();) {
      const auto m = it.next();
      // Group 2 is empty when the number is followed by anything other than ';', ',' or ')'. In
      // HelpContext = 1000 + offset, the 1000 is only part of the value.
      if (!m.captured(1).isEmpty()) {
        // A number worked out at run time cannot be checked here.
        EXPECT_FALSE(m.captured(2).isEmpty()) << "computed help context in " << rel.toStdString()
                                              << ": start it from a named constant";
        if (!used.contains(m.captured(1).toInt())) used[m.captured(1).toInt()] = rel;
      } else {
        // Names are checked only after every file is read, since the defining file may come after
        // the one that uses the name.
        named << m.captured(3);
        namedAt[m.captured(3)] = rel;
      }
    }
  }
  // With a wrong source path nothing would be read, and every later check would have nothing to
  // fail on.
  ASSERT_GT(sources, 100) << "the source folder was not found";
  for (const QString& n : named) EXPECT_TRUE(constants.contains(n)) << n.toStdString() << " in " << namedAt[n].toStdString();
  used.remove(0);  // 0 opens the contents
  // This makes sure the scan really finds a known use, so a pattern that stops matching fails
  // here.
  ASSERT_TRUE(used.contains(1021)) << "the list window's Tag field";

  QMap<int, QString> map;
  for (const auto& [number, page] : MapEntries()) map[number] = page;
  for (auto it = used.begin(); it != used.end(); ++it) {
    if (!map.contains(it.key())) ADD_FAILURE() << "context " << it.key() << " (" << it.value().toStdString()
                                        << ") has no line in CONTEXT.MAP";
    EXPECT_TRUE(QFileInfo::exists(kHelpFolder + QLatin1Char('/') + map[it.key()])) << map[it.key()].toStdString();
  }
  SetHelpFile(QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1.HLP"));
  // The URL for a context comes from the same CONTEXT.MAP line, so the local path ends with that
  // page's name.
  EXPECT_TRUE(HelpPageFor(1021).toLocalFile().endsWith(QStringLiteral("/") + map[1021]));
  SetHelpFile(QString());
}

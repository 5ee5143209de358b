// The help folder that comes with the program: every context it maps has its
// page, and F1's lookup finds the pages through the help file's name.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "platform/win/help.h"

namespace {

const QString kHelpFolder = QStringLiteral(CORVANTA_SOURCE_DIR "/help/ZOZUV1");

QList<QPair<int, QString>> MapEntries() {
  QList<QPair<int, QString>> entries;
  QFile f(kHelpFolder + QStringLiteral("/CONTEXT.MAP"));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  while (!f.atEnd()) {
    const QString line = QString::fromUtf8(f.readLine()).trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) continue;
    const int eq = line.indexOf(QLatin1Char('='));
    bool ok = false;
    const int number = line.left(eq).trimmed().toInt(&ok);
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
  for (const auto& [number, page] : entries) {
    EXPECT_FALSE(seen.contains(number)) << "context " << number << " is mapped twice";
    seen.insert(number);
    EXPECT_TRUE(QFileInfo::exists(kHelpFolder + QLatin1Char('/') + page)) << page.toStdString();
  }
  EXPECT_TRUE(QFileInfo::exists(kHelpFolder + QStringLiteral("/index.html")));
}

TEST(HelpPages, LinksBetweenPagesResolve) {
  const QRegularExpression href(QStringLiteral("href=\"([^\"#:]+)"));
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
  SetHelpFile(QString());
}

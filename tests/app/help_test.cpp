// F1 where the window tests do not reach: the frame itself, its prompts,
// the linear-client box, the index entries of the page the report windows
// share, and the contents that list every page F1 opens.
#include "program_fixture.h"

#include "clients/linear_client.h"
#include "platform/ui/prompt_help.h"

using namespace app_test;

class Help : public Program {};

TEST_F(Help, F1OnTheFrameOpensItsOwnPage) {
  main_->MdiArea()->setFocus();
  const int context = F1Context(main_);
  EXPECT_EQ(context, 1);
  EXPECT_EQ(HelpPageFor(context).fileName(), QStringLiteral("main_window.html"));
}

TEST_F(Help, ThePromptsAndTheLinearClientBoxHaveTheirPages) {
  struct Row {
    const char* item;
    const char* titleNames;  // what the page's title must name
  };
  const Row prompts[] = {
      {"SetPopupHintDelay1", "Set Popup Hint Pause"},
      {"SetPopupHintHidePause1", "Set Popup Hint Hide Pause"},
      {"RefreshInterval1", "Set Reminder Refresh Interval"},
  };
  QSet<int> contexts;
  for (const Row& r : prompts) {
    SCOPED_TRACE(r.item);
    dialogs_->cancelInput();
    main_->Click(QLatin1String(r.item));
    const int context = LastPromptHelpContext();
    EXPECT_NE(context, 0);
    EXPECT_FALSE(contexts.contains(context)) << "each prompt has a help context of its own";
    contexts << context;
    EXPECT_TRUE(PageTitle(HelpPageFor(context)).contains(QLatin1String(r.titleNames))) << context;
  }

  int context = -1;
  TModalScript modal;
  modal.expect<TfmLinearClientCreate>([&](TfmLinearClientCreate& box) {
    context = F1Context(&box);
    return int(mrCancel);
  });
  main_->Click(QStringLiteral("CreateLinearClientTable1"));
  settle();
  EXPECT_EQ(PageTitle(HelpPageFor(context)), QStringLiteral("Update Linear Client Table"));
}

TEST_F(Help, TheSharedReportPageIsIndexedForEveryReportItServes) {
  const QUrl page = HelpPageFor(2500);
  ASSERT_FALSE(page.isEmpty());
  QStringList entries;
  for (const THelpTopic& t : HelpTopics())
    if (t.url == page) entries << t.title;
  for (const char* report : {"Client List", "Birthdates", "Product Dates", "Agent Production", "Company",
                             "Insurance Plans", "Fixed Annuity", "Stocks/Funds", "Variable Annuity", "Variable Life",
                             "Policy Commission", "Annuity Commission", "Commission Audit"}) {
    bool found = false;
    for (const QString& e : entries) found = found || e.contains(QLatin1String(report), Qt::CaseInsensitive);
    EXPECT_TRUE(found) << report << " is not in the help index";
  }
}

// Help > Contents lists every page a help context opens, under the menus'
// headings in the menu bar's order.
TEST_F(Help, ContentsListEveryPageOfTheContextMapUnderTheMenus) {
  QFile map(HelpFolder() + QStringLiteral("/CONTEXT.MAP"));
  ASSERT_TRUE(map.open(QIODevice::ReadOnly));
  QSet<QString> mapped;
  for (const QString& raw : QString::fromUtf8(map.readAll()).split(QLatin1Char('\n'))) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) continue;
    const QString page = line.section(QLatin1Char('='), 1).trimmed().section(QLatin1Char('#'), 0, 0);
    if (!page.isEmpty()) mapped << page;
  }
  ASSERT_GE(mapped.size(), 60);

  const THelpContents contents = HelpContentsShown(*main_);
  QSet<QString> listed;
  for (const QSet<QString>& pages : contents.pages) listed += pages;
  QStringList missing;
  for (const QString& page : mapped)
    if (!listed.contains(page)) missing << page;
  missing.sort();
  EXPECT_TRUE(missing.isEmpty()) << "not in the contents: " << missing.join(QStringLiteral(", ")).toStdString();
  // Every page listed is there to be read.
  for (const QString& page : listed) EXPECT_TRUE(QFile::exists(HelpFolder() + QLatin1Char('/') + page)) << page.toStdString();

  // The menus that open windows head their groups, in the menu bar's order.
  QStringList menus;
  for (QAction* top : main_->menuBar()->actions()) {
    const QString title = top->text().remove(QLatin1Char('&'));
    if (contents.groups.contains(title)) menus << title;
  }
  QStringList headed;
  for (const QString& g : contents.groups)
    if (menus.contains(g)) headed << g;
  EXPECT_EQ(headed, menus);
  for (const char* menu : {"File", "Agent", "Reports", "Utilities", "Setup", "Help"})
    EXPECT_TRUE(menus.contains(QLatin1String(menu))) << menu;
}

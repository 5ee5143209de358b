/*
 * Puts the activity windows and commands into the program. The calendar and the reminder become
 * child windows of the main frame, each created with the frame as owner. Client windows get a
 * builder that adds a TActivityTab to their activity page. Seven command names each schedule an
 * activity of a fixed type code from 0 to 3, and two names open the activity history.
 */
#include "clients/activities/activity_commands.h"

#include <QLayout>

#include "clients/activities/activity_tab.h"
#include "clients/activities/calendar_window.h"
#include "clients/activities/reminder_window.h"
#include "clients/client_window.h"
#include "core/main/main_window.h"

void RegisterActivityCommands(TfmMain& main) {
  TfmMain* frame = &main;
  main.RegisterChildWindow<TfmCalendar>(QStringLiteral("ContactManager2"), fmCalendar,
                                        [frame] { return CreateForm<TfmCalendar>(frame); });
  main.RegisterChildWindow<TfmReminder>(QStringLiteral("ActivityReminder1"), fmReminder,
                                        [frame] { return CreateForm<TfmReminder>(frame); });
  SetClientActivityPage([](TfmClient& window, QWidget* page) {
    auto* tab = new TActivityTab(window, page);
    // The tab is always created as a child of the page, but it is placed in a layout only if the
    // page already has one.
    if (page->layout()) page->layout()->addWidget(tab);
  });
  const struct {
    const char* name;
    int type;
  } schedule[] = {{"ActivityCall1", 0}, {"ActivityMeeting1", 1}, {"ActivityToDo1", 2}, {"ActivitySupport1", 3},
                  {"NewCall1", 0},      {"NewMeeting1", 1},      {"NewToDo1", 2}};
  for (const auto& s : schedule) {
    // The code is copied into a local so that each command's lambda captures its own value.
    const int type = s.type;
    SetClientWindowCommand(QLatin1String(s.name), [type](TfmClient& w) { ScheduleClientActivity(w, type); });
  }
  for (const char* name : {"ActivityHistory1", "ViewHistory1"})
    SetClientWindowCommand(QLatin1String(name), [](TfmClient& w) { ShowClientActivityHistory(w); });
}

/*
 * Checks that each report menu command registered on the main window opens its window with the
 * expected caption and help context, and that F1 in that window asks the help handler for that
 * same context. It also checks that the policy commission window's controls can be found by object
 * name and carry accessible names.
 */
#include <QAction>
#include <QKeyEvent>
#include <QPushButton>

#include "agency_fixture.h"
#include "core/main/main_window.h"
#include "reports/audit/commission_audit_window.h"
#include "reports/commission/annuity_commission_window.h"
#include "reports/commission/policy_commission_window.h"
#include "reports/definitions/report_editor_window.h"
#include "reports/report_commands.h"

namespace {

struct ReportCommandsTest : AgencyFixture {};

// Clicks a menu item and expects a window of type T to open modally. The window's caption, help
// context and F1 response are checked, then it is cancelled. The help handler is cleared before
// returning so later windows do not report into this lambda.
template <class T>
void expectOpens(TfmMain& main, const char* item, const char* caption, int help) {
  TModalScript script;
  bool opened = false;
  script.expect<T>([&](T& f) {
    opened = true;
    EXPECT_EQ(f.Caption(), QLatin1String(caption));
    EXPECT_EQ(f.HelpContext, help);
    // F1 asks the help service for the window's page.
    int asked = 0;
    setHelpHandler([&](int ctx) { asked = ctx; });
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(&f, &f1);
    setHelpHandler({});
    EXPECT_EQ(asked, help) << item;
    return int(mrCancel);
  });
  main.Click(QLatin1String(item));
  EXPECT_TRUE(opened) << item;
  EXPECT_TRUE(script.unexpected().isEmpty()) << item;
}

}  // namespace

TEST_F(ReportCommandsTest, MenuItemsOpenTheirWindows) {
  TfmMain main;
  RegisterReportCommands(main);
  // The three commission windows share help context 2500, while the report editor uses 2510.
  expectOpens<TfmCommRpt>(main, "PolicyCommission", "Policy Commission Report", 2500);
  expectOpens<TfmACommRpt>(main, "AnnuityCommission", "Fixed Annuity Commission Report", 2500);
  expectOpens<TfmRptPmts>(main, "CommAudit1", "Commission Audit Report", 2500);
  expectOpens<TfmRptEdit>(main, "ReportTitles1", "Report Editor", 2510);
}

TEST_F(ReportCommandsTest, ControlsCarryTheirNames) {
  auto* f = CreateForm<TfmCommRpt>(nullptr);
  for (const char* name : {"CommissionDateEdit", "ReportType", "QueryDates", "CompanyList", "AgentList", "YearRange",
                           "IncludeAll", "ProcessBtn", "ViewBtn", "PrintBtn", "SetupBtn", "CloseBtn", "HelpBtn"}) {
    QWidget* w = f->findChild<QWidget*>(QLatin1String(name));
    ASSERT_TRUE(w) << name;
    EXPECT_FALSE(w->accessibleName().isEmpty()) << name;
  }
  EXPECT_EQ(f->findChild<QWidget*>("ProcessBtn")->accessibleName(), "Process");
  EXPECT_EQ(f->findChild<QWidget*>("CommissionDateEdit")->accessibleName(), "Commission Date");
  f->Free();
}

#include "reports/lists/list_commands.h"

#include "core/main/main_window.h"
#include "reports/lists/client_list_window.h"
#include "reports/products/product_report_window.h"
#include "clients/client_window.h"
#include "platform/db/field.h"
#include "reports/agents/agent_appointments_window.h"
#include "reports/agents/book_of_business_window.h"
#include "reports/groups/group_report_window.h"

void RegisterListReportCommands(TfmMain& main) {
  // Reports > Client List (Tag 0) and Birthdates (Tag 2); the tool button
  // shares the first.
  for (const char* item : {"ClientList1", "Birthdates1"})
    main.RegisterModal(QLatin1String(item), [](QWidget* owner) -> TForm* { return CreateForm<TfmListRpt>(owner); });
  // Reports > Product Dates ... Variable Life: the report type and category
  // come from the item's Tag (0 to 7).
  for (const char* item : {"ProductDates1", "AgentProduction1", "Company1", "InsurancePlans1", "Annuity1", "StocksFunds1",
                           "VariableAnnuity1", "VariableLife1"})
    main.RegisterModal(QLatin1String(item), [](QWidget* owner) -> TForm* { return CreateForm<TfmProductDates>(owner); });
  // Reports > Book of Business and Agent Appointment: one window each.
  TfmMain* frame = &main;
  main.RegisterChildWindow<TfmReportBob>(QStringLiteral("BookofBusiness1"), fmReportBob,
                                         [frame] { return CreateForm<TfmReportBob>(frame); });
  main.RegisterChildWindow<TfmReportAapt>(QStringLiteral("AgentAppointment1"), fmReportAapt,
                                          [frame] { return CreateForm<TfmReportAapt>(frame); });
  // The client window's Group Reports: the current client's group.
  SetClientWindowCommand(QStringLiteral("GroupReports1"), [](TfmClient& w) {
    auto* dlg = CreateForm<TfmRptGroup>(&w);
    dlg->GroupClientID = w.DBclient.FieldByName(QStringLiteral("ClientID"))->AsInteger();
    dlg->ShowModal();
    dlg->Free();
  });
}

#include "reports/lists/list_commands.h"

#include "core/main/main_window.h"
#include "reports/lists/client_list_window.h"
#include "reports/products/product_report_window.h"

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
}

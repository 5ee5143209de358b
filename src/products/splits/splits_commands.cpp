#include "products/splits/splits_commands.h"

#include "core/main/main_window.h"
#include "products/center/product_links.h"
#include "products/splits/commission_list_window.h"

void RegisterSplitsAndTrackingCommands(TfmMain& main) {
  (void)main;
  SetCommissionListOpener(&OpenCommissionListWindow);
}

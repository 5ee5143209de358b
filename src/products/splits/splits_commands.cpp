/*
 * Wires the splits and tracking features into the application: installs the commission list opener
 * and the receipts and new-receipt openers, then registers the product CRD and product tracking
 * commands on the main window.
 */
#include "products/splits/splits_commands.h"

#include "core/main/main_window.h"
#include "products/center/product_center_window.h"
#include "products/center/product_links.h"
#include "products/receipts/payments_view_window.h"
#include "products/receipts/product_crd_window.h"
#include "products/splits/commission_list_window.h"
#include "products/tracking/tracking_global_window.h"

void RegisterSplitsAndTrackingCommands(TfmMain& main) {
  SetCommissionListOpener(&OpenCommissionListWindow);
  SetProductReceiptsOpener(&CheckReceipts1Click);
  SetProductNewReceiptOpener(&CheckDisbursement1Click);
  RegisterProductCRDCommand(main);
  RegisterProductTrackingCommands(main);
}

/*
 * Registers with the Product Control Center a factory for each of the three holding kinds: stock,
 * variable annuity and variable life. Each factory creates its editor form, owned by the centre
 * window it is given.
 */
#include "products/holdings/holding_editors.h"

#include "platform/ui/form.h"
#include "products/center/product_center_window.h"
#include "products/center/product_kinds.h"
#include "products/holdings/stock_edit.h"
#include "products/holdings/vann_edit.h"
#include "products/holdings/vlife_edit.h"

void RegisterHoldingEditors(TfmMain& main) {
  (void)main;
  SetProductEditor(pkStock, [](TfmProductE1& centre) { return CreateForm<TfmStock>(&centre); });
  SetProductEditor(pkVAnnuity, [](TfmProductE1& centre) { return CreateForm<TfmVAnnuityEdit>(&centre); });
  SetProductEditor(pkVLife, [](TfmProductE1& centre) { return CreateForm<TfmVLifeEdit>(&centre); });
}

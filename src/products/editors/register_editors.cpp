/*
 * Registers the premium update window, then gives each of four product kinds a factory that builds
 * that kind's editor as a child of the product centre window passed to it.
 */
#include "products/editors/register_editors.h"

#include "core/main/main_window.h"
#include "products/center/product_center_window.h"
#include "products/center/product_kinds.h"
#include "products/editors/agent_app_edit.h"
#include "products/editors/annuity_edit.h"
#include "products/editors/assets_edit.h"
#include "products/editors/policy_edit.h"
#include "products/editors/policy_update.h"

void RegisterProductEditors(TfmMain& main) {
  RegisterPremiumUpdate(main);
  // The centre window passed to a factory becomes the new editor's owner.
  SetProductEditor(pkPolicy, [](TfmProductE1& centre) -> TProductEditor* {
    return CreateForm<TfmPolicyEdit>(&centre);
  });
  SetProductEditor(pkAnnuity, [](TfmProductE1& centre) -> TProductEditor* {
    return CreateForm<TfmAnnuityEdit>(&centre);
  });
  SetProductEditor(pkOtherAsset, [](TfmProductE1& centre) -> TProductEditor* {
    return CreateForm<TfmAssetsEdit>(&centre);
  });
  SetProductEditor(pkAgentApp, [](TfmProductE1& centre) -> TProductEditor* {
    return CreateForm<TfmAgentAppEdit>(&centre);
  });
}

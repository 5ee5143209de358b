// Plugs the policy, annuity, other-asset and agent-appointment editors into
// the Product Control Center and connects File > Product Updates >
// Commissions/Premiums to the premium update.
#pragma once

class TfmMain;

void RegisterProductEditors(TfmMain& main);

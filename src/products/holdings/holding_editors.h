// Registers the editors of the market-linked holdings with the Product
// Control Center: stock and fund holdings, variable annuities and variable
// life policies.
#pragma once

class TfmMain;

void RegisterHoldingEditors(TfmMain& main);

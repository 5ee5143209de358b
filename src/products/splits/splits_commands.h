// Connects the commission lists, the receipts and disbursements windows and
// product tracking: the product editors' Commission button, the Product
// Control Center's Track and Checks commands and the main window's
// Product Tracking and Check Receipts/Disbursements items.
#pragma once

class TfmMain;

void RegisterSplitsAndTrackingCommands(TfmMain& main);

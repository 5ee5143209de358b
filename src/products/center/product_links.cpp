/*
 * Keeps one replaceable opener for the commission splits list; editors ask whether it exists and
 * call through it, and a call without one does nothing.
 */
#include "products/center/product_links.h"

namespace {
TCommissionListOpener& commissionListOpener() {
  static TCommissionListOpener opener;
  return opener;
}
}  // namespace

void SetCommissionListOpener(TCommissionListOpener opener) { commissionListOpener() = std::move(opener); }

bool HasCommissionListOpener() { return static_cast<bool>(commissionListOpener()); }

void OpenCommissionList(QWidget* owner, int kind, int32_t clientId, int16_t dependentId, int16_t sequenceNo) {
  if (commissionListOpener()) commissionListOpener()(owner, kind, clientId, dependentId, sequenceNo);
}

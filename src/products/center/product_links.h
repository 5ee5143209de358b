// Windows that the product editors open on their own product but that are
// built by other parts of the program: the commission splits list of a
// policy, annuity or stock/fund holding. Without an opener the editors keep
// the button disabled.
#pragma once

#include <cstdint>
#include <functional>

class QWidget;

// The kind of product a commission list is opened for.
enum TCommissionListKind : int { ckPolicy = 1, ckAnnuity = 2, ckStock = 3 };

using TCommissionListOpener =
    std::function<void(QWidget* owner, int kind, int32_t clientId, int16_t dependentId, int16_t sequenceNo)>;
void SetCommissionListOpener(TCommissionListOpener opener);
bool HasCommissionListOpener();
// Opens the list modally; does nothing without an opener.
void OpenCommissionList(QWidget* owner, int kind, int32_t clientId, int16_t dependentId, int16_t sequenceNo);

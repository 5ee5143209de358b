// The payment-mode rule of the product editors: how many payments a year a
// stored Mode text stands for, and the annual amount it gives.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The Mode items of the product editors, in list order.
QStringList PaymentModeItems();

// Payments a year of a Mode text, compared exactly (letters, case, blanks):
// "Weekly" 52, "Bi-Weekly" 26, "Monthly", "Bank Draft" and "Payroll Deduct."
// 12, "Bi-Monthly" 6, "Quarterly" 4, "Semi-Annual" 2, "Annual" and
// "Lump Sum" 1; "Other", an empty or any other text 0.
int PaymentsPerYear(const QString& mode);

// The annual amount for a modal amount, mode and additional sum (pass 0 for
// the editors without one): modal x payments + additional sum x payments;
// "Lump Sum" gives the modal amount alone. nullopt means "leave the annual
// amount as entered": the modal amount is not above 0, or the mode is
// "Other", empty or unknown. The result keeps four decimals, as a currency
// value does.
std::optional<double> AnnualFromModal(double modalAmount, const QString& mode, double addlSum = 0.0);

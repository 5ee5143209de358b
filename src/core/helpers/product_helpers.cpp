/*
 * Holds the payment-mode table that drives both the editors' Mode list and the annual-amount
 * arithmetic, so the list items and the counts come from the same entries. AnnualFromModal looks
 * up the count through PaymentsPerYear and rounds with RoundCurrency.
 */
#include "core/helpers/product_helpers.h"

#include <cmath>

namespace {

struct ModeCount {
  const char* mode;
  int perYear;
};

// List order of the editors' Mode box.
const ModeCount kModes[] = {{"Weekly", 52},    {"Bi-Weekly", 26},  {"Bank Draft", 12},
                            {"Monthly", 12},   {"Bi-Monthly", 6},  {"Quarterly", 4},
                            {"Semi-Annual", 2}, {"Annual", 1},     {"Payroll Deduct.", 12},
                            {"Other", 0},      {"Lump Sum", 1}};

// Rounds to four decimals, so 12.34567 becomes 12.3457.
double RoundCurrency(double value) { return std::round(value * 10000.0) / 10000.0; }

}  // namespace

QStringList PaymentModeItems() {
  QStringList items;
  for (const ModeCount& m : kModes) items.append(QString::fromLatin1(m.mode));
  return items;
}

int PaymentsPerYear(const QString& mode) {
  for (const ModeCount& m : kModes)
    if (mode == QLatin1String(m.mode)) return m.perYear;
  return 0;
}

std::optional<double> AnnualFromModal(double modalAmount, const QString& mode, double addlSum) {
  // Written as a negated test so that a NaN amount also returns nullopt.
  if (!(modalAmount > 0.0)) return std::nullopt;
  if (mode == QLatin1String("Lump Sum")) return RoundCurrency(modalAmount);
  const int perYear = PaymentsPerYear(mode);
  if (perYear == 0) return std::nullopt;
  // For example, 100 Monthly with an additional sum of 5 gives 100 x 12 + 5 x 12 = 1260.
  return RoundCurrency(modalAmount * perYear + addlSum * perYear);
}

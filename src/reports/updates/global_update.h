// Bulk changes of annuity rates, stock prices and distributions for every
// holding of one company and product type, each run one transaction.
#pragma once

#include <QDate>
#include <QString>
#include <functional>

enum TGlobalUpdateMode { guInterestRate = 1, guPricePerShare = 2, guDistribution = 3 };
enum TDistributionKind { dkDividend = 0, dkCapitalGain = 1 };

struct TGlobalUpdateRequest {
  int mode = guInterestRate;
  QString company;      // compared exactly with the rows' Company (cut to 40)
  QString productType;  // compared exactly with the rows' ProductType (cut to 25)
  double value = 0;     // rate, price per share, or distribution per share
  QDate date;           // rate/price date or distribution date
  int kind = dkDividend;
  QString database = QStringLiteral("dbKLDS");
};

// Runs one update. Returns the holdings changed. `progress` (holdings done,
// holdings in all) may return false to stop: the run is then undone and 0
// returned with `cancelled` set. An engine error undoes the whole run and is
// thrown as EDatabaseError.
int RunGlobalUpdate(const TGlobalUpdateRequest& r, const std::function<bool(int, int)>& progress = {},
                    bool* cancelled = nullptr);

// Bulk changes of annuity rates, stock prices and distributions for every
// holding of one company and product type, each run one transaction.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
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

// The names of a reference list (COMPANY, PTYPE, ICLASS), sorted as the
// list boxes show them. Throws EDatabaseError when the table cannot be read.
QStringList ReferenceNames(const QString& database, const QString& table);

// Runs one update. Returns the holdings changed. `progress` (holdings done,
// holdings in all) may return false to stop: the run is then undone and 0
// returned with `cancelled` set. An engine error undoes the whole run and is
// thrown as EDatabaseError.
int RunGlobalUpdate(const TGlobalUpdateRequest& r, const std::function<bool(int, int)>& progress = {},
                    bool* cancelled = nullptr);

// --- Unit values of one fund ----------------------------------------------------

enum TUnitValueCategory { uvStock = 0, uvVAnnuity = 1, uvVLife = 2 };

struct TUnitValueRequest {
  int category = uvStock;
  bool bySymbol = false;  // by quote symbol instead of CUSIP and fund number
  QString cusip, fundCode, symbol;
  double value = 0;  // the new unit value (price)
  QDate date;        // its as-of date
  QString database = QStringLiteral("dbKLDS");
};

struct TUnitValueResult {
  int updated = 0;
  int failed = 0;  // rows another workstation holds, or that the engine refused
  bool cancelled = false;
};

// The table of a category (STOCK, VANNSA or VLIFESA) and the statement that
// lists the fund's rows as the preview shows them, with its arguments.
QString UnitValueTable(int category);
QString UnitValuePreviewSql(const TUnitValueRequest& r, QStringList* paramNames = nullptr);
QVariantList UnitValuePreviewArgs(const TUnitValueRequest& r);

// Applies the unit value to every active row of the fund (a stock holding
// not priced by the fund-data download, or a sub-account whose contract is
// active and, for variable annuities, not downloaded), in one transaction.
// Stock holdings are revalued from their transactions; sub-accounts with
// units get value = units x unit value. A row locked by another workstation
// or refused by the engine is counted as failed and left alone; the others
// are written. `progress` (rows done, rows in all) may return false: the run
// is then undone and `cancelled` set.
TUnitValueResult RunUnitValueUpdate(const TUnitValueRequest& r, const std::function<bool(int, int)>& progress = {});

// --- Investment classes ----------------------------------------------------------

enum TIClassCategory { icAnnuity = 0, icStock = 1, icVAnnuity = 2, icVLife = 3 };

// Writes the investment class into IClass of every annuity or stock holding
// of the company and product type, or every sub-account of the product type
// (sub-accounts have no company). One statement; returns the rows changed.
int RunInvestmentClassUpdate(int category, const QString& iclass, const QString& company, const QString& productType,
                             const QString& database = QStringLiteral("dbKLDS"));

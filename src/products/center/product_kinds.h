// The kinds of product: their codes (FileType), tables, list labels, menu
// items and the defaults of a new row.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class TDataSet;

enum TProductKindCode : int {
  pkPolicy = 1,
  pkAnnuity = 2,
  pkStock = 3,
  pkVAnnuity = 4,
  pkVLife = 5,
  pkPartnership = 6,
  pkTrust = 7,
  pkOtherAsset = 10,
  pkAgentApp = 11,
};

struct TProductKind {
  int code;
  const char* table;    // "" for the kinds without a table
  const char* label;    // list label ("FA" for annuities; "IA" by subtype)
  const char* item;     // New-menu item
  const char* caption;  // its caption
  bool hidden;          // hidden menu item
  bool detailChanged;   // the editor reports saved detail rows
};

// Every kind, in the order of the New menu.
const std::vector<TProductKind>& ProductKinds();
// The kind of a code, nullptr when unknown.
const TProductKind* FindProductKind(int code);
// The table of a kind ("" when it has none).
QString ProductTableName(int code);
// True for the kinds that have a product table.
bool HasProductTable(int code);

// The account types of annuities, holdings and variable annuities, as the
// editors' lists show them, and the IRAType code stored for each.
const QStringList& AccountTypeItems();
const QStringList& AccountTypeCodes();

// The IRA type codes of the product list: each item a code, a blank, text.
const QStringList& IRAStrings();
// The text of an IRA code; empty for an empty or unknown code.
QString IRATypeText(const QString& code);

// Sets the defaults of a new row of a product table (by table name).
void ApplyProductDefaults(const QString& tableName, TDataSet& row);

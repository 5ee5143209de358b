/*
 * Records one dividend (Tag 1) or capital gain (any other Tag) of a stock or fund holding as a new
 * SDEPOSIT row. FormShow opens the tables and fills the type list from RECCODE. It takes the
 * reinvest defaults and the price from the Holding row and shows the shares held before today.
 * Changing the date refreshes that balance, and changing balance, amount or price recomputes the
 * shares bought. OK checks every number and the date, inserts the row marked Declared and keeps
 * its date in PostedDate.
 */
#include "products/dialog_rows.h"
#include "products/holdings/distribution_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/format/format.h"
#include "platform/ui/data_controls.h"
#include "products/holdings/holding_ui.h"

using namespace holdings;

namespace {

// A number typed in one of the dialog's boxes; nullopt when it is none.
std::optional<double> parseNumber(const QLineEdit* e) {
  // Commas and dollar signs are stripped, so a shown "$1,250.00" reads back as 1250. An empty box
  // counts as 0; only text that is not a number gives nullopt.
  QString t = e->text().trimmed();
  t.remove(QLatin1Char(',')).remove(QLatin1Char('$'));
  if (t.isEmpty()) return 0.0;
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok) return std::nullopt;
  return v;
}

// Shows at least two and at most four decimals: 1.5 becomes "1.50" and 0.0625 stays "0.0625".
QString four(double v) { return FormatFloat(QStringLiteral("0.00##"), v); }

}  // namespace

TfmDistributionEdit::TfmDistributionEdit(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmDistributionEdit"));
  SetupTable(DBsdeposit, "dbKLDS", "SDEPOSIT", "DBsdeposit");
  SetupTable(DBtxtype, "dbSHARED", "RECCODE", "DBtxtype");
  auto* v = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  v->addLayout(g);
  int r = 0;
  auto add = [&](QWidget* w, const char* name, const QString& caption) {
    Named(w, name, caption);
    auto* l = new QLabel(caption, this);
    l->setBuddy(w);
    g->addWidget(l, r, 0);
    g->addWidget(w, r++, 1);
  };
  DistributionDate = new TDBDateEdit(this);
  add(DistributionDate, "DistributionDate", QStringLiteral("Distribution Date"));
  TxType = new QComboBox(this);
  add(TxType, "TxType", QStringLiteral("Transaction Type"));
  Description = new QLineEdit(this);
  Description->setMaxLength(64);
  add(Description, "Description", QStringLiteral("Description"));
  ShareBalance = new QLineEdit(this);
  add(ShareBalance, "ShareBalance", QStringLiteral("Share Balance"));
  AmountPerShare = new TDBCurrencyEdit(this);
  add(AmountPerShare, "AmountPerShare", QStringLiteral("Distribution Amount Per Share"));
  AttachCalculator(AmountPerShare, this);
  PricePerShare = new TDBCurrencyEdit(this);
  add(PricePerShare, "PricePerShare", QStringLiteral("Price Per Share"));
  for (TDBCurrencyEdit* e : {AmountPerShare, PricePerShare}) {
    e->setDisplayFormat(QStringLiteral("$,0.00##;-$,0.00##"));
    e->setDecimalPlaces(4);
  }
  Shares = new QLineEdit(this);
  add(Shares, "Shares", QStringLiteral("Shares"));
  Reinvest = Named(new QCheckBox(QStringLiteral("Reinvest"), this), "Reinvest");
  g->addWidget(Reinvest, r++, 1);
  AddDialogButtons(this, v, OKBtn, "OKBtn", QStringLiteral("&OK"), CancelBtn);
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  for (QLineEdit* e : std::initializer_list<QLineEdit*>{ShareBalance, AmountPerShare, PricePerShare})
    connect(e, &QLineEdit::textChanged, this, [this] { distribution_amountExit(); });
  connect(DistributionDate, &QLineEdit::textChanged, this, [this] { distribution_dateChange(); });
}

TfmDistributionEdit::~TfmDistributionEdit() = default;

void TfmDistributionEdit::FormShow() {
  // A table that fails to open is reported and the dialog still shows; the type list then holds
  // only the unassigned entry.
  try {
    if (!DBsdeposit.Active()) DBsdeposit.Open();
    if (!DBtxtype.Active()) DBtxtype.Open();
  } catch (const std::exception& e) {
    ShowError(e);
  }
  SetCaption(QLatin1String(Tag == 1 ? kAddDividend : kAddCapitalGain));
  TxType->clear();
  // Each entry keeps its record code as item data, and "000" is also what OK writes when no code
  // is chosen.
  TxType->addItem(QStringLiteral("<unassigned>"), QStringLiteral("000"));
  if (DBtxtype.Active())
    for (DBtxtype.First(); !DBtxtype.Eof(); DBtxtype.Next()) {
      const QString code = DBtxtype.FieldByName(QStringLiteral("RecordCode"))->AsString();
      TxType->addItem(code + QStringLiteral("  ") + DBtxtype.FieldByName(QStringLiteral("Description"))->AsString(), code);
    }
  double price = 0;
  if (Holding) {
    // A DDO or CGDO of "0" marks that kind of distribution as reinvested. Without a Holding, both
    // flags stay as the opener set them and the price starts at 0.
    DividendsReinvested = Holding->FieldByName(QStringLiteral("DDO"))->AsString() == QLatin1String("0");
    CapitalGainsReinvested = Holding->FieldByName(QStringLiteral("CGDO"))->AsString() == QLatin1String("0");
    price = Holding->FieldByName(QStringLiteral("CurrentPrice"))->AsFloat();
  }
  Reinvest->setChecked(Tag == 1 ? DividendsReinvested : CapitalGainsReinvested);
  PricePerShare->setValue(price);
  DistributionDate->setDate(QDate::currentDate());
  ShareBalance->setText(four(ShareBalanceAsOf()));
}

void TfmDistributionEdit::FormClose(TCloseAction& action) {
  (void)action;
  DBsdeposit.Close();
  DBtxtype.Close();
}

double TfmDistributionEdit::ShareBalanceAsOf() {
  // Without a valid date, or when the query throws, the balance shown is 0.
  const QDate d = DistributionDate->Date();
  if (!d.isValid()) return 0;
  try {
    // Rows dated before the distribution, in one aggregate query.
    return HoldingTotals(key(), d, false).shares;
  } catch (const std::exception&) {
    return 0;
  }
}

void TfmDistributionEdit::distribution_dateChange() { ShareBalance->setText(four(ShareBalanceAsOf())); }

void TfmDistributionEdit::distribution_amountExit() {
  const auto balance = parseNumber(ShareBalance), amount = parseNumber(AmountPerShare), price = parseNumber(PricePerShare);
  // Any box that does not parse gives 0 shares. For example, 100 shares held, 0.50 per share and a
  // price of 25.00 give 100 × 0.50 / 25 = 2.00 shares.
  const double shares = balance && amount && price ? DistributionShares(*amount, *balance, *price) : 0;
  Shares->setText(four(shares));
}

void TfmDistributionEdit::OKBtnClick() {
  // Every number must be one; the row is written only then.
  const std::pair<QLineEdit*, const char*> boxes[] = {{ShareBalance, "Share Balance"},
                                                       {AmountPerShare, "Distribution Amount Per Share"},
                                                       {PricePerShare, "Price Per Share"},
                                                       {Shares, "Shares"}};
  double values[4] = {};
  // Stops at the first box in this order that does not parse and gives it the focus.
  for (int i = 0; i < 4; ++i) {
    const auto v = parseNumber(boxes[i].first);
    if (!v) {
      MessageDlg(QStringLiteral("%1: '%2' is not a valid number.").arg(QLatin1String(boxes[i].second), boxes[i].first->text()),
                 mtError, mbOK);
      boxes[i].first->setFocus();
      return;
    }
    values[i] = *v;
  }
  const QDate date = DistributionDate->Date();
  if (!date.isValid()) {
    MessageDlg(QStringLiteral("Enter the distribution date."), mtError, mbOK);
    DistributionDate->setFocus();
    return;
  }
  const THoldingTotals before = HoldingTotals(key(), date, false);
  // rows counts every row before the date, reinvested or not. When there are none, the holding's
  // first date picks the message, telling a holding whose first row is on or after this date apart
  // from one with no rows at all.
  if (before.rows == 0) {
    // Nothing was held before this date: no transaction precedes it.
    const THoldingTotals all = HoldingTotals(key());
    MessageDlg(all.first.isValid()
                   ? QStringLiteral("The distribution date is not after the holding's first transaction (%1).")
                         .arg(FormatDateTime(QStringLiteral("m/d/yyyy"), all.first))
                   : QStringLiteral("The holding has no transactions; a distribution needs shares held before its date."),
               mtError, mbOK);
    DistributionDate->setFocus();
    return;
  }
  // Shares are rounded to the share decimals before they are stored; the share balance itself is
  // never written.
  const double balance = values[0], amount = values[1], price = values[2],
               shares = RoundTo(values[3], kShareDecimals);
  const bool reinvest = Reinvest->isChecked();
  try {
    // When reinvested, the contribution is balance × amount per share at money precision (100 ×
    // 0.50 = 50.00); otherwise it is 0. Shares are stored either way, but HoldingTotals leaves a
    // Declared row with neither RID nor RICG set out of its sums, so a paid-out distribution adds
    // no shares.
    DBsdeposit.Insert();
    auto set = [this](const char* f, const QVariant& v) { DBsdeposit.FieldByName(QLatin1String(f))->setValue(v); };
    set("ClientID", ClientID);
    set("DependentID", DependentID);
    set("SequenceNo", SequenceNo);
    set("Declared", true);
    set("TxType", TxType->currentData().toString().isEmpty() ? QStringLiteral("000") : TxType->currentData().toString());
    set("Description", Description->text());
    set("DepositDate", date);
    set("InitialContribution", reinvest ? RoundTo(balance * amount, kMoneyDecimals) : 0.0);
    set("InitialSharePrice", price);
    set("Shares", shares);
    // A dividend fills RID and DividendAmt, and a capital gain fills RICG and DividendCGAmt; the
    // other pair is zeroed.
    if (Tag == 1) {
      set("RID", reinvest);
      set("RICG", false);
      set("DividendAmt", amount);
      set("DividendCGAmt", 0.0);
    } else {
      set("RID", false);
      set("RICG", reinvest);
      set("DividendCGAmt", amount);
      set("DividendAmt", 0.0);
    }
    DBsdeposit.Post();
  } catch (const std::exception& e) {
    // A failed insert or post cancels a row still being inserted, and the dialog closes as
    // cancelled.
    if (Editing(&DBsdeposit)) DBsdeposit.Cancel();
    ShowError(e);
    SetModalResult(mrCancel);
    return;
  }
  // PostedDate is set only after a successful post, for the opener to read.
  PostedDate = date;
  SetModalResult(mrOk);
}

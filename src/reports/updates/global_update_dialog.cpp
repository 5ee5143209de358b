/*
 * Builds and runs the "Global Update" dialog. The constructor lays out the value and date edits,
 * the dividend/capital-gain choice, the company and product lists and the buttons. FormShow fills
 * the lists and relabels the fields for the mode held in Tag. OKBtnClick checks the choices,
 * builds a TGlobalUpdateRequest and hands it to RunGlobalUpdate with a progress window that can
 * cancel the run.
 */
#include "reports/updates/global_update_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <memory>

#include "core/dialogs/progress_window.h"
#include "platform/db/db_error.h"
#include "platform/db/table.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/dialogs.h"
#include "reports/updates/global_update.h"

namespace {

// This help context number is used both for the form's HelpContext and for the Help button.
constexpr int kHelp = 2004;

}  // namespace

TfmGlobalUpdate::TfmGlobalUpdate(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmGlobalUpdate"));
  SetCaption(QStringLiteral("Global Update"));
  HelpContext = kHelp;
  auto* grid = new QGridLayout(this);
  RateEditLabel = new QLabel(QStringLiteral("&Interest Rate"), this);
  // Four decimal places hold both rates and per-share amounts.
  Rate = Named(new TDBCurrencyEdit(this), "Rate", "Interest Rate");
  Rate->setDecimalPlaces(4);
  Rate->setMaxLength(20);
  RateEditLabel->setBuddy(Rate);
  DateLabel = new QLabel(QStringLiteral("Rate Date"), this);
  DividendDate = Named(new TDBDateEdit(this), "DividendDate", "Rate Date");
  DateLabel->setBuddy(DividendDate);
  grid->addWidget(RateEditLabel, 0, 0);
  grid->addWidget(Rate, 0, 1);
  grid->addWidget(DateLabel, 1, 0);
  grid->addWidget(DividendDate, 1, 1);
  UpdateType = Named(new QGroupBox(QStringLiteral("&Type"), this), "UpdateType", "Type");
  auto* types = new QVBoxLayout(UpdateType);
  DividendRadio = Named(new QRadioButton(QStringLiteral(" Dividend"), UpdateType), "DividendRadio", "Dividend");
  CapitalGainsRadio = Named(new QRadioButton(QStringLiteral(" Capital Gains"), UpdateType), "CapitalGainsRadio", "Capital Gains");
  DividendRadio->setChecked(true);
  types->addWidget(DividendRadio);
  types->addWidget(CapitalGainsRadio);
  // The type group spans rows 0 and 1 in column 2, beside the value and date fields.
  grid->addWidget(UpdateType, 0, 2, 2, 1);
  auto* coLabel = new QLabel(QStringLiteral("Co&mpany"), this);
  CompanyList = Named(new QListWidget(this), "CompanyList", "Company");
  coLabel->setBuddy(CompanyList);
  auto* ptLabel = new QLabel(QStringLiteral("&Product Type"), this);
  ProductList = Named(new QListWidget(this), "ProductList", "Product Type");
  ptLabel->setBuddy(ProductList);
  grid->addWidget(coLabel, 2, 0);
  grid->addWidget(ptLabel, 2, 1);
  grid->addWidget(CompanyList, 3, 0);
  grid->addWidget(ProductList, 3, 1);
  auto* buttons = new QHBoxLayout;
  OKBtn = Named(new QPushButton(QStringLiteral("&OK"), this), "OKBtn", "OK");
  OKBtn->setDefault(true);
  CancelBtn = Named(MakeModalButton(this, QStringLiteral("&Close"), mrCancel, false, true), "CancelBtn", "Close");
  HelpBtn = Named(new QPushButton(QStringLiteral("&Help"), this), "HelpBtn", "Help");
  buttons->addStretch();
  for (QPushButton* b : {OKBtn, CancelBtn, HelpBtn}) buttons->addWidget(b);
  grid->addLayout(buttons, 4, 0, 1, 3);
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(HelpBtn, &QPushButton::clicked, this, [] { InvokeHelp(kHelp); });
  // The radio buttons come last in the tab order, after the Help button.
  setTabOrder(Rate, DividendDate);
  setTabOrder(DividendDate, CompanyList);
  setTabOrder(CompanyList, ProductList);
  setTabOrder(ProductList, OKBtn);
  setTabOrder(OKBtn, CancelBtn);
  setTabOrder(CancelBtn, HelpBtn);
  setTabOrder(HelpBtn, DividendRadio);
  setTabOrder(DividendRadio, CapitalGainsRadio);
}

void TfmGlobalUpdate::FormShow() {
  try {
    // The lists are cleared first so that repeated showings do not duplicate their entries.
    CompanyList->clear();
    CompanyList->addItems(ReferenceNames(database_, QStringLiteral("COMPANY")));
    ProductList->clear();
    ProductList->addItems(ReferenceNames(database_, QStringLiteral("PTYPE")));
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    // If either list cannot be read, the dialog closes as cancelled.
    SetModalResult(mrCancel);
    return;
  }
  if (CompanyList->count() > 0) CompanyList->setCurrentRow(0);
  if (ProductList->count() > 0) ProductList->setCurrentRow(0);
  struct ModeLook {
    const char* label;
    const char* suffix;
    const char* format;
    const char* date;
  };
  // The table is indexed by Tag - 1: 1 for the rate, 2 for the price, 3 for the distribution. Each
  // entry gives the value label, caption suffix, display format and date label.
  static const ModeLook kModes[] = {{"&Interest Rate", " - Interest Rates", "%,0.0000", "Rate Date"},
                                    {"&Price/Share", " - Price Per Share", "$,0.0000", "Price Date"},
                                    {"&Distribution Amount", " - Dividends/Capital Gains", "$,0.0000", "Distribution Date"}};
  UpdateType->setVisible(Tag == guDistribution);
  // A Tag outside 1–3 keeps the labels set in the constructor.
  if (Tag >= 1 && Tag <= 3) {
    const ModeLook& m = kModes[Tag - 1];
    RateEditLabel->setText(QLatin1String(m.label));
    Rate->setAccessibleName(QString(QLatin1String(m.label)).remove(QLatin1Char('&')));
    SetCaption(QStringLiteral("Global Update") + QLatin1String(m.suffix));
    Rate->setDisplayFormat(QLatin1String(m.format));
    DateLabel->setText(QLatin1String(m.date));
    DividendDate->setAccessibleName(QLatin1String(m.date));
  }
  // The date defaults to today each time the dialog is shown.
  DividendDate->setDate(QDate::currentDate());
  Rate->setFocus();
}

void TfmGlobalUpdate::OKBtnClick() {
  // With an unknown mode, OK does nothing.
  if (Tag < 1 || Tag > 3) return;
  if (MessageDlg(QStringLiteral("Continue ?"), mtConfirmation, mbYesNo) != mrYes) return;
  if (!CompanyList->currentItem()) {
    MessageDlg(QStringLiteral("No Company Selected"), mtWarning, mbOK);
    return;
  }
  if (!ProductList->currentItem()) {
    MessageDlg(QStringLiteral("No Product Selected"), mtWarning, mbOK);
    return;
  }
  TGlobalUpdateRequest r;
  r.mode = Tag;
  r.company = CompanyList->currentItem()->text();
  r.productType = ProductList->currentItem()->text();
  // An invalid or empty date falls back to today.
  r.date = DividendDate->Date().isValid() ? DividendDate->Date() : QDate::currentDate();
  r.kind = CapitalGainsRadio->isChecked() ? dkCapitalGain : dkDividend;
  r.database = database_;
  try {
    // Reading the value can throw, for example on text that is not a number. The run is then not
    // started.
    r.value = Rate->Value();
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    return;
  }
  TBusyCursor busy;
  TRowProgress progress(this);
  try {
    bool cancelled = false;
    // The progress window's Step result is passed back, so cancelling in that window stops and
    // rolls back the run. LastCount becomes 0 on a cancel and is left unchanged when an error is
    // thrown.
    LastCount = RunGlobalUpdate(r, [&](int done, int total) { return progress.Step(done, total); }, &cancelled);
    if (cancelled) MessageDlg(QStringLiteral("Update cancelled: nothing was changed."), mtInformation, mbOK);
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
}

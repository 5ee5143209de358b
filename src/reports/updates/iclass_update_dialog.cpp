/*
 * Builds and runs the dialog that writes an investment class into holdings. The constructor lays
 * out four category buttons, the class list, the product-type and company lists in a splitter, and
 * the buttons. FormShow fills the lists from the reference tables. GoBtnClick requires a category
 * and a click in each list before calling RunInvestmentClassUpdate, whose result goes to
 * LastCount.
 */
#include "reports/updates/iclass_update_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/db/db_error.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/control_names.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_storage.h"
#include "reports/updates/global_update.h"

namespace {

// The label becomes the list's buddy, so its mnemonic focuses the list. The zero margins keep the
// heading flush with the list.
QWidget* Headed(const QString& heading, QListWidget* list, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* lay = new QVBoxLayout(box);
  lay->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel(heading, box);
  label->setBuddy(list);
  lay->addWidget(label);
  lay->addWidget(list);
  return box;
}

}  // namespace

TfmIClassUpdate::TfmIClassUpdate(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmIClassUpdate"));
  SetCaption(QStringLiteral("Global Update - Investment Class"));
  HelpContext = kIClassHelpContext;
  auto* lay = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* category = Named(new QGroupBox(QStringLiteral("Product Category"), this), "ProductCategory", "Product Category");
  auto* catLay = new QVBoxLayout(category);
  // A button's index is passed as the category, so this order must match TIClassCategory
  // (icAnnuity through icVLife).
  const char* categories[] = {"Annuity", "Stock/Fund", "Variable Annuity", "Variable Life"};
  for (int i = 0; i < 4; ++i) {
    CategoryButtons[i] = Named(new QRadioButton(QLatin1String(categories[i]), category),
                               QStringLiteral("ProductCategory%1").arg(i), QLatin1String(categories[i]));
    catLay->addWidget(CategoryButtons[i]);
  }
  top->addWidget(category);
  IClassList = Named(new QListWidget(this), "IClassList", "Select Investment Class To Update");
  top->addWidget(Headed(QStringLiteral("Select Investment Class To Update"), IClassList, this), 1);
  auto* buttons = new QVBoxLayout;
  GoBtn = Named(new QToolButton(this), "GoBtn", "Update");
  GoBtn->setText(QStringLiteral("&Update"));
  CloseBtn = Named(new QToolButton(this), "CloseBtn", "Close");
  CloseBtn->setText(QStringLiteral("&Close"));
  connect(GoBtn, &QToolButton::clicked, this, [this] { GoBtnClick(); });
  connect(CloseBtn, &QToolButton::clicked, this, [this] { Close(); });
  buttons->addWidget(GoBtn);
  buttons->addWidget(CloseBtn);
  buttons->addStretch();
  top->addLayout(buttons);
  lay->addLayout(top);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName(QStringLiteral("Splitter1"));
  // The lists are created under the splitter, but Headed then puts each one in the layout of its
  // heading box, and those boxes are what the splitter shows.
  ProductTypeList = Named(new QListWidget(splitter), "ProductTypeList", "Product Types");
  CompanyList = Named(new QListWidget(splitter), "CompanyList", "Companies");
  splitter->addWidget(Headed(QStringLiteral("Product Types"), ProductTypeList, splitter));
  splitter->addWidget(Headed(QStringLiteral("Companies"), CompanyList, splitter));
  lay->addWidget(splitter, 1);

  // A list counts as chosen once the user has clicked it.
  connect(IClassList, &QListWidget::itemClicked, this, [this] { iclassChosen_ = true; });
  // The flags are set only by a click, so the first row that FormShow selects does not count as a
  // choice.
  connect(ProductTypeList, &QListWidget::itemClicked, this, [this] { ptypeChosen_ = true; });
  connect(CompanyList, &QListWidget::itemClicked, this, [this] { companyChosen_ = true; });
  resize(560, 420);
  // The storage object is keyed by this name and is activated after the form's default size is
  // set.
  FormStorage1 = new TFormStorage(this, QStringLiteral("InvestmentClassGlobalUpdateWindow"));
  FormStorage1->SetActive(true);
}

void TfmIClassUpdate::FormShow() {
  try {
    IClassList->clear();
    // Investment classes come from SharedDatabase, while product types and companies come from
    // Database.
    IClassList->addItems(ReferenceNames(SharedDatabase, QStringLiteral("ICLASS")));
    ProductTypeList->clear();
    ProductTypeList->addItems(ReferenceNames(Database, QStringLiteral("PTYPE")));
    CompanyList->clear();
    CompanyList->addItems(ReferenceNames(Database, QStringLiteral("COMPANY")));
  } catch (const EDatabaseError& e) {
    // Unlike the global update dialog, a read error leaves the form open, possibly with some lists
    // empty.
    MessageDlg(e.Message(), mtError, mbOK);
  }
  // The first row of each non-empty list is made current.
  for (QListWidget* l : {IClassList, ProductTypeList, CompanyList})
    if (l->count() > 0) l->setCurrentRow(0);
  IClassList->setFocus();
}

void TfmIClassUpdate::GoBtnClick() {
  // Confirmation is asked before any of the checks below.
  if (MessageDlg(QLatin1String(kIClassConfirm), mtConfirmation, mbYesNo) != mrYes) return;
  int category = -1;
  // The last checked button sets the category. If none is checked, it stays -1.
  for (int i = 0; i < 4; ++i)
    if (CategoryButtons[i]->isChecked()) category = i;
  if (category < 0) {
    MessageDlg(QLatin1String(kNoProductCategory), mtWarning, mbOK);
    return;
  }
  if (CompanyList->count() == 0) {
    ShowMessage(QLatin1String(kNoCompanies));
    return;
  }
  if (ProductTypeList->count() == 0) {
    ShowMessage(QLatin1String(kNoProductTypes));
    return;
  }
  // Every list must have been clicked and must still have a current item.
  if (!iclassChosen_ || !ptypeChosen_ || !companyChosen_ || !IClassList->currentItem() ||
      !ProductTypeList->currentItem() || !CompanyList->currentItem()) {
    ShowMessage(QLatin1String(kSelectAllThree));
    return;
  }
  TBusyCursor busy;
  try {
    // The company is passed for every category, but variable categories do not use it. LastCount
    // is left unchanged when an error is thrown.
    LastCount = RunInvestmentClassUpdate(category, IClassList->currentItem()->text(), CompanyList->currentItem()->text(),
                                         ProductTypeList->currentItem()->text(), Database);
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
}

// "Global Update - Investment Class": one investment class written into
// every holding of one company and product type, or into every sub-account
// of one product type.
#pragma once

#include "platform/ui/form.h"

class QListWidget;
class QRadioButton;
class QToolButton;
class TFormStorage;

inline constexpr int kIClassHelpContext = 2006;
inline constexpr const char* kIClassConfirm = "Update Selected.\rAre You Sure?";
inline constexpr const char* kNoProductCategory = "No product category selected";
inline constexpr const char* kNoCompanies = "No Companies To Choose From";
inline constexpr const char* kNoProductTypes = "No ProductTypes To Choose From";
inline constexpr const char* kSelectAllThree = "Select an Investment Class, Product Type AND Company First";

class TfmIClassUpdate : public TForm {
  Q_OBJECT
 public:
  explicit TfmIClassUpdate(QWidget* owner = nullptr);

  QString Database = QStringLiteral("dbKLDS");
  QString SharedDatabase = QStringLiteral("dbSHARED");

  QRadioButton* CategoryButtons[4] = {};  // Annuity, Stock/Fund, Variable Annuity, Variable Life
  QListWidget* IClassList = nullptr;
  QListWidget* ProductTypeList = nullptr;
  QListWidget* CompanyList = nullptr;
  QToolButton* GoBtn = nullptr;
  QToolButton* CloseBtn = nullptr;
  TFormStorage* FormStorage1 = nullptr;

  void GoBtnClick();
  // Rows changed by the last update.
  int LastCount = -1;

 protected:
  void FormShow() override;

 private:
  bool iclassChosen_ = false, ptypeChosen_ = false, companyChosen_ = false;
};

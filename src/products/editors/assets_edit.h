// "Other Assets/Liabilities Information": the modal editor of one OASSETS
// row (kind 10) of the Product Control Center: a bank account, a house, a
// loan. The centre binds DSoasset, sets EditMode and posts or cancels.
#pragma once

#include <memory>

#include "platform/db/data_source.h"
#include "products/center/product_editor.h"

class QPushButton;
class QTabWidget;
class TFormStorage;
class TImageContainerTab;
class TZipLookup;

namespace editors {
class TFieldNotes;
}

inline constexpr int kAssetsEditHelpContext = 1920;
inline constexpr const char* kAssetsEditCaption = "Other Assets/Liabilities Information";

class TfmAssetsEdit;
extern TfmAssetsEdit* fmAssetsEdit;

class TfmAssetsEdit : public TProductEditor {
  Q_OBJECT
 public:
  explicit TfmAssetsEdit(QWidget* owner = nullptr);
  ~TfmAssetsEdit() override;
  TDataSource* ProductSource() override { return &DSoasset; }

  TDataSource DSoasset;
  std::unique_ptr<TZipLookup> DBzip;
  QTabWidget* TNoasset = nullptr;
  QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;
  editors::TFieldNotes* Notes = nullptr;
  TImageContainerTab* Images = nullptr;
  TFormStorage* FormStorage1 = nullptr;

  // The payment-mode rule (no additional sum).
  void db_modal_amountExit();
  // Fills City and State from a changed zip code the zip table knows.
  void db_zipcodeExit();
  void OKBtnClick();
  void CancelBtnClick();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormActivate() override;
  void FormDeactivate() override;
  void FormClose(TCloseAction& action) override;

 private:
  QString zipOnEnter_;
};

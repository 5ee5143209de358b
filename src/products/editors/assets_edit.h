// "Other Assets/Liabilities Information": the modal editor of one OASSETS
// row (kind 10) of the Product Control Center: a bank account, a house, a
// loan. The centre binds DSoasset, sets EditMode and posts or cancels.
#pragma once

#include <memory>

#include "products/editors/notes_editor.h"

class TZipLookup;

inline constexpr int kAssetsEditHelpContext = 1920;
inline constexpr const char* kAssetsEditCaption = "Other Assets/Liabilities Information";

class TfmAssetsEdit;
extern TfmAssetsEdit* fmAssetsEdit;

class TfmAssetsEdit : public editors::TNotesEditor {
  Q_OBJECT
 public:
  explicit TfmAssetsEdit(QWidget* owner = nullptr);
  ~TfmAssetsEdit() override;

  TDataSource DSoasset;
  std::unique_ptr<TZipLookup> DBzip;
  QTabWidget* TNoasset = nullptr;
  editors::TFieldNotes* Notes = nullptr;

  // The payment-mode rule (no additional sum).
  void db_modal_amountExit();
  // Fills City and State from a changed zip code the zip table knows.
  void db_zipcodeExit();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(TCloseAction& action) override;

 private:
  QString zipOnEnter_;
};

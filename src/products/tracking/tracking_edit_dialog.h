// "Product Tracking Information": the editor of one tracking item. It edits
// the item in its own buffer and writes it only on Save.
#pragma once

#include "platform/db/data_source.h"
#include "platform/db/table.h"
#include "platform/ui/form.h"
#include "products/tracking/tracking_items.h"

class QLabel;
class QPushButton;
class TDBDateEdit;
class TDBEdit;
class TDBLookupComboBox;

inline constexpr int kTrackingEditHelpContext = 3032;

class TfmProductTrackingEdit : public TRecordForm {
  Q_OBJECT

 public:
  explicit TfmProductTrackingEdit(QWidget* owner = nullptr);

  TTrackingKey Key;  // the item, set by the opener

  TTable DBunderw, DBuwtypes, DBusers;
  TDataSource DSunderw, DSuwtypes, DSusers;
  TDBLookupComboBox* db_uwtype = nullptr;
  TDBEdit* db_description = nullptr;
  TDBDateEdit *db_start_date = nullptr, *db_status_date = nullptr, *db_complete_date = nullptr;
  TDBLookupComboBox* db_user_name = nullptr;
  QLabel* LabelUserName = nullptr;
  QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;

  void OKBtnClick();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(TCloseAction& action) override;
};

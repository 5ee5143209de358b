// "Add Tracking Records": opens tracking items of one product for the types
// the user selects, each with its follow-up date from the type's days.
#pragma once

#include <cstdint>

#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/ui/form.h"

class QLineEdit;
class QPushButton;
class QSplitter;
class TFormStorage;
class TDBDateEdit;
class TDBGrid;

inline constexpr int kTrackingAddHelpContext = 3031;
inline constexpr const char* kNoTypesSelected = "None Types Selected\r\rUser Control + Left Click To Select";

class TfmProductTrackingAdd : public TForm {
  Q_OBJECT

 public:
  explicit TfmProductTrackingAdd(QWidget* owner = nullptr);

  int32_t ClientID = 0;
  int32_t DependentID = 0;
  int32_t SequenceNo = 0;
  int32_t FileType = 0;

  TQuery QueryTypes;  // select * from uwtypes order by typeid
  TDataSource DStypes;
  TDBGrid* TrackingList = nullptr;
  TDBDateEdit* StartDateEdit = nullptr;
  QLineEdit* DescriptionEdit = nullptr;
  QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;
  // The type list over the date and description; its position is kept.
  QSplitter* Splitter1 = nullptr;
  TFormStorage* FormStorage1 = nullptr;

  void OKBtnClick();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(TCloseAction& action) override;
};

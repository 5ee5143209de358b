// "Product Tracking" of one product: the modal list of its tracking items,
// opened by the Product Control Center's Track button for the selected
// product, with Add, Edit, Notes, Delete and Print.
#pragma once

#include <cstdint>

#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/ui/form.h"

class QPushButton;
class TDBGrid;
class TFormStorage;
class TfmProductE1;

inline constexpr int kProductTrackingHelpContext = 3030;

class TfmProductTracking : public TForm {
  Q_OBJECT

 public:
  explicit TfmProductTracking(QWidget* owner = nullptr);

  // The product, set by the opener.
  int32_t ClientID = 0;
  int16_t DependentID = 0;
  int16_t SequenceNo = 0;
  int FileType = 0;
  QString SearchName, Number;

  TQuery Query1;
  TDataSource DSquery;
  TDBGrid* TrackingList = nullptr;
  QPushButton *AddBtn = nullptr, *EditBtn = nullptr, *NotesBtn = nullptr, *DeleteBtn = nullptr,
              *PrintBtn = nullptr, *CloseBtn = nullptr;
  TFormStorage* FormStorage1 = nullptr;

  void RefreshTrackingList();
  void AddBtnClick();
  void EditBtnClick();
  void NotesBtnClick();
  void DeleteBtnClick();
  void PrintBtnClick(const QString& pdfFile = QString());

 protected:
  void FormShow() override;
  void FormClose(TCloseAction& action) override;
};

// The centre's Track button: the list of the selected product.
void OpenProductTracking(TfmProductE1& centre);

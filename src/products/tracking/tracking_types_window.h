// "Product Tracking Types": the list of the tracking types (UWTYPES) with
// their editor "Add/Edit Tracking Type". A type still used by a tracking
// item cannot be deleted; a changed type id is changed in every item.
#pragma once

#include "platform/db/data_source.h"
#include "platform/db/table.h"
#include "platform/ui/form.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class TDBGrid;
class TFormStorage;

inline constexpr int kTrackingTypesHelpContext = 3035;
inline constexpr int kTrackingTypeEditHelpContext = 3036;
inline constexpr const char* kTypeInUse =
    "ERROR: Cannot Delete. References to this item\rstill exist in the underwriting table";
inline constexpr const char* kDeleteSelectedItemQ = "Delete Selected Item?";

class TfmUWTypeLookupEdit : public TForm {
  Q_OBJECT

 public:
  explicit TfmUWTypeLookupEdit(QWidget* owner = nullptr);

  TTable DBuwtypes;
  TDataSource DSuwtypes;
  TDBGrid* UWTypeGrid = nullptr;
  QPushButton *AddBtn = nullptr, *EditBtn = nullptr, *DeleteBtn = nullptr, *PrintBtn = nullptr,
              *CloseBtn = nullptr;
  TFormStorage* FormStorage1 = nullptr;

  // Add (mode 3) and Edit (mode 2).
  void OpenTrackingTypeEditor(int mode);
  void DeleteBtnClick();

 protected:
  void FormShow() override;
  void FormClose(TCloseAction& action) override;
};

class TfmUWTypeEdit : public TRecordForm {
  Q_OBJECT

 public:
  explicit TfmUWTypeEdit(QWidget* owner = nullptr);

  QString OldTypeID;
  QLineEdit *TypeID = nullptr, *TypeName = nullptr, *StatusDays = nullptr;
  QComboBox* MergeDocument = nullptr;
  // The extended editor's carrier contact (null in the standard editor).
  QLineEdit *CompanyURL = nullptr, *ContactPerson = nullptr, *ContactPhone1 = nullptr;
  QPushButton *OkBtn = nullptr, *CancelBtn = nullptr;

  void OkBtnClick();

 protected:
  void FormCreate() override;
  void FormShow() override;
  // Adds the carrier contact boxes below the standard ones.
  void AddContactFields();

 private:
  class QGridLayout* fields_ = nullptr;
  int nextRow_ = 0;
};

// The service-mode type editor: the standard one with the carrier's web
// address, contact person and contact phone (UWTYPES CompanyURL,
// ContactPerson, ContactPhone1).
class TfmUWTypeEditTarvico : public TfmUWTypeEdit {
  Q_OBJECT

 public:
  explicit TfmUWTypeEditTarvico(QWidget* owner = nullptr);
};

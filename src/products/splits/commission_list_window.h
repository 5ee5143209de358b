// "Commission List": the agents' commission splits of one policy, annuity or
// stock/fund holding (PCOMM, ACOMM, SCOMM), opened modally by the product
// editors' Commission button through OpenCommissionList. Add and Edit run the
// kind's split editor (commission_editors.h); the list posts or cancels the
// split when the editor closes.
#pragma once

#include <cstdint>

#include "platform/db/data_source.h"
#include "platform/db/table.h"
#include "platform/ui/form.h"

class QPushButton;
class TDBGrid;
class TFormStorage;
class TfmCommList;

extern TfmCommList* fmCommList;

inline constexpr int kCommListHelpContext = 3010;
inline constexpr const char* kDeleteSelectedSplit = "Delete selected, are you sure ?";
// Text of a value outside a percentage field's range (%1 value, %2 field).
inline constexpr const char* kMsgFieldRange = "%1 is not a valid value for field '%2'. The allowed range is 0 to 100";

// Gives every percentage field of a split or template table the range 0 to
// 100 and its display and edit formats.
void SetPercentRanges(TDataSet& table);

class TfmCommList : public TForm {
  Q_OBJECT

 public:
  explicit TfmCommList(QWidget* owner = nullptr);
  ~TfmCommList() override;

  // The product key, set by the opener; Tag: 1 policy, 2 annuity, 3 stock/fund.
  int32_t ClientID = 0;
  int16_t DependentID = 0;
  int16_t SequenceNo = 0;

  TTable DBpcomm, DBacomm, DBscomm;
  TDataSource DScomm;
  // The table of the list's kind.
  TTable& Table();

  TDBGrid* CommGrid = nullptr;
  QPushButton *AddBtn = nullptr, *EditBtn = nullptr, *DeleteBtn = nullptr, *CloseBtn = nullptr;
  TFormStorage* FormStorage1 = nullptr;

  // Add (mode 3) and Edit (mode 2).
  void OpenCommissionEditor(int mode);
  void DeleteBtnClick();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(TCloseAction& action) override;
};

// The opener the product editors call (product_links.h).
void OpenCommissionListWindow(QWidget* owner, int kind, int32_t clientId, int16_t dependentId, int16_t sequenceNo);

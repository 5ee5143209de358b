// The rich-text notes of one tracking item (UNDERW.Notes).
#pragma once

#include "platform/db/table.h"
#include "platform/ui/form.h"
#include "products/tracking/tracking_items.h"

class QPushButton;
class TRichEditPanel;
class TFormStorage;

inline constexpr int kUnderwritingNotesHelpContext = 3033;
inline constexpr const char* kClearNotesSure =
    "Clear Selected\rSelecting Yes will purge the contents of the current document\r\rAre you sure?";

class TfmUnderwritingNotes : public TForm {
  Q_OBJECT

 public:
  explicit TfmUnderwritingNotes(QWidget* owner = nullptr);

  TTable DBunderw;
  TRichEditPanel* Editor = nullptr;
  QPushButton *SaveBtn = nullptr, *ClearBtn = nullptr, *CloseBtn = nullptr;
  TFormStorage* FormStorage1 = nullptr;

  // Positions the table on the item and loads its notes; false when missing.
  bool Locate(const TTrackingKey& key);
  void SaveBtnClick();
  void ClearBtnClick();

 protected:
  void FormCloseQuery(bool& canClose) override;
  void FormClose(TCloseAction& action) override;

 private:
  bool save();
};

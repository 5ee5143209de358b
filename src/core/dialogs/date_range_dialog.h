// "Date Range": asks for a From and a Thru date, both starting at today. OK
// refuses a text that is not a date; the two dates are not compared.
#pragma once

#include "core/dialogs/date_box.h"
#include "platform/ui/form.h"

class QLabel;
class QPushButton;

class TfmDateRange : public TForm {
  Q_OBJECT

 public:
  explicit TfmDateRange(QWidget* owner = nullptr);

  QLabel* LabelFrom = nullptr;
  QLabel* LabelThru = nullptr;
  TDateBox* DateFrom = nullptr;
  TDateBox* DateThru = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

 private:
  void OKBtnClick();
  bool CheckDate(TDateBox* box);
};

// "Input Date Value": asks for one date. The opener presets DateEdit,
// shows the dialog modally and reads DateEdit's date after OK.
#pragma once

#include "core/dialogs/date_box.h"
#include "platform/ui/form.h"

class QLabel;
class QPushButton;

class TfmDateGet : public TForm {
  Q_OBJECT

 public:
  explicit TfmDateGet(QWidget* owner = nullptr);

  QLabel* Label1 = nullptr;
  TDateBox* DateEdit = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

 protected:
  void FormShow() override;

 private:
  void OKBtnClick();
};

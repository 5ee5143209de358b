// The record dialog of one image container: its description and key words
// (the time stamp is shown, not edited). The opener sets DScontainer's
// dataset to its own CIMAGE table and EditMode (3 new, 2 edit); the dialog
// inserts or edits the row on show, posts it on OK and cancels it on Cancel.
#pragma once

#include "platform/db/data_source.h"
#include "platform/ui/form.h"

class QPushButton;
class TDBEdit;

class TfmContainerEdit : public TRecordForm {
  Q_OBJECT
 public:
  explicit TfmContainerEdit(QWidget* owner = nullptr);
  ~TfmContainerEdit() override;

  TDataSource DScontainer;
  TDBEdit* DescriptionEdit = nullptr;
  TDBEdit* KeyWordsEdit = nullptr;
  TDBEdit* TimeStampEdit = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

 protected:
  void FormShow() override;
  void FormCloseQuery(bool& canClose) override;

 private:
  void OKBtnClick();
  bool posted_ = false;
};

extern TfmContainerEdit* fmContainerEdit;

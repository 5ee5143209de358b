// "Quick Dial": a phone book of names and numbers (QDIAL) with a note per
// entry; numbers are dialled as typed.
#pragma once

#include "platform/db/data_source.h"
#include "platform/db/table.h"
#include "platform/ui/form.h"

class QLineEdit;
class QPushButton;
class QSplitter;
class TDBGrid;
class TDBNavigator;
class TFormStorage;
class TRichEditPanel;

class TfmQuickDial : public TForm {
  Q_OBJECT
 public:
  explicit TfmQuickDial(QWidget* owner = nullptr);
  ~TfmQuickDial() override;

  TTable DBqdial;
  TDataSource DSqdial;
  TDBGrid* DBGrid1 = nullptr;
  TDBNavigator* DBNavigator1 = nullptr;
  QLineEdit* cNumber = nullptr;
  QPushButton* DialBtn = nullptr;
  QPushButton* CloseBtn = nullptr;
  TRichEditPanel* NotesPanel = nullptr;
  QSplitter* Splitter1 = nullptr;
  TFormStorage* FormStorage1 = nullptr;

  void DialBtnClick();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(TCloseAction& action) override;

 private:
  void rowChanged();
  bool loading_ = false;
};

extern TfmQuickDial* fmQuickDial;

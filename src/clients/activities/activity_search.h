// "Activity Search": the activities whose description matches a LIKE
// pattern (of one user when UserName is set); Go To hands the chosen row's
// UniqueID back to the calendar.
#pragma once

#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/ui/form.h"

class QPushButton;
class TDBGrid;
class TFormStorage;

class TfmActivitySearch : public TForm {
  Q_OBJECT

 public:
  explicit TfmActivitySearch(QWidget* owner = nullptr);
  ~TfmActivitySearch() override;

  QString SearchPattern;
  QString UserName;     // the calendar's chosen user when its user filter is on
  int FoundUniqueID = 0;

  TQuery qResult;
  TDataSource DSresult;
  TDBGrid* RxDBGrid1 = nullptr;
  QPushButton* GoBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  void GoBtnClick();

 protected:
  void FormCreate() override;
  void FormShow() override;

 private:
  TFormStorage* storage_ = nullptr;
};

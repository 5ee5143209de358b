// Start time and duration picker: a list of five-minute steps from 5:00 am to
// midnight in four columns; the first selected line is the start time and
// the number of selected lines gives the duration ("Click and drag to set
// duration"). The opener sets ActivityDate, StartTime and DurationMinutes,
// shows the dialog modally and reads StartTime and DurationMinutes after OK.
// Its placement is kept in the registry section "TimeRangeSelectionWindow".
#pragma once

#include "platform/format/format.h"
#include "platform/ui/form.h"

class QListWidget;
class QPushButton;
class TFormStorage;

class TfmTimeGet : public TForm {
  Q_OBJECT

 public:
  explicit TfmTimeGet(QWidget* owner = nullptr);

  TDateTime ActivityDate = 0;  // shown in the caption
  TDateTime StartTime = 0;     // time of day, in and out
  qint16 DurationMinutes = 0;  // in and out

  QListWidget* ListBoxTime = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  // The lines of the list: "05:00 am" ... "11:55 pm", then "12:00 am" for
  // midnight at the end of the day.
  static QStringList TimeLines();
  // The time of day of a line ("01:30 pm" -> 13:30, "12:00 pm" -> noon,
  // "12:00 am" -> 0:00).
  static TDateTime LineTime(const QString& line);

 protected:
  void FormCreate() override;
  void FormShow() override;

 private:
  void OKBtnClick();
  TFormStorage* placement_ = nullptr;
};

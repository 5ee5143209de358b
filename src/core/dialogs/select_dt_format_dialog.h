// "Select Date/Time": lists the current moment in eighteen date-time stamp
// formats; after OK (or a double-click on a line) the opener takes the
// selected line's text as it stands.
#pragma once

#include "platform/format/format.h"
#include "platform/ui/form.h"

class QListWidget;
class QPushButton;

class TfmSelectDTFormat : public TForm {
  Q_OBJECT

 public:
  explicit TfmSelectDTFormat(QWidget* owner = nullptr);

  // The stamp formats in list order.
  static const QStringList& Formats();

  // The moment listed; 0 takes the current moment when the window is shown.
  TDateTime Moment = 0;

  // The selected line's text, empty when no line is selected.
  QString SelectedText() const;

  QListWidget* TextListBox1 = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

 protected:
  void FormShow() override;
};

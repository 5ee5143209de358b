// "Activity Reminder": the user's incomplete activities whose reminder
// falls within +/- a chosen number of minutes of now, re-read on the main
// window's shared timer event ActivityReminderTimer; the first due one is
// shown in the main window's status bar. Single-instance child window
// fmReminder (Agent > Activity Reminder).
#pragma once

#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/ui/form.h"

class QCheckBox;
class QLabel;
class QSpinBox;
class QToolButton;
class TDBGrid;
class TFormStorage;
class TTimerEvent;

class TfmReminder : public TForm {
  Q_OBJECT

 public:
  explicit TfmReminder(QWidget* owner = nullptr);
  ~TfmReminder() override;

  int MinutesWindow = 60;
  QSpinBox* SpinEdit1 = nullptr;    // "+/- Minutes"
  QCheckBox* CheckBox1 = nullptr;   // " &Disable"
  TDBGrid* DBGrid1 = nullptr;
  QLabel* Description = nullptr;
  QToolButton* SpeedButton1 = nullptr;  // View Notes
  QToolButton* SpeedButton2 = nullptr;  // Refresh
  QToolButton* SpeedButtonClose = nullptr;
  TQuery Query1;
  TDataSource DSquery;

  void RefreshReminderList();
  void SpinEdit1Change();
  void CheckBox1Click();
  void SpeedButton2Click();
  void SpeedButton1Click();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormActivate() override;
  void FormClose(TCloseAction& action) override;

 private:
  TTimerEvent* timer() const;
  TFormStorage* storage_ = nullptr;
  bool restoring_ = false;
};

extern TfmReminder* fmReminder;

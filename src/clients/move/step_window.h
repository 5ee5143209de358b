// The small non-modal window of a bulk operation on one person (client move,
// client purge): a caption ending "Do Not Interrupt!", a step label and a
// progress bar from 0 to 100. The work runs once, whether the opener calls
// Execute or the window is first activated.
#pragma once

#include "platform/ui/form.h"

class QLabel;
class QProgressBar;

class TStepWindow : public TForm {
  Q_OBJECT

 public:
  TStepWindow(QWidget* owner, const char* objectName, const QString& caption, const char* labelName,
              int helpContext);

  QLabel* StepLabel = nullptr;
  QProgressBar* ProgressBar1 = nullptr;

  // Shows the window, runs the work once and closes the window; true when
  // the work completed.
  bool Execute();
  bool Completed() const { return completed_; }
  // Shows a step (an empty text keeps the last one) at a bar position and
  // lets the message loop run once.
  void ShowStep(const QString& text, int position);

 protected:
  virtual bool Work() = 0;
  void FormActivate() override;

 private:
  bool ran_ = false, completed_ = false;
};

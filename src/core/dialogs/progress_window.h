// A small progress window for long jobs: borderless, centred on the screen,
// with the hourglass cursor, a gauge filling it and a centred status label
// on a raised panel. It has no behaviour of its own: the opener shows it,
// sets Gauge1 and StatusLabel as it works, and frees it. A job that can be
// stopped shows its Cancel button.
#pragma once

#include <memory>

#include "platform/ui/busy_cursor.h"
#include "platform/ui/form.h"

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

class TfmProgress : public TForm {
  Q_OBJECT

 public:
  explicit TfmProgress(QWidget* owner = nullptr);

  QProgressBar* Gauge1 = nullptr;  // 0 to 100 unless the opener changes it
  QFrame* Panel1 = nullptr;
  QLabel* StatusLabel = nullptr;
  QPushButton* CancelBtn = nullptr;  // hidden unless the job can be stopped

  // Shows Cancel (and Escape) for a job that can be stopped: a click sets
  // the flag, which the job's loop reads after each step.
  void ShowCancel(TCancelFlag& flag);

 protected:
  void FormShow() override;
};

// The one shared instance that long jobs create, drive and free.
extern TfmProgress* fmProgress;

// The progress of a job that reports each row it has done ("Updating"): a
// progress window with Cancel appears once the job has more than 200 rows,
// and moves every 50 rows and at the last. The window goes with this object
// (or Close).
class TRowProgress {
 public:
  explicit TRowProgress(QWidget* owner) : owner_(owner) {}
  ~TRowProgress();
  // After `done` of `total` rows; false once Cancel was clicked.
  bool Step(int done, int total);
  void Close();

 private:
  QWidget* owner_;
  std::unique_ptr<TfmProgress> window_;
  TCancelFlag cancel_;
};

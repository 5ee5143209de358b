// The report-status window: page counter, status text, gauge, a busy
// animation and Cancel. It is polled, not signalled: Cancel only sets
// CancelRequested. The program keeps one hidden instance (frmPrintStatus);
// the report run shows an instance of its own while it generates and prints.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class TfrmPrintStatus : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmPrintStatus(QWidget* parent = nullptr);

  // "Generating Page: " followed by n.
  void ShowPageNumber(int n);
  // The page label's whole text (the report run's "Generating page 3").
  void SetPageText(const QString& text);
  void SetStatusText(const QString& text);
  void SetGaugeMin(int n);
  // Ignored unless n is greater than 0.
  void SetGaugeMax(int n);
  // Sets the position and repaints the gauge at once.
  void SetGaugeProgress(int n);
  void StartAnimation();
  void StopAnimation();
  bool AnimationRunning() const;
  int AnimationFrame() const { return frame_; }

  bool CancelRequested = false;
  int PageNumber = 1;

  QLabel* lblPageGen = nullptr;
  QLabel* lblAdditionalInfo = nullptr;
  QProgressBar* Gauge = nullptr;
  QLabel* Animation = nullptr;
  QPushButton* CancelBtn = nullptr;

 protected:
  void reject() override;

 private:
  void showFrame();
  QTimer* timer_ = nullptr;
  int frame_ = 0;
};

// The program's hidden report-status window, created at start-up.
extern TfrmPrintStatus* frmPrintStatus;

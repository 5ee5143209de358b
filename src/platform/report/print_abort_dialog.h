// The small "Printing" window of print loops: a text and Cancel. Loops poll
// TPrintAbortDlg::Aborted after each item; Cancel also aborts the printer job
// in progress at once, so the pages not yet finished are discarded.
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>

class QLabel;
class QPrinter;
class QPushButton;

class TPrintAbortDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TPrintAbortDlg(QWidget* parent = nullptr);

  // Set by Cancel; false again whenever a new window is created.
  static inline bool Aborted = false;
  // The printer whose running job Cancel aborts (may stay unset).
  QPrinter* Printer = nullptr;
  // Also run on Cancel, for jobs that are not a QPrinter's.
  std::function<void()> OnCancel;

  QLabel* Label1 = nullptr;
  QPushButton* CancelBtn = nullptr;

 protected:
  void reject() override;

 private:
  void cancelJob();
};

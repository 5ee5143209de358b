// The calculator of the Utilities menu: a small four-function calculator.
#pragma once

#include "platform/ui/form.h"

class QLineEdit;

class TfmCalculator : public TForm {
  Q_OBJECT
 public:
  explicit TfmCalculator(QWidget* owner = nullptr);

  QLineEdit* Display = nullptr;
  // Feeds one key as a click on its button does: digits, ".", "+", "-",
  // "*", "/", "=", "C" (clear), "±".
  void Press(const QString& key);
  double Value() const;

 private:
  void apply();
  double acc_ = 0;
  QString op_;
  bool fresh_ = true;
  bool error_ = false;
};

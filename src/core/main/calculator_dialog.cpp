/*
 * Runs a small four-function calculator in a dialog. Each key button calls Press, which edits the
 * display text for digits and the point and keeps a running total in acc_, with the pending
 * operator in op_. fresh_ marks that the next digit starts a new number; error_ freezes every key
 * but C after a division by zero. After C, for 7 + 3 =, the + applies 7 to an empty operator so
 * acc_ becomes 7, and = applies + to 3, showing 10.
 */
#include "core/main/calculator_dialog.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

TfmCalculator::TfmCalculator(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmCalculator"));
  SetCaption(QStringLiteral("Calculator"));
  HelpContext = 11095;  // its help page
  auto* grid = new QGridLayout(this);
  Display = new QLineEdit(QStringLiteral("0"), this);
  Display->setObjectName(QStringLiteral("Display"));
  Display->setReadOnly(true);
  Display->setAccessibleName(QStringLiteral("Result"));
  Display->setAlignment(Qt::AlignRight);
  grid->addWidget(Display, 0, 0, 1, 4);
  const char* keys[5][4] = {{"C", "±", "/", "*"},
                            {"7", "8", "9", "-"},
                            {"4", "5", "6", "+"},
                            {"1", "2", "3", "="},
                            {"0", ".", "", ""}};
  // Empty table cells leave gaps in the grid; keys sit on grid rows 1 to 5 below the display, and
  // Close sits on row 6.
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 4; ++c) {
      const QString k = QString::fromUtf8(keys[r][c]);
      if (k.isEmpty()) continue;
      auto* b = new QPushButton(k, this);
      b->setObjectName(QStringLiteral("Key") + k);
      // Keys that show a sign are read out by name.
      static const QHash<QString, QString> spoken = {
          {QStringLiteral("C"), QStringLiteral("Clear")},     {QStringLiteral("±"), QStringLiteral("Change Sign")},
          {QStringLiteral("/"), QStringLiteral("Divide")},    {QStringLiteral("*"), QStringLiteral("Multiply")},
          {QStringLiteral("-"), QStringLiteral("Subtract")},  {QStringLiteral("+"), QStringLiteral("Add")},
          {QStringLiteral("="), QStringLiteral("Equals")},    {QStringLiteral("."), QStringLiteral("Decimal Point")}};
      b->setAccessibleName(spoken.value(k, k));
      b->setAutoDefault(false);
      connect(b, &QPushButton::clicked, this, [this, k] { Press(k); });
      grid->addWidget(b, r + 1, c);
    }
  auto* close = MakeModalButton(this, QStringLiteral("Close"), mrOk, false, true);
  grid->addWidget(close, 6, 0, 1, 4);
}

double TfmCalculator::Value() const { return Display->text().toDouble(); }

void TfmCalculator::apply() {
  const double v = Value();
  if (op_ == QLatin1String("+")) acc_ += v;
  else if (op_ == QLatin1String("-")) acc_ -= v;
  else if (op_ == QLatin1String("*")) acc_ *= v;
  else if (op_ == QLatin1String("/")) {
    if (v == 0) {
      error_ = true;
      Display->setText(QStringLiteral("Cannot divide by zero"));
      return;
    }
    acc_ /= v;
  } else acc_ = v;
  Display->setText(QString::number(acc_, 'g', 15));
}

void TfmCalculator::Press(const QString& key) {
  if (error_ && key != QLatin1String("C")) return;
  if (key == QLatin1String("C")) {
    acc_ = 0;
    op_.clear();
    fresh_ = true;
    error_ = false;
    Display->setText(QStringLiteral("0"));
  } else if (key.size() == 1 && (key[0].isDigit() || key == QLatin1String("."))) {
    QString t = fresh_ ? QString() : Display->text();
    if (key == QLatin1String(".") && t.contains(QLatin1Char('.'))) return;
    t += key;
    // A leading point becomes "0.", and a leading zero before a digit is dropped, so "0" then "5"
    // shows "5".
    if (t.startsWith(QLatin1Char('.'))) t.prepend(QLatin1Char('0'));
    if (t.size() > 1 && t.startsWith(QLatin1Char('0')) && t[1] != QLatin1Char('.')) t.remove(0, 1);
    Display->setText(t);
    fresh_ = false;
  } else if (key == QStringLiteral("±")) {
    Display->setText(QString::number(-Value(), 'g', 15));
  } else if (key == QLatin1String("=")) {
    apply();
    op_.clear();
    fresh_ = true;
  } else {  // an operator
    // An operator pressed straight after another only replaces it, since fresh_ is set and op_ is
    // not empty; otherwise the pending one is applied first, chaining left to right: after C, 2 +
    // 3 * 4 = shows 20.
    if (!fresh_ || op_.isEmpty()) apply();
    op_ = key;
    fresh_ = true;
  }
}

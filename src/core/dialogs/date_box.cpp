/*
 * Combines a line edit and a calendar button into one date field. The text is the stored value:
 * Date() reads it, and SetDate writes it. A day picked in the popup calendar goes through SetDate,
 * so every change also reaches the changed signal by way of textChanged.
 */
#include "core/dialogs/date_box.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

TDateBox::TDateBox(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  Edit = new QLineEdit(this);
  Edit->setMaxLength(10);
  Button = new QToolButton(this);
  Button->setText(QStringLiteral("..."));
  // The button takes no focus, so Tab passes it by, and focus, through the proxy, lands in the
  // text.
  Button->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(Edit, 1);
  layout->addWidget(Button);
  setFocusProxy(Edit);

  calendar_ = new QCalendarWidget(this);
  // As a popup, the calendar closes itself on a click outside it.
  calendar_->setWindowFlags(Qt::Popup);
  calendar_->setFirstDayOfWeek(Qt::Sunday);
  calendar_->setGridVisible(true);
  calendar_->hide();

  connect(Button, &QToolButton::clicked, this, &TDateBox::DropDown);
  connect(calendar_, &QCalendarWidget::clicked, this, &TDateBox::pick);
  connect(calendar_, &QCalendarWidget::activated, this, &TDateBox::pick);
  connect(Edit, &QLineEdit::textChanged, this, &TDateBox::changed);
}

QString TDateBox::Text() const { return Edit->text(); }

void TDateBox::SetText(const QString& text) { Edit->setText(text); }

bool TDateBox::IsEmpty() const { return Edit->text().trimmed().isEmpty(); }

QDate TDateBox::Date() const {
  if (IsEmpty()) return QDate();
  return StrToDate(Edit->text());
}

TDateTime TDateBox::DateValue() const { return QDateToDateTime(Date()); }

void TDateBox::SetDate(const QDate& date) { Edit->setText(date.isValid() ? DateToStr(date) : QString()); }

void TDateBox::SetButtonHint(const QString& hint) { Button->setToolTip(hint); }

void TDateBox::DropDown() {
  QDate shown;
  if (!IsEmpty()) TryStrToDate(Edit->text(), shown);
  // An empty box, or text that leaves shown invalid, opens the calendar at today.
  if (!shown.isValid()) shown = QDate::currentDate();
  calendar_->setSelectedDate(shown);
  calendar_->adjustSize();
  calendar_->move(mapToGlobal(QPoint(0, height())));
  calendar_->show();
  calendar_->setFocus();
}

void TDateBox::pick(const QDate& date) {
  SetDate(date);
  calendar_->hide();
  Edit->setFocus();
}

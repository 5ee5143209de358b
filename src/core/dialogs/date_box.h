// A date box: a text field holding a date in the short date format
// ("m/d/yyyy", four-digit years) with a button that drops down a calendar
// whose weeks start on Sunday. An empty text is an empty date; text that is
// not a date is kept as typed so that the window can refuse it with the
// conversion message.
#pragma once

#include <QDate>
#include <QWidget>

#include "platform/format/format.h"

class QCalendarWidget;
class QLineEdit;
class QToolButton;

class TDateBox : public QWidget {
  Q_OBJECT

 public:
  explicit TDateBox(QWidget* parent = nullptr);

  QString Text() const;
  void SetText(const QString& text);
  bool IsEmpty() const;

  // The date of the text: an invalid QDate for an empty text; throws
  // EConvertError ("'x' is not a valid date") for anything else that is not
  // a date.
  QDate Date() const;
  // The same as a day number, 0 for an empty text.
  TDateTime DateValue() const;
  // An invalid date empties the box.
  void SetDate(const QDate& date);

  // The hint of the calendar button.
  void SetButtonHint(const QString& hint);

  // Drops the calendar down at the current date of the box (today when the
  // box is empty or unreadable); picking a day writes it into the box.
  void DropDown();
  QCalendarWidget* Calendar() const { return calendar_; }

  QLineEdit* Edit = nullptr;
  QToolButton* Button = nullptr;

 signals:
  void changed();

 private:
  void pick(const QDate& date);
  QCalendarWidget* calendar_ = nullptr;
};

/*
 * A two-date dialog in which both boxes start at today. OK checks each text with StrToDate, From
 * first, and closes with mrOk only when both convert; Cancel closes with mrCancel. The two dates
 * are never compared with each other.
 */
#include "core/dialogs/date_range_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfmDateRange::TfmDateRange(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmDateRange"));
  SetCaption(QStringLiteral("Date Range"));
  DateFrom = new TDateBox(this);
  DateFrom->setObjectName(QStringLiteral("DateFrom"));
  DateThru = new TDateBox(this);
  DateThru->setObjectName(QStringLiteral("DateThru"));
  const QDate today = QDate::currentDate();
  DateFrom->SetDate(today);
  DateThru->SetDate(today);
  LabelFrom = new QLabel(QStringLiteral("&From"), this);
  LabelFrom->setBuddy(DateFrom->Edit);
  LabelThru = new QLabel(QStringLiteral("&Thru"), this);
  LabelThru->setBuddy(DateThru->Edit);
  OKBtn = new QPushButton(QStringLiteral("&OK"), this);
  OKBtn->setAutoDefault(false);
  // Not auto-default but set as the default, so Enter presses OK from either date field.
  OKBtn->setDefault(true);
  CancelBtn = MakeModalButton(this, QStringLiteral("&Cancel"), mrCancel, false, true);
  connect(OKBtn, &QPushButton::clicked, this, &TfmDateRange::OKBtnClick);

  auto* grid = new QGridLayout(this);
  grid->addWidget(LabelFrom, 0, 0);
  grid->addWidget(DateFrom, 0, 1);
  grid->addWidget(LabelThru, 1, 0);
  grid->addWidget(DateThru, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  grid->addLayout(buttons, 2, 0, 1, 2);
  setFixedSize(sizeHint().expandedTo(QSize(240, 0)));
}

bool TfmDateRange::CheckDate(TDateBox* box) {
  try {
    StrToDate(box->Text());
    return true;
  } catch (const EConvertError& e) {
    // The converter's message is shown and focus returns to the failing box, so Thru is checked
    // only once From passes.
    MessageDlg(e.message(), mtWarning, mbOK);
    box->setFocus();
    return false;
  }
}

void TfmDateRange::OKBtnClick() {
  if (!CheckDate(DateFrom) || !CheckDate(DateThru)) return;
  SetModalResult(mrOk);
}

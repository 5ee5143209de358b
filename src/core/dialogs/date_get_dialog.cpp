#include "core/dialogs/date_get_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfmDateGet::TfmDateGet(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmDateGet"));
  SetCaption(QStringLiteral("Input Date Value"));
  Label1 = new QLabel(QStringLiteral("New Date:"), this);
  DateEdit = new TDateBox(this);
  DateEdit->setObjectName(QStringLiteral("DateEdit"));
  DateEdit->SetButtonHint(QStringLiteral("Select From Calendar"));
  Label1->setBuddy(DateEdit->Edit);
  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setDefault(true);
  CancelBtn = MakeModalButton(this, QStringLiteral("Cancel"), mrCancel, false, true);
  connect(OKBtn, &QPushButton::clicked, this, &TfmDateGet::OKBtnClick);

  auto* grid = new QGridLayout(this);
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(DateEdit, 0, 1, 1, 2);
  grid->addWidget(OKBtn, 1, 1);
  grid->addWidget(CancelBtn, 1, 2);
  setFixedSize(sizeHint().expandedTo(QSize(260, 0)));
}

void TfmDateGet::FormShow() {
  // Centred on the owner.
  if (QWidget* owner = parentWidget()) {
    const QPoint centre = owner->mapToGlobal(owner->rect().center());
    move(centre - QPoint(width() / 2, height() / 2));
  }
  DateEdit->setFocus();
}

void TfmDateGet::OKBtnClick() {
  // The opener reads the date after OK; text that is not a date would make
  // that read fail, so it is refused here with the conversion message.
  try {
    DateEdit->Date();
  } catch (const EConvertError& e) {
    MessageDlg(e.message(), mtWarning, mbOK);
    DateEdit->setFocus();
    return;
  }
  SetModalResult(mrOk);
}

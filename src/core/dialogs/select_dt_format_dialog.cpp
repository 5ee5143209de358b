/*
 * Fills a single-choice list with one moment written in every stamp format, and lets OK or a
 * double-click on a line close it with mrOk. FormShow rebuilds the list from Formats() and Moment
 * each time the window is shown, so the opener sets Moment before showing it. After the dialog
 * closes, SelectedText reads the chosen line. Rows and Formats() share order, so row i is
 * Formats()[i] applied to the moment.
 */
#include "core/dialogs/select_dt_format_dialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/control_names.h"

TfmSelectDTFormat::TfmSelectDTFormat(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmSelectDTFormat"));
  SetCaption(QStringLiteral("Select Date/Time"));
  TextListBox1 = new QListWidget(this);
  TextListBox1->setObjectName(QStringLiteral("TextListBox1"));
  TextListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  OKBtn = Named(MakeModalButton(this, QStringLiteral("&OK"), mrOk, true), "OKBtn");
  CancelBtn = Named(MakeModalButton(this, QStringLiteral("&Cancel"), mrCancel, false, true), "CancelBtn");
  // Only a double-click on a line closes the dialog with OK; a double-click on an empty spot
  // passes no item.
  connect(TextListBox1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    if (item) SetModalResult(mrOk);
  });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(TextListBox1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);
  resize(320, 400);
}

const QStringList& TfmSelectDTFormat::Formats() {
  static const QStringList formats = {
      QStringLiteral("mm/dd/yyyy"),
      QStringLiteral("m/d/yyyy"),
      QStringLiteral("m-d-yyyy"),
      QStringLiteral("mm-dd-yyyy"),
      QStringLiteral("mmm d, yyyy"),
      QStringLiteral("mmmm d, yyyy"),
      QStringLiteral("dd-mmm-yyyy"),
      QStringLiteral("mmmm, yyyy"),
      QStringLiteral("mmmm, yy"),
      QStringLiteral("mmm-yyyy"),
      QStringLiteral("mmm-yy"),
      QStringLiteral("dd mmmm, yyyy"),
      QStringLiteral("dddd, mmmm d, yyyy"),
      QStringLiteral("mm/dd/yyyy - hh:nnam/pm"),
      QStringLiteral("mm/dd/yyyy - h:nnam/pm"),
      QStringLiteral("mm/dd/yyyy - hh:nna/p"),
      QStringLiteral("mm/dd/yyyy - h:nna/p"),
      QStringLiteral("mmddyyyy.hh:nn:ss "),
  };
  return formats;
}

QString TfmSelectDTFormat::SelectedText() const {
  const QListWidgetItem* item = TextListBox1->currentItem();
  // Checks isSelected as well, because a current item can exist without a selection. The text
  // returned is the formatted stamp, not the format string.
  return item && item->isSelected() ? item->text() : QString();
}

void TfmSelectDTFormat::FormShow() {
  // Moment 0 is the empty date, so the current moment is read here at each showing rather than at
  // construction.
  const TDateTime moment = Moment != 0 ? Moment : Now();
  TextListBox1->clear();
  for (const QString& fmt : Formats()) TextListBox1->addItem(FormatDateTime(fmt, moment));
}

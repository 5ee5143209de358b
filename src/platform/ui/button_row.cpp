/*
 * Makes both buttons with MakeModalButton, names them with Named, and returns them through ok and
 * cancel; the leading stretch takes the row's spare width and pushes the buttons right.
 */
#include "platform/ui/button_row.h"

#include <QBoxLayout>
#include <QPushButton>

#include "platform/ui/control_names.h"
#include "platform/ui/form.h"

void AddOkCancelButtons(TForm* form, QBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel) {
  ok = Named(MakeModalButton(form, QStringLiteral("&OK"), mrOk, true), "OKBtn", QStringLiteral("OK"));
  cancel = Named(MakeModalButton(form, QStringLiteral("&Cancel"), mrCancel, false, true), "CancelBtn",
                 QStringLiteral("Cancel"));
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(ok);
  row->addWidget(cancel);
  layout->addLayout(row);
}

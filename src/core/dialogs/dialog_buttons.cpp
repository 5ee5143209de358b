/*
 * Builds the shared OK/Cancel row. Both buttons get fixed object and accessible names, OK is the
 * default, and the stretch pushes them right; the caller connects OK.
 */
#include "core/dialogs/dialog_buttons.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "platform/ui/form.h"

QHBoxLayout* OkCancelRow(TForm* form, QPushButton*& ok, QPushButton*& cancel) {
  ok = new QPushButton(QStringLiteral("&OK"), form);
  ok->setObjectName(QStringLiteral("OKBtn"));
  ok->setAccessibleName(QStringLiteral("OK"));
  ok->setDefault(true);
  cancel = MakeModalButton(form, QStringLiteral("&Cancel"), mrCancel, false, true);
  cancel->setObjectName(QStringLiteral("CancelBtn"));
  cancel->setAccessibleName(QStringLiteral("Cancel"));
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(ok);
  row->addWidget(cancel);
  return row;
}

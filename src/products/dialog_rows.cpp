#include "products/dialog_rows.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "platform/ui/control_names.h"
#include "platform/ui/form.h"

QLabel* AddLabelledRow(QGridLayout* grid, int& row, QWidget* control, const char* objectName, const char* caption) {
  Named(control, objectName, QString::fromLatin1(caption));
  auto* label = new QLabel(QString::fromLatin1(caption), control->parentWidget());
  label->setBuddy(control);
  grid->addWidget(label, row, 0);
  grid->addWidget(control, row++, 1);
  return label;
}

QPushButton* AddOkCancelRow(TForm* form, QBoxLayout* layout, const char* okCaption, const char* okName,
                            QPushButton** cancel) {
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* ok = Named(new QPushButton(QString::fromLatin1(okCaption), form), okName);
  ok->setDefault(true);
  QPushButton* c = Named(MakeModalButton(form, QStringLiteral("&Cancel"), mrCancel, false, true), "CancelBtn");
  buttons->addWidget(ok);
  buttons->addWidget(c);
  layout->addLayout(buttons);
  if (cancel) *cancel = c;
  return ok;
}

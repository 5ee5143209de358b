/*
 * Builds the "Printing" window. Its Cancel button and Escape both run cancelJob, which aborts the
 * printer's job if it is active, raises the shared Aborted flag that print loops poll, and then
 * runs OnCancel.
 */
#include "platform/report/print_abort_dialog.h"

#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

TPrintAbortDlg::TPrintAbortDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("PrintAbortDlg"));
  setWindowTitle(QStringLiteral("Printing"));
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint);
  auto* col = new QVBoxLayout(this);
  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setWordWrap(true);
  Label1->setAlignment(Qt::AlignCenter);
  col->addWidget(Label1);
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  col->addWidget(CancelBtn, 0, Qt::AlignHCenter);
  connect(CancelBtn, &QPushButton::clicked, this, [this] { cancelJob(); });
  setMinimumWidth(260);
  // Aborted is static and shared by every instance, so each new window clears a cancel left over
  // from an earlier one.
  Aborted = false;
}

void TPrintAbortDlg::cancelJob() {
  if (Printer && Printer->printerState() == QPrinter::Active) Printer->abort();
  Aborted = true;
  if (OnCancel) OnCancel();
}

// Escape cancels the job like the button; the window stays until its owner
// frees it.
void TPrintAbortDlg::reject() { cancelJob(); }

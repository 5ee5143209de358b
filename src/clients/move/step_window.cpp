/*
 * Runs a one-shot progress window. Execute shows the window, lets pending events run, calls the
 * subclass's Work and then closes the window. ShowStep updates the label and the bar from inside
 * Work. The ran_ flag makes the work run once, whichever comes first: Execute or activation.
 */
#include "clients/move/step_window.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "platform/ui/busy_cursor.h"
#include "platform/ui/control_names.h"

TStepWindow::TStepWindow(QWidget* owner, const char* objectName, const QString& caption, const char* labelName,
                         int helpContext)
    : TForm(owner) {
  setObjectName(QLatin1String(objectName));
  SetCaption(caption);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);  // no title-bar buttons
  HelpContext = helpContext;
  auto* box = new QVBoxLayout(this);
  StepLabel = Named(new QLabel(this), labelName, QStringLiteral("Step"));
  ProgressBar1 = Named(new QProgressBar(this), "ProgressBar1", QStringLiteral("Progress"));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  box->addWidget(StepLabel);
  box->addWidget(ProgressBar1);
  resize(380, 90);
}

void TStepWindow::FormActivate() {
  // Activation before Execute starts the work, and a later Execute then only returns the stored
  // result.
  if (!ran_) Execute();
}

bool TStepWindow::Execute() {
  if (ran_) return completed_;
  ran_ = true;
  if (!isVisible()) show();
  ProcessMessages();
  completed_ = Work();
  close();
  return completed_;
}

void TStepWindow::ShowStep(const QString& text, int position) {
  if (!text.isEmpty()) StepLabel->setText(text);
  // Positions outside 0..100 are clamped: 140 shows as 100 and -5 as 0.
  ProgressBar1->setValue(std::clamp(position, 0, 100));
  ProcessMessages();
}

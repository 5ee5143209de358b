#include "clients/purge/client_purge_window.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "clients/client_purge_rows.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/control_names.h"

TfmClientPurge::TfmClientPurge(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmClientPurge"));
  SetCaption(QString::fromLatin1(kPurgingClientCaption));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  HelpContext = kClientPurgeHelpContext;
  auto* box = new QVBoxLayout(this);
  LabelTop = Named(new QLabel(this), "LabelTop", QStringLiteral("Step"));
  ProgressBar1 = Named(new QProgressBar(this), "ProgressBar1", QStringLiteral("Progress"));
  ProgressBar1->setRange(0, 100);
  box->addWidget(LabelTop);
  box->addWidget(ProgressBar1);
  resize(380, 90);
}

void TfmClientPurge::FormActivate() {
  if (!ran_) Execute();
}

bool TfmClientPurge::Execute() {
  if (ran_) return completed_;
  ran_ = true;
  if (!isVisible()) show();
  ProcessMessages();
  completed_ = PurgeContactData(PurgeClientID, PurgeDependentID, [this](const QString& label) {
                 LabelTop->setText(label);
                 ProgressBar1->setValue(std::min(100, ProgressBar1->value() + 5));
                 ProcessMessages();
               }) == 0;
  close();
  return completed_;
}

void RunClientPurgeWindow(QWidget* owner, int32_t clientId, int16_t dependentId) {
  auto* w = CreateForm<TfmClientPurge>(owner);
  w->PurgeClientID = clientId;
  w->PurgeDependentID = dependentId;
  w->Execute();
  w->Free();
}

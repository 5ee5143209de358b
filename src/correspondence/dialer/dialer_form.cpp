/*
 * Quick Dialer dialog. Dial sends the edit box's number through TModem after letters become keypad
 * digits, and the modem's signals write progress into the status label. A busy line with Retry
 * checked disables the modem and starts a single-shot timer, which re-enables it and dials again.
 * While dialing, Cancel is relabeled Talk; pressing it stops the timer, disables the modem and
 * closes the dialog, and closing closes the modem.
 */
#include "correspondence/dialer/dialer_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "core/main/main_window.h"
#include "correspondence/dialer/dial_string.h"
#include "platform/ui/control_names.h"
#include "platform/ui/dialogs.h"
#include "platform/win/ini_file.h"
#include "platform/win/modem.h"

// Set in FormCreate; the destructor clears it only when it points at the form being destroyed.
TDialerForm* DialerForm = nullptr;

namespace {

const QString kDialer = QStringLiteral("Dialer Settings");

}  // namespace

TDialerForm::TDialerForm(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("DialerForm"));
  SetCaption(QStringLiteral("Quick Dialer"));
  HelpContext = 4104;
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
  auto* grid = new QGridLayout(this);
  auto* label = new QLabel(QStringLiteral("&Number to Dial"), this);
  EditNumber = Named(new QLineEdit(this), "EditNumber", QStringLiteral("Number to Dial"));
  label->setBuddy(EditNumber);
  DialBtn = Named(new QPushButton(QStringLiteral("&Dial"), this), "DialBtn", QStringLiteral("Dial"));
  DialBtn->setDefault(true);
  // Enabled only by FormShow after the port opens.
  DialBtn->setEnabled(false);
  CancelBtn = Named(new QPushButton(QStringLiteral("&Cancel"), this), "CancelBtn", QStringLiteral("Cancel"));
  SetCancelButton(CancelBtn);
  RetryCheckBox = Named(new QCheckBox(QStringLiteral(" &Retry if busy"), this), "RetryCheckBox",
                        QStringLiteral("Retry if busy"));
  StatusPanel = Named(new QLabel(this), "StatusPanel", QStringLiteral("Status"));
  StatusPanel->setFrameShape(QFrame::Panel);
  StatusPanel->setFrameShadow(QFrame::Sunken);
  grid->addWidget(label, 0, 0);
  grid->addWidget(EditNumber, 0, 1, 1, 2);
  grid->addWidget(RetryCheckBox, 1, 0, 1, 3);
  grid->addWidget(DialBtn, 2, 1);
  grid->addWidget(CancelBtn, 2, 2);
  grid->addWidget(StatusPanel, 3, 0, 1, 3);
  connect(DialBtn, &QPushButton::clicked, this, [this] { DialBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });

  Modem = new TModem(this);
  RedialTimer = new QTimer(this);
  RedialTimer->setObjectName(QStringLiteral("Timer1"));
  // 10000 ms matches the "Retrying in 10 seconds" message; single-shot, so each busy answer
  // schedules exactly one redial.
  RedialTimer->setInterval(10000);
  RedialTimer->setSingleShot(true);
  connect(RedialTimer, &QTimer::timeout, this, [this] {
    RedialTimer->stop();
    // The busy handler disabled the modem while waiting, so it is enabled again before dialing.
    Modem->SetEnabled(true);
    dialNow();
  });
  connect(Modem, &TModem::dialWait, this, [this](int left) {
    setStatus(QStringLiteral("Dialing...%1 seconds remaining.").arg(left));
  });
  connect(Modem, &TModem::timedOut, this, [this] { setStatus(QStringLiteral("Time out")); });
  connect(Modem, &TModem::error, this, [this] { setStatus(QStringLiteral("The modem returned an error")); });
  connect(Modem, &TModem::noDialtone, this, [this] { setStatus(QStringLiteral("No dialtone.  Check cables.")); });
  connect(Modem, &TModem::busy, this, [this] {
    if (RetryCheckBox->isChecked()) {
      setStatus(QStringLiteral("Busy...Retrying in 10 seconds"));
      Modem->SetEnabled(false);
      RedialTimer->start();
    } else {
      setStatus(QStringLiteral("Busy..."));
    }
  });
}

TDialerForm::~TDialerForm() {
  if (DialerForm == this) DialerForm = nullptr;
}

void TDialerForm::FormCreate() {
  DialerForm = this;
  const TIniFile* ini = fmMain ? fmMain->UserIni() : nullptr;
  if (ini) {
    // Port 1 when the key is missing.
    Modem->ComNumber = ini->ReadInteger(kDialer, QStringLiteral("Port"), 1);
    const QString init = ini->ReadString(kDialer, QStringLiteral("Initialization String"), QStringLiteral("ATS11=55"));
    // The stored init string goes in front of the modem's existing config command, separated by
    // '|'. An empty stored string leaves the command as it was. With no settings at all, the
    // default string is prepended.
    if (!init.isEmpty()) Modem->ConfigCommand = init + QLatin1Char('|') + Modem->ConfigCommand;
  } else {
    Modem->ConfigCommand = QStringLiteral("ATS11=55|") + Modem->ConfigCommand;
  }
}

void TDialerForm::FormShow() {
  setStatus(QStringLiteral("Opening COM Port..."));
  // On failure Dial stays disabled, so the user can only cancel.
  if (!Modem->Open()) {
    setStatus(QString());
    MessageDlg(QStringLiteral("Unable to open COM Port"), mtError, mbOK);
    return;
  }
  DialBtn->setEnabled(true);
  setStatus(QString());
}

void TDialerForm::setStatus(const QString& text) { StatusPanel->setText(text); }

// Reads the edit box on every call, so a timed redial dials whatever number it holds at that
// moment.
void TDialerForm::dialNow() { Modem->Dial(KeypadLettersToDigits(EditNumber->text())); }

void TDialerForm::DialBtnClick() {
  CancelBtn->setText(QStringLiteral("&Talk"));
  CancelBtn->setAccessibleName(QStringLiteral("Talk"));
  CancelBtn->setFocus();
  setStatus(QStringLiteral(" Dialing..."));
  DialBtn->setEnabled(false);
  Modem->SetEnabled(true);
  dialNow();
}

void TDialerForm::CancelBtnClick() {
  setStatus(QStringLiteral(" Disconnecting..."));
  // Stopping the timer first keeps a pending busy retry from dialing after the dialog has gone.
  RedialTimer->stop();
  Modem->SetEnabled(false);
  SetModalResult(mrCancel);
  Close();
}

void TDialerForm::shutDown() {
  RedialTimer->stop();
  Modem->SetEnabled(false);
  Modem->Close();
}

void TDialerForm::FormClose(TCloseAction& action) {
  Q_UNUSED(action);
  // Also reached from CancelBtnClick through Close(), so the port is closed on that path too.
  shutDown();
}

void ShowDialer(QWidget* owner, const QString& number) {
  // The unique_ptr frees the dialog once ShowModal returns.
  std::unique_ptr<TDialerForm> dlg(CreateForm<TDialerForm>(owner));
  dlg->EditNumber->setText(number);
  dlg->ShowModal();
}

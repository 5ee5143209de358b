/*
 * Edits the single counter LastClientID in the CLIENTID table of the given database. The
 * constructor opens the table on its first row and copies the value into a line edit. Typing puts
 * that row into edit state, and OK parses and posts the value. Cancel, like closing the form,
 * drops an edit that was not posted; closing also closes the table.
 */
#include "clients/next_client_id_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/db/table.h"
#include "platform/ui/control_names.h"
#include "platform/ui/dialogs.h"

TfmNextClientID::TfmNextClientID(const QString& databaseName, QWidget* owner)
    : TForm(owner), DBclientid(std::make_unique<TTable>()) {
  SetCaption(QStringLiteral("Client ID"));
  auto* grid = new QGridLayout(this);
  auto* label = new QLabel(QStringLiteral("Last Client ID"), this);
  grid->addWidget(label, 0, 0);
  db_lastclientid = Named(new QLineEdit(this), "db_lastclientid", label->text());
  label->setBuddy(db_lastclientid);
  grid->addWidget(db_lastclientid, 0, 1);
  auto* buttons = new QHBoxLayout;
  OKBtn = Named(new QPushButton(QStringLiteral("OK"), this), "OKBtn");
  CancelBtn = Named(new QPushButton(QStringLiteral("Cancel"), this), "CancelBtn");
  OKBtn->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  grid->addLayout(buttons, 1, 0, 1, 2);
  SetCancelButton(CancelBtn);

  // The table is bound to CLIENTID in databaseName and opened here, and the counter is read from
  // its first row.
  DeclareTables({{*DBclientid, databaseName, "CLIENTID"}});
  DBclientid->Open();
  DBclientid->First();
  db_lastclientid->setText(DBclientid->FieldByName(QStringLiteral("LastClientID"))->AsString());
  // Typing puts the counter row into edit state, as a data-bound edit does.
  connect(db_lastclientid, &QLineEdit::textEdited, this, [this] {
    if (DBclientid->State() == dsBrowse) DBclientid->Edit();
  });
  connect(OKBtn, &QPushButton::clicked, this, &TfmNextClientID::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TfmNextClientID::CancelBtnClick);
}

TfmNextClientID::~TfmNextClientID() = default;

void TfmNextClientID::OKBtnClick() {
  // Only a row in edit state is validated and written, so OK without typing just closes with mrOk.
  if (DBclientid->State() == dsEdit) {
    const QString text = db_lastclientid->text().trimmed();
    bool ok = false;
    // The text is trimmed first: " 1200 " gives 1200. Text such as "12a", or an empty field, fails
    // and keeps the dialog open with the field focused.
    const int value = text.toInt(&ok);
    if (!ok) {
      MessageDlg(QStringLiteral("'%1' is not a valid integer value").arg(text), mtError, mbOK);
      db_lastclientid->setFocus();
      return;
    }
    try {
      DBclientid->FieldByName(QStringLiteral("LastClientID"))->setAsInteger(value);
      DBclientid->Post();
    } catch (const EDatabaseError& e) {
      MessageDlg(e.Message(), mtError, mbOK);
      return;
    }
  }
  SetModalResult(mrOk);
}

void TfmNextClientID::CancelBtnClick() {
  if (DBclientid->State() == dsEdit) DBclientid->Cancel();
  SetModalResult(mrCancel);
}

void TfmNextClientID::FormClose(TCloseAction& action) {
  // An edit never confirmed with OK is discarded before the table closes.
  if (DBclientid->State() == dsEdit) DBclientid->Cancel();
  DBclientid->Close();
  (void)action;
}

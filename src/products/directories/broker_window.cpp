/*
 * Edits broker-dealer rows of the BROKERS table in dbSYS, creating the table and its name index
 * when they are missing. There is no navigator: the window works on the current row, and Save
 * posts while Cancel discards. updateButtons enables Save and Cancel only while a row is being
 * edited or inserted, and Close only when none is. It runs again on each state change of the data
 * source. Database errors from setup, posting and cancelling are shown in a message box and do not
 * propagate.
 */
#include "products/directories/broker_window.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/helpers/common_texts.h"
#include "platform/db/data_source.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/ui/control_names.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_storage.h"
#include "products/directories/directory_fields.h"

namespace {

const QStringList& CreateBrokersLines() {
  // Each string is one piece of the CREATE TABLE statement, passed to the query as its SQL lines;
  // Number is the primary key.
  static const QStringList lines = {
      "CREATE TABLE \"BROKERS\" ",
      "(Number CHAR(20),", "Name CHAR(40),", "Contact CHAR(40),", "Address1 CHAR(40),", "Address2 CHAR(40),",
      "City CHAR(25),", "State CHAR(2),", "ZipCode CHAR(5),", "PlusFour CHAR(4),",
      "Phone1 CHAR(12),", "Ext1 CHAR(6),", "Phone2 CHAR(12),", "Ext2 CHAR(6),", "Fax CHAR(12),",
      "Email CHAR(40),", "URL CHAR(128),",
      "Extra1 CHAR(10),", "Extra2 CHAR(10),", "Extra3 DATE,", "Extra4 DATE,", "Extra5 CHAR(25),",
      "Extra6 INTEGER,", "Extra7 INTEGER,", "Extra8 SMALLINT,", "Extra9 BOOLEAN,", "Extra10 BOOLEAN,",
      "Comments BLOB(20),", "PRIMARY KEY (Number))"};
  return lines;
}

const char* const kPhoneMask = "!999-999-9999;1;_";

}  // namespace

TfmBrokerList::TfmBrokerList(QWidget* owner)
    : TForm(owner), DBbrokers(std::make_unique<TTable>()), DSbrokers(std::make_unique<TDataSource>()) {
  setObjectName(QStringLiteral("fmBrokerList"));
  SetCaption(QStringLiteral("Broker-Dealer Information"));
  HelpContext = kBrokerListHelpContext;
  DeclareTables({{*DBbrokers, "dbSYS", "BROKERS"}});
  DSbrokers->setDataSet(DBbrokers.get());
  TDataSource* src = DSbrokers.get();

  auto* outer = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  outer->addLayout(g);
  int r = 0;
  DBEditNumber = AddFieldEdit(g, r++, 0, src, "Number", "Num&ber", "DBEditNumber");
  AddFieldEdit(g, r++, 0, src, "Name", "Name", "DBEditName");
  // Passes false and this window's own captions to the shared address rows; the next free row
  // comes back.
  r = AddAddressRows(g, r, src, false, "Address 1", "City ");
  AddFieldEdit(g, r++, 0, src, "Contact", "C&ontact Name", "DBEditContact");
  AddFieldEdit(g, r, 0, src, "Phone1", "Phone 1", "DBEditPhone1");
  AddFieldEdit(g, r++, 1, src, "Ext1", "Ext", "DBEditExt1");
  AddFieldEdit(g, r, 0, src, "Phone2", "Phone 2", "DBEditPhone2");
  AddFieldEdit(g, r++, 1, src, "Ext2", "Ext", "DBEditExt2");
  AddFieldEdit(g, r++, 0, src, "Fax", "Fax", "DBEditFax");
  AddFieldEdit(g, r++, 0, src, "Email", "E-Mail", "DBEditEmail");
  DBEditURL = AddFieldEdit(g, r, 0, src, "URL", "WWW URL", "DBEditURL");
  // The accessible name tells what a click does: it puts that prefix on the URL field.
  URLBtn = Named(new QPushButton(QStringLiteral("http://"), this), "URLBtn", QStringLiteral("Add http://www."));
  g->addWidget(URLBtn, r++, 2);

  auto* buttons = new QHBoxLayout;
  SaveBtn = Named(new QPushButton(QStringLiteral("&Save"), this), "SaveBtn");
  CancelBtn = Named(new QPushButton(QStringLiteral("&Cancel"), this), "CancelBtn");
  CloseBtn = Named(new QPushButton(QStringLiteral("&Close"), this), "CloseBtn");
  SetButtonModalResult(CloseBtn, this, mrCancel);
  // Escape drops the typed changes as Cancel does while it is enabled; with
  // nothing pending it closes the window.
  SetCancelButton(CancelBtn);
  buttons->addStretch();
  buttons->addWidget(SaveBtn);
  buttons->addWidget(CancelBtn);
  buttons->addWidget(CloseBtn);
  outer->addLayout(buttons);

  connect(URLBtn, &QPushButton::clicked, this, [this] { URLBtnClick(); });
  connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
  // Every state change re-runs updateButtons, so the buttons follow edits started by typing or by
  // URLBtn.
  connect(src, &TDataSource::stateChanged, this, [this] { updateButtons(); });
  FormStorage1 = new TFormStorage(this, QStringLiteral("BrokerListWindow"));
  updateButtons();
}

TfmBrokerList::~TfmBrokerList() = default;

void TfmBrokerList::FormCreate() {
  try {
    const QString folder = Session.ResolveDirectory(QStringLiteral("dbSYS"));
    // The table is created only when BROKERS.DB is missing from the folder that dbSYS resolves to.
    if (!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("BROKERS.DB")))) {
      TQuery q;
      q.setDatabaseName(QStringLiteral("dbSYS"));
      q.SQL() = CreateBrokersLines();
      q.ExecSQL();
    }
    // When the table reports no index at position 0, a ByName index on NAME is created before the
    // table opens.
    if (!DBbrokers->hasIndex(0)) {
      TQuery q;
      q.setDatabaseName(QStringLiteral("dbSYS"));
      q.SQL() << QStringLiteral("CREATE INDEX ByName ON \"BROKERS\" ") << QStringLiteral("(NAME)");
      q.ExecSQL();
    }
    DBbrokers->Open();
    const char* masks[][2] = {{"ZipCode", "99999;1;_"}, {"PlusFour", "9999"}, {"Phone1", kPhoneMask},
                              {"Phone2", kPhoneMask},   {"Fax", kPhoneMask}};
    // Zip, plus-four, both phones and fax get masks. An error at any step skips the rest, but the
    // window still finishes opening.
    for (auto& m : masks) DBbrokers->FieldByName(QLatin1String(m[0]))->setEditMask(QLatin1String(m[1]));
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
  FormStorage1->SetActive(true);
  updateButtons();
}

void TfmBrokerList::FormShow() {
  // The window opens on the first row without editing it, so that a user
  // who only looks can close it at once; on an empty table the first key
  // typed into a box starts the new row.
  DBEditNumber->setFocus();
  updateButtons();
}

bool TfmBrokerList::editing() const {
  // A closed table counts as not editing; an open one counts only in edit or insert state.
  return DBbrokers->Active() && (DBbrokers->State() == dsEdit || DBbrokers->State() == dsInsert);
}

void TfmBrokerList::updateButtons() {
  SaveBtn->setEnabled(editing());
  CancelBtn->setEnabled(editing());
  CloseBtn->setEnabled(!editing());
}

void TfmBrokerList::URLBtnClick() {
  if (!DBbrokers->Active()) return;
  DBEditURL->setFocus();
  // In browse state an empty table is left unchanged and any other row goes into edit; in insert
  // or edit state the pending row is changed directly.
  if (DBbrokers->State() == dsBrowse) {
    if (DBbrokers->IsEmpty()) return;
    DBbrokers->Edit();
  }
  TField* url = DBbrokers->FieldByName(QStringLiteral("URL"));
  url->setAsString(QStringLiteral("http://www.") + url->AsString());
}

void TfmBrokerList::SaveBtnClick() {
  try {
    // updateButtons runs whether the post succeeds or fails, so the buttons match whatever state
    // the table is left in.
    DBbrokers->Post();
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
  updateButtons();
}

void TfmBrokerList::CancelBtnClick() {
  try {
    DBbrokers->Cancel();
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
  updateButtons();
}

void TfmBrokerList::FormCloseQuery(bool& canClose) {
  // The close box while the row is edited: the typed changes go only when
  // the user says so.
  if (editing() && MessageDlg(QString::fromLatin1(kDiscardChanges), mtConfirmation, mbYesNo) != mrYes) canClose = false;
}

void TfmBrokerList::FormClose(TCloseAction& action) {
  (void)action;
  if (DBbrokers->Active()) {
    // FormCloseQuery has already allowed the close, so a pending edit is cancelled, not posted,
    // before the table closes.
    if (editing()) DBbrokers->Cancel();
    DBbrokers->Close();
  }
}

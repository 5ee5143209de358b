/*
 * Creates and drops mass-mailing list tables in a list database, lets the user pick one, and
 * copies one contact into an open list. Each list name is checked before it is put into SQL text
 * between double quotes. Creation runs the CREATE TABLE statement and then three CREATE INDEX
 * statements one at a time, stopping at the first failure after its message is shown. The chooser
 * dialog reloads the database's table names each time it is shown and hands back the chosen name.
 * The create, drop and transfer functions return true when they refuse or fail, and false on
 * success.
 */
#include "correspondence/mailing/mass_mail_table.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <memory>

#include "clients/contact_key.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/dialogs.h"

namespace {

// The longest list name accepted, both when the name is typed in and when it is checked before any
// SQL is built.
constexpr int kMaxListName = 255;

// Runs one statement on the list database; the engine's message is shown
// and false returned when it fails.
bool RunStatement(const QString& database, const QStringList& lines) {
  try {
    TQuery q;
    q.setDatabaseName(database);
    q.SQL() = lines;
    q.ExecSQL();
    return true;
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    return false;
  }
}

// A list name goes into the SQL text between double quotes; a name that
// could close the quote or leave the list folder is no table name.
bool UsableListName(const QString& name) {
  // A name of only spaces gets through AskMassMailTableName but stops here, before any statement
  // runs.
  if (name.trimmed().isEmpty() || name.size() > kMaxListName) return false;
  // "My List" passes. A double quote would end the quoted name. A slash, backslash or colon would
  // make the name a path. Control characters below 0x20 are refused as well.
  for (QChar c : name)
    if (c == QLatin1Char('"') || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
        c.unicode() < 0x20)
      return false;
  // "." and ".." are refused only as whole names, so a name like "..x" passes, since it holds no
  // separator.
  return name != QLatin1String(".") && name != QLatin1String("..");
}

// The sense is inverted: true means the name was refused and the message has already been shown,
// so callers return at once.
bool RefuseListName(const QString& name) {
  if (UsableListName(name)) return false;
  MessageDlg(QStringLiteral("Invalid table name: %1").arg(name), mtError, mbOK);
  return true;
}

// Nothing is escaped here, so the name must pass UsableListName first to ensure it holds no quote.
QString Quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

}  // namespace

// There are 24 names, in the order CreateMassMailTable declares its columns. The static list is
// built on the first call and shared after that.
const QStringList& MassMailColumns() {
  static const QStringList cols = {
      "ClientID", "LastName", "FirstName", "MI",        "NameMetaCode", "Company",    "CompanyMetaCode", "Address1",
      "Address2", "City",     "State",     "ZipCode",   "PlusFour",     "PhoneHome",  "PhoneOffice",     "PhoneFax",
      "Email",    "DOB",      "SSN",       "Tag",       "AppIssDate",   "Greeting",   "Title",           "Comments"};
  return cols;
}

// Loops until a name of 1 to 255 characters is entered or the query is cancelled. A cancel clears
// `name` and returns false. `invalidType` only chooses the kind of message shown for a rejected
// entry.
bool AskMassMailTableName(QString& name, TMsgDlgType invalidType) {
  QString typed;
  for (;;) {
    if (!InputQuery(QStringLiteral("Table Name"), QString(), typed)) {
      name.clear();
      return false;
    }
    if (!typed.isEmpty() && typed.size() <= kMaxListName) {
      name = typed;
      return true;
    }
    MessageDlg(QStringLiteral("Invalid Table Name"), invalidType, mbOK);
  }
}

bool CreateMassMailTable(const QString& name, QWidget* owner, const QString& database) {
  Q_UNUSED(owner);
  // A refused name counts as a failure (true) and no SQL is run; `owner` plays no part.
  if (RefuseListName(name)) return true;
  const QString q = Quoted(name);
  // ClientID is AUTOINC and also the primary key, so rows appended to the list get their ID from
  // the engine.
  if (!RunStatement(database, {QStringLiteral("CREATE TABLE ") + q + QLatin1Char(' '),
                               "(ClientID AUTOINC, ", "LastName Char(25), ", "FirstName Char(15), ", "MI Char(1), ",
                               "NameMetaCode Char(5), ", "Company Char(40), ", "CompanyMetaCode Char(5), ",
                               "Address1 Char(35), ", "Address2 Char(35), ", "City Char(25), ", "State Char(2), ",
                               "ZipCode Char(5), ", "PlusFour Char(4), ", "PhoneHome Char(12), ",
                               "PhoneOffice Char(12), ", "PhoneFax Char(12), ", "Email Char(40), ", "DOB DATE, ",
                               "SSN Char(11), ", "Tag Char(40), ", "AppIssDate DATE, ", "Greeting Char(35), ",
                               "Title Char(11), ", "Comments BLOB(20), ", "PRIMARY KEY (ClientID))"}))
    return true;
  // Each index alone; a failure leaves the table with the indexes made so far.
  if (!RunStatement(database, {QStringLiteral("CREATE INDEX ByCompany ON") + q + QStringLiteral(" (Company)")}))
    return true;
  if (!RunStatement(database, {QStringLiteral("CREATE INDEX ByName ON") + q + QStringLiteral("(LastName,FirstName,MI)")}))
    return true;
  if (!RunStatement(database, {QStringLiteral("CREATE INDEX ByZipCode ON") + q + QStringLiteral("(ZipCode)")}))
    return true;
  return false;
}

bool DropMassMailTable(const QString& name, QWidget* owner, const QString& database) {
  Q_UNUSED(owner);
  if (RefuseListName(name)) return true;
  return !RunStatement(database, {QStringLiteral("DROP TABLE ") + Quoted(name)});
}

// --- The list chooser --------------------------------------------------------

TfmDBOpen::TfmDBOpen(QWidget* owner, const QString& database) : TForm(owner), database_(database) {
  setObjectName(QStringLiteral("fmDBOpen"));
  SetCaption(QStringLiteral("Mass Mailing -"));
  auto* lay = new QVBoxLayout(this);
  FileNameList = new QListWidget(this);
  FileNameList->setObjectName(QStringLiteral("FileNameList"));
  FileNameList->setAccessibleName(QStringLiteral("Mailing lists"));
  // The names come sorted regardless of case, as the table list gives them.
  lay->addWidget(FileNameList);
  auto* row = new QHBoxLayout;
  row->addStretch();
  OKBtn = new QPushButton(QStringLiteral("&OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setAccessibleName(QStringLiteral("OK"));
  OKBtn->setDefault(true);
  CancelBtn = MakeModalButton(this, QStringLiteral("&Cancel"), mrCancel, false, true);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  CancelBtn->setAccessibleName(QStringLiteral("Cancel"));
  row->addWidget(OKBtn);
  row->addWidget(CancelBtn);
  lay->addLayout(row);
  // A double-click goes through the same check as OK, so it closes the dialog only when a row is
  // current.
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(FileNameList, &QListWidget::itemDoubleClicked, this, [this] { OKBtnClick(); });
  resize(320, 300);
}

void TfmDBOpen::FormShow() {
  FileNameList->clear();
  QStringList names;
  try {
    // A failing lookup is reported, and the dialog still opens with whatever names were gathered.
    Session.GetTableNames(database_, QStringLiteral("*"), false, false, names);
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
  FileNameList->addItems(names);
  // The first name is preselected so that OK works at once whenever any list exists.
  if (FileNameList->count() > 0) FileNameList->setCurrentRow(0);
}

void TfmDBOpen::OKBtnClick() {
  QListWidgetItem* item = FileNameList->currentItem();
  if (!item) return;  // nothing to choose: the dialog stays open
  FileName = item->text();
  SetModalResult(mrOk);
}

QString PickMassMailTable(const QString& captionSuffix, QWidget* owner, const QString& database) {
  // The unique_ptr deletes the dialog when the function returns, so its FileName is copied out
  // first.
  std::unique_ptr<TfmDBOpen> dlg(CreateForm<TfmDBOpen>(owner, database));
  dlg->SetCaption(dlg->Caption() + captionSuffix);
  // Cancel or close gives an empty name.
  const QString name = dlg->ShowModal() == mrOk ? dlg->FileName : QString();
  return name;
}

// --- Copying a contact into a list ---------------------------------------------

bool TransferToMassMail(TTable& list, TDataSet& source, int clientID, int dependentID, bool secondCompany) {
  auto src = [&](const char* name) { return source.FieldByName(QLatin1String(name)); };
  auto dst = [&](const char* name) { return list.FieldByName(QLatin1String(name)); };
  try {
    // Append puts the list in insert state; if anything throws, the catch block cancels it so the
    // next call does not start from a half-filled row.
    list.Append();
    dst("LastName")->setAsString(src("LastName")->AsString());
    dst("FirstName")->setAsString(src("FirstName")->AsString());
    dst("MI")->setAsString(src("MI")->AsString());
    // The metacodes are the Soundex of the last name and of the copied company, for searching by
    // sound.
    dst("NameMetaCode")->setAsString(Soundex(src("LastName")->AsString()));
    // The company is copied only when ReportCompany is set; `secondCompany` takes Company_1
    // instead of Company.
    if (src("ReportCompany")->AsBoolean()) {
      const QString company = source.FieldByName(secondCompany ? QStringLiteral("Company_1")
                                                               : QStringLiteral("Company"))->AsString();
      dst("Company")->setAsString(company);
      dst("CompanyMetaCode")->setAsString(Soundex(company));
    }
    static const char* const kMain[] = {"Address1", "Address2", "City", "State", "ZipCode", "PlusFour"};
    static const char* const kAlt[] = {"Aaddress1", "Aaddress2", "Acity", "Astate", "AzipCode", "AplusFour"};
    // The alternate address is used only for the client itself (dependentID 0) with
    // PrintAltAddress set. The six fields pair by index, for example Acity goes into City.
    const bool alternate = dependentID == 0 && src("PrintAltAddress")->AsBoolean();
    for (int i = 0; i < 6; ++i) dst(kMain[i])->setAsString(src(alternate ? kAlt[i] : kMain[i])->AsString());
    dst("PhoneHome")->setAsString(src("Home")->AsString());
    dst("PhoneOffice")->setAsString(src("Office")->AsString());
    dst("PhoneFax")->setAsString(src("Fax")->AsString());
    dst("Email")->setAsString(src("Email")->AsString());
    // A null or invalid date leaves DOB empty rather than storing a bad value.
    if (!src("DOB")->IsNull() && src("DOB")->AsDate().isValid()) dst("DOB")->setAsDate(src("DOB")->AsDate());
    for (const char* c : {"SSN", "Tag", "Greeting", "Title"}) dst(c)->setAsString(src(c)->AsString());
    // Where the row came from, as a plain-text line of its notes.
    dst("Comments")->setAsString(QStringLiteral("ID:%1,%2").arg(clientID).arg(qint16(dependentID)));
    list.Post();
    return false;
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    // Cancel runs only while the row is still being inserted or edited, since a failed Post may
    // have left another state.
    if (list.State() == dsInsert || list.State() == dsEdit) list.Cancel();
    return true;
  }
}

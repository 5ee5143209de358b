/*
 * Keeps the LCLIENT table in step with CLIENT and DEPEND, row by row or by a full recopy.
 * UpdateLClient copies one source row column by column; copyKind picks the typed read and write
 * for each column and copyField applies it. RebuildLinearClientTable recopies both source tables
 * inside one transaction with one INSERT ... ON CONFLICT statement per table, built by copyInto.
 * Two guards protect a rebuild: an activity lock held by the live session, and the
 * UpdateClientInUse flag in the shared start-up file. UpdateLinearClientTable checks both guards,
 * then shows TfmLinearClientCreate, whose one-shot timer runs the rebuild once the box is up.
 * FillMemberList reads LCLIENT back for one contact and that client's dependents.
 */
#include "clients/linear_client.h"

#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "clients/contact_key.h"
#include "platform/db/activity_lock.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/db/transaction.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/data_link.h"
#include "platform/ui/dialogs.h"
#include "platform/win/ini_file.h"

namespace {

// The typed getter and setter pair used to move one column's value. Any column that copyKind does
// not name is moved as Text.
enum class CopyAs { Integer, DateTime, Boolean, Number, Text };

// Maps a column name to its copy kind by exact, case-sensitive match. For example "DOB" gives
// DateTime, "IsDstAcct" gives Boolean, "GrossIncome" gives Number and "Email" gives Text.
CopyAs copyKind(const QString& name) {
  static const QStringList dates = {"DOB", "Anniversary", "LastChanged", "EmployDate", "TermDate"};
  static const QStringList bools = {"EnableGroup", "ReportCompany", "PrintAltAddress", "IsDstAcct"};
  if (name == QLatin1String("ClientID") || name == QLatin1String("DependentID")) return CopyAs::Integer;
  if (dates.contains(name)) return CopyAs::DateTime;
  if (bools.contains(name)) return CopyAs::Boolean;
  if (name == QLatin1String("GrossIncome")) return CopyAs::Number;
  return CopyAs::Text;
}

void copyField(TField* from, TField* to, CopyAs kind) {
  if (from->IsNull()) {
    // Booleans read false when empty; the other kinds stay empty.
    if (kind == CopyAs::Boolean) to->setAsBoolean(false);
    else to->Clear();
    return;
  }
  switch (kind) {
    case CopyAs::Integer: to->setAsInteger(from->AsInteger()); break;
    case CopyAs::DateTime: to->setAsDateTime(from->AsDateTime()); break;
    case CopyAs::Boolean: to->setAsBoolean(from->AsBoolean()); break;
    case CopyAs::Number: to->setAsFloat(from->AsFloat()); break;
    case CopyAs::Text: to->setAsString(from->AsString()); break;
  }
}

// Section and key names in STARTUP.INI. kInUse is the rebuild's in-use flag and kRebuild is its
// empty-first flag.
const char* const kSystem = "System";
const char* const kInUse = "UpdateClientInUse";
const char* const kRebuild = "UpdateClientRebuild";

}  // namespace

// Built once, on the first call. Both UpdateLClient and copyInto walk this list, so a column added
// here is copied by both paths.
const QStringList& LClientColumns() {
  static const QStringList cols = {
      "ClientID", "DependentID", "CustomerNo", "NameMetaCode", "LastName", "FirstName", "MI",
      "Company", "CompanyMetaCode", "Address1", "Address2", "City", "State", "ZipCode",
      "PlusFour", "Aaddress1", "Aaddress2", "Acity", "Astate", "AzipCode", "AplusFour", "Home",
      "Office", "OfficeExt", "Fax", "Cellular", "Pager", "Extra1", "Extra2", "Email", "Sex",
      "Height", "Weight", "Occupation", "DOB", "SSN", "EnableGroup", "Tag", "PreferredPhone",
      "PreferredPhoneName", "Greeting", "ReportCompany", "Anniversary", "Title", "Relationship",
      "Profile", "PrintAltAddress", "LastChanged", "SearchName", "AgentName", "AgentNo", "TaxId",
      "IsDstAcct", "Status", "SocialCode", "StateCode", "Assistant", "BestCallTime",
      "DriversLic", "County", "EmployDate", "TermDate", "GrossIncome", "BirthState",
      "TimeAtAddr"};
  return cols;
}

void UpdateLClient(TDataSet& source, TTable& target, int mode) {
  // Records whether this call opened the table, so that only a table this call opened gets closed
  // again.
  const bool opened = !target.Active();
  if (opened) target.Open();
  // Lookups go through the primary index; the caller's order is restored
  // afterwards, also when an error passes through.
  const QString index = target.IndexName();
  const QString indexFields = target.IndexFieldNames();
  // Does nothing while the table is closed or a row is still in edit or insert state. On such a
  // table the caller's order is not put back.
  auto restoreOrder = [&] {
    if (!target.Active() || target.State() == dsEdit || target.State() == dsInsert) return;
    if (!indexFields.isEmpty()) target.setIndexFieldNames(indexFields);
    else if (!index.isEmpty()) target.setIndexName(index);
  };
  try {
    const int clientId = source.FieldByName(QStringLiteral("ClientID"))->AsInteger();
    const int dependentId = source.FieldByName(QStringLiteral("DependentID"))->AsInteger();
    bool proceed = true;
    // The index is cleared only when one was set, so FindKey on (ClientID, DependentID) searches
    // the primary index. A delete never copies columns. An update whose key is missing writes
    // nothing and raises no error.
    if (mode == ulDelete || mode == ulUpdate) {
      if (!index.isEmpty() || !indexFields.isEmpty()) target.setIndexName(QString());
      const bool found = target.FindKey({clientId, dependentId});
      if (mode == ulDelete) {
        if (found) target.Delete();
        proceed = false;
      } else if (found) {
        target.Edit();
      } else {
        proceed = false;
      }
    } else {
      // Any mode other than ulUpdate or ulDelete appends a new row.
      target.Insert();
    }
    if (proceed) {
      for (const QString& name : LClientColumns()) {
        // Relationship and Profile are skipped for client rows, and PrintAltAddress for dependent
        // rows. With DependentID 0, Relationship is skipped and PrintAltAddress copied; with
        // DependentID 3 it is the reverse; with -1 both are skipped.
        if ((name == QLatin1String("Relationship") || name == QLatin1String("Profile")) &&
            dependentId <= 0)
          continue;
        if (name == QLatin1String("PrintAltAddress") && dependentId != 0) continue;
        TField* from = source.FindField(name);
        TField* to = target.FindField(name);
        // A column missing from either dataset is passed over silently.
        if (!from || !to) continue;
        copyField(from, to, copyKind(name));
      }
      target.Post();
    }
    restoreOrder();
  } catch (...) {
    // On a table this call opened, a pending edit or insert is cancelled before closing. On the
    // caller's table only the order is restored.
    if (opened) {
      if (target.State() == dsEdit || target.State() == dsInsert) target.Cancel();
      target.Close();
    } else {
      restoreOrder();
    }
    // The original exception reaches the caller unchanged.
    throw;
  }
  if (opened) target.Close();
}

QString MemberListText(const QString& lastName, const QString& firstName, const QString& mi,
                       const QString& company) {
  if (lastName.isEmpty()) return company;
  return QStringLiteral("%1, %2 %3").arg(lastName, firstName, mi);
}

// Runs two statements on one query object. The first fetches the exact contact; the second fetches
// every row of the same client with DependentID above 0, ordered by SearchName.
void FillMemberList(QListWidget* list, const QString& databaseName, int32_t clientId,
                    int16_t dependentId) {
  TQuery q;
  q.setDatabaseName(databaseName);
  // Reads the query's current row. A std::exception while building the item shows a message, skips
  // that row, and lets the loop go on.
  auto addRow = [&]() {
    try {
      TContactKey key{int32_t(q.FieldByName(QStringLiteral("ClientID"))->AsInteger()),
                      int16_t(q.FieldByName(QStringLiteral("DependentID"))->AsInteger())};
      auto* item = new QListWidgetItem(MemberListText(
          q.FieldByName(QStringLiteral("LastName"))->AsString(),
          q.FieldByName(QStringLiteral("FirstName"))->AsString(),
          q.FieldByName(QStringLiteral("MI"))->AsString(),
          q.FieldByName(QStringLiteral("Company"))->AsString()));
      // The key rides in the item as Qt::UserRole data, so a caller can read back the TContactKey
      // of a chosen item.
      item->setData(Qt::UserRole, QVariant::fromValue(key));
      list->addItem(item);
    } catch (const std::exception&) {
      MessageDlg(QStringLiteral("Error Allocating Memory"), mtError, mbOK);
    }
  };
  q.SQL() << QStringLiteral("select clientid,dependentid,LastName,FirstName,MI,Company,")
          << QStringLiteral("SearchName from lclient where")
          << QStringLiteral("clientid = :cid and dependentid = :did");
  q.ParamByName(QStringLiteral("cid"))->setAsInteger(clientId);
  q.ParamByName(QStringLiteral("did"))->setAsInteger(dependentId);
  q.Open();
  q.First();
  // An unknown contact adds no first row, and the dependents are still listed.
  if (!q.IsEmpty()) addRow();
  q.Close();
  // Statement lines are appended with <<, so without this clear the second statement would follow
  // the first.
  q.SQL().clear();
  q.SQL() << QStringLiteral("select clientid,dependentid,LastName,FirstName,MI,Company,")
          << QStringLiteral("SearchName from lclient where")
          << QStringLiteral("clientid = :cid and Dependentid > 0")
          << QStringLiteral("order by SearchName");
  q.ParamByName(QStringLiteral("cid"))->setAsInteger(clientId);
  q.Open();
  for (q.First(); !q.Eof(); q.Next()) {
    addRow();
    // Lets pending events run between rows while a long list fills.
    ProcessMessages();
  }
  q.Close();
}

bool LinearClientRebuildInUse(TIniFile& startupIni) {
  // A missing key reads as 0, which means not in use.
  return startupIni.ReadInteger(QLatin1String(kSystem), QLatin1String(kInUse), 0) != 0;
}

// For user "clerk" the text is "Linear Client Table Update In Progress (User: clerk)\rPlease Try
// Again Later".
QString LinearClientRebuildRunningText(const QString& user) {
  return QStringLiteral("Linear Client Table Update In Progress ") +
         (user.isEmpty() ? QStringLiteral("On Another Workstation") : QStringLiteral("(User: %1)").arg(user)) +
         QStringLiteral("\rPlease Try Again Later");
}

namespace {

// Copies one source table into LCLIENT: rows whose key is there are updated
// column by column, the others added (the batch move's append-and-update).
int copyInto(TTransaction& tr, const QString& source, const QStringList& skip) {
  // cols holds every column not skipped. sets holds the same columns minus the key pair, each as
  // "Col = excluded.Col", so a conflicting key takes the source row's values.
  QStringList cols, sets;
  for (const QString& c : LClientColumns()) {
    if (skip.contains(c)) continue;
    cols << c;
    if (c != QLatin1String("ClientID") && c != QLatin1String("DependentID"))
      sets << QStringLiteral("%1 = excluded.%1").arg(c);
  }
  // For CLIENT, with two columns skipped, 63 of the 65 columns are listed with 61 SET clauses. For
  // DEPEND it is 64 columns with 62 clauses.
  const QString list = cols.join(QLatin1Char(','));
  // "WHERE 1" keeps the parser from taking ON CONFLICT for a join condition.
  return tr.Exec(source, QStringLiteral("INSERT INTO %{LCLIENT} (%1) SELECT %1 FROM %t WHERE 1 "
                                 "ON CONFLICT (ClientID, DependentID) DO UPDATE SET %2")
                      .arg(list, sets.join(QLatin1Char(','))));
}

}  // namespace

// For example, 1 gives "Linear Client Table Updated\r1 Row Written", while 0 and 250 take "Rows".
QString LinearClientRebuildDoneText(int rowsWritten) {
  return QStringLiteral("Linear Client Table Updated\r%1 %2 Written")
      .arg(rowsWritten)
      .arg(rowsWritten == 1 ? QStringLiteral("Row") : QStringLiteral("Rows"));
}

// If the lock cannot be taken, the call returns before flagged is set, so the in-use flag of the
// other session is left alone.
bool RebuildLinearClientTable(const QString& databaseName, TIniFile& startupIni, int* rowsWritten) {
  TBusyCursor busy;
  // Only one live session rebuilds at a time; the flag in STARTUP.INI tells
  // the other workstations, the lock registry whether it is still alive.
  TActivityLock rebuilding(databaseName, QLatin1String(kLinearClientRebuildActivity));
  bool ok = false, flagged = false;
  try {
    QString user;
    if (!rebuilding.TryAcquire(&user)) {
      // The normal cursor is restored before any message box appears.
      busy.Restore();
      MessageDlg(LinearClientRebuildRunningText(user), mtWarning, mbOK);
      return false;
    }
    startupIni.WriteInteger(QLatin1String(kSystem), QLatin1String(kInUse), 1);
    // Set only after the flag write succeeded, so the clean-up step resets only a flag that this
    // call set.
    flagged = true;
    ProcessMessages();
    // A missing key reads as 1, so the table is emptied first unless the flag was cleared by an
    // earlier finished rebuild.
    const bool emptyFirst = startupIni.ReadInteger(QLatin1String(kSystem), QLatin1String(kRebuild), 1) == 1;
    // One transaction: a failure, or the process dying at any moment, leaves
    // LCLIENT as it was instead of emptied or half filled.
    TTransaction tr;
    for (const char* t : {"LCLIENT", "CLIENT", "DEPEND"}) tr.AddTable(databaseName, QLatin1String(t));
    tr.Start();
    // The delete runs inside the transaction, so a rollback brings the old rows back.
    if (emptyFirst) tr.Exec(QStringLiteral("LCLIENT"), QStringLiteral("DELETE FROM %t"));
    // The skip lists match UpdateLClient's per-row rule. The count is the sum of both statements,
    // and a DEPEND row whose key already exists is counted as an update.
    const int written = copyInto(tr, QStringLiteral("CLIENT"), {QStringLiteral("Relationship"), QStringLiteral("Profile")}) +
                        copyInto(tr, QStringLiteral("DEPEND"), {QStringLiteral("PrintAltAddress")});
    tr.Commit();
    if (rowsWritten) *rowsWritten = written;
    // Cleared only after the commit, and only when this rebuild emptied the table, so a failed
    // rebuild empties the table again next time.
    if (emptyFirst) startupIni.WriteInteger(QLatin1String(kSystem), QLatin1String(kRebuild), 0);
    ok = true;
  } catch (const std::exception& e) {
    // An engine error, or a start-up file that cannot be written.
    busy.Restore();
    ShowDataError(e);
  }
  // Runs after success and after a handled error alike. A failure to write the flag is shown but
  // does not change the result.
  if (flagged) {
    try {
      startupIni.WriteInteger(QLatin1String(kSystem), QLatin1String(kInUse), 0);
    } catch (const std::exception& e) {
      ShowDataError(e);
    }
  }
  return ok;
}

// startupIni is kept by reference, so the file object must outlive the box.
TfmLinearClientCreate::TfmLinearClientCreate(const QString& databaseName, TIniFile& startupIni,
                                             QWidget* owner)
    : TForm(owner), databaseName_(databaseName), startupIni_(startupIni) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  HelpContext = 1020;  // the help page of this box
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(QStringLiteral("Updating Linear Client Table\n\nPlease Wait....."), this);
  label->setAlignment(Qt::AlignCenter);
  QFont f = label->font();
  f.setBold(true);
  label->setFont(f);
  layout->addWidget(label);
  resize(320, 120);
  // The one-second single-shot timer starts on activation, which lets the box paint before the
  // blocking rebuild begins.
  Timer1 = new QTimer(this);
  Timer1->setSingleShot(true);
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, &TfmLinearClientCreate::Timer1Timer);
}

void TfmLinearClientCreate::FormActivate() {
  // Starts the timer only while no rebuild has completed and none is already pending.
  if (!completed_ && !Timer1->isActive()) Timer1->start();
}

void TfmLinearClientCreate::Timer1Timer() {
  Timer1->stop();
  completed_ = RebuildLinearClientTable(databaseName_, startupIni_, &rowsWritten_);
  // mrOk or mrAbort ends ShowModal in UpdateLinearClientTable. A box shown without a modal loop
  // closes itself instead.
  SetModalResult(completed_ ? mrOk : mrAbort);
  if (!IsModal()) Close();
}

// An error while asking the lock registry is shown and stops the command. When the flag is set but
// nobody holds the lock, only a Yes answer lets the rebuild run.
bool UpdateLinearClientTable(const QString& databaseName, TIniFile& startupIni, QWidget* owner) {
  if (LinearClientRebuildInUse(startupIni)) {
    // The flag stays set when a rebuild dies; only a live session of the
    // lock registry is really rebuilding.
    QString user;
    bool running = false;
    try {
      running = TActivityLock::HeldElsewhere(databaseName, QLatin1String(kLinearClientRebuildActivity), &user);
    } catch (const std::exception& e) {
      ShowDataError(e);
      return false;
    }
    if (running) {
      MessageDlg(LinearClientRebuildRunningText(user), mtWarning, mbOK);
      return false;
    }
    if (MessageDlg(QString::fromLatin1(kLinearClientRebuildLeftOver), mtConfirmation, mbYesNo) != mrYes) return false;
  }
  // The box lives on the stack. ShowModal returns once Timer1Timer sets the modal result.
  TfmLinearClientCreate box(databaseName, startupIni, owner);
  box.ShowModal();
  if (box.Completed()) MessageDlg(LinearClientRebuildDoneText(box.RowsWritten()), mtInformation, mbOK);
  return box.Completed();
}

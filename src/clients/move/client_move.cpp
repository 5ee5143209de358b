/*
 * Moves one person into another household inside a single TTransactionSet. MoveClientData reads
 * the person's contact row, writes it under the new key into CLIENT or DEPEND and LCLIENT, and
 * re-keys each per-person table that MoveTables lists and the set holds. It then switches CIMAGE
 * owner kinds, repoints UNDERW merge keys and deletes the old rows. Moving a dependent to a client
 * also turns its FMEMBERS rows into the new client's dependents. TfmClientMove::Work runs the move
 * once and feeds each step to the window; RunClientMove picks the mode from the old key.
 */
#include "clients/move/client_move.h"

#include <QDateTime>

#include "clients/contact_key.h"
#include "clients/images/image_container_tab.h"
#include "core/schema/catalogue.h"
#include "platform/db/db_error.h"
#include "platform/db/transaction_set.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/data_link.h"
#include "platform/ui/dialogs.h"

namespace {

// Database of the four contact tables that every move joins to its transaction.
const QString KLDS = QStringLiteral("dbKLDS");

// The columns a move copies from the person's LCLIENT row into the new
// CLIENT, DEPEND and LCLIENT rows (the client row takes all but
// Relationship and Profile, which CLIENT does not have).
const QStringList& copiedColumns() {
  // Read in this order by readPerson; insertPerson later keeps only the names the target table
  // defines.
  static const QStringList c = {
      "CustomerNo", "NameMetaCode", "LastName",    "FirstName",   "MI",          "Company",
      "CompanyMetaCode", "Address1", "Address2",   "City",        "State",       "ZipCode",
      "PlusFour",   "Aaddress1",    "Aaddress2",   "Acity",       "Astate",      "AzipCode",
      "AplusFour",  "Home",         "Office",      "OfficeExt",   "Fax",         "Cellular",
      "Pager",      "Extra1",       "Extra2",      "Email",       "Sex",         "Height",
      "Weight",     "Occupation",   "DOB",         "SSN",         "EnableGroup", "Tag",
      "PreferredPhone", "PreferredPhoneName", "Greeting", "ReportCompany", "Anniversary", "Title",
      "Relationship", "Profile",    "LastChanged", "SearchName",  "AgentName",   "AgentNo",
      "TaxId",      "IsDstAcct",    "Status",      "SocialCode",  "StateCode",   "Assistant",
      "BestCallTime", "DriversLic", "County",      "EmployDate",  "TermDate",    "GrossIncome",
      "BirthState", "TimeAtAddr"};
  return c;
}

// False when the table has no schema definition, so every column of such a table counts as
// missing.
bool hasColumn(const QString& table, const QString& column) {
  const schema::TableDef* def = schema::FindTableDef(table);
  return def && def->column(column);
}

// The person's contact row by column name: the LCLIENT row, or the source
// row of CLIENT or DEPEND when LCLIENT has none (a linear table not yet
// rebuilt must not blank the person).
QVariantMap readPerson(TTransactionSet& tr, int32_t clientId, int16_t dependentId) {
  const QStringList& cols = copiedColumns();
  // LCLIENT is tried first; the CLIENT or DEPEND row, chosen by dependentId, is read only when
  // LCLIENT has no row for the key.
  for (const QString& table : {QStringLiteral("LCLIENT"), dependentId == 0 ? QStringLiteral("CLIENT")
                                                                           : QStringLiteral("DEPEND")}) {
    QStringList select;
    // A column the table lacks is selected as a literal NULL, so result position i still belongs
    // to cols[i].
    for (const QString& c : cols) select << (hasColumn(table, c) ? c : QStringLiteral("NULL"));
    // arg fills only %1; the %t marker is left in the text for tr.
    const auto rows = tr.Select(table,
                                QStringLiteral("SELECT %1 FROM %t WHERE ClientID = ? AND DependentID = ?")
                                    .arg(select.join(QLatin1Char(','))),
                                {clientId, int(dependentId)});
    if (rows.empty()) continue;
    QVariantMap person;
    for (int i = 0; i < cols.size(); ++i) person.insert(cols[i], rows.front().value(i));
    return person;
  }
  // Neither table has the row; callers treat an empty map as a vanished person.
  return {};
}

// Inserts a contact row under (clientId, dependentId) with the values of
// the columns the table has.
void insertPerson(TTransactionSet& tr, const QString& table, int32_t clientId, int16_t dependentId,
                  const QVariantMap& values) {
  // The key columns come first and are taken from the parameters, so values must not carry
  // ClientID or DependentID as well.
  QStringList cols{QStringLiteral("ClientID"), QStringLiteral("DependentID")};
  std::vector<QVariant> args{clientId, int(dependentId)};
  for (auto it = values.cbegin(); it != values.cend(); ++it) {
    if (!hasColumn(table, it.key())) continue;
    cols << it.key();
    args.push_back(it.value());
  }
  QStringList marks;
  // One placeholder per bound value, so the marks match the column list in count.
  for (size_t i = 0; i < args.size(); ++i) marks << QStringLiteral("?");
  tr.Exec(table, QStringLiteral("INSERT INTO %t (%1) VALUES (%2)").arg(cols.join(','), marks.join(',')), args);
}

void deletePerson(TTransactionSet& tr, const QString& table, int32_t clientId, int16_t dependentId) {
  tr.Exec(table, QStringLiteral("DELETE FROM %t WHERE ClientID = ? AND DependentID = ?"),
          {clientId, int(dependentId)});
}

// The next DependentID of a household: one above the highest in LCLIENT or
// DEPEND (a dependent whose LCLIENT row is missing still holds its number).
int16_t nextDependentId(TTransactionSet& tr, int32_t clientId) {
  // Starting at 0 gives a household without dependents the number 1. MAX over no rows yields one
  // NULL row, hence the null check. With LCLIENT at 3 and DEPEND at 4 the result is 5.
  int highest = 0;
  for (const QString& table : {QStringLiteral("LCLIENT"), QStringLiteral("DEPEND")}) {
    const auto rows = tr.Select(table, QStringLiteral("SELECT MAX(DependentID) FROM %t WHERE ClientID = ? AND "
                                                      "DependentID > 0"),
                                {clientId});
    if (!rows.empty() && !rows.front().value(0).isNull()) highest = std::max(highest, rows.front().value(0).toInt());
  }
  return int16_t(highest + 1);
}

// Millisecond timestamp stored as LastChanged on promoted family members.
QString now() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); }

}  // namespace

// In mode 1, FMEMBERS rows are not re-keyed; they are read under the old key, rewritten as
// dependents and deleted further down.
std::vector<TPersonTable> MoveTables(int mode) {
  std::vector<TPersonTable> out;
  for (const TPersonTable& t : PersonTables())
    if (mode == cmClientToDependent || t.table != QLatin1String("FMEMBERS")) out.push_back(t);
  return out;
}

bool MoveClientData(int mode, int32_t newClientId, int32_t oldClientId, int16_t oldDependentId,
                    const TMoveStep& step, TContactKey* newKey) {
  // The step callback is optional, and calling an empty std::function throws, so it is checked
  // first.
  auto show = [&step](const QString& text, int position) {
    if (step) step(text, position);
  };
  const std::vector<TPersonTable> rekeyed = MoveTables(mode);
  TTransactionSet tr;
  // These four are always joined because the move writes them directly. Per-person tables join
  // only when their file exists; the rest are skipped later through HasTable.
  for (const char* t : {"CLIENT", "DEPEND", "LCLIENT", "FMEMBERS"}) tr.AddTable(KLDS, QLatin1String(t));
  for (const TPersonTable& t : rekeyed)
    if (PersonTableExists(t)) tr.AddTable(t.database, t.table);
  // Started before the first read, so the checks and the writes see the same transaction.
  tr.Start();

  int16_t newDependentId = 0;
  if (mode == cmClientToDependent) {
    // A client always has DependentID 0, whatever the caller passed; the re-key below matches on
    // this value.
    oldDependentId = 0;
    show(QStringLiteral("Checking For Dependendents"), 0);
    // Any dependent of the old client stops the move. It rolls back and returns false before
    // anything is written.
    if (!tr.Select(QStringLiteral("DEPEND"),
                   QStringLiteral("SELECT ClientID FROM %t WHERE ClientID = ? AND DependentID > 0 LIMIT 1"),
                   {oldClientId})
             .empty()) {
      tr.Rollback();
      return false;
    }
    show(QStringLiteral("Getting New Dependent ID"), 0);
    // Taken from the receiving household before the new rows are inserted.
    newDependentId = nextDependentId(tr, newClientId);
    show(QStringLiteral("Retrieving Client Data"), 5);
    const QVariantMap person = readPerson(tr, oldClientId, 0);
    if (person.isEmpty()) DatabaseError(QString::fromLatin1(kMovePersonNotFound));
    show(QStringLiteral("Copying Client To New Dependent"), 15);
    // The same values go to DEPEND and LCLIENT; insertPerson drops any column a table lacks.
    insertPerson(tr, QStringLiteral("DEPEND"), newClientId, newDependentId, person);
    show(QStringLiteral("Updating LCLIENT Table"), 25);
    insertPerson(tr, QStringLiteral("LCLIENT"), newClientId, newDependentId, person);
  } else {
    // In this mode newDependentId stays 0, so the person becomes (newClientId, 0).
    show(QStringLiteral("Adding New Client Records"), 0);
    show(QStringLiteral("Retrieving Dep/Empl. Data Fields"), 20);
    const QVariantMap person = readPerson(tr, oldClientId, oldDependentId);
    if (person.isEmpty()) DatabaseError(QString::fromLatin1(kMovePersonNotFound));
    show(QStringLiteral("Copying Dependent/Employee To Client Record"), 25);
    insertPerson(tr, QStringLiteral("CLIENT"), newClientId, 0, person);
    show(QStringLiteral("Updating LCLIENT Table"), 30);
    insertPerson(tr, QStringLiteral("LCLIENT"), newClientId, 0, person);
  }

  // Progress starts at 34 and rises by 3 for each present table, capped at 100. Ten tables show 34
  // to 61 and leave 64 for the removal steps.
  int position = 34;
  for (const TPersonTable& t : rekeyed) {
    if (!tr.HasTable(t.table)) continue;
    show(QStringLiteral("Updating %1 Table").arg(t.table), position);
    // Every row under the old key is moved to the person's new key.
    tr.Exec(t.table,
            QStringLiteral("UPDATE %t SET ClientID = ?, DependentID = ? WHERE ClientID = ? AND DependentID = ?"),
            {newClientId, int(newDependentId), oldClientId, int(oldDependentId)});
    position = std::min(position + 3, 100);
  }
  // The person's own containers carry the owner kind, which changes with the
  // move (client to dependent or back); product containers keep theirs.
  if (tr.HasTable(QStringLiteral("CIMAGE"))) {
    // Runs after the re-key, so the WHERE uses the new key; only rows still carrying the old owner
    // kind flip.
    const int from = mode == cmClientToDependent ? kImageOwnerClient : kImageOwnerDependent;
    const int to = mode == cmClientToDependent ? kImageOwnerDependent : kImageOwnerClient;
    tr.Exec(QStringLiteral("CIMAGE"),
            QStringLiteral("UPDATE %t SET FileType = ? WHERE ClientID = ? AND DependentID = ? AND FileType = ?"),
            {to, newClientId, int(newDependentId), from});
  }
  // Tracking letters merged for the person, on anyone's product, follow too.
  if (tr.HasTable(QStringLiteral("UNDERW")))
    tr.Exec(QStringLiteral("UNDERW"),
            QStringLiteral("UPDATE %t SET MergeClientID = ?, MergeDependentID = ? "
                           "WHERE MergeClientID = ? AND MergeDependentID = ?"),
            {newClientId, int(newDependentId), oldClientId, int(oldDependentId)});

  // Old rows are deleted only after every re-key, within the same transaction.
  if (mode == cmClientToDependent) {
    show(QStringLiteral("Removing Client"), position);
    deletePerson(tr, QStringLiteral("CLIENT"), oldClientId, 0);
    deletePerson(tr, QStringLiteral("LCLIENT"), oldClientId, 0);
  } else {
    // The dependent's family members become the new client's dependents,
    // written by the rules of every DEPEND writer (name codes, SearchName,
    // their LCLIENT rows).
    show(QStringLiteral("Promoting Family Members As Dependents"), position);
    // Sorted by name, so DependentIDs follow alphabetical order: Adams gets 1 and Baker gets 2.
    const auto members = tr.Select(
        QStringLiteral("FMEMBERS"),
        QStringLiteral("SELECT LastName, FirstName, MI, Address1, Address2, City, State, ZipCode, PlusFour, Sex, "
                       "DOB, SSN FROM %t WHERE ClientID = ? AND DependentID = ? ORDER BY LastName, FirstName"),
        {oldClientId, int(oldDependentId)});
    // Numbering starts at 1 because the new client number has no dependents yet.
    int16_t n = 1;
    for (const QVariantList& m : members) {
      const QString last = m.value(0).toString(), first = m.value(1).toString(), mi = m.value(2).toString();
      // Greeting takes the first name, NameMetaCode the Soundex of the last name, and SearchName
      // is cut to 40 characters.
      QVariantMap dep{{"LastName", m.value(0)},
                      {"FirstName", m.value(1)},
                      {"MI", m.value(2)},
                      {"NameMetaCode", Soundex(last)},
                      {"Address1", m.value(3)},
                      {"Address2", m.value(4)},
                      {"City", m.value(5)},
                      {"State", m.value(6)},
                      {"ZipCode", m.value(7)},
                      {"PlusFour", m.value(8)},
                      {"Greeting", m.value(1)},
                      {"Sex", m.value(9)},
                      {"DOB", m.value(10)},  // no birth date stays no date
                      {"SSN", m.value(11)},
                      {"LastChanged", now()},
                      {"ReportCompany", 0},
                      {"PreferredPhoneName", QStringLiteral("Home")},
                      {"Status", QStringLiteral("A")},
                      {"StateCode", QStringLiteral("2")},
                      {"BestCallTime", QStringLiteral("AM")},
                      {"EnableGroup", 0},
                      {"Profile", QStringLiteral("None")},
                      {"SearchName", DependSearchName(QString(), last, first, mi).left(40)}};
      insertPerson(tr, QStringLiteral("DEPEND"), newClientId, n, dep);
      insertPerson(tr, QStringLiteral("LCLIENT"), newClientId, n, dep);
      ++n;
    }
    show(QStringLiteral("Removing Dependent"), position);
    // Removes the old dependent's own rows and then its family members, whose data now lives in
    // the new DEPEND rows.
    deletePerson(tr, QStringLiteral("DEPEND"), oldClientId, oldDependentId);
    deletePerson(tr, QStringLiteral("LCLIENT"), oldClientId, oldDependentId);
    show(QStringLiteral("Removing Family Members"), position);
    deletePerson(tr, QStringLiteral("FMEMBERS"), oldClientId, oldDependentId);
  }
  // Reached only when every step above has run.
  tr.Commit();
  // Final report: empty text with the bar at 100.
  show(QString(), 100);
  // Mode 1 reports DependentID 0.
  if (newKey) *newKey = TContactKey{newClientId, newDependentId};
  return true;
}

// ------------------------------------------------------------------ window

TfmClientMove::TfmClientMove(QWidget* owner)
    : TStepWindow(owner, "fmClientMove", QString::fromLatin1(kMovingClientCaption), "Label1", kClientMoveHelpContext) {
  setToolTip(QStringLiteral("Working.....Please Wait"));
  // Label1 is the same widget as the step window's StepLabel.
  Label1 = StepLabel;
}

bool TfmClientMove::Work() {
  TBusyCursor busy;
  try {
    TContactKey key;
    // Tag selects the mode; each step text and position goes straight to ShowStep.
    const bool moved = MoveClientData(
        Tag, NewClientID, OldClientID, OldDependentID,
        [this](const QString& text, int position) { ShowStep(text, position); }, &key);
    // The busy cursor is restored before any message box on every path.
    busy.Restore();
    // False comes only from the existing-dependents check.
    if (!moved) {
      MessageDlg(QString::fromLatin1(kCannotMoveWithDependents), mtWarning, mbOK);
      return false;
    }
    // Overwrites the value the opener set with the number the move actually used.
    NewDependentID = key.DependentID;
    MessageDlg(QString::fromLatin1(kMoveCompleted), mtInformation, mbOK);
    return true;
  } catch (const std::exception& e) {
    busy.Restore();
    ShowDataError(e);  // nothing was changed
    return false;
  }
}

void RunClientMove(QWidget* owner, TContactKey newOwner, TContactKey oldKey) {
  auto* w = CreateForm<TfmClientMove>(owner);
  // A DependentID of 0 marks a client, which moves to a dependent; anything else is promoted to a
  // client.
  w->Tag = oldKey.DependentID == 0 ? cmClientToDependent : cmDependentToClient;
  w->NewClientID = newOwner.ClientID;
  w->NewDependentID = newOwner.DependentID;
  w->OldClientID = oldKey.ClientID;
  w->OldDependentID = oldKey.DependentID;
  // Execute shows the window and runs Work; the form is freed afterwards whatever the result.
  w->Execute();
  w->Free();
}

/*
 * Creates one client from the current row of a mailing-list table. It draws the next client
 * number, appends a CLIENT row built from the list row's name, address, phone and other columns,
 * lets UpdateLClient add the linear row, and appends one CNOTE note holding the row's Comments.
 * The three target tables each run a batch that starts before the first append and is committed
 * only after the last post, so an engine error cancels any open row and rolls every batch back.
 * The function returns the new number, or 0 after showing the error.
 */
#include "correspondence/mailing/lead_convert.h"

#include <QDateTime>

#include "clients/contact_key.h"
#include "clients/linear_client.h"
#include "platform/db/db_error.h"
#include "platform/db/table.h"
#include "platform/format/format.h"
#include "platform/ui/dialogs.h"

int CopyLeadToClient(TDataSet& lead, TLeadTargets& to) {
  auto src = [&](const char* n) { return lead.FieldByName(QLatin1String(n))->AsString(); };
  int id = 0;
  try {
    // The number is drawn before the batches start, so a later rollback does not give it back.
    id = NextClientID(to.clientid);
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    return 0;
  }
  // The client, its linear row and its note go in together or not at all.
  TTable* tables[] = {&to.client, &to.lclient, &to.cnote};
  try {
    for (TTable* t : tables) t->StartBatch();
    TTable& c = to.client;
    c.Append();
    auto set = [&](const char* col, const QString& v) { c.FieldByName(QLatin1String(col))->setAsString(v); };
    c.FieldByName(QStringLiteral("ClientID"))->setAsInteger(id);
    c.FieldByName(QStringLiteral("DependentID"))->setAsInteger(0);
    // These columns have the same names in both tables and are copied as text.
    for (const char* n : {"LastName", "FirstName", "MI", "Title", "Greeting", "Company"}) set(n, src(n));
    set("SearchName", ClientSearchName(false, src("Company"), src("LastName"), src("FirstName"), src("MI")));
    for (const char* n : {"Address1", "Address2", "City", "State", "ZipCode", "PlusFour"}) set(n, src(n));
    set("Home", src("PhoneHome"));
    set("Office", src("PhoneOffice"));
    set("Fax", src("PhoneFax"));
    TField* dob = lead.FieldByName(QStringLiteral("DOB"));
    // An empty or invalid birth date leaves the client's DOB unset instead of writing a bad date.
    if (!dob->IsNull() && dob->AsDate().isValid()) c.FieldByName(QStringLiteral("DOB"))->setAsDate(dob->AsDate());
    for (const char* n : {"SSN", "Email", "Tag"}) set(n, src(n));
    set("PreferredPhone", src("PhoneHome"));
    set("PreferredPhoneName", QStringLiteral("Home"));
    set("NameMetaCode", Soundex(src("LastName")));
    set("CompanyMetaCode", Soundex(src("Company")));
    // These flags are set false explicitly on every new client.
    for (const char* n : {"EnableGroup", "ReportCompany", "PrintAltAddress"})
      c.FieldByName(QLatin1String(n))->setAsBoolean(false);
    // One timestamp serves both LastChanged and the note's description, so the two match.
    const QDateTime now = QDateTime::currentDateTime();
    c.FieldByName(QStringLiteral("LastChanged"))->setAsDateTime(now);
    set("Status", QStringLiteral("A"));
    c.Post();
    // Runs only after the client row has been posted, in insert mode.
    UpdateLClient(c, to.lclient, ulInsert);

    TTable& n = to.cnote;
    n.Append();
    n.FieldByName(QStringLiteral("ClientID"))->setAsInteger(id);
    n.FieldByName(QStringLiteral("DependentID"))->setAsInteger(0);
    n.FieldByName(QStringLiteral("NoteDesc"))
        ->setAsString(FormatDateTime(QStringLiteral("ddddd tt"), now));
    n.FieldByName(QStringLiteral("NoteText"))->setAsString(src("Comments"));
    n.Post();
    // Committed only after all three rows have been posted.
    for (TTable* t : tables) t->CommitBatch();
    return id;
  } catch (const EDatabaseError& e) {
    for (TTable* t : tables) {
      try {
        // A row left in edit or insert is cancelled before its table's batch is rolled back.
        // Database errors during this cleanup are swallowed so that every table still gets its
        // rollback.
        if (t->State() == dsEdit || t->State() == dsInsert) t->Cancel();
        t->RollbackBatch();
      } catch (const EDatabaseError&) {
      }
    }
    MessageDlg(e.Message(), mtError, mbOK);
    return 0;
  }
}

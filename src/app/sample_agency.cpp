/*
 * Starts the whole program on a fresh program folder and fills its databases with a small, fixed
 * agency. StartWholeProgram lays out the folder, marks this workstation's setup as chosen in the
 * registry, then creates and shows the main window. It then runs the timer-driven second half of
 * start-up at once. SeedSampleAgency writes through TTable into the databases that start-up
 * opened. It writes clients and dependents first, then the last-used client number and the LCLIENT
 * rebuild, then agents, companies, products and activities.
 */
#include "app/sample_agency.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QTime>
#include <QVariant>
#include <vector>
#include <utility>

#include "app/wiring.h"
#include "clients/contact_key.h"
#include "clients/linear_client.h"
#include "core/main/main_window.h"
#include "core/startup/app_state.h"
#include "core/startup/install_layout.h"
#include "platform/db/table.h"
#include "platform/win/registry.h"

TfmMain* StartWholeProgram(const QString& home, QString* error) {
  qputenv("CORVANTA_HOME", QFile::encodeName(home));
  const TInstallResult installed = InstallProgramFolder(home);
  if (!installed.ok) {
    if (error) *error = installed.error;
    return nullptr;
  }
  {
    // A workstation that has chosen its method: no first-run question.
    TRegistry reg;
    // Both values are written as 0 whatever the key held before, so a rerun on the same folder
    // still skips the first-run question.
    if (reg.OpenKey(QString::fromLatin1(kInitializeKey), true)) {
      reg.WriteInteger(QStringLiteral("Method"), 0);
      reg.WriteInteger(QStringLiteral("Setup"), 0);
    }
  }
  auto* main = new TfmMain;
  fmMain = main;
  // A false return means start-up stopped early. The window is deleted, and the reason is stored
  // only when the caller passed a place for it.
  if (!main->FormCreate()) {
    if (error) *error = QStringLiteral("start-up stopped before the databases");
    delete main;
    return nullptr;
  }
  RegisterAllCommands(*main);
  main->show();
  // Lets the window paint and its pending events run before the rest of start-up is driven by
  // hand.
  QApplication::processEvents();
  // The rest of start-up, which the frame's timer runs once it is painted.
  if (!main->StartupComplete()) main->SystemInitializationTimerTimer();
  // Checked again because the direct call can also stop short.
  if (!main->StartupComplete()) {
    if (error) *error = QStringLiteral("start-up did not complete");
    delete main;
    return nullptr;
  }
  return main;
}

namespace {

using TValues = std::vector<std::pair<const char*, QVariant>>;

// Appends one record to the named table and sets only the listed fields. Unlike the set lambda in
// SeedSampleAgency, it does not look first for whether the field exists.
void add(const char* database, const char* table, const TValues& values) {
  TTable t;
  t.setDatabaseName(QLatin1String(database));
  t.setTableName(QLatin1String(table));
  t.Open();
  t.Append();
  for (const auto& [field, value] : values) t.FieldByName(QLatin1String(field))->setValue(value);
  t.Post();
  t.Close();
}

// One person of the sample. Dependent 0 is the client's own record and any other number is a
// dependent. The date of birth is ISO text and is empty for the business.
struct TPerson {
  int client;
  int dependent;
  const char* last;
  const char* first;
  const char* company;
  const char* relationship;
  const char* dob;
  const char* phone;
};

}  // namespace

void SeedSampleAgency(TfmMain& main) {
  const char* street[] = {"114 Larkspur Lane", "2250 Harbor View Dr", "87 Orchard Street"};
  const char* city[] = {"Springfield", "Riverton", "Fairview"};
  const TPerson people[] = {
      {1, 0, "Whitfield", "Eleanor", "", "", "1961-04-12", "217-555-0142"},
      {1, 1, "Whitfield", "Thomas", "", "Spouse", "1958-09-30", "217-555-0142"},
      {1, 2, "Whitfield", "Grace", "", "Daughter", "1994-02-17", "217-555-0187"},
      {2, 0, "Okafor", "Daniel", "", "", "1975-11-03", "309-555-0110"},
      {2, 1, "Okafor", "Amara", "", "Spouse", "1978-06-21", "309-555-0110"},
      {3, 0, "", "", "Birchwood Dental Group", "", "", "618-555-0199"},
      {3, 1, "Lindqvist", "Maria", "Birchwood Dental Group", "Employee", "1983-01-09", "618-555-0123"},
      {3, 2, "Ramos", "Julian", "Birchwood Dental Group", "Employee", "1990-08-14", "618-555-0124"},
  };
  for (const TPerson& p : people) {
    // Households are numbered 1 to 3, so client minus one indexes street and city. The same value
    // builds the zip code: client 2 gives house 1 and "62702".
    const int house = p.client - 1;
    const QString last = QLatin1String(p.last), first = QLatin1String(p.first), company = QLatin1String(p.company);
    // Only client 3's own record is a business; its employees are stored as dependents of it.
    const bool business = p.client == 3 && p.dependent == 0;
    // Client records get ClientSearchName and go to CLIENT; dependents get DependSearchName and go
    // to DEPEND.
    const QString search = p.dependent == 0 ? ClientSearchName(business, company, last, first, QString())
                                            : DependSearchName(company, last, first, QString());
    TTable t;
    t.setDatabaseName(QStringLiteral("dbKLDS"));
    t.setTableName(QLatin1String(p.dependent == 0 ? "CLIENT" : "DEPEND"));
    t.Open();
    t.Append();
    // FindField returns null for a field the table lacks, and such a field is skipped. This lets
    // CLIENT and DEPEND share one list of fields.
    auto set = [&t](const char* field, const QVariant& v) {
      if (TField* f = t.FindField(QLatin1String(field))) f->setValue(v);
    };
    set("ClientID", p.client);
    set("DependentID", p.dependent);
    set("LastName", last);
    set("FirstName", first);
    set("Company", company);
    set("Address1", QLatin1String(street[house]));
    set("City", QLatin1String(city[house]));
    set("State", QStringLiteral("IL"));
    set("ZipCode", QStringLiteral("6270%1").arg(house + 1));
    set("Home", QLatin1String(p.phone));
    set("PreferredPhone", QLatin1String(p.phone));
    set("PreferredPhoneName", QStringLiteral("Home"));
    set("Email", first.isEmpty() ? QStringLiteral("office@birchwood.example")
                                 : (first + QLatin1Char('.') + last + QStringLiteral("@example.com")).toLower());
    set("Sex", p.dependent == 0 && p.client == 1 ? QStringLiteral("F") : QStringLiteral("M"));
    // The business has no birth date, so DOB is left unset rather than given an invalid date.
    if (*p.dob) set("DOB", QDate::fromString(QLatin1String(p.dob), Qt::ISODate));
    set("EnableGroup", business);
    set("ReportCompany", business);
    set("Relationship", QLatin1String(p.relationship));
    set("Status", QStringLiteral("A"));
    set("SearchName", search);
    set("NameMetaCode", Soundex(last));
    set("CompanyMetaCode", Soundex(company));
    set("AgentName", QStringLiteral("Morgan Hale"));
    set("LastChanged", QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
    t.Post();
    t.Close();
  }
  TTable ids;
  ids.setDatabaseName(QStringLiteral("dbKLDS"));
  ids.setTableName(QStringLiteral("CLIENTID"));
  ids.Open();
  // CLIENTID holds one row: it is added when the table is empty and edited otherwise. The value 3
  // matches the highest ClientID seeded above.
  if (ids.RecordCount() == 0) ids.Append(); else ids.Edit();
  ids.FieldByName(QStringLiteral("LastClientID"))->setValue(3);
  ids.Post();
  ids.Close();
  // LCLIENT is rebuilt from the records just written, and only when the main window has its
  // start-up settings file.
  if (main.StartupIni()) RebuildLinearClientTable(QStringLiteral("dbKLDS"), *main.StartupIni());

  // Two agents; Morgan Hale is the agent named on the clients, policies, annuity and activities.
  add("dbKLDS", "COMAGENT", {{"Name", QStringLiteral("Morgan Hale")}, {"Company", QStringLiteral("Hale Financial")},
                             {"AgentNo", QStringLiteral("MH-1042")}, {"City", QStringLiteral("Springfield")},
                             {"State", QStringLiteral("IL")}});
  add("dbKLDS", "COMAGENT", {{"Name", QStringLiteral("Priya Natarajan")}, {"Company", QStringLiteral("Hale Financial")},
                             {"AgentNo", QStringLiteral("PN-2207")}, {"City", QStringLiteral("Riverton")},
                             {"State", QStringLiteral("IL")}});
  // These company names are the ones the policy, annuity and stock records below refer to.
  for (const char* name : {"Great Lakes Mutual Life", "Prairie State Annuity Co.", "Northstar Funds"})
    add("dbKLDS", "COMPANY", {{"Name", QLatin1String(name)}, {"City", QStringLiteral("Chicago")}, {"State", QStringLiteral("IL")}});

  // seq is the SequenceNo of a holding within its client and dependent.
  struct TPolicy {
    int client, dependent, seq;
    const char *number, *company, *plan, *type;
    double premium;
    int face;
  };
  const TPolicy policies[] = {
      {1, 0, 1, "GL-4471920", "Great Lakes Mutual Life", "Term 20", "Term Life", 1260.00, 500000},
      {1, 1, 1, "GL-4471921", "Great Lakes Mutual Life", "Whole Life", "Whole Life", 3480.00, 250000},
      {2, 0, 1, "GL-5590013", "Great Lakes Mutual Life", "Universal Life", "Universal Life", 2400.00, 400000},
      {3, 0, 1, "GL-7702110", "Great Lakes Mutual Life", "Group Dental", "Group Health", 9600.00, 0},
  };
  // The premium is stored as annual, with a monthly modal amount of one twelfth of it: 1260.00
  // gives 105.00.
  for (const TPolicy& p : policies)
    add("dbKLDS", "POLICY", {{"ClientID", p.client}, {"DependentID", p.dependent}, {"SequenceNo", p.seq},
                             {"Number", QLatin1String(p.number)}, {"Company", QLatin1String(p.company)},
                             {"PlanName", QLatin1String(p.plan)}, {"ProductType", QLatin1String(p.type)},
                             {"AnnualPremium", p.premium}, {"ModalPremium", p.premium / 12}, {"Mode", QStringLiteral("Monthly")},
                             {"FaceAmount", p.face}, {"IssueDate", QDate(2019, 5, 1)}, {"Status", QStringLiteral("A")},
                             {"AgentName", QStringLiteral("Morgan Hale")}});
  // SequenceNo 2, because client 1's own record already holds policy 1. The stock below follows
  // the same rule for client 2.
  add("dbKLDS", "ANNUITY", {{"ClientID", 1}, {"DependentID", 0}, {"SequenceNo", 2}, {"Number", QStringLiteral("PSA-208817")},
                            {"Company", QStringLiteral("Prairie State Annuity Co.")}, {"ProductType", QStringLiteral("Fixed Annuity")},
                            {"TxDate", QDate(2020, 1, 15)}, {"CurrentValue", 84250.00}, {"AsOf", QDate(2024, 2, 29)},
                            {"CurrentRate", 4.1}, {"Status", QStringLiteral("A")}, {"SubType", QStringLiteral("F")},
                            {"AgentName", QStringLiteral("Morgan Hale")}});
  add("dbKLDS", "STOCK", {{"ClientID", 2}, {"DependentID", 0}, {"SequenceNo", 2}, {"Number", QStringLiteral("NSF-33019")},
                          {"Company", QStringLiteral("Northstar Funds")}, {"ProductType", QStringLiteral("Growth Fund")},
                          {"TxDate", QDate(2021, 6, 1)}, {"CurrentPrice", 42.18}, {"CurrentValue", 31635.00},
                          {"AsOf", QDate(2024, 2, 29)}, {"AgentName", QStringLiteral("Priya Natarajan")}});

  // Activity dates count from today, so the three activities fall on today and the next two days.
  const QDate today = QDate::currentDate();
  struct TActivity {
    int client, days, hour;
    const char* text;
    const char* notes;  // an activity with notes is listed in bold
  };
  const TActivity activities[] = {{1, 0, 10, "Annual policy review", "{\\rtf1 Bring the beneficiary forms.}"},
                                  {2, 1, 14, "Discuss college savings", nullptr},
                                  {3, 2, 9, "Group renewal meeting", nullptr}};
  for (const TActivity& a : activities) {
    TValues values = {{"ADate", today.addDays(a.days)}, {"ATime", QTime(a.hour, 0)}, {"ClientID", a.client},
                      {"DependentID", 0}, {"AType", 1}, {"Description", QLatin1String(a.text)},
                      {"Duration", 60}, {"Priority", 2}, {"Status", 0}};
    // Notes are added only when present and are stored as the bytes of the RTF text.
    if (a.notes) values.push_back({"Notes", QByteArray(a.notes)});
    // Activities go to dbCONTACT, while every other sample record goes to dbKLDS.
    add("dbCONTACT", "ACTIVITY", values);
  }
}

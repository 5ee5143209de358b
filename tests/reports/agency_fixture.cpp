/*
 * Builds a small agency on temporary folders before each test and removes the database aliases
 * after it. SetUp registers the dbSYS and dbKLDS aliases and the private folder, installs the
 * system tables and names the agency. It then creates the data tables from the schema catalogue
 * and fills them through add, which opens a table by name and appends one row per call. The
 * helpers person and policy, and the lambdas inside SetUp, only shape field maps for add. pdfText
 * and pdfPages read the produced PDF files through the external pdftotext and pdfinfo tools.
 */
#include "agency_fixture.h"

#include <QDir>
#include <QRegularExpression>

#include "core/schema/catalogue.h"
#include "core/schema/create_tables.h"
#include "core/startup/install_layout.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

namespace {

// Writes one person to LCLIENT, and to CLIENT when did is 0 or DEPEND otherwise; person(3, 1,
// "Bob", "", "Carter") therefore lands in LCLIENT and DEPEND with SearchName "Carter, Bob".
void person(int cid, int did, const char* first, const char* mi, const char* last, const char* company = "",
            bool business = false) {
  QVariantMap v{{"ClientID", cid}, {"DependentID", did}, {"FirstName", first}, {"MI", mi},
                {"LastName", last},  {"Company", company},  {"EnableGroup", business}};
  QString search = QStringLiteral("%1, %2").arg(QLatin1String(last), QLatin1String(first));
  // A business is searched by its company name instead of "Last, First", so person 4 gets "Widget
  // Works".
  if (business) search = QLatin1String(company);
  v.insert("SearchName", search);
  AgencyFixture::add("LCLIENT", v);
  AgencyFixture::add(did == 0 ? "CLIENT" : "DEPEND", v);
}

// AnnualPremium is twelve times the modal premium whatever the mode, so A300 with an annual 500
// stores 6000. AppDate is 30 days before the issue date, and PlanName is "Plan " plus the number.
void policy(int cid, int did, int seq, const char* company, const char* type, const char* number, const char* mode,
            double modal, const QDate& issue, bool commission = true, bool cancelled = false, double addl = 0,
            double lump = 0) {
  AgencyFixture::add("POLICY", {{"ClientID", cid}, {"DependentID", did}, {"SequenceNo", seq}, {"Company", company},
                                {"ProductType", type}, {"Number", number}, {"Mode", mode}, {"ModalPremium", modal},
                                {"AnnualPremium", modal * 12}, {"AddlSum", addl}, {"LumpSum", lump},
                                {"IssueDate", issue}, {"AppDate", issue.addDays(-30)}, {"Commission", commission},
                                {"Cancelled", cancelled}, {"PlanName", QStringLiteral("Plan %1").arg(number)}});
}

}  // namespace

// The aliases and the private folder must be set before any TTable below opens a table by its
// alias name.
void AgencyFixture::SetUp() {
  sysDir = dir.mkdir("sys");
  dataDir = dir.mkdir("data");
  privDir = dir.mkdir("priv");
  Session.AddAlias("dbSYS", sysDir);
  Session.AddAlias("dbKLDS", dataDir);
  Session.setPrivateDir(privDir);
  InstallSystemTables(sysDir);
  {
    // The first AGENT row gets the agency name that the report headers print.
    TTable agent;
    agent.setDatabaseName("dbSYS");
    agent.setTableName("AGENT");
    agent.Open();
    agent.First();
    agent.Edit();
    agent.FieldByName("Name")->setAsString("Pat Agency");
    agent.Post();
  }
  // Creates each data table from its catalogue definition; the creation result r is not examined.
  for (const char* t : {"CLIENT", "DEPEND", "LCLIENT", "POLICY", "PCOMM", "ANNUITY", "ACOMM", "ADEPOSIT", "PPAY",
                        "COMAGENT", "COMPANY"}) {
    schema::CreateResult r;
    schema::EnsureTable("dbKLDS", *schema::FindTableDef(t), r);
  }
  // The audit test expects the company list to hold exactly these three companies.
  for (const char* a : {"Jones", "Smith"}) add("COMAGENT", {{"Name", a}});
  for (const char* c : {"Acme Life", "Beta Insurance", "Zeta Mutual"}) add("COMPANY", {{"Name", c}});

  // Client 3 has both a main record and dependent 1; client 4 is a business with empty personal
  // names.
  person(1, 0, "John", "Q", "Public");
  person(2, 0, "Alice", "B", "Carter");
  person(3, 0, "Carl", "", "Carter");
  person(3, 1, "Bob", "", "Carter");
  person(4, 0, "", "", "", "Widget Works", true);

  // Policies (commission date of the tests: 6/15/2004).
  policy(1, 0, 1, "Acme Life", "Term", "A100", "Monthly", 100, QDate(2003, 6, 1));
  policy(2, 0, 1, "Beta Insurance", "Whole Life", "B200", "Quarterly", 250, QDate(2003, 12, 10), true, false, 1000);
  policy(3, 1, 1, "Acme Life", "Term", "A300", "Annual", 500, QDate(1993, 6, 1), true, false, 0, 200);
  policy(4, 0, 1, "Zeta Mutual", "Term", "Z400", "Semi-Annual", 80, QDate(2004, 1, 5));
  policy(1, 0, 2, "Acme Life", "Term", "A500", "Monthly", 60, QDate(2002, 2, 1), true, true);   // cancelled
  policy(2, 0, 2, "Acme Life", "Term", "A600", "Monthly", 70, QDate(2002, 3, 1));               // Jones only
  policy(3, 0, 1, "Acme Life", "Term", "A700", "Monthly", 90, QDate(2004, 7, 1));               // issued later
  policy(4, 0, 2, "Zeta Mutual", "Term", "Z800", "Monthly", 40, QDate(2002, 5, 1), false);      // no commission
  // Client 9 has no person rows, and this policy has an empty number.
  policy(9, 0, 1, "Beta Insurance", "Term", "", "Monthly", 30, QDate(2002, 1, 1), false);       // no number, no contact

  // Fills one PCOMM split: the key fields go in first, then the rate fields of more, where a
  // duplicate key in more replaces the base value.
  auto split = [](int cid, int did, int seq, const char* agent, double s, const QVariantMap& more) {
    QVariantMap v{{"ClientID", cid}, {"DependentID", did}, {"SequenceNo", seq}, {"Agent", agent}, {"Split", s}};
    for (auto it = more.begin(); it != more.end(); ++it) v.insert(it.key(), it.value());
    add("PCOMM", v);
  };
  split(1, 0, 1, "Smith", 100, {{"C_y1", 50}, {"C_y2", 10}});
  split(2, 0, 1, "Smith", 50,
        {{"C_y1", 60}, {"AddlSumPct", 5}, {"Annualize", true}, {"AdvanceRate", 75}, {"FlatRate", 25},
         {"Override", true}, {"OverrideMethod", "C"}, {"Or_y1", 10}, {"OrAddlSum_y1", 2}});
  // B200 is split half and half between Smith and Jones; only Smith's half carries the override
  // rates.
  split(2, 0, 1, "Jones", 50, {{"C_y1", 60}});
  // A300 was issued in 1993 and has rates only for year 10 and beyond.
  split(3, 1, 1, "Smith", 100, {{"C_y10", 3}, {"C_y10plus", 2}, {"Ls_y10plus", 1}});
  split(4, 0, 1, "Smith", 100, {{"C_y1", 40}});
  split(1, 0, 2, "Smith", 100, {{"C_y1", 40}});
  split(2, 0, 2, "Jones", 100, {{"C_y1", 40}});
  split(3, 0, 1, "Smith", 100, {{"C_y1", 40}});
  split(4, 0, 2, "Smith", 100, {{"C_y1", 40}});

  // Premium payments of May and June 2004.
  add("PPAY", {{"Number", "A100"}, {"DateRecv", QDate(2004, 6, 3)}, {"Amount", 100}, {"DateEntered", QDateTime(QDate(2004, 6, 3), QTime(9, 0))}});
  add("PPAY", {{"Number", "A100"}, {"DateRecv", QDate(2004, 5, 3)}, {"Amount", 100}, {"DateEntered", QDateTime(QDate(2004, 5, 3), QTime(9, 0))}});
  add("PPAY", {{"Number", "A300"}, {"DateRecv", QDate(2004, 6, 2)}, {"Amount", 250}, {"DateEntered", QDateTime(QDate(2004, 6, 2), QTime(9, 0))}});
  add("PPAY", {{"Number", "A300"}, {"DateRecv", QDate(2004, 6, 20)}, {"Amount", 250}, {"DateEntered", QDateTime(QDate(2004, 6, 20), QTime(9, 0))}});
  // PPAY rows refer to policies by Number, not by client keys. A300 has two June payments, and
  // B200 has only a March one.
  add("PPAY", {{"Number", "B200"}, {"DateRecv", QDate(2004, 3, 10)}, {"Amount", 250}, {"DateEntered", QDateTime(QDate(2004, 3, 10), QTime(9, 0))}});

  // Fixed annuities with their deposits.
  auto annuity = [](int cid, int did, int seq, const char* company, const char* number, const char* status) {
    // Every annuity has product type Fixed; Status is "A" for X1 and Z3 and "S" for Y2.
    add("ANNUITY", {{"ClientID", cid}, {"DependentID", did}, {"SequenceNo", seq}, {"Company", company},
                    {"Number", number}, {"Status", status}, {"ProductType", "Fixed"}});
  };
  annuity(1, 0, 5, "Acme Life", "X1", "A");
  annuity(2, 0, 5, "Beta Insurance", "Y2", "S");
  annuity(3, 1, 5, "Zeta Mutual", "Z3", "A");
  // X1 pays 4% in year 1, 1% in year 2 and 0.5% from year 10. The Z3 row has a 40% split with a 1%
  // override.
  add("ACOMM", {{"ClientID", 1}, {"DependentID", 0}, {"SequenceNo", 5}, {"Agent", "Smith"}, {"Split", 100},
                {"C_y1", 4}, {"C_y2", 1}, {"C_y10plus", 0.5}, {"Override", false}});
  add("ACOMM", {{"ClientID", 2}, {"DependentID", 0}, {"SequenceNo", 5}, {"Agent", "Smith"}, {"Split", 100}, {"C_y1", 4}});
  add("ACOMM", {{"ClientID", 3}, {"DependentID", 1}, {"SequenceNo", 5}, {"Agent", "Smith"}, {"Split", 40},
                {"C_y1", 5}, {"Override", true}, {"Or_y1", 1}});
  auto deposit = [](int cid, int did, int seq, const QDate& d, const char* mode, double amount) {
    add("ADEPOSIT", {{"ClientID", cid}, {"DependentID", did}, {"SequenceNo", seq}, {"DepositDate", d},
                     {"Mode", mode}, {"Amount", amount}});
  };
  // Against the tests' commission date of 6/15/2004, the 3/15 and 6/1 deposits fall in the first
  // year. The 6/15/2003 deposit is 366 days old because 2004 has a February 29.
  deposit(1, 0, 5, QDate(2004, 3, 15), "Quarterly", 1000);
  deposit(1, 0, 5, QDate(2004, 6, 1), "Single Deposit", 5000);
  // A withdrawal is stored as a negative amount.
  deposit(1, 0, 5, QDate(2004, 5, 1), "Withdrawal", -500);
  deposit(1, 0, 5, QDate(2003, 6, 15), "Annual", 2000);
  deposit(2, 0, 5, QDate(2004, 6, 2), "Monthly", 700);   // annuity not active
  deposit(3, 1, 5, QDate(2004, 6, 10), "Monthly", 300);
  deposit(9, 0, 5, QDate(2004, 6, 10), "Monthly", 900);  // no annuity row
}

// Clears the private folder and drops the aliases in the reverse order of SetUp.
void AgencyFixture::TearDown() {
  Session.setPrivateDir(QString());
  Session.DeleteAlias("dbKLDS");
  Session.DeleteAlias("dbSYS");
}

// Opens the table afresh on each call and posts a single appended row; every key must name a field
// of that table.
void AgencyFixture::add(const QString& table, const QVariantMap& values) {
  TTable t;
  t.setDatabaseName("dbKLDS");
  t.setTableName(table);
  t.Open();
  t.Append();
  for (auto it = values.begin(); it != values.end(); ++it) t.FieldByName(it.key())->setValue(it.value());
  t.Post();
}

// Opens any table by alias and name and returns its RecordCount.
int AgencyFixture::count(const QString& database, const QString& table) {
  TTable t;
  t.setDatabaseName(database);
  t.setTableName(table);
  t.Open();
  return t.RecordCount();
}

QString AgencyFixture::pdfText(const QString& pdf) {
  QProcess p;
  // "-" sends the text to standard output. A tool that fails to start or runs past 30 seconds
  // gives an empty string.
  p.start("pdftotext", {"-layout", pdf, "-"});
  if (!p.waitForFinished(30000)) return QString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

int AgencyFixture::pdfPages(const QString& pdf) {
  QProcess p;
  p.start("pdfinfo", {pdf});
  if (!p.waitForFinished(30000)) return -1;
  // Reads the page count from pdfinfo's "Pages:" line; the result is -1 when the tool times out or
  // prints no such line.
  const QRegularExpressionMatch m =
      QRegularExpression("Pages:\\s+(\\d+)").match(QString::fromUtf8(p.readAllStandardOutput()));
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

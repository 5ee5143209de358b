/*
 * Builds a small agency database in a scratch folder before each test and undoes the setup
 * afterwards. SetUp creates the tables and then fills them in this order: system rows, lookup
 * lists, one LCLIENT row per entry of `contacts`, and product rows linked to their owners by
 * ClientID, DependentID and SequenceNo. Commission, deposit and sub-account rows hang off those
 * products. Last, SetUp installs a modal handler that sends every report setup dialog to the file
 * named by `pdf`, and TearDown puts the earlier handler back. Keys and PdfText read results back
 * as "cid/did" strings and as plain text.
 */
#include "list_fixture.h"

#include <QLineEdit>
#include <QRadioButton>

#include "platform/db/field.h"

void ListFixture::SetUp() {
  // The make list names every table that AddRow fills below; ACOMM and SCOMM are created but left
  // empty.
  data = std::make_unique<TDataFolders>(dir);
  data->make({"AGENT", "LABELS", "LCLIENT", "POLICY", "PCOMM", "ANNUITY", "ACOMM", "ADEPOSIT", "STOCK", "SCOMM", "SDEPOSIT",
              "VANN", "VANNSA", "VLIFE", "VLIFESA", "AGENTAPP", "COMAGENT", "COMPANY", "PTYPE"});
  AddRow("dbSYS", "AGENT", {{"Name", "Pat Agency"}});
  // The layout adds up across and down: 0.1875 + 2.75 + 2.75 + 2.625 + 0.1875 gives 8.5 for a row
  // of three, with a 0.125 gap between labels, and 0.5 + 10 × 1.0 gives 10.5 down to the bottom of
  // the last row.
  AddRow("dbSYS", "LABELS", {{"PartNumber", "5160"}, {"LabelType", 1}, {"LabelHeight", 1.0}, {"LabelWidth", 2.625},
                             {"NumberAcross", 3}, {"NumberDown", 10}, {"TopMargin", 0.5}, {"SideMargins", 0.1875},
                             {"HorizPitch", 2.75}, {"VertPitch", 1.0}});
  // The first agent name reappears as the AgentName of contact 5 and of annuity A500, so a filter
  // on it has to match the quoted, percent-bearing string exactly.
  for (const char* a : {"D'Angelo 100%", "Jones", "Smith"}) AddRow("dbKLDS", "COMAGENT", {{"Name", a}});
  for (const char* c : {"Acme Life", "Beta's Insurance", "Zeta Funds"}) AddRow("dbKLDS", "COMPANY", {{"Name", c}});
  for (const char* t : {"Term", "Whole Life"}) AddRow("dbKLDS", "PTYPE", {{"Name", t}});

  // Contact 1 turns 71 ten days from today, so it is 70 on the run date; contact 4 turns 64 today.
  // Together they sit just inside and just outside a 65 to 70 age filter whatever the date.
  contacts = {
      {1, 0, "Pat", "O'Brien", "", today.addYears(-71).addDays(10), QDate(1980, 3, 10), "A", "GOLF,VIP,BOARD", "Smith"},
      {2, 0, "", "", "100% Mutual", QDate(1950, 3, 5), QDate(), "A", "VIP", "Jones", true},
      {2, 1, "Bob", "Carter", "", QDate(1960, 2, 29), QDate(1985, 3, 1), "A", "", "Smith"},
      {3, 0, "Ivy", "Inactive", "", QDate(1970, 3, 20), QDate(), "I", "", "Smith"},
      {4, 0, "Yan", "Young", "", today.addYears(-64), QDate(), "A", "VIP", "Jones"},
      {5, 0, "Dee", "D'Angelo", "", QDate(), QDate(), "A", "", "D'Angelo 100%"},
      {6, 0, "", "", "1000 Widgets", QDate(), QDate(), "A", "", "Smith"},
  };
  for (const TContact& c : contacts) {
    const QString last = QLatin1String(c.last), first = QLatin1String(c.first);
    // Persons get "Last, First" (for example "O'Brien, Pat"), while the rows with no last name use
    // the company: "100% Mutual" and "1000 Widgets".
    const QString search = last.isEmpty() ? QLatin1String(c.company) : last + ", " + first;
    // EnableGroup and ReportCompany both take the group flag, which is true only for 2/0. Address1
    // numbers come from cid*10+did, so 2/1 gets "21 Main St" and 1/0 gets "10 Main St".
    QList<QPair<QString, QVariant>> v{{"ClientID", c.cid},      {"DependentID", c.did},   {"FirstName", first},
                                      {"LastName", last},       {"Company", c.company},   {"SearchName", search},
                                      {"Status", c.status},     {"Tag", c.tag},           {"AgentName", c.agent},
                                      {"EnableGroup", c.group}, {"ReportCompany", c.group},
                                      {"Address1", QStringLiteral("%1 Main St").arg(c.cid * 10 + c.did)},
                                      {"City", "Springfield"},  {"State", "IL"},          {"ZipCode", "62701"},
                                      {"PreferredPhone", "555-0100"}, {"PreferredPhoneName", "Home"}};
    // Missing dates are left out of the row rather than stored as an invalid QDate.
    if (c.dob.isValid()) v << qMakePair(QStringLiteral("DOB"), QVariant(c.dob));
    if (c.anniversary.isValid()) v << qMakePair(QStringLiteral("Anniversary"), QVariant(c.anniversary));
    // Only rows 1/0 and 2/1 receive the alternate-address fields.
    if (c.cid == 1 || (c.cid == 2 && c.did == 1)) {
      // The client prints its alternate address; a dependent never does.
      v << qMakePair(QStringLiteral("PrintAltAddress"), QVariant(true))
        << qMakePair(QStringLiteral("Aaddress1"), QVariant("PO Box 9")) << qMakePair(QStringLiteral("Acity"), QVariant("Altville"))
        << qMakePair(QStringLiteral("Astate"), QVariant("WI")) << qMakePair(QStringLiteral("AzipCode"), QVariant("53001"))
        << qMakePair(QStringLiteral("AplusFour"), QVariant("6789"));
    }
    AddRow("dbKLDS", "LCLIENT", v);
  }

  // AppDate is always 30 days before IssueDate. Both dates are added only for a valid issue date,
  // so P400 has neither.
  auto policy = [](int cid, int did, int seq, const char* company, const char* type, const char* number, double annual,
                   const QDate& issue, const char* status, const char* agent, double value) {
    QList<QPair<QString, QVariant>> v{{"ClientID", cid},       {"DependentID", did},  {"SequenceNo", seq},
                                      {"Company", company},    {"ProductType", type}, {"Number", number},
                                      {"AnnualPremium", annual}, {"Status", status},  {"AgentName", agent},
                                      {"CurrentValue", value}, {"PlanName", QStringLiteral("Plan %1").arg(number)},
                                      {"Smoker", "N"}};
    if (issue.isValid()) v << qMakePair(QStringLiteral("IssueDate"), QVariant(issue))
                           << qMakePair(QStringLiteral("AppDate"), QVariant(issue.addDays(-30)));
    AddRow("dbKLDS", "POLICY", v);
  };
  // Annual premiums sum to 1200 + 1000 + 600 + 300 = 3100, and current values sum to 500 + 2000 =
  // 2500; these are the totals the policy reports expect.
  policy(1, 0, 1, "Acme Life", "Term", "P100", 1200, QDate(2004, 3, 15), "A", "Smith", 500);
  policy(2, 0, 1, "Beta's Insurance", "Whole Life", "P200", 1000, QDate(2003, 3, 1), "A", "Jones", 2000);
  policy(2, 1, 1, "Acme Life", "Term", "P300", 600, QDate(2005, 7, 4), "L", "Smith", 0);
  policy(4, 0, 1, "Acme Life", "Term", "P400", 300, QDate(), "A", "Jones", 0);
  // Commission rows exist only for 1/0 (Smith 100) and 2/0 (Smith 60, Jones 40). Policies 2/1 and
  // 4/0 have none, so a split-based report drops them and lists 2/0 twice.
  AddRow("dbKLDS", "PCOMM", {{"ClientID", 1}, {"DependentID", 0}, {"SequenceNo", 1}, {"Agent", "Smith"}, {"Split", 100}});
  AddRow("dbKLDS", "PCOMM", {{"ClientID", 2}, {"DependentID", 0}, {"SequenceNo", 1}, {"Agent", "Smith"}, {"Split", 60}});
  AddRow("dbKLDS", "PCOMM", {{"ClientID", 2}, {"DependentID", 0}, {"SequenceNo", 1}, {"Agent", "Jones"}, {"Split", 40}});

  // The deposits below link to this annuity through 1/0 with SequenceNo 2. A500 has no deposits.
  AddRow("dbKLDS", "ANNUITY", {{"ClientID", 1}, {"DependentID", 0}, {"SequenceNo", 2}, {"Company", "Acme Life"},
                               {"ProductType", "Fixed"}, {"Number", "A100"}, {"TxDate", QDate(2004, 1, 10)},
                               {"CurrentValue", 3000}, {"Status", "A"}, {"AgentName", "Smith"}, {"IRAType", "4"}});
  AddRow("dbKLDS", "ANNUITY", {{"ClientID", 5}, {"DependentID", 0}, {"SequenceNo", 1}, {"Company", "Zeta Funds"},
                               {"ProductType", "Fixed"}, {"Number", "A500"}, {"TxDate", QDate(2004, 6, 1)},
                               {"CurrentValue", 100}, {"Status", "A"}, {"AgentName", "D'Angelo 100%"}, {"IRAType", "0"}});
  // The two deposits give A100 a contribution of 1000 + 500 = 1500.
  for (double amount : {1000.0, 500.0})
    AddRow("dbKLDS", "ADEPOSIT", {{"ClientID", 1}, {"DependentID", 0}, {"SequenceNo", 2}, {"Amount", amount},
                                  {"DepositDate", QDate(2004, 1, 10)}});
  // The stored CurrentValue of 999 deliberately differs from shares × price (20 × 10 = 200), so a
  // report shows which figure it used.
  AddRow("dbKLDS", "STOCK", {{"ClientID", 6}, {"DependentID", 0}, {"SequenceNo", 1}, {"Company", "Zeta Funds"},
                             {"ProductType", "Fund"}, {"Number", "S1"}, {"TxDate", QDate(2004, 5, 5)},
                             {"CurrentPrice", 10}, {"CurrentValue", 999}, {"Status", "A"}, {"AgentName", "Smith"}});
  // The share rows sum to 12.5 + 7.5 = 20 shares for stock S1 of 6/0.
  for (double shares : {12.5, 7.5})
    AddRow("dbKLDS", "SDEPOSIT", {{"ClientID", 6}, {"DependentID", 0}, {"SequenceNo", 1}, {"Shares", shares},
                                  {"DepositDate", QDate(2004, 5, 5)}});
  AddRow("dbKLDS", "VANN", {{"ClientID", 1}, {"DependentID", 0}, {"SequenceNo", 3}, {"Company", "Acme Life"},
                            {"ProductType", "VA"}, {"Number", "V1"}, {"AcctOpen", QDate(2004, 2, 2)}, {"Status", "A"},
                            {"AgentName", "Smith"}, {"IRAType", "4"}});
  // Sub-accounts link to V1 only by Number. Units sum to 10 + 5 = 15 and values to 1100 + 400 =
  // 1500.
  AddRow("dbKLDS", "VANNSA", {{"Number", "V1"}, {"UnitBalance", 10}, {"CurrentValue", 1100}});
  AddRow("dbKLDS", "VANNSA", {{"Number", "V1"}, {"UnitBalance", 5}, {"CurrentValue", 400}});
  AddRow("dbKLDS", "VLIFE", {{"ClientID", 2}, {"DependentID", 1}, {"SequenceNo", 2}, {"Company", "Acme Life"},
                             {"ProductType", "VUL"}, {"Number", "L1"}, {"IssueDate", QDate(2001, 1, 1)}, {"Status", "I"},
                             {"AgentName", "Jones"}, {"CurrentDB", 100000}, {"AnnualAmount", 1200}, {"ModalAmount", 100}});
  // The variable life value of 750 comes only from this sub-account row.
  AddRow("dbKLDS", "VLIFESA", {{"Number", "L1"}, {"CurrentValue", 750}});

  // Each license Number is built from the sequence ("LIC7"), and every appointment has the same
  // state, beneficiary and license date.
  auto appointment = [](int cid, int did, int seq, const char* company, const char* type, const char* status) {
    AddRow("dbKLDS", "AGENTAPP", {{"ClientID", cid}, {"DependentID", did}, {"SequenceNo", seq}, {"Company", company},
                                  {"ProductType", type}, {"Number", QStringLiteral("LIC%1").arg(seq)},
                                  {"LicenseState", "IL"}, {"Status", status}, {"Bene1", "Spouse"},
                                  {"LicenseDate", QDate(2001, 4, 1)}});
  };
  appointment(1, 0, 7, "Beta's Insurance", "Whole Life", "I");
  appointment(1, 0, 8, "Acme Life", "Term", "A");
  // 2/1 reuses sequence 7; it stays distinct from 1/0's row because the owner key differs.
  appointment(2, 1, 7, "Acme Life", "Term", "A");

  pdf = dir.file("report.pdf");
  // The lambda captures `this`, so assigning a new path to `pdf` later redirects the next report
  // run. Any dialog that is not a setup dialog is simply accepted.
  previous = setReportModalHandler([this](QDialog& d) {
    if (auto* s = qobject_cast<TReportSetupDialog*>(&d)) {
      s->FileRadio->setChecked(true);
      s->FileNameEdit->setText(pdf);
      // The dialog is accepted only if Apply takes the file settings; otherwise the report run
      // sees a rejection.
      return s->Apply() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    }
    return int(QDialog::Accepted);
  });
}

void ListFixture::TearDown() {
  // The handler holds a pointer to this fixture, so it must be replaced before the fixture goes
  // away, or later report runs would call into a destroyed object.
  setReportModalHandler(previous);
  data.reset();
}

QStringList ListFixture::Keys(TDataSet& rows) {
  QStringList out;
  // The loop rewinds with First and leaves the cursor at Eof. A dependent row yields keys such as
  // "2/1".
  for (rows.First(); !rows.Eof(); rows.Next())
    out << rows.FieldByName("ClientID")->AsString() + "/" + rows.FieldByName("DependentID")->AsString();
  return out;
}

QString ListFixture::PdfText(const QString& file) {
  QProcess p;
  // -layout keeps the report's columns side by side, and "-" sends the text to standard output.
  p.start("pdftotext", {"-layout", file, "-"});
  // The method returns an empty string if the process fails to start or runs past 30 seconds. The
  // exit code is not checked.
  if (!p.waitForFinished(30000)) return QString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

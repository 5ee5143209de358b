/*
 * Builds the Group Reports form and prints the members of one group. BuildGroupQuery selects the
 * LCLIENT rows for GroupClientID; RunGroupReport finds the group's name and starts ReportSystem1,
 * whose header and body callbacks are PrintHeader and PrintBody. The report type selects either a
 * landscape name-and-address list or a portrait census, and census() is read again in each
 * callback. ResultSet is opened once per run and rewound before printing, and PrintBody walks it,
 * skipping rows by tag and, in the census, skipping the group's own record.
 */
#include "reports/groups/group_report_window.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/helpers/text_helpers.h"
#include "platform/db/db_error.h"
#include "platform/db/field.h"
#include "platform/report/report_writer.h"
#include "platform/ui/dialogs.h"
#include "reports/lists/list_output.h"
#include "reports/report_controls.h"

using namespace listrep;

TfmRptGroup::TfmRptGroup(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmRptGroup"));
  SetCaption(QStringLiteral("Group Reports"));
  HelpContext = 2522;
  // Index 0 is the name and address list, index 1 the census that census() tests for.
  ReportType = new TRadioGroup(QStringLiteral("ReportType"), QStringLiteral("Report Type"),
                               {QStringLiteral(" &Name/Address"), QStringLiteral(" C&ensus")}, this);
  ReportType->SetItemIndex(0);
  IncludeTags = Named(new QLineEdit(this), "IncludeTags", "Include Tag:");
  UpperCaseTyping(IncludeTags);
  ExcludeInactive1 = Named(new QCheckBox(QStringLiteral("E&xclude Inactive"), this), "ExcludeInactive1",
                           "Exclude Inactive");
  ExcludeInactive1->setChecked(true);
  ExcludeInactive1->setToolTip(QStringLiteral("Do not print clients whose Status value = 'Inactive'"));
  PrintBtn = Named(new QPushButton(QStringLiteral("&Print"), this), "PrintBtn", "Print");
  ViewBtn = Named(new QPushButton(QStringLiteral("&View"), this), "ViewBtn", "View");
  CancelBtn = Named(new QPushButton(QStringLiteral("&Close"), this), "CancelBtn", "Close");
  ViewBtn->setDefault(true);
  SetCancelButton(CancelBtn);
  auto* v = new QVBoxLayout(this);
  v->addWidget(ReportType);
  v->addWidget(CaptionFor(IncludeTags, QStringLiteral("Include &Tag:"), this));
  v->addWidget(IncludeTags);
  v->addWidget(ExcludeInactive1);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {PrintBtn, ViewBtn, CancelBtn}) buttons->addWidget(b);
  v->addLayout(buttons);
  // The form is never smaller than 320 by 220.
  setFixedSize(sizeHint().expandedTo(QSize(320, 220)));
  ReportType->setFocus();
  connect(PrintBtn, &QPushButton::clicked, this, [this] { RunGroupReport(false); });
  connect(ViewBtn, &QPushButton::clicked, this, [this] { RunGroupReport(true); });
  // Close sets the modal result to cancel before closing.
  connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); Close(); });

  ResultSet.setDatabaseName(QStringLiteral("dbKLDS"));
  // All four margins are 0.25.
  ReportSystem1.MarginLeft = ReportSystem1.MarginRight = ReportSystem1.MarginTop = ReportSystem1.MarginBottom = 0.25;
  ReportSystem1.OnPrintHeader = [this](TReportWriter& w) { PrintHeader(w); };
  ReportSystem1.OnPrint = [this](TReportWriter& w) { PrintBody(w); };
}

bool TfmRptGroup::census() const { return ReportType->ItemIndex() == 1; }

// The query is closed before its SQL text is replaced; only the inactive filter varies between
// runs, and the rows come sorted by SearchName.
void TfmRptGroup::BuildGroupQuery() {
  ResultSet.Close();
  QStringList& sql = ResultSet.SQL();
  sql.clear();
  sql << QStringLiteral("SELECT ClientID,DependentID,SearchName,LastName,FirstName,MI,Company,")
      << QStringLiteral("Address1,Address2,City,State,ZipCode,PlusFour,PreferredPhone,PreferredPhoneName,")
      << QStringLiteral("DOB,SSN,Profile,Relationship,Tag,ReportCompany,Status,Sex,StateCode")
      << QStringLiteral("FROM LCLIENT") << QStringLiteral("WHERE ClientID = :id");
  if (ExcludeInactive1->isChecked()) sql << QStringLiteral("and status = \"A\"");
  sql << QStringLiteral("ORDER BY SearchName");
  // The id parameter is bound after the SQL is complete and before the query opens.
  ResultSet.ParamByName(QStringLiteral("id"))->setAsInteger(GroupClientID);
  ResultSet.Open();
  ResultSet.First();
}

// RowCount and GroupName are cleared first, so a group without a printable DependentID 0 row
// prints an empty group name.
bool TfmRptGroup::RunGroupReport(bool preview) {
  RowCount = 0;
  GroupName.clear();
  try {
    BuildGroupQuery();
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    return false;
  }
  // The last row with DependentID 0 supplies the name; when Exclude Inactive drops an inactive
  // head of group, the name stays empty.
  for (ResultSet.First(); !ResultSet.Eof(); ResultSet.Next())
    if (ResultSet.FieldByName(QStringLiteral("DependentID"))->AsInteger() == 0)
      GroupName = ResultSet.FieldByName(QStringLiteral("SearchName"))->AsString();
  // Rewound so the report body starts from the first member.
  ResultSet.First();
  ReportSystem1.DefaultDest = preview ? rdPreview : rdPrinter;
  // The census has fewer, narrower columns and prints portrait; the name and address list prints
  // landscape.
  ReportSystem1.Orientation = census() ? poPortrait : poLandscape;
  ReportSystem1.Title =
      QStringLiteral("Group Report - ") + (census() ? QStringLiteral("Census") : QStringLiteral("Name And Address"));
  return ReportSystem1.Execute();
}

void TfmRptGroup::PrintHeader(TReportWriter& w) {
  w.SetFont(QStringLiteral("Arial"), 12);
  w.SetBold(true);
  w.NewLine();
  PrintPageTitle(w, ReportSystem1.Title);
  // The group name is centred on half the page width.
  w.PrintCenter(GroupName, w.PageWidth() / 2);
  w.NewLines(2);
  w.SetBold(false);
}

void TfmRptGroup::ColumnHeading(TReportWriter& w) {
  w.EnsureLines(1);
  w.SetFont(QStringLiteral("Arial"), 10);
  w.SetBold(true);
  // The leading tab moves to the first tab stop; the headings line up with the seven stops
  // PrintBody sets.
  w.Println(census() ? QStringLiteral("\tName\tBirthdate\tProfile\tGender\tZip Code\tRelationship\tSmoker")
                     : QStringLiteral("\tName\tAddress 1\tAddress 2\tCity ST ZIP\tTelephone\t# Type\tBirthdate"));
  w.SetBold(false);
}

void TfmRptGroup::PrintBody(TReportWriter& w) {
  RowCount = 0;
  w.TabOffset = 0;
  w.ClearTabs();
  // Each pair is a tab stop's position and width, one stop for each of the seven cells a row
  // prints.
  static const double kNameAddress[][2] = {{0.5, 1.7}, {2.25, 1.8}, {4.1, 1.8}, {5.95, 1.8},
                                           {7.8, 1.0}, {8.85, 0.8}, {9.7, 0.8}};
  static const double kCensus[][2] = {{0.5, 2.0}, {2.55, 0.8}, {3.4, 1.2}, {4.65, 0.7},
                                      {5.4, 0.7}, {6.15, 1.0}, {7.2, 0.8}};
  // Both tables have seven entries of the same type, so the conditional picks one array for the
  // loop.
  for (const auto& t : census() ? kCensus : kNameAddress) w.SetTab(t[0], pjLeft, t[1]);
  ColumnHeading(w);
  const QString tags = IncludeTags->text();
  for (ResultSet.First(); !ResultSet.Eof() && !w.Aborted(); ResultSet.Next()) {
    const bool own = ResultSet.FieldByName(QStringLiteral("DependentID"))->AsInteger() == 0;
    // The census lists only dependents; the group's own record (DependentID 0) is left out.
    if (census() && own) continue;
    const QString tag = Text(ResultSet, QStringLiteral("Tag"));
    // With no tag text every row prints; otherwise AllItemsIn decides from the typed tags and the
    // row's Tag.
    if (!tags.isEmpty() && !AllItemsIn(tags, tag)) continue;
    ++RowCount;
    // When EnsureLines reports true, the column heading is printed again before the row.
    if (w.EnsureLines(1)) ColumnHeading(w);
    w.SetFont(QStringLiteral("Arial"), 10);
    // The group's own record prints in bold in the name and address list.
    w.SetBold(own);
    auto t = [&](const char* c) { return Text(ResultSet, QLatin1String(c)); };
    const QString dob = DateText(ResultSet, QStringLiteral("DOB"));
    QStringList cells;
    if (census()) {
      const QString code = t("StateCode");
      const QString smoker = code.startsWith('0')   ? QStringLiteral("No")
                             : code.startsWith('1') ? QStringLiteral("Yes")
                             : code.startsWith('2') ? QStringLiteral("???")
                                                    : QString();
      cells = {t("SearchName"), dob, t("Profile"), t("Sex"), t("ZipCode"), t("Relationship"), smoker};
    } else {
      // For example, City X, State Y, ZipCode 12345 and PlusFour 6789 make "X Y 12345-6789";
      // without PlusFour the hyphen is left out.
      QString city = QStringLiteral("%1 %2 %3").arg(t("City"), t("State"), t("ZipCode"));
      if (!t("PlusFour").isEmpty()) city += QLatin1Char('-') + t("PlusFour");
      cells = {t("SearchName"), t("Address1"), t("Address2"), city, t("PreferredPhone"), t("PreferredPhoneName"), dob};
    }
    w.Println(QLatin1Char('\t') + cells.join(QLatin1Char('\t')));
    w.SetBold(false);
  }
  // RowCount counts only the rows actually printed, after the tag and census skips.
  PrintTotalLine(w, QStringLiteral("\tTOTAL: %1").arg(RowCount));
  RowCount = 0;
}

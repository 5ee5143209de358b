/*
 * Produces the three tracking printouts through one shared runner. Each public function gives a
 * title, an optional block printed before the table, fixed column positions and widths, and a
 * function that turns the data set's current row into cells. The runner walks the caller's data
 * set from its first row through the table printer's NextRow callback. Afterwards it puts the
 * cursor back on the row it was on and re-enables bound controls. An empty pdfFile previews the
 * report; a named file gets the generated report saved as PDF.
 */
#include "products/tracking/tracking_print.h"

#include <QDate>

#include "platform/db/dataset.h"
#include "platform/format/format.h"
#include "platform/report/report_system.h"
#include "platform/report/table_printer.h"

namespace {

// Positions are set directly rather than derived from widths. In the tracking list, "Type-Desc"
// starts at 0.5 and is 1.3 wide, so it ends at 1.8, and "Name" begins at 1.85, leaving a 0.05-inch
// gap.
struct TColumnSpec {
  const char* heading;
  double position;  // inches from the paper's left edge
  double width;
};

// A null field or an invalid date prints as an empty cell instead of a formatted default date.
QString dateText(const TDataSet& t, const char* field) {
  const QDate d = t.FieldByName(QLatin1String(field))->AsDate();
  return t.FieldByName(QLatin1String(field))->IsNull() || !d.isValid() ? QString()
                                                                       : FormatDateTime(QStringLiteral("mm/dd/yyyy"), d);
}

// Runs one landscape report with half-inch margins: the page header, what
// `before` prints, and a table whose rows `cells` gives for the data set's
// rows, its cells boxed with `lines` and its heading row shaded `shade`
// percent.
void run(const QString& title, TDataSet& data, const std::function<void(TReportWriter&)>& before,
         std::initializer_list<TColumnSpec> columns, const std::function<QVariantList(const TDataSet&)>& cells,
         const QString& pdfFile, unsigned lines = blNone, int shade = 25) {
  TReportSystem ReportSystem1;
  ReportSystem1.Title = title;
  ReportSystem1.Orientation = poLandscape;
  // The table's Left below and the header's date offset use the same half inch, so the date and
  // the first column line up.
  ReportSystem1.MarginTop = ReportSystem1.MarginBottom = ReportSystem1.MarginLeft = ReportSystem1.MarginRight = 0.5;
  ReportSystem1.OnPrintHeader = [&](TReportWriter& w) {
    w.SetFont(QStringLiteral("Arial"), 12);
    w.SetBold(true);
    w.Home();
    w.PrintLeft(FormatDateTime(QStringLiteral("mmmm d, yyyy"), QDate::currentDate()), 0.5);
    w.PrintCenter(title, w.PageWidth() / 2);
    // The page number is right-aligned 0.75 inch in from the page width, and the title is centred
    // on half the page width.
    w.PrintRight(QStringLiteral("Page %1").arg(w.CurrentPage()), w.PageWidth() - 0.75);
    w.NewLine();
    w.NewLine();
    w.SetBold(false);
  };
  TTablePrinter printer;
  printer.Left = 0.5;
  printer.HeadingShade = shade;
  printer.HeadingLines = printer.RowLines = lines;
  for (const TColumnSpec& c : columns) printer.AddColumn(QLatin1String(c.heading), c.width).Position = c.position;
  // started is shared by NextRow and OnPrint. OnPrint resets it each time it runs, so each body
  // pass begins again at the first row. NextRow moves to First on its first call and Next after
  // that, and ends the table at Eof.
  bool started = false;
  printer.NextRow = [&](QVariantList& row) {
    if (!started) {
      data.First();
      started = true;
    } else {
      data.Next();
    }
    if (data.Eof()) return false;
    row = cells(data);
    return true;
  };
  ReportSystem1.OnPrint = [&](TReportWriter& w) {
    w.SetFont(QStringLiteral("Arial"), 10);
    if (before) before(w);
    started = false;
    printer.Execute(w);
  };
  // The bookmark is taken before printing moves the cursor. Controls are disabled so that bound
  // grids do not follow every row printed.
  const TBookmark here = data.GetBookmark();
  data.DisableControls();
  if (pdfFile.isEmpty())
    ReportSystem1.Execute();
  else if (ReportSystem1.Generate())
    ReportSystem1.SaveToPdf(pdfFile);
  // The cursor goes back only when a bookmark was taken and its row still exists; otherwise it
  // stays where printing left it, past the last row.
  if (here.valid && data.BookmarkValid(here)) data.GotoBookmark(here);
  data.EnableControls();
}

}  // namespace

void PrintClientTracking(TDataSet& items, const QString& searchName, const QString& number, const QString& pdfFile) {
  // The person and the account in shaded cells: the caption right-aligned
  // against the value.
  const auto product = [searchName, number](TReportWriter& w) {
    w.ClearTabs();
    // Makes two shaded tabs: a right-aligned caption cell ending at 2.0 inches (0.5 + 1.5), and a
    // left-aligned value starting at 2.1, so each caption sits flush against its value.
    w.SetTab(0.5, pjRight, 1.5, 0.05, blNone, 25);
    w.SetTab(2.1, pjLeft, 2.5, 0.05, blNone, 25);
    w.Print(QStringLiteral("\tClient Name:\t") + searchName);
    w.NewLine();
    w.Print(QStringLiteral("\tAccount Number:\t") + number);
    w.NewLine();
    w.ClearTabs();
  };
  run(QStringLiteral("Client Tracking Report"), items, product,
      {{"Tracking Type", 0.5, 1.5}, {"Start Date", 2.1, 1.2}, {"Status Date", 3.4, 1.2}, {"Complete Date", 4.7, 1.2},
       {"Event Description", 6.0, 2.5}},
      [](const TDataSet& t) {
        // The type cell joins TypeID and TypeName with a hyphen; an empty TypeName still leaves
        // the trailing hyphen.
        return QVariantList{t.FieldByName(QStringLiteral("TypeID"))->AsString() + QStringLiteral("-") +
                                t.FieldByName(QStringLiteral("TypeName"))->AsString(),
                            dateText(t, "StartDate"), dateText(t, "StatusDate"), dateText(t, "CompleteDate"),
                            t.FieldByName(QStringLiteral("Description"))->AsString()};
      },
      pdfFile);
}

void PrintTrackingList(TDataSet& items, const QStringList& choices, const QString& pdfFile) {
  // The choices in boxed, shaded cells: category, filter and order side by
  // side, the agent under the category.
  const auto filters = [choices](TReportWriter& w) {
    w.ClearTabs();
    w.SetTab(0.5, pjLeft, 2.5, 0.05, blAll, 25);
    w.SetTab(3.2, pjLeft, 2.5, 0.05, blAll, 25);
    w.SetTab(5.9, pjLeft, 3.0, 0.05, blAll, 25);
    // Choices 0 to 2 fill the three boxed tabs on one line. choices.value(3) gives an empty string
    // when fewer than four choices are passed, so the agent line prints blank instead of failing.
    w.Print(QLatin1Char('\t') + choices.mid(0, 3).join(QLatin1Char('\t')));
    w.NewLines(2);
    w.Print(QLatin1Char('\t') + choices.value(3));
    w.NewLines(2);
    w.ClearTabs();
  };
  run(QStringLiteral("Tracking Report"), items, filters,
      {{"Type-Desc", 0.5, 1.3}, {"Name", 1.85, 1.25}, {"Account #", 3.15, 1.2}, {"Product Type", 4.4, 1.5},
       {"Short Note", 5.95, 1.85}, {"Start Date", 7.85, 0.8}, {"Status Date", 8.7, 0.9}, {"Completed", 9.65, 0.8}},
      [](const TDataSet& t) {
        auto s = [&t](const char* f) { return t.FieldByName(QLatin1String(f))->AsString(); };
        return QVariantList{s("UWTypeDesc"),           s("SearchName"),          s("Number"),
                            s("ProductType"),          s("Description"),         dateText(t, "StartDate"),
                            dateText(t, "StatusDate"), dateText(t, "CompleteDate")};
      },
      pdfFile, blAll);
}

void PrintTrackingTypes(TDataSet& types, const QString& pdfFile) {
  // This report has no before-block, no cell lines and an unshaded heading row (shade 0).
  run(QStringLiteral("Product Tracking Report"), types, {},
      {{"Tracking Type", 0.5, 1.5}, {"Description", 2.1, 3.0}, {"Status Days", 5.2, 1.0},
       {"Merge Document", 6.3, 2.5}},
      [](const TDataSet& t) {
        auto s = [&t](const char* f) { return t.FieldByName(QLatin1String(f))->AsString(); };
        return QVariantList{s("TypeID"), s("TypeName"), s("StatusDays"), s("MergeDocument")};
      },
      pdfFile, blNone, 0);
}

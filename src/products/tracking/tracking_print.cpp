#include "products/tracking/tracking_print.h"

#include <QDate>

#include "platform/db/dataset.h"
#include "platform/format/format.h"
#include "platform/report/report_system.h"
#include "platform/report/table_printer.h"

namespace {

struct TColumnSpec {
  const char* heading;
  double width;
};

QString dateText(const TDataSet& t, const char* field) {
  const QDate d = t.FieldByName(QLatin1String(field))->AsDate();
  return t.FieldByName(QLatin1String(field))->IsNull() || !d.isValid() ? QString()
                                                                       : FormatDateTime(QStringLiteral("mm/dd/yyyy"), d);
}

// Lines printed at the left margin, then an empty line.
std::function<void(TReportWriter&)> linesBefore(const QStringList& lines) {
  return [lines](TReportWriter& w) {
    for (const QString& line : lines) {
      w.PrintLeft(line, 0.5);
      w.NewLine();
    }
    if (!lines.isEmpty()) w.NewLine();
  };
}

// Runs one landscape report with half-inch margins: the page header, what
// `before` prints, and a table whose rows `cells` gives for the data set's
// rows, its cells boxed with `lines`.
void run(const QString& title, TDataSet& data, const std::function<void(TReportWriter&)>& before,
         std::initializer_list<TColumnSpec> columns, const std::function<QVariantList(const TDataSet&)>& cells,
         const QString& pdfFile, unsigned lines = blNone) {
  TReportSystem ReportSystem1;
  ReportSystem1.Title = title;
  ReportSystem1.Orientation = poLandscape;
  ReportSystem1.MarginTop = ReportSystem1.MarginBottom = ReportSystem1.MarginLeft = ReportSystem1.MarginRight = 0.5;
  ReportSystem1.OnPrintHeader = [&](TReportWriter& w) {
    w.SetFont(QStringLiteral("Arial"), 12);
    w.SetBold(true);
    w.Home();
    w.PrintLeft(FormatDateTime(QStringLiteral("mmmm d, yyyy"), QDate::currentDate()), 0.5);
    w.PrintCenter(title, w.PageWidth() / 2);
    w.PrintRight(QStringLiteral("Page %1").arg(w.CurrentPage()), w.PageWidth() - 0.75);
    w.NewLine();
    w.NewLine();
    w.SetBold(false);
  };
  TTablePrinter printer;
  printer.Left = 0.5;
  printer.HeadingShade = 25;
  printer.HeadingLines = printer.RowLines = lines;
  for (const TColumnSpec& c : columns) printer.AddColumn(QLatin1String(c.heading), c.width);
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
  const TBookmark here = data.GetBookmark();
  data.DisableControls();
  if (pdfFile.isEmpty())
    ReportSystem1.Execute();
  else if (ReportSystem1.Generate())
    ReportSystem1.SaveToPdf(pdfFile);
  if (here.valid && data.BookmarkValid(here)) data.GotoBookmark(here);
  data.EnableControls();
}

}  // namespace

void PrintClientTracking(TDataSet& items, const QString& searchName, const QString& number, const QString& pdfFile) {
  run(QStringLiteral("Client Tracking Report"), items,
      linesBefore({QStringLiteral("Client Name: ") + searchName, QStringLiteral("Account Number: ") + number}),
      {{"Tracking Type", 1.5}, {"Start Date", 1.2}, {"Status Date", 1.2}, {"Complete Date", 1.2},
       {"Event Description", 2.5}},
      [](const TDataSet& t) {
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
    w.Print(QLatin1Char('\t') + choices.mid(0, 3).join(QLatin1Char('\t')));
    w.NewLines(2);
    w.Print(QLatin1Char('\t') + choices.value(3));
    w.NewLines(2);
    w.ClearTabs();
  };
  run(QStringLiteral("Tracking Report"), items, filters,
      {{"Type-Desc", 1.3}, {"Name", 1.25}, {"Account #", 1.2}, {"Product Type", 1.5}, {"Short Note", 1.85},
       {"Start Date", 0.8}, {"Status Date", 0.9}, {"Completed", 0.8}},
      [](const TDataSet& t) {
        auto s = [&t](const char* f) { return t.FieldByName(QLatin1String(f))->AsString(); };
        return QVariantList{s("UWTypeDesc"),           s("SearchName"),          s("Number"),
                            s("ProductType"),          s("Description"),         dateText(t, "StartDate"),
                            dateText(t, "StatusDate"), dateText(t, "CompleteDate")};
      },
      pdfFile, blAll);
}

void PrintTrackingTypes(TDataSet& types, const QString& pdfFile) {
  run(QStringLiteral("Product Tracking Report"), types, {},
      {{"Tracking Type", 1.5}, {"Description", 3.0}, {"Status Days", 1.0}, {"Merge Document", 2.5}},
      [](const TDataSet& t) {
        auto s = [&t](const char* f) { return t.FieldByName(QLatin1String(f))->AsString(); };
        return QVariantList{s("TypeID"), s("TypeName"), s("StatusDays"), s("MergeDocument")};
      },
      pdfFile);
}

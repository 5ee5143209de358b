// The table printer: prints rows of values in columns with a shaded heading
// that repeats on every page, number masks, optional totals under a "Totals:"
// footer, "*" for a number that does not fit its column and long texts
// wrapped inside their column.
#pragma once

#include <QVariant>
#include <functional>
#include <vector>

#include "platform/report/report_writer.h"

struct TTableColumn {
  QString Heading;
  double Width = 1.0;  // inches
  TPrintJustify Justify = pjLeft;
  // Number mask for numeric values (FormatFloat); empty prints the number as
  // it is. Dates print in the short date format.
  QString Mask;
  bool Total = false;
  // The dataset column the values come from (with DataSet).
  QString FieldName;
  // Left edge in inches from the paper's edge; negative: right after the
  // column before it (the first column at Left).
  double Position = -1;
};

class TDataSet;

class TTablePrinter {
 public:
  std::vector<TTableColumn> Columns;
  // Left edge of the first column, inches from the paper's edge; the columns
  // follow one another without gaps unless they have a Position.
  double Left = 0.5;
  double CellMargin = 0.05;
  // Box lines of the heading cells and of the row cells.
  unsigned HeadingLines = blNone;
  unsigned RowLines = blNone;
  int HeadingShade = 15;
  bool HeadingBold = true;
  // Long texts continue on further lines inside their column; otherwise they
  // are cut at the column's edge.
  bool WrapText = true;
  QString TotalsText = QStringLiteral("Totals:");
  // Fonts; empty name keeps the writer's current font.
  TReportFont Font;
  bool UseWriterFont = true;

  // The data: fills one row (a value per column) and returns true, or
  // returns false at the end.
  std::function<bool(QVariantList& row)> NextRow;
  // Or a dataset: every row from the first to the last, one value per
  // column from the column's FieldName (a missing field prints nothing).
  // The dataset is left after its last row.
  TDataSet* DataSet = nullptr;

  TTableColumn& AddColumn(const QString& heading, double width, TPrintJustify justify = pjLeft,
                          const QString& mask = QString(), bool total = false);
  // A column over a dataset field.
  TTableColumn& AddField(const QString& fieldName, double width, TPrintJustify justify = pjLeft,
                         const QString& mask = QString(), bool total = false);

  // Prints every row at the writer's cursor, then the totals line when a
  // column has totals.
  void Execute(TReportWriter& w);

  // The text of one value in a column: numbers through the mask, "*" when the
  // number is wider than the column's inside.
  QString CellText(const TReportWriter& w, int column, const QVariant& value) const;
  // The lines of a text cell (wrapped when WrapText is on).
  QStringList CellLines(const TReportWriter& w, int column, const QString& text) const;

  const std::vector<double>& Totals() const { return totals_; }
  int RowCount() const { return rows_; }

 private:
  void setTabs(TReportWriter& w, bool heading) const;
  std::vector<double> totals_;
  int rows_ = 0;
};

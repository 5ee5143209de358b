/*
 * Prints a table through a detail shell: Execute takes its rows from NextRow, or from DataSet when
 * NextRow is empty, always fetching one row ahead so the shell knows when the data ends. The body
 * header sets the tab stops from the columns and prints the headings with the heading lines and
 * shade. Each row then prints on the row tab stops, one writer line per wrapped text line. The
 * body footer prints the totals kept in totals_. CellText and CellLines turn a value into the text
 * lines that fill a cell, and setTabs lays the columns out as writer tab stops.
 */
#include "platform/report/table_printer.h"

#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/format/format.h"
#include "platform/report/report_shells.h"

namespace {

bool isNumber(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
      return true;
    default:
      return false;
  }
}

// Breaks a text into lines no wider than `width` at blanks; a single word
// wider than the column is cut by characters.
QStringList wrap(const TReportFont& font, const QString& text, double width) {
  QStringList out;
  for (const QString& para : text.split(QLatin1Char('\n'))) {
    QString line;
    const QStringList words = para.split(QLatin1Char(' '));
    for (const QString& word : words) {
      const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
      if (ReportMetrics::textWidth(font, candidate) <= width + 1e-9) {
        line = candidate;
        continue;
      }
      if (!line.isEmpty()) out << line;
      line = word;
      // Cuts the longest prefix that fits, but never less than one character, so a column narrower
      // than a single letter still moves forward one character per line.
      while (line.size() > 1 && ReportMetrics::textWidth(font, line) > width + 1e-9) {
        int n = line.size() - 1;
        while (n > 1 && ReportMetrics::textWidth(font, line.left(n)) > width + 1e-9) --n;
        out << line.left(n);
        line = line.mid(n);
      }
    }
    out << line;
  }
  return out;
}

}  // namespace

TTableColumn& TTablePrinter::AddColumn(const QString& heading, double width, TPrintJustify justify,
                                       const QString& mask, bool total) {
  TTableColumn c;
  c.Heading = heading;
  c.Width = width;
  c.Justify = justify;
  c.Mask = mask;
  c.Total = total;
  Columns.push_back(c);
  return Columns.back();
}

TTableColumn& TTablePrinter::AddField(const QString& fieldName, double width, TPrintJustify justify,
                                      const QString& mask, bool total) {
  TTableColumn& c = AddColumn(fieldName, width, justify, mask, total);
  c.FieldName = fieldName;
  return c;
}

QString TTablePrinter::CellText(const TReportWriter& w, int column, const QVariant& value) const {
  // An out-of-range column, an invalid value or a null value prints as an empty cell.
  if (column < 0 || column >= int(Columns.size()) || !value.isValid() || value.isNull()) return QString();
  const TTableColumn& c = Columns[column];
  if (isNumber(value)) {
    const double v = value.toDouble();
    const QString text = c.Mask.isEmpty() ? FloatToStr(v) : FormatFloat(c.Mask, v);
    // The room inside the cell margins: a 1.0 in column with CellMargin 0.05 leaves 0.9 in for the
    // number.
    const double inside = c.Width - 2 * CellMargin;
    if (w.TextWidth(text) > inside + 1e-9) return QStringLiteral("*");
    return text;
  }
  if (value.typeId() == QMetaType::QDate) return DateToStr(value.toDate());
  if (value.typeId() == QMetaType::QDateTime) return DateTimeToStr(value.toDateTime());
  return value.toString();
}

QStringList TTablePrinter::CellLines(const TReportWriter& w, int column, const QString& text) const {
  // With wrapping off, or for an unknown column, the text stays one line and the writer cuts it at
  // the cell's edge.
  if (!WrapText || column < 0 || column >= int(Columns.size())) return {text};
  const double inside = Columns[column].Width - 2 * CellMargin;
  // Most cells take this shortcut; a text with a line break always goes through wrap, even when it
  // is short.
  if (w.TextWidth(text) <= inside + 1e-9 && !text.contains(QLatin1Char('\n'))) return {text};
  return wrap(w.Font(), text, inside);
}

void TTablePrinter::setTabs(TReportWriter& w, bool heading) const {
  w.ClearTabs();
  double x = Left;
  for (const TTableColumn& c : Columns) {
    // A column with a Position restarts the run. With Left 0.5 and widths 1 and 2, the stops are
    // at 0.5 and 1.5; a third column with Position 4 and width 1 sits at 4, and the next column
    // follows at 5.
    if (c.Position >= 0) x = c.Position;
    w.SetTab(x, c.Justify, c.Width, CellMargin, heading ? HeadingLines : RowLines, heading ? HeadingShade : 0);
    x += c.Width;
  }
}

void TTablePrinter::Execute(TReportWriter& w) {
  // Totals and the row count start again on every Execute, so one printer can print more than
  // once.
  totals_.assign(Columns.size(), 0.0);
  rows_ = 0;
  if (!UseWriterFont) w.SetFontObject(Font);
  // Taken after Font may have been applied; the header, the rows and the footer all go back to
  // this font after making any changes.
  const TReportFont rowFont = w.Font();
  std::function<bool(QVariantList&)> next = NextRow;
  bool firstRow = true;
  if (!next && DataSet) {
    // The first call moves the dataset to its first row and each later call to the next, so the
    // dataset is read once from start to end. firstRow lives in Execute, which outlives the
    // shell's run.
    next = [this, &firstRow](QVariantList& out) {
      if (firstRow) DataSet->First();
      else DataSet->Next();
      firstRow = false;
      if (DataSet->Eof()) return false;
      out.clear();
      for (const TTableColumn& c : Columns) {
        TField* f = c.FieldName.isEmpty() ? nullptr : DataSet->FindField(c.FieldName);
        out << (f ? f->Value() : QVariant());
      }
      return true;
    };
  }
  QVariantList row;
  // Reading ahead: haveRow tells the shell's Eof whether another row waits in `row`.
  bool haveRow = next && next(row);

  TDetailShell shell;
  shell.Eof = [&] { return !haveRow; };
  shell.OnBodyHeader = [&](TReportWriter& r) {
    r.SetFontObject(rowFont);
    r.SetBold(HeadingBold);
    setTabs(r, true);
    for (const TTableColumn& c : Columns) r.PrintTab(c.Heading);
    r.NewLine();
    r.SetFontObject(rowFont);
    setTabs(r, false);
  };
  shell.OnRowPrint = [&](TReportWriter& r) {
    ++rows_;
    std::vector<QStringList> cells(Columns.size());
    int lines = 1;
    for (int i = 0; i < int(Columns.size()); ++i) {
      // A row shorter than Columns leaves the remaining cells empty.
      const QVariant v = i < row.size() ? row[i] : QVariant();
      // Only numeric values add to a total; a text in a total column is printed but not counted.
      if (Columns[i].Total && isNumber(v)) totals_[i] += v.toDouble();
      // Numbers never wrap: they are one line, or "*" when too wide.
      cells[i] = isNumber(v) ? QStringList{CellText(r, i, v)} : CellLines(r, i, CellText(r, i, v));
      lines = std::max(lines, int(cells[i].size()));
    }
    // A wrapped row stays on one page; a new page repeats the heading.
    r.EnsureLines(lines);
    // EnsureLines may start a new page whose events change the font, so the row font is set again
    // before printing.
    r.SetFontObject(rowFont);
    for (int line = 0; line < lines; ++line) {
      for (const QStringList& c : cells) r.PrintTab(line < c.size() ? c[line] : QString());
      r.NewLine();
    }
  };
  shell.OnRowAfter = [&](TReportWriter&, bool&) {
    row.clear();
    // Fetched after the row has printed, so the shell's next Eof check sees whether the data has
    // ended.
    haveRow = next && next(row);
  };
  shell.OnBodyFooter = [&](TReportWriter& r) {
    bool any = false;
    for (const TTableColumn& c : Columns) any = any || c.Total;
    if (!any) return;
    r.EnsureLines(1);
    r.SetFontObject(rowFont);
    r.SetBold(true);
    setTabs(r, false);
    bool labelled = false;
    // The label goes into the first column without a total. With columns Name, Qty (total), Price:
    // Name gets TotalsText, Qty gets the sum through its mask, and Price stays blank.
    for (int i = 0; i < int(Columns.size()); ++i) {
      if (Columns[i].Total) {
        r.PrintTab(CellText(r, i, totals_[i]));
      } else if (!labelled) {
        r.PrintTab(TotalsText);
        labelled = true;
      } else {
        r.PrintTab(QString());
      }
    }
    r.NewLine();
    r.SetFontObject(rowFont);
  };
  shell.Execute(w);
}

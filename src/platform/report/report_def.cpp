/*
 * Loads one report's margins, orientation, fonts and columns from the REPORT and REPORT1 tables.
 * It then records the output into a TDisplayList in inches, while callers place text in device
 * pixels. BeginDoc starts the list, and PrintHeader, PrintRow, SkipLines and NewLine fill it. On a
 * page break the next heading is collected into a pending page, which opens only when more output
 * follows. Finished pages are spooled as new ones start; EndDoc replays them all on the printer,
 * and Abort discards them.
 */
#include "platform/report/report_def.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <cmath>

#include "platform/db/db_error.h"
#include "platform/format/format.h"

TReportDef::TReportDef(const QString& databaseName, const QString& reportId, QPrinter* printer)
    : ReportID(reportId), printer_(printer) {
  CreatedAt = QDateTime::currentDateTime();
  if (printer_) {
    // Pixel positions are in the printer's dots; without a printer, XResolution and YResolution
    // keep their initial values.
    XResolution = YResolution = printer_->resolution();
  }
  DeclareTables({
      {DBreport, databaseName, "REPORT", {.readOnly = true}},
      {DBreport1, databaseName, "REPORT1", {.readOnly = true}},
  });
  DBreport.Open();
  if (!DBreport.FindKey({reportId})) {
    // The callers pass known ids; an unknown one is refused rather than
    // printing with empty fonts and margins.
    DBreport.Close();
    throw EDatabaseError(QStringLiteral("Invalid report id"));
  }
  DBreport1.Open();
  DBreport1.SetRange({reportId}, {reportId});
  loadColumns();
  // loadColumns leaves the cursor at the end, so it is rewound to the first column row.
  DBreport1.First();

  // Margins are single-precision values; pixels come from double(m) * dpi.
  TopMargin = float(DBreport.FieldByName(QStringLiteral("TopMargin"))->AsFloat());
  LeftMargin = float(DBreport.FieldByName(QStringLiteral("LeftMargin"))->AsFloat());
  RightMargin = float(DBreport.FieldByName(QStringLiteral("RightMargin"))->AsFloat());
  BottomMargin = float(DBreport.FieldByName(QStringLiteral("BottomMargin"))->AsFloat());
  Orientation = DBreport.FieldByName(QStringLiteral("Orientation"))->AsString() == QLatin1String("L")
                    ? poLandscape
                    : poPortrait;
  JobTitle = QStringLiteral("TARVICO : %1 : %2")
                 .arg(DBreport.FieldByName(QStringLiteral("ReportID"))->AsString(),
                      DBreport.FieldByName(QStringLiteral("Description"))->AsString());
  if (printer_) {
    // The painter's origin becomes the paper's corner instead of the printable area, matching the
    // display list's origin and the table's margins.
    printer_->setFullPage(true);
    printer_->setPageOrientation(Orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer_->setDocName(JobTitle);
    paper_ = printer_->pageLayout().fullRect(QPageLayout::Inch).size();
  } else {
    paper_ = Orientation == poLandscape ? QSizeF(11.0, 8.5) : QSizeF(8.5, 11.0);
  }
  pages_.title = JobTitle;
  pages_.paperSize = paper_;

  // The order matters: the font sets the character cell, the cell sets LineHeight, and
  // LinesPerPage depends on LineHeight.
  ApplyTitleFont();
  MeasureCharCell();
  ComputePageLayout();
  CurrentX = marginLeft();
  CurrentY = marginTop();
}

void TReportDef::loadColumns() {
  columns_.clear();
  auto text = [this](const char* f) { return DBreport1.FieldByName(QLatin1String(f))->AsString(); };
  for (DBreport1.First(); !DBreport1.Eof(); DBreport1.Next()) {
    Column c;
    c.width = DBreport1.FieldByName(QStringLiteral("ColumnWidth"))->AsInteger();
    c.title1 = text("ColumnTitle1");
    c.justification1 = text("Justification1");
    c.title2 = text("ColumnTitle2");
    c.justification2 = text("Justification2");
    c.justifyData = text("JustifyData");
    columns_.push_back(std::move(c));
  }
  column_ = 0;
}

const QString& TReportDef::Column::alignment(const QString& field) const {
  static const QString none;
  if (field.compare(QLatin1String("JustifyData"), Qt::CaseInsensitive) == 0) return justifyData;
  if (field.compare(QLatin1String("Justification1"), Qt::CaseInsensitive) == 0) return justification1;
  if (field.compare(QLatin1String("Justification2"), Qt::CaseInsensitive) == 0) return justification2;
  return none;
}

TReportDef::~TReportDef() {
  DBreport1.Close();
  DBreport.Close();
  if (printer_) printer_->setDocName(QString());
}

int TReportDef::PageWidthPixels() const { return int(std::lround(paper_.width() * XResolution)); }
int TReportDef::PageHeightPixels() const { return int(std::lround(paper_.height() * YResolution)); }

TReportFont TReportDef::font() const {
  TReportFont f;
  f.name = FontName.isEmpty() ? QStringLiteral("Arial") : FontName;
  // An empty name or a size of 0 or less falls back to Arial 10; only bold is carried over, and
  // the other styles stay off.
  f.size = FontSize > 0 ? FontSize : 10;
  f.bold = FontBold;
  return f;
}

void TReportDef::SetFontName(const QString& name) {
  // A blank font field in the table leaves the previous font in place instead of clearing it.
  if (name.isEmpty()) return;
  FontName = name;
  MeasureCharCell();
  ComputePageLayout();
}

void TReportDef::SetFontSize(int points) {
  if (points <= 0) return;
  FontSize = points;
  MeasureCharCell();
  ComputePageLayout();
}

void TReportDef::ApplyTitleFont() {
  SetFontName(DBreport.FieldByName(QStringLiteral("TitleFontName"))->AsString());
  SetFontSize(DBreport.FieldByName(QStringLiteral("TitleFontSize"))->AsInteger());
}

void TReportDef::MeasureCharCell() {
  const TReportFont f = font();
  // While printing, the cell is the font's average character width; otherwise it is the width of
  // "X". BeginDoc measures again because the same font can give a different CharWidth.
  const double avg = printing_ ? ReportMetrics::averageCharWidth(f)
                               : ReportMetrics::textWidth(f, QStringLiteral("X"));
  // Both are at least 1 pixel. For example, a 0.1 in average width at 600 dpi gives a CharWidth of
  // 60.
  CharWidth = std::max(1, int(std::lround(avg * XResolution)));
  LineHeight = std::max(1, int(std::lround((ReportMetrics::ascent(f) + ReportMetrics::descent(f)) * YResolution)));
}

void TReportDef::ComputePageLayout() {
  if (LineHeight <= 0) return;
  // Integer division drops a partial line: 6600 px of paper, 600 px of margins and 100 px lines
  // give 60 lines.
  LinesPerPage = (PageHeightPixels() - (marginBottom() + marginTop())) / LineHeight;
}

void TReportDef::BeginDoc() {
  pendingPage_ = collecting_ = false;
  pendingHeading_.items.clear();
  pages_.clear();
  pages_.pages.emplace_back();
  printing_ = true;
  aborted_ = false;
  MeasureCharCell();
  ComputePageLayout();
}

void TReportDef::newPrinterPage() {
  if (!printing_) BeginDoc();
  // A pending page is opened first and receives its collected heading; only after that does this
  // call open a further page.
  startPendingPage();
  // The pages done wait in a file of their own until EndDoc prints them: a
  // report of any length holds a few pages in memory.
  pages_.spoolPages(kPagesHeld);
  pages_.pages.emplace_back();
  // A full page of columns: room for its texts without growing by steps.
  pages_.pages.back().items.reserve(size_t(std::max(1, LinesPerPage)) * std::max<size_t>(1, columns_.size()));
}

void TReportDef::startPendingPage() {
  if (!pendingPage_ || collecting_) return;
  pendingPage_ = false;
  // pendingPage_ is cleared before newPrinterPage, which calls back here, so the call cannot
  // recurse.
  newPrinterPage();
  std::vector<TDisplayItem>& items = pages_.pages.back().items;
  items.insert(items.end(), std::make_move_iterator(pendingHeading_.items.begin()),
               std::make_move_iterator(pendingHeading_.items.end()));
  pendingHeading_.items.clear();
}

// Every recorded item goes through here. During collection it lands in the pending heading;
// otherwise a pending page is opened and the last page is used.
TDisplayPage& TReportDef::target() {
  if (collecting_) return pendingHeading_;
  startPendingPage();
  if (pages_.pages.empty()) pages_.pages.emplace_back();
  return pages_.pages.back();
}

void TReportDef::EndDoc() {
  if (!printing_) return;
  printing_ = false;
  pendingPage_ = false;
  pendingHeading_.items.clear();
  // Without a printer the finished list is left for other output; after Abort the list is already
  // empty.
  if (aborted_ || !printer_ || pages_.pageCount() == 0) return;
  QPainter painter;
  if (!painter.begin(printer_)) return;
  for (int p = 1; p <= pages_.pageCount(); ++p) {
    if (p > 1) printer_->newPage();
    // The printer's logical dpi maps the list's inches to the device, whatever resolution the
    // layout used.
    pages_.render(painter, p, printer_->logicalDpiX(), printer_->logicalDpiY());
  }
  painter.end();
}

void TReportDef::Abort() {
  aborted_ = true;
  printing_ = false;
  pendingPage_ = collecting_ = false;
  pendingHeading_.items.clear();
  pages_.clear();
}

const TReportFont& TReportDef::currentFont() {
  // A negative ascent_ forces a rebuild; otherwise the font and its ascent are rebuilt only when
  // the name, size or bold setting changes.
  if (ascent_ < 0 || FontName != fontName_ || FontSize != fontSize_ || FontBold != fontBold_) {
    font_ = font();
    fontName_ = FontName;
    fontSize_ = FontSize;
    fontBold_ = FontBold;
    ascent_ = ReportMetrics::ascent(font_);
  }
  return font_;
}

double TReportDef::measure(const QString& s) { return ReportMetrics::textWidth(currentFont(), s); }

void TReportDef::text(int x, int y, const QString& s, const QRect& clip, double width) {
  if (s.isEmpty() || aborted_) return;
  const TReportFont& f = currentFont();
  TDisplayItem& it = target().items.emplace_back();
  it.kind = TDisplayItemKind::Text;
  it.x = double(x) / XResolution;
  it.y = double(y) / YResolution;
  // A caller that has already measured the text passes its width in inches; a negative width means
  // it is measured here.
  it.x2 = it.x + (width >= 0 ? width : measure(s));
  it.baseline = it.y + ascent_;
  it.text = s;
  it.font = f;
  // The inclusive pixel rectangle gains 1 at its right and bottom, so pixels 0 to 599 at 600 dpi
  // become 0 to 1.0 in.
  if (!clip.isNull())
    it.clip = QRectF(QPointF(double(clip.left()) / XResolution, double(clip.top()) / YResolution),
                     QPointF(double(clip.right() + 1) / XResolution, double(clip.bottom() + 1) / YResolution));
}

int TReportDef::PrintHeader(int y) {
  CurrentX = marginLeft();
  const int top = marginTop();
  if (y == 0 || top >= y) {
    CurrentY = top;
    LineNo = 1;
  } else if (LineNo + 6 >= LinesPerPage) {
    // A header is never begun with fewer than six free lines left.
    newPrinterPage();
    CurrentY = top;
    LineNo = 1;
  } else {
    CurrentY = y;
  }
  // The title lines use the title font in bold, taken straight from the table; if a field is blank
  // or zero, font() falls back to Arial 10.
  FontBold = true;
  FontName = DBreport.FieldByName(QStringLiteral("TitleFontName"))->AsString();
  FontSize = DBreport.FieldByName(QStringLiteral("TitleFontSize"))->AsInteger();
  MeasureCharCell();
  const int pageWidth = PageWidthPixels();
  auto width = [this](const QString& s) { return int(std::lround(ReportMetrics::textWidth(font(), s) * XResolution)); };
  if (PrintPageHeader) {
    text(marginLeft(), CurrentY, FormatDateTime(QStringLiteral("mmmm d\",\" yyyy"), CreatedAt), QRect());
    text(pageWidth / 2 - width(HeaderLine1) / 2, CurrentY, HeaderLine1, QRect());
    // While NewLine collects the next page's heading, that page is not open yet, so 1 is added to
    // PageNumber.
    const QString page = QStringLiteral("Page %1").arg(std::max(1, PageNumber() + (collecting_ ? 1 : 0)));
    text(pageWidth - marginRight() - width(page), CurrentY, page, QRect());
  }
  // The id sits one line below the date, on the same line that HeaderLine2 takes after CurrentY
  // advances.
  text(marginLeft(), CurrentY + LineHeight, ReportID, QRect());
  ++LineNo;
  CurrentY += LineHeight;
  text(pageWidth / 2 - width(HeaderLine2) / 2, CurrentY, HeaderLine2, QRect());
  ++LineNo;
  CurrentY += LineHeight;
  if (!HeaderLine3.isEmpty()) {
    text(pageWidth / 2 - width(HeaderLine3) / 2, CurrentY, HeaderLine3, QRect());
    ++LineNo;
    CurrentY += LineHeight;
  }
  ++LineNo;
  CurrentY += LineHeight;
  if (!PrintColumnHeadings) return CurrentY;

  FontBold = false;
  FontName = DBreport.FieldByName(QStringLiteral("BodyFontName"))->AsString();
  FontSize = DBreport.FieldByName(QStringLiteral("BodyFontSize"))->AsInteger();
  MeasureCharCell();
  ComputePageLayout();
  CurrentX = marginLeft();
  for (column_ = 0; column_ < columns_.size(); ++column_) {
    const Column& c = columns_[column_];
    // Widths are counted in characters: 12 at a CharWidth of 50 make a 600-pixel cell, followed by
    // a one-character gap.
    const int w = c.width * CharWidth;
    drawAligned(c.justification1, c.title1,
                QRect(QPoint(CurrentX, CurrentY), QPoint(CurrentX + w - 1, CurrentY + LineHeight - 1)));
    drawAligned(c.justification2, c.title2,
                QRect(QPoint(CurrentX, CurrentY + LineHeight), QPoint(CurrentX + w - 1, CurrentY + 2 * LineHeight - 1)));
    if (!aborted_) {
      TDisplayItem line;
      line.kind = TDisplayItemKind::Line;
      line.x = double(CurrentX) / XResolution;
      line.x2 = double(CurrentX + w) / XResolution;
      // The rule sits under the second title row and is one device pixel thick.
      line.y = line.y2 = double(CurrentY + 2 * LineHeight) / YResolution;
      line.penWidth = 1.0 / XResolution;
      target().items.push_back(std::move(line));
    }
    CurrentX += w + CharWidth;
    QCoreApplication::processEvents();
  }
  column_ = 0;
  LineNo += 3;
  CurrentY += 3 * LineHeight;
  return CurrentY;
}

int TReportDef::PrintRow(const QStringList& values) {
  CurrentX = marginLeft();
  // Values past the last column are dropped, and missing values leave their columns empty.
  const size_t n = std::min(size_t(values.size()), columns_.size());
  for (column_ = 0; column_ < n; ++column_) {
    const Column& c = columns_[column_];
    drawAligned(c.justifyData, values[qsizetype(column_)],
                QRect(QPoint(CurrentX, CurrentY), QPoint(CurrentX + c.width * CharWidth - 1, CurrentY + LineHeight - 1)));
    CurrentX += (c.width + 1) * CharWidth;
  }
  column_ = 0;
  NewLine();
  return CurrentY;
}

int TReportDef::SkipLines(int n) {
  for (int i = 0; i < n; ++i) NewLine();
  return CurrentY;
}

void TReportDef::NewLine() {
  ++LineNo;
  CurrentY += LineHeight;
  if (LineNo > LinesPerPage) {
    // A page of nothing but a heading is printed only when a page follows.
    startPendingPage();
    if (!printing_) BeginDoc();
    // PrintHeader(0) writes the next heading into pendingHeading_ at the top margin and resets
    // LineNo.
    pendingPage_ = collecting_ = true;
    PrintHeader(0);
    collecting_ = false;
  }
}

void TReportDef::DrawAligned(const QString& alignmentField, const QString& s, const QRect& cell) {
  // column_ is 0 outside the column loops, so this uses the first column's alignment; past the
  // last column nothing is drawn.
  if (column_ >= columns_.size()) return;
  drawAligned(columns_[column_].alignment(alignmentField), s, cell);
}

void TReportDef::drawAligned(const QString& a, const QString& s, const QRect& cell) {
  if (s.isEmpty()) return;
  // "L" draws at the cell's left edge; any value other than "L", "C" or "R" draws nothing.
  if (a == QLatin1String("L")) {
    text(cell.left(), cell.top(), s, cell);
    return;
  }
  if (a != QLatin1String("C") && a != QLatin1String("R")) return;
  const double inches = measure(s);
  const int w = int(std::lround(inches * XResolution));
  // For example, a cell spanning pixels 0 to 599 with 200 px of text centres at 200 and
  // right-aligns at 400. The measured inches are passed on, so text does not measure again.
  if (a == QLatin1String("C")) text(cell.left() + (cell.right() + 1 - cell.left()) / 2 - w / 2, cell.top(), s, cell, inches);
  else text(cell.right() + 1 - w, cell.top(), s, cell, inches);
}

/*
 * Records a report as display items. TReportWriter keeps a cursor in inches inside a section (by
 * default the page less its margins). Print, tab, line, box and image calls become items on the
 * current page of a TDisplayList. A new page starts when a line will not fit. startPage and
 * finishPage fire the page events; while a header, footer or new-page handler runs, the inEvent_
 * depth blocks further breaks. After an abort most calls add nothing, and EndDoc adds the last
 * footer.
 */
#include "platform/report/report_writer.h"

#include <cmath>

namespace {
constexpr double kEps = 1e-9;

// Runs a page event with automatic page breaks off.
struct EventScope {
  // A counter rather than a flag, so nested scopes each undo only their own step.
  int& depth;
  explicit EventScope(int& d) : depth(d) { ++depth; }
  ~EventScope() { --depth; }
};
}  // namespace

TReportWriter::TReportWriter(TDisplayList& out, double marginLeft, double marginTop,
                             double marginRight, double marginBottom)
    : out_(out),
      marginLeft_(marginLeft),
      marginTop_(marginTop),
      marginRight_(marginRight),
      marginBottom_(marginBottom) {
  // The section is set first because Home puts the cursor at the section's top-left.
  ResetSection();
  Home();
}

void TReportWriter::ResetSection() {
  sectionLeft_ = marginLeft_;
  sectionTop_ = marginTop_;
  // Right and bottom are measured from the far edges: a page width of 8.5 with a right margin of
  // 0.5 gives 8.0.
  sectionRight_ = PageWidth() - marginRight_;
  sectionBottom_ = PageHeight() - marginBottom_;
}

void TReportWriter::SetSection(double left, double top, double right, double bottom) {
  sectionLeft_ = left;
  sectionTop_ = top;
  sectionRight_ = right;
  sectionBottom_ = bottom;
}

TDisplayPage& TReportWriter::page() {
  // A page is created on demand, so items added before BeginDoc still have a page to go on.
  if (out_.pages.empty()) out_.pages.emplace_back();
  return out_.pages.back();
}

void TReportWriter::Home() {
  x_ = sectionLeft_;
  y_ = sectionTop_;
  tab_ = -1;
  inCell_ = false;
}

void TReportWriter::BeginDoc() {
  // Only the first call starts page 1; later calls do nothing.
  if (page_ > 0) return;
  startPage();
}

void TReportWriter::EndDoc() {
  if (docEnded_ || page_ == 0) return;
  finishPage();
  docEnded_ = true;
}

void TReportWriter::startPage() {
  ++page_;
  out_.pages.emplace_back();
  Home();
  // OnPageStarted runs before the header and may abort, for example through the status window's
  // Cancel. The new page is then kept but its header and new-page events are skipped.
  if (OnPageStarted) OnPageStarted(page_);
  if (aborted_) return;
  EventScope scope(inEvent_);
  if (OnPrintHeader) OnPrintHeader(*this);
  // The header runs before the new-page handler, so a shell's repeated body header prints below
  // the page header.
  if (OnNewPage) OnNewPage(*this);
}

void TReportWriter::finishPage() {
  if (aborted_) return;
  EventScope scope(inEvent_);
  if (OnPrintFooter) OnPrintFooter(*this);
}

void TReportWriter::NewPage() {
  // A page event that asks for a new page would never end; it prints on.
  if (aborted_ || docEnded_ || inEvent_ > 0) return;
  if (page_ == 0) {
    startPage();
    return;
  }
  finishPage();
  // The footer may abort the run, in which case no next page is started.
  if (aborted_) return;
  startPage();
}

double TReportWriter::LineHeight() const { return ReportMetrics::lineHeight(font_); }

int TReportWriter::LinesLeft() const {
  const double lh = LineHeight();
  if (lh <= 0) return 0;
  // The 1e-6 keeps an exact fit: bottom 10.5, y 10.0 and line height 0.25 give 2 lines even if the
  // division comes out as 1.999999.
  const double n = std::floor((sectionBottom_ - y_) / lh + 1e-6);
  return n < 0 ? 0 : int(n);
}

bool TReportWriter::EnsureLines(int n) {
  if (LinesLeft() < n) {
    // Returns true when a break was asked for, even if NewPage ignored it.
    NewPage();
    return true;
  }
  return false;
}

void TReportWriter::NewLine() {
  y_ += LineHeight();
  x_ = sectionLeft_;
  tab_ = -1;
  inCell_ = false;
}

void TReportWriter::NewLines(int n) {
  for (int i = 0; i < n; ++i) NewLine();
}

void TReportWriter::checkBreak() {
  if (!AutoPageBreak || inEvent_ > 0 || page_ == 0 || aborted_) return;
  if (y_ + LineHeight() <= sectionBottom_ + 1e-6) return;
  // At the section's top a new page would not help, so a line taller than the section prints where
  // it is.
  if (y_ <= sectionTop_ + kEps) return;  // a line taller than the section: print it anyway
  const int tab = tab_;
  NewPage();
  // A break in the middle of a line carries on in the same cell order.
  tab_ = tab;
}

void TReportWriter::SetFont(const QString& name, double size) {
  // An empty name or a size of 0 or less leaves that part of the font as it is.
  if (!name.isEmpty()) font_.name = name;
  if (size > 0) font_.size = size;
}

bool TReportWriter::RestoreFont(int slot) {
  auto it = fontSlots_.find(slot);
  if (it == fontSlots_.end()) return false;
  font_ = it.value();
  return true;
}

void TReportWriter::PopFont() {
  if (fontStack_.empty()) return;
  font_ = fontStack_.back();
  fontStack_.pop_back();
}

void TReportWriter::ClearTabs() {
  tabs_.clear();
  tab_ = -1;
  inCell_ = false;
}

void TReportWriter::SetTab(double pos, TPrintJustify justify, double width, double margin,
                           unsigned lines, int shade) {
  TTabStop t;
  t.pos = pos;
  t.justify = justify;
  // Negative widths and margins become 0, and shade is clamped to 0..100.
  t.width = width < 0 ? 0 : width;
  t.margin = margin < 0 ? 0 : margin;
  t.lines = lines;
  t.shade = std::clamp(shade, 0, 100);
  tabs_.push_back(t);
}

bool TReportWriter::RestoreTabs(int slot) {
  auto it = tabSlots_.find(slot);
  if (it == tabSlots_.end()) return false;
  tabs_ = it.value();
  tab_ = -1;
  inCell_ = false;
  return true;
}

void TReportWriter::Tab() {
  if (aborted_) return;
  checkBreak();
  ++tab_;
  // Past the last stop there is no cell, so the text prints at the current x.
  if (tab_ < 0 || tab_ >= int(tabs_.size())) {
    inCell_ = false;
    return;
  }
  const TTabStop& t = tabs_[tab_];
  x_ = t.pos + TabOffset;
  // The cell box is added before the cell's text, so its shading comes first in the item order.
  if (t.lines != blNone || t.shade > 0) Box(x_, y_, x_ + t.width, y_ + LineHeight(), t.lines, t.shade);
  inCell_ = true;
}

void TReportWriter::addText(const QString& text, double x, const QRectF& clip) {
  // Empty text adds no item.
  if (text.isEmpty() || aborted_) return;
  TDisplayItem it;
  it.kind = TDisplayItemKind::Text;
  it.x = x;
  it.y = y_;
  it.x2 = x + ReportMetrics::textWidth(font_, text);
  it.baseline = y_ + ReportMetrics::ascent(font_);
  it.text = text;
  it.font = font_;
  it.clip = clip;
  page().items.push_back(std::move(it));
}

void TReportWriter::printSegment(const QString& text) {
  if (inCell_ && tab_ >= 0 && tab_ < int(tabs_.size())) {
    const TTabStop& t = tabs_[tab_];
    const double cellLeft = t.pos + TabOffset;
    const double cellRight = cellLeft + t.width;
    const double w = TextWidth(text);
    // A text wider than the room between the cell's margins takes the
    // margins too before anything of it is cut: a heading as wide as its
    // column prints whole.
    const bool wide = w > t.width - 2 * t.margin;
    const double left = wide ? cellLeft : cellLeft + t.margin;
    const double right = wide ? cellRight : cellRight - t.margin;
    double x = left;
    if (t.justify == pjRight) x = right - w;
    else if (t.justify == pjCenter) x = (left + right - w) / 2.0;
    // Text is clipped to the cell, so text wider than the cell is cut at its edges.
    addText(text, x, QRectF(QPointF(cellLeft, y_), QPointF(cellRight, y_ + LineHeight())));
    // After a cell the cursor stands at the cell's right edge and the cell is closed, so more text
    // follows outside it.
    x_ = cellRight;
    inCell_ = false;
    return;
  }
  addText(text, x_, QRectF());
  x_ += TextWidth(text);
}

void TReportWriter::Print(const QString& text) {
  if (aborted_) return;
  checkBreak();
  // Each tab in the text moves to the next stop: "A\tB" prints A at the cursor and B in the next
  // cell.
  const QStringList parts = text.split(QLatin1Char('\t'));
  for (int i = 0; i < parts.size(); ++i) {
    if (i > 0) Tab();
    // An empty segment still closes its cell, so "\t\tX" leaves one cell blank.
    if (!parts[i].isEmpty() || inCell_) printSegment(parts[i]);
  }
}

void TReportWriter::Println(const QString& text) {
  Print(text);
  NewLine();
}

void TReportWriter::PrintTab(const QString& text) {
  if (aborted_) return;
  Tab();
  printSegment(text);
}

void TReportWriter::PrintLeft(const QString& text, double x) {
  if (aborted_) return;
  checkBreak();
  inCell_ = false;
  addText(text, x, QRectF());
  x_ = x + TextWidth(text);
}

void TReportWriter::PrintCenter(const QString& text, double x) {
  if (aborted_) return;
  checkBreak();
  inCell_ = false;
  const double w = TextWidth(text);
  addText(text, x - w / 2.0, QRectF());
  x_ = x + w / 2.0;
}

void TReportWriter::PrintRight(const QString& text, double x) {
  if (aborted_) return;
  checkBreak();
  inCell_ = false;
  addText(text, x - TextWidth(text), QRectF());
  x_ = x;
}

void TReportWriter::PrintXY(double x, double y, const QString& text) {
  if (aborted_) return;
  // PrintXY sets y directly and makes no page-break check.
  y_ = y;
  inCell_ = false;
  addText(text, x, QRectF());
  x_ = x + TextWidth(text);
}

void TReportWriter::PrintAligned(const QString& text, double left, double right, TPrintJustify justify) {
  if (aborted_) return;
  const double w = TextWidth(text);
  double x = left;
  if (justify == pjRight) x = right - w;
  else if (justify == pjCenter) x = (left + right - w) / 2.0;
  // PrintAligned leaves the cursor where it was.
  addText(text, x, QRectF(QPointF(left, y_), QPointF(right, y_ + LineHeight())));
}

void TReportWriter::LineTo(double x, double y) {
  // Draws from the pen position left by the last LineTo, then moves the pen to the end point.
  Line(penX_, penY_, x, y);
  penX_ = x;
  penY_ = y;
}

void TReportWriter::Line(double x1, double y1, double x2, double y2) {
  if (aborted_) return;
  TDisplayItem it;
  it.kind = TDisplayItemKind::Line;
  it.x = x1;
  it.y = y1;
  it.x2 = x2;
  it.y2 = y2;
  it.penWidth = PenWidth;
  it.color = PenColor;
  page().items.push_back(std::move(it));
}

void TReportWriter::Rectangle(double x1, double y1, double x2, double y2) { Box(x1, y1, x2, y2, blAll, 0); }

void TReportWriter::Box(double x1, double y1, double x2, double y2, unsigned lines, int shade) {
  if (aborted_) return;
  TDisplayItem it;
  it.kind = TDisplayItemKind::Box;
  // The corners are normalised so the item's x,y is always the top-left.
  it.x = std::min(x1, x2);
  it.y = std::min(y1, y2);
  it.x2 = std::max(x1, x2);
  it.y2 = std::max(y1, y2);
  it.lines = lines;
  it.shade = std::clamp(shade, 0, 100);
  it.penWidth = PenWidth;
  it.color = PenColor;
  page().items.push_back(std::move(it));
}

void TReportWriter::PrintImage(double x1, double y1, double x2, double y2, const QImage& image) {
  if (aborted_ || image.isNull()) return;
  TDisplayItem it;
  it.kind = TDisplayItemKind::Image;
  it.x = x1;
  it.y = y1;
  it.x2 = x2;
  it.y2 = y2;
  it.image = image;
  page().items.push_back(std::move(it));
}

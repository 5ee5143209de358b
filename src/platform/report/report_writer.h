// The report writer: the canvas that report code prints on. Every position is
// in inches from the paper's edge (tab stops included; a layout that measures
// from the left margin sets TabOffset). The writer records into a display
// list; it never touches a printer.
#pragma once

#include <QImage>
#include <QMap>
#include <QString>
#include <functional>
#include <vector>

#include "platform/report/display_list.h"

enum TPrintJustify { pjLeft, pjCenter, pjRight };

struct TTabStop {
  double pos = 0;       // inches from the paper's left edge (before TabOffset)
  TPrintJustify justify = pjLeft;
  double width = 1.0;   // inches
  double margin = 0.05; // inner margin on both sides, inches
  unsigned lines = blNone;
  int shade = 0;        // percent
};

class TReportWriter {
 public:
  // A new writer records into `out`, whose paper size must already be set.
  // Margins are in inches.
  TReportWriter(TDisplayList& out, double marginLeft, double marginTop, double marginRight,
                double marginBottom);
  virtual ~TReportWriter() = default;

  // ---- page and document -------------------------------------------------
  // Starts page 1 (runs the page header). Called once by the run.
  void BeginDoc();
  // Finishes the last page (runs the page footer).
  void EndDoc();
  // Ends the page (footer), starts the next one (header); the cursor goes to
  // the top-left of the section. Ignored inside the page events.
  void NewPage();
  int CurrentPage() const { return page_; }
  double PageWidth() const { return out_.paperSize.width(); }
  double PageHeight() const { return out_.paperSize.height(); }
  double SectionLeft() const { return sectionLeft_; }
  double SectionTop() const { return sectionTop_; }
  double SectionRight() const { return sectionRight_; }
  double SectionBottom() const { return sectionBottom_; }
  // Changes the printable section (labels print inside their own).
  void SetSection(double left, double top, double right, double bottom);
  void ResetSection();
  double MarginLeft() const { return marginLeft_; }
  double MarginTop() const { return marginTop_; }
  double MarginRight() const { return marginRight_; }
  double MarginBottom() const { return marginBottom_; }

  // Events of every page. The header runs at the top of each page, the
  // footer at its end, both with automatic page breaks off.
  std::function<void(TReportWriter&)> OnPrintHeader;
  std::function<void(TReportWriter&)> OnPrintFooter;
  // Runs after a new page's header (shells repeat their headings here).
  std::function<void(TReportWriter&)> OnNewPage;
  // Told the number of each page as it starts (status window); may abort.
  std::function<void(int page)> OnPageStarted;

  // ---- cursor ------------------------------------------------------------
  double XPos() const { return x_; }
  double YPos() const { return y_; }  // top of the current line
  void SetXPos(double x) { x_ = x; inCell_ = false; }
  void SetYPos(double y) { y_ = y; }
  void GotoXY(double x, double y) { SetXPos(x); y_ = y; }
  // Back to the left of the section, before the first tab stop.
  void Home();

  // ---- lines -------------------------------------------------------------
  // Height of one line in the current font.
  double LineHeight() const;
  // Whole lines of the current font that still fit between the cursor and the
  // bottom of the section (the current line included).
  int LinesLeft() const;
  // Starts a new page when fewer than n lines are left; true when it did.
  bool EnsureLines(int n);
  void NewLine();
  void NewLines(int n);
  // When on, printing on a line that no longer fits starts a new page first.
  bool AutoPageBreak = true;

  // ---- fonts -------------------------------------------------------------
  void SetFont(const QString& name, double size);
  void SetFontName(const QString& name) { font_.name = name; }
  void SetFontSize(double size) { if (size > 0) font_.size = size; }
  void SetBold(bool on) { font_.bold = on; }
  void SetItalic(bool on) { font_.italic = on; }
  void SetUnderline(bool on) { font_.underline = on; }
  void SetStrikeout(bool on) { font_.strikeout = on; }
  void SetFontColor(const QColor& c) { font_.color = c; }
  bool Bold() const { return font_.bold; }
  bool Italic() const { return font_.italic; }
  bool Underline() const { return font_.underline; }
  bool Strikeout() const { return font_.strikeout; }
  const TReportFont& Font() const { return font_; }
  void SetFontObject(const TReportFont& f) { font_ = f; }
  void SaveFont(int slot) { fontSlots_[slot] = font_; }
  // False (and nothing changes) when the slot was never saved.
  bool RestoreFont(int slot);
  void PushFont() { fontStack_.push_back(font_); }
  void PopFont();
  double TextWidth(const QString& text) const { return ReportMetrics::textWidth(font_, text); }

  // ---- tab stops ---------------------------------------------------------
  void ClearTabs();
  void SetTab(double pos, TPrintJustify justify, double width, double margin = 0.05,
              unsigned lines = blNone, int shade = 0);
  void SaveTabs(int slot) { tabSlots_[slot] = tabs_; }
  bool RestoreTabs(int slot);
  const std::vector<TTabStop>& Tabs() const { return tabs_; }
  int TabCount() const { return int(tabs_.size()); }
  // Added to every tab position when printing (for layouts measured from the
  // left margin, or shifted pages).
  double TabOffset = 0.0;
  // Moves to the next tab stop of the line and draws its box and shade.
  void Tab();
  // Index of the current tab stop, -1 before the first.
  int CurrentTab() const { return tab_; }

  // ---- text --------------------------------------------------------------
  // Prints at the cursor; each tab character moves to the next tab stop and
  // the text after it goes into that cell with the cell's alignment.
  void Print(const QString& text);
  void Println(const QString& text = QString());
  // Moves to the next tab stop and prints the text into it (empty: blank
  // cell). A text wider than the room inside the cell's margins is placed
  // in the whole cell; what is wider than the cell is cut at its edges.
  void PrintTab(const QString& text);
  void PrintLeft(const QString& text, double x);
  void PrintCenter(const QString& text, double x);
  void PrintRight(const QString& text, double x);
  void PrintXY(double x, double y, const QString& text);
  // Prints the text into the rectangle [left, right] on the current line with
  // the alignment, clipped to it.
  void PrintAligned(const QString& text, double left, double right, TPrintJustify justify);

  // ---- graphics ----------------------------------------------------------
  double PenWidth = 0.01;  // inches
  QColor PenColor = Qt::black;
  void MoveTo(double x, double y) { penX_ = x; penY_ = y; }
  void LineTo(double x, double y);
  void Line(double x1, double y1, double x2, double y2);
  // Outline of a rectangle.
  void Rectangle(double x1, double y1, double x2, double y2);
  // A rectangle with chosen edges and a shade (percent of black).
  void Box(double x1, double y1, double x2, double y2, unsigned lines, int shade);
  void PrintImage(double x1, double y1, double x2, double y2, const QImage& image);

  // ---- cancel ------------------------------------------------------------
  // After Abort nothing more is recorded and shells stop at their next row.
  void Abort() { aborted_ = true; }
  bool Aborted() const { return aborted_; }

  TDisplayList& Output() { return out_; }

 private:
  void startPage();
  void finishPage();
  void checkBreak();
  void printSegment(const QString& text);
  void addText(const QString& text, double x, const QRectF& clip);
  TDisplayPage& page();

  TDisplayList& out_;
  double marginLeft_, marginTop_, marginRight_, marginBottom_;
  double sectionLeft_, sectionTop_, sectionRight_, sectionBottom_;
  int page_ = 0;
  double x_ = 0, y_ = 0;
  double penX_ = 0, penY_ = 0;
  TReportFont font_;
  QMap<int, TReportFont> fontSlots_;
  std::vector<TReportFont> fontStack_;
  std::vector<TTabStop> tabs_;
  QMap<int, std::vector<TTabStop>> tabSlots_;
  int tab_ = -1;
  bool inCell_ = false;
  int inEvent_ = 0;  // header/footer depth: no automatic breaks inside
  bool docEnded_ = false;
  bool aborted_ = false;
};

// The column printer: prints a report laid out by data (a REPORT heading row
// and its REPORT1 column rows) in printer pixels. The caller gives one list
// of ready-formatted texts per line; the definition decides where each goes.
//
//   TReportDef def("dbSYS", "CRPC", &printer);   // or no printer: 600 dpi Letter
//   def.HeaderLine1 = ...;
//   def.BeginDoc();
//   def.PrintHeader(0);
//   for (...) def.PrintRow(texts);
//   def.EndDoc();                                // replays the pages on the printer
//
// Every page is recorded into a display list (pixels divided by the
// resolution), so the printer gets exactly what tests see; all but the last
// few pages wait in a temporary file, so a long report's memory stays flat.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QRect>
#include <QStringList>
#include <memory>

#include "platform/db/table.h"
#include "platform/report/display_list.h"
#include "platform/report/report_system.h"

class QPrinter;

class TReportDef {
 public:
  // Opens REPORT on the report's row and REPORT1 on its columns (read-only),
  // sets the printer's orientation and job title, applies the title font and
  // computes the page layout. Database errors reach the caller; a report id
  // without a REPORT row throws EDatabaseError "Invalid report id".
  // Without a printer the resolution is 600 dpi on Letter paper.
  TReportDef(const QString& databaseName, const QString& reportId, QPrinter* printer = nullptr);
  ~TReportDef();
  TReportDef(const TReportDef&) = delete;
  TReportDef& operator=(const TReportDef&) = delete;

  QString ReportID;
  QString HeaderLine1, HeaderLine2, HeaderLine3;
  QDateTime CreatedAt;
  QString FontName;
  int FontSize = 0;
  bool FontBold = false;
  float TopMargin = 0, LeftMargin = 0, RightMargin = 0, BottomMargin = 0;
  int CurrentX = 0, CurrentY = 0;
  int XResolution = 600, YResolution = 600;
  int LinesPerPage = 0, LineNo = 0, LineHeight = 0, CharWidth = 0;
  bool PrintPageHeader = true;
  bool PrintColumnHeadings = true;
  TReportOrientation Orientation = poPortrait;
  // "TARVICO : <ReportID> : <Description>"
  QString JobTitle;

  void SetFontName(const QString& name);
  void SetFontSize(int points);
  void ApplyTitleFont();
  void MeasureCharCell();
  void ComputePageLayout();
  int PrintHeader(int y);
  int PrintRow(const QStringList& values);
  int SkipLines(int n);
  void NewLine();
  // Draws the text clipped to the cell, aligned by the named REPORT1 field of
  // the current column row ("L", "C", "R"; any other value draws nothing).
  void DrawAligned(const QString& alignmentField, const QString& text, const QRect& cell);

  // ---- the print job ------------------------------------------------------
  void BeginDoc();
  // Sends the recorded pages to the printer (when there is one).
  void EndDoc();
  // Discards the job; nothing reaches the printer.
  void Abort();
  bool Printing() const { return printing_; }
  bool Aborted() const { return aborted_; }
  int PageNumber() const { return pages_.pageCount(); }
  int PageWidthPixels() const;
  int PageHeightPixels() const;
  const TDisplayList& Pages() const { return pages_; }
  // Finished pages held in memory; earlier ones wait in a spool file.
  static constexpr int kPagesHeld = 16;

  TTable DBreport;
  TTable DBreport1;

 private:
  // The column rows, read once at creation: a row's lines go through them
  // without moving the REPORT1 table.
  struct Column {
    int width = 0;
    QString title1, justification1, title2, justification2, justifyData;
    const QString& alignment(const QString& field) const;
  };
  void loadColumns();
  void drawAligned(const QString& alignment, const QString& text, const QRect& cell);
  // Width of a text in the current font, inches (the metrics keep the widths
  // of repeated texts per font).
  double measure(const QString& s);
  // The current font (FontName, FontSize, FontBold) and its ascent, made
  // again only when one of those changes: every printed text asks for them.
  const TReportFont& currentFont();
  TReportFont font_;
  QString fontName_;
  int fontSize_ = -1;
  bool fontBold_ = false;
  double ascent_ = -1;
  std::vector<Column> columns_;
  size_t column_ = 0;  // the current column row
  void newPrinterPage();
  // A page whose only content would be the heading of an automatic break
  // starts when something is printed on it: a printout whose rows end just
  // at a page's end has no empty last page. Its heading waits here.
  bool pendingPage_ = false;
  bool collecting_ = false;  // the pending page's heading is being recorded
  TDisplayPage pendingHeading_;
  void startPendingPage();
  // The page printing goes to (the pending page starts here).
  TDisplayPage& target();
  TReportFont font() const;
  // width: the text's width in inches when already measured, else < 0.
  void text(int x, int y, const QString& s, const QRect& clip, double width = -1);
  int marginTop() const { return InchesToPixels(TopMargin, YResolution); }
  int marginBottom() const { return InchesToPixels(BottomMargin, YResolution); }
  int marginLeft() const { return InchesToPixels(LeftMargin, XResolution); }
  int marginRight() const { return InchesToPixels(RightMargin, XResolution); }

  QPrinter* printer_ = nullptr;
  QSizeF paper_{8.5, 11.0};  // as printed, inches
  TDisplayList pages_;
  bool printing_ = false;
  bool aborted_ = false;
};

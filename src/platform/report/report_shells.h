// Shells: code-driven report bodies. Report code fills the events; the shell
// calls them in a fixed order and stops when its Eof test says so or an
// after-event sets done.
//
// Detail shell:  BodyBefore, BodyHeader, then per row RowBefore (valid),
//                RowPrint, RowAfter (done), then BodyFooter, BodyAfter.
//                The body header is printed again at the top of every page
//                that starts while rows are being printed.
// Master shell:  as the detail shell; after RowPrint its detail shells run
//                (attached at run time), then RowAfter and GroupAfter (done).
// Label shell:   one label per row on a sheet laid out at run time, starting
//                at a chosen position of the first sheet.
#pragma once

#include <QSet>
#include <functional>
#include <vector>

#include "platform/report/report_writer.h"

class TReportShell {
 public:
  virtual ~TReportShell() = default;

  std::function<void(TReportWriter&)> OnBodyBefore;
  std::function<void(TReportWriter&)> OnBodyHeader;
  // Clearing valid skips this row's print (RowAfter still runs).
  std::function<void(TReportWriter&, bool& valid)> OnRowBefore;
  std::function<void(TReportWriter&)> OnRowPrint;
  // Setting done ends the body after this row.
  std::function<void(TReportWriter&, bool& done)> OnRowAfter;
  std::function<void(TReportWriter&)> OnBodyFooter;
  std::function<void(TReportWriter&)> OnBodyAfter;
  // Checked before every row; true ends the body. Without it (and without a
  // done from an after-event) the body prints exactly one row.
  std::function<bool()> Eof;

  // Repeat the body header after a page break inside the rows.
  bool RepeatBodyHeader = true;

  // Runs the body on the writer (whose document has begun).
  void Execute(TReportWriter& w);
  // Rows printed by the last run (rows whose RowBefore left valid set).
  int RowsPrinted() const { return rows_; }
  bool Active() const { return active_; }

 protected:
  // Between RowPrint and RowAfter (the master runs its details here).
  virtual void afterRowPrint(TReportWriter&) {}
  // After RowAfter; may end the body.
  virtual void afterRowAfter(TReportWriter&, bool&) {}
  virtual bool hasAfterEvents() const { return bool(OnRowAfter); }

 private:
  void printHeader(TReportWriter& w);
  int rows_ = 0;
  bool active_ = false;
  bool inRows_ = false;
  bool inHeader_ = false;
};

class TDetailShell : public TReportShell {};

class TMasterShell : public TReportShell {
 public:
  // After all details of a master row; setting done ends the body.
  std::function<void(TReportWriter&, bool& done)> OnGroupAfter;

  void AddDetail(TReportShell* detail) { details_.push_back(detail); }
  void ClearDetails() { details_.clear(); }
  const std::vector<TReportShell*>& Details() const { return details_; }

 protected:
  void afterRowPrint(TReportWriter& w) override;
  void afterRowAfter(TReportWriter& w, bool& done) override;
  bool hasAfterEvents() const override { return OnRowAfter || OnGroupAfter; }

 private:
  std::vector<TReportShell*> details_;
};

// A label sheet: label size, how many across and down, the spacing from the
// paper's top and left edges to the first label, and the pitch from one
// label to the next (all in inches). Positions are numbered from 1, row by
// row: position = (row - 1) * LabelsAcross + column.
class TLabelShell {
 public:
  double LabelWidth = 2.625;
  double LabelHeight = 1.0;
  int LabelsAcross = 3;
  int LabelsDown = 10;
  double TopSpacing = 0.5;
  double LeftSpacing = 0.1875;
  double VertPitch = 1.0;
  double HorizPitch = 2.75;
  // Inner border of every label, inches.
  double LabelBorder = 0.05;
  // Draw each printed label's outline.
  bool DrawOutlines = false;
  // Where the first label goes on the first sheet (1-based). Values below 1
  // (a cancelled start question gives -1) mean the first position.
  int StartRow = 1;
  int StartColumn = 1;
  // Further positions of the first sheet to leave empty.
  QSet<int> SkippedPositions;

  // Clearing valid prints nothing for this row and keeps the position free.
  std::function<void(TReportWriter&, bool& valid)> OnLabelBefore;
  // Prints one label; the writer's section is the label less its border and
  // the cursor stands at its top-left.
  std::function<void(TReportWriter&)> OnLabelPrint;
  std::function<void(TReportWriter&, bool& done)> OnLabelAfter;
  std::function<bool()> Eof;

  // The rectangle of a label on any sheet, inches from the paper's edge.
  QRectF LabelRect(int row, int column) const;
  int PositionsPerSheet() const { return std::max(1, LabelsAcross) * std::max(1, LabelsDown); }
  // The first position the run uses on the first sheet.
  int FirstPosition() const;

  void Execute(TReportWriter& w);
  int LabelsPrinted() const { return labels_; }

 private:
  int labels_ = 0;
};

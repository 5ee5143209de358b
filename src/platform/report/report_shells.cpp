/*
 * Runs code-driven report bodies by calling the report's callbacks in a fixed loop. A detail or
 * master shell prints its header, then makes one pass per row (before, print, after) until Eof or
 * a done flag stops it. A master runs its attached shells inside each of its rows, on the same
 * writer. While rows print, a scoped hook chains onto the writer's new-page handler to repeat the
 * header. The label shell maps each accepted row to a numbered position on a sheet grid.
 */
#include "platform/report/report_shells.h"

#include <QCoreApplication>

namespace {

// Installs a new-page handler for the duration of a body and puts the
// previous one back afterwards (shells nest: the outer handler runs first).
class NewPageHook {
 public:
  // The lambda keeps its own copy of the previous handler, so on every new page an outer shell's
  // handler runs before this one.
  NewPageHook(TReportWriter& w, std::function<void(TReportWriter&)> mine) : w_(w), previous_(w.OnNewPage) {
    auto prev = previous_;
    w_.OnNewPage = [prev, mine](TReportWriter& r) {
      if (prev) prev(r);
      mine(r);
    };
  }
  ~NewPageHook() { w_.OnNewPage = previous_; }

 private:
  TReportWriter& w_;
  std::function<void(TReportWriter&)> previous_;
};

}  // namespace

void TReportShell::printHeader(TReportWriter& w) {
  // inHeader_ stops a header that itself breaks the page from printing itself again through the
  // hook.
  if (!OnBodyHeader || inHeader_) return;
  inHeader_ = true;
  OnBodyHeader(w);
  inHeader_ = false;
}

void TReportShell::Execute(TReportWriter& w) {
  rows_ = 0;
  if (w.Aborted()) return;
  active_ = true;
  if (OnBodyBefore) OnBodyBefore(w);
  printHeader(w);
  {
    NewPageHook hook(w, [this](TReportWriter& r) {
      if (inRows_ && RepeatBodyHeader) printHeader(r);
    });
    inRows_ = true;
    while (!w.Aborted()) {
      // Eof is tested before the first row too, so an Eof that is already true prints the header
      // and footer with no rows.
      if (Eof && Eof()) break;
      bool valid = true;
      if (OnRowBefore) OnRowBefore(w, valid);
      if (valid) {
        ++rows_;
        if (OnRowPrint) OnRowPrint(w);
        afterRowPrint(w);
      }
      bool done = false;
      if (OnRowAfter) OnRowAfter(w, done);
      afterRowAfter(w, done);
      // Long bodies keep the window responsive and Cancel reachable.
      QCoreApplication::processEvents();
      if (done) break;
      // With no Eof and no after-event nothing could end the loop, so exactly one row runs; the
      // master also counts OnGroupAfter.
      if (!Eof && !hasAfterEvents()) break;
    }
    inRows_ = false;
  }
  if (!w.Aborted()) {
    if (OnBodyFooter) OnBodyFooter(w);
    if (OnBodyAfter) OnBodyAfter(w);
  }
  active_ = false;
}

void TMasterShell::afterRowPrint(TReportWriter& w) {
  for (TReportShell* d : details_)
    if (d && !w.Aborted()) d->Execute(w);
}

void TMasterShell::afterRowAfter(TReportWriter& w, bool& done) {
  if (OnGroupAfter) OnGroupAfter(w, done);
}

QRectF TLabelShell::LabelRect(int row, int column) const {
  const double left = LeftSpacing + (column - 1) * HorizPitch;
  const double top = TopSpacing + (row - 1) * VertPitch;
  return QRectF(left, top, LabelWidth, LabelHeight);
}

int TLabelShell::FirstPosition() const {
  const int across = std::max(1, LabelsAcross);
  const int down = std::max(1, LabelsDown);
  // Example with 3 across: StartRow 2 and StartColumn 3 give (2-1)*3+3 = 6; StartRow -1 uses row
  // 1.
  const int row = StartRow < 1 ? 1 : std::min(StartRow, down);
  const int col = StartColumn < 1 ? 1 : std::min(StartColumn, across);
  return (row - 1) * across + col;
}

void TLabelShell::Execute(TReportWriter& w) {
  labels_ = 0;
  if (w.Aborted()) return;
  const int across = std::max(1, LabelsAcross);
  const int perSheet = PositionsPerSheet();
  int pos = FirstPosition();
  bool firstSheet = true;
  const bool autoBreak = w.AutoPageBreak;
  // Here the sheet position decides when a page breaks, so the line-based break stays off until
  // the run ends and is then put back.
  w.AutoPageBreak = false;
  const double saveX = w.XPos(), saveY = w.YPos();
  auto nextFree = [&]() {
    // Moves past skipped positions and on to a new sheet when one is full.
    for (;;) {
      if (pos > perSheet) {
        w.NewPage();
        firstSheet = false;
        pos = 1;
      }
      // Skipped positions apply only to the first sheet. With 30 positions per sheet, pos 31
      // starts a new page at position 1.
      if (firstSheet && SkippedPositions.contains(pos)) {
        ++pos;
        continue;
      }
      return;
    }
  };
  while (!w.Aborted()) {
    if (Eof && Eof()) break;
    bool valid = true;
    if (OnLabelBefore) OnLabelBefore(w, valid);
    if (valid) {
      nextFree();
      const int row = (pos - 1) / across + 1;
      const int col = (pos - 1) % across + 1;
      const QRectF r = LabelRect(row, col);
      if (DrawOutlines) w.Box(r.left(), r.top(), r.right(), r.bottom(), blAll, 0);
      w.SetSection(r.left() + LabelBorder, r.top() + LabelBorder, r.right() - LabelBorder,
                   r.bottom() - LabelBorder);
      w.Home();
      if (OnLabelPrint) OnLabelPrint(w);
      w.ResetSection();
      ++labels_;
      ++pos;
    }
    bool done = false;
    if (OnLabelAfter) OnLabelAfter(w, done);
    QCoreApplication::processEvents();
    if (done) break;
    // A rejected label does not advance pos, so its position stays free for the next row.
    if (!Eof && !OnLabelAfter) break;
  }
  w.AutoPageBreak = autoBreak;
  w.GotoXY(saveX, saveY);
}

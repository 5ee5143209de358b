// Printing rich-text documents: the pages as the page setup lays them out,
// and a print job that takes one document after another, each starting on a
// new page, so that a run of letters reaches the printer letter by letter
// (a run cancelled half-way keeps the letters printed before).
#pragma once

#include <QList>
#include <QPainter>
#include <QSizeF>
#include <memory>

#include "platform/richtext/page_ranges.h"

class QPrinter;
class QTextDocument;
class RichDocument;

// The printable body of a page setup (paper less margins) in document units
// (1/96 inch); empty when the margins leave no room.
QSizeF PrintBodySize(const RichDocument& doc);

// Lays a copy of the document out as it prints (the body of each page, no
// view margins) and returns it; null when the page setup leaves no room.
// The copy's layout pages are the printed pages.
std::unique_ptr<RichDocument> PrintLayout(const RichDocument& doc);

// The character position each printed page starts at (the first is 0): as
// many entries as the document prints pages.
QList<int> PrintedPageStarts(const RichDocument& doc);

class TRichPrintJob {
 public:
  explicit TRichPrintJob(QPrinter* printer);
  ~TRichPrintJob();
  TRichPrintJob(const TRichPrintJob&) = delete;
  TRichPrintJob& operator=(const TRichPrintJob&) = delete;

  // Prints the pages of `doc` in `ranges` on new pages; the job starts with
  // the first document (paper and orientation from its page setup). Returns
  // the number of pages printed (0 when the job could not start).
  int add(const RichDocument& doc, const PageRanges& ranges = PageRanges());
  // Ends the job (the destructor does it too). False when it never started.
  bool end();
  int pages() const { return pages_; }
  bool failed() const { return failed_; }

 private:
  void setPaper(const RichDocument& doc);
  QPrinter* printer_;
  QPainter painter_;
  int pages_ = 0;
  bool failed_ = false;
};

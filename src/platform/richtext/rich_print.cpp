#include "platform/richtext/rich_print.h"

#include <QAbstractTextDocumentLayout>
#include <QPrinter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include "platform/richtext/rich_document.h"

namespace {
constexpr double kUnitsPerTwip = 96.0 / 1440.0;

double PaperWidth(const TPageSetup& pg) { return pg.Landscape ? std::max(pg.PaperWidth, pg.PaperHeight) : pg.PaperWidth; }
double PaperHeight(const TPageSetup& pg) { return pg.Landscape ? std::min(pg.PaperWidth, pg.PaperHeight) : pg.PaperHeight; }
}  // namespace

QSizeF PrintBodySize(const RichDocument& doc) {
  const TPageSetup& pg = doc.page;
  const QSizeF body((PaperWidth(pg) - pg.LeftMargin - pg.RightMargin) * kUnitsPerTwip,
                    (PaperHeight(pg) - pg.TopMargin - pg.BottomMargin) * kUnitsPerTwip);
  return body.width() <= 10 || body.height() <= 10 ? QSizeF() : body;
}

std::unique_ptr<RichDocument> PrintLayout(const RichDocument& doc) {
  const QSizeF body = PrintBodySize(doc);
  if (body.isEmpty()) return nullptr;
  auto copy = std::make_unique<RichDocument>(doc);
  QTextDocument* d = copy->textDocument();
  // The page's margins are where the printer puts the body; the text itself
  // starts at the body's edge.
  QTextFrameFormat root = d->rootFrame()->frameFormat();
  root.setMargin(0);
  d->rootFrame()->setFrameFormat(root);
  d->setPageSize(body);
  return copy;
}

QList<int> PrintedPageStarts(const RichDocument& doc) {
  const std::unique_ptr<RichDocument> laid = PrintLayout(doc);
  if (!laid) return {0};
  QTextDocument* d = laid->textDocument();
  const double pageHeight = d->pageSize().height();
  const int pages = std::max(1, d->pageCount());
  QList<int> starts(pages, -1);
  QAbstractTextDocumentLayout* layout = d->documentLayout();
  for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
    const QTextLayout* tl = b.layout();
    if (!tl) continue;
    const double top = layout->blockBoundingRect(b).top();
    for (int i = 0; i < tl->lineCount(); ++i) {
      const QTextLine line = tl->lineAt(i);
      const int page = std::clamp(int((top + line.y() + 0.01) / pageHeight), 0, pages - 1);
      const int at = b.position() + line.textStart();
      if (starts[page] < 0 || at < starts[page]) starts[page] = at;
    }
  }
  // A page without a line of its own (a tall picture's) starts where the one
  // before it does.
  starts[0] = 0;
  for (int i = 1; i < pages; ++i)
    if (starts[i] < 0) starts[i] = starts[i - 1];
  return starts;
}

TRichPrintJob::TRichPrintJob(QPrinter* printer) : printer_(printer) {}

TRichPrintJob::~TRichPrintJob() { end(); }

void TRichPrintJob::setPaper(const RichDocument& doc) {
  const TPageSetup& pg = doc.page;
  const double pw = PaperWidth(pg), ph = PaperHeight(pg);
  printer_->setPageOrientation(pg.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer_->setPageSize(
      QPageSize(QSizeF(std::min(pw, ph) / 1440.0, std::max(pw, ph) / 1440.0), QPageSize::Inch));
  printer_->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
}

int TRichPrintJob::add(const RichDocument& doc, const PageRanges& ranges) {
  if (failed_ || !printer_) return 0;
  const std::unique_ptr<RichDocument> laid = PrintLayout(doc);
  if (!laid) return 0;
  QTextDocument* d = laid->textDocument();
  const QSizeF body = d->pageSize();
  const int pages = d->pageCount();
  const TPageSetup& pg = doc.page;
  int printed = 0;
  for (int page = 1; page <= pages; ++page) {
    if (!ranges.contains(page)) continue;
    if (!painter_.isActive()) {
      setPaper(doc);
      if (!painter_.begin(printer_)) {
        failed_ = true;
        return 0;
      }
    } else {
      setPaper(doc);  // the next page takes this document's paper
      printer_->newPage();
    }
    // The text is laid out in 96-dpi units on the body, scaled to the
    // printer's resolution.
    const double scale = printer_->resolution() / 96.0;
    painter_.save();
    painter_.scale(scale, scale);
    painter_.translate(pg.LeftMargin * kUnitsPerTwip, pg.TopMargin * kUnitsPerTwip - (page - 1) * body.height());
    const QRectF clip(0, (page - 1) * body.height(), body.width(), body.height());
    painter_.setClipRect(clip);
    QAbstractTextDocumentLayout::PaintContext ctx;
    // The layout draws every block that touches the clip, edges included:
    // the block starting right at the page's bottom (or ending at its top)
    // would land, clipped but present, in the page's PDF text.
    ctx.clip = clip.adjusted(0, 0.01, 0, -0.01);
    ctx.palette.setColor(QPalette::Text, Qt::black);
    d->documentLayout()->draw(&painter_, ctx);
    painter_.restore();
    ++printed;
    ++pages_;
  }
  return printed;
}

bool TRichPrintJob::end() {
  if (!painter_.isActive()) return pages_ > 0;
  return painter_.end();
}

/*
 * Runs a report once and sends the result out. Execute may first show the setup dialog; Generate
 * then runs the report's events through a TReportWriter into a new display list; the list then
 * goes to a PDF file, a printer or the preview. The output steps replay that one stored list, so
 * the preview can print it without running the report code again. Every modal window goes through
 * ExecReportDialog, where an installed handler takes the place of the modal loop. writer_ points
 * at the writer only while Generate runs.
 */
#include "platform/report/report_system.h"

#include <QApplication>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/win/printer.h"

#include "platform/report/print_status.h"
#include "platform/report/report_preview.h"
#include "platform/report/report_setup_dialog.h"
#include "platform/ui/dialogs.h"

namespace {

// A function-local static is built on first use, whatever the order in which static objects are
// set up.
TReportModalHandler& modalHandlerRef() {
  static TReportModalHandler handler;
  return handler;
}

// Only Letter and Legal are matched by name, within 1e-6 inch. Any other size, even a standard
// one, becomes a custom exact-match size.
QPageSize pageSizeFor(const QSizeF& portraitInches) {
  const QPageSize letter(QPageSize::Letter);
  const QSizeF l = letter.size(QPageSize::Inch);
  if (qAbs(l.width() - portraitInches.width()) < 1e-6 && qAbs(l.height() - portraitInches.height()) < 1e-6)
    return letter;
  const QPageSize legal(QPageSize::Legal);
  const QSizeF g = legal.size(QPageSize::Inch);
  if (qAbs(g.width() - portraitInches.width()) < 1e-6 && qAbs(g.height() - portraitInches.height()) < 1e-6)
    return legal;
  return QPageSize(portraitInches, QPageSize::Inch, QString(), QPageSize::ExactMatch);
}

// Each "%p" is replaced: "Generating page %p" with page 3 gives "Generating page 3".
QString pageText(const QString& format, int page) {
  QString s = format;
  return s.replace(QLatin1String("%p"), QString::number(page));
}

}  // namespace

// The old handler is returned so the caller can put it back; an empty handler brings back
// dialog.exec().
TReportModalHandler setReportModalHandler(TReportModalHandler handler) {
  TReportModalHandler previous = modalHandlerRef();
  modalHandlerRef() = std::move(handler);
  return previous;
}

int ExecReportDialog(QDialog& dialog) {
  if (modalHandlerRef()) {
    // The handler stands in for the user: it works on the dialog and answers.
    const TReportModalHandler handler = modalHandlerRef();
    return handler(dialog);
  }
  return dialog.exec();
}

TReportSystem::TReportSystem(QObject* parent) : QObject(parent), list_(std::make_shared<TDisplayList>()) {}

TReportSystem::~TReportSystem() = default;

QSizeF TReportSystem::OrientedPaperSize() const {
  return Orientation == poLandscape ? QSizeF(PaperSize.height(), PaperSize.width()) : PaperSize;
}

bool TReportSystem::Generate() {
  cancelled_ = false;
  // Each run makes a new list, so a preview still holding the old shared pointer keeps its pages.
  auto list = std::make_shared<TDisplayList>();
  list->title = Title;
  list->paperSize = OrientedPaperSize();
  list_ = list;

  std::unique_ptr<TfrmPrintStatus> status;
  if (ShowStatus) {
    status = std::make_unique<TfrmPrintStatus>(QApplication::activeWindow());
    status->setWindowTitle(TitleStatus);
    status->SetStatusText(Title);
    status->SetPageText(pageText(StatusFormat, 1));
    status->StartAnimation();
    status->show();
  }

  TReportWriter writer(*list, MarginLeft, MarginTop, MarginRight, MarginBottom);
  writer_ = &writer;
  // An error inside the report's code leaves the run without a writer.
  struct WriterReset {
    TReportWriter*& w;
    ~WriterReset() { w = nullptr; }
  } reset{writer_};
  writer.OnPrintHeader = OnPrintHeader;
  writer.OnPrintFooter = OnPrintFooter;
  // Cancel is checked once per started page, so a Cancel press takes effect at the next page
  // break.
  writer.OnPageStarted = [&](int page) {
    if (status) {
      status->SetPageText(pageText(StatusFormat, page));
      QCoreApplication::processEvents();
      if (status->CancelRequested) writer.Abort();
    }
  };
  // Set-up before the first page (fonts, tabs, counters); no printing here.
  if (OnBeforePrint) OnBeforePrint(writer);
  writer.BeginDoc();
  if (OnPrint && !writer.Aborted()) OnPrint(writer);
  // One more check after the body catches a Cancel pressed while the last page was printing.
  if (status) {
    QCoreApplication::processEvents();
    if (status->CancelRequested) writer.Abort();
  }
  // EndDoc runs even after an abort; the writer skips the footer in that case.
  writer.EndDoc();
  if (OnAfterPrint && !writer.Aborted()) OnAfterPrint(writer);
  writer_ = nullptr;
  cancelled_ = writer.Aborted();
  if (status) status->StopAnimation();
  // An emptied list has no pages, so PrintTo and SaveToPdf refuse it.
  if (cancelled_) list->clear();
  return !cancelled_;
}

void TReportSystem::ConfigurePrinter(QPrinter& printer) const {
  // A printer chosen for this report, else the program's printer.
  UseProgramPrinter(printer, PrinterName);
  printer.setDocName(Title);
  printer.setCopyCount(std::max(1, Copies));
  printer.setCollateCopies(Collate);
  switch (Duplex) {
    case dupSimplex: printer.setDuplex(QPrinter::DuplexNone); break;
    case dupLongEdge: printer.setDuplex(QPrinter::DuplexLongSide); break;
    case dupShortEdge: printer.setDuplex(QPrinter::DuplexShortSide); break;
  }
  // The display list measures from the paper's edge, so the printer gets the full page and zero
  // margins; the report margins are already inside the list.
  printer.setFullPage(true);
  // PaperSize is kept as for portrait and the orientation is set on its own, so the size is passed
  // unrotated.
  printer.setPageSize(pageSizeFor(PaperSize));
  printer.setPageOrientation(Orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
}

bool TReportSystem::PrintTo(QPrinter& printer, int fromPage, int toPage) {
  const int n = list_->pageCount();
  if (n == 0) return false;
  // Example with 5 pages: 0 and 0 print 1 to 5; 4 and 9 print 4 to 5; a start past the end is
  // clamped to page 5.
  const int first = fromPage >= 1 ? std::min(fromPage, n) : 1;
  const int last = toPage >= 1 ? std::min(toPage, n) : n;
  QPainter painter;
  if (!painter.begin(&printer)) {
    MessageDlg(QStringLiteral("The printer could not be opened."), mtError, mbOK);
    return false;
  }
  std::unique_ptr<TfrmPrintStatus> status;
  if (ShowStatus) {
    status = std::make_unique<TfrmPrintStatus>(QApplication::activeWindow());
    status->setWindowTitle(TitleStatus);
    status->SetStatusText(Title);
    status->show();
  }
  const double dpiX = printer.logicalDpiX();
  const double dpiY = printer.logicalDpiY();
  bool ok = true;
  for (int p = first; p <= last; ++p) {
    if (status) {
      status->SetPageText(pageText(PrintStatusFormat, p));
      QCoreApplication::processEvents();
      if (status->CancelRequested) {
        printer.abort();
        ok = false;
        break;
      }
    }
    // painter.begin already opened the first page, so newPage is only called between pages.
    if (p > first && !printer.newPage()) {
      ok = false;
      break;
    }
    list_->render(painter, p, dpiX, dpiY);
  }
  painter.end();
  // Success needs no Cancel, no failed page start, and a printer state that is neither Error nor
  // Aborted after painting ends.
  return ok && printer.printerState() != QPrinter::Error && printer.printerState() != QPrinter::Aborted;
}

bool TReportSystem::SaveToPdf(const QString& fileName) {
  if (list_->pageCount() == 0) return false;
  QPdfWriter pdf(fileName);
  pdf.setTitle(Title);
  pdf.setCreator(QApplication::applicationName());
  // The resolution is read back below and passed to render, so the page layout and the drawing use
  // the same dots per inch.
  pdf.setResolution(ReportMetrics::kReferenceDpi);
  pdf.setPageLayout(QPageLayout(pageSizeFor(PaperSize),
                                Orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                QMarginsF(0, 0, 0, 0), QPageLayout::Inch));
  QPainter painter;
  if (!painter.begin(&pdf)) {
    MessageDlg(QStringLiteral("Cannot create the file \"%1\".").arg(fileName), mtError, mbOK);
    return false;
  }
  const double dpi = pdf.resolution();
  for (int p = 1; p <= list_->pageCount(); ++p) {
    if (p > 1) pdf.newPage();
    list_->render(painter, p, dpi, dpi);
  }
  painter.end();
  // The file must exist once painting has ended; if not, the same message is shown as when begin
  // fails.
  if (!QFileInfo(fileName).exists()) {
    MessageDlg(QStringLiteral("Cannot create the file \"%1\".").arg(fileName), mtError, mbOK);
    return false;
  }
  return true;
}

bool TReportSystem::Execute() {
  if (SystemSetups & ssAllowSetup) {
    TReportSetupDialog setup(*this, QApplication::activeWindow());
    if (ExecReportDialog(setup) != QDialog::Accepted) return false;
  }
  // The name is checked before generation, so a missing file name costs no report run.
  if (DefaultDest == rdFile && OutputFileName.trimmed().isEmpty()) {
    MessageDlg(QStringLiteral("Please enter the name of the file to write."), mtWarning, mbOK);
    return false;
  }
  if (!Generate()) return false;
  switch (DefaultDest) {
    case rdFile:
      return SaveToPdf(OutputFileName);
    case rdPrinter: {
      if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        MessageDlg(QStringLiteral("No printer is installed."), mtError, mbOK);
        return false;
      }
      QPrinter printer(QPrinter::HighResolution);
      ConfigurePrinter(printer);
      return PrintTo(printer);
    }
    case rdPreview: {
      TReportPreview preview(list_, QApplication::activeWindow());
      preview.setWindowTitle(Title.isEmpty() ? TitlePreview : TitlePreview + QStringLiteral(" - ") + Title);
      preview.SetZoom(PreviewZoom);
      preview.SetRulerVisible(PreviewRuler);
      if (PreviewMaximized) preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
      // The preview's print request is wired only when printing or preview setup is allowed;
      // otherwise OnPrintRequested stays empty.
      if (SystemSetups & (ssAllowDestPrinter | ssAllowPreviewSetup)) {
        // Capturing preview by reference holds because the preview lives until ExecReportDialog
        // below returns.
        preview.OnPrintRequested = [this, &preview] {
          QPrinter printer(QPrinter::HighResolution);
          ConfigurePrinter(printer);
          QPrintDialog dlg(&printer, &preview);
          dlg.setMinMax(1, PageCount());
          if (ExecReportDialog(dlg) != QDialog::Accepted) return;
          // A page range is passed only when the user picked one; zeros print the whole list.
          const bool range = dlg.printRange() == QAbstractPrintDialog::PageRange;
          PrintTo(printer, range ? dlg.fromPage() : 0, range ? dlg.toPage() : 0);
        };
      }
      ExecReportDialog(preview);
      // The preview counts as success however it is closed.
      return true;
    }
  }
  // A destination outside the three cases falls through to false.
  return false;
}

/*
 * Sets the print options the product reports offer and prints the first heading line they share.
 */
#include "products/report_parts.h"

#include <QDate>
#include <QString>

#include "platform/format/format.h"
#include "platform/report/report_system.h"
#include "platform/report/report_writer.h"

void OfferProductReportSetup(TReportSystem& report) {
  report.SystemSetups = ssAllowSetup | ssAllowCopies | ssAllowCollate | ssAllowDuplex | ssAllowDestPreview |
                        ssAllowDestPrinter | ssAllowPrinterSetup | ssAllowPreviewSetup;
  report.PreviewMaximized = true;
  report.PreviewZoom = 100;
}

void PrintDatedTitleLine(TReportWriter& w, const QString& title) {
  w.SetFont(QStringLiteral("Arial"), 14);
  w.SetBold(true);
  w.Home();
  // The date is written with the month spelled out, left-aligned at 0.5. The page number is
  // right-aligned at the page width less 0.75.
  w.PrintLeft(FormatDateTime(QStringLiteral("mmmm d, yyyy"), QDate::currentDate()), 0.5);
  w.PrintCenter(title, w.PageWidth() / 2);
  w.PrintRight(QStringLiteral("Page %1").arg(w.CurrentPage()), w.PageWidth() - 0.75);
}

// The report run: page setup, the setup dialog, one generation of the display
// list (with the status window and Cancel), then output of that one list to
// the preview, the printer or a PDF file.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "platform/report/display_list.h"
#include "platform/report/report_writer.h"

class QDialog;
class QPrinter;

enum TReportDest { rdPreview, rdPrinter, rdFile };
enum TReportOrientation { poPortrait, poLandscape };
enum TReportDuplex { dupSimplex, dupLongEdge, dupShortEdge };

// What the setup dialog offers (combine with |).
enum TSystemSetup : unsigned {
  ssAllowSetup = 1u << 0,  // show the setup dialog before the run
  ssAllowCopies = 1u << 1,
  ssAllowCollate = 1u << 2,
  ssAllowDuplex = 1u << 3,
  ssAllowDestPreview = 1u << 4,
  ssAllowDestPrinter = 1u << 5,
  ssAllowDestFile = 1u << 6,
  ssAllowPrinterSetup = 1u << 7,
  ssAllowPreviewSetup = 1u << 8,
  ssAllowAll = 0x1FF,
};

// How modal report windows are run. Tests install a handler that drives the
// dialog and returns its result instead of a modal loop; the default runs
// QDialog::exec().
using TReportModalHandler = std::function<int(QDialog&)>;
TReportModalHandler setReportModalHandler(TReportModalHandler handler);
int ExecReportDialog(QDialog& dialog);

class TReportSystem : public QObject {
  Q_OBJECT
 public:
  explicit TReportSystem(QObject* parent = nullptr);
  ~TReportSystem() override;

  // Job title: the printer job's and the PDF's title, the preview caption's end.
  QString Title;
  TReportOrientation Orientation = poPortrait;
  // Paper size in inches as for portrait (Letter).
  QSizeF PaperSize{8.5, 11.0};
  double MarginLeft = 0.5, MarginTop = 0.5, MarginRight = 0.5, MarginBottom = 0.5;

  TReportDest DefaultDest = rdPreview;
  // The PDF file of the file destination.
  QString OutputFileName;
  unsigned SystemSetups = ssAllowAll;
  // Printer choices (the setup dialog edits them). Empty name: the default.
  QString PrinterName;
  int Copies = 1;
  bool Collate = false;
  TReportDuplex Duplex = dupSimplex;

  QString TitleSetup = QStringLiteral("Report Setup");
  QString TitleStatus = QStringLiteral("Report Status");
  QString TitlePreview = QStringLiteral("Report Preview");
  // "%p" is the page number.
  QString StatusFormat = QStringLiteral("Generating page %p");
  QString PrintStatusFormat = QStringLiteral("Printing page %p");
  bool ShowStatus = true;
  bool PreviewMaximized = true;
  int PreviewZoom = 100;
  // The preview shows a horizontal inch ruler above the page.
  bool PreviewRuler = false;

  // Events of the run, in this order: OnBeforePrint, (per page OnPrintHeader),
  // OnPrint (the body), (per page OnPrintFooter), OnAfterPrint.
  std::function<void(TReportWriter&)> OnBeforePrint;
  std::function<void(TReportWriter&)> OnPrint;
  std::function<void(TReportWriter&)> OnPrintHeader;
  std::function<void(TReportWriter&)> OnPrintFooter;
  std::function<void(TReportWriter&)> OnAfterPrint;

  // Setup dialog (when allowed), generation, output. False when the user
  // cancelled or the output failed (a message was shown).
  bool Execute();

  // The parts of Execute, usable alone:
  // Generates the display list once; false when cancelled.
  bool Generate();
  // Replays the generated list on a printer (all pages, or from..to, 1-based).
  bool PrintTo(QPrinter& printer, int fromPage = 0, int toPage = 0);
  // Writes the generated list to a PDF file; false (and a message) on failure.
  bool SaveToPdf(const QString& fileName);
  // Sets a printer up from the run's choices (name, copies, collation, duplex,
  // orientation, paper, title).
  void ConfigurePrinter(QPrinter& printer) const;

  // The paper size as printed (width and height swapped for landscape).
  QSizeF OrientedPaperSize() const;
  const TDisplayList& DisplayList() const { return *list_; }
  std::shared_ptr<TDisplayList> SharedDisplayList() const { return list_; }
  // The text of the generated list (see TDisplayList::dump).
  QString dump() const { return list_->dump(); }
  int PageCount() const { return list_->pageCount(); }
  bool Cancelled() const { return cancelled_; }
  // The writer while the report is being generated, else nullptr.
  TReportWriter* Writer() const { return writer_; }

 private:
  std::shared_ptr<TDisplayList> list_;
  TReportWriter* writer_ = nullptr;
  bool cancelled_ = false;
};

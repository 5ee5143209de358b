/*
 * Exercises the report system end to end: a report is described by header and body callbacks,
 * Generate runs them once into a display list, and that list is then written to PDF, replayed to a
 * QPrinter, shown in the preview or checked item by item. Modal dialogs are answered by a scripted
 * handler installed through ModalScope, so setup, preview and print dialogs run without a user.
 * PDF results are checked with the external pdfinfo and pdftotext tools. The table printer tests
 * feed rows from a callback or from a TTable and inspect headings, formatting, wrapping and
 * totals.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "platform/db/table.h"
#include "platform/report/print_status.h"
#include <QApplication>
#include "platform/report/report_preview.h"
#include "platform/report/report_setup_dialog.h"
#include "platform/report/report_shells.h"
#include "platform/report/report_system.h"
#include "platform/report/table_printer.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace {

// Runs an external tool and returns its standard output as UTF-8, waiting at most 30 seconds. If
// the tool is absent or fails, the result is empty, so the callers' contains checks fail and print
// the output they got.
QString run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Restores the real modal loop when a test ends.
struct ModalScope {
  // Keeps whatever handler was installed before this one. The destructor puts it back, so a later
  // test never reaches this test's lambda, which captures that test's locals by reference.
  explicit ModalScope(TReportModalHandler h) { previous = setReportModalHandler(std::move(h)); }
  ~ModalScope() { setReportModalHandler(previous); }
  TReportModalHandler previous;
};

// A report of n numbered lines with a page header.
void setUpLines(TReportSystem& rs, int n) {
  // ShowStatus is off so Generate opens no status window during the test.
  rs.Title = QStringLiteral("Balance History Report");
  rs.ShowStatus = false;
  rs.OnPrintHeader = [](TReportWriter& w) {
    w.SetFont(QStringLiteral("Arial"), 14);
    w.SetBold(true);
    w.PrintLeft(QStringLiteral("Balance History Report"), 0.5);
    // The page number is right-aligned to 0.75 in from the page's right edge. CurrentPage is read
    // while the header is drawn, so each page gets its own number.
    w.PrintRight(QStringLiteral("Page %1").arg(w.CurrentPage()), w.PageWidth() - 0.75);
    w.SetBold(false);
    w.NewLines(2);
    // The header ends by switching back to 10 pt, so body lines use the smaller font and line
    // height.
    w.SetFont(QStringLiteral("Arial"), 10);
  };
  rs.OnPrint = [n](TReportWriter& w) {
    for (int i = 1; i <= n; ++i) w.Println(QStringLiteral("Line number %1").arg(i));
  };
}

}  // namespace

TEST(ReportSystemTest, PdfHasTheRightPagesSizeAndText) {
  TempDir dir;
  TReportSystem rs;
  setUpLines(rs, 80);
  // Landscape Letter is 11 x 8.5 in, which is 792 x 612 points at 72 points per inch, as the page
  // size check below expects. At this size, 80 body lines fill two pages.
  rs.Orientation = poLandscape;
  ASSERT_TRUE(rs.Generate());
  ASSERT_EQ(rs.PageCount(), 2);
  const QString pdf = dir.file(QStringLiteral("report.pdf"));
  ASSERT_TRUE(rs.SaveToPdf(pdf));
  const QString info = run(QStringLiteral("pdfinfo"), {pdf});
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n")))) << info.toStdString();
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+792 x 612 pts")))) << info.toStdString();
  // pdfinfo prints the document title, so this checks that Title reaches the PDF metadata as well
  // as the page text.
  EXPECT_TRUE(info.contains(QStringLiteral("Balance History Report"))) << info.toStdString();
  const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  EXPECT_TRUE(text.contains(QStringLiteral("Line number 1\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Line number 80"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Page 2")));
  // Text lands where the display list put it: pdftotext -bbox gives the
  // first word of the first line at 0.5 in (36 pt) from the left edge.
  const QString bbox = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
  QRegularExpression word(QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">Balance<"));
  auto m = word.match(bbox);
  ASSERT_TRUE(m.hasMatch()) << bbox.left(2000).toStdString();
  // The header's left text is placed at 0.5 in, and 0.5 x 72 = 36 points. The tolerance of 1 point
  // allows for glyph side bearings.
  EXPECT_NEAR(m.captured(1).toDouble(), 36.0, 1.0);
}

TEST(ReportSystemTest, PrinterOutputReplaysTheSameListOnce) {
  // Printing goes through QPrinter; a PDF-format printer stands in for a
  // real one. The report's code runs once for generation only.
  TempDir dir;
  TReportSystem rs;
  int runs = 0;
  setUpLines(rs, 5);
  // Wraps the body callback so the test can count how many times the report code runs.
  auto body = rs.OnPrint;
  rs.OnPrint = [&](TReportWriter& w) {
    ++runs;
    body(w);
  };
  ASSERT_TRUE(rs.Generate());
  QPrinter printer(QPrinter::HighResolution);
  // ConfigurePrinter runs before the output is redirected, so the later format and file-name
  // settings are not overwritten by it.
  rs.ConfigurePrinter(printer);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.file(QStringLiteral("printed.pdf")));
  ASSERT_TRUE(rs.PrintTo(printer));
  ASSERT_TRUE(rs.PrintTo(printer));
  // Both PrintTo calls replay the list built by Generate. The second one writes the same file
  // again, and the body still ran only once.
  EXPECT_EQ(runs, 1);
  const QString text = run(QStringLiteral("pdftotext"), {dir.file(QStringLiteral("printed.pdf")), QStringLiteral("-")});
  EXPECT_TRUE(text.contains(QStringLiteral("Line number 5"))) << text.toStdString();
  // ConfigurePrinter copies the report Title into the printer's document name and turns on
  // full-page mode.
  EXPECT_EQ(printer.docName(), QStringLiteral("Balance History Report"));
  EXPECT_TRUE(printer.fullPage());
}

TEST(ReportSystemTest, SetupDialogChoosesAFileAndExecuteWritesIt) {
  TempDir dir;
  ScriptedDialogs dialogs;
  TReportSystem rs;
  setUpLines(rs, 3);
  rs.TitleSetup = QStringLiteral("Output Options");
  rs.DefaultDest = rdPreview;
  QStringList seen;
  ModalScope scope([&](QDialog& d) {
    auto* setup = qobject_cast<TReportSetupDialog*>(&d);
    // Other dialogs, such as message boxes, are rejected so the script only drives the setup
    // dialog.
    if (!setup) return int(QDialog::Rejected);
    seen << d.windowTitle();
    // DefaultDest is rdPreview, so the dialog opens with the preview destination selected.
    EXPECT_TRUE(setup->PreviewRadio->isChecked());
    setup->FileRadio->click();
    EXPECT_TRUE(setup->FileNameEdit->isEnabled());
    // Choosing the file destination enables the file name and disables the copies field, which
    // only matters for a printer.
    EXPECT_FALSE(setup->CopiesSpin->isEnabled());
    // OK without a file name is refused and the dialog stays.
    setup->FileNameEdit->clear();
    setup->OKBtn->click();
    // The refused OK leaves the result at Rejected and raises exactly one message, which
    // ScriptedDialogs records in place of showing it.
    EXPECT_EQ(setup->result(), int(QDialog::Rejected));
    EXPECT_EQ(dialogs.messages().size(), 1u);
    setup->FileNameEdit->setText(dir.file(QStringLiteral("out.pdf")));
    setup->OKBtn->click();
    return setup->result();
  });
  ASSERT_TRUE(rs.Execute());
  EXPECT_EQ(seen, QStringList({"Output Options"}));
  // The destination chosen in the dialog is written back to DefaultDest, and Execute then writes
  // the PDF to the chosen name.
  EXPECT_EQ(rs.DefaultDest, rdFile);
  EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("out.pdf"))));
}

TEST(ReportSystemTest, SetupDialogCarriesPrinterChoicesAndCancelStopsTheRun) {
  TReportSystem rs;
  setUpLines(rs, 3);
  // Every setup option except the file destination, so the dialog must hide FileRadio.
  rs.SystemSetups = ssAllowAll & ~ssAllowDestFile;
  bool generated = false;
  // OnBeforePrint stands in for the start of generation. It must stay false after Cancel.
  rs.OnBeforePrint = [&](TReportWriter&) { generated = true; };
  ModalScope scope([&](QDialog& d) {
    auto* setup = qobject_cast<TReportSetupDialog*>(&d);
    EXPECT_NE(setup, nullptr);
    if (!setup) return int(QDialog::Rejected);
    EXPECT_FALSE(setup->FileRadio->isVisibleTo(setup));
    setup->PrinterRadio->click();
    setup->CopiesSpin->setValue(3);
    setup->CollateCheck->setChecked(true);
    setup->DuplexCombo->setCurrentIndex(1);
    // Apply copies the dialog's choices into the report system. They are kept even though Cancel
    // follows, as the checks after Execute show.
    EXPECT_TRUE(setup->Apply());
    setup->CancelBtn->click();
    return setup->result();
  });
  EXPECT_FALSE(rs.Execute());
  EXPECT_FALSE(generated);
  EXPECT_EQ(rs.Copies, 3);
  EXPECT_TRUE(rs.Collate);
  // Duplex combo index 1 maps to dupLongEdge.
  EXPECT_EQ(rs.Duplex, dupLongEdge);
  QPrinter printer;
  rs.ConfigurePrinter(printer);
  EXPECT_EQ(printer.copyCount(), 3);
  EXPECT_TRUE(printer.collateCopies());
  // (Duplex reaches the printer only where the printer supports it.)
}

TEST(ReportSystemTest, PreviewShowsPagesWithNavigationAndZoom) {
  TReportSystem rs;
  setUpLines(rs, 130);
  // Without ssAllowSetup, Execute skips the setup dialog and goes straight to the preview.
  rs.SystemSetups = ssAllowAll & ~ssAllowSetup;
  rs.DefaultDest = rdPreview;
  // With 130 lines on a portrait page, the preview holds three pages.
  rs.PreviewZoom = 100;
  bool shown = false;
  ModalScope scope([&](QDialog& d) {
    auto* pv = qobject_cast<TReportPreview*>(&d);
    EXPECT_NE(pv, nullptr);
    if (!pv) return int(QDialog::Rejected);
    shown = true;
    EXPECT_EQ(pv->windowTitle(), QStringLiteral("Report Preview - Balance History Report"));
    EXPECT_EQ(pv->PageCount(), 3);
    EXPECT_EQ(pv->CurrentPage(), 1);
    // On page 1 there is no prior page, so PriorBtn starts disabled. NextBtn is disabled in the
    // same way on the last page.
    EXPECT_FALSE(pv->PriorBtn->isEnabled());
    EXPECT_EQ(pv->PageImage().size(), QSize(816, 1056));  // Letter at 96 dpi
    pv->NextBtn->click();
    EXPECT_EQ(pv->CurrentPage(), 2);
    pv->LastBtn->click();
    EXPECT_EQ(pv->CurrentPage(), 3);
    EXPECT_FALSE(pv->NextBtn->isEnabled());
    pv->PageSpin->setValue(2);
    EXPECT_EQ(pv->CurrentPage(), 2);
    pv->ZoomInBtn->click();
    // One zoom-in step goes from 100 to 125.
    EXPECT_EQ(pv->Zoom(), 125);
    pv->ZoomCombo->setCurrentIndex(pv->ZoomCombo->findData(50));
    // setCurrentIndex does not emit activated, which Qt only sends for user choices, so the test
    // emits it to run the preview's zoom handler.
    emit pv->ZoomCombo->activated(pv->ZoomCombo->currentIndex());
    EXPECT_EQ(pv->Zoom(), 50);
    // At 50 percent, the 816 x 1056 page image halves to 408 x 528.
    EXPECT_EQ(pv->PageImage().size(), QSize(408, 528));
    // The preview's print action is connected when it is shown from Execute.
    EXPECT_TRUE(bool(pv->OnPrintRequested));
    pv->CloseBtn->click();
    return pv->result();
  });
  EXPECT_TRUE(rs.Execute());
  EXPECT_TRUE(shown);
}

TEST(ReportSystemTest, PrintFromPreviewUsesThePrintDialogsPrinter) {
  TempDir dir;
  TReportSystem rs;
  setUpLines(rs, 130);
  rs.SystemSetups = ssAllowAll & ~ssAllowSetup;
  int runs = 0;
  auto body = rs.OnPrint;
  rs.OnPrint = [&](TReportWriter& w) {
    ++runs;
    body(w);
  };
  const QString out = dir.file(QStringLiteral("from-preview.pdf"));
  ModalScope scope([&](QDialog& d) {
    if (auto* pv = qobject_cast<TReportPreview*>(&d)) {
      // The print button opens a QPrintDialog, which goes through this same handler while the
      // preview is still open.
      pv->PrintBtn->click();
      return int(QDialog::Accepted);
    }
    if (auto* pd = qobject_cast<QPrintDialog*>(&d)) {
      // The print dialog's printer is redirected to a PDF file, so printing from the preview can
      // be checked like a real printer.
      pd->printer()->setOutputFormat(QPrinter::PdfFormat);
      pd->printer()->setOutputFileName(out);
      return int(QDialog::Accepted);
    }
    return int(QDialog::Rejected);
  });
  EXPECT_TRUE(rs.Execute());
  // Printing from the preview replays the generated list and does not run the body a second time.
  EXPECT_EQ(runs, 1);
  const QString info = run(QStringLiteral("pdfinfo"), {out});
  // 130 lines still give three pages, the same as the preview.
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << info.toStdString();
}

TEST(ReportSystemTest, FileDestinationWithoutANameIsRefused) {
  ScriptedDialogs dialogs;
  TReportSystem rs;
  setUpLines(rs, 1);
  // With no setup options allowed, no setup dialog appears, so nothing can supply a file name.
  rs.SystemSetups = 0;
  rs.DefaultDest = rdFile;
  EXPECT_FALSE(rs.Execute());
  ASSERT_EQ(dialogs.messages().size(), 1u);
  // The refusal is reported as a warning, and Execute returns false.
  EXPECT_EQ(dialogs.messages()[0].type, mtWarning);
}

// ---- table printer --------------------------------------------------------

namespace {

// Builds a four-column table with a shared page header. Each test fills rows before Generate, and
// NextRow hands them out one at a time.
struct TableFixture : ::testing::Test {
  TReportSystem rs;
  TTablePrinter table;
  QList<QVariantList> rows;
  int next = 0;
  void SetUp() override {
    rs.ShowStatus = false;
    rs.OnPrintHeader = [](TReportWriter& w) {
      w.SetFont(QStringLiteral("Arial"), 14);
      w.SetBold(true);
      w.PrintLeft(QStringLiteral("Balance History Report"), 0.5);
      w.SetBold(false);
      w.NewLines(2);
      w.SetFont(QStringLiteral("Arial"), 10);
    };
    table.AddColumn(QStringLiteral("BalanceDate"), 1.0);
    table.AddColumn(QStringLiteral("UnitValue"), 1.0, pjRight, QStringLiteral("\"$\"###,###.00####"));
    // The final true marks a totalled column. Units and Balance are the ones whose sums appear on
    // the Totals line.
    table.AddColumn(QStringLiteral("Units"), 1.5, pjRight, QStringLiteral("###,###,###,###.00####"), true);
    table.AddColumn(QStringLiteral("Balance"), 2.0, pjRight, QStringLiteral("\"$\"###,###,###,###.00"), true);
    table.NextRow = [this](QVariantList& row) {
      // Returning false ends the table. next is not reset, so the rows are read through only once.
      if (next >= rows.size()) return false;
      row = rows[next++];
      return true;
    };
    rs.OnPrint = [this](TReportWriter& w) { table.Execute(w); };
  }
};

}  // namespace

TEST_F(TableFixture, HeadingRepeatsOnEveryPageAndTotalsCloseTheTable) {
  // Each row has a different date and the same values, so the totals are easy to predict.
  for (int i = 0; i < 70; ++i)
    rows << QVariantList{QDate(2026, 1, 1).addDays(i), 12.5, 100.0, 1250.0};
  ASSERT_TRUE(rs.Generate());
  ASSERT_EQ(rs.PageCount(), 2);
  for (int p = 1; p <= 2; ++p) {
    const auto& items = rs.DisplayList().pages[p - 1].items;
    int headings = 0, shaded = 0;
    for (const auto& it : items) {
      if (it.kind == TDisplayItemKind::Text && it.text == QStringLiteral("UnitValue")) {
        ++headings;
        EXPECT_TRUE(it.font.bold);
      }
      if (it.kind == TDisplayItemKind::Box && it.shade > 0) ++shaded;
    }
    EXPECT_EQ(headings, 1) << "page " << p;
    // Each page has one bold heading row and four shaded boxes, one for each of the four columns,
    // so the heading repeats after the page break.
    EXPECT_EQ(shaded, 4) << "page " << p;
  }
  // The first row's date appears once, so each date is printed only on its own row.
  EXPECT_EQ(rs.DisplayList().find(QStringLiteral("1/1/2026")).size(), 1u);
  EXPECT_EQ(rs.DisplayList().find(QStringLiteral("$12.50")).size(), 70u);
  auto totals = rs.DisplayList().find(QStringLiteral("Totals:"));
  ASSERT_EQ(totals.size(), 1u);
  EXPECT_EQ(totals[0].first, 2);
  EXPECT_TRUE(totals[0].second->font.bold);
  // The totals are 70 x 100 = 7,000.00 units and 70 x 1250 = 87,500.00 balance, each printed once
  // on page 2 in bold.
  EXPECT_EQ(rs.DisplayList().find(QStringLiteral("7,000.00")).size(), 1u);
  EXPECT_EQ(rs.DisplayList().find(QStringLiteral("$87,500.00")).size(), 1u);
  // Right-aligned cells end at the column's edge less the inner margin.
  const TDisplayItem* total = rs.DisplayList().find(QStringLiteral("$87,500.00"))[0].second;
  // The Balance column's right edge is 0.5 + 1.0 + 1.0 + 1.5 + 2.0 = 6.0 in, and the cell ends at
  // 6.0 - 0.05 = 5.95.
  EXPECT_NEAR(total->x2, 0.5 + 1.0 + 1.0 + 1.5 + 2.0 - 0.05, 1e-6);
  EXPECT_EQ(table.RowCount(), 70);
}

TEST_F(TableFixture, NumbersThatDoNotFitBecomeAStarAndLongTextsWrap) {
  table.Columns[0].Heading = QStringLiteral("Note");
  table.Columns[0].Width = 1.0;
  // 123456789012 formatted as a dollar amount cannot fit in the 1 in UnitValue column, so it is
  // printed as a single star.
  rows << QVariantList{QStringLiteral("a long note that needs three lines here"), 123456789012.0, 1.0, 2.0};
  rows << QVariantList{QStringLiteral("short"), 1.0, 1.0, 2.0};
  ASSERT_TRUE(rs.Generate());
  EXPECT_EQ(rs.DisplayList().find(QStringLiteral("*")).size(), 1u) << rs.dump().toStdString();
  const QStringList t = rs.DisplayList().texts(1);
  const int first = t.indexOf(QStringLiteral("a long note"));
  ASSERT_GE(first, 0) << rs.dump().toStdString();
  // Each wrapped piece fits inside the column.
  TReportFont f;
  int pieces = 0;
  double lastY = 0;
  for (const auto& it : rs.DisplayList().pages[0].items) {
    // Only text in the first column (from 0.5 to 1.5 in) and below the page header region is
    // counted.
    if (it.kind != TDisplayItemKind::Text || it.x > 1.5 || it.y < 0.7) continue;
    if (it.text == QStringLiteral("short")) {
      // The next row starts below the wrapped one.
      EXPECT_GT(it.y, lastY);
      break;
    }
    if (it.text == QStringLiteral("Note")) continue;
    ++pieces;
    lastY = it.y;
    // 0.9 in is the 1 in column less a 0.05 in margin on each side.
    EXPECT_LE(it.x2 - it.x, 0.9 + 1e-9) << it.text.toStdString();
  }
  EXPECT_GE(pieces, 3);
}

TEST(TablePrinterDataSetTest, PrintsEveryRowOfADataSet) {
  TempDir dir;
  TTable t;
  t.setDatabaseName(dir.path());
  t.setTableName(QStringLiteral("PRBALHST"));
  t.FieldDefs().Add(QStringLiteral("BalanceDate"), ftDate);
  t.FieldDefs().Add(QStringLiteral("UnitValue"), ftFloat);
  t.FieldDefs().Add(QStringLiteral("Units"), ftFloat);
  t.FieldDefs().Add(QStringLiteral("Balance"), ftCurrency);
  // The primary index is on BalanceDate, so the rows are read in date order.
  t.IndexDefs().Add(QString(), QStringLiteral("BalanceDate"), ixPrimary);
  t.CreateTable();
  t.Open();
  t.AppendRecord({QDate(2026, 3, 31), 10.5, 100.0, 1050.0});
  t.AppendRecord({QDate(2026, 6, 30), 11.0, 100.0, 1100.0});
  // The third record leaves UnitValue and Balance null.
  t.AppendRecord({QDate(2026, 9, 30), QVariant(), 100.0, QVariant()});

  TReportSystem rs;
  rs.ShowStatus = false;
  TTablePrinter table;
  table.AddField(QStringLiteral("BalanceDate"), 1.0);
  table.AddField(QStringLiteral("UnitValue"), 1.0, pjRight, QStringLiteral("\"$\"###,###.00####"));
  table.AddField(QStringLiteral("Units"), 1.5, pjRight, QStringLiteral("###,###,###,###.00####"));
  table.AddField(QStringLiteral("Balance"), 2.0, pjRight, QStringLiteral("\"$\"###,###,###,###.00"));
  // A field name the table does not have still gets its heading, but its cells print no text.
  table.AddField(QStringLiteral("NoSuchField"), 1.0);
  table.DataSet = &t;
  rs.OnPrint = [&](TReportWriter& w) { table.Execute(w); };
  ASSERT_TRUE(rs.Generate());
  EXPECT_EQ(table.RowCount(), 3);
  const QStringList texts = rs.DisplayList().texts(1);
  EXPECT_EQ(texts.mid(0, 5), QStringList({"BalanceDate", "UnitValue", "Units", "Balance", "NoSuchField"}));
  EXPECT_EQ(texts.mid(5, 4), QStringList({"3/31/2026", "$10.50", "100.00", "$1,050.00"}));
  // The first two rows fill entries 5 to 12. The third row contributes only its date and units,
  // because the null values and the unknown field print nothing.
  EXPECT_EQ(texts.mid(13), QStringList({"9/30/2026", "100.00"}));  // empty values print nothing
  // Execute walks the data set to its end, which leaves it at Eof.
  EXPECT_TRUE(t.Eof());
  // No totals column, no totals line.
  EXPECT_TRUE(rs.DisplayList().find(QStringLiteral("Totals:")).empty());
}

TEST(ReportSystemTest, AnErrorInTheReportCodeReachesTheCallerAndClosesTheStatus) {
  TReportSystem rs;
  rs.ShowStatus = true;
  rs.OnPrint = [](TReportWriter& w) {
    w.Println(QStringLiteral("first"));
    // Throwing after one line leaves a run and the status window open at the point of failure.
    throw std::runtime_error("Record locked by another user.");
  };
  EXPECT_THROW(rs.Generate(), std::runtime_error);
  // After the exception, Generate has released the writer and hidden the status window.
  EXPECT_EQ(rs.Writer(), nullptr);
  for (QWidget* top : QApplication::topLevelWidgets())
    EXPECT_FALSE(qobject_cast<TfrmPrintStatus*>(top) && top->isVisible());
  // The run is usable again.
  rs.OnPrint = [](TReportWriter& w) { w.Println(QStringLiteral("second")); };
  EXPECT_TRUE(rs.Generate());
  // Only the second run's output is on page 1, so nothing from the failed run is kept.
  EXPECT_EQ(rs.DisplayList().texts(1), QStringList({"second"}));
}

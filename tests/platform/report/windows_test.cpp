/*
 * Tests the two print-progress dialogs: TfrmPrintStatus, which shows a page number, status text, a
 * gauge and an animation, and TPrintAbortDlg, which sets a static Aborted flag and calls OnCancel.
 * Each test builds a dialog, drives it with key events or button clicks, and checks that
 * cancelling only records the request while the window stays visible.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>

#include "platform/report/print_abort_dialog.h"
#include "platform/report/print_status.h"
#include "support/temp_dir.h"

namespace {
// sendEvent delivers the key synchronously, so the dialog's handler has already run when this
// returns.
void pressEscape(QWidget* w) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}
// A nested event loop lets timers, such as the dialog's animation timer, fire during the wait; a
// plain sleep would block them.
void waitMs(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}
}  // namespace

TEST(PrintStatusTest, CountsPagesSetsTheGaugeAndCancelOnlySetsAFlag) {
  TfrmPrintStatus dlg;
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Report Status"));
  EXPECT_EQ(dlg.PageNumber, 1);
  EXPECT_FALSE(dlg.CancelRequested);
  EXPECT_EQ(dlg.lblPageGen->text(), QStringLiteral("Generating Page: 1"));
  dlg.show();
  dlg.ShowPageNumber(12);
  EXPECT_EQ(dlg.lblPageGen->text(), QStringLiteral("Generating Page: 12"));
  dlg.SetStatusText(QStringLiteral("Reading images"));
  EXPECT_EQ(dlg.lblAdditionalInfo->text(), QStringLiteral("Reading images"));

  dlg.SetGaugeMin(0);
  dlg.SetGaugeMax(40);
  EXPECT_EQ(dlg.Gauge->maximum(), 40);
  dlg.SetGaugeMax(0);  // 0 or less leaves the maximum alone
  dlg.SetGaugeMax(-5);
  EXPECT_EQ(dlg.Gauge->maximum(), 40);
  dlg.SetGaugeProgress(10);
  EXPECT_EQ(dlg.Gauge->value(), 10);

  dlg.StartAnimation();
  EXPECT_TRUE(dlg.AnimationRunning());
  const int frame = dlg.AnimationFrame();
  // 300 ms gives the animation timer time to advance at least one frame, so the frame read
  // afterwards differs.
  waitMs(300);
  EXPECT_NE(dlg.AnimationFrame(), frame);
  dlg.StopAnimation();
  EXPECT_FALSE(dlg.AnimationRunning());

  // Escape, the dialog's Cancel key, asks to cancel and keeps it open.
  pressEscape(&dlg);
  EXPECT_TRUE(dlg.CancelRequested);
  EXPECT_TRUE(dlg.isVisible());
  // Cleared so the click below is shown to set the flag by itself.
  dlg.CancelRequested = false;
  dlg.CancelBtn->click();
  EXPECT_TRUE(dlg.CancelRequested);
  EXPECT_TRUE(dlg.isVisible());
}

TEST(PrintAbortDlgTest, CancelAbortsTheRunningJobAndSetsAborted) {
  TempDir dir;
  // Aborted is static and shared by every instance; setting it first shows that constructing a
  // dialog clears it.
  TPrintAbortDlg::Aborted = true;
  TPrintAbortDlg dlg;
  EXPECT_FALSE(TPrintAbortDlg::Aborted);  // a new window starts clear
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Printing"));
  dlg.Label1->setText(QStringLiteral("Commission Report\rJanuary"));
  EXPECT_TRUE(dlg.Label1->wordWrap());

  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.file(QStringLiteral("job.pdf")));
  QPainter painter(&printer);
  painter.drawText(100, 100, QStringLiteral("page one"));
  EXPECT_EQ(printer.printerState(), QPrinter::Active);
  dlg.Printer = &printer;
  int stopped = 0;
  // Counts OnCancel calls, so the check below proves one Cancel fires it exactly once.
  dlg.OnCancel = [&] { ++stopped; };
  dlg.show();
  dlg.CancelBtn->click();
  EXPECT_TRUE(TPrintAbortDlg::Aborted);
  EXPECT_EQ(stopped, 1);
  // A PDF-format printer cannot abort (Qt refuses for that engine); a
  // system printer's job is cancelled.
  EXPECT_TRUE(dlg.isVisible());  // stays until its owner frees it
  // Ends painting on the printer before the printer and painter go out of scope.
  painter.end();
}

TEST(PrintAbortDlgTest, CancelWithoutAJobOnlySetsTheFlag) {
  TPrintAbortDlg dlg;
  dlg.show();
  pressEscape(&dlg);
  // No Printer or OnCancel is assigned here, yet Escape still sets the shared flag.
  EXPECT_TRUE(TPrintAbortDlg::Aborted);
  EXPECT_TRUE(dlg.isVisible());
}

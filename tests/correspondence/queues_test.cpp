#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTimer>
#include <QFile>

#include "core/dialogs/date_range_dialog.h"
#include "core/dialogs/date_box.h"
#include "correspondence/labels/envelope_style.h"
#include "correspondence/labels/label_style.h"
#include "correspondence/letters/letter_merge.h"
#include "correspondence/letters/quick_write_window.h"
#include "correspondence/queues/queue_windows.h"
#include "correspondence_fixture.h"
#include "platform/report/print_abort_dialog.h"
#include "platform/richtext/rich_document.h"
#include "support/scripted_dialogs.h"

namespace {

QString pdfText(const QString& pdf, const QStringList& extra = {}) {
  QProcess p;
  p.start("pdftotext", extra + QStringList{pdf, "-"});
  p.waitForFinished();
  return QString::fromUtf8(p.readAllStandardOutput());
}

class QueuesTest : public CorrespondenceTest {
 protected:
  void SetUp() override {
    CorrespondenceTest::SetUp();
    addPerson(1, 0, {{"FirstName", "Ann"}, {"LastName", "Lee"}, {"PrintAltAddress", true}, {"Address1", "12 Elm St"},
                     {"City", "Springfield"}, {"State", "IL"}, {"ZipCode", "12345"}, {"Aaddress1", "PO Box 1"},
                     {"Acity", "Alton"}, {"Astate", "IL"}, {"AzipCode", "62002"}});
    addPerson(1, 1, {{"FirstName", "Bob"}, {"LastName", "Lee"}, {"Address1", "5 Own Way"}, {"City", "Peoria"},
                     {"State", "IL"}, {"ZipCode", "61602"}});
    addPerson(2, 0, {{"FirstName", "Cy"}, {"LastName", "Moe"}, {"Address1", "9 Oak"}, {"City", "Joliet"},
                     {"State", "IL"}, {"ZipCode", "60431"}});
    RichDocument doc;
    QTextCursor c(doc.textDocument());
    c.insertText("Dear ");
    InsertMergeField(c, 2, "FirstName");
    c.insertText(", see you soon.");
    TTable q;
    q.setDatabaseName("dbKLDS");
    q.setTableName("QWRITE");
    q.Open();
    q.AppendRecord({"Soon", doc.toRtf()});
    addLabelAndEnvelopeStyles();
  }
  // Appends queue items: (date offset from today, client, dependent[, letter]).
  void queue(const char* table, int days, int id, int dep, const QString& letter = QString()) {
    TTable t;
    t.setDatabaseName("dbKLDS");
    t.setTableName(table);
    t.Open();
    t.Append();
    t.FieldByName("DateToPrint")->setAsDate(QDate::currentDate().addDays(days));
    t.FieldByName("ClientID")->setAsInteger(id);
    t.FieldByName("DependentID")->setAsInteger(dep);
    if (t.FindField("LetterName")) t.FieldByName("LetterName")->setAsString(letter);
    t.FieldByName("Status")->setAsInteger(0);
    t.Post();
  }
  // "dep:printed" of every item, in key order.
  QStringList stamps(const char* table) {
    TTable t;
    t.setDatabaseName("dbKLDS");
    t.setTableName(table);
    t.Open();
    QStringList s;
    for (t.First(); !t.Eof(); t.Next())
      s << QString("%1.%2:%3").arg(t.FieldByName("ClientID")->AsInteger()).arg(t.FieldByName("DependentID")->AsInteger())
                .arg(t.FieldByName("DatePrinted")->IsNull() ? "-" : "P");
    return s;
  }
  // Watches the table as a user would and presses Cancel in "Printing" (which
  // must say `text`) once `count` items are stamped; sets `pressed` then.
  std::unique_ptr<QTimer> cancelOnceStamped(const char* table, int count, const char* text, bool& pressed) {
    auto watch = std::make_unique<QTimer>();
    QObject::connect(watch.get(), &QTimer::timeout, [this, table, count, text, &pressed] {
      if (pressed || stamps(table).filter(":P").size() < count) return;
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TPrintAbortDlg*>(top); d && d->isVisible()) {
          EXPECT_EQ(d->Label1->text(), text);
          ClickButton(d->CancelBtn);
          pressed = true;
        }
    });
    watch->start(0);
    return watch;
  }
  template <class W>
  W* open() {
    auto* w = CreateForm<W>(nullptr);
    w->Ini = ini.get();
    w->show();
    return w;
  }
};

TEST_F(QueuesTest, LetterQueuePrintsByDateRangeAndStampsOnlyThoseRows) {
  ScriptedDialogs dialogs;
  TModalScript script;
  queue("LETTERQ", -3, 1, 0, "Soon");
  queue("LETTERQ", 0, 1, 1, "Soon");
  queue("LETTERQ", 0, 2, 0, "Soon");
  queue("LETTERQ", 0, 2, 0, "Gone");  // letter not in the library: skipped silently
  queue("LETTERQ", 5, 2, 0, "Soon");
  const QString pdf = dir.file("letters.pdf");
  bool print = true;
  auto previous = SetPrinterQuestion([&](QPrinter& p, int& copies, QWidget*) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(pdf);
    copies = 1;
    return print;
  });
  auto* w = open<TfmLetterq>();
  EXPECT_EQ(w->Queue->RecordCount(), 5);
  // Positioned on the first item due today.
  EXPECT_EQ(w->Queue->FieldByName("DateToPrint")->AsDate(), QDate::currentDate());

  // A cancelled printer question stamps nothing.
  print = false;
  ClickButton(w->AllBtn);
  EXPECT_EQ(stamps("LETTERQ"), QStringList({"1.0:-", "1.1:-", "2.0:-", "2.0:-", "2.0:-"}));

  print = true;
  script.expect<TfmDateRange>([](TfmDateRange& d) {
    d.DateFrom->SetDate(QDate::currentDate());
    d.DateThru->SetDate(QDate::currentDate());
    return mrOk;
  });
  ClickButton(w->RangeBtn);
  EXPECT_EQ(stamps("LETTERQ"), QStringList({"1.0:-", "1.1:P", "2.0:P", "2.0:-", "2.0:-"}));
  EXPECT_TRUE(dialogs.messages().empty()) << dialogs.last().toStdString();
  const QString t = pdfText(pdf);
  EXPECT_TRUE(t.contains("Dear Bob, see you soon.")) << t.toStdString();
  EXPECT_TRUE(t.contains("Dear Cy"));
  EXPECT_FALSE(t.contains("Ann"));
  EXPECT_FALSE(t.contains("«"));
  // Printed items leave the pending list; Show History brings them back.
  EXPECT_EQ(w->Queue->RecordCount(), 3);
  w->ShowHistory->click();
  EXPECT_EQ(w->Queue->RecordCount(), 5);
  w->ShowHistory->click();

  // Cancel in "Printing" as the run starts: the letter being printed goes
  // out and is stamped, the run stops there.
  QFile::remove(pdf);
  SetPrinterQuestion([&](QPrinter& p, int& copies, QWidget*) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(pdf);
    copies = 1;
    QTimer::singleShot(0, [] { TPrintAbortDlg::Aborted = true; });
    return true;
  });
  ClickButton(w->AllBtn);
  EXPECT_EQ(stamps("LETTERQ"), QStringList({"1.0:P", "1.1:P", "2.0:P", "2.0:-", "2.0:-"}));
  EXPECT_EQ(pdfText(pdf).count("Dear "), 1);
  EXPECT_TRUE(pdfText(pdf).contains("Dear Ann"));
  SetPrinterQuestion(previous);

  // A printed item cannot be printed singly again.
  w->ShowHistory->click();
  w->Queue->Locate("DependentID", {1});
  ClickButton(w->SingleBtn);
  EXPECT_EQ(dialogs.last(), "This item already printed");
  w->Close();
  w->Free();
}

// Letters print one by one, each stamped as it goes out: a Cancel while the
// second of five prints stops the run after it, and exactly the two letters
// on paper are stamped.
TEST_F(QueuesTest, ACancelledLetterRunKeepsThePrintedLettersStamped) {
  ScriptedDialogs dialogs;
  for (auto [id, dep] : {std::pair{1, 0}, {1, 1}, {2, 0}, {1, 0}, {2, 0}}) queue("LETTERQ", 0, id, dep, "Soon");
  const QString pdf = dir.file("run.pdf");
  auto previous = SetPrinterQuestion([&](QPrinter& p, int& copies, QWidget*) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(pdf);
    copies = 1;
    return true;
  });
  auto* w = open<TfmLetterq>();
  // The user watches the table and presses Cancel in "Printing" once the
  // second letter is stamped.
  bool pressed = false;
  auto watch = cancelOnceStamped("LETTERQ", 2, "Printing Letters", pressed);
  ClickButton(w->AllBtn);
  watch.reset();
  EXPECT_TRUE(pressed);
  EXPECT_EQ(stamps("LETTERQ"), QStringList({"1.0:P", "1.1:P", "2.0:-", "1.0:-", "2.0:-"}));
  const QString t = pdfText(pdf);
  EXPECT_EQ(t.count("Dear "), 2) << t.toStdString();
  EXPECT_LT(t.indexOf("Dear Ann"), t.indexOf("Dear Bob"));
  EXPECT_GE(t.indexOf("Dear Ann"), 0);
  EXPECT_FALSE(t.contains("Dear Cy"));
  EXPECT_EQ(w->Queue->RecordCount(), 3);  // the pending list again
  EXPECT_TRUE(dialogs.messages().empty()) << dialogs.last().toStdString();

  // The next run prints the three left and stamps them.
  ClickButton(w->AllBtn);
  EXPECT_EQ(stamps("LETTERQ"), QStringList({"1.0:P", "1.1:P", "2.0:P", "1.0:P", "2.0:P"}));
  EXPECT_EQ(pdfText(pdf).count("Dear "), 3);
  SetPrinterQuestion(previous);
  w->Close();
  w->Free();
}

TEST_F(QueuesTest, LabelSheetStartsAtTheChosenRowAndColumn) {
  TModalScript script;
  queue("LABELQ", 0, 1, 0);
  queue("LABELQ", 0, 1, 1);
  queue("LABELQ", 0, 2, 0);
  auto* w = open<TfmLabelq>();
  const QString pdf = dir.file("labels.pdf");
  w->ReportSystem1.SystemSetups = 0;
  w->ReportSystem1.DefaultDest = rdFile;
  w->ReportSystem1.OutputFileName = pdf;
  script.expect<TfmLabelPosition>([](TfmLabelPosition& d) {
    d.RowEdit->setText("3");
    d.ColumnEdit->setText("2");
    return mrOk;
  });
  ClickButton(w->AllBtn);
  EXPECT_EQ(stamps("LABELQ"), QStringList({"1.0:P", "1.1:P", "2.0:P"}));
  EXPECT_EQ(w->Queue->RecordCount(), 0);
  // The first label's first word sits at row 3, column 2 of the 5160 sheet:
  // left 0.1875 + 2.75 + 0.05 inch, top 0.5 + 2 + 0.05 inch.
  const QString bbox = pdfText(pdf, {"-bbox"});
  QRegularExpression word("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>Ann</word>");
  const auto m = word.match(bbox);
  ASSERT_TRUE(m.hasMatch()) << bbox.toStdString();
  EXPECT_NEAR(m.captured(1).toDouble(), (0.1875 + 2.75 + 0.05) * 72, 2.0);
  EXPECT_NEAR(m.captured(2).toDouble(), (0.5 + 2.0 + 0.05) * 72, 4.0);
  // The dependent's label uses the dependent's own main address; the client
  // prints the alternate one.
  const QString t = pdfText(pdf, {"-layout"});
  EXPECT_TRUE(t.contains("5 Own Way"));
  EXPECT_TRUE(t.contains("PO Box 1"));
  EXPECT_FALSE(t.contains("12 Elm St"));

  // A run whose output fails stamps nothing.
  queue("LABELQ", 0, 2, 0);
  w->Queue->Refresh();
  w->ReportSystem1.OutputFileName = dir.file("no/such/folder/labels.pdf");
  ScriptedDialogs dialogs;
  script.answer(mrOk);
  ClickButton(w->AllBtn);
  EXPECT_EQ(stamps("LABELQ").last(), "2.0:-");
  w->Close();
  w->Free();
}

TEST_F(QueuesTest, EnvelopeQueuePrintsAndStampsEachEnvelope) {
  ScriptedDialogs dialogs;
  TModalScript script;
  queue("ENVELOPQ", 0, 1, 1);
  queue("ENVELOPQ", 1, 2, 0);
  auto* w = open<TfmEnvelopeq>();
  const QString pdf = dir.file("env.pdf");
  w->Printer1.setOutputFormat(QPrinter::PdfFormat);
  w->Printer1.setOutputFileName(pdf);
  // Cancel in the options dialog: nothing.
  script.answer(mrCancel);
  ClickButton(w->AllBtn);
  EXPECT_EQ(stamps("ENVELOPQ"), QStringList({"1.1:-", "2.0:-"}));
  // Cancel in "Printing" as the run starts: the envelope being printed goes
  // out and is stamped, the run stops there.
  script.next([](TForm&) {
    QTimer::singleShot(0, [] { TPrintAbortDlg::Aborted = true; });
    return mrOk;
  });
  ClickButton(w->AllBtn);
  EXPECT_EQ(stamps("ENVELOPQ"), QStringList({"1.1:P", "2.0:-"}));
  QString t = pdfText(pdf, {"-layout"});
  EXPECT_TRUE(t.contains("Bob Lee"));
  EXPECT_TRUE(t.contains("Peoria IL"));
  EXPECT_FALSE(t.contains("Cy Moe"));
  script.answer(mrOk);
  ClickButton(w->AllBtn);
  EXPECT_EQ(stamps("ENVELOPQ"), QStringList({"1.1:P", "2.0:P"}));
  t = pdfText(pdf, {"-layout"});
  EXPECT_TRUE(t.contains("Cy Moe"));
  EXPECT_FALSE(t.contains("Bob Lee"));  // a printed item is not printed again

  // Edit changes the batch date; Delete asks first.
  w->ShowHistory->click();
  w->Queue->First();
  script.expect<TfmBatchDate>([](TfmBatchDate& d) {
    EXPECT_EQ(d.ClientName->text(), "Lee, Bob ");
    EXPECT_FALSE(d.DocumentName->isVisibleTo(&d));
    d.DateEdit1->SetDate(QDate(2030, 1, 2));
    return mrOk;
  });
  ClickButton(w->EditBtn);
  w->Queue->Last();
  EXPECT_EQ(w->Queue->FieldByName("DateToPrint")->AsDate(), QDate(2030, 1, 2));
  dialogs.answer(mrYes);
  ClickButton(w->DeleteBtn);
  EXPECT_EQ(dialogs.last(), "Delete Selected\r\rAre You Sure?");
  EXPECT_EQ(stamps("ENVELOPQ").size(), 1);
  w->Close();
  w->Free();
}

// Envelopes print one by one into one job, each stamped as it goes out: a
// Cancel after the second of five stops the run there, the job still ends,
// and exactly the two envelopes on paper are stamped.
TEST_F(QueuesTest, ACancelledEnvelopeRunKeepsThePrintedEnvelopesStamped) {
  ScriptedDialogs dialogs;
  TModalScript script;
  for (auto [id, dep] : {std::pair{1, 0}, {1, 1}, {2, 0}, {1, 0}, {2, 0}}) queue("ENVELOPQ", 0, id, dep);
  auto* w = open<TfmEnvelopeq>();
  const QString pdf = dir.file("run.pdf");
  w->Printer1.setOutputFormat(QPrinter::PdfFormat);
  w->Printer1.setOutputFileName(pdf);
  // The user watches the table and presses Cancel in "Printing" once the
  // second envelope is stamped.
  bool pressed = false;
  auto watch = cancelOnceStamped("ENVELOPQ", 2, "Printing Envelope(s)", pressed);
  script.answer(mrOk);  // "Envelope Print Options"
  ClickButton(w->AllBtn);
  watch.reset();
  EXPECT_TRUE(pressed);
  EXPECT_EQ(stamps("ENVELOPQ"), QStringList({"1.0:P", "1.1:P", "2.0:-", "1.0:-", "2.0:-"}));
  const QString t = pdfText(pdf, {"-layout"});
  EXPECT_EQ(t.count('\f'), 2) << t.toStdString();  // two pages, one envelope each
  EXPECT_GE(t.indexOf("Ann Lee"), 0);
  EXPECT_LT(t.indexOf("Ann Lee"), t.indexOf("Bob Lee"));
  EXPECT_FALSE(t.contains("Cy Moe"));
  EXPECT_EQ(w->Queue->RecordCount(), 3);  // the pending list again
  EXPECT_TRUE(dialogs.messages().empty()) << dialogs.last().toStdString();

  // The next run prints the three left and stamps them.
  script.answer(mrOk);
  ClickButton(w->AllBtn);
  EXPECT_EQ(stamps("ENVELOPQ"), QStringList({"1.0:P", "1.1:P", "2.0:P", "1.0:P", "2.0:P"}));
  EXPECT_EQ(pdfText(pdf).count('\f'), 3);
  w->Close();
  w->Free();
}

TEST_F(QueuesTest, MemberListBatchQueuesEachPersonItsCount) {
  const QDate when = QDate::currentDate().addDays(1);
  ASSERT_TRUE(AppendToPrintQueue("LABELQ", when, {{1, 0, 2}, {1, 1, 1}}));
  EXPECT_EQ(stamps("LABELQ"), QStringList({"1.0:-", "1.0:-", "1.1:-"}));
  // A table that cannot take the rows keeps none of them.
  ScriptedDialogs dialogs;
  EXPECT_FALSE(AppendToPrintQueue("NOSUCHQ", when, {{2, 0, 1}}));
  EXPECT_FALSE(dialogs.last().isEmpty());
}

}  // namespace

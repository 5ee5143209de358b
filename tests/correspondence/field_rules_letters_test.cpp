// The field tables of Quick Write and its dialogs, the three queues and the
// Quick Write editor: captions and the boxes their letters reach, hints,
// what each control shows when its window opens, the dates and times the
// queue grids show for stored values, and what the batch date box takes.
#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>

#include "core/dialogs/date_box.h"
#include "correspondence/letters/qw_edit_window.h"
#include "correspondence/letters/quick_write_window.h"
#include "correspondence/queues/queue_windows.h"
#include "correspondence_fixture.h"
#include "field_table.h"
#include "platform/richtext/rich_document.h"
#include "platform/richtext/rich_edit_panel.h"
#include "support/user_actions.h"
#include "platform/ui/data_grid.h"
#include "support/scripted_dialogs.h"

namespace {

// Two people under client 7, Ann Lee numbered 0 and Bob Q Lee numbered 1, two Quick Write
// documents, and the client table left on client 7; each test below starts from these rows.
class LetterFieldRules : public CorrespondenceTest {
 protected:
  void SetUp() override {
    CorrespondenceTest::SetUp();
    addPerson(7, 0, {{"FirstName", "Ann"}, {"LastName", "Lee"}});
    addPerson(7, 1, {{"FirstName", "Bob"}, {"LastName", "Lee"}, {"MI", "Q"}});
    TTable q;
    q.setDatabaseName("dbKLDS");
    q.setTableName("QWRITE");
    q.Open();
    // The documents go in as "Thanks" and then "Another", so a list that opens on "Another" is not
    // keeping the order of appending; each body is the RTF of an empty rich document.
    for (const char* name : {"Thanks", "Another"}) q.AppendRecord({name, RichDocument().toRtf()});
    // The client table must rest on client 7 before RunQuickWrite, which gets this table and the
    // dependents table and lists their people.
    client.Locate("ClientID", {7});
  }
  // Holds the texts of the messages shown (read with last() and texts()) and the answers queued
  // with type() for the next prompt that asks for text.
  ScriptedDialogs dialogs;
};

// Quick Write with both members selected opens the batch date dialog, whose date goes into LETTERQ
// once for each member; then the select dialog and the merge status window are checked on their
// own.
TEST_F(LetterFieldRules, QuickWriteAndItsDialogs) {
  const TFieldRow quickWrite[] = {
      {.window = "TfmQuickWrite", .box = "MemberList", .caption = "C&lient/Dependents",
       .hint = "Click to select a name and document before printing", .opens = "Lee, Ann"},
      {.window = "TfmQuickWrite", .box = "DocumentList", .caption = "Document &Library",
       .hint = "Select the document to merge ", .opens = "Another", .rule = "sorted, the first chosen"},
      {.window = "TfmQuickWrite", .box = "PrintBtn", .caption = "&Print"},
      {.window = "TfmQuickWrite", .box = "BatchBtn", .caption = "&Batch"},
      {.window = "TfmQuickWrite", .box = "PreviewBtn", .caption = "Pre&view Off", .opens = "Pre&view Off"},
      {.window = "TfmQuickWrite", .box = "DocumentsBtn", .caption = "&Documents"},
      {.window = "TfmQuickWrite", .box = "HelpBtn", .caption = "&Help"},
      {.window = "TfmQuickWrite", .box = "CloseBtn", .caption = "&Close"},
      {.window = "TfmQuickWrite", .box = "ZoomOutBtn", .caption = "Zoom Out"},
      {.window = "TfmQuickWrite", .box = "ZoomInBtn", .caption = "Zoom In"},
  };
  // Today in M/d/yyyy with no leading zeros, which the batch date box opens with; 3 March 2031
  // would read "3/3/2031".
  const QByteArray today = QDate::currentDate().toString("M/d/yyyy").toLatin1();
  // ClientName shows a count rather than a name because both members get selected before Batch is
  // clicked.
  const TFieldRow batch[] = {
      {.window = "TfmBatchDate", .box = "ClientName", .opens = "2 Members Selected"},
      {.window = "TfmBatchDate", .box = "DocumentName", .state = "enabled", .opens = "Another"},
      {.window = "TfmBatchDate", .box = "DateEdit1", .caption = "Batch &Date",
       .opens = today.constData(), .typed = "12/25/2031",
       .shows = "12/25/2031", .at = "LETTERQ/DateToPrint", .stored = "12/25/2031",
       .rule = "today at first; four-digit years"},
      {.window = "TfmBatchDate", .box = "OKBtn", .caption = "&OK"},
      {.window = "TfmBatchDate", .box = "CancelBtn", .caption = "&Cancel"},
  };
  const TFieldRow select[] = {
      {.window = "TfmQWSelect", .box = "DocumentList", .opens = "Another", .rule = "table order, the first chosen"},
      {.window = "TfmQWSelect", .box = "AutoMerge", .caption = "Automatic Merge", .opens = "[x]",
       .rule = "checked at first"},
      {.window = "TfmQWSelect", .box = "OKBtn", .caption = "&OK", .state = "enabled"},
      {.window = "TfmQWSelect", .box = "CancelBtn", .caption = "&Cancel"},
  };
  // The status window is never modal; it is shown and its fields are read while it is open.
  const TFieldRow status[] = {
      {.window = "TfmMergePrintStatus", .box = "PageNoLabel", .opens = "1", .rule = "the count starts at 1"},
      {.window = "TfmMergePrintStatus", .box = "ErrorLabel", .state = "hidden"},
      {.window = "TfmMergePrintStatus", .box = "CancelBtn", .caption = "Cancel"},
  };
  // Each expect queues a handler for the next modal window of that type, and the handler's return
  // value is that window's modal result; pending() counts the handlers not yet run, so 0 means
  // every expected window opened.
  TModalScript script;
  script.expect<TfmQuickWrite>([&](TfmQuickWrite& w) {
    for (const TFieldRow& r : quickWrite) DriveField(&w, r);
    // The batch date of two members.
    for (int i = 0; i < w.MemberList->count(); ++i) w.MemberList->item(i)->setSelected(true);
    // Batch with both rows selected opens the batch date dialog, which the next handler drives;
    // mrCancel then ends Quick Write after the batch has been stored.
    ClickButton(w.BatchBtn);
    return int(mrCancel);
  });
  script.expect<TfmBatchDate>([&](TfmBatchDate& d) {
    for (const TFieldRow& r : batch) DriveField(&d, r);
    EXPECT_EQ(d.DateEdit1->Calendar()->firstDayOfWeek(), Qt::Sunday) << "weeks start on Sunday";
    // A batch date that is no date is told, and the dialog stays open.
    EnterBox(d.DateEdit1);
    // February has no 30th, so the box's text passes the mask but is no date.
    TypeOver(d.DateEdit1, "2/30/2031");
    ClickButton(d.OKBtn);
    EXPECT_EQ(dialogs.last(), "'2/30/2031' is not a valid date");
    // mrNone means OK did not close the dialog.
    EXPECT_EQ(d.ModalResult(), mrNone);
    EXPECT_TRUE(d.isVisible());
    // After a valid date, OK sets the dialog's result, and returning it ends the modal loop as a
    // real OK would.
    TypeOver(d.DateEdit1, "12/25/2031");
    ClickButton(d.OKBtn);
    return d.ModalResult();
  });
  // Runs Quick Write as a modal window, which consumes both queued handlers in turn.
  RunQuickWrite(nullptr, client, depend);
  EXPECT_EQ(script.pending(), 0);
  TTable letters;
  letters.setDatabaseName("dbKLDS");
  letters.setTableName("LETTERQ");
  letters.Open();
  // One LETTERQ row for each selected member: two.
  EXPECT_EQ(letters.RecordCount(), 2);
  for (const TFieldRow& r : batch)
    ExpectStored(r, [&](const QString&) { return letters.FieldByName("DateToPrint")->AsDate().toString("MM/dd/yyyy"); });

  script.expect<TfmQWSelect>([&](TfmQWSelect& d) {
    for (const TFieldRow& r : select) DriveField(&d, r);
    return int(mrCancel);
  });
  // Shown modally by itself so the queued select handler runs; Free follows ShowModal's return.
  auto* sel = CreateForm<TfmQWSelect>(nullptr);
  sel->ShowModal();
  sel->Free();
  EXPECT_EQ(script.pending(), 0);

  auto* st = CreateForm<TfmMergePrintStatus>(nullptr);
  st->show();
  for (const TFieldRow& r : status) DriveField(st, r);
  // Cancelled starts false, before any Cancel click.
  EXPECT_FALSE(st->Cancelled);
  st->Free();
}

// The queues: the grid's titles and the texts it shows for stored dates and
// times, the history check and the buttons with their hints; the batch date
// dialog of Edit shows the item's date, and the document only for letters.
TEST_F(LetterFieldRules, Queues) {
  // The same item goes into each queue: a batch date of 7 March 2031 and a print time of 15:05:09
  // on 7 March 2024.
  const QDate batchDate(2031, 3, 7);
  const QDateTime printed(QDate(2024, 3, 7), QTime(15, 5, 9));
  for (const char* table : {"LETTERQ", "LABELQ", "ENVELOPQ"}) {
    TTable t;
    t.setDatabaseName("dbKLDS");
    t.setTableName(table);
    t.Open();
    t.Append();
    t.FieldByName("DateToPrint")->setAsDate(batchDate);
    t.FieldByName("ClientID")->setAsInteger(7);
    t.FieldByName("DependentID")->setAsInteger(1);
    t.FieldByName("DatePrinted")->setAsDateTime(printed);
    // FindField gives null where the table has no LetterName column, so only the queue tables that
    // have one get the document name.
    if (TField* f = t.FindField("LetterName")) f->setAsString("Thanks");
    t.Post();
  }
  // Each row gives window, grid, field, title, stored text, shown text and rule; ClientName has no
  // stored text because the grid builds "Lee, Bob Q" from dependent 1's names, and the letter
  // queue alone shows the day of the printed date without a leading zero.
  const TGridColumnRow columns[] = {
      {"TfmLetterq", "DBGrid1", "DateToPrint", "Batch Date", "2031-03-07", "03/07/2031", "mm/dd/yyyy"},
      {"TfmLetterq", "DBGrid1", "UniqueID", "Seq #", "1", "1"},
      {"TfmLetterq", "DBGrid1", "ClientName", "Client Name", "", "Lee, Bob Q", "last, first and initial"},
      {"TfmLetterq", "DBGrid1", "LetterName", "Document Name", "Thanks", "Thanks"},
      {"TfmLetterq", "DBGrid1", "DatePrinted", "Date Printed", "2024-03-07 15:05:09", "03/7/2024 - 3:05pm",
       "mm/d/yyyy - h:mmam/pm: minutes after the hour"},
      {"TfmLabelq", "DBGrid1", "DateToPrint", "Batch Date", "2031-03-07", "03/07/2031", "mm/dd/yyyy"},
      {"TfmLabelq", "DBGrid1", "UniqueId", "Seq #", "1", "1"},
      {"TfmLabelq", "DBGrid1", "ClientName", "Client/Contact Name", "", "Lee, Bob Q"},
      {"TfmLabelq", "DBGrid1", "DatePrinted", "Date Printed", "2024-03-07 15:05:09", "03/07/2024 - 3:05pm",
       "mm/dd/yyyy - h:nnam/pm"},
      {"TfmEnvelopeq", "DBGrid1", "DateToPrint", "Batch Date", "2031-03-07", "03/07/2031", "mm/dd/yyyy"},
      {"TfmEnvelopeq", "DBGrid1", "UniqueID", "Seq #", "1", "1"},
      {"TfmEnvelopeq", "DBGrid1", "ClientName", "Client/Contact Name", "", "Lee, Bob Q"},
      {"TfmEnvelopeq", "DBGrid1", "DatePrinted", "Date Printed", "2024-03-07 15:05:09", "03/07/2024 - 3:05pm",
       "mm/dd/yyyy - h:mmam/pm"},
  };
  // The four hint texts that differ from queue to queue; the captions are the same in all three.
  struct TQueueButtons {
    const char* window;
    const char* edit;
    const char* del;
    const char* range;
    const char* all;
  };
  const TQueueButtons hints[] = {
      {"TfmLetterq", "Change selected letters batch date", "Remove selected letter from the queue",
       "Print letters by date range", "Print all pending letters"},
      {"TfmLabelq", "Change date to print", "Remove selected label from the queue", "Print labels by date range",
       "Print all pending labels"},
      {"TfmEnvelopeq", "Change selected envelope date to print", "Remove selected envelope from the queue",
       "Print envelopes by date range", "Print all pending envelopes"},
  };
  for (const TQueueButtons& h : hints) {
    const QLatin1String kind(h.window);
    // The three queue windows share TQueueWindow, so one pointer drives the rows for whichever
    // kind this pass builds.
    TQueueWindow* w = kind == QLatin1String("TfmLetterq")  ? static_cast<TQueueWindow*>(CreateForm<TfmLetterq>(nullptr))
                      : kind == QLatin1String("TfmLabelq") ? static_cast<TQueueWindow*>(CreateForm<TfmLabelq>(nullptr))
                                                           : static_cast<TQueueWindow*>(CreateForm<TfmEnvelopeq>(nullptr));
    // Ini is set before show so the window has its settings when it opens.
    w->Ini = ini.get();
    w->show();
    SettleEvents();
    std::vector<TFieldRow> rows = {
        {.window = h.window, .box = "ShowHistory", .caption = " Show &History",
         .hint = "Display previously printed queue items", .opens = "[ ]", .rule = "pending items only at first"},
        {.window = h.window, .box = "EditBtn", .caption = "&Edit", .hint = h.edit},
        {.window = h.window, .box = "DeleteBtn", .caption = "&Delete", .hint = h.del},
        {.window = h.window, .box = "RangeBtn", .caption = "&Range", .hint = h.range},
        {.window = h.window, .box = "AllBtn", .caption = "&All", .hint = h.all},
    };
    // Only the letter queue has a Single button.
    if (kind == QLatin1String("TfmLetterq"))
      rows.push_back({.window = h.window, .box = "SingleBtn", .caption = "&Single", .hint = "Print selected letter"});
    for (const TFieldRow& r : rows) DriveField(w, r);
    // The printed item shows with the history.
    ClickButton(w->ShowHistory);
    SettleEvents();
    for (const TGridColumnRow& c : columns) {
      // Only this window's column rows apply, and row 0 is the single stored item.
      if (QLatin1String(c.window) != kind) continue;
      SCOPED_TRACE(testing::PrintToString(c));
      EXPECT_EQ(GridText(w->DBGrid1, QLatin1String(c.title), 0), QLatin1String(c.shows));
    }
    // Edit: the batch date dialog on the item.
    TModalScript script;
    script.expect<TfmBatchDate>([&](TfmBatchDate& d) {
      // The label and envelope queues have no document, so their batch date dialogs hide the name
      // and its caption.
      const bool letters = kind == QLatin1String("TfmLetterq");
      const TFieldRow edit[] = {
          {.window = "TfmBatchDate", .box = "ClientName", .opens = "Lee, Bob Q"},
          {.window = "TfmBatchDate", .box = "DocumentName", .state = letters ? "enabled" : "hidden",
           .opens = letters ? "Thanks" : ""},
          {.window = "TfmBatchDate", .box = "DateEdit1", .opens = "3/7/2031", .rule = "the item's batch date"},
      };
      for (const TFieldRow& r : edit) DriveField(&d, r);
      EXPECT_EQ(d.DocumentNameCaption->isHidden(), !letters);
      return int(mrCancel);
    });
    // Edit acts on the grid's current row, the only item, and opens the batch date dialog for it.
    ClickButton(w->EditBtn);
    EXPECT_EQ(script.pending(), 0);
    // Closed and settled before the next kind is created, so no two queue windows are open at
    // once.
    w->Close();
    SettleEvents();
  }
}

// The Quick Write editor: the document list's caption and hint, and a new
// document's name cut to the name's 64 characters.
TEST_F(LetterFieldRules, QuickWriteEditor) {
  // Seventy characters: six more than the 64 a name keeps.
  const QString longName = QString(70, QLatin1Char('N'));
  const TFieldRow rows[] = {
      {.window = "TfmQWEdit", .box = "MergeDocumentList", .caption = "Document &Name", .hint = "Current Document",
       .opens = "Another"},
      {.window = "TfmQWEdit", .box = "CloseBtn", .caption = "&Close"},
  };
  TModalScript script;
  script.expect<TfmQWEdit>([&](TfmQWEdit& w) {
    for (const TFieldRow& r : rows) DriveField(&w, r);
    // Queued as the answer to the name prompt that New1 brings up.
    dialogs.type(longName);
    w.New1->trigger();
    SettleEvents();
    EXPECT_EQ(w.MergeDocumentList->currentText(), longName.left(64));
    // Save1Click stores the new document under the cut name, which the key lookup below finds.
    w.Save1Click();
    return int(mrCancel);
  });
  auto* w = CreateForm<TfmQWEdit>(nullptr);
  w->Ini = ini.get();
  w->ShowModal();
  w->Free();
  EXPECT_EQ(script.pending(), 0);
  TTable q;
  q.setDatabaseName("dbKLDS");
  q.setTableName("QWRITE");
  q.Open();
  EXPECT_TRUE(q.FindKey({longName.left(64)})) << "the name is cut to 64 characters";
}

// What the Quick Write editor and "Select Document" keep to their next
// opening: the editor's view of the document (word wrap, zoom, the ruler)
// and the width of the document list.
TEST_F(LetterFieldRules, KeptToTheNextOpening) {
  QString before;
  // Zoom, wrap mode and ruler in one string, so a single comparison covers all three.
  const auto view = [](TfmQWEdit& w) {
    return QStringLiteral("zoom %1 wrap %2 ruler %3")
        .arg(w.qwMemo1->zoom())
        .arg(int(w.qwMemo1->WPT->lineWrapMode()))
        .arg(w.qwMemo1->WPRuler1->isHidden() ? "hidden" : "shown");
  };
  TModalScript script;
  script.expect<TfmQWEdit>([&](TfmQWEdit& w) {
    before = view(w);
    // Each of the three is changed from how the editor opens, so a value kept to the next opening
    // differs from a fresh default.
    w.qwMemo1->Command(QStringLiteral("WordWrap1"))->trigger();
    w.qwMemo1->ZoomInAction->trigger();
    w.qwMemo1->Command(QStringLiteral("Ruler1"))->trigger();
    // Read after the changes; this is what the second opening must match.
    before = view(w);
    return int(mrCancel);
  });
  QString after;
  script.expect<TfmQWEdit>([&](TfmQWEdit& w) {
    after = view(w);
    return int(mrCancel);
  });
  // Each form is freed before the next is created, so the second has only what the first wrote
  // through Ini.
  for (int i = 0; i < 2; ++i) {
    auto* w = CreateForm<TfmQWEdit>(nullptr);
    w->Ini = ini.get();
    w->ShowModal();
    w->Free();
  }
  EXPECT_EQ(script.pending(), 0);
  EXPECT_EQ(after.toStdString(), before.toStdString());

  int width = 0;
  script.expect<TfmQWSelect>([&](TfmQWSelect& d) {
    // The same size at both openings, so the list's width depends only on the kept splitter
    // position.
    d.resize(700, 480);
    SettleEvents();
    auto* split = qobject_cast<QSplitter*>(d.DocumentList->parentWidget());
    EXPECT_NE(split, nullptr);
    // Moves splitter handle 1 by 60 pixels.
    if (split) DragSplitterHandle(split, 1, 60);
    width = d.DocumentList->width();
    return int(mrCancel);
  });
  script.expect<TfmQWSelect>([&](TfmQWSelect& d) {
    d.resize(700, 480);
    SettleEvents();
    EXPECT_EQ(d.DocumentList->width(), width) << "the list's width";
    return int(mrCancel);
  });
  // Two openings: the first handler moves the splitter, the second checks the width.
  for (int i = 0; i < 2; ++i) {
    auto* d = CreateForm<TfmQWSelect>(nullptr);
    d->ShowModal();
    d->Free();
  }
  EXPECT_EQ(script.pending(), 0);
}

}  // namespace

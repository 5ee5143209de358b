// Every window the main window's commands open, met as a new user meets it
// with the frame at its default size: it fits the workspace, its tool bars
// show every button, its grids' titles and cells show whole, every control
// that takes input has a name a screen reader can say, and F1 opens a help
// page titled for the window.
#include "program_fixture.h"

#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include <QtTest/QTest>

#include "platform/db/table.h"
#include "platform/ui/program_icon.h"
#include "products/center/product_center_window.h"
#include "platform/ui/mnemonics.h"

using namespace app_test;

namespace {

// Commands that open no window of their own (outside programs, help,
// prompts, the frame's own switches) or that no user can reach.
bool OpensAWindow(const TCommandDef& c) {
  if (c.hidden || c.kind == TCommandKind::Own) return false;
  return true;
}

struct TWindowSeen {
  QString item;
  QString className;
  QString caption;
  QSize size;
  int band = 0;
  int context = -1;
  QString page;
  QString title;
  QStringList problems;
};

const QStringList kShowsColumnNames = {QStringLiteral("TableViewer1"), QStringLiteral("SQLQueryTool1")};

TWindowSeen Inspect(TfmMain& main, const QString& item, QWidget* form, QWidget* frame) {
  TWindowSeen seen;
  seen.item = item;
  seen.className = QLatin1String(form->metaObject()->className());
  seen.caption = form->windowTitle();
  seen.size = frame->size();
  // A window opens at its own size, not over the whole screen.
  if (form->windowState() & Qt::WindowMaximized) seen.problems << QStringLiteral("opens maximised");
  const QSize room = Workspace(main);
  if (seen.size.width() > room.width() || seen.size.height() > room.height())
    seen.problems << QStringLiteral("larger than the workspace: %1x%2 in %3x%4")
                         .arg(seen.size.width()).arg(seen.size.height()).arg(room.width()).arg(room.height());
  if (frame != form && !QRect(QPoint(0, 0), room).contains(frame->geometry()))
    seen.problems << QStringLiteral("reaches past the workspace");
  // A window ends with its last row of controls, not with an empty band.
  seen.band = EmptyBottomBand(form);
  if (seen.band > 6) seen.problems << QStringLiteral("an empty band of %1 px along the bottom").arg(seen.band);
  // Every page as the user clicks through them: every button in view,
  // every control named, every grid header a caption.
  ForEachPage(form, [&](const QString& tab) {
    const QString on = tab.isEmpty() ? QString() : QStringLiteral(" (page %1)").arg(tab);
    for (const QString& o : Overflowing(form)) seen.problems << QStringLiteral("tool bar overflows: ") + o + on;
    for (const QString& b : ClippedButtons(form)) seen.problems << QStringLiteral("button not whole: ") + b + on;
    for (const QString& c : CutCells(form)) seen.problems << QStringLiteral("cell cut: ") + c + on;
    for (const QString& h : CutHeaders(form)) seen.problems << QStringLiteral("title cut: ") + h + on;
    for (const QString& l : ClippedLists(form)) seen.problems << QStringLiteral("list cut: ") + l + on;
    for (const QString& u : Unnamed(form)) seen.problems << QStringLiteral("no accessible name: ") + u + on;
    // The table viewer and the query tool show a table's own columns by
    // their names: that is what they are for.
    if (!kShowsColumnNames.contains(item))
      for (const QString& h : RawHeaders(form)) seen.problems << QStringLiteral("column name as header: ") + h + on;
  });
  // The program's own picture, not the toolkit's.
  if (frame->windowIcon().pixmap(16).toImage() != ProgramIcon().pixmap(16).toImage())
    seen.problems << QStringLiteral("not the program's window icon");
  seen.context = F1Context(form);
  const QUrl page = HelpPageFor(seen.context);
  seen.page = page.fileName();
  seen.title = PageTitle(page);
  // F1 as the user presses it, then the help window's close box.
  QWidget* target = form->focusWidget() && form->isAncestorOf(form->focusWidget()) ? form->focusWidget() : form;
  QTest::keyClick(target, Qt::Key_F1);
  settle();
  if (!HelpWindow()->isVisible()) seen.problems << QStringLiteral("F1 showed no help window");
  else if (!HelpWindowCloses()) seen.problems << QStringLiteral("the help window does not close");
  HelpWindow()->hide();
  return seen;
}

}  // namespace

// Letters and digits only, in lower case: captions and titles compared
// without their punctuation.
QString Plain(const QString& text) {
  QString out;
  for (QChar c : text)
    if (c.isLetterOrNumber()) out += c.toLower();
  return out;
}

// The window each command opens: its help context and page.
struct THelpRow {
  const char* item;
  int context;
  const char* page;
};
const THelpRow kHelp[] = {
    {"ClientsEdit", 1000, "client_window.html"},
    {"Products1", 1600, "product_control_center.html"},
    {"ProductTracking1", 3034, "product_tracking.html"},
    {"MassMailing2", 1500, "mass_mailing.html"},
    {"WordProcessing1", 4120, "word_processor.html"},
    {"Imaging1", 4117, "image_browser.html"},
    {"Letters1", 4014, "letter_queue.html"},
    {"Labels1", 4015, "label_queue.html"},
    {"Envelopes1", 4016, "envelope_queue.html"},
    {"InterestRates1", 2004, "global_updates.html"},
    {"PriceShare1", 2004, "global_updates.html"},
    {"Dividends1", 2004, "global_updates.html"},
    {"GlobalUpdateByCusip", 2005, "unit_values.html"},
    {"InvestmentClasses1", 2006, "investment_classes.html"},
    {"CommissionPremium1", 1710, "premium_update.html"},
    {"CheckReceipts1", 3022, "check_receipts.html"},
    {"CUSIPEditor1", 7130, "cusip_editor.html"},
    {"TransactionTypes1", 7131, "transaction_types.html"},
    {"ZipCodeEditor1", 7110, "zip_codes.html"},
    {"BackupData1", 6100, "data_backup.html"},
    {"AgentSetup2", 7140, "agent_setup.html"},
    {"AgentsEdit1", 7121, "agent_directory.html"},
    {"Brokers1", 7122, "broker_directory.html"},
    {"Companies1", 7120, "company_directory.html"},
    {"Notes1", 1250, "agent_notes.html"},
    {"ContactManager2", 2000, "activities.html"},
    {"QuickDial1", 4102, "quick_dial.html"},
    {"ClientList1", 2500, "commission_reports.html"},
    {"Birthdates1", 2500, "commission_reports.html"},
    {"ProductDates1", 2500, "commission_reports.html"},
    {"AgentProduction1", 2500, "commission_reports.html"},
    {"Company1", 2500, "commission_reports.html"},
    {"InsurancePlans1", 2500, "commission_reports.html"},
    {"Annuity1", 2500, "commission_reports.html"},
    {"StocksFunds1", 2500, "commission_reports.html"},
    {"VariableAnnuity1", 2500, "commission_reports.html"},
    {"VariableLife1", 2500, "commission_reports.html"},
    {"BookofBusiness1", 2520, "book_of_business.html"},
    {"AgentAppointment1", 2521, "agent_appointments.html"},
    {"PolicyCommission", 2500, "commission_reports.html"},
    {"AnnuityCommission", 2500, "commission_reports.html"},
    {"CommAudit1", 2500, "commission_reports.html"},
    {"WindowsCalculator1", 11095, "calculator.html"},
    {"CreateTables1", 11200, "create_tables.html"},
    {"TableRepair1", 11310, "table_repair.html"},
    {"RebuildIndexes1", 11300, "pack_reindex.html"},
    {"ExportData1", 11330, "data_export.html"},
    {"DataDictionary1", 11321, "data_dictionary.html"},
    {"TableViewer1", 11320, "table_viewer.html"},
    {"SQLQueryTool1", 11340, "query_tool.html"},
    {"FTPToTarvico1", 5117, "ftp_upload.html"},
    {"ChangeDatabase1", 1051, "user_setup.html"},
    {"CreateLinearClientTable1", 1020, "linear_client_table.html"},
    {"AutodialSetup1", 4001, "dialer_setup.html"},
    {"EMailSettings1", 4130, "email_setup.html"},
    {"FaxSetup1", 4103, "fax_setup.html"},
    {"StartupSettings1", 11091, "startup_settings.html"},
    {"PrinterSetup1", 1060, "printer_setup.html"},
    {"PrintDefaults1", 11092, "print_defaults.html"},
    {"ReportTitles1", 2510, "report_editor.html"},
    {"LabelStyles1", 4012, "label_styles.html"},
    {"EnvelopeStyles1", 4013, "envelope_styles.html"},
    {"About1", 11093, "about.html"},
};

class EveryWindow : public Program {};

TEST_F(EveryWindow, FitsHasItsButtonsNamesItsControlsAndOpensItsHelp) {
  // The frame at the size it first opens with.
  ASSERT_FALSE(main_->isMaximized());
  QList<TWindowSeen> all;
  for (const TCommandDef& c : MainCommands()) {
    if (!OpensAWindow(c)) continue;
    const QString item = QLatin1String(c.name);
    if (!main_->HasCommand(item)) {
      ADD_FAILURE() << c.name << " opens nothing";
      continue;
    }
    const QList<QMdiSubWindow*> before = main_->MdiArea()->subWindowList();
    bool modalSeen = false;
    {
      TModalScript modal;
      modal.next([&](TForm& f) {
        modalSeen = true;
        all << Inspect(*main_, item, &f, &f);
        return int(mrCancel);
      });
      main_->Item(item)->trigger();
      settle();
    }
    if (!modalSeen) {
      QMdiSubWindow* opened = nullptr;
      for (QMdiSubWindow* s : main_->MdiArea()->subWindowList())
        if (!before.contains(s) && s->isVisible()) opened = s;
      if (!opened) {
        ADD_FAILURE() << c.name << " showed no window; messages: " << dialogs_->texts().join(" | ").toStdString();
        continue;
      }
      all << Inspect(*main_, item, opened->widget(), opened);
      opened->close();
      settle();
    }
  }

  QHash<QString, THelpRow> table;
  for (const THelpRow& r : kHelp) table.insert(QLatin1String(r.item), r);
  for (const TWindowSeen& s : all) {
    SCOPED_TRACE((s.item + QStringLiteral(" (") + s.caption + QLatin1Char(')')).toStdString());
    EXPECT_TRUE(s.problems.isEmpty()) << s.problems.join(QStringLiteral("\n")).toStdString();
    ASSERT_TRUE(table.contains(s.item)) << "not in the help table: " << s.context << " " << s.page.toStdString();
    const THelpRow& want = table[s.item];
    EXPECT_EQ(s.context, want.context);
    EXPECT_EQ(s.page, QLatin1String(want.page));
    // The page's title names the window (its caption before any " - ").
    const QString name = s.caption.section(QStringLiteral(" - "), 0, 0).trimmed();
    if (!name.isEmpty()) EXPECT_TRUE(Plain(s.title).contains(Plain(name))) << s.title.toStdString();
  }
  EXPECT_GE(all.size(), 60);
}

// Help > Contents lists the page of each window the menus open under the
// heading of its menu.
TEST_F(EveryWindow, HelpContentsListEachWindowsPageUnderItsMenu) {
  const THelpContents contents = HelpContentsShown(*main_);
  QStringList problems;
  for (const THelpRow& r : kHelp) {
    const QString menu = TopMenuOf(*main_, QLatin1String(r.item));
    if (!contents.pages.value(menu).contains(QLatin1String(r.page)))
      problems << QStringLiteral("%1 (%2) is not under \"%3\"").arg(QLatin1String(r.page), QLatin1String(r.item), menu);
  }
  EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("\n")).toStdString();
}

namespace {

// Columns of a grid that do not show whole in its viewport.
QStringList CutColumns(QTableView* grid) {
  QStringList cut;
  const int room = grid->viewport()->width();
  for (int c = 0; c < grid->model()->columnCount(); ++c) {
    if (grid->isColumnHidden(c)) continue;
    const int right = grid->horizontalHeader()->sectionViewportPosition(c) + grid->columnWidth(c);
    if (right > room) cut << grid->model()->headerData(c, Qt::Horizontal).toString();
  }
  return cut;
}

QMdiSubWindow* OpenedBy(TfmMain& main, const QString& item) {
  const QList<QMdiSubWindow*> before = main.MdiArea()->subWindowList();
  main.Item(item)->trigger();
  settle();
  for (QMdiSubWindow* s : main.MdiArea()->subWindowList())
    if (!before.contains(s) && s->isVisible()) return s;
  return nullptr;
}

}  // namespace

// The wide windows open in the workspace with every column of their grids in
// view, can be resized, and open again at the size the user left them.
TEST_F(EveryWindow, WideWindowsShowTheirGridsColumnsAndKeepTheirSize) {
  for (const char* item : {"Products1", "ProductTracking1"}) {
    SCOPED_TRACE(item);
    QMdiSubWindow* s = OpenedBy(*main_, QLatin1String(item));
    ASSERT_NE(s, nullptr);
    const QSize room = Workspace(*main_);
    EXPECT_TRUE(QRect(QPoint(0, 0), room).contains(s->geometry())) << s->width() << "x" << s->height();
    for (QTableView* grid : s->widget()->findChildren<QTableView*>()) {
      if (!grid->isVisible() || grid->objectName().isEmpty()) continue;
      EXPECT_TRUE(CutColumns(grid).isEmpty())
          << grid->objectName().toStdString() << " cuts " << CutColumns(grid).join(QStringLiteral(", ")).toStdString();
    }
    QWidget* form = s->widget();
    EXPECT_NE(form->minimumSize(), form->maximumSize()) << "resizable";
    const QSize chosen = s->size() - QSize(60, 40);
    s->resize(chosen);
    settle();
    s->close();
    settle();
    s = OpenedBy(*main_, QLatin1String(item));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->size(), chosen);
    s->close();
    settle();
  }
}

// The mailing window's two Close buttons (the list's and the window's) say
// the same name; a screen reader tells them apart by their descriptions.
TEST_F(EveryWindow, TheMailingWindowsTwoCloseButtonsAreToldApart) {
  QMdiSubWindow* s = OpenedBy(*main_, QStringLiteral("MassMailing2"));
  ASSERT_NE(s, nullptr);
  QList<QWidget*> closers;
  for (QAbstractButton* b : s->widget()->findChildren<QAbstractButton*>())
    if (b->isVisible() && AccessibleNameOf(b).remove(QLatin1Char('&')) == QLatin1String("Close")) closers << b;
  ASSERT_EQ(closers.size(), 2);
  QStringList descriptions;
  for (QWidget* b : closers) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(b);
    descriptions << (iface ? iface->text(QAccessible::Description) : QString());
  }
  EXPECT_FALSE(descriptions[0].isEmpty());
  EXPECT_FALSE(descriptions[1].isEmpty());
  EXPECT_NE(descriptions[0], descriptions[1]);
  s->close();
  settle();
}

// On a frame left at a small size, a dialog taller than its workspace
// scrolls up and down only: no horizontal scroll bar takes a strip along
// its bottom.
TEST_F(EveryWindow, TallDialogsInASmallFrameScrollWithoutABandAlongTheBottom) {
  const QSize before = main_->size();
  main_->resize(900, 640);
  settle();
  int scrolled = 0;
  QStringList problems;
  for (const TCommandDef& c : MainCommands()) {
    if (c.hidden || c.kind != TCommandKind::Modal) continue;
    TModalScript modal;
    modal.next([&](TForm& f) {
      settle();
      if (auto* box = f.findChild<QScrollArea*>(QStringLiteral("ScrollBox"))) {
        ++scrolled;
        if (box->horizontalScrollBar()->isVisible() && box->widget()->minimumSizeHint().width() <= box->viewport()->width() + box->verticalScrollBar()->width())
          problems << QLatin1String(c.name) + QStringLiteral(": a horizontal scroll bar along the bottom");
      }
      if (EmptyBottomBand(&f) > 6)
        problems << QLatin1String(c.name) + QStringLiteral(": an empty band of %1 px").arg(EmptyBottomBand(&f));
      return int(mrCancel);
    });
    main_->Item(QLatin1String(c.name))->trigger();
    settle();
  }
  main_->resize(before);
  settle();
  EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("\n")).toStdString();
  EXPECT_GE(scrolled, 1) << "some dialog is taller than this workspace";
}

// The frame's menus as a screen reader reads them: every item has a name,
// and no name carries the "&" that marks its letter.
TEST_F(EveryWindow, EveryMenuItemHasANameWithoutItsAmpersand) {
  QStringList problems;
  for (QAction* a : main_->menuBar()->actions())
    if (a->menu()) problems << UnnamedMenuItems(a->menu());
  EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("\n")).toStdString();
}

// The dialogs the commands open, each in its own modal loop as the program
// runs it: F1 brings its help window up where the user can reach it, and
// Escape typed into the help window closes it.
TEST_F(EveryWindow, HelpOverEveryDialogCanBeReadAndClosed) {
  QStringList problems;
  int dialogs = 0;
  for (const TCommandDef& c : MainCommands()) {
    if (c.hidden || c.kind != TCommandKind::Modal) continue;
    const QString item = QLatin1String(c.name);
    WithModalDialog(*main_, item, [&](QWidget* dialog) {
      ++dialogs;
      QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
      QTest::keyClick(target, Qt::Key_F1);
      settle();
      // Help opens over its dialog, whole on the dialog's screen, not in the
      // screen's corner over the main menu.
      const QRect help = HelpWindow()->frameGeometry();
      const QRect screen = dialog->screen()->availableGeometry();
      if (HelpWindow()->isVisible() && (!help.contains(dialog->frameGeometry().center()) ||
                                        !dialog->frameGeometry().contains(help.center()) || !screen.contains(help)))
        problems << item + QStringLiteral(": help at %1,%2 %3x%4, its dialog at %5,%6 %7x%8")
                               .arg(help.x()).arg(help.y()).arg(help.width()).arg(help.height())
                               .arg(dialog->x()).arg(dialog->y()).arg(dialog->width()).arg(dialog->height());
      if (!HelpWindow()->isVisible()) problems << item + QStringLiteral(": F1 showed no help window");
      else if (!HelpWindowCloses()) problems << item + QStringLiteral(": the help window does not close");
      HelpWindow()->hide();
    });
  }
  EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("\n")).toStdString();
  EXPECT_GE(dialogs, 30);
}

namespace {

QString StoredProductValue(const char* table, int client, int seq, const char* field) {
  TTable t;
  t.setDatabaseName(QStringLiteral("dbKLDS"));
  t.setTableName(QLatin1String(table));
  t.Open();
  const bool found = t.FindKey({client, 0, seq});
  const QString value = found ? t.FieldByName(QLatin1String(field))->AsString() : QStringLiteral("<no row>");
  t.Close();
  return value;
}

}  // namespace

// The policy and annuity editors that the centre opens, each in its own
// modal loop as the program runs it: the editor fits the screen, its
// caption ends with the person's name, Save, Cancel, Commission and Help are
// whole on every page, and Escape or the close box closes it after "Discard
// Changes?", leaving the product as it was.
TEST_F(EveryWindow, ProductEditorsShowTheirButtonsOnEveryPageAndClose) {
  struct TCase {
    int client, seq, kind;
    const char* table;
    const char* box;
    const char* field;
    bool closeBox;  // else Escape
  };
  const TCase cases[] = {
      {3, 1, 1, "POLICY", "DBPlanName", "PlanName", false},
      {3, 1, 1, "POLICY", "DBPlanName", "PlanName", true},
      {1, 2, 2, "ANNUITY", "DBOther", "Other", false},
      {1, 2, 2, "ANNUITY", "DBOther", "Other", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 closed by %2").arg(QLatin1String(c.table), c.closeBox ? "its close box" : "Escape").toStdString());
    TProductCenterRequest request;
    request.person = {c.client, 0};
    request.sequenceNo = int16_t(c.seq);
    request.selectKind = c.kind;
    TfmProductE1* centre = ShowProductCenter(request);
    ASSERT_NE(centre, nullptr);
    settle();
    const QString before = StoredProductValue(c.table, c.client, c.seq, c.field);
    QStringList problems;
    QString caption;
    QPointer<QWidget> editor;
    dialogs_->clear();
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      editor = QApplication::activeModalWidget();
      if (!editor) return;
      poll.stop();
      caption = editor->windowTitle();
      const QRect screen = editor->screen()->availableGeometry();
      if (!screen.contains(editor->frameGeometry())) problems << QStringLiteral("larger than the screen");
      ForEachPage(editor, [&](const QString& page) {
        for (const QString& b : ClippedButtons(editor)) problems << b + QStringLiteral(" on page ") + page;
        for (const QString& o : Overflowing(editor)) problems << QStringLiteral("tool bar overflows: ") + o + QStringLiteral(" on page ") + page;
        for (const char* name : {"OKBtn", "CancelBtn", "CommissionEditButton", "HelpBtn"}) {
          auto* button = editor->findChild<QAbstractButton*>(QLatin1String(name));
          if (!button || !button->isVisible()) problems << QLatin1String(name) + QStringLiteral(" not shown on page ") + page;
        }
      });
      auto* box = editor->findChild<QLineEdit*>(QLatin1String(c.box));
      if (!box) {
        problems << QStringLiteral("no box ") + QLatin1String(c.box);
        return;
      }
      box->setFocus();
      QTest::keyClicks(box, QStringLiteral("Changed"));
      QTest::keyClick(box, Qt::Key_Tab);  // the typed text reaches the row
      dialogs_->answer(mrYes);
      if (c.closeBox) editor->windowHandle()->close();
      else QTest::keyClick(editor->windowHandle(), Qt::Key_Escape);
      settle();
      if (editor && editor->isVisible()) {
        problems << QStringLiteral("still open");
        if (auto* form = qobject_cast<TForm*>(editor.data())) form->SetModalResult(mrCancel);
      }
    });
    poll.start();
    centre->OpenBtnClick();
    poll.stop();
    settle();
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("\n")).toStdString();
    EXPECT_FALSE(caption.endsWith(QLatin1Char(' '))) << '"' << caption.toStdString() << '"';
    EXPECT_TRUE(caption.contains(QStringLiteral(" - "))) << caption.toStdString();
    EXPECT_EQ(dialogs_->last(), QStringLiteral("Discard Changes?"));
    EXPECT_EQ(StoredProductValue(c.table, c.client, c.seq, c.field), before);
  }
}

// The product report dialogs open at the size of their choices, inside the
// workspace and not over the whole screen, and open again at the size the
// user left them.
TEST_F(EveryWindow, ProductReportDialogsOpenAtTheirOwnSizeAndKeepTheUsers) {
  QSize chosen;
  for (const char* item : {"ProductDates1", "VariableLife1"}) {
    SCOPED_TRACE(item);
    TModalScript modal;
    modal.next([&](TForm& f) {
      settle();
      EXPECT_FALSE(f.windowState() & Qt::WindowMaximized);
      EXPECT_TRUE(QRect(QPoint(0, 0), Workspace(*main_)).contains(QRect(QPoint(0, 0), f.frameGeometry().size())))
          << f.width() << "x" << f.height();
      EXPECT_GE(f.width(), f.minimumSizeHint().width());
      EXPECT_GE(f.height(), f.minimumSizeHint().height());
      if (chosen.isValid()) {
        EXPECT_EQ(f.size(), chosen);
      } else {
        chosen = f.size() + QSize(40, 30);
        f.resize(chosen);
        settle();
      }
      return int(mrCancel);
    });
    main_->Item(QLatin1String(item))->trigger();
    settle();
  }
}

// Every window the main window's commands open, met as a new user meets it
// with the frame at its default size: it fits the workspace, its tool bars
// show every button, every control that takes input has a name a screen
// reader can say, and F1 opens a help page titled for the window.
#include "program_fixture.h"

#include <QMenuBar>
#include <QScreen>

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
  int context = -1;
  QString page;
  QString title;
  QStringList problems;
};

TWindowSeen Inspect(TfmMain& main, const QString& item, QWidget* form, QWidget* frame) {
  TWindowSeen seen;
  seen.item = item;
  seen.className = QLatin1String(form->metaObject()->className());
  seen.caption = form->windowTitle();
  seen.size = frame->size();
  // A dialog that opens maximised on purpose fills the screen instead.
  const bool maximised = form->isWindow() && (form->windowState() & Qt::WindowMaximized);
  const QSize room = maximised && form->screen() ? form->screen()->availableGeometry().size() : Workspace(main);
  if (seen.size.width() > room.width() || seen.size.height() > room.height())
    seen.problems << QStringLiteral("larger than the workspace: %1x%2 in %3x%4")
                         .arg(seen.size.width()).arg(seen.size.height()).arg(room.width()).arg(room.height());
  if (frame != form && !QRect(QPoint(0, 0), room).contains(frame->geometry()))
    seen.problems << QStringLiteral("reaches past the workspace");
  for (const QString& o : Overflowing(form)) seen.problems << QStringLiteral("tool bar overflows: ") + o;
  for (const QString& u : Unnamed(form)) seen.problems << QStringLiteral("no accessible name: ") + u;
  seen.context = F1Context(form);
  const QUrl page = HelpPageFor(seen.context);
  seen.page = page.fileName();
  seen.title = PageTitle(page);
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

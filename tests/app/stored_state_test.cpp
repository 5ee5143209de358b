// Every window the main window's commands and the client window open keeps
// what its stored-state list says. For each item a window declares, the
// walk changes it as a user does (drags a title, widens a column, hides one
// from the titles' menu, moves a splitter, ticks an item, picks another
// entry, types), refreshes where the window refreshes, closes the window,
// opens it again and reads the item back: what the control shows and what
// lands in the window's registry key. Each window's declared list is checked
// against the table below, written from the stored-state lists of the
// windows' descriptions, so an item forgotten, or kept without reason, fails.
#include "program_fixture.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QtTest/QTest>
#include <map>

#include "correspondence/mailing/lead_edit_window.h"
#include "correspondence/mailing/mass_mail_table.h"
#include "platform/db/table.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/control_scaling.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/form_storage.h"
#include "platform/ui/grid_look.h"
#include "platform/win/registry.h"
#include "support/temp_dir.h"
#include "support/user_actions.h"

using namespace app_test;

namespace {

bool ClickIn(QWidget* window, const QString& name);

// What the user does first, each time a window opens.
void ShowDeposits(QWidget& w) { ClickIn(&w, QStringLiteral("ShowDeposits")); }
// The result grid shows the columns of a result.
void RunTheQuery(QWidget& w) { ClickIn(&w, QStringLiteral("ProcessBtn")); }
// Two mailing lists to work on: made once (as New does), the first opened.
void OpenAList(QWidget& w) {
  auto* list = qobject_cast<TfmLeadEdit*>(&w);
  if (!list) return;
  static bool made = false;
  if (!made) made = !CreateMassMailTable(QStringLiteral("KEPT"), &w) && !CreateMassMailTable(QStringLiteral("KEPT2"), &w);
  if (!list->DBlead.Active()) list->OpenList(QStringLiteral("KEPT"));
}

// One window: how it is reached (the main window's command, then in each
// window the object name of the menu item or button that opens the next),
// its registry section, what it keeps ("<kind> <name>", as KeptItemText
// names them), the item or button that refreshes it, and what the user
// does first each time it opens (shows a pane hidden until asked for, runs
// the query whose result the grid shows).
struct TStoredRow {
  const char* path;
  const char* section;
  std::vector<const char*> kept;
  const char* refresh = nullptr;
  void (*prepare)(QWidget&) = nullptr;
};

// The stored-state lists. Placement is not listed: every window keeps it
// (but the few whose list says it does not). Where a description lists a
// size that no control lets the user change (a button bar, a navigator, a
// tool bar or status bar as high as its contents), it is not kept.
const std::vector<TStoredRow> kRows = {
    // The client window: the notes' view, the sort order, the panels'
    // scaling, the tool panel's width (the notebook's left edge), the
    // dependents' font and colour; its activity page's columns, look,
    // height and sort order.
    {"ClientsEdit",
     "ClientWindow",
     {"NotesView Notes", "Choice DBclient_IndexName", "Scaling PanelGeneral", "Size ToolPanel_Width",
      "Look DependentList_", "Columns ActivityGrid", "Look ActivityGrid_", "Size ActivityGrid_Height",
      "Choice ActivitySortOrder"}},
    {"ClientsEdit>DependEditBtn", "DependentEditWindow", {"Scaling PanelGeneral", "NotesView Notes"}},
    {"ClientsEdit>ListBtn",
     "ClientListWindow",
     {"Choice DBclient_IndexName", "Choice DBdepend_IndexName", "Look Grid_", "Columns Grid"}},
    {"ClientsEdit>ActivityCall1", "ActivityEditWindow", {"Columns DBGrid1"}},
    {"ClientsEdit>ActivityHistory1", "ClientActivityWindow", {}},
    {"ClientsEdit>QuickWrite1",
     "ClientQuickWriteWindow",
     {"Size MemberPanel_Height", "Size LeftPanel_Width", "NotesView Display"}},
    {"ClientsEdit>SendMail1", "EmailComposeWindow", {"NotesView Notes"}},
    {"ClientsEdit>SendMail1>ToBtn", "ClientEmailSelectWindow", {"Size LeftPanel_Width"}},
    {"ClientsEdit>ClientSummary1",
     "ClientSummaryWindow",
     {"Check IncludeAnnuity", "Check IncludeDependents", "Check IncludeDeposits", "Check IncludePolicy",
      "Check IncludeStock", "Check IncludeVanns", "Check IncludeVlifes", "Check IncludeOAssets", "Check PrintNotice",
      "Check PrintAcctPlusFund", "Shown PanelFromThru_Visible", "Enabled PrintAcctPlusFund_Enabled", "Lines Memo1",
      "Text DateEditFrom", "Text DateEditThru", "Text SELeftMargin", "Text FooterFontSize"}},
    {"Products1",
     "ProductE1Window",
     {"Size ClientPanel_Height", "Size RelationsPanel_Width", "Look ProductGrid", "Look Relations", "Look ClientList",
      "Columns ProductGrid", "Columns ClientList"}},
    {"Products1>ByAccountNumber1", "ProductFindWindow", {"Choice CategoryListIndex", "Columns DBGrid1"}},
    {"ProductTracking1",
     "ProductTrackingGlobalWindow",
     {"Choice CategoryListIndex", "Check HideCompleted", "Choice FilterList_Text", "Choice AgentList_Text",
      "Choice SortOrderListIndex", "Look TrackingList", "Columns TrackingList"}},
    {"MassMailing2",
     "MassMailingWindow",
     {"NotesView Notes", "Scaling PanelGeneral", "Choice SortItem", "Choice TableName", "Columns DBGrid1"},
     nullptr,
     OpenAList},
    {"WordProcessing1",
     "WordProcessorWindow",
     {"Check Ruler1", "Check ShowNumbers1", "Check Inches1", "Check Centimeters1", "Check StatusBarShow1",
      "Check StatusBarHide1", "Check ToolbarShow1", "Check ToolbarHide1", "Check WordWrap1", "Check Normal1",
      "Check Layout1", "Check FullLayout1", "Check PageGap1", "Check ManualPageBreak1", "Text Zoom"}},
    {"Imaging1",
     "ImageViewWindow",
     {"Size ImagePanel_Width", "Text DisplayScale", "Check NameBtn_Down", "Columns DBGrid1"}},
    {"Letters1", "LetterQueueWindow", {}},
    {"Labels1", "LabelQueueWindow", {"Columns DBGrid1"}},
    {"Envelopes1", "EnvelopeQueueWindow", {}},
    {"CommissionPremium1", "PolicyPremiumUpdateWindow", {"Size PanelPayments_Width"}, nullptr, ShowDeposits},
    {"CheckReceipts1",
     "CRDWindow",
     {"Size DetailHeight", "Look ProductGrid", "Look TxGrid", "Columns ProductGrid", "Columns TxGrid",
      "Choice CategoryListIndex"}},
    {"CUSIPEditor1", "CusipEditWindow", {"Columns DBGrid1"}},
    {"TransactionTypes1", "TransactionTypeEditWindow", {"Columns DBGrid1"}},
    {"ZipCodeEditor1", "ZipCodeEditorWindow", {"Columns db_zip_grid"}},
    {"BackupData1",
     "DataBackupWindow",
     {"Text BackupBaseNameEdit", "Text BackupCommentEdit", "Text RestoreLocationEdit", "Text RestoreSetEdit",
      "Text segsize", "Text backupftpportnumber", "Text RestorePort", "Text verifyport", "Text verifyhostname",
      "Text backuphostnameedit", "Text RestoreHostname", "Text BackupLocationEdit", "Check BackupCreateLogCheck",
      "Check BackupEraseTargetCheck", "Check BackupKeepArchiveFlagsCheck", "Check BackupOpenFilesCheck",
      "Check BackupSkipLocksCheck", "Check BackupUseEncryptionCheck", "Check BackupVerifyCheck",
      "Check RestoreAttributesCheck", "Check RestoreFromFTPCheck", "Check RestoreSkipLocksCheck",
      "Check RestoreToOriginalCheck", "Check backupToFTPCheck", "Choice BackupCompressionGroup",
      "Choice BackupModeGroup", "Choice RestoreModeGroup", "Check SrcList_Checked"}},
    {"AgentsEdit1", "AgentRepEditWindow", {"NotesView Notes"}},
    {"Brokers1", "BrokerListWindow", {}},
    {"Companies1", "CompanyInformationWindow", {"Scaling PanelGeneral", "Scaling PanelMore"}},
    {"Notes1", "AgentNotesWindow", {"NotesView Notes", "Size DescriptionPanel_Width"}},
    {"ContactManager2",
     "ContactManagerWindow",
     {"Choice CurrentRangeIndex", "Check CBCalls_Checked", "Check CBMeetings_Checked", "Check CBTodos_Checked",
      "Check CBSupport_Checked", "Check CBLow_Checked", "Check CBMedium_Checked", "Check CBHigh_Checked",
      "Check CBUrgent_Checked", "Check IncompleteOnly1_Checked", "Size PanelCalendar_Width", "Look Calendar_",
      "Look ActCalViewGrid_", "Columns ActCalViewGrid"},
     "Refresh1"},
    {"ActivityReminder1",
     "ActivityReminderWindow",
     {"Check CheckBox1_Checked", "Text SpinEdit1_Value", "Look DBGrid1_", "Columns DBGrid1"},
     "SpeedButton2"},
    {"QuickDial1", "QuickDialWindow", {"Size NotesHeight"}},
    {"ClientList1",
     "ClientListReportWindow",
     {"Size ReportStyle_Width", "Size PanelSort_Width", "Size PanelSortBottom_Height", "Columns RxDBGrid1"},
     nullptr,
     RunTheQuery},
    {"BookofBusiness1", "ReportBobWindow", {"Choice FileType_ItemIndex", "Size PanelProducts_Height"}},
    {"AgentAppointment1",
     "ReportAgentApptWindow",
     {"Size LeftPanel_Width", "Size PanelProducts_Height", "Columns ClientList"}},
    {"TableViewer1", "TableViewerWindow", {}},
    {"SQLQueryTool1", "QueryNReportToolWindow", {"Size QueryPanelHeight", "Lines QueryLines"}},
    {"ReportTitles1", "ReportSetupWindow", {"Columns ColumnGrid"}},
    {"LabelStyles1", "LabelStylesWindow", {"Columns DBGrid1"}},
    {"EnvelopeStyles1", "EnvelopeStylesWindow", {"Columns DBGrid1"}},
    {"StartupSettings1", "Testing", {}},
    {"ChangeDatabase1", "UserSetupSelectWindow", {}},
    {"InvestmentClasses1", "InvestmentClassGlobalUpdateWindow", {}},
    {"FTPToTarvico1",
     "FTPToTarvicoWizard",
     {"Text PlainLoginServer", "Text Server", "Text FtpFolder", "Text Port", "Text UserName", "Text ArchiveName"}},
};

// --------------------------------------------------------------------- walking

QStringList PathOf(const char* path) { return QString::fromLatin1(path).split(QLatin1Char('>')); }

// Clicks the item or button named `name` inside `window`.
bool ClickIn(QWidget* window, const QString& name) {
  for (QAction* a : window->findChildren<QAction*>(name)) {
    if (!a->isEnabled()) continue;
    a->trigger();
    return true;
  }
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>(name)) {
    if (!b->isEnabled()) continue;
    b->click();
    return true;
  }
  return false;
}

// Opens the window at the end of `path` and runs `at` on it; every window
// opened on the way is closed again afterwards. Modal windows answer
// Cancel once `at` has run; a modal window the walk does not expect (one
// that a change opens) is answered Cancel too.
bool Visit(TfmMain& main, const QStringList& path, int step, QWidget* in, const std::function<void(QWidget&)>& at) {
  bool reached = false;
  const bool last = step == path.size() - 1;
  const QList<QMdiSubWindow*> before = main.MdiArea()->subWindowList();
  bool modal = false;
  {
    TModalScript script;
    script.next([&](TForm& f) {
      modal = true;
      settle();
      TModalScript inside;  // modal windows that `at` opens
      for (int i = 0; i < 20; ++i) inside.answer(mrCancel);
      if (last) {
        at(f);
        reached = true;
      } else {
        reached = Visit(main, path, step + 1, &f, at);
      }
      return int(mrCancel);
    });
    if (step == 0) {
      QAction* item = main.Item(path[0]);
      if (!item) return false;
      item->trigger();
    } else if (!ClickIn(in, path[step])) {
      ADD_FAILURE() << "nothing named " << path[step].toStdString() << " in " << in->metaObject()->className();
      return false;
    }
    settle();
  }
  if (modal) return reached;
  QMdiSubWindow* opened = nullptr;
  for (QMdiSubWindow* s : main.MdiArea()->subWindowList())
    if (!before.contains(s) && s->isVisible()) opened = s;
  if (!opened) return false;
  QWidget* form = opened->widget();
  main.MdiArea()->setActiveSubWindow(opened);
  settle();
  {
    TModalScript inside;
    for (int i = 0; i < 20; ++i) inside.answer(mrCancel);
    if (last) {
      at(*form);
      reached = true;
    } else {
      reached = Visit(main, path, step + 1, form, at);
    }
  }
  opened->close();
  settle();
  return reached;
}

bool Visit(TfmMain& main, const char* path, const std::function<void(QWidget&)>& at) {
  return Visit(main, PathOf(path), 0, nullptr, at);
}

TFormStorage* StorageOf(QWidget& window, const QString& section) {
  for (TFormStorage* s : window.findChildren<TFormStorage*>())
    if (s->Section() == section) return s;
  return nullptr;
}

QStringList DeclaredOf(const TFormStorage& s) {
  QStringList out;
  for (const TKeptItem& i : s.Kept()) out << KeptItemText(i);
  out.sort();
  return out;
}

// ----------------------------------------------------------- what an item shows

// What the item writes: its values as it saves them into a scratch key,
// name=value.
QStringList Stored(const TKeptItem& item) {
  const QString key = QStringLiteral("\\Software\\corvanta\\StoredStateScratch");
  TRegistry().DeleteKey(key);
  TFormStorage scratch(nullptr, QStringLiteral("StoredStateScratch"));
  item.save(scratch);
  QStringList out;
  TRegistry r;
  if (!r.OpenKeyReadOnly(key)) return out;
  for (const QString& n : r.GetValueNames()) out << n + QLatin1Char('=') + scratch.ReadString(n);
  return out;
}

QHeaderView* HeaderOf(QObject* control) {
  if (auto* t = qobject_cast<QTableView*>(control)) return t->horizontalHeader();
  if (auto* t = qobject_cast<QTreeView*>(control)) return t->header();
  return nullptr;
}

QString ColumnsShown(QObject* control) {
  if (auto* grid = qobject_cast<TDBGrid*>(control)) {
    QStringList out;
    for (const TColumnLayout& c : grid->Layout())
      out << QStringLiteral("%1:%2:%3").arg(c.field).arg(c.width).arg(c.visible);
    return out.join(QLatin1Char(' '));
  }
  QHeaderView* h = HeaderOf(control);
  if (!h) return QString();
  QStringList out;
  for (int v = 0; v < h->count(); ++v) {
    const int l = h->logicalIndex(v);
    out << QStringLiteral("%1:%2:%3").arg(l).arg(h->sectionSize(l)).arg(h->isSectionHidden(l));
  }
  return out.join(QLatin1Char(' '));
}

// The pane's size along its splitter (or its own width outside one).
int PaneSize(QWidget* pane) {
  if (auto* split = qobject_cast<QSplitter*>(pane->parentWidget())) return split->sizes().value(split->indexOf(pane));
  return pane->width();
}

QList<QAction*> LookActions(QWidget& window, QObject* body) {
  QList<QAction*> out;
  for (QAction* a : window.findChildren<QAction*>())
    if (a->property("lookBody").value<QObject*>() == body) out << a;
  return out;
}

QList<QRadioButton*> Radios(QObject* group) {
  QList<QRadioButton*> out;
  if (auto* w = qobject_cast<QWidget*>(group))
    for (QRadioButton* r : w->findChildren<QRadioButton*>()) out << r;
  return out;
}

QString Shows(const TKeptItem& item) {
  QObject* c = item.control;
  switch (item.kind) {
    case TKept::Columns: return ColumnsShown(c);
    case TKept::Look: {
      auto* w = qobject_cast<QWidget*>(c);
      QString s = w->font().toString() + QLatin1Char('|') + w->palette().color(QPalette::Base).name();
      if (QHeaderView* h = HeaderOf(c)) s += QLatin1Char('|') + h->font().toString();
      return s;
    }
    case TKept::Size: return QString::number(PaneSize(qobject_cast<QWidget*>(c)));
    case TKept::Scaling: return QString::number(ObjectTag(qobject_cast<QWidget*>(c)));
    case TKept::Shown: return QString::number(!qobject_cast<QWidget*>(c)->isHidden());
    case TKept::Enabled: {
      auto* w = qobject_cast<QWidget*>(c);
      return QString::number(w->isEnabledTo(w->parentWidget()));
    }
    case TKept::NotesView: {
      auto* p = qobject_cast<TRichEditPanel*>(c);
      return QStringLiteral("%1|%2|%3|%4")
          .arg(p->zoom())
          .arg(int(p->WPT->lineWrapMode()))
          .arg(p->WPRuler1->isHidden())
          .arg(int(p->layoutMode()));
    }
    default: break;
  }
  if (auto* a = qobject_cast<QAction*>(c)) return a->isCheckable() ? QString::number(a->isChecked()) : QString();
  if (auto* b = qobject_cast<QAbstractButton*>(c)) return b->isCheckable() ? QString::number(b->isChecked()) : QString();
  if (auto* l = qobject_cast<QListWidget*>(c)) {
    QString s;
    for (int i = 0; i < l->count(); ++i) s += l->item(i)->checkState() == Qt::Checked ? '1' : '0';
    return s;
  }
  if (auto* b = qobject_cast<QComboBox*>(c)) return b->currentText();
  if (auto* g = qobject_cast<QActionGroup*>(c)) return g->checkedAction() ? g->checkedAction()->text() : QString();
  if (auto* g = qobject_cast<QButtonGroup*>(c)) return g->checkedButton() ? g->checkedButton()->text() : QString();
  if (auto* t = qobject_cast<QTabWidget*>(c)) return QString::number(t->currentIndex());
  if (auto* e = qobject_cast<QLineEdit*>(c)) return e->text();
  if (auto* s = qobject_cast<QAbstractSpinBox*>(c)) return s->text();
  if (auto* m = qobject_cast<QPlainTextEdit*>(c)) return m->toPlainText();
  for (QRadioButton* r : Radios(c))
    if (r->isChecked()) return r->text();
  return QString();
}

// ----------------------------------------------------------- what a user does

// The columns moved, widened and hidden in a data grid, by field.
struct TColumnChange {
  QString moved, widened, hidden;
  int hiddenWidth = 0;
};

TColumnChange ChangeColumns(TDBGrid* grid) {
  TColumnChange ch;
  QHeaderView* h = grid->horizontalHeader();
  QList<int> shown;
  for (int v = 0; v < h->count(); ++v)
    if (!h->isSectionHidden(h->logicalIndex(v))) shown << v;
  const QStringList fields = grid->FieldNames();
  if (shown.size() < 2) {
    ADD_FAILURE() << grid->objectName().toStdString() << " shows " << shown.size() << " columns";
    return ch;
  }
  // The last shown column dragged to the front (of the shown ones).
  ch.moved = fields[h->logicalIndex(shown.last())];
  DragTitle(h, shown.last(), shown.first());
  EXPECT_EQ(fields[h->logicalIndex(shown.first())], ch.moved) << "dragging a title moves its column";
  // The then second column made wider by dragging its title's edge.
  const int second = h->logicalIndex(shown[1]);
  ch.widened = fields[second];
  const int before = h->sectionSize(second);
  DragTitleEdge(h, second, 37);
  EXPECT_GT(h->sectionSize(second), before) << "dragging a title's edge widens it";
  // The third hidden from the titles' menu (the widened one in a grid of two).
  const int third = h->logicalIndex(shown[std::min<qsizetype>(2, shown.size() - 1)]);
  ch.hidden = fields[third];
  ch.hiddenWidth = h->sectionSize(third);
  EXPECT_TRUE(ChooseColumn(grid, ch.hidden, false)) << ch.hidden.toStdString();
  return ch;
}

// The widened column as wide, the hidden one hidden (a sort order may have
// brought other columns to the front since).
QString ColumnChangeShown(TDBGrid* grid, const TColumnChange& ch) {
  QString s;
  for (const TColumnLayout& c : grid->Layout()) {
    if (c.field == ch.widened) s += QStringLiteral("widened %1 ").arg(c.width);
    if (c.field == ch.hidden) s += QStringLiteral("hidden %1 ").arg(!c.visible);
  }
  return s;
}

void DragPane(QWidget* pane, int delta) {
  auto* split = qobject_cast<QSplitter*>(pane->parentWidget());
  ASSERT_NE(split, nullptr) << pane->objectName().toStdString() << " is in no splitter: no user can size it";
  const int i = split->indexOf(pane);
  // The handle after the pane (before it for the last pane).
  const int handle = i + 1 < split->count() ? i + 1 : i;
  const int before = PaneSize(pane);
  DragSplitterHandle(split, handle, handle > i ? delta : -delta);
  EXPECT_NE(PaneSize(pane), before) << "dragging the splitter sizes " << pane->objectName().toStdString();
}

// Brings the page that holds a control to the front, as a user picks a
// tab before working on it.
void ShowPageOf(QObject* control) {
  auto* w = qobject_cast<QWidget*>(control);
  if (!w) return;
  for (QWidget* p = w; p && p->parentWidget(); p = p->parentWidget()) {
    auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget());
    if (!stack) continue;
    if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) {
      const int i = tabs->indexOf(p);
      if (i >= 0 && tabs->currentIndex() != i)
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
    } else if (stack->currentWidget() != p) {
      stack->setCurrentWidget(p);
    }
  }
  settle();
}

// Follows: a state the user changes through another kept item (a panel a
// box shows), checked only for coming back.
enum class TChanged { Yes, Disabled, NoWay, Follows };

// Changes an item as a user does.
TChanged Change(QWidget& window, const TKeptItem& item, std::map<QString, TColumnChange>& columns) {
  QObject* c = item.control;
  if (item.kind == TKept::Shown || item.kind == TKept::Enabled) return TChanged::Follows;
  ShowPageOf(c);
  // What the user cannot reach now (a box another box enables) is left.
  if (auto* w = qobject_cast<QWidget*>(c); w && !w->isEnabled()) return TChanged::Disabled;
  if (auto* a = qobject_cast<QAction*>(c); a && !a->isEnabled()) return TChanged::Disabled;
  // The list to open: picked in the dialog Open shows.
  if (item.name == QLatin1String("TableName")) {
    TModalScript pick;
    pick.next([](TForm& f) {
      if (auto* d = dynamic_cast<TfmDBOpen*>(&f)) d->FileName = QStringLiteral("KEPT2");
      return int(mrOk);
    });
    qobject_cast<QAction*>(c)->trigger();
    return TChanged::Yes;
  }
  switch (item.kind) {
    case TKept::Columns:
      if (auto* grid = qobject_cast<TDBGrid*>(c)) {
        columns[item.name] = ChangeColumns(grid);
      } else if (QHeaderView* h = HeaderOf(c)) {
        // A plain list: its last column that a user can size made wider.
        for (int v = h->count() - 1; v >= 0; --v) {
          const int l = h->logicalIndex(v);
          if (h->isSectionHidden(l) || h->sectionResizeMode(l) != QHeaderView::Interactive) continue;
          DragTitleEdge(h, l, 29);
          break;
        }
      }
      return TChanged::Yes;
    case TKept::Look: {
      const QList<QAction*> actions = LookActions(window, c);
      for (QAction* a : actions) a->trigger();
      return actions.isEmpty() ? TChanged::NoWay : TChanged::Yes;
    }
    case TKept::Size:
      DragPane(qobject_cast<QWidget*>(c), 31);
      return TChanged::Yes;
    case TKept::Scaling: {
      auto* panel = qobject_cast<QWidget*>(c);
      QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(3, 3), panel->mapToGlobal(QPointF(3, 3)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(panel, &dbl);
      return TChanged::Yes;
    }
    case TKept::NotesView: {
      auto* p = qobject_cast<TRichEditPanel*>(c);
      p->Command(QStringLiteral("WordWrap1"))->trigger();
      p->ZoomInAction->trigger();
      return TChanged::Yes;
    }
    default: break;
  }
  if (auto* a = qobject_cast<QAction*>(c)) {
    // A checked item of a group of choices is left by picking another one.
    if (a->isChecked() && a->actionGroup() && a->actionGroup()->isExclusive()) {
      for (QAction* other : a->actionGroup()->actions())
        if (other != a && other->isEnabled() && other->isVisible()) {
          other->trigger();
          return TChanged::Yes;
        }
    }
    const bool was = a->isChecked();
    a->trigger();
    // An item that stays checked is one of a pair in its menu ("Show" and
    // "Hide"): the user picks the other one.
    if (was && a->isChecked())
      for (QObject* o : a->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(o))
          for (QAction* other : menu->actions())
            if (other != a && other->isCheckable() && !other->isChecked() && other->isEnabled()) {
              other->trigger();
              return TChanged::Yes;
            }
    return TChanged::Yes;
  }
  if (auto* b = qobject_cast<QAbstractButton*>(c)) {
    b->click();
    return TChanged::Yes;
  }
  if (auto* l = qobject_cast<QListWidget*>(c)) {
    if (l->count() == 0) return TChanged::NoWay;
    l->item(0)->setCheckState(l->item(0)->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    return TChanged::Yes;
  }
  if (auto* b = qobject_cast<QComboBox*>(c)) {
    if (b->count() < 2) return TChanged::NoWay;
    b->setFocus();
    QTest::keyClick(b, b->currentIndex() + 1 < b->count() ? Qt::Key_Down : Qt::Key_Up);
    return TChanged::Yes;
  }
  if (auto* g = qobject_cast<QActionGroup*>(c)) {
    for (QAction* a : g->actions())
      if (!a->isChecked() && a->isEnabled()) {
        a->trigger();
        return TChanged::Yes;
      }
    QString st;
    for (QAction* a : g->actions()) st += QStringLiteral("%1 %2 %3; ").arg(a->text()).arg(a->isChecked()).arg(a->isEnabled());
    ADD_FAILURE() << "every item of the group is checked or disabled: " << st.toStdString();
    return TChanged::NoWay;
  }
  if (auto* g = qobject_cast<QButtonGroup*>(c)) {
    for (QAbstractButton* b : g->buttons())
      if (!b->isChecked() && b->isEnabled()) {
        b->click();
        return TChanged::Yes;
      }
    return TChanged::NoWay;
  }
  if (auto* t = qobject_cast<QTabWidget*>(c)) {
    const int next = (t->currentIndex() + 1) % t->count();
    QTest::mouseClick(t->tabBar(), Qt::LeftButton, {}, t->tabBar()->tabRect(next).center());
    return TChanged::Yes;
  }
  if (auto* e = qobject_cast<QLineEdit*>(c)) {
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, QStringLiteral("77"));
    return TChanged::Yes;
  }
  if (auto* s = qobject_cast<QAbstractSpinBox*>(c)) {
    s->setFocus();
    QTest::keyClick(s, Qt::Key_Up);
    return TChanged::Yes;
  }
  if (auto* m = qobject_cast<QPlainTextEdit*>(c)) {
    m->setFocus();
    m->moveCursor(QTextCursor::End);
    QTest::keyClick(m, Qt::Key_Return);
    QTest::keyClicks(m, QStringLiteral("kept line"));
    return TChanged::Yes;
  }
  for (QRadioButton* r : Radios(c))
    if (!r->isChecked()) {
      r->click();
      return TChanged::Yes;
    }
  return TChanged::NoWay;
}

}  // namespace

class StoredState : public Program {
 protected:
  // The walk's changes stay out of the other tests' registry.
  void SetUp() override {
    saved_ = TRegistry::userFile();
    scratch_ = tmp_.file(QStringLiteral("registry.ini"));
    if (QFile::exists(saved_)) QFile::copy(saved_, scratch_);
    TRegistry::setUserFile(scratch_);
    SetGridLookChoosers(
        [](const QFont& f, QWidget*) -> std::optional<QFont> {
          QFont g(f);
          g.setPointSize(std::max(6, f.pointSize()) + 2);
          g.setItalic(!f.italic());
          return g;
        },
        [](const QColor&, QWidget*) -> std::optional<QColor> { return QColor(0xff, 0xee, 0xaa); });
  }
  void TearDown() override {
    Program::TearDown();
    SetGridLookChoosers({}, {});
    TRegistry::setUserFile(saved_);
  }

  TempDir tmp_;
  QString saved_, scratch_;
};

TEST_F(StoredState, EveryWindowKeepsWhatItsListSaysAcrossRefreshesAndReopening) {
  // A tracking type, so that the tracking window's type filter has a choice.
  {
    TTable types;
    types.setDatabaseName(QStringLiteral("dbKLDS"));
    types.setTableName(QStringLiteral("UWTYPES"));
    types.Open();
    if (!types.FindKey({QStringLiteral("K1")})) {
      types.Append();
      types.FieldByName(QStringLiteral("TypeID"))->setAsString(QStringLiteral("K1"));
      types.FieldByName(QStringLiteral("TypeName"))->setAsString(QStringLiteral("Kept"));
      types.Post();
    }
    types.Close();
  }
  int windows = 0, items = 0;
  for (const TStoredRow& row : kRows) {
    SCOPED_TRACE(row.path);
    const QString section = QLatin1String(row.section);
    QStringList expectedList;
    for (const char* k : row.kept) expectedList << QLatin1String(k);
    expectedList.sort();

    // First visit: the list, then every item changed as a user does: the
    // columns first, then a refresh, then the rest (categories and sort
    // orders among them), and the columns are still as the user made them.
    std::map<QString, QString> shows;
    std::map<QString, QStringList> stored;
    std::map<QString, TColumnChange> columns;
    std::map<QString, QString> columnShown;
    std::map<QString, qreal> unscaled;
    bool declaredOk = false;
    const bool reached = Visit(*main_, row.path, [&](QWidget& w) {
      TFormStorage* s = StorageOf(w, section);
      ASSERT_NE(s, nullptr) << "no storage in section " << row.section << " in " << w.metaObject()->className();
      EXPECT_EQ(DeclaredOf(*s).join(QStringLiteral("\n")).toStdString(), expectedList.join(QStringLiteral("\n")).toStdString());
      declaredOk = true;
      if (row.prepare) {
        row.prepare(w);
        settle();
      }
      int scaling = 0;
      const auto changeAll = [&](bool gridItems) {
        // Items disabled now are tried again once the others changed.
        std::vector<const TKeptItem*> later;
        const auto change = [&](const TKeptItem& item, bool lastTry) {
          SCOPED_TRACE(KeptItemText(item).toStdString());
          if (item.kind == TKept::Scaling) {
            dialogs_->type(QString::number(10 + 5 * scaling++));
            unscaled[KeptItemText(item)] = qobject_cast<QWidget*>(item.control.data())->font().pointSizeF();
          }
          const QString before = Shows(item) + Stored(item).join(QLatin1Char(';'));
          const TChanged done = Change(w, item, columns);
          settle();
          dialogs_->clear();
          if (done == TChanged::Disabled) {
            if (!lastTry) later.push_back(&item);
            return;
          }
          if (done == TChanged::Follows) return;
          EXPECT_EQ(done, TChanged::Yes) << "no way to change it";
          EXPECT_NE((Shows(item) + Stored(item).join(QLatin1Char(';'))).toStdString(), before.toStdString())
              << "the change shows nowhere";
        };
        for (const TKeptItem& item : s->Kept()) {
          if ((item.kind == TKept::Columns) != gridItems) continue;
          if (item.control == &w) continue;  // a value the window keeps by itself
          change(item, false);
        }
        for (const TKeptItem* item : later) change(*item, true);
      };
      const auto columnsKept = [&](const char* when) {
        for (const TKeptItem& item : s->Kept())
          if (item.kind == TKept::Columns && columns.count(item.name))
            EXPECT_EQ(ColumnChangeShown(qobject_cast<TDBGrid*>(item.control.data()), columns[item.name]).toStdString(),
                      columnShown[item.name].toStdString())
                << when;
      };
      changeAll(true);
      for (const TKeptItem& item : s->Kept())
        if (item.kind == TKept::Columns && columns.count(item.name))
          columnShown[item.name] = ColumnChangeShown(qobject_cast<TDBGrid*>(item.control.data()), columns[item.name]);
      if (row.refresh) {
        EXPECT_TRUE(ClickIn(&w, QLatin1String(row.refresh))) << row.refresh;
        settle();
        columnsKept("after the refresh");
      }
      changeAll(false);
      columnsKept("after the other changes");
      for (const TKeptItem& item : s->Kept()) {
        ShowPageOf(item.control);
        shows[KeptItemText(item)] = Shows(item);
        stored[KeptItemText(item)] = Stored(item);
      }
    });
    ASSERT_TRUE(reached) << "the window did not open";
    if (!declaredOk) continue;
    ++windows;
    items += int(expectedList.size());
    // What landed in the window's registry key is what each item holds.
    {
      const TFormStorage registry(nullptr, section);
      for (const auto& [name, values] : stored)
        for (const QString& kv : values) {
          const QString key = kv.section(QLatin1Char('='), 0, 0), value = kv.section(QLatin1Char('='), 1);
          EXPECT_EQ(registry.ReadString(key, QStringLiteral("(missing)")).toStdString(), value.toStdString())
              << name.toStdString() << ": " << key.toStdString();
        }
    }

    // Second visit: everything is back; a hidden column comes back at its width.
    Visit(*main_, row.path, [&](QWidget& w) {
      TFormStorage* s = StorageOf(w, section);
      ASSERT_NE(s, nullptr);
      if (row.prepare) {
        row.prepare(w);
        settle();
      }
      for (const TKeptItem& item : s->Kept()) {
        const QString name = KeptItemText(item);
        SCOPED_TRACE(name.toStdString());
        ShowPageOf(item.control);
        EXPECT_EQ(Shows(item).toStdString(), shows[name].toStdString());
        EXPECT_EQ(Stored(item).join(QStringLiteral("\n")).toStdString(), stored[name].join(QStringLiteral("\n")).toStdString());
        if (item.kind == TKept::Scaling)  // opened again, the panel is scaled by its value
          EXPECT_NEAR(qobject_cast<QWidget*>(item.control.data())->font().pointSizeF(),
                      unscaled[name] * (100 + shows[name].toInt()) / 100.0, 0.01);
        if (item.kind == TKept::Columns && columns.count(item.name)) {
          auto* grid = qobject_cast<TDBGrid*>(item.control.data());
          const TColumnChange& ch = columns[item.name];
          EXPECT_TRUE(ChooseColumn(grid, ch.hidden, true));
          EXPECT_EQ(grid->columnWidth(grid->ColumnOf(ch.hidden)), ch.hiddenWidth) << ch.hidden.toStdString();
        }
      }
    });
  }
  EXPECT_EQ(windows, int(kRows.size()));
  EXPECT_GT(items, 100);
}

// Every window the commands open that keeps more than its placement has a
// row in the table above, so a new window cannot be left out.
TEST_F(StoredState, EveryCommandsWindowIsInTheTable) {
  QSet<QString> sections;
  for (const TStoredRow& row : kRows) sections << QLatin1String(row.section);
  QStringList missing;
  for (const TCommandDef& c : MainCommands()) {
    if (c.hidden || c.kind == TCommandKind::Own) continue;
    Visit(*main_, c.name, [&](QWidget& w) {
      for (TFormStorage* s : w.findChildren<TFormStorage*>())
        if (!sections.contains(s->Section()) && !s->Kept().empty())
          missing << QLatin1String(c.name) + QStringLiteral(": ") + s->Section() + QStringLiteral(" keeps ") +
                         DeclaredOf(*s).join(QStringLiteral(", "));
    });
  }
  EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
}

#include "core/main/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTextBrowser>
#include <QTextCursor>
#include <QToolButton>
#include <stdexcept>

#include "core/login/login_dialog.h"
#include "core/login/user_config.h"
#include "core/main/app_lock.h"
#include "core/main/calculator_dialog.h"
#include "core/main/event_reminder.h"
#include "core/main/printer_setup_dialog.h"
#include "core/schema/table_create_window.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/command_icons.h"
#include "platform/ui/inner_editor_names.h"
#include "platform/ui/program_icon.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form_storage.h"
#include "platform/ui/hint_timing.h"
#include "platform/ui/prompt_help.h"
#include "platform/win/crash_handler.h"
#include "platform/win/help.h"
#include "platform/win/paths.h"
#include "platform/win/shell.h"
#include "platform/ui/split_panes.h"

TfmMain* fmMain = nullptr;

namespace {

struct TMenuDef {
  const char* name;
  const char* caption;
  const char* parent;  // "" for the menu bar
};

const TMenuDef kMenus[] = {
    {"File1", "&File", ""},
    {"BatchQueues1", "Batch &Queues", "File1"},
    {"GlobalUpdates1", "&Global Updates", "File1"},
    {"ProductUpdates1", "Product &Updates", "File1"},
    {"Agent1", "&Agent", ""},
    {"Reports1", "&Reports", ""},
    {"Commissions1", "Co&mmissions", "Reports1"},
    {"Utilities1", "&Utilities", ""},
    {"Setup1", "&Setup", ""},
    {"EventReminder1", "&Event Reminder", "Setup1"},
    {"Window1", "&Window", ""},
    {"Help1", "&Help", ""},
};

// Ctrl+F in the help window finds text on the page shown: from the caret
// on, then once more from the top; text that is not on the page is said so.
void giveHelpItsFind() {
  QTextBrowser* help = HelpWindow();
  if (help->property("findKey").toBool()) return;
  help->setProperty("findKey", true);
  auto* key = new QShortcut(QKeySequence(QStringLiteral("Ctrl+F")), help);
  QObject::connect(key, &QShortcut::activated, help, [help] {
    QString text = help->property("findText").toString();
    if (!InputQuery(QStringLiteral("Find"), QStringLiteral("Find what:"), text) || text.isEmpty()) return;
    help->setProperty("findText", text);
    if (help->find(text)) return;
    QTextCursor top = help->textCursor();
    top.movePosition(QTextCursor::Start);
    help->setTextCursor(top);
    if (!help->find(text)) ShowMessage(QStringLiteral("\"%1\" is not on this page").arg(text));
  });
}

const TMenuDef* menuDef(const QString& name) {
  for (const TMenuDef& m : kMenus)
    if (name == QLatin1String(m.name)) return &m;
  return nullptr;
}

const TCommandDef* commandDef(const QString& item) {
  for (const TCommandDef& c : MainCommands())
    if (item == QLatin1String(c.name)) return &c;
  return nullptr;
}

// The tool buttons' pictures, each a freedesktop icon chosen for what the
// command does.
QIcon buttonPicture(const QString& name) {
  static const QHash<QString, const char*> icons = {
      {"ClientsEditSBtn", "x-office-address-book"},
      {"ProductSBtn", "x-office-spreadsheet"},
      {"ContactManagerSBtn", "x-office-calendar"},
      {"ProductTrackingSBtn", "document-open-recent"},
      {"MassMailEditSBtn", "mail-send"},
      {"ImagingSBtn", "image-x-generic"},
      {"AnoteSBtn", "accessories-text-editor"},
      {"ReportCenterSBtn", "x-office-presentation"},
      {"CRDSBtn", "invest-applet"},
      {"WordProcessingSBtn", "x-office-document"},
      {"QuickDialSBtn", "call-start"},
      {"ClientListSBtn", "text-x-generic"},
      {"LabelStylesSBtn", "tag-new"},
      {"EnvelopeStyleSBtn", "mail-message-new"},
      {"PrinterSetupSBtn", "printer"},
      {"ZipCodeSBtn", "preferences-desktop-locale"},
      {"WinCalcSBtn", "accessories-calculator"},
      {"BackupSBtn", "drive-harddisk"},
      {"TopicSearchSBtn", "help-faq"},
      {"HelpContentsSBtn", "help-contents"},
      {"ExitSBtn", "application-exit"},
  };
  return CommandIcon(QLatin1String(icons.value(name, "")));
}

// Help contexts of the frame and of its own prompts.
constexpr int kMainHelpContext = 1;
constexpr int kHintPauseHelp = 1070;
constexpr int kHintHidePauseHelp = 1071;
constexpr int kRefreshIntervalHelp = 1072;

// Path of a file in a folder, matched regardless of letter case.
QString FileInFolder(const QString& folder, const QString& name) {
  const QDir dir(folder);
  const QStringList hits = dir.entryList({name}, QDir::Files, QDir::NoSort);
  return dir.filePath(hits.isEmpty() ? name : hits.first());
}

}  // namespace

TfmMain::TfmMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("fmMain"));
  setWindowTitle(QStringLiteral("Corvanta System-32"));
  // Every window of the program (frame, children, dialogs) shows its own
  // picture rather than the toolkit's.
  QApplication::setWindowIcon(ProgramIcon());
  NameInnerControls();
  setProperty("HelpContext", 1);
  if (!fmMain) fmMain = this;

  mdiArea_ = new QMdiArea;
  mdiArea_->setObjectName(QStringLiteral("MdiArea"));
  mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

  buildTimers();
  buildMenus();
  buildToolPanel();
  buildStatusBar();

  splitter_ = NamedSplitter(Qt::Vertical, this, "Splitter1");
  splitter_->addWidget(ToolPanel);
  splitter_->addWidget(mdiArea_);
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({27, 600});
  setCentralWidget(splitter_);

  // The tool panel's height and the two event-reminder marks; the marks
  // are restored as marks only: start-up reads them afterwards.
  FormStorage1 = new TFormStorage(this, QStringLiteral("MainWindow"));
  FormStorage1->KeepSize(ToolPanel, Qt::Vertical);
  for (const char* item : {"EnableEventReminder1", "EnableAudibleNotification1"}) {
    QAction* a = Item(QLatin1String(item));
    const QString name = QLatin1String(item) + QStringLiteral("_Checked");
    FormStorage1->Keep(
        TKept::Check, name, a, [a, name](TFormStorage& s) { s.WriteBool(name, a->isChecked()); },
        [a, name](TFormStorage& s) { a->setChecked(s.ReadBool(name, a->isChecked())); });
  }
  FormStorage1->SetActive(true);

  Reminder = new TEventReminder(*this);
  RefreshEventReminder = [this] { Reminder->RefreshEventReminder(); };
  AppLock = new TAppLock(*this);
  LoginDialog = [this](int tag) { return RunLoginDialog(State, tag); };

  wireCoreCommands();
  EnableMainMenus(false);
  // A stored placement replaces this when the frame is first shown.
  if (const QScreen* s = screen()) {
    const QRect place = DefaultFrameGeometry(s->availableGeometry());
    move(place.topLeft());
    resize(place.size());
  } else {
    resize(900, 640);
  }

  // F1 shows the help page of the active window (or of the focused control).
  setHelpHandler([](int context) { ShowHelpContext(context); });
  giveHelpItsFind();
  installEventFilter(this);  // F1 outside the child windows
}

QRect DefaultFrameGeometry(const QRect& room) {
  const QSize size =
      QSize(room.width() * 19 / 20, room.height() * 9 / 10).expandedTo(QSize(900, 640)).boundedTo(room.size());
  return QRect(room.topLeft() + QPoint((room.width() - size.width()) / 2, (room.height() - size.height()) / 2), size);
}

TfmMain::~TfmMain() {
  if (!formClosed_) FormClose();
  setHelpHandler({});
  if (fmMain == this) fmMain = nullptr;
}

bool TfmMain::FormCreate() {
  if (!FirstHalf(State, this)) return false;
  applyHintDelays();
  // The user folder resolved for a terminal-server user.
  StatusPanels[2]->setText(State.ResolvedUserFolder);
  return true;
}

// --- Building ----------------------------------------------------------------

void TfmMain::buildTimers() {
  RxTimerList1 = new TTimerList(this);
  RxTimerList1->setObjectName(QStringLiteral("RxTimerList1"));
  static const std::pair<const char*, int> kEvents[] = {
      {"SystemInitializationTimer", 50}, {"ClientNotesSBTimer", 1000},
      {"DependNotesSBTimer", 1000},      {"ActNotesSBTimer", 1000},
      {"AgentNotesSBTimer", 1000},       {"MMNotesSBTimer", 1000},
      {"PolicyRidersSBTimer", 1000},     {"PolicyCommentsSBTimer", 1000},
      {"AnnuityCommentsSBTimer", 1000},  {"StockCommentsSBTimer", 1000},
      {"VannCommentsSBTimer", 1000},     {"VlifeCommentsSBTimer", 1000},
      {"ComagentCommentsSBTimer", 1000}, {"OAssetsNotesSBTimer", 1000},
      {"AgentAppointmentSBTimer", 1000}, {"WPTimer1", 1000},
      {"QWTimer1", 1000},                {"ActivityReminderTimer", 10000},
      {"ActCalendarRefreshTimer", 300000}, {"RptViewSBTimer", 1000},
      {"ActivityEventTimer", 20000},
  };
  for (const auto& [name, interval] : kEvents) RxTimerList1->Add(QLatin1String(name), interval);
  SystemInitializationTimer = RxTimerList1->Find(QStringLiteral("SystemInitializationTimer"));
  SystemInitializationTimer->SetCycled(false);
  SystemInitializationTimer->SetOnTimer([this] { SystemInitializationTimerTimer(); }, this);
  // The main window's own handler of this event does nothing.
  RxTimerList1->Find(QStringLiteral("ActivityEventTimer"))->SetOnTimer([] {}, this);

  ReminderTimerList = new TTimerList(this);
  EventReminderTimer = ReminderTimerList->Add(QStringLiteral("EventReminderTimer"), 30000);
  EventReminderTimer->SetOnTimer([this] {
    if (RefreshEventReminder) RefreshEventReminder();
  }, this);
}

void TfmMain::buildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));
  // A menu is made where its first item is placed, so menus and submenus
  // stand in the order of the command table.
  std::function<QMenu*(const QString&)> menuFor = [&](const QString& name) -> QMenu* {
    if (QMenu* m = menus_.value(name)) return m;
    const TMenuDef* def = menuDef(name);
    if (!def) throw std::logic_error("unknown menu " + name.toStdString());
    QMenu* m = nullptr;
    if (*def->parent)
      m = menuFor(QLatin1String(def->parent))->addMenu(QString::fromLatin1(def->caption));
    else
      m = bar->addMenu(QString::fromLatin1(def->caption));
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    menus_.insert(name, m);
    return m;
  };
  for (const TCommandDef& c : MainCommands()) {
    QMenu* menu = menuFor(QLatin1String(c.menu));
    const QString name = QLatin1String(c.name);
    QAction* a = menu->addAction(QString::fromLatin1(c.caption));
    a->setObjectName(name);
    if (*c.shortcut) a->setShortcut(QKeySequence(QLatin1String(c.shortcut)));
    if (*c.hint) {
      a->setStatusTip(QString::fromLatin1(c.hint));
      a->setToolTip(QString::fromLatin1(c.hint));
    }
    SetObjectTag(a, c.tag);
    if (c.hidden) a->setVisible(false);
    items_.insert(name, a);
    const int tag = c.tag;
    connect(a, &QAction::triggered, this, [this, name, tag] { Click(name, tag); });
  }
  // The event reminder's check marks; the reminder starts enabled.
  Item(QStringLiteral("EnableEventReminder1"))->setCheckable(true);
  Item(QStringLiteral("EnableEventReminder1"))->setChecked(true);
  Item(QStringLiteral("EnableAudibleNotification1"))->setCheckable(true);
  // The Window menu lists the open child windows after its own items.
  AttachWindowListMenu(menus_.value(QStringLiteral("Window1")), mdiArea_);

  ClientsEdit = Item(QStringLiteral("ClientsEdit"));
  Products1 = Item(QStringLiteral("Products1"));
}

void TfmMain::buildToolPanel() {
  ToolPanel = new QWidget;
  ToolPanel->setObjectName(QStringLiteral("ToolPanel"));
  ToolPanel->setMinimumHeight(20);
  ToolPanel->resize(width(), 27);
  ToolPanel->setVisible(false);  // shown when start-up completes
  for (const TCommandDef& c : MainCommands()) {
    if (!*c.button) continue;
    buttonItem_.insert(QLatin1String(c.button), QLatin1String(c.name));
    itemButton_.insert(QLatin1String(c.name), QLatin1String(c.button));
  }
  for (const QString& bname : ToolButtonOrder()) {
    auto* b = new QToolButton(ToolPanel);
    b->setObjectName(bname);
    // Raised buttons side by side across the panel: a row of buttons, not
    // loose pictures with gaps between them.
    b->setAutoRaise(false);
    b->setIcon(buttonPicture(bname));
    b->setIconSize(QSize(22, 22));
    const TCommandDef* c = commandDef(buttonItem_.value(bname));
    if (c) {
      b->setToolTip(QString::fromLatin1(c->buttonHint));
      b->setStatusTip(QString::fromLatin1(c->buttonHint));
      // A screen reader names the button by its hint.
      b->setAccessibleName(QString::fromLatin1(c->buttonHint));
      SetObjectTag(b, c->tag);
      const QString item = QLatin1String(c->name);
      connect(b, &QToolButton::clicked, this, [this, b, item] { Click(item, ObjectTag(b)); });
    }
    buttons_.insert(bname, b);
    toolButtons_.append(b);
  }
  ClientsEditSBtn = Button(QStringLiteral("ClientsEditSBtn"));
  ProductSBtn = Button(QStringLiteral("ProductSBtn"));
  ToolPanel->installEventFilter(this);
}

void TfmMain::buildStatusBar() {
  StatusBar1 = statusBar();
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  const int widths[] = {80, 80, 200, 120, 300};
  for (int i = 0; i < 5; ++i) {
    auto* l = new QLabel(StatusBar1);
    l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    l->setFixedWidth(widths[i]);
    if (i == 0) l->setAlignment(Qt::AlignCenter);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(i < 2 ? QFrame::Raised : QFrame::Sunken);
    StatusBar1->addWidget(l, i == 4 ? 1 : 0);
    StatusPanels << l;
  }
  StatusBar1->setVisible(false);

  PopupMenuStatusPanel = new QMenu(this);
  PopupMenuStatusPanel->setObjectName(QStringLiteral("PopupMenuStatusPanel"));
  QAction* refresh = PopupMenuStatusPanel->addAction(QStringLiteral("Refresh"));
  refresh->setObjectName(QStringLiteral("Refresh1"));
  QAction* hide = PopupMenuStatusPanel->addAction(QStringLiteral("Hide"));
  hide->setObjectName(QStringLiteral("Hide1"));
  items_.insert(refresh->objectName(), refresh);
  items_.insert(hide->objectName(), hide);
  connect(refresh, &QAction::triggered, this, [this] {
    if (RefreshEventReminder) RefreshEventReminder();
  });
  // Hiding leaves the reminder running: the next poll with rows shows it.
  connect(hide, &QAction::triggered, this, [this] { StatusBar1->setVisible(false); });
  StatusBar1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(StatusBar1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupMenuStatusPanel->popup(StatusBar1->mapToGlobal(p)); });
}

// --- Commands ----------------------------------------------------------------

QToolButton* TfmMain::buttonOfItem(const QString& item) const {
  return buttons_.value(itemButton_.value(item));
}

void TfmMain::SetCommand(const QString& item, TCommand handler) {
  if (!commandDef(item)) throw std::invalid_argument("unknown command " + item.toStdString());
  handlers_[item] = std::move(handler);
}

bool TfmMain::HasCommand(const QString& item) const {
  auto it = handlers_.find(item);
  return it != handlers_.end() && bool(it->second);
}

void TfmMain::RegisterModal(const QString& item, std::function<TForm*(QWidget* owner)> create) {
  SetCommand(item, [this, create](int tag) {
    TForm* f = create(this);
    if (!f) return;
    QPointer<TForm> guard(f);
    f->Tag = tag;
    try {
      f->ShowModal();
    } catch (...) {
      if (guard) guard->Free();
      throw;
    }
    if (guard) guard->Free();
  });
}

void TfmMain::Click(const QString& item) {
  const TCommandDef* c = commandDef(item);
  Click(item, c ? c->tag : 0);
}

void TfmMain::Click(const QString& item, int tag) {
  const TCommandDef* c = commandDef(item);
  if (!c) return;
  if (c->guard && CloseAllChildrenFirst()) return;
  if (item == QLatin1String("Products1") && !ProductCenterAllowed()) return;
  auto it = handlers_.find(item);
  if (it == handlers_.end() || !it->second) return;  // its window is not part of this program yet
  const TCommand handler = it->second;  // a handler may replace itself
  // The premium update does not take the item's Tag.
  if (item == QLatin1String("CommissionPremium1")) tag = 0;

  if (item == QLatin1String("CreateLinearClientTable1")) {
    // The handler weighs the in-use guard (another workstation may be
    // rebuilding, or a dead rebuild left it set); errors are ignored on
    // purpose.
    try {
      handler(tag);
    } catch (...) {
    }
    return;
  }

  try {
    if (item == QLatin1String("AgentSetup2")) {
      // Agent Setup edits the agent record: a login of level 10 or better is
      // needed where logins are in use; the shared agent record is closed
      // while the dialog edits it.
      if (LoginsInUse() && !(LoginDialog && LoginDialog(10))) return;
      const bool wasOpen = State.DBagent.Active();
      State.DBagent.Close();
      try {
        handler(tag);
      } catch (...) {
        if (wasOpen) {
          State.DBagent.Open();
          State.DBagent.First();
        }
        throw;
      }
      if (wasOpen) {
        State.DBagent.Open();
        State.DBagent.First();
      }
      return;
    }
    handler(tag);
  } catch (...) {
    ReportUncaughtError(ExceptionText(std::current_exception()));
  }
}

bool TfmMain::ProductCenterAllowed() {
  if (!State.UserLogin.isEmpty() && State.UserLevelNum >= 100) {
    MessageDlg(QString::fromLatin1(kInsufficientRights), mtError, mbOK);
    return false;
  }
  return true;
}

bool TfmMain::CloseAllChildrenFirst() { return ::CloseAllChildrenFirst(mdiArea_); }

bool TfmMain::OpenExternal(const QString& file) {
  const ShellResult r = ShellExecute(file);
  if (!r) {
    MessageDlg(r.error.isEmpty() ? QStringLiteral("Cannot open %1").arg(file) : r.error, mtError, mbOK);
    return false;
  }
  return true;
}

void TfmMain::wireCoreCommands() {
  auto own = [this](const char* item, std::function<void()> f) {
    SetCommand(QLatin1String(item), [f](int) { f(); });
  };
  own("Exit1", [this] { close(); });
  own("DSTDownload1", [this] { OpenExternal(FileInFolder(AppDir(), QStringLiteral("HESTRUM.EXE"))); });
  own("ReportCenter1", [this] {
    const QString folder = SystemDir().isEmpty() ? AppDir() : SettingsFolder(SystemDir());
    OpenExternal(FileInFolder(folder, QStringLiteral("plovden.exe")));
  });
  own("VendorHomePage1", [this] { OpenExternal(QString::fromLatin1(kVendorHomePage)); });
  own("ReportCenterOnlineHelp1", [this] { OpenExternal(QString::fromLatin1(kReportCenterHelpPage)); });
  own("Contents1", [] { ShowHelpContext(0); });
  own("TopicSearch1", [] { ShowHelpSearch(QString()); });
  own("HowToUseHelp1", [] {
    QTextBrowser* w = HelpWindow();
    w->setHtml(QStringLiteral(
        "<h2>How To Use Help</h2>"
        "<p>Press F1 in any window to read about that window.</p>"
        "<p>Help &gt; Contents lists every topic; click a link to open it and use the "
        "Back and Forward keys (Alt+Left, Alt+Right) to move between pages you have read.</p>"
        "<p>Ctrl+F finds text on the page shown.</p>"));
    w->show();
    w->raise();
  });
  own("ArrangeIcons1", [this] {
    // Minimised child windows are lined up along the bottom of the frame.
    int x = 0;
    for (QMdiSubWindow* s : mdiArea_->subWindowList())
      if (s->isMinimized()) {
        const QSize sz = s->size();
        s->move(x, mdiArea_->viewport()->height() - sz.height());
        x += sz.width();
      }
  });
  own("SetPopupHintDelay1", [this] { HintPausePrompt(false); });
  own("SetPopupHintHidePause1", [this] { HintPausePrompt(true); });
  own("RefreshInterval1", [this] { RefreshInterval1Click(); });
  own("EnableEventReminder1", [this] {
    const bool on = Item(QStringLiteral("EnableEventReminder1"))->isChecked();
    EventReminderTimer->SetEnabled(on);
    if (!on) StatusBar1->setVisible(false);
  });
  own("EnableAudibleNotification1", [this] {
    State.AudibleReminder = Item(QStringLiteral("EnableAudibleNotification1"))->isChecked() ? 1 : 0;
  });
  own("Lock1", [this] { Lock1Click(); });
  own("ChangeDatabase1", [this] { ChangeConfigurationFile(State, this); });

  // The one printer every printout uses.
  RegisterModal(QStringLiteral("PrinterSetup1"),
                [](QWidget* owner) -> TForm* { return CreateForm<TfmPrinterSetup>(owner); });
  RegisterModal(QStringLiteral("WindowsCalculator1"),
                [](QWidget* owner) -> TForm* { return CreateForm<TfmCalculator>(owner); });
  RegisterModal(QStringLiteral("CreateTables1"), [this](QWidget* owner) -> TForm* {
    // The agent record is read again first: the tool may seed it.
    if (State.DBagent.Active()) State.DBagent.Refresh();
    return CreateForm<TfmTableCreate>(owner, [this](const QString& key) {
      return UserIni() ? UserIni()->ReadString(QStringLiteral("Directories"), key, QString()) : QString();
    });
  });
}

// --- Setup commands ----------------------------------------------------------

void TfmMain::applyHintDelays() {
  // Hints of every window wait HintPause and stay HintHidePause.
  SetApplicationHintTiming(State.HintPause, State.HintHidePause);
}

void TfmMain::HintPausePrompt(bool hidePause) {
  const QString caption = hidePause ? QStringLiteral("Set Popup Hint Hide Pause") : QStringLiteral("Set Popup Hint Pause");
  const QString key = hidePause ? QStringLiteral("HintHidePause") : QStringLiteral("HintPause");
  int& value = hidePause ? State.HintHidePause : State.HintPause;
  const int def = hidePause ? 2500 : 200;
  // A pause cannot be negative.
  const TIntegerInput in = InputIntegerWithHelp(caption, QStringLiteral("Delay in Milliseconds:"), value, def,
                                                hidePause ? kHintHidePauseHelp : kHintPauseHelp, 0);
  if (in.cancelled()) return;
  value = in.value;
  if (in.entered() && UserIni()) UserIni()->WriteInteger(QStringLiteral("Defaults"), key, in.value);
  applyHintDelays();
}

void TfmMain::RefreshInterval1Click() {
  const bool wasEnabled = EventReminderTimer->Enabled();
  // At least a second (0 would never poll) and no more than the timer's
  // milliseconds hold.
  const TIntegerInput in = InputIntegerWithHelp(QStringLiteral("Set Reminder Refresh Interval"),
                                                QStringLiteral("Interval in seconds:"),
                                                EventReminderTimer->Interval() / 1000, 30, kRefreshIntervalHelp, 1,
                                                kMaxTimerSeconds);
  if (!in.cancelled()) {
    EventReminderTimer->SetInterval(in.value * 1000);
    if (in.entered() && UserIni())
      UserIni()->WriteInteger(QStringLiteral("Defaults"), QStringLiteral("ReminderInterval"), in.value * 1000);
  }
  EventReminderTimer->SetEnabled(wasEnabled);
}

void TfmMain::Lock1Click() { AppLock->Lock1Click(); }

// --- Menus, start-up and shutdown -------------------------------------------

void TfmMain::EnableMainMenus(bool enabled) {
  TBusyCursor busy;
  for (QMenu* m : std::as_const(menus_)) m->menuAction()->setEnabled(enabled);
  for (QAction* a : std::as_const(items_)) a->setEnabled(enabled);
  ToolPanel->setVisible(enabled);
}

void TfmMain::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  if (firstShown_) return;
  firstShown_ = true;
  // Now that the window system has framed it, the frame (default or stored
  // placement) is kept whole on its screen.
  KeepOnScreens(this);
  if (!SystemDir().isEmpty() && FileExists(FileInFolder(SettingsFolder(SystemDir()), QStringLiteral("HESTRUM.EXE"))))
    Item(QStringLiteral("DSTDownload1"))->setVisible(true);
  // The rest of start-up runs once the frame has been painted.
  SystemInitializationTimer->SetEnabled(true);
}

void TfmMain::SystemInitializationTimerTimer() {
  SystemInitializationTimer->SetEnabled(false);
  if (!SecondHalf(State, LoginFn, UpgradeFn)) {
    close();  // no exit confirmation yet
    return;
  }
  // A restore after a lock asks for a login again.
  if (LoginsInUse()) AppLock->InstallRestoreRelogin();
  StartupContinuation();
}

void TfmMain::StartupContinuation() {
  EnableMainMenus(true);
  ToolPanelResize();
  if (UserIni()) {
    for (const TAutoStart& a : AutoStartWindows())
      if (UserIni()->ReadBool(QLatin1String(a.section), QStringLiteral("AutoStart"), false)) Click(QLatin1String(a.item));
  }
  int interval =
      UserIni() ? UserIni()->ReadInteger(QStringLiteral("Defaults"), QStringLiteral("ReminderInterval"), 30000) : 30000;
  // An interval that never fires (left by an older version's overflow)
  // would keep the reminder off for good.
  if (interval <= 0) interval = 30000;
  EventReminderTimer->SetInterval(interval);
  EventReminderTimer->SetEnabled(Item(QStringLiteral("EnableEventReminder1"))->isChecked());
  State.AudibleReminder = Item(QStringLiteral("EnableAudibleNotification1"))->isChecked() ? 1 : 0;
  startupComplete_ = true;  // from now on closing asks first
}

void TfmMain::FormCloseQuery(bool& canClose) {
  canClose = MessageDlg(QStringLiteral("Exit Tarvico?"), mtConfirmation, mbYesNo) == mrYes;
  if (!canClose) return;
  // Newest child first; each runs its own close handling and frees itself.
  QList<QPointer<QMdiSubWindow>> children;
  for (QMdiSubWindow* s : mdiArea_->subWindowList(QMdiArea::CreationOrder)) children.prepend(s);
  for (const QPointer<QMdiSubWindow>& s : children)
    if (s && !s->isHidden()) s->close();
  // A child that refused to close (unsaved work it asked about) keeps the
  // program running rather than losing it.
  for (const QPointer<QMdiSubWindow>& s : children)
    if (s && !s->isHidden()) canClose = false;
}

void TfmMain::FormClose() {
  if (formClosed_) return;
  formClosed_ = true;
  EventReminderTimer->SetEnabled(false);
  ShutdownState(State);
}

void TfmMain::closeEvent(QCloseEvent* e) {
  if (closing_) {
    e->ignore();
    return;
  }
  bool canClose = true;
  if (startupComplete_) {
    closing_ = true;
    FormCloseQuery(canClose);
    closing_ = false;
  }
  if (!canClose) {
    e->ignore();
    return;
  }
  FormClose();
  e->accept();
  // The program ends with its frame: windows outside it (help) close too.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != this && w->isVisible() && !w->parentWidget()) w->close();
}

bool TfmMain::eventFilter(QObject* watched, QEvent* e) {
  // F1 that no child window took: the frame's own help page.
  if (watched == this && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_F1 && k->modifiers() == Qt::NoModifier) {
      InvokeHelp(kMainHelpContext);
      return true;
    }
  }
  if (watched == ToolPanel && (e->type() == QEvent::Resize || e->type() == QEvent::Show)) ToolPanelResize();
  return QMainWindow::eventFilter(watched, e);
}

void TfmMain::ToolPanelResize() {
  const QList<TToolButtonSlot> cells = ToolButtonLayout(ToolPanel->width(), int(toolButtons_.size()));
  for (int k = 0; k < toolButtons_.size(); ++k)
    toolButtons_[k]->setGeometry(cells[k].left, 0, cells[k].width, ToolPanel->height());
}

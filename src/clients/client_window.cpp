/*
 * Provides the client window: a tabbed form that edits one CLIENT row of dbKLDS, with General and
 * More pages of bound fields, notes, dependents, activity and image pages, a button bar and a tool
 * panel. Other modules plug in through function-static registries (commands, purge, move,
 * reference picker, activity page, LaserApp lookup); the window runs only a few commands itself
 * and hands the rest to those handlers. The constructor builds only widgets. FormCreate then opens
 * the tables and wires the dataset events, and FormShow moves to the default client. After that,
 * every state or data change of DSclient flows into updateCommandStates, UpdateCaption, the
 * dependents refill and currentClientChanged.
 */
#include "clients/client_window.h"

#include "clients/images/image_container_tab.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QKeyEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <map>

#include "clients/client_purge_rows.h"
#include "clients/contact_fields.h"
#include "core/zipcodes/zip_lookup.h"
#include "platform/db/query.h"
#include "clients/dependents/dependents.h"
#include "clients/notes/notes_pane.h"
#include "clients/shared_scaling.h"
#include "clients/linear_client.h"
#include "clients/lookup/client_lookup.h"
#include "core/helpers/date_helpers.h"
#include "core/helpers/text_helpers.h"
#include "core/main/main_window.h"
#include "platform/format/format.h"
#include "platform/ui/menu_item.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/control_scaling.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/data_link.h"
#include "platform/richtext/notes_view_storage.h"
#include "platform/ui/form_storage.h"
#include "platform/ui/grid_look.h"
#include "platform/win/paths.h"
#include "platform/ui/split_panes.h"

// Points at the open client window, if any. SetClientWindowCommand uses it to refresh command
// states, and the destructor clears it when it points at that window.
TfmClient* fmClient = nullptr;

namespace {

// Each registry is a function-local static, so it is built on first use whatever order the static
// objects are initialised in. All the hook functions below share them.
std::map<QString, TClientWindowCommand>& commandHandlers() {
  static std::map<QString, TClientWindowCommand> m;
  return m;
}
// An empty purge handler makes RunClientPurge call PurgeContactData directly, with no progress
// labels.
TClientPurge& purgeHandler() {
  static TClientPurge p;
  return p;
}
TReferencePicker& referencePicker() {
  static TReferencePicker p;
  return p;
}
TClientActivityPage& activityPage() {
  static TClientActivityPage p;
  return p;
}
TClientMove& moveHandler() {
  static TClientMove m;
  return m;
}
TLaserAppLookup& laserAppLookup() {
  static TLaserAppLookup l;
  return l;
}

// These captions pair by position with SortIndexNames and with the SortBy and ToolSortBy actions.
// The prompt at position 2 is empty because the name order uses the last-name dialog instead of
// InputQuery.
const QStringList kSortCaptions = {"&1 Client ID",        "&2 Customer Number", "&3 Name",
                                   "&4 Company",          "&5 Preferred Telephone", "&6 Search Name"};
const QStringList kFindPrompts = {"Enter Client ID",        "Enter Customer Number", "",
                                  "Enter Company Name",     "Enter Telephone Number", "Enter Search Name"};

// Commands that are disabled while the client row is being edited.
const QStringList kBrowseOnlyItems = {
    "ProductControlCenter1", "Find1",         "PhoneticSearch1", "DialPreferredPhone1",
    "QuickWrite1",           "ClientSummary1", "GroupReports1",  "ClientLabels1",
    "ClientEnvelopes1",      "GlobalUpdateTags1", "ActivityCall1", "ActivityMeeting1",
    "ActivityToDo1",         "ActivityHistory1", "ActivitySupport1"};
// Commands the window carries out itself; the others need a handler.
const QStringList kOwnCommands = {"Find1", "PhoneticSearch1", "SetAsDefaultClient1"};

// The tool panel, top to bottom: button, hint, the command it runs (empty:
// the button only drops its menu down).
struct ToolDef {
  // Object name of the tool button, which ToolButton looks it up by.
  const char* name;
  const char* hint;
  // Object name of the command run through runCommand. When it is empty, no click handler is
  // connected.
  const char* command;
};
// The buttons are laid out top to bottom in this order. updateCommandStates walks the same list to
// enable them.
const ToolDef kTools[] = {
    {"ProductsSBtn", "Products", "ProductControlCenter1"},
    {"FindSBtn", "Find", "Find1"},
    {"SoundsLikeSBtn", "Sounds-like Search", "PhoneticSearch1"},
    {"ViewActivitySBtn", "View Activity", ""},
    {"DialSBtn", "Dial Preferred Phone", "DialPreferredPhone1"},
    {"ClientSummarySBtn", "Client Summary", "ClientSummary1"},
    {"QuickWriteSBtn", "Quick Write", "QuickWrite1"},
    {"LabelsSBtn", "Labels", "ClientLabels1"},
    {"EnvelopesSBtn", "Envelopes", "ClientEnvelopes1"},
    {"SendEmailSBtn", "Send Email", ""},
    {"MapsSBtn", "Maps", ""},
    {"GroupReportsSBtn", "Group Reports", "GroupReports1"},
    {"TagUpdateSBtn", "Tag Query/Update", "GlobalUpdateTags1"},
    {"SortBySBtn", "Sort By", ""},
};

// An insert counts as a pending row just as an edit does.
bool isEditingState(const TDataSet& ds) { return ds.State() == dsEdit || ds.State() == dsInsert; }

}  // namespace

// ------------------------------------------------------------------ hooks

void SetClientWindowCommand(const QString& name, TClientWindowCommand handler) {
  // An empty handler removes the name, which makes HasClientWindowCommand false for it.
  // UpdateCaption then refreshes the enabled states in the open window.
  if (handler) commandHandlers()[name] = std::move(handler);
  else commandHandlers().erase(name);
  if (fmClient) fmClient->UpdateCaption();
}
bool HasClientWindowCommand(const QString& name) { return commandHandlers().count(name) > 0; }
void SetClientPurge(TClientPurge purge) { purgeHandler() = std::move(purge); }
void SetClientMove(TClientMove move) { moveHandler() = std::move(move); }
const TClientMove& ClientMoveHandler() { return moveHandler(); }
// The purge always covers whatever dependentId the caller passes; DeleteClient passes 0, which
// means the whole household.
void RunClientPurge(QWidget* owner, int32_t clientId, int16_t dependentId) {
  if (purgeHandler()) purgeHandler()(owner, clientId, dependentId);
  else PurgeContactData(clientId, dependentId);
}
void SetReferencePicker(TReferencePicker picker) { referencePicker() = std::move(picker); }
bool HasReferencePicker() { return bool(referencePicker()); }
bool PickReference(QWidget* owner, int tag, QString& item) {
  // True only when a picker is registered, the user confirms, and an item actually came back.
  return referencePicker() && referencePicker()(owner, tag, item) && !item.isEmpty();
}
void SetClientActivityPage(TClientActivityPage builder) { activityPage() = std::move(builder); }
void SetLaserAppLookup(TLaserAppLookup lookup) { laserAppLookup() = std::move(lookup); }

// Position 0 is the empty index name, which selects the table's primary index (ClientID). Position
// 2, ByName, is the order the tables open with.
const QStringList& TfmClient::SortIndexNames() {
  static const QStringList l = {"", "ByCustomerNo", "ByName", "ByCompany", "ByPreferredPhone", "BySearchName"};
  return l;
}

// ------------------------------------------------------------------ construction

TfmClient::TfmClient(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmClient"));
  SetCaption(QString::fromLatin1(kClientInformation));
  HelpContext = kClientWindowHelpContext;
  // The window is freed when it closes; FormClose sets caFree as well.
  SetDefaultCloseAction(caFree);

  // DBdepend follows the current client by ClientID. DBcnote and DBcimage follow it by ClientID
  // and DependentID, so they show the client row's own notes and images. DBzip is read-only and
  // used only for lookups.
  DeclareTables({
      {DBclient, "dbKLDS", "CLIENT", {.name = "DBclient", .source = &DSclient}},
      {DBdepend, "dbKLDS", "DEPEND", {.name = "DBdepend", .source = &DSdepend, .master = &DSclient, .masterFields = "ClientID"}},
      {DBclientid, "dbKLDS", "CLIENTID", {.name = "DBclientid"}},
      {DBcnote, "dbKLDS", "CNOTE", {.name = "DBcnote", .source = &DScnote, .master = &DSclient, .masterFields = "ClientID;DependentID"}},
      {DBcimage, "dbIMAGING", "CIMAGE", {.name = "DBcimage", .source = &DScimage, .master = &DSclient, .masterFields = "ClientID;DependentID"}},
      {DBlclient, "dbKLDS", "LCLIENT", {.name = "DBlclient"}},
      {DBzip, "dbSHARED", "ZIPCODE", {.name = "DBzip", .readOnly = true}},
      {DBtags, "dbKLDS", "TAGS", {.name = "DBtags"}},
      {DBcomagent, "dbKLDS", "COMAGENT", {.name = "DBcomagent", .source = &DScomagent}},
  });

  // A calculated field, filled by DBclientCalcFields and shown read-only as Age.
  DBclient.AddCalcField(QStringLiteral("Calc_aged"), ftFloat);

  // Kept state is declared by the pages as they are built.
  storage_ = new TFormStorage(this, QStringLiteral("ClientWindow"));

  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(2, 2, 2, 2);
  // The tool panel's right edge (the notebook's left edge) is the user's to move.
  auto* split = NamedSplitter(Qt::Horizontal, this, "ToolPanelSplitter");
  ToolPanel = new QWidget(split);
  ToolPanel->setObjectName(QStringLiteral("ToolPanel"));
  TNclient = new QTabWidget(split);
  TNclient->setObjectName(QStringLiteral("TNclient"));
  outer->addWidget(split, 1);

  // Order matters: buildButtonBar creates PanelGeneral and its layout, which buildGeneralPage then
  // fills. The menus and the tool panel must both exist before updateCommandStates can run.
  buildButtonBar();
  buildGeneralPage();
  buildMorePage();
  buildOtherPages();
  buildMenus();
  buildToolPanel();
  resize(900, 560);
}

TfmClient::~TfmClient() {
  // The menus are taken off the frame's menu bar before they are destroyed with the window.
  mergeMenus(false);
  if (fmClient == this) fmClient = nullptr;
}

// Looks the box up by object name, "DB" plus the field, so "LastName" finds DBLastName. It returns
// null when no TDBEdit has that name.
TDBEdit* TfmClient::Edit(const QString& fieldName) const {
  return findChild<TDBEdit*>(QStringLiteral("DB") + fieldName);
}

// Returns the first action child with that object name, or null, which runCommand treats as having
// no enabled state to check.
QAction* TfmClient::Action(const QString& name) const {
  for (QAction* a : findChildren<QAction*>())
    if (a->objectName() == name) return a;
  return nullptr;
}

QToolButton* TfmClient::ToolButton(const QString& name) const {
  return ToolPanel->findChild<QToolButton*>(name);
}

// The box is created bound to DSclient but not placed; each caller puts it into its own grid.
TDBEdit* TfmClient::addEdit(QWidget* page, const QString& field, const QString& label) {
  auto* e = new TDBEdit(page);
  e->setObjectName(QStringLiteral("DB") + field);
  e->setAccessibleName(label);
  e->setDataSource(&DSclient);
  e->setDataField(field);
  return e;
}

// Creates PanelGeneral along with the bar, because the bar sits on top of the General page. The
// tags 1 to 10 and -1 pick the cases of ButtonClick.
void TfmClient::buildButtonBar() {
  PanelGeneral = new QWidget;
  PanelGeneral->setObjectName(QStringLiteral("PanelGeneral"));
  auto* v = new QVBoxLayout(PanelGeneral);
  ButtonBar = new QWidget(PanelGeneral);
  ButtonBar->setObjectName(QStringLiteral("ButtonBar"));
  auto* h = new QHBoxLayout(ButtonBar);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(1);
  struct B {
    QPushButton** slot;
    const char* name;
    const char* caption;
    int tag;
  };
  const B defs[] = {{&AddBtn, "AddBtn", "&Add", 1},          {&DeleteBtn, "DeleteBtn", "&Delete", 2},
                    {&NextBtn, "NextBtn", "&Next", 3},       {&PriorBtn, "PriorBtn", "&Prior", 4},
                    {&TopBtn, "TopBtn", "&Top", 5},          {&BottomBtn, "BottomBtn", "&Bottom", 6},
                    {&ListBtn, "ListBtn", "&List", 7},       {&SaveBtn, "SaveBtn", "&Save", 8},
                    {&CancelBtn, "CancelBtn", "&Cancel", 9}, {&HelpBtn, "HelpBtn", "&Help", 10},
                    {&ExitBtn, "ExitBtn", "Cl&ose", -1}};
  for (const B& b : defs) {
    auto* btn = new QPushButton(QString::fromLatin1(b.caption), ButtonBar);
    btn->setObjectName(QLatin1String(b.name));
    btn->setAccessibleName(QString::fromLatin1(b.caption).remove(QLatin1Char('&')));
    btn->setAutoDefault(false);
    btn->setFocusPolicy(Qt::TabFocus);
    // The same tag is kept on the widget as well as captured in the click handler.
    SetObjectTag(btn, b.tag);
    // Each button takes an equal share of the bar.
    h->addWidget(btn, 1);
    const int tag = b.tag;
    connect(btn, &QPushButton::clicked, this, [this, tag] { ButtonClick(tag); });
    *b.slot = btn;
  }
  v->addWidget(ButtonBar);
}

void TfmClient::buildGeneralPage() {
  // Relies on buildButtonBar having given PanelGeneral a QVBoxLayout.
  auto* v = static_cast<QVBoxLayout*>(PanelGeneral->layout());
  auto* body = new QWidget(PanelGeneral);
  auto* g = new QGridLayout(body);
  auto label = [&](const QString& text, int row, int col) {
    auto* l = new QLabel(text, body);
    g->addWidget(l, row, col);
    return l;
  };
  // Puts the label at col and the box at col + 1, spanning span columns. The accessible name drops
  // the ampersand.
  auto edit = [&](const QString& field, const QString& text, int row, int col, int span = 1) {
    label(text, row, col);
    TDBEdit* e = addEdit(body, field, QString(text).remove(QLatin1Char('&')));
    g->addWidget(e, row, col + 1, 1, span);
    return e;
  };
  edit("LastName", "Last Name", 0, 0);
  edit("FirstName", "First Name", 0, 2);
  edit("MI", "MI", 0, 4)->setMaximumWidth(40);
  edit("Company", "Company", 1, 0, 3);
  edit("Address1", "Address", 2, 0, 3);
  edit("Address2", "Address 2", 3, 0, 3);
  edit("City", "City", 4, 0);
  edit("State", "State", 4, 2);
  edit("ZipCode", "Zip", 5, 0);
  edit("PlusFour", "Plus Four", 5, 2);
  edit("Greeting", "Greeting", 6, 0);
  edit("SSN", "Soc. Sec. #", 6, 2);

  label("Birth Date", 7, 0);
  auto* dob = new TDBDateEdit(body);
  dob->setObjectName(QStringLiteral("DBDOB"));
  dob->setAccessibleName(QStringLiteral("Birth Date"));
  dob->setDataSource(&DSclient);
  dob->setDataField(QStringLiteral("DOB"));
  g->addWidget(dob, 7, 1);
  // Bound to the calculated field, so it only shows a value and is never edited.
  TDBEdit* age = edit("Calc_aged", "Age", 7, 2);
  age->setReadOnly(true);
  label("Anniversary", 8, 0);
  auto* ann = new TDBDateEdit(body);
  ann->setObjectName(QStringLiteral("DBAnniversary"));
  ann->setAccessibleName(QStringLiteral("Anniversary"));
  ann->setDataSource(&DSclient);
  ann->setDataField(QStringLiteral("Anniversary"));
  g->addWidget(ann, 8, 1);

  TDBEdit* tag = edit("Tag", "Tag", 8, 2);
  tag->setToolTip(QStringLiteral("Tags (upper case, separated by commas)"));
  // Tags are kept in upper case, as the tooltip asks.
  KeepUpperCase(tag);
  TagPickBtn = new QToolButton(body);
  TagPickBtn->setObjectName(QStringLiteral("TagPickBtn"));
  TagPickBtn->setText(QStringLiteral("..."));
  TagPickBtn->setAccessibleName(QStringLiteral("Pick Tag"));
  // The tag is what PickerBtnClick hands to the reference picker and to ApplyPickedItem. The agent
  // button uses 3.
  SetObjectTag(TagPickBtn, 9);
  g->addWidget(TagPickBtn, 8, 4);

  edit("Title", "Title", 9, 0);
  PhoneLabel = label("Home", 9, 2);
  PhoneLabel->setObjectName(QStringLiteral("PhoneLabel"));
  QWidget* phoneBox = MakePreferredPhoneBox(body, &DSclient);
  g->addWidget(phoneBox, 9, 3);

  edit("Height", "Height", 10, 0);
  edit("Weight", "Weight", 10, 2);
  TDBEdit* cust = edit("CustomerNo", "Customer #", 11, 0);
  LimitCustomerNumber(cust);
  IDLabel = label("ID", 11, 2);
  IDLabel->setObjectName(QStringLiteral("IDLabel"));
  // A double-click on this label is caught in eventFilter and runs IDLabelDblClick.
  IDLabel->installEventFilter(this);
  auto* id = addEdit(body, "ClientID", "ID");
  // The client number is assigned on save, never typed in.
  id->setReadOnly(true);
  g->addWidget(id, 11, 3);

  // Builds a drop-down-list combo bound to DSclient. When values are given they pair with the
  // items one for one, so Active and Inactive map to A and I, which matches the Status default set
  // in OnNewRecord.
  auto combo = [&](TDBComboBox*& slot, const char* name, const QString& field, const QString& text,
                   const QStringList& items, const QStringList& values, int row, int col) {
    label(text, row, col);
    slot = new TDBComboBox(body);
    slot->setObjectName(QLatin1String(name));
    slot->setAccessibleName(text);
    slot->setStyle(csDropDownList);
    slot->setItems(items);
    if (!values.isEmpty()) slot->setValues(values);
    slot->setDataSource(&DSclient);
    slot->setDataField(field);
    g->addWidget(slot, row, col + 1);
  };
  combo(ComboSex, "DBSex", "Sex", "Sex", {"M", "F"}, {}, 12, 0);
  combo(ComboStatus, "DBStatus", "Status", "Status", {"Active", "Inactive"}, {"A", "I"}, 12, 2);
  combo(ComboSmoker, "DBStateCode", "StateCode", "Smoker", SmokerTexts(), SmokerValues(), 13, 0);
  edit("TaxId", "Tax ID", 13, 2);

  label("Agent", 14, 0);
  // The agent choices come from DScomagent, and the choice is written into the client row.
  ComboAgent = MakeAgentCombo(body, &DScomagent, &DSclient);
  g->addWidget(ComboAgent, 14, 1, 1, 2);
  AgentPickBtn = new QToolButton(body);
  AgentPickBtn->setObjectName(QStringLiteral("AgentPickBtn"));
  AgentPickBtn->setText(QStringLiteral("..."));
  AgentPickBtn->setAccessibleName(QStringLiteral("Pick Agent"));
  SetObjectTag(AgentPickBtn, 3);
  g->addWidget(AgentPickBtn, 14, 3, Qt::AlignLeft);

  CheckGroup = new TDBCheckBox(QStringLiteral("Group"), body);
  CheckGroup->setObjectName(QStringLiteral("DBEnableGroup"));
  CheckGroup->setAccessibleName(QStringLiteral("Group"));
  CheckGroup->setDataSource(&DSclient);
  CheckGroup->setDataField(QStringLiteral("EnableGroup"));
  g->addWidget(CheckGroup, 15, 1);
  CheckReportCompany = new TDBCheckBox(QStringLiteral("Report Company"), body);
  CheckReportCompany->setObjectName(QStringLiteral("DBReportCompany"));
  CheckReportCompany->setAccessibleName(QStringLiteral("Report Company"));
  CheckReportCompany->setDataSource(&DSclient);
  CheckReportCompany->setDataField(QStringLiteral("ReportCompany"));
  g->addWidget(CheckReportCompany, 15, 3);

  // Both pick buttons go through PickerBtnClick with their own tag.
  for (QToolButton* b : {TagPickBtn, AgentPickBtn})
    connect(b, &QToolButton::clicked, this, [this, b] { PickerBtnClick(ObjectTag(b)); });

  v->addWidget(body);
  v->addStretch(1);
  // A double-click on the panel opens the shared scaling question through eventFilter.
  PanelGeneral->installEventFilter(this);
  // The order of the addTab calls sets the page indexes that the cp constants are compared
  // against.
  TNclient->addTab(PanelGeneral, QStringLiteral("&1 General"));
}

void TfmClient::buildMorePage() {
  PanelMore = new QWidget;
  PanelMore->setObjectName(QStringLiteral("PanelMore"));
  auto* g = new QGridLayout(PanelMore);
  auto edit = [&](const QString& field, const QString& text, int row, int col) {
    g->addWidget(new QLabel(text, PanelMore), row, col);
    TDBEdit* e = addEdit(PanelMore, field, text);
    g->addWidget(e, row, col + 1);
    return e;
  };
  edit("Home", "Home", 0, 0);
  edit("Office", "Office", 1, 0);
  edit("OfficeExt", "ext.", 1, 2);
  edit("Fax", "Fax", 2, 0);
  edit("Cellular", "Cellular", 3, 0);
  edit("Pager", "Pager", 4, 0);
  edit("Extra1", "Extra1", 5, 0);
  edit("Extra2", "Extra2", 6, 0);
  edit("Email", "E-Mail", 7, 0);

  g->addWidget(new QLabel(QStringLiteral("Preferred Phone"), PanelMore), 0, 2);
  ComboPreferredPhone = new TDBComboBox(PanelMore);
  ComboPreferredPhone->setObjectName(QStringLiteral("DBPreferredPhoneName"));
  ComboPreferredPhone->setAccessibleName(QStringLiteral("Preferred Phone"));
  ComboPreferredPhone->setStyle(csDropDownList);
  ComboPreferredPhone->setItems(PreferredPhoneNames());
  ComboPreferredPhone->setDataSource(&DSclient);
  ComboPreferredPhone->setDataField(QStringLiteral("PreferredPhoneName"));
  g->addWidget(ComboPreferredPhone, 0, 3);

  g->addWidget(new QLabel(QStringLiteral("Best Call Time"), PanelMore), 2, 2);
  ComboBestCallTime = new TDBComboBox(PanelMore);
  ComboBestCallTime->setObjectName(QStringLiteral("DBBestCallTime"));
  ComboBestCallTime->setAccessibleName(QStringLiteral("Best Call Time"));
  ComboBestCallTime->setStyle(csDropDown);
  ComboBestCallTime->setItems(BestCallTimeItems());
  ComboBestCallTime->setDataSource(&DSclient);
  ComboBestCallTime->setDataField(QStringLiteral("BestCallTime"));
  g->addWidget(ComboBestCallTime, 2, 3);
  edit("Assistant", "Assistant", 3, 2);

  edit("Aaddress1", "Alt. Address", 8, 0);
  edit("Aaddress2", "Alt. Address 2", 9, 0);
  edit("Acity", "Alt. City", 10, 0);
  edit("Astate", "Alt. State", 10, 2);
  edit("AzipCode", "Alt. Zip", 11, 0);
  edit("AplusFour", "Alt. Plus Four", 11, 2);
  CheckPrintAltAddress = new TDBCheckBox(QStringLiteral("Print Alternate Address"), PanelMore);
  CheckPrintAltAddress->setObjectName(QStringLiteral("DBPrintAltAddress"));
  CheckPrintAltAddress->setAccessibleName(QStringLiteral("Print Alternate Address"));
  CheckPrintAltAddress->setDataSource(&DSclient);
  CheckPrintAltAddress->setDataField(QStringLiteral("PrintAltAddress"));
  g->addWidget(CheckPrintAltAddress, 12, 1);

  edit("County", "County", 4, 2);
  edit("DriversLic", "Driver's Lic.", 5, 2);
  auto date = [&](const QString& field, const QString& text, int row, int col) {
    g->addWidget(new QLabel(text, PanelMore), row, col);
    auto* d = new TDBDateEdit(PanelMore);
    d->setObjectName(QStringLiteral("DB") + field);
    d->setAccessibleName(text);
    d->setDataSource(&DSclient);
    d->setDataField(field);
    g->addWidget(d, row, col + 1);
  };
  date("EmployDate", "Employed", 6, 2);
  date("TermDate", "Terminated", 7, 2);
  g->addWidget(new QLabel(QStringLiteral("Gross Income"), PanelMore), 13, 0);
  auto* income = new TDBCurrencyEdit(PanelMore);
  income->setObjectName(QStringLiteral("DBGrossIncome"));
  income->setAccessibleName(QStringLiteral("Gross Income"));
  income->setDataSource(&DSclient);
  income->setDataField(QStringLiteral("GrossIncome"));
  g->addWidget(income, 13, 1);
  edit("Occupation", "Occupation", 13, 2);
  TDBEdit* changed = edit("LastChanged", "Last Changed", 14, 0);
  changed->setReadOnly(true);
  // The last row takes the spare height, so the fields stay at the top.
  g->setRowStretch(15, 1);
  PanelMore->installEventFilter(this);
  TNclient->addTab(PanelMore, QStringLiteral("&2 More"));
}

void TfmClient::buildOtherPages() {
  auto page = [&](const char* name, const char* caption) {
    auto* w = new QWidget;
    w->setObjectName(QLatin1String(name));
    new QVBoxLayout(w);
    TNclient->addTab(w, QString::fromLatin1(caption));
    return w;
  };
  QWidget* notes = page("NotesPage", "&3 Notes");
  // The notes pane edits DBcnote for the current row of DBclient.
  NotesPane = new TNotesPane(TNotesPane::okClient, DBcnote, DBclient, notes);
  notes->layout()->addWidget(NotesPane);
  // With no main window the login is empty.
  NotesPane->userLogin = [] { return fmMain ? fmMain->State.UserLogin : QString(); };
  // A pending note is saved or dropped, as the user says, before the notes
  // page is left or another client comes up.
  connect(this, &TfmClient::pageEntered, NotesPane, [this](int p) {
    if (p != cpNotes) NotesPane->SaveOrCancelPending(false);
  });
  // Runs before every move of DBclient, so a pending note is settled while the row it belongs to
  // is still current.
  DBclient.BeforeScroll = [this](TDataSet&) { NotesPane->ResolvePending(true); };
  QWidget* dep = page("DependentsPage", "&4 Dependents");
  // Six read-only columns, one row selected at a time. Column 0 holds the dependent ID that
  // GotoContact searches.
  DependentList = new QTableWidget(0, 6, dep);
  DependentList->setObjectName(QStringLiteral("DependentList"));
  DependentList->setAccessibleName(QStringLiteral("Dependents"));
  DependentList->setHorizontalHeaderLabels({"ID", "Name", "Telephone", "Relationship", "DOB", "SSN"});
  DependentList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DependentList->setSelectionBehavior(QAbstractItemView::SelectRows);
  DependentList->setSelectionMode(QAbstractItemView::SingleSelection);
  DependentList->verticalHeader()->hide();
  DependentList->horizontalHeader()->setStretchLastSection(true);
  AddGridLookMenu(DependentList, QStringLiteral("DependentList"), {}, false);
  dep->layout()->addWidget(DependentList);
  AttachDependents(*this);
  QWidget* activities = page("ActivityPage", "&5 Activity History");
  // Without a registered builder the Activity History page stays empty.
  if (activityPage()) activityPage()(*this, activities);
  QWidget* images = page("ImagesPage", "&6 Image Containers");
  ImageTab = new TImageContainerTab(DSclient, kImageOwnerClient, images);
  images->layout()->addWidget(ImageTab);
  // Connected only after every tab exists, so adding the tabs never runs TabChanged.
  connect(TNclient, &QTabWidget::currentChanged, this, [this](int p) { TabChanged(p); });
}

void TfmClient::buildMenus() {
  ClientsMenu = new QMenu(QStringLiteral("Clients &Menu"), this);
  ClientsMenu->setObjectName(QStringLiteral("ClientsMenu"));
  ActivityMenu = new QMenu(QStringLiteral("Activit&y"), this);
  ActivityMenu->setObjectName(QStringLiteral("ActivityMenu"));
  // Every menu item runs runCommand with its object name, which checks the item's enabled state
  // before acting.
  auto item = [&](QMenu* m, const char* name, const char* caption, const char* shortcut = "") {
    const QString n = QLatin1String(name);
    return AddWindowMenuItem(m, this, name, QString::fromLatin1(caption), [this, n] { runCommand(n); },
                             QKeySequence(QLatin1String(shortcut)));
  };
  item(ClientsMenu, "ProductControlCenter1", "&Product Control Center...", "Ctrl+P");
  item(ClientsMenu, "SendMail1", "Send Mail...", "Ctrl+Alt+M");
  item(ClientsMenu, "Find1", "&Find...", "Ctrl+F");
  item(ClientsMenu, "MoveToDependent1", "&Move to Dependent/Employee");
  item(ClientsMenu, "PhoneticSearch1", "Phonetic &Search...", "Ctrl+S");
  item(ClientsMenu, "DialPreferredPhone1", "&Dial Preferred Phone...", "Ctrl+D");
  item(ClientsMenu, "QuickWrite1", "&Quick Write...", "Ctrl+Q");
  item(ClientsMenu, "ClientSummary1", "&Client Summary...", "Shift+F1");
  item(ClientsMenu, "GroupReports1", "G&roup Reports...");
  item(ClientsMenu, "ClientLabels1", "&Labels...", "Shift+F2");
  item(ClientsMenu, "ClientEnvelopes1", "&Envelopes...", "Shift+F3");
  item(ClientsMenu, "GlobalUpdateTags1", "&Global Update - Tags...");
  // Named SortBy1, so updateCommandStates passes over it along with the sort actions.
  SortByMenu = ClientsMenu->addMenu(QStringLiteral("Sort &By"));
  SortByMenu->setObjectName(QStringLiteral("SortBy1"));
  // Shift+Ctrl+F10 anywhere in the window drops down the tool panel's Sort By menu.
  auto* sortShortcut = new QAction(this);
  sortShortcut->setShortcut(QKeySequence(QStringLiteral("Shift+Ctrl+F10")));
  sortShortcut->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(sortShortcut);
  connect(sortShortcut, &QAction::triggered, this, [this] {
    if (QToolButton* b = ToolButton(QStringLiteral("SortBySBtn"))) b->showMenu();
  });
  // An exclusive group, so only one sort order is checked. SortByClick keeps it in step with the
  // tool panel's group.
  sortGroup_ = new QActionGroup(this);
  for (int i = 0; i < kSortCaptions.size(); ++i) {
    QAction* a = SortByMenu->addAction(kSortCaptions[i]);
    a->setObjectName(QStringLiteral("SortBy%1").arg(i + 1));
    a->setCheckable(true);
    sortGroup_->addAction(a);
    connect(a, &QAction::triggered, this, [this, i] { SortByClick(i); });
  }
  item(ClientsMenu, "SetAsDefaultClient1", "Set &As Default Client");
  item(ClientsMenu, "ExportToLaserApp1", "Exp&ort To Laser App");
  item(ClientsMenu, "ImportUtility1", "Import &Utility...", "Shift+F4");
  item(ClientsMenu, "Import1", "&Import ...", "Shift+F5");
  item(ClientsMenu, "Export1", "E&xport...");
  item(ActivityMenu, "ActivityCall1", "&Call");
  item(ActivityMenu, "ActivityMeeting1", "&Meeting");
  item(ActivityMenu, "ActivityToDo1", "&To-Do");
  item(ActivityMenu, "ActivityHistory1", "&History");
  // Support activities exist only in maintainer mode.
  QAction* support = item(ActivityMenu, "ActivitySupport1", "&Support");
  support->setVisible(fmMain && QFileInfo::exists(PathMap::matchCase(fmMain->SystemDir() + QStringLiteral("/VORUZURU.INI"))));
}

void TfmClient::buildToolPanel() {
  auto* v = new QVBoxLayout(ToolPanel);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  // An InstantPopup button shows its menu on a click and never runs a command of its own.
  auto subMenu = [&](QToolButton* b, const QList<std::pair<const char*, const char*>>& items) {
    auto* m = new QMenu(b);
    for (const auto& [name, caption] : items) {
      QAction* a = m->addAction(QString::fromLatin1(caption));
      a->setObjectName(QLatin1String(name));
      const QString n = QLatin1String(name);
      connect(a, &QAction::triggered, this, [this, n] { runCommand(n); });
    }
    b->setMenu(m);
    b->setPopupMode(QToolButton::InstantPopup);
  };
  for (const ToolDef& t : kTools) {
    auto* b = new QToolButton(ToolPanel);
    b->setObjectName(QLatin1String(t.name));
    b->setText(QString::fromLatin1(t.hint));
    b->setToolTip(QString::fromLatin1(t.hint));
    b->setAccessibleName(QString::fromLatin1(t.hint));
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    v->addWidget(b, 1);  // each one fourteenth of the panel's height
    // Buttons with an empty command only drop their menu down.
    if (*t.command) {
      const QString n = QLatin1String(t.command);
      connect(b, &QToolButton::clicked, this, [this, n] { runCommand(n); });
    }
  }
  subMenu(ToolButton(QStringLiteral("ViewActivitySBtn")), {{"ViewHistory1", "&View History"},
                                                           {"NewCall1", "New &Call"},
                                                           {"NewMeeting1", "New &Meeting"},
                                                           {"NewToDo1", "New &To-Do"}});
  subMenu(ToolButton(QStringLiteral("SendEmailSBtn")),
          {{"UseTarvicoMail1", "Use &Tarvico Mail"}, {"UseDefaultMail1", "Use &Default Mail Client"}});
  subMenu(ToolButton(QStringLiteral("MapsSBtn")),
          {{"RouteMap1", "&Route Map (Agent Setup to Client)"},
           {"AreaMap1", "&Area Map (location of client)"},
           {"ReverseLookup1", "Reverse &Lookup By Telephone Number"}});
  QToolButton* sortBtn = ToolButton(QStringLiteral("SortBySBtn"));
  auto* sortMenu = new QMenu(sortBtn);
  // A second group for the tool panel's copy of the sort orders; both groups are updated together
  // in SortByClick.
  toolSortGroup_ = new QActionGroup(this);
  for (int i = 0; i < kSortCaptions.size(); ++i) {
    QAction* a = sortMenu->addAction(kSortCaptions[i]);
    a->setObjectName(QStringLiteral("ToolSortBy%1").arg(i + 1));
    a->setCheckable(true);
    toolSortGroup_->addAction(a);
    connect(a, &QAction::triggered, this, [this, i] { SortByClick(i); });
  }
  sortBtn->setMenu(sortMenu);
  sortBtn->setPopupMode(QToolButton::InstantPopup);
  // Never narrower than its longest caption ("Dial Preferred Phone").
  ToolPanel->setMinimumWidth(v->minimumSize().width() + 8);
  // The starting width is the minimum width or 120, whichever is larger.
  SetPaneSize(ToolPanel, std::max(120, ToolPanel->minimumWidth()));
}

// ------------------------------------------------------------------ opening

void TfmClient::setFieldFormats() {
  // Field formats apply to the tables that hold contact rows.
  SetContactFieldFormats(DBclient);
  // The dependent editor edits DBdepend with the same boxes.
  if (DBdepend.Active()) SetContactFieldFormats(DBdepend);
}

void TfmClient::openTables() {
  // An error opening one table is shown and opening goes on with the rest.
  for (TTable* t : {&DBdepend, &DBclientid, &DBclient, &DBcnote, &DBcimage, &DBzip, &DBtags, &DBcomagent})
    DataGuard([t] { t->Open(); });
  // Only DBclient counts: without it the window has nothing to show, and the rest of the setup is
  // skipped.
  tablesOpen_ = DBclient.Active();
  if (!DBclient.Active()) return;
  // These field pointers are cached for numbering and deleting, and are null while the tables are
  // closed.
  DBclientClientID = DBclient.FindField(QStringLiteral("ClientID"));
  DBclientDependentID = DBclient.FindField(QStringLiteral("DependentID"));
  setFieldFormats();
  DataGuard([this] {
    // The window starts in name order, which matches the third sort action checked in FormCreate.
    DBclient.setIndexName(QStringLiteral("ByName"));
    DBclient.First();
  });
  // The zip lookups search ZIPCODE by zip code.
  if (DBzip.Active()) DataGuard([this] { DBzip.setIndexFieldNames(QStringLiteral("ZipCode")); });
}

void TfmClient::closeTables() {
  for (TTable* t : {&DBclient, &DBclientid, &DBcnote, &DBdepend, &DBcimage, &DBzip, &DBtags, &DBcomagent, &DBlclient})
    if (t->Active()) {
      // A pending row is cancelled first, so closing never posts it.
      if (isEditingState(*t)) t->Cancel();
      t->Close();
    }
  DBclientClientID = DBclientDependentID = nullptr;
  tablesOpen_ = false;
}

// Attaches the row hooks and the DSclient signals. The per-field handlers need the open table, so
// they are attached only when DBclient is active.
void TfmClient::wireEvents() {
  DBclient.BeforePost = [this](TDataSet&) { DBclientBeforePost(); };
  DBclient.AfterPost = [this](TDataSet&) { DBclientAfterPost(); };
  DBclient.OnCalcFields = [this](TDataSet&) { DBclientCalcFields(); };
  // Default values of a new client. The Status default A matches the Active value of its combo.
  DBclient.OnNewRecord = [](TDataSet& ds) {
    ds.FieldByName(QStringLiteral("PreferredPhoneName"))->setAsString(QStringLiteral("Home"));
    ds.FieldByName(QStringLiteral("ReportCompany"))->setAsBoolean(false);
    ds.FieldByName(QStringLiteral("EnableGroup"))->setAsBoolean(false);
    ds.FieldByName(QStringLiteral("PrintAltAddress"))->setAsBoolean(false);
    ds.FieldByName(QStringLiteral("Sex"))->setAsString(QStringLiteral("M"));
    ds.FieldByName(QStringLiteral("Status"))->setAsString(QStringLiteral("A"));
  };
  DSclient.OnStateChange = [this] { DSclientStateChange(); };
  connect(&DSclient, &TDataSource::stateChanged, this, [this] { DSclientStateChange(); });
  connect(&DSclient, &TDataSource::scrolled, this, [this] { DSclientDataChange(); });
  connect(&DSclient, &TDataSource::dataSetChanged, this, [this] { DSclientDataChange(); });
  // A null field means the whole record changed; changes to a single field are ignored here.
  connect(&DSclient, &TDataSource::dataChanged, this, [this](TField* f) {
    if (!f) DSclientDataChange();
  });
  if (!DBclient.Active()) return;
  auto onChange = [this](const char* name, std::function<void()> fn) {
    // A field the table lacks simply gets no handler.
    if (TField* f = DBclient.FindField(QLatin1String(name))) f->OnChange = [fn](TField&) { fn(); };
  };
  onChange("ZipCode", [this] { ZipExit(false); });
  onChange("AzipCode", [this] { ZipExit(true); });
  onChange("FirstName", [this] { FirstNameExit(); });
  onChange("EnableGroup", [this] { GroupClicked(); });
  onChange("PreferredPhoneName", [this] { PreferredPhoneChanged(); });
}

void TfmClient::FormCreate() {
  FPrintingNote = false;
  FClientListOpen = false;
  // The export to LaserApp is offered only where the program is found.
  FLaserAppProgram = laserAppLookup() ? laserAppLookup()() : QString();
  // The tables are opened before wireEvents, because the field handlers are attached only to an
  // open table.
  openTables();
  wireEvents();
  // The notes panel's status bar runs on the main window's shared timer
  // while the notes table is open.
  if (fmMain && fmMain->RxTimerList1 && DBcnote.Active())
    if (TTimerEvent* t = fmMain->RxTimerList1->Find(QStringLiteral("ClientNotesSBTimer"))) {
      // The timer's tick drives the notes panel's status bar. FormActivate turns it on again and
      // FormDeactivate off.
      t->SetOnTimer([this] { NotesPane->Panel->StatusBarTimer(); }, this);
      t->SetEnabled(true);
    }
  // Position 2 is the name order that openTables set.
  if (QAction* a = sortGroup_->actions().value(2)) a->setChecked(true);
  if (QAction* a = toolSortGroup_->actions().value(2)) a->setChecked(true);
  TNclient->setCurrentIndex(cpGeneral);

  // What the window keeps besides its placement (the activity page keeps
  // its own).
  KeepNotesView(*storage_, NotesPane->Panel);
  // The sort order, as the index name; restored now, before the first client is found.
  storage_->Keep(
      TKept::Choice, QStringLiteral("DBclient_IndexName"), sortGroup_,
      [this](TFormStorage& s) {
        // Only the index name is written, and only while the table is open.
        if (DBclient.Active()) s.WriteString(QStringLiteral("DBclient_IndexName"), DBclient.IndexName());
      },
      [this](TFormStorage& s) {
        // A missing entry reads as ByName. An unknown name gives -1 and is ignored, and the
        // current order is left alone.
        const int order = SortIndexNames().indexOf(s.ReadString(QStringLiteral("DBclient_IndexName"), QStringLiteral("ByName")));
        if (order >= 0 && order != SortOrder()) SortByClick(order);
      });
  // The General and More pages share one scaling setting.
  storage_->Keep(
      TKept::Scaling, QStringLiteral("PanelGeneral"), PanelGeneral,
      [this](TFormStorage& s) { SaveSharedScaling(&s, {PanelGeneral, PanelMore}); },
      [this](TFormStorage& s) { RestoreSharedScaling(s, {PanelGeneral, PanelMore}); });
  storage_->KeepSize(ToolPanel, Qt::Horizontal);
  storage_->KeepLook(DependentList, QStringLiteral("DependentList_"));
  // Turned on only after every kept item has been declared.
  storage_->SetActive(true);
  // A first run, so the buttons, tabs and tab titles match the opened tables before any change
  // signal arrives.
  DSclientStateChange();
  DSclientDataChange();
}

void TfmClient::FormShow() {
  // A window larger than the frame's work area would open half hidden.
  if (QMdiSubWindow* sub = MdiChild())
    if (QMdiArea* area = sub->mdiArea()) {
      const QSize room = area->viewport()->size();
      // A window that starts at a negative position is also pulled in. For example, a 900 by 560
      // window in an 800 by 600 area is put at 0,0 with a size of 800 by 560.
      if (room.isValid() && (sub->width() > room.width() || sub->height() > room.height() || sub->x() < 0 || sub->y() < 0))
        sub->setGeometry(0, 0, std::min(sub->width(), room.width()), std::min(sub->height(), room.height()));
    }
  if (TNclient->currentIndex() == cpGeneral)
    if (TDBEdit* e = Edit(QStringLiteral("LastName"))) e->setFocus();
  RefreshPhoneLabel();
  ToolPanelResize();
  if (!DBclient.Active()) return;
  // With rows, the user's DefaultID is shown, which is 1 when unset. When that client cannot be
  // found, the first row is shown instead.
  if (!DBclient.IsEmpty()) {
    int id = 1;
    if (fmMain && fmMain->UserIni())
      id = fmMain->UserIni()->ReadInteger(QStringLiteral("Defaults"), QStringLiteral("DefaultID"), 1);
    // An id of 0 or less leaves the row that openTables chose.
    if (id > 0 && !FindClientKeepingOrder(id)) DataGuard([this] { DBclient.First(); });
  } else {
    // An empty table starts a new client at once; Add acts only on the General page, which
    // FormCreate selected.
    ButtonClick(1);
  }
  UpdateCaption();
}

void TfmClient::FormActivate() {
  // The window's two menus appear in the frame's menu bar only while the window is active.
  mergeMenus(true);
  // Only a timer that has a handler is turned back on, which means one that FormCreate set up.
  if (fmMain && fmMain->RxTimerList1)
    if (TTimerEvent* t = fmMain->RxTimerList1->Find(QStringLiteral("ClientNotesSBTimer")))
      if (t->HasHandler()) t->SetEnabled(true);
  // Other workstations change the same tables: read them again, unless the
  // user is in the middle of an edit here (the pending row is kept).
  if (DBclient.Active() && !Editing()) {
    DataGuard([this] { DBclient.Refresh(); });
    if (DBcimage.Active()) DataGuard([this] { DBcimage.Refresh(); });
    if (ImageTab) ImageTab->Refresh();
    RefillDependents();
    // Listeners refresh for the row as it was read again.
    emit currentClientChanged();
  }
}

void TfmClient::FormDeactivate() {
  // The menus leave the frame and the notes timer stops while another window is active.
  mergeMenus(false);
  if (fmMain && fmMain->RxTimerList1)
    if (TTimerEvent* t = fmMain->RxTimerList1->Find(QStringLiteral("ClientNotesSBTimer")))
      t->SetEnabled(false);
}

void TfmClient::FormCloseQuery(bool& canClose) {
  // A pending client row blocks closing. After that, a pending note must be saved or dropped; when
  // SaveOrCancelPending returns false the window stays open.
  if (Editing()) {
    MessageDlg(QString::fromLatin1(kSaveOrCancelFirst), mtWarning, mbOK);
    canClose = false;
  } else if (!NotesPane->SaveOrCancelPending(true)) {
    canClose = false;
  }
}

void TfmClient::keyPressEvent(QKeyEvent* e) {
  // Escape on the pages that edit the client row drops the row's changes as
  // Cancel does (the button bar shows on the first page only); a box the
  // user typed into has put back its own text with the Escape before.
  const int page = TNclient->currentIndex();
  // Only a plain Escape acts, and only while Cancel is enabled, which is only while the row is
  // pending.
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && (page == cpGeneral || page == cpMore) &&
      CancelBtn->isEnabled()) {
    CancelBtn->click();
    e->accept();
    return;
  }
  TForm::keyPressEvent(e);
}

void TfmClient::FormClose(TCloseAction& action) {
  // Called directly, so the menus come off and the timer stops even when no deactivation arrives
  // before the close.
  FormDeactivate();
  if (storage_) storage_->SavePlacement();
  if (fmClientList) fmClientList->Close();
  closeTables();
  // Turns the frame's Clients command and its tool button back on.
  if (fmMain) SetChildCommandsEnabled(fmMain->ClientsEdit, fmMain->ClientsEditSBtn, true);
  action = caFree;
}

// False whenever the table is closed.
bool TfmClient::Editing() const { return DBclient.Active() && isEditingState(DBclient); }

// ------------------------------------------------------------------ rules of the row

void TfmClient::DBclientBeforePost() {
  // A new row posted by any other path than Save still gets its number.
  if (DBclient.State() == dsInsert && DBclientClientID && DBclientClientID->AsInteger() == 0) {
    // A DependentID of 0 marks the client's own row. The number comes from the next value in
    // DBclientid.
    DBclientDependentID->setAsInteger(0);
    DBclientClientID->setAsInteger(NextClientID(DBclientid));
  }
  // Applies the contact name rules to the row before it is written.
  ApplyContactNameRules(DBclient, true);
  // LastChanged is stamped only when a client is first stored.
  if (DBclient.State() == dsInsert)
    DBclient.FieldByName(QStringLiteral("LastChanged"))->setAsDateTime(QDateTime::currentDateTime());
  // Remembered for AfterPost, because the state is back to browse by then.
  FLClientMode = DBclient.State() == dsInsert ? ulInsert : ulUpdate;
}

// Mirrors the posted row into LCLIENT, as an insert or an update.
void TfmClient::DBclientAfterPost() { UpdateLClient(DBclient, DBlclient, FLClientMode); }

// Runs on each calculation of the row, so the age and the phone label follow every move.
void TfmClient::DBclientCalcFields() {
  DBclient.FieldByName(QStringLiteral("Calc_aged"))->setAsFloat(ContactAge(DBclient));
  RefreshPhoneLabel();
}

void TfmClient::SaveClient() {
  try {
    // What the boxes hold goes into the row first, so that a refused value
    // stops the save before a client number is taken.
    DBclient.DataEvent(deUpdateRecord);
    // Copies the preferred phone into the row, falling back to Home when nothing is chosen.
    CopyPreferredPhone(DBclient, /*defaultHome=*/true);
    if (DBclient.State() == dsInsert) {
      DBclient.FieldByName(QStringLiteral("DependentID"))->setAsInteger(0);
      // The number is taken here, so DBclientBeforePost sees a non-zero ClientID and does not take
      // a second one.
      DBclient.FieldByName(QStringLiteral("ClientID"))->setAsInteger(NextClientID(DBclientid));
    }
    DBclient.Post();
    // Writes the posted row out at once, so other workstations see it.
    DBclient.FlushBuffers();
  } catch (const std::exception& e) {
    // When the post fails, the error is shown and the row stays pending for the user to correct.
    ShowDataError(e);
  }
}

void TfmClient::DeleteClient() {
  // With no rows there is nothing to delete.
  if (!DBclient.Active() || DBclient.IsEmpty()) return;
  // Two confirmations are asked: the first for the delete, the second naming the ID, the dependent
  // and the search name before the purge.
  if (MessageDlg(QString::fromLatin1(kDeleteSelectedQuestion), mtConfirmation, mbYesNo) != mrYes) return;
  const int32_t id = DBclientClientID->AsInteger();
  const int16_t dep = int16_t(DBclientDependentID->AsInteger());
  const QString name = DBclient.FieldByName(QStringLiteral("SearchName"))->AsString();
  if (MessageDlg(QString::fromLatin1(kDeletePurgeQuestion).arg(id).arg(dep).arg(name), mtConfirmation,
                 mbYesNo) != mrYes)
    return;
  // Dependent 0 purges the whole household: the client, its dependents and all their rows.
  RunClientPurge(this, id, 0);
  // The purge removes the LCLIENT row; one left behind goes now, unless the
  // purge failed (and changed nothing): then the client is still there.
  DataGuard([this, id] {
    TQuery left;
    left.setDatabaseName(DBclient.DatabaseName());
    left.SQL() << QStringLiteral("SELECT ClientID FROM CLIENT WHERE ClientID = :cid");
    left.ParamByName(QStringLiteral("cid"))->setAsInteger(id);
    left.Open();
    // No CLIENT row left for the number means the purge went through.
    const bool purged = left.Eof();
    left.Close();
    if (purged) UpdateLClient(DBclient, DBlclient, ulDelete);
  });
  // Show the next client at once instead of the removed one's fields.
  DataGuard([this] { DBclient.Refresh(); });
  // When the last client is gone, a new one is started.
  if (DBclient.IsEmpty()) ButtonClick(1);
}

// ------------------------------------------------------------------ buttons

void TfmClient::ButtonClick(int tag) {
  // With the table closed, only Close (-1) and Help (10) still act.
  if (!DBclient.Active() && tag != -1 && tag != 10) return;
  // While the row is pending only Save, Cancel and Close act: moving or
  // adding would post it behind the user's back.
  if (Editing() && tag != 8 && tag != 9 && tag != -1) return;
  // Add, Delete and Save act only on the General page, where the button bar sits.
  const int page = TNclient->currentIndex();
  switch (tag) {
    case 1:  // Add
      if (page == cpGeneral) {
        // DataGuard reports whether Insert succeeded; only then does focus go to Last Name.
        if (DataGuard([this] { DBclient.Insert(); }))
          if (TDBEdit* e = Edit(QStringLiteral("LastName"))) e->setFocus();
      }
      break;
    case 2:
      if (page == cpGeneral) DeleteClient();
      break;
    case 3:
      DataGuard([this] {
        // Next wraps around: on the last row MoveBy(1) moves 0 rows, so the first row comes up.
        if (DBclient.MoveBy(1) == 0) DBclient.First();
      });
      break;
    case 4:
      DataGuard([this] {
        // Prior wraps the other way: on the first row the last row comes up.
        if (DBclient.MoveBy(-1) == 0) DBclient.Last();
      });
      break;
    case 5: DataGuard([this] { DBclient.First(); }); break;
    case 6: DataGuard([this] { DBclient.Last(); }); break;
    case 7:
      // An open list is brought forward. Otherwise the list is created as a frame child, or as a
      // free window when there is no frame, and List stays off until ClientListClosed.
      if (FClientListOpen && fmClientList) {
        if (QMdiSubWindow* s = fmClientList->MdiChild()) {
          s->showNormal();
          if (s->mdiArea()) s->mdiArea()->setActiveSubWindow(s);
        } else {
          fmClientList->raise();
          fmClientList->activateWindow();
        }
      } else {
        FClientListOpen = true;
        ListBtn->setEnabled(false);
        fmClientList = CreateForm<TfmClientList>(this);
        if (fmMain && fmMain->MdiArea()) {
          AttachChildWindow(fmMain->MdiArea(), fmClientList, nullptr, nullptr);
          if (QMdiSubWindow* s = fmClientList->MdiChild()) s->show();
        } else {
          fmClientList->setWindowFlag(Qt::Window);
          fmClientList->show();
        }
      }
      break;
    case 8:
      // Save acts only while a row is pending.
      if (page == cpGeneral && Editing()) SaveClient();
      break;
    case 9:
      if (Editing()) DataGuard([this] { DBclient.Cancel(); });
      // Cancelling a new client in an empty table leaves nothing to show, so the window closes.
      if (DBclient.IsEmpty()) {
        Close();
        return;
      }
      break;
    case 10: InvokeHelp(kClientWindowHelpContext); break;
    case -1:
      Close();
      return;
  }
  // Every action ends by refreshing the command states and the caption.
  UpdateCaption();
}

// Called when the list window closes, so List can be enabled again.
void TfmClient::ClientListClosed() {
  FClientListOpen = false;
  fmClientList = nullptr;
  updateCommandStates();
}

// ------------------------------------------------------------------ field behaviour

void TfmClient::FirstNameExit() { CopyFirstNameToGreeting(DBclient); }

void TfmClient::ZipExit(bool alternate) {
  // Lookups fill City and State only in a row being edited, never in a browsed one.
  if (!Editing()) return;
  DataGuard([&] {
    // The alternate zip fills the alternate city and state.
    if (alternate) ApplyZipLookup(DBzip, DBclient, QStringLiteral("AzipCode"), QStringLiteral("Acity"), QStringLiteral("Astate"));
    else ApplyZipLookup(DBzip, DBclient, QStringLiteral("ZipCode"), QStringLiteral("City"), QStringLiteral("State"));
  });
}

void TfmClient::GroupClicked() {
  // Turning Group on also turns Report Company on; turning it off leaves Report Company as it is.
  // The data change then retitles the fourth page.
  if (Editing() && DBclient.FieldByName(QStringLiteral("EnableGroup"))->AsBoolean())
    DBclient.FieldByName(QStringLiteral("ReportCompany"))->setAsBoolean(true);
  DSclientDataChange();
}

void TfmClient::PreferredPhoneChanged() {
  // Copies the newly chosen phone into the row and relabels it, only while editing.
  if (!Editing()) return;
  CopyPreferredPhone(DBclient);
  RefreshPhoneLabel();
}

void TfmClient::RefreshPhoneLabel() {
  if (!PhoneLabel || !DBclient.Active()) return;
  ShowPreferredPhoneLabel(PhoneLabel, findChild<QWidget*>(QStringLiteral("DBOfficeExtGeneral")),
                          DBclient.FieldByName(QStringLiteral("PreferredPhoneName"))->AsString());
}

// ------------------------------------------------------------------ state, caption, pages

void TfmClient::DSclientStateChange() {
  updateCommandStates();
  // While a new client is inserted only the first two pages can be chosen.
  const bool inserting = DBclient.Active() && DBclient.State() == dsInsert;
  // The Notes through Images pages are turned off during an insert, when the row has no client
  // number yet.
  for (int p = cpNotes; p <= cpImages; ++p) TNclient->setTabEnabled(p, !inserting);
}

void TfmClient::updateCommandStates() {
  const bool editing = Editing();
  const bool open = DBclient.Active();
  // Save and Cancel are on only while a row is pending; the other buttons only while none is.
  SaveBtn->setEnabled(editing);
  CancelBtn->setEnabled(editing);
  for (QPushButton* b : {AddBtn, DeleteBtn, NextBtn, PriorBtn, TopBtn, BottomBtn, HelpBtn, ExitBtn})
    b->setEnabled(!editing);
  // List also stays off while the list window is open.
  ListBtn->setEnabled(!editing && !FClientListOpen && open);
  for (QPushButton* b : {AddBtn, DeleteBtn, NextBtn, PriorBtn, TopBtn, BottomBtn})
    b->setEnabled(b->isEnabled() && open);
  // Move to Dependent needs a move handler, and Export To LaserApp needs the program to have been
  // found. Any other command needs to be one of the window's own or to have a registered handler.
  auto available = [&](const QString& name) {
    if (name == QLatin1String("MoveToDependent1")) return bool(moveHandler());
    if (name == QLatin1String("ExportToLaserApp1") && FLaserAppProgram.isEmpty()) return false;
    return kOwnCommands.contains(name) || HasClientWindowCommand(name);
  };
  // Only the window's own commands: the menus it merges into the frame and
  // the tool panel's drop-downs. The pages keep the states of their own
  // buttons and menus (the history's New, the notes panel, the grids').
  const QList<QAction*> commands = ClientsMenu->actions() + ActivityMenu->actions() + ToolPanel->findChildren<QAction*>();
  for (QAction* a : commands) {
    const QString n = a->objectName();
    // Unnamed actions and the sort actions keep their own state.
    if (n.isEmpty() || n.startsWith(QLatin1String("SortBy")) || n.startsWith(QLatin1String("ToolSortBy"))) continue;
    bool on = available(n) && open;
    // Browse-only items, and every item that is not directly in ClientsMenu, also go off while
    // editing. For example, SendMail1 with a handler stays on during an edit.
    if (kBrowseOnlyItems.contains(n) || a->parent() != ClientsMenu) on = on && !editing;
    a->setEnabled(on);
  }
  // Tool buttons are off while editing or while the table is closed. A command button also needs
  // its command to be available. A menu button is on when any item in its menu is available, and
  // the sort items always count.
  for (const ToolDef& t : kTools) {
    QToolButton* b = ToolButton(QLatin1String(t.name));
    bool on = !editing && open;
    if (*t.command) on = on && available(QLatin1String(t.command));
    else if (b->menu()) {
      bool any = false;
      for (QAction* a : b->menu()->actions())
        any = any || a->objectName().startsWith(QLatin1String("ToolSortBy")) || available(a->objectName());
      on = on && any;
    }
    b->setEnabled(on);
  }
  // The pick buttons work only when a reference picker is registered.
  TagPickBtn->setEnabled(open && bool(referencePicker()));
  AgentPickBtn->setEnabled(open && bool(referencePicker()));
}

void TfmClient::DSclientDataChange() {
  if (!DBclient.Active()) return;
  // A group client lists employees, so the fourth page is titled Employees.
  const bool group = DBclient.FieldByName(QStringLiteral("EnableGroup"))->AsBoolean();
  TNclient->setTabText(cpDependents, group ? QStringLiteral("&4 Employees") : QStringLiteral("&4 Dependents"));
  RefreshPhoneLabel();
  // The row id tells a move to another client from a change to the same one. It is not recorded
  // while editing, so a pending row never counts as a move.
  const qint64 row = DBclient.CurrentRowId();
  if (row != lastClientRow_ && !Editing()) {
    lastClientRow_ = row;
    // Dependents are refilled only when their page was the last one entered; otherwise TabChanged
    // refills them when the page is entered.
    if (lastPage_ == cpDependents) RefillDependents();
    emit currentClientChanged();
  }
}

QString TfmClient::CurrentClientName() const {
  return DBclient.Active() ? ReportingName(DBclient) : QString();
}

QString TfmClient::CurrentDependentName() const {
  return DBdepend.Active() && !DBdepend.IsEmpty() ? ReportingName(DBdepend) : QString();
}

void TfmClient::UpdateCaption() {
  updateCommandStates();
  // The caption always starts with the first 18 characters of kClientInformation.
  const QString base = QString::fromLatin1(kClientInformation).left(18);
  const int page = TNclient->currentIndex();
  // The Images page leaves the caption as it was.
  if (page == cpImages) return;
  if (page == cpGeneral || !DBclient.Active()) {
    SetCaption(base);
    return;
  }
  const QString name = ClientDisplayName(DBclient);
  // The More page adds the client's name; the remaining pages also add the preferred phone when it
  // is not empty.
  if (page == cpMore) {
    SetCaption(base + QStringLiteral(" - ") + name);
    return;
  }
  QString c = base + QStringLiteral(" - ") + name;
  const QString phone = DBclient.FieldByName(QStringLiteral("PreferredPhone"))->AsString();
  if (!phone.isEmpty()) c += QStringLiteral(" - ") + phone;
  SetCaption(c);
}

void TfmClient::TabChanged(int page) {
  // Remembered for DSclientDataChange, which refills the dependents only while their page is
  // current.
  lastPage_ = page;
  switch (page) {
    case cpGeneral:
      if (TDBEdit* e = Edit(QStringLiteral("CustomerNo"))) e->setFocus();
      break;
    case cpMore:
      if (TDBEdit* e = Edit(QStringLiteral("Home"))) e->setFocus();
      break;
    case cpDependents:
      RefillDependents();
      DependentList->setFocus();
      break;
    default: break;
  }
  UpdateCaption();
  // The notes pane listens for this to settle a pending note when the user leaves the Notes page.
  emit pageEntered(page);
}

void TfmClient::ShowCurrentPage(int page) {
  // Setting the index that is already current emits no change, so TabChanged is called directly to
  // refresh the page.
  if (TNclient->currentIndex() != page) TNclient->setCurrentIndex(page);
  else TabChanged(page);
}

void TfmClient::RefillDependents() { FillDependentList(*this); }

void TfmClient::AfterSearch() {
  UpdateCaption();
  if (TNclient->currentIndex() == cpDependents) RefillDependents();
}

// ------------------------------------------------------------------ searches and sort orders

bool TfmClient::FindClientKeepingOrder(int32_t clientId) {
  // Switching the index while a row is pending would post it, so the search is refused then.
  if (!DBclient.Active() || Editing()) return false;
  bool found = false;
  DataGuard([&] {
    const QString index = DBclient.IndexName();
    const TBookmark here = DBclient.GetBookmark();
    // The empty index name is the primary index, where FindKey searches by ClientID.
    DBclient.setIndexName(QString());
    found = DBclient.FindKey({clientId});
    const TBookmark at = DBclient.GetBookmark();
    DBclient.setIndexName(index);
    // The found row is reached again under the restored order. When nothing is found, the window
    // goes back to where it was.
    if (found && at) DBclient.GotoBookmark(at);
    else if (here) DBclient.GotoBookmark(here);
  });
  return found;
}

// Returns -1 when the table is closed or the index name is not in the list.
int TfmClient::SortOrder() const {
  return DBclient.Active() ? SortIndexNames().indexOf(DBclient.IndexName()) : -1;
}

void TfmClient::SortByClick(int order) {
  // Out-of-range orders are ignored.
  if (order < 0 || order >= SortIndexNames().size() || !DBclient.Active()) return;
  if (Editing()) {
    // Changing the order would post the pending row behind the user's back.
    MessageDlg(QString::fromLatin1(kSaveOrCancelFirst), mtWarning, mbOK);
  } else {
    DataGuard([&] {
      const TBookmark here = DBclient.GetBookmark();
      DBclient.setIndexName(SortIndexNames()[order]);
      // The bookmark keeps the same client on screen after the reorder.
      if (here) DBclient.GotoBookmark(here);
    });
  }
  // The checks follow the real index even when the change was refused, so a click made while
  // editing snaps back. An unknown index checks the first order.
  const int now = std::max(0, SortOrder());
  sortGroup_->actions()[now]->setChecked(true);
  toolSortGroup_->actions()[now]->setChecked(true);
}

void TfmClient::Find1Click() {
  if (!DBclient.Active() || Editing()) return;
  const int order = SortOrder();
  // Name order searches with the last-name dialog's three boxes, the third upper-cased, and moves
  // to the nearest match.
  if (order == 2) {
    auto* dlg = CreateForm<TfmFindLastName>(this);
    if (dlg->ShowModal() == mrOk) {
      const QVariantList key = {dlg->Edit1->text(), dlg->Edit2->text(), dlg->Edit3->text().toUpper()};
      DataGuard([&] { DBclient.FindNearest(key); });
    }
    dlg->Free();
  } else {
    QString text;
    // Cancelling the prompt stops the search and leaves the row where it was.
    if (!InputQuery(QStringLiteral("Find"), kFindPrompts.value(order), text)) return;
    if (order == 0) {
      // Client ID order takes only a whole number; text such as 12a is refused with an error.
      const std::optional<int> id = ParseWholeNumber(text);
      if (!id) {
        MessageDlg(QString::fromLatin1(kInvalidSearchValue), mtError, mbOK);
        return;
      }
      DataGuard([&] { DBclient.FindNearest({*id}); });
    } else {
      DataGuard([&] { DBclient.FindNearest({text}); });
    }
  }
  AfterSearch();
}

void TfmClient::PhoneticSearch1Click() {
  if (!DBclient.Active() || Editing()) return;
  auto* dlg = CreateForm<TfmClientSoundex>(this);
  dlg->DatabaseName = DBclient.DatabaseName();
  if (dlg->ShowModal() == mrOk) {
    const TContactKey key = dlg->SelectedKey();
    // The client is found by number. A dependent match only opens the Dependents page and does not
    // select the dependent's row.
    if (!FindClientKeepingOrder(key.ClientID)) {
      MessageDlg(QString::fromLatin1(kInvalidClientID), mtError, mbOK);
    } else {
      AfterSearch();
      if (key.DependentID > 0) ShowCurrentPage(cpDependents);
    }
  }
  dlg->Free();
}

void TfmClient::SetAsDefaultClient1Click() {
  // A new client has no number until it is saved.
  if (!DBclient.Active() || DBclient.IsEmpty() || DBclient.State() == dsInsert || !fmMain || !fmMain->UserIni())
    return;
  // This is the DefaultID that FormShow and the ID label double-click go to.
  fmMain->UserIni()->WriteInteger(QStringLiteral("Defaults"), QStringLiteral("DefaultID"),
                                  DBclientClientID->AsInteger());
}

void TfmClient::IDLabelDblClick() {
  if (Editing() || !DBclient.Active()) return;
  int id = 1;
  if (fmMain && fmMain->UserIni())
    id = fmMain->UserIni()->ReadInteger(QStringLiteral("Defaults"), QStringLiteral("DefaultID"), 1);
  // An id of 0 or less moves nowhere, but AfterSearch still refreshes the caption.
  if (id > 0) FindClientKeepingOrder(id);
  AfterSearch();
}

void TfmClient::PickerBtnClick(int tag) {
  if (!referencePicker() || !DBclient.Active()) return;
  QString item;
  // A cancelled or empty pick changes nothing.
  if (!referencePicker()(this, tag, item) || item.isEmpty()) return;
  DataGuard([&] { ApplyPickedItem(DBclient, tag, item); });
}

void TfmClient::MoveToDependent1Click() {
  if (!moveHandler() || !DBclient.Active() || DBclient.IsEmpty() || Editing()) return;
  // The key of the current row, which is the row to be moved.
  const TContactKey oldKey{DBclientClientID->AsInteger(), int16_t(DBclientDependentID->AsInteger())};
  auto* dlg = CreateForm<TfmClientLookup>(this);
  // The lookup offers only household heads (dependentid 0), excludes the current client, and sorts
  // them by search name.
  dlg->qClient.SQL().clear();
  dlg->qClient.SQL() << QStringLiteral("select * from lclient") << QStringLiteral("where dependentid = 0")
                     << QStringLiteral("and clientid <> :cid") << QStringLiteral("order by searchname");
  dlg->qClient.ParamByName(QStringLiteral("cid"))->setAsInteger(oldKey.ClientID);
  dlg->CustomSql = true;
  // Only an accepted pick with a client number above 0 counts.
  const bool picked = dlg->ShowModal() == mrOk && dlg->ClientID > 0;
  const TContactKey newOwner{dlg->ClientID, dlg->DependentID};
  dlg->Free();
  if (!picked) return;
  if (MessageDlg(QString::fromLatin1(kMoveToDependentQuestion), mtConfirmation, mbYesNo) != mrYes) return;
  // The handler receives the new owner first and the old key second.
  moveHandler()(this, newOwner, oldKey);
}

void GotoContact(int32_t clientId, int16_t dependentId) {
  // Opens the client window through the frame's command when it is not open, and processes events
  // so the opening can finish before fmClient is checked.
  if (fmMain && !ChildIsOpen(fmMain->ClientsEdit)) {
    fmMain->ClientsEditClick();
    ProcessMessages();
  }
  if (fmClient) fmClient->GotoContact(clientId, dependentId);
}

void TfmClient::GotoContact(int32_t clientId, int16_t dependentId) {
  // While a row is pending no other client is found, but the window is still brought forward.
  if (Editing()) {
    MessageDlg(QString::fromLatin1(kSaveOrCancelFirst), mtWarning, mbOK);
  } else {
    FindClientKeepingOrder(clientId);
  }
  if (QMdiSubWindow* s = MdiChild()) {
    s->showNormal();
    if (s->mdiArea()) s->mdiArea()->setActiveSubWindow(s);
  }
  raise();
  // A dependent ID of 1 or more opens the Dependents page and moves DBdepend to that dependent.
  if (dependentId >= 1 && !Editing()) {
    ShowCurrentPage(cpDependents);
    DataGuard([&] { DBdepend.Locate(QStringLiteral("ClientID;DependentID"), {clientId, dependentId}); });
    // The list row whose column 0 holds the dependent ID is selected; the first row is selected
    // when none matches.
    int row = 0;
    for (int r = 0; r < DependentList->rowCount(); ++r)
      if (DependentList->item(r, 0)->text().toInt() == dependentId) row = r;
    if (DependentList->rowCount() > 0) DependentList->selectRow(row);
  } else if (!Editing()) {
    ShowCurrentPage(cpGeneral);
  }
  UpdateCaption();
  ProcessMessages();
}

// Returns whether the client was found. It refuses while a row is pending, and unlike GotoContact
// it selects no list row.
bool TfmClient::ShowContact(int32_t clientId, int16_t dependentId) {
  if (Editing()) {
    MessageDlg(QString::fromLatin1(kSaveOrCancelFirst), mtWarning, mbOK);
    return false;
  }
  const bool found = FindClientKeepingOrder(clientId);
  if (QMdiSubWindow* s = MdiChild()) {
    s->showNormal();
    if (s->mdiArea()) s->mdiArea()->setActiveSubWindow(s);
  }
  if (dependentId >= 1) {
    ShowCurrentPage(cpDependents);
    DataGuard([&] { DBdepend.Locate(QStringLiteral("ClientID;DependentID"), {clientId, dependentId}); });
  } else {
    ShowCurrentPage(cpGeneral);
  }
  UpdateCaption();
  return found;
}

// ------------------------------------------------------------------ commands, menus, panels

void TfmClient::runCommand(const QString& name) {
  QAction* a = Action(name);
  // A disabled item does nothing, so shortcuts and tool buttons follow the same enabled states as
  // the menus.
  if (a && !a->isEnabled()) return;
  if (name == QLatin1String("Find1")) return Find1Click();
  if (name == QLatin1String("PhoneticSearch1")) return PhoneticSearch1Click();
  if (name == QLatin1String("SetAsDefaultClient1")) return SetAsDefaultClient1Click();
  if (name == QLatin1String("MoveToDependent1")) return MoveToDependent1Click();
  // The Product Control Center also needs the frame's permission.
  if (name == QLatin1String("ProductControlCenter1") && fmMain && !fmMain->ProductCenterAllowed()) return;
  auto it = commandHandlers().find(name);
  if (it == commandHandlers().end()) return;
  // The handler is copied out of the registry, so a call that re-registers or removes the name
  // leaves the running copy intact.
  TClientWindowCommand handler = it->second;
  DataGuard([&] { handler(*this); });
}

void TfmClient::mergeMenus(bool merge) {
  // mergedBar_ prevents inserting the menus twice, and makes sure removal is done on the bar they
  // were added to.
  if (merge) {
    if (!fmMain || mergedBar_) return;
    QMenuBar* bar = fmMain->menuBar();
    QMenu* window = fmMain->Menu(QStringLiteral("Window1"));
    // The menus go in before the frame's Window menu, or at the end of the bar when there is none.
    bar->insertMenu(window ? window->menuAction() : nullptr, ClientsMenu);
    bar->insertMenu(window ? window->menuAction() : nullptr, ActivityMenu);
    mergedBar_ = bar;
  } else if (mergedBar_) {
    mergedBar_->removeAction(ClientsMenu->menuAction());
    mergedBar_->removeAction(ActivityMenu->menuAction());
    mergedBar_ = nullptr;
  }
}

// Called from FormShow so the panel recomputes its size and the buttons get their shares.
void TfmClient::ToolPanelResize() {
  // The layout gives each of the 14 buttons an equal share of the height.
  ToolPanel->updateGeometry();
}

void TfmClient::PanelDblClick() {
  // The new scaling takes effect only after the window is closed and opened again, as the message
  // tells the user.
  AskSharedScaling(storage_, {PanelGeneral, PanelMore}, QString::fromLatin1(kScalingCloseAndReopen));
}

bool TfmClient::eventFilter(QObject* watched, QEvent* e) {
  // Double-clicks on the ID label and on the two field panels are consumed here; every other event
  // goes on to the form.
  if (e->type() == QEvent::MouseButtonDblClick) {
    if (watched == IDLabel) {
      IDLabelDblClick();
      return true;
    }
    if (watched == PanelGeneral || watched == PanelMore) {
      PanelDblClick();
      return true;
    }
  }
  return TForm::eventFilter(watched, e);
}

/*
 * Edits the rows of a mass-mailing list table, with one list open at a time in DBlead, shown
 * through DSlead. The General page binds data-aware edits to the row's columns, the Notes page
 * edits the row's Comments as rich text, and List View shows a read-only grid with an incremental
 * search. A change to the notes puts the row in edit, and Save posts it; BeforePost copies
 * modified notes into Comments, and DSlead's signals reload the notes and button states as the row
 * or its state changes. Menus and tool buttons open, create, close and delete lists, change the
 * sort index, open map pages, dial phones, and hand one row or all rows to CopyLeadToClient.
 * FormCreate opens the zip table and restores the kept layout, sort and last list; FormClose
 * cancels any edit and closes both tables.
 */
#include "correspondence/mailing/lead_edit_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "clients/contact_key.h"
#include "clients/lookup/client_lookup.h"
#include "core/helpers/date_helpers.h"
#include "core/main/main_window.h"
#include "correspondence/dialer/dial_string.h"
#include "correspondence/dialer/dialer_form.h"
#include "correspondence/mailing/lead_convert.h"
#include "correspondence/mailing/lead_reports_window.h"
#include "correspondence/mailing/list_export.h"
#include "correspondence/mailing/list_import.h"
#include "core/dialogs/progress_window.h"
#include "correspondence/mailing/mass_mail_table.h"
#include "platform/db/db_error.h"
#include "platform/format/format.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/control_scaling.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/control_names.h"
#include "platform/ui/dialogs.h"
#include "platform/richtext/notes_view_storage.h"
#include "platform/ui/form_storage.h"
#include "platform/ui/timer_list.h"
#include "platform/win/paths.h"

// Cleared by the destructor when it points at the window being destroyed.
TfmLeadEdit* fmLeadEdit = nullptr;
// Optional hook that returns a tag for the tag button; with none set the button does nothing.
std::function<QString(QWidget*)> TfmLeadEdit::PickTag;

namespace {

constexpr int kHelpContext = 1500;
// Shown by needList whenever a command needs an open list.
const char* const kNoList = "Choose File | Open or New From Menu";
// Hosts of the map commands (the paths and keys are fixed by the pages).
const char* const kMapHost = "https://www.mapquest.com";
const char* const kDirectoryHost = "https://www.whitepages.com";

// Parallel arrays indexed by sort item 0 to 3. The empty index name is the order that FindBtnClick
// and SearchEditChange search by integer ID.
const char* const kSortCaptions[] = {"&Record ID", "&Company", "&Name", "&Zip Code"};
const char* const kSortIndexes[] = {"", "ByCompany", "ByName", "ByZipCode"};


// A URL query value: kept readable, but an address can add no parameter.
QString Q(const QString& v) { return QString::fromLatin1(QUrl::toPercentEncoding(v, " ")).replace(' ', '+'); }

// The "Find" dialog of the name order: last name, first name, middle initial.
class TfmFindName : public TForm {
 public:
  explicit TfmFindName(QWidget* owner) : TForm(owner) {
    setObjectName(QStringLiteral("fmFindLastName"));
    SetCaption(QStringLiteral("Find"));
    auto* form = new QFormLayout(this);
    Edit1 = Named(new QLineEdit(this), "Edit1", "Last Name");
    Edit2 = Named(new QLineEdit(this), "Edit2", "First Name");
    Edit3 = Named(new QLineEdit(this), "Edit3", "MI");
    Edit3->setMaxLength(1);
    form->addRow(QStringLiteral("&Last Name"), Edit1);
    form->addRow(QStringLiteral("&First Name"), Edit2);
    form->addRow(QStringLiteral("&MI"), Edit3);
    auto* row = new QHBoxLayout;
    row->addWidget(Named(MakeModalButton(this, QStringLiteral("&OK"), mrOk, true), "OKBtn", "OK"));
    row->addWidget(Named(MakeModalButton(this, QStringLiteral("&Cancel"), mrCancel, false, true), "CancelBtn", "Cancel"));
    form->addRow(row);
  }
  QLineEdit *Edit1, *Edit2, *Edit3;
};

}  // namespace

// Builds the menus, tool bar, three tabs and row-button panel, then wires DBlead's events and
// DSlead's signals. No table is opened here; FormCreate does that.
TfmLeadEdit::TfmLeadEdit(QWidget* owner) : TForm(owner) {
  setObjectName(QStringLiteral("fmLeadEdit"));
  SetCaption(QStringLiteral("Mass Mailing Information"));
  HelpContext = kHelpContext;
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(2, 2, 2, 2);

  // --- menu
  MenuBar = new QMenuBar(this);
  // Keeps the menu bar inside the window on platforms that would otherwise move it to a global
  // menu bar.
  MenuBar->setNativeMenuBar(false);
  MassMailingMenu = MenuBar->addMenu(QStringLiteral("&Mass Mailing Menu"));
  auto item = [this](QMenu* menu, const char* name, const QString& caption, const QString& hint,
                     const QString& shortcut, std::function<void()> f) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    a->setStatusTip(hint);
    a->setToolTip(hint);
    if (!shortcut.isEmpty()) a->setShortcut(QKeySequence(shortcut));
    // An item without a handler is created but left unconnected.
    if (f) connect(a, &QAction::triggered, this, std::move(f));
    return a;
  };
  New1 = item(MassMailingMenu, "New1", "&New...", "Create a new/empty Mass Mailing file", "Ctrl+N", [this] { New1Click(); });
  Open1 = item(MassMailingMenu, "Open1", "&Open...", "Open an existing Mass Mailing file", "Ctrl+O", [this] { Open1Click(); });
  Close1 = item(MassMailingMenu, "Close1", "&Close", "Close the current Mass Mailing file", "", [this] { Close1Click(); });
  Delete1 = item(MassMailingMenu, "Delete1", "&Delete", "Select Mass Mailing files to delete", "", [this] { Delete1Click(); });
  MassMailingMenu->addSeparator();
  // Outputs, exchange files and conversion into clients come with their own
  // windows; until then their commands stay disabled.
  item(MassMailingMenu, "CopyAsNewClients1", "Copy &As New Clients...", "Copy all Mass Mailing to Clients file as new clients",
       "", [this] { CopyAllToClient1Click(); });
  // Runs the import-layout dialog modally with Tag 0; the unique_ptr deletes it when the lambda
  // returns.
  item(MassMailingMenu, "ImportUtility1", "Import &Utility", "", "", [this] {
    std::unique_ptr<TfmSchemaMain> dlg(CreateForm<TfmSchemaMain>(this));
    dlg->Tag = 0;
    dlg->ShowModal();
  });
  item(MassMailingMenu, "Import1", "&Import...", "Import names from ASCII Fixed / Varying file", "",
       [this] { ImportCommand(); });
  item(MassMailingMenu, "Export1", "&Export...", "Export To ASCII Comma Delimited file", "", [this] {
    // Exports the open list, passing its table name.
    if (needList()) ExportListCommand(this, DBlead.TableName());
  });
  QMenu* sortMenu = MassMailingMenu->addMenu(QStringLiteral("Sort &By"));
  sortMenu->setObjectName(QStringLiteral("SortBy1"));
  QMenu* printMenu = MassMailingMenu->addMenu(QStringLiteral("&Print"));
  printMenu->setObjectName(QStringLiteral("Print1"));
  {
    static const char* names[] = {"Reports1", "MailMerge1", "Labels1", "Envelopes1", "FaxMerge1"};
    static const char* captions[] = {"&Reports", "&Mail Merge", "&Labels", "&Envelopes", "&Fax Merge"};
    // Output numbers 0 to 4 follow the captions' order; ListOutputClick passes them to the reports
    // dialog as its Tag.
    for (int output = 0; output < 5; ++output) {
      QAction* a = printMenu->addAction(QLatin1String(captions[output]));
      a->setObjectName(QLatin1String(names[output]));
      connect(a, &QAction::triggered, this, [this, output] { ListOutputClick(output); });
      PrintItems[output] = a;
    }
    // The fax merge is a service-mode command.
    PrintItems[4]->setEnabled(fmMain && QFileInfo::exists(PathMap::matchCase(fmMain->SystemDir() + QStringLiteral("/RADAV.INI"))));
  }
  MassMailingMenu->addSeparator();
  Exit1 = item(MassMailingMenu, "Exit1", "E&xit Mass Mailing", "Close the Mass Mailing window", "", [this] { Close(); });
  lay->setMenuBar(MenuBar);

  // --- tool bar
  auto* tools = new QToolBar(this);
  tools->setObjectName(QStringLiteral("ToolBar1"));
  // A tool action without a handler is disabled rather than left to do nothing.
  auto tool = [&](const char* name, const QString& caption, std::function<void()> f) {
    QAction* a = tools->addAction(caption);
    a->setObjectName(QLatin1String(name));
    if (f) connect(a, &QAction::triggered, this, std::move(f));
    else a->setEnabled(false);
    return a;
  };
  tool("NewSBtn", QStringLiteral("New"), [this] { New1Click(); });
  tool("OpenSBtn", QStringLiteral("Open"), [this] { Open1Click(); });
  QAction* closeFile = tool("CloseFileSBtn", QStringLiteral("Close"), [this] { Close1Click(); });
  tool("DeleteFileSBtn", QStringLiteral("Delete"), [this] { Delete1Click(); });
  QAction* closeWindow = tool("CloseSBtn", QStringLiteral("&Close"), [this] { Close(); });
  // Two buttons are called Close: a screen reader tells them apart by these.
  tools->widgetForAction(closeFile)->setAccessibleDescription(QStringLiteral("Close the current Mass Mailing file"));
  tools->widgetForAction(closeWindow)->setAccessibleDescription(QStringLiteral("Close the Mass Mailing window"));
  tools->addSeparator();
  {
    int output = 0;
    for (const char* n : {"Reports", "Mail Merge", "Labels", "Envelopes"}) {
      // The object name is built from the caption with its spaces removed, so "Mail Merge" gives
      // "MailMergeSBtn". Output numbers 0 to 3 match the first four items of the Print menu.
      tool(QString(QLatin1String(n)).remove(' ').append("SBtn").toLatin1().constData(), QLatin1String(n),
           [this, output] { ListOutputClick(output); });
      ++output;
    }
  }
  tool("CopyAllToNewClientsSBtn", QStringLiteral("Copy All To New Clients"), [this] { CopyAllToClient1Click(); });
  SortMenuRxSBtn = Named(new QToolButton(tools), "SortMenuRxSBtn", "Change Sort Order");
  SortMenuRxSBtn->setToolTip(QStringLiteral("Change Sort Order"));
  SortMenuRxSBtn->setPopupMode(QToolButton::InstantPopup);
  auto* sortPopup = new QMenu(SortMenuRxSBtn);
  SortMenuRxSBtn->setMenu(sortPopup);
  tools->addWidget(SortMenuRxSBtn);
  // Each sort order gets a checkable item in both the Sort By menu (m = 0) and the tool button's
  // popup (m = 1). SortItems[m][i] keeps both, so SortBy and storage can check the pair together.
  for (int i = 0; i < 4; ++i) {
    for (int m = 0; m < 2; ++m) {
      QAction* a = (m == 0 ? sortMenu : sortPopup)->addAction(QLatin1String(kSortCaptions[i]));
      a->setObjectName(QStringLiteral("Sort%1_%2").arg(m).arg(i));
      a->setCheckable(true);
      connect(a, &QAction::triggered, this, [this, i] { SortBy(i); });
      SortItems[m][i] = a;
    }
  }
  // The name order is shown as the starting choice, in both menus and on the button.
  SortItems[0][2]->setChecked(true);
  SortItems[1][2]->setChecked(true);
  SortMenuRxSBtn->setText(QStringLiteral("ByName"));
  MapSBtn = Named(new QToolButton(tools), "MapSBtn", "Maps");
  MapSBtn->setText(QStringLiteral("Maps"));
  MapSBtn->setPopupMode(QToolButton::InstantPopup);
  auto* mapMenu = new QMenu(MapSBtn);
  RouteMap1 = item(mapMenu, "RouteMap1", "&Route Map (Agent Setup to Client)", "", "", [this] { RouteMap1Click(); });
  AreaMap1 = item(mapMenu, "AreaMap1", "&Area Map (location of client)", "", "", [this] { AreaMap1Click(); });
  FindAddress1 = item(mapMenu, "FindAddress1", "&Find Address Using Telephone Number", "", "", [this] { FindAddress1Click(); });
  MapSBtn->setMenu(mapMenu);
  tools->addWidget(MapSBtn);
  lay->addWidget(tools);

  // --- tabs
  PageControl1 = Named(new QTabWidget(this), "PageControl1", "Pages");
  lay->addWidget(PageControl1, 1);

  PanelGeneral = Named(new QWidget, "PanelGeneral", "1 General");
  auto* general = new QVBoxLayout(PanelGeneral);
  auto* fields = new QGridLayout;
  general->addLayout(fields);
  int row = 0;
  // Each bound edit puts its buddy label in grid column col*2 of the current row and the edit in
  // col*2+1, spanning span columns. col 1 places the label in column 2 and the edit in column 3.
  auto edit = [&](const char* name, const char* field, const QString& caption, int col, int span = 1) {
    auto* e = Named(new TDBEdit(PanelGeneral), name, caption);
    e->setDataSource(&DSlead);
    e->setDataField(QLatin1String(field));
    auto* l = new QLabel(caption, PanelGeneral);
    l->setBuddy(e);
    fields->addWidget(l, row, col * 2);
    fields->addWidget(e, row, col * 2 + 1, 1, span);
    return e;
  };
  db_last_name = edit("db_last_name", "LastName", "NAME (last)", 0);
  db_first_name = edit("db_first_name", "FirstName", "(first)", 1);
  db_mi = edit("db_mi", "MI", "(mi)", 2);
  ++row;
  db_title = edit("db_title", "Title", "Title", 0);
  db_title->setToolTip(QStringLiteral("Example: Mr. Mrs. Ms., etc..."));
  db_greeting = edit("db_greeting", "Greeting", "Greeting", 1, 3);
  db_greeting->setToolTip(QStringLiteral("Informal Name [i.e. Bob, If first name is Robert]"));
  ++row;
  db_company = edit("db_company", "Company", "Company", 0, 5);
  db_company->setToolTip(QStringLiteral("Place of employment"));
  ++row;
  db_address1 = edit("db_address1", "Address1", "Address 1", 0, 5);
  ++row;
  db_address2 = edit("db_address2", "Address2", "Address 2", 0, 5);
  ++row;
  db_city = edit("db_city", "City", "City", 0);
  // The city control accepts at most 15 characters.
  db_city->setMaxLength(15);
  db_state = edit("db_state", "State", "State", 1);
  db_zip_code = edit("db_zip_code", "ZipCode", "Zip", 2);
  ++row;
  db_plus_four = edit("db_plus_four", "PlusFour", "+4", 2);
  db_phone_home = edit("db_phone_home", "PhoneHome", "Home Phone", 0);
  DialHomeBtn = Named(new QPushButton(QStringLiteral("Dial"), PanelGeneral), "DialHomeBtn", "Dial Home Phone");
  DialHomeBtn->setToolTip(QStringLiteral("Dial Home Phone"));
  // The dial buttons sit in grid column 2, beside the phone edit of their row.
  fields->addWidget(DialHomeBtn, row, 2);
  ++row;
  db_phone_office = edit("db_phone_office", "PhoneOffice", "Office Phone", 0);
  DialOfficeBtn = Named(new QPushButton(QStringLiteral("Dial"), PanelGeneral), "DialOfficeBtn", "Dial Office");
  DialOfficeBtn->setToolTip(QStringLiteral("Dial Office"));
  fields->addWidget(DialOfficeBtn, row, 2);
  db_phone_fax = edit("db_phone_fax", "PhoneFax", "Fax", 2);
  ++row;
  db_email = edit("db_email", "Email", "E-Mail", 0, 3);
  db_ssn = edit("db_ssn", "SSN", "Soc. Sec. #", 2);
  ++row;
  db_dob = Named(new TDBDateEdit(PanelGeneral), "db_dob", "Birth Date");
  db_dob->setDataSource(&DSlead);
  db_dob->setDataField(QStringLiteral("DOB"));
  db_dob->setToolTip(QStringLiteral("Enter as m/d/yyyy"));
  auto* dobLabel = new QLabel(QStringLiteral("Birth Date"), PanelGeneral);
  dobLabel->setBuddy(db_dob);
  fields->addWidget(dobLabel, row, 0);
  fields->addWidget(db_dob, row, 1);
  db_age = Named(new TDBText(PanelGeneral), "db_age", "Age");
  db_age->setDataSource(&DSlead);
  // Shows the calculated age that OnCalcFields fills for each row.
  db_age->setDataField(QStringLiteral("Calc_aged"));
  auto* ageLabel = new QLabel(QStringLiteral("Age"), PanelGeneral);
  ageLabel->setBuddy(db_age);
  fields->addWidget(ageLabel, row, 2);
  fields->addWidget(db_age, row, 3);
  ++row;
  db_tag = edit("db_tag", "Tag", "Tag", 0, 3);
  db_tag->setToolTip(QStringLiteral("Press F1 for help on tags"));
  db_tag->setProperty("HelpContext", 1021);
  TagBtn = Named(new QPushButton(QStringLiteral("..."), PanelGeneral), "TagBtn", "Tag");
  fields->addWidget(TagBtn, row, 4);
  db_client_id = Named(new TDBText(PanelGeneral), "db_client_id", "Record ID");
  db_client_id->setDataSource(&DSlead);
  db_client_id->setDataField(QStringLiteral("ClientID"));
  auto* idLabel = new QLabel(QStringLiteral("Record ID"), PanelGeneral);
  idLabel->setBuddy(db_client_id);
  fields->addWidget(idLabel, row, 5);
  fields->addWidget(db_client_id, row, 6);
  general->addStretch();
  // Filtered for double clicks, which open the page's scaling dialog.
  PanelGeneral->installEventFilter(this);
  PageControl1->addTab(PanelGeneral, QStringLiteral("&1 General"));

  NotesPanel = Named(new TRichEditPanel, "NotesPanel", "2 Notes");
  PageControl1->addTab(NotesPanel, QStringLiteral("&2 Notes"));
  // The list row's notes: its category, merge fields from the list row, no
  // tab dialog, and Save and Cancel of the row on the notes' tool panel.
  NotesPanel->Category = QStringLiteral("MassMailingNotes");
  // Merge fields in the notes take their values from DBlead's current row.
  NotesPanel->setMergeRow(&DBlead, TMergeRowKind::ListRow);
  NotesPanel->Command(QStringLiteral("FormatTabs1"))->setVisible(false);
  auto notesTool = [this](const char* name, const QString& hint, void (TfmLeadEdit::*click)()) {
    QAction* a = new QAction(hint, NotesPanel->WPToolPanel1);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(hint);
    // Save and Cancel are placed in front of the panel's Undo action on its tool bar.
    NotesPanel->WPToolPanel1->insertAction(NotesPanel->UndoAction, a);
    if (QWidget* w = NotesPanel->WPToolPanel1->widgetForAction(a)) {
      w->setObjectName(QLatin1String(name));
      w->setAccessibleName(hint);
    }
    // Runs the form's row command through the member pointer, then returns focus to the notes.
    connect(a, &QAction::triggered, this, [this, click] {
      (this->*click)();
      NotesPanel->WPT->setFocus();
    });
    return a;
  };
  NotesSaveBtn = notesTool("SaveWPToolButton", QStringLiteral("Save Changes"), &TfmLeadEdit::SaveBtnClick);
  NotesCancelBtn = notesTool("CancelWPToolButton", QStringLiteral("Cancel Changes"), &TfmLeadEdit::CancelBtnClick);

  auto* listView = Named(new QWidget, "TabListView", "3 List View");
  auto* lv = new QVBoxLayout(listView);
  auto* search = new QHBoxLayout;
  auto* searchLabel = new QLabel(QStringLiteral("Search &Value"), listView);
  SearchEdit = Named(new QLineEdit(listView), "SearchEdit", "Search Value");
  SearchEdit->setToolTip(QStringLiteral("Enter a value to search for"));
  searchLabel->setBuddy(SearchEdit);
  search->addWidget(searchLabel);
  search->addWidget(SearchEdit, 1);
  lv->addLayout(search);
  DBGrid1 = Named(new TDBGrid(listView), "DBGrid1", "List");
  DBGrid1->setDataSource(&DSlead);
  // Read-only: rows are edited only on the General and Notes pages.
  DBGrid1->setReadOnly(true);
  // Filtered for Ctrl+Delete, which deletes the grid's row after confirmation.
  DBGrid1->installEventFilter(this);
  lv->addWidget(DBGrid1, 1);
  PageControl1->addTab(listView, QStringLiteral("&3 List View"));

  // --- row buttons, laid out by their panel's width
  PanelButtons = new QWidget(this);
  PanelButtons->setObjectName(QStringLiteral("PanelButtons"));
  // layoutRowButtons places the buttons by hand, so the panel needs a minimum height of its own.
  PanelButtons->setMinimumHeight(28);
  PanelButtons->installEventFilter(this);
  const std::pair<const char*, const char*> buttons[] = {
      {"AddBtn", "&Add"},   {"DeleteBtn", "&Delete"}, {"FirstBtn", "Fi&rst"},   {"NextBtn", "&Next"},
      {"PriorBtn", "&Prior"}, {"LastBtn", "&Last"},   {"FindBtn", "&Find"},     {"ClientBtn", "Clien&t"},
      {"SaveBtn", "&Save"}, {"CancelBtn", "&Cancel"}, {"HelpBtn", "Help"}};
  // Order matters: the indexes below and the eleven equal widths in layoutRowButtons rely on these
  // eleven entries.
  for (auto [name, caption] : buttons)
    RowButtons << Named(new QPushButton(QLatin1String(caption), PanelButtons), name, QLatin1String(caption));
  AddBtn = RowButtons[0];
  DeleteBtn = RowButtons[1];
  FirstBtn = RowButtons[2];
  NextBtn = RowButtons[3];
  PriorBtn = RowButtons[4];
  LastBtn = RowButtons[5];
  FindBtn = RowButtons[6];
  ClientBtn = RowButtons[7];
  SaveBtn = RowButtons[8];
  CancelBtn = RowButtons[9];
  HelpBtn = RowButtons[10];
  lay->addWidget(PanelButtons);

  connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
  connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
  connect(FirstBtn, &QPushButton::clicked, this, [this] { FirstBtnClick(); });
  connect(NextBtn, &QPushButton::clicked, this, [this] { NextBtnClick(); });
  connect(PriorBtn, &QPushButton::clicked, this, [this] { PriorBtnClick(); });
  connect(LastBtn, &QPushButton::clicked, this, [this] { LastBtnClick(); });
  connect(FindBtn, &QPushButton::clicked, this, [this] { FindBtnClick(); });
  connect(ClientBtn, &QPushButton::clicked, this, [this] { XferToClientClick(); });
  connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
  connect(HelpBtn, &QPushButton::clicked, this, [] { InvokeHelp(kHelpContext); });
  connect(TagBtn, &QPushButton::clicked, this, [this] { TagBtnClick(); });
  connect(DialHomeBtn, &QPushButton::clicked, this, [this] { DialHomeBtnClick(); });
  connect(DialOfficeBtn, &QPushButton::clicked, this, [this] { DialOfficeBtnClick(); });
  connect(SearchEdit, &QLineEdit::textChanged, this, [this](const QString& t) { SearchEditChange(t); });

  // Tab changes: List View only with a list open and no row being edited.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
    // The last tab that was allowed, shared by every call of this handler. A refused switch to
    // List View goes back to it, or to General if it was List View. The blocker keeps that forced
    // switch from running this handler again.
    static int previous = 0;
    if (index == 2 && (!DBlead.Active() || DBlead.State() == dsEdit || DBlead.State() == dsInsert)) {
      QSignalBlocker block(PageControl1);
      PageControl1->setCurrentIndex(previous == 2 ? 0 : previous);
      return;
    }
    previous = index;
    // List View hides the row buttons, because its grid is browse-only.
    PanelButtons->setVisible(index != 2);
    if (index == 0) db_last_name->setFocus();
    if (index == 1) NotesPanel->WPT->setFocus();
    if (index == 2) {
      moveKeyColumnsFirst();
      SearchEdit->setFocus();
    }
  });

  // The list's table.
  DBlead.setDatabaseName(QString::fromLatin1(kMassMailDatabase));
  // The age from the birth date, computed for the row as it is read.
  DBlead.AddCalcField(QStringLiteral("Calc_aged"), ftFloat);
  DSlead.setDataSet(&DBlead);
  // Labels, masks, formats and grid columns are applied after every open, once the list's fields
  // exist.
  DBlead.AfterOpen = [this](TDataSet&) { setFieldLook(); };
  DBlead.OnCalcFields = [](TDataSet& ds) {
    // Age stays 0 for an empty or invalid birth date; otherwise it is the years from the birth
    // date to today.
    double age = 0;
    TField* dob = ds.FieldByName(QStringLiteral("DOB"));
    if (!dob->IsNull() && dob->AsDate().isValid())
      age = AgeInYears(QDateToDateTime(QDate::currentDate()), QDateToDateTime(dob->AsDate()));
    ds.FieldByName(QStringLiteral("Calc_aged"))->setAsFloat(age);
  };
  // Modified notes are copied into Comments just before every post, whichever command posts.
  DBlead.BeforePost = [this](TDataSet&) { storeNotes(); };
  // Reloads the notes when the row moves or the data set changes; loadNotes skips this during
  // edit, so notes being typed are kept.
  connect(&DSlead, &TDataSource::scrolled, this, [this] { loadNotes(); });
  connect(&DSlead, &TDataSource::dataSetChanged, this, [this] { loadNotes(); });
  connect(&DSlead, &TDataSource::stateChanged, this, [this] {
    updateButtons();
    // Back in browse after a post or cancel, the notes are reloaded from the row, so a cancel also
    // drops unsaved notes.
    if (DBlead.State() == dsBrowse) loadNotes();
  });
  connect(NotesPanel, &TRichEditPanel::modificationChanged, this, [this](bool modified) {
    // The first change to the notes of a browsed, non-empty row puts that row in edit, so Save and
    // Cancel apply to it. Changes made by loadNotes itself are ignored through loadingNotes_.
    if (!modified || loadingNotes_ || !DBlead.Active() || DBlead.State() != dsBrowse || DBlead.IsEmpty()) return;
    try {
      DBlead.Edit();
    } catch (const EDatabaseError& e) {
      MessageDlg(e.Message(), mtError, mbOK);
    }
  });
  // The controls write what was typed when they are left: a first name
  // written into a new row gives the greeting, a changed zip code fills city
  // and state from the zip-code table.
  connect(&DSlead, &TDataSource::dataChanged, this, [this](TField* field) {
    if (!field || !DBlead.Active()) return;
    // Greeting is copied from FirstName only for a row being inserted, so changing the first name
    // of a stored row keeps its greeting.
    if (field->FieldName().compare(QLatin1String("FirstName"), Qt::CaseInsensitive) == 0 &&
        DBlead.State() == dsInsert)
      DBlead.FieldByName(QStringLiteral("Greeting"))->setAsString(field->AsString());
    if (field->FieldName().compare(QLatin1String("ZipCode"), Qt::CaseInsensitive) == 0) zipChanged();
  });
  resize(760, 560);
}

TfmLeadEdit::~TfmLeadEdit() {
  // Clears the global pointer only when it refers to this window.
  if (fmLeadEdit == this) fmLeadEdit = nullptr;
}

void TfmLeadEdit::FormCreate() {
  try {
    DBzip.Open();
  } catch (const EDatabaseError&) {
    // Without the zip-code table the lookup simply finds nothing.
  }
  // The caption set in the constructor; updateCaption appends the list name to it.
  BaseCaption = Caption();
  if (fmMain && fmMain->UserIni())
    NotesPanel->documentFolder = PathMap::toLocal(
        fmMain->UserIni()->ReadString(QStringLiteral("Directories"), QStringLiteral("Document"), QString()));
  if (fmMain && fmMain->RxTimerList1)
    NotesPanel->takeOverTimer(fmMain->RxTimerList1->Find(QStringLiteral("MMNotesSBTimer")), this);
  // What the window keeps: the notes' view, the General page's scaling,
  // the sort order (both sort menus and the sort button follow it), the
  // open list with that order and the grid's columns. The row buttons'
  // panel is as high as its buttons.
  FormStorage1 = new TFormStorage(this, QStringLiteral("MassMailingWindow"));
  KeepNotesView(*FormStorage1, NotesPanel, QStringLiteral("Notes"));
  FormStorage1->KeepScaling(PanelGeneral);
  // The group makes the Sort By items exclusive, and storage keeps the choice under SortItem.
  auto* sortGroup = new QActionGroup(this);
  for (int i = 0; i < 4; ++i) sortGroup->addAction(SortItems[0][i]);
  FormStorage1->Keep(
      TKept::Choice, QStringLiteral("SortItem"), sortGroup,
      [this](TFormStorage& st) {
        st.WriteInteger(QStringLiteral("SortItem"), sortItem_);
        st.WriteString(QStringLiteral("IndexName"), DBlead.IndexName());
      },
      [this](TFormStorage& st) {
        // A stored value outside 0 to 3 is clamped, so 7 becomes 3; a missing key keeps the
        // current sortItem_.
        sortItem_ = qBound(0, st.ReadInteger(QStringLiteral("SortItem"), sortItem_), 3);
        for (int m = 0; m < 2; ++m)
          for (int i = 0; i < 4; ++i) SortItems[m][i]->setChecked(i == sortItem_);
        // The button shows the index name, or "Record ID" for item 0, whose index name is empty.
        SortMenuRxSBtn->setText(sortItem_ == 0 ? QStringLiteral("Record ID") : QLatin1String(kSortIndexes[sortItem_]));
      });
  FormStorage1->Keep(
      TKept::Choice, QStringLiteral("TableName"), findChild<QAction*>(QStringLiteral("Open1")),
      [this](TFormStorage& st) { st.WriteString(QStringLiteral("TableName"), DBlead.Active() ? DBlead.TableName() : QString()); },
      [this](TFormStorage& st) {
        const QString stored = st.ReadString(QStringLiteral("TableName"));
        // An empty stored name leaves no list open. A list that no longer opens is reset to no
        // list and reported.
        if (stored.isEmpty()) return;
        try {
          DBlead.setTableName(stored);
          DBlead.setIndexName(QLatin1String(kSortIndexes[sortItem_]));
          DBlead.Open();
        } catch (const EDatabaseError&) {
          DBlead.Close();
          DBlead.setTableName(QString());
          MessageDlg(QStringLiteral("Unable To Open Previous File"), mtWarning, mbOK);
        }
        updateCaption();
      });
  FormStorage1->KeepColumns(DBGrid1);
  // The window starts on General.
  PageControl1->setCurrentIndex(0);
  updateButtons();
}

void TfmLeadEdit::FormShow() {
  // Nothing to restore when FormCreate has not made the storage yet.
  if (!FormStorage1) return;
  FormStorage1->RestorePlacement();
  updateButtons();
}

void TfmLeadEdit::FormActivate() {
  if (fmMain && fmMain->RxTimerList1)
    if (TTimerEvent* ev = fmMain->RxTimerList1->Find(QStringLiteral("MMNotesSBTimer"))) ev->SetEnabled(true);
}

void TfmLeadEdit::FormDeactivate() {
  if (fmMain && fmMain->RxTimerList1)
    if (TTimerEvent* ev = fmMain->RxTimerList1->Find(QStringLiteral("MMNotesSBTimer"))) ev->SetEnabled(false);
}

void TfmLeadEdit::FormClose(TCloseAction& action) {
  Q_UNUSED(action);
  if (FormStorage1) {
    FormStorage1->SavePlacement();
  }
  // Unsaved row changes are dropped on close, not posted.
  if (DBlead.State() == dsEdit || DBlead.State() == dsInsert) DBlead.Cancel();
  DBlead.Close();
  DBzip.Close();
  if (fmMain && fmMain->RxTimerList1)
    if (TTimerEvent* ev = fmMain->RxTimerList1->Find(QStringLiteral("MMNotesSBTimer"))) ev->SetEnabled(false);
}

// --- lists ---------------------------------------------------------------------

bool TfmLeadEdit::needList() const {
  // True with an open list; otherwise the hint is shown and false is returned.
  if (DBlead.Active()) return true;
  MessageDlg(QLatin1String(kNoList), mtWarning, mbOK);
  return false;
}

void TfmLeadEdit::updateCaption() {
  // With list LEADS open the caption reads "Mass Mailing Information - LEADS"; with none it is the
  // base caption alone.
  SetCaption(DBlead.Active() ? BaseCaption + QStringLiteral(" - ") + DBlead.TableName() : BaseCaption);
}

// Closes the current list first, so a failed open leaves no list open at all rather than the
// previous one. Returns whether the new list is open.
bool TfmLeadEdit::OpenList(const QString& name) {
  const QString previous = DBlead.TableName();
  try {
    DBlead.Close();
    DBlead.setTableName(name);
    DBlead.setIndexName(QLatin1String(kSortIndexes[sortItem_]));
    DBlead.Open();
    // Starts on the first row in the chosen order.
    DBlead.First();
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    DBlead.Close();
    DBlead.setTableName(QString());
  }
  Q_UNUSED(previous);
  updateCaption();
  updateButtons();
  return DBlead.Active();
}

void TfmLeadEdit::New1Click() {
  QString name;
  if (!AskMassMailTableName(name)) return;
  bool failed;
  {
    TBusyCursor busy;
    // The busy cursor lasts only for the table creation. A true result stops here, before the list
    // is opened.
    failed = CreateMassMailTable(name, this);
  }
  if (failed) return;
  if (!OpenList(name)) return;
  // A new list starts with its first row in insert.
  AddBtnClick();
}

void TfmLeadEdit::Open1Click() {
  const QString name = PickMassMailTable(QStringLiteral(" Open"), this);
  if (!name.isEmpty()) OpenList(name);
}

void TfmLeadEdit::Close1Click() {
  if (DBlead.State() == dsEdit || DBlead.State() == dsInsert) DBlead.Cancel();
  DBlead.Close();
  DBlead.setTableName(QString());
  PageControl1->setCurrentIndex(0);
  updateCaption();
  updateButtons();
}

void TfmLeadEdit::Delete1Click() {
  const QString name = PickMassMailTable(QStringLiteral(" Delete"), this);
  // Drops the picked list table; an empty pick does nothing.
  if (!name.isEmpty()) DropMassMailTable(name, this);
}

// --- rows -----------------------------------------------------------------------

void TfmLeadEdit::AddBtnClick() {
  if (!needList()) return;
  try {
    // The new row starts in insert, the notes panel gets its defaults, and the General page takes
    // focus.
    DBlead.Append();
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    return;
  }
  NotesPanel->ApplyDefaults();
  PageControl1->setCurrentIndex(0);
  db_last_name->setFocus();
}

void TfmLeadEdit::DeleteBtnClick() {
  if (!needList() || DBlead.IsEmpty()) return;
  if (MessageDlg(QStringLiteral("Delete Selected, Are You Sure?"), mtConfirmation, mbYesNo) != mrYes) return;
  try {
    // A row not yet posted is only cancelled; a stored row is deleted.
    if (DBlead.State() == dsInsert) DBlead.Cancel();
    else DBlead.Delete();
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
}

void TfmLeadEdit::FirstBtnClick() {
  if (needList()) DBlead.First();
}
void TfmLeadEdit::NextBtnClick() {
  if (needList()) DBlead.Next();
}
void TfmLeadEdit::PriorBtnClick() {
  if (needList()) DBlead.Prior();
}
void TfmLeadEdit::LastBtnClick() {
  if (needList()) DBlead.Last();
}

void TfmLeadEdit::FindBtnClick() {
  if (!needList()) return;
  try {
    // In the name order, the three-part Find dialog passes last name, first name and middle
    // initial to FindNearest as index keys.
    if (DBlead.IndexName().compare(QLatin1String("ByName"), Qt::CaseInsensitive) == 0) {
      std::unique_ptr<TfmFindName> dlg(CreateForm<TfmFindName>(this));
      if (dlg->ShowModal() != mrOk) return;
      DBlead.FindNearest({dlg->Edit1->text(), dlg->Edit2->text(), dlg->Edit3->text()});
      return;
    }
    QString prompt = QStringLiteral("Enter ID");
    if (DBlead.IndexName().compare(QLatin1String("ByCompany"), Qt::CaseInsensitive) == 0)
      prompt = QStringLiteral("Enter Company Name");
    else if (DBlead.IndexName().compare(QLatin1String("ByZipCode"), Qt::CaseInsensitive) == 0)
      prompt = QStringLiteral("Enter Zip Code");
    QString value;
    if (!InputQuery(QStringLiteral("Find"), prompt, value)) return;
    // The ID order (empty index) needs an integer key: " 42 " is trimmed to 42, while "4x" is
    // refused with a message.
    if (DBlead.IndexName().isEmpty()) {
      bool ok = false;
      const int id = value.trimmed().toInt(&ok);
      if (!ok) {
        MessageDlg(QStringLiteral("'%1' is not a valid integer value").arg(value), mtError, mbOK);
        return;
      }
      DBlead.FindNearest({id});
    } else {
      // The other orders search with the typed text as the first key.
      DBlead.FindNearest({value});
    }
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
}

void TfmLeadEdit::SaveBtnClick() {
  if (!needList()) return;
  if (DBlead.State() != dsEdit && DBlead.State() != dsInsert) return;
  try {
    // Typed text still in a control goes into the row first.
    DSlead.notify(deUpdateRecord, nullptr);
    // The soundex codes of last name and company are refreshed from the edits' text on every save,
    // so the codes follow the names.
    DBlead.FieldByName(QStringLiteral("NameMetaCode"))->setAsString(Soundex(db_last_name->text()));
    DBlead.FieldByName(QStringLiteral("CompanyMetaCode"))->setAsString(Soundex(db_company->text()));
    DBlead.Post();
    // Flushed right after the post so the row is written out.
    DBlead.FlushBuffers();
  } catch (const EDatabaseError& e) {
    MessageDlg(QStringLiteral("ERROR: POST - ") + e.Message(), mtError, mbOK);
  }
}

void TfmLeadEdit::CancelBtnClick() {
  if (DBlead.State() == dsEdit || DBlead.State() == dsInsert) DBlead.Cancel();
}

void TfmLeadEdit::SearchEditChange(const QString& text) {
  // Empty text does not move the table; every change searches again with the whole text.
  if (text.isEmpty() || !DBlead.Active()) return;
  try {
    if (DBlead.IndexName().isEmpty()) {
      bool ok = false;
      const int id = text.trimmed().toInt(&ok);
      // In the ID order, text that is not yet a whole integer is ignored.
      if (ok) DBlead.FindNearest({id});
    } else {
      DBlead.FindNearest({text});
    }
  } catch (const EDatabaseError&) {
    // A partial value the index cannot take yet: keep the row.
  }
}

void TfmLeadEdit::SortBy(int itemNo) {
  // Without a list, the clicked item's check is undone by checking the current order again.
  if (!needList()) {
    for (int m = 0; m < 2; ++m)
      for (int i = 0; i < 4; ++i) SortItems[m][i]->setChecked(i == sortItem_);
    return;
  }
  sortItem_ = itemNo;
  for (int m = 0; m < 2; ++m)
    for (int i = 0; i < 4; ++i) SortItems[m][i]->setChecked(i == itemNo);
  try {
    // Switching the index reorders the open list.
    DBlead.setIndexName(QLatin1String(kSortIndexes[itemNo]));
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
  SortMenuRxSBtn->setText(itemNo == 0 ? QStringLiteral("Record ID") : QLatin1String(kSortIndexes[itemNo]));
  // The grid's key columns follow the new order only while List View is shown; otherwise the move
  // happens when that tab is opened.
  if (PageControl1->currentIndex() == 2) moveKeyColumnsFirst();
}

void TfmLeadEdit::moveKeyColumnsFirst() {
  // The sort's columns to the front; widths and hidden columns stay the user's.
  static const QStringList kKeys[] = {{"ClientID"}, {"Company"}, {"LastName", "FirstName", "MI"}, {"ZipCode", "PlusFour"}};
  DBGrid1->MoveColumnsFirst(kKeys[sortItem_]);
}

void TfmLeadEdit::AddTag(const QString& entry) {
  // Needs a row: an empty list accepts a tag only while a new row is being inserted.
  if (entry.isEmpty() || !needList() || DBlead.IsEmpty() && DBlead.State() != dsInsert) return;
  try {
    // A browsed row is put in edit; the tag stays unsaved until Save.
    if (DBlead.State() == dsBrowse) DBlead.Edit();
    TField* tag = DBlead.FieldByName(QStringLiteral("Tag"));
    const QString old = tag->AsString();
    // An old value "A,B" and the entry "C" give "A,B,C".
    tag->setAsString(old.isEmpty() ? entry : old + QLatin1Char(',') + entry);  // cut to the column
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
}

void TfmLeadEdit::TagBtnClick() {
  if (!PickTag) return;
  AddTag(PickTag(this));
}

void TfmLeadEdit::dial(const QString& number) {
  // Skips an empty number and the value "-  -", which holds no digits.
  if (number.trimmed().isEmpty() || number.trimmed() == QLatin1String("-  -")) return;
  ShowDialer(this, BuildDialString(number));
}

void TfmLeadEdit::DialHomeBtnClick() {
  if (DBlead.Active()) dial(DBlead.FieldByName(QStringLiteral("PhoneHome"))->AsString());
}
void TfmLeadEdit::DialOfficeBtnClick() {
  if (DBlead.Active()) dial(DBlead.FieldByName(QStringLiteral("PhoneOffice"))->AsString());
}

// --- maps ------------------------------------------------------------------------------

QString TfmLeadEdit::AreaMapUrl() const {
  auto f = [this](const char* n) { return DBlead.Active() ? Q(DBlead.FieldByName(QLatin1String(n))->AsString()) : QString(); };
  // Address, city, state and zip of the row, each encoded by Q; without an open list the values
  // are empty.
  return QLatin1String(kMapHost) + QStringLiteral("/pub/agent.dll?qscr=mcst&strt1=") + f("Address1") +
         QStringLiteral("&city1=") + f("City") + QStringLiteral("&stnm1=") + f("State") + QStringLiteral("&zipc1=") +
         f("ZipCode");
}

QString TfmLeadEdit::RouteMapUrl() const {
  auto f = [this](const char* n) { return DBlead.Active() ? Q(DBlead.FieldByName(QLatin1String(n))->AsString()) : QString(); };
  // The start point comes from the main window's agent record; a missing field, or an agent table
  // that is not open, gives an empty value.
  auto a = [](const char* n) -> QString {
    if (!fmMain || !fmMain->State.DBagent.Active()) return QString();
    TField* fld = fmMain->State.DBagent.FindField(QLatin1String(n));
    return fld ? Q(fld->AsString()) : QString();
  };
  return QLatin1String(kMapHost) + QStringLiteral("/pub/agent.dll?qscr=mcst&strt1=") + a("Address") +
         QStringLiteral("&city1=") + a("City") + QStringLiteral("&stnm1=") + a("State") + QStringLiteral("&zipc1=") +
         a("ZipCode") + QStringLiteral("&strt2=") + f("Address1") + QStringLiteral("&city2=") + f("City") +
         QStringLiteral("&stnm2=") + f("State") + QStringLiteral("&zipc2=") + f("ZipCode");
}

QString TfmLeadEdit::ReverseDirectoryUrl(const QString& number) {
  // Splits the number by position: the area code is the first three characters and the rest starts
  // at the fifth. "555-123-4567" gives npa=555 and telephone=123-4567.
  return QLatin1String(kDirectoryHost) + QStringLiteral("/qry/wp_rl?npa=") + Q(number.mid(0, 3)) +
         QStringLiteral("&telephone=") + Q(number.mid(4, 8)) + QStringLiteral("&btnsubmit.x=28&btnsubmit.y=0");
}

static void OpenPage(const QString& url) {
  // Does nothing without the main window.
  if (fmMain) fmMain->OpenExternal(url);
}

void TfmLeadEdit::RouteMap1Click() {
  if (needList()) OpenPage(RouteMapUrl());
}
void TfmLeadEdit::AreaMap1Click() {
  if (needList()) OpenPage(AreaMapUrl());
}

void TfmLeadEdit::FindAddress1Click() {
  if (!needList()) return;
  // The row's three numbers, empty ones included, to choose from.
  std::unique_ptr<TfmClientPhoneList> dlg(CreateForm<TfmClientPhoneList>(this));
  for (auto [label, field] : {std::pair{"Home", "PhoneHome"}, std::pair{"Office", "PhoneOffice"}, std::pair{"Fax", "PhoneFax"}})
    dlg->tblPhoneList.AppendRecord({QLatin1String(label), DBlead.FieldByName(QLatin1String(field))->AsString()});
  dlg->tblPhoneList.First();
  if (dlg->ShowModal() != mrOk) return;
  // Uses the number on the row the user left selected.
  FindAddressFor(dlg->tblPhoneList.FieldByName(QStringLiteral("PhoneNumber"))->AsString());
}

void TfmLeadEdit::FindAddressFor(const QString& number) {
  QString digits = number;
  digits.remove(QLatin1Char(' '));
  // A number with nothing left after removing spaces, or only two dashes, is refused; " -  - "
  // reduces to "--".
  if (digits.isEmpty() || digits == QLatin1String("--")) {
    MessageDlg(QStringLiteral("Invalid Telephone Number"), mtError, mbOK);
    return;
  }
  OpenPage(ReverseDirectoryUrl(number));
}

void TfmLeadEdit::ImportCommand(const QString& file) {
  if (!needList()) return;
  std::unique_ptr<TfmMMImport> dlg(CreateForm<TfmMMImport>(this));
  // The file argument goes to the dialog's file selection; a false result ends the import.
  if (!dlg->SelectImportFile(file)) return;
  dlg->Tag = 0;
  dlg->ListTable = &DBlead;
  dlg->ShowModal();
  // Refreshed so that rows added by the import appear.
  DBlead.Refresh();
}

// A double click on the General page opens its scaling dialog; FormCreate registered this scaling
// with the storage.
void TfmLeadEdit::PanelGeneralDblClick() { AskPanelScaling(PanelGeneral); }

// --- conversion into clients ----------------------------------------------------

namespace {

// The client tables a conversion writes, open while it runs.
struct ClientTables {
  // Each table is declared in dbKLDS and opened in turn; an open failure throws out of the
  // constructor, and callers catch it.
  TTable client, clientid, cnote, lclient;
  ClientTables() {
    const std::pair<TTable*, const char*> all[] = {
        {&client, "CLIENT"}, {&clientid, "CLIENTID"}, {&cnote, "CNOTE"}, {&lclient, "LCLIENT"}};
    for (auto [t, name] : all) {
      DeclareTables({{*t, "dbKLDS", QLatin1String(name)}});
      t->Open();
    }
    // The counter table starts on its first row for NextClientID.
    clientid.First();
  }
  // References into these members, valid only while this object lives.
  TLeadTargets targets() { return {client, clientid, cnote, lclient}; }
};

}  // namespace

void TfmLeadEdit::XferToClientClick() {
  if (!needList() || DBlead.IsEmpty()) return;
  if (MessageDlg(QStringLiteral("Create New Client?"), mtConfirmation, mbYesNo) != mrYes) return;
  int id = 0;
  // The tables are opened for this one conversion and go out of scope with the try block.
  // CopyLeadToClient reports its own database errors, so this catch receives the failures to open
  // the tables.
  try {
    TBusyCursor busy;
    ClientTables tables;
    TLeadTargets to = tables.targets();
    id = CopyLeadToClient(DBlead, to);
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    return;
  }
  // 0 means the conversion failed, and its error has already been shown.
  if (id > 0) MessageDlg(QStringLiteral("New Client Added: CLIENTID = %1").arg(id), mtInformation, mbOK);
}

void TfmLeadEdit::ListOutputClick(int output) {
  if (!needList()) return;
  // Passes the list's name, its column names and the output number (0 reports, 1 mail merge, 2
  // labels, 3 envelopes, 4 fax merge) to the modal dialog.
  TfmLeadReports dlg(this);
  dlg.ListName = DBlead.TableName();
  QStringList columns;
  DBlead.GetFieldNames(columns);
  dlg.SetFieldNames(columns);
  dlg.Tag = output;
  dlg.ShowModal();
}

void TfmLeadEdit::CopyAllToClient1Click() {
  if (!needList() || DBlead.IsEmpty()) return;
  if (MessageDlg(QStringLiteral("\"Copy To New Clients\" Selected.\rAre You Sure?"), mtConfirmation, mbYesNo) != mrYes)
    return;
  TBusyCursor busy;
  // The client tables are opened once for the whole run.
  std::unique_ptr<ClientTables> tables;
  try {
    tables = std::make_unique<ClientTables>();
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
    return;
  }
  TLeadTargets to = tables->targets();
  std::unique_ptr<TfmProgress> progress(CreateForm<TfmProgress>(this));
  progress->SetCaption(QStringLiteral("Copy As New Clients"));
  progress->StatusLabel->setText(QStringLiteral("Copy In Progress"));
  // Each row is a conversion of its own, so a Cancel keeps the rows done.
  TCancelFlag cancel;
  progress->ShowCancel(cancel);
  progress->show();
  ProcessMessages();
  // The current row is remembered and restored after the run, and controls are disabled so the
  // screen does not follow every row.
  const TBookmark here = DBlead.GetBookmark();
  const int rowCount = DBlead.RecordCount();
  // qMax keeps an empty count from dividing by zero; after 3 of 12 rows the gauge shows 3 * 100 /
  // 12 = 25.
  const int total = qMax(1, rowCount);
  int done = 0, converted = 0;
  DBlead.DisableControls();
  for (DBlead.First(); !DBlead.Eof() && !cancel; DBlead.Next()) {
    // converted counts successes only, so failed rows leave it below done.
    if (CopyLeadToClient(DBlead, to) > 0) ++converted;  // a failed row has shown its message
    ++done;
    progress->Gauge1->setValue(done * 100 / total);
    // Lets the Cancel button and the progress window respond between rows.
    ProcessMessages();
  }
  DBlead.GotoBookmark(here);
  DBlead.EnableControls();
  progress->close();
  // Only a cancelled run reports its count; a run that finishes closes the progress window without
  // a message.
  if (cancel) {
    busy.Restore();
    MessageDlg(QStringLiteral("Copy cancelled: %1 of %2 rows were copied to new clients.").arg(converted).arg(rowCount),
               mtInformation, mbOK);
  }
}

// --- presentation -------------------------------------------------------------------

void TfmLeadEdit::setFieldLook() {
  struct Look {
    const char* field;
    const char* label;
    const char* mask;
    const char* format;
  };
  // Labels, masks and formats for the known columns; FindField skips any column the open list
  // lacks.
  static const Look kLooks[] = {
      {"ClientID", "Record ID", "", ""},   {"LastName", "Last Name", "", ""},   {"FirstName", "First Name", "", ""},
      {"Address1", "Address 1", "", ""},   {"Address2", "Address 2", "", ""},   {"State", "State", ">aa;1;_", ""},
      {"ZipCode", "Zip Code", "!99999", ""}, {"PlusFour", "+Four", "9999", ""},
      {"PhoneHome", "Home", "!999-999-9999;1;_", ""}, {"PhoneOffice", "Office", "!999-999-9999;1;_", ""},
      {"PhoneFax", "Fax", "!999-999-9999;1;_", ""},   {"Email", "e-Mail", "", ""},
      {"DOB", "Birthdate", "", "mmm d, yyyy"},         {"Calc_aged", "Age", "", "##.##"},
      {"SSN", "SSN", "!999\\-99\\-9999;1;_", ""},      {"AppIssDate", "AppIssDate", "", "mmm d, yyyy"}};
  for (const Look& l : kLooks) {
    TField* f = DBlead.FindField(QLatin1String(l.field));
    if (!f) continue;
    f->setDisplayLabel(QLatin1String(l.label));
    // An empty string keeps the field's own mask or format.
    if (*l.mask) f->setEditMask(QLatin1String(l.mask));
    if (*l.format) f->setDisplayFormat(QLatin1String(l.format));
  }
  // The grid's columns in their order; notes and codes are never shown.
  std::vector<TDBGridColumn> cols;
  for (const char* n : {"ClientID", "LastName", "FirstName", "MI", "Company", "Address1", "Address2", "City", "State",
                        "ZipCode", "PlusFour", "PhoneHome", "PhoneOffice", "PhoneFax", "Email", "DOB", "Title",
                        "Calc_aged", "Greeting", "SSN", "Tag"}) {
    TDBGridColumn c;
    c.FieldName = QLatin1String(n);
    cols.push_back(c);
  }
  DBGrid1->setColumns(cols);
  // The masked edits are refreshed so they pick up the masks just set.
  for (TDBCustomEdit* e : {static_cast<TDBCustomEdit*>(db_state), static_cast<TDBCustomEdit*>(db_zip_code),
                           static_cast<TDBCustomEdit*>(db_plus_four), static_cast<TDBCustomEdit*>(db_phone_home),
                           static_cast<TDBCustomEdit*>(db_phone_office), static_cast<TDBCustomEdit*>(db_phone_fax),
                           static_cast<TDBCustomEdit*>(db_ssn)})
    e->Refresh();
}

void TfmLeadEdit::updateButtons() {
  // Save and Cancel, on both the row panel and the notes tool bar, are enabled together only while
  // the row is in edit or insert.
  const bool editing = DBlead.Active() && (DBlead.State() == dsEdit || DBlead.State() == dsInsert);
  SaveBtn->setEnabled(editing);
  CancelBtn->setEnabled(editing);
  NotesSaveBtn->setEnabled(editing);
  NotesCancelBtn->setEnabled(editing);
}

void TfmLeadEdit::loadNotes() {
  // In edit the panel holds the user's notes, which must not be overwritten from the row.
  if (!DBlead.Active() || DBlead.State() == dsEdit) return;
  loadingNotes_ = true;
  // A row being inserted, or an empty list, gets blank notes.
  const bool none = DBlead.State() == dsInsert || DBlead.IsEmpty();
  NotesPanel->loadRtf(none ? QByteArray() : DBlead.FieldByName(QStringLiteral("Comments"))->AsString().toUtf8());
  // loadingNotes_ and the cleared modified flag keep the modificationChanged handler from treating
  // this load as an edit.
  NotesPanel->setModified(false);
  loadingNotes_ = false;
}

void TfmLeadEdit::storeNotes() {
  // Unmodified notes leave Comments as it is, so the stored text is not rewritten.
  if (!NotesPanel->isModified()) return;
  DBlead.FieldByName(QStringLiteral("Comments"))->setAsString(QString::fromUtf8(NotesPanel->rtf()));
  NotesPanel->setModified(false);
}

void TfmLeadEdit::zipChanged() {
  if (!DBlead.Active() || !DBzip.Active()) return;
  try {
    // Looks up the row's zip code in DBzip and fills City and State from it.
    ApplyZipLookup(DBzip, DBlead, QStringLiteral("ZipCode"), QStringLiteral("City"), QStringLiteral("State"));
  } catch (const EDatabaseError& e) {
    MessageDlg(e.Message(), mtError, mbOK);
  }
}

void TfmLeadEdit::layoutRowButtons() {
  // Eleven equal slots across the panel. A 770-pixel panel gives 70-pixel buttons at x = 0, 71,
  // 141 and so on, each button after the first one pixel right of its slot.
  const int width = PanelButtons->width() / 11;
  const int height = PanelButtons->height() - 1;
  for (int k = 0; k < RowButtons.size(); ++k)
    RowButtons[k]->setGeometry(k == 0 ? 0 : k * width + 1, 0, width, height);
}

void TfmLeadEdit::resizeEvent(QResizeEvent* e) {
  TForm::resizeEvent(e);
  // The buttons are also laid out again when the whole form resizes.
  layoutRowButtons();
}

bool TfmLeadEdit::eventFilter(QObject* watched, QEvent* e) {
  if (watched == PanelButtons && e->type() == QEvent::Resize) layoutRowButtons();
  if (watched == PanelGeneral && e->type() == QEvent::MouseButtonDblClick) PanelGeneralDblClick();
  if (watched == DBGrid1 && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Ctrl+Delete in the grid deletes the row after OK. The key is consumed whether or not the row
    // is deleted, so the grid never handles it.
    if (k->key() == Qt::Key_Delete && (k->modifiers() & Qt::ControlModifier)) {
      if (DBlead.Active() && !DBlead.IsEmpty() &&
          MessageDlg(QStringLiteral("Delete record?"), mtConfirmation, mbOKCancel) == mrOk) {
        try {
          DBlead.Delete();
        } catch (const EDatabaseError& ex) {
          MessageDlg(ex.Message(), mtError, mbOK);
        }
      }
      return true;
    }
  }
  return TForm::eventFilter(watched, e);
}

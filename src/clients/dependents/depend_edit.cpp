/*
 * Builds and runs the modal editor for one dependent or employee row of the client window's DEPEND
 * dataset, plus a small editor for that dependent's family members. The constructor lays out five
 * tabbed pages of data-bound boxes over DSdepend and declares FMEMBERS and CNOTE as details keyed
 * on ClientID;DependentID, with a read-only ZIPCODE table for lookups. FormShow opens those
 * tables, then either appends a new row seeded from the client row (EditMode 3) or puts the
 * current row into edit, and only after that attaches the field change handlers. Save posts and
 * flushes the row, while Cancel asks before discarding it. FormClose and the destructor undo the
 * handlers and the timer and close the tables. Family members go through TfmFamilyEdit, which the
 * family page reopens as long as a post fails.
 */
#include "clients/dependents/depend_edit.h"

#include "clients/images/image_container_tab.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "clients/client_window.h"
#include "clients/contact_fields.h"
#include "clients/contact_key.h"
#include "clients/notes/notes_pane.h"
#include "clients/shared_scaling.h"
#include "core/main/main_window.h"
#include "core/helpers/date_helpers.h"
#include "core/zipcodes/zip_lookup.h"
#include "platform/format/format.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_link.h"
#include "platform/ui/control_scaling.h"
#include "platform/richtext/notes_view_storage.h"
#include "platform/ui/form_storage.h"

namespace {

// Items of the Profile choice; no values list is passed for it, and "None" is what a new row gets.
const QStringList kProfiles = {"None",
                               "Spouse",
                               "Child",
                               "Employee Only",
                               "Employee & Family",
                               "Employee & Children",
                               "Employee & Spouse",
                               "Life Only",
                               "Life & Disability Only",
                               "Dental",
                               "Vision",
                               "Other"};
// The main address fields, copied from the client row into a new dependent and named in the order
// they are set.
const char* const kAddressFields[] = {"Address1", "Address2", "City", "State", "ZipCode", "PlusFour"};

// True while the row has a pending Post or Cancel.
bool editing(const TDataSet& ds) { return ds.State() == dsEdit || ds.State() == dsInsert; }

// The kinds of box on the General and More pages.
enum BoxKind { bkEdit, bkReadOnly, bkDate, bkMoney };

// One box of a page: a data-bound control with its caption at (row, col * 2)
// and the box beside it, spanning `span` grid columns.
struct BoxDef {
  // Field name in the bound dataset; it also gives the box its object name "DB" + field, which
  // Edit() looks up.
  const char* field;
  const char* caption;
  // col counts caption-box pairs, so col 1 puts the caption in grid column 2 and the box in column
  // 3.
  int row, col;
  BoxKind kind = bkEdit;
  // Only the box spans; the caption always takes one column.
  int span = 1;
};

// A data-bound choice with its caption at (row, col * 2), the box beside it.
TDBComboBox* addCombo(QWidget* page, QGridLayout* g, TDataSource* src, const char* field, const QString& caption,
                      const QStringList& items, const QStringList& values, int row, int col,
                      TComboBoxStyle style = csDropDownList) {
  // Object name "DB" + field, the same scheme the edit boxes use.
  auto* c = new TDBComboBox(page);
  c->setObjectName(QStringLiteral("DB") + QLatin1String(field));
  c->setAccessibleName(caption);
  c->setStyle(style);
  c->setItems(items);
  // With a values list, both lists are set, as for Status (shown Active/Inactive, values A/I);
  // without one only the texts are set.
  if (!values.isEmpty()) c->setValues(values);
  c->setDataSource(src);
  c->setDataField(QLatin1String(field));
  auto* l = new QLabel(caption, page);
  l->setBuddy(c);
  g->addWidget(l, row, col * 2);
  g->addWidget(c, row, col * 2 + 1);
  return c;
}

// Each definition becomes a caption label plus a control whose class follows the kind; bkEdit and
// bkReadOnly both make a plain TDBEdit.
void addBoxes(QWidget* page, QGridLayout* g, TDataSource* src, std::initializer_list<BoxDef> boxes) {
  for (const BoxDef& b : boxes) {
    const QString field = QLatin1String(b.field), caption = QLatin1String(b.caption);
    TDBCustomEdit* e = nullptr;
    switch (b.kind) {
      case bkDate: e = new TDBDateEdit(page); break;
      case bkMoney: e = new TDBCurrencyEdit(page); break;
      default: e = new TDBEdit(page); break;
    }
    e->setObjectName(QStringLiteral("DB") + field);
    e->setAccessibleName(caption);
    e->setDataSource(src);
    e->setDataField(field);
    // Used for computed or key fields (Calc_aged, DependentID, LastChanged), which the user must
    // not type.
    if (b.kind == bkReadOnly) e->setReadOnly(true);
    auto* l = new QLabel(caption, page);
    l->setBuddy(e);
    g->addWidget(l, b.row, b.col * 2);
    // Example: Company {1, 0, bkEdit, 3} puts its caption in column 0 and its box in columns 1 to
    // 3, under the First Name and MI pairs.
    g->addWidget(e, b.row, b.col * 2 + 1, 1, b.span);
  }
}

// The tag stored on the button is what PickerBtnClick later receives, and it selects the reference
// list (3 agent, 9 tags).
QToolButton* pickerButton(QWidget* page, const char* name, const QString& caption, int tag) {
  auto* b = new QToolButton(page);
  b->setObjectName(QLatin1String(name));
  b->setText(QStringLiteral("..."));
  b->setAccessibleName(caption);
  b->setToolTip(caption);
  SetObjectTag(b, tag);
  return b;
}

QPushButton* button(QWidget* parent, QLayout* l, const char* name, const QString& caption,
                    const QString& hint = QString()) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QLatin1String(name));
  // The accessible name drops the mnemonic marker, so "&Save" is read as "Save".
  b->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
  if (!hint.isEmpty()) b->setToolTip(hint);
  l->addWidget(b);
  return b;
}

}  // namespace

// ------------------------------------------------------------------ dependent editor

TfmDependEdit::TCommand TfmDependEdit::DialHook;
// Both hooks are static, so every editor shares them; while one is empty, updateStates keeps its
// button disabled.
TfmDependEdit::TCommand TfmDependEdit::MailHook;

// DSdepend is bound to the client window's own DBdepend, so the editor works on that dataset's
// current row and leaves its post or cancel to the opener.
TfmDependEdit::TfmDependEdit(TfmClient& client, QWidget* owner) : TRecordForm(owner), client_(client) {
  setObjectName(QStringLiteral("fmDependEdit"));
  HelpContext = kDependEditHelpContext;
  DSdepend.setDataSet(&client.DBdepend);
  // FMEMBERS and CNOTE follow DSdepend on ClientID;DependentID and show only this dependent's
  // rows; the tables are only declared here and opened in FormShow.
  DeclareTables({
      {DBfmembers, "dbKLDS", "FMEMBERS", {.name = "DBfmembers", .source = &DSfmembers, .master = &DSdepend, .masterFields = "ClientID;DependentID"}},
      {DBcnote, "dbKLDS", "CNOTE", {.name = "DBcnote", .master = &DSdepend, .masterFields = "ClientID;DependentID"}},
      {DBzip, "dbSHARED", "ZIPCODE", {.name = "DBzip", .readOnly = true}},
  });

  auto* v = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  v->addWidget(PageControl, 1);

  // General and More are added first so they become tabs 0 and 1, the indexes that the focus
  // handler and updateStates count on.
  buildGeneralPage();
  buildMorePage();

  NotesPage = new QWidget;
  NotesPage->setObjectName(QStringLiteral("NotesPage"));
  new QVBoxLayout(NotesPage);
  // The notes pane works on CNOTE rows of the DBdepend row; the user login is read on each call
  // and is empty without a main window.
  NotesPane = new TNotesPane(TNotesPane::okDependent, DBcnote, client.DBdepend, NotesPage);
  NotesPane->userLogin = [] { return fmMain ? fmMain->State.UserLogin : QString(); };
  NotesPage->layout()->addWidget(NotesPane);
  PageControl->addTab(NotesPage, QStringLiteral("&3 Notes"));

  auto* family = new QWidget;
  family->setObjectName(QStringLiteral("FamilyPage"));
  auto* fv = new QVBoxLayout(family);
  FamilyGrid = new TDBGrid(family);
  FamilyGrid->setObjectName(QStringLiteral("FamilyGrid"));
  FamilyGrid->setAccessibleName(QStringLiteral("Family Members"));
  FamilyGrid->setReadOnly(true);
  FamilyGrid->setDataSource(&DSfmembers);
  fv->addWidget(FamilyGrid, 1);
  auto* fb = new QHBoxLayout;
  fv->addLayout(fb);
  FamilyAddBtn = button(family, fb, "FamilyAddBtn", QStringLiteral("Add"));
  FamilyEditBtn = button(family, fb, "FamilyEditBtn", QStringLiteral("Edit"));
  FamilyDeleteBtn = button(family, fb, "FamilyDeleteBtn", QStringLiteral("Delete"));
  // The codes passed to FamilyClick are 1 add, 2 edit and 3 delete.
  connect(FamilyAddBtn, &QPushButton::clicked, this, [this] { FamilyClick(1); });
  connect(FamilyEditBtn, &QPushButton::clicked, this, [this] { FamilyClick(2); });
  connect(FamilyDeleteBtn, &QPushButton::clicked, this, [this] { FamilyClick(3); });
  // A double-click on the grid edits the member, as the Edit button does.
  FamilyGrid->OnDblClick = [this] { FamilyClick(2); };
  PageControl->addTab(family, QStringLiteral("&4 Family Members"));

  auto* images = new QWidget;
  images->setObjectName(QStringLiteral("ImagesPage"));
  new QVBoxLayout(images);
  ImageTab = new TImageContainerTab(DSdepend, kImageOwnerDependent, images);
  images->layout()->addWidget(ImageTab);
  PageControl->addTab(images, QStringLiteral("&5 Image Containers"));

  auto* bar = new QHBoxLayout;
  v->addLayout(bar);
  bar->addStretch(1);
  DialBtn = button(this, bar, "DialBtn", QStringLiteral("&Dial"), QStringLiteral("Dial Preferred Phone"));
  MailBtn = button(this, bar, "MailBtn", QStringLiteral("E-&Mail"), QStringLiteral("Send E-Mail"));
  connect(DialBtn, &QPushButton::clicked, this, [this] { DialBtnClick(); });
  connect(MailBtn, &QPushButton::clicked, this, [this] { MailBtnClick(); });
  SaveBtn = button(this, bar, "SaveBtn", QStringLiteral("&Save"));
  CancelBtn = button(this, bar, "CancelBtn", QStringLiteral("&Cancel"));
  connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
  SetCancelButton(CancelBtn);
  // Keeps buttons and tabs in step with browse, edit or insert state.
  connect(&DSdepend, &TDataSource::stateChanged, this, [this] { updateStates(); });
  // Any field change refreshes the phone label, so a new preferred phone name shows at once.
  connect(&DSdepend, &TDataSource::dataChanged, this, [this](TField*) { refreshPhoneLabel(); });
  // Clicking a tab focuses its main control.
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int page) {
    // The Notes page (index 2) has no focus target and keeps whatever focus it gets.
    QWidget* focus = nullptr;
    if (page == 0) focus = Edit(QStringLiteral("LastName"));
    else if (page == 1) focus = Edit(QStringLiteral("Home"));
    else if (page == 3) focus = FamilyGrid;
    else if (page == 4) focus = ImageTab;
    if (focus) focus->setFocus();
  });
  // Wide enough that the notes page keeps its tools to three rows and the
  // larger part of the page to the text.
  resize(900, 560);
}

// Repeats the FormClose cleanup for an editor that is destroyed without being closed. The OnChange
// handlers capture this and sit on fields of DBdepend, which belongs to the client window and
// outlives the editor, so they must be removed first.
TfmDependEdit::~TfmDependEdit() {
  watchFields(false);
  setNotesTimer(false);
  delete NotesPane;
  DBcnote.Close();
  DBfmembers.Close();
  DBzip.Close();
  // Unbinds from the client window's dataset so its state changes stop reaching this form's slots.
  DSdepend.setDataSet(nullptr);
}

// Null when no TDBEdit has that object name.
TDBEdit* TfmDependEdit::Edit(const QString& fieldName) const {
  return findChild<TDBEdit*>(QStringLiteral("DB") + fieldName);
}

// The same dataset as DSdepend's, reached through the client window.
TDataSet& TfmDependEdit::depend() { return client_.DBdepend; }

void TfmDependEdit::buildGeneralPage() {
  PanelGeneral = new QWidget;
  PanelGeneral->setObjectName(QStringLiteral("PanelGeneral"));
  auto* g = new QGridLayout(PanelGeneral);
  // Rows and columns left free here (12, 13 col 0, 14, 15 col 1, 16) are filled by the choices,
  // the agent box and the check box added below.
  addBoxes(PanelGeneral, g, &DSdepend,
           {{"LastName", "Last Name", 0, 0},
            {"FirstName", "First Name", 0, 1},
            {"MI", "MI", 0, 2},
            {"Company", "Company", 1, 0, bkEdit, 3},
            {"Address1", "Address", 2, 0, bkEdit, 3},
            {"Address2", "Address 2", 3, 0, bkEdit, 3},
            {"City", "City", 4, 0},
            {"State", "State", 4, 1},
            {"ZipCode", "Zip", 5, 0},
            {"PlusFour", "Plus Four", 5, 1},
            {"Greeting", "Greeting", 6, 0},
            {"SSN", "Soc. Sec. #", 6, 1},
            {"DOB", "Birth Date", 7, 0, bkDate},
            {"Calc_aged", "Age", 7, 1, bkReadOnly},
            {"Anniversary", "Anniversary", 8, 0, bkDate},
            {"Tag", "Tag", 8, 1},
            {"Title", "Title", 9, 0},
            {"Height", "Height", 10, 0},
            {"Weight", "Weight", 10, 1},
            {"CustomerNo", "Customer #", 11, 0},
            {"DependentID", "ID", 11, 1, bkReadOnly},
            {"TaxId", "Tax ID", 13, 1},
            {"Relationship", "Relationship", 15, 0}});
  // The page joins the window when its tab is added, at the end.
  LimitCustomerNumber(PanelGeneral->findChild<TDBEdit*>(QStringLiteral("DBCustomerNo")));
  // Found through the object name that addBoxes gave it.
  TDBEdit* tag = PanelGeneral->findChild<TDBEdit*>(QStringLiteral("DBTag"));
  tag->setToolTip(QStringLiteral("Tags (upper case, separated by commas)"));
  KeepUpperCase(tag);
  // Tag 9 is the tags picker; it sits right of the Tag box.
  TagPickBtn = pickerButton(PanelGeneral, "TagPickBtn", QStringLiteral("Pick Tag"), 9);
  g->addWidget(TagPickBtn, 8, 4);

  // The preferred phone, named by its label, with the office extension.
  PhoneLabel = new QLabel(PanelGeneral);
  PhoneLabel->setObjectName(QStringLiteral("PhoneLabel"));
  g->addWidget(PhoneLabel, 9, 2);
  // The phone box goes beside PhoneLabel, which refreshPhoneLabel fills with the preferred phone's
  // name.
  QWidget* phoneBox = MakePreferredPhoneBox(PanelGeneral, &DSdepend);
  g->addWidget(phoneBox, 9, 3);

  ComboSex = addCombo(PanelGeneral, g, &DSdepend, "Sex", QStringLiteral("Sex"), {"M", "F"}, {}, 12, 0);
  ComboStatus = addCombo(PanelGeneral, g, &DSdepend, "Status", QStringLiteral("Status"), {"Active", "Inactive"},
                         {"A", "I"}, 12, 1);
  ComboSmoker =
      addCombo(PanelGeneral, g, &DSdepend, "StateCode", QStringLiteral("Smoker"), SmokerTexts(), SmokerValues(), 13, 0);
  ComboProfile = addCombo(PanelGeneral, g, &DSdepend, "Profile", QStringLiteral("Profile"), kProfiles, {}, 15, 1);

  auto* agentLabel = new QLabel(QStringLiteral("Agent"), PanelGeneral);
  ComboAgent = MakeAgentCombo(PanelGeneral, &client_.DScomagent, &DSdepend);
  agentLabel->setBuddy(ComboAgent);
  g->addWidget(agentLabel, 14, 0);
  g->addWidget(ComboAgent, 14, 1, 1, 2);
  // Tag 3 is the agent picker.
  AgentPickBtn = pickerButton(PanelGeneral, "AgentPickBtn", QStringLiteral("Pick Agent"), 3);
  g->addWidget(AgentPickBtn, 14, 3, Qt::AlignLeft);
  // Each lambda captures its own button and reads the tag at click time.
  for (QToolButton* b : {TagPickBtn, AgentPickBtn})
    connect(b, &QToolButton::clicked, this, [this, b] { PickerBtnClick(ObjectTag(b)); });

  CheckReportCompany = new TDBCheckBox(QStringLiteral("Report Company"), PanelGeneral);
  CheckReportCompany->setObjectName(QStringLiteral("DBReportCompany"));
  CheckReportCompany->setAccessibleName(QStringLiteral("Report Company"));
  CheckReportCompany->setDataSource(&DSdepend);
  CheckReportCompany->setDataField(QStringLiteral("ReportCompany"));
  g->addWidget(CheckReportCompany, 16, 1);
  // The stretch row below the last one keeps the boxes packed at the top.
  g->setRowStretch(17, 1);
  // Lets eventFilter turn a double-click on the bare panel into a scaling prompt.
  PanelGeneral->installEventFilter(this);
  PageControl->addTab(PanelGeneral, QStringLiteral("&1 General"));
}

void TfmDependEdit::buildMorePage() {
  PanelMore = new QWidget;
  PanelMore->setObjectName(QStringLiteral("PanelMore"));
  auto* m = new QGridLayout(PanelMore);
  addBoxes(PanelMore, m, &DSdepend,
           {{"Home", "Home", 0, 0},
            {"Office", "Office", 1, 0},
            {"OfficeExt", "ext.", 1, 1},
            {"Fax", "Fax", 2, 0},
            {"Cellular", "Cellular", 3, 0},
            {"Pager", "Pager", 4, 0},
            {"Extra1", "Extra1", 5, 0},
            {"Extra2", "Extra2", 6, 0},
            {"Email", "E-Mail", 7, 0},
            {"Assistant", "Assistant", 3, 1},
            {"County", "County", 4, 1},
            {"DriversLic", "Driver's Lic.", 5, 1},
            {"EmployDate", "Employed", 6, 1, bkDate},
            {"TermDate", "Terminated", 7, 1, bkDate},
            {"Aaddress1", "Alt. Address", 8, 0},
            {"Aaddress2", "Alt. Address 2", 9, 0},
            {"Acity", "Alt. City", 10, 0},
            {"Astate", "Alt. State", 10, 1},
            {"AzipCode", "Alt. Zip", 11, 0},
            {"AplusFour", "Alt. Plus Four", 11, 1},
            {"GrossIncome", "Gross Income", 12, 0, bkMoney},
            {"Occupation", "Occupation", 12, 1},
            {"LastChanged", "Last Changed", 13, 0, bkReadOnly}});
  // A change of this choice runs the PreferredPhoneName handler set in watchFields.
  ComboPreferredPhone = addCombo(PanelMore, m, &DSdepend, "PreferredPhoneName", QStringLiteral("Preferred Phone"),
                                 PreferredPhoneNames(), {}, 0, 1);
  // The only choice that does not use the default csDropDownList style.
  ComboBestCallTime = addCombo(PanelMore, m, &DSdepend, "BestCallTime", QStringLiteral("Best Call Time"),
                               BestCallTimeItems(), {}, 2, 1, csDropDown);
  m->setRowStretch(14, 1);
  PanelMore->installEventFilter(this);
  PageControl->addTab(PanelMore, QStringLiteral("&2 More"));
}

// Both panels share one scaling value, stored under PanelGeneral's name; SetActive comes after
// every Keep registration.
void TfmDependEdit::FormCreate() {
  // Placement, the panels' scaling and the notes' view, as the client
  // window keeps its own.
  storage_ = new TFormStorage(this, QStringLiteral("DependentEditWindow"));
  storage_->Keep(
      TKept::Scaling, QStringLiteral("PanelGeneral"), PanelGeneral,
      [this](TFormStorage& s) { SaveSharedScaling(&s, {PanelGeneral, PanelMore}); },
      [this](TFormStorage& s) { RestoreSharedScaling(s, {PanelGeneral, PanelMore}); });
  KeepNotesView(*storage_, NotesPane->Panel);
  storage_->SetActive(true);
}

void TfmDependEdit::FormShow() {
  PageControl->setCurrentIndex(0);
  // DataGuard returns false when the call fails; a table that fails to open is closed, so
  // FamilyClick and updateStates see it as inactive. The SSN format is set on FMEMBERS only once
  // it is open.
  if (DataGuard([this] { DBfmembers.Open(); })) SetSocialSecurityFormat(DBfmembers);
  else DBfmembers.Close();
  if (!DataGuard([this] { DBcnote.Open(); })) DBcnote.Close();
  if (!DataGuard([this] {
        DBzip.Open();
        // The index on ZipCode is what the lookup in watchFields searches by.
        DBzip.setIndexFieldNames(QStringLiteral("ZipCode"));
      }))
    DBzip.Close();
  NotesPane->ShowNote();
  setNotesTimer(true);
  // EditMode 3 appends a new row; any other mode puts the current row into edit.
  if (EditMode == 3) startNewRow();
  else DataGuard([this] { depend().Edit(); });
  // Only now: the defaults a new row copies from the client are not typing.
  watchFields(true);
  refreshPhoneLabel();
  updateStates();
  if (TDBEdit* e = Edit(QStringLiteral("LastName"))) e->setFocus();
}

// Each watched field's OnChange is replaced outright and cleared when on is false; a field missing
// from the dataset is skipped, and an inactive dataset is left alone.
void TfmDependEdit::watchFields(bool on) {
  TDataSet& d = depend();
  if (!d.Active()) return;
  auto watch = [&](const char* name, std::function<void()> fn) {
    if (TField* f = d.FindField(QLatin1String(name))) {
      if (on) f->OnChange = [fn](TField&) { fn(); };
      else f->OnChange = nullptr;
    }
  };
  // Typing a first name runs CopyFirstNameToGreeting on the row.
  watch("FirstName", [this] { CopyFirstNameToGreeting(depend()); });
  // Only the main address is looked up in ZIPCODE.
  watch("ZipCode", [this] {
    DataGuard([this] {
      ApplyZipLookup(DBzip, depend(), QStringLiteral("ZipCode"), QStringLiteral("City"), QStringLiteral("State"));
    });
  });
  watch("PreferredPhoneName", [this] {
    // The phone number is copied only while the row can be changed; the label is refreshed in
    // either state.
    if (editing(depend())) CopyPreferredPhone(depend());
    refreshPhoneLabel();
  });
}

// Nothing is shown while the dataset is closed; findChild gives null when no widget has the
// extension's object name.
void TfmDependEdit::refreshPhoneLabel() {
  TDataSet& d = depend();
  if (!d.Active()) return;
  ShowPreferredPhoneLabel(PhoneLabel, findChild<QWidget*>(QStringLiteral("DBOfficeExtGeneral")),
                          d.FieldByName(QStringLiteral("PreferredPhoneName"))->AsString());
}

// PickReference returns false when nothing is picked; otherwise the item is applied to the row
// according to the tag.
void TfmDependEdit::PickerBtnClick(int tag) {
  QString item;
  if (!PickReference(this, tag, item)) return;
  DataGuard([&] { ApplyPickedItem(depend(), tag, item); });
}

void TfmDependEdit::PanelDblClick() {
  AskSharedScaling(storage_, {PanelGeneral, PanelMore}, QString::fromLatin1(kScalingCloseWindow));
}

// Only a double-click on the General or More panel itself is consumed; every other event goes to
// the base form.
bool TfmDependEdit::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonDblClick && (watched == PanelGeneral || watched == PanelMore)) {
    PanelDblClick();
    return true;
  }
  return TRecordForm::eventFilter(watched, e);
}

// The new DependentID is computed before Append, so a failure there leaves no appended row.
// Example: a client with dependents 1 and 3 gets 4.
void TfmDependEdit::startNewRow() {
  TDataSet& client = client_.DBclient;
  const int32_t clientId = client.FieldByName(QStringLiteral("ClientID"))->AsInteger();
  const bool business = client.FieldByName(QStringLiteral("EnableGroup"))->AsBoolean();
  int16_t next = 1;
  if (!DataGuard([&] { next = NextDependentID(client_.DBdepend.DatabaseName(), clientId); })) return;
  if (!DataGuard([this] { depend().Append(); })) return;
  TDataSet& d = depend();
  // The client's stored values are copied as they stand, also where they
  // predate the checks of typed values.
  auto set = [&](const char* field, const QVariant& value) {
    TField* f = d.FieldByName(QLatin1String(field));
    // OnValidate is taken off for the one assignment and put back on both the normal path and the
    // exception path before rethrowing.
    auto check = std::exchange(f->OnValidate, nullptr);
    try {
      f->setValue(value);
    } catch (...) {
      f->OnValidate = std::move(check);
      throw;
    }
    f->OnValidate = std::move(check);
  };
  auto fromClient = [&](const char* field) { return client.FieldByName(QLatin1String(field))->AsString(); };
  set("ClientID", clientId);
  set("DependentID", next);
  // A business client gives its office phone, fax and company, and its address only if the user
  // agrees; any other client gives home phone, fax, last name and always the address.
  if (business) {
    set("PreferredPhone", fromClient("Office"));
    set("Office", fromClient("Office"));
    set("PreferredPhoneName", QStringLiteral("Office"));
    set("Fax", fromClient("Fax"));
    set("Company", fromClient("Company"));
    if (MessageDlg(QString::fromLatin1(kCopyAddressQuestion), mtConfirmation, mbYesNo) == mrYes)
      for (const char* f : kAddressFields) set(f, fromClient(f));
  } else {
    set("PreferredPhone", fromClient("Home"));
    set("Home", fromClient("Home"));
    set("PreferredPhoneName", QStringLiteral("Home"));
    set("Fax", fromClient("Fax"));
    set("LastName", fromClient("LastName"));
    for (const char* f : kAddressFields) set(f, fromClient(f));
  }
  set("ReportCompany", false);
  set("Sex", QStringLiteral("M"));
  set("Status", QStringLiteral("A"));
  set("Profile", QStringLiteral("None"));
  set("EnableGroup", false);
}

void TfmDependEdit::updateStates() {
  // pending is false when the source has no dataset or it is closed, which disables Save.
  const bool pending = DSdepend.DataSet() && DSdepend.DataSet()->Active() && editing(*DSdepend.DataSet());
  const bool inserting = pending && DSdepend.DataSet()->State() == dsInsert;
  SaveBtn->setEnabled(pending);
  TagPickBtn->setEnabled(HasReferencePicker());
  AgentPickBtn->setEnabled(HasReferencePicker());
  // A new row has no number to dial yet; mail hangs on the row's own address.
  DialBtn->setEnabled(bool(DialHook) && !inserting);
  MailBtn->setEnabled(bool(MailHook));
  // The notes, family and image pages hang on the dependent's key, which a
  // new row does not have until it is saved.
  for (int p = 2; p < PageControl->count(); ++p) PageControl->setTabEnabled(p, !inserting);
  // Add needs only an open FMEMBERS; Edit and Delete also need a current member.
  const bool haveMembers = DBfmembers.Active() && !DBfmembers.IsEmpty();
  FamilyAddBtn->setEnabled(DBfmembers.Active());
  FamilyEditBtn->setEnabled(haveMembers);
  FamilyDeleteBtn->setEnabled(haveMembers);
}

void TfmDependEdit::DialBtnClick() {
  // The enabled check stops a direct call from dialing during an insert.
  if (DialHook && DialBtn->isEnabled()) DialHook(*this);
}

void TfmDependEdit::MailBtnClick() {
  if (MailHook) MailHook(*this);
}

void TfmDependEdit::SaveBtnClick() {
  TDataSet& d = depend();
  if (!editing(d)) return;
  // Pending note edits are saved or cancelled first; a false result stops the save.
  if (!NotesPane->SaveOrCancelPending(true)) return;
  const bool ok = DataGuard([&] {
    // Writes text still held in the controls into the fields before Post.
    d.DataEvent(deUpdateRecord);
    d.Post();
    client_.DBdepend.FlushBuffers();
  });
  // On failure the editor stays open with the row still in edit.
  if (ok) SetModalResult(mrOk);
}

void TfmDependEdit::CancelBtnClick() {
  // mrNone keeps the modal editor open.
  if (!NotesPane->SaveOrCancelPending(true)) {
    SetModalResult(mrNone);
    return;
  }
  if (editing(depend())) {
    if (MessageDlg(QString::fromLatin1(kDiscardChanges), mtConfirmation, mbYesNo) != mrYes) {
      SetModalResult(mrNone);
      return;
    }
    // The cancel runs only if the user confirms; a row not in edit closes without asking.
    DataGuard([this] { depend().Cancel(); });
  }
  SetModalResult(mrCancel);
}

void TfmDependEdit::FamilyClick(int what) {
  if (!DBfmembers.Active()) return;
  if (what == 3) {
    // Deletes the current member without asking first.
    if (!DBfmembers.IsEmpty()) DataGuard([this] { DBfmembers.Delete(); });
    updateStates();
    return;
  }
  if (what == 2 && DBfmembers.IsEmpty()) return;
  for (;;) {
    // A fresh member editor on each pass, deleted as soon as ShowModal returns.
    auto* f = CreateForm<TfmFamilyEdit>(depend(), DBfmembers, this);
    f->EditMode = what == 1 ? 3 : 2;
    const int result = f->ShowModal();
    delete f;
    // If the member editor could not put FMEMBERS into edit or insert, there is nothing to post or
    // cancel.
    if (!editing(DBfmembers)) break;
    if (result != mrOk) {
      DataGuard([this] { DBfmembers.Cancel(); });
      break;
    }
    // A post that fails (two members of the same name) shows the engine's
    // message; the member editor opens again on what was typed, to be
    // corrected or cancelled.
    if (DataGuard([this] { DBfmembers.Post(); })) break;
  }
  updateStates();
}

void TfmDependEdit::setNotesTimer(bool on) {
  // The timer is looked up by name; without the main window, its timer list or that timer, nothing
  // happens.
  if (fmMain && fmMain->RxTimerList1)
    if (TTimerEvent* t = fmMain->RxTimerList1->Find(QStringLiteral("DependNotesSBTimer"))) {
      // The callback is tied to this form as its context; turning the timer off clears the
      // callback.
      if (on) t->SetOnTimer([this] { NotesPane->Panel->StatusBarTimer(); }, this);
      else t->SetOnTimer({});
      t->SetEnabled(on);
    }
}

void TfmDependEdit::FormClose(TCloseAction& action) {
  watchFields(false);
  setNotesTimer(false);
  DBcnote.Close();
  DBfmembers.Close();
  DBzip.Close();
  // The form is hidden, not freed; FormShow reopens the tables on the next show.
  action = caHide;
}

// ------------------------------------------------------------------ family member editor

TfmFamilyEdit::TfmFamilyEdit(TDataSet& dependent, TDataSet& members, QWidget* owner)
    : TRecordForm(owner), dependent_(dependent) {
  setObjectName(QStringLiteral("fmFamilyEdit"));
  SetCaption(QStringLiteral("Family Members"));
  // Binds straight to the dependent editor's DBfmembers, so the row edited here is the one
  // FamilyClick posts or cancels.
  DSfmembers.setDataSet(&members);
  auto* v = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  v->addLayout(g);
  addBoxes(this, g, &DSfmembers,
           {{"LastName", "Last Name", 0, 0},
            {"FirstName", "First Name", 1, 0},
            {"MI", "MI", 2, 0},
            {"Address1", "Address", 3, 0},
            {"Address2", "Address 2", 4, 0},
            {"City", "City", 5, 0},
            {"State", "State", 6, 0},
            {"ZipCode", "Zip Code", 7, 0},
            {"PlusFour", "Plus Four", 8, 0},
            {"DOB", "Birth Date", 9, 0, bkDate},
            {"SSN", "SSN", 11, 0}});
  AgeLabel = new QLabel(this);
  AgeLabel->setObjectName(QStringLiteral("AgeLabel"));
  AgeLabel->setAccessibleName(QStringLiteral("Age"));
  g->addWidget(AgeLabel, 9, 2);
  addCombo(this, g, &DSfmembers, "Sex", QStringLiteral("Sex"), {"M", "F"}, {}, 10, 0);
  auto* bar = new QHBoxLayout;
  v->addLayout(bar);
  bar->addStretch(1);
  // These buttons only end the modal loop with mrOk or mrCancel; FamilyClick does the post or
  // cancel.
  SaveBtn = MakeModalButton(this, QStringLiteral("&Save"), mrOk, true);
  SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
  SaveBtn->setToolTip(QStringLiteral("Post Changes & Close"));
  CancelBtn = MakeModalButton(this, QStringLiteral("&Cancel"), mrCancel, false, true);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  CancelBtn->setToolTip(QStringLiteral("Cancel Changes & Close"));
  bar->addWidget(SaveBtn);
  bar->addWidget(CancelBtn);
  // Any field change recomputes the age label, including a change of birth date.
  connect(&DSfmembers, &TDataSource::dataChanged, this, [this](TField*) { showAge(); });
}

void TfmFamilyEdit::FormCreate() {
  storage_ = new TFormStorage(this, QStringLiteral("FamilyMemberEditWindow"));
  storage_->SetActive(true);
}

TDBEdit* TfmFamilyEdit::Edit(const QString& fieldName) const {
  return findChild<TDBEdit*>(QStringLiteral("DB") + fieldName);
}

void TfmFamilyEdit::FormShow() {
  TDataSet& m = *DSfmembers.DataSet();
  // The row is already in edit or insert when a failed post brought the editor back.
  if (m.State() == dsInsert || m.State() == dsEdit) {
    // Shown again on a row whose save failed: it keeps what was typed.
  } else if (EditMode == 3) {
    if (!DataGuard([&] { m.Append(); })) return;
    // A new member takes the dependent's key and main address, which also ties it to the master
    // row.
    for (const char* f : {"ClientID", "DependentID", "Address1", "Address2", "City", "State", "ZipCode", "PlusFour"})
      m.FieldByName(QLatin1String(f))->setValue(dependent_.FieldByName(QLatin1String(f))->Value());
  } else {
    DataGuard([&] { m.Edit(); });
  }
  showAge();
  if (TDBEdit* e = Edit(QStringLiteral("LastName"))) e->setFocus();
}

void TfmFamilyEdit::showAge() {
  TDataSet* m = DSfmembers.DataSet();
  if (!m || !m->Active()) return;
  TField* dob = m->FieldByName(QStringLiteral("DOB"));
  // The age is counted in whole years up to today's date; a null birth date leaves the label
  // blank.
  AgeLabel->setText(dob->IsNull() ? QString()
                                  : QString::number(int(AgeInYears(Date(), QDateToDateTime(dob->AsDate())))));
}

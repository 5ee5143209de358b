#include "clients/dependents/depend_edit.h"

#include "clients/images/image_container_tab.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "clients/client_window.h"
#include "clients/contact_key.h"
#include "clients/notes/notes_pane.h"
#include "core/main/main_window.h"
#include "core/helpers/date_helpers.h"
#include "platform/format/format.h"
#include "platform/ui/data_controls.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_link.h"

namespace {

const QStringList kPhoneNames = {"Home", "Office", "Fax", "Cellular", "Pager", "Extra1", "Extra2"};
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
const char* const kAddressFields[] = {"Address1", "Address2", "City", "State", "ZipCode", "PlusFour"};

bool editing(const TDataSet& ds) { return ds.State() == dsEdit || ds.State() == dsInsert; }

// One labelled data-bound box in a grid layout.
template <class Box>
Box* addBox(QWidget* page, QGridLayout* g, TDataSource* src, const QString& field, const QString& label,
            int row, int col) {
  auto* e = new Box(page);
  e->setObjectName(QStringLiteral("DB") + field);
  e->setAccessibleName(label);
  e->setDataSource(src);
  e->setDataField(field);
  auto* l = new QLabel(label, page);
  l->setBuddy(e);
  g->addWidget(l, row, col * 2);
  g->addWidget(e, row, col * 2 + 1);
  return e;
}

TDBComboBox* addCombo(QWidget* page, QGridLayout* g, TDataSource* src, const QString& field,
                      const QString& label, const QStringList& items, const QStringList& values, int row,
                      int col) {
  auto* c = addBox<TDBComboBox>(page, g, src, field, label, row, col);
  c->setStyle(csDropDownList);
  c->setItems(items);
  if (!values.isEmpty()) c->setValues(values);
  return c;
}

QPushButton* button(QWidget* parent, QLayout* l, const char* name, const QString& caption,
                    const QString& hint = QString()) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QLatin1String(name));
  b->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
  if (!hint.isEmpty()) b->setToolTip(hint);
  l->addWidget(b);
  return b;
}

}  // namespace

// ------------------------------------------------------------------ dependent editor

TfmDependEdit::TCommand TfmDependEdit::DialHook;
TfmDependEdit::TCommand TfmDependEdit::MailHook;

TfmDependEdit::TfmDependEdit(TfmClient& client, QWidget* owner) : TRecordForm(owner), client_(client) {
  setObjectName(QStringLiteral("fmDependEdit"));
  HelpContext = kDependEditHelpContext;
  DSdepend.setDataSet(&client.DBdepend);
  DBfmembers.Name = QStringLiteral("DBfmembers");
  DBfmembers.setDatabaseName(QStringLiteral("dbKLDS"));
  DBfmembers.setTableName(QStringLiteral("FMEMBERS"));
  DBfmembers.setMasterSource(&DSdepend);
  DBfmembers.setMasterFields(QStringLiteral("ClientID;DependentID"));
  DSfmembers.setDataSet(&DBfmembers);
  DBcnote.Name = QStringLiteral("DBcnote");
  DBcnote.setDatabaseName(QStringLiteral("dbKLDS"));
  DBcnote.setTableName(QStringLiteral("CNOTE"));
  DBcnote.setMasterSource(&DSdepend);
  DBcnote.setMasterFields(QStringLiteral("ClientID;DependentID"));

  auto* v = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  v->addWidget(PageControl, 1);

  auto* general = new QWidget;
  general->setObjectName(QStringLiteral("GeneralPage"));
  auto* g = new QGridLayout(general);
  int r = 0;
  addBox<TDBEdit>(general, g, &DSdepend, "LastName", "Last Name", r, 0);
  addBox<TDBEdit>(general, g, &DSdepend, "FirstName", "First Name", r++, 1);
  addBox<TDBEdit>(general, g, &DSdepend, "MI", "MI", r, 0);
  addBox<TDBEdit>(general, g, &DSdepend, "Relationship", "Relationship", r++, 1);
  addBox<TDBEdit>(general, g, &DSdepend, "Company", "Company", r, 0);
  auto* report = new TDBCheckBox(QStringLiteral("Report Company"), general);
  report->setObjectName(QStringLiteral("DBReportCompany"));
  report->setAccessibleName(QStringLiteral("Report Company"));
  report->setDataSource(&DSdepend);
  report->setDataField(QStringLiteral("ReportCompany"));
  g->addWidget(report, r++, 3);
  addBox<TDBEdit>(general, g, &DSdepend, "Address1", "Address", r, 0);
  addBox<TDBEdit>(general, g, &DSdepend, "Address2", "Address 2", r++, 1);
  addBox<TDBEdit>(general, g, &DSdepend, "City", "City", r, 0);
  addBox<TDBEdit>(general, g, &DSdepend, "State", "State", r++, 1);
  addBox<TDBEdit>(general, g, &DSdepend, "ZipCode", "Zip Code", r, 0);
  addBox<TDBEdit>(general, g, &DSdepend, "PlusFour", "Plus Four", r++, 1);
  addBox<TDBEdit>(general, g, &DSdepend, "Home", "Home", r, 0);
  addBox<TDBEdit>(general, g, &DSdepend, "Office", "Office", r++, 1);
  addBox<TDBEdit>(general, g, &DSdepend, "Fax", "Fax", r, 0);
  addBox<TDBEdit>(general, g, &DSdepend, "Cellular", "Cellular", r++, 1);
  addCombo(general, g, &DSdepend, "PreferredPhoneName", "Preferred Phone", kPhoneNames, {}, r, 0);
  addBox<TDBEdit>(general, g, &DSdepend, "Email", "E-Mail", r++, 1);
  addBox<TDBDateEdit>(general, g, &DSdepend, "DOB", "Birth Date", r, 0);
  addBox<TDBEdit>(general, g, &DSdepend, "SSN", "SSN", r++, 1);
  addCombo(general, g, &DSdepend, "Sex", "Sex", {"Male", "Female"}, {"M", "F"}, r, 0);
  addCombo(general, g, &DSdepend, "Status", "Status", {"Active", "Inactive"}, {"A", "I"}, r++, 1);
  addCombo(general, g, &DSdepend, "Profile", "Profile", kProfiles, {}, r++, 0);
  g->setRowStretch(r, 1);
  PageControl->addTab(general, QStringLiteral("&1 General"));

  auto* more = new QWidget;
  more->setObjectName(QStringLiteral("MorePage"));
  auto* m = new QGridLayout(more);
  r = 0;
  addBox<TDBEdit>(more, m, &DSdepend, "CustomerNo", "Customer No", r, 0);
  addBox<TDBEdit>(more, m, &DSdepend, "Occupation", "Occupation", r++, 1);
  addBox<TDBEdit>(more, m, &DSdepend, "Pager", "Pager", r, 0);
  addBox<TDBEdit>(more, m, &DSdepend, "OfficeExt", "Office Ext", r++, 1);
  addBox<TDBEdit>(more, m, &DSdepend, "Extra1", "Extra 1", r, 0);
  addBox<TDBEdit>(more, m, &DSdepend, "Extra2", "Extra 2", r++, 1);
  addBox<TDBEdit>(more, m, &DSdepend, "DriversLic", "Drivers License", r, 0);
  addBox<TDBEdit>(more, m, &DSdepend, "County", "County", r++, 1);
  addBox<TDBDateEdit>(more, m, &DSdepend, "EmployDate", "Employment Date", r, 0);
  addBox<TDBDateEdit>(more, m, &DSdepend, "TermDate", "Termination Date", r++, 1);
  m->setRowStretch(r, 1);
  PageControl->addTab(more, QStringLiteral("&2 More"));

  NotesPage = new QWidget;
  NotesPage->setObjectName(QStringLiteral("NotesPage"));
  new QVBoxLayout(NotesPage);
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
  connect(FamilyAddBtn, &QPushButton::clicked, this, [this] { FamilyClick(1); });
  connect(FamilyEditBtn, &QPushButton::clicked, this, [this] { FamilyClick(2); });
  connect(FamilyDeleteBtn, &QPushButton::clicked, this, [this] { FamilyClick(3); });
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
  connect(&DSdepend, &TDataSource::stateChanged, this, [this] { updateStates(); });
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int page) {
    if (page == 3) FamilyGrid->setFocus();
    else if (page == 0)
      if (TDBEdit* e = Edit(QStringLiteral("LastName"))) e->setFocus();
  });
  resize(640, 460);
}

TfmDependEdit::~TfmDependEdit() {
  setNotesTimer(false);
  delete NotesPane;
  DBcnote.Close();
  DBfmembers.Close();
  DSdepend.setDataSet(nullptr);
}

TDBEdit* TfmDependEdit::Edit(const QString& fieldName) const {
  return findChild<TDBEdit*>(QStringLiteral("DB") + fieldName);
}

TDataSet& TfmDependEdit::depend() { return client_.DBdepend; }

void TfmDependEdit::FormShow() {
  PageControl->setCurrentIndex(0);
  if (!DataGuard([this] { DBfmembers.Open(); })) DBfmembers.Close();
  if (!DataGuard([this] { DBcnote.Open(); })) DBcnote.Close();
  NotesPane->ShowNote();
  setNotesTimer(true);
  if (EditMode == 3) startNewRow();
  else DataGuard([this] { depend().Edit(); });
  updateStates();
  if (TDBEdit* e = Edit(QStringLiteral("LastName"))) e->setFocus();
}

void TfmDependEdit::startNewRow() {
  TDataSet& client = client_.DBclient;
  const int32_t clientId = client.FieldByName(QStringLiteral("ClientID"))->AsInteger();
  const bool business = client.FieldByName(QStringLiteral("EnableGroup"))->AsBoolean();
  int16_t next = 1;
  if (!DataGuard([&] { next = NextDependentID(client_.DBdepend.DatabaseName(), clientId); })) return;
  if (!DataGuard([this] { depend().Append(); })) return;
  TDataSet& d = depend();
  auto set = [&](const char* field, const QVariant& value) { d.FieldByName(QLatin1String(field))->setValue(value); };
  auto fromClient = [&](const char* field) { return client.FieldByName(QLatin1String(field))->AsString(); };
  set("ClientID", clientId);
  set("DependentID", next);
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
  const bool pending = DSdepend.DataSet() && DSdepend.DataSet()->Active() && editing(*DSdepend.DataSet());
  const bool inserting = pending && DSdepend.DataSet()->State() == dsInsert;
  SaveBtn->setEnabled(pending);
  // A new row has no number to dial yet; mail hangs on the row's own address.
  DialBtn->setEnabled(bool(DialHook) && !inserting);
  MailBtn->setEnabled(bool(MailHook));
  // The notes, family and image pages hang on the dependent's key, which a
  // new row does not have until it is saved.
  for (int p = 2; p < PageControl->count(); ++p) PageControl->setTabEnabled(p, !inserting);
  const bool haveMembers = DBfmembers.Active() && !DBfmembers.IsEmpty();
  FamilyAddBtn->setEnabled(DBfmembers.Active());
  FamilyEditBtn->setEnabled(haveMembers);
  FamilyDeleteBtn->setEnabled(haveMembers);
}

void TfmDependEdit::DialBtnClick() {
  if (DialHook && DialBtn->isEnabled()) DialHook(*this);
}

void TfmDependEdit::MailBtnClick() {
  if (MailHook) MailHook(*this);
}

void TfmDependEdit::SaveBtnClick() {
  TDataSet& d = depend();
  if (!editing(d)) return;
  if (!NotesPane->SaveOrCancelPending(true)) return;
  const bool ok = DataGuard([&] {
    d.DataEvent(deUpdateRecord);
    d.Post();
    client_.DBdepend.FlushBuffers();
  });
  if (ok) SetModalResult(mrOk);
}

void TfmDependEdit::CancelBtnClick() {
  if (!NotesPane->SaveOrCancelPending(true)) {
    SetModalResult(mrNone);
    return;
  }
  if (editing(depend())) {
    if (MessageDlg(QString::fromLatin1(kDiscardChanges), mtConfirmation, mbYesNo) != mrYes) {
      SetModalResult(mrNone);
      return;
    }
    DataGuard([this] { depend().Cancel(); });
  }
  SetModalResult(mrCancel);
}

void TfmDependEdit::FamilyClick(int what) {
  if (!DBfmembers.Active()) return;
  if (what == 3) {
    if (!DBfmembers.IsEmpty()) DataGuard([this] { DBfmembers.Delete(); });
    updateStates();
    return;
  }
  if (what == 2 && DBfmembers.IsEmpty()) return;
  auto* f = CreateForm<TfmFamilyEdit>(depend(), DBfmembers, this);
  f->EditMode = what == 1 ? 3 : 2;
  const int result = f->ShowModal();
  delete f;
  if (editing(DBfmembers)) {
    // The member's post is not guarded here: an error (two members of the
    // same name) is shown and the row dropped, as the grid cannot hold it.
    if (result == mrOk) {
      if (!DataGuard([this] { DBfmembers.Post(); })) DataGuard([this] { DBfmembers.Cancel(); });
    } else {
      DataGuard([this] { DBfmembers.Cancel(); });
    }
  }
  updateStates();
}

void TfmDependEdit::setNotesTimer(bool on) {
  if (fmMain && fmMain->RxTimerList1)
    if (TTimerEvent* t = fmMain->RxTimerList1->Find(QStringLiteral("DependNotesSBTimer"))) {
      if (on) t->SetOnTimer([this] { NotesPane->Panel->StatusBarTimer(); }, this);
      else t->SetOnTimer({});
      t->SetEnabled(on);
    }
}

void TfmDependEdit::FormClose(TCloseAction& action) {
  setNotesTimer(false);
  DBcnote.Close();
  DBfmembers.Close();
  action = caHide;
}

// ------------------------------------------------------------------ family member editor

TfmFamilyEdit::TfmFamilyEdit(TDataSet& dependent, TDataSet& members, QWidget* owner)
    : TRecordForm(owner), dependent_(dependent) {
  setObjectName(QStringLiteral("fmFamilyEdit"));
  SetCaption(QStringLiteral("Family Members"));
  DSfmembers.setDataSet(&members);
  auto* v = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  v->addLayout(g);
  int r = 0;
  addBox<TDBEdit>(this, g, &DSfmembers, "LastName", "Last Name", r++, 0);
  addBox<TDBEdit>(this, g, &DSfmembers, "FirstName", "First Name", r++, 0);
  addBox<TDBEdit>(this, g, &DSfmembers, "MI", "MI", r++, 0);
  addBox<TDBEdit>(this, g, &DSfmembers, "Address1", "Address", r++, 0);
  addBox<TDBEdit>(this, g, &DSfmembers, "Address2", "Address 2", r++, 0);
  addBox<TDBEdit>(this, g, &DSfmembers, "City", "City", r++, 0);
  addBox<TDBEdit>(this, g, &DSfmembers, "State", "State", r++, 0);
  addBox<TDBEdit>(this, g, &DSfmembers, "ZipCode", "Zip Code", r++, 0);
  addBox<TDBEdit>(this, g, &DSfmembers, "PlusFour", "Plus Four", r++, 0);
  addBox<TDBDateEdit>(this, g, &DSfmembers, "DOB", "Birth Date", r++, 0);
  AgeLabel = new QLabel(this);
  AgeLabel->setObjectName(QStringLiteral("AgeLabel"));
  AgeLabel->setAccessibleName(QStringLiteral("Age"));
  g->addWidget(AgeLabel, r - 1, 2);
  addCombo(this, g, &DSfmembers, "Sex", "Sex", {"M", "F"}, {}, r++, 0);
  addBox<TDBEdit>(this, g, &DSfmembers, "SSN", "SSN", r++, 0);
  auto* bar = new QHBoxLayout;
  v->addLayout(bar);
  bar->addStretch(1);
  SaveBtn = MakeModalButton(this, QStringLiteral("&Save"), mrOk, true);
  SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
  SaveBtn->setToolTip(QStringLiteral("Post Changes & Close"));
  CancelBtn = MakeModalButton(this, QStringLiteral("&Cancel"), mrCancel, false, true);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  CancelBtn->setToolTip(QStringLiteral("Cancel Changes & Close"));
  bar->addWidget(SaveBtn);
  bar->addWidget(CancelBtn);
  connect(&DSfmembers, &TDataSource::dataChanged, this, [this](TField*) { showAge(); });
}

TDBEdit* TfmFamilyEdit::Edit(const QString& fieldName) const {
  return findChild<TDBEdit*>(QStringLiteral("DB") + fieldName);
}

void TfmFamilyEdit::FormShow() {
  TDataSet& m = *DSfmembers.DataSet();
  if (EditMode == 3) {
    if (!DataGuard([&] { m.Append(); })) return;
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
  AgeLabel->setText(dob->IsNull() ? QString()
                                  : QString::number(int(AgeInYears(Date(), QDateToDateTime(dob->AsDate())))));
}

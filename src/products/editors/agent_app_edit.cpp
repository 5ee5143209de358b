/*
 * A modal editor for one agent-appointment row. It has a General page with licence fields and two
 * lookup lists, a Notes page and an Imaging page. The company and contract-type lists read COMPANY
 * and PTYPE of dbKLDS, opened read-only in FormCreate and closed in FormClose. FormShow loads the
 * notes, enables OK and disables imaging for an EditMode 3 row. Each list button calls
 * CompanyEditBtnClick with its tag, which opens the reference picker and writes the result into
 * the bound field.
 */
#include "products/editors/agent_app_edit.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "clients/images/image_container_tab.h"
#include "platform/richtext/notes_view_storage.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/control_scaling.h"
#include "platform/ui/data_link.h"
#include "platform/ui/form_storage.h"
#include "products/center/product_kinds.h"
#include "products/editors/editor_parts.h"

using namespace editors;

// Points at the latest editor built. The destructor clears it only while it still points at that
// editor.
TfmAgentAppEdit* fmAgentAppEdit = nullptr;

TfmAgentAppEdit::TfmAgentAppEdit(QWidget* owner) : TNotesEditor(DSagentapp, owner) {
  setObjectName(QStringLiteral("fmAgentAppEdit"));
  SetCaption(QLatin1String(kAgentAppEditCaption));
  HelpContext = kAgentAppEditHelpContext;
  // Both lookup tables are read-only, each with its own data source for its list.
  DeclareTables({
      {DBcompany, "dbKLDS", "COMPANY", {.name = "DBcompany", .source = &DScompany, .readOnly = true}},
      {DBptype, "dbKLDS", "PTYPE", {.name = "DBptype", .source = &DSptype, .readOnly = true}},
  });
  TDataSource* src = &DSagentapp;

  auto* v = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  v->addWidget(PageControl1, 1);
  QGridLayout* g = nullptr;
  QWidget* P = PanelGeneral = NewFieldPage("PanelGeneral", g);
  int r = 0;
  FieldBox<TDBEdit>(P, g, src, "DBNumber", "Number", "License &Number", r++, 0);
  // The combo writes into the appointment's Company field and offers the Name column of COMPANY.
  CompanyList = NameList(P, g, src, "DBCompany", "Company", "Compan&y", &DScompany, "Name", r, 0);
  // The tag given here (1, and 2 for the contract-type button) is what CompanyEditBtnClick
  // receives through ObjectTag.
  auto* companyBtn = ListButton(P, g, "CompanyEditBtn", "Add/Edit/Delete Company Names", 1, r++, 0);
  ContractTypeList = NameList(P, g, src, "DBProductType", "ProductType", "Contract &Type", &DSptype, "Name", r, 0);
  auto* typeBtn = ListButton(P, g, "ContractTypeEditBtn", "Add/Edit/Delete Contract Types", 2, r++, 0);
  FieldBox<TDBDateEdit>(P, g, src, "DBContactDate", "ContactDate", "Contact Date", r++, 0);
  FieldBox<TDBDateEdit>(P, g, src, "DBReqDate", "ReqDate", "X Date", r++, 0);
  FieldBox<TDBDateEdit>(P, g, src, "DBLicenseDate", "LicenseDate", "&License Date", r++, 0);
  FieldBox<TDBEdit>(P, g, src, "DBLicenseState", "LicenseState", "State", r++, 0);
  FieldBox<TDBEdit>(P, g, src, "DBBene1", "Bene1", "&Primary Beneficiary", r++, 0);
  FieldBox<TDBEdit>(P, g, src, "DBBene2", "Bene2", "Alt. Beneficiary", r++, 0);
  // Shown texts map to stored codes by position. Example: "Inactive" is stored as "I".
  FixedList(P, g, src, "DBStatus", "Status", "Status", {"Active", "Inactive", "Cancelled", "Pending"},
            {"A", "I", "C", "P"}, r++, 0);
  PageControl1->addTab(P, QStringLiteral("&1 General"));
  Notes = AddNotesPage(PageControl1, "NotesPage", QStringLiteral("&2 Notes"), QStringLiteral("Notes"),
                       QStringLiteral("AgentAppointmentNotes"), QStringLiteral("WPT"));
  AddImagePage(PageControl1, pkAgentApp, QStringLiteral("&3 Imaging"));

  auto* bar = new QHBoxLayout;
  v->addLayout(bar);
  AddSaveCancel(this, bar);

  for (QPushButton* b : {companyBtn, typeBtn})
    connect(b, &QPushButton::clicked, this, [this, b] { CompanyEditBtnClick(ObjectTag(b)); });
  // The filter watches for double-clicks on the General page and opens the scaling prompt.
  PanelGeneral->installEventFilter(this);
  FormStorage1 = new TFormStorage(this, QStringLiteral("AgentAppointmentEditWindow"));
  // The scaling chosen through the double-click prompt is kept for the General page.
  FormStorage1->KeepScaling(PanelGeneral);
  KeepNotesView(*FormStorage1, Notes->Panel);
  resize(640, 480);
  // The global is assigned only at the end, once the whole form has been built.
  fmAgentAppEdit = this;
}

TfmAgentAppEdit::~TfmAgentAppEdit() {
  if (fmAgentAppEdit == this) fmAgentAppEdit = nullptr;
}

void TfmAgentAppEdit::FormCreate() {
  // A failure to open either table fails the guard but not the creation. The window still opens,
  // and the page is still built.
  DataGuard([this] {
    DBcompany.Open();
    DBptype.Open();
  });
  // The editor always opens on the General page, whatever page was last shown.
  PageControl1->setCurrentIndex(0);
  Notes->AttachTimer(QStringLiteral("AgentAppointmentSBTimer"), this);
  FormStorage1->SetActive(true);
}

void TfmAgentAppEdit::FormShow() {
  // A new appointment has no key for its containers yet: the page shows,
  // but nothing on it works.
  Images->setEnabled(EditMode != 3);
  Notes->Load();
  Notes->ApplyDefaults();
  // OK's state is set afresh on every show, from Editing on the appointment's data source.
  OKBtn->setEnabled(Editing(DSagentapp));
  if (QWidget* w = findChild<QWidget*>(QStringLiteral("DBNumber"))) w->setFocus();
}

void TfmAgentAppEdit::FormClose(TCloseAction& action) {
  (void)action;
  // FormDeactivate runs before the lookup tables are closed.
  FormDeactivate();
  DBcompany.Close();
  DBptype.Close();
}

void TfmAgentAppEdit::CompanyEditBtnClick(int tag) {
  // Without a bound appointment row, or with any tag other than 1 or 2, the click does nothing.
  if (!DSagentapp.DataSet() || (tag != 1 && tag != 2)) return;
  // Tag 1 fills the Company field through CompanyList. Tag 2 fills ProductType through
  // ContractTypeList.
  PickReferenceInto(this, tag, *DSagentapp.DataSet(),
                    tag == 1 ? QStringLiteral("Company") : QStringLiteral("ProductType"),
                    tag == 1 ? CompanyList : ContractTypeList);
}

bool TfmAgentAppEdit::eventFilter(QObject* watched, QEvent* e) {
  // The event is never consumed. The base editor's filter still runs.
  if (e->type() == QEvent::MouseButtonDblClick && watched == PanelGeneral) AskPanelScaling(PanelGeneral);
  return TProductEditor::eventFilter(watched, e);
}

#include "products/editors/agent_app_edit.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "clients/images/image_container_tab.h"
#include "platform/richtext/rich_edit_panel.h"
#include "platform/ui/control_scaling.h"
#include "platform/ui/data_link.h"
#include "platform/ui/form_storage.h"
#include "products/center/product_kinds.h"
#include "products/editors/editor_parts.h"

using namespace editors;

TfmAgentAppEdit* fmAgentAppEdit = nullptr;

TfmAgentAppEdit::TfmAgentAppEdit(QWidget* owner) : TProductEditor(owner) {
  setObjectName(QStringLiteral("fmAgentAppEdit"));
  SetCaption(QLatin1String(kAgentAppEditCaption));
  HelpContext = kAgentAppEditHelpContext;
  for (auto [t, name, table] : {std::tuple{&DBcompany, "DBcompany", "COMPANY"}, std::tuple{&DBptype, "DBptype", "PTYPE"}}) {
    t->Name = QLatin1String(name);
    t->setDatabaseName(QStringLiteral("dbKLDS"));
    t->setTableName(QLatin1String(table));
    t->setReadOnly(true);
  }
  DScompany.setDataSet(&DBcompany);
  DSptype.setDataSet(&DBptype);
  TDataSource* src = &DSagentapp;

  auto* v = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  v->addWidget(PageControl1, 1);
  PanelGeneral = new QWidget;
  PanelGeneral->setObjectName(QStringLiteral("PanelGeneral"));
  QWidget* P = PanelGeneral;
  auto* pv = new QVBoxLayout(P);
  auto* g = new QGridLayout;
  pv->addLayout(g);
  int r = 0;
  FieldBox<TDBEdit>(P, g, src, "DBNumber", "Number", "License &Number", r++, 0);
  CompanyList = NameList(P, g, src, "DBCompany", "Company", "Compan&y", &DScompany, "Name", r, 0);
  auto* companyBtn = ListButton(P, g, "CompanyEditBtn", "Add/Edit/Delete Company Names", 1, r++, 0);
  ContractTypeList = NameList(P, g, src, "DBProductType", "ProductType", "Contract &Type", &DSptype, "Name", r, 0);
  auto* typeBtn = ListButton(P, g, "ContractTypeEditBtn", "Add/Edit/Delete Contract Types", 2, r++, 0);
  FieldBox<TDBDateEdit>(P, g, src, "DBContactDate", "ContactDate", "Contact Date", r++, 0);
  FieldBox<TDBDateEdit>(P, g, src, "DBReqDate", "ReqDate", "X Date", r++, 0);
  FieldBox<TDBDateEdit>(P, g, src, "DBLicenseDate", "LicenseDate", "&License Date", r++, 0);
  FieldBox<TDBEdit>(P, g, src, "DBLicenseState", "LicenseState", "State", r++, 0);
  FieldBox<TDBEdit>(P, g, src, "DBBene1", "Bene1", "&Primary Beneficiary", r++, 0);
  FieldBox<TDBEdit>(P, g, src, "DBBene2", "Bene2", "Alt. Beneficiary", r++, 0);
  FixedList(P, g, src, "DBStatus", "Status", "Status", {"Active", "Inactive", "Cancelled", "Pending"},
            {"A", "I", "C", "P"}, r++, 0);
  pv->addStretch(1);
  PageControl1->addTab(P, QStringLiteral("&1 General"));

  auto* notes = new QWidget;
  notes->setObjectName(QStringLiteral("NotesPage"));
  Notes = new TFieldNotes(DSagentapp, QStringLiteral("Notes"), QStringLiteral("AgentAppointmentNotes"),
                          QStringLiteral("WPT"), notes);
  PageControl1->addTab(notes, QStringLiteral("&2 Notes"));

  auto* imagePage = new QWidget;
  imagePage->setObjectName(QStringLiteral("ImagePage"));
  auto* iv = new QVBoxLayout(imagePage);
  Images = new TImageContainerTab(DSagentapp, ImageOwnerOfProductKind(pkAgentApp), imagePage);
  iv->addWidget(Images);
  PageControl1->addTab(imagePage, QStringLiteral("&3 Imaging"));

  auto* bar = new QHBoxLayout;
  v->addLayout(bar);
  bar->addStretch(1);
  OKBtn = EditorButton(this, "OKBtn", QStringLiteral("&Save"), QLatin1String(kSaveChangesClose));
  CancelBtn = EditorButton(this, "CancelBtn", QStringLiteral("&Cancel"), QLatin1String(kCancelChangesClose));
  bar->addWidget(OKBtn);
  bar->addWidget(CancelBtn);

  for (QPushButton* b : {companyBtn, typeBtn})
    connect(b, &QPushButton::clicked, this, [this, b] { CompanyEditBtnClick(ObjectTag(b)); });
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
  connect(&DSagentapp, &TDataSource::stateChanged, this, [this] { OKBtn->setEnabled(Editing(DSagentapp)); });
  SetCancelButton(CancelBtn);
  PanelGeneral->installEventFilter(this);
  FormStorage1 = new TFormStorage(this, QStringLiteral("AgentAppointmentEditWindow"));
  FormStorage1->OnRestorePlacement = [this] {
    FormStorage1->RestoreScaledPanel(PanelGeneral);
    RestoreNotesView(*FormStorage1, QString(), *Notes->Panel);
  };
  FormStorage1->OnSavePlacement = [this] {
    FormStorage1->WriteTag(PanelGeneral);
    SaveNotesView(*FormStorage1, QString(), *Notes->Panel);
  };
  resize(640, 480);
  fmAgentAppEdit = this;
}

TfmAgentAppEdit::~TfmAgentAppEdit() {
  if (fmAgentAppEdit == this) fmAgentAppEdit = nullptr;
}

void TfmAgentAppEdit::FormCreate() {
  DataGuard([this] {
    DBcompany.Open();
    DBptype.Open();
  });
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
  OKBtn->setEnabled(Editing(DSagentapp));
  if (QWidget* w = findChild<QWidget*>(QStringLiteral("DBNumber"))) w->setFocus();
}

void TfmAgentAppEdit::FormActivate() { Notes->EnableTimer(true); }
void TfmAgentAppEdit::FormDeactivate() { Notes->EnableTimer(false); }

void TfmAgentAppEdit::FormClose(TCloseAction& action) {
  (void)action;
  Notes->EnableTimer(false);
  DBcompany.Close();
  DBptype.Close();
}

void TfmAgentAppEdit::CompanyEditBtnClick(int tag) {
  if (!DSagentapp.DataSet() || (tag != 1 && tag != 2)) return;
  PickReferenceInto(this, tag, *DSagentapp.DataSet(),
                    tag == 1 ? QStringLiteral("Company") : QStringLiteral("ProductType"),
                    tag == 1 ? CompanyList : ContractTypeList);
}

void TfmAgentAppEdit::OKBtnClick() {
  TDataSet* row = DSagentapp.DataSet();
  if (!row || !Editing(DSagentapp)) return;
  if (DataGuard([&] {
        row->DataEvent(deUpdateRecord);
        Notes->Store();
      }))
    SetModalResult(mrOk);
}

void TfmAgentAppEdit::CancelBtnClick() {
  if (!ConfirmDiscard(DSagentapp)) {
    SetModalResult(mrNone);
    return;
  }
  SetModalResult(mrCancel);
}

bool TfmAgentAppEdit::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonDblClick && watched == PanelGeneral) AskPanelScaling(PanelGeneral);
  return TProductEditor::eventFilter(watched, e);
}

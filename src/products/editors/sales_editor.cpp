/*
 * Builds the shared parts of sales product editors over the product row in `source`. The
 * constructor declares three read-only reference tables, each with its own data source.
 * AddReferenceList places one of them behind a lookup list and a button, and a single tag from 1
 * to 3 picks the kReferences entry, the data source and the list member. OpenReferenceTables must
 * run before the lists show entries, and the commission button reads the row's key fields.
 */
#include "products/editors/sales_editor.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QPushButton>

#include "platform/ui/data_link.h"
#include "products/center/product_links.h"
#include "products/editors/editor_parts.h"

namespace editors {

namespace {

// One reference list: the lookup's object name, the row field it fills, the list fields it
// displays, and the edit button's name and hint.
struct TReference {
  const char* name;
  const char* field;
  const char* listFields;
  const char* button;
  const char* hint;
};

// By the Tag of the list button (1-3).
constexpr TReference kReferences[] = {
    {"DBCompany", "Company", "Name", "CompanyBtn", "Add/Edit/Delete Company Names"},
    {"DBProductType", "ProductType", "Name", "ProductTypeBtn", "Add/Edit/Delete Product Types"},
    {"DBAgentName", "AgentName", "Name;AgentNo", "AgentBtn", "Add/Edit/Delete Agent Names"},
};

}  // namespace

TSalesEditor::TSalesEditor(TDataSource& source, int commissionKind, QWidget* owner)
    : TNotesEditor(source, owner), source_(source), commissionKind_(commissionKind) {
  DeclareTables({
      {DBcompany, "dbKLDS", "COMPANY", {.name = "DBcompany", .source = &DScompany, .readOnly = true}},
      {DBptype, "dbKLDS", "PTYPE", {.name = "DBptype", .source = &DSptype, .readOnly = true}},
      {DBcomagent, "dbKLDS", "COMAGENT", {.name = "DBcomagent", .source = &DScomagent, .readOnly = true}},
  });
}

TDBLookupComboBox* TSalesEditor::AddReferenceList(QWidget* page, QGridLayout* g, int tag, const char* caption,
                                                  int row) {
  // The tag is used as an index without a range check, so callers pass only 1, 2 or 3; tag 3 gives
  // the agent list, which shows Name and AgentNo.
  const TReference& ref = kReferences[tag - 1];
  TDataSource* lists[] = {&DScompany, &DSptype, &DScomagent};
  TDBLookupComboBox* list = NameList(page, g, &source_, QLatin1String(ref.name), QLatin1String(ref.field),
                                     QLatin1String(caption), lists[tag - 1], QLatin1String(ref.listFields), row, 0);
  QPushButton* button = ListButton(page, g, QLatin1String(ref.button), QLatin1String(ref.hint), tag, row, 0);
  connect(button, &QPushButton::clicked, this, [this, tag] { LookupListEdit(tag); });
  (tag == 1 ? CompanyList : tag == 2 ? ProductTypeList : AgentList) = list;
  return list;
}

void TSalesEditor::AddCommandBar(QWidget* parent) {
  auto* bar = new QHBoxLayout;
  // The parent's layout must already be a box layout; the bar is added below whatever it already
  // holds.
  static_cast<QBoxLayout*>(parent->layout())->addLayout(bar);
  AddSaveCancel(parent, bar);
  CommissionEditButton = EditorButton(parent, "CommissionEditButton", QStringLiteral("C&ommission"));
  HelpBtn = EditorButton(parent, "HelpBtn", QStringLiteral("Help"));
  for (QPushButton* b : {CommissionEditButton, HelpBtn}) bar->addWidget(b);
  connect(CommissionEditButton, &QPushButton::clicked, this, [this] { CommissionEditButtonClick(); });
  connect(HelpBtn, &QPushButton::clicked, this, [this] { InvokeHelp(HelpContext); });
}

void TSalesEditor::EnableCommissionButton() {
  CommissionEditButton->setEnabled(EditMode != 3 && HasCommissionListOpener());
}

void TSalesEditor::OpenReferenceTables() {
  DBcompany.Open();
  DBptype.Open();
  DBcomagent.Open();
}

void TSalesEditor::CloseReferenceTables() {
  DBcompany.Close();
  DBptype.Close();
  DBcomagent.Close();
}

void TSalesEditor::LookupListEdit(int tag) {
  TDBLookupComboBox* lists[] = {CompanyList, ProductTypeList, AgentList};
  // Tags outside 1 to 3, or an unbound row, are ignored.
  if (tag < 1 || tag > 3 || !source_.DataSet()) return;
  PickReferenceInto(this, tag, *source_.DataSet(), QLatin1String(kReferences[tag - 1].field), lists[tag - 1]);
}

void TSalesEditor::CommissionEditButtonClick() {
  TDataSet* row = source_.DataSet();
  if (!row || !row->Active() || EditMode == 3) return;
  // The row's ClientID, DependentID and SequenceNo, with the last two narrowed to 16 bits, and the
  // editor's commission kind choose the list that opens.
  OpenCommissionList(this, commissionKind_, row->FieldByName(QStringLiteral("ClientID"))->AsInteger(),
                     int16_t(row->FieldByName(QStringLiteral("DependentID"))->AsInteger()),
                     int16_t(row->FieldByName(QStringLiteral("SequenceNo"))->AsInteger()));
}

}  // namespace editors

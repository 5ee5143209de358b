// The editors of products sold through a company by an agent (policies and
// annuities): the general page names the company, the product type and the
// agent from reference lists, each with a button that edits its list, and
// the command bar opens the product's commission splits and help.
#pragma once

#include "platform/db/table.h"
#include "products/editors/notes_editor.h"

class QGridLayout;
class QPushButton;
class TDBLookupComboBox;

namespace editors {

class TSalesEditor : public TNotesEditor {
  Q_OBJECT
 public:
  // `commissionKind` is the commission list's kind of the product (ckPolicy,
  // ckAnnuity).
  TSalesEditor(TDataSource& source, int commissionKind, QWidget* owner);

  TTable DBcompany, DBptype, DBcomagent;
  TDataSource DScompany, DSptype, DScomagent;
  TDBLookupComboBox *CompanyList = nullptr, *ProductTypeList = nullptr, *AgentList = nullptr;
  QPushButton *CommissionEditButton = nullptr, *HelpBtn = nullptr;

  // The reference list of the button's Tag (1 company, 2 product type,
  // 3 agent): the chosen entry goes into the row.
  void LookupListEdit(int tag);
  // The commission splits of the saved product.
  void CommissionEditButtonClick();

 protected:
  // The lookup list of reference `tag` (as above) with its list button, in
  // column 0 of `row`.
  TDBLookupComboBox* AddReferenceList(QWidget* page, QGridLayout* g, int tag, const char* caption, int row);
  // Save, Cancel, Commission and Help in a bar at the bottom of `parent`'s
  // box layout (the editor's own, below its pages).
  void AddCommandBar(QWidget* parent);
  // Commission needs a saved product and a program with a splits window.
  void EnableCommissionButton();
  // Open and close the three reference tables (the caller reports errors).
  void OpenReferenceTables();
  void CloseReferenceTables();

 private:
  TDataSource& source_;
  int commissionKind_;
};

}  // namespace editors

// "Agent Appointment Information": the modal editor of one AGENTAPP row
// (kind 11) of the Product Control Center: an appointment or licence of a
// person who is himself an agent.
#pragma once

#include "platform/db/data_source.h"
#include "platform/db/table.h"
#include "products/center/product_editor.h"

class QPushButton;
class QTabWidget;
class TDBLookupComboBox;
class TFormStorage;
class TImageContainerTab;

namespace editors {
class TFieldNotes;
}

inline constexpr int kAgentAppEditHelpContext = 1910;
inline constexpr const char* kAgentAppEditCaption = "Agent Appointment Information";

class TfmAgentAppEdit;
extern TfmAgentAppEdit* fmAgentAppEdit;

class TfmAgentAppEdit : public TProductEditor {
  Q_OBJECT
 public:
  explicit TfmAgentAppEdit(QWidget* owner = nullptr);
  ~TfmAgentAppEdit() override;
  TDataSource* ProductSource() override { return &DSagentapp; }

  TDataSource DSagentapp;
  TTable DBcompany, DBptype;
  TDataSource DScompany, DSptype;
  QTabWidget* PageControl1 = nullptr;
  QWidget* PanelGeneral = nullptr;
  QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;
  TDBLookupComboBox *CompanyList = nullptr, *ContractTypeList = nullptr;
  editors::TFieldNotes* Notes = nullptr;
  TImageContainerTab* Images = nullptr;
  TFormStorage* FormStorage1 = nullptr;

  // The two list buttons (Tag 1 companies, 2 contract types).
  void CompanyEditBtnClick(int tag);
  void OKBtnClick();
  void CancelBtnClick();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormActivate() override;
  void FormDeactivate() override;
  void FormClose(TCloseAction& action) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
};

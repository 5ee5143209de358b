// "Agent Appointment Information": the modal editor of one AGENTAPP row
// (kind 11) of the Product Control Center: an appointment or licence of a
// person who is himself an agent.
#pragma once

#include "platform/db/table.h"
#include "products/editors/notes_editor.h"

class TDBLookupComboBox;

inline constexpr int kAgentAppEditHelpContext = 1910;
inline constexpr const char* kAgentAppEditCaption = "Agent Appointment Information";

class TfmAgentAppEdit;
extern TfmAgentAppEdit* fmAgentAppEdit;

class TfmAgentAppEdit : public editors::TNotesEditor {
  Q_OBJECT
 public:
  explicit TfmAgentAppEdit(QWidget* owner = nullptr);
  ~TfmAgentAppEdit() override;

  TDataSource DSagentapp;
  TTable DBcompany, DBptype;
  TDataSource DScompany, DSptype;
  QTabWidget* PageControl1 = nullptr;
  QWidget* PanelGeneral = nullptr;
  TDBLookupComboBox *CompanyList = nullptr, *ContractTypeList = nullptr;
  editors::TFieldNotes* Notes = nullptr;

  // The two list buttons (Tag 1 companies, 2 contract types).
  void CompanyEditBtnClick(int tag);

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(TCloseAction& action) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
};

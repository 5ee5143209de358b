// The agent and representative directory (COMAGENT): the people that
// contacts and products name as their agent and commission splits name as
// the agent paid, with notes kept in the agent's row.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/form.h"

class QPushButton;
class QTabWidget;
class TDBNavigator;
class TDataSource;
class TFormStorage;
class TRichEditPanel;
class TTable;
class TTimerEvent;
class TZipLookup;
namespace editors {
class TFieldNotes;
}

inline constexpr int kComAgentEditHelpContext = 7121;
inline constexpr const char* kCommissionAgentNotes = "CommissionAgentNotes";

class TfmComAgentEdit : public TForm {
  Q_OBJECT
 public:
  explicit TfmComAgentEdit(QWidget* owner = nullptr);
  ~TfmComAgentEdit() override;

  QTabWidget* PageControl1 = nullptr;
  QWidget* TabGeneral = nullptr;
  QWidget* TabNotes = nullptr;
  QPushButton* CompanyBtn = nullptr;
  QPushButton* CloseBtn = nullptr;
  TDBNavigator* DBNavigator1 = nullptr;
  editors::TFieldNotes* Notes = nullptr;  // the notes page on Comments
  TRichEditPanel* WPT = nullptr;          // its panel
  std::unique_ptr<TTable> DBcomagent;
  std::unique_ptr<TTable> DBcompany;
  std::unique_ptr<TDataSource> DScomagent;
  std::unique_ptr<TZipLookup> Zips;
  TFormStorage* FormStorage1 = nullptr;
  TTimerEvent* ComagentCommentsSBTimer = nullptr;  // the main window's, taken over

  void CompanyBtnClick();

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormActivate() override;
  void FormDeactivate() override;
  void FormClose(TCloseAction& action) override;
};

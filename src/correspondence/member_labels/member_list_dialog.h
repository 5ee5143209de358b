// "Print Labels" / "Print Envelopes": labels or envelopes for chosen members
// of the client window's household, printed at once or put into the label
// and envelope queues with a print date. Tag 0 labels, 1 envelopes.
#pragma once

#include <QDate>
#include <QList>
#include <QPrinter>
#include <memory>

#include "clients/contact_key.h"
#include "platform/report/report_system.h"
#include "platform/ui/form.h"

class QListWidget;
class QLineEdit;
class QPushButton;
class QWidget;
class TIniFile;
class TTable;
class TfmClient;

inline constexpr int kMemberLabelsHelpContext = 1145;
inline constexpr const char* kNoMembersSelected = "No members selected";

class TfmMemberList : public TForm {
  Q_OBJECT

 public:
  // clientId, dependentId: the contact the list starts from (the client
  // window's current one).
  TfmMemberList(QWidget* owner, int32_t clientId, int16_t dependentId);
  ~TfmMemberList() override;

  TIniFile* Ini = nullptr;  // fmMain's user settings file when left unset
  QListWidget* MemberList = nullptr;
  QWidget* PanelHowMany = nullptr;
  QLineEdit* HowManyEdit = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* PrinterSetupBtn = nullptr;
  QPushButton* PrintBtn = nullptr;
  QPushButton* BatchBtn = nullptr;
  TReportSystem RvSystem1;
  QPrinter Printer1{QPrinter::HighResolution};
  std::unique_ptr<TTable> DBlclient;

  // The chosen members in list order.
  QList<TContactKey> SelectedMembers() const;
  void PrintBtnClick();
  void BatchBtnClick();
  // Labels: the report run (the user chooses the destination).
  bool PrintLabels();
  int PrintEnvelopes();
  bool QueueLabels(const QDate& date);
  bool QueueEnvelopes(const QDate& date);

 protected:
  void FormShow() override;

 private:
  TIniFile* ini() const;
  // "Print How Many?" as a number of labels per member; false (with a
  // message) when it is not one.
  bool howMany(int& count);
  int32_t clientId_;
  int16_t dependentId_;
};

// The client window's "&Labels..." (envelopes false) and "&Envelopes...".
void ShowMemberList(TfmClient& window, bool envelopes);
